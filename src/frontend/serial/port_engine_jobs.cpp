// A transfer's protocol run as a job on the port's thread: the line as the job sees it, and the
// job's turns.
#include "frontend/serial/port_engine.h"

#include <algorithm>

namespace tarnivex {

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

void PortEngine::RunLeftJob() {
    if (inJob_) return;
    // A job posted that the port's thread never took up runs here, on the line closed under it:
    // it ends failed, and the window waiting for it learns why.
    thread_.Serve();
    if (job_) RunJob();
}

void PortEngine::JobTurn(int milliseconds) {
    if (!rawJob_) {
        Turn(milliseconds);
        return;
    }
    thread_.Serve();
    if (!line_.IsOpen()) {
        Idle(milliseconds < 0 ? 10 : std::min(milliseconds, 10));
        return;
    }
    // The raw job reads the line itself; a failure is its to see.
    line_.Pump(milliseconds);
    thread_.DrainWake();
    thread_.Serve();
}

void PortEngine::RunJob() {
    Job job = std::move(job_);
    job_ = nullptr;
    inJob_ = true;
    rawJob_ = jobRaw_;
    goAheads_ = 0;
    jobHandler_ = nullptr;
    if (rawJob_) {
        LeaveLineToJob();
        line_.SetEventHandler(nullptr);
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
    thread_.Notify();
}

void PortEngine::Run(Job job, bool raw) {
    jobRunning_ = true;
    if (!thread_.Running()) {
        // Closed already: the job runs here and finds its line failed.
        job_ = std::move(job);
        jobRaw_ = raw;
        RunLeftJob();
        return;
    }
    thread_.Post([this, job = std::move(job), raw]() mutable {
        job_ = std::move(job);
        jobRaw_ = raw;
    });
}

void PortEngine::HoldForRawJob() {
    thread_.Call([this] { LeaveLineToJob(); }, "to leave the line to the transfer");
}

void PortEngine::LeaveLineToJob() {
    // What came before is framed and ends here, as a close ends it: kept aside as what it is.
    // What the control sends after the job's conversation is no part of it, nor the rest of a
    // transfer cut before.
    Deliver();
    framer_.Tick(clock_.Now());
    framer_.Close(SpanEnd::Closed);
    HandleSpans();
    holdReading_ = true;
}

void PortEngine::SetGoAhead(GoAheadRule rule) {
    goAheads_ = 0;
    framer_.SetGoAhead(rule);
}

void PortEngine::JobWait(int milliseconds) {
    JobTurn(std::clamp(milliseconds, 0, 10));
    thread_.Serve();
}

}  // namespace tarnivex
