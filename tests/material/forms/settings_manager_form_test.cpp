/*
 * Drives the settings manager, the window that lists the sets of the store for editing or deleting
 * and opens the editor on a new or chosen one. SetUp starts the program, then loads and shows the
 * window. The edit and delete actions open the list frame and lock the menus; Cancel, or Ok with a
 * choice made, brings them back, when editing only after the modal editor has closed. What OnModal
 * or ui.Answer has to supply must be queued before the click, because the click does not return
 * until the dialog is done.
 */
#include <QAction>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QListWidget>
#include <QMenu>
#include <QPushButton>
#include <QTest>

#include "platform/qt/qt_text.h"
#include "fixtures/drawing_builder.h"
#include "material/forms/settings_manager.h"
#include "material/forms/tool_settings.h"
#include "material_forms_fixture.h"
#include "platform/files.h"

namespace tarnivex::test {
namespace {

// The number kept with a row is its set's record number in the store, from 1, so sorting the names
// does not lose it.
std::vector<int> ItemData(const QListWidget* list) {
    std::vector<int> out;
    for (int i = 0; i < list->count(); ++i) out.push_back(list->item(i)->data(Qt::UserRole).toInt());
    return out;
}

// The text must match one row exactly. The ASSERT leaves only this helper, so after a failure the
// calling test runs on with nothing selected here.
void Select(QListWidget* list, const std::string& text) {
    const auto found = list->findItems(ToQString(text), Qt::MatchExactly);
    ASSERT_EQ(found.size(), 1) << text;
    found[0]->setSelected(true);
}

class SettingsManagerTest : public MaterialFormsTest {
protected:
    void SetUp() override {
        StartProgram();
        window = std::make_unique<SettingsManager>(suite, state, ui);
        window->Form_Load();
        window->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
    }
    // Not the opposite of MenusDisabled: both ask for all four to agree, so a half-locked window
    // fails either check.
    bool MenusEnabled() const {
        return window->FileMenu->menuAction()->isEnabled() && window->AddSettings->isEnabled() &&
               window->EditSettings->isEnabled() && window->DeleteSettings->isEnabled();
    }
    bool MenusDisabled() const {
        return !window->FileMenu->menuAction()->isEnabled() && !window->AddSettings->isEnabled() &&
               !window->EditSettings->isEnabled() && !window->DeleteSettings->isEnabled();
    }
    std::unique_ptr<SettingsManager> window;
};

TEST_F(SettingsManagerTest, MenusCaptionsAndStatus) {
    EXPECT_EQ(window->windowTitle(), "Tool Settings");
    EXPECT_EQ(window->FileMenu->title(), "&File");
    EXPECT_EQ(window->Exit->text(), "E&xit");
    EXPECT_EQ(window->AddSettings->text(), "&Add New Settings");
    EXPECT_EQ(window->EditSettings->text(), "&Edit Settings");
    EXPECT_EQ(window->DeleteSettings->text(), "Delete Settings");
    EXPECT_EQ(window->SettingsOk->text(), "Ok");
    EXPECT_EQ(window->SettingsCncl->text(), "Cancel");
    EXPECT_FALSE(window->ListFrame->isVisible());
    EXPECT_EQ(window->ListFrame->title(), "Settings");
    EXPECT_EQ(FromQString(window->StatusBar->text()), suite.MachineDescription + " ");
    EXPECT_EQ(window->StatusBar->alignment(), Qt::AlignRight | Qt::AlignVCenter);
    EXPECT_TRUE(MenusEnabled());
}

TEST_F(SettingsManagerTest, TheEditListOffersDefaultFirstAndTheDeleteListNever) {
    window->EditSettings->trigger();
    QListWidget* edit = window->SettingsList[1];
    EXPECT_EQ(state.SettingsMode, 2);
    EXPECT_EQ(window->ListFrame->title(), "Edit Settings");
    EXPECT_TRUE(edit->isVisible());
    EXPECT_FALSE(window->SettingsList[2]->isVisible());
    // Default comes first, the others follow sorted without regard to case, and the unnamed
    // records 4 and 6 are left out.
    EXPECT_EQ(Items(edit), (std::vector<std::string>{"Default", "alu", "Brass", "thin"}));
    EXPECT_EQ(ItemData(edit), (std::vector<int>{1, 5, 3, 2}));
    EXPECT_EQ(edit->selectedItems().size(), 1);
    EXPECT_EQ(edit->selectedItems()[0]->text(), "Default");
    EXPECT_TRUE(MenusDisabled());

    window->SettingsCncl->click();
    EXPECT_FALSE(window->ListFrame->isVisible());
    EXPECT_EQ(window->ListFrame->title(), "Settings");
    EXPECT_EQ(edit->count(), 0);
    EXPECT_TRUE(MenusEnabled());

    window->DeleteSettings->trigger();
    QListWidget* del = window->SettingsList[2];
    EXPECT_EQ(state.SettingsMode, 3);
    EXPECT_EQ(window->ListFrame->title(), "Delete Settings");
    EXPECT_TRUE(del->isVisible());
    EXPECT_FALSE(edit->isVisible());
    EXPECT_EQ(Items(del), (std::vector<std::string>{"alu", "Brass", "thin"}));
    EXPECT_EQ(ItemData(del), (std::vector<int>{5, 3, 2}));
    // Unlike the edit list, which opens on Default, this one starts with no row chosen, so nothing
    // is deleted without a deliberate choice.
    EXPECT_TRUE(del->selectedItems().isEmpty());
    EXPECT_EQ(del->selectionMode(), QAbstractItemView::MultiSelection);
}

TEST_F(SettingsManagerTest, OkWithNothingChosenKeepsTheFrame) {
    window->DeleteSettings->trigger();
    ui.Answer(MessageAnswer::Ok);
    window->SettingsOk->click();
    ASSERT_EQ(ui.Texts(), std::vector<std::string>{"No Settings Selected !"});
    EXPECT_TRUE(ui.messages[0].beep);
    EXPECT_TRUE(window->ListFrame->isVisible());
    EXPECT_TRUE(MenusDisabled());

    window->SettingsCncl->click();
    window->EditSettings->trigger();
    // The edit list opens with Default selected, so the empty choice has to be made here.
    window->SettingsList[1]->clearSelection();
    ui.Answer(MessageAnswer::Ok);
    window->SettingsOk->click();
    EXPECT_EQ(ui.Texts().back(), "No Settings Selected !");
    EXPECT_TRUE(window->ListFrame->isVisible());
}

TEST_F(SettingsManagerTest, NoToTheDeletionChangesNothing) {
    const std::string before = Read(StorePath());
    window->DeleteSettings->trigger();
    Select(window->SettingsList[2], "Brass");
    ui.Answer(MessageAnswer::No);
    window->SettingsOk->click();
    EXPECT_EQ(ui.Texts(), std::vector<std::string>{"Delete \"Brass\" ?"});
    // No is the default button, so a hasty Enter does not delete; refusing closes the list and
    // leaves the store the same to the byte.
    EXPECT_EQ(ui.messages[0].defaultButton, MessageAnswer::No);
    EXPECT_EQ(Read(StorePath()), before);
    EXPECT_FALSE(window->ListFrame->isVisible());
    EXPECT_TRUE(MenusEnabled());
}

TEST_F(SettingsManagerTest, DeletedSetsKeepTheirValuesButAreNeverExported) {
    window->DeleteSettings->trigger();
    Select(window->SettingsList[2], "thin");
    Select(window->SettingsList[2], "Brass");
    // The answers are used in order: Yes to the question, then Ok to the report of how many were
    // deleted.
    ui.Answer(MessageAnswer::Yes);
    ui.Answer(MessageAnswer::Ok);
    window->SettingsOk->click();
    EXPECT_EQ(ui.Texts(), (std::vector<std::string>{"Delete 2 Settings ?", "2 Settings Records Deleted !"}));
    for (std::int32_t n : {2, 3}) {
        // Deleting blanks the name and clears the flag but keeps the record in place, so the other
        // sets keep their numbers and the tools that refer to them stay right.
        PunchSettings expected = records[static_cast<std::size_t>(n - 1)];
        expected.Name = std::string(32, ' ');
        expected.Flag = 0;  // no set any more, unlike a tool's unnamed set
        EXPECT_EQ(Record(n), expected) << n;
    }
    EXPECT_EQ(Record(5), records[4]);

    // Gone from every list for choice.
    window->EditSettings->trigger();
    EXPECT_EQ(Items(window->SettingsList[1]), (std::vector<std::string>{"Default", "alu"}));
    window->SettingsCncl->click();

    // One more, alone: the question names it.
    window->DeleteSettings->trigger();
    Select(window->SettingsList[2], "alu");
    ui.Answer(MessageAnswer::Yes);
    ui.Answer(MessageAnswer::Ok);
    window->SettingsOk->click();
    EXPECT_EQ(ui.Texts()[2], "Delete \"alu\" ?");
    EXPECT_EQ(ui.Texts()[3], "1 Settings Record Deleted !");

    // A job whose tools hold the deleted records is stopped: no other set's values go out.
    DrawingBuilder builder;
    builder.Material("Default");
    for (std::int16_t n : {2, 3}) {
        StationRecord tool = MakeTool("A", 5, 0, 20);
        tool.SettingsIndex = n;
        builder.AddRaw(MakePunch(n, 1, tool));
    }
    builder.Save(tree.ProgramDirectory() + "Progsplt.drw");
    WriteRequest({"10", "Default"});
    // A state of its own, so that the export does not start from what the window left in `state`.
    MaterialProgramState exportState;
    ui.Answer(MessageAnswer::Ok);
    EXPECT_NE(MaterialProgramMain(suite, ui, exportState).ExitStatus, 0);
    // rfind with position 0 tests for a prefix, since more text may follow. The message names set
    // 2, the first of the two deleted ones, and the checks below show that neither file was
    // written.
    EXPECT_EQ(ui.Texts().back().rfind("Punching Settings Set 2 Was Deleted: Its Values Are No Set Any More", 0), 0u)
        << ui.Texts().back();
    EXPECT_FALSE(FileExists(tree.ProgramDirectory() + "PnchStg.2"));
    EXPECT_FALSE(FileExists(tree.ProgramDirectory() + "PnchStg.3"));
}

TEST_F(SettingsManagerTest, EditingAChosenSetOpensTheEditorOnIt) {
    window->EditSettings->trigger();
    window->SettingsList[1]->clearSelection();
    Select(window->SettingsList[1], "Brass");
    // Ok hides the frame but leaves the menus locked while the editor is open; they come back when
    // it closes.
    OnModal<ToolSettings>([this](ToolSettings& editor) {
        EXPECT_EQ(state.SettingsMode, 2);
        EXPECT_EQ(FromQString(editor.DescriptionCombo->currentText()), "Brass");
        EXPECT_TRUE(MenusDisabled());
        EXPECT_FALSE(window->ListFrame->isVisible());
        editor.PercentCombo->setEditText("65");
        editor.SettingsOk->click();
    });
    window->SettingsOk->click();
    // The index is the record number, 3 for "Brass", not the row in the sorted list.
    EXPECT_EQ(state.CurrentSettingsIndex, 3);
    EXPECT_EQ(state.CurrentSettingsName, "Brass");
    EXPECT_EQ(state.SettingsMode, 0);
    EXPECT_EQ(Record(3).FeedPercent, 65);
    EXPECT_TRUE(MenusEnabled());
}

TEST_F(SettingsManagerTest, DoubleClickAndEnterActLikeOk) {
    window->EditSettings->trigger();
    OnModal<ToolSettings>([](ToolSettings& editor) { editor.SettingsCncl->click(); });
    QListWidget* list = window->SettingsList[1];
    // Row 2 is "Brass", after Default and alu. The emitted signal does not move the current row as
    // a real double click would, so it is set first.
    list->setCurrentRow(2);
    emit list->itemDoubleClicked(list->item(2));
    EXPECT_EQ(state.CurrentSettingsName, "Brass");
    EXPECT_TRUE(MenusEnabled());

    window->DeleteSettings->trigger();
    ui.Answer(MessageAnswer::Ok);
    // Enter with nothing chosen reaches the same check as the Ok button, and Escape below acts as
    // Cancel.
    QTest::keyClick(window->SettingsList[2], Qt::Key_Return);
    EXPECT_EQ(ui.Texts(), std::vector<std::string>{"No Settings Selected !"});
    QTest::keyClick(window->SettingsList[2], Qt::Key_Escape);
    EXPECT_FALSE(window->ListFrame->isVisible());
}

TEST_F(SettingsManagerTest, AddingOpensAnEmptyEditorAndAppendsTheNewSet) {
    OnModal<ToolSettings>([this](ToolSettings& editor) {
        EXPECT_EQ(state.SettingsMode, 1);
        EXPECT_EQ(FromQString(editor.DescriptionCombo->currentText()), "");
        EXPECT_EQ(Items(editor.DescriptionCombo), (std::vector<std::string>{"alu", "Brass", "thin"}));
        // The blanks around the name are dropped when the set is saved.
        editor.DescriptionCombo->setEditText("  Stainless 2mm ");
        Choose(editor.RamSpeedList, "M685");
        editor.SettingsOk->click();
    });
    window->AddSettings->trigger();
    // M685 is stored as ram speed 5; the feed of -999 and AllowNibbling -1 were not touched and
    // match the fixture's "Default" set.
    PunchSettings expected = Set("Stainless 2mm", -999, 5);
    expected.AllowNibbling = -1;
    // Appended behind the six existing records; the blank ones, 4 and 6, are not filled again.
    EXPECT_EQ(Record(7), expected);
    EXPECT_EQ(state.SettingsMode, 0);
    EXPECT_TRUE(MenusEnabled());
}

TEST_F(SettingsManagerTest, ClosingDeletesTheRequest) {
    WriteRequest({"4"});
    bool unloaded = false;
    QObject::connect(window.get(), &SettingsManager::Unloaded, [&] { unloaded = true; });
    window->Exit->trigger();
    EXPECT_TRUE(unloaded);
    EXPECT_FALSE(FileExists(RequestPath()));
    // Without a request left over, closing is just as quiet.
    window->show();
    window->close();
    EXPECT_TRUE(ui.messages.empty());
}

}  // namespace
}  // namespace tarnivex::test
