// The background receive of the front end's main window: the port of "Tarnivex.cms", held open
// from the front end's start to its end and read by its engine (frontend/port_engine.h), which
// frames what comes into programs. Each whole program is stored in a job directory (chosen by
// the suite's program header when it has one) and logged in "Receive.lst"; data that are no
// whole program (cut short, noise, the rest of a cut transfer) are kept aside as ".rcv",
// logged and told. It is also the sink of the engines that the dialogs' transfers open on other
// ports, so that every byte any control sends ends in one place.
//
// Its engine and the others hand their spans over on their own threads, to a filer thread of
// its own that stores, keeps aside and logs them in the order they came: no box, menu or busy
// window holds that up. What the window shows of it (messages, the panel, a lost port) waits
// until the window's turn, Service, which the window calls when woken (Hooks::Woken); all else
// here runs on the window's thread. Nothing here shows a box: messages wait in PendingMessages
// until the window shows them.
#pragma once

#include <sys/types.h>

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <ctime>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "common/suite.h"
#include "frontend/front_end_receive.h"
#include "frontend/serial/port_engine.h"
#include "frontend/serial/port_owner.h"
#include "frontend/serial/received_data.h"
#include "platform/clock.h"
#include "platform/serial_line.h"

namespace tarnivex {

class Ui;

inline constexpr const char* kBackgroundSettingsFile = "Tarnivex.cms";
inline constexpr const char* kReceiveTempFile = "Receive.tmp";

// The first name "New Program n" (n = 1, 2, ...) with no "<name>.prg" in the folder.
std::string NewProgramName(const std::string& directoryPath);

// The same names for a receive that files many programs: each folder is listed once, then the
// numbers after the last one given are tried, one look at the disk each, so that filing a
// program costs the same whatever the folder holds. A number freed later is given again only
// once the folder is listed anew (the background receive lists afresh each time it opens).
class NewProgramNames {
public:
    struct Folder {
        std::function<std::vector<std::string>(const std::string& folder)> List;  // the names in it
        std::function<bool(const std::string& path)> Exists;                    // that very name is there
    };
    NewProgramNames();  // the disk
    explicit NewProgramNames(Folder folder) : folder_(std::move(folder)) {}
    // The next name for `directoryPath` (a folder path ending in "/"); it counts as taken.
    std::string Next(const std::string& directoryPath);

private:
    struct Known {
        std::set<int> taken;
        int from = 1;
    };
    Folder folder_;
    std::map<std::string, Known> known_;
};

// The names of the folders a receive files into, found whatever their letter case without
// listing the folder for each program: a folder is listed the first time, then only when its
// time of change says that someone else changed it since. What the filer writes itself is noted
// as written. A name another program adds within the same tick of the system's file clock as
// the filer's own last write there goes unseen until the folder changes again.
class FolderCase {
public:
    // The plain file `name` in `folder` (a path ending in "/") as the folder spells it; "" when
    // there is none.
    std::string Find(const std::string& folder, const std::string& name);
    // The names of the plain files it holds, as last seen.
    std::vector<std::string> Names(const std::string& folder);
    // The filer wrote `name` in `folder`, so spelled.
    void Wrote(const std::string& folder, const std::string& name);

private:
    struct Known {
        std::map<std::string, std::set<std::string>> byUpper;
        dev_t device = 0;
        ino_t inode = 0;
        timespec changed{};
    };
    Known* Look(const std::string& folder);
    std::map<std::string, Known> folders_;
};

// A name from the line or from the user that may become a folder or file name: one plain name
// component of 1 to 32 characters.
bool AcceptableReceivedName(const std::string& name);

// Received data that could not be stored where it belonged is kept, never thrown away: moved
// to "New Program n.prg" in `directoryPath` when that folder exists and takes it, else to
// "<stem> n.tmp" in the program folder. The path it went to, or "" when even that failed.
std::string KeepReceivedData(const Suite& suite, const std::string& source, const std::string& directoryPath,
                             const std::string& stem);
std::string KeepReceivedDataIn(const std::string& programDirectory, const std::string& source,
                               const std::string& directoryPath, const std::string& stem);

// What the message says of a unit that is no whole program, by how it ended: the headline and
// the reason ("No Program Was Stored" and why). `port` names it ("COM3"); `dialog`: it came on
// a dialog's transfer, whose end closed the port, not on the background receive.
struct KeptAsideWhy {
    std::string Headline;
    std::string Why;
};
KeptAsideWhy WhyKeptAside(const PortUnit& unit, const std::string& port, std::int64_t size, bool dialog = false);

class BackgroundReceive : public PortHolder, public ReceiveSink {
public:
    // What the main window does when the background receive changes something it shows.
    struct Hooks {
        std::function<void(const ReceivePanel&)> ListChanged;  // the receive log's lines
        std::function<void()> PortChanged;                     // RcvComms opened, closed, lent or back
        std::function<void()> MessagesPending;                 // PendingMessages has grown
        // A try at a lost port is due: call Service again within this many milliseconds (-1:
        // nothing is due).
        std::function<void(int milliseconds)> WakeAfter;
        // Something was filed or told (called on the filer's thread): call Service.
        std::function<void()> Woken;
    };

    BackgroundReceive(Suite& suite, SerialLine& rcvComms, TransferClock& clock = SteadyTransferClock());
    ~BackgroundReceive() override;
    BackgroundReceive(const BackgroundReceive&) = delete;
    BackgroundReceive& operator=(const BackgroundReceive&) = delete;

    // Set before the receive opens.
    void SetHooks(Hooks hooks);

    // Closes, reads "Tarnivex.cms", fills the panel and opens the port when the receive is on.
    // A port that does not open is told once and tried again every kRetryMs until it opens.
    // The first time, what receives killed with the front end left is kept aside and told in
    // one message.
    void OpenBackgroundReceive();
    // Port closed, spool deleted; a program being collected is kept aside and told.
    void CloseBackgroundReceive();
    // The window's turn: waits up to the milliseconds for news of the filer, lets every engine
    // take what its line holds and what its clock has ended (handed to the filer), passes on
    // what the filer has told (messages, the panel, a lost port), and tries a lost port again
    // when that is due. It never waits for filing.
    void Service(int milliseconds = 0);
    // As Service, once everything the engines have handed over by now is filed: for the close
    // and the front end's end (nothing handed over is left unsaid), and for tests.
    void WaitUntilFiled();
    // The job directory the window shows changed (a program without a header goes there).
    void FollowSuite();
    // "Clear Receive List": the log deleted and the panel hidden, never while a line is added.
    ReceivePanel ClearReceiveList();
    // Milliseconds until a try at the port is due; -1 when none is.
    int MillisecondsToDue();
    // The panel from the receive log (the window's thread).
    void FillReceiveList();

    // A port is the background port when it maps to the same device.
    bool IsBackgroundPort(int port) const;
    bool Lent() const { return lent_; }
    // A program (or the rest of a cut transfer) is coming in on the background's port.
    bool Collecting() const { return engine_.Collecting(); }
    // Bytes the background's line has brought since it was opened.
    std::uint64_t BytesRead() const { return engine_.BytesRead(); }
    PortEngine& Engine() { return engine_; }
    // A port that does not open, or is lost, is tried again this often, quietly, until it opens.
    static constexpr int kRetryMs = 3000;
    bool Retrying() const { return retrying_; }
    // For the status line, short enough to stand between the job directory and the machine:
    // "Listening On COM5", "COM5 In Use" (lent to a transfer), "Waiting For COM5" (tried again
    // until it opens), "Not Listening" (off); empty when no background receive is set up.
    std::string StatusText() const;

    // Shows the waiting messages, oldest first, and forgets them.
    void ShowPendingMessages(Ui& ui);

    // PortHolder: the dialogs' transfers take the port.
    bool Holds(int port) const override { return BackgroundActive && IsBackgroundPort(port); }
    PortEngine* HeldEngine(int port) override;
    void Lent(int port, bool lent) override;
    ReceiveSink* Sink() override { return this; }
    std::string SpoolFor(int port) const override;
    void Watch(PortEngine& engine, bool open) override;

    // ReceiveSink: called on the engines' threads; the units go to the filer in this order.
    void Take(PortUnit unit) override;
    void LineFailed(int port, const std::string& cause, bool transfer) override;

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
    std::string ReceiveLogPath;
    std::vector<std::string> PendingMessages;

private:
    struct Failure {
        int port;
        std::string cause;
        bool transfer;
    };
    // What the filer is given, in the order the engines handed it over.
    struct Handed {
        std::optional<PortUnit> unit;
        Failure failure{};
    };
    // What the filer files with: the suite as the window last showed it, the background's port.
    struct Place {
        std::shared_ptr<const Suite> suite;
        std::int16_t port = 0;
        bool SamePort(int port) const;
        std::string PortName() const { return "COM" + std::to_string(port); }
    };
    // What the filer has for the window.
    struct News {
        std::vector<std::string> messages;
        std::optional<ReceivePanel> panel;
        int portsLost = 0;
        bool Empty() const { return messages.empty() && !panel && portsLost == 0; }
    };

    bool OpenPort(bool tell);
    SerialOptions PortOptions() const;
    FramerSettings Framing() const;
    void Retry(TransferClock::time_point now);
    void Deliver();
    void SyncEngines();
    void UseSuite(bool reopened);

    // The filer's thread and its work.
    void FilerLoop();
    void File(const Handed& handed, bool lostWithTheLine);
    void HandleUnit(const PortUnit& unit);
    void StoreReceivedProgram(const PortUnit& unit);
    void KeepUnit(const PortUnit& unit);
    void LineLost(const Failure& f);
    // The work files of receives that ended with the front end: kept aside, never deleted unread.
    void KeepWhatAKilledReceiveLeft();
    void AddToLog(const std::string& line);
    void LogKeptAside(const std::string& kept);
    std::string LogLine(const std::string& name, const std::string& directory, const std::string& description) const;
    void Tell(const std::string& text);
    bool OnFiler() const;
    // Under the mutex.
    void StartFiler();
    void Changed();
    void ArmTimer();
    std::string PortName() const;
    std::string WaitingText() const;

    Suite& suite_;
    TransferClock& clock_;
    PortEngine engine_;
    Hooks hooks_;
    std::vector<PortEngine*> watched_;
    std::atomic<bool> told_{false};  // the port's failure was told since the last OpenBackgroundReceive
    bool started_ = false;     // the front end's first OpenBackgroundReceive has run
    bool continues_ = false;   // what comes first may continue a receive the front end lost
    std::atomic<bool> closedInProgram_{false};  // closing the port cut a program that was coming in
    bool retrying_ = false;    // the port is tried again at retryAt_
    TransferClock::time_point retryAt_{};
    bool lent_ = false;        // a dialog's transfer has the port
    bool servicing_ = false;   // inside Service

    // The filer's own (its thread, or the window's while nothing is handed over).
    Place place_;               // as of the unit being filed
    std::uint64_t placeSeen_ = 0;
    NewProgramNames names_;
    FolderCase cases_;
    // Per port: the name the last program that did not end was kept under; its rest goes beside it.
    std::map<int, std::string> keptBase_;

    std::mutex mutex_;  // guards what follows, and the hooks the other threads call
    std::condition_variable handedOver_;  // to the filer
    std::condition_variable filed_;       // to the window: news, or the queue done
    std::deque<Handed> queue_;
    bool filing_ = false;  // the filer is at a unit taken from the queue
    bool stop_ = false;
    Place current_;               // the place the window gives the filer
    std::uint64_t placeCount_ = 0;  // bumped when the receive opens again: names looked at afresh
    std::string restName_;  // the name the cut program was kept under: its rest goes beside it
    News news_;
    bool woken_ = false;  // the window was woken for news it has not taken yet
    std::mutex logMutex_;  // the receive log: a line added, or the list cleared, at a time
    std::thread filer_;
};

}  // namespace tarnivex
