// SerialLine on a Linux terminal device (a serial port or a pseudo-terminal), through termios.
#pragma once

#include <poll.h>

#include <functional>
#include <string>
#include <vector>

#include "platform/serial_line.h"

struct termios;

namespace tarnivex {

// Puts the line settings and the handshake into a terminal's attributes, raw otherwise.
void SetLineAttributes(termios& t, const LineSettings& settings, int handshake);

// The settings a device did not take, named as the user gives them ("7 data bits", "even
// parity"): what it reports after they were set (`taken`) against what was asked.
std::vector<std::string> RefusedLineSettings(const LineSettings& settings, int handshake, const termios& taken);

// The lock file of a device, naming the process that has it open ("" when there is no such
// device). A second process is refused the device, told which process holds it.
std::string SerialPortLockFile(const std::string& device);

// The folder where the front ends of this computer take the locks they share: the ports', and
// the places of their notices on the screen.
std::string SharedLockFolder();

// Test seam: the folder of the ports' lock files instead of the system's temporary folder, so
// that a test's ports are none of another program's on the same computer ("": the system's
// again). Set by no program.
void SetSerialPortLockFolder(const std::string& folder);

class TermiosSerialLine : public SerialLine {
public:
    using ModemSource = std::function<ModemLines()>;
    // The program's event loop waiting for the line: it serves the window while it waits for
    // the descriptors (readable or writable as each asks) and returns once one is ready, a
    // window event has been handled or the milliseconds (never -1) have passed.
    using EventWait = std::function<void(std::vector<pollfd>& descriptors, int milliseconds)>;

    TermiosSerialLine() = default;
    ~TermiosSerialLine() override;
    TermiosSerialLine(const TermiosSerialLine&) = delete;
    TermiosSerialLine& operator=(const TermiosSerialLine&) = delete;

    // Modem lines from this source instead of the device. A pseudo-terminal has none, so a
    // simulated control supplies them; without a source, a device that has none reads as
    // CTS and DSR on. `changed` (when not -1) becomes readable when the source's lines change
    // and is read empty by the line; without it a wait looks at the source every 10 ms.
    void SetModemSource(ModemSource source, int changed = -1) {
        modemSource_ = std::move(source);
        modemChanged_ = modemSource_ ? changed : -1;
    }
    // The count of bytes the device holds from this source instead of the device. A
    // pseudo-terminal holds none back, whatever the far end's handshake says, so a test
    // supplies what a device held by its peer would keep.
    void SetDeviceQueueSource(std::function<int()> source) { queueSource_ = std::move(source); }
    // Pump waits in the program's event loop instead of polling the device itself, so its
    // waits need not end every 10 ms for the window's sake.
    void SetEventWait(EventWait wait) { eventWait_ = std::move(wait); }

    Status Open(const std::string& device, const SerialOptions& options) override;
    void Close() override;
    void CloseDiscarding() override;
    Status Configure(const SerialOptions& options) override;
    void DiscardOutput() override;
    bool IsOpen() const override { return fd_ >= 0; }
    void SetReceiveThreshold(int count) override { options_.receiveThreshold = count; }
    void ClearBuffers() override;
    int InBufferCount() override;
    std::string ReadAll() override;
    void Write(const std::string& bytes) override;
    int OutBufferCount() override;
    ModemLines Lines() override;
    std::string Failure() const override { return failure_; }
    void SetEventHandler(EventHandler handler) override { handler_ = std::move(handler); }
    void SetWakeDescriptor(int descriptor) override { wake_ = descriptor; }
    void Pump(int milliseconds) override;

    // The open descriptor (-1 when closed), for a window's event loop to watch.
    int Descriptor() const { return fd_; }

private:
    void Forget();          // the state of a closed line
    // The device for this process: refused, naming the holder, when another process has it.
    Status TakePort(const std::string& device);
    void GivePort();
    // Gives the port back, then closes the device.
    void ReleaseAndClose();
    static int OpenLines(const std::string& file);  // lines of this process with the port open
    void Gather();          // reads what the device has into in_
    bool Flush();           // writes queued output that the device takes now; whether it took any
    void CountDeviceQueue();  // asks the device how much it still has to send
    bool OutputHeld();      // CTS low under RTS/CTS handshake
    ModemLines DeviceLines();
    int WaitLimit(int milliseconds);  // the longest Pump may wait for nothing but its descriptors

    int fd_ = -1;
    std::string device_;
    std::string lockFile_;  // the port's lock, while open
    SerialOptions options_;
    std::string in_;
    std::string out_;
    ModemLines last_;
    int deviceQueued_ = 0;
    bool tellsTransmitter_ = false;  // the device answers whether its transmitter is empty
    bool deviceModemLines_ = false;  // the device has modem lines (no descriptor tells their changes)
    double byteSeconds_ = 0;         // one byte's time on the line
    int stoppedWaits_ = 0;           // waits since the device's queue last shrank
    std::size_t reported_ = 0;  // size of in_ at the last Receive event
    EventHandler handler_;
    ModemSource modemSource_;
    std::function<int()> queueSource_;
    int modemChanged_ = -1;
    int wake_ = -1;
    EventWait eventWait_;
    std::string failure_;
};

}  // namespace tarnivex
