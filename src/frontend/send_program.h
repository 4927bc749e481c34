// Sending an NC program to a machine control over the serial line: wait for the start
// condition (or the operator's Force), then the controller header or leader, the program with
// each line end (CR LF, LF, CR or CR CR LF) turned into the control's end of block, and the end
// of program (unless the program already ends with it); pauses and the Raskin go-ahead as the settings and controller flags ask; progress
// in the send frame.
#pragma once

#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>

#include "frontend/serial/comms_settings.h"
#include "frontend/serial/port_engine.h"
#include "frontend/serial/port_owner.h"
#include "platform/clock.h"
#include "platform/serial_line.h"

namespace tarnivex {

class Ui;
struct Suite;

// What the send frame shows: the label, the percentage bar and the Force button.
struct SendDisplay {
    std::string SendLabel;
    bool LabelVisible = false;
    bool FloodBarVisible = false;
    int FloodPercent = 0;
    bool ForceVisible = false;
};

// Progress of one file: counts in units up to 30000 bytes, in thousands above.
struct SendProgress {
    std::int32_t Size = 0;
    std::int32_t Maximum = 0;
    std::int32_t Value = 0;
    std::int32_t Counted = 0;
    bool Thousands = false;
};

// State of the send dialog's serial side, kept while the dialog is open. A send runs on its
// port's thread: while it runs, the window touches only Started, Aborted and Shown.
struct SendSession {
    explicit SendSession(PortOwner& port, TransferClock& clock = SteadyTransferClock())
        : Port(port), Clock(clock) {}

    // The ports' owner: a send takes its port from it and gives it back.
    PortOwner& Port;
    // The line of the send, on the port's thread while the send runs.
    SerialLine& Comms() const { return *Line; }
    SerialLine* Line = nullptr;
    PortEngine* Engine = nullptr;  // the port's engine, while the send runs
    TransferClock& Clock;  // every pause and deadline of the sends
    Result<CommsSettings> Settings = Status();   // read when the dialog opens; a failed read refuses every send
    std::string DialogGroup;    // machine file stem named in the terminal header
    std::int64_t Written = 0;   // characters of the program send handed to the port

    // 0 idle, 1 waiting for the start, 2 body, 3 end of program; the window reads it.
    std::atomic<std::int16_t> SendState{0};
    std::atomic<bool> Started{false};
    std::atomic<bool> Aborted{false};
    // How long the end of a send waits for the line to let out what it still holds, past the
    // time those bytes need at the line's rate; then the send has failed.
    std::chrono::milliseconds DrainTimeOut{30000};
    SendDisplay Display;  // the send's, on the port's thread
    SendDisplay Shown;    // what the window shows of it
    SendProgress Progress;

    // The Westinghouse sends.
    bool ExecutiveMode = false;      // an executive is going out
    bool DataMode = false;           // data bytes are going out
    std::int16_t BlockCount = 0;     // data bytes of the current block
    std::int32_t TotalCount = 0;     // executive: data bytes of the current 64 KiB segment
    std::int16_t CommandCode = 0;    // the last control code answered, 0 before the first
    std::int32_t RecordNumber = 0;   // executive: the last byte read, counted from 1
    // The longest a character waits for room in the output queue before the line counts as
    // failed.
    std::chrono::milliseconds OutputTimeOut{10000};
};

struct SendJob {
    std::string Directory;
    std::string Name;
    std::string Path;
    std::int32_t Size = 0;
};

enum class SendOutcome { Sent, Aborted, Failed };

// Sends one program. Sent only once every byte of it and its framing has left the line (the
// line drained, then given back). Failed (after a "Tarnivex" message, port given back) when
// the settings could not be read, the program is empty or unreadable or holds a character the
// line cannot carry, the port has no device or does not open, the line goes away (hang-up,
// error, device gone: the message names the port and the cause), or the line still holds part
// of it when the drain time-out has passed. The send runs on its port's thread: the window's
// events go on meanwhile, and a box the window shows stops nothing on the line.
SendOutcome SendProgram(SendSession& session, Ui& ui, const Suite& suite, const SendJob& job);

// The first character of the program that the line of these settings cannot carry (above 127
// on a line of 7 data bits or fewer), and its line, counted from 1. `Bytes` holds the character
// as written: a whole UTF-8 sequence where the bytes make one, else the one byte.
struct UncarriedCharacter {
    int Line = 0;
    unsigned char Code = 0;
    std::string Bytes;
};
std::optional<UncarriedCharacter> CharacterTheLineCannotCarry(const std::string& program, const std::string& lineSettings);
// "Program PLATE Cannot Be Sent On COM1 !" and why, naming the line and the character.
std::string UncarriedText(const std::string& name, int port, const std::string& lineSettings, const UncarriedCharacter& c);

// The Force and Abort buttons of the send frame.
void SendForce(SendSession& session);
void SendAbort(SendSession& session);

// Events of the serial line during a send, on the port's thread: the start condition of the
// modem lines and events, a break while the end of program goes out. What the control sends
// goes to the port's framer, which takes a waiting send's go-ahead.
void CommsEvent(SendSession& session, SerialEvent event);

// Writes the text a character at a time, holding while 64 or more wait in the output queue;
// stops at once when the send is aborted.
void SendString(SendSession& session, Ui& ui, const std::string& text);

// Waits the milliseconds (below 1: none; above 65535: 65535) on the session's clock with window
// and line events flowing, once what was written before has left the line.
void SendPause(SendSession& session, Ui& ui, std::int32_t milliseconds);

// The time the bytes take on a line of these settings (start, data, parity and stop bits).
std::chrono::steady_clock::duration LineTime(const std::string& lineSettings, int bytes);

// The window's part of every send protocol: the port of `device` taken for the send (given back on every
// way out: let out when the send is Sent, else dropped), `steps` run on the port's thread with
// the job's Ui (raw: the send reads the line itself), the window's events flowing and the send
// frame following; the send's messages shown once the port is back. A port that does not open
// is told and the send Failed.
SendOutcome RunSendOnPort(SendSession& session, Ui& ui, const Suite& suite, const std::string& device,
                          const SerialOptions& options, bool raw, const std::function<SendOutcome(Ui& jobUi)>& steps);
// The device of the settings' port; told and empty when it has none.
std::optional<std::string> SendDevice(Ui& ui, const Suite& suite, const CommsSettings& settings);

// Progress display shared with the other send protocols.
void BeginSendProgress(SendSession& session, Ui& ui, const std::string& name, std::int32_t size);
void CountSendProgress(SendSession& session, Ui& ui);
void EndSendProgress(SendSession& session, Ui& ui);

}  // namespace tarnivex
