/*
 * Drives the external browser dialog through its widgets and checks what it lists, what it adds to
 * the send selection and what it leaves in the "brs" state file, a folder line and a pattern line.
 * Most tests write that file first, open the form on it, then browse, add and exit. The state is
 * read back after the form has closed, because that is when it is settled. The form shares the
 * fixture's suite, scripted UI and selection, and each change it reports raises a counter. The
 * last test reaches the browser from the send dialog instead.
 */
#include "frontend/forms/browsend_form.h"

#include <memory>
#include <string>
#include <vector>

#include <QAction>
#include <QComboBox>
#include <QCoreApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <gtest/gtest.h>

#include "platform/qt/qt_text.h"
#include "dialog_fixture.h"
#include "frontend/forms/front_end.h"
#include "frontend/forms/send_form.h"
#include "platform/files.h"

namespace tarnivex {
namespace {

// The usual suite, whose whole temporary tree is drive E: (so the program folder's drive root
// is the tree's root), with drive F: mapped to a folder that is not there. Files to browse lie
// in "D" and "D/Sub".
class BrowsendFormTest : public test::DialogTest {
protected:
    // The drive table is written before Start loads the settings, and D/Sub is made before the
    // loop puts a file in it. The lengths matter later: PART1.TAP holds 5 bytes and NOEXT 3.
    void SetUp() override {
        root = dir.Path();
        test::SuiteTree::WriteLines(tree.ProgramDirectory() + "Devices.cfg",
                                    {"E:, " + root, "F:, " + root + "missing", "******"});
        Start();
        ASSERT_TRUE(MakeDirectories(root + "D/Sub"));
        for (const auto& [name, bytes] : std::vector<std::pair<std::string, std::string>>{
                 {"PART1.TAP", "N1\r\n%"}, {"PART2.prg", "N2\r\n"}, {"NOEXT", "123"}, {"Sub/DEEP.TAP", "x"}})
            ASSERT_TRUE(ReplaceFile(root + "D/" + name, bytes).Ok);
    }
    // The form keeps working on the fixture's members, so it must not outlive the test. Events are
    // run once so that the form is really shown before a test looks at focus or lists.
    std::unique_ptr<BrowsendForm> Open() {
        auto form = std::make_unique<BrowsendForm>(suite, ui, selection, [this] { ++changes; }, busy);
        form->Form_Load();
        form->show();
        QCoreApplication::processEvents();
        return form;
    }
    std::string State() const { return ReadFileBytes(suite.DataPrefix + "brs").value_or("<missing>"); }
    // Replaces the edit text as typing would, without choosing an entry of the list.
    void Pattern(BrowsendForm& form, const std::string& text) { form.PatternCombo->setEditText(ToQString(text)); }

    std::string root;
    SendSelection selection;
    int changes = 0;
};

TEST_F(BrowsendFormTest, WithoutAStateFileItOpensAtTheDriveRootWithPrograms) {
    ASSERT_FALSE(FileExists(suite.DataPrefix + "brs"));
    auto form = Open();
    EXPECT_EQ(form->windowTitle().toStdString(), "Communications - External Browser");
    EXPECT_EQ(form->BrowsePath, root);
    EXPECT_EQ(form->BrowsePattern, "*.prg");
    EXPECT_EQ(test::Items(form->PatternCombo), (std::vector<std::string>{"*.prg", "*.tap", "*.*"}));
    EXPECT_EQ(form->PatternCombo->currentText().toStdString(), "*.prg");
    EXPECT_EQ(form->DirectoryList->Path(), root);
    EXPECT_EQ(form->FileList->Path(), root);
    // The drive table says "E:", but the list shows the letter in lower case with its folder in
    // brackets.
    EXPECT_EQ(form->DriveList->currentText().toStdString(), "e: [" + root + "]");
    EXPECT_EQ(test::Items(form->DriveList)[0], "/");
    for (auto [label, caption] : {std::pair{form->ExtentionLabel, "File Type"}, {form->DirectoryLabel, "Directory"},
                                  {form->DriveLabel, "Drive"}, {form->ProgramLabel, "Files"},
                                  {form->SizeLabel, "File Size (characters) :"}})
        EXPECT_EQ(label->text().toStdString(), caption);
    EXPECT_EQ(form->BrowseAdd->text().toStdString(), "Add");
    EXPECT_EQ(form->BrowseExit->text().toStdString(), "Exit");
    form->BrowseExit->click();
    // Exit writes the state even though nothing was added, since there was no file before.
    EXPECT_EQ(State(), root + "\r\n*.prg\r\n");
    EXPECT_EQ(changes, 0);
}

// The stored lines carry blanks at both ends and a capital pattern; both are trimmed and the
// pattern is lowered. As p*.nc is not one of the three standing patterns, it is put before them,
// which moves "*.tap" to index 2.
TEST_F(BrowsendFormTest, ARememberedPatternComesFirstAndInLowerCase) {
    ASSERT_TRUE(WriteTextLines(suite.DataPrefix + "brs", {"  " + root + "D/  ", "  P*.NC  "}).Ok);
    auto form = Open();
    EXPECT_EQ(form->BrowsePath, root + "D/");
    EXPECT_EQ(test::Items(form->PatternCombo), (std::vector<std::string>{"p*.nc", "*.prg", "*.tap", "*.*"}));
    EXPECT_EQ(form->PatternCombo->currentText().toStdString(), "p*.nc");
    EXPECT_EQ(form->FileList->count(), 0);
    // Choosing "*.tap" lists the tape files.
    form->PatternCombo->setCurrentIndex(2);
    // setCurrentIndex does not emit activated, which Qt keeps for a choice by the user, so the
    // test emits it itself.
    emit form->PatternCombo->activated(2);
    EXPECT_EQ(test::Items(form->FileList), std::vector<std::string>{"PART1.TAP"});
    EXPECT_EQ(form->focusWidget(), form->FileList);
    form->close();
    // The pattern chosen above is not remembered, because no file was added with it.
    EXPECT_EQ(State(), root + "D/\r\np*.nc\r\n");
}

TEST_F(BrowsendFormTest, BrowsingWithoutAddingLeavesTheStateAsItWas) {
    const std::string before = root + "D/\r\n*.tap\r\n";
    ASSERT_TRUE(ReplaceFile(suite.DataPrefix + "brs", before).Ok);
    auto form = Open();
    EXPECT_EQ(test::Items(form->FileList), std::vector<std::string>{"PART1.TAP"});
    ASSERT_TRUE(form->DirectoryList->SetPath(root + "D/Sub/"));
    EXPECT_EQ(form->FileList->Path(), root + "D/Sub/");
    EXPECT_EQ(test::Items(form->FileList), std::vector<std::string>{"DEEP.TAP"});
    Pattern(*form, "*.*");  // the list follows the pattern as it is typed
    EXPECT_EQ(test::Items(form->FileList), std::vector<std::string>{"DEEP.TAP"});
    form->DirectoryList->SetPath(root + "D/");
    // "*.*" also takes NOEXT, which has no dot.
    EXPECT_EQ(test::Items(form->FileList), (std::vector<std::string>{"NOEXT", "PART1.TAP", "PART2.prg"}));
    // "Add" with no current file only beeps.
    const int beeps = ui.beeps;
    // The change of folder refilled the list and left no current file.
    form->BrowseAdd->click();
    EXPECT_EQ(ui.beeps, beeps + 1);
    EXPECT_TRUE(selection.Empty());
    form->BrowseExit->click();
    EXPECT_EQ(State(), before);
}

TEST_F(BrowsendFormTest, AddedFilesBecomeRowsOfTheSendList) {
    ASSERT_TRUE(WriteTextLines(suite.DataPrefix + "brs", {root + "D/", "*.tap"}).Ok);
    auto form = Open();
    test::Choose(form->FileList, "PART1.TAP");
    EXPECT_EQ(form->SizeBox->text().toStdString(), "5");
    form->BrowseAdd->click();
    Pattern(*form, "*.*");
    test::Choose(form->FileList, "NOEXT");
    // A double click adds the file just as the button does, so this is the second of the three
    // changes.
    emit form->FileList->itemDoubleClicked(form->FileList->currentItem());
    test::Choose(form->FileList, "PART1.TAP");
    form->BrowseAdd->click();
    EXPECT_EQ(changes, 3);
    // The same file added twice stays as two rows and its size counts twice: 5 + 3 + 5 = 13.
    EXPECT_EQ(selection.SelectList(), (std::vector<std::string>{"PART1", "NOEXT", "PART1"}));
    EXPECT_EQ(selection.SelectedSize, 5 + 3 + 5);
    const SelectedProgram& tape = selection.SelectedPrograms[0];
    EXPECT_EQ(tape.Extension, "TAP");
    EXPECT_EQ(tape.Directory, "");
    EXPECT_EQ(tape.Path, root + "D/PART1.TAP");
    EXPECT_EQ(selection.SelectedPrograms[1].Extension, "");
    EXPECT_EQ(selection.SelectedPrograms[1].Path, root + "D/NOEXT");
    EXPECT_EQ(form->focusWidget(), form->FileList);
    form->BrowseExit->click();
    // The folder and pattern of the last file added.
    EXPECT_EQ(State(), root + "D/\r\n*.*\r\n");
}

TEST_F(BrowsendFormTest, ADriveThatIsNotReadyReturnsToTheFolderBefore) {
    ASSERT_TRUE(WriteTextLines(suite.DataPrefix + "brs", {root + "D/", "*.tap"}).Ok);
    auto form = Open();
    // The answer must be queued first, since the message comes up while Choose is still changing
    // the drive.
    ui.Answer(MessageAnswer::Ok);
    test::Choose(form->DriveList, "f: [" + root + "missing/]");
    ASSERT_EQ(ui.Texts(), std::vector<std::string>{"Drive Not Ready !"});
    EXPECT_TRUE(ui.messages[0].beep);
    EXPECT_EQ(form->DriveList->currentText().toStdString(), "e: [" + root + "]");
    EXPECT_EQ(form->DirectoryList->Path(), root + "D/");
    EXPECT_EQ(form->FileList->Path(), root + "D/");
    EXPECT_EQ(test::Items(form->FileList), std::vector<std::string>{"PART1.TAP"});
    // A ready drive opens at its root.
    test::Choose(form->DriveList, "/");
    EXPECT_EQ(form->DirectoryList->Path(), "/");
    EXPECT_EQ(form->FileList->Path(), "/");
    EXPECT_EQ(form->focusWidget(), form->DirectoryList);
    form->BrowseExit->click();
}

TEST_F(BrowsendFormTest, ARememberedFolderThatIsGoneOpensAtTheDriveRoot) {
    // The second folder lies below the one F: is mapped to, yet the form is still expected at the
    // root of E:. Only the folder falls back; the remembered pattern is kept.
    for (const std::string& gone : {root + "Gone/", root + "missing/x/"}) {
        ASSERT_TRUE(WriteTextLines(suite.DataPrefix + "brs", {gone, "*.tap"}).Ok);
        auto form = Open();
        EXPECT_EQ(form->BrowsePath, root) << gone;
        EXPECT_EQ(form->DirectoryList->Path(), root) << gone;
        EXPECT_EQ(form->FileList->Path(), root) << gone;
        EXPECT_EQ(form->PatternCombo->currentText().toStdString(), "*.tap") << gone;
        form->BrowseExit->click();
    }
}

TEST_F(BrowsendFormTest, PatternKeysAreFiltered) {
    auto form = Open();
    QLineEdit* edit = form->PatternCombo->lineEdit();
    auto type = [&](char c) {
        // The key code is 0, so the character reaches the edit through the event's text alone.
        QKeyEvent press(QEvent::KeyPress, 0, Qt::NoModifier, QString(QChar(c)));
        QCoreApplication::sendEvent(edit, &press);
    };
    edit->setText("");
    const int beeps = ui.beeps;
    // The leading blank and the first ";" are refused, "*.T" goes in, the next ";" is refused and
    // "a?" follows. Capitals stay as typed.
    for (char c : std::string(" ;*.T;a?"))
        type(c);
    EXPECT_EQ(edit->text().toStdString(), "*.Ta?");
    EXPECT_EQ(ui.beeps, beeps + 3);  // the leading blank and both ";"
    // 36 characters fill the edit. The selection is cleared and the cursor put at the end, as a
    // typed key would otherwise replace selected text and the length would prove nothing.
    edit->setText(QString(36, 'X'));
    edit->deselect();
    edit->end(false);
    type('Y');
    EXPECT_EQ(edit->text().size(), 36);
    form->BrowseExit->click();
}

TEST_F(BrowsendFormTest, TheSendDialogsBrowseButtonAddsToItsList) {
    ASSERT_TRUE(WriteTextLines(suite.DataPrefix + "brs", {root + "D/", "*.tap"}).Ok);
    FrontEnd window(suite, ui);
    ASSERT_TRUE(window.Form_Load().Ok);
    window.MenuAction("CommsItem(1)")->trigger();
    QCoreApplication::processEvents();
    SendForm* send = window.SendDialog();
    ASSERT_NE(send, nullptr);
    // The handler is set before the click, because the click does not return until the modal
    // browser has closed.
    test::OnModal<BrowsendForm>([](BrowsendForm& browse) {
        test::Choose(browse.FileList, "PART1.TAP");
        browse.BrowseAdd->click();
        browse.BrowseAdd->click();
        browse.BrowseExit->click();
    });
    send->ProgramBrowse->click();
    EXPECT_EQ(test::Items(send->SelectList), (std::vector<std::string>{"PART1", "PART1"}));
    // PART1.TAP was added twice, so the total is 2 x 5.
    EXPECT_EQ(send->SizeBox[2]->text().toStdString(), "10");
    EXPECT_EQ(send->focusWidget(), send->ProgramList);
    send->ProgramCncl->click();
}

}  // namespace
}  // namespace tarnivex
