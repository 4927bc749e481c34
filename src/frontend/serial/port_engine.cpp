#include "frontend/serial/port_engine.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/file.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <future>

#include "platform/files.h"

namespace tarnivex {

namespace {

bool SameOptions(const SerialOptions& a, const SerialOptions& b) {
    return a.lineSettings == b.lineSettings && a.handshake == b.handshake && a.dtr == b.dtr && a.rts == b.rts &&
           a.receiveThreshold == b.receiveThreshold && a.discardNulls == b.discardNulls;
}

// The engine reads every byte itself: a receive event for each.
SerialOptions Reading(SerialOptions options) {
    options.receiveThreshold = 1;
    return options;
}

unsigned Damaged(const ModemLines& l) { return l.parityErrors + l.framingErrors + l.overruns; }

}  // namespace

// The line as a job sees it on the port's thread. A framed job reads nothing: what comes goes
// to the framer; a raw job has the line to itself.
class PortEngine::JobLine : public SerialLine {
public:
    explicit JobLine(PortEngine& engine) : e_(engine) {}
    Status Open(const std::string&, const SerialOptions&) override {
        return Status::Failure(e_.device_, "is open for the transfer already");
    }
    void Close() override {}
    void CloseDiscarding() override { e_.line_.DiscardOutput(); }
    Status Configure(const SerialOptions& options) override {
        const SerialOptions set = e_.rawJob_ ? options : Reading(options);
        Status s = e_.line_.Configure(set);
        if (s) e_.applied_ = set;
        return s;
    }
    void DiscardOutput() override { e_.line_.DiscardOutput(); }
    bool IsOpen() const override { return e_.line_.IsOpen(); }
    void SetReceiveThreshold(int count) override {
        if (e_.rawJob_) e_.line_.SetReceiveThreshold(count);
    }
    // What came stays for the framer (or the raw job): only what waits to go is dropped.
    void ClearBuffers() override { e_.line_.DiscardOutput(); }
    int InBufferCount() override { return e_.rawJob_ ? e_.line_.InBufferCount() : 0; }
    std::string ReadAll() override { return e_.rawJob_ ? e_.line_.ReadAll() : std::string(); }
    void Write(const std::string& bytes) override { e_.line_.Write(bytes); }
    // Closed under the job: what it still held when the close dropped it.
    int OutBufferCount() override { return e_.line_.IsOpen() ? e_.line_.OutBufferCount() : e_.droppedAtClose_; }
    ModemLines Lines() override { return e_.line_.Lines(); }
    std::string Failure() const override {
        const std::string now = e_.line_.Failure();
        if (!now.empty()) return now;
        if (!e_.failure_.empty()) return e_.failure_;
        // Closed under the job: it ends now, failed, whatever it waits for.
        return e_.closing_ ? kClosedUnderTransfer : std::string();
    }
    void SetEventHandler(EventHandler handler) override {
        e_.jobHandler_ = handler;
        if (e_.rawJob_) e_.line_.SetEventHandler(std::move(handler));
    }
    void Pump(int milliseconds) override { e_.JobTurn(milliseconds); }

private:
    PortEngine& e_;
};

PortEngine::PortEngine(SerialLine& line, TransferClock& clock, ReceiveSink* sink, PortThreading threading)
    : line_(line), clock_(clock), sink_(sink), stepped_(threading == PortThreading::Stepped) {
    wake_ = ::eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC);
}

PortEngine::~PortEngine() {
    Close();
    if (wake_ >= 0) ::close(wake_);
}

void PortEngine::Wake() {
    const std::uint64_t one = 1;
    if (wake_ >= 0) (void)::write(wake_, &one, sizeof one);
}

void PortEngine::DrainWake() {
    std::uint64_t count = 0;
    if (wake_ >= 0) (void)::read(wake_, &count, sizeof count);
}

void PortEngine::Notify() {
    {
        std::lock_guard lock(mutex_);
        ++newsCount_;
    }
    news_.notify_all();
}

void PortEngine::Post(std::function<void()> command) {
    {
        std::lock_guard lock(mutex_);
        commands_.push_back(std::move(command));
    }
    Wake();
}

void PortEngine::Call(std::function<void()> command) {
    if (stepped_ || !thread_.joinable() || std::this_thread::get_id() == thread_.get_id()) {
        command();
        return;
    }
    std::promise<void> done;
    std::future<void> finished = done.get_future();
    Post([&] {
        command();
        done.set_value();
    });
    finished.wait();
}

void PortEngine::RunCommands() {
    if (stepped_ && turnHook_ && !inHook_) {
        inHook_ = true;
        turnHook_();
        inHook_ = false;
    }
    for (;;) {
        std::function<void()> command;
        {
            std::lock_guard lock(mutex_);
            if (commands_.empty()) return;
            command = std::move(commands_.front());
            commands_.pop_front();
        }
        command();
    }
}

std::size_t PortEngine::WriteOut(int fd, const char* data, std::size_t size, int& cause) {
    std::size_t done = 0;
    cause = 0;
    while (done < size) {
        std::size_t most = size - done;
        // The room a test left on the disk: past it, the disk is full.
        const std::int64_t room = room_.load();
        if (room >= 0) most = std::min<std::size_t>(most, static_cast<std::size_t>(room));
        if (most == 0) {
            cause = ENOSPC;
            return done;
        }
        const ssize_t n = ::write(fd, data + done, most);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            cause = n < 0 ? errno : ENOSPC;
            return done;
        }
        if (room >= 0) room_ -= n;
        done += static_cast<std::size_t>(n);
    }
    return done;
}

void PortEngine::FlushSpool() {
    if (pending_.empty()) return;
    if (spoolFd_ < 0) {
        // Made with the first byte that comes. Close-on-exec: a program launched meanwhile never
        // holds it.
        spoolFd_ = ::open(spool_.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC | (spoolDisk_ == 0 ? O_TRUNC : 0), 0666);
        if (spoolFd_ < 0) {
            spoolFault_ = std::strerror(errno);
            return;
        }
        // Held while it is this engine's: another front end starting on the same folder leaves
        // it alone.
        (void)::flock(spoolFd_, LOCK_EX | LOCK_NB);
    }
    int cause = 0;
    const std::size_t written = WriteOut(spoolFd_, pending_.data(), pending_.size(), cause);
    pending_.erase(0, written);
    spoolDisk_ += written;
    // What the disk did not take waits here and is tried again with the next bytes.
    if (!pending_.empty()) spoolFault_ = std::strerror(cause);
}

void PortEngine::CloseSpool() {
    if (spoolFd_ >= 0) ::close(spoolFd_);
    spoolFd_ = -1;
}

Status PortEngine::Open(int port, const std::string& device, const SerialOptions& options, const FramerSettings& framing,
                        const std::string& spool, bool raw) {
    Close();
    port_ = port;
    device_ = device;
    modeOptions_ = options;
    modeFraming_ = framing;
    spool_ = spool;
    const std::string stem = spool.size() > 4 && spool.compare(spool.size() - 4, 4, ".tmp") == 0 ? spool.substr(0, spool.size() - 4) : spool;
    nameNote_ = stem + ".nam";
    failure_.clear();
    closing_ = false;
    droppedAtClose_ = 0;
    line_.SetWakeDescriptor(wake_);
    Status opened = line_.Open(device, Reading(options));
    if (!opened) return opened;
    applied_ = Reading(options);
    wanted_.reset();
    holdReading_ = raw;
    framer_ = Framer(framing);
    spoolBase_ = 0;
    spoolSize_ = 0;
    spoolDisk_ = 0;
    pending_.clear();
    spoolFault_.clear();
    spoolFd_ = -1;
    lines_ = line_.Lines();
    line_.SetEventHandler([this](SerialEvent e) { OnEvent(e); });
    {
        std::lock_guard lock(mutex_);
        stop_ = false;
        claim_.reset();
    }
    open_ = true;
    running_ = true;
    if (!stepped_) thread_ = std::thread([this] { Loop(); });
    return opened;
}

Status PortEngine::Reopen() {
    Status opened = Status::Failure(device_, "is not open");
    Call([&] {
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
        open_ = true;
    });
    return opened;
}

void PortEngine::Close(bool drain) {
    if (!running_) {
        if (line_.IsOpen()) drain ? line_.Close() : line_.CloseDiscarding();
        open_ = false;
        return;
    }
    // A job still running sees its line failed at its next look, and ends.
    closing_ = true;
    Wake();
    Call([this, drain] {
        lingering_ = false;
        Shut(drain);
    });
    if (!stepped_) {
        {
            std::lock_guard lock(mutex_);
            stop_ = true;
        }
        Wake();
        thread_.join();
    }
    running_ = false;
    line_.SetWakeDescriptor(-1);
    open_ = false;
    Notify();
}

void PortEngine::Shut(bool drain) {
    Deliver();
    framer_.Close(SpanEnd::Closed);
    HandleSpans();
    {
        std::lock_guard lock(mutex_);
        if (claim_ && !claim_->done) {
            claim_->done = true;
            // Closed under a dialog's wait: the port failed it, no operator aborted it.
            if (closing_ && claim_->units.empty()) claim_->lineFailure = kClosedUnderTransfer;
            else claim_->aborted = claim_->units.empty();
            claim_->stage = ClaimStatus::Stage::Done;
        }
    }
    line_.SetEventHandler(nullptr);
    if (line_.IsOpen() && inJob_) droppedAtClose_ = drain ? 0 : line_.OutBufferCount();
    if (line_.IsOpen()) drain ? line_.Close() : line_.CloseDiscarding();
    CloseSpool();
    if (FileSize(spool_) == 0) RemoveFile(spool_);
    if (FileExists(nameNote_)) RemoveFile(nameNote_);
}

void PortEngine::CloseWhenIdle(bool drain) {
    Call([this, drain] {
        lingering_ = true;
        lingerDrain_ = drain;
        lastBytes_ = clock_.Now();
        Deliver();
        framer_.Tick(clock_.Now());
        HandleSpans();
        Linger();
    });
}

bool PortEngine::KeepOpen() {
    bool open = false;
    Call([&] {
        lingering_ = false;
        open = line_.IsOpen();
        if (!open) return;
        // The new transfer asks for what comes next: a cut transfer's rest of which nothing has
        // come by now is over.
        Deliver();
        if (framer_.Continuing() && framer_.Offset() == framer_.UnitBegin()) {
            framer_.Close(SpanEnd::Closed);
            HandleSpans();
        }
    });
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
    Notify();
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
    if (stepped_) {
        // The simulated line lets the test's time pass, closed as open.
        line_.Pump(milliseconds);
    } else {
        pollfd p{wake_, POLLIN, 0};
        if (milliseconds > 0) ::poll(&p, 1, milliseconds);
    }
    DrainWake();
}

void PortEngine::Step(int milliseconds) {
    if (!running_) return;
    if (job_) RunJob();
    else Turn(milliseconds);
}

void PortEngine::Loop() {
    for (;;) {
        {
            std::lock_guard lock(mutex_);
            if (stop_) break;
        }
        if (job_) RunJob();
        else Turn(kUntilActivity);
    }
}

void PortEngine::Turn(int milliseconds) {
    RunCommands();
    if (!line_.IsOpen()) {
        // Nothing to read: a command, the stop or the clock's next deadline ends the wait.
        int wait = milliseconds < 0 ? 1000 : milliseconds;
        if (const auto due = Deadline()) wait = std::min(wait, clock_.MillisecondsTo(*due));
        Idle(wait);
        framer_.Tick(clock_.Now());
        HandleSpans();
        UpdateClaim();
        Linger();
        RunCommands();
        return;
    }
    int wait = milliseconds;
    if (const auto due = Deadline()) {
        const int left = clock_.MillisecondsTo(*due);
        wait = wait < 0 ? left : std::min(wait, left);
    }
    line_.Pump(wait);
    DrainWake();
    Settle();
    Linger();
    RunCommands();
}

void PortEngine::JobTurn(int milliseconds) {
    if (!rawJob_) {
        Turn(milliseconds);
        return;
    }
    RunCommands();
    if (!line_.IsOpen()) {
        Idle(milliseconds < 0 ? 10 : std::min(milliseconds, 10));
        return;
    }
    // The raw job reads the line itself; a failure is its to see.
    line_.Pump(milliseconds);
    DrainWake();
    RunCommands();
}

void PortEngine::RunJob() {
    Job job = std::move(job_);
    job_ = nullptr;
    inJob_ = true;
    rawJob_ = jobRaw_;
    goAheads_ = 0;
    jobHandler_ = nullptr;
    if (rawJob_) {
        // What came before is framed; from now on the job reads the line.
        Deliver();
        framer_.Tick(clock_.Now());
        HandleSpans();
        line_.SetEventHandler(nullptr);
        holdReading_ = true;
    }
    JobLine line(*this);
    job(line);
    // A line the job found failed is the transfer's to tell.
    if (line_.IsOpen() && !line_.Failure().empty()) LineLost(line_.Failure());
    if (rawJob_ && line_.IsOpen()) {
        // What the job left unread is framed, as it came after the job's end.
        const std::string rest = line_.ReadAll();
        if (!rest.empty()) chunks_.push_back({rest, clock_.Now()});
        line_.SetEventHandler([this](SerialEvent e) { OnEvent(e); });
    }
    jobHandler_ = nullptr;
    inJob_ = false;
    rawJob_ = false;
    holdReading_ = false;
    framer_.SetGoAhead({});
    Deliver();
    if (line_.IsOpen() && !line_.Failure().empty()) LineLost(line_.Failure());
    jobRunning_ = false;
    Notify();
}

void PortEngine::Run(Job job, bool raw) {
    jobRunning_ = true;
    Post([this, job = std::move(job), raw]() mutable {
        job_ = std::move(job);
        jobRaw_ = raw;
    });
}

void PortEngine::HoldForRawJob() {
    Call([this] {
        Deliver();
        framer_.Tick(clock_.Now());
        HandleSpans();
        holdReading_ = true;
    });
}

void PortEngine::SetGoAhead(GoAheadRule rule) {
    goAheads_ = 0;
    framer_.SetGoAhead(rule);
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
    FlushSpool();
    std::vector<Chunk> chunks;
    chunks.swap(chunks_);
    for (Chunk& chunk : chunks) {
        // On disk as it comes: a front end that dies now leaves what came.
        pending_ += chunk.bytes;
        spoolSize_ += chunk.bytes.size();
        FlushSpool();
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
            if (claim_ && !claim_->done && claim_->stage != ClaimStatus::Stage::Behind) claim_->dataCame = true;
            if (claim_ && !claim_->done && framer_.OpenTag() == claim_->tag) {
                std::string out;
                const std::uint64_t begin = std::max(from, framer_.UnitBegin());
                for (std::uint64_t i = begin - from; i < chunk.bytes.size(); ++i) {
                    const char c = chunk.bytes[i];
                    claim_->count += claim_->counter.Put(c, claim_->request.Framing.Dropped.find(c) != std::string::npos, out);
                    out.clear();
                }
            }
        }
        HandleSpans();
    }
}

std::string PortEngine::NewUnitFile() {
    const std::string stem = spool_.size() > 4 ? spool_.substr(0, spool_.size() - 4) : spool_;
    for (;;) {
        const std::string path = stem + " " + std::to_string(++units_) + ".tmp";
        if (!PathExists(path)) return path;
    }
}

std::string PortEngine::TakeFront(std::uint64_t size, const std::string& destination, std::string& error) {
    if (size == 0) return {};
    FlushSpool();
    // The spool is the span, then what came after it: on disk up to spoolDisk_, the rest in
    // pending_ while the disk takes none of it.
    std::string rest;
    std::uint64_t restLost = 0;  // of what came after the span, on disk and unreadable
    if (spoolDisk_ > size) {
        const auto bytes = ReadFileBytes(spool_);
        if (bytes && bytes->size() >= spoolDisk_) rest = bytes->substr(size, spoolDisk_ - size);
        else restLost = spoolDisk_ - size;
    }
    const std::size_t tailSize = size > spoolDisk_ ? static_cast<std::size_t>(size - spoolDisk_) : 0;
    const std::string tail = pending_.substr(0, std::min(tailSize, pending_.size()));
    rest += pending_.substr(tail.size());
    CloseSpool();
    std::string file = destination;
    if (destination.empty()) {
        RemoveFile(spool_);
    } else {
        // The spool becomes the span's file, so that a full disk costs it nothing; only what
        // follows the span is written again.
        bool placed = false;
        if (spoolDisk_ == 0) {
            const int fd = ::open(destination.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
            placed = fd >= 0;
            if (placed) ::close(fd);
        } else if (RenameFile(spool_, destination)) {
            placed = true;
        } else if (CopyFileBytes(spool_, destination, Durability::WorkFile)) {
            placed = RemoveFile(spool_);
        } else {
            // Beside the spool then, named as its own file.
            error = "Cannot Write File " + destination + " (" + std::strerror(errno) + ")";
            file = NewUnitFile();
            placed = RenameFile(spool_, file);
        }
        if (placed && spoolDisk_ > size && !TruncateFile(file, size) && error.empty())
            error = "Cannot Write File " + file + " (" + std::strerror(errno) + ")";
        std::size_t written = 0;
        int cause = 0;
        if (placed && !tail.empty()) {
            const int fd = ::open(file.c_str(), O_WRONLY | O_APPEND | O_CLOEXEC);
            if (fd >= 0) {
                written = WriteOut(fd, tail.data(), tail.size(), cause);
                ::close(fd);
            } else {
                cause = errno;
            }
        }
        const std::uint64_t kept = placed ? std::min(size, spoolDisk_) + written : 0;
        if (kept < size) {
            const std::string why = cause != 0 ? std::strerror(cause) : !spoolFault_.empty() ? spoolFault_ : std::strerror(errno);
            error = "Only " + std::to_string(kept) + " Of The " + std::to_string(size) +
                    " Characters Received Could Be Written (" + (placed ? file : spool_) + ": " + why + ")";
            // Nothing of it on disk: no file at all, the loss is told.
            if (placed && kept == 0) RemoveFile(file);
            if (!placed || kept == 0) file.clear();
        }
    }
    if (restLost > 0 && !destination.empty())
        error += std::string(error.empty() ? "" : "; ") + "The " + std::to_string(restLost) +
                 " Characters That Came After It Could Not Be Read Back From " + spool_;
    spoolDisk_ = 0;
    pending_ = std::move(rest);
    spoolSize_ = pending_.size();
    spoolBase_ += size;
    if (pending_.empty()) spoolFault_.clear();
    FlushSpool();
    return file;
}

void PortEngine::HandleSpans() {
    for (const Span& span : framer_.TakeSpans()) {
        if (span.Kind == SpanKind::Leader || span.Kind == SpanKind::GoAhead) {
            std::string dropped;
            (void)TakeFront(span.Size(), "", dropped);
            if (span.Kind == SpanKind::GoAhead) {
                ++goAheads_;
                Notify();
            }
            // Leader alone, then the line quiet past the time-out: what was asked for came as
            // nothing (every character of it dropped).
            std::unique_lock lock(mutex_);
            if (span.End == SpanEnd::Quiet && claim_ && !claim_->done && claim_->dataCame &&
                claim_->request.Framing.TimeOutMs > 0 && framer_.PendingTag() == claim_->tag) {
                framer_.Tag(0);
                claim_->done = true;
                claim_->timedOut = true;
                claim_->stage = ClaimStatus::Stage::Done;
                lock.unlock();
                Notify();
            }
            continue;
        }
        std::unique_lock lock(mutex_);
        const bool claimed = claim_ && !claim_->done && span.Tag == claim_->tag;
        std::string name;
        if (span.Tag != 0) {
            if (claim_ && claim_->tag == span.Tag) name = claim_->request.Name;
            else if (const auto it = names_.find(span.Tag); it != names_.end()) name = it->second;
        }
        const std::string destination =
            claimed && span.Kind == SpanKind::Program ? claim_->request.WorkFile : NewUnitFile();
        lock.unlock();
        std::string error;
        const std::string file = TakeFront(span.Size(), destination, error);
        PortUnit unit;
        unit.span = span;
        unit.file = file;
        unit.port = port_;
        unit.framing = framer_.Settings();
        unit.name = name;
        if (span.End == SpanEnd::Lost) unit.cause = failure_;
        unit.error = error;
        unit.portErrors = unitErrors_;
        if (span.Last) unitErrors_ = TextCheck();
        if (claimed) {
            // What came of it counted whole, however it was read.
            std::int64_t pieces = 0;
            if (const auto bytes = ReadFileBytes(file)) {
                LineEndConverter counter;
                std::string out;
                for (const char c : *bytes) {
                    pieces += counter.Put(c, unit.framing.Dropped.find(c) != std::string::npos, out);
                    out.clear();
                }
                // What the control sent, its line ends counted once: the line end that the store
                // adds after an end mark the control ended no line with is none of it.
                pieces += counter.Flush(out);
            }
            lock.lock();
            claim_->count = std::max(claim_->count, pieces);
            claim_->units.push_back(unit);
            if (span.End == SpanEnd::TimeOut || span.End == SpanEnd::Quiet) claim_->timedOut = true;
            if (span.Last) {
                claim_->done = true;
                claim_->stage = ClaimStatus::Stage::Done;
            }
            lock.unlock();
            Notify();
        } else if (sink_) {
            sink_->Take(std::move(unit));
        } else if (!file.empty()) {
            RemoveFile(file);
        }
    }
    flowHeld_ = framer_.FlowHeld();
    busy_ = framer_.InProgram() || framer_.Continuing();
    collecting_ = framer_.UnitOpen() || framer_.Continuing();
    if (!collecting_) unitErrors_ = TextCheck();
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
        if (claim_) {
            transfer = true;
            if (!claim_->done) {
                claim_->done = true;
                claim_->lineFailure = cause;
                claim_->stage = ClaimStatus::Stage::Done;
            }
        }
    }
    if (sink_) sink_->LineFailed(port_, cause, transfer);
    Notify();
}

void PortEngine::ApplyMode() {
    if (!wanted_ || !line_.IsOpen() || inJob_) return;
    // Another rate or format would spoil a program coming in: that waits for its end.
    if (wanted_->lineSettings != applied_.lineSettings && (framer_.UnitOpen() || framer_.Continuing())) return;
    if (!SameOptions(*wanted_, applied_) && line_.Configure(*wanted_)) applied_ = *wanted_;
    wanted_.reset();
}

void PortEngine::SetMode(const SerialOptions& options, const FramerSettings& framing) {
    Post([this, options, framing] {
        modeOptions_ = options;
        modeFraming_ = framing;
        bool claimed = false;
        {
            std::lock_guard lock(mutex_);
            claimed = claim_.has_value();
        }
        if (inJob_ || claimed) return;
        wanted_ = Reading(options);
        framer_.SetSettings(framing);
        ApplyMode();
    });
}

void PortEngine::RestoreMode() {
    Call([this] {
        {
            std::lock_guard lock(mutex_);
            if (claim_) return;
        }
        wanted_ = Reading(modeOptions_);
        framer_.SetSettings(modeFraming_);
        ApplyMode();
    });
}

void PortEngine::Continue() {
    Post([this] { framer_.Continue(clock_.Now()); });
}

void PortEngine::UpdateClaim() {
    std::string start;
    {
        std::lock_guard lock(mutex_);
        if (!claim_ || claim_->done) return;
        // A unit open and not the claim's is a program that began before it.
        const bool busy = framer_.UnitOpen() || framer_.Continuing();
        if (framer_.OpenTag() == claim_->tag) {
            claim_->stage = ClaimStatus::Stage::Receiving;
        } else {
            claim_->stage = busy ? ClaimStatus::Stage::Behind : ClaimStatus::Stage::Waiting;
            if (!claim_->startSent && !busy) {
                // The control is asked for the program once it is sending none.
                claim_->startSent = true;
                start = claim_->request.StartCharacter;
            }
        }
    }
    if (!start.empty() && line_.IsOpen()) line_.Write(start);
    Notify();
}

std::uint64_t PortEngine::Claim(const ClaimRequest& request) {
    std::uint64_t tag = 0;
    Call([&] {
        tag = ++tags_;
        {
            std::lock_guard lock(mutex_);
            claim_.emplace();
            claim_->tag = tag;
            claim_->request = request;
        }
        // The name goes on disk with the data: a front end that dies keeps both together.
        (void)ReplaceFile(nameNote_, request.Name);
        Deliver();
        framer_.SetSettings(request.Framing);
        wanted_ = Reading(request.Options);
        ApplyMode();
        framer_.Tag(tag);
        UpdateClaim();
        if (!line_.IsOpen()) {
            std::lock_guard lock(mutex_);
            claim_->done = true;
            claim_->lineFailure = failure_.empty() ? "the port is not open" : failure_;
            claim_->stage = ClaimStatus::Stage::Done;
        }
    });
    return tag;
}

ClaimStatus PortEngine::Progress(std::uint64_t claim) {
    ClaimStatus status;
    std::lock_guard lock(mutex_);
    if (!claim_ || claim_->tag != claim) {
        status.stage = ClaimStatus::Stage::Done;
        status.Aborted = true;
        return status;
    }
    status.stage = claim_->stage;
    status.Count = claim_->count;
    status.Units = claim_->units;
    status.Aborted = claim_->aborted;
    status.TimedOut = claim_->timedOut;
    status.DataCame = claim_->dataCame;
    status.LineFailure = claim_->lineFailure;
    return status;
}

void PortEngine::AbortClaim(std::uint64_t claim) {
    Call([&] {
        {
            std::lock_guard lock(mutex_);
            if (!claim_ || claim_->tag != claim || claim_->done) return;
        }
        Deliver();
        if (framer_.OpenTag() == claim) {
            framer_.Cut(clock_.Now());
            HandleSpans();
        }
        framer_.Tag(0);
        {
            std::lock_guard lock(mutex_);
            if (!claim_->done) {
                claim_->done = true;
                claim_->aborted = claim_->units.empty();
                claim_->stage = ClaimStatus::Stage::Done;
            }
        }
        Notify();
    });
}


void PortEngine::EndClaim(std::uint64_t claim) {
    Call([&] {
        {
            std::lock_guard lock(mutex_);
            if (!claim_ || claim_->tag != claim) return;
            names_[claim] = claim_->request.Name;
            if (!claim_->done) framer_.Tag(0);
            claim_.reset();
        }
        if (FileExists(nameNote_)) RemoveFile(nameNote_);
        framer_.SetSettings(modeFraming_);
        wanted_ = Reading(modeOptions_);
        ApplyMode();
    });
}

void PortEngine::WaitForNews(int milliseconds) {
    std::unique_lock lock(mutex_);
    const std::uint64_t seen = newsCount_;
    news_.wait_for(lock, std::chrono::milliseconds(milliseconds), [&] { return newsCount_ != seen; });
}

void PortEngine::Sync() {
    Call([this] { Settle(); });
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
