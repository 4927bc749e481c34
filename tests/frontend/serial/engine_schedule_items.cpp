// The items a schedule is made of: programs whole, stalled and broken off, noise, junk, bytes at random.
#include "engine_schedule_planner.h"

namespace tarnivex::engine_schedule {

// Builds the schedule in passes that depend on their order: the items are laid along the line by
// t_, the earliest time for the next bytes, and settled_, when the line has come to rest. endMs
// follows from both and must be set before Disturb, which draws its times from it. Only then are
// the actions sorted and the listing written.
void Planner::Plan() {
    const int T = s_.timeOutMs;
    t_ = Uniform(20, 200);
    const int items = Uniform(3, 10);
    s_.chaos = Chance(0.2);
    bool needUnit = false;  // a claim waits for the next item
    // A claim made inside a program must still get an item, so the loop runs past the item count
    // while one waits. A round spent on Chaos plans no expectation and leaves needUnit set.
    for (int i = 0; i < items || needUnit; ++i) {
        if (s_.chaos && Chance(0.6)) {
            Chaos();
            continue;
        }
        if (!needUnit) {
            const Added added(*this);
            if (Chance(0.08)) Westinghouse();
        }
        // Send adds no expectation for a waiting claim to take, so its weight falls to 0 then; for
        // the same reason claimBefore leaves out kind 5.
        int kind = Pick({35, 10, 10, 9, 7, needUnit ? 0 : 15});
        bool claimBefore = false;
        if (!needUnit && kind != 5 && Chance(0.3)) claimBefore = true;
        if (claimBefore) {
            // On a settled line, right before the item.
            const std::int64_t at = std::max(t_, settled_) + Uniform(5, 30);
            AddClaim(at, false);
            t_ = at + Uniform(10, 40);
        }
        // Claim ids count from 1, and 0 stands for no claim, so the id of the newest claim is the
        // size of the list. ProgramItem may place a claim of its own only when this is 0, which
        // keeps at most one waiting.
        const int claim = claimBefore || needUnit ? static_cast<int>(s_.claims.size()) : 0;
        const std::size_t first = s_.expects.size();
        needUnit = false;
        switch (kind) {
            case 0: needUnit = ProgramItem(!claimBefore && claim == 0 && Chance(0.25)); break;
            case 1: Stalled(); break;
            case 2: Broken(); break;
            case 3: Noise(); break;
            case 4: Junk(); break;
            default: Send(); break;
        }
        // The claim goes to the first expectation the item added. For a stalled or broken program
        // that is the part before the pause, not what follows it. The two are linked both ways:
        // the expectation holds the id, the claim the index, as with id 3 and claims[2].
        if (claim != 0 && first < s_.expects.size()) {
            s_.expects[first].claim = claim;
            s_.claims[claim - 1].takes = static_cast<int>(first);
        }
    }
    s_.endMs = std::max(t_, settled_) + 2 * T + 2 * kMargin;
    Disturb();
    // Must come after Disturb, which adds claims and sends back its own changes to the
    // expectations; done earlier, the claims added there would keep their prediction and time-out.
    if (s_.chaos) {
        for (Expect& e : s_.expects) {
            e.predicted = false;
            e.claim = 0;
        }
        for (SendPlan& p : s_.sends) p.expectSent = false;
        // Dialogs for machines with other time-outs.
        for (ClaimPlan& c : s_.claims) {
            c.timeOutMs = std::array<int, 4>{0, T / 2, T, 2 * T}[static_cast<std::size_t>(Uniform(0, 3))];
            c.predicted = false;
        }
    }
    // Stable, because actions of the same millisecond must keep the order they were planned in: a
    // Restart drawn 0 ms after its Kill has to stay behind it.
    std::stable_sort(s_.actions.begin(), s_.actions.end(), [](const Action& a, const Action& b) { return a.ms < b.ms; });
    for (const Action& a : s_.actions) {
        line_.MarkAt(a.ms);
        Note(a.ms, std::string(ActName(a.act)) + (a.id ? " " + std::to_string(a.id) : "") +
                       (a.act == Act::DiskRoom ? " " + std::to_string(a.value) : "") + (a.drain ? " drain" : ""));
    }
    std::stable_sort(notes_.begin(), notes_.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    std::ostringstream out;
    out << "time-out " << T << " ms\n";
    for (const auto& [ms, text] : notes_) out << "  " << ms << ": " << text << "\n";
    s_.listing = out.str();
}

// Sends bytes in chunks of 1 to 12 and returns the script index of the first. Keys of pauses are
// offsets into bytes, and a pause replaces the usual gap before that byte; one at offset 0 has no
// effect, as the first chunk goes at t_. Afterwards t_ is the time of the last chunk, so a second
// call goes on with no gap unless the caller moves t_.
std::size_t Planner::Bytes(const std::string& bytes, const std::map<std::size_t, int>& pauses) {
    const std::size_t first = line_.Script().size();
    std::size_t at = 0;
    bool firstChunk = true;
    while (at < bytes.size()) {
        std::size_t size = static_cast<std::size_t>(Uniform(1, 12));
        // A chunk must end where a pause is due, or the pause would fall inside it and be lost.
        // With a pause at 5 and a size of 12 drawn at 0, the chunk is cut to 5 bytes and the next
        // round finds the pause at 5.
        const auto next = pauses.upper_bound(at);
        if (next != pauses.end()) size = std::min(size, next->first - at);
        size = std::min(size, bytes.size() - at);
        if (!firstChunk) {
            const auto pause = pauses.find(at);
            t_ += pause != pauses.end() ? pause->second : Uniform(0, 25);
        }
        Chunk(t_, bytes.substr(at, size));
        at += size;
        firstChunk = false;
    }
    return first;
}

// Each line begins with N and has a space before its X; ProgramItem looks for both when it picks a
// place for a header code.
std::string Planner::Body(int lines) {
    std::string body;
    for (int i = 1; i <= lines; ++i) {
        body += "N" + std::to_string(i * 10) + " X" + std::to_string(Uniform(0, 999)) + "." +
                std::to_string(Uniform(0, 99));
        if (Chance(0.3)) body += " Y" + std::to_string(Uniform(0, 999));
        if (Chance(0.1)) body += "\x7f";  // dropped on receive, still the program's
        body += Chance(0.8) ? "\r\n" : "\n";
    }
    return body;
}

// Returns the text from its header, if any, up to the closing "%", which is always the last byte;
// callers take p.size() - 1 as the mark. bodyAt is the offset of the first block. header_ is
// overwritten on each call, so WholeProgram has to run before the next program is made.
std::string Planner::Program(int lines, std::size_t& bodyAt, bool forceOpening) {
    std::string p;
    header_ = {};
    if (Chance(0.4)) {
        // A machine of the list or one it does not hold; a folder that is there or not;
        // each program a name of its own.
        static const char* const kMachines[] = {"PUNCH1", "COMBI1", "PUNCH7"};
        static const char* const kFolders[] = {"JOB", "Tarnivex"};
        std::string header = HeaderLines(kMachines[Uniform(0, 2)], kFolders[Uniform(0, 1)], "P" + std::to_string(++names_), "\r\n");
        // Hides the parameter of the same name inside this block only; Body below still gets the
        // count. Each header line loses its leading code byte and its CR LF, and three lines are
        // needed, each ended by CR LF.
        std::vector<std::string> lines;
        for (std::size_t at = 0; at < header.size();) {
            const std::size_t end = header.find("\r\n", at);
            lines.push_back(header.substr(at + 1, end - at - 1));
            at = end + 2;
        }
        header_ = {0, 0, 0, lines[0], lines[1], lines[2]};
        // The two-line header of the modes that name no machine, as the send writes it.
        const Added added(*this);
        if (Chance(0.35)) {
            header_.machine.clear();
            header = HeaderLines("", header_.directory, header_.name, "\r\n");
        }
        p += header;
    }
    // Broken forces the opening so that its second program starts with a header or a "%" and not
    // straight with a block.
    if (forceOpening || Chance(0.5)) p += "%\r\n";
    bodyAt = p.size();
    return p + Body(lines) + "%";
}

// Records a program that reaches the line complete, even if a pause splits it. p must end at its
// mark, without the line end sent after it: with first 100 and 50 bytes, last is 149. Leader bytes
// count for start but not for first.
void Planner::WholeProgram(std::size_t first, const std::string& p) {
    std::size_t at = 0;
    while (at < p.size() && IsLeaderByte(p[at])) ++at;
    Schedule::Whole whole = header_;
    whole.start = first;
    whole.first = first + at;
    whole.last = first + p.size() - 1;
    s_.programs.push_back(whole);
}

// Every second claim is a dialog, by its id: 2, 4 and so on; the parameter can only force one. The
// claim is stored before its action, so that the size already is its id.
void Planner::AddClaim(std::int64_t ms, bool mid, bool dialog) {
    ClaimPlan plan;
    plan.ms = ms;
    plan.midProgram = mid;
    plan.dialog = dialog || (s_.claims.size() + 1) % 2 == 0;
    s_.claims.push_back(plan);
    s_.actions.push_back({ms, Act::Claim, static_cast<int>(s_.claims.size()), 0, false});
}

// Plans one whole program, perhaps with a pause, a header code in its blocks or a claim made over
// it. Returns whether the claim was really placed, since it is dropped when its gap is taken; Plan
// then gives that claim the next item.
bool Planner::ProgramItem(bool claimInside) {
    const int T = s_.timeOutMs;
    std::size_t bodyAt = 0;
    std::string p = Program(claimInside ? Uniform(2, 4) : Uniform(1, 5), bodyAt);
    std::map<std::size_t, int> pauses;
    bool pause = false;
    bool lastLine = false;
    if (Chance(0.3)) {
        // Just below the time-out, never before a "%", nor before the line ends ahead of it;
        // or (added) there too: the program is whole once its mark comes.
        const std::size_t at = bodyAt + static_cast<std::size_t>(Uniform(1, static_cast<int>(p.size() - bodyAt - 1)));
        // Looks past line ends and 0x7f from the chosen byte. If the closing mark comes next,
        // nothing of the program but its mark would follow the pause, and the place is refused
        // here.
        pause = p.find_first_not_of("\r\n\x7f", at) != p.size() - 1;
        if (pause) pauses[at] = T - Uniform(1, 60);
        const Added added(*this);
        if (!pause && Chance(0.5)) {
            pauses[at] = T - Uniform(1, 60);
            pause = lastLine = true;
        }
    }
    // (Added) a header code inside the program's blocks, at a line's start or inside a line:
    // a byte of the program, never where a pause came at once before it.
    {
        const Added added(*this);
        std::vector<std::size_t> starts;
        for (std::size_t i = p.find('\n', bodyAt); i != std::string::npos && i + 1 < p.size() - 1; i = p.find('\n', i + 1))
            if (p[i + 1] == 'N') starts.push_back(i + 1);
        if (!starts.empty() && Chance(0.3)) {
            std::size_t at = starts[static_cast<std::size_t>(Uniform(0, static_cast<int>(starts.size()) - 1))];
            if (Chance(0.5)) at = p.find(' ', at);
            // True if only line ends, 0x7f or spaces lie between a pause and the chosen byte. A
            // header code there would be the first thing after the pause, which is how Broken
            // begins a new program.
            const bool afterPause = std::any_of(pauses.begin(), pauses.end(), [&](const auto& pause) {
                return pause.first <= at && p.find_first_not_of("\r\n\x7f ", pause.first) >= at;
            });
            // One byte replaces another, so the length and the offsets in pauses stay valid.
            if (at < p.size() - 1 && !afterPause) p[at] = static_cast<char>(kHeaderMachineCode + Uniform(0, 2));
        }
    }
    std::int64_t claimAt = -1;
    if (claimInside) {
        // After the first line of blocks and a byte more, in a gap of its own.
        const std::size_t lineEnd = p.find('\n', bodyAt);
        // One byte into the second line: if the first line's LF is at 9, the cut is at 11 and the
        // N at 10 still goes before the claim.
        const std::size_t at = lineEnd + 2;
        if (at < p.size() - 1 && !pauses.count(at)) pauses[at] = Uniform(30, 60);
        else claimInside = false;
    }
    const std::int64_t start = t_;
    std::size_t first = 0;
    if (claimInside) {
        const std::size_t lineEnd = p.find('\n', bodyAt);
        const std::size_t cut = lineEnd + 2;
        first = Bytes(p.substr(0, cut), pauses);
        std::map<std::size_t, int> later;
        // Offsets are counted anew from the cut. The pause at the cut itself is left out because
        // it is added to t_ by hand, with the claim halfway: a last byte at 1000 and a gap of 50
        // give a claim at 1025 and the next byte at 1050.
        for (const auto& [at, ms] : pauses)
            if (at > cut) later[at - cut] = ms;
        const int gap = pauses[cut];
        claimAt = t_ + gap / 2;
        AddClaim(claimAt, true);
        t_ += gap;
        (void)Bytes(p.substr(cut), later);
    } else {
        first = Bytes(p, pauses);
    }
    WholeProgram(first, p);
    Expect e;
    e.from = first;
    e.to = first + p.size();
    e.kind = SpanKind::Program;
    e.end = SpanEnd::Mark;
    e.startMs = start;
    e.sink = claimInside;
    e.what = std::string("program") + (lastLine ? " with a pause inside its last line" : pause ? " with a pause below the time-out" : "") +
             (claimInside ? " claimed over" : "");
    (void)Bytes("\r\n");
    e.settleMs = t_;
    s_.expects.push_back(e);
    settled_ = t_;
    t_ += Chance(0.5) ? 0 : Uniform(0, 300);
    return claimInside;
}

// A pause past the time-out inside the body splits one program into two expectations: the part
// before ends quiet T after its last byte, the rest ends with the mark. The rest's span takes in
// the CR LF, hence the 2.
void Planner::Stalled() {
    const int T = s_.timeOutMs;
    std::size_t bodyAt = 0;
    const std::string p = Program(Uniform(2, 4), bodyAt);
    // Where what follows begins with a letter or digit.
    std::vector<std::size_t> places;
    for (std::size_t i = bodyAt + 1; i + 1 < p.size(); ++i)
        if (std::isalnum(static_cast<unsigned char>(p[i]))) places.push_back(i);
    const std::size_t cut = places[static_cast<std::size_t>(Uniform(0, static_cast<int>(places.size()) - 1))];
    const std::int64_t start = t_;
    const std::size_t first = Bytes(p.substr(0, cut));
    const std::int64_t lastPrefix = t_;
    t_ += T + Uniform(1, 150);
    (void)Bytes(p.substr(cut) + "\r\n");
    Expect a{first, first + cut, SpanKind::Incomplete, SpanEnd::Quiet, 0, false, start, lastPrefix + T, "stalled program", true};
    Expect b{first + cut, first + p.size() + 2, SpanKind::Rest, SpanEnd::Mark, 0, false, start, t_ + T, "its rest after the time-out", true};
    WholeProgram(first, p);
    s_.expects.push_back(a);
    s_.expects.push_back(b);
    settled_ = t_ + T;
    t_ += 2 * T + kMargin;
}

// The first program stops inside a line and a second begins after a pause. Only the second is
// recorded as whole: the first never gets its mark, and header_ by now describes the second.
void Planner::Broken() {
    const int T = s_.timeOutMs;
    std::size_t bodyAt = 0;
    const std::string a = Program(Uniform(1, 4), bodyAt);
    // Inside a line: after a letter or digit.
    std::vector<std::size_t> places;
    for (std::size_t i = bodyAt + 1; i < a.size(); ++i)
        if (std::isalnum(static_cast<unsigned char>(a[i - 1]))) places.push_back(i);
    const std::size_t cut = places[static_cast<std::size_t>(Uniform(0, static_cast<int>(places.size()) - 1))];
    std::size_t bodyB = 0;
    const std::string b = Program(Uniform(1, 4), bodyB, true);
    const bool header = IsHeaderCode(b[0]);
    const std::int64_t start = t_;
    const std::size_t first = Bytes(a.substr(0, cut));
    const std::int64_t lastPrefix = t_;
    // Long enough to count as a break but short of the time-out, so it is the next program's start
    // that ends the first one, by its header or its "%".
    t_ += Uniform(Framer::kBrokenLinePauseMs, T - 1);
    // Or the control gives up past the time-out and begins the next with its header: the
    // first ends quiet, and the header begins a program, no rest of it.
    bool quiet = false;
    if (header) {
        const Added added(*this);
        if (Chance(0.3)) {
            quiet = true;
            t_ = lastPrefix + T + Uniform(1, 150);
        }
    }
    const std::int64_t startB = t_;
    const std::size_t firstB = Bytes(b);
    (void)Bytes("\r\n");
    s_.expects.push_back({first, first + cut, SpanKind::Incomplete, quiet ? SpanEnd::Quiet : header ? SpanEnd::Header : SpanEnd::Broken,
                          0, false, start, quiet ? lastPrefix + T : startB,
                          quiet ? "program given up past the time-out" : "program broken off", true});
    WholeProgram(firstB, b);
    s_.expects.push_back({firstB, firstB + b.size(), SpanKind::Program, SpanEnd::Mark, 0, false, startB, t_,
                          quiet ? "program with a header after one given up" : "program after the break", true});
    settled_ = t_;
    t_ += Chance(0.5) ? 0 : Uniform(0, 300);
}

void Planner::Chaos() {
    const int T = s_.timeOutMs;
    // The literal is split after \xfe because the hex escape would take in the A and B as digits.
    // The NUL is added apart, as a string built from a literal stops at the first one.
    static const std::string kAny = std::string("N10 X5.%\r\n\r\nY7%%\x17\x18\x19\x11\x12\x13\x14\x7f\x01\x05\x80\xfe" "AB") + '\0';
    const int n = Uniform(1, 60);
    for (int i = 0; i < n; ++i) {
        std::string chunk;
        for (int k = Uniform(1, 8); k > 0; --k) chunk += kAny[static_cast<std::size_t>(Uniform(0, static_cast<int>(kAny.size()) - 1))];
        Chunk(t_, chunk);
        // The gaps fall on both sides of the broken-line pause and of the time-out, or well past
        // it. No expectation is planned.
        switch (Pick({70, 10, 10, 10})) {
            case 0: t_ += Uniform(0, 25); break;
            case 1: t_ += Uniform(Framer::kBrokenLinePauseMs - 20, Framer::kBrokenLinePauseMs + 20); break;
            case 2: t_ += Uniform(T - 30, T + 30); break;
            default: t_ += Uniform(T, 3 * T); break;
        }
    }
    settled_ = t_ + 2 * T;
}

void Planner::Noise() {
    const int T = s_.timeOutMs;
    static const std::string kNoise = "\x01\x02\x05\x06\x08\x0b\x0c\x0e\x0f\x10\x15\x16\x1b\x1c\x1e\x80\x91\xa7\xfe\xff";
    std::string bytes;
    const int n = Uniform(3, 30);
    for (int i = 0; i < n; ++i) {
        // The first byte is always from kNoise; letters, digits and line ends may only come after
        // it.
        if (i == 0 || Chance(0.5)) bytes += kNoise[static_cast<std::size_t>(Uniform(0, static_cast<int>(kNoise.size()) - 1))];
        else bytes += "AB7 \r\n"[Uniform(0, 5)];
    }
    const std::int64_t start = t_;
    const std::size_t first = Bytes(bytes);
    s_.expects.push_back({first, first + bytes.size(), SpanKind::Noise, SpanEnd::Quiet, 0, false, start, t_ + T, "noise", true});
    settled_ = t_ + T;
    t_ += T + kMargin;
}

void Planner::Junk() {
    const int T = s_.timeOutMs;
    std::string bytes;
    const int n = Uniform(2, 20);
    // The first byte is always a letter or digit, which sets this apart from Noise. No "%" can
    // occur, so only the time-out ends it.
    for (int i = 0; i < n; ++i) bytes += i == 0 ? "QZ7"[Uniform(0, 2)] : "HELO 123:#\r\n"[Uniform(0, 11)];
    const std::int64_t start = t_;
    const std::size_t first = Bytes(bytes);
    s_.expects.push_back({first, first + bytes.size(), SpanKind::Incomplete, SpanEnd::Quiet, 0, false, start, t_ + T, "printable junk", true});
    settled_ = t_ + 2 * T;
    t_ += 2 * T + kMargin;
}

}  // namespace tarnivex::engine_schedule
