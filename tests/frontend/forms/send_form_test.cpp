#include "frontend/forms/send_form.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <thread>

#include <unistd.h>

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QScreen>

#include <gtest/gtest.h>

#include "../send/westinghouse_fixture.h"
#include "platform/qt/qt_text.h"
#include "common/last_file.h"
#include "common/suite.h"
#include "dialog_fixture.h"
#include "fixtures/event_wait.h"
#include "fixtures/forms_app.h"
#include "fixtures/scripted_ui.h"
#include "fixtures/sim_control.h"
#include "frontend/received_bytes.h"
#include "fixtures/suite_tree.h"
#include "fixtures/temp_dir.h"
#include "frontend/forms/background_receiver.h"
#include "frontend/forms/front_end.h"
#include "frontend/forms/receive_form.h"
#include "common/forms/search_form.h"
#include "platform/files.h"

namespace tarnivex {
namespace {

using test::ControlScript;
using test::SimControl;
using test::WestinghouseSendScript;
using namespace std::chrono_literals;

// The suite's own terminal: the program header names machine, directory and program; the send
// starts at once; CR LF ends a block and "%" the program.
std::vector<std::string> TerminalCms(int port) {
    return {"Protocol : Tarnivex Terminal", "Port : " + std::to_string(port), "9600", "N", "8", "1",
            "Handshake : RTS/CTS", "Start : FORCE", "Start Character :", "Leader : 2,46",
            "End Of Block : 1,13,1,10", "End : 1,37", "Fourth :", "Never Send :", "Drop :", "Time Out : 0"};
}

std::vector<std::string> WestinghouseCms() {
    return {"Protocol : Producer Westinghouse", "Port : 3", "9600", "E", "7", "2",
            "Character Delay : 0", "Block Pause : 0", "Segment Pause : 0"};
}

// What the control gets for one program of the terminal.
std::string Framed(const std::string& directory, const std::string& name, const std::string& body) {
    return "\x17PUNCH1\r\n\x18" + directory + "\r\n\x19" + name + "\r\n" + body + "%";
}

// Machine 1 (PUNCH1) with its control on COM3 and another device on COM5, where the background
// receive listens unless a test moves it. Programs P1 and P2 in "Tarnivex", P3 in "Other".
class SendFormTest : public ::testing::Test {
protected:
    SendFormTest() : tree(dir) {
        test::FormsApp();
        test::LetWindowEventsFlow(ui);
        tree.Standard();
        test::SuiteTree::WriteLines(tree.ProgramDirectory() + "Devices.cfg",
                                    {"COM3, " + control.DevicePath(), "COM5, " + other.DevicePath(), "******"});
        test::SuiteTree::WriteLines(tree.DataFile("PUNCH1.cms"), TerminalCms(3));
        Background(5);
        suite.StartDirectory = tree.ProgramDirectory();
        Put("Tarnivex", "P1", "N1\r\n");
        Put("Tarnivex", "P2", "N2 X10\r\nN3\r\n");
        Put("Other", "P3", "N30\r\n");
    }
    void Background(int port) const {
        std::vector<std::string> lines = TerminalCms(port);
        lines[0] = "Protocol : Standard RS232";
        lines[6] = "Handshake :";
        test::SuiteTree::WriteLines(tree.ProgramDirectory() + "Tarnivex.cms", lines);
    }
    void Put(const std::string& directory, const std::string& name, const std::string& text) const {
        ASSERT_TRUE(MakeDirectories(tree.JobRoot() + "PUNCH1/" + directory));
        ASSERT_TRUE(ReplaceFile(tree.JobRoot() + "PUNCH1/" + directory + "/" + name + ".prg", text).Ok);
    }
    void Load() {
        window = std::make_unique<FrontEnd>(suite, ui);
        const Status s = window->Form_Load();
        ASSERT_TRUE(s.Ok) << s.Text();
    }
    SendForm* Open(const std::string& key = "CommsItem(1)") {
        QAction* action = window->MenuAction(key);
        EXPECT_TRUE(action && action->isVisible() && action->isEnabled()) << key;
        if (!action) return nullptr;
        action->trigger();
        QCoreApplication::processEvents();
        SendForm* form = window->SendDialog();
        if (form) window->Receiver->TransferComms.SetModemSource([this] { return control.Lines(); });
        return form;
    }
    void Pick(SendForm* form, const std::string& directory, const std::string& name) {
        test::Choose(form->ProgDirList, directory);
        test::Choose(form->ProgramList, name);
        form->SelectAdd->click();
    }
    // Presses Ok; `during` runs on every pass of events; a send that never ends is aborted
    // (timedOut) so that the test cannot hang.
    void Send(SendForm* form, std::function<void()> during = {}, QPushButton* ok = nullptr) {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(test::kEventWaitMs);
        ui.onEvents = [&, during, form] {
            if (during) during();
            if (std::chrono::steady_clock::now() > deadline) {
                timedOut = true;
                form->SendAbrt_Click();
            }
        };
        ui.onWait = ui.onEvents;  // a wait is a pass of events too
        (ok ? ok : form->ProgramOk)->click();
        ui.onEvents = ui.onWait = nullptr;
    }
    // The background receive listens: its port open and not lent to a dialog's transfer.
    bool BackgroundOpen() const { return window->Receiver->Receive.Engine().IsOpen() && !window->Receiver->Receive.Lent(); }
    // What the control has received from `from` on, once as much as `expected` has come: a
    // send over has put its bytes on the line, and the control reads them in its own time.
    std::string Wire(const std::string& expected, std::size_t from = 0) {
        EXPECT_TRUE(control.WaitForCount(from + expected.size(), test::kEventWaitMs)) << control.ReceivedCount();
        return control.Received().substr(std::min(from, control.ReceivedCount()));
    }
    // The window's events pass until `done`.
    bool EventsUntil(const std::function<bool()>& done) {
        return test::TurnUntil(done, [] {
            QCoreApplication::processEvents();
            std::this_thread::sleep_for(10ms);
        });
    }

    test::TempDir dir;
    test::SuiteTree tree;
    SimControl control;  // COM3, the machine's control
    SimControl other;    // COM5
    Suite suite;
    test::ScriptedUi ui;
    std::unique_ptr<FrontEnd> window;
    bool timedOut = false;
};

TEST_F(SendFormTest, OpensOnTheLastProgramWithItsDirectoryAndTheProgramLayout) {
    Load();
    SaveLastFile(suite, "Other", "P3");
    SendForm* form = Open();
    ASSERT_NE(form, nullptr);
    EXPECT_EQ(window->Comms.CommsMode, CommsDialog::SendPrograms);
    EXPECT_EQ(form->windowTitle().toStdString(), "Communications - Send Program");
    EXPECT_FALSE(form->ExecutiveMode());
    EXPECT_EQ(window->Comms.DialogGroup, "PUNCH1");
    EXPECT_EQ(window->Comms.DialogDirectory, "Other");
    EXPECT_EQ(suite.JobDirectoryName, "Tarnivex");  // the dialog's directory is its own
    EXPECT_EQ(form->ProgDirList->currentText().toStdString(), "Other");
    EXPECT_EQ(test::Items(form->ProgDirList), (std::vector<std::string>{"Other", "Tarnivex", "A: [Floppy Disk]"}));
    EXPECT_EQ(test::Items(form->ProgramList), std::vector<std::string>{"P3"});
    EXPECT_EQ(form->ProgramList->currentItem()->text().toStdString(), "P3");
    EXPECT_EQ(form->SizeBox[1]->text().toStdString(), "5");
    EXPECT_EQ(form->SizeBox[2]->text().toStdString(), "0");
    EXPECT_TRUE(form->SelectAdd->isEnabled());
    EXPECT_FALSE(form->SelectRmv->isEnabled());
    EXPECT_EQ(form->SelectList->count(), 0);
    EXPECT_TRUE(form->ProgramFrame->isVisibleTo(form));
    EXPECT_FALSE(form->ExecutiveFrame->isVisibleTo(form));
    EXPECT_FALSE(form->SendFrame->isVisibleTo(form));
    EXPECT_EQ(form->StatusBar->Texts().Left, " Other");
    EXPECT_EQ(form->StatusBar->Texts().Right, "Punch One 20 Station ");
    for (auto [button, caption] : {std::pair{form->SelectAdd, " Add  >>>>>"}, {form->SelectRmv, " Remove    <<<<<"},
                                    {form->ProgramSearch, "Search"}, {form->ProgramBrowse, "Browse"},
                                    {form->ProgramOk, "Ok"}, {form->ProgramCncl, "Cancel"}})
        EXPECT_EQ(button->text().toStdString(), caption);
    EXPECT_EQ(form->SizeLabel[1]->text().toStdString(), "File Size (characters) :");
    EXPECT_EQ(form->SizeLabel[2]->text().toStdString(), "Total Size (characters) :");
    EXPECT_EQ(form->ProgDirLabel->text().toStdString(), "Directory");
    EXPECT_TRUE(form->ProgramOk->isDefault());

    // An empty directory: nothing to add.
    ASSERT_TRUE(MakeDirectories(tree.JobRoot() + "PUNCH1/Empty"));
    form->ProgramCncl->click();
    EXPECT_EQ(window->SendDialog(), nullptr);
    EXPECT_EQ(window->Comms.CommsMode, CommsDialog::None);
    ClearLastFile(suite);
    form = Open();
    ASSERT_NE(form, nullptr);
    EXPECT_EQ(window->Comms.DialogDirectory, "Tarnivex");
    EXPECT_EQ(form->ProgramList->currentItem()->text().toStdString(), "P1");  // the first one
    test::Choose(form->ProgDirList, "Empty");
    EXPECT_EQ(window->Comms.DialogDirectory, "Empty");
    EXPECT_EQ(form->ProgramList->count(), 0);
    EXPECT_FALSE(form->SelectAdd->isEnabled());
    EXPECT_EQ(form->SizeBox[1]->text().toStdString(), "");
    EXPECT_EQ(form->StatusBar->Texts().Left, " Empty");
    form->ProgramCncl->click();
}

TEST_F(SendFormTest, AFloppyThatIsNotReadyKeepsTheDirectory) {
    const std::string floppy = dir.Path() + "floppy";
    test::SuiteTree::WriteLines(tree.ProgramDirectory() + "Devices.cfg",
                                {"COM3, " + control.DevicePath(), "COM5, " + other.DevicePath(), "A:, " + floppy,
                                 "******"});
    Load();
    SendForm* form = Open();
    ASSERT_NE(form, nullptr);
    ui.Answer(MessageAnswer::Ok);
    test::Choose(form->ProgDirList, "A: [Floppy Disk]");
    ASSERT_EQ(ui.Texts(), std::vector<std::string>{"Disc Not Ready !"});
    EXPECT_TRUE(ui.messages[0].beep);
    EXPECT_EQ(window->Comms.DialogDirectory, "Tarnivex");
    EXPECT_EQ(form->ProgDirList->currentText().toStdString(), "Tarnivex");
    EXPECT_EQ(test::Items(form->ProgramList), (std::vector<std::string>{"P1", "P2"}));
    // With a disc in, its programs are listed and can be added.
    ASSERT_TRUE(MakeDirectories(floppy));
    ASSERT_TRUE(ReplaceFile(floppy + "/P9.prg", "N9\r\n").Ok);
    test::Choose(form->ProgDirList, "A: [Floppy Disk]");
    EXPECT_EQ(window->Comms.DialogDirectory, "A: [Floppy Disk]");
    EXPECT_EQ(form->StatusBar->Texts().Left, " A: [Floppy Disk]");
    EXPECT_EQ(test::Items(form->ProgramList), std::vector<std::string>{"P9"});
    form->SelectAdd->click();
    EXPECT_EQ(form->Selection.SelectedPrograms[0].Path, floppy + "/P9.prg");
    form->ProgramCncl->click();
    // A configured job directory on a drive that is not ready opens the first job directory.
    ASSERT_TRUE(RemoveFile(floppy + "/P9.prg"));
    ASSERT_TRUE(::rmdir(floppy.c_str()) == 0);
    suite.JobDirectoryName = "A:";
    form = Open();
    ASSERT_NE(form, nullptr);
    EXPECT_EQ(window->Comms.DialogDirectory, "Other");
    EXPECT_EQ(form->ProgDirList->currentText().toStdString(), "Other");
    form->ProgramCncl->click();
}

// The line under a waiting send names its port and what starts it, as the start test takes it.
TEST(SendWaitingTextTest, NamesThePortAndWhatStartsTheSend) {
    struct Case {
        std::int16_t mode;
        std::int16_t handshake;
        std::string startCharacter;
        const char* text;
    };
    const Case cases[] = {
        {kStartManual, kNoHandshake, "", "COM3 Waits For Force"},
        {kStartAuto, kXonXoff, "\x11", "COM3 Waits For DC1"},
        {kStartAuto, kNoHandshake, "Z", "COM3 Waits For \"Z\""},
        {kStartAuto, kNoHandshake, "\x7f", "COM3 Waits For DEL"},
        {kStartAuto, kNoHandshake, "\xe9", "COM3 Waits For Code 233"},
        {kStartAuto, kNoHandshake, "", "COM3 Waits For A Control Code (DC1)"},
        {kStartAny, kNoHandshake, "", "COM3 Waits For A Control Code (DC1)"},
        {kStartCts, kNoHandshake, "", "COM3 Waits For CTS To Change"},
        {kStartDsr, kNoHandshake, "", "COM3 Waits For DSR To Change"},
        {kStartEvent, kNoHandshake, "", "COM3 Waits For A Control Code (DC1) Or Event"},
        {kStartForce, kXonXoff, "", "COM3 Waits For A Control Code (DC1) Or Event"},
        {kStartForce, kRtsCts, "", "Starting On COM3"},
        {kStartForce, kXonXoffAndRtsCts, "", "Starting On COM3"},
    };
    for (const Case& c : cases) {
        CommsSettings settings;
        settings.Port = 3;
        settings.StartMode = c.mode;
        settings.Handshake = c.handshake;
        settings.StartCharacter = c.startCharacter;
        EXPECT_EQ(WaitingForStartText(settings), c.text) << c.mode << " " << c.handshake;
    }
}

TEST_F(SendFormTest, ForceStartsASendThatWaitsForTheControl) {
    std::vector<std::string> cms = TerminalCms(3);
    cms[6] = "Handshake :";
    cms[7] = "Start : MANUAL";
    test::SuiteTree::WriteLines(tree.DataFile("PUNCH1.cms"), cms);
    Load();
    SendForm* form = Open();
    ASSERT_NE(form, nullptr);
    Pick(form, "Tarnivex", "P1");
    bool forced = false;
    std::string waitingText;
    Send(form, [&] {
        if (!forced && form->Session().SendState == 1 && form->SendFrc->isVisibleTo(form) &&
            form->SendAbrt->isVisibleTo(form)) {
            forced = true;
            // What the window says while it waits: the port, and that Force alone starts it.
            if (form->WaitLabel->isVisibleTo(form)) waitingText = form->WaitLabel->text().toStdString();
            form->SendFrc->click();
        }
    });
    EXPECT_TRUE(forced);
    EXPECT_EQ(waitingText, "COM3 Waits For Force");
    EXPECT_FALSE(form->SendFrc->isVisibleTo(form));
    EXPECT_FALSE(form->WaitLabel->isVisibleTo(form));
    EXPECT_EQ(form->Outcomes(), std::vector<SendOutcome>{SendOutcome::Sent});
    const std::string p1 = Framed("Tarnivex", "P1", "N1\r\n");
    EXPECT_EQ(Wire(p1), p1);
    EXPECT_FALSE(timedOut);
}

TEST_F(SendFormTest, AddingAndRemovingKeepTheListAndTheTotal) {
    Load();
    SendForm* form = Open();
    ASSERT_NE(form, nullptr);
    Pick(form, "Tarnivex", "P1");
    Pick(form, "Tarnivex", "P1");  // twice: sent twice, counted twice
    Pick(form, "Other", "P3");
    EXPECT_EQ(test::Items(form->SelectList), (std::vector<std::string>{"P1", "P1", "P3"}));
    EXPECT_EQ(form->SizeBox[2]->text().toStdString(), "13");
    EXPECT_EQ(form->Selection.SelectedPrograms[2].Directory, "Other");

    // A double click on an entry removes it.
    form->SelectList->setCurrentRow(1);
    EXPECT_TRUE(form->SelectRmv->isEnabled());
    emit form->SelectList->itemDoubleClicked(form->SelectList->item(1));
    EXPECT_EQ(test::Items(form->SelectList), (std::vector<std::string>{"P1", "P3"}));
    EXPECT_EQ(form->SizeBox[2]->text().toStdString(), "9");
    EXPECT_EQ(form->focusWidget(), form->SelectList);
    // A double click on a program adds it.
    emit form->ProgramList->itemDoubleClicked(form->ProgramList->currentItem());
    EXPECT_EQ(test::Items(form->SelectList), (std::vector<std::string>{"P1", "P3", "P3"}));

    // Nothing selected: Add and Remove only beep.
    form->SelectList->clearSelection();
    form->ProgramList->clearSelection();
    const int beeps = ui.beeps;
    form->SelectAdd_Click();
    form->SelectRmv_Click();
    EXPECT_EQ(ui.beeps, beeps + 2);
    EXPECT_EQ(form->SelectList->count(), 3);
    EXPECT_FALSE(form->SelectAdd->isEnabled());
    EXPECT_TRUE(ui.messages.empty());

    // Down to the only entry, then that one: empty, 0, Remove off, the focus on the programs.
    for (int i = 0; i < 2; ++i) {
        form->SelectList->setCurrentRow(0);
        form->SelectRmv->click();
    }
    EXPECT_EQ(test::Items(form->SelectList), std::vector<std::string>{"P3"});
    form->SelectList->setCurrentRow(0);
    form->SelectRmv->click();
    EXPECT_EQ(form->SelectList->count(), 0);
    EXPECT_EQ(form->SizeBox[2]->text().toStdString(), "0");
    EXPECT_FALSE(form->SelectRmv->isEnabled());
    EXPECT_EQ(form->focusWidget(), form->ProgramList);
    EXPECT_TRUE(form->Selection.Empty());
    form->ProgramCncl->click();
}

TEST_F(SendFormTest, AProgramGoneSinceListingIsToldWhenAddedAndWhenSent) {
    Load();
    SendForm* form = Open();
    ASSERT_NE(form, nullptr);
    Pick(form, "Tarnivex", "P1");
    Pick(form, "Tarnivex", "P2");
    ASSERT_TRUE(RemoveFile(tree.JobRoot() + "PUNCH1/Tarnivex/P1.prg"));
    // Added again: refused with the file and the cause.
    ui.Answer(MessageAnswer::Ok);
    test::Choose(form->ProgramList, "P1");
    form->SelectAdd->click();
    const std::string gone = tree.JobRoot() + "PUNCH1/Tarnivex/P1.prg: cannot be read (No such file or directory)";
    ASSERT_EQ(ui.Texts(), std::vector<std::string>{"\"P1\" Cannot Be Read !\n\n" + gone});
    EXPECT_TRUE(ui.messages.back().beep);
    EXPECT_EQ(test::Items(form->SelectList), (std::vector<std::string>{"P1", "P2"}));
    // Sent: told, and the next program goes.
    ui.Answer(MessageAnswer::Ok);
    Send(form);
    EXPECT_EQ(ui.Texts().back(), "\"P1\" Cannot Be Read !\n\n" + gone);
    EXPECT_EQ(form->Outcomes(), (std::vector<SendOutcome>{SendOutcome::Failed, SendOutcome::Sent}));
    const std::string p2 = Framed("Tarnivex", "P2", "N2 X10\r\nN3\r\n");
    EXPECT_EQ(Wire(p2), p2);
    EXPECT_FALSE(timedOut);
}

TEST_F(SendFormTest, AnEmptyListIsNotSent) {
    Load();
    SendForm* form = Open();
    ASSERT_NE(form, nullptr);
    ui.Answer(MessageAnswer::Ok);
    form->ProgramOk->click();
    ASSERT_EQ(ui.Texts(), std::vector<std::string>{"No Programs Selected !"});
    EXPECT_TRUE(ui.messages[0].beep);
    EXPECT_EQ(ui.messages[0].icon, MessageIcon::Exclamation);
    EXPECT_EQ(window->SendDialog(), form);
    EXPECT_TRUE(form->ProgramFrame->isVisibleTo(form));
    EXPECT_EQ(form->focusWidget(), form->ProgramList);
    EXPECT_EQ(control.Received(), "");
    form->ProgramCncl->click();
}

TEST_F(SendFormTest, ProgramsOfTwoDirectoriesGoWithTheirOwnDirectoryInTheHeader) {
    Load();
    SendForm* form = Open();
    ASSERT_NE(form, nullptr);
    Pick(form, "Other", "P3");
    Pick(form, "Tarnivex", "P1");
    // Room on the screen to the right and below, where the sending window goes.
    form->move(form->screen()->availableGeometry().topLeft());
    const QRect before = form->geometry();
    const TwipScale& px = form->Scale();
    bool sendingLayout = false;
    std::string labels;
    Send(form, [&] {
        if (form->SendFrame->isVisibleTo(form) && !form->ProgramFrame->isVisibleTo(form) &&
            !form->StatusBar->isVisibleTo(form) &&
            form->geometry() == QRect(before.x() + px.Px(2010), before.y() + px.Px(1462), px.Px(4800), px.Px(2250)))
            sendingLayout = true;
        if (form->SendLabel->isVisibleTo(form) && labels.find(form->SendLabel->text().toStdString()) == std::string::npos)
            labels += form->SendLabel->text().toStdString() + "|";
    });
    EXPECT_TRUE(sendingLayout);
    EXPECT_NE(labels.find("P3\n5\nCharacters|"), std::string::npos) << labels;
    EXPECT_NE(labels.find("P1\n4\nCharacters|"), std::string::npos) << labels;
    EXPECT_EQ(form->Outcomes(), (std::vector<SendOutcome>{SendOutcome::Sent, SendOutcome::Sent}));
    const std::string both = Framed("Other", "P3", "N30\r\n") + Framed("Tarnivex", "P1", "N1\r\n");
    EXPECT_EQ(Wire(both), both);
    // The dialog is gone after the send.
    EXPECT_EQ(window->SendDialog(), nullptr);
    EXPECT_EQ(window->Comms.CommsMode, CommsDialog::None);
    EXPECT_FALSE(window->Receiver->Port.Taken());
    EXPECT_FALSE(timedOut);
    EXPECT_TRUE(ui.messages.empty());
}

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

TEST_F(SendFormTest, ASearchInAnotherDirectorySwitchesToItAndAddsTheProgram) {
    Put("Other", "BRACKET-2", "N7\r\n");
    Load();
    SendForm* form = Open();
    ASSERT_NE(form, nullptr);
    bool ran = false;
    test::OnModal<SearchForm>([&ran](SearchForm& search) {
        ran = true;
        EXPECT_EQ(search.SearchMode(), 22);
        EXPECT_EQ(search.Group(), "PUNCH1");
        search.CriteriaBox->setText("BRACKET");
        search.CriteriaOk->click();
        test::Choose(search.SearchList[1], "BRACKET-2");
        search.SearchOk->click();
    });
    form->ProgramSearch->click();
    EXPECT_TRUE(ran);
    EXPECT_EQ(window->Comms.DialogDirectory, "Other");
    EXPECT_EQ(form->ProgDirList->currentText().toStdString(), "Other");
    EXPECT_EQ(form->StatusBar->Texts().Left, " Other");
    EXPECT_EQ(form->ProgramList->currentItem()->text().toStdString(), "BRACKET-2");
    EXPECT_EQ(test::Items(form->SelectList), std::vector<std::string>{"BRACKET-2"});
    EXPECT_EQ(form->SizeBox[2]->text().toStdString(), "4");
    EXPECT_EQ(form->focusWidget(), form->ProgramList);
    // Neither the suite's job directory nor its last file moved.
    EXPECT_EQ(suite.JobDirectoryName, "Tarnivex");
    std::string d, n;
    EXPECT_FALSE(ReadLastFile(suite, d, n, kLastProgram));
    // A cancelled search changes nothing.
    test::OnModal<SearchForm>([](SearchForm& search) { search.CriteriaCncl->click(); });
    form->ProgramSearch->click();
    EXPECT_EQ(window->Comms.DialogDirectory, "Other");
    EXPECT_EQ(form->SelectList->count(), 1);
    form->ProgramCncl->click();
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
