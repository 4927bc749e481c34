/*
 * Drives the restore dialog against real files: SetUp lays out an undo directory and two job
 * directories, a test types a name and presses Ok, and the outcome is read from the boxes recorded
 * in ui, the files on disk, the current job directory and the last-file record. Answers to the
 * boxes are queued with ui.Answer before the click that raises them. Most tests work on a form
 * made by Open; the last one goes through the main window's menu, which looks for the undo drawing
 * before it shows the dialog.
 */
#include "common/nc_text.h"
#include "frontend/forms/restore_form.h"

#include <memory>
#include <set>
#include <string>
#include <vector>

#include <QGroupBox>
#include <QComboBox>
#include <QLineEdit>
#include <QCoreApplication>
#include <QPushButton>

#include "platform/qt/qt_text.h"
#include "dialog_fixture.h"
#include "fixtures/file_size_limit.h"
#include "frontend/forms/front_end.h"
#include "platform/files.h"

namespace tarnivex {
namespace {

using Names = std::set<std::string>;

// The undo copy: the drawing, two bend files (one in capitals), the bitmap (its extension
// starts with b too) and files that do not travel. Job directories "Tarnivex" (current) and
// "Other" of PUNCH1.
class RestoreFormTest : public test::DialogTest {
protected:
    // Each undo file holds "undo " and its own name, and Plate.drw holds "mine", so a test can
    // tell from the bytes which file a restored copy came from. The files are in place before
    // Start.
    void SetUp() override {
        undo = tree.ProgramDirectory() + "Undo/";
        ASSERT_TRUE(MakeDirectories(undo));
        for (const char* f : {"Restore.drw", "Restore.b01", "RESTORE.B02", "Restore.txt", "Other.b05"})
            ASSERT_TRUE(ReplaceFile(undo + f, std::string("undo ") + f));
        Put("PUNCH1/Tarnivex", {"Plate.drw"}, "mine");
        Put("PUNCH1/Other", {"Gear.drw", "Gear.prg"});
        Start();
    }
    // The callback stands in for the main window's status line and counts its calls. It captures
    // the fixture, so the form must not outlive it.
    std::unique_ptr<RestoreForm> Open() {
        auto form = std::make_unique<RestoreForm>(suite, ui, busy, [this] { ++statusRedrawn; });
        form->Form_Load();
        form->show();
        QCoreApplication::processEvents();
        return form;
    }
    // A set makes the comparison independent of the listing order, while letter case still counts:
    // "Plate.b01" and "Plate.B01" would be two names.
    Names FileSet(const std::string& stemAndDirectory) const {
        const auto files = Files(stemAndDirectory);
        return Names(files.begin(), files.end());
    }
    std::string undo;
    int statusRedrawn = 0;
};

// An accented letter and a 33rd character vanished as they were typed, with a beep only. They go
// into the box, and Ok refuses the name with the rule it breaks; nothing is restored.
TEST_F(RestoreFormTest, TypedLettersOutsideTheRuleReachTheBoxAndAreRefusedWithIt) {
    // Each name breaks one rule alone: the first has 15 characters, well within the limit, but two
    // accented letters; the second has nothing but plain letters and is one character too long.
    const struct {
        QString typed;
        std::string why;
    } cases[] = {
        {QString::fromUtf8("Blech f\u00fcr K\u00fcche"), std::string(kNcTextRule)},
        {QString(33, QChar('R')), "A Name Has At Most 32 Characters."},
    };
    const Names before = FileSet("PUNCH1/Tarnivex");
    for (const auto& c : cases) {
        SCOPED_TRACE(c.typed.toStdString());
        auto form = Open();
        // The counter runs on through the cases and a refusal beeps too, so it starts again here
        // to measure the typing alone.
        ui.beeps = 0;
        form->NameCombo->lineEdit()->setFocus();
        test::TypeKeys(form->NameCombo->lineEdit(), c.typed);
        EXPECT_EQ(form->NameCombo->currentText(), c.typed);
        EXPECT_EQ(ui.beeps, 0);
        ui.Answer(MessageAnswer::Ok);
        form->RestoreOk->click();
        EXPECT_EQ(ui.Texts().back(), "Invalid Drawing Name !\n" + c.why);
        EXPECT_TRUE(form->isVisible());
    }
    EXPECT_EQ(FileSet("PUNCH1/Tarnivex"), before);
}

TEST_F(RestoreFormTest, TheNameIsCheckedWhole) {
    auto form = Open();
    // The list offers the drawings without their extension, yet the box starts empty: no existing
    // name is proposed for overwriting.
    EXPECT_EQ(test::Items(form->NameCombo), (std::vector<std::string>{"Plate"}));
    EXPECT_TRUE(form->NameCombo->currentText().isEmpty());
    EXPECT_EQ(form->DirectoryList->currentText().toStdString(), "Tarnivex");
    const std::string path = "\n\"..\", \"/\", \"\\\" And \":\" Are Not Allowed In A Name.";
    const struct {
        const char* name;
        // An empty string stands for a box with the message line alone, as for blank names and the
        // reserved one.
        std::string why;  // the line after the message, where the name breaks a rule that has one
    } refused[] = {{"", ""}, {"   ", ""}, {"Auto-Reposition", ""}, {"a/b", path}, {"..", path}, {"Part*", "\n" + TypedNameRule(true)}};
    for (const auto& [bad, why] : refused) {
        // The text is set without key events, so no key filter can step in and the check made at
        // Ok has to catch the name.
        form->NameCombo->setEditText(bad);
        ui.Answer(MessageAnswer::Ok);
        form->RestoreOk->click();
        EXPECT_EQ(ui.Texts().back(), "Invalid Drawing Name !" + why) << bad;
        EXPECT_TRUE(ui.messages.back().beep);
        EXPECT_TRUE(form->isVisible());
    }
    // The reserved name is compared letter case included.
    form->NameCombo->setEditText("auto-reposition");
    ui.Answer(MessageAnswer::Ok);
    form->RestoreOk->click();
    EXPECT_EQ(ui.Texts().back(), "Last Modified Drawing Restored As\n\n\"auto-reposition\"");
    EXPECT_FALSE(ui.messages.back().beep);
    EXPECT_TRUE(FileExists(Job("PUNCH1/Tarnivex") + "auto-reposition.drw"));
}

TEST_F(RestoreFormTest, TheDrawingAndItsBendFilesTravelTheUndoCopyStays) {
    auto form = Open();
    form->NameCombo->setEditText("Plate");
    // After No the dialog stays open with the name still in it, which the second press of Ok below
    // relies on.
    ui.Answer(MessageAnswer::No);
    form->RestoreOk->click();
    EXPECT_EQ(ui.Texts(), (std::vector<std::string>{"Drawing \"Plate\"\n\nAlready Exists!  Overwrite it ?"}));
    EXPECT_EQ(ui.messages[0].defaultButton, MessageAnswer::No);
    EXPECT_TRUE(form->isVisible());
    EXPECT_EQ(ReadFileBytes(Job("PUNCH1/Tarnivex") + "Plate.drw").value_or(""), "mine");

    // Two boxes follow: the overwrite question, then the message that the drawing was restored.
    ui.Answer(MessageAnswer::Yes);
    ui.Answer(MessageAnswer::Ok);
    form->RestoreOk->click();
    EXPECT_FALSE(form->isVisible());
    // The stem is matched whatever its letter case and replaced by the typed name, while the
    // extension keeps its own case: RESTORE.B02 becomes Plate.B02. Restore.txt has the wrong
    // extension and Other.b05 the wrong stem, so neither arrives.
    EXPECT_EQ(FileSet("PUNCH1/Tarnivex"), (Names{"Plate.B02", "Plate.b01", "Plate.drw"}));
    EXPECT_EQ(ReadFileBytes(Job("PUNCH1/Tarnivex") + "Plate.drw").value_or(""), "undo Restore.drw");
    EXPECT_EQ(ReadFileBytes(Job("PUNCH1/Tarnivex") + "Plate.B02").value_or(""), "undo RESTORE.B02");
    // All five files are still there: a restore copies and does not move, so it can be repeated.
    EXPECT_EQ(ListDirectory(undo).size(), 5u);
    EXPECT_EQ(LastFile(), (std::vector<std::string>{"Tarnivex", "Plate", "******"}));
    // The drawing went into the directory that was already current, so the status line has nothing
    // new to show.
    EXPECT_EQ(statusRedrawn, 0);
}

TEST_F(RestoreFormTest, IntoAnotherDirectoryWhichBecomesCurrent) {
    auto form = Open();
    form->NameCombo->setEditText("Sprocket");
    // The directory is chosen after the name is typed, because the choice refills the list and
    // could wipe the box.
    test::Choose(form->DirectoryList, "Other");
    // The typed name stays; the list offers that directory's drawings.
    EXPECT_EQ(form->NameCombo->currentText().toStdString(), "Sprocket");
    EXPECT_EQ(test::Items(form->NameCombo), (std::vector<std::string>{"Gear"}));
    // One answer is enough: "Other" has no Sprocket, so no overwrite question comes before the
    // final message.
    ui.Answer(MessageAnswer::Ok);
    form->RestoreOk->click();
    EXPECT_TRUE(FileExists(Job("PUNCH1/Other") + "Sprocket.drw"));
    EXPECT_EQ(suite.JobDirectoryName, "Other");
    EXPECT_NE(Config().find("Other"), std::string::npos);
    EXPECT_EQ(statusRedrawn, 1);
    EXPECT_EQ(LastFile(), (std::vector<std::string>{"Other", "Sprocket", "******"}));
}

TEST_F(RestoreFormTest, AVanishedUndoDrawingRestoresNothing) {
    auto form = Open();
    form->NameCombo->setEditText("Plate");
    // The drawing goes after the dialog has opened, so the failure shows up at Ok and not at the
    // opening.
    ASSERT_TRUE(RemoveFile(undo + "Restore.drw"));
    ui.Answer(MessageAnswer::Yes);
    ui.Answer(MessageAnswer::Ok);
    form->RestoreOk->click();
    EXPECT_EQ(ui.Texts().back(), "No Drawing Restored !");
    EXPECT_TRUE(ui.messages.back().beep);
    // Unlike a refused name, which leaves the dialog open for another try, this ends it: no other
    // name would help.
    EXPECT_FALSE(form->isVisible());
    // The undo bend files still exist but are not copied without their drawing, and the old
    // Plate.drw survives even though the overwrite was accepted.
    EXPECT_EQ(FileSet("PUNCH1/Tarnivex"), (Names{"Plate.drw"}));
    EXPECT_EQ(ReadFileBytes(Job("PUNCH1/Tarnivex") + "Plate.drw").value_or(""), "mine");
    EXPECT_EQ(LastFile(), (std::vector<std::string>{"******"}));
}

TEST_F(RestoreFormTest, AFailedCopyIsNeitherAnnouncedNorRecorded) {
    // 200 bytes, so that the copy runs into the limit of 64 set below.
    ASSERT_TRUE(ReplaceFile(undo + "Restore.drw", std::string(200, 'u')));
    auto form = Open();
    form->NameCombo->setEditText("Sprocket");
    test::Choose(form->DirectoryList, "Other");
    ui.Answer(MessageAnswer::Ok);
    {
        // The block confines the limit to the click; the checks after it run without it.
        test::FileSizeLimit limit(64);
        form->RestoreOk->click();
    }
    ASSERT_EQ(ui.messages.size(), 1u);
    EXPECT_EQ(ui.messages[0].text.rfind("Unable To Restore Drawing \"Sprocket\" !\n\n", 0), 0u) << ui.messages[0].text;
    EXPECT_NE(ui.messages[0].text.find("(File too large)"), std::string::npos) << ui.messages[0].text;
    // No truncated drawing is left under the new name, and the directory chosen in the dialog does
    // not become current.
    EXPECT_FALSE(FileExists(Job("PUNCH1/Other") + "Sprocket.drw"));
    EXPECT_EQ(suite.JobDirectoryName, "Tarnivex");
    EXPECT_EQ(LastFile(), (std::vector<std::string>{"******"}));
}

TEST_F(RestoreFormTest, TheWindowOpensItOnlyWithAnUndoDrawing) {
    FrontEnd window(suite, ui);
    ASSERT_TRUE(window.Form_Load().Ok);
    window.MenuAction("RestoreItem")->trigger();
    // The dialog's action is handed over after the trigger and runs with the events below, so the
    // trigger must return without waiting for the dialog to close.
    test::OnModal<RestoreForm>([](RestoreForm& form) { form.RestoreCncl->click(); });
    QCoreApplication::processEvents();
    EXPECT_TRUE(ui.messages.empty());
    // The main window is already loaded when the drawing goes, so its presence has to be checked
    // at each click on the menu item, not once at loading.
    ASSERT_TRUE(RemoveFile(undo + "Restore.drw"));
    ui.Answer(MessageAnswer::Ok);
    window.MenuAction("RestoreItem")->trigger();
    QCoreApplication::processEvents();
    EXPECT_EQ(ui.Texts(), (std::vector<std::string>{"No Restorable Drawing Available !"}));
}

}  // namespace
}  // namespace tarnivex
