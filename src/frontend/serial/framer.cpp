#include "frontend/serial/framer.h"

#include <algorithm>
#include <array>
#include <string_view>

#include "common/files/text_tools.h"
#include "frontend/serial/transfer_header.h"

namespace tarnivex {

namespace {

// The line ends that close the line of an end mark, as the store reads them.
constexpr std::array<std::string_view, 3> kLineEnds = {"\r\n", "\r\r\n", "\n\r"};

bool PrefixOfALineEnd(const std::string& s) {
    return std::any_of(kLineEnds.begin(), kLineEnds.end(), [&s](std::string_view e) { return e.substr(0, s.size()) == s; });
}

bool IsALineEnd(const std::string& s) {
    return std::any_of(kLineEnds.begin(), kLineEnds.end(), [&s](std::string_view e) { return e == s; });
}

constexpr char kXon = '\x11';
constexpr char kXoff = '\x13';

// Characters that neither begin nor end a line's text: blanks and tape control bytes.
bool QuietCharacter(char c) { return c == ' ' || c == '\t' || IsTapeControl(c); }

TapeStart NewTape(const FramerSettings& s) {
    TapeStart tape(s.EndMark, s.Dropped);
    tape.RefuseNoise(s.Named, s.SevenBit);
    return tape;
}

}  // namespace

FramerSettings FramingOf(const CommsSettings& settings) {
    FramerSettings f;
    f.EndMark = settings.EndOfProgram;
    f.Dropped = settings.DropOnReceive;
    f.Named = NamedCodes(settings);
    f.SevenBit = SevenBitLine(settings.LineSettings);
    f.TimeOutMs = settings.TimeOutMs;
    return f;
}

Framer::Framer(FramerSettings settings)
    : settings_(std::move(settings)), tape_(NewTape(settings_)), mark_(settings_.EndMark) {}

void Framer::SetSettings(FramerSettings settings) {
    if (mode_ == Mode::Idle) {
        // A tape its mark opened stays opened while the mark means the same: the program that
        // follows is still the one that mark began.
        const bool keepTape = tape_.Opened() && settings.EndMark == settings_.EndMark && settings.Dropped == settings_.Dropped;
        settings_ = std::move(settings);
        next_.reset();
        if (!keepTape) ResetSegment();
    } else {
        next_ = std::move(settings);
    }
}

void Framer::ResetSegment() {
    tape_ = NewTape(settings_);
    mark_ = EndMarkMatcher(settings_.EndMark);
    bad_ = false;
    damaged_ = false;
    candidate_.reset();
    unit_ = 0;
    unitTag_ = 0;
    swallowed_.clear();
    freshRest_ = false;
    freshMark_ = 0;
    probing_ = false;
}

void Framer::ToIdle(std::uint64_t at) {
    mode_ = Mode::Idle;
    begin_ = at;
    if (next_) {
        settings_ = std::move(*next_);
        next_.reset();
    }
    ResetSegment();
}

void Framer::OpenUnitHere() {
    mode_ = Mode::Unit;
    unit_ = ++units_;
    unitTag_ = pendingTag_;
    pendingTag_ = 0;
}

void Framer::Emit(SpanKind kind, SpanEnd why, std::uint64_t begin, std::uint64_t finish, bool last) {
    if (finish <= begin && (kind == SpanKind::Leader || kind == SpanKind::Rest)) return;
    Span span;
    span.Kind = kind;
    span.End = why;
    span.Begin = begin;
    span.Finish = finish;
    const bool ofUnit = kind != SpanKind::Leader && kind != SpanKind::GoAhead;
    span.Unit = ofUnit ? unit_ : 0;
    span.Tag = ofUnit ? unitTag_ : 0;
    span.Last = last;
    spans_.push_back(span);
}

void Framer::EndUnit(std::uint64_t finish, SpanEnd why) {
    const bool anything = bad_ || tape_.HoldsAnything();
    if (!anything && unitTag_ != 0) {
        // Nothing came that the tag could take: it waits for the next unit.
        pendingTag_ = unitTag_;
        unitTag_ = 0;
    }
    Emit(bad_ ? SpanKind::Noise : anything ? SpanKind::Incomplete : SpanKind::Leader, why, begin_, finish);
    ToIdle(finish);
}

bool Framer::InProgram() const {
    return mode_ == Mode::Unit && !bad_ && (tape_.HeaderSeen() || tape_.Opened() || tape_.BlockEnded());
}

void Framer::SetGoAhead(GoAheadRule rule) {
    if (rule.Kind != GoAheadKind::None) {
        // The watch runs from the wait's start until the next wait: DC1 and DC3 that come
        // before the send has set its line to XON/XOFF are the framer's to see.
        flowWatch_ = rule.XonXoff;
        held_ = false;
    }
    rule_ = rule;
}

bool Framer::IsGoAhead(char c) const {
    // Under XON/XOFF a DC3 is the control stopping the send, never its start.
    if (rule_.XonXoff && c == kXoff) return false;
    switch (rule_.Kind) {
        case GoAheadKind::None: return false;
        case GoAheadKind::Character: return c == rule_.Character;
        case GoAheadKind::AnyControl: {
            const auto code = static_cast<unsigned char>(c);
            if (code >= 32 && code != 127) return false;
            if (c == '\r' || c == '\n' || c == '\t' || c == '\0' || IsHeaderCode(c) || Dropped(c)) return false;
            return settings_.EndMark.find(c) == std::string::npos;
        }
    }
    return false;
}

void Framer::TakeGoAhead(std::uint64_t at) {
    if (mode_ == Mode::Unit) EndUnit(at, SpanEnd::GoAhead);
    else Emit(SpanKind::Leader, SpanEnd::GoAhead, begin_, at);
    Emit(SpanKind::GoAhead, SpanEnd::GoAhead, at, at + 1);
    rule_ = {};
    ToIdle(at + 1);
}

void Framer::Put(std::string_view bytes, time_point time, bool damaged) {
    Tick(time);
    const bool paused = last_ && time - *last_ >= std::chrono::milliseconds(kBrokenLinePauseMs);
    last_ = time;
    if (paused && mode_ == Mode::Unit && !bad_ && midLine_ && !bytes.empty()) {
        probing_ = true;
        breakFrom_ = offset_;
        breakMatched_ = 0;
    }
    if (damaged) LineErrors();
    damagedChunk_ = damaged;
    for (const char c : bytes) Step(c);
    damagedChunk_ = false;
}

void Framer::Step(char c) {
    const std::uint64_t at = offset_++;
    if (flowWatch_) {
        if (c == kXoff) held_ = true;
        else if (c == kXon) held_ = false;
    }
    if (c == '\r' || c == '\n') midLine_ = false;
    else if (!QuietCharacter(c)) midLine_ = true;
    switch (mode_) {
        case Mode::AfterMark:
            if (AfterMarkStep(c, at)) return;
            IdleStep(c, at);
            return;
        case Mode::Idle: IdleStep(c, at); return;
        case Mode::Unit: UnitStep(c, at); return;
        case Mode::Rest: RestStep(c, at); return;
    }
}

bool Framer::AfterMarkStep(char c, std::uint64_t at) {
    const std::string s = swallowed_ + c;
    if (PrefixOfALineEnd(s)) {
        swallowed_ = s;
        if (IsALineEnd(s)) {
            Emit(SpanKind::Leader, SpanEnd::Mark, begin_, at + 1);
            ToIdle(at + 1);
        }
        return true;
    }
    // The mark's line end is the first character swallowed (a CR CR not followed by LF ends
    // two lines: the second CR begins what comes next).
    const std::uint64_t taken = swallowed_.empty() ? 0 : 1;
    const std::string rest = swallowed_.substr(taken);
    Emit(SpanKind::Leader, SpanEnd::Mark, begin_, begin_ + taken);
    ToIdle(begin_ + taken);
    std::uint64_t next = begin_;
    for (const char r : rest) IdleStep(r, next++);
    return false;
}

void Framer::IdleStep(char c, std::uint64_t at) {
    if (IsGoAhead(c)) {
        TakeGoAhead(at);
        return;
    }
    tape_.Take(c);
    if (mark_.Put(c)) {
        // An end mark before any block opens the tape: the program's tape begins at the last
        // such mark, what came before it (leader, a sender's last mark) is leader.
        const std::uint64_t size = settings_.EndMark.size();
        const std::uint64_t from = std::max(at + 1 >= size ? at + 1 - size : 0, begin_);
        Emit(SpanKind::Leader, SpanEnd::Mark, begin_, from);
        begin_ = from;
        tape_ = NewTape(settings_);
        tape_.RestartAtMark();
    }
    const bool noise = Noise(c);
    if (!noise && !tape_.HoldsAnything()) return;
    OpenUnitHere();
    if (noise) {
        bad_ = true;
        lastBad_ = at;
    }
    if (damagedChunk_) {
        bad_ = true;
        damaged_ = true;
    }
}

bool Framer::BreakStep(char c, std::uint64_t at) {
    if (c == kHeaderMachineCode && breakMatched_ == 0) {
        probing_ = false;
        EndUnit(at, SpanEnd::Header);
        IdleStep(c, at);
        return true;
    }
    const std::string& mark = settings_.EndMark;
    if (mark.empty() || c != mark[breakMatched_]) {
        probing_ = false;
        return false;
    }
    if (++breakMatched_ < mark.size()) return false;
    // The whole mark came at once after the pause: it opens the next program's tape.
    probing_ = false;
    const std::uint64_t from = breakFrom_;
    EndUnit(from, SpanEnd::Broken);
    for (std::uint64_t i = 0; i < mark.size(); ++i) IdleStep(mark[i], from + i);
    return true;
}

void Framer::UnitStep(char c, std::uint64_t at) {
    if (probing_ && BreakStep(c, at)) return;
    if (!InProgram() && IsGoAhead(c)) {
        TakeGoAhead(at);
        return;
    }
    if (c == kHeaderMachineCode) {
        if (bad_ && !damaged_) {
            // Noise that runs into a header: a program may begin at the header; it is taken
            // out of the noise once it has ended.
            candidate_ = Candidate{at, NewTape(settings_), true};
            mark_ = EndMarkMatcher(settings_.EndMark);
        }
    }
    if (Noise(c)) {
        bad_ = true;
        lastBad_ = at;
        candidate_.reset();
    }
    const bool hadCandidate = candidate_.has_value();
    if (hadCandidate) candidate_->tape.Take(c);
    tape_.Take(c);
    if (!mark_.Put(c)) return;
    if (!bad_) {
        if (tape_.MarkEndsProgram()) {
            Emit(SpanKind::Program, SpanEnd::Mark, begin_, at + 1);
            ToIdle(at + 1);
            mode_ = Mode::AfterMark;
        }
        return;
    }
    tape_.MarkEndsProgram();
    if (damaged_) return;
    if (hadCandidate) {
        if (candidate_->tape.MarkEndsProgram()) {
            // The program that the mark after the noise opened has ended: the noise before it
            // is set aside, the program taken from its opening mark on.
            const std::uint64_t from = candidate_->begin;
            Emit(SpanKind::Noise, candidate_->atHeader ? SpanEnd::Header : SpanEnd::Program, begin_, from, false);
            Emit(SpanKind::Program, SpanEnd::Mark, from, at + 1);
            ToIdle(at + 1);
            mode_ = Mode::AfterMark;
        }
        return;
    }
    const std::uint64_t size = settings_.EndMark.size();
    std::uint64_t from = at + 1 >= size ? at + 1 - size : 0;
    from = std::max({from, lastBad_ + 1, begin_});
    candidate_ = Candidate{from, NewTape(settings_), false};
    candidate_->tape.RestartAtMark();
}

void Framer::EndRest(std::uint64_t finish, SpanEnd why) {
    // A rest that held nothing but leader is no data.
    Emit(freshRest_ ? SpanKind::Leader : SpanKind::Rest, why, begin_, finish);
    ToIdle(finish);
}

bool Framer::FreshRestStep(char c, std::uint64_t at) {
    if (freshMark_ == 0 && IsGoAhead(c)) {
        EndRest(at, SpanEnd::GoAhead);
        TakeGoAhead(at);
        return true;
    }
    const std::string& mark = settings_.EndMark;
    if (!mark.empty() && c == mark[freshMark_]) {
        if (++freshMark_ < mark.size()) return true;
        // The next program's tape opens at once: no rest came.
        const std::uint64_t from = at + 1 - mark.size();
        EndRest(from, SpanEnd::Quiet);
        for (std::uint64_t i = 0; i < mark.size(); ++i) IdleStep(mark[i], from + i);
        return true;
    }
    if (freshMark_ == 0 && (c == '\r' || c == '\n' || QuietCharacter(c))) return true;
    freshRest_ = false;
    return false;
}

void Framer::RestStep(char c, std::uint64_t at) {
    // Nothing in the rest of a cut transfer ends or begins a program but the suite's header
    // (and, before anything else of a time-out's rest, the next tape's end mark).
    if (c == kHeaderMachineCode) {
        EndRest(at, SpanEnd::Header);
        IdleStep(c, at);
        return;
    }
    if (freshRest_) (void)FreshRestStep(c, at);
}

void Framer::TimeOutUnit(time_point timedOutAt) {
    const std::uint64_t unit = unit_;
    const std::uint64_t tag = unitTag_;
    const bool anything = tape_.HoldsAnything();
    EndUnit(offset_, SpanEnd::Quiet);
    if (!anything) return;
    // What the control sends after the time-out until the line is quiet again is the rest of
    // this program, never a program of its own; the quiet counts from the time-out.
    mode_ = Mode::Rest;
    unit_ = unit;
    unitTag_ = tag;
    freshRest_ = true;
    freshMark_ = 0;
    last_ = timedOutAt;
}

void Framer::Tick(time_point now) {
    if (!last_) return;
    const auto quiet = now - *last_;
    const auto passed = [&quiet](std::int32_t ms) { return quiet >= std::chrono::milliseconds(ms); };
    switch (mode_) {
        case Mode::Unit:
            if (bad_) {
                if (passed(settings_.QuietMs())) EndUnit(offset_, SpanEnd::Quiet);
            } else if (settings_.TimeOutMs > 0 && passed(settings_.TimeOutMs)) {
                // With no end of program set, the time-out is the end of a program.
                if (settings_.EndMark.empty() && tape_.HoldsAnything()) {
                    Emit(SpanKind::Program, SpanEnd::TimeOut, begin_, offset_);
                    ToIdle(offset_);
                } else {
                    TimeOutUnit(*last_ + std::chrono::milliseconds(settings_.TimeOutMs));
                    // The rest's own quiet may have passed too.
                    if (mode_ == Mode::Rest && now - *last_ >= std::chrono::milliseconds(settings_.QuietMs()))
                        EndRest(offset_, SpanEnd::Quiet);
                }
            }
            break;
        case Mode::Rest:
            if (passed(settings_.QuietMs())) EndRest(offset_, SpanEnd::Quiet);
            break;
        case Mode::Idle:
        case Mode::AfterMark:
            if (begin_ < offset_ && passed(settings_.QuietMs())) {
                Emit(SpanKind::Leader, mode_ == Mode::Idle ? SpanEnd::Quiet : SpanEnd::Mark, begin_, offset_);
                ToIdle(offset_);
            } else if (mode_ == Mode::AfterMark && passed(settings_.QuietMs())) {
                ToIdle(offset_);
            }
            break;
    }
}

bool Framer::TapeOpened() const { return mode_ == Mode::Idle && tape_.Opened(); }

std::optional<Framer::time_point> Framer::NextDeadline() const {
    if (!last_) return std::nullopt;
    const auto after = [this](std::int32_t ms) { return *last_ + std::chrono::milliseconds(ms); };
    switch (mode_) {
        case Mode::Unit:
            if (bad_) return after(settings_.QuietMs());
            if (settings_.TimeOutMs > 0) return after(settings_.TimeOutMs);
            return std::nullopt;
        case Mode::Rest:
        case Mode::AfterMark: return after(settings_.QuietMs());
        case Mode::Idle: return begin_ < offset_ ? std::optional(after(settings_.QuietMs())) : std::nullopt;
    }
    return std::nullopt;
}

void Framer::LineErrors() {
    if (mode_ != Mode::Unit) return;
    bad_ = true;
    damaged_ = true;
    candidate_.reset();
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
            if (anything) {
                mode_ = Mode::Rest;
                unit_ = unit;
                unitTag_ = tag;
            }
            break;
        }
        case Mode::Rest: break;
        case Mode::Idle:
        case Mode::AfterMark:
            Emit(SpanKind::Leader, SpanEnd::Cut, begin_, offset_);
            ToIdle(offset_);
            break;
    }
}

void Framer::Continue(time_point now) {
    if (mode_ == Mode::Unit || mode_ == Mode::Rest) return;
    if (!last_ || *last_ < now) last_ = now;
    Emit(SpanKind::Leader, SpanEnd::Cut, begin_, offset_);
    ToIdle(offset_);
    mode_ = Mode::Rest;
    unit_ = ++units_;
}

void Framer::Close(SpanEnd why) {
    switch (mode_) {
        case Mode::Unit: EndUnit(offset_, why); break;
        case Mode::Rest: EndRest(offset_, why); break;
        case Mode::Idle:
        case Mode::AfterMark:
            Emit(SpanKind::Leader, why, begin_, offset_);
            ToIdle(offset_);
            break;
    }
}

void Framer::Tag(std::uint64_t tag) {
    if (tag == 0) {
        pendingTag_ = 0;
        return;
    }
    // A unit that has shown no header line and no whole line of blocks is still the one asked
    // for (a tape just opened by its mark included); noise is the asker's to be told of.
    const bool begun = !bad_ && (tape_.HeaderSeen() || tape_.BlockEnded());
    if (mode_ == Mode::Unit && !begun && unitTag_ == 0) unitTag_ = tag;
    else pendingTag_ = tag;
}

std::vector<Span> Framer::TakeSpans() {
    std::vector<Span> out;
    out.swap(spans_);
    return out;
}

}  // namespace tarnivex
