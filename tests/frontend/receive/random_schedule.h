// What the files of the seeded workshop schedules share: the dice, what the controls send, the
// ledger of where each byte must end, and the schedule.
#pragma once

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

namespace tarnivex::random_schedule {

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

std::string Visible(const std::string& bytes, std::size_t most = 160);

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

bool TopLevel(Step::Kind kind);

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

}  // namespace tarnivex::random_schedule
