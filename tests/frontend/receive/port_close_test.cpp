// The front end ending under a transfer: the port closed while a send waits for its go-ahead,
// while it streams out, or while a receive dialog waits. The close returns, the transfer ends
// failed and says so, and a send never counts as sent when the close cut it.
#include <atomic>
#include <chrono>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "windows_fixture.h"

namespace tarnivex {
namespace {

using namespace std::chrono_literals;
using test::Tape;
using test::WindowsFixture;

// Ends a transfer that a close left hanging, so that a failing test ends too: the operator
// aborts the send (or the dialog).
class Watchdog {
public:
    explicit Watchdog(std::function<void()> rescue)
        : thread_([this, rescue = std::move(rescue)] {
              const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(test::kEventWaitMs);
              while (!stop_ && std::chrono::steady_clock::now() < end) std::this_thread::sleep_for(5ms);
              if (!stop_) {
                  fired = true;
                  rescue();
              }
          }) {}
    ~Watchdog() {
        stop_ = true;
        thread_.join();
    }
    std::atomic<bool> fired{false};

private:
    std::atomic<bool> stop_{false};
    std::thread thread_;
};

struct CloseCase {
    const char* what;
    int port;              // of the machine: 1 the background's, 2 one of its own
    bool midway;           // the close comes once part of the program is out, the control not reading
    bool wholeFront;       // the whole front end closes (its own ports too), not just the background
};

TEST(PortCloseTest, ASendTheFrontEndClosesUnderEndsFailedAndTheCloseReturns) {
    const CloseCase cases[] = {
        {"waiting for the go-ahead on the background's port", 1, false, false},
        {"waiting for the go-ahead on a port of its own", 2, false, true},
        {"streaming out on the background's port", 1, true, false},
        {"streaming out on a port of its own", 2, true, true},
    };
    for (const CloseCase& c : cases) {
        SCOPED_TRACE(c.what);
        WindowsFixture f(c.port);
        auto send = f.SendDialog();
        const std::string program = Tape(200000);
        const SendJob job = f.Program("PLATE", program);
        test::SimControl& control = c.port == 1 ? f.com1 : f.com2;
        if (c.midway) control.SetReadRate(20000);
        Watchdog watchdog([&send] { SendAbort(*send); });
        bool closed = false;
        bool forced = false;
        f.ui.onEvents = [&] {
            if (closed || !f.port->Taken()) return;
            if (c.midway && !forced && send->SendState == 1) {
                SendForce(*send);
                forced = true;
            }
            const bool due = c.midway ? control.ReceivedCount() > 5000 : send->SendState == 1;
            if (!due) return;
            closed = true;
            if (c.wholeFront) f.port->CloseForEnd();
            f.background->CloseBackgroundReceive();
        };
        f.ui.Answer(MessageAnswer::Ok);
        const SendOutcome outcome = SendProgram(*send, f.ui, f.suite, job);
        f.ui.onEvents = nullptr;
        EXPECT_TRUE(closed);
        EXPECT_FALSE(watchdog.fired) << "the close waited for the send";
        EXPECT_EQ(outcome, SendOutcome::Failed);
        ASSERT_EQ(f.ui.Texts().size(), 1u);
        const std::string text = f.ui.Texts()[0];
        EXPECT_NE(text.find("Port COM" + std::to_string(c.port) + " Failed During The Send !"), std::string::npos) << text;
        EXPECT_NE(text.find(kClosedUnderTransfer), std::string::npos) << text;
        const std::string cut = c.midway ? "Program PLATE Was Not Sent Whole: " : "Program PLATE Was Not Sent.";
        EXPECT_NE(text.find(cut), std::string::npos) << text;
        EXPECT_LT(control.ReceivedWhenClosed(200).size(), program.size());
    }
}

TEST(PortCloseTest, AReceiveDialogWaitingWhenThePortIsClosedEndsWithTheClose) {
    for (const int port : {1, 2}) {
        SCOPED_TRACE("COM" + std::to_string(port));
        WindowsFixture f(port);
        ReceiveSession session(*f.port, f.view, f.clock);
        LoadReceiveSettings(session, f.suite);
        Watchdog watchdog([&f] { f.view.abort = true; });
        bool closed = false;
        f.ui.onEvents = [&] {
            if (closed || !f.port->Taken()) return;
            closed = true;
            f.port->CloseForEnd();
            f.background->CloseBackgroundReceive();
        };
        f.ui.Answer(MessageAnswer::Ok);
        const ReceiveStoreResult result = ReceiveAndStore(session, f.ui, f.suite, f.comms, "PART1");
        f.ui.onEvents = nullptr;
        EXPECT_TRUE(closed);
        EXPECT_FALSE(watchdog.fired) << "the dialog went on waiting on a closed port";
        EXPECT_FALSE(result.Stored);
        ASSERT_FALSE(f.ui.Texts().empty());
        EXPECT_NE(f.ui.Texts().back().find(kClosedUnderTransfer), std::string::npos) << f.ui.Texts().back();
    }
}

TEST(PortCloseTest, WhatTheControlSendsAfterAProgramTheCloseCutIsKeptAsideWithIt) {
    WindowsFixture f;
    const std::string program = test::Header("PLATE") + Tape(3000);
    const std::size_t cut = 1000;
    f.com1.Send(program.substr(0, cut));
    // Counted as read before the port's thread has framed them: the program is coming in once
    // it has.
    f.IdleUntil([&] { return f.background->BytesRead() >= cut && f.background->Collecting(); });
    ASSERT_TRUE(f.background->Collecting());
    // The front end ends: the part that came is kept aside and told.
    f.ui.Answer(MessageAnswer::Ok);
    f.ui.Answer(MessageAnswer::Ok);
    f.background->CloseBackgroundReceive();
    f.background->ShowPendingMessages(f.ui);
    ASSERT_EQ(f.ui.Texts().size(), 1u);
    EXPECT_TRUE(f.ui.Texts()[0].find("PLATE.rcv") != std::string::npos) << f.ui.Texts()[0];
    // The next start: the control goes on sending the program; that is its rest, no program.
    f.background->OpenBackgroundReceive();
    ASSERT_EQ(f.background->StatusText(), "Listening On COM1");
    const std::uint64_t before = f.background->BytesRead();
    f.com1.Send(program.substr(cut));
    f.IdleUntil([&] { return f.background->BytesRead() - before >= program.size() - cut; });
    f.clock.Skip(60s);
    f.IdleUntil([&] { return f.Kept().size() == 2; });
    EXPECT_EQ(f.Job("PLATE.rcv"), program.substr(0, cut));
    EXPECT_EQ(f.Job("PLATE Rest.rcv"), program.substr(cut));
    EXPECT_TRUE(test::FilesWith(f.suite.JobDirectory, ".prg").empty());
    ASSERT_EQ(f.ui.Texts().size(), 2u);
    EXPECT_TRUE(f.ui.Texts()[1].find("PLATE Rest.rcv") != std::string::npos) << f.ui.Texts()[1];
}

}  // namespace
}  // namespace tarnivex
