// The rectangle to cruciform editors opened from the tool library window, offscreen.
#include <memory>

#include <QApplication>
#include <QCheckBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <gtest/gtest.h>

#include "platform/qt/qt_text.h"
#include "fixtures/forms_app.h"
#include "fixtures/scripted_ui.h"
#include "fixtures/suite_tree.h"
#include "fixtures/temp_dir.h"
#include "platform/files.h"
#include "tooling/forms/editor_driver.h"
#include "tooling/forms/tool_library.h"
#include "tooling/forms/tool_list_panel.h"

namespace tarnivex {
namespace {

// Builds a one-station library record, with dimensions in the order the tool file keeps them.
// Records made here differ only by letter, name and dimensions, so a test can tell them apart by
// size alone.
ToolRecord Tool(char letter, std::array<float, 4> dims) {
    ToolRecord t;
    t.ShapeCode = std::string(1, letter);
    t.ShapeName = FixedName(ShapeNameOf(letter));
    t.Dims = dims;
    t.Stations[0] = {1, 20};
    t.Angles[0] = 0;
    t.SettingsIndex = 1;
    return t;
}

// What an editor showed when it came up.
struct Seen {
    std::string caption;
    std::string frame;
    std::vector<std::string> prompts;
    std::vector<std::string> boxes;
    // Kept apart from keyRound, so an editor without the box is not mistaken for one whose box is
    // unchecked.
    bool hasKeyRound = false;
    bool keyRound = false;
    bool hasAngles = false;
};
// Copies the widgets' texts into plain values inside the driver's action, so a test can compare
// them after the editor has closed.
Seen Look(ToolEditor& e) {
    Seen s;
    s.caption = FromQString(e.windowTitle());
    s.frame = FromQString(e.DimFrame->title());
    for (QLabel* p : e.Prompt) s.prompts.push_back(FromQString(p->text()));
    for (QLineEdit* b : e.DimBox) s.boxes.push_back(FromQString(b->text()));
    s.hasKeyRound = e.KeyRound != nullptr;
    // The box exists for the keyway only; for the other shapes the pointer is null.
    if (e.KeyRound) s.keyRound = e.KeyRound->isChecked();
    s.hasAngles = e.AngFrame != nullptr;
    return s;
}

// Runs a real ToolLibrary window over a temporary suite tree, with message answers coming from the
// scripted ui. A test writes its library files first, then calls Load(), then Add() or Edit(),
// which both use the window Load() makes.
class ShapeEditorWindow : public ::testing::Test {
protected:
    void SetUp() override {
        test::FormsApp();
        suite.StartDirectory = tree.ProgramDirectory();
        tree.WriteConfig();
        tree.WriteMachineList({"1, \"Machine\", PUNCH1, Kalvonis, Brevlon", "******"});
        tree.WriteMachineFiles(test::MachineFiles{});
        tree.InstallPrograms({"Tarnidrw.exe", "Tarniprg.exe"});
        // The folder must exist before a test writes its tool files, which happens ahead of
        // Load(). PUNCH1 is the machine named in the list above.
        ASSERT_TRUE(MakeDirectories(tree.DataDirectory() + "Tools/PUNCH1"));
    }
    // A path prefix ending in a dot: adding "K" gives the keyway file, adding "dft" the default
    // tools. The suite's own ToolBase wins once it is set; until then the prefix is built for the
    // one machine of the tree.
    std::string Library() const {
        if (!suite.Material.ToolBase.empty()) return suite.Material.ToolBase;
        return tree.DataDirectory() + "Tools/PUNCH1/Full Library.";
    }
    ToolLibrary& Load() {
        window = std::make_unique<ToolLibrary>(suite, state, ui);
        // EXPECT and not ASSERT, because a GoogleTest ASSERT can only return from a void function.
        EXPECT_EQ(window->Form_Load().Outcome, ToolingStartOutcome::Started);
        window->show();
        QApplication::processEvents();
        return *window;
    }
    // Opens the shape's editor from the Add Tool command, runs the action in it, then cancels
    // the next one.
    void Add(int shape, test::EditorDriver::Action action) {
        window->ToolShape_Click(shape);
        // Both steps are queued before AddTool_Click, since the editors have to be answered while
        // that call runs. How many editors opened is not checked here, unlike in Edit.
        test::EditorDriver driver;
        driver.Then(std::move(action));
        driver.Then([](ToolEditor& e) { e.InptCncl_Click(); });
        window->AddTool_Click();
        EXPECT_EQ(driver.unforeseen, 0) << shape;
    }
    // Opens the editor of the first listed tool from the Edit Tool command.
    void Edit(int shape, test::EditorDriver::Action action) {
        window->ToolShape_Click(shape);
        window->EditTool_Click();
        test::EditorDriver driver;
        driver.Then(std::move(action));
        window->ToolPanel->ToolOk->click();
        // Exactly one editor: editing, unlike adding, must not bring up another one afterwards.
        EXPECT_EQ(driver.captions.size(), 1u) << shape;
        EXPECT_EQ(driver.unforeseen, 0) << shape;
    }

    // Declaration order matters: the tree is built on dir, and the window, declared last, is
    // destroyed before the suite, state and ui it was given.
    test::TempDir dir;
    test::SuiteTree tree{dir};
    Suite suite;
    ToolLibraryState state;
    test::ScriptedUi ui;
    std::unique_ptr<ToolLibrary> window;
};

TEST_F(ShapeEditorWindow, EachShapeOpensItsEditorInAddAndEditMode) {
    // `stored` holds the four values of the record, `shown` only those with a box. The cruciform's
    // {20, 20, 6, 7} shows 20, 6 and 7, the hexagon's 11.547 has no box, and the keyway's -4 shows
    // as 4 with the box checked.
    struct Case {
        int shape;
        const char* name;
        std::vector<std::string> prompts;
        std::array<float, 4> stored;
        std::vector<std::string> shown;
        bool keyRound;
    } cases[] = {
        {4, "Rectangle", {"Tool Length :", "Tool Width :"}, {30, 10, 0, 0}, {"30", "10"}, false},
        {5, "Radiused Rectangle", {"Tool Length :", "Tool Width :", "Corner Radius :"}, {40, 20, 0, 2.5f},
         {"40", "20", "2.5"}, false},
        {6, "Obround", {"Tool Length :", "Tool Width :"}, {30, 12, 0, 0}, {"30", "12"}, false},
        {7, "Single-D", {"Tool Diameter :", "Tool Height :"}, {20, 15, 0, 0}, {"20", "15"}, false},
        {8, "Double-D", {"Tool Diameter :", "Tool Height :"}, {20, 16, 0, 0}, {"20", "16"}, false},
        {9, "Cannon-D", {"Tool Length :", "Tool Width :"}, {20, 30, 0, 0}, {"20", "30"}, false},
        {10, "Hexagon", {"Width (A / F) :"}, {10, 11.547f, 0, 0}, {"10"}, false},
        {11, "Keyway", {"Tool Diameter :", "Tool Height :", "Key Width :"}, {10, 12, -4, 0}, {"10", "12", "4"}, true},
        {12, "Louvre", {"Tool Length :", "Tool Width :"}, {40, 20, 0, 0}, {"40", "20"}, false},
        {13, "Cruciform", {"Tool Length :", "Tool Web :", "Tool Radius :"}, {20, 20, 6, 7}, {"20", "6", "7"}, false},
    };
    for (const Case& c : cases) {
        // Shape numbers start at 1 for 'A': 4 gives 'D', 11 gives 'K', 13 gives 'M'.
        const char letter = static_cast<char>('A' + c.shape - 1);
        // One tool per shape, so the first listed tool that Edit opens is the one with the stored
        // dimensions.
        ASSERT_TRUE(WriteToolFile(Library() + letter, {Tool(letter, c.stored)}));
    }
    Load();
    for (const Case& c : cases) {
        Seen added, edited;
        Add(c.shape, [&](ToolEditor& e) {
            added = Look(e);
            e.InptCncl_Click();
        });
        Edit(c.shape, [&](ToolEditor& e) {
            edited = Look(e);
            e.InptCncl_Click();
        });
        const std::string name = c.name;
        EXPECT_EQ(added.caption, "Add " + name);
        EXPECT_EQ(edited.caption, "Edit " + name);
        for (const Seen* s : {&added, &edited}) {
            EXPECT_EQ(s->frame, "Tool Dimensions") << name;
            EXPECT_EQ(s->prompts, c.prompts) << name;
            EXPECT_EQ(s->hasKeyRound, c.shape == 11) << name;
            EXPECT_TRUE(s->hasAngles) << name;
        }
        // As many empty strings as prompts: adding starts with blank boxes, one for each prompt.
        EXPECT_EQ(added.boxes, std::vector<std::string>(c.prompts.size())) << name;
        EXPECT_FALSE(added.keyRound) << name;
        EXPECT_EQ(edited.boxes, c.shown) << name;
        EXPECT_EQ(edited.keyRound, c.keyRound) << name;
    }
    EXPECT_TRUE(ui.messages.empty());
}

TEST_F(ShapeEditorWindow, TheKeywaysRoundedBoxIsTheSignOfItsKeyWidth) {
    // Starts with an empty keyway file, so the sizes checked below count only what the editors
    // saved.
    ASSERT_TRUE(WriteToolFile(Library() + "K", {}));
    ToolLibrary& w = Load();
    Add(11, [](ToolEditor& e) {
        EXPECT_EQ(FromQString(e.KeyRound->text()), "Rounded :  ");
        e.DimBox[0]->setText("10");
        e.DimBox[1]->setText("12");
        // A typed minus together with the checked box still stores -4; the two do not cancel out.
        e.DimBox[2]->setText("-4");
        e.KeyRound->setChecked(true);
        e.InptOk_Click();
    });
    auto file = ReadToolFile(Library() + "K").value();
    ASSERT_EQ(file.size(), 1u);
    EXPECT_EQ(file[0].Dims, (std::array<float, 4>{10, 12, -4, 0}));

    // Shown in inches without its sign, checked; unchecked and confirmed it is square-ended.
    w.Measurement_Click(2);
    // The stored -4 mm becomes 4 / 25.4 = 0.15748, shown with four decimals as 0.1575.
    Edit(11, [](ToolEditor& e) {
        EXPECT_EQ(FromQString(e.DimBox[2]->text()), "0.1575");
        EXPECT_TRUE(e.KeyRound->isChecked());
        e.DimBox[0]->setText("0.5");
        e.DimBox[1]->setText("1");
        e.DimBox[2]->setText("0.25");
        e.KeyRound->setChecked(false);
        e.InptOk_Click();
    });
    file = ReadToolFile(Library() + "K").value();
    ASSERT_EQ(file.size(), 1u);
    // Back in millimetres: 0.5, 1 and 0.25 times 25.4. The width is positive now because the box
    // was unchecked, and the edit replaced the record instead of adding one.
    EXPECT_EQ(file[0].Dims, (std::array<float, 4>{12.7f, 25.4f, 6.35f, 0}));

    // A key wider than the tool is refused and the form stays open.
    w.Measurement_Click(1);
    // Queued beforehand, because the refusal's message comes up inside InptOk_Click.
    ui.Answer(MessageAnswer::Ok);
    Add(11, [&](ToolEditor& e) {
        e.DimBox[0]->setText("10");
        e.DimBox[1]->setText("30");
        // Just over the tool diameter of 10, in millimetres again.
        e.DimBox[2]->setText("10.5");
        e.InptOk_Click();
        EXPECT_TRUE(e.isVisible());
        // The refused form is still open, so the action has to close it itself.
        e.InptCncl_Click();
    });
    EXPECT_EQ(ui.Texts(), std::vector<std::string>{"Invalid Tool Dimension(s) !"});
    EXPECT_EQ(ReadToolFile(Library() + "K").value().size(), 1u);
}

TEST_F(ShapeEditorWindow, RectanglesAddedFromTheWindowKeepTheirDefaultToolsOnTheirRecords) {
    ASSERT_TRUE(WriteToolFile(Library() + "D", {Tool('D', {20, 10, 0, 0}), Tool('D', {30, 10, 0, 0}),
                                                Tool('D', {30, 20, 0, 0})}));
    // The default tool points at the third rectangle, 30 x 20, by its position in the file.
    DefaultToolRecord onThird;
    onThird.ToolNumber = 3;
    onThird.ShapeCode = "D";
    onThird.ShapeName = FixedName("Rectangle");
    // Record numbers count from 1, while the tables read back below count from 0.
    for (int r = 1; r <= 4; ++r)
        ASSERT_TRUE(WriteDefaultToolRecord(Library() + "dft", r, r == 1 ? onThird : DefaultToolRecord{}));
    Load();
    Add(4, [](ToolEditor& e) {
        e.DimBox[0]->setText("30");
        e.DimBox[1]->setText("10");
        e.InptOk_Click();
    });
    const auto file = ReadToolFile(Library() + "D").value();
    ASSERT_EQ(file.size(), 4u);
    // The new 30 x 10 went in ahead of the 30 x 20, which moved from third to fourth place.
    EXPECT_EQ(file[3].Dims[1], 20);
    // The default tool follows its rectangle from 3 to 4, both in the file and in the suite's
    // table in memory. Had the number stayed 3, it would now mean a 30 x 10.
    EXPECT_EQ(ReadDefaultTools(Library() + "dft").value()[0].ToolNumber, 4);
    EXPECT_EQ(suite.Material.DefaultTools[0].ToolNumber, 4);
    EXPECT_TRUE(ui.messages.empty());
}

}  // namespace
}  // namespace tarnivex
