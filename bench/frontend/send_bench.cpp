// Sends a program and an executive of 1 MB (or the size given) to a simulated Westinghouse
// control over a pseudo-terminal with no pauses, and prints per send whether the control got
// exactly the stream it expects, the bytes on the wire per payload byte (the encoding, the
// block framing and the replies), and the processor time of the sending thread and of the whole
// process per payload byte (goal under 2 us). Prints figures, checks none.
//
//   send_bench [bytes]
#include <sys/resource.h>
#include <time.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "common/suite.h"
#include "fixtures/sim_control.h"
#include "frontend/send_westinghouse.h"
#include "platform/serial_termios.h"
#include "platform/ui.h"

namespace {

using namespace tarnivex;
using Clock = std::chrono::steady_clock;

// User plus system time of all threads, so the simulated control's share is included. 1 s and
// 250000 us give 1250 ms.
double ProcessCpuMs() {
    rusage u{};
    getrusage(RUSAGE_SELF, &u);
    return static_cast<double>(u.ru_utime.tv_sec + u.ru_stime.tv_sec) * 1000.0 +
           static_cast<double>(u.ru_utime.tv_usec + u.ru_stime.tv_usec) / 1000.0;
}

// Counts the calling thread alone, so both readings of a difference must be taken on the same
// thread.
double ThreadCpuMs() {
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) * 1000.0 + static_cast<double>(t.tv_nsec) / 1e6;
}

// The send calls block until they end; the hook lets the benchmark act from inside them, on the
// sending thread, whenever they process events.
class HookUi : public SilentUi {
public:
    std::function<void()> hook;
    void ProcessEvents() override {
        if (hook) hook();
    }
};

// Each request's command, nine characters and CR in one piece, as a quick control sends them:
// the answers are checked all the same.
std::vector<test::ControlScript::Step> Pipelined(const std::vector<test::ControlScript::Step>& steps) {
    std::vector<test::ControlScript::Step> out;
    test::ControlScript::Step merged;
    for (const auto& step : steps) {
        merged.send += step.send;
        merged.expect += step.expect;
        // CR or Esc closes a group. Sent and expected bytes are joined in their old order, so the
        // whole exchange keeps its content and only the pieces grow.
        if (step.send == "\r" || step.send == "\x1b") {
            out.push_back(merged);
            merged = {};
        }
    }
    // Steps after the last CR or Esc would otherwise be lost.
    if (!merged.send.empty()) out.push_back(merged);
    return out;
}

void Send(const std::string& folder, bool executive, std::size_t size) {
    test::SimControl sim;
    TermiosSerialLine line;
    HookUi ui;
    // The session is built on the port and the port on the line, so the declarations must keep
    // this order; destruction then runs in reverse.
    PortOwner port{line};
    SendSession session{port};
    Suite suite;
    suite.Devices.SetPort(1, sim.DevicePath());
    {
        // The block closes the file, which flushes it before ReadPortSettings reads it.
        std::ofstream cms(folder + "/bench.cms", std::ios::binary);
        for (const char* l : {"Producer Westinghouse", "1", "115200", "N", "8", "1", "0", "0", "0"}) cms << l << "\r\n";
    }
    session.Settings = ReadPortSettings(folder + "/bench.cms");

    std::string file;
    std::string stream;
    if (executive) {
        // The first 256 bytes come on top of the payload and are left out of the expected stream.
        file.resize(256 + size);
        // 131 is odd, so any 256 bytes in a row hold each value once, the bell (7) included.
        for (std::size_t i = 0; i < file.size(); ++i) file[i] = static_cast<char>((i * 131 + 7) % 256);
        // A bell is expected doubled. With one in every 256 bytes, a payload of 1048576 bytes
        // becomes 1052672 on the wire.
        for (std::size_t i = 256; i < file.size(); ++i) stream += file[i] == '\a' ? std::string("\a\a") : std::string(1, file[i]);
    } else {
        for (int i = 0; file.size() < size; ++i) file += "N" + std::to_string(i) + " G01 X12.5 Y-3 (CUT)\r\n";
        // Cuts the text to exactly `size`, possibly in the middle of a block.
        file.resize(size);
        // The length is given because the second byte is NUL, where a plain C string would end.
        stream.assign("\xAA\0", 2);
        for (const char c : file) {
            const WestinghouseBytes e = EncodeWestinghouse(static_cast<unsigned char>(c));
            for (int i = 0; i < e.count; ++i) stream += static_cast<char>(e.bytes[static_cast<std::size_t>(i)]);
        }
        // After the closing byte the stream is filled up to a multiple of 256: 600 bytes grow to
        // 768, while 512 stay as they are.
        stream += '\xA5';
        while (stream.size() % 256 != 0) stream += '\xA0';
    }
    // The script is built in the order of the exchange: a program opens with DC4 and CR, requests
    // follow until no data is left, an executive adds SUB and CR, and Esc ends both.
    test::WestinghouseSendScript w(executive, stream);
    if (!executive) w.Dc4().Cr();
    while (w.Left() > 0) w.Request();
    if (executive) w.Sub().Cr();
    w.Esc();
    test::ControlScript control(sim, Pipelined(w.Steps()));

    const std::string path = folder + (executive ? "/EXEC.BIN" : "/BENCH.PRG");
    {
        std::ofstream out(path, std::ios::binary);
        out << file;
    }
    // The job carries the full file size, which for an executive is 256 more than `size`.
    SendJob job{"JOB1", executive ? "EXEC.BIN" : "BENCH.PRG", path, static_cast<std::int32_t>(file.size())};
    bool started = false;
    ui.hook = [&] {
        // The control starts once, and not before the session has taken the port, so its first
        // request cannot come ahead of the sender.
        if (!started && port.Taken()) {
            started = true;
            control.Start();
        }
    };
    const double cpu0 = ThreadCpuMs();
    const double process0 = ProcessCpuMs();
    const auto t0 = Clock::now();
    const SendOutcome outcome = executive ? SendExecutive(session, ui, suite, job) : SendWestinghouseProgram(session, ui, suite, job);
    const double cpu = ThreadCpuMs() - cpu0;
    const double process = ProcessCpuMs() - process0;
    const double wall = std::chrono::duration<double, std::milli>(Clock::now() - t0).count();
    // The order matters: a failed send is not waited for, and the received bytes are compared only
    // after the control has finished, within 5 s.
    const bool exact = outcome == SendOutcome::Sent && control.WaitFinished(5000) && sim.Received() == control.Expected();
    // Everything is divided by the payload, so the executive's leading 256 bytes do not count.
    const double bytes = static_cast<double>(size);
    // The first wire figure comes from the expected stream, the second from all that the control
    // received. Milliseconds times 1000 over bytes gives us per byte: 500 ms for 1048576 bytes is
    // 0.477.
    std::printf("%-21s %8zu bytes  %-5s  data on the wire %.4f bytes/byte, all %.4f bytes/byte  sender %6.3f us/byte  "
                "process %6.3f us/byte  wall %8.1f ms  (goal under 2 us/byte)\n",
                executive ? "executive" : "Westinghouse program", size, exact ? "exact" : "WRONG",
                static_cast<double>(stream.size()) / bytes, static_cast<double>(sim.Received().size()) / bytes,
                cpu * 1000.0 / bytes, process * 1000.0 / bytes, wall);
    std::filesystem::remove(path);
}

}  // namespace

int main(int argc, char** argv) {
    const std::size_t size = argc > 1 ? static_cast<std::size_t>(std::strtoul(argv[1], nullptr, 10)) : (1u << 20);
    const std::filesystem::path folder = std::filesystem::temp_directory_path() / ("send_bench." + std::to_string(::getpid()));
    std::filesystem::create_directories(folder);
    Send(folder.string(), false, size);
    Send(folder.string(), true, size);
    // Also removes bench.cms, which the second send wrote over.
    std::filesystem::remove_all(folder);
    return 0;
}
