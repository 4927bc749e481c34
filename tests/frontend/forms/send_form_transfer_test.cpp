// The send dialog while its list is sent: an abort, a line that does not drain, a close refused, a
// Westinghouse machine, an executive, and the background receive's port beside it.
#include <gtest/gtest.h>

#include "send_form_fixture.h"

namespace tarnivex {
namespace {

using test::ControlScript;
using test::SimControl;
using test::WestinghouseSendScript;
using namespace std::chrono_literals;
using test::Framed;
using test::SendFormTest;
using test::TerminalCms;
using test::WestinghouseCms;

TEST_F(SendFormTest, AbortingTheSecondOfThreeSendsTheFirstAndTheThird) {
    // The second is longer than what the line holds on its way, so that it is still being sent
    // when the control, part-way into it, holds the line with CTS; Abort is pressed during the
    // hold and the hold ends once it has been.
    const std::size_t length = 2 * SimControl::PseudoTerminalCapacity(64) + 20000;
    std::string big;
    for (int i = 0; big.size() < length; ++i) big += "N" + std::to_string(i) + " X1 Y2\r\n";
    Put("Tarnivex", "P2", big);
    Load();
    SendForm* form = Open();
    ASSERT_NE(form, nullptr);
    Pick(form, "Tarnivex", "P1");
    Pick(form, "Tarnivex", "P2");
    Pick(form, "Other", "P3");
    std::atomic<bool> pressed{false};
    std::atomic<bool> held{false};
    const std::string first = Framed("Tarnivex", "P1", "N1\r\n");
    control.OnHold([&](bool on) { held = held || on; });
    control.HoldWithCts(first.size() + 200, 0, [&] { return pressed.load(); });
    ui.Answer(MessageAnswer::Ok);
    Send(form, [&] {
        if (!pressed && held && form->Session().SendState == 2 && form->Session().Display.SendLabel == "P2") {
            pressed = true;
            form->SendAbrt->click();
        }
    });
    ASSERT_TRUE(pressed);
    EXPECT_TRUE(control.WaitForHoldDone(test::kEventWaitMs));
    EXPECT_EQ(form->Outcomes(), (std::vector<SendOutcome>{SendOutcome::Sent, SendOutcome::Aborted, SendOutcome::Sent}));
    // The abort is told, with how far the second got, before the third goes.
    ASSERT_EQ(ui.messages.size(), 1u);
    EXPECT_EQ(ui.messages[0].text.rfind("Program P2 Was Not Sent Whole !\n\nThe Send Was Aborted. ", 0), 0u) << ui.messages[0].text;
    const std::string third = Framed("Other", "P3", "N30\r\n");
    // The second's length is what the abort left of it: the third's end is what is waited for.
    const auto endsWithTheThird = [&](const std::string& got) {
        return got.size() >= third.size() && got.compare(got.size() - third.size(), third.size(), third) == 0;
    };
    EXPECT_TRUE(control.WaitForReceived(endsWithTheThird, test::kEventWaitMs));
    const std::string wire = control.Received();
    EXPECT_EQ(wire.substr(0, first.size()), first);
    ASSERT_GE(wire.size(), first.size() + third.size());
    EXPECT_EQ(wire.substr(wire.size() - third.size()), third);
    // The second stopped part-way, without its end of program.
    const std::string second = wire.substr(first.size(), wire.size() - first.size() - third.size());
    EXPECT_EQ(second.rfind("\x17PUNCH1\r\n\x18Tarnivex\r\n\x19P2\r\nN0 X1 Y2\r\n", 0), 0u);
    EXPECT_LT(second.size(), big.size());
    EXPECT_EQ(second.find('%'), std::string::npos);
    EXPECT_EQ(window->SendDialog(), nullptr);
    EXPECT_FALSE(timedOut);
}

TEST_F(SendFormTest, ALineThatDoesNotDrainIsFailedNotSent) {
    Load();
    SendForm* form = Open();
    ASSERT_NE(form, nullptr);
    form->Session().DrainTimeOut = 300ms;
    Pick(form, "Tarnivex", "P1");
    Pick(form, "Other", "P3");
    control.SetCts(false);  // the control holds the line and never lets go
    ui.Answer(MessageAnswer::Ok);
    ui.Answer(MessageAnswer::Ok);
    Send(form);
    EXPECT_EQ(form->Outcomes(), (std::vector<SendOutcome>{SendOutcome::Failed, SendOutcome::Failed}));
    ASSERT_EQ(ui.messages.size(), 2u);
    EXPECT_EQ(ui.messages[0].text.rfind("Program P1 Was Not Sent Whole !\n\nCOM3 still held ", 0), 0u)
        << ui.messages[0].text;
    EXPECT_EQ(ui.messages[1].text.rfind("Program P3 Was Not Sent Whole !", 0), 0u) << ui.messages[1].text;
    EXPECT_EQ(window->SendDialog(), nullptr);
    EXPECT_FALSE(window->Receiver->Port.Taken());
}

TEST_F(SendFormTest, ACloseRequestIsRefusedWhileTheListIsBeingSent) {
    Load();
    SendForm* form = Open();
    ASSERT_NE(form, nullptr);
    Pick(form, "Tarnivex", "P1");
    Pick(form, "Tarnivex", "P2");
    bool refusedOpen = false;
    bool refusedBetween = false;
    Send(form, [&] {
        if (!form->Sending()) return;
        const bool open = window->Receiver->Port.Taken();
        // Between the two files (the second about to start) the port is closed.
        const bool between = !open && form->Session().Display.SendLabel.rfind("P2\n", 0) == 0;
        if ((open && !refusedOpen) || (between && !refusedBetween)) {
            form->close();
            form->reject();
            (open ? refusedOpen : refusedBetween) = !form->Unloaded() && window->SendDialog() == form;
        }
    });
    EXPECT_TRUE(refusedOpen);
    EXPECT_TRUE(refusedBetween);
    EXPECT_EQ(form->Outcomes(), (std::vector<SendOutcome>{SendOutcome::Sent, SendOutcome::Sent}));
    const std::string both = Framed("Tarnivex", "P1", "N1\r\n") + Framed("Tarnivex", "P2", "N2 X10\r\nN3\r\n");
    EXPECT_EQ(Wire(both), both);
    EXPECT_EQ(window->SendDialog(), nullptr);
}

TEST_F(SendFormTest, AWestinghouseMachineSendsWithItsOwnProtocol) {
    test::SuiteTree::WriteLines(tree.DataFile("PUNCH1.cms"), WestinghouseCms());
    Load();
    ASSERT_TRUE(suite.WestinghouseControl);
    SendForm* form = Open();
    ASSERT_NE(form, nullptr);
    EXPECT_EQ(window->Comms.CommsMode, CommsDialog::SendWestinghousePrograms);
    EXPECT_EQ(form->windowTitle().toStdString(), "Communications - Send Program");
    EXPECT_TRUE(form->ProgramFrame->isVisibleTo(form));
    Pick(form, "Tarnivex", "P2");
    WestinghouseSendScript w(false, test::ProgramStream("N2 X10\r\nN3\r\n"));
    w.Dc4().Cr();
    while (w.Left() > 0) w.Request();
    w.Esc();
    ControlScript script(control, w.Steps());
    bool started = false;
    Send(form, [&] {
        if (!started && window->Receiver->Port.Taken()) {
            started = true;
            script.Start();
        }
    });
    EXPECT_EQ(form->Outcomes(), std::vector<SendOutcome>{SendOutcome::Sent});
    EXPECT_TRUE(script.WaitFinished(test::kEventWaitMs)) << script.Mismatch();
    EXPECT_EQ(control.Received(), script.Expected());
    EXPECT_FALSE(timedOut);
}

TEST_F(SendFormTest, AnExecutiveIsChosenAndSent) {
    test::SuiteTree::WriteLines(tree.DataFile("PUNCH1.cms"), WestinghouseCms());
    std::string executive(256, 'H');
    executive += "EXEC\aBODY";
    Put("Tarnivex", "EXEC1", executive);
    Load();
    SendForm* form = Open("ExecItem(1)");
    ASSERT_NE(form, nullptr);
    EXPECT_EQ(window->Comms.CommsMode, CommsDialog::SendExecutive);
    EXPECT_TRUE(form->ExecutiveMode());
    EXPECT_EQ(form->windowTitle().toStdString(), "Communications - Send Executive");
    EXPECT_TRUE(form->ExecutiveFrame->isVisibleTo(form));
    EXPECT_FALSE(form->ProgramFrame->isVisibleTo(form));
    EXPECT_EQ(form->ListLabel->text().toStdString(), "Executive");
    EXPECT_EQ(form->ExecDirLabel->text().toStdString(), "Directory");
    EXPECT_EQ(test::Items(form->ExecutiveList), (std::vector<std::string>{"EXEC1", "P1", "P2"}));
    EXPECT_EQ(form->ExecutiveList->currentItem()->text().toStdString(), "EXEC1");
    EXPECT_TRUE(form->ExecutiveOk->isDefault());
    // Another directory lists its programs; nothing chosen is refused.
    test::Choose(form->ExecDirList, "Other");
    EXPECT_EQ(test::Items(form->ExecutiveList), std::vector<std::string>{"P3"});
    form->ExecutiveList->clearSelection();
    ui.Answer(MessageAnswer::Ok);
    form->ExecutiveOk->click();
    EXPECT_EQ(ui.Texts(), std::vector<std::string>{"No Executive Selected !"});
    EXPECT_TRUE(ui.messages[0].beep);
    EXPECT_EQ(window->SendDialog(), form);
    test::Choose(form->ExecDirList, "Tarnivex");
    test::Choose(form->ExecutiveList, "EXEC1");

    WestinghouseSendScript w(true, "EXEC\a\aBODY");
    w.Request().Sub().Cr().Esc();
    ControlScript script(control, w.Steps());
    bool started = false;
    form->move(form->screen()->availableGeometry().topLeft());
    const QRect before = form->geometry();
    const TwipScale& px = form->Scale();
    bool moved = false;
    Send(form, [&] {
        moved = moved || form->geometry() == QRect(before.x(), before.y() + px.Px(1442), px.Px(4800), px.Px(2250));
        if (!started && window->Receiver->Port.Taken()) {
            started = true;
            script.Start();
        }
    }, form->ExecutiveOk);
    EXPECT_TRUE(moved);
    EXPECT_EQ(form->Outcomes(), std::vector<SendOutcome>{SendOutcome::Sent});
    EXPECT_TRUE(script.WaitFinished(test::kEventWaitMs)) << script.Mismatch();
    EXPECT_EQ(control.Received(), script.Expected());
    EXPECT_EQ(window->SendDialog(), nullptr);
    EXPECT_EQ(window->Comms.CommsMode, CommsDialog::None);
    EXPECT_FALSE(timedOut);
}

TEST_F(SendFormTest, TheBackgroundPortIsLentForTheSendOnlyWhenItIsTheSameDevice) {
    struct Case {
        const char* what;
        int backgroundPort;
        bool openDuringTheSend;
    };
    const Case cases[] = {{"the same port", 3, false}, {"another port", 5, true}};
    for (const Case& c : cases) {
        Background(c.backgroundPort);
        Load();
        ASSERT_TRUE(BackgroundOpen()) << c.what;
        SendForm* form = Open();
        ASSERT_NE(form, nullptr);
        // The dialog open takes nothing: the control is heard until a send begins.
        EXPECT_TRUE(BackgroundOpen()) << c.what;
        Pick(form, "Tarnivex", "P1");
        const std::size_t before = control.Received().size();
        bool openDuring = !c.openDuringTheSend;
        std::string status;
        Send(form, [&] {
            if (window->Receiver->Port.Taken()) {
                openDuring = BackgroundOpen();
                status = window->StatusBar->Texts().Centre;
            }
        });
        EXPECT_EQ(openDuring, c.openDuringTheSend) << c.what;
        EXPECT_EQ(status, c.openDuringTheSend ? "Listening On COM5" : "COM3 In Use") << c.what;
        const std::string p1 = Framed("Tarnivex", "P1", "N1\r\n");
        EXPECT_EQ(Wire(p1, before), p1) << c.what;
        // Given back when the send has closed the port.
        EXPECT_TRUE(BackgroundOpen()) << c.what;
        EXPECT_EQ(window->StatusBar->Texts().Centre, "Listening On COM" + std::to_string(c.backgroundPort)) << c.what;
        window.reset();
        control.WaitForQuiet(50);
    }
}

TEST_F(SendFormTest, ReceiveWhileTheSendDialogIsOpenBringsItForward) {
    Load();
    SendForm* form = Open();
    ASSERT_NE(form, nullptr);
    window->MenuAction("CommsItem(2)")->trigger();
    window->MenuAction("CommsItem(1)")->trigger();
    QCoreApplication::processEvents();
    EXPECT_EQ(window->ReceiveDialog(), nullptr);
    EXPECT_EQ(window->SendDialog(), form);
    EXPECT_EQ(window->Comms.CommsMode, CommsDialog::SendPrograms);
    form->ProgramCncl->click();
    window->MenuAction("CommsItem(2)")->trigger();
    QCoreApplication::processEvents();
    ASSERT_NE(window->ReceiveDialog(), nullptr);
    EXPECT_EQ(window->Comms.CommsMode, CommsDialog::ReceiveProgram);
    window->ReceiveDialog()->ReceiveCncl->click();
}

TEST_F(SendFormTest, AProgramSentWhileTheSendDialogIsOpenIsStoredByTheBackgroundReceive) {
    Background(3);
    Load();
    SendForm* form = Open();
    ASSERT_NE(form, nullptr);
    // The dialog is open, nothing is being sent: the control sends a program unasked.
    control.Send("N8\r\n%");
    const std::string stored = tree.JobRoot() + "PUNCH1/Tarnivex/New Program 1.prg";
    EventsUntil([&] { return FileExists(stored); });
    EXPECT_EQ(ReadFileBytes(stored).value_or("<missing>"), "N8\r\n%\r\n");
    form->ProgramCncl->click();
}

// The background receive listens on the machine's port; the send of P2 waits for the control's
// go-ahead when the control sends a header program of its own, in pieces. That program is
// filed under its header's name and starts nothing; the control's go-ahead then starts the send,
// which arrives whole. Every byte the control sent is in the stored program.
TEST_F(SendFormTest, AProgramTheControlSendsWhileASendWaitsForItsStartIsStoredAndStartsNothing) {
    struct Case {
        const char* start;
        const char* character;
    };
    const Case cases[] = {{"Start : AUTO", "Start Character : 17"}, {"Start : ANY", "Start Character :"}};
    const std::string body = "%\r\nN1 X1.000\r\nN2 X2.000\r\n%\r\n";
    for (const Case& c : cases) {
        SCOPED_TRACE(c.start);
        Background(3);
        auto lines = TerminalCms(3);
        lines[7] = c.start;
        lines[8] = c.character;
        test::SuiteTree::WriteLines(tree.DataFile("PUNCH1.cms"), lines);
        Load();
        const std::string stored = tree.JobRoot() + "PUNCH1/Tarnivex/DURSEND.prg";
        RemoveFile(stored);
        SendForm* form = Open();
        ASSERT_NE(form, nullptr);
        Pick(form, "Tarnivex", "P2");
        const std::string durSend = "\x17PUNCH1\r\n\x18Tarnivex\r\n\x19" "DURSEND\r\n" + body;
        std::size_t sent = 0;
        bool started = false;
        std::size_t wireBeforeStart = 0;
        const std::size_t wireAtOpen = control.ReceivedCount();
        Send(form, [&] {
            if (!window->Receiver->Port.Taken() || started) return;
            if (sent < durSend.size()) {
                control.Send(durSend.substr(sent, 7));
                sent += 7;
                return;
            }
            if (!FileExists(stored)) return;
            // Stored, and nothing has gone out: the go-ahead.
            started = true;
            wireBeforeStart = control.ReceivedCount() - wireAtOpen;
            control.Send("\x11");
        });
        EXPECT_TRUE(started);
        EXPECT_FALSE(timedOut);
        EXPECT_EQ(wireBeforeStart, 0u);
        EXPECT_EQ(ReadFileBytes(stored).value_or("<missing>"), body);
        // Every byte of the program is in the stored one (the go-ahead after it is the send's).
        EXPECT_TRUE(test::EveryByteInOnePlace(durSend, {stored}));
        const std::string p2 = Framed("Tarnivex", "P2", "N2 X10\r\nN3\r\n");
        EXPECT_EQ(Wire(p2, wireAtOpen), p2);
        for (const std::string& folder : {tree.JobRoot() + "PUNCH1/Tarnivex/", tree.ProgramDirectory()})
            for (const DirEntry& entry : ListDirectory(folder))
                EXPECT_EQ(entry.name.find(".rcv"), std::string::npos) << entry.name;
        EventsUntil([&] { return window->ReceiveList->count() >= 1; });
        EXPECT_EQ(window->ReceiveList->count(), 1);
        if (window->SendDialog()) window->SendDialog()->ProgramCncl->click();
        window.reset();
        RemoveFile(tree.ProgramDirectory() + "Receive.lst");
    }
}

}  // namespace
}  // namespace tarnivex
