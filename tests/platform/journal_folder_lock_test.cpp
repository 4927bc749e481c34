// One step at a time in a folder: between programs, and between the threads of one program.
#include <gtest/gtest.h>
#include <unistd.h>

#include <atomic>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "fixtures/forked_child.h"
#include "fixtures/scripted_ui.h"
#include "fixtures/temp_dir.h"
#include "journal_test_support.h"
#include "platform/files.h"
#include "platform/process.h"
#include "platform/step_journal.h"
#include "platform/wait_window.h"

namespace tarnivex {
namespace {

using test::ForkedChild;
using test::Put;
using test::TempDir;

// ---- One step at a time in a folder ----

// The waiting window of a user's program: its captions, and Cancel pressed by the test.
class WaitingUi : public test::ScriptedUi, public WaitWindow {
public:
    void ShowWaiting(const std::string& caption) override {
        captions.push_back(caption);
        waiting = true;
    }
    bool WaitCancelled() override { return cancel; }
    void HideWaiting() override { waiting = false; }
    bool waiting = false;
    bool cancel = false;
};

// Another program holds the folder: the lock is not taken, and who holds it is said.
int HoldFolder(const std::string& folder, const std::string& holder) {
    FolderLock lock;
    if (lock.TryTake({folder}, holder) != FolderLock::Outcome::Taken) return 2;
    ForkedChild::Pause();
    return 0;
}

TEST(FolderLock, AHeldFolderNamesItsHolderAndTheWaitCanBeGivenUp) {
    TempDir dir;
    ASSERT_TRUE(MakeDirectory(dir / "Job"));
    ForkedChild other([&] { return HoldFolder(dir / "Job", "Tarnirvs: Import KEYPLATE"); });
    ASSERT_TRUE(other.WaitPaused());
    {
        FolderLock lock;
        EXPECT_EQ(lock.TryTake({dir / "Job", dir / "Other"}, "Tarnivex32: Copy"), FolderLock::Outcome::HeldByAnother);
        ASSERT_TRUE(lock.Holder());
        EXPECT_EQ(lock.Holder()->Process, other.Pid());
        EXPECT_EQ(lock.Holder()->Note, "Tarnirvs: Import KEYPLATE");
        EXPECT_EQ(lock.HeldFolder(), dir / "Job");
        EXPECT_FALSE(HoldsFolderLock(dir / "Other")) << "all or none";
    }
    const std::string caption =
        "Waiting For Tarnirvs: Import KEYPLATE (process " + std::to_string(other.Pid()) + ") To Finish In " + dir / "Job";
    {
        // A user's program waits in its window, and gives up with Cancel.
        WaitingUi user;
        user.longestPause = 0;
        int waits = 0;
        user.beforeWait = [&] {
            if (++waits == 8) user.cancel = true;
        };
        FolderLock lock;
        EXPECT_EQ(lock.Take({dir / "Job"}, "Tarnivex32: Copy", user), FolderLock::Outcome::GaveUp);
        EXPECT_EQ(user.captions, std::vector<std::string>{caption});
        EXPECT_FALSE(user.waiting);
        EXPECT_FALSE(lock.Held());
    }
    {
        // Without a window, a question whose default gives up; Retry looks again.
        test::ScriptedUi unattended;
        unattended.longestPause = 0;
        unattended.Answer(MessageAnswer::Retry);
        unattended.Answer(MessageAnswer::Cancel);
        FolderLock lock;
        EXPECT_EQ(lock.Take({dir / "Job"}, "Kalvonis", unattended), FolderLock::Outcome::GaveUp);
        ASSERT_EQ(unattended.messages.size(), 2u);
        EXPECT_EQ(unattended.messages[0].text, caption + " ?\n\nRetry When It Has Finished ?");
        EXPECT_EQ(unattended.messages[0].defaultButton, MessageAnswer::Cancel);
    }
    {
        // The holder finishes while this one waits: the lock is taken.
        WaitingUi user;
        user.longestPause = 0;
        int waits = 0;
        user.beforeWait = [&] {
            if (++waits == 7) {
                other.Resume();
                EXPECT_EQ(other.Wait(), ProcessEnd{});
            }
        };
        FolderLock lock;
        EXPECT_EQ(lock.Take({dir / "Job"}, "Tarnivex32: Copy", user), FolderLock::Outcome::Taken);
        EXPECT_TRUE(HoldsFolderLock(dir / "Job"));
        const auto owner = ReadLockOwner(dir / ("Job/" + std::string(kFolderLockName)));
        ASSERT_TRUE(owner);
        EXPECT_EQ(owner->Note, "Tarnivex32: Copy");
        EXPECT_FALSE(user.waiting);
        // Taken again in this process, it is held once and let go with the last, in whatever
        // order they let go.
        auto again = std::make_unique<FolderLock>();
        EXPECT_EQ(again->TryTake({dir / "Job"}, "nested"), FolderLock::Outcome::Taken);
        again->Release();
        EXPECT_TRUE(HoldsFolderLock(dir / "Job"));
        again = std::make_unique<FolderLock>();
        EXPECT_EQ(again->TryTake({dir / "Job"}, "nested"), FolderLock::Outcome::Taken);
        lock.Release();
        EXPECT_TRUE(HoldsFolderLock(dir / "Job"));
        const auto still = ReadLockOwner(dir / ("Job/" + std::string(kFolderLockName)));
        ASSERT_TRUE(still) << "the lock stays while one holder is left";
        EXPECT_EQ(still->Process, static_cast<int>(::getpid()));
    }
    EXPECT_FALSE(HoldsFolderLock(dir / "Job"));
    EXPECT_FALSE(PathExists(dir / ("Job/" + std::string(kFolderLockName))));
}

// A holder that is killed leaves no lock, even before it is reaped.
TEST(FolderLock, AKilledHolderLeavesNone) {
    TempDir dir;
    ForkedChild other([&] { return HoldFolder(dir.Path(), "Tarnitol"); });
    ASSERT_TRUE(other.WaitPaused());
    ASSERT_EQ(::kill(other.Pid(), SIGKILL), 0);
    siginfo_t info{};
    ASSERT_EQ(::waitid(P_PID, static_cast<id_t>(other.Pid()), &info, WEXITED | WNOWAIT), 0);
    FolderLock lock;
    EXPECT_EQ(lock.TryTake({dir.Path()}, "Tarnivex32"), FolderLock::Outcome::Taken);
    EXPECT_EQ(other.Wait(), (ProcessEnd{0, SIGKILL}));
}


// ---- One step at a time between the threads of one program ----

// A point where one thread waits until another lets it on.
class Gate {
public:
    void Open() {
        {
            const std::lock_guard<std::mutex> guard(mutex_);
            open_ = true;
        }
        opened_.notify_all();
    }
    void Wait() {
        std::unique_lock<std::mutex> lock(mutex_);
        opened_.wait(lock, [this] { return open_; });
    }

private:
    std::mutex mutex_;
    std::condition_variable opened_;
    bool open_ = false;
};

// The front end files what the line brings on a thread of its own while its windows make their
// steps: a window's step meets the folder the filer holds, through whatever spelling, as held by
// another, named, and waits for it in its window; the filer's own thread takes it again at
// once, held once. The lock's file stays while a holder is left and names the one that holds.
TEST(FolderLock, AnotherThreadOfTheProgramWaitsAsAnotherProgramWould) {
    TempDir dir;
    ASSERT_TRUE(MakeDirectory(dir / "Jobs"));
    ASSERT_TRUE(MakeDirectory(dir / "Second"));
    ASSERT_EQ(::symlink(dir.Path().c_str(), (dir / "Second/Root").c_str()), 0);
    const std::string second = dir / "Second/Root/Jobs";
    const std::string lockFile = dir / ("Jobs/" + std::string(kFolderLockName));
    const std::string filing = "Tarnivex32 Background Receive: Store Received Program PLATE";

    auto filer = std::make_unique<FolderLock>();
    ASSERT_EQ(filer->TryTake({dir / "Jobs"}, filing), FolderLock::Outcome::Taken);
    {
        FolderLock again;  // the filer's own thread, through the other spelling
        EXPECT_EQ(again.TryTake({second}, "Tarnivex32: Add To The Receive Log"), FolderLock::Outcome::Taken);
    }
    EXPECT_TRUE(HoldsFolderLock(second)) << "held while one holder is left";

    Gate shown, letGo, taken, done;
    std::vector<std::string> captions;
    FolderLock::Outcome first = FolderLock::Outcome::Failed, waited = FolderLock::Outcome::Failed;
    std::optional<LockOwner> named;
    bool heldBefore = true, heldAfter = false;
    std::thread window([&] {
        {
            FolderLock lock;
            first = lock.TryTake({second, dir / "Other"}, "Tarnivex32: Delete PLATE");
            named = lock.Holder();
            heldBefore = HoldsFolderLock(dir / "Jobs");
        }
        WaitingUi user;
        user.longestPause = 0;
        bool told = false;
        user.beforeWait = [&] {
            // The filer lets go once the window says what it waits for.
            if (!user.waiting || told) return;
            told = true;
            shown.Open();
            letGo.Wait();
        };
        FolderLock lock;
        waited = lock.Take({second}, "Tarnivex32: Delete PLATE", user);
        heldAfter = HoldsFolderLock(dir / "Jobs");
        captions = user.captions;
        if (!told) shown.Open();
        taken.Open();
        done.Wait();
    });
    shown.Wait();
    const auto whileWaiting = ReadLockOwner(lockFile);
    filer.reset();
    letGo.Open();
    taken.Wait();
    // Now the window's step holds it: the filer's thread finds it held by another.
    FolderLock refused;
    EXPECT_EQ(refused.TryTake({dir / "Jobs"}, filing), FolderLock::Outcome::HeldByAnother);
    EXPECT_FALSE(HoldsFolderLock(dir / "Jobs"));
    const auto afterwards = ReadLockOwner(lockFile);
    done.Open();
    window.join();

    EXPECT_EQ(first, FolderLock::Outcome::HeldByAnother) << "another thread never takes it at once";
    ASSERT_TRUE(named);
    EXPECT_EQ(named->Process, static_cast<int>(::getpid()));
    EXPECT_EQ(named->Note, filing);
    EXPECT_FALSE(heldBefore);
    EXPECT_EQ(waited, FolderLock::Outcome::Taken);
    EXPECT_TRUE(heldAfter);
    ASSERT_FALSE(captions.empty());
    EXPECT_EQ(captions.front().rfind("Waiting For " + filing + " (process " + std::to_string(::getpid()) + ") To Finish In ", 0), 0u)
        << captions.front();
    ASSERT_TRUE(whileWaiting);
    EXPECT_EQ(whileWaiting->Note, filing);
    ASSERT_TRUE(afterwards);
    EXPECT_EQ(afterwards->Note, "Tarnivex32: Delete PLATE") << "the file names the thread that holds it";
    EXPECT_EQ(refused.Holder() ? refused.Holder()->Note : std::string("<none>"), "Tarnivex32: Delete PLATE");
    EXPECT_FALSE(PathExists(lockFile));
}

// Two threads taking the same folders in either order take turns and never wait on each other
// for ever: each takes all or none, and waits with nothing held.
TEST(FolderLock, TwoThreadsTakingFoldersInEitherOrderTakeTurns) {
    TempDir dir;
    ASSERT_TRUE(MakeDirectory(dir / "A"));
    ASSERT_TRUE(MakeDirectory(dir / "B"));
    std::atomic<int> inside{0};
    std::atomic<int> together{0};
    std::atomic<int> notTaken{0};
    Gate firstHeld, firstChecked;
    const auto steps = [&](const std::vector<std::string>& folders, const std::string& who, bool first) {
        WaitingUi user;
        user.pause = [](int) { std::this_thread::yield(); };
        for (int round = 0; round < 300; ++round) {
            FolderLock lock;
            if (lock.Take(folders, who, user) != FolderLock::Outcome::Taken) {
                ++notTaken;
                continue;
            }
            if (inside.fetch_add(1) != 0) ++together;
            if (round == 0 && first) {
                firstHeld.Open();
                firstChecked.Wait();
            }
            std::this_thread::yield();
            inside.fetch_sub(1);
        }
    };
    std::thread one([&] { steps({dir / "A", dir / "B"}, "Tarnivex32: Move PLATE", true); });
    firstHeld.Wait();
    {
        // Held by the other thread: neither of the two is taken, in this order either.
        FolderLock lock;
        EXPECT_EQ(lock.TryTake({dir / "B", dir / "A"}, "Tarnivex32 Background Receive: Store"), FolderLock::Outcome::HeldByAnother);
        EXPECT_FALSE(HoldsFolderLock(dir / "A"));
        EXPECT_FALSE(HoldsFolderLock(dir / "B"));
    }
    firstChecked.Open();
    std::thread two([&] { steps({dir / "B/", dir / "A"}, "Tarnivex32 Background Receive: Store", false); });
    one.join();
    two.join();
    EXPECT_EQ(together.load(), 0) << "two threads held the folders at once";
    EXPECT_EQ(notTaken.load(), 0);
    EXPECT_FALSE(PathExists(dir / ("A/" + std::string(kFolderLockName))));
    EXPECT_FALSE(PathExists(dir / ("B/" + std::string(kFolderLockName))));
}

}  // namespace
}  // namespace tarnivex
