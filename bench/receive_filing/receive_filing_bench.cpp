// The background receive's filing: the time from a program handed over to the filer (its last
// byte framed) to its file in place and logged, for one program alone and for a burst handed
// over at once, into a job folder that already holds many programs; and the ratio of the two.
// The filer runs on its own thread as shipped, on the machine's disk. Prints figures, checks none.
//
//   receive_filing_bench [burst] [files in the folder]
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "../timing.h"
#include "frontend/receive/receive_filer.h"
#include "platform/atomic_file.h"
#include "platform/files.h"

namespace {

using namespace tarnivex;

struct Place {
    std::string root, program, job;
    std::shared_ptr<const Suite> suite;
};

// A suite of one machine on the machine's disk, its job folder holding `files` programs.
Place MakePlace(int files) {
    Place p;
    p.root = (std::filesystem::path("/var/tmp") / ("receive_filing_bench_" + std::to_string(::getpid()))).string() + "/";
    std::filesystem::remove_all(p.root);
    p.program = p.root + "program/";
    p.job = p.root + "jobs/PUNCH1/Tarnivex/";
    MakeDirectories(p.program);
    MakeDirectories(p.job);
    for (int n = 1; n <= files; ++n) (void)ReplaceFile(p.job + "OLD" + std::to_string(n) + ".prg", "%\r\nN1 X1\r\n%\r\n");
    auto suite = std::make_shared<Suite>();
    suite->ProgramDirectory = p.program;
    suite->JobRoot = p.root + "jobs/";
    suite->JobDirectory = p.job;
    suite->MachineStem = "PUNCH1";
    suite->MachineDescription = "Punch One";
    suite->JobDirectoryName = "Tarnivex";
    suite->MachineCount = 1;
    p.suite = suite;
    return p;
}

// What the port hands over for one whole program: its own file beside the spool.
PortUnit Unit(const Place& p, int number, bool header) {
    PortUnit unit;
    unit.file = p.program + "Receive " + std::to_string(number) + " Whole.tmp";
    const std::string name = "P" + std::to_string(number);
    std::string text = header ? "\x17PUNCH1\r\n\x18Tarnivex\r\n\x19" + name + "\r\n" : std::string();
    text += "%\r\n";
    for (int line = 1; line <= 40; ++line) text += "N" + std::to_string(line * 10) + " X" + std::to_string(number) + " Y" + std::to_string(line) + "\r\n";
    text += "M30\r\n%\r\n";
    (void)ReplaceFile(unit.file, text);
    unit.port = 5;
    unit.span.Kind = SpanKind::Program;
    unit.span.End = SpanEnd::Mark;
    unit.span.Unit = static_cast<std::uint64_t>(number);
    unit.framing.EndMark = "%";
    return unit;
}

double Median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

struct Figures {
    double seconds = 0;
    long syncs = 0;
};

// `rounds` times: `count` programs handed over at once, timed until every one is filed.
Figures Filing(ReceiveFiler& filer, const Place& p, int& next, int count, int rounds, bool header) {
    std::vector<double> times;
    long syncs = 0;
    for (int round = 0; round < rounds; ++round) {
        std::vector<PortUnit> units;
        for (int i = 0; i < count; ++i) units.push_back(Unit(p, next++, header));
        const long before = SyncTotals().Count;
        tarnivex::bench::Stopwatch watch;
        for (PortUnit& unit : units) filer.Take(std::move(unit));
        filer.WaitUntilFiled();
        times.push_back(watch.Wall());
        syncs += SyncTotals().Count - before;
    }
    return {Median(times), syncs / rounds};
}

}  // namespace

int main(int argc, char** argv) {
    const int burst = argc > 1 ? std::max(1, std::atoi(argv[1])) : 50;
    const int files = argc > 2 ? std::max(0, std::atoi(argv[2])) : 5000;
    const int rounds = argc > 1 ? 3 : 9;
    const Place p = MakePlace(files);
    ReceiveFiler filer;
    filer.SetPlace({p.suite, 5}, true);
    int next = 1;
    (void)Filing(filer, p, next, 1, 1, true);  // the folder listed once, as after any start
    const Figures one = Filing(filer, p, next, 1, rounds, true);
    const Figures many = Filing(filer, p, next, burst, rounds, true);
    const Figures bare = Filing(filer, p, next, burst, rounds, false);
    filer.Stop();
    std::filesystem::remove_all(p.root);
    std::printf("receive filing into a folder of %d programs, median of %d, load %.2f:\n", files, rounds,
                tarnivex::bench::Load());
    std::printf("  one program:              %8.2f ms, %ld syncs\n", one.seconds * 1000, one.syncs);
    std::printf("  %3d programs at once:     %8.2f ms, %ld syncs\n", burst, many.seconds * 1000, many.syncs);
    std::printf("  %3d without a header:     %8.2f ms, %ld syncs\n", burst, bare.seconds * 1000, bare.syncs);
    std::printf("  ratio %d programs / one:  %.2f (without a header %.2f)\n", burst, many.seconds / one.seconds,
                bare.seconds / one.seconds);
    return 0;
}
