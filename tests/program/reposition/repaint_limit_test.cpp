// The status window's repaints: at most one in each 50 ms, the refused ones owed, and a change of
// phase or frame shown at once.
#include <gtest/gtest.h>

#include <vector>

#include "program/reposition/reposition_status.h"

namespace tarnivex::test {
namespace {

TEST(RepaintLimiter, OneRepaintInEachFiftyMillisecondsAndAtOnceAfterAChange) {
    struct Ask {
        int ms;
        bool forceBefore;
        bool due;
        bool owed;
    };
    const std::vector<Ask> asks = {
        {0, false, true, false},     // the first
        {10, false, false, true},
        {49, false, false, true},
        {50, false, true, false},    // 50 after the last repaint
        {60, true, true, false},     // a new phase: at once
        {70, false, false, true},
        {109, false, false, true},
        {110, false, true, false},
        {400, false, true, false},
    };
    RepaintLimiter limiter;
    const auto t0 = RepaintLimiter::Clock::time_point{} + std::chrono::hours(1);
    for (const Ask& a : asks) {
        SCOPED_TRACE(a.ms);
        if (a.forceBefore) limiter.Force();
        EXPECT_EQ(limiter.Due(t0 + std::chrono::milliseconds(a.ms)), a.due);
        EXPECT_EQ(limiter.Owed(), a.owed);
    }
}

}  // namespace
}  // namespace tarnivex::test
