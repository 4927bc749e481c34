// The receive log's cost: filing programs through the background receive, and a start of it
// (the log read for the panel and the panel's list filled), each with a log of 1,000 lines and
// with one of the lines given (100,000 by default), and the ratio of the two. The receive runs
// as shipped, stepped on a simulated line. Prints figures, checks none.
//
//   receive_log_bench [programs] [lines]
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include <QApplication>

#include "../timing.h"
#include "fixtures/sim_line.h"
#include "frontend/receive/background_receive.h"
#include "frontend/forms/receive_lines.h"
#include "platform/files.h"

namespace {

using namespace tarnivex;
using namespace std::chrono_literals;

struct Figures {
    double filing = 0;  // seconds for the programs
    double start = 0;   // seconds for a start
    bool whole = false;
};

// A suite of one machine whose background receive listens on a simulated COM5, its log holding
// `lines` lines; `programs` programs come in one burst and are filed.
Figures Run(int programs, int lines, int rounds) {
    Figures best{1e9, 1e9, true};
    for (int round = 0; round < rounds; ++round) {
        const std::string root = (std::filesystem::temp_directory_path() /
                                  ("receive_log_bench_" + std::to_string(::getpid()) + "_" + std::to_string(lines)))
                                     .string() + "/";
        std::filesystem::remove_all(root);
        const std::string program = root + "program/";
        const std::string jobs = root + "jobs/PUNCH1/Tarnivex/";
        MakeDirectories(program);
        MakeDirectories(jobs);
        (void)WriteTextLines(program + "Devices.cfg", {"COM5, /dev/tarnivex-bench", "******"});
        (void)WriteTextLines(program + "Tarnivex.cms", {"Protocol : Fanuc", "Port : 5", "9600", "E", "7", "2", "", "", "",
                                                        "", "", "End : 1,37", "", "", "", "Time Out : 1000"});
        std::string log;
        for (int n = 1; n <= lines; ++n) log += "OLD" + std::to_string(n) + " in Tarnivex\r\n";
        (void)ReplaceFile(program + kReceiveLogFile, log);
        Suite suite;
        suite.ProgramDirectory = program;
        suite.JobRoot = root + "jobs/";
        suite.JobDirectory = jobs;
        suite.MachineStem = "PUNCH1";
        suite.MachineDescription = "Punch One";
        suite.JobDirectoryName = "Tarnivex";
        suite.MachineCount = 1;
        suite.Devices = DeviceMap::Read(program);

        test::SimClock clock;
        test::SimLine line(clock);
        ReceiveLines panel;
        std::string burst;
        for (int n = 1; n <= programs; ++n)
            burst += "\x17PUNCH1\r\n\x18Tarnivex\r\n\x19P" + std::to_string(n) + "\r\n%\r\nN1 X" + std::to_string(n) + "\r\n%\r\n";
        line.SendAt(100, burst);

        // A start: the receive opened, the log read for the panel, the panel's list filled.
        bench::Stopwatch started;
        BackgroundReceive receive(suite, line, clock, PortThreading::Stepped);
        BackgroundReceive::Hooks hooks;
        hooks.ListChanged = [&panel](const ReceivePanel& p) { panel.ShowLines(p.Lines); };
        receive.SetHooks(hooks);
        receive.SetLinesAdded([&panel](const std::vector<std::string>& added) { panel.AddLines(added); });
        receive.OpenBackgroundReceive();
        best.start = std::min(best.start, started.Wall());

        // Filing: the burst framed, stored and logged, each line added to the panel.
        bench::Stopwatch filing;
        while (clock.Now() < clock.At(600)) {
            const auto before = clock.Now();
            receive.Engine().Step(20);
            receive.Service(0);
            if (clock.Now() == before) clock.Advance(20ms);
        }
        receive.WaitUntilFiled();
        best.filing = std::min(best.filing, filing.Wall());
        for (int n = 1; n <= programs; ++n)
            if (!FileExists(jobs + "P" + std::to_string(n) + ".prg")) best.whole = false;
        receive.CloseBackgroundReceive();
        std::filesystem::remove_all(root);
    }
    return best;
}

}  // namespace

int main(int argc, char** argv) {
    const int programs = argc > 1 ? std::max(1, std::atoi(argv[1])) : 50;
    const int lines = argc > 2 ? std::max(1, std::atoi(argv[2])) : 100000;
    QApplication app(argc, argv);
    const int rounds = 3;
    const Figures small = Run(programs, 1000, rounds);
    const Figures large = Run(programs, lines, rounds);
    std::printf("receive log, %d programs filed in one burst, best of %d, load %.2f:\n", programs, rounds, bench::Load());
    std::printf("  log of  1000 lines: filing %.3f s (%.2f ms a program), start %.4f s\n", small.filing,
                small.filing * 1000 / programs, small.start);
    std::printf("  log of %5d lines: filing %.3f s (%.2f ms a program), start %.4f s\n", lines, large.filing,
                large.filing * 1000 / programs, large.start);
    std::printf("  ratio %d / 1000 lines: filing %.2f, start %.2f\n", lines, large.filing / small.filing, large.start / small.start);
    if (!small.whole || !large.whole) std::printf("  some programs were not filed\n");
    return small.whole && large.whole ? 0 : 2;
}
