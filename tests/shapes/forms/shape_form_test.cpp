/*
 * Drives the shape management form through its own widgets on a temporary folder tree, then checks
 * what the lists, previews, message boxes and folders hold. The fixture lays out the machines
 * first and Load builds the form on them, so a test that needs a colour file writes it before
 * calling Load. Suite and state are shared with the form, and the tests read the chosen machine
 * and the busy flag back from them. Message boxes are answered from a queue, so the answers must
 * be given before the click that asks.
 */
#include "shapes/forms/shape_form.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFrame>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QTabWidget>
#include <gtest/gtest.h>

#include "dialog_fixture.h"
#include "fixtures/scripted_ui.h"
#include "fixtures/status_check.h"
#include "platform/files.h"
#include "shape_tree.h"

namespace tarnivex {
namespace {

using test::Items;
using test::ScriptedUi;

// PUNCH1 (punch only, current) has the custom shapes Hook (with a picture) and Bracket, both
// used by a drawing, and Spare, used by none; COMBI1 (profiling) already has a Hook of its own.
class ShapeFormTest : public ::testing::Test {
protected:
    // The Qt application must exist before any widget, so FormsApp comes first; the form itself is
    // made later, in Load. The checks here are EXPECT because GoogleTest's ASSERT macros cannot be
    // used in a constructor.
    ShapeFormTest() {
        test::FormsApp();
        shapes.AddCustomShape("PUNCH1", "Hook", true);
        shapes.AddCustomShape("PUNCH1", "Bracket", false);
        shapes.AddCustomShape("PUNCH1", "Spare", true);
        shapes.AddDrawing("PUNCH1", "Tarnivex", "part.drw", {"Hook", "Bracket"});
        shapes.AddCustomShape("COMBI1", "Hook", false);
        shapes.AddDrawing("COMBI1", "Tarnivex", "other.drw", {"Hook"});
        EXPECT_TRUE(MakeDirectories(shapes.tree.DataDirectory() + "Tools/PUNCH1"));
        EXPECT_TRUE(MakeDirectories(shapes.tree.DataDirectory() + "Material/COMBI1"));
        // Each machine gets one file for the second page: a tool library for PUNCH1 and a material
        // for COMBI1. The name without its extension, "Standard", is what the destination list
        // shows.
        EXPECT_TRUE(Succeeded(ReplaceFile(shapes.tree.DataDirectory() + "Tools/PUNCH1/Standard.lkp", "******\r\n")));
        EXPECT_TRUE(Succeeded(ReplaceFile(shapes.tree.DataDirectory() + "Material/COMBI1/Alu.mtl", "Alu\r\n")));
        suite.StartDirectory = shapes.tree.ProgramDirectory();
    }
    // Can be called again in one test: each call builds a new form and drops the one before. A
    // failed ASSERT returns from Load only, and the test goes on.
    void Load() {
        form = std::make_unique<ShapeForm>(suite, state, ui);
        const Status status = form->Form_Load();
        ASSERT_TRUE(Succeeded(status));
    }
    // The folder of a custom shape, without a slash at the end; callers add "/0.drw" for the
    // drawing or "/0.bmp" for the picture.
    std::string Shape(const std::string& stem, const std::string& name) const {
        return shapes.Shapes(stem) + "Custom/" + name;
    }
    // Ticks rows by their text and leaves the current row alone. A name that is not in the list is
    // passed over without a failure, so the filter has to show it first.
    void Check(const std::vector<std::string>& names) {
        for (int i = 0; i < form->ShapeList->count(); ++i)
            for (const std::string& name : names)
                if (form->ShapeList->item(i)->text().toStdString() == name)
                    form->ShapeList->item(i)->setCheckState(Qt::Checked);
    }
    // The colour is read from the box's palette, not from painted pixels, so the form need not be
    // shown.
    QColor BoxColour(int i) const { return form->PreviewBox[static_cast<std::size_t>(i)]->palette().color(QPalette::Window); }

    test::ShapeTree shapes;
    Suite suite;
    ShapeLibraryState state;
    ScriptedUi ui;
    // Declared last and so destroyed first, while the suite, state and message boxes it was built
    // with still exist.
    std::unique_ptr<ShapeForm> form;
};

TEST_F(ShapeFormTest, StartShowsTheUsedCustomShapesOfTheCurrentMachineWithEmptyPreviews) {
    // The colour is stored with red in the lowest byte, so 255 is pure red.
    ASSERT_TRUE(Succeeded(ReplaceFile(shapes.tree.ProgramDirectory() + "Tarnivex.col", "Preview, 255\r\n")));
    Load();
    EXPECT_EQ(form->windowTitle().toStdString(), "Shape / Tooling  Management");
    // The list is sorted: Hook was added before Bracket. Spare is absent because no drawing uses
    // it and only the filter for used shapes starts checked.
    EXPECT_EQ(Items(form->ShapeList), (std::vector<std::string>{"Bracket", "Hook"}));
    EXPECT_EQ(form->ShapeList->currentRow(), -1);
    EXPECT_TRUE(form->ShapeFilter[1]->isChecked());
    EXPECT_FALSE(form->ShapeFilter[2]->isChecked());
    for (int i = 0; i < 2; ++i) {
        SCOPED_TRACE(i);
        const auto at = static_cast<std::size_t>(i);
        EXPECT_EQ(form->MachineList[at]->currentText().toStdString(), "Punch One 20 Station");
        EXPECT_TRUE(form->PreviewPanel[at]->text().isEmpty());
        EXPECT_TRUE(form->PreviewLabel[at]->isHidden());
        EXPECT_EQ(BoxColour(i), QColor(255, 0, 0));
    }
    // The current machine is not offered as its own destination, which leaves only COMBI1.
    EXPECT_EQ(Items(form->DestinationList[0]), (std::vector<std::string>{"Combi One Punch And Laser"}));
    EXPECT_EQ(form->DestinationList[0]->currentIndex(), -1);
    EXPECT_EQ(form->FormTab->currentIndex(), 0);
    EXPECT_TRUE(form->TabFrame[0]->isEnabled());
    EXPECT_FALSE(form->TabFrame[1]->isEnabled());
    EXPECT_EQ(form->TypeList[1]->currentIndex(), -1);
    EXPECT_EQ(form->TypeList[1]->itemData(6).toInt(), 175);
    // These stay disabled until a choice on the second page opens them, so on start nothing there
    // can be used out of order.
    for (QWidget* w : std::initializer_list<QWidget*>{form->CompList[1], form->SizeList, form->MaterialList,
                                                     form->ToolingList, form->SizePanel})
        EXPECT_FALSE(w->isEnabled());
    // Loading must give back the busy state it takes, in the shared flag as well as in the message
    // box layer.
    EXPECT_FALSE(state.Busy);
    EXPECT_EQ(ui.busyDepth, 0);
}

// 16711680 is 0xFF0000, and with blue in the highest byte that is pure blue; 65280 is 0x00FF00,
// green. The quoted "Back, ground" counts as one field despite its comma. With one field only, or
// a second one that is no number, the box is black.
TEST_F(ShapeFormTest, ThePreviewColourIsTheSecondFieldOfTheColourFileOrBlack) {
    struct Case {
        const char* name;
        const char* file;  // null: no file
        QColor colour;
    };
    const std::vector<Case> cases = {
        {"no file", nullptr, QColor(0, 0, 0)},
        {"blue in 0x00BBGGRR", "Back, 16711680\r\n", QColor(0, 0, 255)},
        {"green", "\"Back, ground\", 65280", QColor(0, 255, 0)},
        {"one field only", "12632256\r\n", QColor(0, 0, 0)},
        {"not a number", "Back, grey\r\n", QColor(0, 0, 0)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string file = shapes.tree.ProgramDirectory() + "Tarnivex.col";
        if (c.file) {
            ASSERT_TRUE(Succeeded(ReplaceFile(file, c.file)));
        } else {
            (void)RemoveFile(file);
        }
        // The state outlives the form, so it is reset here and each case loads as if it were the
        // first.
        state = {};
        Load();
        EXPECT_EQ(BoxColour(0), c.colour);
    }
}

// The form starts with only used shapes shown. The first case needs two clicks, and the last
// returns to the starting filter, so the list is also seen to fill again after being empty.
TEST_F(ShapeFormTest, TheFiltersListUsedUnusedBothOrNoCustomShapes) {
    Load();
    struct Case {
        bool used;
        bool unused;
        std::vector<std::string> items;
    };
    const std::vector<Case> cases = {
        {false, true, {"Spare"}},
        {true, true, {"Bracket", "Hook", "Spare"}},
        {false, false, {}},
        {true, false, {"Bracket", "Hook"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.used) + std::to_string(c.unused));
        // A click toggles the box and refills the list.
        if (form->ShapeFilter[1]->isChecked() != c.used) form->ShapeFilter[1]->click();
        if (form->ShapeFilter[2]->isChecked() != c.unused) form->ShapeFilter[2]->click();
        EXPECT_EQ(Items(form->ShapeList), c.items);
        EXPECT_TRUE(form->PreviewPanel[0]->text().isEmpty());
    }
}

TEST_F(ShapeFormTest, APreviewShowsThePictureOrSaysThereIsNone) {
    ASSERT_TRUE(Succeeded(ReplaceFile(shapes.tree.ProgramDirectory() + "Tarnivex.col", "x, 255")));
    Load();
    // The list is sorted, so row 0 is Bracket and row 1 is Hook.
    form->ShapeList->setCurrentRow(1);  // Hook, with its picture
    EXPECT_EQ(form->PreviewPanel[0]->text().toStdString(), "Hook");
    EXPECT_TRUE(form->PreviewLabel[0]->isHidden());
    ASSERT_FALSE(form->PreviewBox[0]->pixmap().isNull());
    // Fitted into the box with its aspect kept: the square picture as high as the box.
    const QSize box = form->PreviewBox[0]->size();
    // The picture is square, so both of its sides equal the shorter side of the box.
    EXPECT_EQ(form->PreviewBox[0]->pixmap().size(), QSize(std::min(box.width(), box.height()), std::min(box.width(), box.height())));

    form->ShapeList->setCurrentRow(0);  // Bracket, without one
    EXPECT_EQ(form->PreviewPanel[0]->text().toStdString(), "Bracket");
    // Moving on from Hook must also take its picture away, otherwise it would stay behind the
    // caption.
    EXPECT_TRUE(form->PreviewBox[0]->pixmap().isNull());
    EXPECT_FALSE(form->PreviewLabel[0]->isHidden());
    EXPECT_EQ(form->PreviewLabel[0]->text().toStdString(), "No Preview Available");
    EXPECT_EQ(BoxColour(0), QColor(255, 0, 0));

    // A picture that cannot be read counts as none.
    ASSERT_TRUE(Succeeded(ReplaceFile(Shape("PUNCH1", "Bracket") + "/0.bmp", "not a picture")));
    // Bracket is already current, and Qt reports no change when the same row is set again. Leaving
    // the row and coming back makes the form read the new file.
    form->ShapeList->setCurrentRow(1);
    form->ShapeList->setCurrentRow(0);
    EXPECT_FALSE(form->PreviewLabel[0]->isHidden());

    // With no row current the caption goes as well: "No Preview Available" is said of a shape, not
    // of an empty selection.
    form->ShapeList->setCurrentRow(-1);
    EXPECT_TRUE(form->PreviewPanel[0]->text().isEmpty());
    EXPECT_TRUE(form->PreviewLabel[0]->isHidden());
}

// The caption is white on dark colours and black on light ones. 16777215 is white and 12632256 the
// light grey 0xC0C0C0, so both get black. 8421376 is 0x808000, half blue and half green without
// red, which still counts as dark and gets white.
TEST_F(ShapeFormTest, TheNoPreviewCaptionStandsOutOfThePreviewColour) {
    const struct {
        const char* file;  // null: no colour file, black
        QColor caption;
    } cases[] = {{nullptr, Qt::white}, {"x, 16777215", Qt::black}, {"x, 8421376", Qt::white}, {"x, 12632256", Qt::black}};
    for (const auto& c : cases) {
        const std::string file = shapes.tree.ProgramDirectory() + "Tarnivex.col";
        if (c.file) {
            ASSERT_TRUE(Succeeded(ReplaceFile(file, c.file)));
        } else {
            (void)RemoveFile(file);
        }
        state = {};
        Load();
        // The caption is only visible for a shape without a picture, so Bracket has to be current
        // before its colour is checked.
        form->ShapeList->setCurrentRow(0);  // Bracket, without a picture
        ASSERT_FALSE(form->PreviewLabel[0]->isHidden());
        EXPECT_EQ(form->PreviewLabel[0]->palette().color(QPalette::WindowText), c.caption) << (c.file ? c.file : "none");
    }
}

TEST_F(ShapeFormTest, SelectAllChecksEveryRowAndKeepsTheCurrentRow) {
    Load();
    // Adds the unused Spare, so the list is Bracket, Hook, Spare and the current row 1 is neither
    // the first nor the last.
    form->ShapeFilter[2]->click();
    form->ShapeList->setCurrentRow(1);
    form->ShapeSelect->click();
    // Ticking the rows one by one must not move the selection, or the preview would jump to
    // another shape.
    EXPECT_EQ(form->ShapeList->currentRow(), 1);
    EXPECT_EQ(form->PreviewPanel[0]->text().toStdString(), "Hook");
    for (int i = 0; i < form->ShapeList->count(); ++i)
        EXPECT_EQ(form->ShapeList->item(i)->checkState(), Qt::Checked) << i;
    EXPECT_FALSE(state.Busy);
}

// Goes through nothing selected, a refusal, two shapes and one shape. The messages are cleared
// before each step, so every comparison sees only its own.
TEST_F(ShapeFormTest, DeleteAsksWithTheCountAndReportsTheShapesDeleted) {
    Load();
    ui.Answer(MessageAnswer::Ok);
    // Nothing is checked yet, so a notice comes in place of the question; it has only an Ok
    // button.
    form->ShapeButton[1]->click();
    ASSERT_EQ(ui.Texts(), (std::vector<std::string>{"No Shapes Selected !"}));
    EXPECT_TRUE(ui.messages[0].beep);
    EXPECT_EQ(ui.messages[0].buttons, MessageButtons::Ok);

    Check({"Bracket", "Hook"});
    ui.messages.clear();
    ui.Answer(MessageAnswer::No);
    form->ShapeButton[1]->click();
    EXPECT_EQ(ui.Texts(), (std::vector<std::string>{"Delete 2 Shapes ?"}));
    // No is the default button, so confirming without reading deletes nothing.
    EXPECT_EQ(ui.messages[0].defaultButton, MessageAnswer::No);
    EXPECT_TRUE(DirectoryExists(Shape("PUNCH1", "Hook")));

    // Makes Hook current so that the preview shows something, and the check after the deletion
    // proves it was emptied.
    form->ShapeList->setCurrentRow(1);
    ui.messages.clear();
    ui.Answer(MessageAnswer::Yes);
    ui.Answer(MessageAnswer::Ok);
    form->ShapeButton[1]->click();
    EXPECT_EQ(ui.Texts(), (std::vector<std::string>{"Delete 2 Shapes ?", "2 Shapes Deleted !"}));
    EXPECT_FALSE(PathExists(Shape("PUNCH1", "Hook")));
    EXPECT_FALSE(PathExists(Shape("PUNCH1", "Bracket")));
    EXPECT_TRUE(DirectoryExists(Shape("PUNCH1", "Spare")));
    // Refilled: the used names stay as scanned, their folders are gone.
    EXPECT_TRUE(Items(form->ShapeList).empty());
    EXPECT_TRUE(form->PreviewPanel[0]->text().isEmpty());

    // Spare is unused and only appears with the second filter on. The deleted shapes do not come
    // back with it, and a count of one changes both texts to the singular.
    form->ShapeFilter[2]->click();
    Check({"Spare"});
    ui.messages.clear();
    ui.Answer(MessageAnswer::Yes);
    ui.Answer(MessageAnswer::Ok);
    form->ShapeButton[1]->click();
    EXPECT_EQ(ui.Texts(), (std::vector<std::string>{"Delete 1 Shape ?", "1 Shape Deleted !"}));
    EXPECT_FALSE(PathExists(Shape("PUNCH1", "Spare")));
}

// The checks run in order: first the shapes, then the destination, and only then the question.
// Each of the first two steps meets just one notice.
TEST_F(ShapeFormTest, CopyNeedsADestinationAndCountsOnlyTheShapesCopied) {
    Load();
    ui.Answer(MessageAnswer::Ok);
    form->ShapeButton[2]->click();
    EXPECT_EQ(ui.Texts(), (std::vector<std::string>{"No Shapes Selected !"}));

    Check({"Bracket", "Hook"});
    ui.messages.clear();
    ui.Answer(MessageAnswer::Ok);
    form->ShapeButton[2]->click();
    ASSERT_EQ(ui.Texts(), (std::vector<std::string>{"No Destination Selected !"}));
    EXPECT_TRUE(ui.messages[0].beep);

    test::Choose(form->DestinationList[0], "Combi One Punch And Laser");
    // The drawing of COMBI1's own Hook is read before the copy, to be compared with what is there
    // afterwards.
    const std::string theirs = shapes.Read(Shape("COMBI1", "Hook") + "/0.drw");
    ui.messages.clear();
    // Three boxes follow: the question, the notice about the existing Hook and the final count,
    // which is 1 although 2 were asked for.
    ui.Answer(MessageAnswer::Yes);
    ui.Answer(MessageAnswer::Ok);
    ui.Answer(MessageAnswer::Ok);
    form->ShapeButton[2]->click();
    // COMBI1 has a Hook already: it is left as it is, not counted, and the user is told why.
    EXPECT_EQ(ui.Texts(), (std::vector<std::string>{"Copy 2 Shapes ?", Shape("COMBI1", "Hook") + "/0.drw: is there already",
                                                    "1 Shape Copied !"}));
    EXPECT_EQ(shapes.Read(Shape("COMBI1", "Hook") + "/0.drw"), theirs);
    // PUNCH1's Hook has a picture and COMBI1's has none, so a missing picture shows that the
    // existing folder was not partly filled either.
    EXPECT_FALSE(PathExists(Shape("COMBI1", "Hook") + "/0.bmp"));
    EXPECT_EQ(shapes.Read(Shape("COMBI1", "Bracket") + "/0.drw"), shapes.Read(Shape("PUNCH1", "Bracket") + "/0.drw"));
    // The list is refilled, nothing checked.
    EXPECT_EQ(Items(form->ShapeList), (std::vector<std::string>{"Bracket", "Hook"}));
    EXPECT_EQ(form->ShapeList->item(0)->checkState(), Qt::Unchecked);

    // The refill cleared the ticks, so Hook is checked again. After a No only the question
    // appears, without a notice or a count.
    Check({"Hook"});
    ui.messages.clear();
    ui.Answer(MessageAnswer::No);
    form->ShapeButton[2]->click();
    EXPECT_EQ(ui.Texts(), (std::vector<std::string>{"Copy 1 Shape ?"}));
}

// Each page has its own machine list, but there is one current machine behind both. The test
// changes it from page 1 and then from page 0, and follows what each change refills or empties.
TEST_F(ShapeFormTest, AMachineChosenOnOnePageIsShownOnTheOtherAndPageOneStartsOver) {
    Load();
    EXPECT_EQ(form->MaterialPanel->text().toStdString(), "Tool Library");
    EXPECT_EQ(form->DestinationPanel[1]->text().toStdString(), "Tool Library");
    // This is the Standard.lkp that the fixture put in PUNCH1's tool folder.
    EXPECT_EQ(Items(form->DestinationList[1]), (std::vector<std::string>{"Standard"}));
    // Page 1 as the user would leave it part-way.
    form->FormTab->setCurrentIndex(1);
    // Boxes are enabled and filled by hand here, so the checks after the change see real content
    // being removed and not lists that were empty all along.
    form->TypeList[1]->setCurrentIndex(0);
    form->CompList[1]->setEnabled(true);
    form->CompList[1]->setCurrentIndex(1);
    form->SizeList->setEnabled(true);
    form->SizeList->addItem("10");
    form->MaterialList->addItem("Standard");
    form->ToolingList->addItem("Option");
    form->PreviewPanel[1]->setText("10");

    // The choice is made on page 1, while the shape list and the first destination list checked
    // below belong to page 0.
    test::Choose(form->MachineList[1], "Combi One Punch And Laser");
    EXPECT_EQ(form->MachineList[0]->currentText().toStdString(), "Combi One Punch And Laser");
    EXPECT_EQ(suite.MachineStem, "COMBI1");
    EXPECT_EQ(form->MaterialPanel->text().toStdString(), "Material");
    EXPECT_EQ(form->DestinationPanel[1]->text().toStdString(), "Material");
    // The destinations swap sides: with COMBI1 current, only PUNCH1 is left to copy to.
    EXPECT_EQ(Items(form->DestinationList[0]), (std::vector<std::string>{"Punch One 20 Station"}));
    EXPECT_EQ(Items(form->ShapeList), (std::vector<std::string>{"Hook"}));
    // The used shapes are scanned anew for the machine. other.drw uses Hook only, so no Bracket
    // from PUNCH1 may remain.
    EXPECT_EQ(state.UsedCustomShapes, (std::vector<std::string>{"Hook"}));
    EXPECT_EQ(form->TypeList[1]->currentIndex(), -1);
    EXPECT_EQ(form->CompList[1]->currentIndex(), -1);
    for (QComboBox* box : {form->SizeList, form->MaterialList, form->DestinationList[1]}) EXPECT_EQ(box->count(), 0);
    // Emptying the lists is not enough: they must be disabled too, so that page 1 can only be
    // started again from its first choice.
    EXPECT_EQ(form->ToolingList->count(), 0);
    for (QWidget* w : std::initializer_list<QWidget*>{form->CompList[1], form->SizeList, form->MaterialList,
                                                     form->ToolingList, form->CompPanel[1], form->MaterialPanel})
        EXPECT_FALSE(w->isEnabled());
    EXPECT_TRUE(form->PreviewPanel[1]->text().isEmpty());
    EXPECT_FALSE(state.Busy);

    // And back from page 0.
    form->FormTab->setCurrentIndex(0);
    // The way back starts from the other machine list, so the lists are shown to follow each other
    // in both directions.
    test::Choose(form->MachineList[0], "Punch One 20 Station");
    EXPECT_EQ(form->MachineList[1]->currentText().toStdString(), "Punch One 20 Station");
    EXPECT_EQ(suite.MachineStem, "PUNCH1");
    EXPECT_EQ(form->MaterialPanel->text().toStdString(), "Tool Library");
    EXPECT_EQ(Items(form->ShapeList), (std::vector<std::string>{"Bracket", "Hook"}));
}

TEST_F(ShapeFormTest, OnlyTheShownPagesFrameIsEnabled) {
    Load();
    form->FormTab->setCurrentIndex(1);
    EXPECT_FALSE(form->TabFrame[0]->isEnabled());
    EXPECT_TRUE(form->TabFrame[1]->isEnabled());
    // 5 is the number of neither page; the call must leave the frame of the shown page enabled.
    form->FormTab_Click(5);
    EXPECT_TRUE(form->TabFrame[1]->isEnabled());
    form->FormTab->setCurrentIndex(0);
    EXPECT_TRUE(form->TabFrame[0]->isEnabled());
    EXPECT_FALSE(form->TabFrame[1]->isEnabled());
}

TEST_F(ShapeFormTest, ExitClosesTheWindow) {
    Load();
    // Shown first, so that the check for a hidden window below proves something: a form never
    // shown is not visible either.
    form->show();
    bool unloaded = false;
    // The flag is a local caught by reference; it is read right after the trigger, so the signal
    // has to come during the closing itself.
    QObject::connect(form.get(), &ShapeForm::Unloaded, [&] { unloaded = true; });
    form->Exit->trigger();
    EXPECT_TRUE(unloaded);
    EXPECT_FALSE(form->isVisible());
}

}  // namespace
}  // namespace tarnivex
