// Receives a program as text, a program and an executive from a Westinghouse control, each of
// 1 MB (or the size given), from the simulated control over a pseudo-terminal, and prints per
// run whether the work file holds exactly what was sent, the processor time of the receiving
// thread per received byte (goal under 2 us) and of the whole process (the control's thread
// included), and the wall time. Then the processor time of 5 s (or the seconds given) spent
// waiting for the first data of a text receive and for the next code of a Westinghouse control,
// as a share of a core (goal under 0.2%), beside what a thread that only sleeps 10 ms at a time
// costs on the same machine. The receive runs as in the receive dialog: its line waits in the
// Qt event loop, every pass of the window's events is one of that loop, and Abort is a window
// event. Prints figures, checks none.
//
//   receive_bench [bytes] [wait seconds]
#include <poll.h>
#include <sys/resource.h>
#include <unistd.h>
#include <time.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>

#include <QCoreApplication>
#include <QTimer>

#include "../timing.h"
#include "fixtures/sim_control.h"
#include "frontend/receive/receive_text.h"
#include "frontend/receive/receive_westinghouse.h"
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

double ThreadCpuMs() {
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) * 1000.0 + static_cast<double>(t.tv_nsec) / 1e6;
}

double Ms(Clock::duration d) { return std::chrono::duration<double, std::milli>(d).count(); }

// The dialog's controls as cheap as they come: the counter keeps its last text.
class BenchView : public TransferView {
public:
    void ShowTransferLayout() override {}
    void SetStatusText(const std::string&) override {}
    void ShowCount(const std::string& text) override { counter = text; }
    bool AbortPressed() override { return abort; }
    std::string counter;
    bool abort = false;
};

class HookUi : public SilentUi {
public:
    std::function<void()> hook;
    void ProcessEvents() override {
        QCoreApplication::processEvents();
        if (hook) hook();
    }
};

enum class Kind { Text, Program, Executive };

struct Setup {
    test::SimControl sim;
    TermiosSerialLine line;
    BenchView view;
    HookUi ui;
    PortOwner port{line};
    ReceiveSession session{port, view};
    std::string folder;

    Setup(const std::string& dir, bool westinghouse) : folder(dir) {
        const char* text[] = {"Fanuc", "1", "115200", "N", "8", "1", "", "AUTO", "", "", "", "1,37", "", "", "", "0"};
        const char* wh[] = {"Producer Westinghouse", "1", "115200", "N", "8", "1", "0", "0", "0"};
        std::ofstream cms(folder + "/bench.cms", std::ios::binary);
        if (westinghouse) {
            for (const char* l : wh) cms << l << "\r\n";
        } else {
            for (const char* l : text) cms << l << "\r\n";
        }
        cms.close();
        session.Settings = westinghouse ? ReadPortSettings(folder + "/bench.cms") : ReadCommsSettings(folder + "/bench.cms");
        session.CommsTempPath = folder + "/Commstmp.prg";
        session.Devices.SetPort(1, sim.DevicePath());
        WaitInEventLoop(line);
    }

    Status Run(Kind kind) {
        TextReceive text(session, ui);
        WestinghouseReceive westinghouse(session, ui);
        switch (kind) {
            case Kind::Text: return text.ReceiveProgram("BENCH", "");
            case Kind::Program: return westinghouse.ReceiveWestinghouseProgram("BENCH", "");
            case Kind::Executive: break;
        }
        return westinghouse.ReceiveExecutive("BENCH", "");
    }
};

std::string ReadWhole(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// One block of an NC program, numbered.
void AppendLine(std::string& text, int number, const char* end) {
    text += 'N';
    text += std::to_string(number);
    text += " G01 X12.5 Y-3";
    text += end;
}

void Transfer(const std::string& folder, Kind kind, std::size_t size) {
    const bool westinghouse = kind != Kind::Text;
    Setup s(folder, westinghouse);
    std::string data;
    std::string expected;
    std::vector<test::ControlScript::Step> steps;
    if (kind == Kind::Text) {
        for (int i = 0; data.size() < size; ++i) AppendLine(data, i, "\r\n");
        data.resize(size - 1);
        data += "%";
        expected = data;
        steps = test::TextSender("", data, 4096);
    } else if (kind == Kind::Program) {
        // Programs are 7-bit text with LF line ends on this control; after the end mark the
        // block is padded.
        std::string text = "xx";
        for (int i = 0; text.size() < size - 1; ++i) AppendLine(text, i, "\n");
        text.resize(size - 1);
        for (std::size_t i = 2; i < text.size(); ++i) expected += text[i] == '\n' ? std::string("\r\n") : std::string(1, text[i]);
        data = text + "\xa5";
        test::WestinghouseScript script(false);
        script.Transfer(data, ' ', true);
        steps = script.Steps();
    } else {
        data.resize(size - size % 256);
        for (std::size_t i = 0; i < data.size(); ++i) data[i] = static_cast<char>((i * 131 + 7) % 256);
        expected = std::to_string(data.size() / 256);
        expected.resize(256, '\0');
        expected += data;
        test::WestinghouseScript script(true);
        script.Transfer(data, ' ', true);
        steps = script.Steps();
    }
    test::ControlScript control(s.sim, steps);
    bool started = false;
    s.ui.hook = [&] {
        if (!started && s.line.IsOpen()) {
            started = true;
            control.Start();
        }
    };
    const double cpu0 = ThreadCpuMs();
    const double process0 = ProcessCpuMs();
    const auto t0 = Clock::now();
    const Status status = s.Run(kind);
    const double cpu = ThreadCpuMs() - cpu0;
    const double process = ProcessCpuMs() - process0;
    const auto wall = Clock::now() - t0;
    const bool exact = status.Ok && !s.session.Aborted && ReadWhole(s.session.CommsTempPath) == expected;
    const bool wire = control.WaitFinished(5000) && s.sim.Received() == control.Expected();
    const char* names[] = {"text program", "Westinghouse program", "executive"};
    const double bytes = static_cast<double>(data.size());
    std::printf("%-22s %8zu bytes  file %-5s replies %-5s  receiver %6.3f us/byte  process %6.3f us/byte  wall %8.1f ms  (%.2f MB/s)\n",
                names[static_cast<int>(kind)], data.size(), exact ? "exact" : "WRONG", kind == Kind::Text ? "-" : wire ? "exact" : "WRONG",
                cpu * 1000.0 / bytes, process * 1000.0 / bytes, Ms(wall), bytes / 1e6 / (Ms(wall) / 1000.0));
    std::filesystem::remove(s.session.CommsTempPath);
}

void Wait(const std::string& folder, Kind kind, double seconds) {
    Setup s(folder, kind != Kind::Text);
    long passes = 0;
    // The Westinghouse control has sent its first command and now says nothing.
    test::ControlScript control(s.sim, {{"\x14", "^T"}, {"X", "X"}});
    bool started = false;
    double cpu0 = 0;
    Clock::time_point t0;
    // The operator's Abort, a window event, once the wait has lasted.
    QTimer abort;
    abort.setSingleShot(true);
    QObject::connect(&abort, &QTimer::timeout, [&] { s.view.abort = true; });
    s.ui.hook = [&] {
        ++passes;
        if (!started && s.line.IsOpen()) {
            started = true;
            if (kind != Kind::Text) control.Start();
            cpu0 = ThreadCpuMs();
            t0 = Clock::now();
            abort.start(static_cast<int>(seconds * 1000));
        }
    };
    const Status status = s.Run(kind);
    const double cpu = ThreadCpuMs() - cpu0;
    const double wall = Ms(Clock::now() - t0);
    const double share = 100.0 * cpu / wall;
    std::printf("waiting, %-26s %6.2f s  receiver %7.2f ms CPU = %6.3f%% of a core (goal under 0.2%%: %s), %ld event passes (%s)\n",
                kind == Kind::Text ? "for the first data" : "for the control's next code", wall / 1000.0, cpu, share,
                share < 0.2 ? "met" : "NOT MET", passes, status.Ok && s.session.Aborted ? "ended by Abort" : "UNEXPECTED END");
}

// What the machine charges for waking a thread every 10 ms and nothing else: the floor under
// the waits above, which wake as often to keep the window live.
void SleepOnly(double seconds) {
    const auto until = Clock::now() + std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(seconds));
    const double cpu0 = ThreadCpuMs();
    const auto t0 = Clock::now();
    long passes = 0;
    while (Clock::now() < until) {
        ::poll(nullptr, 0, 10);
        ++passes;
    }
    const double cpu = ThreadCpuMs() - cpu0;
    const double wall = Ms(Clock::now() - t0);
    std::printf("a loop that only sleeps 10 ms %-9s %6.2f s  its thread %7.2f ms CPU = %6.3f%% of a core, %ld passes\n", "", wall / 1000.0,
                cpu, 100.0 * cpu / wall, passes);
}

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    std::printf("load (1 min) %.2f\n", bench::Load());
    const std::size_t size = argc > 1 ? static_cast<std::size_t>(std::strtoul(argv[1], nullptr, 10)) : 1000000;
    const double seconds = argc > 2 ? std::strtod(argv[2], nullptr) : 5.0;
    const std::string folder = std::filesystem::temp_directory_path() / ("receive_bench_" + std::to_string(::getpid()));
    std::filesystem::create_directories(folder);
    for (Kind kind : {Kind::Text, Kind::Program, Kind::Executive}) Transfer(folder, kind, std::max<std::size_t>(size, 512));
    for (Kind kind : {Kind::Text, Kind::Program}) Wait(folder, kind, seconds);
    SleepOnly(seconds);
    std::filesystem::remove_all(folder);
    return 0;
}
