/*
 * Checks a list of warnings that stores a limited number of texts and merely counts those beyond
 * it. Filled adds numbered warnings one by one, and JoinedLines builds the message expected for
 * them independently. The tests follow the list below the cap, past it, and when one list is
 * appended to another. In each state size plus Omitted must equal Total.
 */
#include "common/warning_list.h"

#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace tarnivex {
namespace {

using Lines = std::vector<std::string>;

std::string Numbered(std::size_t n) { return "Record " + std::to_string(n) + ": punch left out"; }

WarningList Filled(std::size_t count) {
    WarningList list;
    for (std::size_t n = 1; n <= count; ++n) list.push_back(Numbered(n));
    return list;
}

// The message of the first `kept` warnings, one a line, as the runs showed them before the cap.
std::string JoinedLines(std::size_t kept) {
    // No line break follows the last line, so a test can add the closing "... and" line itself.
    std::string text;
    for (std::size_t n = 1; n <= kept; ++n) text += (n == 1 ? "" : "\n") + Numbered(n);
    return text;
}

TEST(WarningList, UpToTheCapEveryWarningIsKeptAndShownOneALine) {
    for (const std::size_t count : {std::size_t{0}, std::size_t{1}, std::size_t{2}, WarningList::kKept}) {
        const WarningList list = Filled(count);
        Lines expected;
        for (std::size_t n = 1; n <= count; ++n) expected.push_back(Numbered(n));
        EXPECT_EQ(list, expected) << count;
        EXPECT_EQ(Lines(list.begin(), list.end()), expected) << count;
        EXPECT_EQ(list.size(), count);
        EXPECT_EQ(list.Total(), count);
        EXPECT_EQ(list.Omitted(), 0u);
        EXPECT_EQ(list.empty(), count == 0);
        EXPECT_EQ(list.Text(), JoinedLines(count)) << count;
    }
}

TEST(WarningList, PastTheCapOnlyTheFirstAreKeptAndTheRestCounted) {
    struct Case {
        std::size_t count;
        std::string lastLine;
    } cases[] = {
        {WarningList::kKept + 1, "... and 1 more warning"},
        {WarningList::kKept + 2, "... and 2 more warnings"},
        {1000000, "... and 999900 more warnings"},
    };
    // The last row fixes the cap at 100, as 1000000 less 999900 omitted. The first covers the
    // singular "warning".
    for (const Case& c : cases) {
        const WarningList list = Filled(c.count);
        // The memory holds kKept strings however many were added.
        ASSERT_EQ(list.size(), WarningList::kKept) << c.count;
        EXPECT_EQ(list[0], Numbered(1));
        EXPECT_EQ(list[WarningList::kKept - 1], Numbered(WarningList::kKept));
        EXPECT_EQ(list.Omitted(), c.count - WarningList::kKept);
        EXPECT_EQ(list.Total(), c.count);
        EXPECT_EQ(list.Text(), JoinedLines(WarningList::kKept) + "\n" + c.lastLine) << c.count;
        // Its kept lines alone are not the whole list.
        EXPECT_FALSE(list == Lines(list.begin(), list.end()));
    }
}

TEST(WarningList, AppendingAPassesListKeepsItsOrderSuffixAndCount) {
    WarningList run;
    run.push_back("Record 1: arc left out");
    WarningList pass;
    pass.push_back("Record 2: punch left out");
    pass.push_back("Record 3: grid left out");
    run.Append(std::move(pass), " of Shape.drw");
    EXPECT_EQ(run, (Lines{"Record 1: arc left out", "Record 2: punch left out of Shape.drw",
                          "Record 3: grid left out of Shape.drw"}));
    // Append empties the list it is given, and that is checked on purpose after the move.
    EXPECT_TRUE(pass.empty());

    // A full pass list fills the run's to the cap; what either only counted stays counted.
    WarningList full = Filled(WarningList::kKept + 7);
    // With a cap of 100, the list brings 100 texts and 7 counted ones to the 3 already here. 97
    // texts fit, the total is 110, and 10 are omitted.
    run.Append(std::move(full));
    EXPECT_EQ(run.size(), WarningList::kKept);
    EXPECT_EQ(run[3], Numbered(1));
    EXPECT_EQ(run.Total(), 3 + WarningList::kKept + 7);
    EXPECT_EQ(run.Omitted(), run.Total() - WarningList::kKept);
    EXPECT_EQ(full.Total(), 0u);

    // Clearing also resets the count of omitted warnings, so no closing line remains in the text.
    run.clear();
    EXPECT_TRUE(run.empty());
    EXPECT_EQ(run.Total(), 0u);
    EXPECT_EQ(run.Text(), "");
}

}  // namespace
}  // namespace tarnivex
