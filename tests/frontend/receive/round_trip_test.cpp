// The golden NC programs of the job road sent to a control with the sample installation's
// settings, and the control sending back what it got, as the send put it on the wire: received
// through the receive dialog's procedure and through the background receive, each is stored
// as it was sent, through its closing end mark (what follows the mark on the wire, the line
// end of that last line and the sender's own end of program, ends no program and starts none).
#include <chrono>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "frontend/background_receive.h"
#include "frontend/receive_dialog.h"
#include "frontend/send_program.h"
#include "platform/files.h"
#include "receive_fixture.h"

namespace tarnivex {
namespace {

using test::ControlScript;
using test::TextSender;
using namespace std::chrono_literals;

const std::string kGolden = std::string(TARNIVEX_SOURCE_DIR) + "/tests/e2e/golden/";

std::vector<std::string> GoldenPrograms() {
    std::vector<std::string> names;
    for (const DirEntry& entry : ListDirectory(kGolden))
        if (entry.name.size() > 4 && entry.name.compare(entry.name.size() - 4, 4, ".prg") == 0)
            names.push_back(entry.name.substr(0, entry.name.size() - 4));
    return names;
}

// Machine PUNCH1 with the sample's communications settings, its port COM1 the control; the
// same settings serve the background receive as "Tarnivex.cms".
struct RoundTrip : test::ReceiveFixture {
    RoundTrip() {
        const auto cms = ReadFileBytes(std::string(TARNIVEX_SOURCE_DIR) + "/data/sample/data/Data/PUNCH1.cms");
        EXPECT_TRUE(cms.has_value());
        dir.Write("Data/PUNCH1.cms", cms.value_or(""));
        dir.Write("Tarnivex.cms", cms.value_or(""));
        suite.Devices.SetPort(1, sim.DevicePath());
        suite.JobRoot = dir.Path() + "jobs/";
        suite.MachineStem = "PUNCH1";
        suite.MachineDescription = "Punch One";
        suite.JobDirectoryName = "JOB1";
        suite.JobDirectory = suite.JobRoot + "PUNCH1/JOB1/";
        MakeDirectories(suite.JobDirectory);
        LoadReceiveSettings(session, suite);
    }

    // Sends the program file with the sample's settings (started by the control's first
    // character); the control's copy of what went on the wire.
    std::string Send(const std::string& name, const std::string& path) {
        TermiosSerialLine sendLine;
        sendLine.SetModemSource([this] { return sim.Lines(); }, sim.LinesChangedDescriptor());
        test::ManualClock sendClock;
        SendSession send(sendLine, sendClock);
        send.Settings = ReadCommsSettings(dir / "Data/PUNCH1.cms");
        send.DialogGroup = "PUNCH1";
        SendJob job;
        job.Directory = "JOB1";
        job.Name = name;
        job.Path = path;
        job.Size = static_cast<std::int32_t>(FileSize(path));
        const std::size_t before = sim.ReceivedCount();
        bool asked = false;
        ui.onEvents = [&] {
            if (!asked && send.SendState == 1 && sendLine.IsOpen()) {
                asked = true;
                sim.Send("A");
            }
        };
        EXPECT_EQ(SendProgram(send, ui, suite, job), SendOutcome::Sent) << name;
        ui.onEvents = nullptr;
        // The sample's pauses after the start, the header and the end, on the session's clock.
        EXPECT_EQ(sendClock.pauses, (std::vector<int>{500, 100, 500})) << name;
        return sim.ReceivedWhenClosed(300).substr(before);
    }
};

TEST(RoundTripTest, EveryGoldenProgramComesBackAsItWasSent) {
    const std::vector<std::string> names = GoldenPrograms();
    ASSERT_GE(names.size(), 4u);
    for (const std::string& name : names) {
        RoundTrip f;
        const std::string program = ReadFileBytes(kGolden + name + ".prg").value_or("");
        ASSERT_EQ(program.substr(0, 3), "%\r\n") << name;
        ASSERT_EQ(program.substr(program.size() - 3), "%\r\n") << name;
        const std::string wire = f.Send(name, kGolden + name + ".prg");
        // The sample's leader of 50 NULs, the program with its CR LF ends of block, "%".
        ASSERT_EQ(wire, std::string(50, '\0') + program + "%") << name;
        // The program through its closing "%".
        const std::string stored = program.substr(0, program.size() - 2);

        // The receive dialog: into an existing program of that name, overwritten.
        ASSERT_TRUE(ReplaceFile(f.suite.JobDirectory + name + ".prg", "old"));
        CommsDialogState comms;
        comms.CommsMode = 2;
        comms.DialogGroup = "PUNCH1";
        comms.DialogDirectory = "JOB1";
        ControlScript back(f.sim, TextSender("", wire));
        f.ui.Answer(MessageAnswer::Ok);
        ReceiveStoreResult result;
        (void)f.Run([&] {
            result = ReceiveAndStore(f.session, f.ui, f.suite, comms, name);
            return Status::Success();
        }, [&] { back.Start(); });
        EXPECT_TRUE(result.Stored) << name;
        EXPECT_FALSE(f.session.TimedOut) << name;
        EXPECT_TRUE(ReadFileBytes(f.suite.JobDirectory + name + ".prg") == stored) << name;
        EXPECT_EQ(f.ui.Texts().back(), "\"" + name + "\" Received !");

        // The background receive, listening on the same port: the program without a header
        // gets a name of its own.
        TermiosSerialLine rcvComms;
        BackgroundReceive background(f.suite, rcvComms);
        background.OpenBackgroundReceive();
        ASSERT_TRUE(rcvComms.IsOpen()) << name;
        f.sim.Send(wire);
        const std::string file = f.suite.JobDirectory + "New Program 1.prg";
        const auto deadline = std::chrono::steady_clock::now() + 10s;
        while (!FileExists(file) && std::chrono::steady_clock::now() < deadline) background.Service(10);
        // What followed the program (its last line end, the sender's "%") is taken too.
        for (int i = 0; i < 20; ++i) background.Service(10);
        EXPECT_TRUE(ReadFileBytes(file) == stored) << name;
        EXPECT_FALSE(FileExists(f.suite.JobDirectory + "New Program 2.prg")) << name;
        EXPECT_TRUE(background.PendingMessages.empty()) << name;
        EXPECT_EQ(ReadFileBytes(f.dir / "Receive.lst").value_or(""), "New Program 1 in JOB1\r\n") << name;
        background.CloseBackgroundReceive();
    }
}

}  // namespace
}  // namespace tarnivex
