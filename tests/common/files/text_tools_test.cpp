/*
 * Runs three tools that rewrite a machine program in place: one strips block numbers, one
 * renumbers the blocks, one takes out blanks. The file tests write a program into a job folder of
 * a temporary directory, call a tool on its path and compare the result byte for byte, so line
 * ends count as much as words. A scripted UI records the message that renumbering may raise. The
 * later tests feed the tools byte-order marks, tape control bytes and mixed line ends, and run
 * them repeatedly or one after another, because the output of one run is the input of the next.
 */
#include "common/files/text_tools.h"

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
using namespace std::string_literals;

// The last line gets its CR LF too, so {} is an empty file while {""} is a file of one empty line.
std::string Joined(const Lines& lines) {
    std::string out;
    for (const auto& l : lines) out += l + "\r\n";
    return out;
}

// Only the space character goes; a tab stays even at the end. RemoveSpacesFromFile differs there,
// as it also trims tabs at both ends of a line.
TEST(RemoveSpacesTest, OnlyBlanksGo) {
    EXPECT_EQ(RemoveSpaces("  G01 X 5  "), "G01X5");
    EXPECT_EQ(RemoveSpaces("     "), "");
    EXPECT_EQ(RemoveSpaces("A\tB C\t"), "A\tBC\t");
}

// Each procedure rewrites a program in a job folder through a temporary file beside it.
class ProgramFileTest : public ::testing::Test {
protected:
    // Writes to one fixed path, so a second call in a loop replaces the program of the case
    // before.
    std::string Program(const Lines& lines) { return dir.Write("jobs/Part 1.prg", Joined(lines)); }
    std::string Content() const { return dir.Read("jobs/Part 1.prg"); }
    // Anything besides the program: a temporary left behind.
    bool WorkFilesLeft() const {
        // Counts entries instead of looking for a name, so a temporary under any name is noticed,
        // in the job folder or above it. The program must exist when this is called: an empty job
        // folder also gives true.
        return ListDirectory(dir.Path()).size() != 1 || ListDirectory(dir / "jobs").size() != 1;
    }

    test::TempDir dir;
    test::ScriptedUi ui;
};

// All cases go through as lines of one file, so a line that is emptied, such as "N100", must stay
// as an empty line or the later ones would shift.
TEST_F(ProgramFileTest, RemoveBlockNumbersLineByLine) {
    struct Case {
        std::string in, out;
    };
    // Only numbers at the head of a line go, in either letter case and repeatedly: "nN12n3 Y2"
    // becomes "Y2", while "X1 N10" stays. An N without digits right behind it goes alone, so "N 10
    // X5" leaves "10 X5".
    const std::vector<Case> cases = {
        {"N10G01X5", "G01X5"},      {"N10 G01", "G01"},        {"N100", ""},
        {"  /N6 M01  ", "/M01"},   {"/ N5 X1", "/X1"},        {"/", "/"},
        {"n20X5", "X5"},            {"N 10 X5", "10 X5"},      {"nN12n3 Y2", "Y2"},
        {"G00 X0", "G00 X0"},       {"", ""},                  {"   ", ""},
        {"%", "%"},                 {"O100", "O100"},          {"\tN10 X1", "X1"},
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
    // Empty lines at the start are dropped, and a "%" or program number on the first line left
    // gets no number. "O1234" behind a "%" is no longer first and becomes "N10 O1234". Empty lines
    // further down are numbered, and a program with no text at all still gets one block, "N10 ".
    // The width is a minimum filled with zeros: 10 at width 4 is N0010, but 12345 at width 2 keeps
    // its five digits.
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

// The first run gives "N005 O7", "/N010 G00 X1", "N015 M30" and "N020 ". The second must take
// these numbers off before it counts again, and must still number the last block, which holds
// nothing else.
TEST_F(ProgramFileTest, RenumberingTwiceIsRenumberingOnce) {
    const std::string file = Program({"%", "O7", "/N3 G00 X1", "n4 M30", ""});
    ASSERT_TRUE(RenumberProgram(ui, file, 5, 5, 3));
    const std::string once = Content();
    ASSERT_TRUE(RenumberProgram(ui, file, 5, 5, 3));
    EXPECT_EQ(Content(), once);
}

// G00 would get 32750 and G01 32760, but M30 needs 32770, past 32767. The whole run is refused
// although the first blocks would fit, so no half-numbered program results. The answer is set
// beforehand because the message comes up inside the call.
TEST_F(ProgramFileTest, RenumberPastLargestBlockNumberIsRefused) {
    const Lines in = {"%", "G00", "G01", "M30"};
    const std::string file = Program(in);
    ui.Answer(MessageAnswer::Ok);
    EXPECT_FALSE(RenumberProgram(ui, file, 32750, 10, 0));
    ASSERT_EQ(ui.messages.size(), 1u);
    EXPECT_NE(ui.messages[0].text.find("32767"), std::string::npos);
    EXPECT_EQ(Content(), Joined(in));
    EXPECT_FALSE(WorkFilesLeft());
}

// Unlike RemoveBlockNumbers, this tool drops lines left without text, so five lines become three.
// The block number in "/ N1 X2" stays.
TEST_F(ProgramFileTest, RemoveSpacesDropsEmptiedLines) {
    const std::string file = Program({"  G01 X 5  ", "   ", "", "A\tB C", "/ N1 X2"});
    ASSERT_TRUE(RemoveSpacesFromFile(file));
    EXPECT_EQ(Content(), Joined({"G01X5", "A\tBC", "/N1X2"}));
    EXPECT_FALSE(WorkFilesLeft());
}

// The last line has no line end in the input and still gets CR LF.
TEST_F(ProgramFileTest, LfOnlyProgramIsRewrittenWithCrLf) {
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
    // Asserted, not just expected, because the next line reads the first entry.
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
    // Written before the limit is set, since its 20 bytes would not fit into 4 either. Each tool's
    // result is longer than 4 bytes as well, so all three fail while writing.
    const std::string file = Program(in);
    {
        const test::FileSizeLimit limit(4);
        EXPECT_FALSE(RemoveBlockNumbers(file));
        EXPECT_FALSE(RenumberProgram(ui, file, 10, 10, 0));
        EXPECT_FALSE(RemoveSpacesFromFile(file));
    }
    EXPECT_EQ(Content(), Joined(in));
    EXPECT_FALSE(WorkFilesLeft());
    // Neither a missing file nor a failed write raises a message; the caller learns of them from
    // the false result alone.
    EXPECT_TRUE(ui.messages.empty());
}

TEST(SplitProgramLinesTest, EveryLineEndOfOldControls) {
    // CR LF, LF, a lone CR and CR CR LF each count as one line end, but CR CR without an LF counts
    // as two. A line end closes a line and opens none, so "\r" is one empty line and empty text
    // has no lines. Control bytes such as \x1A stay in their line.
    const std::vector<std::pair<std::string, Lines>> cases = {
        {"A\r\nB\r\n", {"A", "B"}},
        {"A\nB", {"A", "B"}},
        {"A\rB\r", {"A", "B"}},
        {"A\r\r\nB\r\r\n", {"A", "B"}},
        {"A\r\rB", {"A", "", "B"}},
        {"A\r\n\r\nB\r\r", {"A", "", "B", ""}},
        {"", {}},
        {"\r", {""}},
        {"A\tB\x1A", {"A\tB\x1A"}},
    };
    for (const auto& [text, lines] : cases) EXPECT_EQ(SplitProgramLines(text), lines) << text;
}

// Features of programs from other systems and old controls: each tool keeps every word, and
// a second run changes nothing.
TEST_F(ProgramFileTest, RealProgramFeatures) {
    enum class Tool { Strip, Renumber, Spaces };
    struct Case {
        const char* name;
        Tool tool;
        std::string in, out;
    };
    const std::string bom = "\xEF\xBB\xBF";
    // Renumbering runs 10, 12, 14. Digits right after the slash are the skip level, not a block
    // number, and are kept. A byte-order mark stays in front and does not stop a "%" behind it
    // from counting as the first line. Lines holding nothing but tape bytes are neither numbered
    // nor dropped, and a last line ending in such a byte gets no line end added. The leader case
    // needs its s suffix: a plain literal would end at the first \0 and give an empty string.
    const std::vector<Case> cases = {
        {"tab before the old number", Tool::Renumber, "N10\tG01 X5\r\n\tN20 G01 X6\r\n", "N10 G01 X5\r\nN12 G01 X6\r\n"},
        {"tab before the number, stripped", Tool::Strip, "\tN20 G01 X6\r\n", "G01 X6\r\n"},
        {"tab after N", Tool::Strip, "N\t10 X5\r\nN10\tX5\t\r\n", "10 X5\r\nX5\r\n"},
        {"tabs trimmed, kept inside", Tool::Spaces, "\tG01 X5\tY6 \t\r\n\t\r\n", "G01X5\tY6\r\n"},
        {"skip level", Tool::Renumber, "N10 G00\r\n/2 N20 M01\r\n", "N10 G00\r\n/2 N12 M01\r\n"},
        {"skip level, stripped", Tool::Strip, "/2 N20 M01\r\n/2N21\r\n/ 3 N22 X1\r\n", "/2 M01\r\n/2\r\n/3 X1\r\n"},
        {"skip level next to the number", Tool::Renumber, "/2N20 M01\r\n/9\r\n", "/2 N10 M01\r\n/9 N12 \r\n"},
        {"blank before the skip level", Tool::Strip, "/ 5 N7 X1\r\n/N5 X2\r\n", "/5 X1\r\n/X2\r\n"},
        {"byte-order mark before the tape start", Tool::Renumber, bom + "%\r\nO0001\r\nN5 G90\r\n",
         bom + "%\r\nN10 O0001\r\nN12 G90\r\n"},
        {"byte-order mark before empty lines", Tool::Renumber, bom + "\r\n\r\n%\r\nG90\r\n", bom + "%\r\nN10 G90\r\n"},
        {"byte-order mark, stripped", Tool::Strip, bom + "N5 G90\r\n", bom + "G90\r\n"},
        {"byte-order mark, spaces", Tool::Spaces, bom + "\r\nN5 G90\r\n", bom + "N5G90\r\n"},
        {"lone CR line ends", Tool::Renumber, "%\rO0001\rN1 G90\rM30\r%\r",
         "%\r\nN10 O0001\r\nN12 G90\r\nN14 M30\r\nN16 %\r\n"},
        {"lone CR line ends, stripped", Tool::Strip, "%\rO0001\rN1 G90\rM30\r%\r", "%\r\nO0001\r\nG90\r\nM30\r\n%\r\n"},
        {"lone CR line ends, spaces", Tool::Spaces, "%\rO0001\rN1 G90\rM30\r%\r", "%\r\nO0001\r\nN1G90\r\nM30\r\n%\r\n"},
        {"CR CR LF line ends", Tool::Renumber, "%\r\r\nN1 G90\r\r\nM30\r\r\n%\r\r\n", "%\r\nN10 G90\r\nN12 M30\r\nN14 %\r\n"},
        {"DC2 before the tape start, DC4 after the last", Tool::Renumber, "\x12%\r\nN1 G90\r\nM30\r\n%\x14",
         "\x12%\r\nN10 G90\r\nN12 M30\r\nN14 %\x14"},
        {"SUB after the last tape mark", Tool::Renumber, "%\r\nN1 G90\r\nM30\r\n%\r\n\x1A",
         "%\r\nN10 G90\r\nN12 M30\r\nN14 %\r\n\x1A"},
        {"leader and trailer lines", Tool::Renumber, "\0\0\0\r\n\x12\r\n\r\n%\r\nG90\r\n\x14 \x7F\r\n"s,
         "\0\0\0\r\n\x12\r\n%\r\nN10 G90\r\n\x14\x7F\r\n"s},
        {"SUB, stripped", Tool::Strip, "N1 G90\r\n\r\nN2 M30\x1A", "G90\r\n\r\nM30\x1A"},
        {"SUB, spaces", Tool::Spaces, "N1 G90\r\n\r\nN2 M30\r\n \x1A", "N1G90\r\nN2M30\r\n\x1A"},
        {"tape bytes only", Tool::Renumber, "\x12\r\n\r\n\x1A", "\x12\r\nN10 \r\n\x1A"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string file = dir.Write("jobs/Part 1.prg", c.in);
        // Takes the path, not the text, so the second call works on what the first one wrote.
        auto run = [&] {
            switch (c.tool) {
                case Tool::Strip: return RemoveBlockNumbers(file);
                case Tool::Renumber: return RenumberProgram(ui, file, 10, 2, 0);
                case Tool::Spaces: return RemoveSpacesFromFile(file);
            }
            return false;
        };
        ASSERT_TRUE(run());
        EXPECT_EQ(Content(), c.out);
        ASSERT_TRUE(run());
        EXPECT_EQ(Content(), c.out) << "second run";
        EXPECT_FALSE(WorkFilesLeft());
    }
    EXPECT_TRUE(ui.messages.empty());
}

// The words of each block without its block number, blanks and tape bytes, for comparing
// programs before and after the tools.
Lines BlockWords(std::string bytes) {
    // Must go first, or the first line would start with the mark and its slash or N would not be
    // found.
    if (bytes.starts_with("\xEF\xBB\xBF")) bytes.erase(0, 3);
    Lines out;
    for (std::string line : SplitProgramLines(bytes)) {
        // Blanks go before the number is looked for, so that "\tN10 T101" and "/2 N15 M01" have
        // their N at the head or right behind the skip level.
        std::erase_if(line, [](char c) { return c == ' ' || c == '\t' || IsTapeControl(c); });
        // "/2N40M01" -> "/2M01"
        std::size_t at = line.starts_with("/") ? line.find_first_not_of("0123456789", 1) : 0;
        // In "/2N40M01" the N is at 2 and the number ends at 5, so three characters go. A bare
        // "/2" gives npos and is left alone.
        if (at != std::string::npos && at < line.size() && line[at] == 'N') {
            const std::size_t end = line.find_first_not_of("0123456789", at + 1);
            line.erase(at, (end == std::string::npos ? line.size() : end) - at);
        }
        // Leaves out empty lines, as the tools may number them ("N60 ") or drop them without any
        // word being lost.
        if (!line.empty()) out.push_back(line);
    }
    return out;
}

TEST_F(ProgramFileTest, ProgramThroughAllThreeTools) {
    const std::string bom = "\xEF\xBB\xBF";
    const std::string program = bom +
                                "%\r\n"
                                "O0042\r\n"
                                "N5\tG90 G71\r\n"
                                "\tN10 T101\tM06\r\n"
                                "/2 N15 M01\r\n"
                                "N20 G01 X12.5\tY-3 (CUT)\r\n"
                                "\r\n"
                                "N25 M30\r\n"
                                "%\r\n"
                                "\x1A";
    // Checked against a list written by hand first, so that a mistake in BlockWords cannot hide
    // behind equal results later.
    const Lines words = {"%", "O0042", "G90G71", "T101M06", "/2M01", "G01X12.5Y-3(CUT)", "M30", "%"};
    ASSERT_EQ(BlockWords(program), words);
    const std::string file = dir.Write("jobs/Part 1.prg", program);

    ASSERT_TRUE(RemoveBlockNumbers(file));
    EXPECT_EQ(Content(), bom + "%\r\nO0042\r\nG90 G71\r\nT101\tM06\r\n/2 M01\r\nG01 X12.5\tY-3 (CUT)\r\n\r\nM30\r\n%\r\n\x1A");
    EXPECT_EQ(BlockWords(Content()), words);

    // The empty line takes number 60, while the first "%" and the closing \x1A take none.
    ASSERT_TRUE(RenumberProgram(ui, file, 10, 10, 0));
    EXPECT_EQ(Content(), bom +
                             "%\r\nN10 O0042\r\nN20 G90 G71\r\nN30 T101\tM06\r\n/2 N40 M01\r\nN50 G01 X12.5\tY-3 (CUT)\r\n"
                             "N60 \r\nN70 M30\r\nN80 %\r\n\x1A");
    EXPECT_EQ(BlockWords(Content()), words);

    // The empty line survives this step only because it now holds "N60"; that is why stripping the
    // numbers afterwards brings it back.
    ASSERT_TRUE(RemoveSpacesFromFile(file));
    EXPECT_EQ(Content(), bom + "%\r\nN10O0042\r\nN20G90G71\r\nN30T101\tM06\r\n/2N40M01\r\nN50G01X12.5\tY-3(CUT)\r\nN60\r\n"
                               "N70M30\r\nN80%\r\n\x1A");
    EXPECT_EQ(BlockWords(Content()), words);

    // And back: the numbers go again, the words stay.
    ASSERT_TRUE(RemoveBlockNumbers(file));
    // Stripping puts a blank behind the skip level even where none was left: "/2N40M01" becomes
    // "/2 M01".
    EXPECT_EQ(Content(), bom + "%\r\nO0042\r\nG90G71\r\nT101\tM06\r\n/2 M01\r\nG01X12.5\tY-3(CUT)\r\n\r\nM30\r\n%\r\n\x1A");
    EXPECT_EQ(BlockWords(Content()), words);
    EXPECT_TRUE(ui.messages.empty());
}

}  // namespace
}  // namespace tarnivex
