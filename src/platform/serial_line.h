// The serial port that talks to a machine control. One thread: nothing moves on the line
// between calls; Pump moves queued output, gathers input and reports events, waiting on the
// device for activity so that callers never spin.
#pragma once

#include <functional>
#include <optional>
#include <string>

#include "platform/status.h"

namespace tarnivex {

// What the line reports to its event handler (numbers as the suite's serial control used them).
enum class SerialEvent {
    Receive = 2,  // the receive threshold was reached
    Cts = 3,      // CTS changed
    Dsr = 4,      // DSR changed
    Cd = 5,       // carrier detect changed
    Ring = 6,     // ring indicator
    Break = 1001, // a break was received
};

// Pump's wait when the caller has no deadline of its own: until something happens on the line.
inline constexpr int kUntilActivity = -1;

struct SerialOptions {
    std::string lineSettings;    // "baud,parity,data bits,stop bits", e.g. "9600,E,7,2"
    int handshake = 0;           // 0 none, 1 XON/XOFF, 2 RTS/CTS, 3 both
    bool dtr = true;
    bool rts = true;
    int receiveThreshold = 0;    // a Receive event once this many bytes wait; 0 none
    bool discardNulls = false;   // NUL bytes received are dropped
};

struct LineSettings {
    int baud = 9600;
    char parity = 'N';  // N, E, O, M or S
    int dataBits = 8;   // 5..8
    int stopBits = 1;   // 1 or 2 (1.5 is sent as 2)
};

// Reads "9600,E,7,2"; the failure says which field is not usable.
Result<LineSettings> ParseLineSettings(const std::string& text);

// Modem lines as the line sees them, and the number of breaks and errors received so far.
struct ModemLines {
    bool cts = true;
    bool dsr = true;
    bool cd = false;
    bool ring = false;
    unsigned breaks = 0;
    // Characters received with a parity or framing error, and characters lost by an overrun,
    // counted by the device since it was opened; a device that does not count them has none.
    unsigned parityErrors = 0;
    unsigned framingErrors = 0;
    unsigned overruns = 0;
};

class SerialLine {
public:
    using EventHandler = std::function<void(SerialEvent)>;

    virtual ~SerialLine() = default;

    // Opens the device with the options, nothing received and nothing queued by this line.
    // Fails, naming the device, when it cannot be opened (with the system's reason), or when a
    // serial device refuses a setting (the cause names it); a pseudo-terminal that ignores line
    // settings or modem lines is not refused. The line stays closed on failure.
    virtual Status Open(const std::string& device, const SerialOptions& options) = 0;
    // Closes the line after the device has sent what it took (drained), dropping nothing it
    // holds: the end of a completed send, once OutBufferCount() is 0. Bytes still in this
    // line's own queue are dropped.
    virtual void Close() = 0;
    // Closes the line at once, dropping everything still queued, the device's queue included:
    // an abort or a failure.
    virtual void CloseDiscarding() = 0;
    // Sets the open line to the options in place: nothing received and nothing queued is
    // dropped, and the device stays open. Fails as Open does when the device refuses a setting
    // (the line keeps what it took), or when the line is not open.
    virtual Status Configure(const SerialOptions& options) = 0;
    // Drops everything queued for sending, the device's queue included; what came stays.
    virtual void DiscardOutput() = 0;
    virtual bool IsOpen() const = 0;

    virtual void SetReceiveThreshold(int count) = 0;
    // Empties the receive and the output buffer.
    virtual void ClearBuffers() = 0;

    // Bytes received and not read yet.
    virtual int InBufferCount() = 0;
    // Takes every byte received so far.
    virtual std::string ReadAll() = 0;
    // Queues bytes for sending; they go out as the line and its handshake allow.
    virtual void Write(const std::string& bytes) = 0;
    // Bytes written and not on the wire yet: this line's queue and the device's, and one more
    // while a device that tells (a UART) still shifts out its last bytes. 0 means drained as
    // far as the device can tell; a pseudo-terminal's far end may not have read them yet.
    virtual int OutBufferCount() = 0;

    virtual ModemLines Lines() = 0;

    // Why the open line stopped working (the device hung up or was unplugged, a write was
    // refused): empty while it works. Set by Pump and Write; cleared by the next Open.
    virtual std::string Failure() const { return {}; }

    // Called from Pump for every event; may use the line (read, set the threshold).
    virtual void SetEventHandler(EventHandler handler) = 0;
    // A descriptor whose becoming readable ends Pump's wait at once (-1: none): another thread
    // wakes the line's owner through it. The owner empties it.
    virtual void SetWakeDescriptor(int descriptor) { (void)descriptor; }
    // Moves the line along: hands queued output to the device and, when it took none, waits for
    // input, room for the output still held, a modem-line change or the device's failure, at
    // most the milliseconds (kUntilActivity: no limit of the caller's); then gathers input and
    // reports the events found. A line whose wait does not serve the program's window returns
    // within 10 ms, so that a caller serving the window between waits keeps it live. A closed
    // line just waits (at most 10 ms).
    virtual void Pump(int milliseconds) = 0;
};

}  // namespace tarnivex
