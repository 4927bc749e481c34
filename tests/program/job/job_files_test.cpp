/*
 * Pins down the text files that programs of a job hand to one another, from their exact bytes to
 * what their readers accept. The helpers that name files, split lines and print numbers come
 * first. After that each format is written into a fresh temporary directory, compared with literal
 * text and read back, and its reader is then given handmade files that are short, overlong or
 * missing. The last test puts a wider set of readers through the same two failures.
 */
#include "program/job/job_files.h"

#include <gtest/gtest.h>

#include <functional>

#include "fixtures/temp_dir.h"
#include "platform/files.h"
#include "program/job/bend_request.h"
#include "program/job/reverse_files.h"
#include "program/job/settings_files.h"
#include "program/job/work_files.h"

namespace tarnivex {
namespace {

using test::TempDir;

TEST(WorkFiles, NamesInTheProgramDirectory) {
    const WorkFiles work("/prog/");
    EXPECT_EQ(work.ProgramPaths(), "/prog/Program.pth");
    EXPECT_EQ(work.ProgramSequence(), "/prog/Program.seq");
    // These two names differ only in letter case, so on a case-sensitive system they are different
    // paths. The header values test below writes one spelling and reads through the other.
    EXPECT_EQ(work.ProgramHeaderValues(), "/prog/Program.usr");
    EXPECT_EQ(work.PostHeaderValues(), "/prog/program.usr");
    EXPECT_EQ(work.MainDrawing(), "/prog/Progmain.drw");
    EXPECT_EQ(work.SplitDrawing(), "/prog/Progsplt.drw");
    EXPECT_EQ(work.PassOutput(), "/prog/PTemp.tmp");
    EXPECT_EQ(work.Main("rpt"), "/prog/Progmain.rpt");
    EXPECT_EQ(work.Split("dxf"), "/prog/Progsplt.dxf");
    // The number becomes the last character of the extension, so 3 gives "sb3".
    EXPECT_EQ(work.PostNestingCopy(3), "/prog/Program.sb3");
}

TEST(JobLineItems, FreeFormatItems) {
    struct Case {
        std::string line;
        std::vector<std::string> items;
    };
    // Blanks around an item are dropped, while quotes keep both blanks and commas inside it. A
    // trailing comma adds an empty item, an empty line still yields one empty item, and an
    // unclosed quote runs to the end of the line.
    const Case cases[] = {
        {"A,ROUND 10, 10 , 0 ,idx", {"A", "ROUND 10", "10", "0", "idx"}},
        {"  \" quoted, kept \" , next", {" quoted, kept ", "next"}},
        {"Turret,", {"Turret", ""}},
        {"", {""}},
        {"\"open quote", {"open quote"}},
    };
    for (const auto& c : cases) EXPECT_EQ(JobLineItems(c.line), c.items) << c.line;
}

TEST(PrintForm, BlankBeforeUnlessNegativeAndOneAfter) {
    EXPECT_EQ(PrintForm(10.0f), " 10 ");
    // A fraction below one has no zero before its point, whichever its sign: 0.5 gives " .5 " and
    // -0.75 gives "-.75 ".
    EXPECT_EQ(PrintForm(0.5f), " .5 ");
    EXPECT_EQ(PrintForm(-1.25f), "-1.25 ");
    EXPECT_EQ(PrintForm(-0.75f), "-.75 ");
    EXPECT_EQ(PrintForm(std::int16_t{0}), " 0 ");
    EXPECT_EQ(PrintForm(std::int16_t{-3}), "-3 ");
}

// ---- "Program.pth" ----

TEST(ProgramPathsFile, ExactBytesAndRoundTrip) {
    TempDir dir;
    const ProgramPaths paths{"/jobs/JOB1/BRACKET", "BRACKET", "JOB1", "Test Punch"};
    ASSERT_TRUE(WriteProgramPaths(dir / "Program.pth", paths));
    EXPECT_EQ(dir.Read("Program.pth"), "/jobs/JOB1/BRACKET\r\nBRACKET\r\nJOB1\r\nTest Punch\r\n******\r\n");
    const auto read = ReadProgramPaths(dir / "Program.pth");
    ASSERT_TRUE(read);
    EXPECT_EQ(read.Value, paths);
}

TEST(ProgramPathsFile, ReadTrimsLinesAndNeedsThree) {
    TempDir dir;
    dir.Write("program.PTH", "  /jobs/J/P \nP  \n J\n");  // LF only, other letter case
    const auto read = ReadProgramPaths(dir / "Program.pth");
    ASSERT_TRUE(read);
    // Three lines are enough: the fourth field stays empty and the missing end mark is no fault.
    EXPECT_EQ(read.Value, (ProgramPaths{"/jobs/J/P", "P", "J", ""}));

    dir.WriteLines("Short.pth", {"/jobs/J/P", "P"});
    const auto cut = ReadProgramPaths(dir / "Short.pth");
    EXPECT_EQ(cut.Outcome.Cause, kJobFileEndsEarly);
    // The fault carries the number of the first line that was needed but not there, here the one
    // after the two written.
    EXPECT_EQ(cut.Outcome.Line, 3);
    EXPECT_TRUE(ReadProgramPaths(dir / "Missing.pth").Outcome.Absent());
}

// ---- "Program.seq" ----

ProgramSequence SampleSequence() {
    ProgramSequence s;
    s.TurretName = "Standard Turret";
    s.TurretNumber = 1;
    // Order matters to the tests below: one erases index 2, the "S" tool, and several change the
    // angle of the last, the "P" tool.
    s.Tools = {
        {"A", "ROUND 10", {10, 0, 0, 0}, "0", 1, 3},
        {"B", "SQUARE 20", {20, 20, 0, 0}, "22.5", 2, 7},
        {"S", "SPECIAL", {0.5f, 1.25f, 0, 0}, "idx", 40, 12},
        {"P", "PLASMA", {0, 0, 0, 0}, "0", 5, 0},
    };
    return s;
}

TEST(ProgramSequenceFile, FinalFormExactBytes) {
    TempDir dir;
    ProgramSequence s = SampleSequence();
    s.Tools.erase(s.Tools.begin() + 2);
    s.Tools.back().AngleText = "";  // the final "P" line is written with 0 all the same
    ASSERT_TRUE(WriteProgramSequence(dir / "Program.seq", s, SequenceForm::Final));
    // In the final form only the last number of a line keeps its print-form blanks: on the "B"
    // line the size is a bare 20 but the closing 7 is " 7 ".
    EXPECT_EQ(dir.Read("Program.seq"),
              "Standard Turret, 1 \r\n"
              "A,ROUND 10,10,0,0,0,0,1, 3 \r\n"
              "B,SQUARE 20,20,20,0,0,22.5,2, 7 \r\n"
              "P,PLASMA,0,0,0,0,0,5, 0 \r\n"
              "******\r\n");
}

TEST(ProgramSequenceFile, ProvisionalFormPrintsEveryNumber) {
    ProgramSequence s = SampleSequence();
    s.Tools.back().AngleText = "";
    // Here numbers carry their blanks throughout while texts stay bare. The angle is a text, so an
    // empty one leaves two commas together where the final form writes 0.
    EXPECT_EQ(ProgramSequenceLines(s, SequenceForm::Provisional),
              (std::vector<std::string>{"Standard Turret, 1 ",
                                        "A,ROUND 10, 10 , 0 , 0 , 0 ,0, 1 , 3 ",
                                        "B,SQUARE 20, 20 , 20 , 0 , 0 ,22.5, 2 , 7 ",
                                        "S,SPECIAL, .5 , 1.25 , 0 , 0 ,idx, 40 , 12 ",
                                        "P,PLASMA, 0 , 0 , 0 , 0 ,, 5 , 0 ",
                                        "******"}));
}

TEST(ProgramSequenceFile, BothFormsReadBackTheSameValues) {
    TempDir dir;
    for (const auto form : {SequenceForm::Provisional, SequenceForm::Final}) {
        ProgramSequence s = SampleSequence();
        // Only the provisional form can carry an empty angle on the last tool. The final form
        // would write it as 0, and the comparison with the original would fail.
        if (form == SequenceForm::Provisional) s.Tools.back().AngleText = "";
        ASSERT_TRUE(WriteProgramSequence(dir / "Program.seq", s, form));
        const auto read = ReadProgramSequence(dir / "Program.seq");
        ASSERT_TRUE(read);
        EXPECT_EQ(read.Value, s);
    }
}

TEST(ProgramSequenceFile, ReadStopsAtTheEndMarkOrAnEmptyLetter) {
    TempDir dir;
    dir.WriteLines("a.seq", {"T,0", "A,R,1,0,0,0,0,1,1", "******", "B,R,1,0,0,0,0,1,2"});
    EXPECT_EQ(ReadProgramSequence(dir / "a.seq").Value.Tools.size(), 1u);
    // An empty line splits into one empty item, so its tool letter is empty and the list ends
    // before "B".
    dir.WriteLines("b.seq", {"T,0", "A,R,1,0,0,0,0,1,1", "", "B,R,1,0,0,0,0,1,2"});
    EXPECT_EQ(ReadProgramSequence(dir / "b.seq").Value.Tools.size(), 1u);
    dir.WriteLines("c.seq", {"T,0", "A,R", "B"});  // no end mark, short lines
    const auto c = ReadProgramSequence(dir / "c.seq");
    ASSERT_TRUE(c);
    ASSERT_EQ(c.Value.Tools.size(), 2u);
    // Items missing from a short line read as zero or empty text, and the end of the file closes
    // the list as well as the mark does.
    EXPECT_EQ(c.Value.Tools[0], (SequenceTool{"A", "R", {0, 0, 0, 0}, "", 0, 0}));
    dir.Write("empty.seq", "");
    const auto empty = ReadProgramSequence(dir / "empty.seq");
    ASSERT_TRUE(empty);
    // An empty file is a success with default values, unlike a missing one, which is reported as
    // absent.
    EXPECT_EQ(empty.Value, ProgramSequence{});
}

TEST(ProgramSequenceFile, FaultsOfTheReader) {
    TempDir dir;
    EXPECT_TRUE(ReadProgramSequence(dir / "Program.seq").Outcome.Absent());
    dir.WriteLines("Program.seq", {"T,0", "A,R,1,0,0,0,0,1,1", "B,R,2,0,0,0,0,1,2", "******"});
    // The limit counts tools alone: two fit a limit of 2, and the turret line and end mark do not
    // count.
    EXPECT_TRUE(ReadProgramSequence(dir / "Program.seq", 2));
    const auto over = ReadProgramSequence(dir / "Program.seq", 1);
    EXPECT_EQ(over.Outcome.Cause, kJobFileTooMany);
    EXPECT_EQ(over.Outcome.Line, 3);
    EXPECT_EQ(over.FaultLine, "B,R,2,0,0,0,0,1,2");
}

// ---- "Program.usr" ----

TEST(ProgramHeaderValuesFile, ExactBytesAndRoundTrip) {
    TempDir dir;
    // An empty value still gets its comma. Without it the reader would take "EMPTY" for a value
    // with no name, as the next test but one shows for "no comma".
    const std::vector<HeaderValue> values = {{"ORDER", "A1"}, {"OPERATOR", "B2"}, {"EMPTY", ""}};
    ASSERT_TRUE(WriteProgramHeaderValues(dir / "Program.usr", values));
    EXPECT_EQ(dir.Read("Program.usr"), "ORDER,A1\r\nOPERATOR,B2\r\nEMPTY,\r\n******\r\n");
    const auto read = ReadProgramHeaderValues(dir / "program.usr");  // as the post opens it
    ASSERT_TRUE(read);
    EXPECT_EQ(read.Value, values);

    // Values are written trimmed.
    EXPECT_EQ(ProgramHeaderLines({{"K", "  v w  "}}), (std::vector<std::string>{"K,v w", "******"}));
    // The mark is written even for an empty list, because this reader reports a file without it as
    // cut short.
    EXPECT_EQ(ProgramHeaderLines({}), (std::vector<std::string>{"******"}));
}

TEST(ProgramHeaderValuesFile, ReaderTakesTheTextAfterTheFirstComma) {
    TempDir dir;
    dir.WriteLines("Program.usr", {"K, a,b ", "no comma", "x******y", "AFTER,1"});
    const auto read = ReadProgramHeaderValues(dir / "Program.usr");
    ASSERT_TRUE(read);
    // Only the first comma splits, and the reader keeps the blanks that the writer would have
    // trimmed. A line that merely contains the mark ends the list, so "AFTER" is not read.
    EXPECT_EQ(read.Value, (std::vector<HeaderValue>{{"K", " a,b "}, {"", "no comma"}}));
}

TEST(ProgramHeaderValuesFile, FaultsOfTheReader) {
    TempDir dir;
    EXPECT_TRUE(ReadProgramHeaderValues(dir / "Program.usr").Outcome.Absent());
    dir.WriteLines("Program.usr", {"A,1", "B,2"});
    const auto cut = ReadProgramHeaderValues(dir / "Program.usr");
    // Unlike the tool list, these values must be closed by the end mark.
    EXPECT_EQ(cut.Outcome.Cause, kJobFileEndsEarly);
    EXPECT_EQ(cut.Outcome.Line, 3);
    dir.WriteLines("Program.usr", {"A,1", "B,2", "******"});
    EXPECT_TRUE(ReadProgramHeaderValues(dir / "Program.usr", 2));
    const auto over = ReadProgramHeaderValues(dir / "Program.usr", 1);
    EXPECT_EQ(over.Outcome.Cause, kJobFileTooMany);
    EXPECT_EQ(over.Outcome.Line, 2);
    EXPECT_EQ(over.FaultLine, "B,2");
}

// ---- Every reader ----

// A file that is not there and one that is there but cannot be read (a folder in its place)
// are told apart, each with the system's reason, so that no caller takes the one for the other.
TEST(JobFileReaders, TellAnAbsentFileFromOneThatCannotBeRead) {
    struct Case {
        const char* name;
        std::function<Status(const std::string&)> read;
    };
    // The readers return different value types and some take an optional limit, so each lambda
    // reduces its reader to a path in and a Status out.
    const Case cases[] = {
        {"program paths", [](const std::string& p) { return ReadProgramPaths(p).Outcome; }},
        {"program sequence", [](const std::string& p) { return ReadProgramSequence(p).Outcome; }},
        {"header values", [](const std::string& p) { return ReadProgramHeaderValues(p).Outcome; }},
        {"finished flag", [](const std::string& p) { return ReadFinishedFlag(p).Outcome; }},
        {"bend request", [](const std::string& p) { return ReadBendRequest(p).Outcome; }},
        {"settings file", [](const std::string& p) { return ReadSettingsFile(p).Outcome; }},
        {"reverse paths", [](const std::string& p) { return ReadReversePaths(p).Outcome; }},
        {"reverse sheet", [](const std::string& p) { return ReadReverseSheet(p).Outcome; }},
        {"reverse tooling", [](const std::string& p) { return ReadReverseTooling(p).Outcome; }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A new directory for each reader, since the folder made in one round would stop
        // "job.file" from being absent in the next.
        TempDir dir;
        const Status absent = c.read(dir / "job.file");
        EXPECT_FALSE(absent.Ok);
        EXPECT_TRUE(absent.Absent());
        EXPECT_EQ(absent.SystemCause, "No such file or directory");
        EXPECT_EQ(absent.File, dir / "job.file");

        // On Linux a folder can be opened for reading and only the read itself fails, so a reader
        // that checked the open alone would take it for an empty file.
        ASSERT_TRUE(MakeDirectory(dir / "job.file"));
        const Status unreadable = c.read(dir / "job.file");
        EXPECT_FALSE(unreadable.Ok);
        EXPECT_FALSE(unreadable.Absent());
        EXPECT_EQ(unreadable.SystemCause, "Is a directory");
        EXPECT_EQ(unreadable.File, dir / "job.file");
    }
}

}  // namespace
}  // namespace tarnivex
