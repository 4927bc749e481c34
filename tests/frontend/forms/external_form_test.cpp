/*
 * Works the export and import dialog through its widgets, against job directories and a settings
 * file that are set up anew for each test. A test opens the form in a mode, picks jobs or files,
 * queues the answers and clicks Ok, which runs through its message boxes before the click returns.
 * An answer therefore has to be queued before the click that raises its box. Afterwards the box
 * texts, the files on disk, the saved settings and the suite's current directory are compared.
 * Modes 1 and 2 import; mode 3 exports from a multiple list, mode 4 one job under a new name.
 */
#include "frontend/forms/external_form.h"

#include <unistd.h>

#include <memory>
#include <string>
#include <vector>

#include <QCheckBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>

#include "platform/qt/qt_text.h"
#include "dialog_fixture.h"
#include "frontend/forms/browsend_form.h"
#include "frontend/forms/front_end.h"
#include "platform/files.h"

namespace tarnivex {
namespace {

using Lines = std::vector<std::string>;
using frontend::ExternalForm;

// Jobs of PUNCH1's current directory "Tarnivex" and a second directory "Other"; a folder
// "floppy" outside the job tree, which the machine's export settings remember.
class ExternalFormTest : public test::DialogTest {
protected:
    // The folder path ends in a slash because the tests append file names straight to it, and
    // because the questions and the saved settings are expected to show it in that form.
    void SetUp() override {
        floppy = dir / "floppy/";
        ASSERT_TRUE(MakeDirectories(floppy));
        Put("PUNCH1/Tarnivex", {"MY PART 12.drw", "MY PART 12.prg", "Alpha.drw", "Alpha.prg", "Beta.prg"}, "job");
        Put("PUNCH1/Other", {});
        Start();
        // Line one is the index of the format option, line two the extension, line three the sum
        // of the ticked kinds (1 drawings, 2 programs, so 3 is both) and line five the export
        // folder. A test that needs other options must write them before Open, since the form
        // takes them over when it loads.
        WriteSettings({"0", "prg", "3", "2", floppy, "******"});
    }
    void WriteSettings(const Lines& lines) { ASSERT_TRUE(WriteTextLines(suite.DataPrefix + "xpt", lines).Ok); }
    // An unreadable file comes back as an empty list, so the comparison in the test fails instead
    // of a missing value being read.
    Lines Settings() const { return ReadTextLines(suite.DataPrefix + "xpt").value_or(Lines{}); }
    // Form_Load fills the widgets before the form is shown, and the pending events are processed
    // so that the visibility and focus checks see a settled window.
    std::unique_ptr<ExternalForm> Open(int mode) {
        auto form = std::make_unique<ExternalForm>(suite, ui, static_cast<std::int16_t>(mode), busy);
        form->Form_Load();
        form->show();
        QCoreApplication::processEvents();
        return form;
    }
    // Adds name after name to the selection. Exactly one entry may match, which also catches a job
    // that is listed twice. A failed ASSERT leaves this helper but not the test that called it.
    static void Select(QListWidget* list, const Lines& names) {
        for (const std::string& name : names) {
            const auto found = list->findItems(ToQString(name), Qt::MatchExactly);
            ASSERT_EQ(found.size(), 1) << name;
            found[0]->setSelected(true);
        }
    }
    // An answer for the next box, which must have this text.
    void Expect(const std::string& text, MessageAnswer answer = MessageAnswer::Ok) {
        ui.Answer(answer);
        expected_.push_back(text);
    }
    // Compares the whole history in order, so a box too many or too few fails just like a wrong
    // text. Nothing is cleared here, so a test can call it again after further steps.
    void CheckMessages() { EXPECT_EQ(ui.Texts(), expected_); }

    std::string floppy;
    Lines expected_;
};

TEST_F(ExternalFormTest, ExportAsOpensFromTheRememberedOptions) {
    auto form = Open(4);
    EXPECT_EQ(form->windowTitle().toStdString(), "Export Files");
    EXPECT_TRUE(form->ExportFrame->isVisible());
    EXPECT_FALSE(form->ImportFrame->isVisible());
    EXPECT_EQ(form->ListStyle, TransferListStyle::OneUnderNewName);
    EXPECT_TRUE(form->ExportFileList[1]->isVisible());
    EXPECT_FALSE(form->ExportFileList[2]->isVisible());
    EXPECT_TRUE(form->ExportNameBox->isVisible());
    EXPECT_TRUE(form->ExportLabel[4]->isVisible());
    // Five files make three entries: the .drw and .prg of one job share a name, and Beta is listed
    // although it has a program only.
    EXPECT_EQ(test::Items(form->ExportFileList[1]), (Lines{"Alpha", "Beta", "MY PART 12"}));
    EXPECT_EQ(form->ExportDirectoryList->currentText().toStdString(), "Tarnivex");
    EXPECT_EQ(form->ExportFolderList->Path(), floppy);
    EXPECT_EQ(test::Items(form->ExtentionCombo), (Lines{"prg", "tap", ""}));
    EXPECT_EQ(form->ExtentionCombo->currentText().toStdString(), "prg");
    EXPECT_TRUE(form->FormatOption[0]->isChecked());
    // 8 Character offers the name without blanks, cut to eight characters.
    test::Choose(form->ExportFileList[1], "MY PART 12");
    EXPECT_EQ(form->ExportNameBox->text().toStdString(), "MY PART 12");
    // The click rewrites the name already offered: "MY PART 12" has ten characters, loses its two
    // blanks and is then exactly eight long.
    form->FormatOption[1]->click();
    EXPECT_EQ(form->ExportNameBox->text().toStdString(), "MYPART12");
}

TEST_F(ExternalFormTest, TheNewNameMustFitItsFormatAndStayAPlainName) {
    struct Case {
        int format;
        std::string typed;
        bool accepted;
    };
    // The length limit depends on the format: nine letters fail in format 1 but pass in format 0,
    // which takes 64 characters and refuses 65. A slash is refused in both.
    const Case cases[] = {
        {1, "ABCDEFGHI", false}, {1, "ABCDEFGH", true},  {0, "ABCDEFGHI", true},
        {0, std::string(64, 'N'), true}, {0, std::string(65, 'N'), false}, {0, "a/b", false},
        {1, "a/b", false},       {0, "   ", false},      {0, "..", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.format) + " " + c.typed);
        auto form = Open(4);
        // An earlier case may have saved its own format as the remembered one, so each case clicks
        // the format it needs instead of relying on how the form opens.
        form->FormatOption[c.format]->click();
        test::Choose(form->ExportFileList[1], "MY PART 12");
        // The text goes in last, because choosing a format or a job writes a name into the same
        // box and would replace it.
        form->ExportNameBox->setText(ToQString(c.typed));
        // An accepted name leads to the export question, answered No so that nothing is written; a
        // refused one raises a plain message that takes Ok.
        ui.Answer(c.accepted ? MessageAnswer::No : MessageAnswer::Ok);
        form->ExportOk->click();
        if (c.accepted) {
            // The question names the chosen job, not the new name typed for it.
            EXPECT_EQ(ui.Texts().back(), "Export \"MY PART 12\"\nTo \"" + floppy + "\" ?");
            EXPECT_FALSE(form->isVisible());
        } else {
            EXPECT_EQ(ui.Texts().back(), "Invalid Filename !");
            EXPECT_TRUE(ui.messages.back().beep);
            EXPECT_TRUE(form->isVisible());
            EXPECT_EQ(form->focusWidget(), form->ExportNameBox);
        }
    }
    EXPECT_TRUE(ListDirectory(floppy).empty());
}

TEST_F(ExternalFormTest, ATypedExtensionMustBeAPlainName) {
    auto form = Open(3);
    Select(form->ExportFileList[2], {"Beta"});
    // The extension becomes part of the written file's name, so a path in it is refused like a
    // path in the name, and the focus goes to the combo box that has to be corrected.
    form->ExtentionCombo->setEditText("../tap");
    Expect("Invalid Filename !");
    form->ExportOk->click();
    EXPECT_TRUE(form->isVisible());
    EXPECT_EQ(form->focusWidget(), form->ExtentionCombo);
    // No extension at all is a program without one.
    form->ExtentionCombo->setEditText("");
    Expect("Export \"Beta\"\nTo \"" + floppy + "\" ?", MessageAnswer::Yes);
    Expect("1 File Exported !");
    form->ExportOk->click();
    // With an empty extension the dot goes too: the file is "Beta", not "Beta.". The empty text is
    // remembered as the second settings line.
    EXPECT_EQ(ReadFileBytes(floppy + "Beta").value_or(""), "job");
    EXPECT_EQ(Settings(), (Lines{"0", "", "3", "2", floppy, "******"}));
    CheckMessages();
}

// Four jobs are chosen and two are counted. Alpha is declined because its drawing is already in
// the folder, Gamma.prg is a link to a path that does not exist and so is listed but cannot be
// read, and Beta and MY PART 12 are written.
TEST_F(ExternalFormTest, SeveralJobsCountOnlyThoseWritten) {
    ASSERT_TRUE(ReplaceFile(floppy + "Alpha.drw", "old"));
    // A job whose program cannot be read is reported and the others go on.
    ASSERT_EQ(::symlink((dir / "nowhere").c_str(), (Job("PUNCH1/Tarnivex") + "Gamma.prg").c_str()), 0);
    auto form = Open(3);
    EXPECT_EQ(test::Items(form->ExportFileList[2]), (Lines{"Alpha", "Beta", "Gamma", "MY PART 12"}));
    Select(form->ExportFileList[2], {"Alpha", "Beta", "Gamma", "MY PART 12"});
    Expect("Export 4 Files\nTo \"" + floppy + "\" ?", MessageAnswer::Yes);
    Expect("\"Alpha\" Already Exists !\n\nOverwrite It ?", MessageAnswer::No);
    ui.Answer(MessageAnswer::Ok);  // the copy that failed
    Expect("2 Files Exported !");
    form->ExportOk->click();
    ASSERT_EQ(ui.messages.size(), 4u);
    EXPECT_EQ(ui.Texts()[2].rfind("Unable To Copy \"" + Job("PUNCH1/Tarnivex") + "Gamma.prg\"", 0), 0u) << ui.Texts()[2];
    // The end of the failure text is not fixed here, so the box is checked by its beginning and
    // then put into the expected list at its place: index 2, after the export question and the
    // overwrite question.
    expected_.insert(expected_.begin() + 2, ui.Texts()[2]);
    CheckMessages();
    EXPECT_FALSE(ui.messages[3].beep);
    EXPECT_FALSE(form->isVisible());
    std::vector<std::string> written;
    for (const auto& e : ListDirectory(floppy)) written.push_back(e.name);
    // Declining Alpha skips the whole job: its program is not written either, although only the
    // drawing was in the way.
    EXPECT_EQ(written, (Lines{"Alpha.drw", "Beta.prg", "MY PART 12.drw", "MY PART 12.prg"}));
    EXPECT_EQ(ReadFileBytes(floppy + "Alpha.drw").value_or(""), "old");
    EXPECT_EQ(suite.ProgramDrive, floppy);
    EXPECT_EQ(form->ExternalMode, 0);
}

TEST_F(ExternalFormTest, OptionsAreSavedAfterNoButNotAfterCancel) {
    const Lines before = {"1", "tap", "3", "2", floppy, "******"};
    WriteSettings(before);
    {
        auto form = Open(3);
        EXPECT_TRUE(form->FormatOption[1]->isChecked());
        form->FormatOption[2]->click();
        Select(form->ExportFileList[2], {"Beta"});
        // Cancel must leave the settings file as it was, even though a format was clicked; the
        // second half makes the same choices and ends with No to show the difference.
        form->ExportCancel->click();
        EXPECT_FALSE(form->isVisible());
        EXPECT_EQ(Settings(), before);
        EXPECT_EQ(form->ExternalMode, 0);
    }
    auto form = Open(3);
    form->FormatOption[2]->click();
    Select(form->ExportFileList[2], {"Beta"});
    Expect("Export \"Beta\"\nTo \"" + floppy + "\" ?", MessageAnswer::No);
    form->ExportOk->click();
    EXPECT_FALSE(form->isVisible());
    // The format goes from 1 to 2, and the third line from 3 to 2 because Lookup takes the
    // drawings out. The extension "tap" is kept although Lookup does not let it be edited.
    EXPECT_EQ(Settings(), (Lines{"2", "tap", "2", "2", floppy, "******"}));
    EXPECT_TRUE(ListDirectory(floppy).empty());
    EXPECT_EQ(suite.ProgramDrive, floppy);
    CheckMessages();
}

TEST_F(ExternalFormTest, LookupUnticksAndDisablesTheDrawings) {
    auto form = Open(3);
    EXPECT_TRUE(form->FileCheck[1]->isChecked());
    EXPECT_TRUE(form->FileCheck[2]->isChecked());
    EXPECT_TRUE(form->ExtentionCombo->isEnabled());
    // A single click has to change several things together: the drawings box, the extension with
    // its label, and the kinds the list is built from.
    form->FormatOption[2]->click();
    EXPECT_FALSE(form->FileCheck[1]->isChecked());
    EXPECT_FALSE(form->FileCheck[1]->isEnabled());
    EXPECT_FALSE(form->ExtentionCombo->isEnabled());
    EXPECT_FALSE(form->ExtentionLabel->isEnabled());
    EXPECT_EQ(test::Items(form->ExportFileList[2]), (Lines{"Alpha", "Beta", "MY PART 12"}));
    EXPECT_EQ(form->FileKinds(), 2);
    // Without programs the list is empty and there is nothing to export.
    form->FileCheck[2]->click();
    EXPECT_TRUE(test::Items(form->ExportFileList[2]).empty());
    Expect("No Files Selected !");
    form->ExportOk->click();
    EXPECT_TRUE(form->isVisible());
    // Back to Normal: the drawings can be ticked again, the extension waits for the programs.
    form->FormatOption[0]->click();
    EXPECT_TRUE(form->FileCheck[1]->isEnabled());
    EXPECT_FALSE(form->ExtentionCombo->isEnabled());
    form->FileCheck[1]->click();
    // Beta drops out because it has no drawing; only jobs with a file of a ticked kind are listed.
    EXPECT_EQ(test::Items(form->ExportFileList[2]), (Lines{"Alpha", "MY PART 12"}));
    form->FileCheck[2]->click();
    EXPECT_TRUE(form->ExtentionCombo->isEnabled());
    CheckMessages();

    // Opened in Lookup with the drawings remembered ticked: unticked and disabled; the single
    // list answers for itself.
    WriteSettings({"2", "prg", "1", "1", floppy, "******"});
    auto single = Open(4);
    EXPECT_TRUE(single->FormatOption[2]->isChecked());
    EXPECT_FALSE(single->FileCheck[1]->isChecked());
    EXPECT_FALSE(single->FileCheck[1]->isEnabled());
    EXPECT_TRUE(test::Items(single->ExportFileList[1]).empty());
    Expect("No File Selected !");
    single->ExportOk->click();
    CheckMessages();
}

TEST_F(ExternalFormTest, LookupExportWritesNumbersAndTheIndex) {
    auto form = Open(3);
    form->FormatOption[2]->click();
    // Selected in reverse on purpose: the numbers follow the order of the list, not the order of
    // selection.
    Select(form->ExportFileList[2], {"Beta", "Alpha"});
    Expect("Export 2 Files\nTo \"" + floppy + "\" ?", MessageAnswer::Yes);
    Expect("2 Files Exported !");
    form->ExportOk->click();
    CheckMessages();
    // List order: Alpha first; its line, carried over at Beta's export, is written back trimmed.
    EXPECT_EQ(ReadFileBytes(floppy + "Work.lkp").value_or(""), "Alpha, 1\r\nBeta, 2 \r\n******\r\n");
    // Each program is stored under its bare number, and Work.lkp is what leads from the job name
    // to it.
    EXPECT_TRUE(FileExists(floppy + "1"));
    EXPECT_TRUE(FileExists(floppy + "2"));
}

TEST_F(ExternalFormTest, ExportFromAnotherDirectoryButNeverFromADriveThatIsNotReady) {
    Put("PUNCH1/Other", {"Gear.prg"}, "gear");
    // The drive is mapped to a folder that the test does not create, which makes it count as not
    // ready.
    suite.Devices.SetDrive("A:", dir / "nofloppy");
    auto form = Open(3);
    test::Choose(form->ExportDirectoryList, "A: [Floppy Disk]");
    Expect("Disc Not Ready !");
    form->ExportDirectoryList_Click();
    EXPECT_TRUE(ui.messages.back().beep);
    // After the refusal the shown entry, SelectedDirectory and the job list must agree again, or a
    // later export would take jobs from a directory other than the one shown.
    EXPECT_EQ(form->ExportDirectoryList->currentText().toStdString(), "Tarnivex");
    EXPECT_EQ(form->SelectedDirectory, "Tarnivex");
    EXPECT_EQ(test::Items(form->ExportFileList[2]), (Lines{"Alpha", "Beta", "MY PART 12"}));

    test::Choose(form->ExportDirectoryList, "Other");
    form->ExportDirectoryList_Click();
    EXPECT_EQ(test::Items(form->ExportFileList[2]), (Lines{"Gear"}));
    Select(form->ExportFileList[2], {"Gear"});
    Expect("Export \"Gear\"\nTo \"" + floppy + "\" ?", MessageAnswer::Yes);
    Expect("1 File Exported !");
    form->ExportOk->click();
    CheckMessages();
    EXPECT_EQ(ReadFileBytes(floppy + "Gear.prg").value_or(""), "gear");
    // An export from another directory makes that directory current, in the suite and in the saved
    // configuration.
    EXPECT_EQ(suite.JobDirectoryName, "Other");
    EXPECT_NE(Config().find("Other"), std::string::npos);
}

TEST_F(ExternalFormTest, ImportIntoAnotherDirectoryWhichBecomesCurrent) {
    for (const char* f : {"PART.TAP", "job.drw", "job.dxf", "job.prg"}) ASSERT_TRUE(ReplaceFile(floppy + f, f));
    auto form = Open(1);
    EXPECT_EQ(form->windowTitle().toStdString(), "Import Files");
    EXPECT_TRUE(form->ImportFrame->isVisible());
    EXPECT_FALSE(form->ExportFrame->isVisible());
    EXPECT_EQ(form->ImportDirectoryList->currentText().toStdString(), "Tarnivex");
    EXPECT_EQ(form->focusWidget(), form->ImportFileList);
    form->ImportFolderList->SetPath(floppy);
    EXPECT_EQ(test::Items(form->ImportFileList), (Lines{"job.prg"}));
    // The entry has to be matched with its padding blanks. The wider pattern also brings in
    // PART.TAP, which sorts after the job files because letter case is ignored.
    test::Choose(form->ImportPatternCombo, "*.*             All Files ");
    EXPECT_EQ(test::Items(form->ImportFileList), (Lines{"job.drw", "job.dxf", "job.prg", "PART.TAP"}));

    Expect("No Files Selected !");
    form->ImportOk->click();
    test::Choose(form->ImportDirectoryList, "Other");
    Select(form->ImportFileList, {"PART.TAP", "job.drw"});
    Expect("Import 2 Files\nTo \"Other\" ?", MessageAnswer::Yes);
    Expect("2 Files Imported !");
    form->ImportOk->click();
    CheckMessages();
    EXPECT_FALSE(form->isVisible());
    // Two chosen files become three: job.drw brings its job.dxf along, while job.prg was not
    // chosen and stays out. PART.TAP gets .prg added behind its own extension. The message still
    // counts the two chosen files.
    EXPECT_EQ(Files("PUNCH1/Other"), (Lines{"job.drw", "job.dxf", "PART.TAP.prg"}));
    EXPECT_EQ(suite.JobDirectoryName, "Other");
    EXPECT_NE(Config().find("Other"), std::string::npos);
    EXPECT_EQ(suite.ProgramDrive, floppy);
}

TEST_F(ExternalFormTest, ImportOfOneFileAsksWithItsNameAndNoImportsNothing) {
    ASSERT_TRUE(ReplaceFile(floppy + "Beta.prg", "new"));
    auto form = Open(2);
    form->ImportFolderList->SetPath(floppy);
    // The folder holds one matching file, so selecting everything gives the question with a file
    // name instead of a count.
    form->SelectAll->click();
    Expect("Import \"Beta.prg\"\nTo \"Tarnivex\" ?", MessageAnswer::No);
    form->ImportOk->click();
    EXPECT_FALSE(form->isVisible());
    // The folder's file holds "new" and the job's own "job", so the content shows that No left the
    // job alone. The folder is remembered all the same.
    EXPECT_EQ(ReadFileBytes(Job("PUNCH1/Tarnivex") + "Beta.prg").value_or(""), "job");
    EXPECT_EQ(suite.ProgramDrive, floppy);
    // Declined replacement counts nothing.
    form = Open(1);
    form->ImportFolderList->SetPath(floppy);
    form->SelectAll->click();
    Expect("Import \"Beta.prg\"\nTo \"Tarnivex\" ?", MessageAnswer::Yes);
    Expect("\"Beta\" Already Exists !\n\nOverwrite It ?", MessageAnswer::No);
    Expect("No Files Imported !");
    form->ImportOk->click();
    CheckMessages();
}

TEST_F(ExternalFormTest, TheMainWindowEntriesOpenTheDialog) {
    FrontEnd window(suite, ui);
    ASSERT_TRUE(window.Form_Load().Ok);
    bool seen = false;
    // The handler is set up first because the menu call below does not return until the dialog is
    // closed. The flag proves that the handler ran; without it the checks inside could be skipped
    // unnoticed.
    test::OnModal<ExternalForm>([&](ExternalForm& form) {
        seen = true;
        EXPECT_EQ(form.windowTitle().toStdString(), "Export Files");
        EXPECT_EQ(form.ListStyle, TransferListStyle::Several);
        EXPECT_FALSE(window.MenuAction("FileMenu")->isEnabled());
        form.ExportCancel->click();
    });
    window.ExternalItem_Click(3);
    EXPECT_TRUE(seen);
    EXPECT_TRUE(window.MenuAction("FileMenu")->isEnabled());
    EXPECT_TRUE(ui.messages.empty());
}

}  // namespace
}  // namespace tarnivex
