// Sends a 1 MB NC program to the simulated control over a pseudo-terminal and prints, per run,
// whether the control received exactly the program with its framing, the bytes per second
// against the line's rate, and the processor time of the sending thread: with the line free,
// with the control holding it for 2 s by XOFF and by CTS (the sender's share of a core during
// the hold, goal under 0.2%, against a loop that only sleeps), and with the control reading at
// the line's rate. The send runs as in the send dialog: its line waits in the Qt event loop,
// and every pass of the window's events is one of that loop.
#include <pthread.h>
#include <sys/resource.h>
#include <time.h>
#include <unistd.h>

#include <atomic>
#include <chrono>

#include <QCoreApplication>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

#include "../timing.h"
#include "common/suite.h"
#include "fixtures/sim_control.h"
#include "frontend/send_program.h"
#include "platform/qt/serial_event_wait.h"
#include "platform/serial_termios.h"
#include "platform/ui.h"

namespace {

using namespace tarnivex;
using Clock = std::chrono::steady_clock;

double ProcessCpuMs() {
    rusage u{};
    getrusage(RUSAGE_SELF, &u);
    return static_cast<double>(u.ru_utime.tv_sec + u.ru_stime.tv_sec) * 1000.0 +
           static_cast<double>(u.ru_utime.tv_usec + u.ru_stime.tv_usec) / 1000.0;
}

double CpuMs(clockid_t clock) {
    timespec t{};
    clock_gettime(clock, &t);
    return static_cast<double>(t.tv_sec) * 1000.0 + static_cast<double>(t.tv_nsec) / 1e6;
}

double Ms(Clock::duration d) { return std::chrono::duration<double, std::milli>(d).count(); }

// Passes of the window's events as the program's Ui makes them, counted.
class CountingUi : public SilentUi {
public:
    void ProcessEvents() override {
        ++passes;
        QCoreApplication::processEvents();
    }
    std::atomic<long> passes{0};
};

enum class Hold { None, Xoff, Cts };

struct Run {
    const char* title;
    Hold hold = Hold::None;
    int baud = 115200;
    bool paced = false;  // the control reads at the line's rate
};

void Measure(const Run& run, const std::string& folder, const std::string& program) {
    test::SimControl sim;
    TermiosSerialLine line;
    line.SetModemSource([&] { return sim.Lines(); }, sim.LinesChangedDescriptor());
    WaitInEventLoop(line);
    PortOwner port(line);
    SendSession session(port);
    Suite suite;
    suite.Devices.SetPort(1, sim.DevicePath());
    const char* handshake = run.hold == Hold::Cts ? "RTS/CTS" : "XON/XOFF";
    {
        std::ofstream cms(folder + "/bench.cms", std::ios::binary);
        const std::string lines[] = {"Tarnivex", "1", std::to_string(run.baud), "N", "8", "1", handshake, "MANUAL", "",
                                     "50,0", "1,13,1,10", "1,37,1,13,1,10", "", "0", "", "0"};
        for (const std::string& l : lines)
            cms << l << "\r\n";
    }
    session.Settings = ReadCommsSettings(folder + "/bench.cms");
    const CommsSettings& c = *session.Settings;
    const std::string path = folder + "/BENCH.prg";
    std::ofstream(path, std::ios::binary) << program;

    // What the control must get: the leader, each line with the control's end of block, the
    // end of program (the program has CR LF line ends and nothing the settings never send).
    std::string expected = c.Leader;
    for (char ch : program) {
        if (ch == '\r') expected += c.EndOfBlock;
        else if (ch != '\n') expected += ch;
    }
    expected += c.EndOfProgram;

    const int bitsPerByte = 10;  // start, 8 data, stop
    const double lineRate = static_cast<double>(run.baud) / bitsPerByte;
    if (run.paced) sim.SetReadRate(static_cast<std::size_t>(lineRate));

    // The sender's processor time over the hold, read from the control's thread.
    clockid_t sender{};
    pthread_getcpuclockid(pthread_self(), &sender);
    CountingUi ui;
    std::atomic<double> holdCpu0{0}, holdCpu1{0};
    std::atomic<Clock::rep> holdT0{0}, holdT1{0};
    std::atomic<long> passes0{0}, passes1{0};
    sim.OnHold([&](bool held) {
        (held ? holdCpu0 : holdCpu1) = CpuMs(sender);
        (held ? holdT0 : holdT1) = Clock::now().time_since_epoch().count();
        (held ? passes0 : passes1) = ui.passes.load();
    });
    constexpr int holdMs = 2000;
    if (run.hold == Hold::Xoff) sim.HoldWithXoff(100000, holdMs);
    if (run.hold == Hold::Cts) sim.HoldWithCts(100000, holdMs);

    SendForce(session);
    SendJob job{"BENCH", "BENCH", path, static_cast<std::int32_t>(program.size())};
    const double cpu0 = ProcessCpuMs(), thread0 = CpuMs(CLOCK_THREAD_CPUTIME_ID);
    const auto t0 = Clock::now();
    const SendOutcome outcome = SendProgram(session, ui, suite, job);
    const auto returned = Clock::now();
    const double cpu = ProcessCpuMs() - cpu0, thread = CpuMs(CLOCK_THREAD_CPUTIME_ID) - thread0;
    // On a pseudo-terminal the last bytes may still be on their way when the send returns.
    sim.WaitForCount(expected.size(), 600000);
    const auto arrived = Clock::now();
    const std::size_t wire = sim.WaitForQuiet(200);
    const bool exact = sim.Received() == expected;

    std::printf("%s\n", run.title);
    std::printf("  outcome                 %s\n", outcome == SendOutcome::Sent ? "sent" : "NOT SENT");
    std::printf("  received = payload + framing exactly: %s (%zu bytes received, %zu expected, payload %zu)\n",
                exact ? "yes" : "NO", wire, expected.size(), program.size());
    const double seconds = Ms(arrived - t0) / 1000.0;
    const double held = run.hold == Hold::None ? 0.0 : Ms(Clock::duration(holdT1 - holdT0)) / 1000.0;
    std::printf("  line                    %d baud, %.0f bytes/s%s\n", run.baud, lineRate,
                run.paced ? "; the control reads at that rate" : "; the control reads as fast as it can");
    std::printf("  bytes per second        %.0f (%.2f x the line's rate) over %.2f s to the last byte", static_cast<double>(wire) / seconds,
                static_cast<double>(wire) / seconds / lineRate, seconds);
    if (held > 0)
        std::printf("; %.0f (%.2f x) without the %.2f s hold", static_cast<double>(wire) / (seconds - held),
                    static_cast<double>(wire) / (seconds - held) / lineRate, held);
    std::printf("\n");
    std::printf("  send returned after     %.1f ms\n", Ms(returned - t0));
    std::printf("  sender thread CPU       %.1f ms\n", thread);
    std::printf("  process CPU             %.1f ms (the simulated control's reader included)\n", cpu);
    if (run.hold != Hold::None) {
        const double ms = Ms(Clock::duration(holdT1 - holdT0));
        const double used = holdCpu1 - holdCpu0;
        std::printf("  sender CPU in the hold  %.2f ms over %.0f ms = %.3f%% of a core (goal under 0.2%%: %s)\n", used, ms,
                    100.0 * used / ms, 100.0 * used / ms < 0.2 ? "met" : "NOT MET");
        std::printf("  window passes in it     %ld (%.0f a second)\n", passes1 - passes0,
                    static_cast<double>(passes1 - passes0) * 1000.0 / ms);
    }
    std::fflush(stdout);
}

// What a thread that only sleeps 10 ms at a time costs on this machine: the floor under any
// wait that serves the window every 10 ms.
void MeasureSleepFloor() {
    const double cpu0 = CpuMs(CLOCK_THREAD_CPUTIME_ID);
    const auto t0 = Clock::now();
    while (Clock::now() - t0 < std::chrono::seconds(2)) ::usleep(10000);
    const double used = CpuMs(CLOCK_THREAD_CPUTIME_ID) - cpu0;
    const double ms = Ms(Clock::now() - t0);
    std::printf("A loop that only sleeps 10 ms at a time: %.2f ms over %.0f ms = %.3f%% of a core\n", used, ms,
                100.0 * used / ms);
}

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    const std::string folder = std::filesystem::temp_directory_path() / ("serial_bench_" + std::to_string(::getpid()));
    std::filesystem::create_directories(folder);
    std::string program;
    for (int n = 10; program.size() < 1000000; n += 10)
        program += "N" + std::to_string(n) + " G01 X" + std::to_string(n % 2500) + ".125 Y" + std::to_string(n % 1250) + ".5\r\n";
    program.resize(1000000);
    program.resize(program.rfind('\n') + 1);  // whole lines
    std::printf("load (1 min) %.2f\n", bench::Load());
    MeasureSleepFloor();
    Measure({"1 MB program, line free", Hold::None}, folder, program);
    Measure({"1 MB program, the control holds the line with XOFF for 2 s after 100 KB", Hold::Xoff}, folder, program);
    Measure({"1 MB program, the control holds the line with CTS for 2 s after 100 KB", Hold::Cts}, folder, program);
    Measure({"1 MB program, the control reads at the line's rate", Hold::None, 921600, true}, folder, program);
    std::filesystem::remove_all(folder);
    return 0;
}
