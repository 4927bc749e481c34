// The filer of the background receive: what the port engines hand over (the spans no transfer
// took, and lines that failed) is filed here in the order it came. A program is stored in a
// job directory (chosen by the suite's program header when it has one) and logged in
// "Receive.lst"; what is no whole program (cut short, noise, the rest of a cut transfer) is kept
// aside as ".rcv", logged and told. The work files a receive killed with the front end left are
// kept aside the same way at the next start.
//
// It runs on a thread of its own, so that no box, menu or busy window holds filing up; stepped,
// there is no thread and the caller files what was handed over (a test on a simulated line and
// a clock it drives). Nothing here shows a box: what the window shows of it (messages, the
// panel, a lost port) waits as News until the window takes it.
//
// Its rooms: the queue, its thread and the news (receive_filer.cpp); the steps that store and
// keep, the whole programs handed over together stored as one (receive_store.cpp); what a start
// finds a death left (receive_recovery.cpp); the names it gives and reads (receive_names.h).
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
#include "frontend/receive/front_end_receive.h"
#include "frontend/receive/receive_names.h"
#include "frontend/serial/port_engine.h"
#include "frontend/serial/received_data.h"
#include "platform/step_journal.h"

namespace tarnivex {

// A port that does not open, or is lost, is tried again this often, quietly, until it opens.
inline constexpr int kPortRetryMs = 3000;
// What the messages of a port that failed say of it.
std::string PortWaitingText();

// A start, before anything else settles `folders`: every note there is settled (of any kind),
// and what was completed told in the user's words, for the front end's notice: a receive's step
// by the programs it stored and what it kept aside (the name and the folder), never by the
// receive's own files; a step of another kind as the journal tells it. A receive's step that
// changed nothing yet, or only the receive's own files, is the receive's to file and tell. Notes
// that stand are left to the caller's settlement, which names them.
std::vector<std::string> SettleWhatAStartFinds(const std::vector<std::string>& folders,
                                               const std::string& programDirectory);
// What a start completed (SettleFolder's notes), told in those words.
std::vector<std::string> StartSettlementTexts(const std::vector<NoteSettlement>& completed,
                                             const std::string& programDirectory);
// A note that stands (not settled, under way, or another computer's), for the user: a receive's
// step by the programs it was storing and what keeps it from being completed, never by the
// receive's own files; a step of another kind as the journal tells it.
std::string StandingStepText(const NoteSettlement& note, const std::string& programDirectory);

class ReceiveFiler {
public:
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
        std::vector<std::string> added;  // lines added to the log after the panel
        int portsLost = 0;
        bool Empty() const { return messages.empty() && !panel && added.empty() && portsLost == 0; }
    };
    // How long the window waits for the filer at most (WaitUntilFiled, the end of its thread).
    static constexpr int kFiledWaitMs = 30000;

    explicit ReceiveFiler(PortThreading threading = PortThreading::Own);
    // What still waits is on disk: the next start files it.
    ~ReceiveFiler();
    ReceiveFiler(const ReceiveFiler&) = delete;
    ReceiveFiler& operator=(const ReceiveFiler&) = delete;

    bool Stepped() const { return stepped_; }
    // Ends the thread; what still waits is left on disk (the front end ends). A unit being filed
    // is finished first (a filer that does not end within kFiledWaitMs ends the program, told
    // on standard error); a wait for a folder another program holds ends at once.
    void Stop();
    // Called on the filer's thread when news waits for the window (not when stepped).
    void SetWoken(std::function<void()> woken);
    // Where what is handed over from now on is filed; `reopened`: the receive opened again, and
    // the folders' names are looked at afresh.
    void SetPlace(Place place, bool reopened);

    // Called on the engines' threads: filed in this order.
    void Take(PortUnit unit);
    void LineFailed(int port, const std::string& cause, bool transfer);

    // Waits up to the milliseconds for news (stepped: files what was handed over, and returns).
    void WaitForNews(int milliseconds);
    // Returns once everything handed over by now is filed and told (stepped: files what it can),
    // true; false once the milliseconds have passed, or at once where the next unit waits for a
    // folder another program holds: WaitingFor() says what it waits for. What is not filed yet
    // stays on disk and is filed later (the next start at the latest).
    bool WaitUntilFiled(int milliseconds = kFiledWaitMs);
    // What the filer waits for now ("" when it waits for nothing): the folder and who holds it,
    // or the unit it is filing.
    std::string WaitingFor() const;
    // Stepped: files what was handed over by now, in order, up to a unit whose folder another
    // program holds. The number filed.
    int Step();
    News TakeNews();

    // Work for the window's thread, done between units with the place as the window gave it.
    // What receives that ended with the front end left: a step cut off completed, each port's
    // file framed as the line frames it, each whole program stored under its name, what is no
    // whole program kept aside (a transfer's tail beside the transfer it continues) and told in
    // one message. True when a transfer was left open (what comes first may be its rest).
    bool KeepWhatAKilledReceiveLeft(const FramerSettings& framing);
    // The close of `port` cut the transfer `unit` (PortEngine::CutUnit, 0: none): noted beside
    // the spool with the name and folder its rest goes under, for whoever opens the port next.
    // `name`: the name a receive dialog typed for it (PortEngine::TakeCutName), whose part the
    // dialog kept itself.
    void NoteCut(int port, std::uint64_t unit, const std::string& name = {});
    // A transfer left open by the last close, or by a front end that died, was noted: what comes
    // first is its rest, kept beside it. True when there was such a note.
    bool TakeCutNote();
    // The port framed what comes next as `unit`, the rest of the transfer noted (0: as whatever
    // comes first).
    void ContinuedAs(std::uint64_t unit);

    // A failure of the port, told once until the receive opens again: true the first time.
    bool FirstToTell() { return !told_.exchange(true); }
    void Untold() { told_ = false; }

    // The panel from the receive log, and "Clear Receive List": never while a line is added.
    ReceivePanel ReadPanel(const std::string& programDirectory);
    ReceivePanel ClearLog(const std::string& programDirectory);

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
    // A transfer that did not end: its unit, the stem its first part was kept under and the
    // folder. Its rests go beside it.
    struct Cut {
        std::uint64_t unit = 0;
        std::string base;
        std::string folder;
        // Noted while the port framed on: after a death the port's own note of a rest (beside its
        // file) says whether the transfer was still open, since the line's quiet ends it without
        // a unit. A close's note, or a start's, holds by itself.
        bool whileOpen = false;
    };
    // How a step of the filer's came out.
    enum class StepEnd { Done, Failed, Waits };

    // A start's walk over what receives that died left (receive_recovery.cpp).
    struct Recovery;
    struct LeftUnit;
    // The most programs one step stores: a burst larger than this is a few steps.
    static constexpr std::size_t kMostInOneStep = 500;
    // A dialog's program whole in its work file, its store cut off by a death: stored where the
    // dialog's note says, under the name typed (its name added to `stored`), and taken out of
    // `units`; without a note it stays there, to be kept aside as cut.
    void StoreWhatADialogLeft(std::vector<LeftUnit>& units, const std::set<std::string>& live, std::vector<std::string>& stored);
    void Hand(Handed handed);
    void FilerLoop();
    // One unit taken from the queue and filed (the lock held on entry and on return); false when
    // it waits for a folder another program holds (it stays first in the queue).
    bool FileNext(std::unique_lock<std::mutex>& lock);
    // Takes up the window's place (under the mutex).
    void Settle();
    // False: it waits for a folder (nothing of it was done).
    bool File(const Handed& handed, bool lostWithTheLine);
    bool HandleUnit(const PortUnit& unit);
    // The transfer a start noted as cut is continued by this unit, or is over.
    void PassNoted(const PortUnit& unit);
    // Where a program's header sends it: the machine (the selected one where the header names
    // none, or one not in the list) and its description, the job directory, the name, and the
    // folder's path ("" where the machine has no job directory of that name); values that are no
    // plain names refused.
    struct Destination {
        std::string machine, description, directory, name, path;
        std::vector<std::string> refused;
    };
    Destination DestinationOf(const ReceivedProgram& received) const;
    // The folder a program of this header is kept aside in (made where it is not there), else the
    // selected job folder.
    std::string HeaderFolder(const ReceivedProgram& received) const;
    // The name it was stored under; "" when it was not (told), or when it waits (waits_ set).
    std::string StoreReceivedProgram(const PortUnit& unit);
    // The whole programs at the front of `units` stored as one step: their files, the units
    // dropped and their log lines together, so that a burst costs about one store. The number
    // stored (their names added to `storedAs`); 0 where fewer than two can go together, the
    // step failed or a folder is held (waits_ says by whom): then each is filed alone.
    std::size_t StoreTogether(const std::vector<PortUnit>& units, std::vector<std::string>* storedAs = nullptr);
    // A whole program left in the program folder for the next start to store: the file it is in
    // now ("" when it could not be kept).
    std::string KeepWholeForTheNextStart(const std::string& file);
    // False when it waits.
    bool KeepUnit(const PortUnit& unit);
    // Kept aside and told as `why` says, or with the line's failure: false when it waits.
    bool KeepAside(const PortUnit& unit, KeptAsideWhy why);
    // The name a unit that is no program is kept aside under (its stem, or its rest's name), and
    // the folder: a rest beside the transfer it continues, under that transfer's stem.
    struct KeptPlace {
        std::string folder;
        std::string base;     // of a unit that begins a transfer: its stem is found in the folder
        std::string restOf;   // of a rest: the stem it goes beside
    };
    KeptPlace KeptPlaceOf(const PortUnit& unit);
    // The unit's file kept aside in `folder` (else the program folder) as one step with its log
    // line: the path it is kept at ("" when it could not be; told), and the stem it went under.
    StepEnd KeepAsideStep(const std::string& file, const KeptPlace& place, std::string& kept, std::string& stem);
    // The program stored at `path` (as spelled) and the unit's file dropped, as one step with its
    // log line ("" none), the locks of both folders held by the caller.
    Status StoreStep(const std::string& path, const std::string& text, const std::string& unitFile,
                      const std::string& logLine, const std::string& what);
    // Takes the locks of the folders for a step of the filer's, never waiting: false when
    // another program (or another of this front end's windows) holds one; waits_ says who.
    // `settle`: the folder the step changes, settled first where someone else changed it since
    // the filer's last step there.
    bool LockFolders(FolderLock& lock, const std::vector<std::string>& folders, const std::string& what,
                     const std::string& settle = {});
    bool LockFolders(FolderLock& lock, const std::vector<std::string>& folders, const std::string& what,
                     const std::vector<std::string>& settle);
    // The step in `folder` is over: the locks let go, the folder as the filer left it (`wrote`:
    // the name it added there, "" none).
    void AfterStep(FolderLock& lock, const std::string& folder, const std::string& wrote);
    // The same for a step in several folders: `wrote` the names it added, by folder.
    void AfterStep(FolderLock& lock, const std::vector<std::string>& folders,
                   const std::vector<std::pair<std::string, std::string>>& wrote);
    // The log line a step noted is written, once (the program folder's lock held).
    void AddNotedLogLine();
    // As AddNotedLogLine, taking the program folder's lock; where another program holds it,
    // left to the next step.
    void WriteNotedLogLine();
    void LineLost(const Failure& f);
    void LogShown(const std::string& line, bool anew);
    std::string KeptLogLine(const std::string& kept) const;
    std::string LogLine(const std::string& name, const std::string& directory, const std::string& description) const;
    void Tell(const std::string& text);
    // The window is woken for the news (under the mutex).
    void WakeForNews();
    std::string WaitingText() const;
    // Runs work of the window's between units, with the place it gave.
    void AsFiler(const std::function<void()>& work);
    // Under the mutex.
    void StartFiler();
    // The transfer on the background's port left open, as the program folder notes it for the
    // next start ("Receive.cut"): written or removed where it changed.
    void NoteOpen(const std::optional<Cut>& open);
    std::optional<Cut> ReadOpenNote() const;
    // The transfer on `port` is over: its rests are no more.
    void EndCut(int port);

    const bool stepped_;
    std::atomic<bool> told_{false};  // the port's failure was told since the receive last opened

    // The filer's own (its thread, or the window's while nothing is being filed).
    Place place_;  // as of the unit being filed
    std::uint64_t placeSeen_ = 0;
    NewProgramNames names_;
    FolderCase cases_;
    // Per port, the last transfer that did not end; its rest goes beside it.
    std::map<int, Cut> cut_;
    // The one the last close, or a start, noted, for the first unit of the background's port.
    std::optional<Cut> noted_;
    // What "Receive.cut" holds now, as the filer last wrote it (nullopt: none).
    std::optional<std::optional<Cut>> notedOnDisk_;
    // Each folder as the filer's last step left it (its time of change): changed since by
    // someone else, it is settled before the next step.
    std::map<std::string, timespec> leftAs_;
    std::set<std::string> toldNotes_;  // notes that stand unsettled, told once
    // The step being made waits for a folder: what it waits for.
    std::string waits_;

    mutable std::mutex mutex_;  // guards what follows
    std::condition_variable handedOver_;  // to the filer
    std::condition_variable filed_;       // to the window: news, or the queue done
    std::deque<Handed> queue_;
    bool filing_ = false;  // a unit taken from the queue (or the window's work) is being filed
    bool stop_ = false;
    std::string waitingFor_;  // the first unit waits for a folder (under the mutex)
    std::uint64_t looks_ = 0;  // units taken up to be filed, waiting ones again included
    bool lookNow_ = false;     // a unit that waits is looked at again at once
    std::string filingNow_;   // the unit being filed
    Place current_;                 // the place the window gives the filer
    std::uint64_t placeCount_ = 0;  // bumped when the receive opens again: names looked at afresh
    News news_;
    bool woken_ = false;  // the window was woken for news it has not taken yet
    std::function<void()> wake_;  // SetWoken's
    std::mutex logMutex_;  // the receive log: a line added, or the list cleared, at a time
    std::thread filer_;
};

}  // namespace tarnivex
