// The rest of a transfer that did not end: what the control goes on sending after a time-out
// inside a program, a dialog's Abort, a lost line or a start that found a transfer cut, up to its
// own end mark, the next program or the quiet.
#include <algorithm>

#include "frontend/serial/framer.h"
#include "frontend/serial/framer_text.h"
#include "frontend/serial/transfer_header.h"

namespace tarnivex {

using namespace framer_text;

void Framer::EndRest(std::uint64_t finish, SpanEnd why) {
    // A rest that held nothing but leader is no data; the line end of the line its transfer was
    // cut inside is.
    Emit(RestHolds(finish) ? SpanKind::Rest : SpanKind::Leader, why, begin_, finish);
    ToIdle(finish);
}

void Framer::BeginRest(std::uint64_t unit, std::uint64_t tag) {
    mode_ = Mode::Rest;
    unit_ = unit;
    unitTag_ = tag;
    restData_.reset();
    restOwnEnd_.reset();
    restMidLine_ = midLine_;
}

void Framer::RestStep(char c, std::uint64_t at) {
    if (HeaderBeginsHere(c)) {
        // The next program's header, before anything of the rest or after a pause: leader on its
        // line before the code goes with it.
        const std::uint64_t from = restData_ ? PauseLineStart() : std::max(at - leaderRun_, begin_);
        EndRest(from, SpanEnd::Header);
        IdleStep(c, at);
        return;
    }
    if (!restData_ && IsGoAhead(c)) {
        EndRest(at, SpanEnd::GoAhead);
        TakeGoAhead(at);
        return;
    }
    if (mark_.Put(c)) {
        RestMark(at);
        return;
    }
    if (!restData_ && LineEnd(c) && restMidLine_ && !restOwnEnd_) restOwnEnd_ = at;
    if (!restData_ && !LineEnd(c) && !QuietCharacter(c) && !Dropped(c)) restData_ = at;
}

void Framer::RestMark(std::uint64_t at) {
    const std::string mark = settings_.EndMark;
    const std::uint64_t size = mark.size();
    const std::uint64_t markAt = std::max(at + 1 >= size ? at + 1 - size : 0, begin_);
    const bool data = restData_ && *restData_ < markAt;
    // A tape's mark before anything of the rest ends the transfer, or opens the next program's
    // tape: what follows it decides (Emit), so that neither loses its mark. Once some of the rest
    // has come, its mark is its own end, whatever follows.
    if (TapeMark(mark) && !data) {
        const bool ownEnd = restOwnEnd_ && *restOwnEnd_ < markAt;
        heldRest_ = HeldRest{begin_, markAt, at + 1, unit_, unitTag_, data, ownEnd, {}, false};
        ToIdle(markAt);
        for (std::uint64_t i = 0; i < size; ++i) IdleStep(mark[i], markAt + i);
        return;
    }
    // The transfer's end: the rest ends with the mark's line end, as a program does.
    AfterMark(at + 1, SpanKind::Rest);
}

void Framer::RestQuiet(time_point now) {
    const auto quiet = std::chrono::milliseconds(settings_.QuietMs());
    while (mode_ == Mode::Rest && !suspended_ && now - *last_ >= quiet) {
        const std::uint64_t unit = unit_;
        const std::uint64_t tag = unitTag_;
        const bool data = RestHolds(offset_);
        EndRest(offset_, SpanEnd::Quiet);
        if (!data) return;
        // The transfer stays open past another time-out: what comes within the quiet after it
        // is its next rest, never a program.
        BeginRest(unit, tag);
        last_ = *last_ + quiet;
    }
}

void Framer::TimeOutUnit(time_point timedOutAt) {
    const std::uint64_t unit = unit_;
    const std::uint64_t tag = unitTag_;
    const bool anything = tape_.HoldsAnything();
    EndUnit(offset_, SpanEnd::Quiet);
    if (!anything) return;
    // What the control sends after the time-out is the rest of this program, never a program of
    // its own; the quiet counts from the time-out.
    BeginRest(unit, tag);
    last_ = timedOutAt;
}

void Framer::Cut(time_point now) {
    // The rest is told by the quiet from the cut on.
    if (!last_ || *last_ < now) last_ = now;
    switch (mode_) {
        case Mode::Unit: {
            const std::uint64_t unit = unit_;
            const std::uint64_t tag = unitTag_;
            const bool anything = bad_ || tape_.HoldsAnything();
            EndUnit(offset_, SpanEnd::Cut);
            if (anything) BeginRest(unit, tag);
            break;
        }
        case Mode::Rest: break;
        case Mode::Idle:
        case Mode::AfterMark:
            Emit(PendingKind(), PendingEnd(SpanEnd::Cut), begin_, offset_);
            ToIdle(offset_);
            break;
    }
}

std::uint64_t Framer::Continue(time_point now) {
    if (mode_ == Mode::Unit || mode_ == Mode::Rest) return 0;
    if (!last_ || *last_ < now) last_ = now;
    Emit(PendingKind(), PendingEnd(SpanEnd::Cut), begin_, offset_);
    ToIdle(offset_);
    BeginRest(++units_, 0);
    return units_;
}

void Framer::Close(SpanEnd why) {
    const std::uint64_t unit = unit_;
    const std::uint64_t tag = unitTag_;
    bool goesOn = false;
    switch (mode_) {
        case Mode::Unit:
            goesOn = why == SpanEnd::Lost && !bad_ && tape_.HoldsAnything();
            EndUnit(offset_, why);
            break;
        case Mode::Rest:
            goesOn = why == SpanEnd::Lost;
            EndRest(offset_, why);
            break;
        case Mode::Idle:
        case Mode::AfterMark:
            Emit(PendingKind(), PendingEnd(why), begin_, offset_);
            ToIdle(offset_);
            break;
    }
    if (!goesOn) return;
    // The control goes on sending while the line is down; what is heard of it once the line is
    // back is this transfer's rest. Nothing can be heard meanwhile, so no quiet passes.
    BeginRest(unit, tag);
    suspended_ = true;
}

void Framer::LineBack(time_point now) {
    if (!suspended_) return;
    suspended_ = false;
    if (!last_ || *last_ < now) last_ = now;
}

}  // namespace tarnivex
