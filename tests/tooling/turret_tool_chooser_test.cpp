/*
 * Exercises a turret tool chooser through its public lists and calls, from the size text of one
 * tool to the record handed back by Ok. Each fixture test writes shape files into a temporary
 * directory, then opens the chooser, which reads the wanted station type from the shared state.
 * Choices run from shape to size to station to angle, each filling the next list, and a lone entry
 * further down may be selected on its own. Ok writes the result into the same state record, while
 * refusals appear as messages in the scripted UI. Files must therefore be written before the open
 * or shape choice that reads them.
 */
#include "tooling/turret_tool_chooser.h"

#include <vector>

#include <gtest/gtest.h>

#include "fixtures/scripted_ui.h"
#include "fixtures/temp_dir.h"
#include "platform/files.h"

namespace tarnivex {
namespace {

// Station and angle entries go into slots in the order given, and slots beyond them keep the
// record's defaults. With no name passed, the shape's standard name is used; the special-shape
// tests pass their own because that name is what gets listed.
ToolRecord Tool(char letter, std::array<float, 4> dims, std::vector<StationPair> stations,
                std::vector<float> angles = {}, const char* name = nullptr) {
    ToolRecord t;
    t.ShapeCode = std::string(1, letter);
    t.ShapeName = FixedName(name ? name : ShapeNameOf(letter));
    t.Dims = dims;
    for (std::size_t i = 0; i < stations.size(); ++i) t.Stations[i] = stations[i];
    for (std::size_t i = 0; i < angles.size(); ++i) t.Angles[i] = angles[i];
    // Non-zero on purpose: the hand-back test expects 0 in the chosen record, which would prove
    // nothing if the tool already held 0.
    t.SettingsIndex = 7;
    return t;
}

TEST(ChooserSizeText, EveryShapeInBothNumberFormsAndBothUnits) {
    using F = ChooserNumberForm;
    // The two forms round in opposite ways. In millimetres 12.3456 gives 12.346 on first display
    // but 12.3456 after a shape choice; in inches 10 mm is 0.39370, giving 0.3937 on first display
    // but 0.394 after a shape choice. Trailing zeros are dropped, so 12.7 mm reads 0.5. For K the
    // sign of the third dimension is not shown: -2 and 2 both read w2.
    struct Case {
        char letter;
        std::array<float, 4> dims;
        bool inch;
        F form;
        const char* text;
    } cases[] = {
        {'A', {12.3456f, 12.3456f, 0, 0}, false, F::FirstDisplay, "12.346"},
        {'A', {12.3456f, 12.3456f, 0, 0}, false, F::ShapeChoice, "12.3456"},
        {'A', {12.7f, 12.7f, 0, 0}, true, F::FirstDisplay, "0.5"},
        {'A', {12.7f, 12.7f, 0, 0}, true, F::ShapeChoice, "0.5"},
        {'A', {10, 10, 0, 0}, true, F::FirstDisplay, "0.3937"},
        {'A', {10, 10, 0, 0}, true, F::ShapeChoice, "0.394"},
        {'B', {20, 20, 0, 0}, false, F::ShapeChoice, "20"},
        {'J', {17, 19.6f, 0, 0}, false, F::ShapeChoice, "17"},
        {'C', {20, 20, 0, 2.5f}, false, F::ShapeChoice, "20r2.5"},
        {'D', {20, 5, 0, 0}, false, F::ShapeChoice, "20x5"},
        {'F', {20, 5, 0, 0}, true, F::ShapeChoice, "0.787x0.197"},
        {'G', {20, 18, 0, 0}, false, F::ShapeChoice, "20x18"},
        {'H', {20, 16, 0, 0}, false, F::ShapeChoice, "20x16"},
        {'I', {20, 16, 0, 0}, false, F::ShapeChoice, "20x16"},
        {'L', {40, 8, 0, 0}, false, F::ShapeChoice, "40x8"},
        {'E', {30, 10, 0, 2}, false, F::ShapeChoice, "30x10r2"},
        {'K', {10, 3, -2, 0}, false, F::ShapeChoice, "10x3w2"},
        {'K', {10, 3, 2, 0}, false, F::FirstDisplay, "10x3w2"},
        {'M', {30, 30, 6, 1.5f}, false, F::ShapeChoice, "30w6r1.5"},
        {'M', {25.4f, 25.4f, 6.35f, 0.254f}, true, F::ShapeChoice, "1w0.25r0.01"},
    };
    for (const Case& c : cases) {
        ToolRecord t = Tool(c.letter, c.dims, {});
        EXPECT_EQ(ChooserSizeText(c.letter, t, c.inch, c.form), c.text) << c.letter << " " << c.text;
    }
    // The name alone makes the text, trimmed at both ends; the 99 mm dimensions and the inch flag
    // have no effect.
    const ToolRecord special = Tool('S', {99, 99, 0, 0}, {}, {}, "  Star 12 ");
    EXPECT_EQ(ChooserSizeText('S', special, true, F::ShapeChoice), "Star 12");
}

// A library "Shop" and a turret station of type 1 ("Standard"); type 2 "Other".
class TurretToolChooserTest : public ::testing::Test {
protected:
    TurretToolChooserTest() {
        // The trailing dot matters, because the shape letter is appended directly, giving names
        // such as Shop.A.
        suite.Material.ToolBase = dir / "Shop.";
        suite.Stations.StationTypes[1].Name = FixedName("Standard");
        suite.Stations.StationTypes[2].Name = FixedName("Other");
    }
    // Returns void because ASSERT_TRUE needs that. A failed write ends only this helper, so the
    // calling test carries on with the failure recorded.
    void Shape(char letter, const std::vector<ToolRecord>& tools) {
        ASSERT_TRUE(WriteToolFile(suite.Material.ToolBase + letter, tools));
    }
    TurretToolChooser& Open(std::int16_t stationType = 1) {
        // Has to come before Load, which takes the type from this record and then clears the
        // record. Setting it again here is what lets one test open the same chooser several times.
        state.ChosenToolEntity.Tool.Station.TypeNumber = stationType;
        chooser.Load();
        chooser.FirstFocus();
        return chooser;
    }
    const StationRecord& Chosen() const { return state.ChosenToolEntity.Tool; }

    test::TempDir dir;
    Suite suite;
    ToolLibraryState state;
    test::ScriptedUi ui;
    // Declared last because it is built from suite, state and ui, and members are constructed in
    // declaration order.
    TurretToolChooser chooser{suite, state, ui};
};

TEST_F(TurretToolChooserTest, FirstDisplayListsTheDiametersOfTheStationAndSelectsNone) {
    // Of six tools, only the first and last are listed. The second has no entry for station type
    // 1, while diameters 0.1, 1000 and 0 are left out for their size. The last qualifies through
    // its second station entry.
    Shape('A', {Tool('A', {12.3456f, 12.3456f, 0, 0}, {{1, 10}}), Tool('A', {8, 8, 0, 0}, {{2, 10}}),
                Tool('A', {0.1f, 0.1f, 0, 0}, {{1, 10}}), Tool('A', {1000, 1000, 0, 0}, {{1, 10}}),
                Tool('A', {0, 0, 0, 0}, {{1, 10}}), Tool('A', {5, 5, 0, 0}, {{2, 10}, {1, 20}})});
    state.ChosenToolEntity.Tool.Defined = -1;
    state.ChosenToolEntity.Tool.ShapeCode = "A";
    TurretToolChooser& c = Open();
    EXPECT_EQ(c.TurretStationType, 1);
    EXPECT_EQ(Chosen().Defined, 0);  // cleared at load
    EXPECT_EQ(Chosen().ShapeCode, " ");
    EXPECT_EQ(Chosen().Station.TypeNumber, 0);
    EXPECT_EQ(c.Prompt[3].Caption, "Angle\xB0 :");
    EXPECT_EQ(c.ShapeList.Count(), 14);
    EXPECT_EQ(c.ShapeList.Items.front(), "Diameter");
    EXPECT_EQ(c.ShapeList.Items.back(), "Special");
    EXPECT_EQ(c.ShapeList.Selected, 0);
    EXPECT_EQ(c.SizeList.Items, (std::vector<std::string>{"12.346", "5"}));
    // Item data holds the one-based record number in the file, not the row, so the skipped tools
    // leave a gap between 1 and 6.
    EXPECT_EQ(c.SizeList.ItemData, (std::vector<int>{1, 6}));
    EXPECT_EQ(c.SizeList.Selected, -1);
    EXPECT_TRUE(c.SizeList.Visible && c.SizeList.Enabled);
    EXPECT_TRUE(c.StnList.Visible);
    EXPECT_FALSE(c.StnList.Enabled || c.Prompt[2].Enabled);
    EXPECT_FALSE(c.AngList.Visible || c.Prompt[3].Visible);
    EXPECT_TRUE(c.ButtonPanelVisible);
    EXPECT_EQ(c.LastShapeIndex, 0);
    EXPECT_EQ(c.LastSizeIndex, -1);

    // Choosing "Diameter" again changes nothing; another shape and back shows millimetres as stored.
    c.SelectShape(0);
    EXPECT_EQ(c.SizeList.Items.front(), "12.346");
    c.SelectShape(1);
    c.SelectShape(0);
    EXPECT_EQ(c.SizeList.Items, (std::vector<std::string>{"12.3456", "5"}));
}

TEST_F(TurretToolChooserTest, ASpecialToolIsListedByItsNameWhateverItsSize) {
    // Sizes 0 and 5000 do not exclude a special tool, but a blank name does, so record 2 is
    // missing from the item data.
    Shape('S', {Tool('S', {0, 0, 0, 0}, {{1, 10}}, {}, "Star"), Tool('S', {50, 50, 0, 0}, {{1, 10}}, {}, "   "),
                Tool('S', {5000, 5, 0, 0}, {{2, 10}, {1, 10}}, {}, "Flag")});
    TurretToolChooser& c = Open();
    c.SelectShape(13);
    EXPECT_EQ(c.SizeList.Items, (std::vector<std::string>{"Star", "Flag"}));
    EXPECT_EQ(c.SizeList.ItemData, (std::vector<int>{1, 3}));
}

TEST_F(TurretToolChooserTest, ASingleToolCascadesToItsStationAndAngleAndOkHandsItBack) {
    // The matching station is the second entry, and the first angle slot holds kNoAngle, so both
    // lists must skip a slot to end up with one item each.
    Shape('D', {Tool('D', {20, 5, 0, 0}, {{2, 10}, {1, 10}}, {kNoAngle, 90})});
    TurretToolChooser& c = Open();
    c.SelectShape(3);
    EXPECT_EQ(c.SizeList.Selected, 0);
    EXPECT_EQ(c.StnList.Items, std::vector<std::string>{"Standard"});
    EXPECT_EQ(c.StnList.Selected, 0);
    EXPECT_EQ(c.AngList.Items, std::vector<std::string>{"90"});
    EXPECT_EQ(c.AngList.Selected, 0);
    EXPECT_TRUE(c.AngList.Visible && c.Prompt[3].Visible);
    ASSERT_TRUE(c.Ok());
    EXPECT_TRUE(c.Unloaded());
    const StationRecord& t = Chosen();
    EXPECT_EQ(t.Defined, -1);
    EXPECT_EQ(t.ShapeCode, "D");
    // The description is padded with blanks to 64 characters, counting the fixed-width name as 18.
    EXPECT_EQ(t.Description, FixedName("Rectangle") + std::string(64 - 18, ' '));
    EXPECT_EQ(t.Dims(1), 20.0f);
    EXPECT_EQ(t.Dims(2), 5.0f);
    EXPECT_EQ(t.Station, (StationPair{1, 10}));
    EXPECT_EQ(t.AngleOffset, 90.0f);
    EXPECT_EQ(t.Angle, 0.0f);
    EXPECT_EQ(t.SettingsIndex, 0);
    EXPECT_TRUE(ui.messages.empty());
}

TEST_F(TurretToolChooserTest, TheStationEntryDecidesWhetherAnAngleIsAsked) {
    // One square listed twice for the station type: an index class and a fixed one.
    Shape('B', {Tool('B', {10, 10, 0, 0}, {{1, 25}, {1, 10}}, {0, 45}),
                Tool('B', {12, 12, 0, 0}, {{1, 10}}),  // no angles at all
                Tool('B', {14, 14, 0, 0}, {{2, 10}})});
    Shape('A', {Tool('A', {6, 6, 0, 0}, {{1, 10}}, {30}), Tool('A', {7, 7, 0, 0}, {{1, 10}})});
    TurretToolChooser& c = Open();
    c.SelectShape(1);
    EXPECT_EQ(c.SizeList.Items, (std::vector<std::string>{"10", "12"}));
    c.SelectSize(0);
    EXPECT_EQ(c.StnList.Items, (std::vector<std::string>{"Standard", "Standard"}));
    EXPECT_EQ(c.StnList.Selected, -1);
    // Both rows read Standard, so only the row index tells {1, 25} from {1, 10}.
    c.SelectStation(0);  // the index class: no angle
    EXPECT_TRUE(c.AngList.Items.empty());
    EXPECT_FALSE(c.AngList.Visible);
    c.SelectStation(1);
    // An angle of 0 is a real choice here, unlike kNoAngle, so two items remain and neither is
    // preselected.
    EXPECT_EQ(c.AngList.Items, (std::vector<std::string>{"0", "45"}));
    EXPECT_EQ(c.AngList.Selected, -1);
    ui.AllowUnexpected();
    EXPECT_FALSE(c.Ok());
    c.SelectAngle(1);
    ASSERT_TRUE(c.Ok());
    EXPECT_EQ(Chosen().Station, (StationPair{1, 10}));
    EXPECT_EQ(Chosen().AngleOffset, 45.0f);

    // The index entry hands back its class and angle 0.
    Open();
    c.SelectShape(1);
    c.SelectSize(0);
    c.SelectStation(0);
    ASSERT_TRUE(c.Ok());
    EXPECT_EQ(Chosen().Station, (StationPair{1, 25}));
    EXPECT_EQ(Chosen().AngleOffset, 0.0f);

    // A fixed station with no angle keeps asking.
    Open();
    c.SelectShape(1);
    c.SelectSize(1);
    EXPECT_EQ(c.StnList.Selected, 0);
    EXPECT_TRUE(c.AngList.Items.empty());
    EXPECT_TRUE(c.AngList.Visible);
    EXPECT_FALSE(c.Ok());
    EXPECT_FALSE(c.Ok());

    // A diameter never asks, whatever its angles.
    Open();
    // The 6 mm tool has an angle of 30, yet none is listed and the offset handed back is 0.
    c.SelectSize(0);
    EXPECT_TRUE(c.AngList.Items.empty());
    ASSERT_TRUE(c.Ok());
    EXPECT_EQ(Chosen().ShapeCode, "A");
    EXPECT_EQ(Chosen().AngleOffset, 0.0f);
    // One refusal comes from the 10 mm square before its angle was picked, and two from the 12 mm
    // square, which has none to pick.
    EXPECT_EQ(ui.Texts(), (std::vector<std::string>{"Tool Angle Must Be Selected !", "Tool Angle Must Be Selected !",
                                                    "Tool Angle Must Be Selected !"}));
}

TEST_F(TurretToolChooserTest, OkChecksInOrderAndASingleDiameterIsTakenOnlyByOk) {
    ui.AllowUnexpected();  // the texts are checked below
    TurretToolChooser& c = Open();
    c.ShapeList.Selected = -1;  // the check before all others, though the display selects a shape
    EXPECT_FALSE(c.Ok());
    Open();
    EXPECT_FALSE(c.Ok());  // no diameter for the station
    Shape('A', {Tool('A', {6, 6, 0, 0}, {{1, 10}, {1, 20}})});
    Open();
    EXPECT_EQ(c.SizeList.Selected, -1);  // a single tool waits for Ok
    EXPECT_FALSE(c.Ok());                // which takes it, but two station entries remain
    // The size taken by Ok stays selected even though the same call then fails at the station
    // check.
    EXPECT_EQ(c.SizeList.Selected, 0);
    EXPECT_EQ(ui.Texts(), (std::vector<std::string>{"Tool Type Must Be Selected !", "Tool Size Must Be Selected !",
                                                    "Station Type Must Be Selected !"}));
    for (const Message& m : ui.messages) EXPECT_TRUE(m.beep);
    EXPECT_EQ(Chosen().Defined, 0);
    c.Cancel();
    EXPECT_TRUE(c.Unloaded());
    EXPECT_EQ(Chosen().Defined, 0);  // Cancel hands nothing back
    EXPECT_EQ(Chosen().ShapeCode, " ");
}

TEST_F(TurretToolChooserTest, AShapeFileThatCannotBeReadIsNamedAndReadsAsEmpty) {
    // A directory occupying the file's path makes the read fail while the path exists, unlike the
    // missing file further down, which is created without a message.
    ASSERT_TRUE(MakeDirectories(suite.Material.ToolBase + "A"));
    ui.AllowUnexpected();
    TurretToolChooser& c = Open();
    ASSERT_EQ(ui.messages.size(), 1u);
    EXPECT_NE(ui.messages[0].text.find("Shop.A"), std::string::npos) << ui.messages[0].text;
    EXPECT_TRUE(c.SizeList.Items.empty());
    c.SelectShape(5);  // a missing obround file is made empty
    EXPECT_TRUE(FileExists(suite.Material.ToolBase + "F"));
    EXPECT_EQ(ui.messages.size(), 1u);
}

}  // namespace
}  // namespace tarnivex
