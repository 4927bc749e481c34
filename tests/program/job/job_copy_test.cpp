#include "program/job/job_copy.h"

#include <gtest/gtest.h>

#include <csignal>
#include <cstdio>

#include "fixtures/forked_child.h"
#include "fixtures/scripted_ui.h"
#include "fixtures/temp_dir.h"
#include "platform/atomic_file.h"
#include "platform/files.h"
#include "platform/step_journal.h"
#include "platform/wait_window.h"
#include "program/job/work_files.h"

namespace tarnivex {
namespace {

using test::ForkedChild;
using test::TempDir;

bool Write(const std::string& path, const std::string& bytes) {
    AtomicFile file;
    return file.Open(path) && file.Write(bytes) && file.Commit();
}

std::string Read(const std::string& path) {
    auto bytes = ReadFileBytes(path);
    return bytes ? *bytes : "<missing>";
}

int HoldFolder(const std::string& folder, const std::string& holder) {
    FolderLock lock;
    if (lock.TryTake({folder}, holder) != FolderLock::Outcome::Taken) return 2;
    ForkedChild::Pause();
    return 0;
}

void KillBeforeTheDrawingIsReplaced(CommitPoint point, const std::string& target) {
    if (point == CommitPoint::BeforeRename && BaseName(target) == "PLATE.drw") std::raise(SIGKILL);
}

// A user's Ui with the waiting window: its captions are kept, and the test presses Cancel by
// setting `cancel`.
class WaitingUi : public test::ScriptedUi, public WaitWindow {
public:
    void ShowWaiting(const std::string& caption) override {
        waiting.push_back(caption);
        visible = true;
    }
    bool WaitCancelled() override { return cancel; }
    void HideWaiting() override { visible = false; }
    std::vector<std::string> waiting;
    bool visible = false;
    bool cancel = false;
};

// The generator's changes of a part's files (its sequence, its header values) never come
// between the files of another program's step on the part: they wait for it, go on only once
// what a cut-off step left is settled, and hold the folder while they write.
class ChangePartFilesTest : public ::testing::Test {
protected:
    ChangePartFilesTest() {
        EXPECT_TRUE(MakeDirectory(job));
        EXPECT_TRUE(Write(stem + ".drw", "old drawing"));
        EXPECT_TRUE(Write(stem + ".bmp", "old preview"));
    }
    // The change as the generator makes it: it writes the sequence, and notes what it saw.
    Status Change() {
        return ChangePartFiles(
            stem, "Tarniprg: Program Sequence Of PLATE",
            [&] {
                ++changes;
                heldWhileChanging = HoldsFolderLock(job);
                drawingSeen = Read(stem + ".drw");
                return Write(stem + ".seq", "sequence") ? Status::Success() : Status::Failure(stem + ".seq", "not written");
            },
            ui);
    }

    TempDir dir;
    const std::string job = dir / "Job";
    const std::string stem = job + "/PLATE";
    WaitingUi ui;
    int changes = 0;
    bool heldWhileChanging = false;
    std::string drawingSeen;
};

// Another program's step holds the folder: the change waits, naming it, and is made once the
// other is done; or the user cancels the wait, and nothing is changed.
TEST_F(ChangePartFilesTest, AFolderAnotherProgramHoldsIsWaitedForNamingItAndCancelChangesNothing) {
    ui.longestPause = 0;  // the other program decides, not the clock
    for (const bool cancel : {false, true}) {
        SCOPED_TRACE(cancel ? "the wait cancelled" : "waited for");
        ForkedChild other([&] { return HoldFolder(job, "Tarnivex32: Copy File As PLATE"); });
        ASSERT_TRUE(other.WaitPaused());
        ui.waiting.clear();
        ui.cancel = false;
        bool seenUnchanged = false;
        ui.beforeWait = [&] {
            if (!ui.visible) return;
            seenUnchanged = changes == 0 && !PathExists(stem + ".seq");
            if (cancel) ui.cancel = true;
            else if (other.Pid() > 0 && ui.waiting.size() == 1) {
                other.Resume();
                EXPECT_EQ(other.Wait(), ProcessEnd{});
                ui.waiting.push_back("resumed");
            }
        };
        const Status changed = Change();
        ui.beforeWait = nullptr;
        ASSERT_FALSE(ui.waiting.empty());
        EXPECT_EQ(ui.waiting.front(), "Waiting For Tarnivex32: Copy File As PLATE (process " + std::to_string(other.Pid()) +
                                          ") To Finish In " + job);
        EXPECT_TRUE(seenUnchanged);
        EXPECT_FALSE(ui.visible);
        EXPECT_TRUE(ui.messages.empty());
        if (cancel) {
            EXPECT_FALSE(changed);
            EXPECT_TRUE(WaitGivenUp(changed)) << changed.Text();
            EXPECT_EQ(changes, 0);
            EXPECT_FALSE(PathExists(stem + ".seq"));
            other.Resume();
            EXPECT_EQ(other.Wait(), ProcessEnd{});
        } else {
            // Made under the folder's lock, let go after.
            EXPECT_TRUE(changed) << changed.Text();
            EXPECT_EQ(changes, 1);
            EXPECT_TRUE(heldWhileChanging);
            EXPECT_FALSE(HoldsFolderLock(job));
            EXPECT_EQ(Read(stem + ".seq"), "sequence");
            ASSERT_TRUE(RemoveFile(stem + ".seq"));
            changes = 0;
        }
    }
}

TEST_F(ChangePartFilesTest, AStepCutOffOnThePartIsCompletedFirstAndOneThatCannotBeStopsTheChange) {
    const auto cutOff = [&] {
        ForkedChild killed([&] {
            SetCommitObserver(KillBeforeTheDrawingIsReplaced);
            FileStep step("Copy File As PLATE");
            step.Replace(stem + ".drw", "new drawing");
            step.Replace(stem + ".bmp", "new preview");
            return step.Commit() ? 0 : 1;
        });
        EXPECT_EQ(killed.Wait(), (ProcessEnd{0, SIGKILL}));
    };
    {
        SCOPED_TRACE("completed forward before the change");
        cutOff();
        ASSERT_EQ(Read(stem + ".drw"), "old drawing");
        EXPECT_TRUE(Change());
        EXPECT_EQ(drawingSeen, "new drawing");
        EXPECT_EQ(Read(stem + ".bmp"), "new preview");
        for (const DirEntry& e : ListDirectory(job)) EXPECT_FALSE(IsJournalFile(e.name)) << e.name;
    }
    {
        SCOPED_TRACE("the drawing changed since");
        ASSERT_TRUE(Write(stem + ".drw", "old drawing"));
        ASSERT_TRUE(Write(stem + ".bmp", "old preview"));
        ASSERT_TRUE(RemoveFile(stem + ".seq"));
        cutOff();
        ASSERT_TRUE(Write(stem + ".drw", "edited drawing"));
        changes = 0;
        const Status changed = Change();
        EXPECT_FALSE(changed);
        EXPECT_NE(changed.Cause.find("notes a step whose files have changed since"), std::string::npos) << changed.Cause;
        EXPECT_NE(changed.Cause.find(stem + ".drw : changed since the step"), std::string::npos) << changed.Cause;
        EXPECT_EQ(changes, 0);
        EXPECT_FALSE(PathExists(stem + ".seq"));
        EXPECT_EQ(Read(stem + ".drw"), "edited drawing");
        EXPECT_EQ(Read(stem + ".bmp"), "old preview");
    }
}

// The road's save beside the job's drawing (its sequence, its header values) goes there only
// while the job folder holds the drawing the road read: one moved, renamed or deleted since, or
// replaced by another drawing, gets nothing at its old name, and the failure says so.
TEST_F(ChangePartFilesTest, NothingIsSavedBesideADrawingGoneOrChangedSinceTheRoadReadIt) {
    const std::string read = dir / "Program.drw";
    const struct {
        const char* what;
        std::string drawing;  // the job folder's drawing then; "" gone
        std::string asRead;   // the road's copy of it as read; "" none
        bool saved;
        std::string told;     // the start of the failure's cause
    } cases[] = {
        {"the drawing as read", "old drawing", "old drawing", true, ""},
        {"no copy as read: the drawing is there", "old drawing", "", true, ""},
        {"gone", "", "old drawing", false, "Drawing \"PLATE\" Was Moved, Renamed Or Deleted While Its Program Was Being Made :\n" + stem + ".drw Is No Longer There."},
        {"gone, no copy as read", "", "", false, "Drawing \"PLATE\" Was Moved, Renamed Or Deleted"},
        {"another drawing in its place", "new drawing", "old drawing", false, "Drawing \"PLATE\" Was Changed While Its Program Was Being Made :\n" + stem + ".drw Is No Longer The Drawing"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        (void)RemoveFile(stem + ".seq");
        (void)RemoveFile(read);
        (void)RemoveFile(stem + ".drw");
        if (!c.drawing.empty()) {
            ASSERT_TRUE(Write(stem + ".drw", c.drawing));
        }
        if (!c.asRead.empty()) {
            ASSERT_TRUE(Write(read, c.asRead));
        }
        changes = 0;
        const Status changed = ChangePartFiles(
            stem, "Tarniprg: Program Sequence Of PLATE",
            [&] {
                ++changes;
                return Write(stem + ".seq", "sequence") ? Status::Success() : Status::Failure(stem + ".seq", "not written");
            },
            ui, read);
        EXPECT_EQ(bool(changed), c.saved) << changed.Text();
        EXPECT_EQ(changes, c.saved ? 1 : 0);
        EXPECT_EQ(PathExists(stem + ".seq"), c.saved);
        EXPECT_EQ(JobDrawingLost(changed), !c.saved);
        EXPECT_EQ(changed.Cause.rfind(c.told, 0), 0u) << changed.Cause;
        EXPECT_FALSE(HoldsFolderLock(job));
    }
}

// The job's program and report as a post replaces them together, held at `point` of `file`
// (killed there, or paused while the test looks).
class JobPairTest : public ::testing::Test {
protected:
    JobPairTest() {
        EXPECT_TRUE(MakeDirectory(job));
        EXPECT_TRUE(Write(stem + ".prg", "old program"));
        EXPECT_TRUE(Write(stem + ".rpt", "old report"));
    }
    static int Post(const std::string& stem) {
        AtomicFile program, report;
        if (!program.Open(stem + ".prg") || !program.Write("new program")) return 1;
        if (!report.Open(stem + ".rpt") || !report.Write("new report")) return 1;
        return AtomicFile::CommitTogether({&program, &report}, JobCopyJournal(stem)) ? 0 : 1;
    }

    TempDir dir;
    const std::string job = dir / "Job";
    const std::string stem = job + "/PLATE";
};

void PauseBeforeTheProgramIsReplaced(CommitPoint point, const std::string& target) {
    if (point == CommitPoint::BeforeRename && BaseName(target) == "PLATE.prg") ForkedChild::Pause();
}
void KillBeforeTheReportIsReplaced(CommitPoint point, const std::string& target) {
    if (point == CommitPoint::BeforeRename && BaseName(target) == "PLATE.rpt") std::raise(SIGKILL);
}

// A pair that another program is replacing right now: the road is told which program does it
// and what to do, never a process number alone.
TEST_F(JobPairTest, APairUnderWayNamesTheProgramReplacingItAndWhatToDo) {
    ForkedChild post([&] {
        SetCommitObserver(PauseBeforeTheProgramIsReplaced);
        return Post(stem);
    });
    ASSERT_TRUE(post.WaitPaused());
    JobSettlement found;
    const Status settled = SettleJobCopy(stem, &found);
    EXPECT_EQ(found.Stands.What, NoteSettlement::Outcome::UnderWay);
    EXPECT_EQ(settled.Cause, "The Program And Report Of Job \"PLATE\" Are Being Replaced By " + ProcessName(post.Pid()) +
                                 " (process " + std::to_string(post.Pid()) +
                                 "), Which Still Runs.\nTry Again When It Has Finished !");
    EXPECT_FALSE(ProcessName(post.Pid()).empty());
    post.Resume();
    EXPECT_EQ(post.Wait(), ProcessEnd{});
    EXPECT_TRUE(SettleJobCopy(stem));
    EXPECT_EQ(Read(stem + ".prg"), "new program");
}

// The new program was put in place, then edited there before the report followed: the program
// is told as what it is, changed since by another program or by hand and left as it is, not as
// "the new one is gone".
TEST_F(JobPairTest, AProgramEditedInPlaceAfterItsPostWasCutOffIsToldAsChangedAndLeft) {
    ForkedChild post([&] {
        SetCommitObserver(KillBeforeTheReportIsReplaced);
        return Post(stem);
    });
    ASSERT_EQ(post.Wait(), (ProcessEnd{0, SIGKILL}));
    ASSERT_EQ(Read(stem + ".prg"), "new program");
    std::FILE* f = std::fopen((stem + ".prg").c_str(), "r+b");
    ASSERT_TRUE(f);
    EXPECT_EQ(std::fwrite("edited", 1, 6, f), 6u);
    ASSERT_EQ(std::fclose(f), 0);
    const Status settled = SettleJobCopy(stem);
    ASSERT_FALSE(settled);
    EXPECT_NE(settled.Cause.find("\n" + stem + ".prg : changed since the post, by another program or by hand; left as it "
                                 "is\n"),
              std::string::npos)
        << settled.Cause;
    EXPECT_EQ(settled.Cause.find("the new one is gone"), std::string::npos) << settled.Cause;
    EXPECT_EQ(Read(stem + ".prg"), "editedogram");
}

}  // namespace
}  // namespace tarnivex
