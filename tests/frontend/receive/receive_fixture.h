// A receive dialog's serial side wired to a simulated control on a pseudo-terminal, with a
// machine whose "Devices.cfg" maps COM3 to it, a scripted view of the transfer and a clock that
// tests move forward by hand.
#pragma once

#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <map>
#include <mutex>
#include <string>
#include <vector>

#include "common/suite.h"
#include "fixtures/event_wait.h"
#include "fixtures/scripted_ui.h"
#include "fixtures/sim_control.h"
#include "fixtures/temp_dir.h"
#include "frontend/receive/receive_session.h"
#include "frontend/serial/received_data.h"
#include "platform/files.h"
#include "platform/serial_termios.h"

namespace tarnivex::test {

// The receive dialog's transfer controls as a test sees them.
class ScriptedView : public TransferView {
public:
    void ShowTransferLayout() override {
        ++layouts;
        counter.clear();
        counterVisible = false;
    }
    void SetStatusText(const std::string& text) override { statuses.push_back(text); }
    void ShowCount(const std::string& text) override {
        if (counts.empty() || counts.back() != text) counts.push_back(text);
        counter = text;
        counterVisible = true;
    }
    bool AbortPressed() override { return abort; }

    int layouts = 0;
    std::vector<std::string> statuses;
    std::vector<std::string> counts;  // every value the counter took, in order
    std::string counter;
    bool counterVisible = false;
    bool abort = false;
};

// The steady clock plus whatever the test has moved it on by, less the time it was held, and
// every pause taken, each recorded and skipped. The ports' threads read it while the test moves
// it. Held (by any holder), it stands still: a control sending an item holds it, so that no
// time-out falls inside the item however late a loaded machine runs either side.
class ManualClock : public TransferClock {
public:
    time_point Now() override {
        std::lock_guard lock(mutex_);
        const auto real = holds_ > 0 ? heldSince_ : std::chrono::steady_clock::now();
        return real - held_ + std::chrono::nanoseconds(skipped_.load());
    }
    void Skip(std::chrono::milliseconds ms) { skipped_ += std::chrono::nanoseconds(ms).count(); }
    void Hold() {
        std::lock_guard lock(mutex_);
        if (holds_++ == 0) heldSince_ = std::chrono::steady_clock::now();
    }
    void Release() {
        std::lock_guard lock(mutex_);
        if (holds_ > 0 && --holds_ == 0) held_ += std::chrono::steady_clock::now() - heldSince_;
    }
    void Pause(int milliseconds, const std::function<void(int limit)>& turn) override {
        pauses.push_back(milliseconds);
        Skip(std::chrono::milliseconds(milliseconds));
        turn(0);
    }
    std::vector<int> pauses;  // read once the transfer is over

private:
    std::atomic<std::int64_t> skipped_{0};
    std::mutex mutex_;
    int holds_ = 0;
    std::chrono::steady_clock::time_point heldSince_{};
    std::chrono::steady_clock::duration held_{};
};

struct ReceiveFixture {
    TempDir dir;
    SimControl sim;
    TermiosSerialLine line;
    ScriptedView view;
    ManualClock clock;
    ScriptedUi ui;  // its onEvents: the operator's buttons and the control's moves
    PortOwner port{line};
    ReceiveSession session{port, view, clock};
    Suite suite;
    bool watchdogFired = false;

    ReceiveFixture() {
        line.SetModemSource([this] { return sim.Lines(); }, sim.LinesChangedDescriptor());
        dir.WriteLines("Devices.cfg", {"COM3, " + sim.DevicePath(), "******"});
        suite.ProgramDirectory = dir.Path();
        suite.DataPrefix = dir.Path() + "Data/PUNCH1.";
        suite.Devices = DeviceMap::Read(dir.Path());
        UseSettings({});
    }

    // The cms file of a text control: port 3, no handshake, no start character, "%" ends a
    // program, nothing dropped but NUL, a time-out of 10 s.
    static std::vector<std::string> TextLines() {
        return {"Protocol : Fanuc", "Port : 3", "9600", "E", "7", "2", "Handshake : none", "Start : AUTO",
                "Start Character :", "Leader : 2,46", "End Of Block : 1,13,1,10", "End : 1,37", "Fourth :",
                "Never Send :", "Drop :", "Time Out : 10000"};
    }
    // The cms file of a Westinghouse control: no pauses.
    static std::vector<std::string> WestinghouseLines() {
        return {"Protocol : Producer Westinghouse", "Port : 3", "9600", "N", "8", "1", "Char Delay : 0",
                "Block Delay : 0", "Segment : 0"};
    }

    void UseSettings(const std::map<int, std::string>& change, bool westinghouse = false) {
        std::vector<std::string> lines = westinghouse ? WestinghouseLines() : TextLines();
        for (const auto& [n, text] : change) {
            if (lines.size() < static_cast<std::size_t>(n)) lines.resize(static_cast<std::size_t>(n));
            lines[static_cast<std::size_t>(n - 1)] = text;
        }
        std::string bytes;
        for (const auto& l : lines) bytes += l + "\r\n";
        dir.Write("Data/PUNCH1.cms", bytes);
        suite.WestinghouseControl = westinghouse;
        LoadReceiveSettings(session, suite);
    }

    // Runs a protocol with the hook on every pass of events; `onOpen` runs once, on the first
    // pass with the transfer's line taken. A transfer still running after the limit is aborted, so a wait
    // that never ends fails the test instead of hanging it: far beyond any transfer of a test,
    // however loaded the machine.
    Status Run(const std::function<Status()>& protocol, std::function<void()> onOpen = {},
               std::function<void()> hook = {}, int limitMs = 120000) {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(limitMs);
        bool opened = false;
        ui.onEvents = [&, onOpen, hook, deadline] {
            if (!opened && port.Taken()) {
                opened = true;
                if (onOpen) onOpen();
            }
            if (hook) hook();
            if (std::chrono::steady_clock::now() > deadline) {
                watchdogFired = true;
                view.abort = true;
            }
        };
        Status status = protocol();
        ui.onEvents = nullptr;
        return status;
    }

    // What the control has received once the transfer has closed the port and all it wrote
    // has come (or the line has been quiet for a moment, when the port never opened).
    std::string Wire() { return sim.ReceivedWhenClosed(50); }

    bool WorkFileExists() const { return FileExists(dir / kCommsTempFile); }
    std::string WorkFile() const { return dir.Read(kCommsTempFile); }
    // What a receive stores of a text program in the work file (as the control sent it): line
    // ends CR LF, the characters dropped on receive and the suite's header left out, the line
    // of its end mark ended.
    std::string Stored() const {
        return MakeReceivedProgram(WorkFile(), session.EndedAtMark,
                                   session.Settings ? session.Settings->DropOnReceive : std::string())
            .Text;
    }
};

}  // namespace tarnivex::test
