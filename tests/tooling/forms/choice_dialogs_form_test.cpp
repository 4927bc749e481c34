/*
 * Tests two dialogs that pick a tool through dependent lists: the turret tool chooser and the
 * default tools dialog. The fixture writes a small library of two shapes, and each test loads a
 * form, shows it and lets pending events run before it looks at the rows. Choices are made by
 * emitting the lists' activated signal, and the outcome is read from the shared state or from the
 * tool files. The form has to be loaded before it is shown, also when it is shown a second time.
 */
#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QPushButton>
#include <gtest/gtest.h>

#include "platform/qt/qt_text.h"
#include "fixtures/forms_app.h"
#include "fixtures/scripted_ui.h"
#include "fixtures/temp_dir.h"
#include "tooling/forms/default_tools_form.h"
#include "tooling/forms/turret_tool_form.h"

namespace tarnivex {
namespace {

ToolRecord Tool(char letter, float size, StationPair station, std::vector<float> angles) {
    ToolRecord t;
    t.ShapeCode = std::string(1, letter);
    t.ShapeName = FixedName(ShapeNameOf(letter));
    t.Dims = {size, size, 0, 0};
    t.Stations[0] = station;
    // The loop does not check the size of Angles, so a caller must pass no more values than the
    // record holds.
    for (std::size_t i = 0; i < angles.size(); ++i) t.Angles[i] = angles[i];
    return t;
}

class ChoiceDialogs : public ::testing::Test {
protected:
    void SetUp() override {
        test::FormsApp();
        // ToolBase is a prefix that ends in a point; a shape letter completes it, as in "Shop.A".
        suite.Material.ToolBase = dir / "Shop.";
        suite.Stations.StationTypes[1].Name = FixedName("Standard");
        // Shape A has two sizes and no angle, shape B one size and two angles, so each leads the
        // dialogs down a different path.
        ASSERT_TRUE(WriteToolFile(suite.Material.ToolBase + "A", {Tool('A', 5, {1, 10}, {}), Tool('A', 6, {1, 10}, {})}));
        ASSERT_TRUE(WriteToolFile(suite.Material.ToolBase + "B", {Tool('B', 10, {1, 10}, {0, 90})}));
    }
    // Rows shown: "1" for each visible caption and list, then the button panel.
    static std::string Shown(const ChoiceRowsDialog& d) {
        std::string s;
        for (std::size_t r = 0; r < d.Lists.size(); ++r)
            s += std::string(d.Prompt[r]->isVisible() ? "1" : "0") + (d.Lists[r]->isVisible() ? "1" : "0") + " ";
        return s + (d.ButtonPanel->isVisible() ? "1" : "0");
    }
    // Asks isHidden, not isVisible: before the window is shown, isVisible is false for every child
    // and would prove nothing.
    static bool AllHidden(const ChoiceRowsDialog& d) {
        for (std::size_t r = 0; r < d.Lists.size(); ++r)
            if (!d.Prompt[r]->isHidden() || !d.Lists[r]->isHidden()) return false;
        return d.ButtonPanel->isHidden();
    }
    static std::vector<std::string> Items(const QComboBox* box) {
        std::vector<std::string> items;
        for (int i = 0; i < box->count(); ++i) items.push_back(FromQString(box->itemText(i)));
        return items;
    }

    test::TempDir dir;
    Suite suite;
    ToolLibraryState state;
    test::ScriptedUi ui;
};

TEST_F(ChoiceDialogs, TheChooserIsHiddenUntilShownAndSetsItselfUpAtEachShowing) {
    state.ChosenToolEntity.Tool.Station.TypeNumber = 1;
    TrtTol form(suite, state, ui);
    form.Form_Load();
    EXPECT_EQ(FromQString(form.windowTitle()), "Tooling");
    EXPECT_EQ(form.Prompt[3]->text(), QString("Angle") + QChar(0xB0) + " :");
    EXPECT_TRUE(AllHidden(form));  // the window itself takes the focus when shown
    EXPECT_FALSE(form.SetUpDone());
    form.show();
    QApplication::processEvents();
    ASSERT_TRUE(form.SetUpDone());
    // The fourth row is the angle, which stays hidden because shape A has none.
    EXPECT_EQ(Shown(form), "11 11 11 00 1");
    EXPECT_FALSE(form.StnList()->isEnabled());
    EXPECT_EQ(Items(form.SizeList()), (std::vector<std::string>{"5", "6"}));
    // With two sizes nothing is preselected; the user has to choose.
    EXPECT_EQ(form.SizeList()->currentIndex(), -1);
    EXPECT_TRUE(form.InptOk->isDefault());

    // A user's choice runs the cascade of single entries and the form mirrors it.
    emit form.ShapeList()->activated(1);
    // Shape B has one size, so it is taken at once and the station and angle lists fill without
    // another click.
    EXPECT_EQ(form.SizeList()->currentIndex(), 0);
    EXPECT_EQ(Items(form.StnList()), std::vector<std::string>{"Standard"});
    EXPECT_TRUE(form.StnList()->isEnabled());
    EXPECT_EQ(Items(form.AngList()), (std::vector<std::string>{"0", "90"}));
    EXPECT_EQ(Shown(form), "11 11 11 11 1");
    emit form.AngList()->activated(1);
    form.InptOk->click();
    EXPECT_EQ(form.result(), QDialog::Accepted);
    EXPECT_EQ(state.ChosenToolEntity.Tool.ShapeCode, "B");
    // Row 1 of the angles 0 and 90.
    EXPECT_EQ(state.ChosenToolEntity.Tool.AngleOffset, 90.0f);

    // Shown again, it starts over from its load.
    state.ChosenToolEntity.Tool.Station.TypeNumber = 1;
    form.Form_Load();
    form.show();
    QApplication::processEvents();
    // The shape B chosen before is forgotten: row 0 is selected and the angle row is hidden again.
    EXPECT_EQ(form.ShapeList()->currentIndex(), 0);
    EXPECT_EQ(Shown(form), "11 11 11 00 1");
    form.InptCncl->click();
    EXPECT_EQ(form.result(), QDialog::Rejected);
    EXPECT_EQ(state.ChosenToolEntity.Tool.Defined, 0);
    EXPECT_TRUE(ui.messages.empty());
}

TEST_F(ChoiceDialogs, TheDefaultToolsDialogRefusesInPlaceAndWritesOnOk) {
    ui.AllowUnexpected();
    // Slots count from 1, so slot 4 is read back below at index 3.
    state.DefaultToolSlot = 4;
    SetDeft form(suite, state, ui);
    form.Form_Load();
    EXPECT_EQ(FromQString(form.windowTitle()), "Nibbling Tool");
    EXPECT_TRUE(AllHidden(form));
    form.show();
    QApplication::processEvents();
    EXPECT_EQ(Shown(form), "11 11 11 1");
    EXPECT_EQ(Items(form.ShapeList()), std::vector<std::string>{"Diameter"});
    // No size is chosen yet, so OK must give the message and leave the dialog open.
    form.InptOk->click();
    EXPECT_EQ(ui.Texts(), std::vector<std::string>{"Tool Size Must Be Selected !"});
    EXPECT_TRUE(form.isVisible());
    emit form.SizeList()->activated(1);
    EXPECT_EQ(form.StnList()->currentIndex(), 0);
    form.InptOk->click();
    EXPECT_EQ(form.result(), QDialog::Accepted);
    // Row 1 of the sizes is the second tool of shape A, stored as tool number 2 because tool
    // numbers count from 1.
    EXPECT_EQ(ReadDefaultTools(suite.Material.ToolBase + "dft")->at(3).ToolNumber, 2);
    // The choice is also marked in the tool's own record, with the slot number as its role.
    EXPECT_EQ(ReadToolFile(suite.Material.ToolBase + "A")->at(1).DefaultRole, 4);
}

}  // namespace
}  // namespace tarnivex
