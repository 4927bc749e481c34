/*
 * Checks the text clean-up of part programs, first on single strings, then on whole files
 * rewritten on disk. The file tests write a program into a temporary job folder, run a procedure
 * on it and compare the bytes read back, so line ends count as well as text. Most also look for
 * stray files beside the program, and the scripted UI shows whether a message was raised.
 */
#include "frontend/text_tools.h"

#include <climits>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "fixtures/file_size_limit.h"
#include "fixtures/scripted_ui.h"
#include "fixtures/temp_dir.h"
#include "platform/files.h"

namespace tarnivex {
namespace {

using Lines = std::vector<std::string>;

// Ends each line with CR LF, the last one too; an empty list gives an empty file.
std::string Joined(const Lines& lines) {
    std::string out;
    for (const auto& l : lines) out += l + "\r\n";
    return out;
}

TEST(LongTextTest, DecimalWithoutBlanks) {
    // The limits matter: INT32_MIN has no positive counterpart in 32 bits, so negating it before
    // conversion would overflow.
    const std::vector<std::pair<std::int32_t, std::string>> cases = {
        {0, "0"}, {42, "42"}, {-5, "-5"}, {INT32_MIN, "-2147483648"}, {INT32_MAX, "2147483647"}};
    for (const auto& [n, text] : cases) EXPECT_EQ(LongText(n), text) << n;
}

TEST(RemoveSpacesTest, OnlyBlanksGo) {
    EXPECT_EQ(RemoveSpaces("  G01 X 5  "), "G01X5");
    EXPECT_EQ(RemoveSpaces("     "), "");
    // Only the space character counts as a blank; tabs stay, even at the end.
    EXPECT_EQ(RemoveSpaces("A\tB C\t"), "A\tBC\t");
}

// Each procedure rewrites a program in a job folder through a temporary file beside it.
class ProgramFileTest : public ::testing::Test {
protected:
    std::string Program(const Lines& lines) { return dir.Write("jobs/Part 1.prg", Joined(lines)); }
    std::string Content() const { return dir.Read("jobs/Part 1.prg"); }
    // Anything besides the program: a temporary left behind.
    bool WorkFilesLeft() const {
        // The root must hold just the jobs folder, and that folder just the program; a second
        // entry in either counts.
        return ListDirectory(dir.Path()).size() != 1 || ListDirectory(dir / "jobs").size() != 1;
    }

    test::TempDir dir;
    test::ScriptedUi ui;
};

TEST_F(ProgramFileTest, RemoveBlockNumbersLineByLine) {
    struct Case {
        std::string in, out;
    };
    // The number is sought only at the start, past blanks and a slash, so "X1 N10" stays, as does
    // a line led by a tab. N goes even without digits right after it ("N 10 X5" becomes "10 X5"),
    // and repeats go together ("nN12n3 Y2" leaves "Y2"). A line left empty is kept.
    const std::vector<Case> cases = {
        {"N10G01X5", "G01X5"},      {"N10 G01", "G01"},        {"N100", ""},
        {"  /N6 M01  ", "/M01"},   {"/ N5 X1", "/X1"},        {"/", "/"},
        {"n20X5", "X5"},            {"N 10 X5", "10 X5"},      {"nN12n3 Y2", "Y2"},
        {"G00 X0", "G00 X0"},       {"", ""},                  {"   ", ""},
        {"%", "%"},                 {"O100", "O100"},          {"\tN10 X1", "\tN10 X1"},
        {"X1 N10", "X1 N10"},
    };
    Lines in, expected;
    for (const auto& c : cases) {
        in.push_back(c.in);
        expected.push_back(c.out);
    }
    const std::string file = Program(in);
    ASSERT_TRUE(RemoveBlockNumbers(file));
    EXPECT_EQ(Content(), Joined(expected));
    EXPECT_FALSE(WorkFilesLeft());
}

TEST_F(ProgramFileTest, RenumberCases) {
    struct Case {
        const char* name;
        Lines in;
        int start, step, width;
        Lines out;
    };
    // Old numbers are stripped before new ones go in. A "%" or a program number stays bare only as
    // the first line that is not empty, so after "%" the O1234 line takes N10. Leading empty lines
    // vanish, later ones get a number, and a program with nothing in it becomes "N10 ".
    const std::vector<Case> cases = {
        {"tape start and program number",
         {"%", "O1234", "N5 G00 X0", "/N6 M01", ""},
         10, 10, 0,
         {"%", "N10 O1234", "N20 G00 X0", "/N30 M01", "N40 "}},
        {"padded width", {"G00", "  N7 G01  "}, 10, 5, 4, {"N0010 G00", "N0015 G01"}},
        {"width never cuts", {"X1"}, 12345, 1, 2, {"N12345 X1"}},
        {"empty file", {}, 10, 10, 0, {"N10 "}},
        {"only empty lines", {"", "   ", ""}, 10, 10, 0, {"N10 "}},
        {"lower-case program number after empty lines", {"", "o100", "X1"}, 10, 10, 0, {"o100", "N10 X1"}},
        {"later percent gets a number", {"G00", "%"}, 10, 10, 0, {"N10 G00", "N20 %"}},
        {"empty line inside", {"G00", "", "G01"}, 1, 1, 0, {"N1 G00", "N2 ", "N3 G01"}},
        {"bare block number", {"N5"}, 10, 10, 0, {"N10 "}},
        {"lower-case block number", {"n20X5"}, 100, 10, 0, {"N100 X5"}},
        {"blank after N keeps the digits", {"N 10 X5"}, 10, 10, 0, {"N10 10 X5"}},
        {"up to the largest number", {"A", "B"}, 32757, 10, 0, {"N32757 A", "N32767 B"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string file = Program(c.in);
        ASSERT_TRUE(RenumberProgram(ui, file, c.start, c.step, c.width));
        EXPECT_EQ(Content(), Joined(c.out));
        EXPECT_FALSE(WorkFilesLeft());
    }
    EXPECT_TRUE(ui.messages.empty());
}

TEST_F(ProgramFileTest, RenumberingTwiceIsRenumberingOnce) {
    const std::string file = Program({"%", "O7", "/N3 G00 X1", "n4 M30", ""});
    // Gives N005 O7, /N010 G00 X1, N015 M30 and a bare N020; the second pass strips those numbers
    // and must put the same ones back.
    ASSERT_TRUE(RenumberProgram(ui, file, 5, 5, 3));
    const std::string once = Content();
    ASSERT_TRUE(RenumberProgram(ui, file, 5, 5, 3));
    EXPECT_EQ(Content(), once);
}

TEST_F(ProgramFileTest, RenumberPastLargestBlockNumberIsRefused) {
    const Lines in = {"%", "G00", "G01", "M30"};
    const std::string file = Program(in);
    ui.Answer(MessageAnswer::Ok);
    // The "%" takes no number, so the lines would get 32750, 32760 and 32770; the third is past
    // 32767, and the whole program is refused, not just its last line.
    EXPECT_FALSE(RenumberProgram(ui, file, 32750, 10, 0));
    ASSERT_EQ(ui.messages.size(), 1u);
    EXPECT_NE(ui.messages[0].text.find("32767"), std::string::npos);
    EXPECT_EQ(Content(), Joined(in));
    EXPECT_FALSE(WorkFilesLeft());
}

TEST_F(ProgramFileTest, RemoveSpacesDropsEmptiedLines) {
    // A line with nothing left is dropped here, whereas RemoveBlockNumbers keeps it.
    const std::string file = Program({"  G01 X 5  ", "   ", "", "A\tB C", "/ N1 X2"});
    ASSERT_TRUE(RemoveSpacesFromFile(file));
    EXPECT_EQ(Content(), Joined({"G01X5", "A\tBC", "/N1X2"}));
    EXPECT_FALSE(WorkFilesLeft());
}

TEST_F(ProgramFileTest, LfOnlyProgramIsRewrittenWithCrLf) {
    // The last line has no line end, yet must come back with CR LF.
    const std::string file = dir.Write("jobs/Part 1.prg", "N1 G00\nN2 M30");
    ASSERT_TRUE(RemoveBlockNumbers(file));
    EXPECT_EQ(Content(), "G00\r\nM30\r\n");
}

TEST_F(ProgramFileTest, ProgramFoundWhateverItsLetterCase) {
    Program({"N1 G00"});
    ASSERT_TRUE(RemoveBlockNumbers(dir / "JOBS/part 1.PRG"));
    EXPECT_EQ(Content(), "G00\r\n");
    // Rewritten in place, not beside it under the other spelling.
    const auto entries = ListDirectory(dir / "jobs");
    ASSERT_EQ(entries.size(), 1u);
    EXPECT_EQ(entries[0].name, "Part 1.prg");
}

TEST_F(ProgramFileTest, FailuresLeaveTheProgramAlone) {
    // Missing program: nothing is created.
    EXPECT_FALSE(RemoveBlockNumbers(dir / "jobs/None.prg"));
    EXPECT_FALSE(RenumberProgram(ui, dir / "jobs/None.prg", 10, 10, 0));
    EXPECT_FALSE(RemoveSpacesFromFile(dir / "jobs/None.prg"));
    EXPECT_FALSE(PathExists(dir / "jobs/None.prg"));
    // A new content that cannot be written: the program keeps its own, byte for byte.
    const Lines in = {"N1 G00 X 1", "N2 M30"};
    const std::string file = Program(in);
    {
        // The new text of each procedure is longer than 4 bytes, so it cannot be written in full;
        // the program itself was written before the limit began.
        const test::FileSizeLimit limit(4);
        EXPECT_FALSE(RemoveBlockNumbers(file));
        EXPECT_FALSE(RenumberProgram(ui, file, 10, 10, 0));
        EXPECT_FALSE(RemoveSpacesFromFile(file));
    }
    EXPECT_EQ(Content(), Joined(in));
    EXPECT_FALSE(WorkFilesLeft());
    // A missing or unwritable file shows only in the return value, without a message.
    EXPECT_TRUE(ui.messages.empty());
}

}  // namespace
}  // namespace tarnivex
