// A folder's lock among the users, process tables and disks it meets: a second user of a shared
// folder, a holder that the waiter's table of processes does not show, a full disk and a
// read-only one.
#include "platform/folder_lock.h"

#include <gtest/gtest.h>

#include <csignal>
#include <cstdio>
#include <sched.h>
#include <string>
#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

#include "fixtures/forked_child.h"
#include "fixtures/own_disk.h"
#include "fixtures/scripted_ui.h"
#include "fixtures/temp_dir.h"
#include "platform/atomic_file.h"
#include "platform/files.h"
#include "platform/note_settlement.h"
#include "platform/owner_lock.h"
#include "platform/process.h"
#include "platform/wait_window.h"

namespace tarnivex {
namespace {

using test::ForkedChild;
using test::TempDir;

// The waiting window of a user's program: its captions, and a hook at each of its turns.
class WaitingUi : public test::ScriptedUi, public WaitWindow {
public:
    void ShowWaiting(const std::string& caption) override {
        captions.push_back(caption);
        waiting = true;
    }
    bool WaitCancelled() override { return false; }
    void HideWaiting() override { waiting = false; }
    bool waiting = false;
};

// Holds the folder until the test lets it go on.
int HoldFolder(const std::string& folder, const std::string& holder) {
    FolderLock lock;
    if (lock.TryTake({folder}, holder) != FolderLock::Outcome::Taken) return 2;
    ForkedChild::Pause();
    return 0;
}

// A child's check: false, said on standard error, where `what` does not hold.
bool Check(bool holds, const std::string& what) {
    if (!holds) std::fprintf(stderr, "%s\n", what.c_str());
    return holds;
}

// A folder that root and the second user may both write.
std::string SharedFolder(const TempDir& dir, const std::string& name) {
    EXPECT_EQ(::chmod(dir.Path().c_str(), 0755), 0);
    EXPECT_TRUE(MakeDirectory(dir / name));
    EXPECT_EQ(::chmod((dir / name).c_str(), 0777), 0);
    return dir / name;
}

std::string LockFile(const std::string& folder) { return JoinPath(folder, kFolderLockName); }

// Another user of the folder meets the lock that the first holds, or that a killed first left:
// it waits, naming the holder, and takes the lock once the holder is gone, its file then naming
// the second user's program. Never "Permission denied".
TEST(FolderLockUsers, ASecondUserWaitsForTheFirstNamedAndTakesTheLockWhenItEndsOrIsKilled) {
    ASSERT_EQ(::geteuid(), 0u) << "switching to a second user needs root's rights, which the tests have";
    for (const bool killed : {false, true}) {
        SCOPED_TRACE(killed ? "the first killed" : "the first ending");
        TempDir dir;
        const std::string job = SharedFolder(dir, "Job");
        ForkedChild first([&] { return HoldFolder(job, "Tarnirvs: Import KEYPLATE"); });
        ASSERT_TRUE(first.WaitPaused());
        struct stat made {};
        ASSERT_EQ(::stat(LockFile(job).c_str(), &made), 0);
        EXPECT_EQ(made.st_mode & 0777, 0666u) << "made with the folder's permissions, whatever the umask";

        const std::string waitText = "Waiting For Tarnirvs: Import KEYPLATE (process " + std::to_string(first.Pid()) +
                                     ") To Finish In " + job;
        ForkedChild second([&] {
            if (!test::BecomeUser(test::kSecondUser, test::kSecondGroup)) return 10;
            WaitingUi user;
            user.longestPause = 0;
            bool told = false;
            user.beforeWait = [&] {
                if (user.waiting && !told) {
                    told = true;
                    ForkedChild::Pause();  // the test ends the first now
                }
            };
            FolderLock lock;
            const FolderLock::Outcome outcome = lock.Take({job}, "Tarnivex32: Copy File As", user);
            if (!Check(outcome == FolderLock::Outcome::Taken, "not taken: " + lock.Failure().Text())) return 11;
            if (!Check(user.captions == std::vector<std::string>{waitText},
                       "waited saying: " + (user.captions.empty() ? std::string("nothing") : user.captions.front())))
                return 12;
            const auto owner = ReadLockOwner(LockFile(job));
            if (!Check(owner && owner->Process == CurrentProcess() && owner->Note == "Tarnivex32: Copy File As",
                       "the lock's file does not name the second user's program"))
                return 13;
            return 0;
        });
        ASSERT_TRUE(second.WaitPaused()) << "the second user never waited";
        if (killed) {
            ASSERT_EQ(::kill(first.Pid(), SIGKILL), 0);
            EXPECT_EQ(first.Wait(), (ProcessEnd{0, SIGKILL}));
        } else {
            first.Resume();
            EXPECT_EQ(first.Wait(), ProcessEnd{});
        }
        second.Resume();
        EXPECT_EQ(second.Wait(), ProcessEnd{});
        EXPECT_FALSE(PathExists(LockFile(job))) << "the second user's lock let go leaves no file";
    }
}

// A lock file that another user left and this one may not write (made under a umask of 022, or
// by the version before): still locked, and made anew as this user's, naming its holder; while
// held by that user, waited for and named like any other.
TEST(FolderLockUsers, ALockFileAnotherUserLeftWhichThisUserMayNotWriteIsTakenOver) {
    ASSERT_EQ(::geteuid(), 0u) << "switching to a second user needs root's rights, which the tests have";
    TempDir dir;
    const std::string job = SharedFolder(dir, "Job");
    dir.Write("Job/" + std::string(kFolderLockName), "999999\n1\nTarnitol\n\n");
    ASSERT_EQ(::chmod(LockFile(job).c_str(), 0644), 0);

    ForkedChild second([&] {
        if (!test::BecomeUser(test::kSecondUser, test::kSecondGroup)) return 10;
        FolderLock lock;
        if (!Check(lock.TryTake({job}, "Tarnivex32: Delete") == FolderLock::Outcome::Taken, lock.Failure().Text()))
            return 11;
        struct stat now {};
        if (!Check(::stat(LockFile(job).c_str(), &now) == 0 && now.st_uid == test::kSecondUser, "not made anew")) return 12;
        const auto owner = ReadLockOwner(LockFile(job));
        if (!Check(owner && owner->Process == CurrentProcess(), "the file does not name its holder")) return 13;
        ForkedChild::Pause();
        return 0;
    });
    ASSERT_TRUE(second.WaitPaused());
    FolderLock lock;
    EXPECT_EQ(lock.TryTake({job}, "Tarnivex32: Copy"), FolderLock::Outcome::HeldByAnother);
    EXPECT_EQ(FolderWaitText(lock.Holder(), lock.HeldFolder()),
              "Waiting For Tarnivex32: Delete (process " + std::to_string(second.Pid()) + ") To Finish In " + job);
    second.Resume();
    EXPECT_EQ(second.Wait(), ProcessEnd{});
    EXPECT_EQ(lock.TryTake({job}, "Tarnivex32: Copy"), FolderLock::Outcome::Taken);
}

// A step of one user (whose umask lets nobody else read what it makes) killed between its
// renames in a shared folder: the next user of the folder reads its note and completes it.
TEST(FolderLockUsers, ANoteAnotherUserLeftIsSettledByThisOne) {
    ASSERT_EQ(::geteuid(), 0u) << "switching to a second user needs root's rights, which the tests have";
    TempDir dir;
    const std::string job = SharedFolder(dir, "Job");
    dir.Write("Job/PLATE.prg", "old program");
    dir.Write("Job/PLATE.rpt", "old report");
    ForkedChild first([&] {
        ::umask(077);
        SetCommitObserver([](CommitPoint point, const std::string& target) {
            if (point == CommitPoint::AfterRename && BaseName(target) == "PLATE.prg") std::raise(SIGKILL);
        });
        return ReplaceGroup(job + "/PLATE.", "~Jobcopy.jnl", {{"prg", "new program"}, {"rpt", "new report"}}) ? 0 : 1;
    });
    ASSERT_EQ(first.Wait(), (ProcessEnd{0, SIGKILL}));
    ForkedChild second([&] {
        if (!test::BecomeUser(test::kSecondUser, test::kSecondGroup)) return 10;
        const FolderSettlement settled = SettleFolder(job);
        if (!Check(settled.Notes.size() == 1, "notes found: " + std::to_string(settled.Notes.size()))) return 11;
        const NoteSettlement& note = settled.Notes.front();
        return Check(note.What == NoteSettlement::Outcome::Completed, SettlementText(note)) ? 0 : 12;
    });
    EXPECT_EQ(second.Wait(), ProcessEnd{});
    EXPECT_EQ(dir.Read("Job/PLATE.prg"), "new program");
    EXPECT_EQ(dir.Read("Job/PLATE.rpt"), "new report");
    EXPECT_EQ(ListDirectory(job).size(), 2u) << "the note and what it named are gone";
}

// A program in a process table of its own (a container, a sandbox) cannot see the holder's
// process: it names the holder as the lock's file says, never "Another Program".
TEST(FolderLock, AHolderInAnotherProcessTableIsNamedAsItsLockFileSays) {
    ASSERT_EQ(::geteuid(), 0u) << "a process table of its own needs root's rights, which the tests have";
    TempDir dir;
    ASSERT_TRUE(MakeDirectory(dir / "Job"));
    const std::string job = dir / "Job";
    ForkedChild holder([&] { return HoldFolder(job, "Tarnirvs: Import KEYPLATE"); });
    ASSERT_TRUE(holder.WaitPaused());
    const std::string expected =
        "Waiting For Tarnirvs: Import KEYPLATE (process " + std::to_string(holder.Pid()) + ") To Finish In " + job;
    ForkedChild elsewhere([&] {
        if (!Check(::unshare(CLONE_NEWPID | CLONE_NEWNS) == 0, "unshare")) return 10;
        // The first child of the new table is its process 1, with a /proc of that table only.
        ForkedChild inside([&] {
            if (!Check(::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) == 0 &&
                           ::mount("proc", "/proc", "proc", 0, nullptr) == 0,
                       "mount /proc"))
                return 20;
            if (!Check(!ProcessRuns(holder.Pid()), "the holder is seen")) return 21;
            FolderLock lock;
            if (!Check(lock.TryTake({job}, "Tarnivex32: Copy") == FolderLock::Outcome::HeldByAnother, "not held")) return 22;
            const std::string text = FolderWaitText(lock.Holder(), lock.HeldFolder());
            return Check(text == expected, "waits saying: " + text) ? 0 : 23;
        });
        return inside.Wait().Status;
    });
    EXPECT_EQ(elsewhere.Wait(), ProcessEnd{});
    holder.Resume();
    EXPECT_EQ(holder.Wait(), ProcessEnd{});
}

// A disk with no room left, or only a page: the lock is taken all the same, its file naming
// nobody so that it takes none of the room its holder is about to need, and a program that meets
// it names the holder from the system's table of locks.
TEST(FolderLock, OnAFullDiskTheLockIsTakenAndItsHolderNamed) {
    ASSERT_EQ(::geteuid(), 0u) << "mounting a small disk needs root's rights, which the tests have";
    for (const std::size_t left : {std::size_t{0}, std::size_t{4096}}) {
        SCOPED_TRACE(std::to_string(left) + " bytes left");
        TempDir dir;
        const std::string disk = dir / "Disk";
        ForkedChild full([&] {
            if (!test::OwnMountTable() || !test::MountMemoryDisk(disk, 64 * 1024) || !test::FillDisk(disk, left)) return 10;
            FolderLock lock;
            if (!Check(lock.TryTake({disk}, "Tarnivex32: Delete PLATE") == FolderLock::Outcome::Taken,
                       "not taken: " + lock.Failure().Text()))
                return 11;
            if (!Check(HoldsFolderLock(disk), "not held")) return 12;
            if (!Check(FileSize(LockFile(disk)) == 0, "the lock's file takes room")) return 15;
            const int self = CurrentProcess();
            ForkedChild other([&] {
                FolderLock mine;
                if (!Check(mine.TryTake({disk}, "Tarnivex32: Copy") == FolderLock::Outcome::HeldByAnother, "not held")) return 20;
                const std::string text = FolderWaitText(mine.Holder(), mine.HeldFolder());
                return Check(text == "Waiting For " + ProcessName(self) + " (process " + std::to_string(self) + ") To Finish In " + disk,
                             "waits saying: " + text)
                           ? 0
                           : 21;
            });
            if (other.Wait() != ProcessEnd{}) return 13;
            lock.Release();
            return Check(!PathExists(LockFile(disk)), "the lock's file is left") ? 0 : 14;
        });
        EXPECT_EQ(full.Wait(), ProcessEnd{});
    }
}

// A folder where no lock file can be made (a read-only disk) is not held, and says so apart from
// every other outcome: the others of the step are held, and nothing is left on that disk.
TEST(FolderLock, AFolderThatCannotTakeALockFileIsToldApartAndTheOthersAreHeld) {
    ASSERT_EQ(::geteuid(), 0u) << "mounting a small disk needs root's rights, which the tests have";
    TempDir dir;
    ASSERT_TRUE(MakeDirectory(dir / "Job"));
    const std::string disk = dir / "Stick";
    const std::string job = dir / "Job";
    ForkedChild child([&] {
        if (!test::OwnMountTable() || !test::MountMemoryDisk(disk, 64 * 1024) || !test::MakeReadOnly(disk)) return 10;
        FolderLock lock;
        const FolderLock::Outcome outcome = lock.TryTake({disk, job}, "Tarnirvs: Import KEYPLATE");
        if (!Check(outcome == FolderLock::Outcome::NoLockFile, "not told apart: " + lock.Failure().Text())) return 11;
        if (!Check(lock.Unlocked() == std::vector<std::string>{disk}, "the unlocked folder is not named")) return 12;
        if (!Check(lock.Failure().SystemError == EROFS && lock.Failure().File == disk, lock.Failure().Text())) return 13;
        if (!Check(HoldsFolderLock(job) && !HoldsFolderLock(disk), "the other folder is not held")) return 14;
        return Check(!PathExists(LockFile(disk)), "a lock file on the read-only disk") ? 0 : 15;
    });
    EXPECT_EQ(child.Wait(), ProcessEnd{});
}

}  // namespace
}  // namespace tarnivex
