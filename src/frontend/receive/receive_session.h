// What the receive protocols share: the receive dialog's variables, the view of the transfer
// that the dialog shows, the time-out timer as a deadline on the session's clock, the port
// set-up of each protocol family, and the start and end common to every transfer.
#pragma once

#include <atomic>
#include <chrono>
#include <functional>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "frontend/serial/comms_settings.h"
#include "frontend/serial/port_engine.h"
#include "frontend/serial/port_job.h"
#include "frontend/serial/port_owner.h"
#include "frontend/serial/received_data.h"
#include "platform/clock.h"
#include "platform/devices.h"
#include "platform/serial_line.h"
#include "platform/status.h"
#include "platform/ui.h"

namespace tarnivex {

struct Suite;

// The dialog's time-out timer, kept as a deadline that the waits check.
class TimeOutTimer {
public:
    void Stop() { armed_ = false; }
    // Stopped, given the interval and started: it fires `milliseconds` after `now`. An interval
    // of 0 never fires.
    void Restart(TransferClock::time_point now, std::int32_t milliseconds) {
        armed_ = milliseconds > 0;
        deadline_ = now + std::chrono::milliseconds(milliseconds);
    }
    bool Fired(TransferClock::time_point now) const { return armed_ && now >= deadline_; }
    bool Running() const { return armed_; }
    TransferClock::time_point Deadline() const { return deadline_; }

private:
    bool armed_ = false;
    TransferClock::time_point deadline_{};
};

// The receive dialog's state that the protocols work on, kept while the dialog is open.
struct ReceiveSession {
    ReceiveSession(PortOwner& port, TransferView& view, TransferClock& clock = SteadyTransferClock())
        : Port(port), View(view), Clock(clock) {}

    // The ports' owner: a transfer takes its port from it and gives it back.
    PortOwner& Port;
    TransferView& View;
    TransferClock& Clock;

    // Set when the dialog loads (LoadReceiveSettings). A failed read refuses every transfer.
    Result<CommsSettings> Settings = Status();
    std::string CommsTempPath;  // ProgramDirectory & "Commstmp.prg"
    DeviceMap Devices;          // the serial ports of this machine
    // Where received data that are no whole program are kept aside: the job directory of the
    // dialog; empty, or when that cannot take it, the program folder.
    std::string KeepDirectory;
    bool ModeThreeHeader = false;  // the machine is in Intermotion mode 3: its header is read
    // What the port reported of damaged characters during the last transfer.
    TextCheck PortErrors;
    // The program in the work file ended with its end mark (its last line closed by it).
    bool EndedAtMark = false;
    // Noise that came before the program, kept aside: the message to show before the program's.
    std::string NoiseText;
    // Asked once the transfer has its port and before anything else (the overwrite question):
    // false leaves the port to the receive that holds it, nothing received, and sets Declined.
    // What the control sends while it is asked is framed, filed or kept like any other bytes.
    std::function<bool()> Confirm;
    bool Declined = false;

    // Cleared by the dialog when it loads and unloads, not by the protocols.
    std::atomic<bool> Aborted{false};  // Abort was pressed, or the transfer produced nothing
    bool TimedOut = false;      // the time-out timer fired
    bool Waiting = false;       // from the start of a transfer until its first data
    bool ExecutiveMode = false; // the running protocol receives an executive
    bool DataMode = false;      // the Westinghouse control is sending data characters
    std::int32_t BlockChars = 0;  // data characters echoed in the current block
    std::int32_t BlockCount = 0;  // 256-character blocks of the executive received
    TimeOutTimer TimeOut;

    // The longest a reply waits for room in the output queue before the port counts as failed
    // (no events are handled meanwhile), and the longest the end of a transfer waits for the
    // last replies to leave before the port is closed.
    std::chrono::milliseconds OutputTimeOut{10000};
    std::chrono::milliseconds DrainTimeOut{5000};
};

// The dialog's load: the work file's path, the ports, and the settings by the control family
// (the Westinghouse form for a Westinghouse control) from the machine's "cms" file.
void LoadReceiveSettings(ReceiveSession& session, const Suite& suite);

// The serial control's set-up for a protocol family. The line takes everything but InputLen:
// a read of one character at a time is the Westinghouse receiver's own.
struct ReceivePortSetup {
    SerialOptions Options;
    int InputLen = 0;  // 0: a read takes everything buffered; 1: one character
};
ReceivePortSetup ReceivePortOptions(const CommsSettings& settings, bool westinghouse);

class JobUi;

// The start and the end common to every receive protocol, and what the interactive ones do on
// the port's thread. The window's part takes the port (a lease, given back on every way out)
// and tells at the end what became of what came; the Westinghouse protocols run on the port's
// thread (RunOnPort), where they act through the job's Ui and view.
class ReceiveTransfer {
protected:
    ReceiveTransfer(ReceiveSession& session, Ui& ui) : s_(session), ui_(ui), lease_(session.Port), act_(&ui), view_(&session.View) {}
    ~ReceiveTransfer();
    ReceiveTransfer(const ReceiveTransfer&) = delete;
    ReceiveTransfer& operator=(const ReceiveTransfer&) = delete;

    // The window's start: settings usable, the port taken from the ports' owner (the background
    // receive's own engine, when the port is its), the session's Confirm asked, the transfer
    // layout with "Waiting To Receive". False when one of them cannot be had or Confirm said no;
    // Finish then shows why and leaves nothing behind.
    bool Begin(const std::string& name, bool westinghouse);
    // The window's end: the port given back (its last replies let out unless the transfer was
    // aborted), the job's messages shown. A transfer that brought nothing leaves no work file
    // ("Aborted" set). One that was cut (aborted after data came, the line lost) keeps its data
    // aside under the name typed and says so in one message; it comes back as a failure
    // already shown, "Aborted" set. Otherwise the work file holds the transfer, to be stored.
    Status Finish();

    // Runs the protocol on the port's thread, raw: "Commstmp.prg" created (with `header` zero
    // bytes), the port set up, the protocol, the work file closed and the last replies let out.
    void RunOnPort(std::size_t header, const std::function<void()>& protocol);

    // On the port's thread, within RunOnPort:
    // The line of the transfer.
    SerialLine& Line() { return *line_; }
    // The counter box shows the count.
    void ShowCount(std::int64_t count);
    // A pass of the window's requests: Abort and the time-out timer are seen here.
    void Events();
    // The same, at most every few milliseconds of the clock: a loop over received characters
    // calls it for each one without paying for a pass each time.
    void EventsWhenDue(TransferClock::time_point now);
    void RestartTimeOut() { RestartTimeOut(s_.Clock.Now()); }
    void RestartTimeOut(TransferClock::time_point now);
    // Waits on the line for up to the milliseconds (kUntilActivity: until something happens
    // there); a line that has failed ends the transfer like Abort (false).
    bool WaitOnLine(int milliseconds);
    // Waits while more than `most` characters wait in the output queue, at most the session's
    // OutputTimeOut; then the line counts as failed (false).
    bool WaitForQueue(int most);
    // A pause of the settings (WaitWithTimer's range) on the session's clock, once what was
    // written before has left the line.
    void Pause(std::int32_t milliseconds);
    // The status text "<what>", two line feeds, the name.
    void SetStatusText(const std::string& what, const std::string& name);
    // Work file output; a write that fails ends the transfer like Abort.
    void Append(const char* bytes, std::size_t count);
    void Append(char c);
    // What was appended goes to the disk: a front end that dies leaves what came.
    void Flush();
    // Overwrites bytes from the start of the work file (the executive's header).
    void WriteAtStart(const std::string& bytes);
    // Ends the transfer like Abort, with the failure shown at the finish.
    void Fail(tarnivex::Status failure);
    Ui& Act() { return *act_; }
    TransferView& View() { return *view_; }

    std::string Port() const;

    ReceiveSession& s_;
    Ui& ui_;
    PortLease lease_;
    const CommsSettings* c_ = nullptr;
    std::string name_;          // the name typed for the program

private:
    Ui* act_;
    TransferView* view_;
    SerialLine* line_ = nullptr;
    std::FILE* file_ = nullptr;
    bool created_ = false;      // this transfer made the work file
    std::size_t header_ = 0;    // bytes of it that are no received data
    std::vector<char> buffer_;
    tarnivex::Status failure_;
    bool lineLost_ = false;     // the failure is the line's
    std::string lineCause_;     // and why
    std::int64_t shown_ = 0;    // the count the counter box shows
    std::int64_t size_ = -1;    // the work file's size once closed
    std::vector<Message> messages_;  // the job's, shown at the finish
    ModemLines linesAtStart_;
    TransferClock::time_point lastEvents_{};
};

// The receive's messages for data kept aside by a dialog: what came of the program asked for
// and is no whole program, kept under the name typed in the dialog's job directory.
std::string KeepClaimedUnit(const ReceiveSession& session, const PortUnit& unit, const std::string& name);

}  // namespace tarnivex
