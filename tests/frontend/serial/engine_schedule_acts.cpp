// What the windows do as the schedule says: claims, sends, the disk's room, closes, changes and deaths.
#include "engine_schedule_run.h"

namespace tarnivex::engine_schedule {

void ScheduleRun::Do(const Action& a) {
    if (!fe_.Running()) {
        // Dead: the windows are gone; the disk's room is the disk's.
        if (a.act == Act::DiskRoom) {
            room_ = a.value;
            if (a.value >= 0) diskWasFull_ = true;
        }
        if (a.act == Act::StartSend) s_.sends[static_cast<std::size_t>(a.id) - 1].expectSent = false;
        if (a.act == Act::Restart || a.act == Act::Close) {
            if (a.act == Act::Restart) pendingChanges_.push_back(a);
            else CloseNow(a.drain);
        } else {
            Log(std::string(ActName(a.act)) + " not done: the front end is not running");
        }
        return;
    }
    if ((a.act == Act::Claim || a.act == Act::StartSend) && !TakeBack()) return;
    PortEngine& engine = fe_.Engine();
    switch (a.act) {
        case Act::Claim: DoClaim(a, engine); break;
        case Act::AbortClaim: {
            ClaimRun& c = claims_[static_cast<std::size_t>(a.id)];
            if (s_.claims[static_cast<std::size_t>(a.id) - 1].dialog) {
                c.abort = true;
                if (dialogView_ && dialogId_ == a.id) {
                    Log("abort dialog " + std::to_string(a.id));
                    dialogView_->abort = true;
                }
                break;
            }
            if (c.active) {
                Log("abort claim " + std::to_string(a.id));
                engine.AbortClaim(c.tag);
            }
            break;
        }
        case Act::EndClaimEarly: {
            ClaimRun& c = claims_[static_cast<std::size_t>(a.id)];
            if (c.active && !c.dialog) {
                c.dropped = true;
                Record(a.id, engine.Progress(c.tag));
                engine.EndClaim(c.tag);
                c.active = false;
            }
            break;
        }
        case Act::StartSend:
            // One transfer on a port at a time: the windows start no send while one runs.
            if (SendBusy()) {
                Log("send " + std::to_string(a.id) + " not started: the port is busy");
                s_.sends[static_cast<std::size_t>(a.id) - 1].expectSent = false;
                break;
            }
            // A port lost and not yet back is tried again for the send.
            if (!engine.IsOpen()) {
                Count("send started while the background's line is lost");
                s_.sends[static_cast<std::size_t>(a.id) - 1].expectSent = false;
            }
            pendingSend_ = a.id;
            break;
        case Act::AbortSend:
            sends_[static_cast<std::size_t>(a.id)].abort = true;
            if (session_ && sendId_ == a.id) SendAbort(*session_);
            break;
        case Act::DiskRoom:
            room_ = a.value;
            if (a.value >= 0) diskWasFull_ = true;
            Log("disk room " + std::to_string(a.value));
            engine.SetDiskRoom(a.value);
            break;
        case Act::Close: CloseNow(a.drain); break;
        case Act::Linger:
            // The windows give the port back once their transfer is over: never under a job.
            if (SendBusy()) {
                lingerLater_ = a.drain ? 2 : 1;
            } else if (lingerMs_ < 0) {
                lingerMs_ = static_cast<std::int64_t>(clock_.Ms());
                Count(engine.Busy() || engine.Collecting() ? "close when idle while data came" : "close when idle");
                if (engine.IsOpen()) Count("close when idle: the port lingers");
                Log("close when idle");
                engine.CloseWhenIdle(a.drain);
            }
            break;
        case Act::Restart: break;  // running already
        case Act::KillInDialog:
        case Act::AbortInDialog:
        case Act::CloseInDialog:
            // Done once the dialog's program is coming in (InDialog).
            inDialog_ = a;
            break;
        case Act::Kill:
        case Act::SelectMachine:
        case Act::SaveSettings:
            // A menu's command runs between the window's turns, never with a dialog open or a
            // send running, nor on a port that is being given back.
            if (SendBusy() || lingerMs_ >= 0 || std::any_of(claims_.begin(), claims_.end(), [](const ClaimRun& c) { return c.active; })) {
                Log(std::string(ActName(a.act)) + " not now: the windows are busy");
                break;
            }
            pendingChanges_.push_back(a);
            break;
        case Act::SetMode: {
            SerialOptions mode = options_;
            mode.lineSettings = std::to_string(a.value) + ",E,7,2";
            Log("set mode " + mode.lineSettings);
            engine.SetMode(mode, framing_);
            break;
        }
    }
}

// A claim of the windows, or the receive dialog opened: modal, one at a time.
void ScheduleRun::DoClaim(const Action& a, PortEngine& engine) {
    if (s_.claims[static_cast<std::size_t>(a.id) - 1].dialog) {
        // The dialog is modal: none opens while a transfer runs. A port whose line is
        // lost and not yet back the dialog opens itself, on a handle of its own.
        if (SendBusy()) {
            Log("dialog " + std::to_string(a.id) + " not opened: a transfer runs");
            s_.claims[static_cast<std::size_t>(a.id) - 1].predicted = false;
            if (s_.claims[static_cast<std::size_t>(a.id) - 1].takes >= 0)
                s_.expects[static_cast<std::size_t>(s_.claims[static_cast<std::size_t>(a.id) - 1].takes)].claim = 0;
            return;
        }
        for (std::size_t i = 1; i < claims_.size(); ++i)
            if (claims_[i].active) {
                claims_[i].dropped = true;
                Record(static_cast<int>(i), engine.Progress(claims_[i].tag));
                engine.EndClaim(claims_[i].tag);
                claims_[i].active = false;
            }
        if (!engine.IsOpen()) {
            Count("dialog opened while the background's line is lost");
            if (s_.claims[static_cast<std::size_t>(a.id) - 1].takes >= 0)
                s_.expects[static_cast<std::size_t>(s_.claims[static_cast<std::size_t>(a.id) - 1].takes)].claim = 0;
        }
        pendingDialog_ = a.id;
        return;
    }
    if (dialogId_ != 0 || pendingDialog_ != 0) {
        // The receive dialog is modal: nothing else asks for the port while it runs.
        Log("claim " + std::to_string(a.id) + " not made: the receive dialog is open");
        if (s_.claims[static_cast<std::size_t>(a.id) - 1].takes >= 0)
            s_.expects[static_cast<std::size_t>(s_.claims[static_cast<std::size_t>(a.id) - 1].takes)].claim = 0;
        return;
    }
    for (std::size_t i = 1; i < claims_.size(); ++i)
        if (claims_[i].active) {
            // A claim still open: the windows end it before the next asks.
            claims_[i].dropped = true;
            Record(static_cast<int>(i), engine.Progress(claims_[i].tag));
            engine.EndClaim(claims_[i].tag);
            claims_[i].active = false;
        }
    ClaimRun& c = claims_[static_cast<std::size_t>(a.id)];
    ClaimRequest request;
    request.Name = "Claim " + std::to_string(a.id);
    request.WorkFile = dir_ / ("claim " + std::to_string(a.id) + ".nc");
    request.Framing = framing_;
    if (s_.claims[static_cast<std::size_t>(a.id) - 1].timeOutMs >= 0)
        request.Framing.TimeOutMs = s_.claims[static_cast<std::size_t>(a.id) - 1].timeOutMs;
    request.Options = options_;
    c.workFile = request.WorkFile;
    c.tag = engine.Claim(request);
    c.active = true;
    // The dialog tells whether a program of another is coming in first.
    const ClaimPlan& plan = s_.claims[static_cast<std::size_t>(a.id) - 1];
    if (plan.takes >= 0 && s_.expects[static_cast<std::size_t>(plan.takes)].claim == a.id) {
        const ClaimStatus::Stage want = plan.midProgram ? ClaimStatus::Stage::Behind : ClaimStatus::Stage::Waiting;
        if (engine.Progress(c.tag).stage != want)
            Fail("claim " + std::to_string(a.id) + (plan.midProgram ? " made while a program came in is not behind it" : " made on a quiet line is not waiting"));
        Count(plan.midProgram ? "claim behind a program coming in" : "claim waiting on a quiet line");
    }
    c.readAtClaim = line_.ReadBytes().size();
    Log("claim " + std::to_string(a.id) + " tag " + std::to_string(c.tag) + " read " + std::to_string(c.readAtClaim));
}

void ScheduleRun::Change(const Action& a) {
    if (a.act == Act::Kill) {
        if (!fe_.Running()) return;
        Kill();
        return;
    }
    if (a.act == Act::Restart) {
        if (fe_.Running()) return;
        Log("restart");
        fe_.Start(machine_);
        Watch();
        if (room_ >= 0) fe_.Engine().SetDiskRoom(room_);
        base_ = fe_.BackgroundPort().ReadCount();
        suites_.push_back(fe_.suite);
        restarts_.push_back(suites_.size() - 1);
        return;
    }
    if (!fe_.Running()) return;
    const int opens = line_.Opens();
    const bool running = fe_.Engine().Running();
    const std::size_t handedBefore = handed_.size();
    if (a.act == Act::SelectMachine) {
        Log("select machine " + std::to_string(a.value));
        Count("select machine");
        if (fe_.Engine().Busy() || fe_.Engine().Collecting()) Count("select machine while data came");
        machine_ = static_cast<int>(a.value);
        fe_.SelectMachine(machine_);
    } else {
        std::vector<std::string> cms = cms_;
        cms[2] = std::to_string(a.value);
        Log("save settings at " + std::to_string(a.value));
        Count("settings saved");
        if (fe_.Engine().Busy() || fe_.Engine().Collecting()) Count("settings saved while data came");
        fe_.SaveBackgroundSettings(cms);
    }
    // The same port stays open whatever machine or settings: nothing coming in is cut.
    if (running && line_.Opens() != opens) Fail(std::string(ActName(a.act)) + " opened the port again");
    for (std::size_t k = handedBefore; k < handed_.size(); ++k)
        if (handed_[k].unit.span.End == SpanEnd::Closed) Fail(std::string(ActName(a.act)) + " cut what was coming in");
    // The port opened again (it was down): its stream begins afresh.
    if (line_.Opens() != opens) base_ = fe_.BackgroundPort().ReadCount();
    // What was coming in then is filed under the suite it began under.
    if (line_.Opens() == opens && fe_.Engine().Collecting() && !comingFrom_) comingFrom_ = suites_.size() - 1;
    suites_.push_back(fe_.suite);
}

void ScheduleRun::Die(const std::string& typed) {
    for (std::size_t i = 0; i < line_.Script().size(); ++i)
        if (line_.Script()[i].fate == Fate::Waiting) diedUnread_.insert(i);
    // (A send's go-ahead and what it read while it ran belong to no transfer.)
    std::uint64_t from = std::max<std::uint64_t>(fe_.BackgroundPort().DeviceIndex(base_), sendEndRead_);
    for (const Handed& h : handed_)
        if (h.epoch == epoch_) from = std::max(from, h.unit.span.Finish);
    // (What a Westinghouse job read was its own.)
    for (const auto& r : jobReads_) from = std::max<std::uint64_t>(from, r.second);
    const std::uint64_t to = line_.ReadBytes().size();
    // What the framer had already taken out of the spool's front as leader (line ends, the
    // lone "%"s after a program) is no part of the transfer it was in.
    const std::string spoolFile = fe_.SparePort().Mine() ? fe_.Background().SpoolFor(1) : fe_.tree.ProgramDirectory() + kReceiveTempFile;
    if (const auto spool = ReadFileBytes(spoolFile);
        spool && room_ < 0 && spool->size() < to - from && line_.ReadBytes().compare(to - spool->size(), spool->size(), *spool) == 0) {
        const std::string before = line_.ReadBytes().substr(from, to - spool->size() - from);
        if (std::all_of(before.begin(), before.end(), [](char c) { return IsLeaderByte(c) || c == '%'; }))
            from = to - spool->size();
    }
    Log("kill: read [" + std::to_string(from) + "," + std::to_string(to) + ") in no unit");
    // On a full disk what it read may die with it.
    if (room_ >= 0)
        for (std::uint64_t i = from; i < to; ++i) lostAtDeath_.insert(line_.ReadOrigin()[i]);
    // The transfer the port was in: a dialog's whose part it took, else the background's.
    PortEngine& engine = fe_.SparePort().Mine() && spareEngine_ ? *spareEngine_ : fe_.Engine();
    const bool continuing = engine.Continuing();
    std::string restOf = typed;
    for (const Handed& h : handed_) {
        if (h.epoch != epoch_ || !typed.empty()) continue;
        if (h.claim != 0 && h.unit.span.Kind != SpanKind::Program) restOf = h.unit.name;
        else if (h.unit.span.Kind != SpanKind::Rest) restOf.clear();
    }
    fe_.Kill();
    if (to > from || continuing) {
        Handed h;
        h.continuing = continuing;
        h.restOf = continuing ? restOf : std::string();
        h.died = true;
        h.unit.span.Begin = from;
        h.unit.span.Finish = to;
        h.unit.span.Kind = SpanKind::Incomplete;
        h.unit.span.End = SpanEnd::Closed;
        h.unit.name = typed;
        h.content = line_.ReadBytes().substr(from, to - from);
        h.roomUnlimited = room_ < 0;
        h.epoch = epoch_;
        h.suite = suites_.size() - 1;
        h.ms = static_cast<std::int64_t>(clock_.Ms());
        handed_.push_back(std::move(h));
    }
    ++epoch_;
    comingFrom_.reset();
}

}  // namespace tarnivex::engine_schedule
