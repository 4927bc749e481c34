/*
 * Checks that TakeRewriteTurn lets one process at a time rewrite a file, with forked children
 * playing the rival programs. A child takes the turn and stops in Pause, and the parent goes on
 * only after WaitPaused, so the turn is known to be held when the parent or a second child asks
 * for it. Resume lets the child end, and Wait compares its end with ProcessEnd{}, so the codes 2
 * and 3 returned by the children show up as failures. The wait observer is state shared by the
 * tests of one process, so the test that sets it also clears it.
 */
#include "platform/rewrite_turn.h"

#include <gtest/gtest.h>

#include <string>

#include "fixtures/forked_child.h"
#include "fixtures/scripted_ui.h"
#include "fixtures/temp_dir.h"
#include "platform/files.h"
#include "platform/process.h"
#include "platform/wait_window.h"

namespace tarnivex {
namespace {

using test::ForkedChild;
using test::TempDir;

TEST(RewriteTurn, AMissingFileIsMadeWithItsInitialContentOnlyWhenAskedAndNeverOverAnother) {
    TempDir dir;
    RewriteLock lock;
    // With no initial content given, a missing file gives no turn and the attempt leaves no file
    // behind.
    EXPECT_FALSE(TakeRewriteTurn(lock, dir / "List.lst"));
    EXPECT_FALSE(PathExists(dir / "List.lst"));

    EXPECT_TRUE(TakeRewriteTurn(lock, dir / "List.lst", "******\r\n"));
    EXPECT_EQ(dir.Read("List.lst"), "******\r\n");
    lock.Unlock();

    dir.Write("Kept.lst", "1, item\r\n******\r\n");
    // The name differs from the file on disk in case only and must find that file. Were it taken
    // for a missing one, the initial content would go into a third file and the count of 2 below
    // would be 3.
    EXPECT_TRUE(TakeRewriteTurn(lock, dir / "KEPT.LST", "******\r\n"));
    EXPECT_EQ(dir.Read("Kept.lst"), "1, item\r\n******\r\n");
    EXPECT_EQ(ListDirectory(dir.Path()).size(), 2u) << "nothing left beside the files";
}

// The seam is told only when the turn has to wait, and the turn comes once the holder lets go.
TEST(RewriteTurn, AWaitIsToldAndEndsWhenTheHolderLetsGo) {
    TempDir dir;
    dir.Write("List.lst", "******\r\n");
    // Being static, the counter can be used by the lambda without a capture. It outlives the test
    // body, so it is set to 0 again for a repeated run in the same process.
    static int waits = 0;
    waits = 0;
    SetRewriteWaitObserver([](const std::string&) { ++waits; });
    {
        // The inner block ends the lock's life before the first fork, so this process does not
        // stand in the holder's way.
        RewriteLock alone;
        EXPECT_TRUE(TakeRewriteTurn(alone, dir / "List.lst"));
    }
    EXPECT_EQ(waits, 0);

    ForkedChild holder([&] {
        RewriteLock held;
        if (!TakeRewriteTurn(held, dir / "List.lst")) return 2;
        ForkedChild::Pause();
        return 0;
    });
    ASSERT_TRUE(holder.WaitPaused());
    ForkedChild waiter([&] {
        // Set in the child after the fork, this replaces the observer in the child's memory alone.
        // The child pauses inside the observer, so WaitPaused succeeds for the waiter only if it
        // was told that it has to wait.
        SetRewriteWaitObserver([](const std::string&) { ForkedChild::Pause(); });
        RewriteLock turn;
        return TakeRewriteTurn(turn, dir / "List.lst") ? 0 : 3;
    });
    ASSERT_TRUE(waiter.WaitPaused()) << "the waiter was not told it waits";
    // The holder is resumed and has ended before the waiter leaves its observer, so the waiter
    // finds the turn free.
    holder.Resume();
    EXPECT_EQ(holder.Wait(), ProcessEnd{});
    waiter.Resume();
    EXPECT_EQ(waiter.Wait(), ProcessEnd{});
    SetRewriteWaitObserver(nullptr);
}

// A program with nobody to ask (a save of a procedure that has no window) waits for another's
// turn as long as its bound allows, then gives up without the turn, naming the holder; it never
// waits without end.
TEST(RewriteTurn, AWaitWithNobodyToAskGivesUpAfterItsBoundNamingTheHolder) {
    TempDir dir;
    dir.Write("List.lst", "******\r\n");
    ForkedChild holder([&] {
        RewriteLock held;
        if (!TakeRewriteTurn(held, dir / "List.lst")) return 2;
        ForkedChild::Pause();
        return 0;
    });
    ASSERT_TRUE(holder.WaitPaused());
    const TurnBound bound{0, 1, 3};
    RewriteLock turn;
    const RewriteTurnEnd end = TakeRewriteTurn(turn, dir / "List.lst", std::nullopt, bound);
    EXPECT_TRUE(end.GaveUp());
    // The result also reads as false, so a caller that tests nothing else still sees that it has
    // no turn.
    EXPECT_FALSE(end);
    EXPECT_EQ(end.Failure.File, dir / "List.lst");
    EXPECT_EQ(end.Failure.Cause, "is held by " + ProcessName(holder.Pid()) + " (process " + std::to_string(holder.Pid()) +
                                     "), which has not finished saving it: nothing has been changed; try again when it "
                                     "has finished");
    // The failed attempt leaves the turn where it was: the child is still named as its holder.
    ASSERT_TRUE(RewriteTurnHolder(dir / "List.lst"));
    EXPECT_EQ(RewriteTurnHolder(dir / "List.lst")->Process, holder.Pid()) << "given up, nothing is held";
    holder.Resume();
    EXPECT_EQ(holder.Wait(), ProcessEnd{});
    // The same bound does no harm once the holder has ended, as there is nothing left to wait for.
    EXPECT_EQ(TakeRewriteTurn(turn, dir / "List.lst", std::nullopt, bound).What, RewriteTurn::Taken);
}

// The waiting window of a user's program: its captions, and Cancel pressed by the test.
class WaitingUi : public test::ScriptedUi, public WaitWindow {
public:
    // Each call adds a caption, so a window shown again on every round of the wait would be seen
    // in the list.
    void ShowWaiting(const std::string& caption) override {
        captions.push_back(caption);
        waiting = true;
    }
    bool WaitCancelled() override { return cancel; }
    void HideWaiting() override { waiting = false; }
    bool waiting = false;
    bool cancel = false;
};

// A program waiting for another's turn says which program holds it, and the user can give up:
// the wait no longer goes on without a bound and without a word.
TEST(RewriteTurn, AWaitNamesTheProgramHoldingTheTurnAndCanBeGivenUp) {
    TempDir dir;
    dir.Write("List.lst", "******\r\n");
    ForkedChild holder([&] {
        RewriteLock held;
        if (!TakeRewriteTurn(held, dir / "List.lst")) return 2;
        ForkedChild::Pause();
        return 0;
    });
    ASSERT_TRUE(holder.WaitPaused());
    const auto named = RewriteTurnHolder(dir / "List.lst");
    ASSERT_TRUE(named);
    EXPECT_EQ(named->Process, holder.Pid());
    EXPECT_EQ(named->Program, ProcessName(holder.Pid()));
    EXPECT_FALSE(named->Program.empty());
    // The path is joined first, since / binds tighter than +, and the whole path ends the caption.
    const std::string caption = "Waiting For " + named->Program + " (process " + std::to_string(holder.Pid()) +
                                ") To Finish Saving " + dir / "List.lst";
    {
        WaitingUi user;
        user.longestPause = 0;
        int waits = 0;
        user.beforeWait = [&] {
            // Cancel is pressed in the eighth round of the wait, yet one caption is expected: the
            // window is shown once and stays up between rounds.
            if (++waits == 8) user.cancel = true;
        };
        RewriteLock turn;
        EXPECT_EQ(TakeRewriteTurn(turn, dir / "List.lst", user), RewriteTurn::GaveUp);
        EXPECT_EQ(user.captions, std::vector<std::string>{caption});
        EXPECT_FALSE(user.waiting);
    }
    {
        // This user interface is no WaitWindow, so the wait asks with a message instead, and the
        // scripted Cancel gives up after a single question.
        test::ScriptedUi unattended;
        unattended.longestPause = 0;
        unattended.Answer(MessageAnswer::Cancel);
        RewriteLock turn;
        EXPECT_EQ(TakeRewriteTurn(turn, dir / "List.lst", unattended), RewriteTurn::GaveUp);
        ASSERT_EQ(unattended.messages.size(), 1u);
        EXPECT_EQ(unattended.messages[0].text, caption + " ?\n\nRetry When It Has Finished ?");
        EXPECT_EQ(unattended.messages[0].defaultButton, MessageAnswer::Cancel);
    }
    {
        WaitingUi user;
        user.longestPause = 0;
        int waits = 0;
        user.beforeWait = [&] {
            // The holder ends inside the seventh round, and Wait returns only after that, so a
            // later try in the same call gets the turn.
            if (++waits == 7) {
                holder.Resume();
                EXPECT_EQ(holder.Wait(), ProcessEnd{});
            }
        };
        RewriteLock turn;
        EXPECT_EQ(TakeRewriteTurn(turn, dir / "List.lst", user), RewriteTurn::Taken);
        EXPECT_FALSE(user.waiting);
    }
    // The lock went with the block above, so nobody is named as holder any more.
    EXPECT_FALSE(RewriteTurnHolder(dir / "List.lst"));
    test::ScriptedUi alone;
    RewriteLock missing;
    EXPECT_EQ(TakeRewriteTurn(missing, dir / "None.lst", alone), RewriteTurn::NoFile);
}

}  // namespace
}  // namespace tarnivex
