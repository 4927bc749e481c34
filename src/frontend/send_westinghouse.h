// Sending to a Westinghouse control. The control drives the exchange: it sends single command
// codes, the workstation answers each with a fixed reply, and on request sends data in blocks
// of 256 bytes. A program goes out upper-cased, filtered and with even parity in the eighth
// bit; an executive goes out byte for byte past its 256-byte header, in 64 KiB segments.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "frontend/send_program.h"

namespace tarnivex {

class Ui;
struct Suite;

// One character of a program as the control takes it: none (dropped), one or two bytes.
struct WestinghouseBytes {
    std::array<unsigned char, 2> bytes{};
    int count = 0;
};
// The character upper-cased, then: CR 0, LF 10, "(" 0 and 40, every other permitted character
// with the eighth bit set when that gives it even parity; the rest dropped.
WestinghouseBytes EncodeWestinghouse(unsigned char c);

// Sends one NC program / one executive. Sent only once the control has taken all of it and the
// line has let every byte out; Failed (after a "Tarnivex" message, port closed) when the
// settings are unusable, the file is empty or unreadable, the port does not open, the line
// fails or holds bytes past its time-out, or the control ends the exchange before the end of
// the file; Aborted when Abort was pressed.
SendOutcome SendWestinghouseProgram(SendSession& session, Ui& ui, const Suite& suite, const SendJob& job);
SendOutcome SendExecutive(SendSession& session, Ui& ui, const Suite& suite, const SendJob& job);

// The two routines the sends share, on an open line.
class WestinghouseSend {
public:
    WestinghouseSend(SendSession& session, Ui& ui) : s_(session), ui_(&ui) {}

    // Writes the text a character at a time, each after room in the output queue and followed
    // by the character delay; counts data bytes; in an executive's data, a BEL goes out twice
    // and counts once. A line that fails stops it (Failed() then says why).
    void SendStringPaced(std::string_view text);
    // The control's next character; empty when Abort was pressed or the line failed first.
    std::string ReadChar();

    // Why the line failed ("" while it works).
    const std::string& Failed() const { return failure_; }

    SendOutcome Program(const Suite& suite, const SendJob& job);
    SendOutcome Executive(const Suite& suite, const SendJob& job);

private:
    bool Put(char c);
    bool WaitForQueue(int most);
    // A pause of the settings, on the session's clock, once what went before has left the line.
    void Pause(std::int32_t milliseconds);
    bool Line(int milliseconds);
    void Events();
    void EventsWhenDue();
    bool Echo(int count);
    // The window's checks before the port is taken; the port's device, or none after a message.
    std::optional<std::string> Open(const Suite& suite, const SendJob& job, std::string& bytes);
    SerialOptions Options() const;
    // The exchange on the port's thread, the line set up for it.
    SendOutcome OnPort(const Suite& suite, const std::string& device, bool executive,
                       const std::function<SendOutcome()>& exchange);
    SendOutcome ProgramExchange(const SendJob& job, const std::string& text);
    SendOutcome ExecutiveExchange(const SendJob& job, const std::string& bytes);
    SendOutcome Finish(const SendJob& job, bool complete);
    void Fail(std::string why);
    void ShowLabel(const std::string& name);

    SendSession& s_;
    Ui* ui_;  // the window's; the job's while the exchange runs on the port's thread
    const CommsSettings* c_ = nullptr;
    std::string input_;    // read from the line and not taken yet
    std::size_t next_ = 0;
    std::string failure_;
    std::int64_t sinceEvents_ = 0;
};

}  // namespace tarnivex
