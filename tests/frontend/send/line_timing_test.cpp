// Pauses against a control that records when each byte arrives: every pause of every send
// protocol starts once what went before has left the line. These time a real line.
#include <chrono>
#include <functional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "fixtures/event_wait.h"
#include "fixtures/line_clock.h"
#include "frontend/send_westinghouse.h"
#include "westinghouse_fixture.h"

namespace tarnivex {
namespace {

using test::ControlScript;
using test::LineClock;
using test::ExecutiveStream;
using test::ProgramStream;
using test::WestinghouseSendScript;
using namespace std::chrono_literals;

constexpr int kPauseMs = 400;

// The bytes on either side of a pause arrived apart: the first before the pause, the second
// after it. A control starved of the processor reads late, so the gap may fall short of the
// pause by that much; bytes held back by the pause arrive together.
void ExpectPauseBetween(const test::SimControl& sim, std::size_t before, const std::string& what) {
    const auto gap = sim.ArrivalOf(before + 1) - sim.ArrivalOf(before);
    EXPECT_GE(gap, std::chrono::milliseconds(kPauseMs / 2))
        << what << ": bytes " << before << " and " << before + 1 << " came "
        << std::chrono::duration_cast<std::chrono::milliseconds>(gap).count() << " ms apart";
}

TEST(SendLineTimingTest, AWestinghousePauseFollowsTheBytesBeforeItOnTheLine) {
    struct Case {
        const char* what;
        bool executive;
        std::string file;
        int blockPause, segmentPause;
        // Where the first pause falls in the data stream: after the byte before this one.
        std::size_t at;
        std::size_t pauses;
    };
    const std::string program = "N10 G01 X12.5 Y-3\r\n";
    const std::string executive = std::string(256, 'H') + std::string(600, 'E');
    const std::string segment = std::string(256, 'H') + std::string(65536 + 10, 'S');
    const Case cases[] = {
        {"a program's block: the data, the pause, BEL CR LF", false, program, kPauseMs, 0, 256, 1},
        {"an executive's block: the pause between its blocks", true, executive, kPauseMs, 0, 256, 2},
        {"an executive's segment: the data, the pause, BEL CR LF", true, segment, 0, kPauseMs, 65536, 1},
    };
    for (const Case& c : cases) {
        test::WestinghouseFixture f;
        f.UseSettings(0, c.blockPause, c.segmentPause);
        const std::string stream = c.executive ? ExecutiveStream(c.file) : ProgramStream(c.file);
        WestinghouseSendScript w(c.executive, stream);
        if (!c.executive) w.Dc4().Cr();
        while (w.Left() > 0) w.Request();
        w.Esc();
        ControlScript script(f.sim, w.Steps());
        // The system's clock: the pauses are real.
        LineClock clock(f.line);
        SendSession session(f.port, clock);
        session.Settings = f.session.Settings;
        bool started = false;
        f.ui.onEvents = [&] {
            if (!started && f.line.IsOpen()) {
                started = true;
                script.Start();
            }
        };
        const SendJob job = f.File("P.PRG", c.file);
        const SendOutcome outcome =
            c.executive ? SendExecutive(session, f.ui, f.suite, job) : SendWestinghouseProgram(session, f.ui, f.suite, job);
        f.ui.onEvents = nullptr;
        EXPECT_EQ(outcome, SendOutcome::Sent) << c.what;
        ASSERT_TRUE(script.WaitFinished(test::kEventWaitMs)) << c.what << ": " << script.Mismatch();
        // The first data of the stream follows the first request's CR CR LF.
        const std::string wire = f.sim.Received();
        const std::string request = "000000001\r\r\n";
        const std::size_t data = wire.find(request) + request.size();
        ASSERT_EQ(wire.substr(data, 16), stream.substr(0, 16)) << c.what;
        EXPECT_EQ(clock.heldAtPause, std::vector<int>(c.pauses, 0)) << c.what;
        ExpectPauseBetween(f.sim, data + c.at - 1, c.what);
    }
}

TEST(SendLineTimingTest, ATextPauseFollowsTheBytesBeforeItOnTheLine) {
    // The leader, the pause after it, the first line, the pause after its end of block.
    test::SendFixture f;
    f.UseSettings({{18, "Header : " + std::to_string(kPauseMs)}, {19, "Block : " + std::to_string(kPauseMs)}});
    LineClock clock(f.line);
    SendSession session(f.port, clock);
    session.Settings = f.session.Settings;
    session.DialogGroup = f.session.DialogGroup;
    const SendOutcome outcome = SendProgram(session, f.ui, f.suite, f.Program("PART7", "N1\r\nN2\r\n"));
    EXPECT_EQ(outcome, SendOutcome::Sent);
    ASSERT_EQ(f.sim.ReceivedWhenClosed(300), "..N1\r\nN2\r\n%");
    EXPECT_EQ(clock.heldAtPause, (std::vector<int>{0, 0, 0}));
    ExpectPauseBetween(f.sim, 1, "after the leader");
    ExpectPauseBetween(f.sim, 5, "after N1's end of block");
    ExpectPauseBetween(f.sim, 9, "after N2's end of block");
}

}  // namespace
}  // namespace tarnivex
