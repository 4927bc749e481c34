// A send waiting for its go-ahead on the background receive's own port, while the control sends
// programs, noise and its go-ahead: a control that is sending a program is not ready for one.
// Every byte it sends is filed, kept aside or taken as the go-ahead, never two of these, never
// none.
#include <atomic>
#include <chrono>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "windows_fixture.h"

namespace tarnivex {
namespace {

using namespace std::chrono_literals;
using test::Header;
using test::Pacer;
using test::Tape;
using test::WindowsFixture;
using Clock = std::chrono::steady_clock;

const std::string kSend = "N10 G00 X1\r\nN20 M30\r\n";
const std::string kHeaderless = "%\r\nN10 (DURSEND2)\r\nN20 M30\r\n%\r\n";

// A program of 601 bytes under a header.
std::string HeaderProgram(const std::string& name) {
    std::string text = Header(name) + "%\r\n";
    for (int n = 1; text.size() < 590; ++n) text += "N" + std::to_string(n) + " X" + std::to_string(n % 10) + "\r\n";
    text.resize(598, 'Y');
    return text + "%\r\n";
}
// What the background stores of it: the header's lines left out.
std::string WithoutHeader(const std::string& program, const std::string& name) {
    return program.substr(Header(name).size());
}

// What happens on the line and at the window while the send waits and goes; `f` and the send's
// session are there, `step` counts the case's own steps.
struct Moves {
    Moves(WindowsFixture& fixture, SendSession& session, int sendPort) : f(fixture), send(session), port(sendPort) {}
    WindowsFixture& f;
    SendSession& send;
    int port;
    std::unique_ptr<Pacer> control;
    int step = 0;
    Clock::time_point at = Clock::now();
    std::string note;  // what went wrong in the case's own checks
    Clock::time_point released{};  // when the control sent the DC1 that lets a held send go

    bool Waiting() const { return send.SendState == 1 && f.port->Taken(); }
    // The control on the send's port.
    test::SimControl& Control() const { return port == 1 ? f.com1 : f.com2; }
    void Next() {
        ++step;
        at = Clock::now();
    }
    bool After(std::chrono::milliseconds ms) const { return Clock::now() - at > ms; }
    // The control sends them 10 bytes at a time.
    void Pace(const std::string& bytes, std::chrono::milliseconds every = 10ms) {
        control = std::make_unique<Pacer>(Control(), bytes, 10, every);
    }
};

struct Case {
    const char* what;
    int port;                             // of the send: 1 the background's, 2 the machine's own
    std::map<int, std::string> settings;  // of the machine
    std::string program;                  // the send's
    std::size_t readRate;                 // of the control, 0: as fast as it comes
    std::function<void(Moves&)> moves;    // on every pass of the window
    std::map<std::string, std::string> filed;  // name: what the background stored
    std::vector<std::string> kept;              // the ".rcv" files' bytes
    bool held = false;  // nothing of the send reaches the control before it is released
};

TEST(SendGoAheadTest, BytesAroundAWaitingSendAreFiledKeptOrItsGoAheadEachOnce) {
    const std::string big = Tape(300000, 3);
    const std::string during = HeaderProgram("DURING");
    // Forced, and 10,000 bytes out, the control sends a program of its own.
    const auto duringBigSend = [&during](Moves& m) {
        if (m.step == 0 && m.Waiting()) {
            SendForce(m.send);
            m.Next();
        } else if (m.step == 1 && m.Control().ReceivedCount() > 10000) {
            m.Pace(during);
            m.Next();
        }
    };
    const std::string midway = HeaderProgram("MIDWAY");
    const std::string before = HeaderProgram("BEFORE");
    const Case cases[] = {
        {"a program without a header is filed, then XON starts the send",
         1,
         {},
         kSend,
         0,
         [](Moves& m) {
             if (m.step == 0 && m.Waiting()) {
                 m.Control().Send(kHeaderless);
                 m.Next();
             } else if (m.step == 1 && m.After(1500ms)) {
                 if (m.send.SendState != 1 || m.Control().ReceivedCount() != 0) m.note = "started by the program";
                 m.Control().Send("\x11");
                 m.Next();
             }
         },
         {{"New Program 1", kHeaderless}},
         {}},
        {"a header program as this suite sends it is filed; its closing % starts nothing",
         1,
         {},
         kSend,
         0,
         [](Moves& m) {
             if (m.step == 0 && m.Waiting()) {
                 // The file as stored, its own "%" lines, then the send's end of program, once
                 // the window has filed the program.
                 m.Pace(Header("SUITE") + kHeaderless);
                 m.Next();
             } else if (m.step == 1 && m.control->Done() && FileExists(m.f.suite.JobDirectory + "SUITE.prg")) {
                 m.Control().Send("%");
                 m.Next();
             } else if (m.step == 2 && m.After(1500ms)) {
                 if (m.send.SendState != 1 || m.Control().ReceivedCount() != 0) m.note = "started by the program";
                 m.Control().Send("\x11");
                 m.Next();
             }
         },
         {{"SUITE", kHeaderless}},
         {}},
        {"with DC1 the start character, noise then DC1: the noise is kept, DC1 starts the send",
         1,
         {{9, "Start Character : 17"}},
         kSend,
         0,
         [](Moves& m) {
             if (m.step == 0 && m.Waiting()) {
                 m.Control().Send("zz");
                 m.Next();
             } else if (m.step == 1 && m.After(100ms)) {
                 m.Control().Send("\x11");
                 m.Next();
             } else if (m.step == 2 && m.After(2000ms)) {
                 if (m.send.SendState == 1) m.note = "DC1 after noise started nothing";
                 SendAbort(m.send);
             }
         },
         {},
         {"zz"}},
        {"XON/XOFF, any input: DC3 alone starts nothing, DC1 does",
         2,
         {{7, "Handshake : XON/XOFF"}},
         kSend,
         0,
         [](Moves& m) {
             if (m.step == 0 && m.Waiting()) {
                 m.Control().Send("\x13");
                 m.Next();
             } else if (m.step == 1 && m.After(1500ms)) {
                 if (m.send.SendState != 1 || m.Control().ReceivedCount() != 0) m.note = "started by DC3";
                 m.released = Clock::now();
                 m.Control().Send("\x11");
                 m.Next();
             }
         },
         {},
         {},
         true},
        {"XON/XOFF, any input: DC1 and DC3 in one read start the send and hold it until DC1",
         1,
         {{7, "Handshake : XON/XOFF"}},
         kSend,
         0,
         [](Moves& m) {
             if (m.step == 0 && m.Waiting()) {
                 m.Control().Send("\x11\x13");
                 m.Next();
             } else if (m.step == 1 && m.After(1500ms)) {
                 if (m.Control().ReceivedCount() != 0) m.note = "DC3 held nothing";
                 m.released = Clock::now();
                 m.Control().Send("\x11");
                 m.Next();
             }
         },
         {},
         {},
         true},
        {"Force 0.6 s into a program the control sends: the program is filed whole",
         2,
         {{9, "Start Character : 17"}},
         Tape(20000, 5),
         40000,
         [&midway](Moves& m) {
             if (m.step == 0 && m.Waiting()) {
                 m.Pace(midway, 30ms);
                 m.Next();
             } else if (m.step == 1 && m.After(600ms)) {
                 SendForce(m.send);
                 m.Next();
             }
         },
         {{"MIDWAY", WithoutHeader(midway, "MIDWAY")}},
         {}},
        {"a program the control sends during a 300 KB send is filed whole",
         1,
         {},
         big,
         200000,
         duringBigSend,
         {{"DURING", WithoutHeader(during, "DURING")}},
         {}},
        {"a program the control sends during a 300 KB send is filed whole, on the machine's own port",
         2,
         {},
         big,
         200000,
         duringBigSend,
         {{"DURING", WithoutHeader(during, "DURING")}},
         {}},
    };
    for (const Case& c : cases) {
        WindowsFixture f(c.port);
        f.SetMachine(c.port, 5000, c.settings);
        const auto dialog = f.SendDialog();
        Moves moves(f, *dialog, c.port);
        moves.Control().SetReadRate(c.readRate);
        const auto deadline = Clock::now() + 30s;
        f.ui.AllowUnexpected();
        f.ui.onEvents = [&] {
            c.moves(moves);
            f.WindowPass();
            if (Clock::now() > deadline) SendAbort(*dialog);
        };
        const SendOutcome outcome = SendProgram(*dialog, f.ui, f.suite, f.Program("OUT", c.program));
        // The control finishes what it sends; the background files it.
        if (moves.control) f.IdleUntil([&] { return moves.control->Done(); });
        f.IdleUntil([] { return false; }, 1500ms);
        f.ui.onEvents = nullptr;
        EXPECT_EQ(moves.note, "") << c.what;
        EXPECT_EQ(outcome, SendOutcome::Sent) << c.what;
        const std::string wire = moves.Control().Received();
        // A tape goes with its own end mark; a program without one gets the control's.
        const std::string sent = c.program.ends_with("%\r\n") ? c.program : c.program + "%";
        EXPECT_TRUE(wire == sent) << c.what << ": " << wire.size() << " bytes on the wire";
        for (const auto& [name, text] : c.filed) EXPECT_EQ(f.Job(name + ".prg"), text) << c.what << ": " << name;
        std::vector<std::string> kept;
        for (const std::string& file : f.Kept()) kept.push_back(f.Job(file));
        EXPECT_EQ(kept, c.kept) << c.what;
        if (c.held) {
            // The send's first byte reached the control only after the DC1 that released it.
            if (moves.released == Clock::time_point{}) {
                ADD_FAILURE() << c.what << ": never released, the send went by itself";
            } else {
                ASSERT_TRUE(moves.Control().WaitForCount(1, test::kEventWaitMs)) << c.what;
                EXPECT_GE(moves.Control().ArrivalOf(0), moves.released) << c.what;
            }
        }
    }
}

// The background is collecting a program when the send begins: Force starts the send at once,
// and the program goes on coming in and is filed whole.
TEST(SendGoAheadTest, ForceWhileTheBackgroundCollectsStartsTheSendAtOnce) {
    WindowsFixture f(1);
    f.SetMachine(1, 5000, {});
    const std::string slow = HeaderProgram("SLOW");
    Pacer control(f.com1, slow, 10, 50ms);  // 3 s in all
    f.IdleUntil([&] { return control.Since() > 500ms; });
    const auto dialog = f.SendDialog();
    Clock::time_point forced{};
    const auto deadline = Clock::now() + 30s;
    f.ui.AllowUnexpected();
    f.ui.onEvents = [&] {
        if (forced == Clock::time_point{} && dialog->SendState >= 1) {
            SendForce(*dialog);
            forced = Clock::now();
        }
        f.WindowPass();
        if (Clock::now() > deadline) SendAbort(*dialog);
    };
    EXPECT_EQ(SendProgram(*dialog, f.ui, f.suite, f.Program("OUT", kSend)), SendOutcome::Sent);
    f.IdleUntil([&] { return control.Done(); });
    f.IdleUntil([] { return false; }, 1500ms);
    f.ui.onEvents = nullptr;
    ASSERT_NE(forced, Clock::time_point{});
    // When the send's first byte reached the control, as the control saw it (a send this short
    // can be over between two passes of the window).
    ASSERT_TRUE(f.com1.WaitForCount(1, test::kEventWaitMs));
    const Clock::time_point started = f.com1.ArrivalOf(0);
    EXPECT_LT(started - forced, 1s);
    EXPECT_EQ(f.com1.Received(), kSend + "%");
    EXPECT_EQ(f.Job("SLOW.prg"), WithoutHeader(slow, "SLOW"));
    EXPECT_TRUE(f.Kept().empty());
}

}  // namespace
}  // namespace tarnivex
