// Where the windows and the line meet: a box the window holds open stops nothing on the lines.
#include <atomic>
#include <chrono>
#include <string>
#include <thread>

#include <gtest/gtest.h>

#include "windows_fixture.h"

namespace tarnivex {
namespace {

using namespace std::chrono_literals;
using test::Header;
using test::Pacer;
using test::Tape;
using test::WindowsFixture;

// The receive dialog waits for a program on COM2, which comes at 10 bytes every 10 ms; a second
// in, a header program on COM1 replaces a program, and its box stays up for longer than COM2's
// time-out while COM2 keeps sending. The dialog stores the whole program: the line was never
// quiet, whatever the window did.
TEST(BusyWindowTest, ABoxHeldOpenStopsNoReceiveOnAnotherPort) {
    WindowsFixture f(2, 1000);
    ASSERT_TRUE(ReplaceFile(f.suite.JobDirectory + "REPL.prg", "old"));
    const std::string other2 = Tape(3000);
    const std::string repl = Header("REPL") + "%\r\nN1 X1\r\n%\r\n";
    ReceiveSession session(*f.port, f.view, f.clock);
    LoadReceiveSettings(session, f.suite);
    // The control starts once the dialog waits for its program (the operator pressed Ok).
    std::atomic<bool> waiting{false};
    Pacer control(f.com2, other2, 10, 10ms, [&] { return waiting.load(); });
    bool boxHeld = false;
    f.ui.onMessage = [&](const Message& m) {
        if (m.text.find("Was Replaced By A Received Program") == std::string::npos) return;
        boxHeld = true;
        std::this_thread::sleep_for(2500ms);  // the operator reads it at leisure
    };
    bool replSent = false;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(test::kEventWaitMs);
    f.ui.onEvents = [&] {
        if (f.port->Taken()) waiting = true;
        if (!replSent && control.Since() > 1s) {
            replSent = true;
            f.com1.Send(repl);
        }
        f.WindowPass();
        if (std::chrono::steady_clock::now() > deadline) f.view.abort = true;
    };
    f.ui.AllowUnexpected();
    const ReceiveStoreResult result = ReceiveAndStore(session, f.ui, f.suite, f.comms, "OTHER2");
    f.ui.onEvents = nullptr;
    EXPECT_TRUE(boxHeld);
    EXPECT_TRUE(result.Stored) << (f.ui.messages.empty() ? "" : f.ui.messages.back().text);
    EXPECT_TRUE(f.Job("OTHER2.prg") == other2) << f.Job("OTHER2.prg").size() << " of " << other2.size();
    EXPECT_EQ(f.Job("REPL.prg"), "%\r\nN1 X1\r\n%\r\n");
    EXPECT_TRUE(f.Kept().empty());
    ASSERT_FALSE(f.ui.messages.empty());
    EXPECT_EQ(f.ui.Texts().back(), "\"OTHER2\" Received !");
}

// A send of 300 KB on COM2, started with Force, read by a control at 40,000 bytes a second; a
// header program on COM1 replaces a program while it goes out, and its box stays up for 3 s.
// The send goes on under the box, at the control's pace, and arrives whole.
TEST(BusyWindowTest, ABoxHeldOpenStallsNoSendOnAnotherPort) {
    WindowsFixture f;
    ASSERT_TRUE(ReplaceFile(f.suite.JobDirectory + "REPL.prg", "old"));
    const std::string program = Tape(300000);
    const SendJob job = f.Program("BIG", program);
    f.com2.SetReadRate(40000);
    const auto dialog = f.SendDialog();
    SendSession& session = *dialog;
    std::size_t atBox = 0;
    std::size_t afterBox = 0;
    f.ui.onMessage = [&](const Message& m) {
        if (m.text.find("Was Replaced By A Received Program") == std::string::npos) return;
        atBox = f.com2.ReceivedCount();
        std::this_thread::sleep_for(3000ms);
        afterBox = f.com2.ReceivedCount();
    };
    bool replSent = false;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(test::kEventWaitMs);
    f.ui.onEvents = [&] {
        if (session.SendState == 1) SendForce(session);
        if (!replSent && f.com2.ReceivedCount() > 40000) {
            replSent = true;
            f.com1.Send(Header("REPL") + "%\r\nN1 X1\r\n%\r\n");
        }
        f.WindowPass();
        if (std::chrono::steady_clock::now() > deadline) SendAbort(session);
    };
    f.ui.AllowUnexpected();
    const SendOutcome outcome = SendProgram(session, f.ui, f.suite, job);
    f.ui.onEvents = nullptr;
    EXPECT_EQ(outcome, SendOutcome::Sent);
    ASSERT_GT(atBox, 0u) << "no box came up during the send";
    // A send stalled by the box would have let out only what the pseudo-terminal holds.
    EXPECT_GT(afterBox - atBox, 2 * test::SimControl::PseudoTerminalCapacity(64)) << atBox << " to " << afterBox;
    const std::string wire = f.com2.ReceivedWhenClosed(300);
    // The tape ends with its own end mark: none is added.
    EXPECT_TRUE(wire == program) << wire.size() << " bytes, " << wire.substr(0, 40);
    EXPECT_EQ(f.Job("REPL.prg"), "%\r\nN1 X1\r\n%\r\n");
}

// A box of the background receive stays up, holding the window's thread, while the control
// sends the next program: that program is on disk before the operator closes the box.
TEST(BusyWindowTest, ABoxHeldOpenStopsNoFiling) {
    WindowsFixture f;
    ASSERT_TRUE(ReplaceFile(f.suite.JobDirectory + "REPL.prg", "old"));
    const std::string next = f.suite.JobDirectory + "New Program 1.prg";
    bool boxHeld = false;
    bool filedUnderTheBox = false;
    f.ui.onMessage = [&](const Message& m) {
        if (m.text.find("Was Replaced By A Received Program") == std::string::npos) return;
        boxHeld = true;
        f.com1.Send("N9 X9\r\n%\r\n");
        // The operator reads the box until the program is on disk, for 20 s at most.
        const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(test::kEventWaitMs);
        while (!FileExists(next) && std::chrono::steady_clock::now() < end) std::this_thread::sleep_for(5ms);
        filedUnderTheBox = FileExists(next);
    };
    f.ui.AllowUnexpected();
    f.com1.Send(Header("REPL") + "N1 X1\r\n%\r\n");
    f.IdleUntil([&] { return boxHeld; });
    EXPECT_TRUE(boxHeld);
    EXPECT_TRUE(filedUnderTheBox);
    f.IdleUntil([&] { return FileExists(next); });
    EXPECT_EQ(f.Job("REPL.prg"), "N1 X1\r\n%\r\n");
    EXPECT_EQ(f.Job("New Program 1.prg"), "N9 X9\r\n%\r\n");
}

}  // namespace
}  // namespace tarnivex
