// The background receive on COM5 of the usual two-machine suite, a simulated control on its line: the
// fixture of the background receive's tests.
#pragma once

#include "frontend/receive/background_receive.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <csignal>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <filesystem>
#include <functional>
#include <map>
#include <random>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "common/files/job_directories.h"
#include "common/suite_config.h"
#include "fixtures/event_wait.h"
#include "fixtures/forked_child.h"
#include "fixtures/scripted_ui.h"
#include "frontend/received_bytes.h"
#include "frontend/receive/receive_text.h"
#include "frontend/send_program.h"
#include "fixtures/sim_control.h"
#include "fixtures/suite_tree.h"
#include "fixtures/temp_dir.h"
#include "folder_reads.h"
#include "receive_fixture.h"
#include "platform/files.h"
#include "platform/serial_termios.h"

namespace tarnivex::test {

// "Tarnivex.cms" of the background receive: port 5, "%" ends a program, NUL dropped.
inline std::vector<std::string> BackgroundLines() {
    return {"Protocol : Fanuc", "Port : 5", "9600", "E", "7", "2", "Handshake : XON", "Start : AUTO", "Start :",
            "Leader :", "End Of Block :", "End : 1,37", "Fourth :", "Never Send :", "Drop :", "Time Out : 0"};
}

// The usual two-machine suite on machine 1 (PUNCH1, job directory "Tarnivex"), with COM5
// mapped to a simulated control and the background receive's line in the test's hands.
class BackgroundTest : public ::testing::Test {
protected:
    BackgroundTest() : tree(dir) {
        // Time passes only as the test moves it: a loaded machine puts no time-out or try
        // between two of its steps.
        clock.Hold();
        tree.Standard();
        WriteDevices(sim.DevicePath());
        line.SetModemSource([this] { return sim.Lines(); }, sim.LinesChangedDescriptor());
        UseSettings({});
        Start();
    }
    void WriteDevices(const std::string& device) const {
        test::SuiteTree::WriteLines(tree.ProgramDirectory() + "Devices.cfg", {"COM5, " + device, "******"});
    }
    void Start() {
        suite = Suite();
        suite.StartDirectory = tree.ProgramDirectory();
        const Status s = StartSuite(suite);
        ASSERT_TRUE(s.Ok) << s.Text();
        MakeDirectories(suite.JobDirectory);
    }
    // Lines of "Tarnivex.cms" changed by number; a line number past the end lengthens it,
    // `keep` cuts it to that many lines.
    void UseSettings(const std::map<int, std::string>& change, std::size_t keep = 99) const {
        auto lines = BackgroundLines();
        for (const auto& [n, text] : change) {
            if (lines.size() < static_cast<std::size_t>(n)) lines.resize(static_cast<std::size_t>(n));
            lines[static_cast<std::size_t>(n - 1)] = text;
        }
        if (lines.size() > keep) lines.resize(keep);
        test::SuiteTree::WriteLines(tree.ProgramDirectory() + "Tarnivex.cms", lines);
    }
    void Open() {
        background.SetHooks({[this](const ReceivePanel& p) { panel = p; }, {}, {}, {}, {}});
        background.OpenBackgroundReceive();
        CountFromNow();
    }
    // The bytes the receive's line brings are counted from here.
    void CountFromNow() {
        base = background.BytesRead();
        sent = 0;
    }
    std::size_t Taken() const { return static_cast<std::size_t>(background.BytesRead() - base); }
    // Sends bytes from the control and lets the window's turns run until the receive has taken
    // every byte sent so far and filed what they made.
    void Feed(const std::string& bytes) {
        sent += bytes.size();
        sim.Send(bytes);
        test::TurnUntil([&] { return Taken() >= sent || !background.Engine().IsOpen(); }, [&] { background.Service(10); });
        background.Service(0);
        background.WaitUntilFiled();
        EXPECT_EQ(Taken(), sent);
    }
    // The send dialog's side on the background's own port (COM5): the line taken from the
    // background receive and given back, settings that start at once, no leader, CR LF ends of
    // block, "%" at the end; events run `hook`.
    SendOutcome SendOnTheBackgroundPort(const std::string& name, const std::string& program, std::function<void()> hook) {
        const std::string cms = tree.ProgramDirectory() + "Send.cms";
        test::SuiteTree::WriteLines(cms, {"Protocol : Fanuc", "Port : 5", "9600", "E", "7", "2", "Handshake : RTS/CTS",
                                          "Start : FORCE", "Start :", "Leader :", "End Of Block : 1,13,1,10",
                                          "End : 1,37", "Fourth :", "Never Send :", "Drop :", "Time Out : 0"});
        sendLine.SetModemSource([this] { return sim.Lines(); }, sim.LinesChangedDescriptor());
        PortOwner port(sendLine, &background);
        SendSession session(port);
        session.Settings = ReadCommsSettings(cms);
        SendJob job;
        job.Directory = "Tarnivex";
        job.Name = name;
        job.Path = tree.ProgramDirectory() + name + ".prg";
        job.Size = static_cast<std::int32_t>(program.size());
        EXPECT_TRUE(ReplaceFile(job.Path, program));
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(test::kEventWaitMs);
        sendUi.onEvents = [&] {
            hook();
            if (std::chrono::steady_clock::now() > deadline) SendAbort(session);
        };
        const SendOutcome outcome = SendProgram(session, sendUi, suite, job);
        sendUi.onEvents = nullptr;
        return outcome;
    }
    std::string Job(const std::string& stem, const std::string& directory, const std::string& name) const {
        return ReadFileBytes(tree.JobRoot() + stem + "/" + directory + "/" + name).value_or("<missing>");
    }
    std::string Temp() const { return ReadFileBytes(tree.ProgramDirectory() + "Receive.tmp").value_or("<missing>"); }
    // What was kept aside in the current job directory under the n-th name.
    std::string Kept(int n = 1) const {
        return ReadFileBytes(suite.JobDirectory + "Received" + (n == 1 ? std::string() : " " + std::to_string(n)) + ".rcv")
            .value_or("<missing>");
    }
    std::string Log() const { return ReadFileBytes(tree.ProgramDirectory() + "Receive.lst").value_or("<missing>"); }
    std::size_t LogLines() const {
        const std::string log = Log();
        return log == "<missing>" ? 0 : static_cast<std::size_t>(std::count(log.begin(), log.end(), '\n'));
    }
    // The window's turn, once what the engine has handed over by then is filed.
    void Turn() {
        background.Service(0);
        background.WaitUntilFiled();
    }
    // The window's turns run until `done`.
    bool TurnUntil(const std::function<bool()>& done) {
        return test::TurnUntil(done, [this] { background.Service(10); });
    }

    test::TempDir dir;
    test::SuiteTree tree;
    test::SimControl sim;
    TermiosSerialLine line;
    Suite suite;
    test::ManualClock clock;
    BackgroundReceive background{suite, line, clock};
    TermiosSerialLine sendLine;
    test::ScriptedUi sendUi;
    ReceivePanel panel;
    std::uint64_t base = 0;
    std::size_t sent = 0;
};

}  // namespace tarnivex::test
