// A receive dialog opened while the background receive's line is lost and not yet back: the
// front end's own code on the simulated line. What the control goes on sending of the program
// the loss cut is that program's rest, kept beside it, never the dialog's program; the dialog
// gets the next whole one.
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "fixtures/sim_front_end.h"
#include "fixtures/span_names.h"
#include "frontend/receive/receive_session.h"
#include "frontend/receive/receive_text.h"
#include "frontend/serial/transfer_header.h"
#include "fixtures/scripted_ui.h"
#include "quiet_dialog.h"

namespace tarnivex {
namespace {

using test::QuietView;

TEST(LostLineDialogTest, TheRestOfTheProgramTheLossCutIsNoProgramOfTheDialogs) {
    test::SimFrontEnd fe(test::kDialogCms);
    const std::string head = HeaderLines("PUNCH1", "Tarnivex", "P1", "\r\n") + "N10 X1\r\nN20 X";
    const std::string rest = "5.0\r\nN30 M30\r\n%\r\n";
    const std::string next = "%\r\nN10 Y7\r\n%";
    fe.line.SendAt(10, head);
    fe.line.LoseAt(300, "The device hung up.");
    // The dialog opens at 800 ms, before the background tries the port again (3 s).
    fe.line.SendAt(1000, rest);
    fe.line.SendAt(1500, next + "\r\n");
    fe.Start();
    while (fe.clock.Now() < fe.clock.At(800)) fe.Turn(20);
    ASSERT_FALSE(fe.Engine().IsOpen()) << "the loss is known before the dialog opens";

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
    test::ScriptedUi ui;
    ui.AllowUnexpected();
    TextReceive receive(session, ui);
    const Status received = receive.ReceiveProgram("PART7", "");
    EXPECT_TRUE(received.Ok) << received.Text();
    EXPECT_EQ(ReadFileBytes(session.CommsTempPath).value_or("<none>"), next)
        << "the dialog's program is the next whole one, not the rest of the one the loss cut";
    while (fe.clock.Now() < fe.clock.At(6000)) fe.Turn(20);
    fe.Exit();
    const std::string job = fe.tree.JobRoot() + "PUNCH1/Tarnivex/";
    EXPECT_EQ(ReadFileBytes(job + "P1.rcv").value_or("<none>"), head);
    EXPECT_EQ(ReadFileBytes(job + "P1 Rest.rcv").value_or("<none>"), rest);
}

}  // namespace
}  // namespace tarnivex
