// The locks a step takes on the folders it reads and changes: a source whose disk takes no lock
// file (a full stick) is read without one, as a read-only one is; a folder the step changes, or a
// source another program holds, never is.
#include "common/part_steps.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <string>

#include "fixtures/file_size_limit.h"
#include "fixtures/forked_child.h"
#include "fixtures/scripted_ui.h"
#include "fixtures/temp_dir.h"
#include "platform/files.h"
#include "platform/step_journal.h"

namespace tarnivex {
namespace {

class HeldFoldersTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(MakeDirectories(stick));
        ASSERT_TRUE(MakeDirectories(job));
    }
    test::TempDir dir;
    test::ScriptedUi ui;
    const std::string stick = dir / "stick";
    const std::string job = dir / "job";
};

// The front end could not import from a full stick: the stick's lock file could not be written,
// and the import stopped naming the stick. The disk is full for every file here; the job's lock
// was taken before (taken again by its thread, it writes nothing).
TEST_F(HeldFoldersTest, ASourceWithNoRoomForALockFileIsReadWithoutOne) {
    FolderLock jobLock;
    ASSERT_EQ(jobLock.TryTake({job}, "the job's own step"), FolderLock::Outcome::Taken);
    {
        test::FileSizeLimit full(0);
        HeldFolders held;
        const PartStepEnd end = held.Take(ui, "Import PLATE From " + stick, {stick, job});
        EXPECT_TRUE(end) << end.Failure.Text();
        EXPECT_FALSE(HoldsFolderLock(stick));
        EXPECT_TRUE(HoldsFolderLock(job));
        EXPECT_FALSE(PathExists(JoinPath(stick, kFolderLockName)));
        held.Release();

        // A step that would change it is told why it is not held: the disk's own cause.
        HeldFolders changing;
        ASSERT_TRUE(changing.Take(ui, "Copy PLATE To " + stick, {stick, job}));
        const Status why = changing.UnlockedWhy(stick);
        EXPECT_EQ(why.File, stick) << why.Text();
        EXPECT_EQ(why.SystemError, EFBIG) << why.Text();
    }
    EXPECT_TRUE(ui.messages.empty());
    EXPECT_FALSE(PathExists(JoinPath(stick, kFolderLockName)));
}

// A source another program holds is a step under way there: waited for, never read beside it.
TEST_F(HeldFoldersTest, ASourceAnotherProgramHoldsIsWaitedFor) {
    test::ForkedChild other([&] {
        FolderLock lock;
        if (lock.TryTake({stick}, "Tarnivex32: Delete PLATE") != FolderLock::Outcome::Taken) return 1;
        test::ForkedChild::Pause();
        return 0;
    });
    ASSERT_TRUE(other.WaitPaused());
    bool resumed = false;
    ui.beforeWait = [&] {
        if (resumed) return;
        resumed = true;
        other.Resume();
        EXPECT_EQ(other.Wait(), ProcessEnd{});
    };
    HeldFolders held;
    const PartStepEnd end = held.Take(ui, "Import PLATE From " + stick, {stick, job});
    EXPECT_TRUE(end) << end.Failure.Text();
    EXPECT_TRUE(resumed) << "the source was read while another program held it";
    EXPECT_TRUE(HoldsFolderLock(stick));
}

}  // namespace
}  // namespace tarnivex
