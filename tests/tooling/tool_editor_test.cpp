/*
 * Pins the rules of the tool editor, from filling the form to the stored record. LoadToolEditor
 * gives what the form shows, StationRuleForAngles reacts to a changed station selection,
 * BuildEditedTool turns typed texts into a record or a refusal, and SaveEditedTool puts an
 * accepted record into the shape file and moves the default-tool numbers along. The fixture holds
 * one suite, one remembered station selection and one station list, which the helpers share, so a
 * test that loops over cases sets again whatever a case before it may have changed.
 */
#include "tooling/tool_editor.h"

#include <cmath>
#include <cstring>
#include <initializer_list>
#include <vector>

#include <gtest/gtest.h>

#include "common/record_io.h"
#include "chosen_tools.h"
#include "fixtures/temp_dir.h"
#include "platform/files.h"

namespace tarnivex {
namespace {

// A machine's station types: the list shows them in PunchTypeList order, without the blank
// name and the cutting head.
//   entry 0 "D Station" class 45 | 1 "A Station" class 10 | 2 "B Station" class 25 |
//   3 "C Station" class 35 | 4 "E Station" class 15
void SetStations(StationState& st) {
    struct Type {
        std::int16_t number;
        const char* name;
        std::int16_t typeClass;
    } types[] = {{1, "A Station", 10}, {2, "B Station", 25}, {3, "C Station", 35}, {4, "D Station", 45},
                 {5, "Head", 5},       {6, "", 12},          {7, "E Station", 15}};
    // Types are stored at the index equal to their number, because the punch list names a type by
    // that number and not by its place in the table above.
    for (const Type& t : types) {
        StationType& s = st.StationTypes[static_cast<std::size_t>(t.number)];
        s.Number = t.number;
        s.Name = FixedName(t.name);
        s.TypeClass = t.typeClass;
        s.StationCount = 1;
    }
    // The order differs from the type numbers and has the two types to be left out in its middle,
    // so a mix-up of list position and type number shows: entry 0 is type 4 and entry 4 is type 7.
    const std::int16_t order[] = {4, 1, 5, 6, 2, 3, 7};
    // Element 0 holds the count, so the type numbers themselves start at element 1.
    st.PunchTypeList[0] = 7;
    for (std::size_t i = 0; i < 7; ++i) st.PunchTypeList[i + 1] = order[i];
}

// Builds a record as it would stand in a shape file, by default for station type 1 of class 10 at
// angle 0. At most six stations and six angles may be given, as the record has room for no more;
// slots not given keep the values of a new ToolRecord.
ToolRecord Stored(char letter, std::array<float, 4> dims, std::vector<StationPair> stations = {{1, 10}},
                  std::vector<float> angles = {0}) {
    ToolRecord t;
    t.ShapeCode = std::string(1, letter);
    t.ShapeName = FixedName(ShapeNameOf(letter));
    t.Dims = dims;
    for (std::size_t i = 0; i < stations.size(); ++i) t.Stations[i] = stations[i];
    for (std::size_t i = 0; i < angles.size(); ++i) t.Angles[i] = angles[i];
    t.SettingsIndex = 1;
    return t;
}

// Makes a default-tool entry that points at a record of a shape file by its number, counted from
// 1. An entry made with DefaultToolRecord{} points at none and reads back as number 0.
DefaultToolRecord DefaultOn(const char* letter, int number) {
    DefaultToolRecord d;
    d.ToolNumber = static_cast<std::int16_t>(number);
    d.ShapeCode = letter;
    d.ShapeName = FixedName(ShapeNameOf(letter[0]));
    return d;
}

// Gives each test a fresh library directory, the five-entry station list and helpers for single
// steps of the editor. Ok only checks and builds, while Save goes through Ok and then writes the
// shape file.
class ToolEditorRules : public ::testing::Test {
protected:
    void SetUp() override {
        // The base ends in a dot, so adding a shape letter or "dft" gives the full path of a
        // library file.
        suite.Material.ToolBase = dir / "Shop.";
        suite.ProgramDirectory = dir.Path();
        SetStations(suite.Stations);
        // The list is a copy made from the stations at this moment. A test that changes the
        // station types and then calls Ok must build it again, or the selected positions would
        // refer to the old types.
        entries = ToolEditorStations(suite.Stations);
    }
    // Dereferences the lookup at once, so it may be called only with a number that has an editor.
    const ToolEditorShape& Shape(int number) const { return *ToolEditorShapeFor(number); }
    // Presses OK without saving. The numbers in selected are positions in the station list, not
    // type numbers, so 1 means "A Station". The call also updates the remembered selection in
    // state.StnLidx, which later calls in the same test will see.
    ToolEditorVerdict Ok(int shape, std::vector<std::string> dims, std::vector<int> selected,
                         std::array<std::string, 6> angles = {}, std::int32_t settings = 1) {
        ToolEditorInput in;
        in.DimTexts = std::move(dims);
        // One mark is needed for each list entry, so the marks are sized from the list before the
        // chosen ones are set.
        in.Selected.assign(entries.size(), false);
        for (int p : selected) in.Selected[static_cast<std::size_t>(p)] = true;
        in.AngleTexts = angles;
        in.SettingsIndex = settings;
        return BuildEditedTool(Shape(shape), in, entries, suite.Stations, suite.InchDisplay, state.StnLidx);
    }
    void ShapeFile(char letter, const std::vector<ToolRecord>& records) {
        ASSERT_TRUE(WriteToolFile(suite.Material.ToolBase + letter, records));
    }
    // Writes the four entries to the file and to memory, so that a test starts with both in
    // agreement. Record numbers in the file run from 1 and array positions from 0, hence the shift
    // by one.
    void Defaults(const std::array<DefaultToolRecord, 4>& d) {
        for (int r = 1; r <= 4; ++r)
            ASSERT_TRUE(WriteDefaultToolRecord(suite.Material.ToolBase + "dft", r, d[static_cast<std::size_t>(r - 1)]));
        suite.Material.DefaultTools = d;
    }
    // Returns the first size of each record in file order, which is enough to see where a record
    // was put.
    std::vector<float> Sizes(char letter) const {
        std::vector<float> s;
        const auto records = ReadToolFile(suite.Material.ToolBase + letter);
        for (const ToolRecord& t : records.value()) s.push_back(t.Dims[0]);
        return s;
    }
    // Reads the numbers back from the file and not from the suite, so it shows what was really
    // stored.
    std::vector<int> DefaultNumbers() const {
        std::vector<int> n;
        const auto tools = ReadDefaultTools(suite.Material.ToolBase + "dft");
        for (const auto& d : tools.value()) n.push_back(d.ToolNumber);
        return n;
    }
    // Adds (edit 0) or edits a tool of the shape through the whole OK.
    Result<int> Save(int shape, const std::string& size, int edit = 0, const std::string& second = "1") {
        std::vector<std::string> dims{size};
        // The second size is passed on only for a form with two boxes, so callers may give it for
        // any shape.
        if (Shape(shape).Boxes.size() == 2) dims.push_back(second);
        const ToolEditorVerdict v = Ok(shape, dims, {1}, {"0"});
        if (!v.Tool) return Status::Failure("", v.Refusal);
        // For an edit, the chosen record is taken from the file as it stands before the save.
        // Adding passes a null pointer, which is how SaveEditedTool tells the two apart.
        const ChosenTool edited = edit > 0 ? test::ListedOne(suite.Material.ToolBase + Shape(shape).Letter, edit) : ChosenTool{};
        return SaveEditedTool(Shape(shape), suite, *v.Tool, edit > 0 ? &edited : nullptr);
    }

    test::TempDir dir;
    Suite suite;
    ToolLibraryState state;
    std::vector<StationListEntry> entries;
};

TEST_F(ToolEditorRules, TheFourFormsAndTheirCaptionsPromptsAndRules) {
    // Two of the four forms, numbers 1 and 21, share the letter A: diameters and routers go into
    // the same shape file and differ here only in form name and captions.
    struct Case {
        int number;
        const char* form;
        char letter;
        const char* designed;
        const char* add;
        const char* edit;
        std::vector<std::string> prompts;
        bool angles;
        bool fixUp;
    } cases[] = {
        {1, "ToolA", 'A', "Diameter", "Add Diameter", "Edit Diameter", {"Diameter :"}, false, true},
        {21, "ToolR", 'A', "Router", "Add Router", "Edit Router", {"Diameter :"}, false, true},
        {2, "ToolB", 'B', "Square", "Add Square", "Edit Square", {"Tool Width :"}, true, true},
        {3, "ToolC", 'C', "Radiused Square", "Add Radiused Square", "Edit Radiused Square",
         {"Tool Width :", "Corner Radius :"}, true, false},
    };
    for (const Case& c : cases) {
        const ToolEditorShape* s = ToolEditorShapeFor(c.number);
        ASSERT_NE(s, nullptr) << c.number;
        EXPECT_EQ(s->FormName, c.form);
        EXPECT_EQ(s->Letter, c.letter);
        EXPECT_EQ(s->DesignedCaption, c.designed);
        EXPECT_EQ(s->AddCaption, c.add);
        EXPECT_EQ(s->EditCaption, c.edit);
        std::vector<std::string> prompts;
        for (const auto& b : s->Boxes) prompts.push_back(b.Prompt);
        EXPECT_EQ(prompts, c.prompts) << c.form;
        EXPECT_EQ(s->HasAngles, c.angles) << c.form;
        EXPECT_EQ(s->DefaultToolsFixUp, c.fixUp) << c.form;
    }
    // A number without an editor must give a null pointer and not some neighbouring form.
    for (int none : {0, 15, 20, 22}) EXPECT_EQ(ToolEditorShapeFor(none), nullptr) << none;
}

TEST_F(ToolEditorRules, TheStationListTakesPunchingTypesWithANameInListOrder) {
    std::vector<std::string> names;
    std::vector<int> map;
    for (const auto& e : entries) {
        names.push_back(e.Name);
        map.push_back(e.TypeIndex);
    }
    EXPECT_EQ(names, (std::vector<std::string>{"D Station", "A Station", "B Station", "C Station", "E Station"}));
    // The map leads from a list position back to the type number. Types 5 and 6 are missing
    // because one is the head of class 5 and the other has a blank name.
    EXPECT_EQ(map, (std::vector<int>{4, 1, 2, 3, 7}));
}

// What OK stores for typed texts: sizes, stations and angles, or the refusal.
TEST_F(ToolEditorRules, OkReadsTestsAndBuildsTheRecord) {
    // An unused angle slot holds kNoAngle. The first array is a tool with no angle at all, the
    // second a tool stored at the single angle 0; these are different results, depending on the
    // shape and the stations chosen.
    const std::array<float, 6> none{kNoAngle, kNoAngle, kNoAngle, kNoAngle, kNoAngle, kNoAngle};
    const std::array<float, 6> zero{0, kNoAngle, kNoAngle, kNoAngle, kNoAngle, kNoAngle};
    struct Case {
        const char* what;
        int shape;
        bool inch;
        // Sizes are turned into millimetres first, then rounded to 3 decimals, then tested against
        // the limits. So 39.37008 inches is 1000.000032 mm, rounds to 1000 and is refused; rounded
        // before the conversion it would be 999.998 and pass. Likewise 0.1004 rounds to 0.1 and is
        // refused, though the typed value lies above the limit.
        std::vector<std::string> dims;
        std::vector<int> selected;
        // Each typed angle is rounded, brought into the range from 0 up to but not including 360,
        // and stored once in rising order. Thus 90, -270 and 450 leave one 90, and 359.9996 rounds
        // to 360, becomes 0 and merges with the typed 0.
        std::array<std::string, 6> angles;
        const char* refusal;  // nullptr: accepted
        // The width is stored twice and the third size stays 0; the fourth is the corner radius,
        // used by the radiused square alone. Two radii must be smaller than the width together:
        // with width 10, radius 4.999 passes and 5 is refused.
        std::array<float, 4> expectDims;
        // The diameter forms store 0 whatever was typed. The others store the typed angles if a
        // station of class 10 or 25 is selected, and 0 if none was typed; class 35 or 45 alone
        // leaves every slot unused.
        std::array<float, 6> expectAngles;
    } cases[] = {
        {"diameter 10, angle 0 whatever the stations", 1, false, {"10"}, {0, 1, 2}, {"45"}, nullptr, {10, 10, 0, 0}, zero},
        {"router writes what the diameter writes", 21, false, {"10"}, {1}, {}, nullptr, {10, 10, 0, 0}, zero},
        {"an expression, left to right", 1, false, {"2*(3+4)"}, {1}, {}, nullptr, {14, 14, 0, 0}, zero},
        {"2+3*4 is 20", 1, false, {"2+3*4"}, {1}, {}, nullptr, {20, 20, 0, 0}, zero},
        {"a negative size stores its amount", 1, false, {"-12"}, {1}, {}, nullptr, {12, 12, 0, 0}, zero},
        {"inches: 0.25 stores 6.35", 1, true, {"0.25"}, {1}, {}, nullptr, {6.35f, 6.35f, 0, 0}, zero},
        {"inches: 0.5 stores 12.7", 2, true, {"0.5"}, {3}, {}, nullptr, {12.7f, 12.7f, 0, 0}, none},
        {"rounded to 3 decimals", 1, false, {"10.12345"}, {1}, {}, nullptr, {10.123f, 10.123f, 0, 0}, zero},
        {"halves go to even", 1, false, {"10.0625"}, {1}, {}, nullptr, {10.062f, 10.062f, 0, 0}, zero},
        {"rounds to 0", 1, false, {"0.0004"}, {1}, {}, "Invalid Tool Dimension !", {}, {}},
        {"empty", 21, false, {""}, {1}, {}, "Invalid Tool Dimension !", {}, {}},
        {"no value", 1, false, {"1/0"}, {1}, {}, "Invalid Tool Dimension !", {}, {}},
        {"0.1 is no size a file keeps", 1, false, {"0.1"}, {1}, {}, "Invalid Tool Dimension !", {}, {}},
        {"0.1004 rounds to 0.1", 2, false, {"0.1004"}, {1}, {}, "Invalid Tool Dimension !", {}, {}},
        {"0.101 is kept", 2, false, {"0.101"}, {3}, {}, nullptr, {0.101f, 0.101f, 0, 0}, none},
        {"1000 is no size a file keeps", 2, false, {"1000"}, {1}, {}, "Invalid Tool Dimension !", {}, {}},
        {"999.999 is kept", 1, false, {"999.999"}, {1}, {}, nullptr, {999.999f, 999.999f, 0, 0}, zero},
        {"inches: 39.37008 is 1000 mm", 1, true, {"39.37008"}, {1}, {}, "Invalid Tool Dimension !", {}, {}},
        {"square width 0", 2, false, {"0"}, {1}, {}, "Invalid Tool Dimension !", {}, {}},
        {"square, class 10, angles 45 and 0", 2, false, {"20"}, {1}, {"45", "0"}, nullptr, {20, 20, 0, 0},
         {0, 45, kNoAngle, kNoAngle, kNoAngle, kNoAngle}},
        {"90, -270 and 450 are one angle", 2, false, {"20"}, {1}, {"90", "-270", "450"}, nullptr, {20, 20, 0, 0},
         {90, kNoAngle, kNoAngle, kNoAngle, kNoAngle, kNoAngle}},
        {"-90 is 270, sorted, blanks dropped", 2, false, {"20"}, {1}, {" 180 ", "-90", "", "22.5"}, nullptr,
         {20, 20, 0, 0}, {22.5f, 180, 270, kNoAngle, kNoAngle, kNoAngle}},
        {"six angles", 3, false, {"20", "2"}, {4}, {"300", "250", "200", "150", "100", "50"}, nullptr,
         {20, 20, 0, 2}, {50, 100, 150, 200, 250, 300}},
        {"an angle rounds to 3 decimals first", 2, false, {"20"}, {1}, {"359.9996", "0", "12.34567"}, nullptr,
         {20, 20, 0, 0}, {0, 12.346f, kNoAngle, kNoAngle, kNoAngle, kNoAngle}},
        {"no angle typed, angles wanted", 2, false, {"20"}, {1}, {}, nullptr, {20, 20, 0, 0}, zero},
        {"-0 is 0", 2, false, {"20"}, {1}, {"-0"}, nullptr, {20, 20, 0, 0}, zero},
        {"class 20 to 29 also stores angles", 2, false, {"20"}, {2}, {"30"}, nullptr, {20, 20, 0, 0},
         {30, kNoAngle, kNoAngle, kNoAngle, kNoAngle, kNoAngle}},
        {"class 30 to 39 alone stores none", 2, false, {"20"}, {3}, {"30"}, nullptr, {20, 20, 0, 0}, none},
        {"class 45 alone stores none", 2, false, {"20"}, {0}, {"30"}, nullptr, {20, 20, 0, 0}, none},
        {"rad-square 10 r 4.999", 3, false, {"10", "4.999"}, {1}, {}, nullptr, {10, 10, 0, 4.999f}, zero},
        {"rad-square 10 r 5: radii do not fit", 3, false, {"10", "5"}, {1}, {}, "Invalid Tool Dimension(s) !", {}, {}},
        {"rad-square radius 0", 3, false, {"10", "0"}, {1}, {}, "Invalid Tool Dimension(s) !", {}, {}},
        {"rad-square width 0", 3, false, {"0", "4"}, {1}, {}, "Invalid Tool Dimension(s) !", {}, {}},
        {"rad-square inch radius", 3, true, {"1", "0.1"}, {1}, {}, nullptr, {25.4f, 25.4f, 0, 2.54f}, zero},
        {"no station", 2, false, {"20"}, {}, {}, "Station Type Must Be Selected !", {}, {}},
        {"a size refused before the stations", 3, false, {"10", "5"}, {}, {}, "Invalid Tool Dimension(s) !", {}, {}},
    };
    for (const Case& c : cases) {
        // The unit stays in the suite from one case to the next, so it is set for each of them,
        // also when it is millimetres.
        suite.InchDisplay = c.inch;
        const ToolEditorVerdict v = Ok(c.shape, c.dims, c.selected, c.angles);
        if (c.refusal) {
            EXPECT_FALSE(v.Tool) << c.what;
            EXPECT_EQ(v.Refusal, c.refusal) << c.what;
            // A refused case has no record, so the comparisons below must not be reached.
            continue;
        }
        ASSERT_TRUE(v.Tool) << c.what << ": " << v.Refusal;
        EXPECT_EQ(v.Tool->Dims, c.expectDims) << c.what;
        EXPECT_EQ(v.Tool->Angles, c.expectAngles) << c.what;
        // No negative zero reaches the file.
        for (float a : v.Tool->Angles) EXPECT_FALSE(a == 0 && std::signbit(a)) << c.what;
    }
}

TEST_F(ToolEditorRules, TheRecordIsWrittenFieldByField) {
    // Starting from an empty shape file leaves exactly one record in it, so the whole file can be
    // compared with one record built by hand.
    ShapeFile('C', {});
    const ToolEditorVerdict v = Ok(3, {"10", "4.999"}, {1, 2, 3}, {"45", "0"}, 7);
    ASSERT_TRUE(v.Tool);
    ASSERT_TRUE(SaveEditedTool(Shape(3), suite, *v.Tool, 0));
    const std::string bytes = *ReadFileBytes(suite.Material.ToolBase + "C");
    RecordWriter w(kToolRecordLength);
    // The fields are written out one at a time in file order, with plain numbers instead of the
    // program's constants. A change in order, width, padding or in the value of an unused angle
    // slot then fails here, where a write and read back would agree with itself.
    w.FixedText("C", 1);
    w.FixedText("Rad-Square        ", 18);
    for (float d : {10.0f, 10.0f, 0.0f, 4.999f}) w.Single(d);
    // A Station, B Station, C Station in list order, each with its class.
    for (std::int16_t s : {1, 10, 2, 25, 3, 35, 0, 0, 0, 0, 0, 0}) w.Integer(s);
    for (float a : {0.0f, 45.0f, -999.0f, -999.0f, -999.0f, -999.0f}) w.Single(a);
    w.Integer(0);  // no default-tool role
    w.Long(7);
    EXPECT_EQ(bytes, w.Take());
}

TEST_F(ToolEditorRules, SettingsIndexIsAtLeastOne) {
    // An index below 1 is raised to 1, so 0 and -4 are both stored as 1, while 9 stays 9.
    for (auto [given, stored] : std::initializer_list<std::pair<int, int>>{{0, 1}, {-4, 1}, {1, 1}, {9, 9}}) {
        const ToolEditorVerdict v = Ok(1, {"5"}, {1}, {}, given);
        ASSERT_TRUE(v.Tool);
        EXPECT_EQ(v.Tool->SettingsIndex, stored) << given;
        EXPECT_EQ(v.Tool->ShapeCode, "A");
        EXPECT_EQ(v.Tool->ShapeName, "Diameter          ");
        EXPECT_EQ(v.Tool->DefaultRole, 0);
    }
}

TEST_F(ToolEditorRules, AtMostSixStationsAndTheRememberedSelection) {
    // Nine punching types; entries 0 to 7 selected.
    StationState& st = suite.Stations;
    // Clears the fixture's five-entry setup, so that none of its types or list elements remains
    // among the nine new ones.
    st = StationState{};
    st.PunchTypeList[0] = 9;
    for (std::int16_t n = 1; n <= 9; ++n) {
        // Type n gets class 30 + n, so the class stored for a station shows which type it came
        // from: type 1 must carry 31.
        st.StationTypes[static_cast<std::size_t>(n)] = {n, FixedName("S" + std::to_string(n)), static_cast<std::int16_t>(30 + n)};
        st.PunchTypeList[static_cast<std::size_t>(n)] = n;
    }
    entries = ToolEditorStations(st);
    ASSERT_EQ(entries.size(), 9u);
    state.StnLidx.fill(true);
    // Entry 8 starts out as not remembered although it is selected below. If it is still false
    // afterwards, the scan ended before reaching it.
    state.StnLidx[8] = false;
    const ToolEditorVerdict v = Ok(2, {"20"}, {0, 2, 3, 4, 5, 6, 7, 8});
    ASSERT_TRUE(v.Tool);
    std::vector<int> stored;
    for (const StationPair& s : v.Tool->Stations) stored.push_back(s.TypeNumber);
    // Entries 0, 2, 3, 4, 5 and 6 fill the six places and give types 1, 3, 4, 5, 6 and 7. Entries
    // 7 and 8 are selected too but find no room, and the tool is accepted without them.
    EXPECT_EQ(stored, (std::vector<int>{1, 3, 4, 5, 6, 7}));
    EXPECT_EQ(v.Tool->Stations[0].TypeClass, 31);
    // Entries up to the sixth selected one are remembered as they were; later ones keep their
    // older values.
    std::vector<bool> remembered(state.StnLidx.begin(), state.StnLidx.begin() + 10);
    // Entry 1 turns false because it was passed over unselected. The sixth station is found at
    // entry 6, so 7 keeps its old true and 8 its old false; element 9 lies beyond the list.
    EXPECT_EQ(remembered, (std::vector<bool>{true, false, true, true, true, true, true, true, false, true}));

    // A refused size leaves the memory alone; a missing station has already cleared it.
    state.StnLidx.fill(true);
    // The size is tested before the stations are looked at, so this refusal comes before the
    // memory is touched.
    EXPECT_FALSE(Ok(2, {"0"}, {}).Tool);
    EXPECT_EQ(state.StnLidx[0], true);
    EXPECT_FALSE(Ok(2, {"20"}, {}).Tool);
    std::vector<bool> cleared(state.StnLidx.begin(), state.StnLidx.begin() + 10);
    // With no station found the scan runs through all nine entries and clears each one. Element 9
    // belongs to no entry and keeps its value.
    EXPECT_EQ(cleared, (std::vector<bool>{false, false, false, false, false, false, false, false, false, true}));
}

TEST_F(ToolEditorRules, EqualSizesGoAfterTheirEqualsAndTheRadiusTakesNoPart) {
    ShapeFile('C', {Stored('C', {10, 10, 0, 3}), Stored('C', {20, 20, 0, 1})});
    // The new tool has radius 1 and the stored one of equal width has radius 3. Were the radius
    // compared, the new tool would come first; as only the width counts, it goes behind its equal
    // to position 2.
    const auto r = Save(3, "10", 0, "1");
    ASSERT_TRUE(r) << r.Failure().Text();
    EXPECT_EQ(*r, 2);
    const auto file = ReadToolFile(suite.Material.ToolBase + "C").value();
    ASSERT_EQ(file.size(), 3u);
    EXPECT_EQ(file[0].Dims[3], 3);
    EXPECT_EQ(file[1].Dims[3], 1);
    EXPECT_EQ(file[2].Dims[0], 20);

    // The stored tools use station type 3 and a saved one uses type 1, so the newcomer can be told
    // from two others of the same size.
    ShapeFile('A', {Stored('A', {5, 5}, {{3, 35}}), Stored('A', {10, 10}, {{3, 35}}), Stored('A', {10, 10}, {{3, 35}})});
    ASSERT_TRUE(Save(1, "10"));
    EXPECT_EQ(Sizes('A'), (std::vector<float>{5, 10, 10, 10}));
    // The new one is the last of the three.
    EXPECT_EQ(ReadToolFile(suite.Material.ToolBase + "A").value()[3].Stations[0], (StationPair{1, 10}));
}

// The default-tools fix-up follows the records it names, in Add and Edit mode.
TEST_F(ToolEditorRules, DefaultToolsFollowTheirRecords) {
    struct Case {
        const char* what;
        int shape;
        std::vector<float> sizes;
        // Entries of letter A and R both follow the file of shape A, and other letters stay.
        // Adding size 2 before 5, 10, 15 turns A 1, B 1, A 3, R 2 into 2, 1, 4, 3. Editing record
        // 1 to 12 moves it to place 2, so entry 1 becomes 2 and entry 2 becomes 1.
        std::array<DefaultToolRecord, 4> defaults;
        const char* typed;
        int edit;
        // The place, counted from 1, at which the saved record must stand afterwards; Save returns
        // it.
        int position;
        std::vector<float> after;
        std::vector<int> numbers;
    } cases[] = {
        {"adding the smallest raises every A entry", 1, {5, 10, 15},
         {DefaultOn("A", 1), DefaultOn("B", 1), DefaultOn("A", 3), DefaultOn("R", 2)}, "2", 0, 1, {2, 5, 10, 15},
         {2, 1, 4, 3}},
        {"adding the largest changes none", 2, {5, 10, 15},
         {DefaultOn("B", 1), DefaultOn("B", 3), DefaultOn("B", 2), DefaultToolRecord{}}, "20", 0, 4, {5, 10, 15, 20},
         {1, 3, 2, 0}},
        {"editing record 2 of 5, 10, 15 to 12", 1, {5, 10, 15},
         {DefaultOn("A", 2), DefaultOn("A", 3), DefaultOn("A", 1), DefaultToolRecord{}}, "12", 2, 2, {5, 12, 15},
         {2, 3, 1, 0}},
        {"editing record 1 of 5, 10, 15 to 12", 21, {5, 10, 15},
         {DefaultOn("A", 1), DefaultOn("A", 2), DefaultOn("A", 3), DefaultToolRecord{}}, "12", 1, 2, {10, 12, 15},
         {2, 1, 3, 0}},
        {"a square growing past two others", 2, {5, 10, 15, 20},
         {DefaultOn("B", 2), DefaultOn("B", 3), DefaultOn("B", 4), DefaultOn("B", 1)}, "17", 2, 3, {5, 15, 17, 20},
         {3, 2, 4, 1}},
        {"a rounded square never touches the default tools", 3, {5, 10, 15},
         {DefaultOn("C", 1), DefaultOn("C", 2), DefaultOn("B", 3), DefaultToolRecord{}}, "2", 0, 1, {2, 5, 10, 15},
         {1, 2, 3, 0}},
    };
    for (const Case& c : cases) {
        const char letter = Shape(c.shape).Letter;
        std::vector<ToolRecord> records;
        for (float s : c.sizes) records.push_back(Stored(letter, {s, s, 0, s / 10}));
        ShapeFile(letter, records);
        Defaults(c.defaults);
        // Kept so that the file can be compared byte by byte when no number is due to change.
        const std::string before = *ReadFileBytes(suite.Material.ToolBase + "dft");
        // The radius 0.1 reaches only the radiused square. It is accepted there although a width
        // of 0.1 would be refused, so the lower limit for widths does not hold for radii.
        const auto r = Save(c.shape, c.typed, c.edit, "0.1");
        ASSERT_TRUE(r) << c.what << ": " << r.Failure().Text();
        EXPECT_EQ(*r, c.position) << c.what;
        EXPECT_EQ(Sizes(letter), c.after) << c.what;
        EXPECT_EQ(DefaultNumbers(), c.numbers) << c.what;
        // A save must leave the entries in memory equal to those in the file, whether or not the
        // numbers moved.
        EXPECT_EQ(suite.Material.DefaultTools, ReadDefaultTools(suite.Material.ToolBase + "dft").value()) << c.what;
        if (c.numbers == std::vector<int>{c.defaults[0].ToolNumber, c.defaults[1].ToolNumber,
                                          c.defaults[2].ToolNumber, c.defaults[3].ToolNumber}) {
            EXPECT_EQ(*ReadFileBytes(suite.Material.ToolBase + "dft"), before) << c.what << ": rewritten";
        }
    }
}

// The fix-up reads the default tools from their file, not from memory.
TEST_F(ToolEditorRules, TheFixUpReadsTheFile) {
    // Size 5 goes in front of both squares, so the entry on record 2 must move to 3.
    ShapeFile('B', {Stored('B', {10, 10}), Stored('B', {20, 20})});
    Defaults({DefaultOn("B", 2), DefaultToolRecord{}, DefaultToolRecord{}, DefaultToolRecord{}});
    suite.Material.DefaultTools[1] = DefaultOn("B", 1);  // stale memory
    ASSERT_TRUE(Save(2, "5"));
    EXPECT_EQ(DefaultNumbers(), (std::vector<int>{3, 0, 0, 0}));
    // The file has no tool in this entry. Had the fix-up started from memory, the stale 1 would
    // have been raised to 2 and written; instead memory takes over the 0 from the file.
    EXPECT_EQ(suite.Material.DefaultTools[1].ToolNumber, 0);
}

TEST_F(ToolEditorRules, LoadInAddModeTakesTheRememberedStationsAndTheAngleFrameRule) {
    suite.PostParameterSwitch = true;
    struct Case {
        const char* what;
        int shape;
        // Positions in the station list that an earlier OK left remembered; Add mode offers them
        // as its first selection.
        std::vector<int> remembered;
        std::vector<bool> selected;
        // A selected class 10, 15 or 45 switches the angle frame on; classes 25 and 35 alone leave
        // it off. One such station is enough, as the case with classes 10 and 35 shows.
        bool frame;
    } cases[] = {
        {"nothing remembered", 2, {}, {false, false, false, false, false}, false},
        {"class 45 switches the frame on", 2, {0}, {true, false, false, false, false}, true},
        {"class 25 and 35 are index stations", 3, {2, 3}, {false, false, true, true, false}, false},
        {"class 10", 3, {1, 3}, {false, true, false, true, false}, true},
        {"the diameter editor takes them too", 1, {4}, {false, false, false, false, true}, true},
    };
    for (const Case& c : cases) {
        // Without this, entries remembered for one case would still be selected in the next.
        state.StnLidx.fill(false);
        for (int p : c.remembered) state.StnLidx[static_cast<std::size_t>(p)] = true;
        const auto load = LoadToolEditor(Shape(c.shape), suite, state);
        ASSERT_TRUE(load) << c.what;
        EXPECT_FALSE(load->EditMode);
        EXPECT_EQ(load->Caption, Shape(c.shape).AddCaption) << c.what;
        EXPECT_EQ(load->Selected, c.selected) << c.what;
        // The diameter form has no angles, so the frame value given for it in the table is not
        // compared.
        if (Shape(c.shape).HasAngles) {
            EXPECT_EQ(load->AngFrameEnabled, c.frame) << c.what;
        }
        EXPECT_EQ(load->SettingsIndex, 1);
        EXPECT_EQ(load->DimTexts, std::vector<std::string>(Shape(c.shape).Boxes.size()));
        EXPECT_EQ(load->AngleTexts, (std::array<std::string, 6>{})) << c.what;
        EXPECT_TRUE(load->ParamPanelVisible);
    }
}

TEST_F(ToolEditorRules, LoadInEditModeShowsTheStoredTool) {
    ToolRecord c1 = Stored('C', {12.7f, 12.7f, 0, 2.54f}, {{1, 10}, {3, 35}}, {0, 22.5f, 90});
    c1.SettingsIndex = 6;
    // Angles are stored here together with an index station of class 25, to show that the form
    // leaves the boxes empty for such a tool even though its record has some.
    ToolRecord c2 = Stored('C', {10, 10, 0, 4.999f}, {{2, 25}}, {0, 45});
    ToolRecord c3 = Stored('C', {6.35f, 6.35f, 0, 0.5f}, {{4, 45}}, {});
    ShapeFile('C', {c1, c2, c3});
    struct Case {
        const char* what;
        int record;
        bool inch;
        // Lengths are shown in the display unit: 12.7 mm appears as 0.5 inches, and a radius of
        // 0.5 mm as 0.0197, since 0.5 / 25.4 is 0.019685 and inches are shown with four decimals.
        std::vector<std::string> dims;
        std::vector<bool> selected;
        bool frame;
        std::array<std::string, 6> angles;
        int settings;
    } cases[] = {
        {"millimetres, class 10 sets the angle mark", 1, false, {"12.7", "2.54"},
         {false, true, false, true, false}, true, {"0", "22.5", "90"}, 6},
        {"inches", 1, true, {"0.5", "0.1"}, {false, true, false, true, false}, true, {"0", "22.5", "90"}, 6},
        {"an index station alone: designed frame, no angles", 2, false, {"10", "4.999"},
         {false, false, true, false, false}, true, {}, 1},
        {"class 45 sets the mark; no stored angle", 3, true, {"0.25", "0.0197"}, {true, false, false, false, false},
         true, {}, 1},
        {"beyond the end: zeros", 9, false, {"0", "0"}, {false, false, false, false, false}, true, {}, 0},
    };
    for (const Case& c : cases) {
        suite.InchDisplay = c.inch;
        // A record number above 0 selects Edit mode. Number 9 lies behind the three records; the
        // load still succeeds and shows zeros, no station and settings index 0.
        state.EditRecord = static_cast<std::int16_t>(c.record);
        state.StnLidx.fill(true);  // not read in Edit mode
        const auto load = LoadToolEditor(Shape(3), suite, state);
        ASSERT_TRUE(load) << c.what;
        EXPECT_TRUE(load->EditMode);
        EXPECT_EQ(load->Caption, "Edit Radiused Square");
        EXPECT_EQ(load->DimTexts, c.dims) << c.what;
        EXPECT_EQ(load->Selected, c.selected) << c.what;
        EXPECT_EQ(load->AngFrameEnabled, c.frame) << c.what;
        EXPECT_EQ(load->AngleTexts, c.angles) << c.what;
        EXPECT_EQ(load->SettingsIndex, c.settings) << c.what;
    }
}

TEST_F(ToolEditorRules, AOneEntryListIsSelectedByTheDiameterEditorsAlwaysAndByTheOthersInAddMode) {
    StationState& st = suite.Stations;
    st.PunchTypeList[0] = 1;
    st.PunchTypeList[1] = 3;  // "C Station", class 35
    // The stored station, type 9, is not in the list. If the entry is selected nevertheless, this
    // comes from the rule for a list of one and not from the record.
    ShapeFile('A', {Stored('A', {5, 5}, {{9, 10}})});
    ShapeFile('B', {Stored('B', {5, 5}, {{9, 10}})});
    struct Case {
        int shape;
        int edit;
        bool selected;
    } cases[] = {{1, 0, true}, {1, 1, true}, {21, 1, true}, {2, 0, true}, {2, 1, false}};
    for (const Case& c : cases) {
        state.EditRecord = static_cast<std::int16_t>(c.edit);
        const auto load = LoadToolEditor(Shape(c.shape), suite, state);
        ASSERT_TRUE(load);
        ASSERT_EQ(load->Selected.size(), 1u);
        EXPECT_EQ(load->Selected[0], c.selected) << c.shape << " edit " << c.edit;
    }
    // Selected by the load, the class-35 entry keeps the Add frame off.
    state.EditRecord = 0;
    EXPECT_FALSE(LoadToolEditor(Shape(2), suite, state)->AngFrameEnabled);
}

TEST_F(ToolEditorRules, TheStationRuleSwitchesTheFrameAndWritesDefaultAnglesOnlyIntoAnEmptyFirstBox) {
    struct Case {
        const char* what;
        int shape;
        std::vector<bool> selected;
        // Only the first box decides whether the defaults are written, and a blank in it counts as
        // empty. They fill the first two boxes and leave the rest, so the "77" in the sixth box
        // stays; a typed "30" in the first keeps all boxes as they are.
        std::array<std::string, 6> before;
        bool enabled;
        std::array<std::string, 6> after;
    } cases[] = {
        {"class 10, empty boxes", 2, {false, true, false, false, false}, {}, true, {"0", "45"}},
        {"class 15 with the others as they were", 3, {false, false, false, false, true}, {" ", "", "", "", "", "77"},
         true, {"0", "45", "", "", "", "77"}},
        {"a typed first box stays", 2, {true, true, false, false, false}, {"30", "", "12"}, true, {"30", "", "12"}},
        {"class 45 alone wants none", 2, {true, false, false, false, false}, {"30", "60"}, false, {}},
        {"index stations alone want none", 2, {false, false, true, true, false}, {"30"}, false, {}},
        {"nothing selected", 3, {false, false, false, false, false}, {"30"}, false, {}},
    };
    for (const Case& c : cases) {
        // When the selected stations want no angles, the frame goes off and all boxes are cleared,
        // typed ones included. Class 45 alone has this effect here, though LoadToolEditor switches
        // the frame on for it, so the two rules cannot stand in for each other.
        const AngleFrameState frame = StationRuleForAngles(Shape(c.shape), entries, c.selected, suite.Stations, c.before);
        EXPECT_EQ(frame.Enabled, c.enabled) << c.what;
        EXPECT_EQ(frame.AngleTexts, c.after) << c.what;
    }
}

TEST_F(ToolEditorRules, ShownLengthsAndAngles) {
    EXPECT_EQ(ShownLength(12.7f, false), "12.7");
    EXPECT_EQ(ShownLength(12.7f, true), "0.5");
    EXPECT_EQ(ShownLength(6.35f, true), "0.25");
    EXPECT_EQ(ShownLength(0.5f, false), "0.5");
    // Millimetres are shown with at most three decimals and without trailing zeros, so the stray
    // half thousandth disappears.
    EXPECT_EQ(ShownLength(10.0005f, false), "10");
    EXPECT_EQ(ShownLength(1.0f, true), "0.0394");
    EXPECT_EQ(ShownAngle(45), "45");
    EXPECT_EQ(ShownAngle(0.5f), "0.5");
    EXPECT_EQ(ShownAngle(12.346f), "12.346");
    // The result is in millimetres whichever unit was typed: 0.5 inches times 25.4 is 12.7. The
    // expression is worked out first and its sign dropped afterwards, so -1/2 gives 0.5.
    EXPECT_EQ(ReadTypedSize("0.5", true), 12.7);
    EXPECT_EQ(ReadTypedSize("-1/2", false), 0.5);
}

}  // namespace
}  // namespace tarnivex
