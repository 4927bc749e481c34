/*
 * Checks the settings files from their names through single lines to whole files.
 * ParseSettingsLine turns one text line into letter, index, text and number; the whole-file cases
 * write with WriteSettingsFile or put raw bytes in a temporary directory, then read them back with
 * ReadSettingsFile. The reader's result carries both the lines taken and an outcome, so a file
 * that stops at a fault is checked for its cause and for what was read before it.
 */
#include "program/job/settings_files.h"

#include <gtest/gtest.h>

#include "fixtures/status_check.h"
#include "fixtures/temp_dir.h"
#include "program/job/work_files.h"

namespace tarnivex {
namespace {

using test::TempDir;

// The number is passed as text and put after the dot as it stands, so a minus sign stays in the
// name.
TEST(SettingsFiles, NamesInTheProgramDirectory) {
    const WorkFiles work("/prog/");
    EXPECT_EQ(work.MaterialStage("2"), "/prog/MtrlStg.2");
    EXPECT_EQ(work.ProfileSettings("-7"), "/prog/PrflStg.-7");
    EXPECT_EQ(work.PunchSettings("12"), "/prog/PnchStg.12");
    EXPECT_EQ(work.In(kPostEndName), "/prog/Progend.prg");
    EXPECT_EQ(work.In(kPostSplitProgramName), "/prog/Nisshinbo.prg");
    EXPECT_EQ(work.In(kPostSplitSubroutinesName), "/prog/Nisshinbo.sub");
}

TEST(SettingsFiles, LineFormat) {
    struct Case {
        std::string line;
        // comma is the expected return value and taken the expected output flag: "Q5,1" has its
        // comma and returns true, yet is not taken.
        bool comma, taken;
        char letter;
        double index;
        std::string text;
        double number;
    };
    const Case cases[] = {
        {"P40,1.5", true, true, 'P', 40, "1.5", 1.5},
        {"S3,FAST", true, true, 'S', 3, "FAST", 0},
        {"S3,FAST,2", true, true, 'S', 3, "FAST,2", 0},   // the text after the first comma, commas and all
        {"S4, slow ", true, true, 'S', 4, " slow ", 0},   // an S text keeps its blanks
        {"M197, 2mm", true, true, 'M', 197, " 2mm", 2},  // reading stops where the number ends
        {"V7,fast", true, true, 'V', 7, "fast", 0},      // no number: 0
        {"P 12 ,3", true, true, 'P', 12, "3", 3},
        {"P2.5,1", true, true, 'P', 2, "1", 1},          // halves to even
        {"P-1,1", true, true, 'P', -1, "1", 1},          // out of every bank: the reader's caller stops
        {"Punch Speed,8", true, true, 'P', 0, "8", 8},   // an index that is no number reads 0
        {"P,4", true, true, 'P', 0, "4", 4},
        {"Q5,1", true, false, 0, 0, "", 0},              // another letter: skipped
        {"p5,1", true, false, 0, 0, "", 0},              // letters are upper case
        {",5", true, false, 0, 0, "", 0},
        {"P40 1.5", false, false, 0, 0, "", 0},
        {"", false, false, 0, 0, "", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        SettingsLine l;
        // Starts as true so that a refused line passes only if the parser itself clears the flag,
        // also when it returns false for want of a comma.
        bool taken = true;
        EXPECT_EQ(ParseSettingsLine(c.line, l, taken), c.comma);
        EXPECT_EQ(taken, c.taken);
        // For a line not taken the remaining columns of the table are only fillers.
        if (!c.taken) continue;
        EXPECT_EQ(l.Letter, c.letter);
        EXPECT_EQ(l.Index, c.index);
        EXPECT_EQ(l.Text, c.text);
        EXPECT_EQ(l.Number, c.number);
        EXPECT_EQ(l.Line, c.line);
    }
}

TEST(SettingsFiles, WrittenFileReadsBackAndHasItsExactBytes) {
    TempDir dir;
    const std::vector<SettingsLine> lines = {MakeSettingsLine('P', 40, "1.5"), MakeSettingsLine('S', 3, "FAST,2"),
                                             MakeSettingsLine('M', 120, "-1"), MakeSettingsLine('V', 0, "2.25")};
    ASSERT_TRUE(WriteSettingsFile(dir / "PnchStg.3", lines));
    // The end mark comes from the writer, not from the list, and like each line it ends in CR LF.
    EXPECT_EQ(dir.Read("PnchStg.3"), "P40,1.5\r\nS3,FAST,2\r\nM120,-1\r\nV0,2.25\r\n******\r\n");
    const SettingsFile read = ReadSettingsFile(dir / "pnchstg.3");  // found whatever its letter case
    EXPECT_TRUE(Succeeded(read.Outcome));
    ASSERT_EQ(read.Lines.size(), lines.size());
    for (std::size_t i = 0; i < lines.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(read.Lines[i].Letter, lines[i].Letter);
        EXPECT_EQ(read.Lines[i].Index, lines[i].Index);
        EXPECT_EQ(read.Lines[i].Text, lines[i].Text);
        EXPECT_EQ(read.Lines[i].Number, lines[i].Number);
        EXPECT_EQ(read.Lines[i].Line, lines[i].Line);
        // Line numbers count from 1, so the first line read, at i = 0, has number 1.
        EXPECT_EQ(read.Lines[i].LineNumber, i + 1);
    }
}

TEST(SettingsFiles, EndsAtTheMarkTheFilesEndOrALineWithoutAComma) {
    TempDir dir;
    // The skipped Q9 line still counts as a line of the file, so P2 is number 3, while P3 behind
    // the mark is not read.
    dir.Write("MtrlStg.0", "P1,1\nQ9,skipped\nP2,2\n******\nP3,3\n");
    SettingsFile read = ReadSettingsFile(dir / "MtrlStg.0");
    EXPECT_TRUE(Succeeded(read.Outcome));
    ASSERT_EQ(read.Lines.size(), 2u);
    EXPECT_EQ(read.Lines[1].LineNumber, 3u);

    dir.Write("MtrlStg.1", "P1,1\r\nP2,2");  // no "******": the file ends at its end
    read = ReadSettingsFile(dir / "MtrlStg.1");
    EXPECT_TRUE(Succeeded(read.Outcome));
    EXPECT_EQ(read.Lines.size(), 2u);

    // The blank second line has no comma, so reading stops there with an empty fault line and P2
    // is never reached.
    dir.Write("MtrlStg.2", "P1,1\r\n\r\nP2,2\r\n******\r\n");
    read = ReadSettingsFile(dir / "MtrlStg.2");
    EXPECT_EQ(read.Outcome.Cause, kSettingsLineWithoutComma);
    EXPECT_EQ(read.Outcome.Line, 2);
    EXPECT_EQ(read.FaultLine, "");
    ASSERT_EQ(read.Lines.size(), 1u);  // the lines before the fault are kept

    // This file was never written: a missing file is told by its outcome, apart from one that is
    // present but faulty.
    EXPECT_TRUE(ReadSettingsFile(dir / "MtrlStg.3").Outcome.Absent());
}

}  // namespace
}  // namespace tarnivex
