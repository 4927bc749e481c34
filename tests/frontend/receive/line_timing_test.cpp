// The Westinghouse receive's block pause against a control that records when each byte arrives:
// the acknowledgement's pause starts once the block's last echo has left the line. This times a
// real line.
#include <chrono>
#include <functional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "fixtures/event_wait.h"
#include "fixtures/line_clock.h"
#include "frontend/receive/receive_westinghouse.h"
#include "receive_fixture.h"

namespace tarnivex {
namespace {

using test::ControlScript;
using test::LineClock;
using test::WestinghouseScript;

constexpr int kPauseMs = 400;

TEST(ReceiveLineTimingTest, TheBlockPauseFollowsTheLastEchoOnTheLine) {
    test::ReceiveFixture f;
    f.UseSettings({{8, "Block Delay : " + std::to_string(kPauseMs)}}, true);
    LineClock clock(f.line);
    ReceiveSession session(f.port, f.view, clock);
    LoadReceiveSettings(session, f.suite);
    WestinghouseScript script(false);
    script.Transfer(std::string(2 * 256, 'N'), 'N');
    ControlScript control(f.sim, script.Steps());
    WestinghouseReceive receiver(session, f.ui);
    const Status status = f.Run([&] { return receiver.ReceiveWestinghouseProgram("PART7", "unused"); },
                                [&] { control.Start(); });
    EXPECT_TRUE(status.Ok);
    ASSERT_TRUE(control.WaitFinished(test::kEventWaitMs)) << control.Mismatch();
    EXPECT_EQ(clock.heldAtPause, (std::vector<int>{0, 0}));
    // Each block: "^W", the nine characters echoed, the CR reply, 256 echoes, the pause, the
    // acknowledgement. The echoes before the pause arrived apart from the acknowledgement after
    // it (a control starved of the processor reads late, so the gap may fall short of the pause
    // by that much; echoes held back by the pause arrive with the acknowledgement).
    const std::string wire = f.sim.Received();
    const std::string opened = "^W000000001\r\r\n";
    for (std::size_t block = wire.find(opened); block != std::string::npos; block = wire.find(opened, block + 1)) {
        const std::size_t last = block + opened.size() + 255;
        ASSERT_EQ(wire.substr(last, 4), "N\a\r\n");
        const auto gap = f.sim.ArrivalOf(last + 1) - f.sim.ArrivalOf(last);
        EXPECT_GE(gap, std::chrono::milliseconds(kPauseMs / 2))
            << std::chrono::duration_cast<std::chrono::milliseconds>(gap).count() << " ms";
    }
}

}  // namespace
}  // namespace tarnivex
