// Seeded random schedules of a control and the windows around one port, run on the front end's
// own code turned step by step on a simulated line whose clock the test drives: one seed, one
// result, on any machine. The port is the background receive's (its engine and its filer
// stepped, filing into the job folders of a suite tree of its own); the send is the send
// dialog's (SendProgram, its waits turning the port through the waiter), and every other claim
// is the receive dialog's own receive (TextReceive: its program left in the work file, what is
// no program kept aside in its job folder, checked byte for byte; Abort its only button). The control sends
// programs with and without the suite's header and an opening "%", noise, printable junk,
// programs that pause just below or just above the time-out inside, programs broken off inside a
// line, and go-aheads (XON/XOFF: DC3 never one, DC1 DC3 in one read holds the send) for a send
// waiting on the port; the windows claim the next program (while the line is settled or while a
// program is coming in), abort or drop a claim, start and abort sends, give the disk no room and
// room again, and end the front end (File > Exit) or let the port close once idle
// (CloseWhenIdle); the line may be lost, and the background receive takes it again. While no
// dialog or send is open the windows may select another machine or save the background's
// settings (at another rate or the same), and the front end may die between two reads of its
// port and be started again later, or only at the end: what it had read is then on disk, and
// its next start files it. While a receive dialog's own program comes in, the front end may be
// killed (the dialog's code, on a thread of its own, never goes on; the next start keeps what
// came under the name typed and its rest beside it), the dialog aborted, or the front end closed.
// A dialog may open while the background's line is lost and not yet back (the line is a device
// of handles, SimPort, so that a port of the dialog's own would be one too). Headers come in the
// forms the send writes (three lines, or two without the machine's), after cuts and rests and
// after a program given up past the time-out; a program sent whole reads back by its header.
// Westinghouse jobs (a send or the receive dialog's receive, of a program or an executive) run on
// a settled line, the control playing its side as the job answers (SimConversation); what the
// job reads is its own, and what it sends the control checks byte for byte.
//
// Replay: TARNIVEX_SIM_SEED=n runs schedule n alone and prints it; TARNIVEX_SIM_SCHEDULES=n runs
// n schedules from seed TARNIVEX_SIM_FIRST (1 unless set).
//
// The spacing rules that make a schedule's framing unambiguous (T: the time-out, 700 to 1200 ms;
// the quiet after noise and a rest is T too):
// 1. Chunks of one item follow each other within 25 ms, but for the pauses an item is made of.
// 2. A program (its first byte through its "%") is followed by its line end; the next item may
//    follow at once. A pause inside it is just below T (T-60 to T-1 ms), and what follows the
//    pause is no "%" and no header, nor line ends and then the "%" (or, added, it is: a pause
//    inside its last line cuts nothing once its mark comes). A header's code may stand among its
//    blocks, at a line's start or inside a line, but never at once after a pause: a byte of it.
// 3. Noise (control codes that are no NC text, bytes above 127) is followed by a quiet of T and a
//    margin; printable junk and a rest (both ended by the time-out, then the quiet) by 2T and a
//    margin.
// 4. A stalled program pauses just above T (T+1 to T+150 ms) at a place where what follows
//    begins with a letter or digit: its lines so far end Incomplete, what follows through its "%"
//    and that mark's line end is its Rest, ended by the mark.
// 5. A program broken off pauses 500 ms to T-1 inside a line, then at once the next program
//    begins with "%" or the header; that one is whole.
// 6. A send starts on a settled line; until its program has left the line the control sends its
//    go-ahead (and DC3/DC1 or a hold of our output) and nothing else.
// 7. A claim is made on a settled line right before a program, noise, junk or a stalled or broken
//    program, or inside a program once its first line and a byte more have been read; then it
//    takes the next item. One claim at a time; the windows end it once it is done.
// Close, CloseWhenIdle, a line loss (and its reopening), an aborted or dropped claim, a claim at
// any moment, the port's mode set at another rate come at random times: an item they may touch
// is not predicted, only the conservation of its bytes. One schedule in five also sends bytes at
// random (marks, headers, tape control bytes, noise) at any pace, to dialogs with other
// time-outs: there nothing is predicted.
//
// What every schedule must show: each byte read lies in exactly one unit handed on, or is leader
// or the go-ahead a send took; each unit's file holds its bytes, or its error says how many it
// holds, and once the disk has room again every unit is whole; no byte that came to the open
// port stays unread; each unit handed to the background receive is filed once, as its kind, in
// its place (a program under its header's name or a new one in its header's folder, what is no
// program kept aside byte for byte in the job folder, the rest of a cut transfer beside it), and
// nothing else is left in the job folders or the program folder; a send sees its go-ahead as it
// comes, writes nothing before the control lets it and nothing while held, puts its program on
// the line with the end of block for each line end, and never ends "sent" once closed under; a
// claim waiting at the close fails with the close; a lingering port closes once the line is
// quiet; the line's rate never changes while a program comes in; a program handed on is one the
// control sent whole, or the part of one from a mark that begins a program, from a quiet after a
// cut, or whose beginning the port never had; the run ends. Across a death:
// what the port held unread dies with it, what it had read of its transfer is kept aside at the
// next start under its header's name (or "Received") and its rest beside it. The places are those
// of the machine selected when a unit came (or, one a change cut, the next).
#include <array>
#include <cctype>
#include <cstdint>
#include <cstdlib>
#include <stdlib.h>
#include <filesystem>
#include <iostream>
#include <map>
#include <optional>
#include <random>
#include <regex>
#include <set>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "common/suite_config.h"
#include "common/text_format.h"
#include "fixtures/scripted_ui.h"
#include "fixtures/sim_control.h"
#include "fixtures/sim_front_end.h"
#include "fixtures/sim_line.h"
#include "fixtures/span_names.h"
#include "frontend/background_receive.h"
#include "frontend/receive_session.h"
#include "frontend/receive_text.h"
#include "frontend/receive_westinghouse.h"
#include "frontend/send_program.h"
#include "frontend/send_westinghouse.h"
#include "frontend/serial/framer.h"
#include "frontend/serial/port_engine.h"
#include "frontend/serial/received_data.h"
#include "frontend/serial/transfer_header.h"
#include "platform/files.h"

namespace tarnivex {
namespace {

using test::SimClock;
using test::SimLine;
using Fate = SimLine::Fate;

constexpr int kMaxStepMs = 40;
constexpr int kMargin = 150;
constexpr std::int64_t kNever = INT64_MAX / 4;
const char* const kLossCause = "The device hung up.";
const char* const kLine = "9600,E,7,2";

using test::EndName;
using test::KindName;

using test::Visible;

bool IsLeaderByte(char c) {
    const auto u = static_cast<unsigned char>(c);
    // Blanks, line ends, tape control bytes (NUL, DC1-DC4, SUB, DEL), the end mark.
    return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '%' || u == 0 || (u >= 0x11 && u <= 0x14) ||
           u == 0x1a || u == 0x7f;
}

// A rest that ends at its transfer's own mark ("%", line ends after it at most).
bool EndsWithMark(const std::string& bytes) {
    std::size_t end = bytes.size();
    while (end > 0 && (bytes[end - 1] == '\r' || bytes[end - 1] == '\n' || bytes[end - 1] == ' ' || bytes[end - 1] == '\t' ||
                       bytes[end - 1] == '\x7f'))
        --end;
    return end > 0 && bytes[end - 1] == '%';
}

// The bytes from the first that is no leader on.
std::string StripLeader(const std::string& bytes) {
    std::size_t at = 0;
    while (at < bytes.size() && IsLeaderByte(bytes[at])) ++at;
    return bytes.substr(at);
}

// The name data kept aside go under: the header's, else "Received".
std::string KeptBaseOf(const std::string& bytes, const FramerSettings& framing) {
    const ReceivedProgram header = MakeReceivedProgram(bytes, false, framing.Dropped, framing.ModeThreeHeader);
    return AcceptableReceivedName(header.Name.Value) ? header.Name.Value : std::string("Received");
}

// A byte a waiting send with the rule takes, by the framer's documented rule.
bool Takes(const GoAheadRule& rule, char c) {
    const auto u = static_cast<unsigned char>(c);
    if (rule.XonXoff && c == '\x13') return false;
    if (rule.Kind == GoAheadKind::Character) return c == rule.Character;
    if (rule.Kind != GoAheadKind::AnyControl || u >= 32) return false;
    return c != '\r' && c != '\n' && c != '\t' && c != '\0' && !IsHeaderCode(c);
}

// ---- The schedule ---------------------------------------------------------------------------

enum class Act {
    Claim, AbortClaim, EndClaimEarly, StartSend, AbortSend, DiskRoom, Close, Linger, SetMode, SelectMachine, SaveSettings, Kill, Restart,
    // While a receive dialog's own program comes in (once it is coming): the front end killed,
    // the dialog's Abort, File > Exit.
    KillInDialog, AbortInDialog, CloseInDialog
};

const char* ActName(Act a) {
    switch (a) {
        case Act::Claim: return "claim";
        case Act::AbortClaim: return "abort claim";
        case Act::EndClaimEarly: return "drop claim";
        case Act::StartSend: return "start send";
        case Act::AbortSend: return "abort send";
        case Act::DiskRoom: return "disk room";
        case Act::Close: return "close";
        case Act::Linger: return "close when idle";
        case Act::SetMode: return "set mode";
        case Act::SelectMachine: return "select machine";
        case Act::SaveSettings: return "save settings at";
        case Act::Kill: return "kill";
        case Act::Restart: return "restart";
        case Act::KillInDialog: return "kill in dialog";
        case Act::AbortInDialog: return "abort in dialog";
        case Act::CloseInDialog: return "close in dialog";
    }
    return "?";
}

struct Action {
    std::int64_t ms = 0;
    Act act = Act::Close;
    int id = 0;               // the claim's or the send's
    std::int64_t value = 0;   // disk room; the machine; the line's rate
    bool drain = false;
};

// An item whose framing the spacing rules decide: script bytes [from, to) as one span.
struct Expect {
    std::size_t from = 0, to = 0;
    SpanKind kind = SpanKind::Program;
    std::optional<SpanEnd> end;
    int claim = 0;  // the claim that takes it (0: none predicted)
    bool sink = false;  // predicted to go to the sink (a program coming in when a claim was made)
    std::int64_t startMs = 0, settleMs = 0;
    std::string what;
    bool predicted = true;
};

// A program as the send puts it on the line: each line end (CR LF, a lone LF) the end of block
// CR LF; it ends with its own mark, so no second one follows.
std::string OnTheWire(const std::string& program) {
    std::string out;
    for (std::size_t i = 0; i < program.size(); ++i) {
        if (program[i] == '\r' && i + 1 < program.size() && program[i + 1] == '\n') continue;
        if (program[i] == '\n' || program[i] == '\r') out += "\r\n";
        else out += program[i];
    }
    return out;
}

// A Westinghouse job: the control drives it, one step after the other (SimConversation).
enum class West { None, Program, Executive };

std::vector<test::SimConversation::Step> Conversation(const std::vector<test::ControlScript::Step>& steps) {
    std::vector<test::SimConversation::Step> out;
    for (const auto& step : steps) out.push_back({step.send, step.expect, step.pauseMs});
    return out;
}

// A program's data stream as a Westinghouse control must receive it, in blocks of 256: the data
// mark, each character encoded, the end mark and the fill.
std::string WestinghouseStream(const std::string& program) {
    std::string s("\xAA\0", 2);
    for (const char c : program) {
        const WestinghouseBytes e = EncodeWestinghouse(static_cast<unsigned char>(c));
        for (int i = 0; i < e.count; ++i) s += static_cast<char>(e.bytes[static_cast<std::size_t>(i)]);
    }
    s += '\xA5';
    while (s.size() % 256 != 0) s += '\xA0';
    return s;
}

struct SendPlan {
    GoAheadRule rule;
    West west = West::None;
    std::vector<test::SimConversation::Step> control;  // a Westinghouse send: the control's side
    std::string program;  // the file sent
    std::string wire;     // what the send puts on the line
    std::int64_t startMs = 0;
    std::optional<std::size_t> goAhead;  // the script index of the go-ahead byte
    std::int64_t goAheadMs = -1;
    std::int64_t goesMs = -1;            // when the send may write (the go-ahead, or the DC1 after a hold)
    std::vector<std::pair<std::int64_t, std::int64_t>> holds;  // of our output while it is written
    std::int64_t doneMs = 0;            // by when its program has left the line
    bool expectSent = false;
};

struct ClaimPlan {
    std::int64_t ms = 0;
    bool midProgram = false;
    int takes = -1;        // the Expect it takes
    int timeOutMs = -1;    // the machine's time-out the dialog frames with (-1: the port's)
    // The receive dialog's (the shipped receive, its waits turning the port through the waiter):
    // a claim with an even number, and those planned as dialogs.
    bool dialog = false;
    // A Westinghouse receive: the control's side, and the work file it leaves when whole.
    West west = West::None;
    std::vector<test::SimConversation::Step> control;
    std::string stored;
    bool predicted = false;  // its result is predicted (no disturbance reaches it)
    std::int64_t doneMs = 0;
};

struct Schedule {
    int timeOutMs = 1000;
    bool chaos = false;  // bytes at random: only what holds for any bytes is checked
    std::vector<Action> actions;
    std::vector<Expect> expects;
    std::vector<SendPlan> sends;
    std::vector<ClaimPlan> claims;
    std::vector<std::int64_t> chunkTimes;
    // The programs the control sends whole: the script indices of each one's first byte, of
    // its first byte that is no leader and of its last byte.
    struct Whole {
        std::size_t start = 0, first = 0, last = 0;
        std::string machine, directory, name;  // its header's values ("": no such line)
    };
    std::vector<Whole> programs;
    std::int64_t endMs = 0;
    std::string listing;
};

class Planner {
public:
    Planner(std::uint64_t seed, SimLine& line, Schedule& s) : rng_(seed), added_(seed * 0x9E3779B97F4A7C15ULL + 17), line_(line), s_(s) {
        s_.timeOutMs = Uniform(700, 1200);
    }

    void Plan() {
        const int T = s_.timeOutMs;
        t_ = Uniform(20, 200);
        const int items = Uniform(3, 10);
        s_.chaos = Chance(0.2);
        bool needUnit = false;  // a claim waits for the next item
        for (int i = 0; i < items || needUnit; ++i) {
            if (s_.chaos && Chance(0.6)) {
                Chaos();
                continue;
            }
            if (!needUnit) {
                const Added added(*this);
                if (Chance(0.08)) Westinghouse();
            }
            int kind = Pick({35, 10, 10, 9, 7, needUnit ? 0 : 15});
            bool claimBefore = false;
            if (!needUnit && kind != 5 && Chance(0.3)) claimBefore = true;
            if (claimBefore) {
                // On a settled line, right before the item.
                const std::int64_t at = std::max(t_, settled_) + Uniform(5, 30);
                AddClaim(at, false);
                t_ = at + Uniform(10, 40);
            }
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
            if (claim != 0 && first < s_.expects.size()) {
                s_.expects[first].claim = claim;
                s_.claims[claim - 1].takes = static_cast<int>(first);
            }
        }
        s_.endMs = std::max(t_, settled_) + 2 * T + 2 * kMargin;
        Disturb();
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

private:
    int Uniform(int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(rng_); }
    bool Chance(double p) { return std::bernoulli_distribution(p)(rng_); }
    int Pick(std::initializer_list<int> weights) { return std::discrete_distribution<int>(weights.begin(), weights.end())(rng_); }

    void Note(std::int64_t ms, std::string text) { notes_.emplace_back(ms, std::move(text)); }

    void Chunk(std::int64_t ms, const std::string& bytes) {
        line_.SendAt(ms, bytes);
        s_.chunkTimes.push_back(ms);
        Note(ms, "\"" + Visible(bytes) + "\"");
    }

    // Sends the bytes in chunks from t_, pausing before the positions given; t_ ends at the
    // last chunk. Returns the script index of the first byte.
    std::size_t Bytes(const std::string& bytes, const std::map<std::size_t, int>& pauses = {}) {
        const std::size_t first = line_.Script().size();
        std::size_t at = 0;
        bool firstChunk = true;
        while (at < bytes.size()) {
            std::size_t size = static_cast<std::size_t>(Uniform(1, 12));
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

    std::string Body(int lines) {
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

    // A program: header or not, opening "%" or not; `bodyAt` where its first block begins.
    std::string Program(int lines, std::size_t& bodyAt, bool forceOpening = false) {
        std::string p;
        header_ = {};
        if (Chance(0.4)) {
            // A machine of the list or one it does not hold; a folder that is there or not;
            // each program a name of its own.
            static const char* const kMachines[] = {"PUNCH1", "COMBI1", "PUNCH7"};
            static const char* const kFolders[] = {"JOB", "Tarnivex"};
            std::string header = HeaderLines(kMachines[Uniform(0, 2)], kFolders[Uniform(0, 1)], "P" + std::to_string(++names_), "\r\n");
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
        if (forceOpening || Chance(0.5)) p += "%\r\n";
        bodyAt = p.size();
        return p + Body(lines) + "%";
    }

    void WholeProgram(std::size_t first, const std::string& p) {
        std::size_t at = 0;
        while (at < p.size() && IsLeaderByte(p[at])) ++at;
        Schedule::Whole whole = header_;
        whole.start = first;
        whole.first = first + at;
        whole.last = first + p.size() - 1;
        s_.programs.push_back(whole);
    }

    void AddClaim(std::int64_t ms, bool mid, bool dialog = false) {
        ClaimPlan plan;
        plan.ms = ms;
        plan.midProgram = mid;
        plan.dialog = dialog || (s_.claims.size() + 1) % 2 == 0;
        s_.claims.push_back(plan);
        s_.actions.push_back({ms, Act::Claim, static_cast<int>(s_.claims.size()), 0, false});
    }

    // A whole program; returns true when a claim was made while it came in (the next item is
    // then the claim's).
    bool ProgramItem(bool claimInside) {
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
                const bool afterPause = std::any_of(pauses.begin(), pauses.end(), [&](const auto& pause) {
                    return pause.first <= at && p.find_first_not_of("\r\n\x7f ", pause.first) >= at;
                });
                if (at < p.size() - 1 && !afterPause) p[at] = static_cast<char>(kHeaderMachineCode + Uniform(0, 2));
            }
        }
        std::int64_t claimAt = -1;
        if (claimInside) {
            // After the first line of blocks and a byte more, in a gap of its own.
            const std::size_t lineEnd = p.find('\n', bodyAt);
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

    void Stalled() {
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

    void Broken() {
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

    // Any bytes at any pace: program text, marks, headers, tape control bytes, noise, NUL; pauses
    // around the broken-line pause and the time-out.
    void Chaos() {
        const int T = s_.timeOutMs;
        static const std::string kAny = std::string("N10 X5.%\r\n\r\nY7%%\x17\x18\x19\x11\x12\x13\x14\x7f\x01\x05\x80\xfe" "AB") + '\0';
        const int n = Uniform(1, 60);
        for (int i = 0; i < n; ++i) {
            std::string chunk;
            for (int k = Uniform(1, 8); k > 0; --k) chunk += kAny[static_cast<std::size_t>(Uniform(0, static_cast<int>(kAny.size()) - 1))];
            Chunk(t_, chunk);
            switch (Pick({70, 10, 10, 10})) {
                case 0: t_ += Uniform(0, 25); break;
                case 1: t_ += Uniform(Framer::kBrokenLinePauseMs - 20, Framer::kBrokenLinePauseMs + 20); break;
                case 2: t_ += Uniform(T - 30, T + 30); break;
                default: t_ += Uniform(T, 3 * T); break;
            }
        }
        settled_ = t_ + 2 * T;
    }

    void Noise() {
        const int T = s_.timeOutMs;
        static const std::string kNoise = "\x01\x02\x05\x06\x08\x0b\x0c\x0e\x0f\x10\x15\x16\x1b\x1c\x1e\x80\x91\xa7\xfe\xff";
        std::string bytes;
        const int n = Uniform(3, 30);
        for (int i = 0; i < n; ++i) {
            if (i == 0 || Chance(0.5)) bytes += kNoise[static_cast<std::size_t>(Uniform(0, static_cast<int>(kNoise.size()) - 1))];
            else bytes += "AB7 \r\n"[Uniform(0, 5)];
        }
        const std::int64_t start = t_;
        const std::size_t first = Bytes(bytes);
        s_.expects.push_back({first, first + bytes.size(), SpanKind::Noise, SpanEnd::Quiet, 0, false, start, t_ + T, "noise", true});
        settled_ = t_ + T;
        t_ += T + kMargin;
    }

    void Junk() {
        const int T = s_.timeOutMs;
        std::string bytes;
        const int n = Uniform(2, 20);
        for (int i = 0; i < n; ++i) bytes += i == 0 ? "QZ7"[Uniform(0, 2)] : "HELO 123:#\r\n"[Uniform(0, 11)];
        const std::int64_t start = t_;
        const std::size_t first = Bytes(bytes);
        s_.expects.push_back({first, first + bytes.size(), SpanKind::Incomplete, SpanEnd::Quiet, 0, false, start, t_ + T, "printable junk", true});
        settled_ = t_ + 2 * T;
        t_ += 2 * T + kMargin;
    }

    // A Westinghouse job on a settled line: a send of a program or an executive, or the receive
    // dialog's receive of one; the control plays its side as the job answers. Nothing else comes
    // from the control until it is over.
    void Westinghouse() {
        const West west = Chance(0.5) ? West::Program : West::Executive;
        const bool send = Chance(0.5);
        const std::int64_t start = std::max(t_, settled_) + Uniform(5, 50);
        std::size_t bytes = 0;
        std::vector<test::SimConversation::Step> control;
        std::string file, stored;
        if (send && west == West::Program) {
            std::size_t bodyAt = 0;
            file = Body(Uniform(1, 40));
            const std::string stream = WestinghouseStream(file);
            test::WestinghouseSendScript w(false, stream);
            w.Dc4().Cr();
            while (w.Left() > 0) w.Request();
            w.Esc();
            control = Conversation(w.Steps());
            bytes = stream.size();
            (void)bodyAt;
        } else if (send) {
            // The header of 256 bytes stays behind; a BEL goes out twice.
            file = std::string(256, 'H');
            for (int n = Uniform(1, 700); n > 0; --n) file += static_cast<char>(Chance(0.05) ? '\a' : Uniform(0, 255));
            std::string stream;
            for (std::size_t i = 256; i < file.size(); ++i) stream += file[i] == '\a' ? std::string("\a\a") : std::string(1, file[i]);
            test::WestinghouseSendScript w(true, stream);
            w.Request();
            while (w.Left() > 0) w.Request();
            w.Sub().Cr().Esc();
            control = Conversation(w.Steps());
            bytes = stream.size();
        } else if (west == West::Program) {
            // Two characters the receive does not store, the text, the end mark; CR is dropped
            // and LF a line end.
            std::string text = Body(Uniform(1, 30));
            std::string data = "AB";
            for (const char c : text)
                if (c != '\r' && c != '\x7f') data += c;
            for (const char c : data.substr(2)) stored += c == '\n' ? std::string("\r\n") : std::string(1, c);
            data += '\xA5';
            test::WestinghouseScript w(false);
            w.Transfer(data, 'P');
            control = Conversation(w.Steps());
            bytes = data.size();
        } else {
            std::string data;
            const int blocks = Uniform(1, 3);
            for (int n = 256 * blocks; n > 0; --n) data += static_cast<char>(Chance(0.02) ? '\x1b' : Uniform(0, 255));
            test::WestinghouseScript w(true);
            w.Dc4('X').Cr();
            for (int b = 0; b < blocks; ++b) w.Etb().Cr().Data(data.substr(static_cast<std::size_t>(b) * 256, 256), 16);
            w.Sub().Cr();
            control = Conversation(w.Steps());
            stored = std::to_string(blocks) + std::string(255, '\0') + data;
            bytes = data.size();
        }
        // Every byte goes both ways, at about 1.15 ms a byte, and the job's turns between.
        const std::int64_t done = start + kMaxStepMs + static_cast<std::int64_t>(bytes) * 4 + 400;
        if (send) {
            SendPlan plan;
            plan.west = west;
            plan.program = file;
            plan.control = control;
            plan.startMs = start;
            plan.doneMs = done;
            plan.expectSent = true;
            const int id = static_cast<int>(s_.sends.size()) + 1;
            s_.actions.push_back({start, Act::StartSend, id, 0, false});
            s_.actions.push_back({done + 60, Act::AbortSend, id, 0, false});
            Note(start, std::string("Westinghouse send of ") + (west == West::Program ? "a program" : "an executive"));
            s_.sends.push_back(plan);
        } else {
            // Its claim is made once the schedule is planned, so that the others keep theirs.
            ClaimPlan plan;
            plan.ms = start;
            plan.dialog = true;
            plan.west = west;
            plan.control = control;
            plan.stored = stored;
            plan.predicted = true;
            plan.doneMs = done;
            westClaims_.push_back(plan);
            Note(start, std::string("Westinghouse receive of ") + (west == West::Program ? "a program" : "an executive"));
        }
        t_ = done + kMargin;
        settled_ = t_;
    }

    void Send() {
        SendPlan plan;
        std::size_t bodyAt = 0;
        plan.program = Program(Uniform(1, 6), bodyAt) + "\r\n";
        plan.startMs = std::max(t_, settled_) + Uniform(5, 50);
        const int id = static_cast<int>(s_.sends.size()) + 1;
        s_.actions.push_back({plan.startMs, Act::StartSend, id, 0, false});
        t_ = plan.startMs + kMaxStepMs + Uniform(20, 400);
        const int variant = Uniform(0, 4);
        const auto read = [&](const std::string& bytes) {
            const std::size_t at = line_.Script().size();
            Chunk(t_, bytes);
            return at;
        };
        const auto goAhead = [&](const std::string& bytes) {
            plan.goAheadMs = t_;
            return read(bytes);
        };
        switch (variant) {
            case 0:  // the start character DC1 under XON/XOFF
                plan.rule = {GoAheadKind::Character, '\x11', true};
                plan.goAhead = goAhead("\x11");
                plan.goesMs = t_;
                break;
            case 1:  // DC1 and DC3 in one read: started and held until the next DC1
                plan.rule = {GoAheadKind::Character, '\x11', true};
                plan.goAhead = goAhead("\x11\x13");
                t_ += Uniform(50, 400);
                (void)read("\x11");
                plan.goesMs = t_;
                break;
            case 2:  // DC3 is never the go-ahead under XON/XOFF; DC2 after it is, held
                plan.rule = {GoAheadKind::AnyControl, 0, true};
                (void)read("\x13");
                t_ += Uniform(5, 50);
                plan.goAhead = goAhead("\x12");
                t_ += Uniform(50, 400);
                (void)read("\x11");
                plan.goesMs = t_;
                break;
            case 3:  // without XON/XOFF, DC3 is a control code like any
                plan.rule = {GoAheadKind::AnyControl, 0, false};
                plan.goAhead = goAhead("\x13");
                plan.goesMs = t_;
                break;
            default:  // nothing comes: the window aborts the send
                plan.rule = {GoAheadKind::Character, '\x11', true};
                s_.actions.push_back({t_, Act::AbortSend, id, 0, false});
                break;
        }
        plan.wire = OnTheWire(plan.program);
        std::int64_t done = std::max(t_, plan.goesMs) + static_cast<std::int64_t>(static_cast<double>(plan.wire.size()) * 1.2) + 30;
        if (plan.goAhead && Chance(0.4)) {
            // The control holds our output while it is written.
            const std::int64_t from = plan.goesMs + Uniform(2, 30);
            const std::int64_t to = from + Uniform(20, 300);
            if (plan.rule.XonXoff) {
                Chunk(from, "\x13");
                Chunk(to, "\x11");
            } else {
                line_.HoldAt(from);
                line_.ReleaseAt(to);
                Note(from, "hold");
                Note(to, "release");
            }
            plan.holds.emplace_back(from, to);
            done += to - from;
        }
        plan.doneMs = done;
        // The operator gives up on a send that has not ended by when it would have, before
        // the next may start.
        if (plan.goAhead) s_.actions.push_back({done + 60, Act::AbortSend, id, 0, false});
        plan.expectSent = plan.goAhead.has_value();
        s_.sends.push_back(plan);
        t_ = done + kMargin;
        settled_ = t_;
    }

    // When the line has been quiet for the quiet time and a margin from `from` on.
    std::int64_t QuietEnd(std::int64_t from) const {
        const std::int64_t quiet = 2 * s_.timeOutMs + kMargin;
        std::int64_t cur = from;
        for (const std::int64_t t : s_.chunkTimes) {
            if (t < from) continue;
            if (t - cur > quiet) break;
            cur = std::max(cur, t);
        }
        return cur + quiet;
    }

    // The windows' disturbances, and what they leave unpredicted.
    void Disturb() {
        const std::int64_t end = s_.endMs;
        std::vector<std::pair<std::int64_t, std::int64_t>> spoiled;
        std::int64_t lossDialog = -1;
        const auto anyTime = [&] { return static_cast<std::int64_t>(Uniform(10, static_cast<int>(end))); };
        for (int full = Chance(0.35) ? Uniform(1, 3) : 0; full > 0; --full) {
            const std::int64_t from = anyTime();
            s_.actions.push_back({from, Act::DiskRoom, 0, Uniform(0, 300), false});
            s_.actions.push_back({from + Uniform(50, 5000), Act::DiskRoom, 0, -1, false});
        }
        // The port's mode set again between transfers, at another rate now and then: it waits
        // for the end of what is coming in.
        for (int modes = Chance(0.3) ? Uniform(1, 3) : 0; modes > 0; --modes)
            s_.actions.push_back({anyTime(), Act::SetMode, 0, Chance(0.5) ? 4800 : 9600, false});
        // File > Select Machine, and the background's settings saved at another rate or the
        // same, at any moment the windows are free (no dialog open, no send): what comes meanwhile
        // is not predicted, only that each byte lands once, and where.
        for (int changes = Chance(0.25) ? Uniform(1, 2) : 0; changes > 0; --changes) {
            const std::int64_t at = anyTime();
            if (Chance(0.5)) s_.actions.push_back({at, Act::SelectMachine, 0, Uniform(1, 2), false});
            else s_.actions.push_back({at, Act::SaveSettings, 0, Chance(0.5) ? 4800 : 9600, false});
            spoiled.emplace_back(at, QuietEnd(at));
        }
        // The front end dies at any moment its windows are free (between two reads of the
        // port) and is started again later: what it had read is on disk and filed at the start.
        if (Chance(0.15)) {
            const std::int64_t at = anyTime();
            const std::int64_t back = at + Uniform(0, 3000);
            s_.actions.push_back({at, Act::Kill, 0, 0, false});
            s_.actions.push_back({back, Act::Restart, 0, 0, false});
            spoiled.emplace_back(at, QuietEnd(back + kMargin));
        }
        // A dialog asking at any moment (in noise, in a rest, while a send waits): nothing
        // predicted of it, but it keeps out of the claims the schedule predicts.
        const std::size_t planned = s_.claims.size();
        for (int extra = Chance(0.3) ? Uniform(1, 2) : 0; extra > 0; --extra) {
            const std::int64_t at = anyTime();
            bool clear = true;
            for (std::size_t c = 0; c < planned; ++c) {
                const ClaimPlan& plan = s_.claims[c];
                const std::int64_t until = plan.takes >= 0 ? s_.expects[static_cast<std::size_t>(plan.takes)].settleMs : end;
                if (at >= plan.ms - kMargin && at <= until + kMargin) clear = false;
            }
            if (clear) AddClaim(at, false);
        }
        for (std::size_t c = 0; c < s_.claims.size(); ++c) {
            const int id = static_cast<int>(c) + 1;
            const ClaimPlan& plan = s_.claims[c];
            const std::int64_t until = plan.takes >= 0 ? s_.expects[static_cast<std::size_t>(plan.takes)].settleMs : end;
            if (Chance(0.1)) {
                const std::int64_t at = plan.ms + Uniform(1, static_cast<int>(std::max<std::int64_t>(2, until - plan.ms + 200)));
                s_.actions.push_back({at, Act::AbortClaim, id, 0, false});
                spoiled.emplace_back(at, QuietEnd(at));
                if (plan.takes >= 0) s_.expects[static_cast<std::size_t>(plan.takes)].claim = 0;
            } else if (Chance(0.08)) {
                const std::int64_t at = plan.ms + Uniform(1, static_cast<int>(std::max<std::int64_t>(2, until - plan.ms + 200)));
                s_.actions.push_back({at, Act::EndClaimEarly, id, 0, false});
                if (plan.takes >= 0) s_.expects[static_cast<std::size_t>(plan.takes)].claim = 0;
            }
        }
        // A receive dialog's own program cut while it comes in: the front end killed (and started
        // again later), the dialog aborted, or the front end closed.
        for (std::size_t c = 0; c < s_.claims.size(); ++c) {
            const Added added(*this);
            const int id = static_cast<int>(c) + 1;
            const ClaimPlan& plan = s_.claims[c];
            if (!plan.dialog || plan.takes < 0) continue;
            Expect& e = s_.expects[static_cast<std::size_t>(plan.takes)];
            if (e.kind != SpanKind::Program || e.claim != id || !Chance(0.3)) continue;
            const std::int64_t at = e.startMs + Uniform(0, static_cast<int>(std::max<std::int64_t>(0, e.settleMs - e.startMs - 2)));
            switch (Pick({40, 30, 30})) {
                case 0: {
                    const std::int64_t back = at + Uniform(0, 3000);
                    s_.actions.push_back({at, Act::KillInDialog, id, 0, false});
                    s_.actions.push_back({back, Act::Restart, 0, 0, false});
                    spoiled.emplace_back(at, QuietEnd(back + kMargin));
                    break;
                }
                case 1:
                    s_.actions.push_back({at, Act::AbortInDialog, id, 0, false});
                    spoiled.emplace_back(at, QuietEnd(at));
                    break;
                default:
                    s_.actions.push_back({at, Act::CloseInDialog, id, 0, false});
                    spoiled.emplace_back(at, kNever);
                    break;
            }
            e.claim = 0;
        }
        const int ending = Pick({40, 15, 45});
        if (ending == 0) {
            const std::int64_t at = anyTime();
            s_.actions.push_back({at, Act::Close, 0, 0, Chance(0.5)});
            spoiled.emplace_back(at, kNever);
        } else if (ending == 1) {
            const std::int64_t at = anyTime();
            s_.actions.push_back({at, Act::Linger, 0, 0, Chance(0.5)});
            spoiled.emplace_back(at, kNever);
            // The front end may end while the port still lingers.
            if (Chance(0.5)) s_.actions.push_back({at + Uniform(1, 3000), Act::Close, 0, 0, Chance(0.5)});
        }
        if (Chance(0.15)) {
            const std::int64_t at = anyTime();
            line_.LoseAt(at, kLossCause);
            Note(at, "line lost");
            // The background receive tries the port again every 3 s, once it has learnt of
            // the loss on its next turn.
            const std::int64_t back = at + BackgroundReceive::kRetryMs + 2 * kMaxStepMs;
            spoiled.emplace_back(at, QuietEnd(back));
            // A receive dialog opened before it is back: it opens the port itself (planned last).
            const Added added(*this);
            if (Chance(0.5)) {
                lossDialog = at + Uniform(2 * kMaxStepMs, BackgroundReceive::kRetryMs - kMaxStepMs);
                // Its port keeps the background's away for as long as it runs and lingers: what
                // comes after is not predicted.
                spoiled.emplace_back(at, kNever);
            }
        }
        for (Expect& e : s_.expects) {
            for (const auto& [from, to] : spoiled)
                if (e.startMs <= to && e.settleMs + kMargin >= from) e.predicted = false;
        }
        for (SendPlan& p : s_.sends) {
            for (const auto& [from, to] : spoiled)
                if (p.startMs <= to && p.doneMs + kMargin >= from) p.expectSent = false;
        }
        for (ClaimPlan& c : s_.claims) {
            for (const auto& [from, to] : spoiled)
                if (c.ms <= to && c.ms >= from && c.takes >= 0) s_.expects[static_cast<std::size_t>(c.takes)].claim = 0;
        }
        if (lossDialog >= 0) AddClaim(lossDialog, false, true);
        for (ClaimPlan plan : westClaims_) {
            for (const auto& [from, to] : spoiled)
                if (plan.ms <= to && plan.doneMs + kMargin >= from) plan.predicted = false;
            s_.claims.push_back(plan);
            const int id = static_cast<int>(s_.claims.size());
            s_.actions.push_back({plan.ms, Act::Claim, id, 0, false});
            // The operator gives up on a receive that has not ended by when it would have.
            s_.actions.push_back({plan.doneMs + 60, Act::AbortClaim, id, 0, false});
        }
    }

    // What was added to the schedules later draws from a generator of its own, so that every
    // seed keeps the schedule it had, a seed that once found a fault included.
    class Added {
    public:
        explicit Added(Planner& p) : p_(p) {
            if (p_.addedDepth_++ == 0) std::swap(p_.rng_, p_.added_);
        }
        ~Added() {
            if (--p_.addedDepth_ == 0) std::swap(p_.rng_, p_.added_);
        }
        Added(const Added&) = delete;
        Added& operator=(const Added&) = delete;

    private:
        Planner& p_;
    };

    std::mt19937_64 rng_;
    std::mt19937_64 added_;
    int addedDepth_ = 0;
    std::vector<ClaimPlan> westClaims_;  // Westinghouse receives, their claims made last
    Schedule::Whole header_;  // of the program made last
    SimLine& line_;
    Schedule& s_;
    std::int64_t t_ = 0;
    std::int64_t settled_ = 0;
    int names_ = 0;
    std::vector<std::pair<std::int64_t, std::string>> notes_;
};

// ---- A run ----------------------------------------------------------------------------------

// The schedules make and remove many small files, and the engine syncs some of them: in a folder
// in memory where the system has one, else in the temporary folder.
class ScratchDir {
public:
    ScratchDir() {
        const char* base = std::getenv("TMPDIR");
        for (const std::string& root : {std::string("/dev/shm"), std::string(base && *base ? base : "/tmp")}) {
            std::string pattern = root + "/tarnivex-sim-XXXXXX";
            if (::mkdtemp(pattern.data()) != nullptr) {
                path_ = pattern + "/";
                return;
            }
        }
        throw std::runtime_error("no folder for the schedule's files");
    }
    ~ScratchDir() {
        std::error_code ec;
        std::filesystem::remove_all(path_, ec);
    }
    ScratchDir(const ScratchDir&) = delete;
    ScratchDir& operator=(const ScratchDir&) = delete;
    const std::string& Path() const { return path_; }
    std::string operator/(const std::string& name) const { return path_ + name; }

private:
    std::string path_;
};

// What the schedules exercised, counted over all of them: a check that never meets its case
// proves nothing.
std::map<std::string, int>& Tally() {
    static std::map<std::string, int> tally;
    return tally;
}
void Count(const std::string& what) { ++Tally()[what]; }

struct Handed {
    PortUnit unit;
    int claim = 0;  // the claim it was handed to (0: the sink)
    std::string content;
    bool fileThere = false;
    bool roomUnlimited = true;
    bool afterFullDisk = false;
    std::int64_t ms = 0;
    std::size_t suite = 0;  // the front end's suite when it came (the machine selected then)
    int epoch = 0;          // the front end's life it came in (a kill ends one)
    bool died = false;      // read by a front end that died in its transfer, handed on to none
    bool spare = false;     // handed on by a dialog's own port, not the background's
    std::size_t leaderBefore = 0;  // its file's first bytes: leader framed before a job on the port
    std::uint64_t base = 0;        // what its port's handle had read when its engine opened
    bool unmapped = false;         // its span still counts in its engine's stream
    // Died: the port was in the rest of a transfer, a dialog's of that name ("" the background's).
    bool continuing = false;
    std::string restOf;
};

struct ClaimRun {
    std::uint64_t tag = 0;
    std::string workFile;
    bool active = false;
    bool waitingAtClose = false;
    bool dropped = false;  // the windows ended it before it was done
    ClaimStatus status;
    bool recorded = false;
    bool dialog = false;   // the receive dialog's own receive, not a claim made here
    bool abort = false;    // Abort pressed in the dialog
    std::string outcome;   // the dialog's
    std::size_t readAtClaim = 0;  // bytes read from the line when it was made
    bool westFinished = false;     // a Westinghouse receive: the control's side played through
    std::string westMismatch;
    std::optional<std::string> held;  // what it left in its work file
};


// The receive dialog's window as the schedule's operator works it: Abort is all it presses.
class DialogView : public TransferView {
public:
    void ShowTransferLayout() override {}
    void SetStatusText(const std::string&) override {}
    void ShowCount(const std::string&) override {}
    bool AbortPressed() override { return abort; }
    bool abort = false;
};

struct SendRun {
    bool posted = false;
    bool running = false;
    bool ended = false;
    bool abort = false;
    bool tookGoAhead = false;
    std::int64_t tookAtUs = -1;  // when the send first saw its go-ahead taken
    bool runningAtClose = false;
    bool writing = false;  // its go-ahead came: it writes its program
    std::string outcome;
    std::size_t outFrom = 0, outTo = 0;
    bool westFinished = false;  // a Westinghouse send: the control's side played through as it expects
    std::string westMismatch;
};

// "Tarnivex.cms" of the background receive on COM1 with the schedule's time-out: "%" ends a
// program, DEL is dropped on receive.
std::vector<std::string> BackgroundCms(int timeOutMs) {
    return {"Protocol : Standard RS232", "Port : 1", "9600", "E", "7", "2", "Handshake : none", "Start : AUTO",
            "Start Character :", "Leader :", "End Of Block : 1,13,1,10", "End : 1,37", "Fourth :", "Never Send :",
            "Drop : 127", "Time Out : " + std::to_string(timeOutMs)};
}

class ScheduleRun {
public:
    explicit ScheduleRun(std::uint64_t seed)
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

    void Go() {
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

    std::uint64_t Digest() const {
        std::uint64_t h = 1469598103934665603ULL;
        for (const char c : log_) {
            h ^= static_cast<unsigned char>(c);
            h *= 1099511628211ULL;
        }
        return h;
    }
    const std::vector<std::string>& Failures() const { return failures_; }
    const std::string& Listing() const { return s_.listing; }
    const std::string& Observed() const { return log_; }
    std::size_t UnitCount() const { return handed_.size(); }

private:
    void Log(const std::string& text) {
        std::ostringstream out;
        out << static_cast<std::int64_t>(std::chrono::duration_cast<std::chrono::microseconds>(clock_.Now() - clock_.At(0)).count())
            << "us " << text << "\n";
        log_ += out.str();
    }
    void Fail(const std::string& text) { failures_.push_back(text); }

    std::string Local(const std::string& path) const {
        for (const std::string& root : {dir_.Path(), fe_.dir.Path()})
            if (path.rfind(root, 0) == 0) return path.substr(root.size());
        return path;
    }

    // What the engine hands to the background receive is looked at before its filer has it.
    void Watch() {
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

    // `spare`: handed on by a dialog's own port (the background's line down), not by the
    // background's.
    void Hand(PortUnit unit, int claim, bool remove = true, bool spare = false) {
        Handed h;
        h.claim = claim;
        h.roomUnlimited = room_ < 0;
        h.afterFullDisk = diskWasFull_;
        h.ms = static_cast<std::int64_t>(clock_.Ms());
        h.suite = suites_.empty() ? 0 : suites_.size() - 1;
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

    // An engine's stream is what its handle read from its opening on, but for what a
    // Westinghouse job read: where each unit handed on lies among the line's bytes. They are one
    // run of them, but for leader before such a job that came in between (what the port framed
    // before the job and after it).
    void MapHanded() {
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

    // The front end ends (File > Exit): the background receive closes its port; the run is over.
    void CloseNow(bool /*drain*/) {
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

    void PollClaim(bool final) {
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

    void Record(int id, const ClaimStatus& st, bool spare = false) {
        ClaimRun& c = claims_[static_cast<std::size_t>(id)];
        c.status = st;
        c.recorded = true;
        Log("claim " + std::to_string(id) + " done: units " + std::to_string(st.Units.size()) + " aborted " +
            std::to_string(st.Aborted) + " timed out " + std::to_string(st.TimedOut) + " failure '" + st.LineFailure + "'");
        for (const PortUnit& u : st.Units) Hand(u, id, !c.dialog, spare);
    }

    void Hook() {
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

    // A disturbance planned while a dialog's own program comes in: done at the first turn that
    // finds it coming (nothing of the claim's before it), dropped once that dialog is over.
    void InDialog() {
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

    bool SendBusy() const {
        if (pendingSend_ != 0 || pendingDialog_ != 0 || dialogId_ != 0) return true;
        for (std::size_t i = 1; i < sends_.size(); ++i)
            if (sends_[i].running) return true;
        return false;
    }

    // A new transfer on a port that lingers takes it as it is, as the windows do; false when it
    // has closed meanwhile (a transfer would open it afresh: no more of this run).
    bool TakeBack() {
        if (lingerMs_ < 0) return true;
        if (!fe_.Engine().KeepOpen()) return false;
        lingerMs_ = -1;
        Log("kept open");
        Count("a lingering port taken back");
        return true;
    }

    void Do(const Action& a) {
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
            case Act::Claim: {
                if (s_.claims[static_cast<std::size_t>(a.id) - 1].dialog) {
                    // The dialog is modal: none opens while a transfer runs. A port whose line is
                    // lost and not yet back the dialog opens itself, on a handle of its own.
                    if (SendBusy()) {
                        Log("dialog " + std::to_string(a.id) + " not opened: a transfer runs");
                        s_.claims[static_cast<std::size_t>(a.id) - 1].predicted = false;
                        if (s_.claims[static_cast<std::size_t>(a.id) - 1].takes >= 0)
                            s_.expects[static_cast<std::size_t>(s_.claims[static_cast<std::size_t>(a.id) - 1].takes)].claim = 0;
                        break;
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
                    break;
                }
                if (dialogId_ != 0 || pendingDialog_ != 0) {
                    // The receive dialog is modal: nothing else asks for the port while it runs.
                    Log("claim " + std::to_string(a.id) + " not made: the receive dialog is open");
                    if (s_.claims[static_cast<std::size_t>(a.id) - 1].takes >= 0)
                        s_.expects[static_cast<std::size_t>(s_.claims[static_cast<std::size_t>(a.id) - 1].takes)].claim = 0;
                    break;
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
                break;
            }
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

    // File > Select Machine, or the background's settings saved in the data files' editor.
    void Change(const Action& a) {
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
        // The port opened again (another machine; the same port stays open): its stream begins afresh.
        if (line_.Opens() != opens) base_ = fe_.BackgroundPort().ReadCount();
        suites_.push_back(fe_.suite);
    }

    // The process dies between two turns of its port: what the port held unread dies with it;
    // what it read after the last unit it handed on is the transfer it was in.
    void Kill() {
        if (SendBusy() || std::any_of(claims_.begin(), claims_.end(), [](const ClaimRun& c) { return c.active; })) return;
        const bool busy = fe_.Engine().Busy() || fe_.Engine().Collecting();
        Count(busy ? "kill while data came" : "kill");
        Die("");
    }

    // Where the byte at `offset` of an engine's stream lies among the line's bytes: the engine
    // frames what its handle read from its opening on, but for what a Westinghouse job read.
    // The line's indices of an engine's stream, in order (its handle's reads from `base` on).
    std::vector<std::size_t> FramedReads(bool spare, std::uint64_t base) const {
        const test::SimPort& port = spare ? fe_.SparePort() : fe_.BackgroundPort();
        std::vector<std::size_t> framed;
        for (std::size_t nth = base; nth < port.ReadCount(); ++nth) {
            const std::size_t device = port.DeviceIndex(nth);
            if (std::none_of(jobReads_.begin(), jobReads_.end(), [&](const auto& r) { return device >= r.first && device < r.second; }))
                framed.push_back(device);
        }
        return framed;
    }
    static std::uint64_t Framed(const std::vector<std::size_t>& framed, std::uint64_t offset, std::size_t next) {
        return offset < framed.size() ? framed[offset] : next + (offset - framed.size());
    }

    // The death itself; `typed`: the name typed in the receive dialog that was receiving the
    // transfer it cut ("" for none).
    void Die(const std::string& typed) {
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
    }

    // The send's settings by the go-ahead rule the schedule gives it: the start character DC1,
    // or any control code; XON/XOFF or no handshake.
    CommsSettings SendSettings(const GoAheadRule& rule) const {
        CommsSettings c;
        c.Port = 1;
        c.LineSettings = kLine;
        c.Handshake = rule.XonXoff ? kXonXoff : kNoHandshake;
        c.StartMode = rule.Kind == GoAheadKind::Character ? kStartAuto : kStartAny;
        if (rule.Kind == GoAheadKind::Character) c.StartCharacter = std::string(1, rule.Character);
        c.EndOfBlock = "\r\n";
        c.EndOfProgram = "%";
        c.DropOnReceive = "\x7f";
        c.TimeOutMs = s_.timeOutMs;
        return c;
    }

    // A Westinghouse machine's settings: the line's, no pauses.
    CommsSettings WestinghouseSettings() const {
        CommsSettings c;
        c.Port = 1;
        c.LineSettings = kLine;
        return c;
    }

    // The Westinghouse job is over: the control plays no more; what it sent and the job read
    // while it ran is the job's.
    // The job read the line itself from the control's first byte on; what the port framed in
    // the while (before the job had the port, and what the job left unread) is not its.
    void EndConversation() {
        for (const std::size_t i : conversation_->Sent()) conversationBytes_.insert(i);
        if (conversation_->Started() && fe_.Running()) {
            const std::size_t end = line_.ReadBytes().size();
            const std::uint64_t framed = fe_.Engine().BytesRead() - jobFramedFrom_;
            const std::uint64_t before = jobDeviceStart_ - jobDeviceFrom_;
            const std::uint64_t left = framed > before ? framed - before : 0;
            jobReads_.emplace_back(jobDeviceStart_, end - left);
        }
        conversation_.reset();
        MapHanded();
    }
    // A Westinghouse job begins: where the line and the port's stream stand.
    void BeginConversation(const std::vector<test::SimConversation::Step>& steps) {
        conversation_ = std::make_unique<test::SimConversation>(line_, steps);
        jobDeviceFrom_ = line_.ReadBytes().size();
        jobDeviceStart_ = jobDeviceFrom_;
        jobFramedFrom_ = fe_.Engine().BytesRead();
    }

    // The send dialog's send of the schedule's program: the front end's own, its waits turning
    // the port through the waiter; what it does is seen at every turn of its job (SeeSend).
    void RunSend(int id) {
        SendRun& r = sends_[static_cast<std::size_t>(id)];
        const SendPlan& plan = s_.sends[static_cast<std::size_t>(id) - 1];
        const std::string path = dir_ / ("send " + std::to_string(id) + ".prg");
        if (!ReplaceFile(path, plan.program)) {
            Fail("cannot write the program of send " + std::to_string(id));
            return;
        }
        SendSession session(fe_.Owner(), clock_);
        session.Settings = plan.west != West::None ? WestinghouseSettings() : SendSettings(plan.rule);
        SendJob job;
        job.Directory = "Tarnivex";
        job.Name = "SEND" + std::to_string(id);
        job.Path = path;
        job.Size = static_cast<std::int32_t>(plan.program.size());
        r.posted = true;
        r.running = true;
        r.outFrom = line_.Output().size();
        session_ = &session;
        sendId_ = id;
        Log("start send " + std::to_string(id));
        if (r.abort) SendAbort(session);
        if (plan.west != West::None) BeginConversation(plan.control);
        const SendOutcome outcome = plan.west == West::Program     ? SendWestinghouseProgram(session, sendUi_, fe_.suite, job)
                                    : plan.west == West::Executive ? SendExecutive(session, sendUi_, fe_.suite, job)
                                                                   : SendProgram(session, sendUi_, fe_.suite, job);
        if (conversation_) {
            r.westFinished = conversation_->Finished();
            r.westMismatch = conversation_->Mismatch();
            EndConversation();
        }
        session_ = nullptr;
        sendId_ = 0;
        r.outTo = line_.Output().size();
        sendEndRead_ = line_.ReadBytes().size();
        r.running = false;
        r.ended = true;
        switch (outcome) {
            case SendOutcome::Sent: r.outcome = "sent"; break;
            case SendOutcome::Aborted: r.outcome = "aborted"; break;
            case SendOutcome::Failed:
                r.outcome = "failed: " + (sendUi_.messages.empty() ? std::string() : sendUi_.messages.back().text);
                break;
        }
        (void)RemoveFile(path);
        Log("send " + std::to_string(id) + " " + r.outcome);
    }

    // The receive dialog's receive of the next program on the background's port: the front
    // end's own; what its claim came to is looked at as the dialog ends it, and what it left on
    // disk once it is done.
    void RunDialog(int id) {
        ClaimRun& c = claims_[static_cast<std::size_t>(id)];
        const ClaimPlan& plan = s_.claims[static_cast<std::size_t>(id) - 1];
        const std::string keep = dir_ / ("dialog " + std::to_string(id) + "/");
        MakeDirectories(keep);
        c.dialog = true;
        c.active = true;
        dialogId_ = id;
        fe_.Engine().SetClaimEndObserver([this, id](std::uint64_t tag, const ClaimStatus& st) {
            ClaimRun& run = claims_[static_cast<std::size_t>(id)];
            if (dialogId_ != id || run.recorded) return;
            run.tag = tag;
            Record(id, st);
        });
        c.readAtClaim = line_.ReadBytes().size();
        Log("dialog " + std::to_string(id) + " read " + std::to_string(c.readAtClaim));
        if (plan.west != West::None) BeginConversation(plan.control);
        // The dialog's code, on a thread the front end may die in: what it leaves is copied out
        // as it returns.
        Status received;
        bool aborted = false;
        std::string workFile;
        const bool returned = fe_.RunMortal([&, this] {
            DialogView view;
            ReceiveSession session(fe_.Owner(), view, clock_);
            LoadReceiveSettings(session, fe_.suite);
            CommsSettings settings;
            settings.Port = 1;
            settings.LineSettings = kLine;
            settings.Handshake = kNoHandshake;
            settings.EndOfBlock = "\r\n";
            settings.EndOfProgram = "%";
            settings.DropOnReceive = "\x7f";
            settings.TimeOutMs = plan.timeOutMs >= 0 ? plan.timeOutMs : s_.timeOutMs;
            session.Settings = plan.west != West::None ? WestinghouseSettings() : settings;
            session.KeepDirectory = keep;
            c.workFile = session.CommsTempPath;
            dialogView_ = &view;
            if (c.abort) view.abort = true;
            if (plan.west != West::None) {
                WestinghouseReceive receive(session, dialogUi_);
                received = plan.west == West::Program ? receive.ReceiveWestinghouseProgram("Claim " + std::to_string(id), "")
                                                      : receive.ReceiveExecutive("Claim " + std::to_string(id), "");
            } else {
                TextReceive receive(session, dialogUi_);
                received = receive.ReceiveProgram("Claim " + std::to_string(id), "");
            }
            aborted = session.Aborted;
            workFile = session.CommsTempPath;
        });
        dialogView_ = nullptr;
        dialogId_ = 0;
        c.active = false;
        if (conversation_) {
            c.westFinished = conversation_->Finished();
            c.westMismatch = conversation_->Mismatch();
            EndConversation();
        }
        if (!returned) {
            // The front end died while its program came in: what the port had read of it is on
            // disk with the name typed, for the next start.
            c.outcome = "died";
            Log("dialog " + std::to_string(id) + " died");
            Die("Claim " + std::to_string(id));
            std::error_code ec;
            std::filesystem::remove_all(keep, ec);
            return;
        }
        if (fe_.Running()) fe_.Engine().SetClaimEndObserver(nullptr);
        std::string why = received.Text();
        for (const std::string& root : {dir_.Path(), fe_.dir.Path()})
            for (std::size_t at; (at = why.find(root)) != std::string::npos;) why.erase(at, root.size());
        c.outcome = received ? (aborted ? "nothing" : "program") : "failed: " + why;
        Log("dialog " + std::to_string(id) + " " + c.outcome);
        if (plan.west != West::None) {
            // (What a Westinghouse receive keeps aside when it does not end is its own tests'.)
            c.held = ReadFileBytes(workFile).value_or("");
            std::error_code ec;
            std::filesystem::remove_all(keep, ec);
            (void)RemoveFile(workFile);
            return;
        }
        // A program waits in the work file for the dialog to store it; what is no program was
        // kept aside in the dialog's job folder, byte for byte, and told.
        std::map<std::string, std::string> kept;
        std::error_code ec;
        for (const auto& entry : std::filesystem::directory_iterator(keep, ec))
            kept[entry.path().filename().string()] = ReadFileBytes(entry.path().string()).value_or("<unreadable>");
        const auto program = ReadFileBytes(workFile);
        for (const Handed& h : handed_) {
            if (h.claim != id || h.unit.file.empty() || !h.fileThere) continue;
            const auto keptAt = std::find_if(kept.begin(), kept.end(), [&](const auto& k) { return k.second == h.content; });
            if (h.unit.span.Kind == SpanKind::Program && !h.unit.error.empty()) {
                // Not written whole for want of room: kept aside as far as it was, or told only.
                if (keptAt != kept.end()) kept.erase(keptAt);
                continue;
            }
            if (h.unit.span.Kind == SpanKind::Program) {
                if (!received || aborted) Fail("dialog " + std::to_string(id) + " got a program and stored nothing: " + received.Text());
                else if (!program || *program != h.content) Fail("dialog " + std::to_string(id) + ": its work file does not hold the program that came");
                else Count("dialog got its program");
                continue;
            }
            const auto it = keptAt;
            if (it == kept.end()) {
                Fail("dialog " + std::to_string(id) + ": " + KindName(h.unit.span.Kind) + " \"" + Visible(h.content) + "\" not kept aside");
                continue;
            }
            kept.erase(it);
            Count(std::string("dialog kept aside ") + KindName(h.unit.span.Kind));
        }
        for (const auto& [name, bytes] : kept) Fail("dialog " + std::to_string(id) + " kept " + name + " \"" + Visible(bytes) + "\", which came to it as no unit");
        std::filesystem::remove_all(keep, ec);
        (void)RemoveFile(workFile);
    }

    // At each turn of the send's job: when it first saw its go-ahead, and when it writes.
    void SeeSend() {
        if (!session_) return;
        SendRun& r = sends_[static_cast<std::size_t>(sendId_)];
        if (!r.tookGoAhead && session_->SendState == 1 && fe_.Engine().GoAheadTaken()) {
            r.tookGoAhead = true;
            r.tookAtUs = std::chrono::duration_cast<std::chrono::microseconds>(clock_.Now() - clock_.At(0)).count();
        }
        if (session_->SendState >= 2 && !r.writing) {
            r.writing = true;
            Log("send " + std::to_string(sendId_) + " goes");
        }
    }

    // ---- The oracle ----
    void Check();
    void CheckDisk();
    // The program the control sent whole that a span holds exactly (leader aside), else null.
    const Schedule::Whole* PlannedWhole(const Span& span) const {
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

    std::uint64_t seed_;
    test::SimFrontEnd fe_;
    SimClock& clock_;
    SimLine& line_;
    Schedule s_;
    std::vector<std::string> cms_;
    std::vector<std::string> startFiles_;        // in the job folders when the front end started
    std::set<std::string> startProgramFiles_;    // in the program folder then
    ScratchDir dir_;  // the dialogs' work files and the programs sent
    FramerSettings framing_;
    SerialOptions options_;
    test::ScriptedUi sendUi_;
    SendSession* session_ = nullptr;  // the send running
    int sendId_ = 0;
    int pendingSend_ = 0;  // a send the windows start once their turn is over
    int pendingDialog_ = 0;  // a receive dialog they open then
    int dialogId_ = 0;       // the dialog running
    DialogView* dialogView_ = nullptr;
    test::ScriptedUi dialogUi_;
    std::vector<Action> pendingChanges_;  // menus' commands and deaths, run once the turn is over
    std::optional<Action> inDialog_;      // done once a dialog's own program comes in
    std::vector<double> backAt_;          // when the background's port came back open
    bool wasOpen_ = false;
    std::unique_ptr<test::SimConversation> conversation_;  // the control's side of a Westinghouse job
    std::set<std::size_t> conversationBytes_;               // script bytes such a control sent
    std::vector<std::pair<std::size_t, std::size_t>> jobReads_;  // the line's bytes such a job read
    std::size_t jobDeviceFrom_ = 0, jobDeviceStart_ = 0;
    std::uint64_t jobFramedFrom_ = 0;
    int machine_ = 1;   // the machine selected
    int epoch_ = 0;     // kills so far
    std::uint64_t sendEndRead_ = 0;  // bytes read when the last send ended
    std::vector<std::size_t> restarts_;  // for each death, the suite of the start after it
    std::set<std::size_t> diedUnread_;  // script bytes the port held unread at a kill
    std::set<std::size_t> lostAtDeath_;  // script bytes read by a front end that died on a full disk
    std::vector<Suite> suites_;  // the front end's suite at its start and after each change
    std::uint64_t base_ = 0;       // bytes the background's handle read before its engine's last opening
    std::uint64_t spareBase_ = 0;  // and a dialog's own port's
    PortEngine* spareEngine_ = nullptr;  // the engine of a dialog's own port, while open
    std::size_t next_ = 0;
    std::vector<ClaimRun> claims_;
    std::vector<SendRun> sends_;
    std::vector<Handed> handed_;
    std::vector<std::string> lineFailed_;
    std::int64_t room_ = -1;
    bool diskWasFull_ = false;
    std::int64_t lingerMs_ = -1;
    std::size_t readSeen_ = 0;
    double lastReadMs_ = 0;
    int lingerLater_ = 0;  // a CloseWhenIdle that waits for the send's end (2: drained)
    bool closed_ = false;
    int turnsAfterClose_ = 0;
    std::string log_;
    std::vector<std::string> failures_;
};

// "<stem>.<ext>" (unless `numbered`) or "<stem> n.<ext>", n from 1 (2 where a plain one may be).
bool NumberedName(const std::string& file, const std::string& stem, const std::string& extension, bool numbered) {
    if (file.size() <= stem.size() + extension.size() || file.compare(0, stem.size(), stem) != 0 ||
        file.compare(file.size() - extension.size(), extension.size(), extension) != 0) {
        return !numbered && file == stem + extension;
    }
    const std::string middle = file.substr(stem.size(), file.size() - stem.size() - extension.size());
    return middle.size() >= 2 && middle[0] == ' ' && middle[1] != '0' &&
           middle.find_first_not_of("0123456789", 1) == std::string::npos;
}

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

    // Each unit's file holds its span's bytes, or its error says how many it holds.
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

    // Spans tile the stream: none overlaps, and what lies between them is leader or a go-ahead
    // a send took.
    // A send whose go-ahead the schedule decides took that byte; one the schedule's
    // disturbances reached took some byte its rule takes.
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

    // Whatever comes between, a program handed on is one the control sent whole, or (the first
    // part of one cut off by a disturbance) the part of it from a mark that begins a program:
    // its header, or a tape's opening "%" at a line's start. None is made of a piece of one from
    // anywhere else, nor of two.
    if (!s_.chaos) {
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

    CheckDisk();
}

// What the background receive filed: each unit it was handed is in one file of the job
// folders (a program as stored under its header's name or a new one, in its header's folder;
// anything else kept aside byte for byte, the rest of a cut transfer beside it), and no file
// there or in the program folder is anything else.
void ScheduleRun::CheckDisk() {
    const std::string root = fe_.tree.JobRoot();
    std::map<std::string, std::string> pool;  // path below the job root -> bytes
    for (const std::string& path : fe_.JobFiles("")) pool[path] = ReadFileBytes(root + path).value_or("<unreadable>");
    for (const std::string& path : startFiles_) pool.erase(path);
    using Folders = std::vector<std::string>;
    // The folder of the file taken, or none. The folders are looked at in their order: programs
    // of the same bytes are many, and one that may lie in either folder must not take the file
    // of a later one that can lie only in the second.
    std::string foundFile;  // the name of the file the last `found` took
    const auto found = [&](const Folders& folders, const std::function<bool(const std::string&)>& named,
                           const std::string& bytes, bool leaderFree = false) -> std::optional<std::string> {
        // A file of the very bytes first: one that differs by leader alone may be another's. Of
        // files alike, the one numbered first: names are given in the order the units came, and
        // a rest goes under the stem of the part it continues.
        const auto number = [](const std::string& file) {
            std::size_t end = file.rfind('.');
            if (end != std::string::npos && end > 0 && file[end - 1] == ')') --end;
            std::size_t begin = end;
            while (begin > 0 && std::isdigit(static_cast<unsigned char>(file[begin - 1]))) --begin;
            return begin < end && end - begin < 9 ? std::stoi(file.substr(begin, end - begin)) : 1;
        };
        for (const bool exact : {true, false})
            for (const std::string& folder : folders) {
                auto best = pool.end();
                for (auto it = pool.lower_bound(folder); it != pool.end() && it->first.rfind(folder, 0) == 0; ++it) {
                    const std::string file = it->first.substr(folder.size());
                    if (file.find('/') != std::string::npos || !named(file)) continue;
                    if (it->second != bytes && (exact || !leaderFree || StripLeader(it->second) != StripLeader(bytes))) continue;
                    if (best == pool.end() || number(file) < number(best->first.substr(folder.size()))) best = it;
                }
                if (best == pool.end()) continue;
                foundFile = best->first.substr(folder.size());
                pool.erase(best);
                return folder;
            }
        return std::nullopt;
    };
    const auto take = [&](const std::string& what, const Folders& folders, const std::function<bool(const std::string&)>& named,
                          const std::string& bytes, bool leaderFree = false) {
        if (const auto folder = found(folders, named, bytes, leaderFree)) return *folder;
        std::string near;
        for (const auto& [path, held] : pool)
            for (const std::string& folder : folders)
                if (path.rfind(folder, 0) == 0) near += " " + path + " (" + std::to_string(held.size()) + " bytes)";
        Fail(what + ": not filed in " + folders.front() + (folders.size() > 1 ? " or " + folders.back() : "") + " as it came; there:" + near);
        return std::string();
    };
    // The transfer the filer notes open, for the background's port and for a dialog's own port,
    // each of which frames its own transfers: the stem its first part was kept under, and where.
    // Its rests go beside it as "<stem> Rest.rcv", "<stem> Rest 2.rcv", ...
    std::array<std::string, 2> keptBases;
    std::array<std::string, 2> keptFolders;
    const auto stemOf = [](const std::string& file) { return file.substr(0, file.size() - 4); };
    // A stem kept aside for `base`: the name itself, numbered, or (where it reads as a rest of
    // another) numbered in brackets.
    const auto keptUnder = [](const std::string& file, const std::string& base) {
        if (NumberedName(file, base, ".rcv", false)) return true;
        const std::string head = base + " (";
        return file.size() > head.size() + 5 && file.compare(0, head.size(), head) == 0 &&
               file.compare(file.size() - 5, 5, ").rcv") == 0;
    };
    // The transfer ended with this rest: its own mark, or the next program, ended it.
    const auto restEnds = [](SpanEnd end) {
        return end == SpanEnd::Mark || end == SpanEnd::Program || end == SpanEnd::Header || end == SpanEnd::GoAhead;
    };
    const auto value = [](const TransferValue& v) { return AcceptableReceivedName(v.Value) ? v.Value : std::string(); };
    // The folders a program may be filed in, by the machines selected in `of`.
    const auto programFolders = [&](const ReceivedProgram& p, const std::vector<const Suite*>& of) {
        Folders folders;
        for (const Suite* suite : of) {
            std::string machine = value(p.Machine);
            bool known = false;
            for (std::int16_t i = 1; i <= suite->MachineCount && i < static_cast<std::int16_t>(suite->MachineTable.size()); ++i)
                if (!machine.empty() && ToUpper(suite->MachineTable[static_cast<std::size_t>(i)].FileStem) == ToUpper(machine)) {
                    machine = suite->MachineTable[static_cast<std::size_t>(i)].FileStem;
                    known = true;
                }
            if (!known) machine = suite->MachineStem;
            const std::string directory = value(p.Directory).empty() ? suite->JobDirectoryName : value(p.Directory);
            const std::string folder = ProgramDirectoryPath(*suite, machine, directory).substr(root.size());
            if (std::find(folders.begin(), folders.end(), folder) == folders.end()) folders.push_back(folder);
        }
        return folders;
    };
    // Filed by the machine selected when it came, or (one the change cut, or the filer got to
    // after it) by the one selected next; one a death left, by the next start.
    const auto suitesOf = [&](const Handed& h) {
        std::vector<const Suite*> suites{&suites_[h.suite]};
        if (h.suite + 1 < suites_.size()) suites.push_back(&suites_[h.suite + 1]);
        if (h.epoch < static_cast<int>(restarts_.size())) suites.push_back(&suites_[restarts_[static_cast<std::size_t>(h.epoch)]]);
        return suites;
    };
    // A program its header names replaces one of that name in its folder (the user is told):
    // whether one that came later may have been filed over it.
    const auto replacedLater = [&](std::size_t index, const std::string& name, const Folders& folders) {
        for (std::size_t k = index + 1; k < handed_.size(); ++k) {
            const Handed& later = handed_[k];
            if (later.claim != 0 || later.died || later.unit.span.Kind != SpanKind::Program || !later.unit.error.empty() || !later.fileThere)
                continue;
            const ReceivedProgram q = MakeReceivedProgram(later.content, later.unit.span.End == SpanEnd::Mark, framing_.Dropped);
            if (ToUpper(value(q.Name)) != ToUpper(name)) continue;
            for (const std::string& folder : programFolders(q, suitesOf(later)))
                if (std::find(folders.begin(), folders.end(), folder) != folders.end()) return true;
        }
        return false;
    };
    for (std::size_t index = 0; index < handed_.size(); ++index) {
        const Handed& h = handed_[index];
        // A death ends both; what the next start keeps, the background's port continues.
        if (h.died) keptBases[1].clear(), keptFolders[1].clear();
        std::string& keptBase = keptBases[h.spare ? 1 : 0];
        std::string& keptFolder = keptFolders[h.spare ? 1 : 0];
        if (h.claim != 0) {
            // A claim's transfer is its owner's to keep: a rest after it is the background's,
            // under the claim's name, in the folders of the machine selected when it comes; one
            // that comes after the port opened again (Select Machine) goes beside the rests
            // before it, in the folder of the machine the transfer began under.
            keptBase.clear();
            keptFolder.clear();
            if (!h.spare && h.unit.span.Kind == SpanKind::Incomplete && !h.unit.name.empty()) {
                keptBase = h.unit.name;
                keptFolder = suites_[h.suite].JobDirectory.substr(root.size());
            }
            continue;
        }
        const std::vector<const Suite*> suites = suitesOf(h);
        Folders jobFolders;
        for (const Suite* suite : suites)
            if (std::find(jobFolders.begin(), jobFolders.end(), suite->JobDirectory.substr(root.size())) == jobFolders.end())
                jobFolders.push_back(suite->JobDirectory.substr(root.size()));
        const PortUnit& u = h.unit;
        const auto restName = [&](const std::string& file) { return NumberedName(file, keptBase + " Rest", ".rcv", false); };
        if (h.died) {
            // What the port of a front end that died had read: framed at the next start as the
            // line framed it, from the rest of the transfer it was in (if any): each whole
            // program stored as any other, what is no program kept aside, a rest beside its
            // transfer, the tail under the name typed in the dialog receiving it, else its
            // header's name (or "Received").
            if (h.continuing && !h.restOf.empty()) {
                // A dialog's transfer: its rest goes under the name typed.
                keptBase = h.restOf;
                keptFolder = jobFolders.back();
            } else if (!h.continuing) {
                keptBase.clear();
                keptFolder.clear();
            } else if (keptBase.empty()) {
                keptFolder = jobFolders.back();
            }
            if (StripLeader(h.content).empty()) continue;
            if (!h.roomUnlimited) {
                // Read while the disk was full: kept as far as the disk took it, the rest of it
                // never written and taken by the death.
                const std::string own = !u.name.empty() ? u.name : KeptBaseOf(h.content, framing_);
                // A transfer of its own goes where its header points, else to the job folder.
                Folders candidates{keptBase.empty() ? jobFolders.back() : keptFolder};
                if (keptBase.empty() && u.name.empty())
                    candidates.insert(candidates.begin(),
                                      programFolders(MakeReceivedProgram(h.content, false, framing_.Dropped, framing_.ModeThreeHeader),
                                                     {suites.back()}).front());
                const std::string whole = StripLeader(h.content);
                std::string folder;
                auto it = pool.end();
                for (const std::string& candidate : candidates) {
                    folder = candidate;
                    for (it = pool.lower_bound(folder); it != pool.end() && it->first.rfind(folder, 0) == 0; ++it) {
                        const std::string file = it->first.substr(folder.size());
                        const std::string held = StripLeader(it->second);
                        // Named by what reached the disk: the header's name may be in what did not.
                        const bool named = keptUnder(file, own) || keptUnder(file, KeptBaseOf(it->second, framing_)) ||
                                           (!keptBase.empty() && restName(file));
                        if (file.find('/') == std::string::npos && named && !held.empty() && whole.rfind(held, 0) == 0) break;
                    }
                    if (it != pool.end() && it->first.rfind(folder, 0) == 0) break;
                }
                if (it != pool.end() && it->first.rfind(folder, 0) == 0) {
                    const std::string file = it->first.substr(folder.size());
                    if (keptBase.empty() || !restName(file)) keptBase = stemOf(file);
                    pool.erase(it);
                    keptFolder = folder;
                    Count("what a death cut on a full disk kept as far as the disk took it");
                } else {
                    keptBase.clear();
                    keptFolder.clear();
                    Count("what a death cut on a full disk lost with it");
                }
                continue;
            }
            Framer framer(framing_);
            if (h.continuing) framer.Continue({});
            framer.Put(h.content, {});
            framer.Close(SpanEnd::Closed);
            std::vector<Span> spans;
            for (const Span& span : framer.TakeSpans())
                if (span.Kind != SpanKind::Leader && span.Kind != SpanKind::GoAhead) spans.push_back(span);
            for (std::size_t i = 0; i < spans.size(); ++i) {
                const Span& span = spans[i];
                const std::string bytes = h.content.substr(static_cast<std::size_t>(span.Begin), static_cast<std::size_t>(span.Size()));
                const std::string at = "[" + std::to_string(u.span.Begin + span.Begin) + "," + std::to_string(u.span.Begin + span.Finish) + ")";
                if (span.Kind == SpanKind::Program) {
                    keptBase.clear();
                    keptFolder.clear();
                    if (CountReceived(bytes, framing_.Dropped) < 2) continue;
                    const ReceivedProgram p = MakeReceivedProgram(bytes, true, framing_.Dropped);
                    const Folders folders = programFolders(p, suites);
                    const std::string name = value(p.Name);
                    const auto itsName = [&](const std::string& file) {
                        return name.empty() ? NumberedName(file, "New Program", ".prg", true) : file == name + ".prg";
                    };
                    if (!found(folders, itsName, p.Text) && !(!name.empty() && replacedLater(index, name, folders)))
                        take("a whole program a death left " + at, folders, itsName, p.Text);
                    Count("a whole program a death left stored at the next start");
                    continue;
                }
                if (span.Kind == SpanKind::Rest && !keptBase.empty()) {
                    take("the rest a death cut " + at, Folders{keptFolder}, restName, bytes, true);
                    Count("a rest a death cut kept beside its transfer");
                    if (EndsWithMark(bytes)) keptBase.clear(), keptFolder.clear();
                    continue;
                }
                // The tail is the transfer the dialog was receiving: under the name typed.
                const bool typedName = i + 1 == spans.size() && !u.name.empty();
                const std::string own = typedName ? u.name : KeptBaseOf(bytes, framing_);
                // Else where its header points, as the next start would have stored it whole.
                Folders keptIn{jobFolders.back()};
                if (!typedName) {
                    keptIn = programFolders(MakeReceivedProgram(bytes, false, framing_.Dropped, framing_.ModeThreeHeader),
                                            {suites.back()});
                    if (std::find(keptIn.begin(), keptIn.end(), jobFolders.back()) == keptIn.end()) keptIn.push_back(jobFolders.back());
                }
                const std::string folder = take("what a death cut " + at, keptIn,
                                                [&](const std::string& file) { return keptUnder(file, own); }, bytes, true);
                keptBase = folder.empty() ? std::string() : stemOf(foundFile);
                keptFolder = folder;
                Count("a transfer a death cut kept aside at the next start");
            }
            continue;
        }
        const std::string what = std::string(KindName(u.span.Kind)) + "/" + EndName(u.span.End) + " [" +
                                 std::to_string(u.span.Begin) + "," + std::to_string(u.span.Finish) + ")";
        if (u.file.empty() || !h.fileThere) {
            // Nothing of it was on disk: told, not filed. A rest after a transfer so lost has
            // nothing to lie beside and is kept as any other.
            if (u.span.Kind == SpanKind::Incomplete) keptBase.clear(), keptFolder.clear();
            continue;
        }
        if (u.span.Kind == SpanKind::Program && u.error.empty()) {
            if (CountReceived(h.content, framing_.Dropped) < 2) continue;
            const ReceivedProgram p = MakeReceivedProgram(h.content, u.span.End == SpanEnd::Mark, framing_.Dropped);
            // A program the control sent whole is read back by the header it was sent with.
            if (const Schedule::Whole* planned = PlannedWhole(u.span); planned && !planned->name.empty()) {
                const std::string lines = planned->machine.empty() ? "two-line" : "three-line";
                if (value(p.Name) != planned->name || value(p.Directory) != planned->directory || value(p.Machine) != planned->machine)
                    Fail("program " + what + " sent with the " + lines + " header " + planned->machine + "/" + planned->directory + "/" +
                         planned->name + " reads back as " + value(p.Machine) + "/" + value(p.Directory) + "/" + value(p.Name));
                else
                    Count("program read back by its " + lines + " header");
            }
            const Folders folders = programFolders(p, suites);
            const std::string name = value(p.Name);
            const auto itsName = [&](const std::string& file) {
                return name.empty() ? NumberedName(file, "New Program", ".prg", true) : file == name + ".prg";
            };
            if (!found(folders, itsName, p.Text)) {
                if (!name.empty() && replacedLater(index, name, folders)) {
                    Count("program replaced by a later one of its name");
                    continue;
                }
                take("program " + what + (name.empty() ? "" : " " + name), folders, itsName, p.Text);
            }
            Count(name.empty() ? "program filed under a new name" : "program filed under its header's name");
            keptBase.clear();
            keptFolder.clear();
            continue;
        }
        const ReceivedProgram header = MakeReceivedProgram(h.content, false, u.framing.Dropped, u.framing.ModeThreeHeader);
        const std::string own = AcceptableReceivedName(header.Name.Value) ? header.Name.Value : std::string("Received");
        const bool cut = u.span.Kind == SpanKind::Incomplete;
        std::string kept = h.content;
        if (!u.error.empty()) {
            static const std::regex kOnly(R"(Only (\d+) Of The)");
            std::smatch m;
            if (std::regex_search(u.error, m, kOnly)) kept = kept.substr(0, std::stoull(m[1]));
        }
        // A rest lies beside the transfer it continues, whichever machine is selected by then,
        // under its stem (a dialog's claim: the name typed).
        if (u.span.Kind == SpanKind::Rest && (!u.name.empty() || !keptBase.empty())) {
            const std::string stem = !u.name.empty() ? u.name : keptBase;
            const auto itsRest = [&](const std::string& file) { return NumberedName(file, stem + " Rest", ".rcv", false); };
            const Folders folders = keptFolder.empty() ? jobFolders : Folders{keptFolder};
            std::string folder;
            if (const auto there = found(folders, itsRest, kept)) folder = *there;
            else folder = take("the rest " + what, jobFolders, itsRest, kept);
            Count("rest kept beside its transfer");
            if (restEnds(u.span.End) || folder.empty()) {
                keptBase.clear();
                keptFolder.clear();
            } else {
                // Open still: its next rest goes beside it.
                keptBase = stem;
                keptFolder = folder;
            }
            continue;
        }
        const std::string base = !u.name.empty() ? u.name : own;
        // What no dialog named goes where its header points, as it would have gone whole.
        Folders keptIn = jobFolders;
        if (u.name.empty() && u.span.Kind != SpanKind::Rest) {
            keptIn = programFolders(header, suites);
            for (const std::string& f : jobFolders)
                if (std::find(keptIn.begin(), keptIn.end(), f) == keptIn.end()) keptIn.push_back(f);
        }
        const std::string folder = take(std::string(u.span.Kind == SpanKind::Rest ? "the rest " : "kept aside ") + what, keptIn,
                                        [&](const std::string& file) { return keptUnder(file, base); }, kept);
        if (cut && !folder.empty()) {
            keptBase = stemOf(foundFile);
            keptFolder = folder;
        } else {
            keptBase.clear();
            keptFolder.clear();
        }
        Count(u.span.Kind == SpanKind::Rest ? "rest kept beside its transfer" : "kept aside");
    }
    for (const auto& [path, bytes] : pool) Fail("filed though no unit made it: " + path + " \"" + Visible(bytes) + "\"");
    // The program folder holds no byte of it any more: the receive log and the note of a
    // program the close cut are all it left there.
    const std::string programFolder = fe_.tree.ProgramDirectory();
    std::error_code ec;
    for (const auto& entry : std::filesystem::directory_iterator(programFolder, ec)) {
        const std::string name = entry.path().filename().string();
        if (startProgramFiles_.count(name) || name == kReceiveLogFile || name == "Receive.cut") continue;
        Fail("left in the program folder: " + name + " (" + std::to_string(FileSize(entry.path().string())) + " bytes)");
    }
    for (const auto& entry : std::filesystem::directory_iterator(dir_.Path(), ec))
        Fail("left on disk: " + entry.path().filename().string() + " (" + std::to_string(FileSize(entry.path().string())) + " bytes)");
}

std::int64_t EnvNumber(const char* name, std::int64_t fallback) {
    const char* v = std::getenv(name);
    return v && *v ? std::strtoll(v, nullptr, 10) : fallback;
}

TEST(EngineScheduleTest, EveryByteOnceEveryItemAsItsKind) {
    const std::int64_t one = EnvNumber("TARNIVEX_SIM_SEED", 0);
    const std::int64_t first = one > 0 ? one : EnvNumber("TARNIVEX_SIM_FIRST", 1);
    const std::int64_t count = one > 0 ? 1 : EnvNumber("TARNIVEX_SIM_SCHEDULES", 400);
    int failing = 0;
    std::string failedSeeds;
    std::size_t units = 0;
    std::vector<std::int64_t> seeds;
    for (std::int64_t seed = first; seed < first + count; ++seed) seeds.push_back(seed);
    // Schedules past the usual count that once found a fault (a rest of a dialog's transfer
    // taken for the background's, programs of the same bytes, a death on a full disk, ...).
    if (one == 0 && std::getenv("TARNIVEX_SIM_FIRST") == nullptr)
        for (const std::int64_t found : {782, 990, 1918, 2040, 3516, 3724, 4072, 5341, 5391, 6445, 7962, 8197, 9381, 9858, 10621, 11322,
                                         13814, 17450, 18134, 22249})
            if (found >= first + count) seeds.push_back(found);
    for (const std::int64_t seed : seeds) {
        ScheduleRun run(static_cast<std::uint64_t>(seed));
        run.Go();
        units += run.UnitCount();
        if (one > 0) std::cout << "schedule " << seed << ":\n" << run.Listing() << "observed:\n" << run.Observed();
        if (run.Failures().empty()) continue;
        ++failing;
        if (failing <= 50) failedSeeds += " " + std::to_string(seed) + " (" + run.Failures().front() + ")\n";
        if (failing <= 3) {
            std::string text;
            for (const std::string& f : run.Failures()) text += "  " + f + "\n";
            ADD_FAILURE() << "schedule " << seed << " (replay: TARNIVEX_SIM_SEED=" << seed << "):\n" << text << run.Listing();
        }
    }
    if (one == 0) {
        std::cout << count << " schedules exercised:\n";
        for (const auto& [what, n] : Tally()) std::cout << "  " << n << "  " << what << "\n";
    }
    EXPECT_EQ(failing, 0) << "schedules that failed of " << count << ":\n" << failedSeeds;
    if (count >= 100) {
        EXPECT_GT(units, static_cast<std::size_t>(count)) << "the schedules hand units on";
    }
}

TEST(EngineScheduleTest, OneSeedOneResult) {
    for (std::uint64_t seed = 1; seed <= 20; ++seed) {
        ScheduleRun a(seed);
        a.Go();
        ScheduleRun b(seed);
        b.Go();
        EXPECT_EQ(a.Digest(), b.Digest()) << "schedule " << seed << " ran two ways:\n" << a.Observed() << "---\n" << b.Observed();
    }
}

}  // namespace
}  // namespace tarnivex
