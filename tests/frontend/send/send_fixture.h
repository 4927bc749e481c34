// A send dialog's serial side wired to a simulated control on a pseudo-terminal, with a
// machine whose "Devices.cfg" maps COM3 to it, and a session clock that records the pauses and
// moves on by them instead of sleeping.
#pragma once

#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "common/suite.h"
#include "fixtures/event_wait.h"
#include "fixtures/scripted_ui.h"
#include "fixtures/sim_control.h"
#include "fixtures/temp_dir.h"
#include "frontend/send_program.h"
#include "platform/serial_termios.h"

namespace tarnivex::test {

// The steady clock plus every pause taken, each recorded and skipped, and whatever a test has
// moved it on by.
class PauseClock : public TransferClock {
public:
    time_point Now() override { return std::chrono::steady_clock::now() + std::chrono::nanoseconds(skipped_.load()); }
    void Pause(int milliseconds, const std::function<void(int limit)>& turn) override {
        pauses.push_back(milliseconds);
        if (realPauses) {
            TransferClock::Pause(milliseconds, turn);
            return;
        }
        Skip(std::chrono::milliseconds(milliseconds));
        turn(0);
    }
    void Skip(std::chrono::milliseconds ms) { skipped_ += std::chrono::nanoseconds(ms).count(); }
    std::vector<int> pauses;  // read once the send is over
    // The pauses take their time: the send runs on its port's thread, and the test acts during
    // one of them.
    bool realPauses = false;

private:
    std::atomic<std::int64_t> skipped_{0};
};

struct SendFixture {
    TempDir dir;
    SimControl sim;
    TermiosSerialLine line;
    PauseClock clock;
    PortOwner port{line};
    SendSession session{port, clock};
    Suite suite;
    ScriptedUi ui;  // its onEvents: the operator's buttons and the control's moves

    SendFixture() {
        line.SetModemSource([this] { return sim.Lines(); }, sim.LinesChangedDescriptor());
        dir.WriteLines("Devices.cfg", {"COM3, " + sim.DevicePath(), "******"});
        suite.Devices = DeviceMap::Read(dir.Path());
        suite.ProgramDirectory = dir.Path();
        session.DialogGroup = "PUNCH1";
        UseSettings({});
    }

    // The cms file: port 3, a leader "..", CR LF ends of block, "%" at the end, started at once.
    void UseSettings(const std::map<int, std::string>& change) {
        std::vector<std::string> lines = {"Protocol : Tarnivex", "Port : 3", "9600", "N", "8", "1",
                                          "Handshake : RTS/CTS", "Start : FORCE", "Start Character :",
                                          "Leader : 2,46", "End Of Block : 1,13,1,10", "End : 1,37",
                                          "Fourth :", "Never Send :", "Drop :", "Time Out : 0"};
        for (const auto& [n, text] : change) {
            if (lines.size() < static_cast<std::size_t>(n)) lines.resize(static_cast<std::size_t>(n));
            lines[static_cast<std::size_t>(n - 1)] = text;
        }
        std::string bytes;
        for (const auto& l : lines) bytes += l + "\r\n";
        session.Settings = ReadCommsSettings(dir.Write("Data/PUNCH1.cms", bytes));
    }

    SendJob Program(const std::string& name, const std::string& bytes, const std::string& directory = "JOB1") {
        SendJob job;
        job.Directory = directory;
        job.Name = name;
        job.Path = dir.Write("jobs/" + directory + "/" + name + ".prg", bytes);
        job.Size = static_cast<std::int32_t>(bytes.size());
        return job;
    }

    // Sends with a watchdog: a send still running after the time limit is aborted, so a wait
    // that never ends fails the test instead of hanging it.
    SendOutcome Send(const SendJob& job, std::function<void()> hook = {}, int limitMs = test::kEventWaitMs) {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(limitMs);
        ui.onEvents = [this, hook, deadline] {
            opened = opened || port.Taken();
            if (hook) hook();
            if (std::chrono::steady_clock::now() > deadline) {
                timedOut = true;
                SendAbort(session);
            }
        };
        session.Started = false;
        session.Aborted = false;
        const SendOutcome outcome = SendProgram(session, ui, suite, job);
        ui.onEvents = nullptr;
        return outcome;
    }

    // What the control has received once the send has closed the port and all it wrote has
    // come (or the line has been quiet for a while, should no close come).
    std::string Wire() { return opened ? sim.ReceivedWhenClosed(300) : sim.Received(); }

    bool timedOut = false;
    bool opened = false;  // the port was open during a send
};

}  // namespace tarnivex::test
