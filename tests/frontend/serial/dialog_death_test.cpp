// A receive dialog whose program came whole into its work file, killed with the front end before
// or while it stores it: the next start stores it under the name the user typed, in the folder
// the dialog chose, once; never kept aside as a cut transfer nor filed as a new program. The
// front end's own code on the simulated line, killed at each rename of the store.
#include <filesystem>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "fixtures/scripted_ui.h"
#include "fixtures/sim_front_end.h"
#include "frontend/receive/receive_dialog.h"
#include "frontend/receive/receive_session.h"
#include "platform/atomic_file.h"
#include "platform/files.h"
#include "quiet_dialog.h"

namespace tarnivex {
namespace {

using test::QuietView;

const std::vector<std::string>& kCms = test::kDialogCms;

// The seam: the front end dies at the n-th commit point once the program is in the work file.
test::SimFrontEnd* gFrontEnd = nullptr;
std::string gWorkFile;
int gKillAt = 0;
int gSeen = 0;
bool gDied = false;

void KillAtCommit(CommitPoint, const std::string&) {
    if (gDied || gWorkFile.empty() || !FileExists(gWorkFile)) return;
    if (++gSeen != gKillAt) return;
    gDied = true;
    gFrontEnd->DieNow();
}

TEST(DialogDeathTest, AProgramWholeInTheWorkFileIsStoredUnderTheNameTyped) {
    const std::string program = "%\r\nN10 X1\r\nN20 X2\r\nN30 M30\r\n%";
    bool completed = false;
    int deaths = 0;
    for (int killAt = 1; !completed && killAt < 40; ++killAt) {
        SCOPED_TRACE("killed at the commit point " + std::to_string(killAt) + " of the store");
        test::SimFrontEnd fe(kCms);
        const std::string job = fe.tree.JobRoot() + "PUNCH1/Tarnivex/";
        // What the program was before: the user let the dialog replace it.
        ASSERT_TRUE(ReplaceFile(job + "PART7.prg", "%\r\nN10 Y9\r\n%\r\n").Ok);
        fe.line.SendAt(100, program + "\r\n");
        fe.Start();
        gFrontEnd = &fe;
        gWorkFile.clear();
        gKillAt = killAt;
        gSeen = 0;
        gDied = false;
        SetCommitObserver(KillAtCommit);
        const bool returned = fe.RunMortal([&] {
            QuietView view;
            ReceiveSession session(fe.Owner(), view, fe.clock);
            LoadReceiveSettings(session, fe.suite);
            gWorkFile = session.CommsTempPath;
            CommsSettings settings;
            settings.Port = 1;
            settings.LineSettings = "9600,E,7,2";
            settings.Handshake = kNoHandshake;
            settings.EndOfBlock = "\r\n";
            settings.EndOfProgram = "%";
            settings.DropOnReceive = "\x7f";
            settings.TimeOutMs = 1000;
            session.Settings = settings;
            CommsDialogState comms;
            comms.CommsMode = CommsDialog::ReceiveProgram;
            comms.DialogGroup = fe.suite.MachineStem;
            comms.DialogDirectory = fe.suite.JobDirectoryName;
            test::ScriptedUi ui;
            ui.AllowUnexpected();
            const ReceiveStoreResult stored = ReceiveAndStore(session, ui, fe.suite, comms, "PART7");
            EXPECT_TRUE(stored.Stored) << stored.Message;
        });
        SetCommitObserver(nullptr);
        if (returned) {
            // Past the last commit point: the dialog stored it itself.
            completed = true;
            fe.Exit();
        } else {
            ++deaths;
            fe.Kill();
            fe.Start();
            fe.Exit();
        }
        std::string told;
        for (const std::string& m : fe.messages) told += m + "\n---\n";
        EXPECT_EQ(ReadFileBytes(job + "PART7.prg").value_or("<none>"), program + "\r\n") << told;
        int telling = 0;
        for (const std::string& m : fe.messages) telling += m.find("PART7") != std::string::npos ? 1 : 0;
        EXPECT_LE(telling, 1) << "told once at most:\n" << told;
        if (killAt == 1) {
            EXPECT_NE(told.find("\"PART7\""), std::string::npos) << "a program stored at the start is told:\n" << told;
        }
        std::error_code ec;
        for (const char* root : {"jobs", "program"})
            for (auto it = std::filesystem::recursive_directory_iterator(fe.dir.Path() + "/" + root, ec);
                 it != std::filesystem::recursive_directory_iterator(); it.increment(ec)) {
                const std::string name = it->path().filename().string();
                EXPECT_TRUE(name.find(".rcv") == std::string::npos && name.find("New Program") == std::string::npos &&
                            name.find("Commstmp") == std::string::npos)
                    << "left: " << it->path().string();
            }
    }
    EXPECT_TRUE(completed) << "the store has fewer commit points than tried";
    EXPECT_GE(deaths, 3) << "the store is one step with several renames";
}

// A receive dialog on a machine in Intermotion mode 3 reads the two-line header its send writes
// (codes 1 and 2) as the header: the program is stored without it, nothing kept aside as noise.
TEST(DialogDeathTest, ADialogOnAModeThreeMachineReadsItsSendsHeader) {
    test::SimFrontEnd fe(kCms);
    fe.adjustSuite = [](Suite& suite) { suite.IntermotionMode = kIntermotion3; };
    const std::string job = fe.tree.JobRoot() + "PUNCH1/Tarnivex/";
    fe.line.SendAt(100, "\x01Tarnivex\r\n\x02P4\r\n%\r\nN10 X1\r\nN20 M30\r\n%\r\n");
    fe.Start();
    QuietView view;
    ReceiveSession session(fe.Owner(), view, fe.clock);
    LoadReceiveSettings(session, fe.suite);
    CommsSettings settings;
    settings.Port = 1;
    settings.LineSettings = "9600,E,7,2";
    settings.Handshake = kNoHandshake;
    settings.EndOfBlock = "\r\n";
    settings.EndOfProgram = "%";
    settings.DropOnReceive = "\x7f";
    settings.TimeOutMs = 1000;
    session.Settings = settings;
    CommsDialogState comms;
    comms.CommsMode = CommsDialog::ReceiveProgram;
    comms.DialogGroup = fe.suite.MachineStem;
    comms.DialogDirectory = fe.suite.JobDirectoryName;
    test::ScriptedUi ui;
    ui.AllowUnexpected();
    const ReceiveStoreResult stored = ReceiveAndStore(session, ui, fe.suite, comms, "PART7");
    EXPECT_TRUE(stored.Stored) << stored.Message;
    EXPECT_EQ(stored.Noise, "");
    fe.Exit();
    EXPECT_EQ(ReadFileBytes(job + "PART7.prg").value_or("<none>"), "%\r\nN10 X1\r\nN20 M30\r\n%\r\n");
    for (const DirEntry& e : ListDirectory(job)) EXPECT_EQ(e.name.find(".rcv"), std::string::npos) << "kept aside: " << e.name;
}

}  // namespace
}  // namespace tarnivex
