#include "frontend/serial/port_engine.h"

#include <poll.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>

#include "platform/files.h"

namespace tarnivex {

namespace {

bool SameOptions(const SerialOptions& a, const SerialOptions& b) {
    return a.lineSettings == b.lineSettings && a.handshake == b.handshake && a.dtr == b.dtr && a.rts == b.rts &&
           a.receiveThreshold == b.receiveThreshold && a.discardNulls == b.discardNulls;
}

unsigned Damaged(const ModemLines& l) { return l.parityErrors + l.framingErrors + l.overruns; }

}  // namespace

SerialOptions PortEngine::Reading(SerialOptions options) {
    options.receiveThreshold = 1;
    return options;
}

PortEngine::PortEngine(SerialLine& line, TransferClock& clock, ReceiveSink* sink, PortThreading threading)
    : line_(line), clock_(clock), sink_(sink), thread_(threading == PortThreading::Stepped, clock) {}

PortEngine::~PortEngine() { Close(); }

Status PortEngine::Open(int port, const std::string& device, const SerialOptions& options, const FramerSettings& framing,
                        const std::string& spool, bool raw) {
    Close();
    port_ = port;
    device_ = device;
    modeOptions_ = options;
    modeFraming_ = framing;
    failure_.clear();
    closing_ = false;
    cutUnit_ = 0;
    {
        std::lock_guard lock(mutex_);
        cutName_.clear();
    }
    droppedAtClose_ = 0;
    line_.SetWakeDescriptor(thread_.WakeDescriptor());
    Status opened = line_.Open(device, Reading(options));
    if (!opened) return opened;
    applied_ = Reading(options);
    wanted_.reset();
    holdReading_ = raw;
    framer_ = Framer(framing);
    spool_.Reset(spool);
    lines_ = line_.Lines();
    line_.SetEventHandler([this](SerialEvent e) { OnEvent(e); });
    {
        std::lock_guard lock(mutex_);
        book_.Forget();
    }
    open_ = true;
    thread_.Start([this] { Loop(); });
    return opened;
}

Status PortEngine::Reopen() {
    Status opened = Status::Failure(device_, "is not open");
    const bool answered = thread_.Call([&] {
        if (line_.IsOpen()) {
            opened = Status::Success();
            return;
        }
        failure_.clear();
        applied_ = Reading(modeOptions_);
        opened = line_.Open(device_, applied_);
        if (!opened) return;
        line_.SetEventHandler([this](SerialEvent e) { OnEvent(e); });
        lines_ = line_.Lines();
        // A rest the loss left waits for the line's quiet from now on.
        framer_.LineBack(clock_.Now());
        open_ = true;
    }, "to open the port again");
    if (!answered) return Status::Failure(device_, thread_.Unanswered());
    return opened;
}

void PortEngine::Close(bool drain) {
    if (!thread_.Running()) {
        if (line_.IsOpen()) drain ? line_.Close() : line_.CloseDiscarding();
        open_ = false;
        return;
    }
    // A job still running sees its line failed at its next look, and ends.
    closing_ = true;
    thread_.Wake();
    const bool shut = thread_.Call([this, drain] {
        lingering_ = false;
        Shut(drain);
    }, "to close the port");
    if (!thread_.Stop()) {
        // A thread that never ends would go on over what the owner frees: the program ends, told
        // why, and its next start settles what the spool holds, as after any death.
        std::fprintf(stderr, "Tarnivex: %s: %s\n", device_.c_str(), thread_.Unanswered().c_str());
        std::abort();
    }
    if (!shut) {
        // It has ended since, the close untaken: its part is the caller's now.
        lingering_ = false;
        Shut(drain);
    }
    line_.SetWakeDescriptor(-1);
    open_ = false;
    RunLeftJob();
    thread_.Notify();
}

void PortEngine::Abandon() {
    closing_ = true;
    thread_.Stop();
    line_.SetEventHandler(nullptr);
    if (line_.IsOpen()) line_.CloseDiscarding();
    line_.SetWakeDescriptor(-1);
    open_ = false;
    job_ = nullptr;
    jobRunning_ = false;
}

void PortEngine::Shut(bool drain) {
    // What a job reading the line itself had not read yet came after it: framed with the rest,
    // never dropped with the line.
    if (holdReading_ && line_.IsOpen()) {
        std::string rest = line_.ReadAll();
        if (!rest.empty()) chunks_.push_back({std::move(rest), clock_.Now()});
    }
    Deliver();
    // What came while that was put on disk is read right before the close, and framed after it:
    // nothing comes between the last read and the close to be dropped with the line.
    std::string last;
    if (line_.IsOpen() && (holdReading_ || !rawJob_)) last = line_.ReadAll();
    line_.SetEventHandler(nullptr);
    if (line_.IsOpen() && inJob_) droppedAtClose_ = drain ? 0 : line_.OutBufferCount();
    if (line_.IsOpen()) drain ? line_.Close() : line_.CloseDiscarding();
    if (!last.empty()) chunks_.push_back({std::move(last), clock_.Now()});
    if (!chunks_.empty()) Deliver();
    cutUnit_ = framer_.InTransfer() ? framer_.OpenUnit() : 0;
    {
        std::lock_guard lock(mutex_);
        cutName_ = cutUnit_ != 0 ? book_.NameOf(framer_.OpenTag()) : std::string();
    }
    framer_.Close(SpanEnd::Closed);
    HandleSpans();
    {
        std::lock_guard lock(mutex_);
        book_.Closed(closing_);
    }
    spool_.Close();
}

void PortEngine::CloseWhenIdle(bool drain) {
    thread_.Call([this, drain] {
        lingering_ = true;
        lingerDrain_ = drain;
        lastBytes_ = clock_.Now();
        Deliver();
        framer_.Tick(clock_.Now());
        HandleSpans();
        Linger();
    }, "to close the port once the line is quiet");
}

bool PortEngine::KeepOpen() {
    bool open = false;
    thread_.Call([&] {
        lingering_ = false;
        open = line_.IsOpen();
        if (!open || abortedRest_ == 0) return;
        Deliver();
        if (framer_.Continuing() && framer_.OpenUnit() == abortedRest_ && framer_.Offset() == framer_.UnitBegin()) {
            framer_.Close(SpanEnd::Closed);
            HandleSpans();
        }
        abortedRest_ = 0;
    }, "to keep the port open for the next transfer");
    return open;
}

void PortEngine::Linger() {
    if (!lingering_) return;
    const auto quiet = std::chrono::milliseconds(framer_.Settings().QuietMs());
    // A program or noise coming, or the rest of a cut transfer: a control that was cut off in a
    // pause between two pieces sends the next one all the same, and it is kept, not lost with
    // the port.
    const bool coming = framer_.UnitOpen() || framer_.Continuing();
    if (line_.IsOpen() && coming && clock_.Now() - lastBytes_ < quiet) return;
    lingering_ = false;
    Shut(lingerDrain_);
    open_ = false;
    thread_.Notify();
}

std::optional<TransferClock::time_point> PortEngine::Deadline() const {
    std::optional<TransferClock::time_point> due = framer_.NextDeadline();
    if (lingering_) {
        const auto quietEnd = lastBytes_ + std::chrono::milliseconds(framer_.Settings().QuietMs());
        if (!due || quietEnd < *due) due = quietEnd;
    }
    return due;
}

void PortEngine::Idle(int milliseconds) {
    if (thread_.Stepped()) {
        // The simulated line lets the test's time pass, closed as open.
        line_.Pump(milliseconds);
    } else {
        pollfd p{thread_.WakeDescriptor(), POLLIN, 0};
        if (milliseconds > 0) ::poll(&p, 1, milliseconds);
    }
    thread_.DrainWake();
}

void PortEngine::Step(int milliseconds) {
    if (!thread_.Running()) {
        RunLeftJob();
        return;
    }
    if (job_) RunJob();
    else Turn(milliseconds);
}

void PortEngine::Loop() {
    if (job_) RunJob();
    else Turn(kUntilActivity);
}

void PortEngine::Turn(int milliseconds) {
    thread_.Serve();
    if (!line_.IsOpen()) {
        // Nothing to read: a request, the stop or the clock's next deadline ends the wait.
        int wait = milliseconds < 0 ? 1000 : milliseconds;
        if (const auto due = Deadline()) wait = std::min(wait, clock_.MillisecondsTo(*due));
        Idle(wait);
        framer_.Tick(clock_.Now());
        HandleSpans();
        UpdateClaim();
        Linger();
        thread_.Serve();
        return;
    }
    int wait = milliseconds;
    if (const auto due = Deadline()) {
        const int left = clock_.MillisecondsTo(*due);
        wait = wait < 0 ? left : std::min(wait, left);
    }
    line_.Pump(wait);
    thread_.DrainWake();
    Settle();
    Linger();
    thread_.Serve();
}

void PortEngine::OnEvent(SerialEvent event) {
    if (event == SerialEvent::Receive && !holdReading_) {
        std::string bytes = line_.ReadAll();
        if (!bytes.empty()) chunks_.push_back({std::move(bytes), clock_.Now()});
    }
    if (inJob_ && jobHandler_) jobHandler_(event);
}

void PortEngine::Deliver() {
    if (line_.IsOpen() && !rawJob_ && !holdReading_ && line_.InBufferCount() > 0) {
        std::string bytes = line_.ReadAll();
        if (!bytes.empty()) chunks_.push_back({std::move(bytes), clock_.Now()});
    }
    // What the disk did not take before: it may have room again.
    spool_.Flush();
    std::vector<Chunk> chunks;
    chunks.swap(chunks_);
    for (Chunk& chunk : chunks) {
        // On disk as it comes: a front end that dies now leaves what came.
        spool_.Append(chunk.bytes);
        bytesRead_ += chunk.bytes.size();
        if (!chunk.bytes.empty()) lastBytes_ = std::max(lastBytes_, chunk.at);
        const std::uint64_t from = framer_.Offset();
        // Errors the port counted by now came with these bytes.
        bool damaged = false;
        if (line_.IsOpen()) {
            const ModemLines now = line_.Lines();
            if (Damaged(now) != Damaged(lines_)) {
                damaged = true;
                AddLineErrors(lines_, now, unitErrors_);
            }
            lines_ = now;
        }
        framer_.Put(chunk.bytes, chunk.at, damaged);
        {
            std::lock_guard lock(mutex_);
            const bool ours = book_.Waiting() && framer_.OpenTag() == book_.Tag();
            const std::uint64_t begin = std::max(from, framer_.UnitBegin());
            book_.Came(chunk.bytes, static_cast<std::size_t>(begin - from), ours);
        }
        HandleSpans();
    }
}

void PortEngine::HandleSpans() {
    for (const Span& span : framer_.TakeSpans()) {
        if (span.Kind != SpanKind::Leader && span.Kind != SpanKind::GoAhead) {
            HandleUnit(span);
            continue;
        }
        spool_.DropFront(span.Size());
        if (span.Kind == SpanKind::GoAhead) {
            ++goAheads_;
            thread_.Notify();
        }
        // Leader alone, then the line quiet past the time-out: what was asked for came as
        // nothing (every character of it dropped).
        bool ended = false;
        {
            std::lock_guard lock(mutex_);
            ended = span.End == SpanEnd::Quiet && book_.QuietAfterLeader(framer_.PendingTag() == book_.Tag());
        }
        if (ended) {
            framer_.Tag(0);
            thread_.Notify();
        }
    }
    flowHeld_ = framer_.FlowHeld();
    // A death from here on leaves the spool framed as the line framed it.
    const std::optional<std::uint64_t> rest = framer_.RestFront();
    continuing_ = rest.has_value();
    {
        std::string name;
        if (rest) {
            std::lock_guard lock(mutex_);
            name = book_.NameOf(*rest);
        }
        spool_.NoteRest(continuing_, name);
    }
    busy_ = framer_.InProgram() || framer_.Continuing();
    collecting_ = framer_.UnitOpen() || framer_.Continuing();
    if (!collecting_) unitErrors_ = TextCheck();
}

void PortEngine::HandleUnit(const Span& span) {
    bool claimed = false;
    std::string name;
    std::string destination;
    {
        std::lock_guard lock(mutex_);
        claimed = span.Tag != 0 && book_.Waiting(span.Tag);
        name = book_.NameOf(span.Tag);
        // Named by its kind: a death before it is filed leaves it to the next start as what it is.
        const char* kind = span.Kind == SpanKind::Program ? kWholeUnit : span.Kind == SpanKind::Rest ? kRestUnit : "";
        destination = claimed && span.Kind == SpanKind::Program ? book_.Request().WorkFile : spool_.NewUnitFile(kind);
    }
    std::string error;
    const std::string file = spool_.TakeFront(span.Size(), destination, error);
    PortUnit unit;
    unit.span = span;
    unit.file = file;
    unit.port = port_;
    // Read as it was framed: a change of machine meanwhile applies to what comes after it.
    unit.framing = span.Framing ? *span.Framing : framer_.Settings();
    unit.name = name;
    if (span.End == SpanEnd::Lost) unit.cause = failure_;
    unit.error = error;
    unit.portErrors = unitErrors_;
    if (span.Last) unitErrors_ = TextCheck();
    if (claimed) {
        // What came of it counted whole, however it was read.
        const std::int64_t count = CountReceived(ReadFileBytes(file).value_or(""), unit.framing.Dropped);
        {
            std::lock_guard lock(mutex_);
            book_.Took(std::move(unit), count);
        }
        thread_.Notify();
    } else if (sink_) {
        sink_->Take(std::move(unit));
    } else if (!file.empty()) {
        RemoveFile(file);
    }
}

void PortEngine::LineLost(const std::string& cause) {
    failure_ = cause;
    framer_.Close(SpanEnd::Lost);
    HandleSpans();
    line_.SetEventHandler(nullptr);
    line_.CloseDiscarding();
    open_ = false;
    bool transfer = inJob_;
    {
        std::lock_guard lock(mutex_);
        if (book_.Failed(cause)) transfer = true;
    }
    if (sink_) sink_->LineFailed(port_, cause, transfer);
    thread_.Notify();
}

void PortEngine::ApplyMode() {
    if (!wanted_ || !line_.IsOpen() || inJob_) return;
    // Another rate or format would spoil a program coming in, a tape its mark opened included:
    // that waits for its end.
    if (wanted_->lineSettings != applied_.lineSettings &&
        (framer_.UnitOpen() || framer_.Continuing() || framer_.TapeOpened()))
        return;
    if (!SameOptions(*wanted_, applied_) && line_.Configure(*wanted_)) applied_ = *wanted_;
    wanted_.reset();
}

void PortEngine::SetMode(const SerialOptions& options, const FramerSettings& framing) {
    thread_.Post([this, options, framing] {
        modeOptions_ = options;
        modeFraming_ = framing;
        bool claimed = false;
        {
            std::lock_guard lock(mutex_);
            claimed = book_.Present();
        }
        if (inJob_ || claimed) return;
        wanted_ = Reading(options);
        framer_.SetSettings(framing);
        ApplyMode();
    });
}

void PortEngine::RestoreMode() {
    thread_.Call([this] {
        {
            std::lock_guard lock(mutex_);
            if (book_.Present()) return;
        }
        wanted_ = Reading(modeOptions_);
        framer_.SetSettings(modeFraming_);
        ApplyMode();
    }, "to take its own settings again");
}

std::uint64_t PortEngine::Continue() {
    // Before it returns: what the control sends next, even at once, continues.
    std::uint64_t unit = 0;
    (void)thread_.Call([this, &unit] {
        unit = framer_.Continue(clock_.Now());
        // Noted beside the spool before the caller notes the transfer as open (a closed port's
        // spool notes nothing more).
        if (thread_.Running()) HandleSpans();
    }, "to take what comes next as the rest");
    return unit;
}

void PortEngine::Mark(const std::function<void(std::uint64_t unitComing)>& mark) {
    bool marked = false;
    (void)thread_.Call([&] {
        Deliver();
        framer_.Tick(clock_.Now());
        HandleSpans();
        marked = true;
        mark(framer_.OpenUnit());
    }, "to mark what has come so far");
    if (!marked) mark(0);
}

void PortEngine::WaitForNews(int milliseconds) {
    Waiter& waiter = waiter_ ? *waiter_ : ThreadWaiter();
    waiter.Wait(milliseconds, [this](int ms) {
        if (thread_.Stepped()) Step(ms);
        else (void)thread_.WaitForNews(ms);
    });
}

void PortEngine::Sync() {
    if (!thread_.Call([this] { Settle(); }, "to look at the line")) ClaimUnanswered();
}

// What came is framed and handed on, a lost line told, the clock's deadlines met.
void PortEngine::Settle() {
    Deliver();
    if (line_.IsOpen() && !line_.Failure().empty()) LineLost(line_.Failure());
    framer_.Tick(clock_.Now());
    HandleSpans();
    ApplyMode();
    UpdateClaim();
}

}  // namespace tarnivex
