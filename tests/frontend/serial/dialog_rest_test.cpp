// A receive dialog's transfer that timed out on the background's port, then File > Select
// Machine: what the control goes on sending is that transfer's rest, kept beside the part the
// dialog kept under the name the user typed, never filed as a program of its own, and the
// change, which leaves the port open, never splits it. The front end's own code on the
// simulated line and the test's clock.
#include <filesystem>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "fixtures/scripted_ui.h"
#include "fixtures/sim_front_end.h"
#include "frontend/receive/receive_session.h"
#include "frontend/receive/receive_text.h"
#include "platform/files.h"
#include "quiet_dialog.h"

namespace tarnivex {
namespace {

using test::QuietView;

const std::vector<std::string>& kCms = test::kDialogCms;

struct RestCase {
    const char* what;
    std::int64_t selectAt;  // File > Select Machine (ms)
    std::vector<std::pair<std::int64_t, std::string>> rest;  // what the control sends after the cut
    std::vector<std::pair<std::string, std::string>> kept;   // rests expected beside "PART7.rcv"
};

TEST(DialogRestTest, ATimedOutDialogsRestAfterSelectMachineIsKeptBesideIt) {
    const std::string head = "%\r\nN10 X1\r\nN20 X2\r\n";
    const std::vector<RestCase> cases = {
        {"nothing of the rest before the change", 1200, {{1500, "N30 X3\r\nN40 M30\r\n%\r\n"}},
         {{"PART7 Rest.rcv", "N30 X3\r\nN40 M30\r\n%\r\n"}}},
        {"part of the rest before the change", 1400, {{1200, "N30 X3\r\n"}, {1600, "N40 M30\r\n%\r\n"}},
         {{"PART7 Rest.rcv", "N30 X3\r\nN40 M30\r\n%\r\n"}}},
    };
    for (const RestCase& c : cases) {
        SCOPED_TRACE(c.what);
        test::SimFrontEnd fe(kCms);
        fe.line.SendAt(100, head);
        for (const auto& [at, bytes] : c.rest) fe.line.SendAt(at, bytes);
        fe.Start();
        const std::string job = fe.tree.JobRoot() + "PUNCH1/Tarnivex/";

        QuietView view;
        ReceiveSession session(fe.Owner(), view, fe.clock);
        LoadReceiveSettings(session, fe.suite);
        session.KeepDirectory = job;
        CommsSettings settings;
        settings.Port = 1;
        settings.LineSettings = "9600,E,7,2";
        settings.Handshake = kNoHandshake;
        settings.EndOfBlock = "\r\n";
        settings.EndOfProgram = "%";
        settings.DropOnReceive = "\x7f";
        settings.TimeOutMs = 1000;
        session.Settings = settings;
        test::ScriptedUi ui;
        ui.AllowUnexpected();
        TextReceive receive(session, ui);
        EXPECT_FALSE(receive.ReceiveProgram("PART7", "").Ok) << "the time-out cut the dialog's program";
        ASSERT_LT(fe.clock.Now(), fe.clock.At(c.selectAt)) << "the dialog ended before the change";
        while (fe.clock.Now() < fe.clock.At(c.selectAt)) fe.Turn(20);
        fe.SelectMachine(2);
        while (fe.clock.Now() < fe.clock.At(8000)) fe.Turn(20);
        fe.Exit();

        EXPECT_EQ(ReadFileBytes(job + "PART7.rcv").value_or("<none>"), head);
        for (const auto& [name, bytes] : c.kept) EXPECT_EQ(ReadFileBytes(job + name).value_or("<none>"), bytes) << name;
        EXPECT_FALSE(FileExists(job + "PART7 Rest 2.rcv"));
        std::error_code ec;
        for (auto it = std::filesystem::recursive_directory_iterator(fe.tree.JobRoot(), ec);
             it != std::filesystem::recursive_directory_iterator(); it.increment(ec)) {
            const std::string name = it->path().filename().string();
            EXPECT_EQ(name.find("New Program"), std::string::npos) << "filed as a program: " << it->path().string();
        }
    }
}

}  // namespace
}  // namespace tarnivex
