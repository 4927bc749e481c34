// The simulated line itself, where a fault would make the engine's schedules prove nothing: time
// that jumps past what the control sends, bytes read twice or never, output that leaves while
// held, a close from inside an event that the line does not survive.
#include "fixtures/sim_line.h"

#include <chrono>
#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace tarnivex::test {
namespace {

using namespace std::chrono_literals;

SerialOptions Options(int handshake = 0) {
    SerialOptions o;
    o.lineSettings = "9600,N,8,1";  // 10 bits a byte: 1041666 ns
    o.handshake = handshake;
    o.receiveThreshold = 1;
    return o;
}

TEST(SimLineTest, PumpStopsAtWhatComesAndReportsItAtItsTime) {
    SimClock clock;
    SimLine line(clock);
    line.SendAt(30, "N1");
    line.SendAt(30, "X");
    line.SendAt(200, "%");
    line.MarkAt(250);
    ASSERT_TRUE(line.Open("sim", Options()));
    std::vector<std::pair<double, std::string>> seen;
    line.SetEventHandler([&](SerialEvent e) {
        if (e == SerialEvent::Receive) seen.emplace_back(clock.Ms(), line.ReadAll());
    });
    line.Pump(10);
    EXPECT_EQ(clock.Ms(), 10);
    EXPECT_TRUE(seen.empty());
    line.Pump(1000);  // ends where the bytes come, both chunks of that time at once
    EXPECT_EQ(clock.Ms(), 30);
    line.Pump(kUntilActivity);
    EXPECT_EQ(clock.Ms(), 200);
    line.Pump(kUntilActivity);
    EXPECT_EQ(clock.Ms(), 250) << "a mark ends a wait";
    line.Pump(kUntilActivity);
    EXPECT_EQ(clock.Ms(), 260) << "nothing more: the idle step";
    const std::vector<std::pair<double, std::string>> expected = {{30, "N1X"}, {200, "%"}};
    EXPECT_EQ(seen, expected);
    EXPECT_EQ(line.ReadBytes(), "N1X%");
    EXPECT_EQ(line.ReadOrigin(), (std::vector<std::size_t>{0, 1, 2, 3}));

    // Nothing comes to a closed line, and its waits are short.
    line.SendAt(300, "AB");
    line.Close();
    line.Pump(1000);
    EXPECT_EQ(clock.Ms(), 270);
    while (clock.Ms() < 310) line.Pump(kUntilActivity);
    ASSERT_TRUE(line.Open("sim", Options()));
    EXPECT_EQ(line.InBufferCount(), 0);
    EXPECT_EQ(line.Script()[4].fate, SimLine::Fate::Unheard);
    EXPECT_EQ(line.Script()[5].fate, SimLine::Fate::Unheard);
}

TEST(SimLineTest, OutputLeavesAtTheRateAndNeverWhileHeld) {
    const auto byte = 1041666ns;
    for (const bool xonXoff : {false, true}) {
        SCOPED_TRACE(xonXoff ? "held by DC3/DC1" : "held by the script");
        SimClock clock;
        SimLine line(clock);
        ASSERT_TRUE(line.Open("sim", Options(xonXoff ? 1 : 0)));
        if (xonXoff) {
            line.SendAt(3, "\x13");
            line.SendAt(50, "\x11");
        } else {
            line.HoldAt(3);
            line.ReleaseAt(50);
        }
        line.Write("ABCDEFGH");
        line.Pump(kUntilActivity);
        EXPECT_EQ(clock.Ms(), 3);
        EXPECT_EQ(line.OutputBytes(), "AB");
        line.Pump(20);
        EXPECT_EQ(line.OutBufferCount(), 6) << "held: nothing leaves";
        line.Pump(kUntilActivity);
        EXPECT_EQ(clock.Ms(), 50);
        line.Pump(1000);  // a wait ends once the output has all left
        EXPECT_EQ(line.OutBufferCount(), 0);
        ASSERT_EQ(line.OutputBytes(), "ABCDEFGH");
        const auto start = clock.At(0);
        EXPECT_EQ(line.Output()[1].left, start + 2 * byte);
        EXPECT_EQ(line.Output()[2].left, start + 50ms + byte);
        EXPECT_EQ(line.Output()[7].left, start + 50ms + 6 * byte);
        EXPECT_EQ(clock.Now(), start + 50ms + 6 * byte);
        if (xonXoff) {
            // The flow bytes were the line's, never the reader's.
            EXPECT_EQ(line.InBufferCount(), 0);
            EXPECT_EQ(line.Script()[0].fate, SimLine::Fate::Flow);
            EXPECT_EQ(line.Script()[1].fate, SimLine::Fate::Flow);
        }
    }
}

TEST(SimLineTest, ALossFailsTheLineUntilItIsOpenedAgain) {
    SimClock clock;
    SimLine line(clock);
    line.SendAt(10, "N1");
    line.LoseAt(20, "hang-up");
    line.SendAt(30, "N2");
    ASSERT_TRUE(line.Open("sim", Options()));
    line.SetEventHandler([&](SerialEvent) {});  // reads nothing: what came stays readable
    while (clock.Ms() < 40) line.Pump(kUntilActivity);
    EXPECT_EQ(line.Failure(), "hang-up");
    EXPECT_EQ(line.ReadAll(), "N1") << "what came before the loss is still there";
    line.Write("out");
    line.Pump(10);
    EXPECT_EQ(line.OutBufferCount(), 3) << "written to a failed line: it waits and never leaves";
    EXPECT_EQ(line.OutputBytes(), "");
    EXPECT_EQ(line.Script()[2].fate, SimLine::Fate::Unheard);
    line.CloseDiscarding();
    EXPECT_EQ(line.OutputDropped(), 3U);
    EXPECT_EQ(line.Failure(), "hang-up") << "kept after the close";
    ASSERT_TRUE(line.Open("sim", Options()));
    EXPECT_EQ(line.Failure(), "");
}

TEST(SimLineTest, AHandlerMayCloseOrSetTheLineUnderThePump) {
    SimClock clock;
    SimLine line(clock);
    line.SendAt(5, "AB");
    line.SendAt(6, "CD");
    ASSERT_TRUE(line.Open("sim", Options()));
    int events = 0;
    line.SetEventHandler([&](SerialEvent) {
        ++events;
        line.SetEventHandler(nullptr);  // the handler that runs goes away
        ASSERT_TRUE(line.Configure(Options(1)));
        line.Write("Z");
        line.Close();
    });
    line.Pump(100);
    line.Pump(100);
    EXPECT_EQ(events, 1);
    EXPECT_FALSE(line.IsOpen());
    EXPECT_EQ(line.OutputBytes(), "") << "written and closed at once: the device never took it";
    EXPECT_EQ(line.OutputDropped(), 1U);
    EXPECT_EQ(line.Script()[0].fate, SimLine::Fate::Cleared);
    EXPECT_EQ(line.Script()[2].fate, SimLine::Fate::Unheard);
}

// Two handles on one device, as the background's port and a dialog's own: one has it at a time,
// the other is refused it and sees a closed line, and each knows which of the device's bytes it
// read.
TEST(SimLineTest, HandlesOnOneDeviceHaveItOneAtATime) {
    SimClock clock;
    SimLine line(clock);
    line.SendAt(10, "AB");
    line.SendAt(100, "CD");
    SimPort first(line);
    SimPort second(line);
    ASSERT_TRUE(first.Open("sim", Options()));
    const Status refused = second.Open("sim", Options());
    EXPECT_EQ(refused.Text(), "sim: is in use by another program");
    second.Pump(50);  // time passes on the device whichever handle waits
    EXPECT_EQ(second.InBufferCount(), 0);
    EXPECT_EQ(second.ReadAll(), "");
    EXPECT_FALSE(second.IsOpen());
    EXPECT_EQ(first.ReadAll(), "AB");
    first.Close();
    ASSERT_TRUE(second.Open("sim", Options()));
    second.Pump(100);
    EXPECT_EQ(second.ReadAll(), "CD");
    EXPECT_EQ(first.ReadCount(), 2u);
    EXPECT_EQ(second.DeviceIndex(0), 2u);
    EXPECT_EQ(second.DeviceIndex(1), 3u);
    EXPECT_EQ(line.ReadBytes(), "ABCD");
}

// The control's side of a conversation: each step goes once the answer to the one before has
// left the workstation's side, after its pause; a wrong answer stops it and says where.
TEST(SimLineTest, AConversationGoesOnAsTheAnswersLeaveTheLine) {
    for (const bool right : {true, false}) {
        SimClock clock;
        SimLine line(clock);
        ASSERT_TRUE(line.Open("sim", Options()));
        SimConversation control(line, {{"\x14", "^T", 0}, {"X", "X", 0}, {"\r", "", 30}});
        control.Start();
        const auto answer = [&](const std::string& expected, const std::string& given) {
            for (int i = 0; i < 100 && line.InBufferCount() < static_cast<int>(expected.size()); ++i) line.Pump(10);
            EXPECT_EQ(line.ReadAll(), expected);
            line.Write(given);
        };
        answer("\x14", "^T");
        const double asked = clock.Ms();
        answer("X", right ? "X" : "Y");
        if (right) {
            for (int i = 0; i < 100 && line.InBufferCount() == 0; ++i) line.Pump(10);
            EXPECT_EQ(line.ReadAll(), "\r");
            EXPECT_GE(clock.Ms(), asked + 30) << "the step's pause";
            EXPECT_TRUE(control.Finished());
        } else {
            for (int i = 0; i < 20; ++i) line.Pump(10);
            EXPECT_EQ(line.ReadAll(), "");
            EXPECT_FALSE(control.Finished());
            EXPECT_EQ(control.Mismatch(), "step 1 expected \"X\" got \"Y\"");
        }
        EXPECT_EQ(control.Expected(), "^TX");
        EXPECT_EQ(control.Sent().size(), right ? 3u : 2u);
    }
}

}  // namespace
}  // namespace tarnivex::test
