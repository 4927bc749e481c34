// A schedule's run: the front end turned step by step, and what the engine hands on looked at.
#include "engine_schedule_run.h"

#include "engine_schedule_planner.h"

namespace tarnivex::engine_schedule {

ScheduleRun::ScheduleRun(std::uint64_t seed)
    : seed_(seed), fe_(BackgroundCms(1000)), clock_(fe_.clock), line_(fe_.line) {
    Planner(seed, line_, s_).Plan();
    cms_ = BackgroundCms(s_.timeOutMs);
    claims_.resize(s_.claims.size() + 1);
    sends_.resize(s_.sends.size() + 1);
    framing_.EndMark = "%";
    framing_.Dropped = "\x7f";
    framing_.SevenBit = true;
    framing_.TimeOutMs = s_.timeOutMs;
    options_.lineSettings = kLine;
    options_.handshake = 0;
    sendUi_.AllowUnexpected();
    dialogUi_.AllowUnexpected();
}

void ScheduleRun::Go() {
    fe_.SaveBackgroundSettings(cms_);
    fe_.act = [this] { Hook(); };
    fe_.Start();
    suites_.push_back(fe_.suite);
    Watch();
    startFiles_ = fe_.JobFiles("");
    std::error_code ec;
    for (const auto& entry : std::filesystem::directory_iterator(fe_.tree.ProgramDirectory(), ec))
        startProgramFiles_.insert(entry.path().filename().string());
    if (!fe_.Engine().IsOpen()) {
        std::string told;
        for (const std::string& m : fe_.messages) told += " " + m;
        Fail("the background receive does not listen on the simulated line:" + told);
        return;
    }
    std::mt19937 steps(static_cast<std::uint32_t>(seed_ * 7919 + 1));
    const auto end = clock_.At(s_.endMs);
    for (int n = 0;; ++n) {
        if (closed_) break;
        if (lingerMs_ >= 0 && fe_.Running() && !fe_.Engine().IsOpen()) {
            CloseNow(false);  // the front end ends once its port has closed
            break;
        }
        // A lingering port closes once the line has been quiet for the quiet time (a control
        // that goes on sending keeps it open).
        if (line_.ReadBytes().size() != readSeen_) {
            readSeen_ = line_.ReadBytes().size();
            lastReadMs_ = clock_.Ms();
        }
        // (A dialog's framing may have a quiet of its own: at most twice the port's, or 2 s.)
        const int quiet = s_.chaos ? std::max(2 * s_.timeOutMs, 2000) : s_.timeOutMs;
        if (lingerMs_ >= 0 && clock_.Ms() > std::max(static_cast<double>(lingerMs_), lastReadMs_) + quiet + kMargin) {
            Fail("the port lingered open " + std::to_string(clock_.Ms() - static_cast<double>(lingerMs_)) +
                 " ms, the line quiet for " + std::to_string(clock_.Ms() - lastReadMs_) + " ms");
            CloseNow(false);
            break;
        }
        if (clock_.Now() >= end) {
            CloseNow(false);
            break;
        }
        if (n > 400000) {
            Fail("the engine never got to the end of the schedule (at " + std::to_string(clock_.Ms()) + " ms)");
            CloseNow(false);
            break;
        }
        // Turns of any length the port's thread may take: none, up to the next deadline or
        // activity, or a few milliseconds.
        std::uniform_int_distribution<int> step(-2, kMaxStepMs);
        const int ms = step(steps);
        fe_.Turn(ms == -2 ? kUntilActivity : ms);
        if (closed_ && fe_.Running() && fe_.Engine().Running()) Fail("the engine runs on after Close");
        // The windows start a send between their turns: the send dialog's own code.
        if (pendingSend_ != 0 && !closed_) {
            const int id = pendingSend_;
            pendingSend_ = 0;
            RunSend(id);
        }
        if (pendingDialog_ != 0 && !closed_) {
            const int id = pendingDialog_;
            pendingDialog_ = 0;
            RunDialog(id);
        }
        while (!pendingChanges_.empty() && !closed_) {
            const Action change = pendingChanges_.front();
            pendingChanges_.erase(pendingChanges_.begin());
            Change(change);
        }
    }
    // Dead at the end: the front end's next start files what it left.
    if (!fe_.Running()) Change({0, Act::Restart, 0, 0, false});
    if (!fe_.Engine().JobDone()) Fail("a job posted before the close is never done");
    if (closed_ && turnsAfterClose_ > 0) Count("turns after a close inside a turn");
    if (closed_ && turnsAfterClose_ > 3) Fail("the port's thread turned " + std::to_string(turnsAfterClose_) + " times after Close");
    PollClaim(true);
    // The front end ends: what came is filed and told before it goes.
    fe_.Exit();
    Check();
}

std::uint64_t ScheduleRun::Digest() const {
    std::uint64_t h = 1469598103934665603ULL;
    for (const char c : log_) {
        h ^= static_cast<unsigned char>(c);
        h *= 1099511628211ULL;
    }
    return h;
}

void ScheduleRun::Watch() {
    BackgroundReceive::HandOverObserver o;
    o.Taken = [this](const PortUnit& unit) { Hand(unit, 0, true, fe_.HandingSpare()); };
    o.LineFailed = [this](int, const std::string& cause, bool transfer) {
        lineFailed_.push_back(cause);
        Count(transfer ? "line lost under a transfer" : "line lost");
        Log("line failed: " + cause + (transfer ? " (transfer)" : ""));
    };
    fe_.Background().SetHandOverObserver(std::move(o));
    // A dialog's own port: its stream begins with what its handle reads from now on, and
    // the dialog's claim is looked at as it ends there.
    fe_.ownEngine = [this](PortEngine& engine, bool open) {
        if (!open) {
            if (spareEngine_ == &engine) spareEngine_ = nullptr;
            return;
        }
        spareEngine_ = &engine;
        spareBase_ = fe_.SparePort().ReadCount();
        Log("own port opened");
        Count("a dialog's own port opened");
        // (Kept open after a dialog, it may be the next one's too.)
        engine.SetClaimEndObserver([this](std::uint64_t tag, const ClaimStatus& st) {
            const int id = dialogId_;
            if (id == 0 || claims_[static_cast<std::size_t>(id)].recorded) return;
            claims_[static_cast<std::size_t>(id)].tag = tag;
            Record(id, st, true);
        });
    };
}

void ScheduleRun::Hand(PortUnit unit, int claim, bool remove, bool spare) {
    Handed h;
    h.claim = claim;
    h.roomUnlimited = room_ < 0;
    h.afterFullDisk = diskWasFull_;
    h.ms = static_cast<std::int64_t>(clock_.Ms());
    h.suite = suites_.empty() ? 0 : suites_.size() - 1;
    if (claim == 0 && !spare && comingFrom_) {
        h.began = comingFrom_;
        if (unit.span.Last) comingFrom_.reset();
    }
    h.epoch = epoch_;
    h.spare = spare;
    h.base = spare ? spareBase_ : base_;
    if (!unit.file.empty()) {
        const auto bytes = ReadFileBytes(unit.file);
        h.fileThere = bytes.has_value();
        if (bytes) h.content = *bytes;
        // A claim's units are the dialog's, which this run plays; the others the filer's.
        if (claim != 0 && remove) (void)RemoveFile(unit.file);
    }
    std::string error = unit.error;
    for (const std::string& root : {dir_.Path(), fe_.dir.Path()})
        for (std::size_t at; (at = error.find(root)) != std::string::npos;) error.erase(at, root.size());
    Log(std::string(claim ? "claim " + std::to_string(claim) : "sink") + " " + KindName(unit.span.Kind) + "/" +
        EndName(unit.span.End) + " [" + std::to_string(unit.span.Begin) + "," + std::to_string(unit.span.Finish) +
        ") of its port's tag " + std::to_string(unit.span.Tag) + " name '" + unit.name + "' file '" + Local(unit.file) +
        "' error '" + error + "' cause '" + unit.cause + "' " + Visible(h.content));
    h.unit = std::move(unit);
    // Where it lies among the line's bytes is known once a Westinghouse job running now is over.
    h.unmapped = true;
    handed_.push_back(std::move(h));
    if (!conversation_) MapHanded();
}

void ScheduleRun::MapHanded() {
    std::map<std::pair<bool, std::uint64_t>, std::vector<std::size_t>> streams;
    for (Handed& h : handed_) {
        if (!h.unmapped) continue;
        h.unmapped = false;
        auto stream = streams.find({h.spare, h.base});
        if (stream == streams.end()) stream = streams.emplace(std::pair{h.spare, h.base}, FramedReads(h.spare, h.base)).first;
        const std::vector<std::size_t>& framed = stream->second;
        const std::size_t next = line_.ReadBytes().size();
        Span& span = h.unit.span;
        std::uint64_t size = span.Size();
        std::uint64_t skipped = 0;
        std::uint64_t begin = Framed(framed, span.Begin, next);
        for (std::uint64_t k = 1; k < size; ++k) {
            const std::uint64_t at = Framed(framed, span.Begin + k, next);
            if (at == begin + k - skipped) continue;
            const std::string before = line_.ReadBytes().substr(begin, k - skipped);
            if (!std::all_of(before.begin(), before.end(), IsLeaderByte))
                Fail("a unit of " + std::to_string(size) + " bytes from " + std::to_string(begin) + " joins what came before a job on the port and after it");
            skipped = k;
            begin = at;
        }
        size -= skipped;
        span.Begin = begin;
        span.Finish = begin + size;
        h.leaderBefore = h.unit.file.empty() ? 0 : skipped;
    }
}

void ScheduleRun::CloseNow(bool /*drain*/) {
    if (closed_) return;
    if (!fe_.Running()) {
        closed_ = true;
        Log("close (the front end is not running)");
        return;
    }
    PortEngine& engine = fe_.Engine();
    if (engine.Busy() || engine.Collecting()) Count("close while data came");
    if (lingerMs_ >= 0 && engine.IsOpen()) Count("close while the port lingers");
    for (std::size_t i = 1; i < sends_.size(); ++i)
        if (sends_[i].running) {
            sends_[i].runningAtClose = true;
            Count(sends_[i].writing ? "close while a send writes" : "close while a send waits for its go-ahead");
        }
    for (std::size_t i = 1; i < claims_.size(); ++i) {
        PortEngine& its = claims_[i].dialog && fe_.Owner().Taken() ? *fe_.Owner().Engine() : engine;
        if (claims_[i].active && its.Progress(claims_[i].dialog ? its.OpenClaim() : claims_[i].tag).stage != ClaimStatus::Stage::Done)
            claims_[i].waitingAtClose = true;
    }
    closed_ = true;
    Log("close");
    // As File > Exit: a dialog's own port is closed under it, then the background's.
    fe_.Owner().CloseForEnd();
    fe_.Background().CloseBackgroundReceive();
}

void ScheduleRun::PollClaim(bool final) {
    for (std::size_t i = 1; i < claims_.size(); ++i) {
        ClaimRun& c = claims_[i];
        if (!c.active || c.dialog) continue;
        const ClaimStatus st = fe_.Engine().Progress(c.tag);
        if (st.stage != ClaimStatus::Stage::Done && !final) continue;
        Record(static_cast<int>(i), st);
        if (!closed_) fe_.Engine().EndClaim(c.tag);
        c.active = false;
    }
}

void ScheduleRun::Record(int id, const ClaimStatus& st, bool spare) {
    ClaimRun& c = claims_[static_cast<std::size_t>(id)];
    c.status = st;
    c.recorded = true;
    Log("claim " + std::to_string(id) + " done: units " + std::to_string(st.Units.size()) + " aborted " +
        std::to_string(st.Aborted) + " timed out " + std::to_string(st.TimedOut) + " failure '" + st.LineFailure + "'");
    for (const PortUnit& u : st.Units) Hand(u, id, !c.dialog, spare);
}

void ScheduleRun::Hook() {
    // The schedule is over: the operator gives up on a dialog still waiting.
    if (dialogView_ && (closed_ || clock_.Now() >= clock_.At(s_.endMs)) && !dialogView_->abort) {
        Log("dialog " + std::to_string(dialogId_) + " given up");
        dialogView_->abort = true;
    }
    if (closed_) {
        // (A send closed under ends at its next look; its passes of events are no turns.)
        if (!session_) ++turnsAfterClose_;
        return;
    }
    SeeSend();
    // When the background's port came back open (after a loss, a change, a start).
    if (fe_.Running()) {
        const bool open = fe_.Engine().IsOpen();
        if (open && !wasOpen_) backAt_.push_back(clock_.Ms());
        wasOpen_ = open;
    }
    // The control plays its side of a Westinghouse job once the job has the port.
    if (conversation_ && !conversation_->Started() && fe_.Owner().Taken()) {
        Log("the control begins");
        jobDeviceStart_ = line_.ReadBytes().size();
        conversation_->Start();
    }
    PollClaim(false);
    InDialog();
    if (closed_) return;
    if (lingerLater_ != 0 && !SendBusy()) {
        Do({0, Act::Linger, 0, 0, lingerLater_ == 2});
        lingerLater_ = 0;
    }
    while (next_ < s_.actions.size() && clock_.Now() >= clock_.At(s_.actions[next_].ms)) {
        const Action a = s_.actions[next_++];
        Do(a);
        if (closed_) return;
    }
}

void ScheduleRun::InDialog() {
    if (!inDialog_) return;
    const Action a = *inDialog_;
    const ClaimRun& c = claims_[static_cast<std::size_t>(a.id)];
    if (dialogId_ != a.id) {
        if (c.dialog && !c.active) {
            Log(std::string(ActName(a.act)) + " " + std::to_string(a.id) + " not done: the dialog is over");
            inDialog_.reset();
        }
        return;
    }
    PortEngine* engine = fe_.Owner().Engine();
    if (!engine) return;
    const ClaimStatus st = engine->Progress(engine->OpenClaim());
    if (st.stage == ClaimStatus::Stage::Done) {
        Log(std::string(ActName(a.act)) + " " + std::to_string(a.id) + " not done: its program has come");
        inDialog_.reset();
        return;
    }
    if (st.stage != ClaimStatus::Stage::Receiving || !st.Units.empty()) return;
    inDialog_.reset();
    Log(std::string(ActName(a.act)) + " " + std::to_string(a.id));
    switch (a.act) {
        case Act::KillInDialog:
            Count("dialog killed while its program came in");
            fe_.DieNow();
            break;
        case Act::AbortInDialog:
            Count("dialog aborted while its program came in");
            dialogView_->abort = true;
            break;
        default:
            Count("front end closed while a dialog's program came in");
            CloseNow(false);
            break;
    }
}

bool ScheduleRun::TakeBack() {
    if (lingerMs_ < 0) return true;
    if (!fe_.Engine().KeepOpen()) return false;
    lingerMs_ = -1;
    Log("kept open");
    Count("a lingering port taken back");
    return true;
}

std::vector<std::size_t> ScheduleRun::FramedReads(bool spare, std::uint64_t base) const {
    const test::SimPort& port = spare ? fe_.SparePort() : fe_.BackgroundPort();
    std::vector<std::size_t> framed;
    for (std::size_t nth = base; nth < port.ReadCount(); ++nth) {
        const std::size_t device = port.DeviceIndex(nth);
        if (std::none_of(jobReads_.begin(), jobReads_.end(), [&](const auto& r) { return device >= r.first && device < r.second; }))
            framed.push_back(device);
    }
    return framed;
}

const Schedule::Whole* ScheduleRun::PlannedWhole(const Span& span) const {
    const std::string& stream = line_.ReadBytes();
    if (span.Finish > stream.size() || span.Finish <= span.Begin) return nullptr;
    std::uint64_t at = span.Begin;
    while (at < span.Finish && IsLeaderByte(stream[at])) ++at;
    if (at == span.Finish) return nullptr;
    const std::size_t first = line_.ReadOrigin()[at];
    const std::size_t last = line_.ReadOrigin()[span.Finish - 1];
    for (const Schedule::Whole& w : s_.programs)
        if (w.first == first && w.last == last) return &w;
    return nullptr;
}

}  // namespace tarnivex::engine_schedule
