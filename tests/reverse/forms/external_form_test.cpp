// The import dialog of reverse engineering, offscreen, on a "floppy" folder mapped as drive A.
#include "reverse/forms/external_form.h"

#include <filesystem>

#include <QComboBox>
#include <QGroupBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QPushButton>

#include "common/forms/directory_list_box.h"
#include "drawing/entity.h"
#include "fixtures/file_size_limit.h"
#include "frontend/forms/browsend_form.h"
#include "reverse/import_files.h"
#include "reverse_dialog_fixture.h"

namespace tarnivex::test {
namespace {

using reverse::ExternalForm;
using Names = std::vector<std::string>;

// Drives the import dialog against a temporary tree, with a folder standing for the floppy in
// drive A. A test puts files into the source and destination folders, opens the dialog for
// programs or for sub-routines, queues the answers for the message boxes to come, and then clicks;
// the click runs the whole import before it returns. Afterwards the texts shown, the files on disk
// and the shared state are compared. That state carries the mode and the remembered folder from
// one opening to the next, so a test that opens the dialog twice depends on what the first closing
// left there.
class ImportDialogTest : public ReverseDialogTest {
protected:
    // The drive and the remembered folder are set after Start, so that nothing start-up loads can
    // replace them.
    void SetUp() override {
        Start();
        floppy = dir / "floppy/";
        ASSERT_TRUE(MakeDirectories(floppy));
        suite.Devices.SetDrive("A:", dir / "floppy");
        state.ImportDirectory = floppy;
    }
    // A drawing is written whole, holding the text given as its material name: an import takes
    // in only whole drawings.
    void Put(const std::string& folder, const Names& names, const std::string& bytes = "x") const {
        // The folder is made here, so a test may name one that does not exist yet.
        ASSERT_TRUE(MakeDirectories(folder));
        for (const std::string& name : names) {
            // The length is tested first because size() - 4 would wrap around for a shorter name
            // and substr would throw. "NOEXT" has five characters and is compared by its last
            // four, "OEXT"; "O1" never reaches the comparison.
            const bool drawing = name.size() > 4 && EqualsIgnoreCase(name.substr(name.size() - 4), ".drw");
            ASSERT_TRUE(ReplaceFile(JoinPath(folder, name), drawing ? WholeDrawing(bytes) : bytes).Ok);
        }
    }
    // Builds the smallest whole drawing: a header record alone, with a record count of 1 that
    // counts the header itself. The marker is cut or padded with blanks to the fixed text width,
    // so "new" and "old" give files of equal size that differ in content.
    static std::string WholeDrawing(const std::string& marker) {
        DrawingHeader header;
        header.RecordCount = 1;
        header.Text = marker.substr(0, DrawingEntity::kTextWidth);
        header.Text.resize(DrawingEntity::kTextWidth, ' ');
        // The buffer has its full record size before the encoding, which writes through a bare
        // pointer and cannot make it grow.
        std::string bytes(DrawingEntity::kSize, '\0');
        EncodeEntity(header, bytes.data());
        return bytes;
    }
    // The mode goes into the state before the dialog is made, since Open loads the form at once
    // and the mode decides its title and patterns.
    std::unique_ptr<ExternalForm> OpenIn(std::int16_t mode) {
        state.ExternalMode = mode;
        return Open<ExternalForm>();
    }
    // Sends one key press per character straight to the box, whatever has the focus. The key code
    // is 0 and the character travels as the event's text, so the box judges it by that text.
    // sendEvent returns after the event is handled, which lets the event live on the stack.
    static void Type(QWidget* box, const std::string& keys) {
        for (char key : keys) {
            QKeyEvent press(QEvent::KeyPress, 0, Qt::NoModifier, QString(QChar::fromLatin1(key)));
            QCoreApplication::sendEvent(box, &press);
        }
    }
    // A finished or cancelled dialog is hidden and has set the mode back to 0; a dialog that stays
    // open keeps its mode.
    static void Closed(const ExternalForm& form, const reverse::ReverseState& state) {
        EXPECT_FALSE(form.isVisible());
        EXPECT_EQ(state.ExternalMode, 0);
    }

    std::string floppy;
};

TEST_F(ImportDialogTest, ProgramsOpenOnTheRememberedFolderAndFilterByThePattern) {
    Put(floppy, {"PART.drw", "PART.dxf", "GEAR.PRG", "Nut.prg", "notes.txt", "O1.nc", "NOEXT"});
    auto form = OpenIn(reverse::ImportPrograms);
    EXPECT_EQ(FromQString(form->windowTitle()), "Import Files");
    EXPECT_EQ(FromQString(form->ListLabel->text()), "Import Files");
    EXPECT_TRUE(form->ExternalFrame->isVisible());
    EXPECT_EQ(form->focusWidget(), form->ExFileList);
    EXPECT_EQ(Items(form->ExPatternCombo), (Names{"*.prg           Programs ", "*.drw           Drawings ",
                                                  "*.*             All Files "}));
    EXPECT_EQ(form->ExPatternCombo->currentIndex(), 0);
    EXPECT_EQ(form->ExDirectoryList->Path(), floppy);
    EXPECT_NE(FromQString(form->ExDriveList->currentText()).find(floppy), std::string::npos);
    // Patterns match whatever the letter case; "*.*" also takes a name without a dot.
    EXPECT_EQ(Items(form->ExFileList), (Names{"GEAR.PRG", "Nut.prg"}));
    form->ExPatternCombo->setCurrentIndex(1);
    EXPECT_EQ(Items(form->ExFileList), (Names{"PART.drw"}));
    form->ExPatternCombo->setCurrentIndex(2);
    // All seven files put on the floppy, NOEXT among them.
    EXPECT_EQ(Items(form->ExFileList).size(), 7u);

    // A typed pattern; then one of 14 characters, of which only the first 12 count.
    QLineEdit* box = form->ExPatternCombo->lineEdit();
    box->clear();
    Type(box, "*.nc");
    EXPECT_EQ(Items(form->ExFileList), (Names{"O1.nc"}));
    // "Nut.prg" and five blanks fill the 12 characters that count, so "ZZ" falls away and the
    // blanks do not spoil the match.
    box->setText("Nut.prg     ZZ");
    EXPECT_EQ(Items(form->ExFileList), (Names{"Nut.prg"}));
    // The box takes 36 characters; a 37th and characters outside the pattern alphabet beep.
    box->setText(QString(36, 'a'));
    // With text still selected the next key would replace it, and the box would never be asked to
    // take a 37th character.
    box->deselect();
    box->end(false);
    const int beeps = ui.beeps;
    Type(box, "b");
    EXPECT_EQ(box->text().size(), 36);
    // Emptied so that the blank typed next is a leading one.
    box->clear();
    Type(box, " /x?*");
    EXPECT_EQ(FromQString(box->text()), "x?*");
    EXPECT_EQ(ui.beeps, beeps + 3);  // the 37th character, the leading blank and "/"
    form->ExternalCncl->click();
    Closed(*form, state);
    EXPECT_TRUE(ui.Texts().empty());
}

// The question counts the files selected, the closing notice those copied: three are selected, the
// overwrite of B.prg is declined, and A.prg and C.drw make two. Declining one file does not stop
// the files after it.
TEST_F(ImportDialogTest, SelectAllAndADeclinedOverwriteCountTwoOfThree) {
    Put(floppy, {"A.prg", "B.prg", "C.drw"}, "new");
    Put(suite.JobDirectory, {"B.prg"}, "old");
    auto form = OpenIn(reverse::ImportPrograms);
    form->ExPatternCombo->setCurrentIndex(2);
    form->SelectAll->click();
    EXPECT_EQ(form->ExFileList->selectedItems().size(), 3);
    EXPECT_EQ(form->focusWidget(), form->ExFileList);
    // Answers are queued in the order in which the boxes will appear, before the click, because
    // the click does not return until the last box is answered.
    Expect("Import 3 Files\nTo \"Tarnivex\" ?", MessageAnswer::Yes);
    Expect("\"B\" Already Exists !\n\nOverwrite It ?", MessageAnswer::No);
    Expect("2 Files Imported !");
    form->ExternalOk->click();
    CheckMessages();
    Closed(*form, state);
    EXPECT_EQ(FilesIn(suite.JobDirectory), (Names{"A.prg", "B.prg", "C.drw"}));
    // B.prg is in the job directory either way, so its content has to show that the declined copy
    // left it alone.
    EXPECT_EQ(ReadFileBytes(suite.JobDirectory + "B.prg").value_or(""), "old");
    EXPECT_EQ(state.ImportDirectory, floppy);
}

// A drawing brings its companions PART.dxf and PART.usr along, while PART.prg and PART.inf stay
// behind. The notice still says one file, since it counts the selected entry and not the files
// written.
TEST_F(ImportDialogTest, OneFileIsNamedInTheQuestion) {
    Put(floppy, {"PART.drw", "PART.dxf", "PART.usr", "PART.prg", "PART.inf"});
    auto form = OpenIn(reverse::ImportPrograms);
    form->ExPatternCombo->setCurrentIndex(1);
    Select(form->ExFileList, {"PART.drw"});
    Expect("Import \"PART.drw\"\nTo \"Tarnivex\" ?", MessageAnswer::Yes);
    Expect("1 File Imported !");
    form->ExternalOk->click();
    CheckMessages();
    EXPECT_EQ(FilesIn(suite.JobDirectory), (Names{"PART.drw", "PART.dxf", "PART.usr"}));
}

// Covers both ways of having no selection. Under "*.prg" the file O1000 is not listed at all,
// while the sub-routine mode lists it but nobody has picked it.
TEST_F(ImportDialogTest, NothingSelectedKeepsTheDialogOpen) {
    Put(floppy, {"O1000"});
    for (const std::int16_t mode : {reverse::ImportPrograms, reverse::ImportSubRoutines}) {
        auto form = OpenIn(mode);
        expected.push_back(mode == reverse::ImportPrograms ? "No Files Selected !" : "No Sub-Routines Selected !");
        ui.Answer(MessageAnswer::Ok);
        const int beeps = ui.beeps;
        form->ExternalOk->click();
        EXPECT_EQ(ui.beeps, beeps + 1);
        EXPECT_TRUE(form->isVisible());
        // The mode must survive the refusal, as the dialog is still open and working in it.
        EXPECT_EQ(state.ExternalMode, mode);
        // Cancelled before the next turn, which opens a new dialog on the same state.
        form->ExternalCncl->click();
    }
    // One comparison after the loop covers both turns, because the shown texts and the expected
    // ones both pile up.
    CheckMessages();
}

// Answering No to the import closes the dialog and remembers the folder it stood on, although
// nothing was copied. Cancel differs from it in leaving the remembered folder as it was.
TEST_F(ImportDialogTest, ADeclinedImportCopiesNothingAndTheNextOpeningStartsThere) {
    const std::string other = dir / "floppy/deeper/";
    Put(other, {"A.prg", "B.prg"});
    auto form = OpenIn(reverse::ImportPrograms);
    // Moving the directory list also refills the file list, which the next check relies on.
    ASSERT_TRUE(form->ExDirectoryList->SetPath(other));
    EXPECT_EQ(Items(form->ExFileList), (Names{"A.prg", "B.prg"}));
    form->SelectAll->click();
    Expect("Import 2 Files\nTo \"Tarnivex\" ?", MessageAnswer::No);
    form->ExternalOk->click();
    CheckMessages();
    Closed(*form, state);
    EXPECT_TRUE(FilesIn(suite.JobDirectory).empty());
    EXPECT_EQ(state.ImportDirectory, other);
    auto again = OpenIn(reverse::ImportPrograms);
    EXPECT_EQ(again->ExDirectoryList->Path(), other);
    // Cancel remembers nothing.
    ASSERT_TRUE(again->ExDirectoryList->SetPath(floppy));
    again->ExternalCncl->click();
    EXPECT_EQ(state.ImportDirectory, other);
}

// Sub-routines keep their names exactly, with or without an extension, and go to the library
// folder instead of the job directory. The question therefore names no destination.
TEST_F(ImportDialogTest, SubRoutinesGoUnchangedIntoTheLibrary) {
    Put(floppy, {"O1000", "O2000.nc"}, "new");
    Put(suite.RevSubsDirectory, {"O1000"}, "old");
    auto form = OpenIn(reverse::ImportSubRoutines);
    EXPECT_EQ(FromQString(form->windowTitle()), "Import Sub-Routines");
    EXPECT_EQ(Items(form->ExPatternCombo), (Names{"*.*             All Files "}));
    EXPECT_EQ(Items(form->ExFileList), (Names{"O1000", "O2000.nc"}));
    form->SelectAll->click();
    Expect("Import 2 Sub-Routines ?", MessageAnswer::Yes);
    Expect("\"O1000\" Already Exists !\n\nOverwrite It ?", MessageAnswer::No);
    Expect("1 Sub-Routine Imported !");
    form->ExternalOk->click();
    // The messages are not compared yet; the check at the end of the test takes in both imports.
    Closed(*form, state);
    EXPECT_EQ(FilesIn(suite.RevSubsDirectory), (Names{"O1000", "O2000.nc"}));
    EXPECT_EQ(ReadFileBytes(suite.RevSubsDirectory + "O1000").value_or(""), "old");
    EXPECT_EQ(ReadFileBytes(suite.RevSubsDirectory + "O2000.nc").value_or(""), "new");

    // The second round accepts the overwrite declined in the first, so the same file now changes
    // from "old" to "new".
    auto one = OpenIn(reverse::ImportSubRoutines);
    Select(one->ExFileList, {"O1000"});
    Expect("Import \"O1000\" ?", MessageAnswer::Yes);
    Expect("\"O1000\" Already Exists !\n\nOverwrite It ?", MessageAnswer::Yes);
    Expect("1 Sub-Routine Imported !");
    one->ExternalOk->click();
    CheckMessages();
    EXPECT_EQ(ReadFileBytes(suite.RevSubsDirectory + "O1000").value_or(""), "new");
}

// First a drive whose folder does not exist is chosen, then the disc vanishes between the listing
// and the import. Neither may move the dialog off the last good folder or copy anything.
TEST_F(ImportDialogTest, ADriveThatIsNotReady) {
    Put(floppy, {"A.prg"});
    suite.Devices.SetDrive("B:", dir / "nofloppy");
    auto form = OpenIn(reverse::ImportPrograms);
    const int none = form->ExDriveList->findText(ToQString("b: [" + (dir / "nofloppy/") + "]"));
    // findText gives -1 for an entry it does not find, and choosing that index would merely clear
    // the box.
    ASSERT_GE(none, 0);
    Expect("Drive Not Ready !");
    // The change is handled inside this call, so the answer to its notice had to be queued before.
    form->ExDriveList->setCurrentIndex(none);
    CheckMessages();
    EXPECT_EQ(form->ExDirectoryList->Path(), floppy);
    EXPECT_EQ(Items(form->ExFileList), (Names{"A.prg"}));
    EXPECT_NE(FromQString(form->ExDriveList->currentText()).find(floppy), std::string::npos);

    // The disc taken out before Ok: asked once more, then the dialog stays open.
    Select(form->ExFileList, {"A.prg"});
    // The file list was filled earlier and still offers A.prg, so the loss shows up only when the
    // import is confirmed.
    std::filesystem::rename(dir / "floppy", dir / "away");
    Expect("Import \"A.prg\"\nTo \"Tarnivex\" ?", MessageAnswer::Yes);
    Expect("Disc Not Ready !");
    form->ExternalOk->click();
    CheckMessages();
    EXPECT_TRUE(form->isVisible());
    EXPECT_EQ(form->focusWidget(), form->ExDriveList);
    EXPECT_TRUE(FilesIn(suite.JobDirectory).empty());
    // Put back while the notice is up: the import goes on.
    ui.onMessage = [&](const Message& m) {
        if (m.text == "Disc Not Ready !") std::filesystem::rename(dir / "away", dir / "floppy");
    };
    // The file is not selected again: the question naming A.prg shows that the selection outlived
    // the failed attempt.
    Expect("Import \"A.prg\"\nTo \"Tarnivex\" ?", MessageAnswer::Yes);
    Expect("Disc Not Ready !");
    Expect("1 File Imported !");
    form->ExternalOk->click();
    CheckMessages();
    Closed(*form, state);
    EXPECT_EQ(FilesIn(suite.JobDirectory), (Names{"A.prg"}));
}

// Two fallbacks, both without a message: if the drive itself is missing the dialog opens on the
// program drive, and if just the folder is missing it opens on the root of that folder's drive.
TEST_F(ImportDialogTest, TheRememberedFolderGivesWayWhenItCannotBeOpened) {
    suite.Devices.SetDrive("B:", dir / "nofloppy");
    state.ImportDirectory = dir / "nofloppy/jobs/";
    auto form = OpenIn(reverse::ImportPrograms);
    EXPECT_EQ(form->ExDirectoryList->Path(), WithTrailingSlash(suite.ProgramDrive));
    form->ExternalCncl->click();
    // Gone from a drive that is still there: that drive's root.
    state.ImportDirectory = floppy + "gone/";
    auto again = OpenIn(reverse::ImportPrograms);
    EXPECT_EQ(again->ExDirectoryList->Path(), floppy);
    EXPECT_TRUE(ui.Texts().empty());
}

// Source and destination are the same folder here, where a plain copy could empty a file while
// reading it. The files are passed over without an overwrite question, and the count is none.
TEST_F(ImportDialogTest, AnImportFromTheJobDirectoryItselfLosesNothing) {
    Put(suite.JobDirectory, {"PART.drw", "PART.prg", "PART.inf"}, "mine");
    state.ImportDirectory = suite.JobDirectory;
    auto form = OpenIn(reverse::ImportPrograms);
    form->ExPatternCombo->setCurrentIndex(2);
    form->SelectAll->click();
    Expect("Import 3 Files\nTo \"Tarnivex\" ?", MessageAnswer::Yes);
    Expect("No Files Imported !");
    form->ExternalOk->click();
    CheckMessages();
    EXPECT_EQ(FilesIn(suite.JobDirectory), (Names{"PART.drw", "PART.inf", "PART.prg"}));
    for (const std::string& name : FilesIn(suite.JobDirectory))
        EXPECT_EQ(ReadFileBytes(suite.JobDirectory + name).value_or(""), name == "PART.drw" ? WholeDrawing("mine") : "mine")
            << name;
}

TEST_F(ImportDialogTest, ACopyThatFailsIsNamedAndNotCounted) {
    Put(floppy, {"SMALL.prg"}, "x");
    Put(floppy, {"LARGE.prg"}, std::string(4096, 'x'));
    Put(suite.JobDirectory, {"LARGE.prg"}, "old");
    auto form = OpenIn(reverse::ImportPrograms);
    form->SelectAll->click();
    Expect("Import 2 Files\nTo \"Tarnivex\" ?", MessageAnswer::Yes);
    Expect("\"LARGE\" Already Exists !\n\nOverwrite It ?", MessageAnswer::Yes);
    ui.Answer(MessageAnswer::Ok);  // the failure, checked below
    Expect("1 File Imported !");
    {
        // The limit holds for this block alone, after the test files were written and before the
        // results are read.
        FileSizeLimit limit(1024);
        form->ExternalOk->click();
    }
    const auto texts = ui.Texts();
    // The import question, the overwrite question, the failure and the count, in that order; the
    // failure is therefore at index 2.
    ASSERT_EQ(texts.size(), 4u);
    // A search backwards from position 0 can match only at the start, so this compares the
    // beginning of the text and leaves its ending open.
    EXPECT_EQ(texts[2].rfind("Unable To Copy \"" + floppy + "LARGE.prg\" To \"", 0), 0u) << texts[2];
    EXPECT_EQ(texts[3], "1 File Imported !");
    EXPECT_EQ(ReadFileBytes(suite.JobDirectory + "LARGE.prg").value_or(""), "old");
    EXPECT_EQ(ReadFileBytes(suite.JobDirectory + "SMALL.prg").value_or(""), "x");
}

// The characters ":" and "?" become "_", with a notice for each renamed file. The notice gives the
// name before the program extension is added: "what?.nc" is announced as "what_.nc" and stored as
// "what_.nc.prg", while "A_B.prg" already has the extension.
TEST_F(ImportDialogTest, ASourceNameThatIsNotPlainArrivesUnderASafeName) {
    Put(floppy, {"A:B.prg", "what?.nc"});
    auto form = OpenIn(reverse::ImportPrograms);
    form->ExPatternCombo->setCurrentIndex(2);
    form->SelectAll->click();
    Expect("Import 2 Files\nTo \"Tarnivex\" ?", MessageAnswer::Yes);
    Expect("\"A:B.prg\" Is Not A Valid File Name !\n\nIt Is Imported As \"A_B.prg\"");
    Expect("\"what?.nc\" Is Not A Valid File Name !\n\nIt Is Imported As \"what_.nc\"");
    Expect("2 Files Imported !");
    form->ExternalOk->click();
    CheckMessages();
    EXPECT_EQ(FilesIn(suite.JobDirectory), (Names{"A_B.prg", "what_.nc.prg"}));
}

// Entries 1 and 2 of the import menu stand for modes 1 and 3, so the entry number cannot serve as
// the mode.
TEST_F(ImportDialogTest, TheMenuEntriesOpenTheDialogInTheirModeWithTheMenusOff) {
    Put(floppy, {"O1000"});
    for (int item : {1, 2}) {
        // The body is handed over before the trigger, which blocks in the dialog's own loop; the
        // Cancel click at its end is what lets the trigger return.
        OnModal<ExternalForm>([&](ExternalForm& form) {
            EXPECT_FALSE(MenusEnabled());
            EXPECT_EQ(state.ExternalMode, item == 1 ? 1 : 3);
            EXPECT_EQ(FromQString(form.windowTitle()), item == 1 ? "Import Files" : "Import Sub-Routines");
            form.ExternalCncl->click();
        });
        window->ImportItem[item]->trigger();
        EXPECT_TRUE(MenusEnabled());
        EXPECT_EQ(state.ExternalMode, 0);
    }
}

}  // namespace
}  // namespace tarnivex::test
