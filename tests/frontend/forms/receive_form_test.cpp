// The receive dialog: the name it takes, what it stores and where, the questions it asks, and an
// executive received. (The dialog beside the background receive is tested beside this file.)
#include <gtest/gtest.h>

#include "receive_form_fixture.h"

namespace tarnivex {
namespace {

using test::ControlScript;
using test::SimControl;
using test::TextSender;
using namespace std::chrono_literals;
using test::ReceiveFormTest;
using test::TextCms;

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
    ui.Answer(MessageAnswer::Ok);
    int refused = 0;
    bool begun = false;
    // The program's first line comes as the transfer starts; its mark only once three closes
    // were refused, whatever the pace of the machine.
    Receive(form, "PART3", nullptr, [&] {
        if (!begun) {
            begun = true;
            control.Send("N1\r\n");
        }
        if (refused < 3) {
            form->close();
            form->ReceiveCncl_Click();
            if (window->ReceiveDialog() == form && form->isVisible()) ++refused;
            if (refused == 3) control.Send("%");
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

}  // namespace
}  // namespace tarnivex
