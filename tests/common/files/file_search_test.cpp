/*
 * Checks the search for jobs by name: which rows SearchJobFiles returns for a text, a kind and a
 * machine group, and the small rules around it, such as the group to search, the scroll range, the
 * messages and the check of the criteria. The fixture writes a job tree with files that must be
 * found and decoys that must not. Results are reduced to name and directory, so that whole lists,
 * order included, can be compared.
 */
#include "common/files/file_search.h"

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "common/suite.h"
#include "fixtures/temp_dir.h"
#include "platform/files.h"

namespace tarnivex {
namespace {

// Holds just the two fields the tests compare; the defaulted == lets EXPECT_EQ compare whole
// vectors of rows.
struct Row {
    std::string name, directory;
    bool operator==(const Row&) const = default;
};
// GoogleTest finds this function by the argument's namespace and prints a failed row as "Part1 @
// beta" instead of raw bytes.
void PrintTo(const Row& r, std::ostream* os) { *os << r.name << " @ " << r.directory; }

// Keeps the order of the search result, since that order is part of what is tested.
std::vector<Row> Rows(const std::vector<SearchRow>& rows) {
    std::vector<Row> out;
    for (const auto& r : rows) out.push_back({r.Name, r.Directory});
    return out;
}

// Job directories of PUNCH1 in an order the file system would not keep: "beta" lists before
// "Gamma" only when letter case is ignored. "EXSUBS" (any case), a plain file and another
// machine's group hold files that no search may find.
class FileSearchTest : public ::testing::Test {
protected:
    // "Part1" stands in three directories but has both halves only in "Gamma", which lets the
    // cases tell rows per directory from rows per file. "notes.txt" has neither extension, and
    // "beta/Sub/Inner.drw" lies one level too deep to be listed.
    FileSearchTest() {
        suite.JobRoot = dir.Path();
        suite.MachineStem = "PUNCH1";
        for (const char* f : {"Gamma/BRACKET-2.drw", "Gamma/Bracket.prg", "Gamma/Part1.drw", "Gamma/Part1.prg",
                              "Gamma/notes.txt", "beta/Part1.prg", "beta/plate.DRW", "beta/Sub/Inner.drw",
                              "Alpha/Part1.drw", "ExSubs/Bracket9.prg", "EXSUBS/Bracket8.drw"})
            dir.Write(std::string("PUNCH1/") + f, "x");
        dir.Write("PUNCH1/Bracket.drw", "a plain file among the job directories");
        dir.Write("COMBI1/Job/Bracket7.drw", "x");
    }
    // The group defaults to the suite's own machine; tests of other groups name theirs.
    std::vector<Row> Search(const std::string& text, int kind, const std::string& group = "PUNCH1") const {
        return Rows(SearchJobFiles(suite, group, text, kind));
    }
    test::TempDir dir;
    Suite suite;
};

TEST_F(FileSearchTest, RowsByKindTextAndLetterCase) {
    // Kind is 1 for drawings, 2 for programs and 3 for both; 0 matches nothing, even with an empty
    // text that otherwise matches every name.
    struct Case {
        const char* name;
        std::string text;
        int kind;
        std::vector<Row> rows;
    };
    const std::vector<Case> cases = {
        {"letter case aside, in name order of directory then file", "bracket", 3,
         {{"BRACKET-2", "Gamma"}, {"Bracket", "Gamma"}}},
        {"drawings only", "bracket", 1, {{"BRACKET-2", "Gamma"}}},
        {"programs only", "BRACKET", 2, {{"Bracket", "Gamma"}}},
        {"one row for a drawing and a program of one name, one per directory", "part1", 3,
         {{"Part1", "Alpha"}, {"Part1", "beta"}, {"Part1", "Gamma"}}},
        {"two rows when the drawing and the program are in two directories", "part1", 1,
         {{"Part1", "Alpha"}, {"Part1", "Gamma"}}},
        {"an extension in capitals counts", "PLATE", 1, {{"plate", "beta"}}},
        {"the empty text lists every file of the kind", "", 3,
         {{"Part1", "Alpha"}, {"Part1", "beta"}, {"plate", "beta"}, {"BRACKET-2", "Gamma"}, {"Bracket", "Gamma"},
          {"Part1", "Gamma"}}},
        {"no match", "zzz", 3, {}},
        {"no kind", "", 0, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The comparison covers order as well: directories first, then names, so "plate" in "beta"
        // comes before "BRACKET-2" in "Gamma".
        EXPECT_EQ(Search(c.text, c.kind), c.rows);
    }
}

TEST_F(FileSearchTest, OnlyTheGroupsOwnJobDirectoriesAreSearched) {
    EXPECT_EQ(Search("bracket7", 1, "COMBI1"), (std::vector<Row>{{"Bracket7", "Job"}}));
    // The same text finds nothing in PUNCH1, which shows that the hit above came from the group
    // passed and not from a search of all machines.
    EXPECT_TRUE(Search("bracket7", 1).empty());
    // A group that is not one plain name, or that has no folder, finds nothing.
    EXPECT_TRUE(Search("", 3, "../PUNCH1").empty());
    // "../PUNCH1" would lead back to a real folder with files, so an empty result there shows that
    // the name itself is refused.
    EXPECT_TRUE(Search("", 3, "NONE").empty());
}

TEST_F(FileSearchTest, GroupScrollRangeAndMessages) {
    suite.Variant = ProgramVariant::Tarnivex32;
    // Mode 22 searches the group passed in; with mode 2 the same argument is ignored and the
    // suite's own machine is used.
    EXPECT_EQ(SearchGroup(suite, 22, "COMBI1"), "COMBI1");
    EXPECT_EQ(SearchGroup(suite, 2, "COMBI1"), "PUNCH1");
    // The generator and reverse engineering have no mode 22.
    for (ProgramVariant v : {ProgramVariant::Tarniprg, ProgramVariant::Tarnirvs}) {
        suite.Variant = v;
        EXPECT_EQ(SearchGroup(suite, 22, "COMBI1"), "PUNCH1");
    }
    struct Range {
        std::size_t rows;
        int maximum;
    };
    // Twenty rows fit without scrolling; beyond that the maximum is the rows minus 20, so 21 gives
    // 1 and 25 gives 5, and it does not fall below 0.
    for (const Range r : {Range{0, 0}, Range{1, 0}, Range{20, 0}, Range{21, 1}, Range{25, 5}})
        EXPECT_EQ(SearchScrollMaximum(r.rows), r.maximum) << r.rows;
    // A text that was searched for is named whatever the kind; only an empty text makes the
    // message depend on the kind.
    EXPECT_EQ(NoResultMessage("Bolt", 1), "No Occurrences Of \" Bolt \" Found ");
    EXPECT_EQ(NoResultMessage("", 1), "No Drawings Found ");
    EXPECT_EQ(NoResultMessage("", 2), "No Programs Found ");
    EXPECT_EQ(NoResultMessage("", 3), "No Drawings Or Programs Found ");
}

TEST(SearchCriteriaTest, TheTextsLengthThenTheKinds) {
    struct Case {
        std::string text;
        int kind;
        std::string message;  // "" passes
    };
    // 32 characters is the longest text accepted. The case of 33 with kind 0 breaks both rules and
    // gets the text's message, which fixes the order of the checks.
    for (const Case& c : {Case{std::string(32, 'x'), 1, ""}, Case{std::string(33, 'x'), 3, "Invalid Search Text"},
                          Case{std::string(33, 'x'), 0, "Invalid Search Text"},
                          Case{"", 0, "Drawings And / Or Programs Must Be Selected"}, Case{"", 2, ""}}) {
        SCOPED_TRACE(c.text.size());
        const auto refused = CheckSearchCriteria(c.text, c.kind);
        EXPECT_EQ(refused ? refused->Message : std::string(), c.message);
        // Focus exists only on a refusal, and it is the text box even when the missing kinds are
        // the reason.
        if (refused) {
            EXPECT_EQ(refused->Focus, SearchField::TextBox);
        }
    }
}

}  // namespace
}  // namespace tarnivex
