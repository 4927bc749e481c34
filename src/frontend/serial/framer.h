// The one framer of the serial side: from the bytes a control sends, their arrival times and
// the port's settings alone it decides where each program begins and ends, what is noise,
// what is leader between programs, and which byte is a waiting send's go-ahead. It reads no
// file and shows nothing; the port's reader feeds it and acts on the spans it gives.
//
// Every byte put belongs to exactly one span, and spans follow each other in the order the
// bytes came: a program, a program that did not end, noise, the rest of a transfer that did not
// end, a go-ahead or leader. Leader is what begins no program: line ends, blanks, tape control
// bytes, characters dropped on receive and end marks that open a tape, and the line end that
// follows a program's end mark. Bytes of a program are never a go-ahead.
//
// A header (HeaderReading) is read only where one can be: its code at a line's start between
// programs, or after a pause that ended the line the control gave up (or after the quiet that
// cut a transfer, before anything of its rest). A header code anywhere else is a byte of the
// program, the rest or the noise it came in. A program that ends at its end mark is whole,
// whatever pause came inside its last line; the line end of a line cut off stays with that line.
//
// One rule for what follows a transfer that did not end, whatever ended it (the time-out, a
// dialog's Abort, the line lost, a start that found a transfer cut): what the control goes on
// sending is that transfer's rest. The rest ends at the transfer's own end mark, which stays
// with it, where the next program begins (a header's line, or a tape's opening mark before
// anything of the rest), or when the line has been quiet. A rest the quiet or a lost line ended
// leaves the transfer open for its next rest; only a quiet with nothing of a rest ends it, and
// what follows is framed as its own kind.
#pragma once

#include <algorithm>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "frontend/serial/comms_settings.h"
#include "frontend/serial/receive_tape.h"
#include "frontend/serial/received_data.h"
#include "platform/clock.h"

namespace tarnivex {

struct FramerSettings {
    std::string EndMark;           // the end of program ("" none)
    std::string Dropped;           // characters dropped on receive
    std::string Named;             // codes the settings name: NC text
    bool SevenBit = false;         // a character above 127 is no NC text
    std::int32_t TimeOutMs = 0;    // quiet after which an open program ends (0 never)
    bool ModeThreeHeader = false;  // codes 1 and 2 are header codes (UseModeThreeHeader)
    // Quiet after which noise, the rest of a cut transfer and leader end: the time-out, or 2 s
    // on a line without one.
    std::int32_t QuietMs() const { return TimeOutMs > 0 ? TimeOutMs : 2000; }
};

// The framing of a port by its communication settings.
FramerSettings FramingOf(const CommsSettings& settings);
// A port of a machine in Intermotion mode 3: the two-line header its send writes (codes 1 and
// 2) is read as the header, and the codes are NC text there.
void UseModeThreeHeader(FramerSettings& framing);

// What a waiting send takes as the control's go-ahead.
enum class GoAheadKind {
    None,        // no byte (the send waits for a modem line, an event or Force)
    Character,   // the configured start character
    AnyControl,  // any control code that is no part of a program: not a line end, tab, NUL,
                 // header code, end-mark character or character dropped on receive
};
struct GoAheadRule {
    GoAheadKind Kind = GoAheadKind::None;
    char Character = 0;
    // The send runs with XON/XOFF flow control: DC3 stops it and is never its go-ahead, and a
    // DC3 that comes with or after the go-ahead (no DC1 after it) holds the send.
    bool XonXoff = false;
};

enum class SpanKind {
    Leader,      // nothing received
    Program,     // a whole program
    Incomplete,  // a program that did not end
    Noise,       // no NC text
    Rest,        // what came after a transfer that did not end, up to its end mark, the next
                 // program or the quiet
    GoAhead,     // the go-ahead of a waiting send
};

enum class SpanEnd {
    Mark,     // the end of program came
    TimeOut,  // the time-out, where the settings name no end of program: a whole program
    Quiet,    // the line was quiet past the time-out
    Header,   // a header's line began the next program (noise: its own program, at the header)
    Program,  // (noise, a rest) a program its end mark opened began in it, or after it
    GoAhead,  // a waiting send's go-ahead came
    Broken,   // its last line was cut by a pause, then at once (no line end between) the mark that
              // opens the next program's tape came
    Cut,      // the transfer that took it was cut
    Closed,   // the port was closed
    Lost,     // the line was lost
};

struct Span {
    SpanKind Kind = SpanKind::Leader;
    SpanEnd End = SpanEnd::Quiet;
    std::uint64_t Begin = 0;   // offsets into the stream of bytes put
    std::uint64_t Finish = 0;  // one past the last byte
    std::uint64_t Unit = 0;    // what came from one beginning to one end (0: leader, go-ahead)
    std::uint64_t Tag = 0;     // the unit's tag (Tag())
    bool Last = true;          // the unit's last span (noise may be followed by its program)
    // The settings it was framed under: new ones wait for the unit's end, and a unit is read by
    // the header form it came in.
    std::shared_ptr<const FramerSettings> Framing;
    std::uint64_t Size() const { return Finish - Begin; }
};

class Framer {
public:
    using time_point = TransferClock::time_point;

    explicit Framer(FramerSettings settings = {});

    // New settings: at once between units, else once the open unit has ended.
    void SetSettings(FramerSettings settings);
    const FramerSettings& Settings() const { return settings_; }
    // The go-ahead a waiting send takes from now on; one byte is taken, then the rule is none.
    // A rule with XON/XOFF starts the watch of DC1 and DC3 afresh; setting none keeps it.
    void SetGoAhead(GoAheadRule rule);
    GoAheadRule GoAhead() const { return rule_; }
    // Under XON/XOFF: the last of DC1 and DC3 that came since the rule was set was DC3.
    bool FlowHeld() const { return held_; }

    // Bytes that came at `time`, `damaged` when the port counted errors as they came (no program
    // is taken out of what holds them). A quiet since the last bytes ends first what it ends.
    void Put(std::string_view bytes, time_point time, bool damaged = false);
    // Nothing more came until `now`: the quiet ends what it ends.
    void Tick(time_point now);
    // Characters came damaged (the port counted parity or framing errors, or lost some): what
    // is open is no NC text.
    void LineErrors();
    // The transfer that took the open unit was cut at `now`: what came of it ends here, and
    // what the control goes on sending until the line is quiet is its rest.
    void Cut(time_point now);
    // What comes from `now` on may continue a transfer cut before (a receive that ended with
    // the front end). The unit it is framed as (0: a unit was already open).
    std::uint64_t Continue(time_point now);
    // The port closes or the line is lost: what is open ends. A program or rest the line lost
    // under goes on as a rest once the line is back, whose quiet waits for the line.
    void Close(SpanEnd why);
    // The line lost is open again at `now`: the quiet of a rest it left counts from then.
    void LineBack(time_point now);

    // Tags the open unit when no header line and no whole line of blocks has come in it,
    // else the next unit to open: its spans
    // carry the tag (a dialog's request for the next whole program). 0 takes back a tag not
    // yet given.
    void Tag(std::uint64_t tag);
    std::uint64_t PendingTag() const { return pendingTag_; }

    // The spans ended since the last call, in order.
    std::vector<Span> TakeSpans();
    // When Tick would end something: the last bytes' time and a quiet; none when nothing waits.
    std::optional<time_point> NextDeadline() const;

    // Something but leader has come since the last unit ended.
    bool UnitOpen() const { return mode_ == Mode::Unit; }
    std::uint64_t OpenUnit() const { return mode_ == Mode::Unit || mode_ == Mode::Rest ? unit_ : 0; }
    std::uint64_t OpenTag() const { return mode_ == Mode::Unit || mode_ == Mode::Rest ? unitTag_ : 0; }
    std::uint64_t UnitBegin() const { return begin_; }
    // The control is sending a program: the open unit holds a header line, a tape opened by
    // its end mark or a whole line of blocks, and no noise.
    bool InProgram() const;
    // An end mark opened a tape and no block of its program has come yet.
    bool TapeOpened() const;
    // The rest of a transfer that did not end is coming (or awaited, the line lost), up to the
    // line end after its own end mark.
    bool Continuing() const { return mode_ == Mode::Rest || (mode_ == Mode::AfterMark && afterKind_ == SpanKind::Rest); }
    // What came since the last span ended begins with the rest of a transfer that did not end
    // (one coming in, or one its end mark may have ended: what follows decides): that
    // transfer's tag; none otherwise.
    std::optional<std::uint64_t> RestFront() const {
        if (Continuing()) return unitTag_;
        if (heldRest_) return heldRest_->tag;
        return std::nullopt;
    }
    // A transfer has not ended: a program is coming in, or the rest of one is.
    bool InTransfer() const { return Continuing() || (mode_ == Mode::Unit && !bad_ && tape_.HoldsAnything()); }

    // A pause this long inside a line of a program, then at once the mark that opens a tape, or a
    // pause this long and then at once a header (line ends before it at most): the program was
    // broken off there and the next one begins.
    static constexpr std::int32_t kBrokenLinePauseMs = 500;
    std::uint64_t Offset() const { return offset_; }

private:
    enum class Mode { Idle, Unit, Rest, AfterMark };

    void Step(char c);
    void Dispatch(char c, std::uint64_t at);
    void IdleStep(char c, std::uint64_t at);
    void UnitStep(char c, std::uint64_t at);
    void RestStep(char c, std::uint64_t at);
    // An end mark completed at `at` inside a rest.
    void RestMark(std::uint64_t at);
    // After a pause inside a line: true when `c` completed the mark that opens the next tape at
    // once, which broke the program off.
    bool BreakStep(char c);
    // The program ends where the pause was; what came after it up to now is framed anew.
    void BreakOff(SpanEnd why);
    // A header's code begins the next program after a pause: what came before it ends at the
    // last line end since the pause (the cut line's own), or at the pause.
    void BreakAtHeader();
    // The code `c` begins the next program: a header's line may begin here.
    bool HeaderBeginsHere(char c) const;
    // Where the line of a header code after a pause begins: after the last line end since the
    // pause, else at the pause.
    std::uint64_t PauseLineStart() const { return std::max(pauseLineEnd_, begin_); }
    void EndRest(std::uint64_t finish, SpanEnd why);
    // A rest of the open unit from here on.
    void BeginRest(std::uint64_t unit, std::uint64_t tag);
    // The program that did not end before the time-out: its rest may follow.
    void TimeOutUnit(time_point timedOutAt);
    // The quiet ends the rest open at `now`: one that held something leaves its transfer open
    // for the next, one that held nothing ends it.
    void RestQuiet(time_point now);
    bool AfterMarkStep(char c, std::uint64_t at);
    // A mark ended at `from`: its line end is swallowed into a span of `kind` (leader after a
    // program, the rest itself after a rest's own mark), begun at begin_.
    void AfterMark(std::uint64_t from, SpanKind kind);
    // The kind of the span that what came since begin_ makes when it ends now, and its end:
    // after a mark, the mark ended it.
    SpanKind PendingKind() const;
    SpanEnd PendingEnd(SpanEnd why) const;
    // How much of what was swallowed after a mark is its line end.
    static std::uint64_t MarkLineEnd(const std::string& swallowed);
    bool IsGoAhead(char c) const;
    void TakeGoAhead(std::uint64_t at);
    bool Dropped(char c) const { return settings_.Dropped.find(c) != std::string::npos; }
    bool Noise(char c) const { return !Dropped(c) && !IsNcTextCharacter(c, settings_.Named, settings_.SevenBit); }
    // The open unit's span up to `finish`: noise, a program that did not end, or leader when
    // nothing but leader came.
    void EndUnit(std::uint64_t finish, SpanEnd why);
    void Emit(SpanKind kind, SpanEnd why, std::uint64_t begin, std::uint64_t finish, bool last = true);
    void Push(SpanKind kind, SpanEnd why, std::uint64_t begin, std::uint64_t finish, std::uint64_t unit,
              std::uint64_t tag, bool last);
    void OpenUnitHere();
    void ToIdle(std::uint64_t at);
    void ResetSegment();

    FramerSettings settings_;
    std::shared_ptr<const FramerSettings> framing_;  // settings_, for the spans framed under them
    std::optional<FramerSettings> next_;
    GoAheadRule rule_;
    Mode mode_ = Mode::Idle;
    std::uint64_t offset_ = 0;
    std::uint64_t begin_ = 0;  // where the open unit, or the leader since the last, begins
    std::optional<time_point> last_;

    TapeStart tape_;
    EndMarkMatcher mark_;
    std::uint64_t unit_ = 0;
    std::uint64_t units_ = 0;
    std::uint64_t unitTag_ = 0;
    std::uint64_t pendingTag_ = 0;
    bool bad_ = false;      // the unit holds noise
    bool damaged_ = false;  // the port reported errors: no program is taken out of it
    bool damagedChunk_ = false;  // the bytes being put came damaged
    std::uint64_t lastBad_ = 0;
    // In noise: a program that a header or an end mark opened after the last noise, taken out
    // of it when it ends.
    struct Candidate {
        std::uint64_t begin;
        TapeStart tape;
        bool atHeader;
    };
    std::optional<Candidate> candidate_;
    std::string swallowed_;  // the line end after an end mark, so far
    std::uint64_t afterFrom_ = 0;  // where that mark ended
    SpanKind afterKind_ = SpanKind::Leader;

    // In a rest: where the first character that is no leader came (none: leader alone so far).
    std::optional<std::uint64_t> restData_;
    // The transfer was cut inside a line: the first line end of its rest, before anything else of
    // it, is that line's own, and where it came. It is the rest's, though nothing of the rest yet.
    bool restMidLine_ = false;
    std::optional<std::uint64_t> restOwnEnd_;
    bool RestHolds(std::uint64_t finish) const {
        return (restData_ && *restData_ < finish) || (restOwnEnd_ && *restOwnEnd_ < finish);
    }
    // The rest waits for the line lost under it: no quiet passes.
    bool suspended_ = false;
    // A rest that ended at a tape's mark before anything of it came: whether the mark was its
    // own end or opened the next program is decided by what follows, so its span waits until then.
    struct HeldRest {
        std::uint64_t begin, markAt, markEnd, unit, tag;
        bool data;
        bool ownEnd;  // it holds the line end of the line its transfer was cut inside
        std::string swallowed;  // the line end after the mark, so far
        bool swallowDone;
    };
    std::optional<HeldRest> heldRest_;
    bool midLine_ = false;           // the last character put was inside a line
    // Blanks, tape control and dropped characters put last on the current line, in a row.
    std::uint64_t leaderRun_ = 0;
    // After a pause of kBrokenLinePauseMs, while only line ends, blanks, tape control bytes and
    // dropped characters came since: where the bytes after it begin, whether it came inside a
    // line, one past the last line end since, where the first other character came, and the
    // leader put since that line end.
    bool quietLine_ = false;
    bool pauseMidLine_ = false;
    std::uint64_t pauseFrom_ = 0;
    std::uint64_t pauseLineEnd_ = 0;
    std::uint64_t pauseDataAt_ = 0;
    std::string lineLeader_;
    // After a pause inside a line of a program: where the bytes after it begin, the leader that
    // came after it, and the characters of the tape's mark matched from there.
    bool probing_ = false;
    std::uint64_t breakFrom_ = 0;
    std::string breakSkipped_;
    std::size_t breakMatched_ = 0;
    // XON/XOFF watch of a send's go-ahead.
    bool flowWatch_ = false;
    bool held_ = false;

    std::vector<Span> spans_;
};

}  // namespace tarnivex
