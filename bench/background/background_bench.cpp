// Streams 1 MB (or the size given) of NC programs of 10 KB, each ended by the end mark, from
// the simulated control over a pseudo-terminal through the background receive on the main
// window's event loop, and prints whether every program was stored whole, the processor time
// of the event loop's thread per received byte (goal under 2 us) and per stored program, and
// the wall time. Then the processor time of 10 s (or the seconds given) of listening on a quiet
// line, as a share of a core (goal under 1%). Prints figures, checks none.
//
//   background_bench [bytes] [quiet seconds]
#include <sys/resource.h>
#include <time.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <thread>

#include <QCoreApplication>
#include <QTimer>

#include "fixtures/sim_control.h"
#include "frontend/forms/background_receiver.h"
#include "platform/files.h"

namespace {

using namespace tarnivex;
using Clock = std::chrono::steady_clock;

double ThreadCpuMs() {
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) * 1000.0 + static_cast<double>(t.tv_nsec) / 1e6;
}

double ProcessCpuMs() {
    rusage u{};
    getrusage(RUSAGE_SELF, &u);
    return static_cast<double>(u.ru_utime.tv_sec + u.ru_stime.tv_sec) * 1000.0 +
           static_cast<double>(u.ru_utime.tv_usec + u.ru_stime.tv_usec) / 1000.0;
}

double Ms(Clock::duration d) { return std::chrono::duration<double, std::milli>(d).count(); }

// One program of about `size` bytes: numbered blocks, the end mark "%" last.
std::string Program(std::size_t size, int number) {
    std::string text = "O" + std::to_string(1000 + number) + "\r\n";
    for (int n = 1; text.size() + 40 < size; ++n) text += "N" + std::to_string(n) + " G01 X123.456 Y78.9 F2000\r\n";
    while (text.size() + 1 < size) text += ' ';
    return text + "%";
}

// Runs the event loop until `done` holds or the time is up.
void RunUntil(const std::function<bool()>& done, std::chrono::milliseconds limit) {
    const auto end = Clock::now() + limit;
    while (!done() && Clock::now() < end) QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
}

}  // namespace

int main(int argc, char** argv) {
    const std::size_t bytes = argc > 1 ? std::strtoul(argv[1], nullptr, 10) : 1u << 20;
    const double quietSeconds = argc > 2 ? std::atof(argv[2]) : 10.0;
    QCoreApplication app(argc, argv);

    const std::string root = (std::filesystem::temp_directory_path() / ("background_bench_" + std::to_string(::getpid()))).string() + "/";
    const std::string program = root + "program/";
    MakeDirectories(program);
    MakeDirectories(root + "jobs/PUNCH1/Tarnivex");
    test::SimControl sim;
    if (!WriteTextLines(program + "Devices.cfg", {"COM5, " + sim.DevicePath(), "******"}) ||
        !WriteTextLines(program + "Tarnivex.cms", {"Protocol : Fanuc", "Port : 5", "115200", "N", "8", "1", "", "", "",
                                                   "", "", "End : 1,37", "", "", "", ""})) {
        std::printf("cannot write the settings in %s\n", program.c_str());
        return 1;
    }
    Suite suite;
    suite.ProgramDirectory = program;
    suite.JobRoot = root + "jobs/";
    suite.MachineStem = "PUNCH1";
    suite.MachineDescription = "Punch One";
    suite.JobDirectoryName = "Tarnivex";
    suite.MachineCount = 1;
    suite.Devices = DeviceMap::Read(program);
    BackgroundReceiver receiver(suite);
    receiver.Receive.OpenBackgroundReceive();
    if (!receiver.RcvComms.IsOpen()) {
        std::printf("the background port did not open\n");
        return 1;
    }

    const std::size_t programSize = std::min<std::size_t>(10240, bytes);
    const int programs = static_cast<int>(std::max<std::size_t>(1, bytes / programSize));
    std::string stream;
    for (int i = 0; i < programs; ++i) stream += Program(programSize, i);
    const std::string jobs = root + "jobs/PUNCH1/Tarnivex/";
    auto stored = [&] { return FileExists(jobs + "New Program " + std::to_string(programs) + ".prg"); };

    const double cpu0 = ThreadCpuMs();
    const auto wall0 = Clock::now();
    // The control writes from its own thread: a pseudo-terminal holds only a few KB.
    std::thread sender([&] {
        for (std::size_t at = 0; at < stream.size(); at += 4096) sim.Send(stream.substr(at, 4096));
    });
    RunUntil(stored, std::chrono::minutes(5));
    const double cpu = ThreadCpuMs() - cpu0;
    const auto wall = Clock::now() - wall0;
    sender.join();

    int whole = 0;
    for (int i = 0; i < programs; ++i)
        // Stored as sent, the end mark's line closed with CR LF.
        if (ReadFileBytes(jobs + "New Program " + std::to_string(i + 1) + ".prg") == Program(programSize, i) + "\r\n")
            ++whole;
    std::printf("stream: %d programs of %zu bytes, %zu bytes; stored whole: %d of %d\n", programs, programSize,
                stream.size(), whole, programs);
    std::printf("  event loop thread CPU %.1f ms: %.3f us per byte (goal < 2), %.3f ms per stored program; wall %.1f ms\n",
                cpu, cpu * 1000.0 / static_cast<double>(stream.size()), cpu / programs, Ms(wall));

    // Listening on a quiet line.
    const double quiet0 = ThreadCpuMs();
    const double process0 = ProcessCpuMs();
    const auto quietWall0 = Clock::now();
    QTimer::singleShot(static_cast<int>(quietSeconds * 1000), Qt::PreciseTimer, &app, &QCoreApplication::quit);
    app.exec();
    const double quietWall = Ms(Clock::now() - quietWall0);
    const double quietCpu = ThreadCpuMs() - quiet0;
    const double processCpu = ProcessCpuMs() - process0;
    std::printf("quiet line, %.1f s: event loop thread CPU %.2f ms = %.3f%% of a core (goal < 1%%); "
                "whole process (the control's thread included) %.3f%%\n",
                quietWall / 1000.0, quietCpu, 100.0 * quietCpu / quietWall, 100.0 * processCpu / quietWall);

    receiver.Receive.CloseBackgroundReceive();
    std::filesystem::remove_all(root);
    return whole == programs ? 0 : 2;
}
