// Where the windows and the line meet, as a workshop meets it: two controls on pseudo-terminals,
// COM1 the background receive's and COM2 the machine's own, the window's thread the test's. The
// window serves the background receive between its passes and shows its messages as boxes (the
// main window puts them in its notice instead); a box held open holds that thread for as long
// as the operator leaves it up, as any long action of the window does.
#pragma once

#include <atomic>
#include <chrono>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "common/suite_config.h"
#include "fixtures/event_wait.h"
#include "fixtures/scripted_ui.h"
#include "fixtures/sim_control.h"
#include "fixtures/suite_tree.h"
#include "fixtures/temp_dir.h"
#include "frontend/receive/background_receive.h"
#include "frontend/receive/receive_dialog.h"
#include "frontend/received_bytes.h"
#include "frontend/send_program.h"
#include "platform/files.h"
#include "platform/serial_termios.h"
#include "receive_fixture.h"

namespace tarnivex::test {

using namespace std::chrono_literals;

inline std::vector<std::string> Cms(int port, int timeOutMs) {
    return {"Protocol : Standard RS232", "Port : " + std::to_string(port), "9600", "N", "8", "1", "Handshake :",
            "Start : AUTO", "Start Character :", "Leader :", "End Of Block : 1,13,1,10", "End : 1,37", "Fourth :",
            "Never Send :", "Drop :", "Time Out : " + std::to_string(timeOutMs)};
}

inline std::string Header(const std::string& name) { return "\x17PUNCH1\r\n\x18Tarnivex\r\n\x19" + name + "\r\n"; }

// A program of about `size` bytes: "%", numbered blocks, "%".
inline std::string Tape(std::size_t size, int seed = 1) {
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
    // `pluggable`: the ports name their devices through links, so that a control pulled out
    // and plugged in again (Replug) takes the same name.
    explicit WindowsFixture(int machinePort = 2, int machineTimeOutMs = 5000, int backgroundTimeOutMs = 5000,
                            const std::string& com1Device = "", bool pluggable = false) {
        tree.Standard();
        if (pluggable) {
            std::filesystem::create_symlink(com1.DevicePath(), LinkOf(1));
            std::filesystem::create_symlink(com2.DevicePath(), LinkOf(2));
        }
        const std::string device1 = pluggable ? LinkOf(1) : com1Device.empty() ? com1.DevicePath() : com1Device;
        const std::string device2 = pluggable ? LinkOf(2) : com2.DevicePath();
        test::SuiteTree::WriteLines(tree.ProgramDirectory() + "Devices.cfg",
                                    {"COM1, " + device1, "COM2, " + device2, "******"});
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
    void IdleUntil(const std::function<bool()>& done, std::chrono::milliseconds most = std::chrono::milliseconds(test::kEventWaitMs)) {
        const auto end = std::chrono::steady_clock::now() + most;
        while (!done() && std::chrono::steady_clock::now() < end) {
            background->Service(10);
            if (!background->PendingMessages.empty()) background->ShowPendingMessages(ui);
        }
        // What was filed by then is told by then.
        background->WaitUntilFiled();
        if (!background->PendingMessages.empty()) background->ShowPendingMessages(ui);
    }
    std::string Job(const std::string& name) const {
        return ReadFileBytes(suite.JobDirectory + name).value_or("<missing>");
    }
    std::vector<std::string> Kept() const { return test::FilesWith(suite.JobDirectory, ".rcv"); }

    // The device name of a port made pluggable.
    std::string LinkOf(int port) const { return dir.Path() + "ttyCOM" + std::to_string(port); }
    // The control on the port now: the first, or the last one plugged in for it.
    test::SimControl& Control(int port) {
        std::lock_guard lock(plugged_);
        auto& replaced = port == 1 ? replaced1_ : replaced2_;
        if (!replaced.empty()) return *replaced.back();
        return port == 1 ? com1 : com2;
    }
    // The control on a pluggable port goes away (its end of the line closes, as an unplugged
    // cable's does) and another is plugged in under the same name. The one pulled out stays
    // for the test to read what it received.
    test::SimControl& Replug(int port) {
        Control(port).HangUp();
        std::filesystem::remove(LinkOf(port));
        auto control = std::make_unique<test::SimControl>();
        std::filesystem::create_symlink(control->DevicePath(), LinkOf(port));
        std::lock_guard lock(plugged_);
        auto& replaced = port == 1 ? replaced1_ : replaced2_;
        replaced.push_back(std::move(control));
        return *replaced.back();
    }
    // Everything the controls on the port have received, the pulled-out ones first.
    std::string ReceivedOn(int port) {
        std::lock_guard lock(plugged_);
        std::string all = (port == 1 ? com1 : com2).Received();
        for (const auto& control : port == 1 ? replaced1_ : replaced2_) all += control->Received();
        return all;
    }

    // The machine's settings with these lines changed (counted from 1).
    void SetMachine(int machinePort, int timeOutMs, const std::map<int, std::string>& change) {
        std::vector<std::string> lines = Cms(machinePort, timeOutMs);
        for (const auto& [n, text] : change) lines[static_cast<std::size_t>(n - 1)] = text;
        test::SuiteTree::WriteLines(tree.DataFile("PUNCH1.cms"), lines);
    }
    // A program of the job to send.
    SendJob Program(const std::string& name, const std::string& bytes) const {
        SendJob job;
        job.Directory = suite.JobDirectoryName;
        job.Name = name;
        job.Path = suite.JobDirectory + name + ".prg";
        job.Size = static_cast<std::int32_t>(bytes.size());
        EXPECT_TRUE(ReplaceFile(job.Path, bytes).Ok);
        return job;
    }
    // A send dialog's session on the machine's settings.
    std::unique_ptr<SendSession> SendDialog() {
        auto session = std::make_unique<SendSession>(*port, clock);
        session->DialogGroup = "PUNCH1";
        session->Settings = ReadCommsSettings(tree.DataFile("PUNCH1.cms"));
        EXPECT_TRUE(session->Settings.Ok());
        return session;
    }

    ReceivePanel panel;

private:
    std::mutex plugged_;
    std::vector<std::unique_ptr<test::SimControl>> replaced1_;
    std::vector<std::unique_ptr<test::SimControl>> replaced2_;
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

}  // namespace tarnivex::test
