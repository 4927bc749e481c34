// The tooling rows after a choice and the procedures of the tool choice dialog over fixture
// shape files of a tool library.
#include <gtest/gtest.h>

#include "common/tool_records.h"
#include "drawing/entity_helpers.h"
#include "fixtures/temp_dir.h"
#include "platform/files.h"
#include "reverse/tool_choice.h"
#include "reverse/tooling_rows.h"

namespace tarnivex::test {
namespace {

using namespace reverse;

// Fields not set here keep their defaults, so a test that needs stations, angles or a settings
// index sets them itself.
ToolRecord Tool(char letter, const std::string& name, std::array<float, 4> dims) {
    ToolRecord r;
    r.ShapeCode = std::string(1, letter);
    r.ShapeName = FixedName(name);
    r.Dims = dims;
    return r;
}

// The station type is always 3; the tests vary its class, the second number of the pair, which
// decides how the angle is shown. The record is cleared first so that fields not passed in have
// defined values.
StationRecord Entry(char letter, std::array<float, 4> dims, std::int16_t typeClass, float fixed, float index) {
    StationRecord e;
    ClearStationRecord(e);
    e.Defined = -1;
    e.ShapeCode = std::string(1, letter);
    // Dims of a station record counts from 1, the array from 0.
    for (int d = 1; d <= 4; ++d) e.Dims(d) = dims[static_cast<std::size_t>(d - 1)];
    e.Station = {3, typeClass};
    e.AngleOffset = fixed;
    e.Angle = index;
    return e;
}

TEST(ToolingRowsTest, StationDefinedOnlyForTypesOneToSixtyThatTheMachineHas) {
    Suite suite;
    // With stations on every type, only the number's range and the zero count of type 7 can make
    // an answer false.
    for (auto& type : suite.Stations.StationTypes) type.StationCount = 2;
    suite.Stations.StationTypes[7].StationCount = 0;
    struct Case {
        std::int16_t n;
        bool defined;
    } cases[] = {{-1, false}, {0, false}, {1, true}, {7, false}, {60, true}, {61, false}, {64, false}, {65, false}};
    for (const Case& c : cases) EXPECT_EQ(StationDefined(suite, c.n), c.defined) << c.n;
    // 60 passed above as the last number in range, so the false answer now comes from its count
    // alone.
    suite.Stations.StationTypes[60].StationCount = 0;
    EXPECT_FALSE(StationDefined(suite, 60));
}

// Class 12 shows the fixed angle: 90 and not 45 in the fixed angle row. Class 25 shows the index
// angle after "idx". In inches 20 mm is 20 / 25.4 = 0.7874, and 12.3456 mm is rounded to 12.346.
// The keyway's -2.00049 loses its sign and rounds to 2, giving "10x5w2".
TEST(ToolingRowsTest, TheRowAfterAChoiceIsRoundedInTheDisplayUnit) {
    struct Case {
        const char* name;
        StationRecord entry;
        bool inch;
        ToolRowTexts row;
    } cases[] = {
        {"square 20 mm", Entry('B', {20, 0, 0, 0}, 12, 0, 0), false, {"4", "Square    ", "20", "0"}},
        {"square 20 mm in inches", Entry('B', {20, 0, 0, 0}, 12, 0, 0), true, {"4", "Square    ", "0.7874", "0"}},
        {"rounded to 3 decimals", Entry('A', {12.3456f, 0, 0, 0}, 12, 0, 0), false, {"4", "Diameter  ", "12.346", "0"}},
        {"indexed station", Entry('D', {20, 10, 0, 0}, 25, 0, 45), false, {"4", "Rectangle ", "20x10", "idx 45"}},
        {"fixed angle", Entry('D', {20, 10, 0, 0}, 12, 90, 45), false, {"4", "Rectangle ", "20x10", "90"}},
        {"keyway width positive", Entry('K', {10, 5, -2.00049f, 0}, 12, 0, 0), false,
         {"4", "Keyway    ", "10x5w2", "0"}},
        {"cruciform", Entry('M', {30, 0, 4, 1.25f}, 12, 0, 0), false, {"4", "Cruciform ", "30w4r1.25", "0"}},
    };
    for (Case& c : cases) {
        EXPECT_EQ(ChosenToolRow(c.entry, 4, c.inch), c.row) << c.name;
        // A known letter leaves the entry marked as defined; the letter outside the table further
        // down sets this to 0.
        EXPECT_EQ(c.entry.Defined, -1) << c.name;
    }
}

TEST(ToolingRowsTest, AChoiceReplacesTheWholeEntryOfTheRowsReference) {
    ReverseState state;
    state.RowCount = 2;
    // The rows point into the station table: row 0 to entry 7 and row 1 to entry 120. The row
    // number itself is never the index.
    state.RowStation[0] = 7;
    state.RowStation[1] = 120;
    // Old values are put in first, so the comparison below fails if a choice only overwrites some
    // fields.
    state.StationTable[120].ShapeCode = "A";
    state.StationTable[120].Dims(1) = 5;
    StationRecord chosen = Entry('S', {1, 2, 3, 4}, 25, 0, 30);
    // 8 characters and 56 blanks make the full 64 of a description. For the letter S the size cell
    // shows this text, trimmed, in place of the dimensions 1, 2, 3 and 4.
    chosen.Description = "MY PUNCH" + std::string(56, ' ');
    ToolRowTexts texts;
    ASSERT_TRUE(ApplyToolChoice(state, chosen, 1, false, texts));
    EXPECT_EQ(state.StationTable[120], chosen);
    EXPECT_EQ(texts, (ToolRowTexts{"120", "Special   ", "MY PUNCH", "idx 30"}));

    // Nothing chosen, or no such row: nothing changes.
    const auto before = state.StationTable;
    StationRecord cleared;
    ClearStationRecord(cleared);
    EXPECT_FALSE(ApplyToolChoice(state, cleared, 0, false, texts));
    StationRecord blankLetter = chosen;
    blankLetter.ShapeCode = " ";
    EXPECT_FALSE(ApplyToolChoice(state, blankLetter, 0, false, texts));
    // With RowCount 2 the rows are 0 and 1, so 2 is the first one past the end and -1 lies before
    // the start.
    EXPECT_FALSE(ApplyToolChoice(state, chosen, 2, false, texts));
    EXPECT_FALSE(ApplyToolChoice(state, chosen, -1, false, texts));
    // The whole table is compared, so a refused choice that wrote to some other entry would be
    // noticed too.
    EXPECT_EQ(state.StationTable, before);

    // A letter outside the table leaves the entry undefined.
    StationRecord odd = Entry('U', {1, 0, 0, 0}, 12, 0, 0);
    // The choice is still applied and returns true, but its size cell is empty although the first
    // dimension is 1.
    ASSERT_TRUE(ApplyToolChoice(state, odd, 0, false, texts));
    EXPECT_EQ(texts, (ToolRowTexts{"7", "Undefined   ", "", "0"}));
    EXPECT_EQ(state.StationTable[7].Defined, 0);
    EXPECT_EQ(state.StationTable[7].Description, "Undefined" + std::string(55, ' '));
}

// Works on one punch machine folder. The base path ends in a dot, so a shape letter completes the
// file name: letter A gives "Default.A".
class ToolChoiceTest : public ::testing::Test {
protected:
    ToolChoiceTest() { base = dir / "Tools/PUNCH1/Default."; }
    // Writes all records of one letter as that letter's file. The folder has to exist before the
    // write. A failed ASSERT here leaves only this helper, not the test that called it.
    void Put(char letter, const std::vector<ToolRecord>& records) {
        ASSERT_TRUE(MakeDirectories(dir / "Tools/PUNCH1"));
        ASSERT_TRUE(WriteToolFile(base + std::string(1, letter), records));
    }
    TempDir dir;
    std::string base;
};

TEST_F(ToolChoiceTest, SizeListsKeepTheRecordNumbersOfTheToolsTheyList) {
    Put('A', {Tool('A', "Diameter", {0.1f, 0, 0, 0}), Tool('A', "Diameter", {0.11f, 0, 0, 0}),
              Tool('A', "Diameter", {12.3456f, 0, 0, 0}), Tool('A', "Diameter", {1000, 0, 0, 0}),
              Tool('A', "Diameter", {999.9f, 0, 0, 0}), Tool('A', "Diameter", {10, 0, 0, 0})});
    struct Case {
        const char* name;
        SizeRounding rounding;
        bool inch;
        std::vector<std::string> items;
    } cases[] = {
        {"opening, mm", SizeRounding::Opening, false, {"0.11", "12.346", "999.9", "10"}},
        {"shape choice, mm", SizeRounding::ShapeChoice, false, {"0.11", "12.3456", "999.9", "10"}},
        {"opening, inch", SizeRounding::Opening, true, {"0.0043", "0.486", "39.3661", "0.3937"}},
        {"shape choice, inch", SizeRounding::ShapeChoice, true, {"0.004", "0.486", "39.366", "0.394"}},
    };
    // The two roundings differ by unit. Opening gives 12.346 in mm but four decimals in inches,
    // 0.11 / 25.4 = 0.0043. The shape choice keeps 12.3456 in mm and gives three decimals in
    // inches, 0.004.
    for (const Case& c : cases) {
        const SizeListFill fill = FillSizeList(base, 'A', c.rounding, c.inch);
        EXPECT_EQ(fill.Items, c.items) << c.name;
        EXPECT_EQ(fill.RecordNumbers, (std::vector<std::int32_t>{2, 3, 5, 6})) << c.name;
    }
    EXPECT_EQ(ReadShapeRecord(base, 'A', 5).Dims[0], 999.9f);
    // Only six records exist; a number past the end gives a default record and not an error.
    EXPECT_EQ(ReadShapeRecord(base, 'A', 7), ToolRecord{});
}

TEST_F(ToolChoiceTest, SizeTextsFollowTheShapeTable) {
    Put('E', {Tool('E', "Rad-Rect", {20, 10, 0, 2.5f})});
    Put('K', {Tool('K', "Keyway", {10, 5, -2, 0})});
    // Special tools are listed by name, trimmed on both sides, and the size limits do not apply:
    // the first has no size and BIG is 2000, yet both are listed. The one without a name is
    // skipped although it has a size, which leaves record numbers 1 and 3.
    Put('S', {Tool('S', "  PUNCH X ", {0, 0, 0, 0}), Tool('S', "", {50, 0, 0, 0}), Tool('S', "BIG", {2000, 0, 0, 0})});
    EXPECT_EQ(FillSizeList(base, 'E', SizeRounding::ShapeChoice, false).Items, std::vector<std::string>{"20x10r2.5"});
    EXPECT_EQ(FillSizeList(base, 'K', SizeRounding::ShapeChoice, false).Items, std::vector<std::string>{"10x5w2"});
    const SizeListFill special = FillSizeList(base, 'S', SizeRounding::ShapeChoice, false);
    EXPECT_EQ(special.Items, (std::vector<std::string>{"PUNCH X", "BIG"}));
    EXPECT_EQ(special.RecordNumbers, (std::vector<std::int32_t>{1, 3}));
}

TEST_F(ToolChoiceTest, AMissingShapeFileListsNothingAndIsNotCreated) {
    EXPECT_TRUE(FillSizeList(base, 'B', SizeRounding::Opening, false).Items.empty());
    EXPECT_EQ(ReadShapeRecord(base, 'B', 1), ToolRecord{});
    // Checked last, after both readers ran, since opening a file to read its records could
    // otherwise have made it.
    EXPECT_FALSE(FileExists(base + "B"));
}

// Items and Pairs run in step, so the row picked in the list is the index of its pair.
TEST(ToolChoiceProceduresTest, StationsAreTheMachinesInSlotOrderAndAnglesTheUsedSlots) {
    Suite suite;
    suite.Stations.StationTypes[3] = {3, "Turret A          ", 12, 0, 0, 2, 0};
    suite.Stations.StationTypes[5] = {5, "Index B           ", 25, 0, 0, 1, 0};
    suite.Stations.StationTypes[7] = {7, "Not Fitted        ", 12, 0, 0, 0, 0};
    ToolRecord record = Tool('D', "Rectangle", {20, 10, 0, 0});
    // Slots 1 to 3 are listed, the repeated type 3 included. Type 7 has no stations on this
    // machine, 0 is an empty slot and 61 is out of range.
    record.Stations = {{{3, 12}, {5, 25}, {3, 12}, {7, 12}, {0, 0}, {61, 12}}};
    // The negative values, -999 and -1, are left out. The rest keep their order, and 0 is listed
    // twice because it is there twice.
    record.Angles = {0, 90, -999, 45.5f, -1, 0};
    const StationListFill stations = FillStationList(suite, record);
    EXPECT_EQ(stations.Items, (std::vector<std::string>{"Turret A", "Index B", "Turret A"}));
    EXPECT_EQ(stations.Pairs, (std::vector<StationPair>{{3, 12}, {5, 25}, {3, 12}}));
    EXPECT_EQ(AngleEntries(record), (std::vector<std::string>{"0", "90", "45.5", "0"}));

    record.Stations = {};
    EXPECT_TRUE(FillStationList(suite, record).Items.empty());
}

TEST(ToolChoiceProceduresTest, TypedAnglesAreExpressionsRoundedToThreeDecimals) {
    struct Case {
        const char* text;
        double value;
    } cases[] = {{"45", 45}, {"2^3", 8}, {"90/7", 12.857}, {"", 0}, {"1/0", 0}, {"(3", 0}, {"10+5*2", 30}};
    for (const Case& c : cases) EXPECT_DOUBLE_EQ(IndexAngleValue(c.text), c.value) << c.text;
}

TEST(ToolChoiceProceduresTest, TheChosenToolCarriesTheRecordTheStationAndTheAngles) {
    ToolRecord record = Tool('E', "Rad-Rect", {20, 10, 0, 2.5f});
    // Set so that the last check means something: the chosen tool has 0 here, not the record's 9.
    record.SettingsIndex = 9;
    const StationRecord tool = ChosenTool(record, {5, 25}, 90, 12.5);
    EXPECT_EQ(tool.Defined, -1);
    EXPECT_EQ(tool.ShapeCode, "E");
    // The name is padded to the full description: 8 characters and 56 blanks are 64.
    EXPECT_EQ(tool.Description, "Rad-Rect" + std::string(56, ' '));
    EXPECT_EQ(tool.Dims(1), 20.0f);
    EXPECT_EQ(tool.Dims(2), 10.0f);
    EXPECT_EQ(tool.Dims(4), 2.5f);
    EXPECT_EQ(tool.Station, (StationPair{5, 25}));
    EXPECT_EQ(tool.AngleOffset, 90.0f);
    EXPECT_EQ(tool.Angle, 12.5f);
    EXPECT_EQ(tool.SettingsIndex, 0);
}

}  // namespace
}  // namespace tarnivex::test
