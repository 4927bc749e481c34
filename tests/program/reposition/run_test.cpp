// The run from start-up to the result flag, with stand-ins for the clamp calculation and the
// zone pass: the source copy, the hand-back of the drawings, the saved copy, the work files, the
// status window, and every way the run ends.
#include <gtest/gtest.h>

#include "common/record_io.h"
#include "common/suite_config.h"
#include "drawing/entity_helpers.h"
#include "fixtures/forked_child.h"
#include "platform/step_journal.h"
#include "reposition_fixture.h"

namespace tarnivex::test {
namespace {

class RunTest : public RepositionTest {
protected:
    // "Progsplt.drw" with punches of type 1 along the sheet, and a "Progmain.drw" that differs
    // from it, both with clamps of their own in the header.
    void WriteJob(float sheetX = 2500, std::vector<DrawingEntity> extra = {}) {
        DrawingBuilder split;
        split.Material("SPLIT").Sheet(sheetX, 1250).Clamp(1, 500).Clamp(2, 1500).Clamp(3, 7).Clamp(4, 8);
        split.Add(MakePunch(50, 100, ToolOfType("A", 10, 1))).Add(MakeLine(kCodeMove, 50, 100, 60, 300));
        for (const auto& e : extra) split.Add(e);
        split.Add(MakePunch(60, 300, ToolOfType("B", 20, 2, 10)));
        split.Save(Program("Progsplt.drw"));
        DrawingBuilder main;
        main.Material("MAIN").Sheet(sheetX, 1250).Clamp(1, 700).Clamp(2, 1700).Clamp(3, 33).Clamp(4, 44);
        main.Add(MakePunch(10, 10, ToolOfType("A", 10, 1))).Add(MakeAt(kCodeStop, 20, 20));
        main.Save(Program("Progmain.drw"));
        splitBefore = Bytes(Program("Progsplt.drw"));
        mainBefore = Bytes(Program("Progmain.drw"));
    }
    int Run() { return RodexilMain(suite, ui, status, passes.Passes()); }

    // The bytes of a drawing with its header's clamp fields replaced.
    static std::string WithClamps(const std::string& bytes, std::array<float, 4> clamps) {
        DrawingHeader header;
        EXPECT_TRUE(EntityFromBytes(std::string_view(bytes).substr(0, DrawingEntity::kSize), header));
        for (int i = 0; i < 4; ++i) header.Params(kHeaderFirstClamp + i) = clamps[static_cast<std::size_t>(i)];
        return EntityBytes(header) + bytes.substr(DrawingEntity::kSize);
    }
    std::array<float, 4> HeaderClamps(const std::string& path) const {
        Drawing d;
        EXPECT_TRUE(Succeeded(LoadDrawing(path, d)));
        return {d.Header.Params(7), d.Header.Params(8), d.Header.Params(9), d.Header.Params(10)};
    }
    void ExpectWorkFilesGone() const {
        for (const char* name : {"RepoSrc.drw", "Repotemp.2", "Repotemp.3", "Repotemp.4", "Repotemp.5", "Repotemp.drw"})
            EXPECT_FALSE(FileExists(Program(name))) << name;
    }
    void ExpectDrawingsUntouched() const {
        EXPECT_EQ(Bytes(Program("Progsplt.drw")), splitBefore);
        EXPECT_EQ(Bytes(Program("Progmain.drw")), mainBefore);
        EXPECT_EQ(BesideTheDrawing().size(), 0u);
    }

    StandInPasses passes;
    std::string splitBefore, mainBefore;
};

TEST_F(RunTest, WithoutRepositionsOnlyTheClampFieldsOfProgmainChange) {
    WriteJob();
    EXPECT_EQ(Run(), 0);
    EXPECT_EQ(passes.calls, (std::vector<std::string>{"two", "zones"}));
    EXPECT_TRUE(ui.messages.empty());

    // "Progsplt.drw" is the zone pass's output: the source's header with the clamps found and
    // the analysis' records in order.
    Drawing split;
    ASSERT_TRUE(Succeeded(LoadDrawing(Program("Progsplt.drw"), split)));
    EXPECT_EQ(TrimFixedText(split.Header.Text), "SPLIT");
    EXPECT_EQ(split.Header.RecordCount, 4);
    ASSERT_EQ(split.Entities.size(), 3u);
    EXPECT_EQ(split.Entities[0].EntityCode, kCodePunch);
    EXPECT_EQ(split.Entities[1].EntityCode, kCodeMove);
    EXPECT_EQ(split.Entities[2].Points(4), (Point{60, 300}));
    EXPECT_EQ(HeaderClamps(Program("Progsplt.drw")), (std::array<float, 4>{150, 250, 0, 0}));

    // "Progmain.drw" keeps every byte but the clamp fields.
    EXPECT_EQ(Bytes(Program("Progmain.drw")), WithClamps(mainBefore, {150, 250, 0, 0}));
    // The copy in the job directory under the settings' name.
    EXPECT_EQ(Bytes(Job("Repositioned.drw")), Bytes(Program("Progmain.drw")));
    EXPECT_EQ(Bytes(Program("Finished.flg")), "-1,-999,-999\r\n");
    ExpectWorkFilesGone();
}

TEST_F(RunTest, ClampSlotsBeyondThoseInUseTakeTheirHighestPlaceAndBeyondTheMachinesClampsZero) {
    struct Case {
        int clamps;
        float sheetX;
        std::array<float, 4> header;
    } cases[] = {
        {2, 2500, {150, 250, 0, 0}},
        {3, 300, {150, 250, 1400, 0}},    // clamp 3 out: its highest place
        {4, 400, {150, 250, 350, 1500}},  // clamp 4 out
        {4, 2500, {150, 250, 350, 450}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.clamps) + " clamps, sheet " + std::to_string(c.sheetX));
        RepositionMachine machine;
        machine.clampCount = c.clamps;
        Install(machine);
        WriteJob(c.sheetX);
        ASSERT_EQ(Run(), 0);
        EXPECT_EQ(HeaderClamps(Program("Progsplt.drw")), c.header);
        EXPECT_EQ(Bytes(Program("Progmain.drw")), WithClamps(mainBefore, c.header));
    }
}

TEST_F(RunTest, ASecondRunDropsTheOldRepositionsAndReplacesProgmain) {
    WriteJob(2500, {MakeAt(kCodeReposition, 400, 600), MakePunch(70, 300, ToolOfType("A", 10, 1)),
                    MakeAt(kCodeReposition, 800, 600)});
    Drawing source;
    passes.onCalculation = [&](RepositionContext& c) { EXPECT_TRUE(Succeeded(LoadDrawing(c.run.RepoSrcPath, source))); };
    EXPECT_EQ(Run(), 0);
    EXPECT_TRUE(passes.repositionsPresentSeen);

    // "RepoSrc.drw" held the drawing without its repositions, counted again.
    std::vector<std::int16_t> codes;
    for (const auto& e : source.Entities) codes.push_back(e.EntityCode);
    EXPECT_EQ(codes, (std::vector<std::int16_t>{kCodePunch, kCodeMove, kCodePunch, kCodePunch}));
    EXPECT_EQ(source.Header.RecordCount, 5);
    EXPECT_EQ(source.Entities[2].Points(4), (Point{70, 300}));

    EXPECT_EQ(Bytes(Program("Progmain.drw")), Bytes(Program("Progsplt.drw")));
    EXPECT_EQ(Bytes(Job("Repositioned.drw")), Bytes(Program("Progsplt.drw")));
    EXPECT_EQ(Bytes(Program("Finished.flg")), "-1,-999,-999\r\n");
    ExpectWorkFilesGone();
}

TEST_F(RunTest, ARepositionWrittenByTheZonePassReplacesProgmain) {
    WriteJob();
    passes.writeReposition = true;
    EXPECT_EQ(Run(), 0);
    EXPECT_FALSE(passes.repositionsPresentSeen);
    Drawing split;
    ASSERT_TRUE(Succeeded(LoadDrawing(Program("Progsplt.drw"), split)));
    EXPECT_EQ(split.Entities.back().EntityCode, kCodeReposition);
    // Replaced whole, clamps of the output included: no slot is corrected.
    EXPECT_EQ(Bytes(Program("Progmain.drw")), Bytes(Program("Progsplt.drw")));
    EXPECT_EQ(HeaderClamps(Program("Progmain.drw")), (std::array<float, 4>{150, 250, 0, 0}));
}

TEST_F(RunTest, TheStatusWindowShowsEachPhaseInOrder) {
    WriteJob();
    ASSERT_EQ(Run(), 0);
    EXPECT_EQ(status.events, (std::vector<std::string>{
                                 "name BRACKET", "phase Analysing Sheet", "frame 1 hidden", "frame 2 hidden",
                                 "frame 3 hidden", "frame 4 hidden", "background shown", "window shown", "repaint",
                                 // the output header
                                 "box 1.1 1", "repaint",
                                 "phase Proccessing Entities", "frame 1 shown", "frame 2 hidden", "frame 3 hidden",
                                 "frame 4 hidden", "repaint",
                                 // the stand-in zone's three records
                                 "box 1.1 2", "repaint", "box 1.1 3", "repaint", "box 1.1 4", "repaint",
                                 "window hidden"}));
}

TEST_F(RunTest, TheClampCalculationIsChosenByTheClampsInUse) {
    struct Case {
        int clamps;
        float sheetX;
        const char* member;
    } cases[] = {{2, 2500, "two"}, {3, 2500, "three"}, {4, 2500, "four"}, {4, 300, "two"}, {4, 400, "three"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.clamps) + " clamps, sheet " + std::to_string(c.sheetX));
        RepositionMachine machine;
        machine.clampCount = c.clamps;
        Install(machine);
        WriteJob(c.sheetX);
        passes.calls.clear();
        ASSERT_EQ(Run(), 0);
        EXPECT_EQ(passes.calls, (std::vector<std::string>{c.member, "zones"}));
    }
}

TEST_F(RunTest, ClampCorrectionShiftsTheClampLimitsBySheetLength) {
    struct Case {
        const char* description;
        float sheetX;
        float shift;
    } cases[] = {
        {"Quartz Rhodes MK1 Punch", 800, 0},   {"Quartz Rhodes MK1 Punch", 1400, 300},
        {"Quartz Rhodes MK1 Punch", 2000, 600}, {"Quartz Rhodes MK1 Punch", 2600, 600},
        {"Quartz Rhodes Punch", 1400, 0},       {"Punch One 20 Station", 2600, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.description) + ", sheet " + std::to_string(c.sheetX));
        RepositionMachine machine;
        machine.description = c.description;
        Install(machine);
        WriteJob(c.sheetX);
        double inset = 0;
        passes.onCalculation = [&](RepositionContext& context) { inset = context.run.ClampInset; };
        ASSERT_EQ(Run(), 0);
        EXPECT_EQ(passes.clampsSeen[1].MinPosition, 100 + c.shift);
        EXPECT_EQ(passes.clampsSeen[1].MaxPosition, 1200 + c.shift);
        EXPECT_EQ(passes.clampsSeen[2].MinPosition, 200 + c.shift);
        EXPECT_EQ(passes.clampsSeen[2].MaxPosition, 1300 + c.shift);
        EXPECT_EQ(passes.clampsSeen[3].MaxPosition, 0);  // beyond the machine's clamps
        // The analysis saw the shifted limits: with a narrow zone the inset is clamp 1's lowest.
        EXPECT_EQ(inset, 100 + c.shift);
        EXPECT_EQ(HeaderClamps(Program("Progsplt.drw"))[0], 150 + c.shift);
    }
}

TEST(ClampShift, GrowsWithTheSheetBeyond800UpTo600) {
    const struct {
        double sheet, shift;
    } cases[] = {{0, 0}, {800, 0}, {800.5, 0.25}, {1400, 300}, {2000, 600}, {2000.5, 600}, {2600, 600}};
    for (const auto& c : cases) EXPECT_EQ(ClampShift(c.sheet), c.shift) << c.sheet;
}

TEST_F(RunTest, TheSavedCopyTakesOnlyAPlainNameAndOtherwiseASafeOne) {
    struct Case {
        const char* setting;
        const char* saved;
        bool told;
    } cases[] = {
        {"Repositioned", "Repositioned.drw", false},
        {"", ".drw", false},
        {"../evil/x", "___evil_x.drw", true},
        {"a:b*c", "a_b_c.drw", true},
        {"..", "__.drw", true},
        {".", "_.drw", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.setting);
        Install(RepositionMachine{});
        WriteSettings(c.setting, "10");
        WriteJob();
        ui = ScriptedUi{};
        if (c.told) ui.Answer(MessageAnswer::Ok);
        ASSERT_EQ(Run(), 0);
        EXPECT_EQ(Bytes(Job(c.saved)), Bytes(Program("Progmain.drw")));
        EXPECT_EQ(BesideTheDrawing().size(), 1u);
        EXPECT_FALSE(PathExists(tree.JobRoot() + "PUNCH1/evil"));
        EXPECT_EQ(Bytes(Program("Finished.flg")), "-1,-999,-999\r\n");
        if (c.told) {
            EXPECT_EQ(ui.Texts(), (std::vector<std::string>{"Invalid Drawing Name !\n" + std::string(c.setting) + "\nIn " +
                                                            tree.DataFile("PUNCH1.arp") + "\nSaved As " + c.saved}));
        }
        ASSERT_TRUE(RemoveFile(Job(c.saved)));
    }
}

// A drawing of the saved copy's name in the job folder (the user's "Repositioned.drw", or another
// job's "QUAD_.drw" that the name "QUAD*" was made into) was replaced without a word. Now the run
// asks: No (also unattended, the default) keeps it and saves no copy; Yes replaces it. The run
// ends as it would have either way.
TEST_F(RunTest, TheSavedCopyReplacesAFileOfItsNameOnlyWhenTheUserSaysSo) {
    const std::string other = "another job's drawing";
    const struct {
        const char* setting;
        const char* saved;
        bool invalidName;
        MessageAnswer answer;
        bool replaced;
    } cases[] = {
        {"Repositioned", "Repositioned.drw", false, MessageAnswer::No, false},
        {"Repositioned", "Repositioned.drw", false, MessageAnswer::Yes, true},
        {"QUAD*", "QUAD_.drw", true, MessageAnswer::No, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.setting) + (c.replaced ? ", Yes" : ", No"));
        Install(RepositionMachine{});
        WriteSettings(c.setting, "10");
        WriteJob();
        ASSERT_TRUE(ReplaceFile(Job(c.saved), other));
        ui = ScriptedUi{};
        if (c.invalidName) ui.Answer(MessageAnswer::Ok);
        ui.Answer(c.answer);
        ASSERT_EQ(Run(), 0);
        const std::string question = SavedDrawingExistsQuestion(c.saved, Job(""));
        EXPECT_EQ(question, "Drawing \"" + std::string(c.saved) + "\" Already Exists In\n" + Job("") +
                                "\n\nReplace It With The Repositioned Drawing ?");
        ASSERT_FALSE(ui.messages.empty());
        EXPECT_EQ(ui.messages.back().text, question);
        EXPECT_EQ(ui.messages.back().buttons, MessageButtons::YesNo);
        EXPECT_EQ(ui.messages.back().defaultButton, MessageAnswer::No);
        EXPECT_EQ(ui.messages.size(), c.invalidName ? 2u : 1u);
        EXPECT_EQ(Bytes(Job(c.saved)), c.replaced ? Bytes(Program("Progmain.drw")) : other);
        EXPECT_EQ(BesideTheDrawing().size(), 1u);
        EXPECT_EQ(Bytes(Program("Finished.flg")), "-1,-999,-999\r\n");
        ExpectWorkFilesGone();
        ASSERT_TRUE(RemoveFile(Job(c.saved)));
    }
}

// Another program makes a step in the job folder (the front end copying a part) as the run saves
// its copy of the result there: the copy went in at once, in the middle of that step. Now it is a
// step of the folder as every other: it waits, naming the other program, and is saved once that
// one is done.
TEST_F(RunTest, TheSavedCopyWaitsForAStepAnotherProgramMakesInTheJobFolder) {
    Install(RepositionMachine{});
    WriteSettings("Repositioned", "10");
    WriteJob();
    ForkedChild other([&] {
        FolderLock lock;
        if (lock.TryTake({Job("")}, "Tarnivex32: Copy File As PLATE") != FolderLock::Outcome::Taken) return 2;
        ForkedChild::Pause();
        return 0;
    });
    ASSERT_TRUE(other.WaitPaused());
    ui = ScriptedUi{};
    ui.longestPause = 0;  // the other program decides, not the clock
    bool savedWhileHeld = true;
    ui.onMessage = [&](const Message&) {
        savedWhileHeld = PathExists(Job("Repositioned.drw"));
        other.Resume();
        EXPECT_EQ(other.Wait(), ProcessEnd{});
    };
    ui.Answer(MessageAnswer::Retry);
    ASSERT_EQ(Run(), 0);
    ASSERT_EQ(ui.messages.size(), 1u);
    EXPECT_NE(ui.messages[0].text.find("Waiting For Tarnivex32: Copy File As PLATE (process " + std::to_string(other.Pid()) + ")"),
              std::string::npos)
        << ui.messages[0].text;
    EXPECT_FALSE(savedWhileHeld);
    EXPECT_EQ(Bytes(Job("Repositioned.drw")), Bytes(Program("Progmain.drw")));
    EXPECT_EQ(Bytes(Program("Finished.flg")), "-1,-999,-999\r\n");
}

// Every job after a machine's first asked whether "Repositioned.drw" should be replaced, though
// it was the copy an earlier run had saved. A run's own copy, still as the run saved it, is now
// replaced without a word; one the user has changed since is asked about, and once a Yes has
// replaced it, it is the run's own again.
TEST_F(RunTest, ARunsOwnSavedCopyIsReplacedUnaskedAndOneChangedSinceIsAskedAbout) {
    const std::string saved = Job("Repositioned.drw");
    const std::string question = SavedDrawingExistsQuestion("Repositioned.drw", Job(""));
    const struct {
        const char* what;
        std::function<void()> before;  // what the user does to the saved copy first
        std::vector<MessageAnswer> answers;
        bool replaced;
    } jobs[] = {
        {"the machine's first job", [] {}, {}, true},
        {"the next job", [] {}, {}, true},
        {"after the user changed the copy, No", [&] { ASSERT_TRUE(ReplaceFile(saved, Bytes(saved) + "x")); },
         {MessageAnswer::No}, false},
        {"still changed, Yes", [] {}, {MessageAnswer::Yes}, true},
        {"the job after that Yes", [] {}, {}, true},
        {"the user's own drawing put in its place", [&] { ASSERT_TRUE(ReplaceFile(saved, "the user's drawing")); },
         {MessageAnswer::No}, false},
    };
    float sheetX = 2500;
    for (const auto& job : jobs) {
        SCOPED_TRACE(job.what);
        job.before();
        const std::string before = Bytes(saved);
        suite = Suite{};
        suite.StartDirectory = tree.ProgramDirectory();
        passes = StandInPasses{};
        ui = ScriptedUi{};
        for (const MessageAnswer answer : job.answers) ui.Answer(answer);
        WriteJob(sheetX -= 100);  // each job's result differs from the last
        ASSERT_EQ(Run(), 0);
        EXPECT_EQ(ui.Texts(), job.answers.empty() ? std::vector<std::string>{} : std::vector<std::string>{question});
        EXPECT_EQ(Bytes(saved), job.replaced ? Bytes(Program("Progmain.drw")) : before);
        EXPECT_NE(Bytes(Program("Progmain.drw")), before);
        EXPECT_EQ(BesideTheDrawing().size(), 1u);
    }
}

TEST_F(RunTest, TheProgramAsBuiltRepositionsAPartOfOneAndOfTwoZones) {
    // One zone: the records in order, the default clamps (100, then 2400 held at 1300).
    WriteJob();
    EXPECT_EQ(RodexilMain(suite, ui, status, PendingRepositionPasses()), 0);
    EXPECT_TRUE(ui.messages.empty());
    {
        Drawing split;
        ASSERT_TRUE(Succeeded(LoadDrawing(Program("Progsplt.drw"), split)));
        EXPECT_EQ(split.Header.RecordCount, 4);
        std::vector<std::int16_t> codes;
        for (const auto& e : split.Entities) codes.push_back(e.EntityCode);
        EXPECT_EQ(codes, (std::vector<std::int16_t>{kCodePunch, kCodeMove, kCodePunch}));
        EXPECT_EQ(HeaderClamps(Program("Progsplt.drw")), (std::array<float, 4>{100, 1300, 0, 0}));
        EXPECT_EQ(Bytes(Program("Progmain.drw")), WithClamps(mainBefore, {100, 1300, 0, 0}));
        EXPECT_EQ(Bytes(Program("Finished.flg")), "-1,-999,-999\r\n");
        ExpectWorkFilesGone();
    }

    // Two zones: sheet 4000, the last clamp at most 1300, so one move of 4000 + 20 - 1220 - 1300.
    Install(RepositionMachine{});
    DrawingBuilder split;
    split.Material("SPLIT").Sheet(4000, 1250);
    split.Add(MakePunch(100, 500, ToolOfType("A", 10, 1)))
        .Add(MakePunch(3500, 500, ToolOfType("A", 10, 1)))
        .Add(MakeAt(kCodeStop, 3500, 500, ToolOfType("A", 10, 1)))
        .Add(MakePunch(2000, 600, ToolOfType("A", 10, 1)));
    split.Save(Program("Progsplt.drw"));
    split.Save(Program("Progmain.drw"));
    EXPECT_EQ(RodexilMain(suite, ui, status, PendingRepositionPasses()), 0);
    Drawing result;
    ASSERT_TRUE(Succeeded(LoadDrawing(Program("Progsplt.drw"), result)));
    EXPECT_EQ(result.Header.RecordCount, 6);
    ASSERT_EQ(result.Entities.size(), 5u);
    EXPECT_EQ(result.Entities[0].Points(4), (Point{100, 500}));
    EXPECT_EQ(result.Entities[1].Points(4), (Point{2000, 600}));
    const DrawingEntity& reposition = result.Entities[2];
    EXPECT_EQ(reposition.EntityCode, kCodeReposition);
    // A move of at least half the stroke: made at the zone start, on the travel offset, plus the move.
    EXPECT_EQ(reposition.Points(4), (Point{1500, 625}));
    EXPECT_EQ(reposition.Params(1), -1500);
    EXPECT_EQ(reposition.Params(3), 1480);
    EXPECT_EQ(reposition.Params(4), 4020);
    EXPECT_EQ(result.Entities[3].Points(4), (Point{3500, 500}));
    EXPECT_EQ(result.Entities[4].EntityCode, kCodeStop);
    EXPECT_EQ(HeaderClamps(Program("Progsplt.drw")), (std::array<float, 4>{100, 1300, 0, 0}));
    // A result with repositions replaces "Progmain.drw" whole.
    EXPECT_EQ(Bytes(Program("Progmain.drw")), Bytes(Program("Progsplt.drw")));
    EXPECT_EQ(Bytes(Program("Finished.flg")), "-1,-999,-999\r\n");
    ExpectWorkFilesGone();
}

// The user made another machine current while the job ran: the run still works for the machine
// the job names in "Program.pth" (its clamps, its settings), saves into the job's folder, and
// leaves the configuration as the user left it.
TEST_F(RunTest, TheJobsMachineServesTheRunWhicheverMachineIsCurrent) {
    tree.WriteMachineList({"1, \"Punch One 20 Station\", PUNCH1, Kalvonis, Brevlon",
                           "2, \"Punch Two\", PUNCH2, Kalvonis, Brevlon", "******"});
    MachineFiles two;
    two.stem = "PUNCH2";
    two.clampCount = 3;
    tree.WriteMachineFiles(two);
    SuiteTree::WriteLines(tree.DataFile("PUNCH2.arp"), {"Saved Drawing Name : Other", "Clamp Step : 5", "******"});
    tree.WriteConfig(" 2 ", "Tarnivex");
    const std::string config = Bytes(Program("Tarnivex.cfg"));
    WriteJob();

    EXPECT_EQ(Run(), 0);
    EXPECT_TRUE(ui.messages.empty());
    EXPECT_EQ(suite.MachineStem, "PUNCH1");
    EXPECT_EQ(passes.calls, (std::vector<std::string>{"two", "zones"}));  // its two clamps, not three
    // Its settings' name, in its folder.
    EXPECT_EQ(Bytes(Job("Repositioned.drw")), Bytes(Program("Progmain.drw")));
    EXPECT_TRUE(ListDirectory(tree.JobRoot() + "PUNCH2/Tarnivex").empty());
    EXPECT_EQ(Bytes(Program("Tarnivex.cfg")), config);
}

// The drawing is saved beside the job's own, also when the user has since chosen another job
// directory of the same machine; a job folder deleted meanwhile is not made again.
TEST_F(RunTest, TheDrawingIsSavedInTheJobsFolder) {
    ASSERT_TRUE(MakeDirectories(tree.JobRoot() + "PUNCH1/Other"));
    tree.WriteConfig(" 1 ", "Other");
    WriteJob();
    EXPECT_EQ(Run(), 0);
    EXPECT_EQ(Bytes(Job("Repositioned.drw")), Bytes(Program("Progmain.drw")));
    EXPECT_TRUE(ListDirectory(tree.JobRoot() + "PUNCH1/Other").empty());

    ASSERT_TRUE(RemoveFile(Job("Repositioned.drw")));
    ASSERT_TRUE(RemoveFile(Program("Finished.flg")));
    Install(RepositionMachine{});
    passes = StandInPasses{};
    WriteJob();
    const std::string gone = tree.JobRoot() + "PUNCH1/Gone";
    SuiteTree::WriteLines(Program("Program.pth"), {gone + "/BRACKET", "BRACKET", "Gone", "Punch One 20 Station", "******"});
    ui.Answer(MessageAnswer::Ok);
    EXPECT_EQ(Run(), 1);
    EXPECT_EQ(ui.Texts(), (std::vector<std::string>{"Job Directory Not Found :\n\n" + gone + "\n\nThe Program Cannot Continue !"}));
    EXPECT_FALSE(PathExists(gone));
    EXPECT_FALSE(FileExists(Program("Finished.flg")));
    EXPECT_TRUE(passes.calls.empty());
    ExpectDrawingsUntouched();
}

// "Program.pth" that is there but cannot be read is not a missing one.
TEST_F(RunTest, AnUnreadableJobFileStopsTheRunWithTheReason) {
    WriteJob();
    ASSERT_TRUE(RemoveFile(Program("Program.pth")));
    ASSERT_TRUE(MakeDirectory(Program("Program.pth")));
    ui.Answer(MessageAnswer::Ok);
    EXPECT_EQ(Run(), 1);
    EXPECT_EQ(ui.Texts(), (std::vector<std::string>{"Cannot Read File (Is a directory) :\n\n" + Program("Program.pth") +
                                                    "\n\nThe Program Cannot Continue !"}));
    EXPECT_FALSE(FileExists(Program("Finished.flg")));
    ExpectDrawingsUntouched();
}

TEST_F(RunTest, AMissingFileStopsTheRunWithoutAFlag) {
    struct Case {
        const char* name;
        std::string path;
    } cases[] = {
        {"job paths", Program("Program.pth")},
        {"reposition settings", tree.DataFile("PUNCH1.arp")},
        {"working drawing", Program("Progsplt.drw")},
        {"machine specification", tree.DataFile("PUNCH1.mch")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Install(RepositionMachine{});
        WriteJob();
        ASSERT_TRUE(RemoveFile(c.path));
        splitBefore = Bytes(Program("Progsplt.drw"));
        ui = ScriptedUi{};
        ui.Answer(MessageAnswer::Ok);
        EXPECT_EQ(Run(), 1);
        EXPECT_EQ(ui.Texts(), (std::vector<std::string>{"File Not Found :\n\n" + c.path + "\n\nThe Program Cannot Continue !"}));
        EXPECT_EQ(ui.messages[0].title, "Tarnivex");
        EXPECT_FALSE(FileExists(Program("Finished.flg")));
        EXPECT_TRUE(passes.calls.empty());
        ExpectDrawingsUntouched();
    }
}

TEST_F(RunTest, ADamagedDrawingStopsTheRunWithTheFailureFlag) {
    struct Case {
        const char* name;
        std::function<std::string(std::string)> damage;
        const char* cause;
    } cases[] = {
        {"not whole records", [](std::string b) { return b + "xyz"; }, "is not a whole number"},
        {"header counts beyond the file",
         [](std::string b) {
             DrawingHeader h;
             EntityFromBytes(std::string_view(b).substr(0, DrawingEntity::kSize), h);
             h.RecordCount = 9;
             return EntityBytes(h) + b.substr(DrawingEntity::kSize);
         },
         "the header counts 9 records"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Install(RepositionMachine{});
        WriteJob();
        ASSERT_TRUE(Succeeded(ReplaceFile(Program("Progsplt.drw"), c.damage(splitBefore))));
        splitBefore = Bytes(Program("Progsplt.drw"));
        ui = ScriptedUi{};
        ui.Answer(MessageAnswer::Ok);
        EXPECT_EQ(Run(), 1);
        ASSERT_EQ(ui.messages.size(), 1u);
        const std::string& text = ui.messages[0].text;
        EXPECT_EQ(text.rfind("Auto-Reposition Not Possible\n" + Program("Progsplt.drw"), 0), 0u) << text;
        EXPECT_NE(text.find(c.cause), std::string::npos) << text;
        EXPECT_EQ(Bytes(Program("Finished.flg")), "0,-999,-999\r\n");
        EXPECT_TRUE(passes.calls.empty());
        ExpectDrawingsUntouched();
    }
}

TEST_F(RunTest, AStationTypeBeyondTheTableLeavesTheDrawingsUntouched) {
    WriteJob(2500, {MakePunch(80, 300, ToolOfType("A", 10, 99))});
    ui.Answer(MessageAnswer::Ok);
    EXPECT_EQ(Run(), 1);
    EXPECT_EQ(ui.Texts(), (std::vector<std::string>{
                              "Auto-Reposition Not Possible\nStation Type 99 Of Record 4 Is Beyond The Station Table"}));
    EXPECT_EQ(Bytes(Program("Finished.flg")), "0,-999,-999\r\n");
    EXPECT_TRUE(passes.calls.empty());
    ExpectDrawingsUntouched();
}

TEST_F(RunTest, SetupTakesTheMachineValuesAndTheSettings) {
    WriteSettings("Saved", "12.5");
    LoadSetup();
    const RepositionRun& r = run();
    EXPECT_EQ(r.ClampHalfWidth, 40);
    EXPECT_EQ(r.ClampsInUse, 2);
    EXPECT_EQ(r.ZoneStart, -20);
    EXPECT_EQ(r.ZoneEnd, 2520);
    EXPECT_EQ(r.TravelOffset, 20);
    EXPECT_EQ(r.TravelLength, 2500);
    EXPECT_EQ(r.EndMargin, 40);
    EXPECT_EQ(r.SavedDrawingName, "Saved");
    EXPECT_EQ(r.ClampStep, 12);
    EXPECT_EQ(r.Polar, PolarForm::Raw);
    EXPECT_EQ(r.MachineClamps[1].MinPosition, 100);
    EXPECT_EQ(r.MachineClamps[2].MaxPosition, 1300);
    EXPECT_EQ(r.MachineClamps[3].MaxPosition, 0);
    EXPECT_EQ(suite.Variant, ProgramVariant::Rodexil);
}

TEST(RepositionSettingsFile, ClampStepIsTheNearestWholeNumberFrom1To50) {
    const struct {
        const char* value;
        int step;
    } cases[] = {{"0", 1}, {"75", 50}, {"12.5", 12}, {"13.5", 14}, {"no digits", 1}, {"", 1},
                 {"-4", 1}, {"50.4", 50}, {"7 mm", 7}, {" 3 ", 3}};
    for (const auto& c : cases) EXPECT_EQ(ClampStepValue(c.value), c.step) << c.value;
}

TEST(RepositionSettingsFile, TwoLinesThroughTheirLabelsAndNothingMore) {
    TempDir dir;
    dir.WriteLines("M.arp", {"Saved Drawing Name :  Part A:1 ", "Clamp Step : 20", "garbage"});
    const auto read = ReadRepositionSettings(dir / "m.ARP");
    ASSERT_TRUE(read);
    EXPECT_EQ(read->SavedDrawingName, "Part A:1");
    EXPECT_EQ(read->ClampStep, 20);

    dir.WriteLines("Short.arp", {"Saved Drawing Name : X"});
    EXPECT_EQ(ReadRepositionSettings(dir / "Short.arp").Failure().Text(), dir / "Short.arp" + std::string(": File Is Too Short"));
    EXPECT_EQ(ReadRepositionSettings(dir / "None.arp").Failure().Text(), dir / "None.arp" + std::string(": File Not Found"));
}

}  // namespace
}  // namespace tarnivex::test
