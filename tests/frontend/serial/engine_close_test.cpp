// A close that comes between a window's posting of a job and the port's thread taking it up:
// the window waits for JobDone() (RunJob's loop ends on nothing else), so the job must end, failed.
#include <string>

#include <gtest/gtest.h>

#include "fixtures/sim_line.h"
#include "frontend/serial/port_engine.h"

namespace tarnivex {
namespace {

TEST(EngineCloseTest, AJobPostedJustBeforeTheCloseIsDone) {
    test::SimClock clock;
    test::SimLine line(clock);
    PortEngine engine(line, clock, nullptr, PortThreading::Stepped);
    SerialOptions options;
    options.lineSettings = "9600,E,7,2";
    FramerSettings framing;
    framing.EndMark = "%";
    framing.TimeOutMs = 1000;
    ASSERT_TRUE(engine.Open(1, "sim1", options, framing, ::testing::TempDir() + "engine_close_test.tmp"));
    std::string failure = "never ran";
    bool acted = false;
    engine.SetTurnHook([&] {
        if (acted) return;
        acted = true;
        // The window posts its send, then the front end ends before the port's thread turns.
        engine.Run([&](SerialLine& jobLine) { failure = jobLine.Failure(); }, false);
        engine.Close();
    });
    for (int i = 0; i < 10 && !(acted && engine.JobDone()); ++i) engine.Step(10);
    EXPECT_TRUE(acted);
    EXPECT_TRUE(engine.JobDone()) << "a window waiting for the job waits for good";
    EXPECT_EQ(failure, kClosedUnderTransfer) << "the job learns the port was closed under it";
}

}  // namespace
}  // namespace tarnivex
