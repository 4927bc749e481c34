// The oracle: every byte once, every item as its kind, sends and claims as the schedule lets them.
#include "engine_schedule_run.h"

namespace tarnivex::engine_schedule {

void ScheduleRun::Check() {
    MapHanded();
    const std::string& stream = line_.ReadBytes();
    Log("read " + Visible(stream));
    Log("out " + Visible(line_.OutputBytes()));
    std::string times;
    for (const SimLine::Out& o : line_.Output())
        times += std::to_string(std::chrono::duration_cast<std::chrono::microseconds>(o.left - clock_.At(0)).count()) + " ";
    Log("out at " + times);

    // Every byte that came to the port was read; none was left behind in the line.
    for (std::size_t i = 0; i < line_.Script().size(); ++i) {
        const SimLine::Sent& sent = line_.Script()[i];
        if (diedUnread_.count(i)) continue;  // held by the port of a front end that died
        if (sent.fate == Fate::Cleared || sent.fate == Fate::Waiting)
            Fail("byte " + std::to_string(i) + " came to the open port and was never read");
    }

    std::vector<const Handed*> spans = CheckUnits(stream);
    CheckTiling(stream, spans);
    if (!s_.chaos) CheckWholePrograms(stream, spans);
    CheckExpects(stream, spans);
    CheckTransfers();

    CheckDisk();
}

// Each unit's file holds its span's bytes, or its error says how many it holds.
std::vector<const Handed*> ScheduleRun::CheckUnits(const std::string& stream) {
    static const std::regex kOnly(R"(Only (\d+) Of The (\d+) Characters Received Could Be Written \(([^:]*): )");
    std::vector<const Handed*> spans;
    for (const Handed& h : handed_) {
        const Span& s = h.unit.span;
        const std::string where = std::string(KindName(s.Kind)) + "/" + EndName(s.End) + " [" + std::to_string(s.Begin) + "," + std::to_string(s.Finish) + ")";
        if (s.Finish < s.Begin || s.Finish > stream.size()) {
            Fail(where + " lies outside the " + std::to_string(stream.size()) + " bytes read");
            continue;
        }
        // A death in a rest with nothing of it read yet holds no byte.
        if (s.Size() > 0 || !h.died) spans.push_back(&h);
        if (h.died) continue;
        const std::string bytes = stream.substr(s.Begin, s.Size());
        if (!h.unit.file.empty() && !h.fileThere) Fail(where + ": its file " + h.unit.file + " is not there");
        if (h.unit.error.empty()) {
            if (h.roomUnlimited && h.afterFullDisk) Count("unit whole after the disk had room again");
            if (h.unit.file.empty() && s.Size() > 0) Fail(where + ": no file and no error");
            else if (!h.unit.file.empty() && h.content.substr(std::min(h.content.size(), h.leaderBefore)) != bytes)
                Fail(where + ": its file holds \"" + Visible(h.content) + "\", not \"" + Visible(bytes) + "\"");
            continue;
        }
        std::smatch m;
        if (!std::regex_search(h.unit.error, m, kOnly)) {
            Fail(where + ": an error this run cannot cause: " + h.unit.error);
            continue;
        }
        const std::uint64_t kept = std::stoull(m[1]);
        // (Counted with any leader framed before a job on the port.)
        const std::string framed = h.content.substr(0, std::min(h.content.size(), h.leaderBefore)) + bytes;
        if (std::stoull(m[2]) != framed.size()) Fail(where + ": the error counts " + m[2].str() + " characters: " + h.unit.error);
        if (kept >= framed.size()) Fail(where + ": an error though all was written: " + h.unit.error);
        if (kept == 0 && !h.unit.file.empty()) Fail(where + ": a file named though nothing was written");
        if (kept > 0 && h.content != framed.substr(0, kept))
            Fail(where + ": its file holds \"" + Visible(h.content) + "\", not the first " + std::to_string(kept) + " bytes \"" + Visible(framed.substr(0, kept)) + "\"");
        Count("unit not written whole for want of room");
        if (h.roomUnlimited) Fail(where + ": not written whole though the disk had room: " + h.unit.error);
    }
    return spans;
}

// Spans tile the stream: none overlaps, and what lies between them is leader or a go-ahead
// a send took.
// A send whose go-ahead the schedule decides took that byte; one the schedule's
// disturbances reached took some byte its rule takes.
void ScheduleRun::CheckTiling(const std::string& stream, std::vector<const Handed*>& spans) {
    std::vector<bool> goAhead(stream.size(), false);
    std::vector<GoAheadRule> unplanned;
    for (std::size_t i = 1; i < sends_.size(); ++i) {
        const SendRun& r = sends_[i];
        const SendPlan& p = s_.sends[i - 1];
        if (!r.tookGoAhead) continue;
        if (!p.expectSent) {
            unplanned.push_back(p.rule);
            continue;
        }
        if (!p.goAhead || line_.Script()[*p.goAhead].readAt < 0) {
            Fail("send " + std::to_string(i) + " took a go-ahead the control never sent it");
            continue;
        }
        goAhead[static_cast<std::size_t>(line_.Script()[*p.goAhead].readAt)] = true;
        // Taken as it came: no byte before it (a DC3 under XON/XOFF) started the send.
        if (r.tookAtUs != p.goAheadMs * 1000)
            Fail("send " + std::to_string(i) + " saw its go-ahead at " + std::to_string(r.tookAtUs) + " us; it came at " + std::to_string(p.goAheadMs) + " ms");
    }
    std::sort(spans.begin(), spans.end(), [](const Handed* a, const Handed* b) { return a->unit.span.Begin < b->unit.span.Begin; });
    std::uint64_t at = 0;
    std::vector<bool> inSpan(stream.size(), false);
    for (const Handed* h : spans) {
        const Span& s = h->unit.span;
        if (s.Begin < at) Fail("span [" + std::to_string(s.Begin) + "," + std::to_string(s.Finish) + ") overlaps the one before, which ends at " + std::to_string(at));
        for (std::uint64_t i = s.Begin; i < s.Finish; ++i) inSpan[i] = true;
        at = std::max(at, s.Finish);
    }
    for (std::size_t i = 0; i < stream.size(); ++i) {
        if (inSpan[i]) {
            if (goAhead[i]) Fail("the go-ahead at " + std::to_string(i) + " is in a unit's file too");
            continue;
        }
        if (goAhead[i] || IsLeaderByte(stream[i])) continue;
        // Read by a Westinghouse job: the control's side (and whatever came while it ran).
        if (std::any_of(jobReads_.begin(), jobReads_.end(), [&](const auto& r) { return i >= r.first && i < r.second; })) {
            if (!conversationBytes_.count(line_.ReadOrigin()[i])) Count("a Westinghouse job read a byte of no control's side");
            continue;
        }
        const auto taker = std::find_if(unplanned.begin(), unplanned.end(), [&](const GoAheadRule& rule) { return Takes(rule, stream[i]); });
        if (taker != unplanned.end()) {
            unplanned.erase(taker);
            continue;
        }
        Fail("byte " + std::to_string(i) + " '" + Visible(stream.substr(i, 1)) + "' is in no unit");
    }
}

// Whatever comes between, a program handed on is one the control sent whole, or (the first
// part of one cut off by a disturbance) the part of it from a mark that begins a program:
// its header, or a tape's opening "%" at a line's start. None is made of a piece of one from
// anywhere else, nor of two.
void ScheduleRun::CheckWholePrograms(const std::string& stream, const std::vector<const Handed*>& spans) {
    std::map<std::size_t, Schedule::Whole> whole;  // by the first byte that is no leader
    std::map<std::size_t, Schedule::Whole> byLast;
    for (const Schedule::Whole& w : s_.programs) whole[w.first] = byLast[w.last] = w;
    for (const Handed* h : spans) {
        const Span& s = h->unit.span;
        if (h->died || s.Kind != SpanKind::Program) continue;
        std::uint64_t at = s.Begin;
        while (at < s.Finish && IsLeaderByte(stream[at])) ++at;
        if (at == s.Finish) continue;
        const std::size_t first = line_.ReadOrigin()[at];
        const std::size_t last = line_.ReadOrigin()[s.Finish - 1];
        const auto it = whole.find(first);
        std::uint64_t opening = s.Begin;
        while (opening < at && (stream[opening] == '\r' || stream[opening] == '\n' || stream[opening] == ' ')) ++opening;
        // (A rest ends at its own end mark: what follows it is framed as its own kind.)
        const auto before = std::find_if(spans.rbegin(), spans.rend(), [&](const Handed* b) { return b->unit.span.Finish <= s.Begin; });
        bool afterRest = before != spans.rend() && (*before)->unit.span.Kind == SpanKind::Rest && (*before)->unit.span.End == SpanEnd::Mark;
        for (std::uint64_t i = before != spans.rend() ? (*before)->unit.span.Finish : 0; afterRest && i < s.Begin; ++i)
            afterRest = IsLeaderByte(stream[i]);
        const bool opened = IsHeaderCode(stream[at]) || afterRest ||
                            (opening + 1 < at && stream[opening] == '%' && (stream[opening + 1] == '\r' || stream[opening + 1] == '\n'));
        // The port never had the beginning of the program: it came while nobody heard, or it
        // died with the front end that had read it. What it heard of it is framed from there on
        // (a header's code in it is the program's, no beginning of one).
        const auto program = byLast.find(last);
        const auto heardPart = std::find_if(s_.programs.begin(), s_.programs.end(),
                                            [&](const Schedule::Whole& w) { return w.start <= first && last <= w.last; });
        bool blind = false;
        if (heardPart != s_.programs.end())
            for (std::size_t i = heardPart->start; i < first && !blind; ++i)
                blind = line_.Script()[i].fate == Fate::Unheard || line_.Script()[i].fate == Fate::Cleared ||
                        diedUnread_.count(i) || lostAtDeath_.count(i);
        // The rest of a transfer a cut ended (an abort, a close, a lost line) waits one quiet,
        // from the cut (from the line's return after a loss): what comes after that quiet
        // with nothing of the rest before is framed as its own kind.
        bool afterQuiet = false;
        const auto cut = std::find_if(spans.rbegin(), spans.rend(), [&](const Handed* b) { return b->unit.span.Finish <= s.Begin; });
        if (cut != spans.rend()) {
            const SpanEnd end = (*cut)->unit.span.End;
            std::optional<double> from;
            if (end == SpanEnd::Cut || end == SpanEnd::Closed) from = static_cast<double>((*cut)->ms);
            if (end == SpanEnd::Lost)
                for (const double back : backAt_)
                    if (back >= static_cast<double>((*cut)->ms) && !from) from = back;
            const double came = std::chrono::duration<double, std::milli>(line_.Script()[first].at - clock_.At(0)).count();
            afterQuiet = from && came >= *from + s_.timeOutMs;
        }
        if (it != whole.end() && it->second.last == last) {
            Count("a program handed on is one the control sent whole");
        } else if (program != byLast.end() && afterQuiet) {
            Count("a program handed on is the part of one that came a quiet after a cut");
        } else if (program != byLast.end() && opened) {
            Count("a program handed on is the part of one from a mark that begins a program");
        } else if (blind) {
            Count("a program handed on whose beginning the port never had");
        } else {
            Fail(std::string("a program ") + (h->claim ? "claim " + std::to_string(h->claim) + " took" : "handed on") + " [" +
                 std::to_string(s.Begin) + "," + std::to_string(s.Finish) + ") \"" + Visible(stream.substr(s.Begin, s.Size())) +
                 "\" is no program the control sent whole");
        }
    }
}

// Where the schedule decides the framing, each item lands as its kind.
void ScheduleRun::CheckExpects(const std::string& stream, const std::vector<const Handed*>& spans) {
    for (const Expect& e : s_.expects) {
        if (!e.predicted) continue;
        const std::int64_t from = line_.Script()[e.from].readAt;
        const std::int64_t last = line_.Script()[e.to - 1].readAt;
        if (from < 0 || last < 0 || last - from + 1 != static_cast<std::int64_t>(e.to - e.from)) {
            Fail(e.what + " (sent from " + std::to_string(e.startMs) + " ms) was not read whole");
            continue;
        }
        // Its bytes, and the leader that came before it within the quiet (a tape's leader).
        const Handed* found = nullptr;
        for (const Handed* h : spans) {
            const Span& s = h->unit.span;
            if (s.Finish != static_cast<std::uint64_t>(last + 1) || s.Begin > static_cast<std::uint64_t>(from)) continue;
            bool leader = true;
            for (std::uint64_t i = s.Begin; i < static_cast<std::uint64_t>(from); ++i) leader = leader && IsLeaderByte(stream[i]);
            if (leader && (s.Begin == static_cast<std::uint64_t>(from) || e.kind != SpanKind::Rest)) found = h;
        }
        const std::string want = std::string(KindName(e.kind)) + "/" + (e.end ? EndName(*e.end) : "*");
        if (!found) {
            std::string near;
            for (const Handed* h : spans)
                if (h->unit.span.Finish > static_cast<std::uint64_t>(from) && h->unit.span.Begin <= static_cast<std::uint64_t>(last))
                    near += std::string(" ") + KindName(h->unit.span.Kind) + "/" + EndName(h->unit.span.End) + "[" +
                            std::to_string(h->unit.span.Begin) + "," + std::to_string(h->unit.span.Finish) + ")";
            Fail(e.what + " (sent from " + std::to_string(e.startMs) + " ms, read [" + std::to_string(from) + "," +
                 std::to_string(last + 1) + ")) is no span of its own as " + want + "; there:" + near);
            continue;
        }
        const Span& s = found->unit.span;
        // The line's rate or format changes between programs, never while one comes in (a tape
        // whose opening "%" alone has come included).
        for (const SimLine::Setting& set : line_.Settings()) {
            if (set.read <= static_cast<std::size_t>(from) || set.read > static_cast<std::size_t>(last)) continue;
            const auto before = std::find_if(line_.Settings().rbegin(), line_.Settings().rend(), [&](const SimLine::Setting& x) { return &x < &set; });
            if (before != line_.Settings().rend() && before->options.lineSettings != set.options.lineSettings)
                Fail(e.what + " (sent from " + std::to_string(e.startMs) + " ms): the line was set to " + set.options.lineSettings + " while it came in");
        }
        Count(std::string("item as ") + KindName(e.kind) + "/" + (e.end ? EndName(*e.end) : "*") + " (" + e.what + ")");
        if (e.claim != 0 && found->claim == e.claim) Count(std::string("claim took ") + KindName(s.Kind));
        if (e.sink) Count("program coming in at a claim went to its own place");
        if (s.Kind != e.kind || (e.end && s.End != *e.end))
            Fail(e.what + " (sent from " + std::to_string(e.startMs) + " ms) came as " + KindName(s.Kind) + "/" + EndName(s.End) + ", not " + want);
        if (e.claim != 0) {
            if (found->claim != e.claim) Fail(e.what + " went to " + (found->claim ? "claim " + std::to_string(found->claim) : "the sink") + ", not to claim " + std::to_string(e.claim) + " asked for it");
            else if (s.Kind == SpanKind::Program && found->unit.error.empty() && found->unit.file != claims_[static_cast<std::size_t>(e.claim)].workFile)
                Fail(e.what + " claimed: in " + found->unit.file + ", not the claim's work file");
        }
        // A claim made while it came in leaves it to the background; one made before a line of
        // it had come whole (a dialog opened at any moment: on the quiet line, or after its
        // opening "%") takes it.
        if (e.sink && found->claim != 0) {
            const std::size_t claimedAt = claims_[static_cast<std::size_t>(found->claim)].readAtClaim;
            std::string before = claimedAt > static_cast<std::size_t>(from) ? stream.substr(static_cast<std::size_t>(from), claimedAt - static_cast<std::size_t>(from)) : "";
            before = StripLeader(before);
            if (!before.empty() && before[0] == '%') before = StripLeader(before.substr(1));
            if (before.find_first_of("\r\n") != std::string::npos)
                Fail(e.what + ": coming in when claim " + std::to_string(found->claim) + " was made, and went to it");
            else
                Count("program a claim was made for before a line of it came");
        }
    }
}

// Sends, Westinghouse receives, claims and a lost line, each as the schedule lets it end.
void ScheduleRun::CheckTransfers() {
    // Sends: sent whole where the schedule lets them; never sent once closed under.
    for (std::size_t i = 1; i < sends_.size(); ++i) {
        const SendRun& r = sends_[i];
        const SendPlan& p = s_.sends[i - 1];
        const std::string name = "send " + std::to_string(i);
        if (r.posted && !r.ended && closed_) Fail(name + " never ended");
        if (r.runningAtClose) Count("send running at the close");
        if (r.outcome == "sent") Count(p.holds.empty() ? "send sent" : "send sent, held meanwhile");
        if (r.runningAtClose && r.outcome.rfind("failed", 0) != 0 && r.outcome != "aborted")
            Fail(name + " running at the close ended '" + r.outcome + "'");
        if (p.west != West::None) {
            // The control took every byte of its side as it expects them.
            if (r.outcome == "sent" && !r.westFinished)
                Fail(name + " (Westinghouse) sent, but the control's side did not play through: " + r.westMismatch);
            if (r.outcome == "sent") Count(p.west == West::Program ? "Westinghouse program sent" : "Westinghouse executive sent");
            if (p.expectSent && r.outcome != "sent") Fail(name + " (Westinghouse) ended '" + r.outcome + "', not sent");
            continue;
        }
        if (r.outcome == "sent") {
            std::string out;
            for (std::size_t k = r.outFrom; k < r.outTo; ++k) {
                const SimLine::Out& o = line_.Output()[k];
                out += o.byte;
                const std::int64_t ms = std::chrono::duration_cast<std::chrono::microseconds>(o.left - clock_.At(0)).count();
                for (const auto& [hf, ht] : p.holds)
                    if (ms > hf * 1000 + 1200 && ms <= ht * 1000) Fail(name + ": a byte left the line while the control held it");
                if (p.goesMs >= 0 && ms < p.goesMs * 1000) Fail(name + ": a byte left before the control let the send go");
            }
            if (out != p.wire) Fail(name + " sent \"" + Visible(out) + "\", not its program \"" + Visible(p.wire) + "\"");
        }
        if (p.expectSent && r.outcome != "sent") Fail(name + " ended '" + r.outcome + "', not sent");
        if (r.outcome == "never started" || r.outcome == "not drained") Fail(name + " hung: " + r.outcome);
    }

    // Westinghouse receives: whole where the schedule lets them, and whole whenever they say so.
    for (std::size_t i = 1; i < claims_.size(); ++i) {
        const ClaimRun& c = claims_[i];
        const ClaimPlan& p = s_.claims[i - 1];
        if (p.west == West::None) continue;
        const std::string name = "Westinghouse receive " + std::to_string(i);
        if (c.outcome == "program") {
            if (!c.westFinished) Fail(name + " received a program, but the control's side did not play through: " + c.westMismatch);
            if (c.held != p.stored)
                Fail(name + " left \"" + Visible(c.held.value_or("<none>")) + "\", not \"" + Visible(p.stored) + "\"");
            else
                Count(p.west == West::Program ? "Westinghouse program received" : "Westinghouse executive received");
        }
        if (p.predicted && c.outcome != "program") Fail(name + " ended '" + c.outcome + "', not received");
    }

    // Claims: a claim waiting at the close failed with the close.
    for (std::size_t i = 1; i < claims_.size(); ++i) {
        const ClaimRun& c = claims_[i];
        if (!c.recorded) continue;
        if (lingerMs_ < 0 && c.waitingAtClose && c.status.Units.empty()) Count("claim waiting at the close");
        if (!c.dropped && c.status.stage != ClaimStatus::Stage::Done) Fail("claim " + std::to_string(i) + " never ended");
        if (lingerMs_ < 0 && c.waitingAtClose && c.status.Units.empty() && c.status.LineFailure != kClosedUnderTransfer)
            Fail("claim " + std::to_string(i) + " waiting at the close ended with '" + c.status.LineFailure + "', aborted " + std::to_string(c.status.Aborted));
    }

    // A lost line: the cause is told, and the unit it cut carries it.
    for (const Handed& h : handed_)
        if (h.unit.span.End == SpanEnd::Lost && h.unit.cause != kLossCause) Fail("a unit the loss cut names the cause '" + h.unit.cause + "'");
    for (const std::string& cause : lineFailed_)
        if (cause != kLossCause) Fail("the line failed with '" + cause + "'");
}

}  // namespace tarnivex::engine_schedule
