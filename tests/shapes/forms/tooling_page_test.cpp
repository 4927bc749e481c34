// Page 1 of the shape library window: the walk from a shape type down to a tooling option,
// its preview, and the delete and copy buttons with their questions and messages.
#include <QComboBox>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QTabWidget>
#include <gtest/gtest.h>

#include "dialog_fixture.h"
#include "fixtures/file_size_limit.h"
#include "fixtures/scripted_ui.h"
#include "fixtures/status_check.h"
#include "platform/files.h"
#include "shape_tree.h"
#include "shapes/forms/shape_form.h"

namespace tarnivex {
namespace {

using Lines = std::vector<std::string>;
using test::Choose;
using test::Items;

// PUNCH1 (punch only, current) has these shapes with tool-library folders:
//   Circle/Outside/60 ("0.bmp" red): "Standard" with options 1 Single Hit (key B, with picture),
//     2 Ring Of Eight (key C, no picture), 3 Nibble (key A, with picture); "Special", empty.
//   Circle/Outside/10: only "Standard", with option 1.
//   Custom/Hook: only "Standard", with option 4.
class ToolingPageTest : public ::testing::Test {
protected:
    ToolingPageTest() {
        test::FormsApp();
        shapes.AddCustomShape("PUNCH1", "Hook", true);
        shapes.AddDrawing("PUNCH1", "Tarnivex", "part.drw", {"Hook"});
        EXPECT_TRUE(MakeDirectories(shapes.tree.DataDirectory() + "Tools/PUNCH1"));
        EXPECT_TRUE(Succeeded(ReplaceFile(shapes.tree.DataDirectory() + "Tools/PUNCH1/Shop.lkp", "******\r\n")));
        Put("Circle/Outside/60/0.drw", "round 60");
        Put("Circle/Outside/60/0.bmp", test::TinyBitmap(0xff0000));
        Index("Circle/Outside/60/Standard", {"Single Hit,1,0,90,B", "Ring Of Eight,2,0,45,C", "Nibble,3,0,90,A", "******"});
        for (const char* f : {"1.drw", "1.bmp", "2.drw", "3.drw", "3.bmp"})
            Put(std::string("Circle/Outside/60/Standard/") + f, test::TinyBitmap(0x0000ff));
        EXPECT_TRUE(MakeDirectories(Shapes() + "Circle/Outside/60/Special"));
        Put("Circle/Outside/10/0.drw", "round 10");
        Index("Circle/Outside/10/Standard", {"Only,1,0,90,a", "******"});
        Put("Circle/Outside/10/Standard/1.drw", "option");
        Index("Custom/Hook/Standard", {"Hook Punch,4,0,90,a", "******"});
        Put("Custom/Hook/Standard/4.drw", "option");
        Put("Custom/Hook/Standard/4.bmp", test::TinyBitmap(0x00ff00));
        suite.StartDirectory = shapes.tree.ProgramDirectory();
    }
    std::string Shapes() const { return shapes.Shapes("PUNCH1"); }
    // A drawing is written as a whole one holding the text given (a copy takes in only whole
    // drawings).
    void Put(const std::string& relative, const std::string& bytes) const {
        ASSERT_TRUE(MakeDirectories(ParentPath(Shapes() + relative)));
        const bool drawing = relative.size() > 4 && relative.compare(relative.size() - 4, 4, ".drw") == 0;
        ASSERT_TRUE(Succeeded(ReplaceFile(Shapes() + relative, drawing ? test::DrawingBytes(bytes.substr(0, 60)) : bytes)));
    }
    void Index(const std::string& folder, const Lines& lines) const {
        Put(folder + "/Tooling.lkp", JoinTextLines(lines));
    }
    Lines IndexLines(const std::string& folder) const { return SplitTextLines(shapes.Read(Shapes() + folder + "/Tooling.lkp")); }
    void Load() {
        ASSERT_TRUE(Succeeded(ReplaceFile(shapes.tree.ProgramDirectory() + "Tarnivex.col", "Preview, 255\r\n")));
        form = std::make_unique<ShapeForm>(suite, state, ui);
        ASSERT_TRUE(Succeeded(form->Form_Load()));
        form->FormTab->setCurrentIndex(1);
    }
    // Down to the round 60 shape's tool-library folder.
    void Walk60(const std::string& library) {
        Choose(form->TypeList[1], "Circle");
        Choose(form->CompList[1], "Outside");
        Choose(form->SizeList, "60");
        Choose(form->MaterialList, library);
    }
    void Check(const Lines& names) {
        for (int i = 0; i < form->ToolingList->count(); ++i)
            for (const std::string& name : names)
                if (form->ToolingList->item(i)->text().toStdString() == name)
                    form->ToolingList->item(i)->setCheckState(Qt::Checked);
    }
    std::string Preview() const { return form->PreviewPanel[1]->text().toStdString(); }
    bool PictureShown() const { return !form->PreviewBox[1]->pixmap().isNull() && form->PreviewLabel[1]->isHidden(); }
    bool NoPreviewShown() const {
        return form->PreviewBox[1]->pixmap().isNull() && !form->PreviewLabel[1]->isHidden() &&
               form->PreviewBox[1]->palette().color(QPalette::Window) == QColor(255, 0, 0);
    }
    bool PreviewEmpty() const {
        return Preview().empty() && form->PreviewBox[1]->pixmap().isNull() && form->PreviewLabel[1]->isHidden();
    }
    // Whether the list and the panel over it are enabled, both or neither.
    bool Enabled(QWidget* list, QWidget* panel) const {
        EXPECT_EQ(list->isEnabled(), panel->isEnabled());
        return list->isEnabled();
    }

    test::ShapeTree shapes;
    Suite suite;
    ShapeLibraryState state;
    test::ScriptedUi ui;
    std::unique_ptr<ShapeForm> form;
};

TEST_F(ToolingPageTest, CustomRunsDownToTheFirstOptionsPreviewWhenEachLevelHasOneEntry) {
    Load();
    form->show();
    EXPECT_FALSE(PathExists(Shapes() + "Custom/Hook/Standard/0.bmp"));
    Choose(form->TypeList[1], "Custom");
    EXPECT_EQ(form->CompList[1]->currentIndex(), -1);
    EXPECT_FALSE(Enabled(form->CompList[1], form->CompPanel[1]));
    EXPECT_EQ(Items(form->SizeList), Lines{"Hook"});
    EXPECT_EQ(form->SizeList->currentIndex(), 0);
    EXPECT_EQ(Items(form->MaterialList), Lines{"Standard"});
    EXPECT_EQ(form->MaterialList->currentIndex(), 0);
    EXPECT_TRUE(Enabled(form->ToolingList, form->ToolingPanel[0]));
    EXPECT_EQ(Items(form->ToolingList), Lines{"Hook Punch"});
    EXPECT_EQ(form->ToolingList->currentRow(), 0);
    EXPECT_EQ(form->ToolingList->item(0)->data(Qt::UserRole).toInt(), 4);
    EXPECT_EQ(form->ToolingList->item(0)->checkState(), Qt::Unchecked);
    EXPECT_EQ(Preview(), "Hook Punch");
    EXPECT_TRUE(PictureShown());
    // The only folder is the one shown: there is nowhere to copy to.
    EXPECT_TRUE(Items(form->DestinationList[1]).empty());
    // Previewing left the folder its copy of the shape's picture.
    EXPECT_EQ(shapes.Read(Shapes() + "Custom/Hook/Standard/0.bmp"), shapes.Read(Shapes() + "Custom/Hook/0.bmp"));
    // The type's handler ends with the keyboard in the size list.
    EXPECT_EQ(form->focusWidget(), form->SizeList);
    EXPECT_FALSE(state.Busy);
}

TEST_F(ToolingPageTest, EachChoiceRefillsTheNextListAndResetsEverythingBelowIt) {
    Load();
    form->show();
    EXPECT_EQ(Items(form->DestinationList[1]), Lines{"Shop"});
    Choose(form->TypeList[1], "Circle");
    EXPECT_TRUE(Enabled(form->CompList[1], form->CompPanel[1]));
    EXPECT_EQ(form->CompList[1]->currentIndex(), -1);
    EXPECT_EQ(form->focusWidget(), form->CompList[1]);
    EXPECT_FALSE(Enabled(form->SizeList, form->SizePanel));
    EXPECT_TRUE(Items(form->SizeList).empty());
    // Until a type is chosen the destination list held the machine's tool libraries.
    EXPECT_TRUE(Items(form->DestinationList[1]).empty());

    Choose(form->CompList[1], "Outside");
    EXPECT_EQ(Items(form->SizeList), (Lines{"10", "60"}));
    EXPECT_EQ(form->SizeList->currentIndex(), -1);
    EXPECT_TRUE(Enabled(form->SizeList, form->SizePanel));
    EXPECT_FALSE(Enabled(form->MaterialList, form->MaterialPanel));
    EXPECT_EQ(form->focusWidget(), form->SizeList);

    Choose(form->SizeList, "60");
    EXPECT_EQ(Items(form->MaterialList), (Lines{"Special", "Standard"}));
    EXPECT_EQ(form->MaterialList->currentIndex(), -1);
    EXPECT_TRUE(Enabled(form->MaterialList, form->MaterialPanel));
    EXPECT_FALSE(Enabled(form->ToolingList, form->ToolingPanel[0]));
    EXPECT_EQ(form->focusWidget(), form->MaterialList);

    // The options in descending key order, the first one previewed; the destinations never
    // hold the folder shown.
    Choose(form->MaterialList, "Standard");
    EXPECT_EQ(Items(form->ToolingList), (Lines{"Ring Of Eight", "Single Hit", "Nibble"}));
    EXPECT_EQ(form->ToolingList->item(0)->data(Qt::UserRole).toInt(), 2);
    EXPECT_EQ(Items(form->DestinationList[1]), Lines{"Special"});
    EXPECT_EQ(form->DestinationList[1]->currentIndex(), -1);
    EXPECT_EQ(Preview(), "Ring Of Eight");
    EXPECT_EQ(form->focusWidget(), form->ToolingList);
    Choose(form->MaterialList, "Special");
    EXPECT_TRUE(Items(form->ToolingList).empty());
    EXPECT_TRUE(Enabled(form->ToolingList, form->ToolingPanel[0]));
    EXPECT_EQ(Items(form->DestinationList[1]), Lines{"Standard"});
    EXPECT_TRUE(PreviewEmpty());

    // A size with one folder selects it and shows its first option in one step.
    Choose(form->SizeList, "10");
    EXPECT_EQ(form->MaterialList->currentText().toStdString(), "Standard");
    EXPECT_EQ(Items(form->ToolingList), Lines{"Only"});
    EXPECT_EQ(Preview(), "Only");
    EXPECT_TRUE(NoPreviewShown());

    // Another type empties everything below, the preview too; an empty level lists nothing.
    Choose(form->TypeList[1], "Rectangle");
    EXPECT_EQ(form->CompList[1]->currentIndex(), -1);
    for (QComboBox* box : {form->SizeList, form->MaterialList, form->DestinationList[1]}) EXPECT_EQ(box->count(), 0);
    EXPECT_EQ(form->ToolingList->count(), 0);
    EXPECT_FALSE(Enabled(form->SizeList, form->SizePanel));
    EXPECT_FALSE(Enabled(form->MaterialList, form->MaterialPanel));
    EXPECT_FALSE(Enabled(form->ToolingList, form->ToolingPanel[0]));
    EXPECT_TRUE(PreviewEmpty());
    Choose(form->CompList[1], "Inside");
    EXPECT_TRUE(Items(form->SizeList).empty());
    EXPECT_TRUE(form->SizeList->isEnabled());
    EXPECT_TRUE(ui.messages.empty());
    EXPECT_FALSE(state.Busy);
}

TEST_F(ToolingPageTest, APreviewShowsTheOptionsPictureOrSaysThereIsNone) {
    Load();
    EXPECT_FALSE(PathExists(Shapes() + "Circle/Outside/60/Standard/0.bmp"));
    Walk60("Standard");
    // Ring Of Eight has no picture of its own.
    EXPECT_EQ(Preview(), "Ring Of Eight");
    EXPECT_TRUE(NoPreviewShown());
    EXPECT_EQ(form->PreviewLabel[1]->text().toStdString(), "No Preview Available");
    // Previewing leaves the folder its copy of the shape's picture.
    EXPECT_EQ(shapes.Read(Shapes() + "Circle/Outside/60/Standard/0.bmp"), test::TinyBitmap(0xff0000));

    form->ToolingList->setCurrentRow(1);
    EXPECT_EQ(Preview(), "Single Hit");
    EXPECT_TRUE(PictureShown());
    form->ToolingList->setCurrentRow(-1);
    EXPECT_TRUE(PreviewEmpty());
}

TEST_F(ToolingPageTest, DeleteAsksWithTheCountAndDeletesEachCheckedOptionOnce) {
    Load();
    Walk60("Standard");
    ui.Answer(MessageAnswer::Ok);
    form->ToolingButton[1]->click();
    ASSERT_EQ(ui.Texts(), Lines{"No Tooling Options Selected !"});
    EXPECT_TRUE(ui.messages[0].beep);

    Check({"Nibble"});
    ui.messages.clear();
    ui.Answer(MessageAnswer::No);
    form->ToolingButton[1]->click();
    ASSERT_EQ(ui.Texts(), Lines{"Delete 1 Tooling Option?"});
    EXPECT_EQ(ui.messages[0].defaultButton, MessageAnswer::No);
    EXPECT_EQ(ui.messages[0].buttons, MessageButtons::YesNo);
    EXPECT_TRUE(FileExists(Shapes() + "Circle/Outside/60/Standard/3.drw"));
    EXPECT_EQ(form->ToolingList->item(2)->checkState(), Qt::Checked) << "No changes nothing";

    // Three checked rows while the current row is the first: each of them goes, once.
    Check({"Ring Of Eight", "Single Hit", "Nibble"});
    form->ToolingList->setCurrentRow(0);
    ui.messages.clear();
    ui.Answer(MessageAnswer::Yes);
    ui.Answer(MessageAnswer::Ok);
    form->ToolingButton[1]->click();
    EXPECT_EQ(ui.Texts(), (Lines{"Delete 3 Tooling Options ?", "3 Tooling Options Deleted !"}));
    const std::string folder = Shapes() + "Circle/Outside/60/Standard/";
    for (const char* f : {"1.drw", "1.bmp", "2.drw", "3.drw", "3.bmp"}) EXPECT_FALSE(PathExists(folder + f)) << f;
    EXPECT_EQ(IndexLines("Circle/Outside/60/Standard"), Lines{"******"});
    // Refilled: no row current, preview empty.
    EXPECT_EQ(form->ToolingList->count(), 0);
    EXPECT_EQ(form->ToolingList->currentRow(), -1);
    EXPECT_TRUE(PreviewEmpty());
    EXPECT_FALSE(state.Busy);
}

TEST_F(ToolingPageTest, CopyNeedsADestinationAndCountsOnlyTheOptionsCopied) {
    Load();
    Walk60("Standard");
    ui.Answer(MessageAnswer::Ok);
    form->ToolingButton[2]->click();
    EXPECT_EQ(ui.Texts(), Lines{"No Tooling Options Selected !"});

    Check({"Single Hit", "Nibble"});
    ui.messages.clear();
    ui.Answer(MessageAnswer::Ok);
    form->ToolingButton[2]->click();
    ASSERT_EQ(ui.Texts(), Lines{"No Destination Selected !"});
    EXPECT_TRUE(ui.messages[0].beep);

    Choose(form->DestinationList[1], "Special");
    // Nibble's drawing is gone: it is not copied and not counted.
    ASSERT_TRUE(RemoveFile(Shapes() + "Circle/Outside/60/Standard/3.drw"));
    ui.messages.clear();
    ui.Answer(MessageAnswer::Yes);
    ui.Answer(MessageAnswer::Ok);
    form->ToolingButton[2]->click();
    EXPECT_EQ(ui.Texts(), (Lines{"Copy 2 Tooling Options ?", "1 Tooling Option Copied !"}));
    const std::string special = Shapes() + "Circle/Outside/60/Special/";
    EXPECT_EQ(IndexLines("Circle/Outside/60/Special"), (Lines{"Single Hit,1,0,90,B", "******"}));
    EXPECT_TRUE(FileExists(special + "1.drw"));
    EXPECT_TRUE(FileExists(special + "1.bmp"));
    EXPECT_EQ(test::DrawingMarker(shapes.Read(special + "0.drw")), "round 60");
    // The list is refilled with nothing checked.
    EXPECT_EQ(Items(form->ToolingList), (Lines{"Ring Of Eight", "Single Hit", "Nibble"}));
    EXPECT_EQ(form->ToolingList->item(1)->checkState(), Qt::Unchecked);
    EXPECT_TRUE(PreviewEmpty());

    Check({"Single Hit"});
    ui.messages.clear();
    ui.Answer(MessageAnswer::Yes);
    ui.Answer(MessageAnswer::Ok);
    form->ToolingButton[2]->click();
    EXPECT_EQ(ui.Texts(), (Lines{"Copy 1 Tooling Option ?", "1 Tooling Option Copied !"}));
    EXPECT_EQ(IndexLines("Circle/Outside/60/Special"), (Lines{"Single Hit,1,0,90,B", "Single Hit,2,0,90,B", "******"}));
}

TEST_F(ToolingPageTest, SelectAllChecksEveryOptionAndKeepsTheCurrentRow) {
    Load();
    Walk60("Standard");
    form->ToolingList->setCurrentRow(2);
    form->ToolingSelect->click();
    EXPECT_EQ(form->ToolingList->currentRow(), 2);
    EXPECT_EQ(Preview(), "Nibble");
    for (int i = 0; i < form->ToolingList->count(); ++i)
        EXPECT_EQ(form->ToolingList->item(i)->checkState(), Qt::Checked) << i;
    EXPECT_FALSE(state.Busy);
}

TEST_F(ToolingPageTest, ADamagedIndexIsToldAndAnIndexThatCannotBeWrittenStaysWhole) {
    Index("Circle/Outside/60/Special", {"Fine,1,0,90,a", "Broken,one,0,90,b", "******"});
    Load();
    Walk60("Standard");
    ui.Answer(MessageAnswer::Ok);
    Choose(form->MaterialList, "Special");
    ASSERT_EQ(ui.messages.size(), 1u);
    EXPECT_NE(ui.messages[0].text.find("Special/Tooling.lkp, line 2"), std::string::npos) << ui.messages[0].text;
    EXPECT_EQ(ui.messages[0].title, "Tarnivex");
    EXPECT_EQ(form->ToolingList->count(), 0);

    // The new index does not fit (the step's note and the folder's lock do): its old content
    // stays, and the message names it and why.
    Lines many;
    for (int i = 1; i <= 150; ++i) many.push_back("A Long Option Name " + std::to_string(i) + "," + std::to_string(i) + ",0,90,k");
    many.push_back("******");
    Index("Circle/Outside/60/Special", many);
    const std::string before = shapes.Read(Shapes() + "Circle/Outside/60/Special/Tooling.lkp");
    Choose(form->MaterialList, "Standard");
    Choose(form->MaterialList, "Special");
    ASSERT_EQ(form->ToolingList->count(), 150);
    Check({"A Long Option Name 12"});
    ui.messages.clear();
    ui.Answer(MessageAnswer::Yes);
    ui.Answer(MessageAnswer::Ok);
    ui.Answer(MessageAnswer::Ok);
    {
        test::FileSizeLimit limit(4096);
        form->ToolingButton[1]->click();
    }
    ASSERT_EQ(ui.messages.size(), 3u);
    EXPECT_NE(ui.messages[1].text.find(Shapes() + "Circle/Outside/60/Special/Tooling.lkp"), std::string::npos)
        << ui.messages[1].text;
    EXPECT_NE(ui.messages[1].text.find("("), std::string::npos) << "the system's cause: " << ui.messages[1].text;
    EXPECT_EQ(ui.messages[2].text, "0 Tooling Options Deleted !");
    EXPECT_EQ(shapes.Read(Shapes() + "Circle/Outside/60/Special/Tooling.lkp"), before);
    EXPECT_EQ(form->ToolingList->count(), 150);
}

}  // namespace
}  // namespace tarnivex
