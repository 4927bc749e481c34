// Where the windows and the line meet, as a workshop meets it: two controls on pseudo-terminals,
// COM1 the background receive's and COM2 the machine's own, the window's thread the test's. The
// window serves the background receive between its passes and shows its boxes as the main
// window does; a box held open holds that thread for as long as the operator leaves it up.
#include <atomic>
#include <chrono>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "common/suite_config.h"
#include "fixtures/scripted_ui.h"
#include "fixtures/sim_control.h"
#include "fixtures/suite_tree.h"
#include "fixtures/temp_dir.h"
#include "frontend/background_receive.h"
#include "frontend/receive_dialog.h"
#include "frontend/received_bytes.h"
#include "frontend/send_program.h"
#include "platform/files.h"
#include "platform/serial_termios.h"
#include "receive_fixture.h"

namespace tarnivex {
namespace {

using namespace std::chrono_literals;

std::vector<std::string> Cms(int port, int timeOutMs) {
    return {"Protocol : Standard RS232", "Port : " + std::to_string(port), "9600", "N", "8", "1", "Handshake :",
            "Start : AUTO", "Start Character :", "Leader :", "End Of Block : 1,13,1,10", "End : 1,37", "Fourth :",
            "Never Send :", "Drop :", "Time Out : " + std::to_string(timeOutMs)};
}

std::string Header(const std::string& name) { return "\x17PUNCH1\r\n\x18Tarnivex\r\n\x19" + name + "\r\n"; }

// A program of about `size` bytes: "%", numbered blocks, "%".
std::string Tape(std::size_t size, int seed = 1) {
    std::string text = "%\r\n";
    for (int n = 1; text.size() + 30 < size; ++n)
        text += "N" + std::to_string(n * 10) + " X" + std::to_string((n * seed) % 997) + ".500 Y25.000\r\n";
    return text + "%\r\n";
}

struct WindowsFixture {
    test::TempDir dir;
    test::SuiteTree tree{dir};
    test::SimControl com1;  // the background receive's
    test::SimControl com2;  // the machine's own control
    TermiosSerialLine rcvComms;
    TermiosSerialLine transferComms;
    Suite suite;
    test::ManualClock clock;
    std::unique_ptr<BackgroundReceive> background;
    std::unique_ptr<PortOwner> port;
    test::ScriptedView view;
    test::ScriptedUi ui;
    CommsDialogState comms;

    // The machine's own control on `machinePort` (1: the background's), with that time-out.
    explicit WindowsFixture(int machinePort = 2, int machineTimeOutMs = 5000, int backgroundTimeOutMs = 5000,
                            const std::string& com1Device = "") {
        tree.Standard();
        test::SuiteTree::WriteLines(tree.ProgramDirectory() + "Devices.cfg",
                                    {"COM1, " + (com1Device.empty() ? com1.DevicePath() : com1Device),
                                     "COM2, " + com2.DevicePath(), "******"});
        test::SuiteTree::WriteLines(tree.ProgramDirectory() + "Tarnivex.cms", Cms(1, backgroundTimeOutMs));
        test::SuiteTree::WriteLines(tree.DataFile("PUNCH1.cms"), Cms(machinePort, machineTimeOutMs));
        rcvComms.SetModemSource([this] { return com1.Lines(); }, com1.LinesChangedDescriptor());
        transferComms.SetModemSource(
            [this, machinePort] { return machinePort == 1 ? com1.Lines() : com2.Lines(); },
            machinePort == 1 ? com1.LinesChangedDescriptor() : com2.LinesChangedDescriptor());
        suite.StartDirectory = tree.ProgramDirectory();
        const Status started = StartSuite(suite);
        EXPECT_TRUE(started.Ok) << started.Text();
        MakeDirectories(suite.JobDirectory);
        background = std::make_unique<BackgroundReceive>(suite, rcvComms, clock);
        BackgroundReceive::Hooks hooks;
        hooks.ListChanged = [this](const ReceivePanel& p) { panel = p; };
        background->SetHooks(hooks);
        background->OpenBackgroundReceive();
        port = std::make_unique<PortOwner>(transferComms, background.get());
        comms.CommsMode = CommsDialog::ReceiveProgram;
        comms.DialogGroup = "PUNCH1";
        comms.DialogDirectory = suite.JobDirectoryName;
    }
    ~WindowsFixture() {
        port.reset();
        background.reset();
    }

    // One pass of the main window's event loop: the background receive's turn, then its boxes.
    void WindowPass() {
        background->Service(0);
        if (!background->PendingMessages.empty()) background->ShowPendingMessages(ui);
    }
    // The window idles until `done` or the time is up.
    void IdleUntil(const std::function<bool()>& done, std::chrono::milliseconds most = 5s) {
        const auto end = std::chrono::steady_clock::now() + most;
        while (!done() && std::chrono::steady_clock::now() < end) {
            background->Service(10);
            if (!background->PendingMessages.empty()) background->ShowPendingMessages(ui);
        }
    }
    std::string Job(const std::string& name) const {
        return ReadFileBytes(suite.JobDirectory + name).value_or("<missing>");
    }
    std::vector<std::string> Kept() const { return test::FilesWith(suite.JobDirectory, ".rcv"); }

    ReceivePanel panel;
};

// A control that sends its bytes in pieces at a pace, on a thread of its own, once `start`.
class Pacer {
public:
    Pacer(test::SimControl& sim, std::string bytes, std::size_t piece, std::chrono::milliseconds every,
          std::function<bool()> start = {})
        : thread_([&sim, bytes = std::move(bytes), piece, every, start = std::move(start), this] {
              while (start && !start() && !stop_) std::this_thread::sleep_for(1ms);
              begun_ = std::chrono::steady_clock::now();
              began_ = true;
              for (std::size_t at = 0; at < bytes.size() && !stop_; at += piece) {
                  sim.Send(bytes.substr(at, piece));
                  std::this_thread::sleep_for(every);
              }
              done_ = true;
          }) {}
    ~Pacer() {
        stop_ = true;
        thread_.join();
    }
    bool Began() const { return began_; }
    bool Done() const { return done_; }
    // Time since the first piece went.
    std::chrono::milliseconds Since() const {
        return began_ ? std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - begun_)
                      : 0ms;
    }

private:
    std::atomic<bool> stop_{false};
    std::atomic<bool> began_{false};
    std::atomic<bool> done_{false};
    std::chrono::steady_clock::time_point begun_{};
    std::thread thread_;
};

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
    const auto deadline = std::chrono::steady_clock::now() + 30s;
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
    SendJob job;
    job.Directory = f.suite.JobDirectoryName;
    job.Name = "BIG";
    job.Path = f.suite.JobDirectory + "BIG.prg";
    job.Size = static_cast<std::int32_t>(program.size());
    ASSERT_TRUE(ReplaceFile(job.Path, program));
    f.com2.SetReadRate(40000);
    SendSession session(*f.port, f.clock);
    session.DialogGroup = "PUNCH1";
    session.Settings = ReadCommsSettings(f.tree.DataFile("PUNCH1.cms"));
    ASSERT_TRUE(session.Settings.Ok());
    std::size_t atBox = 0;
    std::size_t afterBox = 0;
    f.ui.onMessage = [&](const Message& m) {
        if (m.text.find("Was Replaced By A Received Program") == std::string::npos) return;
        atBox = f.com2.ReceivedCount();
        std::this_thread::sleep_for(3000ms);
        afterBox = f.com2.ReceivedCount();
    };
    bool replSent = false;
    const auto deadline = std::chrono::steady_clock::now() + 30s;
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
    EXPECT_TRUE(wire == program + "%") << wire.size() << " bytes, " << wire.substr(0, 40);
    EXPECT_EQ(f.Job("REPL.prg"), "%\r\nN1 X1\r\n%\r\n");
}

}  // namespace
}  // namespace tarnivex
