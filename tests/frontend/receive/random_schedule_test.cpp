// Many seeded random schedules of a workshop at its two controls, run at once: programs with and
// without the suite's header and an opening "%", programs whose end never comes or that stall
// past the time-out, noise, junk, a receive dialog opened, answered and closed or aborted, a send
// waiting for its go-ahead and going (or forced, or given up), boxes held open, a control pulled
// out and another plugged in, quiet gaps longer and shorter than the time-out, bytes in random
// chunks at random paces, controls that read what is sent to them slowly. Every byte the
// controls sent must end in exactly one place: a stored program under its right name, a
// kept-aside ".rcv", or a go-ahead a waiting send took.
//
// Replay: TARNIVEX_SCHEDULE_SEED=n runs schedule n alone; TARNIVEX_SCHEDULES=n runs n of them,
// from seed TARNIVEX_SCHEDULE_FIRST (1 unless set).
//
// Where each byte goes:
// - A program is its bytes from its first (its header's, its opening "%"'s or its first
//   block's) through its closing "%". What is stored of it: DEL (the drop list's character) left
//   out; each line end (CR LF, LF, CR, LF CR, CR CR LF) one CR LF; the line of its closing "%"
//   ended by CR LF. With the suite's header its three header lines are left out, its other lines
//   trimmed of blanks and tabs, its empty lines left out; without, its lines stay as they came.
//   The background stores it under its header's name, else as "New Program n" (the first free
//   n, so in the order they end); a dialog under the name typed.
// - The line end after a program's closing "%", and the lone "%" this suite's send puts after a
//   program, are leader: nothing received, stored nowhere.
// - What ends only with a quiet line is kept aside byte for byte once the line has been quiet
//   for the time-out: noise (control codes that are no NC text), printable junk that no "%"
//   ends, a program whose end never comes, the lines of a program before the control stalled
//   in it. What comes after a program or junk the time-out ended, before the line has been
//   quiet once more, would be its rest: a control that stalls goes on only after that (what
//   comes after the stall is then a program without a header of its own). The background
//   keeps it under the header's name, else as "Received n.rcv"; the dialog it came to under the
//   name typed.
// - A go-ahead is one byte, taken by the waiting send: in no file, and the send goes.
// - A program cut off by the line's loss is kept aside as it came up to the loss, under its
//   header's name, the dialog's typed name, or "Received". One cut by the dialog's Abort is kept
//   aside in two files, the part before the cut ("<typed name>.rcv") and its rest ("<typed name>
//   Rest.rcv", ended by the quiet or by the next program's header), which together hold the
//   program and its line end as they came; an Abort that comes after the program's end stores
//   it whole.
//
// The rules the schedules keep, so that each byte has one place by the framer's rules:
// 1. Chunks of one item follow each other well within the time-out (time-outs 450 to 800 ms,
//    pauses up to 25 ms); what ends only by a quiet line (noise, junk, a program whose end never
//    comes, the lone "%" after a program, the rest of a cut transfer unless a header program
//    follows it) is followed by a quiet well past the time-out, counted from when the port's
//    reader had read what came before it; after printable text the time-out ended, well past
//    twice the time-out. Programs may follow each other at once.
// 2. A receive dialog asks for a program on a settled line: all sent has been read and nothing
//    is open; or on the background's port while a program whose first line has been read comes
//    in (that one goes to its own name). The first item sent after it asked is its.
// 3. The machine's own port COM2 is open only while a transfer has it, so its control sends only
//    then: a dialog's one item, or a waiting send's items before its go-ahead or Force. The next
//    transfer there begins at an operator's pace, once the control has sent that item whole.
// 4. A go-ahead comes on a settled line. While a send waits, nothing its rule would take comes
//    but the go-ahead: no noise where any control code is one, no DC1 in noise where DC1 is.
// 5. A control is pulled out only with all settled and no transfer on its port, or within a
//    program whose bytes have all been read (the rest never comes: the next item waits until the
//    background, listening again, has heard nothing of it for its time-out); and, like a port
//    opened again, only once it has read all the sends put on its line.
// 6. Each header program has a name of its own (some replace a program that was there).
#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <cstdlib>
#include <deque>
#include <functional>
#include <iostream>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <random>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "windows_fixture.h"

namespace tarnivex {
namespace {

using namespace std::chrono_literals;
using test::Header;
using test::WindowsFixture;
using Clock = std::chrono::steady_clock;

constexpr char kDel = '\x7f';
constexpr char kDc1 = '\x11';
// Schedules run unless the environment says otherwise.
constexpr int kDefaultSchedules = 24;
constexpr int kMostAtOnce = 8;

// ---- Dice: the same schedule from a seed on every machine ----------------------------------

class Dice {
public:
    explicit Dice(std::uint64_t seed) : gen_(seed * 0x9E3779B97F4A7C15ull + 0x632BE59BD9B4E019ull) {}
    int Int(int lo, int hi) {
        return lo + static_cast<int>(gen_() % static_cast<std::uint64_t>(hi - lo + 1));
    }
    bool Chance(int percent) { return Int(1, 100) <= percent; }
    template <typename T>
    T Pick(const std::vector<T>& from) {
        return from[static_cast<std::size_t>(Int(0, static_cast<int>(from.size()) - 1))];
    }

private:
    std::mt19937_64 gen_;
};

std::string Visible(const std::string& bytes, std::size_t most = 160) {
    std::string out;
    for (std::size_t i = 0; i < bytes.size() && i < most; ++i) {
        const auto c = static_cast<unsigned char>(bytes[i]);
        if (c == '\r') out += "\\r";
        else if (c == '\n') out += "\\n";
        else if (c == '\\') out += "\\\\";
        else if (c >= 32 && c < 127) out += static_cast<char>(c);
        else {
            static const char* hex = "0123456789abcdef";
            out += "\\x";
            out += hex[c >> 4];
            out += hex[c & 15];
        }
    }
    if (bytes.size() > most) out += "...(" + std::to_string(bytes.size()) + " bytes)";
    return out;
}

// ---- What the controls send ----------------------------------------------------------------

// A program as its control sends it: lines of blocks, one line end throughout the body.
struct ProgramText {
    std::string name;      // its header's program name; empty: no header
    bool opening = false;  // opens its tape with "%"
    std::string eol;
    std::vector<std::string> lines;

    std::string HeadBytes() const { return name.empty() ? std::string() : Header(name); }
    std::string OpeningBytes() const { return opening ? "%" + eol : std::string(); }
    // Through its closing "%".
    std::string Wire() const {
        std::string out = HeadBytes() + OpeningBytes();
        for (const std::string& line : lines) out += line + eol;
        return out + "%";
    }
    // What a receive stores of it.
    std::string Stored() const {
        std::vector<std::string> all;
        if (opening) all.push_back("%");
        all.insert(all.end(), lines.begin(), lines.end());
        all.push_back("%");
        std::string out;
        for (std::string line : all) {
            line.erase(std::remove(line.begin(), line.end(), kDel), line.end());
            if (!name.empty()) {
                const std::size_t first = line.find_first_not_of(" \t");
                if (first == std::string::npos) continue;
                line = line.substr(first, line.find_last_not_of(" \t") - first + 1);
            }
            out += line + "\r\n";
        }
        return out;
    }
    // Where the unit opens: the first byte that is no leader.
    std::size_t FirstContent() const { return HeadBytes().size() + OpeningBytes().size(); }
    // Read this far, the program has shown a header line or a whole line of blocks: a dialog
    // that asks now gets the next program.
    std::size_t Begun() const {
        if (!name.empty()) return Header(name).find('\n') + 2;
        return OpeningBytes().size() + lines[0].size() + eol.size() + 2;
    }
};

// Where a run of bytes ends.
enum class Where { Program, Kept, GoAhead, Leader };

struct Segment {
    std::string bytes;
    Where where = Where::Leader;
    int place = -1;  // the ledger's place (Program, Kept), or the send (GoAhead)
};

struct Item {
    std::string what;
    std::vector<Segment> segments;
    std::vector<std::size_t> ends;  // where each chunk ends
    std::vector<int> pauses;        // milliseconds after each chunk
    int gapBefore = 0;              // quiet since the port's last item, milliseconds
    int quietAfter = 0;             // the quiet the next item must leave
    std::string Bytes() const {
        std::string out;
        for (const Segment& s : segments) out += s.bytes;
        return out;
    }
};

// ---- The ledger: where each item's bytes must be at the end --------------------------------

struct Place {
    enum class Kind {
        Named,        // "<name>.prg" holds `text`
        NewProgram,   // a "New Program n.prg" holds `text`; n rises with `order` on `port`
        KeptNamed,    // "<name>" holds `text`
        KeptReceived, // a "Received n.rcv" holds `text`
        CutByAbort,   // "<name>.prg" holds `text` (stored), else "<name>.rcv" and "<name> Rest.rcv" together `raw`
    };
    Kind kind = Kind::Named;
    std::string name;
    std::string text;
    std::string raw;
    int port = 0;
    int order = 0;
    std::string from;
};

struct SendPlan {
    std::string name;
    std::string program;  // the file sent
    int port = 0;
    bool force = false;
    SendOutcome expected = SendOutcome::Sent;  // Failed: its line is pulled out while it waits
    std::optional<SendOutcome> outcome;
};

struct DialogPlan {
    std::string name;
    int port = 0;
    std::optional<bool> stored;  // none: a race the dialog's result settles (an Abort mid-program)
    int place = -1;              // CutByAbort
    std::optional<ReceiveStoreResult> result;
};

// ---- The schedule --------------------------------------------------------------------------

struct Step {
    enum class Kind {
        Play,           // the port's control sends the item (on its own thread)
        Settle,         // the port's items all sent and read, nothing open, their quiet past
        SettleAll,      // both ports so, no transfer running
        Pause,          // the window idles
        WaitRead,       // the port's line has read `at` bytes in all
        Dialog,         // Receive Program, a name typed, Ok: returns when the dialog is done
        DialogWaiting,  // the dialog has the port and has asked for the program
        Abort,          // the dialog's Abort
        DialogDone,
        Send,           // Send Program, Ok: returns when the send is done
        SendWaiting,    // the send waits for its start
        Force,          // the send's Force
        SendDone,
        HoldBox,        // the next box shown stays up `ms`
        Drop,           // COM1's control is pulled out and another plugged in; the background listens again
        Pull,           // COM2's control is pulled out under the transfer and another plugged in
    };
    Kind kind = Kind::Pause;
    int port = 0;
    int item = -1;
    int ms = 0;
    std::uint64_t at = 0;
    int dialog = -1;
    int send = -1;
};

bool TopLevel(Step::Kind kind) {
    return kind == Step::Kind::Dialog || kind == Step::Kind::DialogDone || kind == Step::Kind::Send ||
           kind == Step::Kind::SendDone || kind == Step::Kind::SettleAll;
}

struct Schedule {
    std::uint64_t seed = 0;
    int machinePort = 2;
    int backgroundTimeOut = 500;
    int machineTimeOut = 500;
    bool startCharacter = false;  // the machine's start character DC1; none: AUTO takes any control code
    int readRate = 0;             // bytes a second the controls read (0: as fast as they come)
    int quiet = 500;              // the longest time-out
    std::map<std::string, std::string> before;  // programs in the job directory before
    std::vector<Item> items;
    std::vector<Step> steps;
    std::vector<Place> places;
    std::vector<SendPlan> sends;
    std::vector<DialogPlan> dialogs;

    std::string Describe(const Step& s) const;
    std::string Listing() const;
};

std::string Schedule::Describe(const Step& s) const {
    const std::string port = "COM" + std::to_string(s.port);
    switch (s.kind) {
        case Step::Kind::Play: {
            const Item& item = items[static_cast<std::size_t>(s.item)];
            return port + " sends " + item.what + " after " + std::to_string(item.gapBefore) + " ms, " +
                   std::to_string(item.ends.size()) + " chunks: \"" + Visible(item.Bytes(), 120) + "\"";
        }
        case Step::Kind::Settle: return port + " settles";
        case Step::Kind::SettleAll: return "all settles";
        case Step::Kind::Pause: return "the window idles " + std::to_string(s.ms) + " ms";
        case Step::Kind::WaitRead: return port + " has read " + std::to_string(s.at) + " bytes";
        case Step::Kind::Dialog:
            return "Receive Program " + dialogs[static_cast<std::size_t>(s.dialog)].name + " on COM" +
                   std::to_string(dialogs[static_cast<std::size_t>(s.dialog)].port);
        case Step::Kind::DialogWaiting: return "the dialog waits";
        case Step::Kind::Abort: return "Abort";
        case Step::Kind::DialogDone: return "the dialog is done";
        case Step::Kind::Send: {
            const SendPlan& plan = sends[static_cast<std::size_t>(s.send)];
            return "Send Program " + plan.name + " on COM" + std::to_string(plan.port) + (plan.force ? " (Force)" : "");
        }
        case Step::Kind::SendWaiting: return "the send waits";
        case Step::Kind::Force: return "Force";
        case Step::Kind::SendDone: return "the send is done";
        case Step::Kind::HoldBox: return "the next box stays up " + std::to_string(s.ms) + " ms";
        case Step::Kind::Drop: return "COM1's control is pulled out and plugged in again";
        case Step::Kind::Pull: return "COM2's control is pulled out and another plugged in";
    }
    return "?";
}

std::string Schedule::Listing() const {
    std::ostringstream out;
    out << "machine on COM" << machinePort << ", time-outs " << backgroundTimeOut << " ms (background) and "
        << machineTimeOut << " ms (machine), start character " << (startCharacter ? "DC1" : "none (AUTO)")
        << ", the controls read " << (readRate > 0 ? std::to_string(readRate) + " bytes a second" : "at once") << "\n";
    for (std::size_t i = 0; i < steps.size(); ++i) out << "  " << i << ". " << Describe(steps[i]) << "\n";
    return out.str();
}

// ---- The generator -------------------------------------------------------------------------

class Generator {
public:
    explicit Generator(std::uint64_t seed) : d_(seed) { s_.seed = seed; }

    Schedule Make() {
        s_.machinePort = d_.Chance(50) ? 1 : 2;
        s_.backgroundTimeOut = 50 * d_.Int(9, 16);
        s_.machineTimeOut = 50 * d_.Int(9, 16);
        s_.startCharacter = d_.Chance(50);
        s_.readRate = d_.Chance(50) ? 0 : 1000 * d_.Int(10, 60);
        s_.quiet = std::max(s_.backgroundTimeOut, s_.machineTimeOut);
        for (const char* old : {"OLD1", "OLD2"}) {
            s_.before[old] = std::string("N1 (") + old + ")\r\n%\r\n";
            Place p;
            p.kind = Place::Kind::Named;
            p.name = old;
            p.text = s_.before[old];
            p.from = "there before";
            oldPlace_[old] = Add(p);
        }
        const int acts = d_.Int(4, 7);
        for (int a = 0; a < acts; ++a) {
            const int roll = d_.Int(1, 100);
            if (roll <= 28) BackgroundAct();
            else if (roll <= 55) DialogAct();
            else if (roll <= 82) SendAct();
            else if (roll <= 92) DropAct();
            else Pause(d_.Int(100, 1500));
        }
        return std::move(s_);
    }

private:
    struct PortState {
        bool quietDue = false;    // the last item ends only with the quiet
        bool restDue = false;     // and what follows it at once would be its rest
        bool noisePlaying = false;  // noise queued since the port last settled
        std::uint64_t queued = 0;   // bytes queued in all
        int newPrograms = 0;
    };

    int Add(Place p) {
        s_.places.push_back(std::move(p));
        return static_cast<int>(s_.places.size()) - 1;
    }
    void Push(Step step) { s_.steps.push_back(step); }
    void Pause(int ms) { Push({Step::Kind::Pause, 0, -1, ms}); }
    void Settle(int port) {
        Push({Step::Kind::Settle, port});
        state_[port].noisePlaying = false;
    }
    void HoldBoxMaybe(int percent) {
        if (d_.Chance(percent)) Push({Step::Kind::HoldBox, 0, -1, d_.Int(200, 2500)});
    }
    int LongGap() { return s_.quiet + d_.Int(300, 600); }
    // Past the time-out and the quiet after it, in which what comes is the rest of what it ended.
    int RestGap() { return 2 * s_.quiet + d_.Int(300, 600); }

    std::string Id() { return "P" + std::to_string(++ids_); }
    std::string HeaderName() {
        // Now and then a program that is there already, replaced (once each).
        for (const char* old : {"OLD1", "OLD2"})
            if (!oldUsed_[old] && d_.Chance(20)) {
                oldUsed_[old] = true;
                return old;
            }
        return "HDR" + std::to_string(++headers_);
    }

    ProgramText Program(bool header) {
        ProgramText p;
        const std::string id = Id();
        if (header) p.name = HeaderName();
        p.opening = d_.Chance(60);
        p.eol = d_.Pick(std::vector<std::string>{"\r\n", "\r\n", "\n", "\r", "\n\r", "\r\r\n"});
        const int count = d_.Int(2, 14);
        for (int n = 1; n <= count; ++n) {
            std::string line = "N" + std::to_string(10 * n);
            if (n == 1) line += " (" + id + ")";
            line += " X" + std::to_string(d_.Int(0, 999)) + "." + std::to_string(d_.Int(0, 999));
            if (d_.Chance(50)) line += " Y" + std::to_string(d_.Int(0, 999));
            if (d_.Chance(15))
                line.insert(static_cast<std::size_t>(d_.Int(1, static_cast<int>(line.size()) - 1)), 1, kDel);
            if (d_.Chance(20)) line += d_.Pick(std::vector<std::string>{" ", "  ", "\t", " \t "});
            if (header && n > 1 && d_.Chance(15)) line = d_.Pick(std::vector<std::string>{" ", "\t", "  "}) + line;
            p.lines.push_back(line);
            if (n < count && d_.Chance(8)) p.lines.push_back(header && d_.Chance(50) ? "  " : "");
        }
        return p;
    }

    std::string Noise() {
        static const std::string codes = {'\x01', '\x02', '\x03', '\x04', '\x05', '\x06', '\x07', '\x08', '\x0b',
                                          '\x0c', '\x0e', '\x0f', '\x10', '\x15', '\x16', '\x1b', '\x1c', '\x1f'};
        std::string out;
        const int size = d_.Int(1, 40);
        for (int i = 0; i < size; ++i) {
            const int kind = d_.Int(1, 10);
            if (kind <= 4) out += codes[static_cast<std::size_t>(d_.Int(0, static_cast<int>(codes.size()) - 1))];
            else if (kind <= 6) out += static_cast<char>(d_.Int(0x80, 0xfe));
            else out += static_cast<char>(d_.Pick(std::vector<int>{'A', 'z', '7', ' ', '#', '(', '=', 'N'}));
        }
        out[static_cast<std::size_t>(d_.Int(0, size - 1))] = codes[static_cast<std::size_t>(d_.Int(0, 5))];
        return out + d_.Pick(std::vector<std::string>{"", "", "\r\n", "%", "%\r\n"});
    }

    std::string Junk() {
        std::string out(1, static_cast<char>('a' + d_.Int(0, 25)));
        const int size = d_.Int(1, 30);
        for (int i = 0; i < size; ++i)
            out += static_cast<char>(d_.Pick(std::vector<int>{'a', 'Q', '3', ' ', '.', '-', 'k', 'Z'}));
        return out + (d_.Chance(40) ? "\r\n" : "");
    }

    // Chunks at a random pace; a pause of its own after `holdAt` bytes when given.
    void Chunk(Item& item, std::size_t holdAt = 0, int hold = 0) {
        const std::size_t size = item.Bytes().size();
        const bool whole = d_.Chance(15);
        std::size_t at = 0;
        while (at < size) {
            std::size_t next = whole ? size : at + static_cast<std::size_t>(d_.Int(1, 64));
            if (holdAt > at && holdAt < next) next = holdAt;
            next = std::min(next, size);
            item.ends.push_back(next);
            item.pauses.push_back(next == holdAt ? hold : d_.Chance(30) ? 0 : d_.Int(1, 25));
            at = next;
        }
    }

    int Queue(int port, Item item, int gap = -1) {
        PortState& st = state_[port];
        const int quiet = st.restDue ? RestGap() : LongGap();
        item.gapBefore = gap >= 0 ? gap : st.quietDue ? quiet : d_.Chance(70) ? d_.Int(0, 30) : LongGap();
        if (item.ends.empty()) Chunk(item);
        st.queued += item.Bytes().size();
        st.quietDue = item.quietAfter > 0;
        st.restDue = item.quietAfter > 1;
        s_.items.push_back(std::move(item));
        const int index = static_cast<int>(s_.items.size()) - 1;
        Push({Step::Kind::Play, port, index});
        return index;
    }

    // A program the background receive files: under its header's name, else as a new program.
    Item BackgroundProgram(int port, ProgramText p, bool suiteForm) {
        Place place;
        place.text = p.Stored();
        place.port = port;
        if (p.name.empty()) {
            place.kind = Place::Kind::NewProgram;
            place.order = state_[port].newPrograms++;
        } else {
            place.kind = Place::Kind::Named;
            place.name = p.name;
        }
        place.from = "COM" + std::to_string(port) + " program " + (p.name.empty() ? "without a header" : p.name);
        int at = -1;
        if (oldPlace_.count(p.name)) {
            at = oldPlace_[p.name];
            s_.places[static_cast<std::size_t>(at)] = place;
        } else {
            at = Add(place);
        }
        return ProgramItem(p, at, suiteForm);
    }

    Item ProgramItem(const ProgramText& p, int place, bool suiteForm) {
        Item item;
        item.what = std::string(p.name.empty() ? "a program without a header" : "header program " + p.name) +
                    (p.opening ? ", opening %" : "") + (suiteForm ? ", as this suite's send puts it" : "") +
                    ", line end \"" + Visible(p.eol) + "\"";
        item.segments.push_back({p.Wire(), Where::Program, place});
        item.segments.push_back({p.eol, Where::Leader});
        if (suiteForm) {
            item.segments.push_back({"%", Where::Leader});
            item.quietAfter = 1;
        }
        return item;
    }

    Place KeptPlace(const std::string& name, const std::string& bytes, int port, const std::string& from) {
        Place place;
        place.kind = Place::Kind::KeptNamed;
        place.name = name;
        place.text = bytes;
        place.port = port;
        place.from = from;
        return place;
    }

    Item KeptItem(const std::string& what, const std::string& bytes, int port, const std::string& dialogName) {
        Place place;
        place.kind = dialogName.empty() ? Place::Kind::KeptReceived : Place::Kind::KeptNamed;
        place.name = dialogName.empty() ? std::string() : dialogName + ".rcv";
        place.text = bytes;
        place.port = port;
        place.from = "COM" + std::to_string(port) + " " + what;
        Item item;
        item.what = what;
        item.segments.push_back({bytes, Where::Kept, Add(place)});
        // Printable junk is text the time-out ends, like a program: a quiet after it too.
        item.quietAfter = what == "junk" ? 2 : 1;
        return item;
    }

    // Something the background receive gets on the port; `noise`: noise may come.
    void BackgroundItem(int port, bool noise) {
        const int roll = d_.Int(1, 100);
        if (roll <= 10 && StalledProgram(port)) return;
        if (roll <= 18) {
            HoldBoxMaybe(30);
            Queue(port, Endless(port, ""));
            return;
        }
        if (roll <= 60 || (!noise && roll <= 80)) {
            const bool header = d_.Chance(45);
            ProgramText p = Program(header);
            const bool suiteForm = header && d_.Chance(30);
            if (!p.name.empty() && oldPlace_.count(p.name)) HoldBoxMaybe(40);  // "... Was Replaced ..."
            Queue(port, BackgroundProgram(port, p, suiteForm));
            return;
        }
        HoldBoxMaybe(30);  // the box that tells of what was kept aside
        if (noise && roll <= 80) {
            Queue(port, KeptItem("noise", Noise(), port, ""));
            state_[port].noisePlaying = true;
        } else {
            Queue(port, KeptItem("junk", Junk(), port, ""));
        }
    }

    // A program whose end never comes: kept aside as it came once the line is quiet, under its
    // header's name, the dialog's, else "Received".
    Item Endless(int port, const std::string& dialogName) {
        ProgramText p = Program(d_.Chance(45));
        const std::string wire = p.Wire();
        const std::string bytes = wire.substr(0, wire.size() - 1);
        const std::string name = !dialogName.empty() ? dialogName : p.name;
        Place place;
        place.kind = name.empty() ? Place::Kind::KeptReceived : Place::Kind::KeptNamed;
        place.name = name.empty() ? std::string() : name + ".rcv";
        place.text = bytes;
        place.port = port;
        place.from = "COM" + std::to_string(port) + " program whose end never came";
        Item item;
        item.what = "a program (" + std::string(p.name.empty() ? "no header" : "header " + p.name) +
                    ") whose end never comes";
        item.segments.push_back({bytes, Where::Kept, Add(place)});
        item.quietAfter = 2;
        return item;
    }

    // A program the control stalls in, between two lines, for longer than the time-out and the
    // quiet after it: what came is kept aside, and what comes after the stall, a whole line on,
    // is a program of its own without a header. False when the program has no line to go on from.
    bool StalledProgram(int port) {
        ProgramText p = Program(d_.Chance(45));
        std::vector<std::size_t> from;
        for (std::size_t j = 1; j < p.lines.size(); ++j)
            if (!p.lines[j].empty() && p.lines[j][0] != ' ' && p.lines[j][0] != '\t') from.push_back(j);
        if (from.empty()) return false;
        const std::size_t j = from[static_cast<std::size_t>(d_.Int(0, static_cast<int>(from.size()) - 1))];
        std::string before = p.HeadBytes() + p.OpeningBytes();
        for (std::size_t i = 0; i < j; ++i) before += p.lines[i] + p.eol;
        ProgramText after;
        after.eol = p.eol;
        after.lines.assign(p.lines.begin() + static_cast<std::ptrdiff_t>(j), p.lines.end());
        Place kept;
        kept.kind = p.name.empty() ? Place::Kind::KeptReceived : Place::Kind::KeptNamed;
        kept.name = p.name.empty() ? std::string() : p.name + ".rcv";
        kept.text = before;
        kept.port = port;
        kept.from = "COM" + std::to_string(port) + " program stalled before its line " + std::to_string(j + 1);
        Place rest;
        rest.kind = Place::Kind::NewProgram;
        rest.order = state_[port].newPrograms++;
        rest.text = after.Stored();
        rest.port = port;
        rest.from = "COM" + std::to_string(port) + " program after its stall";
        Item item;
        item.what = "a program (" + std::string(p.name.empty() ? "no header" : "header " + p.name) +
                    ") stalled before its line " + std::to_string(j + 1) + ", line end \"" + Visible(p.eol) + "\"";
        item.segments.push_back({before, Where::Kept, Add(kept)});
        item.segments.push_back({after.Wire(), Where::Program, Add(rest)});
        item.segments.push_back({p.eol, Where::Leader});
        Chunk(item, before.size(), RestGap());
        HoldBoxMaybe(30);
        Queue(port, item);
        return true;
    }

    void BackgroundAct() {
        const int count = d_.Int(1, 3);
        for (int i = 0; i < count; ++i) BackgroundItem(1, true);
    }

    // Meanwhile on COM1, while a transfer has COM2.
    void AlongsideMaybe() {
        if (s_.machinePort != 2 || !d_.Chance(50)) return;
        if (d_.Chance(15)) {
            Settle(1);
            PullOutCom1();
            return;
        }
        const int count = d_.Int(1, 2);
        for (int i = 0; i < count; ++i) BackgroundItem(1, true);
    }

    void DialogAct() {
        const int port = s_.machinePort;
        DialogPlan plan;
        plan.name = "DLG" + std::to_string(s_.dialogs.size() + 1);
        plan.port = port;
        const int dialog = static_cast<int>(s_.dialogs.size());
        if (port == 1) {
            Settle(1);
            if (d_.Chance(25)) {
                // Ok while a program comes in whose first line has come: it goes to its own name.
                ProgramText p = Program(d_.Chance(40));
                const std::uint64_t before = state_[1].queued;
                Queue(1, BackgroundProgram(1, p, false));
                Push({Step::Kind::WaitRead, 1, -1, 0, before + p.Begun()});
            }
        }
        Push({Step::Kind::Dialog, port, -1, 0, 0, dialog});
        Push({Step::Kind::DialogWaiting, port});
        AlongsideMaybe();
        const int variant = d_.Int(1, 100);
        if (port == 2 && variant <= 8) {
            // COM2 pulled out while the dialog waits, or while its program comes in.
            plan.stored = false;
            if (d_.Chance(50)) {
                Pause(d_.Int(0, 300));
            } else {
                ProgramText p = Program(d_.Chance(40));
                const std::string wire = p.Wire();
                const std::size_t cut = static_cast<std::size_t>(
                    d_.Int(static_cast<int>(p.FirstContent()) + 2, static_cast<int>(wire.size()) - 1));
                Item item;
                item.what = "the dialog's program, its line pulled out after " + std::to_string(cut) + " bytes";
                const int kept = Add(KeptPlace(plan.name + ".rcv", wire.substr(0, cut), port,
                                               "the dialog's program, cut off by the line's loss"));
                item.segments.push_back({wire.substr(0, cut), Where::Kept, kept});
                const std::uint64_t before = state_[port].queued;
                Queue(port, item);
                Push({Step::Kind::WaitRead, port, -1, 0, before + cut});
            }
            Push({Step::Kind::Pull, 2});
            state_[2].quietDue = false;
            state_[2].restDue = false;
        } else if (variant <= 65) {
            HoldBoxMaybe(30);
            const int kind = d_.Int(1, 100);
            if (kind <= 65) {
                ProgramText p = Program(d_.Chance(40));
                Place place;
                place.kind = Place::Kind::Named;
                place.name = plan.name;
                place.text = p.Stored();
                place.port = port;
                place.from = "the dialog's program";
                Queue(port, ProgramItem(p, Add(place), d_.Chance(15) && !p.name.empty()));
                plan.stored = true;
            } else if (kind <= 75) {
                Queue(port, Endless(port, plan.name));
                plan.stored = false;
            } else {
                const bool noise = kind <= 88;
                Queue(port, KeptItem(noise ? "noise" : "junk", noise ? Noise() : Junk(), port, plan.name));
                plan.stored = false;
            }
        } else if (variant <= 75) {
            Pause(d_.Int(0, 400));
            Push({Step::Kind::Abort, port});
            plan.stored = false;
        } else {
            // Abort while the program comes in, the control pausing there a moment.
            ProgramText p = Program(d_.Chance(40));
            const std::string wire = p.Wire();
            const std::size_t cut = static_cast<std::size_t>(
                d_.Int(static_cast<int>(p.FirstContent()) + 2, static_cast<int>(wire.size()) - 1));
            Place place;
            place.kind = Place::Kind::CutByAbort;
            place.name = plan.name;
            place.text = p.Stored();
            place.raw = wire + p.eol;
            place.port = port;
            place.from = "the dialog's program, aborted";
            Item item;
            item.what = "the dialog's program (" + std::string(p.name.empty() ? "no header" : "header") +
                        "), aborted near byte " + std::to_string(cut);
            const int at = Add(place);
            item.segments.push_back({wire + p.eol, Where::Program, at});
            item.quietAfter = 1;
            Chunk(item, cut, d_.Int(20, s_.quiet / 4));
            const std::uint64_t before = state_[port].queued;
            Queue(port, item);
            Push({Step::Kind::WaitRead, port, -1, 0, before + cut});
            Push({Step::Kind::Abort, port});
            plan.place = at;
            // A header program right after it ends the rest at once (on COM2 the port may be
            // closed by then: the dialog got the whole program).
            if (port == 1 && d_.Chance(40)) {
                ProgramText next = Program(true);
                Queue(1, BackgroundProgram(1, next, false), d_.Int(0, 30));
            }
        }
        AlongsideMaybe();
        Push({Step::Kind::DialogDone, port});
        // The rest of a program cut on COM2 keeps its port open until it has ended.
        if (port == 2 && plan.place >= 0) Pause(LongGap());
        s_.dialogs.push_back(plan);
    }

    void SendAct() {
        const int port = s_.machinePort;
        SendPlan plan;
        plan.name = "OUT" + std::to_string(s_.sends.size() + 1);
        plan.port = port;
        plan.force = d_.Chance(30);
        plan.program = "N10 G00 X" + std::to_string(s_.sends.size() + 1) + " (" + plan.name + ")\r\n";
        const int blocks = d_.Chance(50) ? d_.Int(1, 20) : d_.Int(100, 600);
        for (int n = 2; n <= blocks; ++n)
            plan.program += "N" + std::to_string(10 * n) + " G01 X" + std::to_string(d_.Int(0, 2500)) + " Y" +
                            std::to_string(d_.Int(0, 1250)) + "\r\n";
        plan.program += "N" + std::to_string(10 * blocks + 10) + " M30\r\n";
        s_.before[plan.name] = plan.program;
        Place kept;  // the program sent stays as it was
        kept.kind = Place::Kind::Named;
        kept.name = plan.name;
        kept.text = plan.program;
        kept.from = "the program sent";
        Add(kept);
        const int send = static_cast<int>(s_.sends.size());
        s_.sends.push_back(plan);
        // Where any control code starts the send, no noise may still be coming.
        if (port == 1 && !s_.startCharacter && state_[port].noisePlaying) Settle(port);
        if (port == 1 && d_.Chance(30)) BackgroundItem(1, s_.startCharacter);  // coming in as the send begins
        Push({Step::Kind::Send, port, -1, 0, 0, -1, send});
        Push({Step::Kind::SendWaiting, port});
        AlongsideMaybe();
        const int count = d_.Int(0, 2);
        for (int i = 0; i < count; ++i) BackgroundItem(port, s_.startCharacter);
        const int end = d_.Int(1, 100);
        if (port == 2 && end <= 8) {
            // COM2 pulled out while the send waits: it fails, nothing goes out.
            s_.sends.back().expected = SendOutcome::Failed;
            Settle(2);
            Push({Step::Kind::Pull, 2});
            state_[2].quietDue = false;
            state_[2].restDue = false;
        } else if (end >= 95) {
            // The operator gives up waiting.
            s_.sends.back().expected = SendOutcome::Aborted;
            Pause(d_.Int(0, 400));
            if (port == 2) Settle(2);
            Push({Step::Kind::Abort, port});
        } else if (plan.force) {
            Pause(d_.Int(0, 600));
            if (port == 2) Settle(2);  // the port closes after the send
            Push({Step::Kind::Force, port});
        } else {
            Settle(port);
            Item item;
            const char goAhead = s_.startCharacter
                                     ? kDc1
                                     : d_.Pick(std::vector<char>{'\x05', '\x06', '\x07', '\x11', '\x12', '\x13', '\x14', '\x0e'});
            item.what = "the go-ahead";
            item.segments.push_back({std::string(1, goAhead), Where::GoAhead, send});
            Queue(port, item);
        }
        // The background's port goes on receiving while the program goes out. Right after a
        // Force the rule may not be down yet: no noise where any control code is a go-ahead.
        if (port == 1 && end < 95 && d_.Chance(40)) BackgroundItem(1, s_.startCharacter || !plan.force);
        Push({Step::Kind::SendDone, port});
    }

    void DropAct() {
        Push({Step::Kind::SettleAll, 0});
        state_[1].noisePlaying = false;
        PullOutCom1();
    }

    void PullOutCom1() {
        if (d_.Chance(50)) {
            // Pulled out while a program comes in: what came is kept aside, the rest never comes.
            ProgramText p = Program(d_.Chance(45));
            const std::string wire = p.Wire();
            const std::size_t head = p.name.empty() ? p.FirstContent() + 2 : Header(p.name).size() + 2;
            const std::size_t cut =
                static_cast<std::size_t>(d_.Int(static_cast<int>(head), static_cast<int>(wire.size()) - 1));
            Place place;
            place.kind = p.name.empty() ? Place::Kind::KeptReceived : Place::Kind::KeptNamed;
            place.name = p.name.empty() ? std::string() : p.name + ".rcv";
            place.text = wire.substr(0, cut);
            place.port = 1;
            place.from = "COM1 program cut off by the line's loss";
            Item item;
            item.what = "a program (" + std::string(p.name.empty() ? "no header" : "header " + p.name) +
                        ") cut off after " + std::to_string(cut) + " bytes";
            item.segments.push_back({wire.substr(0, cut), Where::Kept, Add(place)});
            const std::uint64_t before = state_[1].queued;
            Queue(1, item);
            Push({Step::Kind::WaitRead, 1, -1, 0, before + cut});
        }
        HoldBoxMaybe(30);
        Push({Step::Kind::Drop, 1});
        state_[1].quietDue = false;
        state_[1].restDue = false;
    }

    Dice d_;
    Schedule s_;
    PortState state_[3];
    int ids_ = 0;
    int headers_ = 0;
    std::map<std::string, bool> oldUsed_;
    std::map<std::string, int> oldPlace_;
};

// ---- A control playing its items ----------------------------------------------------------

// A pause meant to be longer than the time-out begins once the port's reader has read all that
// was sent before it: a reader kept waiting by a loaded machine could otherwise stamp the last
// bytes late and see a shorter quiet than the control kept; it lasts its time on the receive's
// clock. A control that holds the clock holds it from an item's first chunk until its reader has
// read the last (but for the pauses meant to outlast the time-out): however late a loaded
// machine runs the control or the reader, no time-out falls inside an item. Shorter pauses
// (inside a program) wait for nothing.
class Player {
public:
    // `read`: the bytes the port's reader has read, counted as this control's are sent;
    // `quietMs`: the shortest time-out, from which on a pause is meant to outlast it.
    Player(std::function<test::SimControl&()> control, std::function<std::uint64_t()> read, int quietMs,
           test::ManualClock& clock, bool holdsClock)
        : control_(std::move(control)), read_(std::move(read)), quietMs_(quietMs), clock_(clock), holdsClock_(holdsClock),
          thread_([this] { Run(); }) {}
    ~Player() {
        {
            std::lock_guard lock(mutex_);
            stop_ = true;
        }
        changed_.notify_all();
        thread_.join();
    }
    void Queue(const Item* item) {
        {
            std::lock_guard lock(mutex_);
            queue_.push_back(item);
            idle_ = false;
        }
        changed_.notify_all();
    }
    bool Idle() const {
        std::lock_guard lock(mutex_);
        return idle_;
    }
    std::uint64_t Sent() const { return sent_; }
    // On the receive's clock.
    TransferClock::time_point LastEnd() const {
        std::lock_guard lock(mutex_);
        return lastEnd_;
    }
    std::string Log() const {
        std::lock_guard lock(mutex_);
        return log_;
    }

private:
    bool Wait(std::chrono::milliseconds ms) {
        std::unique_lock lock(mutex_);
        return !changed_.wait_for(lock, ms, [this] { return stop_; });
    }
    // Waits, 3 s at most, until the reader has read all sent; the receive's time then.
    TransferClock::time_point ReadAll() {
        const auto end = Clock::now() + 3s;
        while (read_() < sent_ && Clock::now() < end && Wait(2ms)) {
        }
        return clock_.Now();
    }
    // Waits until the receive's clock shows the time; false when stopped.
    bool WaitUntil(TransferClock::time_point at) {
        for (;;) {
            const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(at - clock_.Now());
            if (left.count() <= 0) return true;
            if (!Wait(std::min<std::chrono::milliseconds>(left, 20ms))) return false;
        }
    }
    void Hold() {
        if (holdsClock_ && !holding_) {
            clock_.Hold();
            holding_ = true;
        }
    }
    void Release() {
        if (holding_) {
            clock_.Release();
            holding_ = false;
        }
    }
    void Run() {
        for (;;) {
            const Item* item = nullptr;
            {
                std::unique_lock lock(mutex_);
                changed_.wait(lock, [this] { return stop_ || !queue_.empty(); });
                if (stop_) return;
                item = queue_.front();
            }
            const auto from = item->gapBefore >= quietMs_ ? std::max(LastEnd(), ReadAll()) : LastEnd();
            if (!WaitUntil(from + std::chrono::milliseconds(item->gapBefore))) return;
            Hold();
            const std::string bytes = item->Bytes();
            std::size_t at = 0;
            for (std::size_t i = 0; i < item->ends.size(); ++i) {
                const std::string chunk = bytes.substr(at, item->ends[i] - at);
                control_().Send(chunk);
                at = item->ends[i];
                sent_ += chunk.size();
                {
                    std::lock_guard lock(mutex_);
                    log_ += chunk;
                    lastEnd_ = clock_.Now();
                }
                if (i + 1 >= item->ends.size() || item->pauses[i] <= 0) continue;
                if (item->pauses[i] >= quietMs_) {
                    // Meant to outlast the time-out: on the receive's clock, from what was read.
                    const auto read = ReadAll();
                    Release();
                    if (!WaitUntil(std::max(read, clock_.Now()) + std::chrono::milliseconds(item->pauses[i]))) return;
                    Hold();
                } else if (!Wait(std::chrono::milliseconds(item->pauses[i]))) {
                    Release();
                    return;
                }
            }
            if (holding_) (void)ReadAll();
            Release();
            std::lock_guard lock(mutex_);
            lastEnd_ = clock_.Now();
            queue_.pop_front();
            idle_ = queue_.empty();
        }
    }

    std::function<test::SimControl&()> control_;
    std::function<std::uint64_t()> read_;
    int quietMs_;
    test::ManualClock& clock_;
    const bool holdsClock_;
    bool holding_ = false;  // (the player's thread's own)
    mutable std::mutex mutex_;
    std::condition_variable changed_;
    std::deque<const Item*> queue_;
    bool idle_ = true;
    bool stop_ = false;
    TransferClock::time_point lastEnd_{};
    std::string log_;
    std::atomic<std::uint64_t> sent_{0};
    std::thread thread_;
};

// ---- Running a schedule through the windows ------------------------------------------------

class Runner {
public:
    explicit Runner(Schedule& s)
        : s_(s),
          f_(s.machinePort, s.machineTimeOut, s.backgroundTimeOut, "", true),
          players_{nullptr,
                   std::make_unique<Player>([this]() -> test::SimControl& { return f_.Control(1); },
                                            [this] { return f_.background->BytesRead(); },
                                            std::min(s.backgroundTimeOut, s.machineTimeOut), f_.clock, true),
                   std::make_unique<Player>([this]() -> test::SimControl& { return f_.Control(2); },
                                            [this] { return read2_.load(); },
                                            std::min(s.backgroundTimeOut, s.machineTimeOut), f_.clock, true)} {}

    // What went wrong, empty when every byte is where it belongs.
    std::vector<std::string> Run() {
        SetUp();
        const auto deadline = Clock::now() + 150s;
        f_.ui.AllowUnexpected();
        f_.ui.onMessage = [this](const Message&) {
            // An operator about to abort a transfer whose control pauses for it reads no box at
            // leisure (the pause would outlast the time-out): the hold goes to the next box.
            if (holds_.empty() || AbortDue()) return;
            const int ms = holds_.front();
            holds_.pop_front();
            std::this_thread::sleep_for(std::chrono::milliseconds(ms));
        };
        f_.ui.onEvents = [this, deadline] {
            Poll();
            f_.WindowPass();
            if (Clock::now() > deadline && !stuck_) Stuck("the schedule ran out of time");
        };
        while (next_ < s_.steps.size() && !stuck_) {
            Poll();
            if (next_ < s_.steps.size()) Pass(10);
            if (Clock::now() > deadline && !stuck_) Stuck("the schedule ran out of time");
        }
        if (!stuck_) FinalSettle();
        f_.ui.onEvents = nullptr;
        // Everything ends here: the ports close and the receive hands on what it still had.
        f_.port.reset();
        f_.background->CloseBackgroundReceive();
        if (!stuck_) Check();
        if (!problems_.empty()) {
            std::string boxes = "the boxes shown:";
            for (const std::string& text : f_.ui.Texts()) boxes += "\n      \"" + Visible(text, 400) + "\"";
            problems_.push_back(boxes);
        }
        return problems_;
    }

private:
    void SetUp() {
        std::vector<std::string> background = test::Cms(1, s_.backgroundTimeOut);
        background[14] = "Drop : 127";
        test::SuiteTree::WriteLines(f_.tree.ProgramDirectory() + "Tarnivex.cms", background);
        f_.background->OpenBackgroundReceive();
        f_.SetMachine(s_.machinePort, s_.machineTimeOut,
                      {{9, s_.startCharacter ? "Start Character : 17" : "Start Character :"}, {15, "Drop : 127"}});
        for (const auto& [name, text] : s_.before) EXPECT_TRUE(ReplaceFile(f_.suite.JobDirectory + name + ".prg", text).Ok);
        for (int port = 1; port <= 2; ++port) f_.Control(port).SetReadRate(static_cast<std::size_t>(s_.readRate));
        if (!f_.background->Engine().IsOpen()) Problem("the background receive did not open COM1");
    }

    void Problem(const std::string& text) { problems_.push_back(text); }
    void Stuck(const std::string& why) {
        stuck_ = true;
        Problem(why + " at step " + std::to_string(next_) + " (" +
                (next_ < s_.steps.size() ? s_.Describe(s_.steps[next_]) : std::string("the end")) + ")");
        f_.view.abort = true;
        if (send_) SendAbort(*send_);
    }

    void Pass(int ms) {
        f_.background->Service(ms);
        if (!f_.background->PendingMessages.empty()) f_.background->ShowPendingMessages(f_.ui);
    }

    PortEngine* EngineOf(int port) {
        if (port == 1) return &f_.background->Engine();
        return f_.port && f_.port->Taken() ? f_.port->Engine() : nullptr;
    }
    // Bytes the port's lines have read, counted as the control's bytes sent are.
    std::uint64_t Read(int port) {
        if (port == 1) return f_.background->BytesRead();
        PortEngine* engine = EngineOf(2);
        if (!engine) return 0;
        // Another transfer's engine than the one the baseline was taken on: nothing read yet.
        const std::uint64_t read = engine->BytesRead();
        return read >= readBase2_ ? read - readBase2_ + sentBase2_ : sentBase2_;
    }
    bool Settled(int port) {
        const Player& p = *players_[port];
        PortEngine* engine = EngineOf(port);
        return p.Idle() && engine && Read(port) >= p.Sent() && !engine->Collecting() &&
               f_.clock.Now() - p.LastEnd() > std::chrono::milliseconds(s_.quiet + 100);
    }
    bool SettledAll() {
        return !dialog_ && !send_ && Settled(1) && players_[2]->Idle() &&
               f_.clock.Now() - players_[2]->LastEnd() > std::chrono::milliseconds(s_.quiet + 300) && WireDrained(1) &&
               WireDrained(2);
    }
    // The control has read all that the sends put on its line: a control that reads slowly may
    // still be reading when the send has ended, and pulling it out then, or opening the port
    // again (which empties a pseudo-terminal's buffer), would lose bytes a real line had
    // delivered.
    bool WireDrained(int port) {
        std::size_t want = 0;
        for (const SendPlan& plan : s_.sends)
            if (plan.port == port && plan.outcome == SendOutcome::Sent) want += plan.program.size() + 1;
        std::string wire = f_.ReceivedOn(port);
        if (s_.startCharacter) wire.erase(std::remove(wire.begin(), wire.end(), kDc1), wire.end());
        return wire.size() >= want;
    }
    void Baseline(int port) {
        if (port != 2) return;
        PortEngine* engine = EngineOf(2);
        readBase2_ = engine ? engine->BytesRead() : 0;
        sentBase2_ = players_[2]->Sent();
    }

    bool Ready(const Step& step) {
        switch (step.kind) {
            case Step::Kind::Settle: return Settled(step.port);
            case Step::Kind::SettleAll: return SettledAll();
            case Step::Kind::Pause: return Clock::now() - since_ >= std::chrono::milliseconds(step.ms);
            // A transfer that ended first (a box held the window meanwhile) waits for nothing.
            case Step::Kind::WaitRead: return Read(step.port) >= step.at || (step.port == 2 && !dialog_ && !send_);
            case Step::Kind::DialogWaiting: return dialog_ && f_.port->Taken();
            case Step::Kind::SendWaiting: return send_ && send_->SendState == 1 && f_.port->Taken();
            case Step::Kind::Dialog:
            case Step::Kind::Send:
                // At an operator's pace: a transfer on COM2 begins once its control has sent
                // the last one's item whole (the line end after a program ends nowhere, not in
                // the next transfer).
                if (step.port == 2 && !(players_[2]->Idle() && f_.clock.Now() - players_[2]->LastEnd() > 100ms))
                    return false;
                return WireDrained(step.port);
            case Step::Kind::Drop:
            case Step::Kind::Pull: return WireDrained(step.port);
            default: return true;
        }
    }

    // The next steps, as far as they are ready; inside a transfer only those that the
    // transfer's window can take.
    bool AbortDue() const {
        for (std::size_t i = next_; i < s_.steps.size() && i < next_ + 2; ++i)
            if (s_.steps[i].kind == Step::Kind::Abort) return true;
        return false;
    }

    void Poll() {
        if (EngineOf(2)) read2_ = Read(2);
        while (next_ < s_.steps.size() && !stuck_) {
            const Step& step = s_.steps[next_];
            if (!started_) {
                started_ = true;
                since_ = Clock::now();
            }
            if (TopLevel(step.kind) && depth_ > 0) return;
            if (!Ready(step)) {
                if (Clock::now() - since_ > 40s) Stuck("waited 40 s");
                return;
            }
            ++next_;
            started_ = false;
            Execute(step);
        }
    }

    void Execute(const Step& step) {
        switch (step.kind) {
            case Step::Kind::Play: players_[step.port]->Queue(&s_.items[static_cast<std::size_t>(step.item)]); break;
            case Step::Kind::DialogWaiting:
            case Step::Kind::SendWaiting: Baseline(step.port); break;
            case Step::Kind::Abort:
                if (send_) SendAbort(*send_);
                else f_.view.abort = true;
                break;
            case Step::Kind::Force:
                if (send_) SendForce(*send_);
                break;
            case Step::Kind::HoldBox: holds_.push_back(step.ms); break;
            case Step::Kind::Dialog: RunDialog(s_.dialogs[static_cast<std::size_t>(step.dialog)]); break;
            case Step::Kind::Send: RunSend(s_.sends[static_cast<std::size_t>(step.send)]); break;
            case Step::Kind::Drop: Drop(); break;
            case Step::Kind::Pull: f_.Replug(step.port).SetReadRate(static_cast<std::size_t>(s_.readRate)); break;
            default: break;
        }
    }

    void RunDialog(DialogPlan& plan) {
        ReceiveSession session(*f_.port, f_.view, f_.clock);
        LoadReceiveSettings(session, f_.suite);
        f_.view.abort = false;
        dialog_ = true;
        ++depth_;
        plan.result = ReceiveAndStore(session, f_.ui, f_.suite, f_.comms, plan.name);
        --depth_;
        dialog_ = false;
        f_.view.abort = false;
    }

    void RunSend(SendPlan& plan) {
        SendJob job;
        job.Directory = f_.suite.JobDirectoryName;
        job.Name = plan.name;
        job.Path = f_.suite.JobDirectory + plan.name + ".prg";
        job.Size = static_cast<std::int32_t>(plan.program.size());
        const auto session = f_.SendDialog();
        send_ = session.get();
        ++depth_;
        plan.outcome = SendProgram(*session, f_.ui, f_.suite, job);
        --depth_;
        send_ = nullptr;
    }

    // The control on COM1 is pulled out and another plugged in under the same name; the
    // background waits for the port and listens again at its next try.
    void Drop() {
        f_.Replug(1).SetReadRate(static_cast<std::size_t>(s_.readRate));
        const auto until = [this](const std::function<bool()>& done, const char* what) {
            const auto end = Clock::now() + 15s;
            while (!done()) {
                if (Clock::now() > end) {
                    Stuck(what);
                    return false;
                }
                Pass(10);
            }
            return true;
        };
        if (!until([this] { return f_.background->StatusText() == "Waiting For COM1"; },
                   "the background never noticed the line was gone"))
            return;
        // With no transfer running and COM2 quiet (the rest of a transfer cut there may keep its
        // port open a while), nothing is open anywhere and the next try may come at once;
        // otherwise it comes in its time.
        const bool quiet2 = players_[2]->Idle() &&
                            f_.clock.Now() - players_[2]->LastEnd() > std::chrono::milliseconds(s_.quiet + 300);
        if (depth_ == 0 && quiet2) f_.clock.Skip(std::chrono::milliseconds(BackgroundReceive::kRetryMs));
        if (!until([this] { return f_.background->Engine().IsOpen(); }, "the background never listened again")) return;
        // What comes first after the line is back would be the rest of a program its loss cut.
        if (depth_ == 0 && quiet2) f_.clock.Skip(std::chrono::milliseconds(s_.quiet + 100));
        until([this] { return !f_.background->Collecting(); }, "the rest of the program the loss cut never ended");
    }

    void FinalSettle() {
        const auto end = Clock::now() + 30s;
        while (!SettledAll()) {
            if (Clock::now() > end) {
                Stuck("the lines never settled");
                return;
            }
            Pass(10);
        }
        for (int i = 0; i < 20; ++i) Pass(10);
        // What the receive filed by now is told by now.
        f_.background->WaitUntilFiled();
        Pass(0);
    }

    // ---- The check ----

    void Check();

    Schedule& s_;
    WindowsFixture f_;
    std::atomic<std::uint64_t> read2_{0};  // Read(2), for COM2's control, as last looked at
    std::unique_ptr<Player> players_[3];
    std::size_t next_ = 0;
    bool started_ = false;
    Clock::time_point since_{};
    int depth_ = 0;
    bool dialog_ = false;
    SendSession* send_ = nullptr;
    std::deque<int> holds_;
    std::uint64_t readBase2_ = 0;
    std::uint64_t sentBase2_ = 0;
    bool stuck_ = false;
    std::vector<std::string> problems_;
};

void Runner::Check() {
    // Each control sent its items whole, in order.
    for (int port = 1; port <= 2; ++port) {
        std::string queued;
        for (const Step& step : s_.steps)
            if (step.kind == Step::Kind::Play && step.port == port)
                queued += s_.items[static_cast<std::size_t>(step.item)].Bytes();
        if (players_[port]->Log() != queued)
            Problem("COM" + std::to_string(port) + "'s control did not send all its items");
    }

    std::map<std::string, std::string> files;  // the job directory's
    for (const DirEntry& entry : ListDirectory(f_.suite.JobDirectory))
        if (!entry.isDirectory)
            files[entry.name] = ReadFileBytes(f_.suite.JobDirectory + entry.name).value_or("<unreadable>");
    std::map<std::string, std::string> left = files;  // not accounted for yet
    const auto take = [&](const std::string& name, const std::string& want, const std::string& from) {
        const auto it = left.find(name);
        if (it == left.end()) {
            Problem(name + " is missing (" + from + "): \"" + Visible(want) + "\"");
            return;
        }
        if (it->second != want)
            Problem(name + " (" + from + ") holds \"" + Visible(it->second) + "\", not \"" + Visible(want) + "\"");
        left.erase(it);
    };

    // Dialogs: stored or not, as their items ask.
    std::map<int, bool> cutStored;
    for (const DialogPlan& plan : s_.dialogs) {
        if (!plan.result) {
            Problem("dialog " + plan.name + " never ran");
            continue;
        }
        if (plan.stored && plan.result->Stored != *plan.stored)
            Problem("dialog " + plan.name + (plan.result->Stored ? " stored a program" : " stored nothing") + ": \"" +
                    Visible(plan.result->Message) + "\"");
        if (plan.place >= 0) cutStored[plan.place] = plan.result->Stored;
        if (plan.result->Stored && plan.result->Message != "\"" + plan.name + "\" Received !")
            Problem("dialog " + plan.name + " said \"" + Visible(plan.result->Message) + "\"");
    }

    std::vector<const Place*> newPrograms;
    std::vector<const Place*> received;
    for (std::size_t i = 0; i < s_.places.size(); ++i) {
        const Place& p = s_.places[i];
        switch (p.kind) {
            case Place::Kind::Named: take(p.name + ".prg", p.text, p.from); break;
            case Place::Kind::KeptNamed: take(p.name, p.text, p.from); break;
            case Place::Kind::NewProgram: newPrograms.push_back(&p); break;
            case Place::Kind::KeptReceived: received.push_back(&p); break;
            case Place::Kind::CutByAbort: {
                if (cutStored[static_cast<int>(i)]) {
                    take(p.name + ".prg", p.text, p.from + ", stored whole");
                    break;
                }
                const std::string first = p.name + ".rcv";
                const std::string rest = p.name + " Rest.rcv";
                const bool both = left.count(first) && left.count(rest);
                const std::string together = both ? left[first] + left[rest] : std::string();
                if (!both || left[first].empty() || left[rest].empty() || together != p.raw)
                    Problem(first + " and " + rest + " (" + p.from + ") hold \"" +
                            Visible(left.count(first) ? left[first] : "<missing>") + "\" and \"" +
                            Visible(left.count(rest) ? left[rest] : "<missing>") + "\", not together \"" +
                            Visible(p.raw) + "\"");
                left.erase(first);
                left.erase(rest);
                break;
            }
        }
    }

    // New programs: "New Program 1" to "New Program n", each holding one program, numbered in
    // the order they came on their port.
    std::map<int, std::string> numbered;
    for (auto it = left.begin(); it != left.end();) {
        const std::string& name = it->first;
        const std::string prefix = "New Program ";
        const bool newProgram = name.rfind(prefix, 0) == 0 && name.size() > prefix.size() + 4 &&
                                name.compare(name.size() - 4, 4, ".prg") == 0;
        if (newProgram) {
            numbered[std::atoi(name.substr(prefix.size()).c_str())] = it->second;
            it = left.erase(it);
        } else {
            ++it;
        }
    }
    // The first free numbers, none skipped.
    if (!numbered.empty() && numbered.rbegin()->first != static_cast<int>(numbered.size()))
        Problem("the new programs are numbered up to " + std::to_string(numbered.rbegin()->first) + ", for " +
                std::to_string(numbered.size()) + " programs");
    std::map<int, int> lastOnPort;
    for (const Place* p : newPrograms) {
        int found = 0;
        for (const auto& [n, text] : numbered)
            if (text == p->text) found = n;
        if (found == 0) {
            Problem("no new program holds " + p->from + ": \"" + Visible(p->text) + "\"");
            continue;
        }
        if (found <= lastOnPort[p->port])
            Problem("New Program " + std::to_string(found) + " came after New Program " +
                    std::to_string(lastOnPort[p->port]) + " on COM" + std::to_string(p->port));
        lastOnPort[p->port] = found;
        numbered.erase(found);
    }
    for (const auto& [n, text] : numbered)
        Problem("New Program " + std::to_string(n) + " holds what nobody sent as a program: \"" + Visible(text) + "\"");
    // Kept by the background: "Received.rcv", "Received 2.rcv", ... one for each.
    std::vector<std::string> keptNames;
    for (std::size_t n = 1; n <= received.size(); ++n)
        keptNames.push_back(n == 1 ? std::string("Received.rcv") : "Received " + std::to_string(n) + ".rcv");
    std::multiset<std::string> keptWant;
    for (const Place* p : received) keptWant.insert(p->text);
    std::multiset<std::string> keptGot;
    for (const std::string& name : keptNames) {
        const auto it = left.find(name);
        if (it == left.end()) continue;
        keptGot.insert(it->second);
        left.erase(it);
    }
    if (keptGot != keptWant) {
        std::string text = "the background kept aside";
        for (const auto& k : keptGot) text += " \"" + Visible(k) + "\"";
        text += "; it should have kept";
        for (const auto& k : keptWant) text += " \"" + Visible(k) + "\"";
        Problem(text);
    }
    for (const auto& [name, bytes] : left) Problem("unexpected file " + name + ": \"" + Visible(bytes) + "\"");

    // Sends: each went, and the control received each program with its end, in order.
    for (int port = 1; port <= 2; ++port) {
        std::string want;
        for (const SendPlan& plan : s_.sends) {
            if (plan.port != port) continue;
            if (plan.outcome != plan.expected)
                Problem("send " + plan.name + (plan.outcome == SendOutcome::Sent ? " went" : " did not go"));
            if (plan.expected == SendOutcome::Sent) want += plan.program + "%";
        }
        std::string wire = f_.ReceivedOn(port);
        if (s_.startCharacter) wire.erase(std::remove(wire.begin(), wire.end(), kDc1), wire.end());
        if (wire != want)
            Problem("COM" + std::to_string(port) + "'s control received \"" + Visible(wire) + "\", not \"" +
                    Visible(want) + "\"");
    }

    // Nothing left behind in the program folder: no spool, no unit, no work file, no name note.
    for (const DirEntry& entry : ListDirectory(f_.tree.ProgramDirectory())) {
        const std::string upper = ToUpper(entry.name);
        const auto ends = [&upper](const std::string& tail) {
            return upper.size() >= tail.size() && upper.compare(upper.size() - tail.size(), tail.size(), tail) == 0;
        };
        if (ends(".TMP") || ends(".NAM") || ends(".RCV") || upper == "COMMSTMP.PRG")
            Problem("left in the program folder: " + entry.name);
    }
}

// ---- Many at once --------------------------------------------------------------------------

// What the schedules did, told with the result.
struct Tally {
    std::map<std::string, int> counts;
    std::uint64_t bytes = 0;

    void Add(const Schedule& s) {
        for (const Step& step : s.steps) {
            switch (step.kind) {
                case Step::Kind::Play: {
                    const Item& item = s.items[static_cast<std::size_t>(step.item)];
                    bytes += item.Bytes().size();
                    for (const Segment& segment : item.segments) {
                        if (segment.where == Where::Program) ++counts["programs"];
                        else if (segment.where == Where::Kept) ++counts["kept aside"];
                        else if (segment.where == Where::GoAhead) ++counts["go-aheads"];
                    }
                    break;
                }
                case Step::Kind::Dialog: ++counts["dialogs"]; break;
                case Step::Kind::Abort: ++counts["aborts"]; break;
                case Step::Kind::Send: ++counts["sends"]; break;
                case Step::Kind::Force: ++counts["forced"]; break;
                case Step::Kind::HoldBox: ++counts["boxes held"]; break;
                case Step::Kind::Drop:
                case Step::Kind::Pull: ++counts["lines pulled out"]; break;
                default: break;
            }
        }
    }
    std::string Text() const {
        std::string out = std::to_string(bytes) + " bytes sent";
        for (const auto& [what, n] : counts) out += ", " + std::to_string(n) + " " + what;
        return out;
    }
};

struct Outcome {
    std::uint64_t seed;
    std::string report;  // empty: every byte in its place
    Tally tally;
};

Outcome RunOne(std::uint64_t seed) {
    Schedule schedule = Generator(seed).Make();
    Tally tally;
    tally.Add(schedule);
    std::vector<std::string> problems;
    {
        Runner runner(schedule);
        problems = runner.Run();
    }
    if (problems.empty()) return {seed, {}, tally};
    std::ostringstream out;
    out << "schedule " << seed << " (replay alone: TARNIVEX_SCHEDULE_SEED=" << seed << ")\n" << schedule.Listing();
    out << "what went wrong:\n";
    for (const std::string& p : problems) out << "  - " << p << "\n";
    return {seed, out.str(), tally};
}

std::optional<long long> Environment(const char* name) {
    const char* value = std::getenv(name);
    if (!value || !*value) return std::nullopt;
    return std::atoll(value);
}

TEST(RandomScheduleTest, EveryByteTheControlsSendEndsInOnePlace) {
    std::vector<std::uint64_t> seeds;
    if (const auto one = Environment("TARNIVEX_SCHEDULE_SEED")) {
        seeds.push_back(static_cast<std::uint64_t>(*one));
    } else {
        const long long count = Environment("TARNIVEX_SCHEDULES").value_or(kDefaultSchedules);
        const long long first = Environment("TARNIVEX_SCHEDULE_FIRST").value_or(1);
        for (long long n = 0; n < count; ++n) seeds.push_back(static_cast<std::uint64_t>(first + n));
    }
    std::mutex mutex;
    std::vector<Outcome> outcomes;
    std::atomic<std::size_t> next{0};
    std::vector<std::thread> workers;
    const std::size_t atOnce = std::min<std::size_t>(seeds.size(), kMostAtOnce);
    for (std::size_t w = 0; w < atOnce; ++w)
        workers.emplace_back([&] {
            for (std::size_t i = next++; i < seeds.size(); i = next++) {
                Outcome outcome = RunOne(seeds[i]);
                std::lock_guard lock(mutex);
                outcomes.push_back(std::move(outcome));
            }
        });
    for (std::thread& worker : workers) worker.join();
    std::sort(outcomes.begin(), outcomes.end(), [](const Outcome& a, const Outcome& b) { return a.seed < b.seed; });
    std::size_t failed = 0;
    Tally all;
    for (const Outcome& outcome : outcomes) {
        all.bytes += outcome.tally.bytes;
        for (const auto& [what, n] : outcome.tally.counts) all.counts[what] += n;
    }
    for (const Outcome& outcome : outcomes)
        if (!outcome.report.empty()) {
            ++failed;
            ADD_FAILURE() << outcome.report;
        }
    EXPECT_EQ(outcomes.size(), seeds.size());
    std::cout << "[ schedules ] " << outcomes.size() << " run, " << failed << " with a byte out of place: " << all.Text()
              << "\n";
}

}  // namespace
}  // namespace tarnivex
