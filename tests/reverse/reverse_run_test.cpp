// Start-up, the processor choice and the reverse run on fixture trees, with the fake processor.
#include <gtest/gtest.h>

#include "common/last_file.h"
#include "fixtures/cut_off_restore.h"
#include "fixtures/forked_child.h"
#include "fixtures/scripted_ui.h"
#include "platform/files.h"
#include "program/job/job_lock.h"
#include "program/job/reverse_files.h"
#include "reverse/reverse_run.h"
#include "reverse/reverse_setup.h"
#include "reverse_fixture.h"

namespace tarnivex::test {
namespace {

using reverse::ReverseOutcome;
using reverse::ReversePage;
using reverse::ReverseState;
using reverse::ToolRowTexts;

// The expected content of "Reverse.rnd": records of 80 characters joined without line ends, so
// four lines make 320 bytes.
std::string Records(const std::vector<std::string>& lines) {
    std::string bytes;
    for (const auto& line : lines) bytes += ReverseLineRecord(line);
    return bytes;
}

// Round tools of size 10 with references 1 to count; a count of 0 gives an empty tooling file.
std::vector<std::string> Tools(int count) {
    std::vector<std::string> tools;
    for (int i = 1; i <= count; ++i) tools.push_back(std::to_string(i) + ",A,R,10,0,0,0,0,0,0");
    return tools;
}

// Holds one suite tree and the objects that a reverse run reads and fills. The constructor only
// points the suite at the program folder; Start does the loading, so a test can change the list,
// the configuration or the machine's files first and call Start afterwards. Run passes the same
// state and page each time, which lets a test compare one run with the next.
class ReverseRunTest : public ::testing::Test {
protected:
    ReverseRunTest() : tree(dir) { suite.StartDirectory = tree.tree.ProgramDirectory(); }

    void Start() {
        const Status started = reverse::LoadReverseSetup(suite, ui, state);
        ASSERT_TRUE(started.Ok) << started.Text();
    }
    ReverseOutcome Run(const std::string& name) { return reverse::ReverseRun(suite, ui, state, name, page); }
    std::string Rnd() const { return ReadFileBytes(tree.ProgramFile("Reverse.rnd")).value_or(""); }

    // Declared before the tree, which is built from it: members are constructed in this order and
    // destroyed in reverse.
    TempDir dir;
    ReverseTree tree;
    Suite suite;
    ScriptedUi ui;
    ReverseState state;
    ReversePage page;
};

// A restore of the machine's defaults that a kill cut off between its renames is completed, and
// told, before reverse engineering reads the machine's files: never half of them.
TEST_F(ReverseRunTest, ARestoreOfTheDefaultsCutOffIsCompletedAndToldBeforeTheMachineIsRead) {
    // The cut-off restore has to be in place before Start, since loading the setup is what
    // completes it. The message about it is not scripted, hence AllowUnexpected.
    const CutOffRestore restore = CutOffRestoreOfDefaults(tree.tree);
    ui.AllowUnexpected();
    Start();
    EXPECT_TRUE(Restored(restore));
    // These two values come from the restored defaults, so they show that the machine was read
    // after the restore was completed, not before.
    EXPECT_TRUE(suite.Imperial);
    EXPECT_EQ(suite.DirectionOption, 2);
    ASSERT_FALSE(ui.Texts().empty());
    EXPECT_NE(ui.Texts().front().find(restore.Step), std::string::npos) << ui.Texts().front();
}

// An absent, zero, negative or unreadable number falls back to processor 1. A positive number that
// the list lacks is kept instead: 7 stays 7, with an empty name and stem.
TEST_F(ReverseRunTest, TheProcessorComesFromTheConfigurationOrIsTheFirst) {
    struct Case {
        const char* name;
        const char* config;  // nullptr: no file
        std::int16_t number;
        const char* processor;
        const char* stem;
    } cases[] = {
        {"no file", nullptr, 1, "Fanuc Reverse", "FANRVS"},
        {"two", " 2 \r\n", 2, "Amada Reverse", "AMARVS"},
        {"zero", "0\r\n", 1, "Fanuc Reverse", "FANRVS"},
        {"negative", "-4\r\n", 1, "Fanuc Reverse", "FANRVS"},
        {"not a number", "three\r\n", 1, "Fanuc Reverse", "FANRVS"},
        {"not in the list", "7\r\n", 7, "", ""},
    };
    for (const Case& c : cases) {
        // The configuration of the case before would otherwise decide the "no file" case.
        RemoveFile(tree.ProgramFile("Reverse.cfg"));
        if (c.config != nullptr) {
            ASSERT_TRUE(ReplaceFile(tree.ProgramFile("Reverse.cfg"), c.config));
        }
        // A fresh state keeps the name and stem of an earlier case from passing for those of this
        // one, which matters where both must be empty.
        state = ReverseState{};
        Start();
        EXPECT_EQ(state.SelectedReverse.Number, c.number) << c.name;
        EXPECT_EQ(state.SelectedReverse.Name, c.processor) << c.name;
        EXPECT_EQ(state.SelectedReverse.ProgramStem, c.stem) << c.name;
    }
}

// Number 9 is not in the list, so the centre is just the two blanks that surround a name. Choosing
// processor 3 puts its name between them.
TEST_F(ReverseRunTest, StatusTextsKeepTheirSidesWithoutAProcessorName) {
    ASSERT_TRUE(ReplaceFile(tree.ProgramFile("Reverse.cfg"), "9\r\n"));
    Start();
    const auto texts = reverse::ReverseStatusTexts(suite, state);
    EXPECT_EQ(texts.Left, "Tarnivex ");
    EXPECT_EQ(texts.Centre, "  ");
    EXPECT_EQ(texts.Right, " Punch One 20 Station");
    reverse::SelectReverse(suite, state, 3);
    EXPECT_EQ(reverse::ReverseStatusTexts(suite, state).Centre, " Trumpf Reverse ");
}

// The second argument is the current processor's number, the flag says whether it is listed, and
// the last is the number to select. Selected is a position, not a number: with 2 left out, number
// 1 is at position 0; with 2 listed, it is at position 1. A number that is not listed gives -1.
TEST_F(ReverseRunTest, TheProcessorListLeavesOutTheCurrentEntry) {
    Start();
    const auto without = reverse::FillReverseList(suite, 2, false, 2);
    EXPECT_EQ(without.Items, (std::vector<std::string>{"Fanuc Reverse", "Trumpf Reverse"}));
    // Positions and numbers part once an entry is left out: position 1 holds processor 3, so a
    // choice must go through ItemData.
    EXPECT_EQ(without.ItemData, (std::vector<std::int16_t>{1, 3}));
    EXPECT_EQ(without.Selected, -1);
    EXPECT_EQ(reverse::FillReverseList(suite, 2, false, 1).Selected, 0);
    EXPECT_EQ(reverse::FillReverseList(suite, 2, true, 2).Selected, 1);
    EXPECT_EQ(reverse::FillReverseList(suite, 2, true, 0).Selected, -1);

    // When the only processor is the current one, leaving it out empties the list and nothing is
    // selected. Start is called again to read the shortened list.
    tree.WriteReverseList({"1, Fanuc Reverse, FANUC, fanrvs", "******"});
    Start();
    const auto empty = reverse::FillReverseList(suite, 1, false, 1);
    EXPECT_TRUE(empty.Items.empty());
    EXPECT_EQ(empty.Selected, -1);
}

// The number is written with a blank on each side and a line end, and the reader accepts that form
// back.
TEST_F(ReverseRunTest, TheConfigurationHoldsOneNumber) {
    ASSERT_TRUE(reverse::WriteReverseConfig(suite.StartDirectory, 3));
    EXPECT_EQ(ReadFileBytes(tree.ProgramFile("Reverse.cfg")).value_or(""), " 3 \r\n");
    EXPECT_EQ(reverse::ReadReverseConfig(suite.StartDirectory), 3);
}

TEST_F(ReverseRunTest, ASuccessfulRunFillsTheRowsTheSheetAndTheCopy) {
    Start();
    ASSERT_TRUE(MakeDirectories(suite.MaterialDirectory));
    for (const char* name : {"Steel.mtl", "Brass.MTL"}) ASSERT_TRUE(ReplaceFile(suite.MaterialDirectory + name, ""));
    // Five lines, of which the third is empty and the fourth has blanks at both ends, to be seen
    // again in the copy below.
    tree.PutProgram("Tarnivex", "PART1", "%\r\nO1234\r\n\r\n  G90 G00 X10  \r\nM30\r\n");
    // One tool for each shape letter, with small letters among them, then an unknown letter "q"
    // and the last reference, 120. The four values after the text are sizes; the three after those
    // include the type and the angle.
    tree.Answer("2500,1250,100,1800",
                {"1,A,round,10,0,0,0,12,90,0", "2,b,sq,5,0,0,0,45,0,0", "3,C,x,10,0,0,2,0,0,0",
                 "4,D,x,10,5,0,0,0,0,0", "5,E,x,10,5,0,1.5,0,0,0", "6,F,x,10,5,0,0,0,0,0",
                 "7,G,x,10,5,0,0,0,0,0", "8,H,x,10,5,0,0,0,0,0", "9,I,x,10,5,0,0,0,0,0",
                 "10,J,x,10,0,0,0,0,0,0", "11,K,x,10,5,-2,0,0,0,0", "12,L,x,40,5,0,0,0,0,0",
                 "13,M,x,10,0,3,1,0,0,0", "14,S,  my special  ,1,2,3,4,0,0,0", "15,q,who,1,2,3,4,0,0,0",
                 "120,U,x,1,0,0,0,0,0,0"});
    ASSERT_EQ(Run("  PART1 "), ReverseOutcome::Loaded);
    EXPECT_TRUE(ui.messages.empty());
    // The busy pointer while the processor ran, and back afterwards.
    EXPECT_EQ(ui.busyTimes, 1);
    EXPECT_EQ(ui.busyDepth, 0);

    const std::string job = tree.Job("Tarnivex");
    EXPECT_EQ(ReadFileBytes(tree.ProgramFile("Reverse.pth")).value_or(""),
              job + "PART1\r\nPART1\r\nTarnivex\r\nPunch One 20 Station\r\n");
    // The fake logs the paths it read, which shows that "Reverse.pth" was complete before the
    // processor was started.
    EXPECT_NE(tree.Log().find("pth " + job + "PART1\npth PART1\npth Tarnivex\npth Punch One 20 Station\n"),
              std::string::npos)
        << tree.Log();
    // The flag is removed once it has been read, so it cannot speak for a later run.
    EXPECT_FALSE(FileExists(tree.ProgramFile("Finished.flg")));
    EXPECT_TRUE(FileExists(job + "PART1.drw"));

    // The empty line takes no record, so five program lines count as four, and blanks at the ends
    // of a line are trimmed before it is padded.
    EXPECT_EQ(state.ReverseLineCount, 4);
    EXPECT_EQ(Rnd(), Records({"%", "O1234", "G90 G00 X10", "M30"}));

    EXPECT_EQ(page.ProgramName, "PART1");
    // Sheet texts are numbered from 1, in the order of the sheet line: entry 1 is its first value
    // and entry 4 its last.
    EXPECT_EQ(page.SheetTexts[1], "2500");
    EXPECT_EQ(page.SheetTexts[4], "1800");
    // Each row holds the reference, shape, size and angle. The sizes shown depend on the shape:
    // 10,0,0,2 becomes "10r2" for "C", and 10,5,-2,0 becomes "10x5w2" for "K", without the sign.
    // Tool 2, of type 45, shows "idx" where tool 1, of type 12, shows its angle 90. An unknown
    // letter and "U" both give an undefined row with no size, even where the record has one.
    const std::vector<ToolRowTexts> rows = {
        {"1", "Diameter  ", "10", "90"},        {"2", "Square    ", "5", "idx"},
        {"3", "Rad-Square", "10r2", "0"},       {"4", "Rectangle ", "10x5", "0"},
        {"5", "Rad-Rect  ", "10x5r1.5", "0"},   {"6", "Obround   ", "10x5", "0"},
        {"7", "Single-D  ", "10x5", "0"},       {"8", "Double-D  ", "10x5", "0"},
        {"9", "Cannon-D  ", "10x5", "0"},       {"10", "Hexagon   ", "10", "0"},
        {"11", "Keyway    ", "10x5w2", "0"},    {"12", "Louvre    ", "40x5", "0"},
        {"13", "Cruciform ", "10w3r1", "0"},    {"14", "Special   ", "MY SPECIAL", "0"},
        {"15", "Undefined   ", "", "0"},        {"120", "Undefined   ", "", "0"},
    };
    EXPECT_EQ(page.Rows, rows);
    EXPECT_EQ(page.ScrollMaximum, 0);

    // Rows count from 0 and follow the order of the records, while the station table is indexed by
    // reference. RowStation joins the two: row 15 leads to station 120.
    EXPECT_EQ(state.RowCount, 16);
    EXPECT_EQ(state.RowStation[15], 120);
    const StationRecord& round = state.StationTable[1];
    EXPECT_EQ(round.ShapeCode, "A");
    // Descriptions are padded to 64 characters: 8 letters and 56 blanks here, 10 and 54 for the
    // special tool below.
    EXPECT_EQ(round.Description, "Diameter" + std::string(56, ' '));
    EXPECT_EQ(round.Station.TypeClass, 12);
    EXPECT_EQ(round.Station.TypeNumber, 0);
    EXPECT_EQ(round.AngleOffset, 90.0f);
    EXPECT_EQ(round.Defined, 0);
    EXPECT_EQ(state.StationTable[2].ShapeCode, "B");
    EXPECT_EQ(state.StationTable[14].Description, "MY SPECIAL" + std::string(54, ' '));
    // The unknown "q" is stored as "U", so code that reads the table meets the undefined shape and
    // not the processor's letter.
    EXPECT_EQ(state.StationTable[15].ShapeCode, "U");
    EXPECT_EQ(state.StationTable[15].Description, "Undefined" + std::string(55, ' '));

    // Listed with the current material selected; remembered as the last program.
    EXPECT_EQ(page.Materials.Items, (std::vector<std::string>{"Default", "Brass", "Steel"}));
    EXPECT_EQ(page.Materials.Selected, 0);
    std::string directory, name;
    ASSERT_TRUE(ReadLastFile(suite, directory, name, kLastProgram));
    EXPECT_EQ(directory, "Tarnivex");
    EXPECT_EQ(name, "PART1");
}

// Trimming comes before cutting: three blanks and 100 characters give 80 characters of text, not
// 77. A lone CR ends a line, and the extra empty line that CR CR LF makes is dropped like any
// blank one. Tabs are trimmed at the ends but kept inside a line.
TEST_F(ReverseRunTest, TheCopyKeepsNonEmptyLinesTrimmedAndCut) {
    struct Case {
        const char* name;
        std::string program;
        std::vector<std::string> records;
    } cases[] = {
        {"five lines, the third empty", "N1\r\nN2\r\n\r\nN4\r\nN5\r\n", {"N1", "N2", "N4", "N5"}},
        {"long line with blanks", "   " + std::string(100, 'X') + "  \r\n", {std::string(80, 'X')}},
        {"lone CR and tabs", "%\rG00\tX1 \r\t\t\r  \rM30", {"%", "G00\tX1", "M30"}},
        {"CR CR LF", "N1\r\r\nN2\r\r\n", {"N1", "N2"}},
        {"blank lines only", " \r\n\t\r\n", {}},
    };
    for (const Case& c : cases) {
        TempDir work;
        const auto count = reverse::CopyProgramLines(work.Write("p.prg", c.program), work / "Reverse.rnd");
        ASSERT_TRUE(count) << c.name;
        EXPECT_EQ(*count, static_cast<std::int32_t>(c.records.size())) << c.name;
        EXPECT_EQ(work.Read("Reverse.rnd"), Records(c.records)) << c.name;
    }
}

// Only the sheet's texts are converted: 1000 / 25.4 shows as 39.3701 and 2.54 as 0.1, while the
// state keeps 1000 in millimetres. The tool of size 10 still shows "10".
TEST_F(ReverseRunTest, SheetValuesShowInInchesOnAnInchMachineAndToolSizesStayInMillimetres) {
    Start();
    suite.InchDisplay = true;
    // A current material without its file is not listed: the first entry is selected.
    ASSERT_TRUE(MakeDirectories(suite.MaterialDirectory));
    ASSERT_TRUE(ReplaceFile(suite.MaterialDirectory + "Steel.mtl", ""));
    suite.Material.MaterialName = "Copper";
    tree.PutProgram("Tarnivex", "P", "G00\r\n");
    tree.Answer("1000,1250,0,2.54", {"1,A,round,10,0,0,0,0,0,0"});
    ASSERT_EQ(Run("P"), ReverseOutcome::Loaded);
    EXPECT_EQ(page.SheetTexts[1], "39.3701");
    EXPECT_EQ(page.SheetTexts[2], "49.2126");
    EXPECT_EQ(page.SheetTexts[3], "0");
    EXPECT_EQ(page.SheetTexts[4], "0.1");
    EXPECT_EQ(state.SheetValues[1], 1000.0);
    EXPECT_EQ(page.Rows.at(0).Size, "10");
    EXPECT_EQ(page.Materials.Items, (std::vector<std::string>{"Default", "Steel"}));
    EXPECT_EQ(page.Materials.Selected, 0);
}

// The maximum is the number of rows less 21, and not below 0: 30 rows give 9, while 21 or fewer
// give 0. A run without tools still loads, with an empty page.
TEST_F(ReverseRunTest, TheScrollBarCoversTheRowsBeyondTwentyOne) {
    Start();
    tree.PutProgram("Tarnivex", "P", "G00\r\n");
    for (const auto& [rows, maximum] : {std::pair{30, 9}, std::pair{15, 0}, std::pair{21, 0}, std::pair{0, 0}}) {
        // The run before left a drawing for P; if it stayed, the next run would ask whether to
        // overwrite it.
        RemoveFile(tree.Job("Tarnivex") + "P.drw");
        tree.Answer("1,1,0,0", Tools(rows));
        ASSERT_EQ(Run("P"), ReverseOutcome::Loaded) << rows;
        EXPECT_EQ(page.ScrollMaximum, maximum) << rows;
        EXPECT_EQ(static_cast<int>(page.Rows.size()), rows);
    }
}

// The second run names only reference 6. Its station changes from "A" to "B" and the rows shrink
// to one, but station 5 keeps what it had.
TEST_F(ReverseRunTest, ALaterRunClearsOnlyTheReferencesItNames) {
    Start();
    tree.PutProgram("Tarnivex", "P", "G00\r\n");
    tree.Answer("1,1,0,0", {"5,D,x,10,5,0,0,0,0,0", "6,A,x,3,0,0,0,0,0,0"});
    ASSERT_EQ(Run("P"), ReverseOutcome::Loaded);
    // A mark that the first run did not set, so that the check below can tell an untouched station
    // from one that was cleared and filled again.
    state.StationTable[5].Defined = -1;
    RemoveFile(tree.Job("Tarnivex") + "P.drw");
    tree.Answer("1,1,0,0", {"6,B,x,4,0,0,0,0,0,0"});
    ASSERT_EQ(Run("P"), ReverseOutcome::Loaded);
    EXPECT_EQ(state.StationTable[5].Defined, -1);
    EXPECT_EQ(state.StationTable[6].ShapeCode, "B");
    EXPECT_EQ(state.RowCount, 1);
}

// The existing drawing is "p.DRW" while the program is "P": the question comes whatever the letter
// case. No is the default button, so a careless Enter does not lose the drawing.
TEST_F(ReverseRunTest, TheOverwriteQuestionDecidesWhetherTheProcessorRuns) {
    Start();
    tree.PutProgram("Tarnivex", "P", "G00\r\n");
    ASSERT_TRUE(ReplaceFile(tree.Job("Tarnivex") + "p.DRW", "old"));
    tree.Answer("1,1,0,0", Tools(1));

    ui.Answer(MessageAnswer::No);
    EXPECT_EQ(Run("P"), ReverseOutcome::Declined);
    ASSERT_EQ(ui.messages.size(), 1u);
    EXPECT_EQ(ui.messages[0].text, "Drawing for Program\n\n\"P\"\n\nAlready Exists!  Overwrite it ?");
    EXPECT_EQ(ui.messages[0].buttons, MessageButtons::YesNo);
    EXPECT_EQ(ui.messages[0].defaultButton, MessageAnswer::No);
    // An empty log and no "Reverse.pth" show that the question is settled before anything is
    // written or started, so declining leaves no trace.
    EXPECT_EQ(tree.Log(), "");
    EXPECT_FALSE(FileExists(tree.ProgramFile("Reverse.pth")));

    ui.Answer(MessageAnswer::Yes);
    EXPECT_EQ(Run("P"), ReverseOutcome::Loaded);
    EXPECT_NE(tree.Log(), "");
}

// "Finished.flg" is auto-reposition's flag too: while a job road holds the program folder, a
// reverse run neither deletes it nor starts the processor, unless the user waits for the job.
TEST_F(ReverseRunTest, AJobRunningInTheProgramFolderKeepsItsFlagAndNoRunsNothing) {
    Start();
    tree.PutProgram("Tarnivex", "P", "G00\r\n");
    tree.Answer("1,1,0,0", Tools(1));
    ASSERT_TRUE(ReplaceFile(tree.ProgramFile("Finished.flg"), "0\r\n"));
    const std::string program = tree.tree.ProgramDirectory();
    // The lock is held by a separate process, as a real job would hold it. The child returns 2 if
    // it does not get the lock as its own, which the check of its end would show, and Pause keeps
    // it inside the lock until Resume.
    ForkedChild job([&] {
        SilentUi silent;
        JobLock lock;
        const auto entry = lock.Enter(program, "Punch One", silent);
        if (!entry || *entry != JobEntry::Own) return 2;
        ForkedChild::Pause();
        return 0;
    });
    ASSERT_TRUE(job.WaitPaused());

    ui.longestPause = 0;
    ui.Answer(MessageAnswer::No);
    EXPECT_EQ(Run("P"), ReverseOutcome::Declined);
    ASSERT_EQ(ui.Texts(), std::vector<std::string>{"A Job Is Already Running On\nPunch One\n\nWait For It To End ?"});
    // The flag still holds the job's own result. The "<gone>" text tells a deleted file from one
    // that was emptied.
    EXPECT_EQ(ReadFileBytes(tree.ProgramFile("Finished.flg")).value_or("<gone>"), "0\r\n");
    EXPECT_FALSE(FileExists(tree.ProgramFile("Reverse.pth")));
    EXPECT_EQ(tree.Log(), "");

    // The child must have ended before the second run, otherwise the lock is still held and the
    // question comes again.
    job.Resume();
    EXPECT_EQ(job.Wait(), ProcessEnd{});
    EXPECT_EQ(Run("P"), ReverseOutcome::Loaded);
    EXPECT_NE(tree.Log(), "");
}

// The cases fail at different stages: the flag, the sheet, the tooling and last the copy of the
// program. Whatever the stage, the user sees the same single box, and page and state keep their
// old values. So results may be handed over only when all the parts have been read. In the
// scripts, "bytes" takes just the next line and has no "end".
TEST_F(ReverseRunTest, EveryFailureSaysSoAndLeavesThePageAsItWas) {
    const std::string good = "1,A,R,10,0,0,0,0,0,0";
    struct Case {
        const char* name;
        std::vector<std::string> script;
        bool withProgram = true;
    } cases[] = {
        {"no flag", {"write Reverse.sht", "1,1,0,0", "end", "write Reverse.trt", good, "end"}},
        {"flag 1", {"write Finished.flg", "1", "end", "write Reverse.sht", "1,1,0,0", "end", "write Reverse.trt", good, "end"}},
        {"flag not a number", {"write Finished.flg", "x", "end", "write Reverse.sht", "1,1,0,0", "end", "write Reverse.trt", good, "end"}},
        {"no sheet", {"write Finished.flg", "0", "end", "write Reverse.trt", good, "end"}},
        {"short sheet", {"write Finished.flg", "0", "end", "bytes Reverse.sht", "1,1,0", "write Reverse.trt", good, "end"}},
        {"no tooling", {"write Finished.flg", "0", "end", "write Reverse.sht", "1,1,0,0", "end"}},
        {"short tooling", {"write Finished.flg", "0", "end", "write Reverse.sht", "1,1,0,0", "end", "bytes Reverse.trt", "1,A,R,10,0,0"}},
        {"no program", {"write Finished.flg", "0", "end", "write Reverse.sht", "1,1,0,0", "end", "write Reverse.trt", good, "end"}, false},
    };
    Start();
    for (const Case& c : cases) {
        ui.messages.clear();
        page = ReversePage{};
        // Values that a run would replace, so that even a partly filled page or row count is
        // noticed.
        page.ProgramName = "before";
        state.RowCount = 7;
        // Leftovers of the case before are cleared: a sheet from there could otherwise stand in
        // for the one that "no sheet" leaves out.
        RemoveFile(tree.Job("Tarnivex") + "P.prg");
        RemoveFile(tree.ProgramFile("Reverse.rnd"));
        for (const char* name : {"Reverse.sht", "Reverse.trt"}) RemoveFile(tree.ProgramFile(name));
        if (c.withProgram) tree.PutProgram("Tarnivex", "P", "G00\r\n");
        tree.Script(c.script);
        ui.Answer(MessageAnswer::Ok);
        EXPECT_EQ(Run("P"), ReverseOutcome::Failed) << c.name;
        EXPECT_EQ(ui.Texts(), std::vector<std::string>{"Reverse Engineering Failed"}) << c.name;
        EXPECT_TRUE(ui.messages.at(0).beep) << c.name;
        EXPECT_EQ(page.ProgramName, "before") << c.name;
        EXPECT_EQ(state.RowCount, 7) << c.name;
        // The flag is gone after a failure too, whether the processor wrote a bad one or none at
        // all.
        EXPECT_FALSE(FileExists(tree.ProgramFile("Finished.flg"))) << c.name;
    }
}

// The processor is looked for before anything else: no overwrite question, no job lock, no
// exchange file, and one box that names the program and where it was looked for.
TEST_F(ReverseRunTest, AMissingProcessorIsNamedInOneBoxBeforeAnythingIsAsked) {
    const std::string folder = tree.tree.ProgramDirectory();
    const std::string tail = "\n\nReverse Engineering Aborted";
    // Three ways to have no processor. The first stem is a proper name with no file behind it, so
    // the box lists the file names tried. A stem with a folder part and an empty one are refused
    // as names, with a text of their own. The stem is shown in capitals, however the list spells
    // it.
    struct Case {
        const char* name;
        const char* list;
        std::string text;
    } cases[] = {
        {"not installed", "1, Amada Reverse, AMADA, amarvs",
         "Reverse Processor is Missing\n\n\"AMARVS\" for \"Amada Reverse\" (the last field of its line in "
         "\"Reverse.lst\") was looked for in the program folder, as \"AMARVS.exe\" or \"AMARVS\" in any letter "
         "case:\n" + folder + tail},
        {"stem with a folder", "1, Fanuc Reverse, FANUC, ../program/fanrvs",
         "Reverse Processor is Missing\n\n\"../PROGRAM/FANRVS\" for \"Fanuc Reverse\" (the last field of its line "
         "in \"Reverse.lst\") is not the name of a program file: the processor is a program in the program "
         "folder\n" + folder + tail},
        {"empty stem", "1, Fanuc Reverse, FANUC, \"\"",
         "Reverse Processor is Missing\n\n\"\" for \"Fanuc Reverse\" (the last field of its line in "
         "\"Reverse.lst\") is not the name of a program file: the processor is a program in the program "
         "folder\n" + folder + tail},
    };
    for (const Case& c : cases) {
        tree.WriteReverseList({c.list, "******"});
        state = ReverseState{};
        ui.messages.clear();
        Start();
        tree.PutProgram("Tarnivex", "P", "G00\r\n");
        // With this drawing in place the overwrite question would be due, so a single box proves
        // that the processor is looked for first.
        ASSERT_TRUE(ReplaceFile(tree.Job("Tarnivex") + "P.drw", "old"));
        tree.Answer("1,1,0,0", Tools(1));
        ui.Answer(MessageAnswer::Ok);
        EXPECT_EQ(Run("P"), ReverseOutcome::Failed) << c.name;
        EXPECT_EQ(ui.Texts(), std::vector<std::string>{c.text}) << c.name;
        EXPECT_TRUE(ui.messages.at(0).beep) << c.name;
        EXPECT_EQ(ReadFileBytes(tree.Job("Tarnivex") + "P.drw").value_or("<gone>"), "old") << c.name;
        EXPECT_FALSE(FileExists(tree.ProgramFile("Reverse.pth"))) << c.name;
        EXPECT_FALSE(FileExists(tree.ProgramFile("Job.lck"))) << c.name;
        EXPECT_EQ(tree.Log(), "") << c.name;
        // No processor was started, so the busy pointer was not shown even once.
        EXPECT_EQ(ui.busyTimes, 0) << c.name;
    }
}

// A processor's file that is there but is no program that can be started is named, not called
// missing; nothing is run or written and one box says so.
TEST_F(ReverseRunTest, AProcessorThatCannotBeRunIsNamed) {
    // The stem is a proper name and a file of that name exists, but its content is plain text.
    // That separates this case from a missing processor, and the box gives the path of the file
    // found, in the file's own letter case.
    tree.WriteReverseList({"1, Plain Reverse, PLAIN, plainrvs", "******"});
    ASSERT_TRUE(ReplaceFile(tree.ProgramFile("plainrvs"), "not a program\r\n"));
    Start();
    tree.PutProgram("Tarnivex", "P", "G00\r\n");
    tree.Answer("1,1,0,0", Tools(1));
    ui.Answer(MessageAnswer::Ok);
    EXPECT_EQ(Run("P"), ReverseOutcome::Failed);
    EXPECT_EQ(ui.Texts(), (std::vector<std::string>{"Reverse Processor Cannot Be Run :\n" + tree.ProgramFile("plainrvs") +
                                                    "\nThe file is there, but it is not a program that can be "
                                                    "started.\n\nReverse Engineering Aborted"}));
    EXPECT_FALSE(FileExists(tree.ProgramFile("Reverse.pth")));
    EXPECT_EQ(tree.Log(), "");
    EXPECT_EQ(ui.busyTimes, 0);
}

TEST_F(ReverseRunTest, WithoutASelectionTheLastProgramIsTaken) {
    Start();
    // Starts as true, so that the check below proves the call sets it to false when the page's own
    // program is used.
    bool changed = true;
    EXPECT_EQ(reverse::ChooseReverseProgram(suite, ui, " PART2 ", changed), "PART2");
    EXPECT_FALSE(changed);

    // With neither a name given nor a last program remembered, one box says so and the empty
    // result tells the caller that there is nothing to run.
    ui.Answer(MessageAnswer::Ok);
    EXPECT_EQ(reverse::ChooseReverseProgram(suite, ui, "", changed), "");
    EXPECT_EQ(ui.Texts(), std::vector<std::string>{"No Program Selected !"});
    EXPECT_TRUE(ui.messages.at(0).beep);

    // The remembered program lies in another job directory than the current one. Taking it moves
    // the suite there too, both name and path, and changed tells the caller about the move.
    tree.PutProgram("Other", "LAST", "G00\r\n");
    SaveLastFile(suite, "Other", "LAST");
    EXPECT_EQ(reverse::ChooseReverseProgram(suite, ui, "", changed), "LAST");
    EXPECT_TRUE(changed);
    EXPECT_EQ(suite.JobDirectoryName, "Other");
    EXPECT_EQ(suite.JobDirectory, tree.Job("Other"));
}

}  // namespace
}  // namespace tarnivex::test
