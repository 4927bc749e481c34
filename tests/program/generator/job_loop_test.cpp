#include <gtest/gtest.h>

#include <algorithm>
#include <csignal>
#include <memory>
#include <filesystem>
#include <functional>

#include "common/last_file.h"
#include "fixtures/cut_off_restore.h"
#include "fixtures/forked_child.h"
#include "generator_fixture.h"
#include "drawing/entity_helpers.h"
#include "material/bend_table.h"
#include "material/material_load.h"
#include "program/generator/bend_data.h"
#include "platform/atomic_file.h"
#include "platform/step_journal.h"
#include "program/job/work_files.h"

namespace tarnivex {
namespace {

using test::CutOffRestore;
using test::CutOffRestoreOfDefaults;
using test::GeneratorTest;
using test::Restored;
using test::StandInDialogs;

// A restore of the machine's defaults that a kill cut off between its renames is completed, and
// told, before the generator reads the machine's files: never half of them.
TEST_F(GeneratorTest, ARestoreOfTheDefaultsCutOffIsCompletedAndToldBeforeTheMachineIsRead) {
    const CutOffRestore restore = CutOffRestoreOfDefaults(tree);
    ui.AllowUnexpected();
    ASSERT_TRUE(InitProgramGenerator(suite, generator, ui));
    EXPECT_TRUE(Restored(restore));
    EXPECT_TRUE(suite.Imperial);
    EXPECT_EQ(suite.DirectionOption, 2);
    ASSERT_FALSE(ui.Texts().empty());
    EXPECT_NE(ui.Texts().front().find(restore.Step), std::string::npos) << ui.Texts().front();
}

TEST_F(GeneratorTest, AcceptedJobGetsWorkingCopiesSideFilesAndJobPaths) {
    const std::string drawing = SaveDrawing("Part");
    dir.Write("jobs/PUNCH1/Tarnivex/Part.B01", "bend one");
    dir.Write("jobs/PUNCH1/Tarnivex/Part.TXT", "notes");
    for (const char* ext : {"BMP", "PRG", "SEQ", "USR", "dxf", "Rpt", "inf", "drg", "html"}) {
        dir.Write(std::string("jobs/PUNCH1/Tarnivex/Part.") + ext, ext);
    }
    dir.Write("jobs/PUNCH1/Tarnivex/Other.b02", "another drawing's");
    ASSERT_TRUE(InitProgramGenerator(suite, generator, ui));
    const std::vector<std::string> startUp = ProgramFiles();  // configuration files of the start-up

    StandInDialogs dialogs;
    dialogs.steps = {StandInDialogs::Accept("Part")};
    ui.Answer(MessageAnswer::Yes);  // "Part.PRG" exists: overwrite it
    std::vector<std::string> during;
    std::string paths, main, split, mainB01, splitB01, mainTxt, read;
    std::string material;
    const Status status = RunJobLoop(suite, generator, ui, dialogs, [&](Suite&, Generator& g, Ui&) {
        during = ProgramFiles();
        paths = Bytes(Program("Program.pth"));
        main = Bytes(Program("Progmain.drw"));
        split = Bytes(Program("Progsplt.drw"));
        mainB01 = Bytes(Program("Progmain.b01"));
        splitB01 = Bytes(Program("Progsplt.b01"));
        mainTxt = Bytes(Program("Progsplt.txt"));
        material = g.MaterialName;
        read = Bytes(Program("Program.drw"));
        return Status::Success();
    });
    ASSERT_TRUE(status) << status.Text();
    EXPECT_EQ(read, Bytes(drawing));

    EXPECT_EQ(paths, Job("Part") + "\r\nPart\r\nTarnivex\r\nPunch One 20 Station\r\n******\r\n");
    EXPECT_EQ(main, Bytes(drawing));
    EXPECT_EQ(split, main);  // no bends: the second copy is the first
    EXPECT_EQ(mainB01, "bend one");
    EXPECT_EQ(splitB01, "bend one");
    EXPECT_EQ(mainTxt, "notes");
    EXPECT_EQ(material, "Steel");
    // Only the copies the job needs: longer extensions, previews, programs and their side
    // files stay behind, as does another drawing's bend file.
    std::vector<std::string> expected = startUp;
    // The job lock is held while the job runs.
    // "Program.drw": the drawing as read, which the job folder must still hold where the road
    // writes beside it.
    for (const char* name : {"Job.lck", "Program.drw", "Program.pth", "Progmain.b01", "Progmain.drw", "Progmain.txt",
                             "Progsplt.b01", "Progsplt.drw", "Progsplt.txt"}) {
        expected.push_back(name);
    }
    std::sort(expected.begin(), expected.end(), LessIgnoreCase);
    EXPECT_EQ(during, expected);
    ASSERT_EQ(ui.Texts().size(), 1u);
    EXPECT_EQ(ui.Texts()[0], "Program \"Part\"\n\nAlready Exists!  Overwrite it ?");
    // At the end: the last file remembered, no work file left.
    EXPECT_EQ(Bytes(Program("Lastfile.lst")), "Tarnivex\r\nPart\r\n******\r\n");
    expected = startUp;
    expected.push_back("Lastfile.lst");
    std::sort(expected.begin(), expected.end(), LessIgnoreCase);
    EXPECT_EQ(ProgramFiles(), expected);
}

// Killed once its note stands, before any file is replaced.
void KillOnceTheNoteStands(CommitPoint point, const std::string& target) {
    if (point == CommitPoint::AfterRename && IsStepNote(BaseName(target))) std::raise(SIGKILL);
}

// The job's files are read under the job folder's lock. Here the road, settling the job once
// the drawing was picked, completes a copy of the part's notes that a kill cut off and says so;
// meanwhile (as that message is up) the front end starts a step in the job folder. The road used
// to copy the drawing and its side files in the middle of that step. Now it waits for it,
// naming it, and copies them once it is done; Cancel stops the job with nothing copied.
TEST_F(GeneratorTest, TheJobsFilesAreCopiedUnderTheJobFoldersLockWaitingForAnotherProgramsStep) {
    for (const bool cancel : {false, true}) {
        SCOPED_TRACE(cancel ? "the wait cancelled" : "waited for");
        SaveDrawing("Part");
        dir.Write("jobs/PUNCH1/Tarnivex/Part.txt", "old notes");
        ASSERT_TRUE(InitProgramGenerator(suite, generator, ui));
        generator.Cancel = generator.Aborted = false;
        ui.messages.clear();
        ui.longestPause = 0;  // the other program decides, not the clock
        StandInDialogs dialogs;
        dialogs.steps = {[&](Suite& s, Generator& g, Ui& u) {
            StandInDialogs::Accept("Part")(s, g, u);
            test::ForkedChild killed([&] {
                SetCommitObserver(KillOnceTheNoteStands);
                FileStep step("Copy File As Part");
                step.Replace(Job("Part.txt"), "new notes");
                return step.Commit() ? 0 : 1;
            });
            EXPECT_EQ(killed.Wait(), (ProcessEnd{0, SIGKILL}));
        }};
        std::unique_ptr<test::ForkedChild> other;
        bool copiedWhileHeld = false;
        ui.onMessage = [&](const Message& m) {
            if (m.text.rfind("A step that was cut off", 0) == 0) {
                other = std::make_unique<test::ForkedChild>([&] {
                    FolderLock lock;
                    if (lock.TryTake({Job("")}, "Tarnivex32: Copy File As Part") != FolderLock::Outcome::Taken) return 2;
                    test::ForkedChild::Pause();
                    return 0;
                });
                EXPECT_TRUE(other->WaitPaused());
            } else if (m.text.rfind("Waiting For", 0) == 0) {
                copiedWhileHeld = PathExists(Program("Progmain.drw"));
                if (!cancel) {
                    other->Resume();
                    EXPECT_EQ(other->Wait(), ProcessEnd{});
                }
            }
        };
        ui.Answer(MessageAnswer::Ok);
        ui.Answer(cancel ? MessageAnswer::Cancel : MessageAnswer::Retry);
        std::string notes = "<not copied>";
        const Status status = RunJobLoop(suite, generator, ui, dialogs, [&](Suite&, Generator&, Ui&) {
            notes = Bytes(Program("Progmain.txt"));
            return Status::Success();
        });
        ui.onMessage = nullptr;
        ASSERT_TRUE(status) << status.Text();
        ASSERT_EQ(ui.Texts().size(), 2u);
        EXPECT_NE(ui.Texts()[0].find(Job("Part.txt")), std::string::npos) << ui.Texts()[0];
        ASSERT_TRUE(other);
        EXPECT_NE(ui.Texts()[1].find("Tarnivex32: Copy File As Part (process " + std::to_string(other->Pid()) + ")"),
                  std::string::npos)
            << ui.Texts()[1];
        EXPECT_FALSE(copiedWhileHeld);
        EXPECT_EQ(notes, cancel ? "<not copied>" : "new notes");
        EXPECT_EQ(generator.Aborted, cancel);
        if (cancel) {
            other->Resume();
            EXPECT_EQ(other->Wait(), ProcessEnd{});
        }
    }
}

TEST_F(GeneratorTest, WorkFilesGoAtTheStartAndAtTheEndOfEveryPass) {
    SaveDrawing("Part");
    const std::vector<std::string> leftOver = {"FINISHED.FLG", "progmain.xyz", "Progpart.drw", "Program.seq",
                                               "PTemp.tmp", "MtrlStg.0", "PnchStg.12", "PrflStg.1", "AssTool.drw",
                                               "Shape.tmp", "progsubs.sub", "ProgPlatino.prg",
                                               // the post's subroutine split of a finished program
                                               "Progend.prg", "Nisshinbo.prg", "NISSHINBO.SUB"};
    for (const auto& name : leftOver) dir.Write("program/" + name, "old");
    dir.Write("program/Keep.txt", "not a work file");
    dir.Write("program/Shapes.cfg", "not a work file either");
    ASSERT_TRUE(InitProgramGenerator(suite, generator, ui));
    std::vector<std::string> clean;
    for (const auto& name : ProgramFiles()) {
        if (std::find(leftOver.begin(), leftOver.end(), name) == leftOver.end()) clean.push_back(name);
    }
    ASSERT_EQ(clean.size() + leftOver.size(), ProgramFiles().size());

    StandInDialogs dialogs;
    // Back from a later stage shows the job dialog again; Cancel there ends the job.
    dialogs.steps = {StandInDialogs::Accept("Part"), StandInDialogs::CancelJob()};
    int runs = 0;
    const Status status = RunJobLoop(suite, generator, ui, dialogs, [&](Suite&, Generator& g, Ui&) {
        ++runs;
        dir.Write("program/PnchStg.3", "made by the material program");
        g.Back = true;
        return Status::Success();
    });
    ASSERT_TRUE(status) << status.Text();
    EXPECT_EQ(runs, 1);
    ASSERT_EQ(dialogs.seen.size(), 2u);
    // While the job runs it holds the job lock; it lets go at the end.
    std::vector<std::string> running = clean;
    running.push_back("Job.lck");
    std::sort(running.begin(), running.end(), LessIgnoreCase);
    EXPECT_EQ(dialogs.seen[0], running);
    EXPECT_EQ(dialogs.seen[1], running);  // the first pass's copies and outputs are gone
    EXPECT_EQ(ProgramFiles(), clean);     // Cancel in the job dialog: no last file
}

TEST_F(GeneratorTest, LastFileIsWrittenOnceTheJobPassedTheJobDialog) {
    SaveDrawing("Part");
    SaveDrawing("Earlier");
    struct Case {
        const char* name;
        std::vector<StandInDialogs::Step> steps;
        bool cancelInRun;
        const char* lastFile;
    } cases[] = {
        {"completed run", {StandInDialogs::Accept("Part")}, false, "Tarnivex\r\nPart\r\n******\r\n"},
        {"cancel in a later stage", {StandInDialogs::Accept("Part")}, true, "Tarnivex\r\nPart\r\n******\r\n"},
        {"cancel in the job dialog", {StandInDialogs::CancelJob()}, false, "Tarnivex\r\nEarlier\r\n******\r\n"},
        {"closed through the frame", {[](Suite&, Generator&, Ui&) {}}, false, "Tarnivex\r\nEarlier\r\n******\r\n"},
    };
    // Run in an empty folder of the test's own: nothing may land in the current folder, as a
    // last file saved before the start-up has read the program folder would.
    ASSERT_TRUE(MakeDirectories(dir / "current"));
    const std::filesystem::path caller = std::filesystem::current_path();
    std::filesystem::current_path(dir / "current");
    struct BackTo {
        std::filesystem::path folder;
        ~BackTo() { std::filesystem::current_path(folder); }
    } backTo{caller};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Generator fresh;
        generator = fresh;
        ASSERT_TRUE(InitProgramGenerator(suite, generator, ui));
        SaveLastFile(suite, "Tarnivex", "Earlier");
        StandInDialogs dialogs;
        dialogs.steps = c.steps;
        int runs = 0;
        const Status status = RunJobLoop(suite, generator, ui, dialogs, [&](Suite&, Generator& g, Ui&) {
            ++runs;
            g.Cancel = c.cancelInRun;
            return Status::Success();
        });
        ASSERT_TRUE(status) << status.Text();
        EXPECT_EQ(dialogs.shown, 1u);
        EXPECT_EQ(Bytes(Program("Lastfile.lst")), c.lastFile);
        EXPECT_FALSE(FileExists(Program("Program.pth")));
        EXPECT_FALSE(FileExists(Program("Progmain.drw")));
    }
    EXPECT_TRUE(ListDirectory(dir / "current").empty()) << "a file was written in the current folder";
}

// A defaults file that is there but cannot be read is not "Not Found": the reason is given.
TEST_F(GeneratorTest, UnreadableDrawingDefaultsSayWhy) {
    ASSERT_TRUE(InitProgramGenerator(suite, generator, ui));
    ASSERT_TRUE(RemoveFile(tree.DataFile("PUNCH1.drp")));
    ASSERT_TRUE(MakeDirectory(tree.DataFile("PUNCH1.drp")));
    EXPECT_EQ(SelectDefaultTurret(suite, generator, "").Text(),
              tree.DataFile("PUNCH1.drp") + ": Drawing Defaults File Cannot Be Read (Is a directory)");
}

TEST_F(GeneratorTest, MissingDrawingDefaultsEndsWithAMessageAndLeavesTheWorkFiles) {
    SaveDrawing("Part");
    ASSERT_TRUE(RemoveFile(tree.DataFile("PUNCH1.drp")));
    StandInDialogs dialogs;
    dialogs.steps = {StandInDialogs::Accept("Part")};
    ui.Answer(MessageAnswer::Ok);
    bool ran = false;
    const int exitStatus = GeneratorMain(suite, generator, ui, dialogs, [&](Suite&, Generator&, Ui&) {
        ran = true;
        return Status::Success();
    });
    EXPECT_NE(exitStatus, 0);
    EXPECT_FALSE(ran);
    ASSERT_EQ(ui.messages.size(), 1u);
    EXPECT_EQ(ui.messages[0].title, "Tarnivex");
    EXPECT_NE(ui.messages[0].text.find(tree.DataFile("PUNCH1.drp")), std::string::npos) << ui.messages[0].text;
    EXPECT_NE(ui.messages[0].text.find("Drawing Defaults File Not Found"), std::string::npos) << ui.messages[0].text;
    // Left for the next start to delete; no last file for a job that did not run.
    EXPECT_TRUE(FileExists(Program("Program.pth")));
    EXPECT_TRUE(FileExists(Program("Progsplt.drw")));
    EXPECT_FALSE(FileExists(Program("Lastfile.lst")));
}

TEST_F(GeneratorTest, ShortDrawingDefaultsFailsNamingTheFile) {
    test::SuiteTree::WriteLines(tree.DataFile("PUNCH1.drp"), {"Units : MM", "Material : Steel"});
    ASSERT_TRUE(InitProgramGenerator(suite, generator, ui));
    const Status status = SelectDefaultTurret(suite, generator, "Steel");
    EXPECT_FALSE(status);
    EXPECT_EQ(status.File, tree.DataFile("PUNCH1.drp"));
    EXPECT_EQ(generator.PresetTurretNumber, -1);
}

TEST_F(GeneratorTest, BentDrawingIsUnfoldedInPlaceAndTheSecondCopyTakenFromIt) {
    BendRecord allowances;
    allowances.InUse = -1;
    allowances.Radius = 1.5f;
    allowances.Allowance[18] = 2;
    ASSERT_TRUE(MakeDirectories(Data("Material/PUNCH1")));
    ASSERT_TRUE(ReplaceFile(Data("Material/PUNCH1/Steel.bnd"), BendRecordBytes(allowances)));
    test::DrawingBuilder builder;
    DrawingEntity bend = test::MakeLine(105, 100, 0, 100, 300);  // displacement direction 0
    bend.Spare = 1;
    bend.Params(6) = 1.5f;
    bend.Params(12) = 90;
    bend.Counts(5) = 1;
    DrawingEntity inactive = test::MakeLine(105, 0, 100, 500, 100);
    builder.Material("Steel").Sheet(500, 300).Add(bend).Add(inactive);
    builder.Add(test::MakePunch(300, 50, test::MakeTool("A", 5, 0, 20))).Add(test::MakePunch(50, 50, test::MakeTool("A", 5, 0, 20)));
    builder.Save(Job("Bent.drw"));
    ASSERT_TRUE(ReplaceFile(Job("Bent.b01"), BendLineRecordBytes({4, -1})));
    ASSERT_TRUE(InitProgramGenerator(suite, generator, ui));

    StandInDialogs dialogs;
    dialogs.steps = {StandInDialogs::Accept("Bent")};
    Drawing main;
    std::string mainBytes, splitBytes;
    bool mainBendFile = true;
    ASSERT_TRUE(RunJobLoop(suite, generator, ui, dialogs, [&](Suite&, Generator&, Ui&) {
        mainBytes = Bytes(Program("Progmain.drw"));
        splitBytes = Bytes(Program("Progsplt.drw"));
        mainBendFile = FileExists(Program("Progmain.b01"));
        return LoadDrawing(Program("Progmain.drw"), main);
    }));
    EXPECT_TRUE(ui.messages.empty());
    EXPECT_EQ(splitBytes, mainBytes);
    EXPECT_FALSE(mainBendFile);
    ASSERT_EQ(main.Entities.size(), 2u);  // both bend lines left out, active or not
    EXPECT_EQ(main.Header.RecordCount, 3);
    EXPECT_EQ(main.Entities[0].Points(4), (Point{302, 50}));
    EXPECT_EQ(main.Entities[1].Points(4), (Point{50, 50}));
    EXPECT_EQ(generator.MaterialName, "Steel");
}

TEST_F(GeneratorTest, BentDrawingThatCannotBeUnfoldedStopsTheJobWithAMessage) {
    test::DrawingBuilder builder;
    DrawingEntity bend = test::MakeLine(105, 0, 100, 500, 100);
    bend.Spare = 1;
    bend.Counts(5) = 1;
    builder.Material("Steel").Sheet(500, 300).Add(bend).Add(test::MakeGrid(10, 150, 4, 2, 20, 20));
    builder.Save(Job("Bent.drw"));
    // A bend file of one entry and a half cannot be trusted.
    ASSERT_TRUE(ReplaceFile(Job("Bent.b01"), BendLineRecordBytes({3, -1}) + "123"));
    ASSERT_TRUE(InitProgramGenerator(suite, generator, ui));

    StandInDialogs dialogs;
    dialogs.steps = {StandInDialogs::Accept("Bent")};
    ui.Answer(MessageAnswer::Ok);
    bool ran = false;
    ASSERT_TRUE(RunJobLoop(suite, generator, ui, dialogs, [&](Suite&, Generator&, Ui&) {
        ran = true;
        return Status::Success();
    }));
    EXPECT_FALSE(ran);
    ASSERT_EQ(ui.messages.size(), 1u);
    EXPECT_NE(ui.messages[0].text.find("\"Bent\" Cannot Be Unfolded"), std::string::npos);
    EXPECT_NE(ui.messages[0].text.find(".b01"), std::string::npos) << ui.messages[0].text;
    EXPECT_FALSE(FileExists(Program("Progsplt.drw")));
}

// A drawing cut short is damaged, bends or not: the message says so and names the file.
TEST_F(GeneratorTest, ADrawingCutShortIsRefusedAsDamaged) {
    const struct {
        const char* what;
        std::function<void(const std::string& path)> cut;
        const char* cause;
    } cases[] = {
        {"cut in the middle of a record",
         [](const std::string& path) { std::filesystem::resize_file(path, std::filesystem::file_size(path) - 100); },
         "not a whole number of"},
        {"cut after a whole record",
         [](const std::string& path) {
             std::filesystem::resize_file(path, std::filesystem::file_size(path) - DrawingEntity::kSize);
         },
         "the header counts 2 records, the file holds 1"},
        {"empty", [](const std::string& path) { std::filesystem::resize_file(path, 0); }, "is not on the file"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string drawing = SaveDrawing("Cut");  // one punch: no bends
        c.cut(drawing);
        generator = Generator{};
        ASSERT_TRUE(InitProgramGenerator(suite, generator, ui));
        StandInDialogs dialogs;
        dialogs.steps = {StandInDialogs::Accept("Cut")};
        ui.messages.clear();
        ui.Answer(MessageAnswer::Ok);
        bool ran = false;
        ASSERT_TRUE(RunJobLoop(suite, generator, ui, dialogs, [&](Suite&, Generator&, Ui&) {
            ran = true;
            return Status::Success();
        }));
        EXPECT_FALSE(ran);
        ASSERT_EQ(ui.messages.size(), 1u);
        const std::string& text = ui.messages[0].text;
        EXPECT_EQ(text.rfind("Drawing \"Cut\" Is Damaged.\n\n" + drawing, 0), 0u) << text;
        EXPECT_NE(text.find("\n\nNo program is made from it."), std::string::npos) << text;
        EXPECT_NE(text.find(c.cause), std::string::npos) << text;
        EXPECT_EQ(text.find("Unfolded"), std::string::npos) << text;
        EXPECT_TRUE(ui.messages[0].beep);
        EXPECT_FALSE(FileExists(Program("Progsplt.drw")));
    }
}

// A "?" or "*" in the drawing's name is part of the name: its side files are its own, never
// those of the drawings the name would match as a pattern.
TEST_F(GeneratorTest, ADrawingNameWithWildcardsTakesOnlyItsOwnSideFiles) {
    for (const std::string name : {"A?B", "Part*"}) {
        SCOPED_TRACE(name);
        SaveDrawing(name);
        dir.Write("jobs/PUNCH1/Tarnivex/" + name + ".txt", "own notes");
        for (const char* other : {"AxB.b01", "AxB.txt", "A1B.dat", "Part1.b01", "Part.dat", "PartX.txt"})
            dir.Write(std::string("jobs/PUNCH1/Tarnivex/") + other, other);
        generator = Generator{};
        ASSERT_TRUE(InitProgramGenerator(suite, generator, ui));
        StandInDialogs dialogs;
        dialogs.steps = {StandInDialogs::Accept(name)};
        std::vector<std::string> copies;
        std::string notes;
        ASSERT_TRUE(RunJobLoop(suite, generator, ui, dialogs, [&](Suite&, Generator&, Ui&) {
            for (const std::string& file : ProgramFiles())
                if (file.rfind("Progmain.", 0) == 0) copies.push_back(file);
            notes = Bytes(Program("Progmain.txt"));
            return Status::Success();
        }));
        EXPECT_EQ(copies, (std::vector<std::string>{"Progmain.drw", "Progmain.txt"}));
        EXPECT_EQ(notes, "own notes");
    }
}

TEST_F(GeneratorTest, BentDrawingWithPatternsAcrossItsBendLinesIsUnfoldedThroughTheLoop) {
    BendRecord allowances;
    allowances.InUse = -1;
    allowances.Radius = 1.5f;
    allowances.Allowance[18] = 2;
    ASSERT_TRUE(MakeDirectories(Data("Material/PUNCH1")));
    ASSERT_TRUE(ReplaceFile(Data("Material/PUNCH1/Steel.bnd"), BendRecordBytes(allowances)));
    // A bend line along Y at x = 100 whose far side (x > 100) moves by -2 in X, and one along
    // X at y = 200 whose upper side moves by -2 in Y.
    auto bendLine = [](std::int16_t number, float x1, float y1, float x2, float y2, float direction) {
        DrawingEntity b = test::MakeLine(105, x1, y1, x2, y2);
        b.Spare = number;
        b.Params(6) = 1.5f;
        b.Params(12) = 90;
        b.Params(14) = direction;
        b.Counts(5) = 1;
        return b;
    };
    const StationRecord round = test::MakeTool("A", 5, 0, 20);
    DrawingEntity linear;
    ClearEntity(linear);
    linear.EntityCode = kCodeLinearPattern;
    linear.Tool = round;
    linear.Points(5) = {40, 50};
    linear.Points(6) = {160, 50};
    linear.Params(1) = 120;
    linear.Params(2) = 40;
    linear.Counts(1) = 4;
    linear.EndAction.Action = 2;
    test::DrawingBuilder builder;
    builder.Material("Steel").Sheet(500, 300).Add(bendLine(1, 100, 0, 100, 300, 180));
    builder.Add(bendLine(2, 0, 200, 500, 200, 270)).Add(linear);
    builder.Add(test::MakeGrid(60, 150, 3, 3, 30, 40, 0, false, round));
    builder.Save(Job("Bent.drw"));
    ASSERT_TRUE(ReplaceFile(Job("Bent.b01"), BendLineRecordBytes({4, -1}) + BendLineRecordBytes({5, -1})));
    ASSERT_TRUE(ReplaceFile(Job("Bent.b02"), BendLineRecordBytes({5, -1})));
    ASSERT_TRUE(InitProgramGenerator(suite, generator, ui));

    StandInDialogs dialogs;
    dialogs.steps = {StandInDialogs::Accept("Bent")};
    Drawing main;
    ASSERT_TRUE(RunJobLoop(suite, generator, ui, dialogs, [&](Suite&, Generator&, Ui&) {
        return LoadDrawing(Program("Progmain.drw"), main);
    }));
    EXPECT_TRUE(ui.messages.empty());
    // The linear pattern: two hits before the line stay, two beyond it move and keep the dwell.
    // The grid: its first two columns stay, its third (x = 120) moves to 118 as a run along Y;
    // then the second bend cuts that run above y = 200 and moves every other piece down by 2.
    struct Piece {
        std::int16_t code;
        Point first;
        std::int16_t count;
    };
    const std::vector<Piece> expected = {
        {kCodeLinearPattern, {40, 50}, 2}, {kCodeLinearPattern, {118, 50}, 2},
        {kCodeGridPattern, {60, 148}, 2},  {kCodeLinearPattern, {118, 150}, 2},
        {kCodePunch, {118, 228}, 1},
    };
    ASSERT_EQ(main.Entities.size(), expected.size());
    EXPECT_EQ(main.Header.RecordCount, static_cast<std::int32_t>(expected.size()) + 1);
    for (std::size_t k = 0; k < expected.size(); ++k) {
        const DrawingEntity& e = main.Entities[k];
        EXPECT_EQ(e.EntityCode, expected[k].code) << k;
        const Point first = e.EntityCode == kCodeLinearPattern ? e.Points(5)
                            : e.EntityCode == kCodePunch       ? e.Points(4)
                                                               : e.Points(1);
        EXPECT_EQ(first, expected[k].first) << k;
        if (e.EntityCode != kCodePunch) {
            EXPECT_EQ(e.Counts(1), expected[k].count) << k;
        }
        EXPECT_EQ(e.Tool.Dims(1), 5) << k;
    }
    EXPECT_EQ(main.Entities[1].EndAction.Action, 2);
    EXPECT_EQ(main.Entities[0].EndAction.Action, 0);
}

// A material name that is no plain name, or one the database lacks, would make the program with
// Default's settings and tools: the user is asked first, No being the default. Yes loads
// "Default" (the name that is no plain name never reaches a path); No ends the job unmade.
TEST_F(GeneratorTest, AMaterialTheDatabaseLacksIsAskedAboutAndNoStopsTheJob) {
    SaveDrawing("Odd", "../Steel");
    SaveDrawing("Brass", "Brass");
    WriteLibrary({"Std, 1", "******"}, {1});
    struct Case {
        const char* drawing;
        MessageAnswer answer;
        std::string why;       // the question's second paragraph
        std::string material;  // as the run finds it; "" when it does not run
    };
    const Case cases[] = {
        {"Odd", MessageAnswer::Yes, "That Is Not A Valid Material Name.", "Default"},
        {"Odd", MessageAnswer::No, "That Is Not A Valid Material Name.", ""},
        {"Brass", MessageAnswer::Yes, "It Is Not In The Material Database.", "Brass"},
        {"Brass", MessageAnswer::No, "It Is Not In The Material Database.", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.drawing) + (c.answer == MessageAnswer::Yes ? " Yes" : " No"));
        generator = Generator{};
        ui.messages.clear();
        ASSERT_TRUE(InitProgramGenerator(suite, generator, ui));
        StandInDialogs dialogs;
        dialogs.steps = {StandInDialogs::Accept(c.drawing)};
        ui.Answer(c.answer);
        std::string material = "", library;
        ASSERT_TRUE(RunJobLoop(suite, generator, ui, dialogs, [&](Suite& s, Generator& g, Ui&) {
            material = g.MaterialName;
            library = s.Material.ToolLibraryName;
            return Status::Success();
        }));
        EXPECT_EQ(material, c.material);
        if (!c.material.empty()) {
            EXPECT_NE(library, "Lib");
        }
        EXPECT_EQ(generator.Aborted, c.answer == MessageAnswer::No);
        ASSERT_EQ(ui.messages.size(), 1u);
        const std::string named = std::string(c.drawing) == "Odd" ? "../Steel" : "Brass";
        EXPECT_EQ(ui.messages[0].text, "Drawing \"" + std::string(c.drawing) + "\" Names The Material \"" + named +
                                           "\"\n\n" + c.why +
                                           "\n\nThe Program Would Be Made For The Material \"Default\", With Its "
                                           "Punching Settings And Tools.\n\nGo On With \"Default\" ?");
        EXPECT_EQ(ui.messages[0].buttons, MessageButtons::YesNo);
        EXPECT_EQ(ui.messages[0].defaultButton, MessageAnswer::No);
        EXPECT_EQ(Bytes(Program("Lastfile.lst")), "Tarnivex\r\n" + std::string(c.drawing) + "\r\n******\r\n");
    }
}

TEST_F(GeneratorTest, PresetTurretFollowsTheDrawingDefaultsAndTheIndex) {
    struct Case {
        const char* name;
        std::string material;
        std::string defaultMaterial;
        std::string defaultTurret;
        std::vector<std::string> index;
        std::vector<int> files;
        std::string presetName;
        int presetNumber;
    } cases[] = {
        {"mixed case finds the index's spelling", "Steel", "Steel", "Std", {"STD, 3", "Wide, 2", "******"}, {3}, "STD", 3},
        {"NONE is no preset", "Steel", "Steel", "NONE", {"NONE, 3", "******"}, {3}, "", -1},
        {"OFF is no preset", "Steel", "Steel", "OFF", {"OFF, 3", "******"}, {3}, "", -1},
        {"none in lower case is a name", "Steel", "Steel", "none", {"Std, 1", "NONE, 4", "******"}, {1, 4}, "NONE", 4},
        {"missing turret file clears it", "Steel", "Steel", "Wide", {"STD, 3", "Wide, 2", "******"}, {3}, "", -1},
        {"number rounds halves to even", "Steel", "Steel", "Half", {"Half, 2.5", "******"}, {2}, "Half", 2},
        {"last line is never compared", "Steel", "Steel", "Wide", {"STD, 3", "Wide, 2"}, {2, 3}, "", -1},
        {"search stops at a line without a comma", "Steel", "Steel", "Wide", {"STD, 3", "Broken", "Wide, 2", "******"}, {2, 3}, "", -1},
        {"material without a file", "Brass", "Steel", "Std", {"Std, 1", "******"}, {1}, "", -1},
        {"empty material takes the default", "", "Steel", "Std", {"Std, 1", "******"}, {1}, "Std", 1},
        {"empty material, default without a file", "", "Brass", "Std", {"Std, 1", "******"}, {1}, "", -1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        for (const auto& e : ListDirectory(Data("Turrets/PUNCH1/"))) RemoveFile(Data("Turrets/PUNCH1/" + e.name));
        Suite fresh;
        suite = fresh;
        suite.Variant = ProgramVariant::Tarniprg;
        suite.StartDirectory = tree.ProgramDirectory();
        WriteDefaults(c.defaultMaterial, c.defaultTurret);
        WriteLibrary(c.index, c.files);
        ASSERT_TRUE(InitProgramGenerator(suite, generator, ui));
        LoadMaterialAndLibrary(suite, ui, "Steel");
        ASSERT_EQ(suite.Material.ToolLibraryName, "Lib");
        const Status status = SelectDefaultTurret(suite, generator, c.material);
        ASSERT_TRUE(status) << status.Text();
        EXPECT_EQ(generator.PresetTurretName, c.presetName);
        EXPECT_EQ(generator.PresetTurretNumber, c.presetNumber);
    }
}

// A turret index, default-turret line or preset turret file that cannot be read used to drop the
// preset without a word, and the job went on with other stations. The preset is still dropped,
// but the reason is kept for the turret dialog to tell.
TEST_F(GeneratorTest, APresetTurretThatCannotBeReadIsDroppedWithItsReason) {
    const std::string index = Data("Turrets/PUNCH1/Lib.lkp");
    const std::string drp = tree.DataFile("PUNCH1.drp");
    const std::string turret = Data("Turrets/PUNCH1/Lib.3");
    std::string huge;
    for (int n = 0; n < 32768; ++n) huge += "T" + std::to_string(n) + ", 3\r\n";
    struct Case {
        const char* name;
        std::function<void()> damage;
        std::string fault;
    };
    const Case cases[] = {
        {"empty index", [&] { ASSERT_TRUE(ReplaceFile(index, "")); }, index + ": Turret Index Is Empty"},
        {"random index", [&] { ASSERT_TRUE(ReplaceFile(index, "\x93St\x01" "d, 3\x02\x8f\r\n******\r\n")); },
         index + ", line 1: Not A Turret Index Line: It Holds A Control Character"},
        {"index cut short", [&] { ASSERT_TRUE(ReplaceFile(index, "Std, 3\r\nWide, 2\r\nOld, 4")); },
         index + ", line 4: Turret Index Is Cut Short: It Has No End Line \"******\""},
        {"huge index", [&] { ASSERT_TRUE(ReplaceFile(index, huge + "******\r\n")); },
         index + ", line 32768: Turret Index Holds More Entries Than There Are Turret Numbers"},
        {"index a folder", [&] { ASSERT_TRUE(RemoveFile(index) && MakeDirectory(index)); },
         index + ": Turret Index Cannot Be Read (Is a directory)"},
        {"turret line of random bytes", [&] { WriteDefaults("Steel", "St\x01" "d\x9c"); },
         drp + ", line 9: Not A Drawing Defaults Line: It Holds A Control Character"},
        {"turret line too long", [&] { WriteDefaults("Steel", std::string(40, 'S')); },
         drp + ", line 9: The Default Turret Name Is Longer Than 32 Characters"},
        {"turret file a folder", [&] { ASSERT_TRUE(RemoveFile(turret) && MakeDirectory(turret)); },
         turret + ": Turret File Cannot Be Read (Is a directory)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::filesystem::remove_all(Data("Turrets/PUNCH1"));
        WriteDefaults("Steel", "Std");
        WriteLibrary({"Std, 3", "******"}, {3});
        suite = Suite{};
        suite.Variant = ProgramVariant::Tarniprg;
        suite.StartDirectory = tree.ProgramDirectory();
        ASSERT_TRUE(InitProgramGenerator(suite, generator, ui));
        LoadMaterialAndLibrary(suite, ui, "Steel");
        ASSERT_TRUE(SelectDefaultTurret(suite, generator, "Steel"));
        ASSERT_EQ(generator.PresetTurretNumber, 3) << "the sound library presets its turret";
        EXPECT_TRUE(generator.PresetTurretFault);
        c.damage();
        const Status status = SelectDefaultTurret(suite, generator, "Steel");
        ASSERT_TRUE(status) << status.Text();
        EXPECT_EQ(generator.PresetTurretNumber, -1);
        EXPECT_EQ(generator.PresetTurretName, "");
        EXPECT_EQ(generator.PresetTurretFault.Text(), c.fault);
    }
}

TEST_F(GeneratorTest, PreviewColourComesFromTheColourFileElseWhite) {
    ReadColours(suite, generator);
    generator.PreviewColour = 0;
    suite.ProgramDirectory = tree.ProgramDirectory();
    ReadColours(suite, generator);
    EXPECT_EQ(generator.PreviewColour, 0xFFFFFFu);
    test::SuiteTree::WriteLines(Program("Tarnivex.col"), {"\"Preview\", 12632256"});
    ReadColours(suite, generator);
    EXPECT_EQ(generator.PreviewColour, 12632256u);
}

TEST_F(GeneratorTest, StartUpFillsTheProfileToolOnAProfilingMachineOnly) {
    ASSERT_TRUE(InitProgramGenerator(suite, generator, ui));
    EXPECT_EQ(generator.DefaultCuttingTool.Defined, 0);
    tree.WriteConfig(" 2 ");
    Suite combi;
    combi.Variant = ProgramVariant::Tarniprg;
    combi.StartDirectory = tree.ProgramDirectory();
    Generator profiling;
    ASSERT_TRUE(InitProgramGenerator(combi, profiling, ui));
    EXPECT_NE(profiling.DefaultCuttingTool.Defined, 0);
    EXPECT_EQ(profiling.DefaultCuttingTool.ShapeCode, "P");
    EXPECT_EQ(profiling.DefaultCuttingTool.SettingsIndex, 1);
    EXPECT_EQ(profiling.PresetTurretNumber, -1);
    EXPECT_EQ(profiling.PreviewColour, 0xFFFFFFu);
}

}  // namespace
}  // namespace tarnivex
