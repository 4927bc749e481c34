// Sends a 1 MB NC program to the simulated control over a pseudo-terminal and prints the bytes
// on the wire per payload byte and the processor time used, once with the line always free and
// once with the control holding it with XOFF for half a second.
#include <sys/resource.h>
#include <time.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <unistd.h>

#include "common/suite.h"
#include "frontend/send_program.h"
#include "platform/serial_termios.h"
#include "platform/ui.h"
#include "fixtures/sim_control.h"

namespace {

using namespace tarnivex;

double ProcessCpuMs() {
    rusage u{};
    getrusage(RUSAGE_SELF, &u);
    return (u.ru_utime.tv_sec + u.ru_stime.tv_sec) * 1000.0 + (u.ru_utime.tv_usec + u.ru_stime.tv_usec) / 1000.0;
}

double ThreadCpuMs() {
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return t.tv_sec * 1000.0 + t.tv_nsec / 1e6;
}

void Run(const char* title, const std::string& folder, const std::string& program, bool holds) {
    test::SimControl sim;
    TermiosSerialLine line;
    line.SetModemSource([&] { return sim.Lines(); });
    SendSession session(line);
    Suite suite;
    suite.Devices.SetPort(1, sim.DevicePath());
    {
        std::ofstream cms(folder + "/bench.cms", std::ios::binary);
        for (const char* l : {"Tarnivex", "1", "115200", "N", "8", "1", "XON/XOFF", "MANUAL", "", "50,0",
                              "1,13,1,10", "1,37,1,13,1,10", "", "0", "", "0"})
            cms << l << "\r\n";
    }
    session.Settings = ReadCommsSettings(folder + "/bench.cms");
    const std::string path = folder + "/BENCH.prg";
    std::ofstream(path, std::ios::binary) << program;

    // The control stops the flow with XOFF once 100 KB have arrived and sends XON 500 ms later.
    if (holds) sim.HoldWithXoff(100000, 500);

    SilentUi ui;
    SendForce(session);
    SendJob job{"BENCH", "BENCH", path, static_cast<std::int32_t>(program.size())};
    const double cpu0 = ProcessCpuMs(), thread0 = ThreadCpuMs();
    const auto t0 = std::chrono::steady_clock::now();
    const SendOutcome outcome = SendProgram(session, ui, suite, job);
    const double wall = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count();
    const double cpu = ProcessCpuMs() - cpu0, thread = ThreadCpuMs() - thread0;
    const std::size_t wire = sim.WaitForQuiet(200);
    std::printf("%s\n", title);
    std::printf("  outcome            %s\n", outcome == SendOutcome::Sent ? "sent" : "NOT SENT");
    std::printf("  payload bytes      %zu\n", program.size());
    std::printf("  wire bytes         %zu\n", wire);
    std::printf("  wire per payload   %.4f\n", static_cast<double>(wire) / static_cast<double>(program.size()));
    std::printf("  wall time          %.1f ms\n", wall);
    std::printf("  sender thread CPU  %.1f ms\n", thread);
    std::printf("  process CPU        %.1f ms (the simulated control's reader included)\n", cpu);
}

}  // namespace

int main() {
    const std::string folder = std::filesystem::temp_directory_path() / ("serial_bench_" + std::to_string(::getpid()));
    std::filesystem::create_directories(folder);
    std::string program;
    for (int n = 10; program.size() < 1000000; n += 10)
        program += "N" + std::to_string(n) + " G01 X" + std::to_string(n % 2500) + ".125 Y" + std::to_string(n % 1250) + ".5\r\n";
    program.resize(1000000);
    Run("1 MB program, line free", folder, program, false);
    Run("1 MB program, control holds the line with XOFF for 500 ms", folder, program, true);
    std::filesystem::remove_all(folder);
    return 0;
}
