// A simulated machine control on the far end of a pseudo-terminal. The workstation side opens
// DevicePath() like a serial port; this side records every byte it receives, answers through a
// responder, holds the flow with XOFF/XON, and drives the modem lines that a pseudo-terminal
// lacks (the line under test reads them through Lines()).
#pragma once

#include <atomic>
#include <condition_variable>
#include <cstddef>
#include <functional>
#include <mutex>
#include <string>
#include <thread>

#include "platform/serial_line.h"

namespace tarnivex::test {

class SimControl {
public:
    // Called with everything received so far after each chunk; returns bytes to send back.
    using Responder = std::function<std::string(const std::string& received)>;

    SimControl();
    ~SimControl();
    SimControl(const SimControl&) = delete;
    SimControl& operator=(const SimControl&) = delete;

    const std::string& DevicePath() const { return device_; }

    // Bytes from the control to the workstation.
    void Send(const std::string& bytes);
    void SetResponder(Responder responder);

    // Once `afterBytes` have arrived: XOFF, hold for `holdMs`, XON. The received counts just
    // after the hold settled and at its end are recorded.
    void HoldWithXoff(std::size_t afterBytes, int holdMs);
    // The same with CTS low instead of XOFF.
    void HoldWithCts(std::size_t afterBytes, int holdMs);
    std::size_t CountWhenHeld() const { return heldAt_; }
    std::size_t CountWhenReleased() const { return releasedAt_; }
    bool HoldDone() const { return holdDone_; }

    // Modem lines as the control drives them.
    void SetCts(bool on) { cts_ = on; }
    void SetDsr(bool on) { dsr_ = on; }
    void SendBreak() { ++breaks_; }
    ModemLines Lines() const;

    std::string Received() const;
    std::size_t ReceivedCount() const;
    // Waits until at least `count` bytes arrived; false on time-out.
    bool WaitForCount(std::size_t count, int timeoutMs) const;
    // Waits until nothing more arrives for `quietMs`; returns the count then.
    std::size_t WaitForQuiet(int quietMs) const;

private:
    void Run();
    void HoldLoop();

    int master_ = -1;
    std::string device_;
    std::thread reader_;
    std::thread holder_;
    std::atomic<bool> stop_{false};

    mutable std::mutex mutex_;
    mutable std::condition_variable changed_;
    std::string received_;
    Responder responder_;

    std::atomic<bool> cts_{true};
    std::atomic<bool> dsr_{true};
    std::atomic<unsigned> breaks_{0};

    std::size_t holdAfter_ = 0;
    int holdMs_ = 0;
    bool holdWithCts_ = false;
    std::atomic<bool> holdArmed_{false};
    std::atomic<bool> holdStarted_{false};
    std::atomic<std::size_t> heldAt_{0};
    std::atomic<std::size_t> releasedAt_{0};
    std::atomic<bool> holdDone_{false};
};

}  // namespace tarnivex::test
