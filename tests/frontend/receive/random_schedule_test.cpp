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
#include <algorithm>
#include <atomic>
#include <cstdint>
#include <cstdlib>
#include <iostream>
#include <map>
#include <mutex>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "random_schedule_generator.h"
#include "random_schedule_runner.h"

namespace tarnivex::random_schedule {

namespace {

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

}  // namespace tarnivex::random_schedule
