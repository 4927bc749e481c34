#include "frontend/forms/receive_form.h"

#include <chrono>
#include <filesystem>
#include <functional>
#include <string>
#include <thread>

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QGroupBox>
#include <QListWidget>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QTimer>
#include <gtest/gtest.h>

#include "common/suite.h"
#include "dialog_fixture.h"
#include "fixtures/forms_app.h"
#include "common/last_file.h"
#include "fixtures/scripted_ui.h"
#include "fixtures/sim_control.h"
#include "fixtures/suite_tree.h"
#include "fixtures/temp_dir.h"
#include "frontend/background_receive.h"
#include "frontend/forms/background_receiver.h"
#include "frontend/forms/front_end.h"
#include "frontend/forms/news_form.h"
#include "frontend/received_bytes.h"
#include "platform/files.h"

namespace tarnivex {
namespace {

using test::ControlScript;
using test::SimControl;
using test::TextSender;
using namespace std::chrono_literals;

std::vector<std::string> TextCms(int port) {
    return {"Protocol : Standard RS232", "Port : " + std::to_string(port), "9600", "N", "8", "1", "Handshake :",
            "Start : AUTO", "Start Character :", "Leader :", "End Of Block : 1,13,1,10", "End : 1,37", "Fourth :",
            "Never Send :", "Drop :", "Time Out : 10000"};
}

// The usual suite on machine 1 (PUNCH1): its control on COM3, a second control on COM5; the
// background receive on COM5 unless a test moves it.
class ReceiveFormTest : public ::testing::Test {
protected:
    ReceiveFormTest() : tree(dir) {
        test::FormsApp();
        test::LetWindowEventsFlow(ui);
        tree.Standard();
        test::SuiteTree::WriteLines(tree.ProgramDirectory() + "Devices.cfg",
                                    {"COM3, " + control.DevicePath(), "COM5, " + other.DevicePath(), "******"});
        test::SuiteTree::WriteLines(tree.DataFile("PUNCH1.cms"), TextCms(3));
        Background(5);
        suite.StartDirectory = tree.ProgramDirectory();
    }
    void Background(int port) const {
        test::SuiteTree::WriteLines(tree.ProgramDirectory() + "Tarnivex.cms", TextCms(port));
    }
    void Load() {
        window = std::make_unique<FrontEnd>(suite, ui);
        const Status s = window->Form_Load();
        ASSERT_TRUE(s.Ok) << s.Text();
        MakeDirectories(suite.JobDirectory);
    }
    ReceiveForm* Open(const std::string& key = "CommsItem(2)") {
        QAction* action = window->MenuAction(key);
        EXPECT_TRUE(action && action->isVisible() && action->isEnabled()) << key;
        if (!action) return nullptr;
        action->trigger();
        QCoreApplication::processEvents();
        return window->ReceiveDialog();
    }
    // Types the name and presses Ok; the control starts once the dialog's port is open, and
    // `during` runs on every pass of events while the port is open.
    void Receive(ReceiveForm* form, const std::string& name, ControlScript* script,
                 std::function<void()> during = {}) {
        form->ReceiveCombo->setEditText(QString::fromStdString(name));
        bool started = false;
        const auto deadline = std::chrono::steady_clock::now() + 15s;
        ui.onEvents = [&, during, script, form] {
            if (!window->Receiver->Port.Taken()) return;
            if (!started && script) {
                started = true;
                script->Start();
            }
            if (during) during();
            if (std::chrono::steady_clock::now() > deadline) form->ReceiveAbrt_Click();
        };
        ui.onWait = ui.onEvents;  // a wait is a pass of events too
        form->ReceiveOk_Click();
        ui.onEvents = ui.onWait = nullptr;
    }
    // Lets the main window's events run (the background receive) for a while.
    void Idle(std::chrono::milliseconds time) {
        const auto end = std::chrono::steady_clock::now() + time;
        while (std::chrono::steady_clock::now() < end) {
            QCoreApplication::processEvents();
            std::this_thread::sleep_for(5ms);
        }
    }
    std::string Job(const std::string& name) const {
        return ReadFileBytes(suite.JobDirectory + name).value_or("<missing>");
    }
    // What the background receive told: its notice, never a box.
    std::vector<std::string> Told() const { return window->News->Texts(); }
    // The background receive listens: its port open and not lent to a dialog's transfer.
    bool BackgroundOpen() const { return window->Receiver->Receive.Engine().IsOpen() && !window->Receiver->Receive.Lent(); }

    test::TempDir dir;
    test::SuiteTree tree;
    SimControl control;  // COM3, the machine's control
    SimControl other;    // COM5
    Suite suite;
    test::ScriptedUi ui;
    std::unique_ptr<FrontEnd> window;
};

TEST_F(ReceiveFormTest, OpensOnTheCurrentJobWithTheChoiceLayout) {
    Load();
    ASSERT_TRUE(ReplaceFile(suite.JobDirectory + "OLD1.prg", "N1\r\n"));
    MakeDirectories(tree.JobRoot() + "PUNCH1/Other");
    ReceiveForm* form = Open();
    ASSERT_NE(form, nullptr);
    EXPECT_EQ(window->Comms.CommsMode, CommsDialog::ReceiveProgram);
    EXPECT_EQ(form->windowTitle().toStdString(), "Communications - Receive Program");
    EXPECT_EQ(form->ReceiveLabel[1]->text().toStdString(), "Program Name");
    EXPECT_EQ(form->ReceiveCombo->count(), 1);
    EXPECT_EQ(form->ReceiveCombo->currentText().toStdString(), "");
    EXPECT_EQ(form->DirectoryList->currentText().toStdString(), "Tarnivex");
    EXPECT_TRUE(form->ReceiveOk->isVisibleTo(form));
    EXPECT_FALSE(form->ReceiveAbrt->isVisibleTo(form));
    EXPECT_FALSE(form->ReceiveChars->isVisibleTo(form));
    // A second click shows the open dialog again.
    EXPECT_EQ(Open(), form);
    // Another directory keeps the typed name and lists its programs.
    form->ReceiveCombo->setEditText("NEW7");
    form->DirectoryList->setCurrentIndex(form->DirectoryList->findText("Other"));
    EXPECT_EQ(window->Comms.DialogDirectory, "Other");
    EXPECT_EQ(form->ReceiveCombo->count(), 0);
    EXPECT_EQ(form->ReceiveCombo->currentText().toStdString(), "NEW7");
    form->ReceiveCncl->click();
    EXPECT_EQ(window->ReceiveDialog(), nullptr);
    EXPECT_EQ(window->Comms.CommsMode, CommsDialog::None);
}

TEST_F(ReceiveFormTest, NameChecksAndTheKeyFilter) {
    Load();
    ReceiveForm* form = Open();
    ASSERT_NE(form, nullptr);
    const std::string refused[] = {"", "   ", "A/B", "..", ".", "A:B", "Name*", std::string(33, 'X')};
    for (const std::string& name : refused) {
        SCOPED_TRACE(name);
        ui.Answer(MessageAnswer::Ok);
        const int beeps = ui.beeps;
        form->ReceiveCombo->setEditText(QString::fromStdString(name));
        form->ReceiveOk_Click();
        ASSERT_FALSE(ui.messages.empty());
        EXPECT_EQ(ui.messages.back().text,
                  "Invalid File Name !\n\nA Name Has 1 To 32 Characters: Letters, Digits, Blanks And & ( ) + - . _");
        EXPECT_EQ(ui.beeps, beeps + 1);
        EXPECT_EQ(window->ReceiveDialog(), form);  // the dialog stays, the port untouched
        EXPECT_FALSE(window->Receiver->Port.Taken());
    }
    // The key filter: a leading blank, "/" and "%" are refused with a beep, typed on the combo box
    // (where the keyboard sends them) or on its box. A 33rd character and an accented letter go
    // into the box, to be refused at Ok with the rule: they vanished as they were typed.
    QLineEdit* edit = form->ReceiveCombo->lineEdit();
    for (QWidget* target : {static_cast<QWidget*>(form->ReceiveCombo), static_cast<QWidget*>(edit)}) {
        SCOPED_TRACE(target->metaObject()->className());
        auto type = [&](char c) {
            QKeyEvent press(QEvent::KeyPress, 0, Qt::NoModifier, QString(QChar(c)));
            QCoreApplication::sendEvent(target, &press);
        };
        edit->setText("");
        type(' ');
        type('/');
        type('%');
        type('P');
        EXPECT_EQ(edit->text().toStdString(), "P");
        edit->setText(QString(32, 'X'));
        edit->deselect();
        edit->end(false);
        const int beeps = ui.beeps;
        type('Y');
        type('\xc4');
        EXPECT_EQ(edit->text(), QString(32, 'X') + QString::fromUtf8("Y\u00c4"));
        EXPECT_EQ(ui.beeps, beeps);
        edit->selectAll();
        type('Z');  // a selection is replaced
        EXPECT_EQ(edit->text().toStdString(), "Z");
    }
    form->ReceiveCncl->click();
}

TEST_F(ReceiveFormTest, AReceivedProgramIsStoredAndBecomesTheLastFile) {
    Load();
    ReceiveForm* form = Open();
    ASSERT_NE(form, nullptr);
    ControlScript script(control, TextSender("", "N1 X1\nN2\r\n%"));
    ui.Answer(MessageAnswer::Ok);
    Receive(form, " PART 1 ", &script);
    EXPECT_EQ(Job("PART 1.prg"), "N1 X1\r\nN2\r\n%\r\n");
    EXPECT_EQ(ui.Texts().back(), "\"PART 1\" Received !");
    EXPECT_EQ(ui.messages.back().icon, MessageIcon::Information);
    EXPECT_FALSE(FileExists(tree.ProgramDirectory() + "Commstmp.prg"));
    std::string directory, name;
    EXPECT_TRUE(ReadLastFile(suite, directory, name, kLastProgram));
    EXPECT_EQ(name, "PART 1");
    EXPECT_EQ(window->ReceiveDialog(), nullptr);
    EXPECT_EQ(window->Comms.CommsMode, CommsDialog::None);
}

TEST_F(ReceiveFormTest, OverwriteQuestionAbortAndNothingReceivedLeaveTheOldProgram) {
    Load();
    ASSERT_TRUE(ReplaceFile(suite.JobDirectory + "PART2.prg", "old"));
    // No: back to the name, nothing opened.
    ReceiveForm* form = Open();
    ASSERT_NE(form, nullptr);
    ui.Answer(MessageAnswer::No);
    Receive(form, "part2", nullptr);
    ASSERT_EQ(ui.messages.size(), 1u);
    EXPECT_EQ(ui.messages[0].text, "\"part2\" Already Exists !\n\nOverwrite It ?");
    EXPECT_EQ(ui.messages[0].buttons, MessageButtons::YesNo);
    EXPECT_EQ(ui.messages[0].defaultButton, MessageAnswer::No);
    EXPECT_TRUE(ui.messages[0].beep);
    EXPECT_EQ(window->ReceiveDialog(), form);
    EXPECT_TRUE(control.Received().empty());

    // Yes, then Abort while data streams in.
    ui.Answer(MessageAnswer::Yes);
    ui.Answer(MessageAnswer::Ok);
    // The counter box shows "0" as soon as the first data arrive, before any is counted: the
    // Abort waits for a character counted. What had come is kept aside, whatever the moment.
    const std::string sent = "N1\r\nN2\r\n";
    ControlScript partial(control, TextSender("", sent));
    Receive(form, "PART2", &partial, [&] {
        const QString count = form->ReceiveChars->text();
        if (!count.isEmpty() && count != "0") form->ReceiveAbrt->click();
    });
    const std::string kept = Job("PART2.rcv");
    ASSERT_FALSE(kept.empty());
    EXPECT_EQ(sent.rfind(kept, 0), 0u) << kept;
    // The box says how much came and where it is.
    EXPECT_EQ(ui.Texts().back().rfind("Incomplete Data Received On COM3 !\n\nThe Receive Was Aborted After ", 0), 0u)
        << ui.Texts().back();
    EXPECT_NE(ui.Texts().back().find("The Data Received Was Kept As " + suite.JobDirectory + "PART2.rcv"),
              std::string::npos)
        << ui.Texts().back();
    EXPECT_EQ(Job("PART2.prg"), "old");
    EXPECT_FALSE(FileExists(tree.ProgramDirectory() + "Commstmp.prg"));
    EXPECT_EQ(window->ReceiveDialog(), nullptr);

    // A transfer that brings nothing (the control sends the end mark alone, dropped): the mark
    // opens the tape, and the time-out ends the transfer.
    test::SuiteTree::WriteLines(tree.DataFile("PUNCH1.cms"), [] {
        auto lines = TextCms(3);
        lines[14] = "Drop : 37";
        lines[15] = "Time Out : 300";
        return lines;
    }());
    form = Open();
    ASSERT_NE(form, nullptr);
    ui.Answer(MessageAnswer::Yes);
    ui.Answer(MessageAnswer::Ok);
    ControlScript empty(control, TextSender("", "%"));
    Receive(form, "PART2", &empty);
    EXPECT_EQ(ui.Texts().back(), "Nothing Received !");
    EXPECT_EQ(Job("PART2.prg"), "old");
}

TEST_F(ReceiveFormTest, ACloseDuringTheTransferIsRefused) {
    Load();
    ReceiveForm* form = Open();
    ASSERT_NE(form, nullptr);
    ControlScript script(control, TextSender("", "N1\r\n%", 2, 40));
    ui.Answer(MessageAnswer::Ok);
    int refused = 0;
    Receive(form, "PART3", &script, [&] {
        if (refused < 3) {
            form->close();
            form->ReceiveCncl_Click();
            if (window->ReceiveDialog() == form && form->isVisible()) ++refused;
        }
    });
    EXPECT_EQ(refused, 3);
    EXPECT_EQ(Job("PART3.prg"), "N1\r\n%\r\n");
    EXPECT_EQ(window->ReceiveDialog(), nullptr);
}

TEST_F(ReceiveFormTest, AFailedStoreKeepsTheOldProgramAndTheReceivedData) {
    Load();
    MakeDirectories(suite.JobDirectory + "PART4.prg");  // a folder takes the name
    ReceiveForm* form = Open();
    ASSERT_NE(form, nullptr);
    ControlScript script(control, TextSender("", "N1\r\n%"));
    ui.Answer(MessageAnswer::Yes);
    ui.Answer(MessageAnswer::Ok);
    Receive(form, "PART4", &script);
    EXPECT_TRUE(DirectoryExists(suite.JobDirectory + "PART4.prg"));
    EXPECT_EQ(Job("New Program 1.prg"), "N1\r\n%\r\n");
    const std::string told = ui.Texts().back();
    EXPECT_EQ(told.rfind("\"PART4\" Not Stored !", 0), 0u) << told;
    EXPECT_NE(told.find("Received Data Kept As " + suite.JobDirectory + "New Program 1.prg"), std::string::npos);
    std::string directory, name;
    EXPECT_FALSE(ReadLastFile(suite, directory, name, kLastProgram));
}

TEST_F(ReceiveFormTest, WhenTheJobDirectoryIsADriveTheFirstJobDirectoryIsUsed) {
    Load();
    MakeDirectories(tree.JobRoot() + "PUNCH1/AAA");
    ASSERT_TRUE(ReplaceFile(tree.JobRoot() + "PUNCH1/0file.prg", "not a folder"));
    suite.JobDirectoryName = "A:";
    ReceiveForm* form = Open();
    ASSERT_NE(form, nullptr);
    EXPECT_EQ(window->Comms.DialogDirectory, "AAA");
    EXPECT_EQ(form->DirectoryList->currentText().toStdString(), "AAA");
    ControlScript script(control, TextSender("", "N1\r\n%"));
    ui.Answer(MessageAnswer::Ok);
    Receive(form, "PART5", &script);
    EXPECT_EQ(ReadFileBytes(tree.JobRoot() + "PUNCH1/AAA/PART5.prg").value_or(""), "N1\r\n%\r\n");
}

TEST_F(ReceiveFormTest, AnExecutiveIsReceivedModallyAndLeavesTheLastFileAlone) {
    test::MachineFiles m;
    m.protocol = "Producer Westinghouse";
    tree.WriteMachineFiles(m);
    test::SuiteTree::WriteLines(tree.DataFile("PUNCH1.cms"),
                                {"Protocol : Producer Westinghouse", "Port : 3", "9600", "N", "8", "1", "Char : 0",
                                 "Block : 0", "Segment : 0"});
    Load();
    ASSERT_TRUE(suite.WestinghouseControl);
    SaveLastFile(suite, "Tarnivex", "KEEP");
    const auto lastFile = ReadFileBytes(tree.ProgramDirectory() + "Lastfile.lst");
    ASSERT_TRUE(lastFile.has_value());
    test::WestinghouseScript exec(true);
    exec.Transfer(std::string(300, 'E'));
    ControlScript script(control, exec.Steps());
    ui.Answer(MessageAnswer::Ok);
    bool ran = false;
    // The dialog is modal: it is worked from inside its own event loop, once it is there.
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, [&] {
        ReceiveForm* form = window->ReceiveDialog();
        if (form == nullptr || !form->isVisible() || ran) return;
        ran = true;
        EXPECT_TRUE(form->isModal());
        EXPECT_EQ(form->windowTitle().toStdString(), "Communications - Receive Executive");
        EXPECT_EQ(form->ReceiveLabel[1]->text().toStdString(), "Executive Name");
        Receive(form, "EXEC1", &script);
    });
    poll.start(5);
    window->MenuAction("ExecItem(2)")->trigger();
    QCoreApplication::processEvents();
    // Should the dialog not come, the boxes shown instead say why.
    ASSERT_TRUE(ran) << ::testing::PrintToString(ui.Texts());
    EXPECT_TRUE(script.Finished()) << script.Mismatch();
    const std::string stored = Job("EXEC1.prg");
    ASSERT_EQ(stored.size(), 256u + 512u);  // the header, then two blocks
    EXPECT_EQ(ui.Texts().back(), "\"EXEC1\" Received !");
    EXPECT_EQ(ReadFileBytes(tree.ProgramDirectory() + "Lastfile.lst"), lastFile);
}

TEST_F(ReceiveFormTest, OnTheBackgroundPortTheDialogBorrowsThePortForTheTransferOnly) {
    Background(3);
    Load();
    ASSERT_TRUE(BackgroundOpen());
    EXPECT_EQ(window->StatusBar->Texts().Centre, "Listening On COM3");
    ReceiveForm* form = Open();
    ASSERT_NE(form, nullptr);
    EXPECT_TRUE(BackgroundOpen());  // the dialog open takes nothing
    ControlScript script(control, TextSender("", "N1\r\n%"));
    ui.Answer(MessageAnswer::Ok);
    bool heldDuring = false;
    std::string status;
    Receive(form, "PART6", &script, [&] {
        heldDuring = heldDuring || BackgroundOpen();
        status = window->StatusBar->Texts().Centre;
    });
    EXPECT_FALSE(heldDuring);
    EXPECT_EQ(status, "COM3 In Use");
    EXPECT_EQ(Job("PART6.prg"), "N1\r\n%\r\n");
    EXPECT_TRUE(BackgroundOpen());
    EXPECT_EQ(window->StatusBar->Texts().Centre, "Listening On COM3");
    // Listening again on the port the dialog gave back.
    control.Send("N9\r\n%");
    // Filed, then shown in the panel at the window's next turn, below the dialog's program.
    for (int i = 0; i < 200 && window->ReceiveList->count() < 2; ++i) Idle(10ms);
    EXPECT_EQ(Job("New Program 1.prg"), "N9\r\n%\r\n");
    ASSERT_EQ(window->ReceiveList->count(), 2);
    EXPECT_EQ(window->ReceiveList->item(0)->text().toStdString().rfind("PART6 in ", 0), 0u);
    EXPECT_TRUE(window->ReceiveFrame->isVisibleTo(window.get()));
}

TEST_F(ReceiveFormTest, OnAnotherPortTheBackgroundReceiveGoesOnDuringTheTransfer) {
    Load();
    ASSERT_TRUE(BackgroundOpen());
    ReceiveForm* form = Open();
    ASSERT_NE(form, nullptr);
    EXPECT_TRUE(BackgroundOpen());
    // The dialog's control sends slowly; the other control sends a program meanwhile.
    ControlScript script(control, TextSender("", "N1\r\nN2\r\nN3\r\n%", 3, 60));
    bool sent = false;
    ui.Answer(MessageAnswer::Ok);
    Receive(form, "PART7", &script, [&] {
        if (!sent) {
            sent = true;
            other.Send("B1\r\n%");
        }
    });
    EXPECT_EQ(Job("PART7.prg"), "N1\r\nN2\r\nN3\r\n%\r\n");
    EXPECT_EQ(Job("New Program 1.prg"), "B1\r\n%\r\n");
    EXPECT_TRUE(BackgroundOpen());
}

TEST_F(ReceiveFormTest, BackgroundMessagesWaitUntilTheDataEventIsOver) {
    Load();
    ASSERT_TRUE(BackgroundOpen());
    // A refused directory makes a message; it is shown from the event loop, not the data event.
    other.Send("\x17PUNCH1\r\n\x18../x\r\nN1\r\n%");
    for (int i = 0; i < 200 && Told().empty(); ++i) Idle(10ms);
    ASSERT_EQ(Told().size(), 1u);
    EXPECT_NE(Told()[0].find("Directory \"../x\" Refused"), std::string::npos);
    EXPECT_EQ(Job("New Program 1.prg"), "N1\r\n%\r\n");
    EXPECT_TRUE(window->Receiver->Receive.PendingMessages.empty());
}

TEST_F(ReceiveFormTest, ABackgroundDeviceRemovedWhileListeningIsToldOnceAndStaysOffWhileItIsAway) {
    Load();
    ASSERT_TRUE(BackgroundOpen());
    other.HangUp();
    for (int i = 0; i < 200 && (BackgroundOpen() || Told().empty()); ++i) Idle(10ms);
    Idle(50ms);
    EXPECT_FALSE(BackgroundOpen());
    ASSERT_EQ(Told().size(), 1u);
    EXPECT_NE(Told()[0].find(other.DevicePath()), std::string::npos) << Told()[0];
    // A receive dialog opened and closed leaves it off, without a word.
    ReceiveForm* form = Open();
    ASSERT_NE(form, nullptr);
    form->ReceiveCncl->click();
    Idle(50ms);
    EXPECT_FALSE(BackgroundOpen());
    EXPECT_EQ(Told().size(), 1u);
    EXPECT_TRUE(ui.messages.empty());
}

TEST_F(ReceiveFormTest, AProgramSentWhileTheReceivedBoxIsUpIsStoredByTheBackgroundReceive) {
    Background(3);
    Load();
    ReceiveForm* form = Open();
    ASSERT_NE(form, nullptr);
    ControlScript script(control, TextSender("", "N1\r\n%"));
    ui.Answer(MessageAnswer::Ok);
    bool sentDuringTheBox = false;
    ui.onMessage = [&](const Message& m) {
        if (m.text != "\"PART6\" Received !") return;
        sentDuringTheBox = true;
        // The box is up: the control sends its next program meanwhile.
        control.Send("N9\r\n%");
        for (int i = 0; i < 200 && window->ReceiveList->count() < 2; ++i) Idle(10ms);
    };
    Receive(form, "PART6", &script);
    ui.onMessage = nullptr;
    EXPECT_TRUE(sentDuringTheBox);
    EXPECT_EQ(Job("PART6.prg"), "N1\r\n%\r\n");
    EXPECT_EQ(Job("New Program 1.prg"), "N9\r\n%\r\n");
    // The dialog's program and the background's, each logged.
    EXPECT_EQ(window->ReceiveList->count(), 2);
}

TEST_F(ReceiveFormTest, ALineLostDuringATransferOnTheBackgroundPortIsToldOnceAndTheReceiveWaitsForThePort) {
    Background(3);
    Load();
    ReceiveForm* form = Open();
    ASSERT_NE(form, nullptr);
    ControlScript script(control, TextSender("", "N1\r\nN2"));
    ui.Answer(MessageAnswer::Ok);  // the dialog's box, the only one
    bool gone = false;
    Receive(form, "PART8", &script, [&] {
        if (!gone && form->ReceiveChars->text() == "5") {
            gone = true;
            control.HangUp();
        }
    });
    Idle(300ms);
    ASSERT_TRUE(gone);
    ASSERT_EQ(ui.messages.size(), 1u);
    EXPECT_EQ(ui.messages[0].text.rfind("Incomplete Data Received On COM3 !\n\nThe Line Was Lost Before The End (", 0), 0u)
        << ui.messages[0].text;
    EXPECT_EQ(Job("PART8.rcv"), "N1\r\nN2");
    EXPECT_FALSE(BackgroundOpen());
    EXPECT_EQ(window->StatusBar->Texts().Centre, "Waiting For COM3");
}

TEST_F(ReceiveFormTest, TheIncompleteDataMessageComesWhenTheTimeOutPassesNotWithTheNextProgram) {
    auto lines = TextCms(5);
    lines[15] = "Time Out : 300";
    test::SuiteTree::WriteLines(tree.ProgramDirectory() + "Tarnivex.cms", lines);
    Load();
    ASSERT_TRUE(BackgroundOpen());
    other.Send("N1\r\nN2");
    for (int i = 0; i < 300 && Told().empty(); ++i) Idle(10ms);
    ASSERT_EQ(Told().size(), 1u);
    EXPECT_EQ(Told()[0],
              "Incomplete Data Received On COM5 !\n\nNo End Of Program Came, Then Nothing For 0.3 Seconds: No Program "
              "Was Stored.\n\nThe Data Received Was Kept As " + suite.JobDirectory + "Received.rcv");
    EXPECT_EQ(Job("Received.rcv"), "N1\r\nN2");
    // The panel lists it, the newest line in view.
    ASSERT_EQ(window->ReceiveList->count(), 1);
    EXPECT_EQ(window->ReceiveList->item(0)->text().toStdString(),
              "Received.rcv in " + suite.JobDirectoryName + " for Punch One 20 Station (Kept Aside)");
}


// Programs come in one after the other while the main window is up: the panel lists each, the
// newest line in view. So does a long log at the start, filled before the window had a size.
TEST_F(ReceiveFormTest, TheProgramsReceivedPanelKeepsItsNewestLineInView) {
    std::vector<std::string> log;
    for (int n = 1; n <= 30; ++n) log.push_back("OLD" + std::to_string(n) + " in " + suite.JobDirectoryName);
    test::SuiteTree::WriteLines(tree.ProgramDirectory() + "Receive.lst", log);
    Load();
    ASSERT_TRUE(BackgroundOpen());
    window->show();
    Idle(100ms);
    {
        const QScrollBar* bar = window->ReceiveList->verticalScrollBar();
        ASSERT_EQ(window->ReceiveList->count(), 30);
        ASSERT_GT(bar->maximum(), 0) << "every line fits: nothing to scroll";
        EXPECT_EQ(bar->value(), bar->maximum()) << "the log at the start";
    }
    std::string burst;
    for (int n = 1; n <= 25; ++n) burst += "N" + std::to_string(n) + " X1\r\n%\r\n";
    other.Send(burst);
    const std::string last = "New Program 25 in " + suite.JobDirectoryName + " for Punch One 20 Station";
    const auto lastShown = [&] {
        const int count = window->ReceiveList->count();
        return count > 0 ? window->ReceiveList->item(count - 1)->text().toStdString() : std::string();
    };
    for (int i = 0; i < 500 && lastShown() != last; ++i) Idle(10ms);
    Idle(100ms);
    ASSERT_GT(window->ReceiveList->count(), 1);
    EXPECT_EQ(lastShown(), last);
    const QScrollBar* bar = window->ReceiveList->verticalScrollBar();
    ASSERT_GT(bar->maximum(), 0) << "every line fits: nothing to scroll";
    EXPECT_EQ(bar->value(), bar->maximum());
}

// The background receive listens on the dialog's port; the control is sending a header program
// in pieces when the dialog opens and Ok is pressed. That program is the background receive's
// and is filed under its header's name; the dialog takes the next whole program (when one comes)
// and never the tail of this one. Nothing goes aside.
TEST_F(ReceiveFormTest, ADialogOpenedWhileAProgramComesInTakesTheNextWholeProgram) {
    Background(3);
    std::string plate = "%\r\n";
    for (int n = 1; n <= 20; ++n) plate += "N" + std::to_string(n) + " G01 X" + std::to_string(100 + n) + ".000 Y50.000 C0.000\r\n";
    plate += "%\r\n";
    const std::string next = "%\r\nN1 G90\r\nN2 X5.000\r\n%\r\n";
    for (const bool exists : {true, false}) {
        SCOPED_TRACE(exists ? "over an existing program" : "under a new name");
        Load();
        for (const std::string& name : test::FilesWith(suite.JobDirectory, ".prg")) RemoveFile(suite.JobDirectory + name);
        RemoveFile(tree.ProgramDirectory() + "Receive.lst");
        if (exists) {
            ASSERT_TRUE(ReplaceFile(suite.JobDirectory + "MIDY.prg", plate));
        }
        const std::string slow3 = "\x17PUNCH1\r\n\x18" + suite.JobDirectoryName + "\r\n\x19SLOW3\r\n" + plate;
        const std::string tmp = tree.ProgramDirectory() + "Receive.tmp";
        // The first pieces come before the dialog opens; they are on disk as they come.
        std::size_t sent = 60;
        control.Send(slow3.substr(0, sent));
        for (int i = 0; i < 1000 && FileSize(tmp) < static_cast<std::int64_t>(sent); ++i) Idle(10ms);
        ASSERT_EQ(FileSize(tmp), static_cast<std::int64_t>(sent));
        ReceiveForm* form = Open();
        ASSERT_NE(form, nullptr);
        if (exists) ui.Answer(MessageAnswer::Yes);
        ui.Answer(MessageAnswer::Ok);
        form->ReceiveCombo->setEditText("MIDY");
        bool nextSent = false;
        std::string waiting;
        const auto deadline = std::chrono::steady_clock::now() + 30s;
        ui.onEvents = ui.onWait = [&] {
            if (std::chrono::steady_clock::now() > deadline) form->ReceiveAbrt_Click();
            if (sent < slow3.size()) {
                // The rest in pieces while the dialog waits.
                waiting = form->ReceiveLabel[2]->text().toStdString();
                control.Send(slow3.substr(sent, 20));
                sent += 20;
                return;
            }
            if (!FileExists(suite.JobDirectory + "SLOW3.prg") || !window->Receiver->Port.Taken()) return;
            // The dialog has the port now: with a program to come it is the dialog's; without,
            // the operator aborts.
            if (exists) {
                form->ReceiveAbrt_Click();
            } else if (!nextSent) {
                nextSent = true;
                control.Send(next);
            }
        };
        form->ReceiveOk_Click();
        ui.onEvents = ui.onWait = nullptr;
        // It says so: the program coming in goes to its own name, not to this one.
        EXPECT_EQ(waiting, "Waiting To Receive\n\nMIDY\nA Program Coming In Now Goes To Its Own Name First");
        EXPECT_EQ(Job("SLOW3.prg"), plate);
        if (exists) {
            EXPECT_EQ(ui.Texts().back(), "Nothing Received !");
            EXPECT_EQ(Job("MIDY.prg"), plate);
            EXPECT_EQ(test::FilesWith(suite.JobDirectory, ".prg"), (std::vector<std::string>{"MIDY.prg", "SLOW3.prg"}));
            EXPECT_TRUE(test::EveryByteInOnePlace(slow3, {suite.JobDirectory + "SLOW3.prg"}));
        } else {
            EXPECT_EQ(ui.Texts().back(), "\"MIDY\" Received !");
            EXPECT_EQ(Job("MIDY.prg"), next);
            EXPECT_EQ(test::FilesWith(suite.JobDirectory, ".prg"), (std::vector<std::string>{"MIDY.prg", "SLOW3.prg"}));
            EXPECT_TRUE(test::EveryByteInOnePlace(slow3 + next, {suite.JobDirectory + "SLOW3.prg", suite.JobDirectory + "MIDY.prg"}));
        }
        // Every byte sent is in a stored program; nothing was kept aside.
        EXPECT_TRUE(test::FilesWith(suite.JobDirectory, ".rcv").empty());
        EXPECT_TRUE(test::FilesWith(tree.ProgramDirectory(), ".rcv").empty());
        EXPECT_EQ(window->ReceiveDialog(), nullptr);
        window.reset();
    }
}

// The background receive's device goes away (an adapter pulled out) and comes back under its
// name: one message on the drop, none when it hangs up again as soon as it is back; the receive
// tries again by itself, and the status line says "Listening On COM5" again once it has the
// port; a program sent then is stored.
TEST_F(ReceiveFormTest, TheBackgroundReceiveListensAgainOnItsOwnWhenItsDeviceIsBack) {
    const std::string device = dir.Path() + "ttyCOM5";
    std::filesystem::create_symlink(other.DevicePath(), device);
    test::SuiteTree::WriteLines(tree.ProgramDirectory() + "Devices.cfg",
                                {"COM3, " + control.DevicePath(), "COM5, " + device, "******"});
    Load();
    ASSERT_TRUE(BackgroundOpen());
    EXPECT_EQ(window->StatusBar->Texts().Centre, "Listening On COM5");
    other.HangUp();
    std::filesystem::remove(device);
    for (int i = 0; i < 300 && Told().empty(); ++i) Idle(10ms);
    ASSERT_EQ(Told().size(), 1u);
    EXPECT_EQ(Told()[0].rfind("Port COM5 (" + device + ") Failed !", 0), 0u) << Told()[0];
    EXPECT_NE(Told()[0].find("The Background Receive Is Waiting For The Port"), std::string::npos) << Told()[0];
    EXPECT_FALSE(BackgroundOpen());
    EXPECT_EQ(window->StatusBar->Texts().Centre, "Waiting For COM5");
    // Away for longer than a try: nothing opens, nothing is said.
    Idle(std::chrono::milliseconds(BackgroundReceive::kRetryMs + 500));
    EXPECT_FALSE(BackgroundOpen());
    EXPECT_EQ(window->StatusBar->Texts().Centre, "Waiting For COM5");
    EXPECT_EQ(Told().size(), 1u);
    // Back under its name, and hung up again at once: the port has not come back, nothing is said.
    auto flaky = std::make_unique<SimControl>();
    std::filesystem::create_symlink(flaky->DevicePath(), device);
    for (int i = 0; i < 1000 && !BackgroundOpen(); ++i) Idle(10ms);
    ASSERT_TRUE(BackgroundOpen());
    flaky->HangUp();
    std::filesystem::remove(device);
    for (int i = 0; i < 300 && BackgroundOpen(); ++i) Idle(10ms);
    EXPECT_FALSE(BackgroundOpen());
    Idle(100ms);
    EXPECT_EQ(Told().size(), 1u);
    // Back for good.
    SimControl back;
    std::filesystem::create_symlink(back.DevicePath(), device);
    for (int i = 0; i < 1000 && !BackgroundOpen(); ++i) Idle(10ms);
    ASSERT_TRUE(BackgroundOpen());
    EXPECT_EQ(window->StatusBar->Texts().Centre, "Listening On COM5");
    const std::string program = "%\r\nN1 X5\r\n%\r\n";
    back.Send(program);
    // Filed, then shown in the panel at the window's next turn.
    for (int i = 0; i < 300 && window->ReceiveList->count() < 1; ++i) Idle(10ms);
    EXPECT_TRUE(test::EveryByteInOnePlace(program, {suite.JobDirectory + "New Program 1.prg"}));
    EXPECT_EQ(window->ReceiveList->count(), 1);
    EXPECT_EQ(Told().size(), 1u);
    EXPECT_TRUE(ui.messages.empty());
}

}  // namespace
}  // namespace tarnivex
