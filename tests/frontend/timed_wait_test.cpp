#include "frontend/serial/timed_wait.h"

#include <chrono>
#include <climits>
#include <cstdlib>
#include <functional>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "fixtures/scripted_ui.h"
#include "platform/clock.h"

namespace tarnivex {
namespace {

using Clock = std::chrono::steady_clock;

long ElapsedMs(Clock::time_point since) {
    return static_cast<long>(std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - since).count());
}

TEST(WaitWithTimerTest, IntervalIsClampedToTheTimersRange) {
    const std::pair<std::int32_t, int> cases[] = {
        {INT32_MIN, 0}, {-5, 0}, {0, 0}, {1, 1}, {250, 250}, {65535, 65535}, {70000, 65535}, {INT32_MAX, 65535}};
    for (const auto& [ms, interval] : cases) EXPECT_EQ(WaitInterval(ms), interval) << ms;
}

TEST(WaitWithTimerTest, NothingBelowOneMillisecond) {
    test::ScriptedUi ui;
    const auto start = Clock::now();
    WaitWithTimer(ui, 0);
    WaitWithTimer(ui, -20);
    EXPECT_EQ(ui.eventPasses, 0);
    EXPECT_LT(ElapsedMs(start), 50);
}

TEST(WaitWithTimerTest, EventsFlowDuringTheWait) {
    test::ScriptedUi ui;
    const auto start = Clock::now();
    WaitWithTimer(ui, 120);
    EXPECT_GE(ElapsedMs(start), 120);
    // Window events are served at least every 10 ms of the wait, however late the sleeps end.
    ASSERT_FALSE(ui.waits.empty());
    for (int step : ui.waits) {
        EXPECT_GE(step, 1);
        EXPECT_LE(step, 10);
    }
}

// A clock that moves only by the waits of the window's events, so the passes can be counted.
class EventClock : public TransferClock {
public:
    time_point now{};
    time_point Now() override { return now; }
};

TEST(WaitWithTimerTest, EventsAreServedEveryTenMillisecondsOfTheWait) {
    EventClock clock;
    test::ScriptedUi ui;
    // Each pass's wait moves the clock on by it instead of sleeping.
    ui.pause = [&](int milliseconds) { clock.now += std::chrono::milliseconds(milliseconds); };
    WaitWithTimer(ui, clock, 125);
    EXPECT_EQ(ui.waits, (std::vector<int>{10, 10, 10, 10, 10, 10, 10, 10, 10, 10, 10, 10, 5}));
    EXPECT_EQ(clock.now, EventClock::time_point{} + std::chrono::milliseconds(125));
}

TEST(WaitWithTimerTest, NestedWaitDoesNotCutTheOuterShort) {
    test::ScriptedUi ui;
    long inner = -1;
    // An event handler that starts its own wait while the outer one runs, as a serial
    // protocol's pause inside another; once.
    ui.onWait = [&] {
        ui.onWait = nullptr;
        const auto start = Clock::now();
        WaitWithTimer(ui, 200);
        inner = ElapsedMs(start);
    };
    const auto start = Clock::now();
    WaitWithTimer(ui, 500);
    const long outer = ElapsedMs(start);
    EXPECT_GE(inner, 200);
    EXPECT_GE(outer, 500);
    // The outer deadline was fixed when it started: the inner pause is not added to it.
    EXPECT_LT(outer, 680);
}

}  // namespace
}  // namespace tarnivex
