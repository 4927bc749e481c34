// One open serial port, read apart from the windows' event loop. A thread of its own reads the
// line, stamps each read with its time, puts every byte on disk as it comes (the port's spool)
// and hands it to the framer; each span the framer ends is taken out of the spool into a file
// of its own and handed on: a program a dialog asked for to that dialog, everything else to the
// receive's sink. No box, menu or modal dialog stops it, and the framer's time-outs count the
// line's quiet time.
//
// Transfers work through it, never on the line themselves: a receive dialog claims the next
// whole program; a send or an interactive protocol runs as a job on the port's own thread, so
// that writing its bytes waits for the line and nothing else. The window thread learns of
// progress through waits on the engine, and the sink through its own wake-up.
//
// It is made of parts that each own one thing: the port's thread (port_thread.h), the spool
// (spool.h), the framer (framer.h) and the book of a dialog's claim (claim_book.h); the engine
// feeds them what the line brings and acts on what they decide.
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "frontend/serial/claim_book.h"
#include "frontend/serial/framer.h"
#include "frontend/serial/port_thread.h"
#include "frontend/serial/spool.h"
#include "platform/clock.h"
#include "platform/serial_line.h"
#include "platform/status.h"

namespace tarnivex {

// Where an engine hands what no transfer took. Called on the engine's thread.
class ReceiveSink {
public:
    virtual ~ReceiveSink() = default;
    virtual void Take(PortUnit unit) = 0;
    // The line failed and was closed; `transfer`: a transfer had the port and tells it itself.
    virtual void LineFailed(int port, const std::string& cause, bool transfer) = 0;
};

// Who turns the port: a thread of its own, or the caller step by step (a test on a simulated
// line and a clock it drives; every wait is then the line's Pump).
enum class PortThreading { Own, Stepped };

class PortEngine {
public:
    // `sink` may be null: what no transfer takes is then dropped (a test's lone port).
    PortEngine(SerialLine& line, TransferClock& clock, ReceiveSink* sink,
               PortThreading threading = PortThreading::Own);
    ~PortEngine();
    PortEngine(const PortEngine&) = delete;
    PortEngine& operator=(const PortEngine&) = delete;

    // Opens the line and starts reading it; the spool is created empty. A failure leaves the
    // line closed and names the device.
    // `raw`: nothing is read until a raw job reads the line (an interactive transfer's port).
    Status Open(int port, const std::string& device, const SerialOptions& options, const FramerSettings& framing,
                const std::string& spool, bool raw = false);
    // Opens the line again on the device of the last Open (after it failed).
    //
    // Every request of the window to the port's thread (these, the claims, Sync) is bounded
    // (PortThread::Call): one the thread does not take up in time is never done; Reopen fails
    // naming what it waited for, and a claim waiting fails so (its LineFailure).
    Status Reopen();
    // Ends what is open (SpanEnd::Closed, handed on), stops reading and closes the line: let
    // out what it holds when `drain`, else dropping it. A port's thread that does not end within
    // its bound (PortThread::kAnswerMs) ends the program, told on standard error: it would go on
    // over what its owner frees.
    void Close(bool drain = false);
    // A test's kill: the process ends here. Nothing more is framed, handed on or written; the
    // line goes as the system would close it, and what is on disk stays as it is.
    void Abandon();
    // The unit of the transfer the last close cut (a program, or its rest, still coming in:
    // what the control sends next continues it), else 0; told once.
    std::uint64_t TakeCutUnit() { return cutUnit_.exchange(0); }
    // The name a dialog typed for that transfer ("" the background's own): its rest goes under it.
    std::string TakeCutName() {
        std::lock_guard lock(mutex_);
        return std::exchange(cutName_, std::string());
    }
    // The transfer is over while the control is still sending (a program, noise, the rest of
    // a cut transfer, which the control sends whether or not any of it has come yet): the line
    // stays open until what comes has ended, or the line has been quiet for the framing's
    // quiet time, then closes as Close does; the port's thread idles.
    void CloseWhenIdle(bool drain);
    // A new transfer on the port keeps it open after all; false when it has closed already. A
    // cut transfer's rest still awaited stays that transfer's (its end mark or the quiet ends it,
    // and the new transfer takes what comes after), unless the user aborted that transfer and
    // none of its rest has come.
    bool KeepOpen();
    bool IsOpen() const { return open_; }
    // Reading: opened and not closed since, whether the line is open now or was lost.
    bool Running() const { return thread_.Running(); }
    int Port() const { return port_; }
    const std::string& Device() const { return device_; }

    // The options and framing the port runs with between transfers; changed options take
    // effect between programs when they change the line's rate or format.
    void SetMode(const SerialOptions& options, const FramerSettings& framing);
    // The mode of SetMode again, between programs (a transfer on the port is over).
    void RestoreMode();
    // What comes next may continue a transfer cut before: the unit it is framed as (0: none).
    std::uint64_t Continue();
    // Runs `mark` on the port's thread once what the line holds has been framed, with the unit
    // coming in then (0: none); the units handed on after it came after the mark. Where the
    // port's thread does not answer, it runs here with 0.
    void Mark(const std::function<void(std::uint64_t unitComing)>& mark);

    // The next whole program for a dialog (or the one coming in, while it is no program yet).
    std::uint64_t Claim(const ClaimRequest& request);
    ClaimStatus Progress(std::uint64_t claim);
    // Abort: what came of it ends here and is the claim's; what follows is its rest.
    void AbortClaim(std::uint64_t claim);
    // The claim is over; the port goes back to its mode.
    void EndClaim(std::uint64_t claim);
    // The claim open now (0: none), and what each claim had come to when it was ended: what a
    // test that did not make it looks at.
    std::uint64_t OpenClaim();
    void SetClaimEndObserver(std::function<void(std::uint64_t claim, const ClaimStatus& status)> observer) {
        claimEnded_ = std::move(observer);
    }

    // A transfer's protocol, run on the port's thread with the line. Framed: what the control
    // sends meanwhile goes on to the framer (the line reads nothing for the job, and a send's
    // go-ahead is taken by the framer's rule); raw: the job reads the line itself (an
    // interactive protocol), and what it leaves is framed after it. Options set by the job
    // hold until the job ends; then the port's mode is set again.
    using Job = std::function<void(SerialLine& line)>;
    void Run(Job job, bool raw);
    // From now on what comes is left on the line for the raw job to come; what was open ends
    // here (SpanEnd::Closed, handed on).
    void HoldForRawJob();
    bool JobDone() const { return !jobRunning_; }
    // On the port's thread, inside a framed job: the go-ahead rule, and whether a go-ahead has
    // been taken since it was set.
    void SetGoAhead(GoAheadRule rule);
    bool GoAheadTaken() const { return goAheads_ > 0; }
    // Under XON/XOFF: a DC3 came with or after the go-ahead and no DC1 since (the send holds).
    bool GoAheadHeld() const { return flowHeld_; }
    // On the port's thread, inside a job: the window's requests (a look at the line, a claim
    // elsewhere) are served.
    void Serve() { thread_.Serve(); }

    // The window waits up to the milliseconds for a claim's or a job's news, through the
    // waiter (stepped without one: the engine turns itself that long).
    void WaitForNews(int milliseconds);
    void SetWaiter(Waiter* waiter) { waiter_ = waiter; }
    Waiter* GetWaiter() const { return waiter_; }
    bool Stepped() const { return thread_.Stepped(); }
    // On the port's thread, inside a job: the job waits up to the milliseconds for the line or
    // the window's requests (its Ui's wait), then serves them.
    void JobWait(int milliseconds);
    // Ends the wait the port's thread is in: a job looks at the window's buttons again.
    void Poke() { thread_.Wake(); }
    // The port's thread has taken what the line holds and what the clock has ended (tests that
    // move their clock by hand, and the window before it looks).
    void Sync();
    // A disk with room for this many more bytes of what the engine writes (its spool and the
    // files it takes out of it), then full; -1: as the disk has. Any thread.
    void SetDiskRoom(std::int64_t bytes) {
        spool_.SetDiskRoom(bytes);
        thread_.Wake();
    }
    // Stepped: one turn of the port's thread on the caller's thread, waiting at most the
    // milliseconds on the line (a job posted before runs to its end in it).
    void Step(int milliseconds);
    // Stepped: called on every turn, jobs' turns too, where the port's thread serves the
    // window's requests; the caller acts there as the windows would (claims, closes, modes).
    void SetTurnHook(std::function<void()> hook) { thread_.SetTurnHook(std::move(hook)); }
    // Bytes read from the line so far.
    std::uint64_t BytesRead() const { return bytesRead_; }
    // The framer is inside a program, or the rest of a cut transfer is coming (as last seen).
    bool Busy() const { return busy_; }
    // Something but leader has come since the last span ended (as last seen).
    bool Collecting() const { return collecting_; }
    // What came since the last unit ended is the rest of a transfer that did not end (as last
    // seen; what a death leaves in the spool is framed as such at the next start).
    bool Continuing() const { return continuing_; }

private:
    class JobLine;
    // The engine reads every byte itself: a receive event for each.
    static SerialOptions Reading(SerialOptions options);
    struct Chunk {
        std::string bytes;
        TransferClock::time_point at;
    };

    // One turn of the port's thread: a job posted runs to its end, else Turn.
    void Loop();
    void RunJob();
    // A raw job takes the line: what is open ends, what comes waits for the job.
    void LeaveLineToJob();
    // After the close: a job posted and never taken up runs on the caller's thread.
    void RunLeftJob();
    // Ends what is open and closes the line (Close's work, on the port's thread).
    void Shut(bool drain);
    // Closes a lingering line once nothing comes (on the port's thread).
    void Linger();
    // When the port's thread must look again: the framer's deadline, a lingering line's quiet.
    std::optional<TransferClock::time_point> Deadline() const;
    // Waits the milliseconds with the line closed: for the wake-up, or the test's time.
    void Idle(int milliseconds);
    void JobTurn(int milliseconds);
    // One turn on the port's thread: requests, the line (up to the milliseconds), the bytes to
    // the framer, the clock's quiet, the spans handed on.
    void Turn(int milliseconds);
    void OnEvent(SerialEvent event);
    void Deliver();
    void Settle();
    void HandleSpans();
    void HandleUnit(const Span& span);
    void LineLost(const std::string& cause);
    // On the window's thread, the port's thread not answering: a claim waiting fails, naming it.
    void ClaimUnanswered();
    void ApplyMode();
    void UpdateClaim();

    SerialLine& line_;
    TransferClock& clock_;
    ReceiveSink* sink_;
    Waiter* waiter_ = nullptr;
    std::function<void(std::uint64_t, const ClaimStatus&)> claimEnded_;
    int port_ = 0;
    std::string device_;
    std::atomic<bool> open_{false};

    // Everything below is the port's thread's, but for what the mutex guards.
    Framer framer_;
    Spool spool_;
    FramerSettings modeFraming_;
    SerialOptions modeOptions_;
    SerialOptions applied_;
    std::optional<SerialOptions> wanted_;
    std::vector<Chunk> chunks_;
    ModemLines lines_;
    std::atomic<std::uint64_t> bytesRead_{0};
    std::atomic<bool> busy_{false};
    std::atomic<bool> collecting_{false};
    std::atomic<bool> continuing_{false};
    TextCheck unitErrors_;  // damage the port reported while the open unit came
    std::atomic<int> goAheads_{0};
    std::atomic<bool> flowHeld_{false};
    bool inJob_ = false;
    bool rawJob_ = false;
    bool holdReading_ = false;  // the line's bytes wait for a raw job
    SerialLine::EventHandler jobHandler_;
    bool lingering_ = false;  // CloseWhenIdle: the line closes once nothing comes
    // The unit whose rest a dialog's Abort left awaited: the user stopped that transfer, so a new
    // one taking the port before any of it came takes what comes next (a rest a time-out or a
    // lost line left stays that transfer's).
    std::uint64_t abortedRest_ = 0;
    bool lingerDrain_ = false;
    TransferClock::time_point lastBytes_{};  // when bytes last came, or lingering began

    mutable std::mutex mutex_;  // guards the claim book
    ClaimBook book_;
    Job job_;
    bool jobRaw_ = false;
    std::atomic<bool> jobRunning_{false};
    std::string failure_;  // why the line was lost, for a job that goes on asking
    std::atomic<bool> closing_{false};  // Close has begun: a running job fails
    std::atomic<std::uint64_t> cutUnit_{0};
    std::string cutName_;  // under the mutex
    int droppedAtClose_ = 0;  // what a job had queued when the close dropped it
    PortThread thread_;  // last: it stops before the rest goes
};

}  // namespace tarnivex
