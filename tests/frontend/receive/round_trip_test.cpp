// Every golden NC program of the suite (the job road's and the post processor's hand-checked
// ones) sent to a control, the control sending back what it got, as the send put it on the wire,
// and the program received sent once more: through the receive dialog and through the
// background receive, with and without the suite's program header, the second send puts the
// same bytes on the wire as the first, and the program stored is the program sent.
//
// A program that is a whole tape (its end-of-program mark "%" only on its first and last lines)
// goes with the sample installation's settings, whose end of program is that mark. Any other
// program (no closing mark, a mark inside it, a closing SUB) goes with the same settings less
// the end of program, so that the time-out ends the receive, as it does for such a control.
#include <chrono>
#include <map>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "frontend/receive/background_receive.h"
#include "frontend/receive/receive_dialog.h"
#include "frontend/send_program.h"
#include "platform/files.h"
#include "receive_fixture.h"

namespace tarnivex {
namespace {

using test::ControlScript;
using test::TextSender;
using namespace std::chrono_literals;

const std::string kSource = std::string(TARNIVEX_SOURCE_DIR) + "/tests/";

std::vector<std::string> GoldenPrograms() {
    std::vector<std::string> paths;
    auto add = [&paths](const std::string& folder) {
        for (const DirEntry& entry : ListDirectory(folder)) {
            const std::string path = folder + entry.name;
            if (entry.isDirectory) continue;
            // An empty file is no program: the send refuses it.
            if (entry.name.size() > 4 && entry.name.compare(entry.name.size() - 4, 4, ".prg") == 0 && FileSize(path) > 0)
                paths.push_back(path);
        }
    };
    add(kSource + "e2e/golden/");
    for (const DirEntry& golden : ListDirectory(kSource + "program/post/golden/"))
        if (golden.isDirectory) add(kSource + "program/post/golden/" + golden.name + "/");
    return paths;
}

// The program's lines holding "%" are "%" alone, and they are its first line or its last.
bool WholeTape(const std::string& program) {
    const std::vector<std::string> lines = SplitTextLines(program);
    if (lines.empty() || lines.back() != "%") return false;
    for (std::size_t i = 0; i < lines.size(); ++i)
        if (lines[i].find('%') != std::string::npos && (lines[i] != "%" || (i != 0 && i + 1 != lines.size())))
            return false;
    return program.size() >= 3 && program.compare(program.size() - 3, 3, "%\r\n") == 0;
}

// Machine PUNCH1 with the sample's communications settings (less the end of program unless the
// program is a whole tape), its port COM1 the control; the same settings serve the background
// receive as "Tarnivex.cms".
struct RoundTrip : test::ReceiveFixture {
    RoundTrip(bool endMark, bool header) {
        auto lines = SplitTextLines(
            ReadFileBytes(std::string(TARNIVEX_SOURCE_DIR) + "/data/sample/data/Data/PUNCH1.cms").value_or(""));
        EXPECT_EQ(lines.size(), 20u);
        lines.resize(20);
        if (!endMark) lines[11] = "End Of Program :";
        dir.Write("Data/PUNCH1.cms", JoinTextLines(lines));
        dir.Write("Tarnivex.cms", JoinTextLines(lines));
        suite.Devices.SetPort(1, sim.DevicePath());
        suite.JobRoot = dir.Path() + "jobs/";
        suite.MachineStem = "PUNCH1";
        suite.MachineDescription = "Punch One";
        suite.JobDirectoryName = "JOB1";
        suite.JobDirectory = suite.JobRoot + "PUNCH1/JOB1/";
        suite.TerminalHeader = header;
        MakeDirectories(suite.JobDirectory);
        LoadReceiveSettings(session, suite);
    }

    // Sends the program file with these settings (started by the control's XON: with no start
    // character set, a control code that is no part of a program); the control's copy of what
    // went on the wire.
    std::string Send(const std::string& name, const std::string& path) {
        TermiosSerialLine sendLine;
        sendLine.SetModemSource([this] { return sim.Lines(); }, sim.LinesChangedDescriptor());
        test::ManualClock sendClock;
        PortOwner sendPort(sendLine);
        SendSession send(sendPort, sendClock);
        send.Settings = ReadCommsSettings(dir / "Data/PUNCH1.cms");
        send.DialogGroup = "PUNCH1";
        SendJob job;
        job.Directory = "JOB1";
        job.Name = name;
        job.Path = path;
        job.Size = static_cast<std::int32_t>(FileSize(path));
        const std::size_t before = sim.ReceivedCount();
        bool asked = false;
        std::size_t closes = 0;
        ui.onEvents = [&] {
            if (!asked && send.SendState == 1 && sendPort.Taken()) {
                asked = true;
                // The send's port is open: its close is the next the control sees.
                closes = sim.Closes();
                sim.Send("\x11");
            }
        };
        EXPECT_EQ(SendProgram(send, ui, suite, job), SendOutcome::Sent) << name;
        ui.onEvents = nullptr;
        // Everything the send let out is in once the control has seen the port close.
        return sim.ReceivedAfterClose(closes).substr(before);
    }

    // The receive dialog's procedure takes the wire into an existing program of that name
    // (overwritten); without an end mark the time-out ends it once everything is in.
    std::string ThroughTheDialog(const std::string& name, const std::string& wire) {
        const std::string target = suite.JobDirectory + name + ".prg";
        EXPECT_TRUE(ReplaceFile(target, "old"));
        CommsDialogState comms;
        comms.CommsMode = CommsDialog::ReceiveProgram;
        comms.DialogGroup = "PUNCH1";
        comms.DialogDirectory = "JOB1";
        ControlScript back(sim, TextSender("", wire));
        ui.Answer(MessageAnswer::Ok);
        ReceiveStoreResult result;
        // The line is read whole before the test's clock passes the time-out: NULs the port
        // drops aside, everything the control sent has come.
        std::size_t nuls = 0;
        for (const char c : wire) nuls += c == '\0';
        bool passed = false;
        (void)Run([&] {
            result = ReceiveAndStore(session, ui, suite, comms, name);
            return Status::Success();
        }, [&] { back.Start(); }, [&] {
            if (passed || !back.Finished() || !port.Taken() || port.Engine()->BytesRead() < wire.size() - nuls) return;
            passed = true;
            clock.Skip(6s);
        }, 120000);
        EXPECT_TRUE(result.Stored) << name << ": " << (ui.messages.empty() ? "" : ui.messages.back().text);
        EXPECT_EQ(ui.Texts().back(), "\"" + name + "\" Received !") << name;
        return ReadFileBytes(target).value_or("<missing>");
    }

    // The background receive listening on the same port takes the wire; without an end mark
    // the time-out ends the program. Where it stored the program.
    std::string ThroughTheBackground(const std::string& wire, const std::string& file) {
        test::ManualClock backgroundClock;
        TermiosSerialLine rcvComms;
        BackgroundReceive background(suite, rcvComms, backgroundClock);
        background.OpenBackgroundReceive();
        EXPECT_TRUE(background.Engine().IsOpen());
        const auto taken = [&] { return static_cast<std::size_t>(background.BytesRead()); };
        sim.Send(wire);
        // NULs of the leader are dropped by the port: everything else is taken.
        std::size_t nuls = 0;
        for (const char c : wire) nuls += c == '\0';
        // (Bounded only so that a line that never brings it all fails instead of hanging.)
        const auto guard = std::chrono::steady_clock::now() + 120s;
        while (taken() < wire.size() - nuls && std::chrono::steady_clock::now() < guard) background.Service(10);
        EXPECT_EQ(taken(), wire.size() - nuls);
        // Then the line is quiet past the time-out: a program without end mark is complete, and
        // what followed a program's own mark (its line end, the sender's mark) was leader.
        backgroundClock.Skip(6s);
        background.Service(0);
        background.WaitUntilFiled();
        EXPECT_TRUE(background.PendingMessages.empty())
            << (background.PendingMessages.empty() ? "" : background.PendingMessages[0]);
        EXPECT_EQ(ListDirectory(suite.JobDirectory).size(), 1u);
        background.CloseBackgroundReceive();
        return ReadFileBytes(file).value_or("<missing>");
    }
};

TEST(RoundTripTest, EveryGoldenProgramIsStoredAsSentAndGoesOutAgainAsItCameIn) {
    const std::vector<std::string> paths = GoldenPrograms();
    ASSERT_GE(paths.size(), 40u);
    int wholeTapes = 0;
    for (std::size_t n = 0; n < paths.size(); ++n) {
        const std::string program = ReadFileBytes(paths[n]).value_or("");
        const bool endMark = WholeTape(program);
        wholeTapes += endMark;
        for (const bool header : {false, true}) {
            const std::string name = "GOLDEN" + std::to_string(n + 1);
            SCOPED_TRACE(paths[n] + (header ? " with a header" : ""));
            RoundTrip f(endMark, header);
            const std::string wire = f.Send(name, paths[n]);
            ASSERT_GT(wire.size(), program.size());

            const std::string dialog = f.ThroughTheDialog(name, wire);
            EXPECT_TRUE(dialog == program) << "stored " << dialog.size() << " bytes of " << program.size();
            EXPECT_TRUE(f.Send(name, f.suite.JobDirectory + name + ".prg") == wire);
            RemoveFile(f.suite.JobDirectory + name + ".prg");

            const std::string file = f.suite.JobDirectory + (header ? name : std::string("New Program 1")) + ".prg";
            const std::string background = f.ThroughTheBackground(wire, file);
            EXPECT_TRUE(background == program) << "stored " << background.size() << " bytes of " << program.size();
            EXPECT_TRUE(f.Send(name, file) == wire);
        }
    }
    // Both kinds of program were covered.
    EXPECT_GE(wholeTapes, 20);
    EXPECT_GE(static_cast<int>(paths.size()) - wholeTapes, 15);
}

}  // namespace
}  // namespace tarnivex
