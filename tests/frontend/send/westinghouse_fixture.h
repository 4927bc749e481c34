// A Westinghouse send wired to a simulated control on a pseudo-terminal: the machine's COM3 is
// the control, the settings are the Westinghouse form, and the pauses are recorded on a clock
// that moves on by them instead of sleeping.
#pragma once

#include <chrono>
#include <functional>
#include <string>
#include <vector>

#include "common/suite.h"
#include "fixtures/event_wait.h"
#include "fixtures/sim_control.h"
#include "fixtures/temp_dir.h"
#include "frontend/send_westinghouse.h"
#include "platform/serial_termios.h"
#include "platform/ui.h"
#include "send_fixture.h"

namespace tarnivex::test {

struct WestinghouseFixture {
    TempDir dir;
    SimControl sim;
    TermiosSerialLine line;
    PauseClock clock;
    PortOwner port{line};
    SendSession session{port, clock};
    Suite suite;
    ScriptedUi ui;  // its onEvents: the operator's buttons and the control's moves
    bool timedOut = false;

    WestinghouseFixture() {
        line.SetModemSource([this] { return sim.Lines(); }, sim.LinesChangedDescriptor());
        dir.WriteLines("Devices.cfg", {"COM3, " + sim.DevicePath(), "******"});
        suite.Devices = DeviceMap::Read(dir.Path());
        suite.WestinghouseControl = true;
        UseSettings(0, 0, 0);
    }

    // Port 3 at 9600,E,7,2 with the three pauses.
    void UseSettings(int characterDelay, int blockPause, int segmentPause, const std::string& port = "3") {
        const std::string text = "Protocol : Producer Westinghouse\r\nPort : " + port +
                                 "\r\n9600\r\nE\r\n7\r\n2\r\nCharacter Delay : " + std::to_string(characterDelay) +
                                 "\r\nBlock Pause : " + std::to_string(blockPause) +
                                 "\r\nSegment Pause : " + std::to_string(segmentPause) + "\r\n";
        session.Settings = ReadPortSettings(dir.Write("Data/WEST1.cms", text));
    }

    SendJob File(const std::string& name, const std::string& bytes) {
        SendJob job;
        job.Directory = "JOB1";
        job.Name = name;
        job.Path = dir.Write("jobs/JOB1/" + name, bytes);
        job.Size = static_cast<std::int32_t>(bytes.size());
        return job;
    }

    // Sends, playing the script once the port is open; a send still running after the limit is
    // aborted, so a wait that never ends fails the test instead of hanging it.
    SendOutcome Send(const SendJob& job, bool executive, ControlScript* script, std::function<void()> hook = {},
                     int limitMs = test::kEventWaitMs) {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(limitMs);
        bool started = false;
        ui.onEvents = [&, hook, deadline] {
            if (script && !started && port.Taken()) {
                started = true;
                script->Start();
            }
            if (hook) hook();
            if (std::chrono::steady_clock::now() > deadline) {
                timedOut = true;
                SendAbort(session);
            }
        };
        session.Started = false;
        session.Aborted = false;
        const SendOutcome outcome =
            executive ? SendExecutive(session, ui, suite, job) : SendWestinghouseProgram(session, ui, suite, job);
        ui.onEvents = nullptr;
        return outcome;
    }
};

// The data stream of a program as the control must receive it, cut in blocks of 256: the data
// mark, each character encoded, the end mark and the fill to the end of its block.
inline std::string ProgramStream(const std::string& program) {
    std::string s("\xAA\0", 2);
    for (const char c : program) {
        const WestinghouseBytes e = EncodeWestinghouse(static_cast<unsigned char>(c));
        for (int i = 0; i < e.count; ++i) s += static_cast<char>(e.bytes[static_cast<std::size_t>(i)]);
    }
    s += '\xA5';
    while (s.size() % 256 != 0) s += '\xA0';
    return s;
}

// The executive's data stream: every byte past the header, a BEL twice.
inline std::string ExecutiveStream(const std::string& file) {
    std::string s;
    for (std::size_t i = 256; i < file.size(); ++i) {
        s += file[i];
        if (file[i] == '\a') s += '\a';
    }
    return s;
}

}  // namespace tarnivex::test
