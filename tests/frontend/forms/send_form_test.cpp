// The send dialog: the programs it offers and lists, what it sends of them and how it waits for the
// control. (Sends under way, other protocols and the background's port are tested beside this file.)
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

// The last file is written between Load and Open, so the dialog has to read it as it opens. It
// names Other while the suite's job directory is Tarnivex, which lets the checks tell the two
// sources apart.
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
    // The job directories come in order of name and the floppy entry stands after them, even
    // though the fixture's Devices.cfg has no line for A:.
    EXPECT_EQ(test::Items(form->ProgDirList), (std::vector<std::string>{"Other", "Tarnivex", "A: [Floppy Disk]"}));
    EXPECT_EQ(test::Items(form->ProgramList), std::vector<std::string>{"P3"});
    EXPECT_EQ(form->ProgramList->currentItem()->text().toStdString(), "P3");
    // Box 1 is the size of the highlighted program and box 2 the total of the send list. P3 holds
    // "N30" with CR and LF, 3 + 2 = 5 characters, and nothing has been added yet, so the total is
    // 0.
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
    // Spelling out std::pair in the first entry fixes the element type of the list; the bare
    // braces after it convert to that type and would not compile on their own.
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
    // The dialog was opened before the directory existed, so it is closed and opened again to have
    // Empty in its list.
    form->ProgramCncl->click();
    EXPECT_EQ(window->SendDialog(), nullptr);
    EXPECT_EQ(window->Comms.CommsMode, CommsDialog::None);
    // Without a last file the dialog falls back on the suite's job directory, Tarnivex, and on the
    // first program there.
    ClearLastFile(suite);
    form = Open();
    ASSERT_NE(form, nullptr);
    EXPECT_EQ(window->Comms.DialogDirectory, "Tarnivex");
    EXPECT_EQ(form->ProgramList->currentItem()->text().toStdString(), "P1");  // the first one
    test::Choose(form->ProgDirList, "Empty");
    EXPECT_EQ(window->Comms.DialogDirectory, "Empty");
    EXPECT_EQ(form->ProgramList->count(), 0);
    EXPECT_FALSE(form->SelectAdd->isEnabled());
    // With no program highlighted the size is blank, not "0"; the total box is the one that shows
    // a zero.
    EXPECT_EQ(form->SizeBox[1]->text().toStdString(), "");
    EXPECT_EQ(form->StatusBar->Texts().Left, " Empty");
    form->ProgramCncl->click();
}

TEST_F(SendFormTest, AFloppyThatIsNotReadyKeepsTheDirectory) {
    const std::string floppy = dir.Path() + "floppy";
    // This replaces the fixture's Devices.cfg before Load. A: is mapped to a directory that has
    // not been created, which is how a drive without a disc is simulated; creating the directory
    // later puts the disc in.
    test::SuiteTree::WriteLines(tree.ProgramDirectory() + "Devices.cfg",
                                {"COM3, " + control.DevicePath(), "COM5, " + other.DevicePath(), "A:, " + floppy,
                                 "******"});
    Load();
    SendForm* form = Open();
    ASSERT_NE(form, nullptr);
    // The answer is queued before the choice because the message comes up while the choice is
    // being handled, before Choose returns.
    ui.Answer(MessageAnswer::Ok);
    test::Choose(form->ProgDirList, "A: [Floppy Disk]");
    ASSERT_EQ(ui.Texts(), std::vector<std::string>{"Disc Not Ready !"});
    EXPECT_TRUE(ui.messages[0].beep);
    EXPECT_EQ(window->Comms.DialogDirectory, "Tarnivex");
    // The refused choice is taken back in the list as well, so the list, Comms.DialogDirectory and
    // the programs shown still agree.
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
    // The entry keeps the full path under the mapped directory, not the label "A: [Floppy Disk]",
    // so the file can be found when the dialog has moved to another directory.
    EXPECT_EQ(form->Selection.SelectedPrograms[0].Path, floppy + "/P9.prg");
    form->ProgramCncl->click();
    // A configured job directory on a drive that is not ready opens the first job directory.
    ASSERT_TRUE(RemoveFile(floppy + "/P9.prg"));
    ASSERT_TRUE(::rmdir(floppy.c_str()) == 0);
    // The drive is named here as configured, without the "[Floppy Disk]" label of the list. rmdir
    // has just removed the directory, which works only on an empty one, hence the file was deleted
    // first.
    suite.JobDirectoryName = "A:";
    form = Open();
    ASSERT_NE(form, nullptr);
    // The fallback is the first directory by name, so Other is expected here and not Tarnivex.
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
    // The table covers how a start character is written: DC1 and DEL by name, a printable one in
    // quotes, others by code. "\xe9" is 14 * 16 + 9 = 233, so the byte must be read as unsigned;
    // as a signed char it would give -23. An empty character reads as DC1. The last three rows
    // show that the handshake decides for kStartForce: with kXonXoff alone the send still waits,
    // while kRtsCts, alone or combined, starts it at once.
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
        // Fresh settings for each row keep a start character or handshake from carrying over into
        // the next one.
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
    // Entries 6 and 7 of TerminalCms, counted from 0, are the Handshake and Start lines. Both are
    // changed before Load, so that neither a handshake nor FORCE lets the send begin by itself.
    cms[6] = "Handshake :";
    cms[7] = "Start : MANUAL";
    test::SuiteTree::WriteLines(tree.DataFile("PUNCH1.cms"), cms);
    Load();
    SendForm* form = Open();
    ASSERT_NE(form, nullptr);
    Pick(form, "Tarnivex", "P1");
    bool forced = false;
    std::string waitingText;
    // Send returns only when the whole send is over, so Force has to be pressed from inside this
    // callback, which runs on each pass of events. Without the press the send would wait until the
    // deadline, be aborted and set timedOut.
    Send(form, [&] {
        // The state is 1 while the send waits for its start. The buttons are checked too, since a
        // user can press Force only once it is shown, and the flag limits it to one press.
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
    // P1 is "N1" with CR and LF, 4 characters, and counts twice; P3 has 5. 4 + 4 + 5 = 13.
    EXPECT_EQ(form->SizeBox[2]->text().toStdString(), "13");
    // Each entry keeps the directory it was picked from, so a later change of directory in the
    // dialog does not alter it.
    EXPECT_EQ(form->Selection.SelectedPrograms[2].Directory, "Other");

    // A double click on an entry removes it.
    form->SelectList->setCurrentRow(1);
    EXPECT_TRUE(form->SelectRmv->isEnabled());
    // The signal is emitted directly in place of a simulated mouse double click; the slots
    // connected to it run the same way.
    emit form->SelectList->itemDoubleClicked(form->SelectList->item(1));
    EXPECT_EQ(test::Items(form->SelectList), (std::vector<std::string>{"P1", "P3"}));
    // One P1 of 4 characters is gone: 13 - 4 = 9.
    EXPECT_EQ(form->SizeBox[2]->text().toStdString(), "9");
    EXPECT_EQ(form->focusWidget(), form->SelectList);
    // A double click on a program adds it.
    emit form->ProgramList->itemDoubleClicked(form->ProgramList->currentItem());
    EXPECT_EQ(test::Items(form->SelectList), (std::vector<std::string>{"P1", "P3", "P3"}));

    // Nothing selected: Add and Remove only beep.
    form->SelectList->clearSelection();
    form->ProgramList->clearSelection();
    // Earlier steps may have beeped, so the count is compared with its value just before the two
    // calls.
    const int beeps = ui.beeps;
    // The handlers are called directly because click() does nothing on a disabled button, and Add
    // is disabled when no program is selected.
    form->SelectAdd_Click();
    form->SelectRmv_Click();
    EXPECT_EQ(ui.beeps, beeps + 2);
    EXPECT_EQ(form->SelectList->count(), 3);
    EXPECT_FALSE(form->SelectAdd->isEnabled());
    EXPECT_TRUE(ui.messages.empty());

    // Down to the only entry, then that one: empty, 0, Remove off, the focus on the programs.
    for (int i = 0; i < 2; ++i) {
        // The list is P1, P3, P3, so taking the top row twice leaves one P3. The row is set before
        // each click because Remove acts on the selected entry.
        form->SelectList->setCurrentRow(0);
        form->SelectRmv->click();
    }
    EXPECT_EQ(test::Items(form->SelectList), std::vector<std::string>{"P3"});
    form->SelectList->setCurrentRow(0);
    form->SelectRmv->click();
    EXPECT_EQ(form->SelectList->count(), 0);
    EXPECT_EQ(form->SizeBox[2]->text().toStdString(), "0");
    EXPECT_FALSE(form->SelectRmv->isEnabled());
    // While entries remained the focus stayed on the send list; once it is empty the focus moves
    // to the programs, where the next useful choice is.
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
    // The file is deleted behind the dialog's back: P1 is still in the program list and already in
    // the send list, so both adding and sending run into the missing file.
    ASSERT_TRUE(RemoveFile(tree.JobRoot() + "PUNCH1/Tarnivex/P1.prg"));
    // Added again: refused with the file and the cause.
    ui.Answer(MessageAnswer::Ok);
    test::Choose(form->ProgramList, "P1");
    form->SelectAdd->click();
    const std::string gone = tree.JobRoot() + "PUNCH1/Tarnivex/P1.prg: cannot be read (No such file or directory)";
    ASSERT_EQ(ui.Texts(), std::vector<std::string>{"\"P1\" Cannot Be Read !\n\n" + gone});
    EXPECT_TRUE(ui.messages.back().beep);
    // The refused add leaves the list as it was; the P1 here is the entry added while the file
    // still existed.
    EXPECT_EQ(test::Items(form->SelectList), (std::vector<std::string>{"P1", "P2"}));
    // Sent: told, and the next program goes.
    ui.Answer(MessageAnswer::Ok);
    // One answer is enough, since one program fails. A message without a queued answer is not
    // expected here.
    Send(form);
    EXPECT_EQ(ui.Texts().back(), "\"P1\" Cannot Be Read !\n\n" + gone);
    // There is one outcome for each listed program, in list order, and a failure does not end the
    // run.
    EXPECT_EQ(form->Outcomes(), (std::vector<SendOutcome>{SendOutcome::Failed, SendOutcome::Sent}));
    const std::string p2 = Framed("Tarnivex", "P2", "N2 X10\r\nN3\r\n");
    // Wire returns what came from the first byte on, so equality also shows that no header of P1
    // went out before its file was found missing.
    EXPECT_EQ(Wire(p2), p2);
    EXPECT_FALSE(timedOut);
}

TEST_F(SendFormTest, AnEmptyListIsNotSent) {
    Load();
    SendForm* form = Open();
    ASSERT_NE(form, nullptr);
    ui.Answer(MessageAnswer::Ok);
    // Ok is clicked directly and not through Send, because the list is refused before a transfer
    // starts and there are no passes of events to watch.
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
    // The position is taken after the move, since the sending window is placed relative to where
    // the dialog stood when Ok was pressed.
    const QRect before = form->geometry();
    const TwipScale& px = form->Scale();
    bool sendingLayout = false;
    std::string labels;
    // The sending layout exists only during the transfer, so it is sampled on each pass and
    // remembered in a flag. The expected rectangle is given in twips and converted with the form's
    // own scale.
    Send(form, [&] {
        if (form->SendFrame->isVisibleTo(form) && !form->ProgramFrame->isVisibleTo(form) &&
            !form->StatusBar->isVisibleTo(form) &&
            form->geometry() == QRect(before.x() + px.Px(2010), before.y() + px.Px(1462), px.Px(4800), px.Px(2250)))
            sendingLayout = true;
        // Each new label text is added once, closed by "|". The checks below include that mark, so
        // they match a label that ends right after "Characters", not one that goes on.
        if (form->SendLabel->isVisibleTo(form) && labels.find(form->SendLabel->text().toStdString()) == std::string::npos)
            labels += form->SendLabel->text().toStdString() + "|";
    });
    EXPECT_TRUE(sendingLayout);
    EXPECT_NE(labels.find("P3\n5\nCharacters|"), std::string::npos) << labels;
    EXPECT_NE(labels.find("P1\n4\nCharacters|"), std::string::npos) << labels;
    EXPECT_EQ(form->Outcomes(), (std::vector<SendOutcome>{SendOutcome::Sent, SendOutcome::Sent}));
    const std::string both = Framed("Other", "P3", "N30\r\n") + Framed("Tarnivex", "P1", "N1\r\n");
    // The wire holds the programs in the order they were picked, P3 first, not in order of name.
    EXPECT_EQ(Wire(both), both);
    // The dialog is gone after the send.
    EXPECT_EQ(window->SendDialog(), nullptr);
    EXPECT_EQ(window->Comms.CommsMode, CommsDialog::None);
    EXPECT_FALSE(window->Receiver->Port.Taken());
    EXPECT_FALSE(timedOut);
    EXPECT_TRUE(ui.messages.empty());
}

TEST_F(SendFormTest, ASearchInAnotherDirectorySwitchesToItAndAddsTheProgram) {
    Put("Other", "BRACKET-2", "N7\r\n");
    Load();
    SendForm* form = Open();
    ASSERT_NE(form, nullptr);
    bool ran = false;
    // The handler is registered before the click because the search dialog is modal: click()
    // returns only after it has closed, so the handler has to work it from within.
    test::OnModal<SearchForm>([&ran](SearchForm& search) {
        ran = true;
        EXPECT_EQ(search.SearchMode(), 22);
        EXPECT_EQ(search.Group(), "PUNCH1");
        search.CriteriaBox->setText("BRACKET");
        // The criteria have to be confirmed first; that fills the result list from which the
        // program is then chosen.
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
    // Confirming the search both highlights the program and adds it, with no click on Add; its 4
    // characters are the whole total.
    EXPECT_EQ(test::Items(form->SelectList), std::vector<std::string>{"BRACKET-2"});
    EXPECT_EQ(form->SizeBox[2]->text().toStdString(), "4");
    EXPECT_EQ(form->focusWidget(), form->ProgramList);
    // Neither the suite's job directory nor its last file moved.
    EXPECT_EQ(suite.JobDirectoryName, "Tarnivex");
    std::string d, n;
    // False means no last program is stored: choosing through the search must not write one.
    EXPECT_FALSE(ReadLastFile(suite, d, n, kLastProgram));
    // A cancelled search changes nothing.
    test::OnModal<SearchForm>([](SearchForm& search) { search.CriteriaCncl->click(); });
    form->ProgramSearch->click();
    // The directory and the single entry are those of the first search, so the cancelled one
    // neither switched back nor added again.
    EXPECT_EQ(window->Comms.DialogDirectory, "Other");
    EXPECT_EQ(form->SelectList->count(), 1);
    form->ProgramCncl->click();
}

}  // namespace
}  // namespace tarnivex
