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
#pragma once

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <cstdio>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "frontend/serial/framer.h"
#include "platform/clock.h"
#include "platform/serial_line.h"
#include "platform/status.h"

namespace tarnivex {

// Why a job's line failed when the port was closed under it (the front end ending).
inline constexpr const char* kClosedUnderTransfer = "The port was closed before the transfer ended.";

// A span handed on with its bytes in a file of their own.
struct PortUnit {
    Span span;
    std::string file;          // the bytes as they came ("" for leader and go-aheads)
    int port = 0;
    FramerSettings framing;    // what framed it (the drop list, the time-out)
    std::string name;          // the typed name of the claim that tagged it, else ""
    std::string cause;         // why the line was lost (SpanEnd::Lost)
    std::string error;         // the bytes could not all be put on disk: why
    TextCheck portErrors;      // what the port reported damaged while they came
};

// Where an engine hands what no transfer took. Called on the engine's thread.
class ReceiveSink {
public:
    virtual ~ReceiveSink() = default;
    virtual void Take(PortUnit unit) = 0;
    // The line failed and was closed; `transfer`: a transfer had the port and tells it itself.
    virtual void LineFailed(int port, const std::string& cause, bool transfer) = 0;
};

// A dialog's request: the next whole program goes to `WorkFile`.
struct ClaimRequest {
    std::string Name;            // the name typed, kept beside the spool
    std::string WorkFile;
    FramerSettings Framing;      // the machine's settings frame it
    SerialOptions Options;
    std::string StartCharacter;  // sent to the control once no program is coming in
};

struct ClaimStatus {
    enum class Stage {
        Waiting,    // for the program
        Behind,     // another program is coming in: it goes to its own place first
        Receiving,  // the program is coming in
        Done,
    };
    Stage stage = Stage::Waiting;
    std::int64_t Count = 0;       // what came of it, line ends counted once
    std::vector<PortUnit> Units;  // once done: its spans in order (noise, then its program)
    bool Aborted = false;         // taken back before anything came
    bool TimedOut = false;        // the time-out ended it (a unit's end, or leader alone quiet that long)
    bool DataCame = false;        // something came on the line since it was asked for
    std::string LineFailure;      // the line failed before anything came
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
    Status Reopen();
    // Ends what is open (SpanEnd::Closed, handed on), stops reading and closes the line: let
    // out what it holds when `drain`, else dropping it.
    void Close(bool drain = false);
    // The transfer is over while the control is still sending (a program, noise, the rest of
    // a cut transfer, which the control sends whether or not any of it has come yet): the line
    // stays open until what comes has ended, or the line has been quiet for the framing's
    // quiet time, then closes as Close does; the port's thread idles.
    void CloseWhenIdle(bool drain);
    // A new transfer on the port keeps it open after all (the rest of a cut transfer, when none
    // of it has come, is over); false when it has closed already.
    bool KeepOpen();
    bool IsOpen() const { return open_; }
    // Reading: opened and not closed since, whether the line is open now or was lost.
    bool Running() const { return running_; }
    int Port() const { return port_; }
    const std::string& Device() const { return device_; }

    // The options and framing the port runs with between transfers; changed options take
    // effect between programs when they change the line's rate or format.
    void SetMode(const SerialOptions& options, const FramerSettings& framing);
    // The mode of SetMode again, between programs (a transfer on the port is over).
    void RestoreMode();
    // What comes next may continue a transfer cut before.
    void Continue();

    // The next whole program for a dialog (or the one coming in, while it is no program yet).
    std::uint64_t Claim(const ClaimRequest& request);
    ClaimStatus Progress(std::uint64_t claim);
    // Abort: what came of it ends here and is the claim's; what follows is its rest.
    void AbortClaim(std::uint64_t claim);
    // The claim is over; the port goes back to its mode.
    void EndClaim(std::uint64_t claim);

    // A transfer's protocol, run on the port's thread with the line. Framed: what the control
    // sends meanwhile goes on to the framer (the line reads nothing for the job, and a send's
    // go-ahead is taken by the framer's rule); raw: the job reads the line itself (an
    // interactive protocol), and what it leaves is framed after it. Options set by the job
    // hold until the job ends; then the port's mode is set again.
    using Job = std::function<void(SerialLine& line)>;
    void Run(Job job, bool raw);
    // From now on what comes is left on the line for the raw job to come.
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
    void Serve() { RunCommands(); }

    // Waits up to the milliseconds for a claim's or a job's news.
    void WaitForNews(int milliseconds);
    // Ends the wait the port's thread is in: a job looks at the window's buttons again.
    void Poke() { Wake(); }
    // The port's thread has taken what the line holds and what the clock has ended (tests that
    // move their clock by hand, and the window before it looks).
    void Sync();
    // A disk with room for this many more bytes of what the engine writes (its spool and the
    // files it takes out of it), then full; -1: as the disk has. Any thread.
    void SetDiskRoom(std::int64_t bytes) {
        room_ = bytes;
        Wake();
    }
    // Stepped: one turn of the port's thread on the caller's thread, waiting at most the
    // milliseconds on the line (a job posted before runs to its end in it).
    void Step(int milliseconds);
    // Stepped: called on every turn, jobs' turns too, where the port's thread serves the
    // window's requests; the caller acts there as the windows would (claims, closes, modes).
    void SetTurnHook(std::function<void()> hook) { turnHook_ = std::move(hook); }
    // Bytes read from the line so far.
    std::uint64_t BytesRead() const { return bytesRead_; }
    // The framer is inside a program, or the rest of a cut transfer is coming (as last seen).
    bool Busy() const { return busy_; }
    // Something but leader has come since the last span ended (as last seen).
    bool Collecting() const { return collecting_; }

private:
    class JobLine;
    struct Chunk {
        std::string bytes;
        TransferClock::time_point at;
    };
    struct ClaimState {
        std::uint64_t tag = 0;
        ClaimStatus::Stage stage = ClaimStatus::Stage::Waiting;
        ClaimRequest request;
        bool startSent = false;
        bool aborted = false;
        bool done = false;
        bool timedOut = false;
        bool dataCame = false;
        std::string lineFailure;
        std::int64_t count = 0;
        LineEndConverter counter;
        std::vector<PortUnit> units;
    };

    void Loop();
    // Waits the milliseconds with the line closed: for the wake-up, or the test's time.
    void Idle(int milliseconds);
    void RunJob();
    // Ends what is open and closes the line (Close's work, on the port's thread).
    void Shut(bool drain);
    // Closes a lingering line once nothing comes (on the port's thread).
    void Linger();
    // When the port's thread must look again: the framer's deadline, a lingering line's quiet.
    std::optional<TransferClock::time_point> Deadline() const;
    void JobTurn(int milliseconds);
    // One turn on the port's thread: commands, the line (up to the milliseconds), the bytes to
    // the framer, the clock's quiet, the spans handed on.
    void Turn(int milliseconds);
    void RunCommands();
    void Post(std::function<void()> command);
    void Call(std::function<void()> command);
    void Wake();
    void DrainWake();
    void OnEvent(SerialEvent event);
    void Deliver();
    void Settle();
    void HandleSpans();
    // The spool's first bytes into their file (destination, else one beside the spool; none:
    // dropped); the file they are in, with `error` set when not all of them could be written.
    std::string TakeFront(std::uint64_t size, const std::string& destination, std::string& error);
    // Writes, as far as the disk takes them; the errno that stopped it in `cause`.
    std::size_t WriteOut(int fd, const char* data, std::size_t size, int& cause);
    // What waits in memory goes on disk, as far as it takes it.
    void FlushSpool();
    void CloseSpool();
    std::string NewUnitFile();
    void LineLost(const std::string& cause);
    void ApplyMode();
    void UpdateClaim();
    void Notify();

    SerialLine& line_;
    TransferClock& clock_;
    ReceiveSink* sink_;
    int port_ = 0;
    std::string device_;
    std::atomic<bool> open_{false};

    // Everything below is the port's thread's, but for what the mutex guards.
    Framer framer_;
    FramerSettings modeFraming_;
    SerialOptions modeOptions_;
    SerialOptions applied_;
    std::optional<SerialOptions> wanted_;
    std::string spool_;
    std::string nameNote_;  // beside the spool: the name of the claim being received
    int spoolFd_ = -1;
    std::uint64_t spoolSize_ = 0;  // the bytes since the last span taken
    std::uint64_t spoolDisk_ = 0;  // of them, on disk (the first ones)
    std::string pending_;          // the others, which the disk did not take yet
    std::string spoolFault_;       // why the disk did not take them
    std::uint64_t spoolBase_ = 0;  // the framer's offset of the spool's first byte
    int units_ = 0;
    std::vector<Chunk> chunks_;
    ModemLines lines_;
    std::atomic<std::uint64_t> bytesRead_{0};
    std::atomic<bool> busy_{false};
    std::atomic<bool> collecting_{false};
    TextCheck unitErrors_;  // damage the port reported while the open unit came
    std::atomic<int> goAheads_{0};
    std::atomic<bool> flowHeld_{false};
    std::map<std::uint64_t, std::string> names_;  // tags of claims over: their names
    std::uint64_t tags_ = 0;
    bool inJob_ = false;
    bool rawJob_ = false;
    bool holdReading_ = false;  // the line's bytes wait for a raw job
    SerialLine::EventHandler jobHandler_;
    bool lingering_ = false;  // CloseWhenIdle: the line closes once nothing comes
    bool lingerDrain_ = false;
    TransferClock::time_point lastBytes_{};  // when bytes last came, or lingering began

    const bool stepped_;
    std::atomic<bool> running_{false};
    std::function<void()> turnHook_;
    bool inHook_ = false;
    std::thread thread_;
    int wake_ = -1;
    mutable std::mutex mutex_;
    std::condition_variable news_;
    std::deque<std::function<void()>> commands_;
    bool stop_ = false;
    std::optional<ClaimState> claim_;  // guarded by mutex_
    Job job_;
    bool jobRaw_ = false;
    std::atomic<bool> jobRunning_{false};
    std::string failure_;  // why the line was lost, for a job that goes on asking
    std::atomic<bool> closing_{false};  // Close has begun: a running job fails
    std::atomic<std::int64_t> room_{-1};
    int droppedAtClose_ = 0;  // what a job had queued when the close dropped it
    std::uint64_t newsCount_ = 0;
};

}  // namespace tarnivex
