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
#include <cstdint>
#include <cstdlib>
#include <iostream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "engine_schedule_run.h"

namespace tarnivex::engine_schedule {

namespace {

std::int64_t EnvNumber(const char* name, std::int64_t fallback) {
    const char* v = std::getenv(name);
    return v && *v ? std::strtoll(v, nullptr, 10) : fallback;
}

// Schedules past the usual count that once found a fault (a rest of a dialog's transfer
// taken for the background's, programs of the same bytes, a death on a full disk, ...): every
// full run runs them too. A seed that finds a new fault joins them here.
constexpr std::int64_t kOnceFailingSeeds[] = {782,   990,   1918,  2040,  3516,  3724,  4072,  5115,  5341,  5391,  6445,  7962,
                                              8197,  9381,  9858,  10621, 11322, 13750, 13814, 17450, 17917, 18134, 22249};

TEST(EngineScheduleTest, EveryByteOnceEveryItemAsItsKind) {
    const std::int64_t one = EnvNumber("TARNIVEX_SIM_SEED", 0);
    const std::int64_t first = one > 0 ? one : EnvNumber("TARNIVEX_SIM_FIRST", 1);
    const std::int64_t count = one > 0 ? 1 : EnvNumber("TARNIVEX_SIM_SCHEDULES", 400);
    int failing = 0;
    std::string failedSeeds;
    std::size_t units = 0;
    std::vector<std::int64_t> seeds;
    for (std::int64_t seed = first; seed < first + count; ++seed) seeds.push_back(seed);
    // The seeds that once found a fault, past the usual count.
    if (one == 0 && std::getenv("TARNIVEX_SIM_FIRST") == nullptr)
        for (const std::int64_t found : kOnceFailingSeeds)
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

}  // namespace tarnivex::engine_schedule
