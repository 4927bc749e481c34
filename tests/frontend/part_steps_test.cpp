// Steps on parts as a user meets them across programs and days: a step cut off, the front end's
// next start, what the user does since, later steps of other kinds and of other programs. Each
// case drives the windows' procedures (the file dialog, the directory dialog, the reverse
// engineering import) on a small suite tree; kills and pauses come at renames the test chooses.
#include <unistd.h>

#include <csignal>
#include <filesystem>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "common/files/file_dialog.h"
#include "common/files/job_directories.h"
#include "common/files/job_transfer.h"
#include "common/files/program_files.h"
#include "common/suite_config.h"
#include "drawing/entity.h"
#include "fixtures/damaged_file.h"
#include "fixtures/forked_child.h"
#include "fixtures/scripted_ui.h"
#include "fixtures/suite_tree.h"
#include "fixtures/temp_dir.h"
#include "frontend/front_end_settings.h"
#include "platform/atomic_file.h"
#include "platform/files.h"
#include "platform/step_journal.h"
#include "reverse/import_files.h"

namespace tarnivex {
namespace {

using Contents = std::map<std::string, std::string>;

// A whole drawing of its header alone, told apart by the material name it holds.
std::string Drw(const std::string& marker) {
    DrawingHeader header;
    header.RecordCount = 1;
    header.Text = marker + std::string(DrawingEntity::kTextWidth - marker.size(), ' ');
    std::string bytes(DrawingEntity::kSize, '\0');
    EncodeEntity(header, bytes.data());
    return bytes;
}

// A part's drawing and preview, told apart by where they came from.
struct Pair {
    std::string drawing, preview;
    bool operator==(const Pair&) const = default;
};
Pair PairOf(const std::string& marker) { return {Drw(marker), marker + " preview"}; }

// Dies (as a kill does) after the first rename that puts a file of `killPart` in place.
std::string killPart;
void KillAfterFirstRenameOfThePart(CommitPoint point, const std::string& target) {
    if (point == CommitPoint::AfterRename && BaseName(target).rfind(killPart + ".", 0) == 0) ::kill(::getpid(), SIGKILL);
}
// Pauses there instead.
void PauseAfterFirstRenameOfThePart(CommitPoint point, const std::string& target) {
    if (point == CommitPoint::AfterRename && BaseName(target).rfind(killPart + ".", 0) == 0) {
        SetCommitObserver(nullptr);
        test::ForkedChild::Pause();
    }
}

// The machine PUNCH1 with its job folder "Tarnivex" (current) and "Job B", and a folder "src"
// to import from; the front end's start is Start().
class PartStepsTest : public ::testing::Test {
protected:
    PartStepsTest() : tree(dir) { tree.Standard(); }
    void SetUp() override {
        ASSERT_TRUE(MakeDirectories(jobA));
        ASSERT_TRUE(MakeDirectories(jobB));
        ASSERT_TRUE(MakeDirectories(src));
        suite.StartDirectory = tree.ProgramDirectory();
    }
    // The front end's start, with what it tells.
    void Start(test::ScriptedUi& ui) {
        suite = Suite{};
        suite.StartDirectory = tree.ProgramDirectory();
        const Status started = LoadSettings(suite, ui, nullptr);
        ASSERT_TRUE(started.Ok) << started.Text();
        ASSERT_EQ(suite.JobDirectory, jobA);
    }
    static void Put(const std::string& folder, const std::string& name, const Pair& pair) {
        ASSERT_TRUE(ReplaceFile(folder + name + ".drw", pair.drawing));
        ASSERT_TRUE(ReplaceFile(folder + name + ".bmp", pair.preview));
    }
    static Pair In(const std::string& folder, const std::string& name) {
        return {ReadFileBytes(folder + name + ".drw").value_or("<none>"), ReadFileBytes(folder + name + ".bmp").value_or("<none>")};
    }
    // The file dialog's Ok for one name; its answers are queued by the caller.
    static void File(Suite& suite, test::ScriptedUi& ui, FileAction action, const std::string& name,
                     const std::string& newName = {}, const std::string& target = {}) {
        FileChoice choice;
        choice.Action = action;
        choice.Names = {name};
        choice.NewName = newName;
        choice.Target = target;
        choice.FileKinds = DrawingFiles;
        (void)RunFileChoice(suite, ui, choice);
    }
    // Runs `step` in a child killed after the first rename of `part`'s files.
    static void KilledInBetween(const std::string& part, const std::function<void()>& step) {
        killPart = part;
        test::ForkedChild child([&] {
            SetCommitObserver(&KillAfterFirstRenameOfThePart);
            step();
            return 0;
        });
        const ProcessEnd end = child.Wait();
        ASSERT_EQ(end.Signal, SIGKILL) << end.Text() << ": the step ended before the chosen rename";
    }
    static bool Mentions(const test::ScriptedUi& ui, const std::string& text) {
        for (const std::string& shown : ui.Texts())
            if (shown.find(text) != std::string::npos) return true;
        return false;
    }

    test::TempDir dir;
    test::SuiteTree tree;
    Suite suite;
    const std::string jobA = tree.JobRoot() + "PUNCH1/Tarnivex/";
    const std::string jobB = tree.JobRoot() + "PUNCH1/Job B/";
    const std::string src = dir / "src/";
};

// An import of KEYPLATE killed between its renames left the new preview beside the old drawing;
// the start said nothing. The user put KEYPLATE back from another folder; days later an import
// of an unrelated part replaced both KEYPLATE files with the dead import's. The start now
// completes the import and says so, and nothing later puts it over what the user did.
TEST_F(PartStepsTest, AnImportCutOffIsSettledAtTheStartAndNeverLaterOverTheUsersFiles) {
    Put(jobA, "KEYPLATE", PairOf("old"));
    Put(src, "KEYPLATE", PairOf("import"));
    ASSERT_TRUE(ReplaceFile(src + "OTHER.prg", "other program"));
    Put(jobB, "KEYPLATE", PairOf("user"));
    {
        test::ScriptedUi ui;
        Start(ui);
    }
    KilledInBetween("KEYPLATE", [&] {
        test::ScriptedUi ui;
        ui.AllowUnexpected();
        ui.Answer(MessageAnswer::Yes);  // KEYPLATE already exists
        (void)reverse::ImportJobFile(ui, src, jobA, "KEYPLATE.drw");
    });
    ASSERT_NE(In(jobA, "KEYPLATE"), PairOf("old")) << "nothing was replaced";
    ASSERT_NE(In(jobA, "KEYPLATE"), PairOf("import")) << "the import was not cut in two";

    test::ScriptedUi ui;
    ui.Answer(MessageAnswer::Ok);  // what was put in place
    Start(ui);
    EXPECT_EQ(In(jobA, "KEYPLATE"), PairOf("import"));
    EXPECT_TRUE(Mentions(ui, jobA + "KEYPLATE.")) << "the start did not say what it put in place";

    // The user's KEYPLATE back from the other folder, then an import of another part.
    ui.AllowUnexpected();
    ui.Answer(MessageAnswer::Yes);  // KEYPLATE already exists
    EXPECT_EQ(CopyProgramFiles(ui, "PUNCH1", jobB, "KEYPLATE", jobA, "KEYPLATE", DrawingFiles), 1);
    ASSERT_EQ(In(jobA, "KEYPLATE"), PairOf("user"));
    EXPECT_EQ(reverse::ImportJobFile(ui, src, jobA, "OTHER.prg"), 1);
    EXPECT_EQ(In(jobA, "KEYPLATE"), PairOf("user"));
}

// An export onto the floppy killed between its renames left the floppy's KEYPLATE mixed, and no
// start said so (only the next export to that folder completed it); a killed step's lock file
// stayed on the floppy and in the Undo folder. The front end's start now settles the folders an
// export or a restore changes outside the job tree, where a step left something: it completes the
// export, says so, and the lock files go.
TEST_F(PartStepsTest, AnExportCutOffOnTheFloppyIsCompletedAndToldAtTheStart) {
    const std::string floppy = dir / "floppy/";
    const std::string undo = tree.ProgramDirectory() + "Undo";
    ASSERT_TRUE(MakeDirectories(floppy));
    ASSERT_TRUE(MakeDirectories(undo));
    Put(jobA, "KEYPLATE", PairOf("new"));
    Put(floppy, "KEYPLATE", PairOf("old"));
    {
        test::ScriptedUi ui;
        Start(ui);
        ExportSettings settings;
        settings.TargetFolder = floppy;
        ASSERT_TRUE(WriteExportSettings(suite, settings).Ok);
    }
    KilledInBetween("KEYPLATE", [&] {
        test::ScriptedUi ui;
        ui.AllowUnexpected();
        ui.Answer(MessageAnswer::Yes);  // KEYPLATE already exists
        (void)ExportFile(ui, "PUNCH1", jobA, "KEYPLATE", floppy, "KEYPLATE", DrawingFiles, false, false, "prg");
    });
    ASSERT_NE(In(floppy, "KEYPLATE"), PairOf("old")) << "nothing was replaced";
    ASSERT_NE(In(floppy, "KEYPLATE"), PairOf("new")) << "the export was not cut in two";
    // A step on the Undo folder killed while it held it.
    {
        test::ForkedChild holder([&] {
            FolderLock lock;
            if (lock.TryTake({undo}, "Tarnivex32: Restore Drawing") != FolderLock::Outcome::Taken) return 1;
            ::kill(::getpid(), SIGKILL);
            return 0;
        });
        ASSERT_EQ(holder.Wait(), (ProcessEnd{0, SIGKILL}));
    }
    ASSERT_TRUE(PathExists(JoinPath(undo, kFolderLockName)));

    test::ScriptedUi ui;
    ui.Answer(MessageAnswer::Ok);  // what was put in place
    Start(ui);
    EXPECT_EQ(In(floppy, "KEYPLATE"), PairOf("new"));
    EXPECT_TRUE(Mentions(ui, floppy + "KEYPLATE.")) << "the start did not say what it put in place";
    for (const std::string& folder : {floppy, undo})
        for (const DirEntry& e : ListDirectory(folder)) EXPECT_FALSE(IsJournalFile(e.name)) << folder << e.name;
}

// A copy into another folder killed between its renames was settled neither by the start nor
// by a change of job folder; the user deleted the half part there, and the next copy into that
// folder made it again. The change of job folder now settles the folder and says so, and a part
// the user deleted stays deleted.
TEST_F(PartStepsTest, ACopyCutOffInAnotherFolderIsSettledWhenThatFolderBecomesTheJobFolder) {
    Put(jobA, "PLATE", PairOf("plate"));
    ASSERT_TRUE(ReplaceFile(jobA + "OTHER.drw", Drw("other")));
    {
        test::ScriptedUi ui;
        Start(ui);
    }
    KilledInBetween("PLATE", [&] {
        test::ScriptedUi ui;
        ui.AllowUnexpected();
        ui.Answer(MessageAnswer::Yes);
        File(suite, ui, FileAction::CopyTo, "PLATE", {}, "Job B");
    });
    test::ScriptedUi ui;
    Start(ui);
    ui.AllowUnexpected();
    DirectoryChoice change;
    change.Mode = kChangeDirectory;
    change.Selected = "Job B";
    (void)RunDirectoryChoice(suite, ui, change);
    ASSERT_EQ(suite.JobDirectory, jobB);
    EXPECT_EQ(In(jobB, "PLATE"), PairOf("plate"));
    EXPECT_TRUE(Mentions(ui, jobB + "PLATE.")) << "the change of job folder did not say what it put in place";

    // The user deletes PLATE there; a copy of another part into the folder leaves it deleted.
    ui.Answer(MessageAnswer::Yes);
    File(suite, ui, FileAction::Delete, "PLATE");
    ASSERT_EQ(In(jobB, "PLATE"), (Pair{"<none>", "<none>"}));
    ASSERT_TRUE(SaveSystemConfig(suite, "Tarnivex").Ok);
    ui.Answer(MessageAnswer::Yes);
    File(suite, ui, FileAction::CopyTo, "OTHER", {}, "Job B");
    EXPECT_TRUE(FileExists(jobB + "OTHER.drw"));
    EXPECT_EQ(In(jobB, "PLATE"), (Pair{"<none>", "<none>"}));
}

// A move into another folder killed between its renames: the start left PLATE in the job folder;
// the user made its program; an unrelated copy into the other folder then deleted PLATE's
// drawing and preview from the job folder. The start now settles the move whole and says so,
// and what the user makes of PLATE afterwards is never touched by a later step.
TEST_F(PartStepsTest, AMoveCutOffIsSettledWholeAtTheStartAndLaterStepsLeaveTheUsersPartAlone) {
    Put(jobA, "PLATE", PairOf("plate"));
    ASSERT_TRUE(ReplaceFile(jobA + "OTHER.drw", Drw("other")));
    {
        test::ScriptedUi ui;
        Start(ui);
    }
    KilledInBetween("PLATE", [&] {
        test::ScriptedUi ui;
        ui.AllowUnexpected();
        ui.Answer(MessageAnswer::Yes);
        File(suite, ui, FileAction::Move, "PLATE", {}, "Job B");
    });
    test::ScriptedUi ui;
    ui.AllowUnexpected();
    Start(ui);
    EXPECT_EQ(In(jobB, "PLATE"), PairOf("plate"));
    EXPECT_EQ(In(jobA, "PLATE"), (Pair{"<none>", "<none>"}));
    EXPECT_TRUE(Mentions(ui, "PLATE.")) << "the start did not say what it put in place";

    // The user draws PLATE anew in the job folder and makes its program.
    Put(jobA, "PLATE", PairOf("drawn again"));
    ASSERT_TRUE(ReplaceFile(jobA + "PLATE.prg", "program"));
    ui.Answer(MessageAnswer::Yes);
    File(suite, ui, FileAction::CopyTo, "OTHER", {}, "Job B");
    EXPECT_TRUE(FileExists(jobB + "OTHER.drw"));
    EXPECT_EQ(In(jobA, "PLATE"), PairOf("drawn again"));
    EXPECT_EQ(ReadFileBytes(jobA + "PLATE.prg").value_or("<none>"), "program");
}

// The step's note of a folder: a name with "~" or "journal" in it.
std::vector<std::string> NotesIn(const std::string& folder) {
    std::vector<std::string> notes;
    for (const DirEntry& e : ListDirectory(folder))
        if (!e.isDirectory && (e.name.find('~') != std::string::npos || e.name.find("journal") != std::string::npos) &&
            e.name.find(".lck") == std::string::npos)
            notes.push_back(folder + e.name);
    return notes;
}

// Cut, emptied or zeroed after a kill, the note of a Copy File As was deleted without a word and
// the new preview stayed beside the old drawing. A damaged note is now kept and never acted on:
// the start and every step on the folder name it, each file's state and what to do, and offer
// to do it; the files stay as they are, and once the user lets the note go the steps go on.
TEST_F(PartStepsTest, ADamagedNoteIsKeptNamedAndClearedOnlyWhenTheUserSaysSo) {
    for (const test::DamagedVariant& damage : test::AllDamage()) {
        if (damage.Kind == test::Damage::Folder || damage.Kind == test::Damage::Repeated) continue;
        SCOPED_TRACE(damage.Name);
        std::filesystem::remove_all(jobA);
        ASSERT_TRUE(MakeDirectories(jobA));
        Put(jobA, "PLATE", PairOf("new"));
        Put(jobA, "KEYPLATE", PairOf("old"));
        {
            test::ScriptedUi ui;
            Start(ui);
        }
        KilledInBetween("KEYPLATE", [&] {
            test::ScriptedUi ui;
            ui.AllowUnexpected();
            ui.Answer(MessageAnswer::Yes);  // the question
            ui.Answer(MessageAnswer::Yes);  // KEYPLATE already exists
            File(suite, ui, FileAction::CopyAs, "PLATE", "KEYPLATE");
        });
        const Pair half = In(jobA, "KEYPLATE");
        ASSERT_NE(half, PairOf("old"));
        ASSERT_NE(half, PairOf("new"));
        const std::vector<std::string> notes = NotesIn(jobA);
        ASSERT_EQ(notes.size(), 1u);
        const std::string note = notes.front();
        ASSERT_TRUE(test::PutDamaged(note, damage.Kind, ReadFileBytes(note).value_or("")));
        // Cut at half, what is left of the note and the part's old contents kept beside its
        // files still tell every file: the box offers them back first.
        const bool offered = CanPutOldBack(SettleNote(note));
        if (damage.Kind == test::Damage::CutAtHalf) {
            EXPECT_TRUE(offered) << SettlementText(SettleNote(note));
        }
        // The note as a list shows it.
        const std::string shown = PathAsListed(note);

        // The start names it and what to do; declined, everything stays.
        test::ScriptedUi ui;
        ui.Answer(offered ? MessageAnswer::Cancel : MessageAnswer::No);
        Start(ui);
        ASSERT_EQ(ui.Texts().size(), 1u);
        EXPECT_NE(ui.Texts()[0].find(shown), std::string::npos) << ui.Texts()[0];
        EXPECT_EQ(ui.messages[0].buttons, offered ? MessageButtons::YesNoCancel : MessageButtons::YesNo);
        EXPECT_EQ(In(jobA, "KEYPLATE"), half);
        EXPECT_TRUE(FileExists(note));
        // A step on the folder is stopped with the same: the user lets the note go.
        ui.Answer(MessageAnswer::Yes);                                    // the question
        ui.Answer(offered ? MessageAnswer::No : MessageAnswer::Yes);      // let the note go
        ui.Answer(MessageAnswer::Ok);                                     // nothing copied
        File(suite, ui, FileAction::CopyAs, "PLATE", "KEYPLATE");
        ASSERT_GE(ui.Texts().size(), 3u);
        EXPECT_NE(ui.Texts()[2].find(shown), std::string::npos) << ui.Texts()[2];
        EXPECT_FALSE(FileExists(note));
        EXPECT_EQ(In(jobA, "KEYPLATE"), half);
        // Then the steps go on.
        for (int i = 0; i < 2; ++i) ui.Answer(MessageAnswer::Yes);
        ui.Answer(MessageAnswer::Ok);
        File(suite, ui, FileAction::CopyAs, "PLATE", "KEYPLATE");
        EXPECT_EQ(In(jobA, "KEYPLATE"), PairOf("new"));
        EXPECT_EQ(ui.Texts().back(), "1 File Copied !");
    }
}

// A damaged drop list of the part steps blocked every Copy, Move, Rename and Restore in the job
// folder at every start with "is damaged", naming neither the file nor what to do.
TEST_F(PartStepsTest, ADamagedDropListOfAnOlderVersionIsNamedAndLetGoWhenTheUserSaysSo) {
    Put(jobA, "PLATE", PairOf("new"));
    ASSERT_TRUE(ReplaceFile(jobA + "~Part.drop.lst", std::string("TARNIVEX DROP 1\n42\n")));
    test::ScriptedUi ui;
    ui.AllowUnexpected();
    Start(ui);
    ui.Answer(MessageAnswer::Yes);  // the question
    ui.Answer(MessageAnswer::Yes);  // let the note go
    ui.Answer(MessageAnswer::Ok);
    const std::size_t before = ui.Texts().size();
    File(suite, ui, FileAction::CopyAs, "PLATE", "KEYPLATE");
    ASSERT_GT(ui.Texts().size(), before + 1);
    EXPECT_NE(ui.Texts()[before + 1].find(jobA + "~Part.drop.lst"), std::string::npos) << ui.Texts()[before + 1];
    EXPECT_FALSE(FileExists(jobA + "~Part.drop.lst"));
    ui.Answer(MessageAnswer::Yes);
    ui.Answer(MessageAnswer::Ok);
    File(suite, ui, FileAction::CopyAs, "PLATE", "KEYPLATE");
    EXPECT_EQ(In(jobA, "KEYPLATE"), PairOf("new"));
    EXPECT_EQ(ui.Texts().back(), "1 File Copied !");
}

// Copy File As and a reverse import of the same part at once left one's drawing with the
// other's preview, both saying done. The import now waits for the copy's turn on the folder and
// comes after it whole.
TEST_F(PartStepsTest, CopyFileAsAndAnImportOfThePartAtOnceTakeTurns) {
    Put(jobA, "PLATE", PairOf("copy"));
    Put(jobA, "KEYPLATE", PairOf("old"));
    Put(src, "KEYPLATE", PairOf("import"));
    {
        test::ScriptedUi ui;
        Start(ui);
    }
    killPart = "KEYPLATE";
    test::ForkedChild copy([&] {
        SetCommitObserver(&PauseAfterFirstRenameOfThePart);
        test::ScriptedUi ui;
        ui.AllowUnexpected();
        ui.Answer(MessageAnswer::Yes);
        return CopyProgramFiles(ui, "PUNCH1", jobA, "PLATE", jobA, "KEYPLATE", DrawingFiles) == 1 ? 0 : 1;
    });
    ASSERT_TRUE(copy.WaitPaused());
    test::ScriptedUi ui;
    ui.AllowUnexpected();
    bool resumed = false;
    ProcessEnd copyEnd;
    // The import waits for the copy: the copy may go on and end.
    ui.onWait = [&] {
        if (resumed) return;
        resumed = true;
        copy.Resume();
        copyEnd = copy.Wait();
    };
    ui.Answer(MessageAnswer::Yes);
    EXPECT_EQ(reverse::ImportJobFile(ui, src, jobA, "KEYPLATE.drw"), 1);
    EXPECT_TRUE(resumed) << "the import did not wait for the copy";
    if (!resumed) {
        copy.Resume();
        copyEnd = copy.Wait();
    }
    EXPECT_EQ(copyEnd, ProcessEnd{});
    EXPECT_EQ(In(jobA, "KEYPLATE"), PairOf("import"));
}

// Delete of a part went file by file: a kill between left the drawing without its preview,
// nothing said. It is one step now: killed anywhere, the next start leaves all of the part or
// none of it.
TEST_F(PartStepsTest, DeleteOfAPartIsOneStepThatAKillNeverCutsInTwo) {
    int killed = 0;
    for (int n = 1; n <= 2; ++n) {
        SCOPED_TRACE("killed at the rename or removal " + std::to_string(n));
        Put(jobA, "PLATE", PairOf("plate"));
        test::ScriptedUi first;
        Start(first);
        static int seen;
        static int dieAt;
        seen = 0;
        dieAt = n;
        test::ForkedChild child([&] {
            SetCommitObserver([](CommitPoint point, const std::string& target) {
                if ((point == CommitPoint::AfterRename || point == CommitPoint::BeforeRename) &&
                    BaseName(target).rfind("PLATE.", 0) == 0 && ++seen == dieAt)
                    ::kill(::getpid(), SIGKILL);
            });
            test::ScriptedUi ui;
            ui.AllowUnexpected();
            ui.Answer(MessageAnswer::Yes);
            File(suite, ui, FileAction::Delete, "PLATE");
            return 0;
        });
        if (child.Wait().Signal == SIGKILL) ++killed;
        test::ScriptedUi ui;
        ui.AllowUnexpected();
        Start(ui);
        const Pair now = In(jobA, "PLATE");
        EXPECT_TRUE(now == PairOf("plate") || now == (Pair{"<none>", "<none>"})) << now.drawing.size() << " " << now.preview;
    }
    EXPECT_GT(killed, 0) << "the delete passed no rename where a kill could cut it";
}

}  // namespace
}  // namespace tarnivex
