// What the files of the seeded schedules share: the schedule a seed plans, the bytes' kinds
// and the tallies of what the schedules exercised.
#pragma once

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
#include "frontend/receive/background_receive.h"
#include "frontend/receive/receive_session.h"
#include "frontend/receive/receive_text.h"
#include "frontend/receive/receive_westinghouse.h"
#include "frontend/send_program.h"
#include "frontend/send_westinghouse.h"
#include "frontend/serial/framer.h"
#include "frontend/serial/port_engine.h"
#include "frontend/serial/received_data.h"
#include "frontend/serial/transfer_header.h"
#include "platform/files.h"

namespace tarnivex::engine_schedule {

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

bool IsLeaderByte(char c);

// A rest that ends at its transfer's own mark ("%", line ends after it at most).
bool EndsWithMark(const std::string& bytes);

// The bytes from the first that is no leader on.
std::string StripLeader(const std::string& bytes);

// The name data kept aside go under: the header's, else "Received".
std::string KeptBaseOf(const std::string& bytes, const FramerSettings& framing);

// A byte a waiting send with the rule takes, by the framer's documented rule.
bool Takes(const GoAheadRule& rule, char c);

// ---- The schedule ---------------------------------------------------------------------------

enum class Act {
    Claim, AbortClaim, EndClaimEarly, StartSend, AbortSend, DiskRoom, Close, Linger, SetMode, SelectMachine, SaveSettings, Kill, Restart,
    // While a receive dialog's own program comes in (once it is coming): the front end killed,
    // the dialog's Abort, File > Exit.
    KillInDialog, AbortInDialog, CloseInDialog
};

const char* ActName(Act a);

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
std::string OnTheWire(const std::string& program);

// A Westinghouse job: the control drives it, one step after the other (SimConversation).
enum class West { None, Program, Executive };

std::vector<test::SimConversation::Step> Conversation(const std::vector<test::ControlScript::Step>& steps);

// A program's data stream as a Westinghouse control must receive it, in blocks of 256: the data
// mark, each character encoded, the end mark and the fill.
std::string WestinghouseStream(const std::string& program);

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

// What the schedules exercised, counted over all of them: a check that never meets its case
// proves nothing.
std::map<std::string, int>& Tally();
void Count(const std::string& what);

// "<stem>.<ext>" (unless `numbered`) or "<stem> n.<ext>", n from 1 (2 where a plain one may be).
bool NumberedName(const std::string& file, const std::string& stem, const std::string& extension, bool numbered);

}  // namespace tarnivex::engine_schedule
