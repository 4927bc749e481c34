/*
 * Drives the material window through its menu entries, frames and buttons and checks the messages,
 * the files and the mode kept in `state`. A menu entry opens a frame and disables the menus;
 * Cancel or a finished Ok hides the frame and enables them again, while Ok with nothing chosen
 * leaves it open. MenusDisabled and MenusIdle check these two states around each step. Answers and
 * callbacks are queued before the click that needs them. The bend program is a fake one linked
 * into the program directory, which logs the request it was given.
 */
#include <QAction>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QPushButton>
#include <QTest>

#include <filesystem>

#include "platform/qt/qt_text.h"
#include "material/forms/material_database.h"
#include "material/forms/material_program.h"
#include "material/forms/material_settings.h"
#include "material/material_file.h"
#include "material_forms_fixture.h"
#include "platform/files.h"

namespace tarnivex::test {
namespace {

using Names = std::vector<std::string>;

// Adds to the selection in a list that allows several choices, so repeated calls choose several
// items. The size check keeps found[0] from being read when the text is missing.
void Select(QListWidget* list, const std::string& text) {
    const auto found = list->findItems(ToQString(text), Qt::MatchExactly);
    ASSERT_EQ(found.size(), 1) << text;
    found[0]->setSelected(true);
}

// Used here with at most one item selected, so the order of the result does not matter.
Names Selected(const QListWidget* list) {
    Names out;
    for (const QListWidgetItem* item : list->selectedItems()) out.push_back(FromQString(item->text()));
    return out;
}

class MaterialDatabaseTest : public MaterialFormsTest {
protected:
    void SetUp() override {
        StartProgram();
        // Names in mixed case, with other files beside the materials, so that a wrong match by
        // case or by extension shows up in the lists or after a delete.
        for (const char* name : {"Brass.mtl", "Brass.bnd", "steel.MTL", "Punch.mtl", "Punch.bnd", "Stock.mtl", "Stock.lst",
                                 "Steel.txt"})
        {
            // A material file ends with its end line; the other files' content is not read.
            const std::string file = name;
            // The size check keeps size() - 4 from wrapping round on a short name. Case is ignored
            // so that steel.MTL counts as a material too.
            const bool material = file.size() > 4 && EqualsIgnoreCase(file.substr(file.size() - 4), ".mtl");
            ASSERT_TRUE(ReplaceFile(Material(name), material ? "x\r\n******\r\n" : "x"));
        }
        ASSERT_TRUE(ReplaceFile(FinishPath(), "Zinc\r\nanodised\r\nPainted\r\n******\r\n"));
        Open(ui);
    }
    // Takes the Ui as an argument so that a test can open the window again with one of its own.
    // The window must really be shown, because isVisible() is false for every frame inside a
    // hidden window.
    void Open(Ui& with) {
        window = std::make_unique<MaterialDatabase>(suite, state, with);
        window->Form_Load();
        window->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
    }
    std::string Material(const std::string& name) const { return suite.MaterialDirectory + name; }
    std::string FinishPath() const { return tree.DataDirectory() + "Material/Finish.lst"; }
    // The expected lists rely on the order of ListDirectory, which ignores case: steel.MTL comes
    // before Steel.txt and Stock.lst.
    Names Left() const {
        Names names;
        for (const auto& e : ListDirectory(suite.MaterialDirectory)) names.push_back(e.name);
        return names;
    }
    // The File menu is represented by its own action, so it is checked like the single entries.
    std::vector<QAction*> Actions() const {
        return {window->FileMenu->menuAction(), window->AddMaterial, window->EditMaterial, window->DeleteMaterial,
                window->BendAllowances, window->Finishes};
    }
    bool MenusDisabled() const {
        for (QAction* a : Actions())
            if (a->isEnabled()) return false;
        return true;
    }
    // Every entry enabled but the bend allowances, which follow the program's presence.
    bool MenusIdle(bool bends) const {
        for (QAction* a : Actions())
            if (a->isEnabled() != (a == window->BendAllowances ? bends : true)) return false;
        // Idle also means that no frame is open, so enabled menus beside a forgotten frame fail
        // the check.
        return !window->MaterialFrame->isVisible() && !window->FinishFrame->isVisible();
    }
    // This form of create_symlink throws if the link exists, so a test may call it only once.
    void InstallBends() const { std::filesystem::create_symlink(FAKE_BENDS_PATH, tree.ProgramDirectory() + "Tarnibnd"); }

    std::unique_ptr<MaterialDatabase> window;
};

TEST_F(MaterialDatabaseTest, CaptionsAndTheThreeListsWithTheirFirstSelections) {
    EXPECT_EQ(window->FileMenu->title(), "&File");
    EXPECT_EQ(window->Exit->text(), "E&xit");
    EXPECT_EQ(window->AddMaterial->text(), "&Add New Material");
    EXPECT_EQ(window->EditMaterial->text(), "&Edit Material");
    EXPECT_EQ(window->DeleteMaterial->text(), "Delete Material");
    EXPECT_EQ(window->BendAllowances->text(), "Bend Allowances");
    EXPECT_EQ(window->Finishes->text(), "Finishes");
    EXPECT_EQ(window->MaterialOk->text(), "Ok");
    EXPECT_EQ(window->FinishCncl->text(), "Cancel");
    EXPECT_EQ(FromQString(window->StatusBar->text()), suite.MachineDescription + " ");
    EXPECT_EQ(window->MaterialFrame->title(), "Material");
    EXPECT_EQ(window->FinishMode(), 0);
    // The fixture installs no bend program, so its entry starts out disabled.
    EXPECT_TRUE(MenusIdle(false));

    // Editing uses list 1, which offers Default and has it selected; deleting uses list 2, which
    // leaves Default out and selects nothing. Both show each name as its file spells it and sort
    // without regard to case, so steel comes before Stock.
    struct Case {
        const char* name;
        QAction* action;
        int list;
        std::int16_t mode;
        const char* caption;
        Names items;
        Names selected;
    } cases[] = {
        {"edit", window->EditMaterial, 1, 2, "Edit Material", {"Default", "Brass", "Punch", "steel", "Stock"}, {"Default"}},
        {"delete", window->DeleteMaterial, 2, 3, "Delete Materials", {"Brass", "Punch", "steel", "Stock"}, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        c.action->trigger();
        QListWidget* list = window->MaterialList[static_cast<std::size_t>(c.list)];
        EXPECT_EQ(state.MaterialMode, c.mode);
        EXPECT_EQ(window->MaterialFrame->title(), c.caption);
        EXPECT_TRUE(list->isVisible());
        // The two lists share one frame, so the other one must be hidden: 3 - 1 = 2 and 3 - 2 = 1.
        EXPECT_FALSE(window->MaterialList[static_cast<std::size_t>(3 - c.list)]->isVisible());
        EXPECT_EQ(Items(list), c.items);
        EXPECT_EQ(Selected(list), c.selected);
        EXPECT_TRUE(MenusDisabled());
        window->MaterialCncl->click();
        EXPECT_TRUE(MenusIdle(false));
        // Cancel empties the list as well, so the next opening starts afresh.
        EXPECT_EQ(list->count(), 0);
    }
    EXPECT_EQ(window->MaterialList[2]->selectionMode(), QAbstractItemView::MultiSelection);

    window->Finishes->trigger();
    EXPECT_EQ(window->FinishMode(), 3);
    EXPECT_TRUE(window->FinishFrame->isVisible());
    EXPECT_EQ(window->FinishFrame->title(), "Delete Finishes");
    // The finishes keep the order of their file, unlike the sorted materials.
    EXPECT_EQ(Items(window->FinishList), (Names{"Zinc", "anodised", "Painted"}));
    // The first finish is already selected on opening, although this list allows several choices.
    // A further choice therefore adds to it.
    EXPECT_EQ(Selected(window->FinishList), Names{"Zinc"});
    EXPECT_TRUE(MenusDisabled());
    // Ok at once asks about the first finish.
    ui.Answer(MessageAnswer::No);
    window->FinishOk->click();
    EXPECT_EQ(ui.Texts(), Names{"Delete \"Zinc\" ?"});
    // No closes the frame too; only the file stays as it was.
    EXPECT_TRUE(MenusIdle(false));
    EXPECT_EQ(Read(FinishPath()), "Zinc\r\nanodised\r\nPainted\r\n******\r\n");
}

TEST_F(MaterialDatabaseTest, OkWithNothingChosenKeepsTheFrame) {
    window->DeleteMaterial->trigger();
    ui.Answer(MessageAnswer::Ok);
    window->MaterialOk->click();
    EXPECT_EQ(ui.Texts(), Names{"No Materials Selected !"});
    // The frame stays open after the message, so the user can still choose or cancel.
    EXPECT_TRUE(ui.messages[0].beep);
    EXPECT_TRUE(window->MaterialFrame->isVisible());
    EXPECT_TRUE(MenusDisabled());
    window->MaterialCncl->click();

    window->EditMaterial->trigger();
    // Default is selected on opening, so it has to be cleared to reach the message.
    window->MaterialList[1]->clearSelection();
    ui.Answer(MessageAnswer::Ok);
    window->MaterialOk->click();
    EXPECT_EQ(ui.Texts().back(), "No Material Selected !");
    EXPECT_TRUE(window->MaterialFrame->isVisible());
    window->MaterialCncl->click();

    window->Finishes->trigger();
    // Likewise for the first finish, which would otherwise bring up the delete question.
    window->FinishList->clearSelection();
    ui.Answer(MessageAnswer::Ok);
    window->FinishOk->click();
    EXPECT_EQ(ui.Texts().back(), "No Finishes Selected !");
    EXPECT_TRUE(window->FinishFrame->isVisible());
    EXPECT_TRUE(MenusDisabled());
}

TEST_F(MaterialDatabaseTest, DeletingMaterialsTakesTheirFilesOnly) {
    // No: nothing goes.
    window->DeleteMaterial->trigger();
    Select(window->MaterialList[2], "Brass");
    Select(window->MaterialList[2], "Punch");
    ui.Answer(MessageAnswer::No);
    window->MaterialOk->click();
    EXPECT_EQ(ui.Texts(), Names{"Delete 2 Materials ?"});
    EXPECT_EQ(ui.messages[0].defaultButton, MessageAnswer::No);
    EXPECT_TRUE(MenusIdle(false));
    // Eight files from SetUp with Default.mtl and Punch.stg make 10.
    EXPECT_EQ(Left().size(), 10u);

    // Several.
    window->DeleteMaterial->trigger();
    // Brass, chosen in the refused round, must not come back: the question would then count three
    // materials.
    Select(window->MaterialList[2], "Punch");
    Select(window->MaterialList[2], "Stock");
    ui.Answer(MessageAnswer::Yes);
    ui.Answer(MessageAnswer::Ok);
    window->MaterialOk->click();
    EXPECT_EQ(ui.Texts().back(), "2 Materials Deleted !");
    // A material takes its .mtl and .bnd files with it. Punch.stg and Stock.lst stay, though they
    // carry the names of deleted materials.
    EXPECT_EQ(Left(), (Names{"Brass.bnd", "Brass.mtl", "Default.mtl", "Punch.stg", "steel.MTL", "Steel.txt", "Stock.lst"}));

    // One: the question names it.
    window->DeleteMaterial->trigger();
    Select(window->MaterialList[2], "Brass");
    ui.Answer(MessageAnswer::Yes);
    ui.Answer(MessageAnswer::Ok);
    window->MaterialOk->click();
    // The refused round left one text and the second round two, so this question is at index 3.
    EXPECT_EQ(ui.Texts().at(3), "Delete \"Brass\" ?");
    EXPECT_EQ(ui.Texts().back(), "1 Material Deleted !");
    EXPECT_EQ(Left(), (Names{"Default.mtl", "Punch.stg", "steel.MTL", "Steel.txt", "Stock.lst"}));
    EXPECT_TRUE(MenusIdle(false));
}

TEST_F(MaterialDatabaseTest, DeletingFinishes) {
    window->Finishes->trigger();
    // With Zinc selected on opening, this makes two finishes, and only anodised is left in the
    // file.
    Select(window->FinishList, "Painted");
    ui.Answer(MessageAnswer::Yes);
    ui.Answer(MessageAnswer::Ok);
    window->FinishOk->click();
    EXPECT_EQ(ui.Texts(), (Names{"Delete 2 Finishes ?", "2 Finishes Deleted !"}));
    EXPECT_EQ(Read(FinishPath()), "anodised\r\n******\r\n");
    EXPECT_TRUE(MenusIdle(false));

    // Without a finish list there is nothing to delete.
    ASSERT_TRUE(RemoveFile(FinishPath()));
    ui.Answer(MessageAnswer::Ok);
    // The file is read at each opening, so its removal shows at once: a message comes up and no
    // frame opens.
    window->Finishes->trigger();
    EXPECT_EQ(ui.Texts().back(), "There are No Finishes to Delete !");
    EXPECT_TRUE(ui.messages.back().beep);
    EXPECT_TRUE(MenusIdle(false));
}

TEST_F(MaterialDatabaseTest, AddingAndEditingOpenTheEditorModally) {
    // Queued first, because trigger() below returns only when the editor has closed. The mode is 1
    // while adding and must be back at 0 afterwards.
    OnModal<MaterialSettings>([this](MaterialSettings& editor) {
        EXPECT_EQ(state.MaterialMode, 1);
        EXPECT_TRUE(MenusDisabled());
        editor.DescriptionCombo->setEditText("Iron");
        editor.MaterialOk->click();
    });
    window->AddMaterial->trigger();
    EXPECT_TRUE(FileExists(Material("Iron.mtl")));
    EXPECT_EQ(state.MaterialMode, 0);
    EXPECT_TRUE(MenusIdle(false));

    window->EditMaterial->trigger();
    // The list allows one choice, so this replaces the selected Default.
    Choose(window->MaterialList[1], "steel");
    OnModal<MaterialSettings>([this](MaterialSettings& editor) {
        EXPECT_EQ(state.MaterialMode, 2);
        EXPECT_EQ(FromQString(editor.DescriptionCombo->currentText()), "steel");
        // Cancel in the editor still leaves the chosen material as the current one.
        editor.MaterialCncl->click();
    });
    window->MaterialOk->click();
    EXPECT_EQ(state.CurrentMaterial, "steel");
    EXPECT_EQ(state.MaterialMode, 0);
    EXPECT_FALSE(window->MaterialFrame->isVisible());
    EXPECT_TRUE(MenusIdle(false));
    EXPECT_TRUE(ui.messages.empty());
}

TEST_F(MaterialDatabaseTest, WithoutTheBendProgramItsEntryStaysDisabled) {
    EXPECT_FALSE(window->BendAllowances->isEnabled());
    for (QAction* action : {window->EditMaterial, window->DeleteMaterial, window->Finishes}) {
        action->trigger();
        // Materials and finishes have separate frames, so the visible one decides which Cancel to
        // click. Enabling the menus again must not switch on the bend entry.
        window->MaterialFrame->isVisible() ? window->MaterialCncl->click() : window->FinishCncl->click();
        EXPECT_TRUE(MenusIdle(false));
    }
    ui.Answer(MessageAnswer::Ok);
    // Called directly, since a disabled action does not trigger.
    window->BendAllowances_Click();
    EXPECT_EQ(ui.Texts(), Names{"Bend Allowance Tables are Unavailable !"});
    EXPECT_TRUE(ui.messages[0].beep);
    EXPECT_FALSE(window->MaterialFrame->isVisible());
    // Installed later, it is offered after the next action.
    InstallBends();
    // The program is looked for again when the menus are enabled, so opening and cancelling any
    // frame is enough.
    window->Finishes->trigger();
    window->FinishCncl->click();
    EXPECT_TRUE(MenusIdle(true));
}

TEST_F(MaterialDatabaseTest, TheBendProgramRunsWithTheMenusDisabledAndItsRequestGoesAfterwards) {
    InstallBends();
    // Replaces the fixture's placeholder text in Brass.mtl with a real record, so that the request
    // can carry its thickness.
    MaterialRecord brass;
    brass.Description = "Brass";
    brass.Thickness = 0.75f;
    ASSERT_TRUE(WriteMaterialRecord(suite, brass));
    ScriptedUi waiting;
    Open(waiting);
    EXPECT_TRUE(MenusIdle(true));

    window->BendAllowances->trigger();
    // Bend allowances borrow the material frame and the single-choice list used for editing; the
    // mode tells the two apart.
    EXPECT_EQ(state.MaterialMode, 6);
    EXPECT_EQ(window->MaterialFrame->title(), "Bend Allowances");
    EXPECT_EQ(Selected(window->MaterialList[1]), Names{"Default"});
    Choose(window->MaterialList[1], "Brass");
    int waits = 0;
    waiting.beforeWait = [&] {
        // The hook may run many times during one wait. The checks run at the first call only, and
        // the count afterwards proves that they ran at all.
        if (waits++ > 0) return;
        EXPECT_TRUE(MenusDisabled());
        EXPECT_TRUE(window->WaitingForBends());
        EXPECT_FALSE(window->MaterialFrame->isVisible());
        EXPECT_TRUE(FileExists(tree.ProgramDirectory() + "Bends.cfg"));
        // A close meanwhile is ignored.
        EXPECT_FALSE(window->close());
        EXPECT_TRUE(window->isVisible());
    };
    window->MaterialOk->click();
    EXPECT_GT(waits, 0);
    // The log holds the request as the other program read it: the machine, then the material with
    // its thickness, 0.75 written as .75, then the closing lines.
    EXPECT_EQ(Read(tree.ProgramDirectory() + "FakeBends.log"),
              "start\n"
              "request 1,\"" + suite.MachineDescription + "\",\"PUNCH1\"\n"
              "request \"Brass\",.75\n"
              "request 1\n"
              "request ******\n"
              "end\n");
    EXPECT_FALSE(FileExists(tree.ProgramDirectory() + "Bends.cfg"));
    EXPECT_EQ(state.CurrentMaterial, "Brass");
    EXPECT_FALSE(window->WaitingForBends());
    EXPECT_TRUE(MenusIdle(true));
    EXPECT_TRUE(waiting.messages.empty());
    // The close refused during the wait goes through once the program has ended.
    EXPECT_TRUE(window->close());
}

TEST_F(MaterialDatabaseTest, TheProgramRunsTheWindowUntilItClosesAndDeletesTheRequest) {
    // The fixture's window goes first, so that the callback meets the one opened by the program.
    window.reset();
    for (bool byCloseBox : {false, true}) {
        // Written anew for each round, as the run deletes it.
        WriteRequest({"1"});
        OnWindow<MaterialDatabase>([byCloseBox](MaterialDatabase& shown) {
            if (byCloseBox) shown.close();
            else shown.Exit->trigger();
        });
        // Returns only after the callback has closed the window. The menu entry and the close box
        // must end the run alike, with result 0 and the request gone.
        EXPECT_EQ(RunMaterialProgram(suite, ui, state, true), 0);
        EXPECT_FALSE(FileExists(RequestPath())) << byCloseBox;
    }
}

}  // namespace
}  // namespace tarnivex::test
