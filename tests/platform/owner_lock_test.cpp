#include "platform/owner_lock.h"

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <string>

#include "fixtures/forked_child.h"
#include "fixtures/temp_dir.h"
#include "platform/files.h"
#include "platform/process.h"

namespace tarnivex {
namespace {

using test::ForkedChild;
using test::TempDir;

// A child that takes the lock, says so, and holds it until it is let go on.
int HoldUntilResumed(const std::string& path, const std::string& note) {
    OwnerLock lock;
    if (lock.TryLock(path, note) != OwnerLock::Outcome::Taken) return 2;
    ForkedChild::Pause();
    return 0;
}

TEST(OwnerLock, AnotherProcessHoldingItIsNamedAndKeepsItUntilItLetsGo) {
    TempDir dir;
    const std::string path = dir / "Job.lck";
    ForkedChild holder([&] { return HoldUntilResumed(path, "Punch One"); });
    ASSERT_TRUE(holder.WaitPaused());

    OwnerLock lock;
    EXPECT_EQ(lock.TryLock(path, "Combi One"), OwnerLock::Outcome::HeldByAnother);
    EXPECT_FALSE(lock.Locked());
    const auto owner = ReadLockOwner(path);
    ASSERT_TRUE(owner);
    EXPECT_EQ(owner->Process, holder.Pid());
    EXPECT_EQ(owner->Started, ProcessStartTime(holder.Pid()));
    EXPECT_EQ(owner->Note, "Punch One");
    // The holder is this process's child, not one that started it.
    EXPECT_FALSE(IsThisProcessOrAncestor(owner->Process, owner->Started));

    holder.Resume();
    EXPECT_EQ(holder.Wait(), ProcessEnd{});
    EXPECT_EQ(lock.TryLock(path, "Combi One"), OwnerLock::Outcome::Taken);
    const auto now = ReadLockOwner(path);
    ASSERT_TRUE(now);
    EXPECT_EQ(now->Process, static_cast<int>(::getpid()));
    EXPECT_EQ(now->Note, "Combi One");
    lock.Unlock();
    EXPECT_FALSE(PathExists(path)) << "a lock let go leaves no file";
    EXPECT_FALSE(ReadLockOwner(path));
}

// Nobody has to judge whether a holder still lives: the system takes the lock back from a killed
// one at once, and what its file still says names nobody.
TEST(OwnerLock, TheLockOfAKilledHolderIsFreeAndItsFileNamesNobody) {
    TempDir dir;
    const std::string path = dir / "Job.lck";
    ForkedChild holder([&] { return HoldUntilResumed(path, "Punch One"); });
    ASSERT_TRUE(holder.WaitPaused());
    ASSERT_EQ(::kill(holder.Pid(), SIGKILL), 0);
    EXPECT_EQ(holder.Wait(), (ProcessEnd{0, SIGKILL}));

    ASSERT_NE(dir.Read("Job.lck"), "") << "the killed holder's note is still in the file";
    EXPECT_FALSE(ReadLockOwner(path));
    OwnerLock lock;
    EXPECT_EQ(lock.TryLock(path, "Combi One"), OwnerLock::Outcome::Taken);
}

// A holder that has ended but that its parent has not reaped yet counts as ended: its number
// still answers the signal test, yet its file names nobody.
TEST(OwnerLock, AHolderThatEndedButIsNotReapedNamesNobody) {
    TempDir dir;
    const std::string path = dir / "Job.lck";
    ForkedChild holder([&] { return HoldUntilResumed(path, "Punch One"); });
    ASSERT_TRUE(holder.WaitPaused());
    ASSERT_TRUE(ProcessRuns(holder.Pid()));
    ASSERT_TRUE(ReadLockOwner(path));
    ASSERT_EQ(::kill(holder.Pid(), SIGKILL), 0);
    siginfo_t info{};
    ASSERT_EQ(::waitid(P_PID, static_cast<id_t>(holder.Pid()), &info, WEXITED | WNOWAIT), 0);
    ASSERT_EQ(::kill(holder.Pid(), 0), 0) << "not reaped yet";
    EXPECT_FALSE(ProcessRuns(holder.Pid()));
    EXPECT_FALSE(ReadLockOwner(path));
    EXPECT_EQ(holder.Wait(), (ProcessEnd{0, SIGKILL}));
    EXPECT_FALSE(ProcessRuns(holder.Pid()));
}

// The holder's programs (children, grandchildren) see that it is one that started them.
TEST(OwnerLock, AProcessStartedByTheHolderFindsItUpItsLineOfParents) {
    TempDir dir;
    const std::string path = dir / "Job.lck";
    OwnerLock lock;
    ASSERT_EQ(lock.TryLock(path, "Punch One"), OwnerLock::Outcome::Taken);
    ForkedChild grandchild([&] {
        ForkedChild inner([&] {
            OwnerLock mine;
            if (mine.TryLock(path, "x") != OwnerLock::Outcome::HeldByAnother) return 2;
            const auto owner = ReadLockOwner(path);
            if (!owner || owner->Note != "Punch One") return 3;
            return IsThisProcessOrAncestor(owner->Process, owner->Started) ? 0 : 4;
        });
        return inner.Wait().Status;
    });
    EXPECT_EQ(grandchild.Wait(), ProcessEnd{});
    // A start time that is not the holder's is another process that got its number.
    EXPECT_FALSE(IsThisProcessOrAncestor(static_cast<int>(::getpid()), ProcessStartTime(::getpid()) + 1));
    EXPECT_TRUE(IsThisProcessOrAncestor(static_cast<int>(::getpid()), 0));
}

TEST(OwnerLock, AFolderThatCannotHoldTheFileIsAFailureNamingIt) {
    TempDir dir;
    const std::string path = dir / "missing/Job.lck";
    OwnerLock lock;
    EXPECT_EQ(lock.TryLock(path, "Punch One"), OwnerLock::Outcome::Failed);
    EXPECT_EQ(lock.Failure().File, path);
    EXPECT_TRUE(lock.Failure().Absent());
}

// A holder whose folder went whole (a shape folder deleted as one step, its locks inside it) lets
// go of its lock without touching the name it took it by: a folder made again there may hold
// another program's lock by then, which stays that program's.
TEST(OwnerLock, LettingGoLeavesAnotherHoldersFileUnderTheSameName) {
    TempDir dir;
    const std::string folder = dir / "Hook";
    ASSERT_TRUE(MakeDirectory(folder));
    OwnerLock mine;
    ASSERT_EQ(mine.TryLock(folder + "/~Folder.lck", "Tarnishp: Delete Shape"), OwnerLock::Outcome::Taken);
    ASSERT_EQ(::rename(folder.c_str(), (dir / "gone").c_str()), 0);
    ASSERT_TRUE(MakeDirectory(folder));
    ForkedChild other([&] { return HoldUntilResumed(folder + "/~Folder.lck", "Tarnishp: Copy Shape"); });
    ASSERT_TRUE(other.WaitPaused());
    mine.Unlock();
    EXPECT_TRUE(FileExists(folder + "/~Folder.lck"));
    OwnerLock third;
    EXPECT_EQ(third.TryLock(folder + "/~Folder.lck", "Tarnirvs: Import"), OwnerLock::Outcome::HeldByAnother)
        << "the other program still holds it";
    other.Resume();
    EXPECT_EQ(other.Wait(), ProcessEnd{});
}

}  // namespace
}  // namespace tarnivex
