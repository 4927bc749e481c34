#include "program/job/job_copy.h"

#include <gtest/gtest.h>

#include <csignal>

#include "fixtures/forked_child.h"
#include "fixtures/temp_dir.h"
#include "platform/atomic_file.h"
#include "platform/files.h"
#include "platform/step_journal.h"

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

// The generator's changes of a part's files (its sequence, its header values) never come
// between the files of another program's step on the part: they wait for no lock, go on only
// once what a cut-off step left is settled, and hold the folder while they write.
class ChangePartFilesTest : public ::testing::Test {
protected:
    ChangePartFilesTest() {
        EXPECT_TRUE(MakeDirectory(job));
        EXPECT_TRUE(Write(stem + ".drw", "old drawing"));
        EXPECT_TRUE(Write(stem + ".bmp", "old preview"));
    }
    // The change as the generator makes it: it writes the sequence, and notes what it saw.
    Status Change() {
        return ChangePartFiles(stem, "Tarniprg: Program Sequence Of PLATE", [&] {
            ++changes;
            heldWhileChanging = HoldsFolderLock(job);
            drawingSeen = Read(stem + ".drw");
            return Write(stem + ".seq", "sequence") ? Status::Success() : Status::Failure(stem + ".seq", "not written");
        });
    }

    TempDir dir;
    const std::string job = dir / "Job";
    const std::string stem = job + "/PLATE";
    int changes = 0;
    bool heldWhileChanging = false;
    std::string drawingSeen;
};

TEST_F(ChangePartFilesTest, AFolderAnotherProgramHoldsIsNamedAndNothingIsChanged) {
    ForkedChild other([&] { return HoldFolder(job, "Tarnivex32: Copy File As PLATE"); });
    ASSERT_TRUE(other.WaitPaused());
    const Status changed = Change();
    EXPECT_FALSE(changed);
    EXPECT_EQ(changed.Cause, "Waiting For Tarnivex32: Copy File As PLATE (process " + std::to_string(other.Pid()) +
                                 ") To Finish In " + job + " : Try Again When It Has Finished");
    EXPECT_EQ(changes, 0);
    EXPECT_FALSE(PathExists(stem + ".seq"));
    other.Resume();
    EXPECT_EQ(other.Wait(), ProcessEnd{});

    // Once the other program is done, the change is made under the folder's lock, let go after.
    EXPECT_TRUE(Change()) << Change().Text();
    EXPECT_TRUE(heldWhileChanging);
    EXPECT_FALSE(HoldsFolderLock(job));
    EXPECT_EQ(Read(stem + ".seq"), "sequence");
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

}  // namespace
}  // namespace tarnivex
