// Paging through the program copy: the page read from the records and the paging keys.
#include <gtest/gtest.h>

#include "fixtures/temp_dir.h"
#include "program/job/reverse_files.h"
#include "reverse/review.h"

namespace tarnivex::test {
namespace {

using namespace reverse;

// Each record gets two leading blanks that Lines leaves out, so a page equal to Lines proves that
// the reader trims.
std::string Copy(int count) {
    std::string bytes;
    for (int i = 1; i <= count; ++i) bytes += ReverseLineRecord("  N" + std::to_string(i) + " G01");
    return bytes;
}

// Both ends are included: Lines(10, 30) is 21 lines.
std::vector<std::string> Lines(int from, int to) {
    std::vector<std::string> lines;
    for (int i = from; i <= to; ++i) lines.push_back("N" + std::to_string(i) + " G01");
    return lines;
}

TEST(ReviewTest, APageHoldsTheRecordsWithinTheCountTrimmed) {
    TempDir dir;
    // The 80 blanks after the 30 written records stand as record 31, a blank one inside the file.
    const std::string path = dir.Write("Reverse.rnd", Copy(30) + std::string(80, ' '));
    // A page holds at most 21 lines. From 1 it stops at 21 although 30 exist, from 10 it ends
    // exactly on the last record, and from 25 only six are left.
    EXPECT_EQ(ReadReviewPage(path, 1, 30), Lines(1, 21));
    EXPECT_EQ(ReadReviewPage(path, 10, 30), Lines(10, 30));
    EXPECT_EQ(ReadReviewPage(path, 25, 30), Lines(25, 30));
    // A blank record is an empty line; records beyond the count are not shown.
    std::vector<std::string> withBlank = Lines(20, 30);
    withBlank.push_back("");
    EXPECT_EQ(ReadReviewPage(path, 20, 31), withBlank);
    EXPECT_TRUE(ReadReviewPage(path, 1, 0).empty());
    // A count past the file shows empty lines for the records it lacks.
    EXPECT_EQ(ReadReviewPage(path, 30, 33), (std::vector<std::string>{"N30 G01", "", "", ""}));
    // A missing copy is empty and stays missing.
    EXPECT_EQ(ReadReviewPage(dir / "none.rnd", 1, 2), (std::vector<std::string>{"", ""}));
    EXPECT_EQ(dir.Read("none.rnd"), "");
}

TEST(ReviewTest, KeysMoveThePageWithinItsBounds) {
    struct Case {
        const char* name;
        ReviewKey key;
        std::int32_t first, count;
        std::int32_t next;
        bool reload, consumed;
    } cases[] = {
        {"short copy, down", ReviewKey::Down, 1, 21, 1, false, true},
        {"short copy, page down", ReviewKey::PageDown, 1, 10, 1, false, true},
        {"22 lines, down", ReviewKey::Down, 1, 22, 2, true, true},
        {"22 lines, second down", ReviewKey::Down, 2, 22, 2, false, true},
        {"page down clamped", ReviewKey::PageDown, 1, 30, 10, true, true},
        {"page down shares a line", ReviewKey::PageDown, 21, 100, 41, true, true},
        {"page up clamped", ReviewKey::PageUp, 5, 100, 1, true, true},
        {"page up at the top", ReviewKey::PageUp, 1, 100, 1, false, true},
        {"page down at the end", ReviewKey::PageDown, 80, 100, 80, false, true},
        {"home", ReviewKey::Home, 50, 100, 1, true, true},
        {"end", ReviewKey::End, 50, 100, 80, true, true},
        {"up", ReviewKey::Up, 50, 100, 49, true, true},
        {"other key", ReviewKey::Other, 50, 100, 50, false, false},
        {"empty copy", ReviewKey::End, 1, 0, 1, false, true},
    };
    for (const Case& c : cases) {
        const ReviewKeyAnswer a = AnswerReviewKey(c.key, c.first, c.count);
        EXPECT_EQ(a.FirstLine, c.next) << c.name;
        EXPECT_EQ(a.Reload, c.reload) << c.name;
        EXPECT_EQ(a.Consumed, c.consumed) << c.name;
    }
    EXPECT_EQ(LastFirstLine(0), 1);
    EXPECT_EQ(LastFirstLine(21), 1);
    EXPECT_EQ(LastFirstLine(22), 2);
    EXPECT_EQ(ClampFirstLine(-15, 100), 1);
    EXPECT_EQ(ClampFirstLine(95, 100), 80);
}

}  // namespace
}  // namespace tarnivex::test
