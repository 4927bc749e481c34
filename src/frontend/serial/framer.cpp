#include "frontend/serial/framer.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <string_view>

#include "common/files/text_tools.h"
#include "frontend/serial/framer_text.h"
#include "frontend/serial/transfer_header.h"

namespace tarnivex {

using namespace framer_text;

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

TapeStart NewTape(const FramerSettings& s) {
    TapeStart tape(s.EndMark, s.Dropped);
    tape.RefuseNoise(s.Named, s.SevenBit);
    tape.ReadModeThree(s.ModeThreeHeader);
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

void UseModeThreeHeader(FramerSettings& framing) {
    framing.ModeThreeHeader = true;
    for (const char code : {kModeThreeDirectoryCode, kModeThreeNameCode})
        if (framing.Named.find(code) == std::string::npos) framing.Named += code;
}

Framer::Framer(FramerSettings settings)
    : settings_(std::move(settings)),
      framing_(std::make_shared<const FramerSettings>(settings_)),
      tape_(NewTape(settings_)),
      mark_(settings_.EndMark) {}

void Framer::SetSettings(FramerSettings settings) {
    if (mode_ == Mode::Idle) {
        // A tape its mark opened stays opened while the mark means the same: the program that
        // follows is still the one that mark began.
        const bool keepTape = tape_.Opened() && settings.EndMark == settings_.EndMark && settings.Dropped == settings_.Dropped;
        settings_ = std::move(settings);
        framing_ = std::make_shared<const FramerSettings>(settings_);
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
    restData_.reset();
    restMidLine_ = false;
    restOwnEnd_.reset();
    suspended_ = false;
    probing_ = false;
    breakSkipped_.clear();
}

void Framer::ToIdle(std::uint64_t at) {
    mode_ = Mode::Idle;
    begin_ = at;
    if (next_) {
        settings_ = std::move(*next_);
        framing_ = std::make_shared<const FramerSettings>(settings_);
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
    if (heldRest_) {
        const HeldRest h = *heldRest_;
        heldRest_.reset();
        // The mark opened the unit that begins at it; anything else after it shows it was the
        // rest's own end.
        const bool opened = kind != SpanKind::Leader && kind != SpanKind::GoAhead && begin <= h.markAt;
        // Its own end mark is the transfer's, whatever came before it; before the next program
        // leader alone is no rest.
        const std::uint64_t end = opened ? h.markAt : h.markEnd + MarkLineEnd(h.swallowed);
        Push(h.data || h.ownEnd || !opened ? SpanKind::Rest : SpanKind::Leader, opened ? SpanEnd::Program : SpanEnd::Mark,
             h.begin, end, h.unit, h.tag, true);
        if (!opened) begin = std::max(begin, end);
        if (finish <= begin && kind == SpanKind::Leader) return;
    }
    Push(kind, why, begin, finish, unit_, unitTag_, last);
}

void Framer::Push(SpanKind kind, SpanEnd why, std::uint64_t begin, std::uint64_t finish, std::uint64_t unit,
                  std::uint64_t tag, bool last) {
    if (finish <= begin && (kind == SpanKind::Leader || kind == SpanKind::Rest)) return;
    Span span;
    span.Kind = kind;
    span.End = why;
    span.Begin = begin;
    span.Finish = finish;
    const bool ofUnit = kind != SpanKind::Leader && kind != SpanKind::GoAhead;
    span.Unit = ofUnit ? unit : 0;
    span.Tag = ofUnit ? tag : 0;
    span.Last = last;
    span.Framing = framing_;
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
            if (c == '\r' || c == '\n' || c == '\t' || c == '\0' || IsHeaderCode(c, settings_.ModeThreeHeader) || Dropped(c)) return false;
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
    // The line is heard again: a rest it left counts its quiet from here.
    if (suspended_ && !bytes.empty()) LineBack(time);
    Tick(time);
    const bool paused = last_ && time - *last_ >= std::chrono::milliseconds(kBrokenLinePauseMs);
    last_ = time;
    if (paused && !bytes.empty()) {
        quietLine_ = true;
        pauseMidLine_ = midLine_;
        pauseFrom_ = pauseLineEnd_ = pauseDataAt_ = offset_;
        lineLeader_.clear();
        // Only a mark that can open a tape can be the next program's first byte.
        if (mode_ == Mode::Unit && !bad_ && midLine_ && TapeMark(settings_.EndMark)) {
            probing_ = true;
            breakFrom_ = offset_;
            breakSkipped_.clear();
            breakMatched_ = 0;
        }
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
    if (LineEnd(c)) {
        midLine_ = false;
    } else if (!QuietCharacter(c)) {
        midLine_ = true;
    }
    Dispatch(c, at);
    leaderRun_ = !LineEnd(c) && (QuietCharacter(c) || Dropped(c)) ? leaderRun_ + 1 : 0;
    if (!quietLine_) return;
    if (LineEnd(c)) {
        pauseLineEnd_ = at + 1;
        lineLeader_.clear();
    } else if (QuietCharacter(c) || Dropped(c)) {
        lineLeader_ += c;
    } else {
        quietLine_ = false;
        pauseDataAt_ = at;
        lineLeader_.clear();
    }
}

void Framer::Dispatch(char c, std::uint64_t at) {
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

void Framer::AfterMark(std::uint64_t from, SpanKind kind) {
    mode_ = Mode::AfterMark;
    afterFrom_ = from;
    afterKind_ = kind;
    swallowed_.clear();
}

SpanKind Framer::PendingKind() const { return mode_ == Mode::AfterMark ? afterKind_ : SpanKind::Leader; }

SpanEnd Framer::PendingEnd(SpanEnd why) const { return mode_ == Mode::AfterMark ? SpanEnd::Mark : why; }

std::uint64_t Framer::MarkLineEnd(const std::string& swallowed) {
    // A CR CR not followed by LF ends two lines: the second CR begins what comes next.
    return IsALineEnd(swallowed) ? swallowed.size() : std::min<std::uint64_t>(swallowed.size(), 1);
}

bool Framer::AfterMarkStep(char c, std::uint64_t at) {
    const std::string s = swallowed_ + c;
    if (PrefixOfALineEnd(s)) {
        swallowed_ = s;
        if (IsALineEnd(s)) {
            Emit(afterKind_, SpanEnd::Mark, begin_, at + 1);
            ToIdle(at + 1);
        }
        return true;
    }
    const std::uint64_t end = afterFrom_ + MarkLineEnd(swallowed_);
    const std::string rest = swallowed_.substr(static_cast<std::size_t>(end - afterFrom_));
    Emit(afterKind_, SpanEnd::Mark, begin_, end);
    ToIdle(end);
    std::uint64_t next = end;
    for (const char r : rest) IdleStep(r, next++);
    return false;
}

void Framer::IdleStep(char c, std::uint64_t at) {
    if (heldRest_ && at >= heldRest_->markEnd && !heldRest_->swallowDone) {
        // The line end after the mark is the rest's if the mark was its own end; a go-ahead (a
        // start character that is a line end's) is the send's, and ends it.
        const std::string s = heldRest_->swallowed + c;
        const bool more = PrefixOfALineEnd(s) && !IsGoAhead(c);
        if (more) heldRest_->swallowed = s;
        heldRest_->swallowDone = !more || IsALineEnd(s);
    }
    if (heldRest_ && IsHeaderCode(c, settings_.ModeThreeHeader)) {
        // A header after a rest's mark: the mark was the rest's own end, the header begins the
        // next program.
        Emit(SpanKind::Leader, SpanEnd::Header, begin_, at);
        begin_ = at;
        ResetSegment();
    }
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
        // A mark in noise ends the text that came after its last noise byte, or opens a tape.
        tape_ = NewTape(settings_);
    }
    if (damagedChunk_) {
        bad_ = true;
        damaged_ = true;
    }
}

bool Framer::BreakStep(char c) {
    // Blanks and tape control bytes may lead the next tape; a line end ends the cut line, and the
    // mark after it is the program's own end.
    if (breakMatched_ == 0 && (QuietCharacter(c) || Dropped(c)) && !LineEnd(c)) {
        breakSkipped_ += c;
        return false;
    }
    const std::string& mark = settings_.EndMark;
    if (c != mark[breakMatched_]) {
        probing_ = false;
        return false;
    }
    if (++breakMatched_ < mark.size()) return false;
    // The whole mark came at once after the pause: it opens the next program's tape.
    probing_ = false;
    const std::uint64_t from = breakFrom_ + breakSkipped_.size();
    const std::string opening = mark;
    BreakOff(SpanEnd::Broken);
    for (std::uint64_t i = 0; i < opening.size(); ++i) IdleStep(opening[i], from + i);
    return true;
}

void Framer::BreakOff(SpanEnd why) {
    const std::string skipped = std::move(breakSkipped_);
    EndUnit(breakFrom_, why);
    std::uint64_t at = breakFrom_;
    for (const char c : skipped) IdleStep(c, at++);
}

bool Framer::HeaderBeginsHere(char c) const {
    if (!IsHeaderCode(c, settings_.ModeThreeHeader)) return false;
    if (mode_ == Mode::Rest) return !restData_ || quietLine_;
    return mode_ == Mode::Unit && !bad_ && quietLine_;
}

void Framer::BreakAtHeader() {
    // The line ends since the pause end the line the control gave up: they stay with it. Blanks
    // and tape control bytes on the header's own line before its code go with the header.
    const std::uint64_t end = PauseLineStart();
    const std::string leader = lineLeader_;
    probing_ = false;
    EndUnit(end, SpanEnd::Header);
    std::uint64_t next = end;
    for (const char c : leader) IdleStep(c, next++);
}

void Framer::UnitStep(char c, std::uint64_t at) {
    // After a pause, a header's line that cannot be this program's begins the next program (the
    // code after a pause inside a line begins a line of its own). Anywhere else a header code is
    // a byte of this program.
    if (HeaderBeginsHere(c) && tape_.BeginsAnother(c, pauseMidLine_ && pauseLineEnd_ == pauseFrom_)) {
        BreakAtHeader();
        IdleStep(c, at);
        return;
    }
    if (probing_ && BreakStep(c)) return;
    if (!InProgram() && IsGoAhead(c)) {
        TakeGoAhead(at);
        return;
    }
    if (IsHeaderCode(c, settings_.ModeThreeHeader) && bad_ && !damaged_ && (!candidate_ || candidate_->tape.BeginsAnother(c))) {
        // Noise that runs into a header: a program may begin at the header; it is taken out of
        // the noise once it has ended.
        candidate_ = Candidate{at, NewTape(settings_), true};
        mark_ = EndMarkMatcher(settings_.EndMark);
    }
    const bool noise = Noise(c);
    if (noise) {
        bad_ = true;
        lastBad_ = at;
        candidate_.reset();
    }
    const bool hadCandidate = candidate_.has_value();
    if (hadCandidate) candidate_->tape.Take(c);
    // In noise the tape holds what came since its last noise byte.
    if (noise) tape_ = NewTape(settings_);
    else tape_.Take(c);
    if (!mark_.Put(c)) return;
    if (!bad_) {
        if (tape_.MarkEndsProgram()) {
            Emit(SpanKind::Program, SpanEnd::Mark, begin_, at + 1);
            ToIdle(at + 1);
            AfterMark(at + 1, SpanKind::Leader);
        }
        return;
    }
    const bool endsText = tape_.MarkEndsProgram();
    if (damaged_) return;
    if (hadCandidate) {
        if (candidate_->tape.MarkEndsProgram()) {
            // The program that the mark after the noise opened has ended: the noise before it
            // is set aside, the program taken from its opening mark on.
            const std::uint64_t from = candidate_->begin;
            Emit(SpanKind::Noise, candidate_->atHeader ? SpanEnd::Header : SpanEnd::Program, begin_, from, false);
            Emit(SpanKind::Program, SpanEnd::Mark, from, at + 1);
            ToIdle(at + 1);
            AfterMark(at + 1, SpanKind::Leader);
        }
        return;
    }
    const std::uint64_t size = settings_.EndMark.size();
    std::uint64_t from = at + 1 >= size ? at + 1 - size : 0;
    // A mark at once after a pause inside a line opens the next tape, as after a program.
    const bool afterPause = pauseFrom_ > lastBad_ && pauseLineEnd_ == pauseFrom_ && pauseDataAt_ == from && pauseMidLine_;
    if (endsText && !afterPause) {
        // The mark ends the text that came after the noise: it is the noise's, and a mark after
        // it may open a tape.
        tape_ = NewTape(settings_);
        return;
    }
    from = std::max({from, lastBad_ + 1, begin_});
    candidate_ = Candidate{from, NewTape(settings_), false};
    candidate_->tape.RestartAtMark();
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
                    RestQuiet(now);
                }
            }
            break;
        case Mode::Rest: RestQuiet(now); break;
        case Mode::Idle:
        case Mode::AfterMark:
            if (begin_ < offset_ && passed(settings_.QuietMs())) {
                Emit(PendingKind(), mode_ == Mode::Idle ? SpanEnd::Quiet : SpanEnd::Mark, begin_, offset_);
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
            if (suspended_) return std::nullopt;
            return after(settings_.QuietMs());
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
