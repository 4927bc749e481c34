// The background receive of the front end's main window: a serial line of its own that collects
// every program a control sends unasked. The stream goes to "Receive.tmp"; each complete end
// mark stores the program in a job directory (chosen by the suite's program header when it has
// one) and logs it in "Receive.lst". It holds its port open from the front end's start to its
// end (a device that goes away is tried again): a dialog's transfer on that port takes the open
// line from it and gives it back, and what the line brought meanwhile is framed here again. An end mark before any block of a program opens its tape
// (what came before it, unless a header, was leader). Data that are no whole program (the line
// quiet past the time-out of "Tarnivex.cms" before the end mark, the line lost, the port lent
// to a dialog or the receive closed meanwhile, characters that cannot be NC text, the rest of a
// transfer that a dialog cut off) are kept aside and told, never stored as a program.
//
// Everything here runs inside the line's data event or the window's timer, so nothing here
// processes events or shows a message box: messages wait in PendingMessages until the window
// shows them after the event.
#pragma once

#include <cstdint>
#include <cstdio>
#include <functional>
#include <string>
#include <vector>

#include "common/suite.h"
#include "frontend/front_end_receive.h"
#include "frontend/port_owner.h"
#include "frontend/receive_tape.h"
#include "frontend/received_data.h"
#include "platform/clock.h"
#include "platform/serial_line.h"

namespace tarnivex {

class Ui;

inline constexpr const char* kBackgroundSettingsFile = "Tarnivex.cms";
inline constexpr const char* kReceiveTempFile = "Receive.tmp";

// Codes that open the three lines of the suite's program header on the line.
inline constexpr char kHeaderMachineCode = 23;
inline constexpr char kHeaderDirectoryCode = 24;
inline constexpr char kHeaderNameCode = 25;

// The first name "New Program n" (n = 1, 2, ...) with no "<name>.prg" in the folder.
std::string NewProgramName(const std::string& directoryPath);

// A name from the line or from the user that may become a folder or file name: one plain name
// component of 1 to 32 characters.
bool AcceptableReceivedName(const std::string& name);

// Received data that could not be stored where it belonged is kept, never thrown away: moved
// to "New Program n.prg" in `directoryPath` when that folder exists and takes it, else to
// "<stem> n.tmp" in the program folder. The path it went to, or "" when even that failed.
std::string KeepReceivedData(const Suite& suite, const std::string& source, const std::string& directoryPath,
                             const std::string& stem);
// The same with the program folder given.
std::string KeepReceivedDataIn(const std::string& programDirectory, const std::string& source,
                               const std::string& directoryPath, const std::string& stem);

class BackgroundReceive : public PortHolder {
public:
    // What the main window does when the background receive changes something it shows.
    struct Hooks {
        std::function<void(const ReceivePanel&)> ListChanged;  // the receive log's lines
        std::function<void()> PortChanged;                     // RcvComms opened, closed, lent or back
        std::function<void()> MessagesPending;                 // PendingMessages has grown
        // The receive has something to do at a time of the clock: call Service again within
        // this many milliseconds (-1: nothing is due).
        std::function<void(int milliseconds)> WakeAfter;
    };

    BackgroundReceive(Suite& suite, SerialLine& rcvComms, TransferClock& clock = SteadyTransferClock())
        : RcvComms(rcvComms), suite_(suite), clock_(clock) {}
    ~BackgroundReceive() override;
    BackgroundReceive(const BackgroundReceive&) = delete;
    BackgroundReceive& operator=(const BackgroundReceive&) = delete;

    void SetHooks(Hooks hooks) { hooks_ = std::move(hooks); }

    // Closes, reads "Tarnivex.cms", fills the panel and opens the port when the receive is on.
    // A port that does not open is told once and leaves the receive off. The first time, what a
    // receive killed with the front end left ("Receive.tmp", "Commstmp.prg") is kept aside and
    // told in one message.
    void OpenBackgroundReceive();
    // Port and temporary file closed, "Receive.tmp" deleted; a program being collected is kept
    // aside and told.
    void CloseBackgroundReceive();
    // The line's event: characters received go to BackgroundReceiveChars.
    void RcvComms_OnComm(SerialEvent event);
    void BackgroundReceiveChars(const std::string& chars);
    // Stores the program collected in "Receive.tmp": at its end mark (`atMark`), or at the
    // time-out when the settings name no end mark.
    void StoreReceivedProgram(bool atMark = true);
    // The panel from the receive log.
    void FillReceiveList();

    // Moves the line along (waiting up to the milliseconds for data), reports its events, closes
    // the port with one message when its device has gone, and does what the clock has made due
    // (a silence past the time-out, another try at a port that was lost). Nothing while the
    // line is lent, or when called again from inside a wait of its own.
    void Service(int milliseconds = 0);
    // Milliseconds until something falls due on the clock; -1 when nothing will.
    int MillisecondsToDue();

    // A port is the background port when it maps to the same device.
    bool IsBackgroundPort(int port) const;
    // PortHolder: the dialogs' transfers borrow the port.
    bool Collecting(int port) override;
    void Serve(int milliseconds) override { Service(milliseconds); }
    SerialLine* Lend(int port) override;
    std::string Overheard(const std::string& characters, const std::function<bool(char)>& request) override;
    void TakeBack(const std::string& after, bool cut) override;
    bool Lent() const { return lent_; }
    // The quiet after which what comes is a new program, not the rest of a cut transfer.
    std::int32_t QuietMs() const;
    // A port lost while listening is tried again this often, quietly, until it opens.
    static constexpr int kRetryMs = 3000;
    bool Retrying() const { return retrying_; }
    // For the status line, short enough to stand between the job directory and the machine:
    // "Listening On COM5", "COM5 In Use" (lent to a transfer), "Not Listening" (off); empty when
    // no background receive is set up.
    std::string StatusText() const;

    // Shows the waiting messages, oldest first, and forgets them.
    void ShowPendingMessages(Ui& ui);

    SerialLine& RcvComms;
    bool BackgroundActive = false;
    std::int16_t BackgroundPort = 0;
    std::string BackgroundSettings;
    std::int16_t BackgroundHandshake = 0;
    std::string BackgroundEndMark;
    std::string BackgroundDropList;
    std::string BackgroundNamedCodes;    // codes the settings name: NC text
    std::int32_t BackgroundTimeOut = 0;  // milliseconds of silence after which what came is stale; 0 never
    std::string ReceiveTempPath;
    bool ReceiveTempOpen = false;
    std::string ReceiveLogPath;
    std::vector<std::string> PendingMessages;

private:
    // Opens the port; a failure is told once. `retry`: a port that was the receive's and was
    // lost is tried again later; otherwise a failure switches the receive off.
    bool OpenPort(bool tell, bool retry = false);
    SerialOptions PortOptions() const;
    void Retry(TransferClock::time_point now);
    void CreateTempFile();
    void Write(char c);
    // The tape opens at the mark just completed: the temporary file holds the mark alone.
    void RestartAtMark();
    // What "Receive.tmp" holds goes aside (when it is more than leader) with one message: the
    // headline and the reason; it is gone from the temporary file either way.
    void KeepTempAside(const std::string& headline, const std::string& why, const std::string& folder = "");
    // What "Receive.tmp" holds goes to the end of the burst of data kept aside as no NC text
    // (false when there is none or it cannot be written).
    bool AddToJunk();
    // The work files of receives that ended with the front end: kept aside, never deleted unread.
    void KeepWhatAKilledReceiveLeft();
    // The data collected since a cut transfer, once the line was quiet or a header came.
    void EndContinuation();
    void CheckTime(TransferClock::time_point now);
    void CloseTempFile();
    void Tell(const std::string& text);
    void LineLost();
    void Changed();
    void ArmTimer();
    std::string PortName() const;

    Suite& suite_;
    TransferClock& clock_;
    TapeStart start_{"", ""};
    EndMarkMatcher endMatch_{""};
    // Data that cannot be NC text kept aside in this burst: what more of it comes before the line
    // is quiet goes to the same file, with no box of its own.
    std::string junkPath_;
    TransferClock::time_point lastChars_{};
    Hooks hooks_;
    std::FILE* temp_ = nullptr;
    bool tempFailed_ = false;  // a write to the temporary file failed: the program is incomplete
    bool told_ = false;        // the port's failure was told since the last OpenBackgroundReceive
    bool started_ = false;     // the front end's first OpenBackgroundReceive has run
    bool retrying_ = false;    // the port was lost: it is tried again at retryAt_
    TransferClock::time_point retryAt_{};
    bool lent_ = false;        // a dialog's transfer has the port
    bool servicing_ = false;   // inside Service
    bool joining_ = false;     // what comes continues a transfer that was cut
    bool sevenBit_ = false;
    TextCheck seen_;           // what the temporary file holds that cannot be NC text
    bool noiseBefore_ = false; // such characters came since the last header code
    std::int64_t tempBytes_ = 0;
    ModemLines linesAtStart_;  // the port's counts when the temporary file began
};

}  // namespace tarnivex
