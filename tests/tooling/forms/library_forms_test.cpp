// The library dialog and the special-tool export dialog as the tool library window opens them.
#include <memory>

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QGroupBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <gtest/gtest.h>

#include "common/forms/directory_list_box.h"
#include "common/nc_text.h"
#include "platform/qt/qt_text.h"
#include "common/tool_records.h"
#include "fixtures/forms_app.h"
#include "fixtures/scripted_ui.h"
#include "fixtures/suite_tree.h"
#include "fixtures/temp_dir.h"
#include "platform/files.h"
#include "tooling/forms/editor_driver.h"
#include "tooling/forms/external_form.h"
#include "tooling/forms/library_form.h"
#include "tooling/forms/tool_library.h"

namespace tarnivex {
namespace {

std::vector<std::string> Items(const QListWidget* list) {
    std::vector<std::string> items;
    for (int i = 0; i < list->count(); ++i) items.push_back(FromQString(list->item(i)->text()));
    return items;
}

std::vector<std::string> Items(const QComboBox* box) {
    std::vector<std::string> items;
    for (int i = 0; i < box->count(); ++i) items.push_back(FromQString(box->itemText(i)));
    return items;
}

// Rows come back in list order, whatever order they were clicked in.
std::vector<int> SelectedRows(const QListWidget* list) {
    std::vector<int> rows;
    for (int i = 0; i < list->count(); ++i)
        if (list->item(i)->isSelected()) rows.push_back(i);
    return rows;
}

// A click on an entry of a list of several selectable entries: its selection toggles.
void Click(QListWidget* list, int row) { list->item(row)->setSelected(!list->item(row)->isSelected()); }

// Each key carries only its text, with no key code. sendEvent delivers at once, so the box and the
// beep count are up to date when this returns. Each char becomes one Latin-1 character, so UTF-8
// text cannot be typed this way.
void Type(QLineEdit* box, const std::string& keys) {
    for (char c : keys) {
        QKeyEvent press(QEvent::KeyPress, 0, Qt::NoModifier, QString(QChar::fromLatin1(c)));
        QApplication::sendEvent(box, &press);
    }
}

// The tool library window on machine PUNCH1 with its "Full Library"; drive "A:" is mapped to a
// folder that is not there.
class LibraryWindow : public ::testing::Test {
protected:
    void SetUp() override {
        test::FormsApp();
        suite.StartDirectory = tree.ProgramDirectory();
        tree.WriteConfig();
        // A line of six asterisks closes the list, here as in Devices.cfg and the .lkp files; a
        // .lkp with that line alone names no tool.
        tree.WriteMachineList({"1, \"Punch One\", PUNCH1, Kalvonis, Brevlon", "******"});
        tree.WriteMachineFiles(test::MachineFiles{});
        tree.InstallPrograms({"Tarnidrw.exe", "Tarniprg.exe"});
        test::SuiteTree::WriteLines(tree.ProgramDirectory() + "Devices.cfg", {"A:, " + Floppy(), "******"});
        ASSERT_TRUE(MakeDirectories(Tools()));
        ASSERT_TRUE(MakeDirectories(Turrets()));
        ASSERT_TRUE(MakeDirectories(Out()));
        ASSERT_TRUE(WriteTextLines(Tools() + "Full Library.lkp", {"******"}));
    }
    // Whatever the window should find at start, such as a second library, must be written before
    // this call. The reference stays valid until the next Load or the end of the test.
    ToolLibrary& Load() {
        window = std::make_unique<ToolLibrary>(suite, state, ui);
        // EXPECT, since ASSERT cannot be used in a function that returns a value.
        EXPECT_EQ(window->Form_Load().Outcome, ToolingStartOutcome::Started);
        window->show();
        QApplication::processEvents();
        return *window;
    }
    std::string Tools() const { return tree.DataDirectory() + "Tools/PUNCH1/"; }
    std::string Turrets() const { return tree.DataDirectory() + "Turrets/PUNCH1/"; }
    std::string Floppy() const { return dir.Path() + "floppy/"; }
    std::string Out() const { return dir.Path() + "out/"; }
    // One digit for each switched menu, 1 when enabled; it needs the window from Load.
    std::string SwitchedState() const {
        std::string s;
        for (const auto key : kSwitchedToolMenus) s += window->MenuAction(std::string(key))->isEnabled() ? '1' : '0';
        return s;
    }
    // Opens the dialog without the menu and without a modal loop, so the test can go on step by
    // step. The mode decides which dialog it is: 1 selects, 2 creates, 3 deletes. It must be in
    // the state before the form loads.
    std::unique_ptr<LibraryForm> Open(int mode) {
        state.LibraryMode = static_cast<std::int16_t>(mode);
        auto form = std::make_unique<LibraryForm>(suite, state, ui);
        form->Form_Load();
        form->show();
        QApplication::processEvents();
        return form;
    }

    // Declaration order matters: members are destroyed in reverse, so the window goes first,
    // before the suite, state and ui it was built with, and the folder goes last.
    test::TempDir dir;
    test::SuiteTree tree{dir};
    Suite suite;
    ToolLibraryState state;
    test::ScriptedUi ui;
    std::unique_ptr<ToolLibrary> window;
};

// The library Beta gets a default tool of its own, so a changed record with an unchanged tick
// shows that selecting a library reloads the records but leaves the menu as it was.
TEST_F(LibraryWindow, SelectingALibraryRedrawsTheStatusLineButLeavesTheDefaultToolTicks) {
    ASSERT_TRUE(WriteTextLines(Tools() + "Beta.lkp", {"******"}));
    DefaultToolRecord shearing;
    shearing.ToolNumber = 2;
    shearing.ShapeCode = "D";
    // Record 1 of the file is the entry read back below as DefaultTools[0].
    ASSERT_TRUE(WriteDefaultToolRecord(Tools() + "Beta.dft", 1, shearing));
    ToolLibrary& w = Load();
    EXPECT_FALSE(w.MenuAction("DefaultTool(1)")->isChecked());

    // The driver must exist before the menu is triggered: trigger returns only when the modal
    // dialog has closed, and the driver's timer works the dialog meanwhile.
    test::ModalDriver<LibraryForm> driver;
    std::string menus;
    driver.Then([&](LibraryForm& f) {
        // Taken while the dialog is open and compared after it has closed: the switched menus have
        // to be off for exactly that time.
        menus = SwitchedState();
        EXPECT_EQ(state.LibraryMode, 1);
        EXPECT_TRUE(f.LibraryFrame->isVisible());
        EXPECT_TRUE(f.ListFrame->isVisible());
        EXPECT_EQ(FromQString(f.ListLabel->text()), "Select Library");
        EXPECT_TRUE(f.LibraryList[1]->isVisible());
        EXPECT_FALSE(f.LibraryList[2]->isVisible());
        EXPECT_FALSE(f.BoxFrame->isVisible() || f.ComboFrame->isVisible());
        // The library in use, "Full Library", is not offered.
        EXPECT_EQ(Items(f.LibraryList[1]), std::vector<std::string>{"Beta"});
        // The first entry is already selected, so OK alone picks Beta.
        EXPECT_EQ(SelectedRows(f.LibraryList[1]), std::vector<int>{0});
        EXPECT_EQ(f.focusWidget(), f.LibraryList[1]);
        f.LibraryOk->click();
    });
    // The count before the selection; only a rise is required, not a number of redraws.
    const int redraws = w.StatusBar->Redraws();
    w.MenuAction("LibraryItem(1)")->trigger();
    QApplication::processEvents();
    // Shows that the action above really ran, and on a single dialog; otherwise its checks would
    // have been skipped without a failure.
    EXPECT_EQ(driver.captions, std::vector<std::string>{"Select Tool Library"});
    EXPECT_EQ(driver.unforeseen, 0);
    EXPECT_EQ(menus, "00000000");
    EXPECT_EQ(SwitchedState(), "11111111");
    EXPECT_EQ(state.LibraryMode, 0);
    EXPECT_GT(w.StatusBar->Redraws(), redraws);
    EXPECT_EQ(w.StatusBar->Texts().Left, " Beta ");
    EXPECT_EQ(suite.Material.ToolBase, Tools() + "Beta.");
    EXPECT_EQ(suite.Material.DefaultTools[0].ToolNumber, 2);
    EXPECT_FALSE(w.MenuAction("DefaultTool(1)")->isChecked());  // until the default-tools dialog runs
    // The test never writes this turret file; selecting the library makes it.
    EXPECT_TRUE(FileExists(Turrets() + "Beta.0"));
    EXPECT_TRUE(ui.messages.empty());
}

TEST_F(LibraryWindow, TheNameBoxFiltersTypedKeysAndOkChecksAPastedName) {
    Load();
    auto form = Open(2);
    EXPECT_EQ(FromQString(form->windowTitle()), "Create New Tool Library");
    EXPECT_TRUE(form->BoxFrame->isVisible() && form->ComboFrame->isVisible());
    EXPECT_FALSE(form->ListFrame->isVisible());
    EXPECT_EQ(FromQString(form->BoxLabel->text()), "Library Name");
    EXPECT_EQ(FromQString(form->ComboLabel->text()), "Initialise As");
    // "Empty" stands before the existing libraries, so row 1 is "Full Library", the one chosen
    // further down.
    EXPECT_EQ(Items(form->LibraryCombo), (std::vector<std::string>{"Empty", "Full Library"}));
    EXPECT_EQ(form->LibraryCombo->currentIndex(), 0);
    EXPECT_EQ(form->focusWidget(), form->LibraryBox);

    // A first blank, a comma and a backslash are refused with a beep.
    Type(form->LibraryBox, " Shop,\\(2)+&_-.x");
    // Of the sixteen keys typed (the doubled backslash is one character), thirteen remain, and
    // each refused key beeps once.
    EXPECT_EQ(FromQString(form->LibraryBox->text()), "Shop(2)+&_-.x");
    EXPECT_EQ(ui.beeps, 3);
    // An accented letter and a 33rd character vanished as they were typed, with a beep only. They
    // go into the box, and Ok refuses the name with the rule it breaks; nothing is made.
    const struct {
        // A QString, because the last name holds a character that Type could not send.
        QString typed;
        // The part of the message after its fixed first line, including the line break.
        std::string why;
    } refused[] = {
        {QString::fromUtf8("Messing f\u00fcr K\u00fcche"), "\n" + std::string(kNcTextRule)},
        {QString(33, QChar('L')), "\nA Name Has At Most 32 Characters."},
        {QString::fromUtf8("Stahl \u2126"), "\n" + TypedNameRule(true)},  // outside Latin-1
    };
    // Counted before the refusals and compared after them, so a stray file of any name would show.
    const std::size_t toolFiles = ListDirectory(Tools()).size();
    for (const auto& r : refused) {
        SCOPED_TRACE(r.typed.toStdString());
        form->LibraryBox->clear();
        ui.beeps = 0;
        test::TypeKeys(form->LibraryBox, r.typed);
        EXPECT_EQ(form->LibraryBox->text(), r.typed);
        EXPECT_EQ(ui.beeps, 0);
        // The answer has to be waiting before the click, because the message comes up inside
        // click().
        ui.Answer(MessageAnswer::Ok);
        form->LibraryOk->click();
        // Messages pile up over the whole test, so only the last one belongs to this name.
        EXPECT_EQ(ui.Texts().back(), "Invalid Library Name !" + r.why);
        EXPECT_TRUE(form->isVisible());
    }
    EXPECT_EQ(ListDirectory(Tools()).size(), toolFiles);
    // With the text selected, the next key replaces it.
    form->LibraryBox->selectAll();
    Type(form->LibraryBox, "M");
    EXPECT_EQ(FromQString(form->LibraryBox->text()), "M");

    // A pasted name passes no key filter: Ok refuses it and the dialog stays open.
    form->LibraryBox->setText("Bad/Name");
    ui.Answer(MessageAnswer::Ok);
    form->LibraryOk->click();
    EXPECT_EQ(ui.Texts().back(), "Invalid Library Name !\n" + std::string(kPathNameRule));
    EXPECT_TRUE(form->isVisible());
    // Taken as a path, the name would lead into a folder "Bad"; none may appear.
    EXPECT_FALSE(FileExists(Tools() + "Bad"));

    // The key filter lets brackets through; the name may stand in a program's comment.
    form->LibraryBox->setText(" New (2) ");
    ui.Answer(MessageAnswer::Ok);
    form->LibraryOk->click();
    EXPECT_EQ(ui.Texts().back(), "Invalid Library Name !\n\"(\", \")\", \"%\", Control Characters And Non-ASCII "
                                 "Characters (Such As Accented Letters) Are Not Allowed.");
    EXPECT_TRUE(form->isVisible());
    EXPECT_FALSE(FileExists(Tools() + "New (2).lkp"));

    // The blanks at both ends are trimmed and those inside are kept, so the files are named "New &
    // 2".
    form->LibraryBox->setText(" New & 2 ");
    form->LibraryCombo->setCurrentIndex(1);
    form->LibraryOk->click();
    EXPECT_FALSE(form->isVisible());
    EXPECT_EQ(form->result(), QDialog::Accepted);
    EXPECT_EQ(state.LibraryMode, 0);
    EXPECT_TRUE(FileExists(Tools() + "New & 2.lkp"));
    EXPECT_TRUE(FileExists(Turrets() + "New & 2.0"));
    // Creating a library does not switch to it.
    EXPECT_EQ(suite.Material.ToolLibraryName, "Full Library");
    // Three names from the table, then "Bad/Name" and "New (2)".
    EXPECT_EQ(ui.messages.size(), 5u);  // the refusals, each once
}

// The names are chosen so that one is the start of another: the files of "A" and of "A.B" both
// begin with "A.", and deleting "A" must leave "A.B" alone.
TEST_F(LibraryWindow, DeleteTogglesEntriesAsksAndADoubleClickIsOk) {
    for (const char* name : {"A", "A.B", "C"}) {
        // Each library gets a file in both the tool and the turret folder, since deleting has to
        // clear both.
        ASSERT_TRUE(WriteTextLines(Tools() + name + ".lkp", {"******"}));
        ASSERT_TRUE(WriteTextLines(Turrets() + name + ".lkp", {"******"}));
    }
    Load();
    auto form = Open(3);
    EXPECT_EQ(FromQString(form->windowTitle()), "Delete Tool Library");
    EXPECT_EQ(FromQString(form->ListLabel->text()), "Delete Library");
    EXPECT_TRUE(form->LibraryList[2]->isVisible());
    EXPECT_FALSE(form->LibraryList[1]->isVisible());
    EXPECT_EQ(form->LibraryList[2]->selectionMode(), QAbstractItemView::MultiSelection);
    // "A.B" stands before "A", the order of the full names "A.B.lkp" and "A.lkp". Row 1 is
    // therefore "A" and row 2 "C".
    EXPECT_EQ(Items(form->LibraryList[2]), (std::vector<std::string>{"A.B", "A", "C"}));
    EXPECT_TRUE(SelectedRows(form->LibraryList[2]).empty());

    Click(form->LibraryList[2], 1);
    Click(form->LibraryList[2], 2);
    // No still closes the dialog, but both libraries stay.
    ui.Answer(MessageAnswer::No);
    form->LibraryOk->click();
    EXPECT_EQ(ui.Texts(), std::vector<std::string>{"Delete 2 Libraries ?"});
    EXPECT_FALSE(form->isVisible());
    EXPECT_TRUE(FileExists(Tools() + "A.lkp") && FileExists(Tools() + "C.lkp"));

    // Cleared so that the next check sees only the second dialog's question.
    ui.messages.clear();
    // A new form starts with nothing selected, so the rows clicked before do not carry over.
    form = Open(3);
    Click(form->LibraryList[2], 1);
    Click(form->LibraryList[2], 2);
    Click(form->LibraryList[2], 2);  // a second click takes it back
    ui.Answer(MessageAnswer::Yes);
    form->LibraryList_DblClick();
    // A single library is asked for by name, several by their number.
    EXPECT_EQ(ui.Texts(), std::vector<std::string>{"Delete \"A\" ?"});
    EXPECT_FALSE(form->isVisible());
    EXPECT_FALSE(FileExists(Tools() + "A.lkp"));
    EXPECT_FALSE(FileExists(Turrets() + "A.lkp"));
    EXPECT_TRUE(FileExists(Tools() + "A.B.lkp"));
    EXPECT_TRUE(FileExists(Tools() + "C.lkp"));
}

TEST_F(LibraryWindow, ExportListsTheToolsRefusesADriveNotReadyAndCopiesTheChosenDrawing) {
    ToolLibrary& w = Load();
    // Read after Load, which sets it. The base ends in a point, so "lkp", "S" and the drawing
    // numbers are the endings added to it.
    const std::string base = suite.Material.ToolBase;
    // Each line gives a tool's name and the number of its drawing: Flag, 12 leads to the drawing
    // with the ending "12".
    ASSERT_TRUE(WriteTextLines(base + "lkp", {"Hook, 3 ", "Flag, 12 ", "******"}));
    ToolRecord hook, flag;
    hook.ShapeCode = flag.ShapeCode = "S";
    hook.ShapeName = FixedName("Hook");
    flag.ShapeName = FixedName("Flag");
    hook.Stations[0] = flag.Stations[0] = {1, 20};
    ASSERT_TRUE(WriteToolFile(base + "S", {hook, flag}));
    // The two drawings differ in content, so the copy shows which one was taken.
    ASSERT_TRUE(ReplaceFile(base + "3", "drawing 3"));
    ASSERT_TRUE(ReplaceFile(base + "12", "drawing 12"));

    // As with the library dialog, the steps below run inside trigger, while the modal dialog is
    // open.
    test::ModalDriver<tarnitol::ExternalForm> driver;
    std::string menus;
    driver.Then([&](tarnitol::ExternalForm& f) {
        menus = SwitchedState();
        EXPECT_TRUE(f.ExportFrame->isVisible() && f.ExportButtons->isVisible());
        EXPECT_EQ(FromQString(f.ExportLabel[1]->text()), "Export Special Tools");
        EXPECT_EQ(FromQString(f.ExportLabel[3]->text()), "To");
        EXPECT_EQ(Items(f.ExportFileList), (std::vector<std::string>{"Hook", "Flag"}));
        EXPECT_TRUE(SelectedRows(f.ExportFileList).empty());
        EXPECT_TRUE(f.ExportOk->isDefault());
        EXPECT_EQ(f.ExportFolderList->Path(), "/");
        EXPECT_EQ(Items(f.ExportDriveList), (std::vector<std::string>{"/", "a: [" + Floppy() + "]"}));
        EXPECT_EQ(f.ExportDriveList->currentIndex(), 0);

        // The floppy's folder is missing: the lists stay on the folder shown.
        ui.Answer(MessageAnswer::Ok);
        // Changing the index runs the dialog's handler inside this call, so the refusal has
        // already happened and the list is back on row 0 at the next line.
        f.ExportDriveList->setCurrentIndex(1);
        EXPECT_EQ(ui.Texts(), std::vector<std::string>{"Drive Not Ready !"});
        EXPECT_EQ(f.ExportDriveList->currentIndex(), 0);
        EXPECT_EQ(f.ExportFolderList->Path(), "/");

        // An existing folder, set directly in place of clicks through the tree.
        f.ExportFolderList->SetPath(Out());
        Click(f.ExportFileList, 1);
        // Answers are used in order: Yes for the question whether to export, then Ok for the
        // message that reports the count.
        ui.Answer(MessageAnswer::Yes);
        ui.Answer(MessageAnswer::Ok);
        f.ExportOk->click();
    });
    w.MenuAction("ExportItem")->trigger();
    QApplication::processEvents();
    EXPECT_EQ(driver.captions, std::vector<std::string>{"Export Special Tool Drawings"});
    EXPECT_EQ(driver.unforeseen, 0);
    EXPECT_EQ(menus, "00000000");
    EXPECT_EQ(SwitchedState(), "11111111");
    EXPECT_EQ(ui.Texts(), (std::vector<std::string>{"Drive Not Ready !", "Export \"Flag\"\nTo \"" + Out() + "\" ?",
                                                    "1 Tool Exported !"}));
    // The copy is named after the tool, without its number, and holds drawing 12, the one listed
    // for Flag.
    const auto copied = ReadFileBytes(Out() + "Flag");
    EXPECT_TRUE(copied && *copied == "drawing 12");
    EXPECT_FALSE(FileExists(Out() + "Hook"));
    // The folder is kept in the shared state, not in the dialog, which is how a later form can
    // find it.
    EXPECT_EQ(state.ExportPath, Out());

    // The next showing opens the folder exported to.
    tarnitol::ExternalForm again(suite, state, ui);
    // Loading alone restores the folder; the form need not be shown.
    again.Form_Load();
    EXPECT_EQ(again.ExportFolderList->Path(), Out());
    // The folder lies below "/", so that drive is selected and not the mapped "a:".
    EXPECT_EQ(again.ExportDriveList->currentIndex(), 0);
}

}  // namespace
}  // namespace tarnivex
