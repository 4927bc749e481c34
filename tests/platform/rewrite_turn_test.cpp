#include "platform/rewrite_turn.h"

#include <gtest/gtest.h>

#include <string>

#include "fixtures/forked_child.h"
#include "fixtures/temp_dir.h"
#include "platform/files.h"

namespace tarnivex {
namespace {

using test::ForkedChild;
using test::TempDir;

TEST(RewriteTurn, AMissingFileIsMadeWithItsInitialContentOnlyWhenAskedAndNeverOverAnother) {
    TempDir dir;
    RewriteLock lock;
    EXPECT_FALSE(TakeRewriteTurn(lock, dir / "List.lst"));
    EXPECT_FALSE(PathExists(dir / "List.lst"));

    EXPECT_TRUE(TakeRewriteTurn(lock, dir / "List.lst", "******\r\n"));
    EXPECT_EQ(dir.Read("List.lst"), "******\r\n");
    lock.Unlock();

    dir.Write("Kept.lst", "1, item\r\n******\r\n");
    EXPECT_TRUE(TakeRewriteTurn(lock, dir / "KEPT.LST", "******\r\n"));
    EXPECT_EQ(dir.Read("Kept.lst"), "1, item\r\n******\r\n");
    EXPECT_EQ(ListDirectory(dir.Path()).size(), 2u) << "nothing left beside the files";
}

// The seam is told only when the turn has to wait, and the turn comes once the holder lets go.
TEST(RewriteTurn, AWaitIsToldAndEndsWhenTheHolderLetsGo) {
    TempDir dir;
    dir.Write("List.lst", "******\r\n");
    static int waits = 0;
    waits = 0;
    SetRewriteWaitObserver([](const std::string&) { ++waits; });
    {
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
        SetRewriteWaitObserver([](const std::string&) { ForkedChild::Pause(); });
        RewriteLock turn;
        return TakeRewriteTurn(turn, dir / "List.lst") ? 0 : 3;
    });
    ASSERT_TRUE(waiter.WaitPaused()) << "the waiter was not told it waits";
    holder.Resume();
    EXPECT_EQ(holder.Wait(), ProcessEnd{});
    waiter.Resume();
    EXPECT_EQ(waiter.Wait(), ProcessEnd{});
    SetRewriteWaitObserver(nullptr);
}

}  // namespace
}  // namespace tarnivex
