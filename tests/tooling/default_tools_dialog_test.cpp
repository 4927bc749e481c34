#include "tooling/default_tools_dialog.h"

#include <functional>
#include <vector>

#include <gtest/gtest.h>

#include "chosen_tools.h"
#include "fixtures/forked_child.h"
#include "fixtures/scripted_ui.h"
#include "fixtures/temp_dir.h"
#include "platform/files.h"

namespace tarnivex {
namespace {

constexpr float kNone = kNoAngle;

ToolRecord Tool(char letter, float d1, float d2, std::vector<StationPair> stations, std::vector<float> angles = {}) {
    ToolRecord t;
    t.ShapeCode = std::string(1, letter);
    t.ShapeName = FixedName(ShapeNameOf(letter));
    t.Dims = {d1, d2, 0, 0};
    for (std::size_t i = 0; i < stations.size(); ++i) t.Stations[i] = stations[i];
    for (std::size_t i = 0; i < angles.size(); ++i) t.Angles[i] = angles[i];
    t.SettingsIndex = 7;
    return t;
}

DefaultToolRecord Entry(int number, const char* code, StationPair station = {}) {
    DefaultToolRecord d;
    d.ToolNumber = static_cast<std::int16_t>(number);
    d.ShapeCode = code;
    d.Station = station;
    return d;
}

// A library "Shop" with station types 1 "Standard" (class 10 in the tools), 2 "Index" and 3
// "Big".
class DefaultToolsTest : public ::testing::Test {
protected:
    DefaultToolsTest() {
        suite.Material.ToolBase = dir / "Shop.";
        suite.Stations.StationTypes[1].Name = FixedName("Standard");
        suite.Stations.StationTypes[2].Name = FixedName("Index");
        suite.Stations.StationTypes[3].Name = FixedName("Big");
    }
    void Shape(char letter, const std::vector<ToolRecord>& tools) {
        ASSERT_TRUE(WriteToolFile(suite.Material.ToolBase + letter, tools));
    }
    void Defaults(const std::array<DefaultToolRecord, 4>& d) {
        for (int r = 1; r <= 4; ++r) ASSERT_TRUE(WriteDefaultToolRecord(Dft(), r, d[static_cast<std::size_t>(r - 1)]));
        suite.Material.DefaultTools = d;
    }
    std::string Dft() const { return suite.Material.ToolBase + "dft"; }
    std::vector<ToolRecord> File(char letter) const { return *ReadToolFile(suite.Material.ToolBase + letter); }
    std::vector<std::int16_t> Roles(char letter) const {
        std::vector<std::int16_t> roles;
        for (const ToolRecord& t : File(letter)) roles.push_back(t.DefaultRole);
        return roles;
    }
    // Loads and shows the dialog for a role.
    DefaultToolsDialog& Open(int role) {
        state.DefaultToolSlot = static_cast<std::int16_t>(role);
        dialog.Load();
        dialog.FirstFocus();
        return dialog;
    }

    test::TempDir dir;
    Suite suite;
    ToolLibraryState state;
    test::ScriptedUi ui;
    DefaultToolsDialog dialog{suite, state, ui};
};

// Squares and rectangles at the angles and stations that decide the shearing and clearing roles.
class DefaultToolCandidates : public DefaultToolsTest {
protected:
    void ShearingLibrary() {
    Shape('B', {Tool('B', 10, 10, {{1, 10}}, {0}),          // 1: square at 0
                Tool('B', 12, 12, {{1, 10}}, {45}),         // 2: square at 45 only
                Tool('B', 14, 14, {{2, 25}})});             // 3: square in an index station
    Shape('D', {Tool('D', 20, 5, {{1, 10}}, {90}),          // 1: rectangle at 90
                Tool('D', 30, 5, {{1, 10}}, {0}),           // 2: rectangle at 0
                Tool('D', 40, 5, {{2, 30}}),                // 3: rectangle in an index station
                Tool('D', 0, 0, {{1, 10}}, {0}),            // 4: cleared record
                Tool('D', 1000, 5, {{1, 10}}, {0}),         // 5: outside the size range
                Tool('D', 0.1f, 5, {{1, 10}}, {0})});       // 6: outside the size range
    }
};

TEST_F(DefaultToolCandidates, EachRoleOffersItsShapesAndTheToolsItsAnglesAndStationsAllow) {
    ShearingLibrary();
    Shape('A', {Tool('A', 5, 5, {{1, 10}}), Tool('A', 8, 8, {{3, 10}}), Tool('A', 0, 0, {})});
    struct Case {
        int role;
        bool router;
        int shapeEntry;  // chosen after opening when not already selected
        std::vector<std::string> shapes;
        std::vector<std::string> sizes;
        std::vector<int> records;
        std::string caption;
    } cases[] = {
        {1, false, 0, {"Square", "Rectangle"}, {"10", "14"}, {1, 3}, "X Shearing Tool"},
        {1, false, 1, {"Square", "Rectangle"}, {"30x5", "40x5"}, {2, 3}, "X Shearing Tool"},
        {2, false, 0, {"Square", "Rectangle"}, {"10", "14"}, {1, 3}, "Y Shearing Tool"},
        {2, false, 1, {"Square", "Rectangle"}, {"20x5", "40x5"}, {1, 3}, "Y Shearing Tool"},
        {3, false, 0, {"Square"}, {"10", "14"}, {1, 3}, "Clearing Tool"},
        {4, false, 0, {"Diameter"}, {"5", "8"}, {1, 2}, "Nibbling Tool"},
        {4, true, 0, {"Router"}, {"5", "8"}, {1, 2}, "Nibbling Tool"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.role * 10 + c.shapeEntry);
        state.RouterMachine = c.router;
        suite.Material.DefaultTools = {};
        DefaultToolsDialog& d = Open(c.role);
        if (d.ShapeList.Selected != c.shapeEntry) d.SelectShape(c.shapeEntry);
        EXPECT_EQ(d.Caption, c.caption);
        EXPECT_EQ(d.ShapeList.Items, c.shapes);
        EXPECT_EQ(d.SizeList.Items, c.sizes);
        EXPECT_EQ(d.SizeList.ItemData, c.records);
        EXPECT_EQ(d.SizeList.Selected, -1);
        EXPECT_TRUE(d.StnList.Visible);
        EXPECT_FALSE(d.StnList.Enabled);  // no size yet
        EXPECT_FALSE(d.Prompt[2].Enabled);
        EXPECT_TRUE(d.ButtonPanelVisible);
    }
    EXPECT_TRUE(ui.messages.empty());
}

TEST_F(DefaultToolsTest, AnUndefinedShearingEntryOpensOnRectangleAndTakesASingleCandidate) {
    Shape('D', {Tool('D', 20, 5, {{1, 10}, {2, 25}, {3, 10}}, {90, kNone})});
    DefaultToolsDialog& d = Open(2);
    EXPECT_EQ(d.ShapeList.Selected, 1);
    EXPECT_EQ(d.SizeList.Items, std::vector<std::string>{"20x5"});
    EXPECT_EQ(d.SizeList.Selected, 0);
    // Y shearing on a rectangle lists stations with an angle of 90 and every index station.
    EXPECT_EQ(d.StnList.Items, (std::vector<std::string>{"Standard", "Index", "Big"}));
    EXPECT_TRUE(d.StnList.Enabled);
    EXPECT_EQ(d.StnList.Selected, -1);
    EXPECT_EQ(d.LastSizeIndex, 0);

    // X shearing has no station flag here (no angle of 0): only the index station is listed.
    Open(1);
    EXPECT_EQ(d.SizeList.Items, std::vector<std::string>{"20x5"});
    EXPECT_EQ(d.StnList.Items, std::vector<std::string>{"Index"});
}

TEST_F(DefaultToolsTest, AValidEntryPreselectsItsShapeSizeAndStationButAnotherShapeNever) {
    Shape('B', {Tool('B', 10, 10, {{1, 10}}, {0}), Tool('B', 16, 16, {{1, 10}, {3, 10}, {2, 20}}, {0})});
    Shape('D', {Tool('D', 20, 5, {{1, 10}}, {0}), Tool('D', 30, 5, {{1, 10}}, {0})});
    suite.Material.DefaultTools[0] = Entry(2, "B", {3, 10});
    DefaultToolsDialog& d = Open(1);
    EXPECT_TRUE(d.CurrentValid);
    EXPECT_EQ(d.ShapeList.Selected, 0);
    EXPECT_EQ(d.SizeList.Selected, 1);
    EXPECT_EQ(d.StnList.Items, (std::vector<std::string>{"Standard", "Big", "Index"}));
    EXPECT_EQ(d.StnList.Selected, 1);

    d.SelectShape(1);
    EXPECT_FALSE(d.CurrentValid);
    EXPECT_EQ(d.SizeList.Items, (std::vector<std::string>{"20x5", "30x5"}));
    EXPECT_EQ(d.SizeList.Selected, -1);
    EXPECT_FALSE(d.StnList.Enabled);
    // Back on squares the default's size is no longer preselected.
    d.SelectShape(0);
    EXPECT_EQ(d.SizeList.Selected, -1);
    d.SelectSize(1);
    EXPECT_EQ(d.StnList.Items.size(), 3u);
    EXPECT_EQ(d.StnList.Selected, -1);  // choosing a size preselects no station
    d.SelectStation(2);
    d.SelectSize(1);  // the same size again: nothing happens
    EXPECT_EQ(d.StnList.Selected, 2);
    d.SelectShape(0);  // the same shape again: nothing happens
    EXPECT_EQ(d.SizeList.Selected, 1);
}

TEST_F(DefaultToolsTest, AnEntryOfAShapeTheRoleCannotHoldIsClearedInMemoryOnly) {
    Shape('A', {Tool('A', 5, 5, {{1, 10}}), Tool('A', 6, 6, {{1, 10}})});
    Defaults({Entry(0, "B"), Entry(-3, "D"), Entry(1, "D"), Entry(2, "B", {1, 10})});
    const std::string before = *ReadFileBytes(Dft());
    for (int role : {2, 3, 4}) {
        Open(role);
        EXPECT_FALSE(dialog.CurrentValid) << role;
        EXPECT_EQ(suite.Material.DefaultTools[static_cast<std::size_t>(role - 1)].ToolNumber, 0) << role;
        EXPECT_EQ(suite.Material.DefaultTools[static_cast<std::size_t>(role - 1)].ShapeCode, " ") << role;
        dialog.Cancel();
        EXPECT_TRUE(dialog.Unloaded());
    }
    EXPECT_EQ(dialog.SizeList.Selected, -1);  // role 4: two diameters, none preselected
    EXPECT_EQ(*ReadFileBytes(Dft()), before);
}

TEST_F(DefaultToolsTest, OkChecksShapeSizeAndStationInThatOrder) {
    ui.AllowUnexpected();  // the texts are checked below
    Shape('B', {});
    DefaultToolsDialog& d = Open(3);
    d.ShapeList.Selected = -1;  // the check before all others, though the fill always selects a shape
    EXPECT_FALSE(d.Ok());
    d.SelectShape(0);
    EXPECT_FALSE(d.Ok());  // an empty square file
    Shape('B', {Tool('B', 10, 10, {{1, 10}, {3, 10}}, {0}), Tool('B', 12, 12, {{1, 10}}, {0})});
    Open(3);
    d.SelectSize(0);
    EXPECT_FALSE(d.Ok());  // two stations, none chosen
    EXPECT_EQ(ui.Texts(), (std::vector<std::string>{"Tool Type Must Be Selected !", "Tool Size Must Be Selected !",
                                                    "Station Type Must Be Selected !"}));
    for (const Message& m : ui.messages) {
        EXPECT_TRUE(m.beep);
        EXPECT_EQ(m.icon, MessageIcon::Exclamation);
        EXPECT_EQ(m.title, "Tarnivex");
    }
    EXPECT_FALSE(d.Unloaded());
    EXPECT_FALSE(PathExists(Dft()));
    // A single station entry is taken by Ok itself.
    d.SelectSize(1);
    EXPECT_EQ(d.StnList.Selected, 0);
    EXPECT_TRUE(d.Ok());
    EXPECT_TRUE(d.Unloaded());
}

TEST_F(DefaultToolsTest, OkWritesTheRoleRecordWithItsAngleAndLeavesTheOtherRecordsAsTheyWere) {
    Shape('B', {Tool('B', 10, 10, {{1, 10}, {2, 25}}, {0})});
    Shape('D', {Tool('D', 20, 5, {{1, 10}, {2, 25}}, {90})});
    Defaults({Entry(1, "B", {1, 10}), Entry(0, " "), Entry(1, "B", {1, 10}), Entry(0, " ")});
    struct Case {
        int shapeEntry;
        int station;  // entry of StnList
        float angle;
    } cases[] = {{1, 0, 90}, {1, 1, 0}, {0, 0, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.shapeEntry * 10 + c.station);
        const auto before = *ReadFileBytes(Dft());
        DefaultToolsDialog& d = Open(2);
        d.SelectShape(c.shapeEntry);
        d.SelectSize(0);
        d.SelectStation(c.station);
        ASSERT_TRUE(d.Ok());
        const auto after = *ReadFileBytes(Dft());
        ASSERT_EQ(after.size(), before.size());
        EXPECT_EQ(after.substr(0, 47), before.substr(0, 47));
        EXPECT_EQ(after.substr(94), before.substr(94));
        const DefaultToolRecord written = DefaultToolRecordAt(after, 2);
        DefaultToolRecord expected;
        const char letter = c.shapeEntry == 0 ? 'B' : 'D';
        const ToolRecord tool = File(letter)[0];
        expected.ToolNumber = 1;
        expected.ShapeCode = std::string(1, letter);
        expected.ShapeName = tool.ShapeName;
        expected.Dims = tool.Dims;
        expected.Station = c.station == 0 ? StationPair{1, 10} : StationPair{2, 25};
        expected.Angle = c.angle;
        EXPECT_EQ(written, expected);
        EXPECT_EQ(suite.Material.DefaultTools[1], expected);
        EXPECT_EQ(after.substr(45 + 47, 2), std::string(2, '\0'));  // the closing Integer
    }
}

TEST_F(DefaultToolsTest, RoleMarksFollowTheChosenToolAndThePreviousLosesOnlyItsRole) {
    Shape('B', {Tool('B', 10, 10, {{1, 10}}, {0}), Tool('B', 12, 12, {{1, 10}}, {0})});
    Defaults({});
    const auto set = [&](int role, int size) {
        DefaultToolsDialog& d = Open(role);
        d.SelectShape(0);
        d.SelectSize(size);
        ASSERT_TRUE(d.Ok());
    };
    set(1, 0);
    set(2, 0);
    EXPECT_EQ(Roles('B'), (std::vector<std::int16_t>{5, 0}));  // X and Y on one tool
    set(1, 1);
    EXPECT_EQ(Roles('B'), (std::vector<std::int16_t>{2, 1}));  // X moved, Y kept
    set(3, 1);
    EXPECT_EQ(Roles('B'), (std::vector<std::int16_t>{2, 3}));
    EXPECT_EQ(ReadDefaultTools(Dft())->at(0).ToolNumber, 2);  // the X record is not changed
    EXPECT_EQ(ReadDefaultTools(Dft())->at(2).ToolNumber, 2);
}

// Another tool library changes the library while this one's dialog is open. The chosen size was
// set by its old record number (the default went to its neighbour), and the previous default was
// the one this window knew (its mark taken from a tool no longer default, the real one's left).
// Now the chosen tool is found where it is, the previous default is the one the file names, and
// a tool gone meanwhile is told by name with nothing changed.
TEST_F(DefaultToolsTest, OkSetsTheToolChosenWhereverAnotherProgramHasMovedItAndUnmarksTheFilesDefault) {
    const struct {
        const char* what;
        std::function<void(const std::string& base)> other;
        std::vector<float> sizes;           // square file B afterwards
        std::vector<std::int16_t> roles;    // its marks afterwards
        int number;                         // the clearing tool's record number afterwards; 0: told
    } cases[] = {
        {"a smaller tool deleted",
         [](const std::string& base) {
             std::array<DefaultToolRecord, 4> defaults{};
             return static_cast<void>(DeleteTools(base, 'B', test::Listed(base + "B", {1}), defaults));
         },
         {12, 14}, {3, 0}, 1},
        {"the clearing default moved to another tool",
         [](const std::string& base) {
             std::array<DefaultToolRecord, 4> defaults = *ReadDefaultTools(base + "dft");
             return static_cast<void>(SetDefaultTool(base, 'B', test::ListedOne(base + "B", 3), kClearing, {1, 10}, defaults));
         },
         {10, 12, 14}, {0, 3, 0}, 2},
        {"the chosen tool deleted",
         [](const std::string& base) {
             std::array<DefaultToolRecord, 4> defaults{};
             return static_cast<void>(DeleteTools(base, 'B', test::Listed(base + "B", {2}), defaults));
         },
         {10, 14}, {3, 0}, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Shape('B', {Tool('B', 10, 10, {{1, 10}}, {0}), Tool('B', 12, 12, {{1, 10}}, {0}), Tool('B', 14, 14, {{1, 10}}, {0})});
        Defaults({});
        DefaultToolsDialog& first = Open(3);
        first.SelectShape(0);
        first.SelectSize(0);
        ASSERT_TRUE(first.Ok());  // tool 10 clears
        ASSERT_EQ(Roles('B'), (std::vector<std::int16_t>{3, 0, 0}));
        ui.messages.clear();

        DefaultToolsDialog& d = Open(3);
        d.SelectShape(0);
        d.SelectSize(1);  // 12
        test::ForkedChild other([&] {
            c.other(suite.Material.ToolBase);
            return 0;
        });
        ASSERT_EQ(other.Wait(), ProcessEnd{});
        if (c.number == 0) ui.Answer(MessageAnswer::Ok);
        EXPECT_EQ(d.Ok(), c.number != 0);
        std::vector<float> sizes;
        for (const ToolRecord& t : File('B')) sizes.push_back(t.Dims[0]);
        EXPECT_EQ(sizes, c.sizes);
        EXPECT_EQ(Roles('B'), c.roles);
        const DefaultToolRecord clearing = ReadDefaultTools(Dft())->at(2);
        if (c.number != 0) {
            EXPECT_EQ(clearing.ToolNumber, c.number);
            EXPECT_EQ(clearing.Dims[0], 12);
            EXPECT_EQ(suite.Material.DefaultTools[2], clearing);
            EXPECT_TRUE(ui.messages.empty());
        } else {
            ASSERT_EQ(ui.messages.size(), 1u);
            EXPECT_NE(ui.messages[0].text.find("Tool 12 Is No Longer There As Listed"), std::string::npos) << ui.messages[0].text;
        }
    }
}

// A default beyond the end of its file shows the file cut short: it is named, and its tools are
// still offered, so that the default can be chosen again.
TEST_F(DefaultToolsTest, APreviousDefaultBeyondTheEndOfItsFileLeavesTheFileItsSize) {
    Shape('B', {Tool('B', 10, 10, {{1, 10}}, {0})});
    Shape('D', {Tool('D', 20, 5, {{1, 10}}, {0})});
    Defaults({Entry(9, "D", {1, 10}), {}, {}, {}});
    ui.Answer(MessageAnswer::Ok);
    DefaultToolsDialog& d = Open(1);
    ASSERT_EQ(ui.Texts().size(), 1u);
    EXPECT_NE(ui.Texts()[0].find("D, record 2: is cut short: it holds 1 records, but the default X shearing tool is its "
                                 "record 9"),
              std::string::npos)
        << ui.Texts()[0];
    EXPECT_TRUE(d.CurrentValid);
    EXPECT_EQ(d.ShapeList.Selected, 1);
    EXPECT_EQ(d.SizeList.Selected, 0);  // the single candidate, not the missing record 9
    d.SelectShape(0);
    d.SelectSize(0);
    ASSERT_TRUE(d.Ok());
    EXPECT_EQ(File('D').size(), 1u);
    EXPECT_EQ(Roles('B'), std::vector<std::int16_t>{1});
}

TEST_F(DefaultToolsTest, SizesShowInInchesRoundedToThreeDecimals) {
    Shape('D', {Tool('D', 12.7f, 10, {{1, 10}}, {0})});
    Shape('B', {Tool('B', 12.3456f, 12.3456f, {{1, 10}}, {0})});
    suite.InchDisplay = true;
    Open(1);
    EXPECT_EQ(dialog.SizeList.Items, std::vector<std::string>{"0.5x0.394"});
    suite.InchDisplay = false;
    dialog.SelectShape(0);
    EXPECT_EQ(dialog.SizeList.Items, std::vector<std::string>{"12.3456"});  // millimetres as stored
}

TEST_F(DefaultToolsTest, AShapeFileThatCannotBeReadIsNamedAndReadsAsEmpty) {
    ASSERT_TRUE(MakeDirectories(suite.Material.ToolBase + "D"));
    ui.AllowUnexpected();
    DefaultToolsDialog& d = Open(1);
    ASSERT_EQ(ui.messages.size(), 1u);
    EXPECT_NE(ui.messages[0].text.find("Shop.D"), std::string::npos) << ui.messages[0].text;
    EXPECT_TRUE(d.SizeList.Items.empty());
    EXPECT_FALSE(d.StnList.Enabled);
    // A missing file is made empty, as opening it for record access does.
    d.SelectShape(0);
    EXPECT_TRUE(FileExists(suite.Material.ToolBase + "B"));
    EXPECT_EQ(ui.messages.size(), 1u);
}

}  // namespace
}  // namespace tarnivex
