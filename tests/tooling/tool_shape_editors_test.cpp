// The editors of the rectangle to cruciform tools: what each one shows, tests, stores and where
// in its shape file the tool lands.
#include "tooling/tool_editor.h"

#include <initializer_list>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "common/text_format.h"
#include "chosen_tools.h"
#include "fixtures/temp_dir.h"
#include "platform/files.h"

namespace tarnivex {
namespace {

// Station list: entry 0 "D Station" class 45, 1 "A Station" class 10, 2 "B Station" class 25.
void SetStations(StationState& st) {
    // The type numbers leave out 3 and differ from the list positions set below, so code that
    // mixes up a type number with a position in the list picks the wrong station here. "D Station"
    // is type 4 but entry 0.
    struct Type {
        std::int16_t number;
        const char* name;
        std::int16_t typeClass;
    } types[] = {{1, "A Station", 10}, {2, "B Station", 25}, {4, "D Station", 45}};
    // StationTypes is indexed by the type's own number, so type 4 goes in element 4 and element 3
    // keeps its default.
    for (const Type& t : types) {
        StationType& s = st.StationTypes[static_cast<std::size_t>(t.number)];
        s.Number = t.number;
        s.Name = FixedName(t.name);
        s.TypeClass = t.typeClass;
        s.StationCount = 1;
    }
    // These are type numbers in the order the list shows them. The order is not sorted, which
    // gives "A Station" (type 1) entry 1 and "B Station" (type 2) entry 2.
    const std::int16_t order[] = {4, 1, 2};
    // Element 0 holds the count and the type numbers follow from element 1, hence the i + 1 in the
    // loop.
    st.PunchTypeList[0] = 3;
    for (std::size_t i = 0; i < 3; ++i) st.PunchTypeList[i + 1] = order[i];
}

// Tool shape numbers of the editors.
enum : int { kRect = 4, kRadRect, kObround, kSingleD, kDoubleD, kCannonD, kHexagon, kKeyway, kLouvre, kCruciform };

// Builds a record as a shape file holds it. Its one station is type 1 with class 10, the pair
// SetStations gives "A Station", so an Edit load of it must select entry 1. The settings index
// plays no part in the sizes, and the tests use it as a tag to recognise a record after the file
// has been reordered.
ToolRecord Stored(char letter, std::array<float, 4> dims, std::int32_t settings = 1) {
    ToolRecord t;
    t.ShapeCode = std::string(1, letter);
    t.ShapeName = FixedName(ShapeNameOf(letter));
    t.Dims = dims;
    t.Stations[0] = {1, 10};
    t.Angles[0] = 0;
    t.SettingsIndex = settings;
    return t;
}

// A default tool points at a record by shape letter and record number, counted from 1.
// DefaultOn("D", 3) means the third record of the rectangle file, and it must be renumbered when
// that record moves.
DefaultToolRecord DefaultOn(const char* letter, int number) {
    DefaultToolRecord d;
    d.ToolNumber = static_cast<std::int16_t>(number);
    d.ShapeCode = letter;
    d.ShapeName = FixedName(ShapeNameOf(letter[0]));
    return d;
}

// Gives each test its own folder, suite and station list. Ok checks typed input without writing a
// tool file; Save runs the same check and then stores the tool. ShapeFile and Defaults set up the
// files beforehand, and File, Sizes and DefaultNumbers read them back from disk.
class ShapeEditors : public ::testing::Test {
protected:
    void SetUp() override {
        // ToolBase is a path prefix, not a folder. A shape's letter or "dft" is appended to it, so
        // the rectangles are in "Shop.D" and the default tools in "Shop.dft".
        suite.Material.ToolBase = dir / "Shop.";
        suite.ProgramDirectory = dir.Path();
        SetStations(suite.Stations);
        // Must come after SetStations, because the entries are built from the station list. Ok
        // sizes its selection from them.
        entries = ToolEditorStations(suite.Stations);
    }
    // Dereferences the lookup without a test, so the number must be one of the enum's shapes. The
    // form test below checks the pointer for each of them.
    static const ToolEditorShape& Shape(int number) { return *ToolEditorShapeFor(number); }
    // Fills in the form as a user would and returns the verdict: either a tool or the refusal
    // text. The numbers in selected are positions in entries, not station type numbers, so the
    // default of 1 is "A Station". Texts are read in inches or millimetres according to
    // suite.InchDisplay, which a test must set beforehand.
    ToolEditorVerdict Ok(int shape, std::vector<std::string> dims, bool keyRound = false,
                         std::vector<int> selected = {1}, std::int32_t settings = 1) {
        ToolEditorInput in;
        in.DimTexts = std::move(dims);
        in.KeyRound = keyRound;
        // Starts with no station chosen and one flag for each entry. An empty selected list
        // therefore tests OK without a station.
        in.Selected.assign(entries.size(), false);
        for (int p : selected) in.Selected[static_cast<std::size_t>(p)] = true;
        in.AngleTexts = {"0"};
        in.SettingsIndex = settings;
        return BuildEditedTool(Shape(shape), in, entries, suite.Stations, suite.InchDisplay, state.StnLidx);
    }
    // Adds (edit 0) or edits a tool through the whole OK; the settings index marks the new one.
    Result<int> Save(int shape, std::vector<std::string> dims, int edit = 0, std::int32_t mark = 9) {
        // The mark goes in as the settings index. The default of 9 is higher than any index
        // ShapeFile hands out in these tests, so the saved tool stands out as "#9".
        const ToolEditorVerdict v = Ok(shape, std::move(dims), false, {1}, mark);
        // A refused input comes back as a failure carrying the refusal text, and nothing is saved.
        // Tests print that text when a save they expect to work does not.
        if (!v.Tool) return Status::Failure("", v.Refusal);
        // An edit needs the record picked from the file as it stands now, so it is looked up just
        // before the save. An add passes a null pointer instead, which is how SaveEditedTool tells
        // the two apart.
        const ChosenTool edited = edit > 0 ? test::ListedOne(suite.Material.ToolBase + Shape(shape).Letter, edit) : ChosenTool{};
        return SaveEditedTool(Shape(shape), suite, *v.Tool, edit > 0 ? &edited : nullptr);
    }
    // Overwrites the shape's file with one record per size, in the order given. The caller must
    // list the sizes in the order the shape's rule demands, since nothing is sorted here. The
    // settings indexes run from 1, so a record's tag is its original record number. An empty list
    // leaves a file without records.
    void ShapeFile(char letter, const std::vector<std::pair<float, float>>& sizes) {
        std::vector<ToolRecord> records;
        for (std::size_t i = 0; i < sizes.size(); ++i)
            records.push_back(Stored(letter, {sizes[i].first, sizes[i].second, 0, 0}, static_cast<std::int32_t>(i + 1)));
        ASSERT_TRUE(WriteToolFile(suite.Material.ToolBase + letter, records));
    }
    std::vector<ToolRecord> File(char letter) const { return ReadToolFile(suite.Material.ToolBase + letter).value(); }
    // Each record as length x width, and the settings index that tells the tools apart.
    std::vector<std::string> Sizes(char letter) const {
        std::vector<std::string> s;
        // A record of 10 by 11.547 with settings index 1 becomes "10x11.547#1". Comparing these
        // texts checks sizes, order and identity in one go, and two tools of equal size can still
        // be told apart.
        for (const ToolRecord& t : File(letter))
            s.push_back(FormatDecimal(t.Dims[0], -1) + "x" + FormatDecimal(t.Dims[1], -1) + "#" +
                        std::to_string(t.SettingsIndex));
        return s;
    }
    // Puts the same four records in the file and in the suite's memory. Both must start out equal,
    // because the renumbering test compares them again after a save.
    void Defaults(const std::array<DefaultToolRecord, 4>& d) {
        // Record numbers in the file start at 1 while the array starts at 0, hence r - 1.
        for (int r = 1; r <= 4; ++r)
            ASSERT_TRUE(WriteDefaultToolRecord(suite.Material.ToolBase + "dft", r, d[static_cast<std::size_t>(r - 1)]));
        suite.Material.DefaultTools = d;
    }
    // Reads the file rather than suite.Material.DefaultTools, so it shows what was really written.
    // A default that was never set appears as 0.
    std::vector<int> DefaultNumbers() const {
        std::vector<int> n;
        const auto tools = ReadDefaultTools(suite.Material.ToolBase + "dft");
        for (const auto& d : tools.value()) n.push_back(d.ToolNumber);
        return n;
    }

    test::TempDir dir;
    Suite suite;
    // Carries EditRecord, where 0 means add and a higher number is the record to edit, and
    // StnLidx, the remembered stations. It lasts for the whole test, so a loop that depends on
    // either one sets it again for each case.
    ToolLibraryState state;
    std::vector<StationListEntry> entries;
};

TEST_F(ShapeEditors, EachShapeHasItsFormCaptionsPromptsAnglesAndRules) {
    using Rule = ToolInsertionRule;
    // One row for each shape number of the enum. The row's fields count the stored sizes from 1:
    // the rad-rect's {1, 2, 4} means its third box shows Dims[3]. The cruciform's {1, 3, 4} leaves
    // out the second size, which has no box because OK fills it with the length.
    struct Case {
        int number;
        const char* form;
        char letter;
        const char* shapeName;
        const char* designed;
        std::vector<std::string> prompts;
        std::vector<int> fields;
        std::vector<std::string> angles;
        Rule rule;
        // Set for the rectangle alone. The renumbering test further down checks both sides of this
        // flag: default tools that follow the records, and a default file that stays as it was.
        bool fixUp;
        bool keyRound;
    } cases[] = {
        {kRect, "ToolD", 'D', "Rectangle         ", "Rectangle", {"Tool Length :", "Tool Width :"}, {1, 2},
         {"0", "90"}, Rule::LengthThenWidth, true, false},
        {kRadRect, "ToolE", 'E', "Rad-Rect          ", "Radiused Rectangle",
         {"Tool Length :", "Tool Width :", "Corner Radius :"}, {1, 2, 4}, {"0", "90"}, Rule::LengthThenWidth, false,
         false},
        {kObround, "ToolF", 'F', "Obround           ", "Obround", {"Tool Length :", "Tool Width :"}, {1, 2},
         {"0", "90"}, Rule::LengthThenWidth, false, false},
        {kSingleD, "ToolG", 'G', "Single-D          ", "Single-D", {"Tool Diameter :", "Tool Height :"}, {1, 2},
         {"0", "90", "180", "270"}, Rule::FirstDimension, false, false},
        {kDoubleD, "ToolH", 'H', "Double-D          ", "Double-D", {"Tool Diameter :", "Tool Height :"}, {1, 2},
         {"0", "90"}, Rule::FirstDimension, false, false},
        {kCannonD, "ToolI", 'I', "Cannon-D          ", "Cannon-D", {"Tool Length :", "Tool Width :"}, {1, 2},
         {"0", "90", "180", "270"}, Rule::FirstDimension, false, false},
        {kHexagon, "ToolJ", 'J', "Hexagon           ", "Hexagon", {"Width (A / F) :"}, {1}, {"0", "90"},
         Rule::FirstDimension, false, false},
        {kKeyway, "ToolK", 'K', "Keyway            ", "Keyway", {"Tool Diameter :", "Tool Height :", "Key Width :"},
         {1, 2, 3}, {"0", "90", "180", "270"}, Rule::FirstDimension, false, true},
        {kLouvre, "ToolL", 'L', "Louvre            ", "Louvre", {"Tool Length :", "Tool Width :"}, {1, 2},
         {"0", "90", "180", "270"}, Rule::FirstDimension, false, false},
        {kCruciform, "ToolM", 'M', "Cruciform         ", "Cruciform", {"Tool Length :", "Tool Web :", "Tool Radius :"},
         {1, 3, 4}, {"0"}, Rule::FirstDimension, false, false},
    };
    for (const Case& c : cases) {
        const ToolEditorShape* s = ToolEditorShapeFor(c.number);
        // Stops the test here on an unknown number, since the lines below dereference the pointer.
        ASSERT_NE(s, nullptr) << c.number;
        EXPECT_EQ(s->FormName, c.form);
        EXPECT_EQ(s->Letter, c.letter) << c.form;
        // The name in the table is padded with blanks, as a tool record stores it, so the shape's
        // own name goes through FixedName before the comparison.
        EXPECT_EQ(FixedName(s->ShapeName), c.shapeName) << c.form;
        EXPECT_EQ(s->DesignedCaption, c.designed) << c.form;
        EXPECT_EQ(s->AddCaption, std::string("Add ") + c.designed) << c.form;
        EXPECT_EQ(s->EditCaption, std::string("Edit ") + c.designed) << c.form;
        EXPECT_EQ(s->DimFrameCaption, "Tool Dimensions") << c.form;
        std::vector<std::string> prompts;
        std::vector<int> fields;
        for (const auto& b : s->Boxes) {
            prompts.push_back(b.Prompt);
            fields.push_back(b.ShownField);
        }
        EXPECT_EQ(prompts, c.prompts) << c.form;
        EXPECT_EQ(fields, c.fields) << c.form;
        // The hexagon is the one shape with a single box, so it is the one row where this must be
        // false.
        EXPECT_EQ(s->IndexedBoxes, c.prompts.size() > 1) << c.form;
        EXPECT_TRUE(s->HasAngles) << c.form;
        EXPECT_EQ(s->DefaultAngles, c.angles) << c.form;
        EXPECT_EQ(s->DimensionMessage, "Invalid Tool Dimension(s) !") << c.form;
        EXPECT_EQ(s->Insertion, c.rule) << c.form;
        EXPECT_EQ(s->DefaultToolsFixUp, c.fixUp) << c.form;
        EXPECT_EQ(s->KeyRound, c.keyRound) << c.form;
        EXPECT_FALSE(s->SpecialTool) << c.form;
    }
}

// The dimension tests at their boundaries, and what an accepted tool stores.
TEST_F(ShapeEditors, OkTestsTheSizesAndStoresThem) {
    // All size refusals share this text. A row therefore shows that a size was refused, not which
    // rule refused it, and pairs of rows on either side of a limit pin the rule down.
    const char* refused = "Invalid Tool Dimension(s) !";
    // The rows fix these limits. Rectangle, rad-rect and obround need a width below the length,
    // and single-D and double-D a height below the diameter. The rad-rect's radius must be below
    // half the width: at width 20, 10 fails and 9.999 passes. A cannon-D may be up to 1.5 times as
    // wide as it is long: at width 30, length 20 passes and 19.999 fails. A louvre may be as wide
    // as it is long, judging by its equal limit at 40 x 20.001 and shape rules, but no row tests
    // equality.
    struct Case {
        const char* what;
        int shape;
        // Texts are inches when set, but the tool is stored in millimetres rounded to 3 decimals,
        // and the tests run on the rounded values. 0.7874 and 0.78739 inches are 19.99996 and
        // 19.99971 mm. Both become 20, so the height no longer lies below the diameter. In the
        // same way 0.0004 mm becomes 0 and is refused.
        bool inch;
        // One text per box in the order of the form, not of the stored sizes. The sign of a typed
        // size is dropped. The first size must lie above 0.1 and below 1000 mm: 0.101 and 999.999
        // pass, 0.1 and 1000 fail. That limit does not hold for the computed second size, as the
        // hexagon's 1154.699 shows.
        std::vector<std::string> dims;
        // Makes the keyway store its key width as a negative number. The straight length is height
        // - r - sqrt(r² - (key / 2)²), with r half the diameter, and a rounded key takes off
        // another key / 2. For 10, 9.57, 4 that is 9.57 - 5 - 4.5826 = -0.0126, which rounds to
        // -0.01 and is refused. Height 9.58 gives -0.0026, which rounds to 0 and passes. With a
        // rounded key the limit moves up by 2, to 11.58.
        bool keyRound;
        const char* refusal;  // nullptr: accepted
        // The hexagon's second size is the width across flats divided by cos 30°: 10 / 0.8660 =
        // 11.547. The cruciform stores its length twice and must hold web plus two radii: 6 + 2 x
        // 7 = 20 just fits a length of 20, while a radius of 7.001 needs 20.002 and is refused.
        std::array<float, 4> expect;
    } cases[] = {
        // Rectangle, rad-rect, obround.
        {"rectangle 30 x 30", kRect, false, {"30", "30"}, false, refused, {}},
        {"rectangle 30 x 29.999", kRect, false, {"30", "29.999"}, false, nullptr, {30, 29.999f, 0, 0}},
        {"obround 30 x 30", kObround, false, {"30", "30"}, false, refused, {}},
        {"obround 30 x 29.999", kObround, false, {"30", "29.999"}, false, nullptr, {30, 29.999f, 0, 0}},
        {"rectangle wider than long", kRect, false, {"20", "30"}, false, refused, {}},
        {"rectangle width 0", kRect, false, {"30", "0"}, false, refused, {}},
        {"rectangle length empty", kRect, false, {"", "10"}, false, refused, {}},
        {"rectangle -30 is 30", kRect, false, {"-30", "10"}, false, nullptr, {30, 10, 0, 0}},
        {"rectangle width rounds to 0", kRect, false, {"30", "0.0004"}, false, refused, {}},
        {"rectangle 2 x 1 inches", kRect, true, {"2", "1"}, false, nullptr, {50.8f, 25.4f, 0, 0}},
        {"rad-rect 40 x 20 r 10", kRadRect, false, {"40", "20", "10"}, false, refused, {}},
        {"rad-rect 40 x 20 r 9.999", kRadRect, false, {"40", "20", "9.999"}, false, nullptr, {40, 20, 0, 9.999f}},
        {"rad-rect radius 0", kRadRect, false, {"40", "20", "0"}, false, refused, {}},
        {"rad-rect 20 x 20", kRadRect, false, {"20", "20", "2"}, false, refused, {}},
        {"rad-rect radius 0.25 inch", kRadRect, true, {"2", "1", "0.25"}, false, nullptr, {50.8f, 25.4f, 0, 6.35f}},
        // D shapes.
        {"single-D 20 x 20", kSingleD, false, {"20", "20"}, false, refused, {}},
        {"single-D 20 x 19.999", kSingleD, false, {"20", "19.999"}, false, nullptr, {20, 19.999f, 0, 0}},
        {"double-D 20 x 25", kDoubleD, false, {"20", "25"}, false, refused, {}},
        {"double-D 20 x 19.999", kDoubleD, false, {"20", "19.999"}, false, nullptr, {20, 19.999f, 0, 0}},
        {"cannon-D width 30, length 20", kCannonD, false, {"20", "30"}, false, nullptr, {20, 30, 0, 0}},
        {"cannon-D width 30, length 19.999", kCannonD, false, {"19.999", "30"}, false, refused, {}},
        {"cannon-D width 30, length 50", kCannonD, false, {"50", "30"}, false, nullptr, {50, 30, 0, 0}},
        {"cannon-D width 0", kCannonD, false, {"20", "0"}, false, refused, {}},
        {"single-D -20 is 20", kSingleD, false, {"-20", "10"}, false, nullptr, {20, 10, 0, 0}},
        {"single-D height rounds to 0", kSingleD, false, {"20", "0.0004"}, false, refused, {}},
        {"single-D 1 x 0.5 inches", kSingleD, true, {"1", "0.5"}, false, nullptr, {25.4f, 12.7f, 0, 0}},
        {"0.7874 and 0.78739 inches are both 20 mm", kSingleD, true, {"0.7874", "0.78739"}, false, refused, {}},
        // Hexagon: the width across corners is computed.
        {"hexagon 10", kHexagon, false, {"10"}, false, nullptr, {10, 11.547f, 0, 0}},
        {"hexagon 20", kHexagon, false, {"20"}, false, nullptr, {20, 23.094f, 0, 0}},
        {"hexagon 1 inch", kHexagon, true, {"1"}, false, nullptr, {25.4f, 29.329f, 0, 0}},
        {"hexagon -10", kHexagon, false, {"-10"}, false, nullptr, {10, 11.547f, 0, 0}},
        {"hexagon 0", kHexagon, false, {"0"}, false, refused, {}},
        {"hexagon empty", kHexagon, false, {""}, false, refused, {}},
        {"hexagon without a number", kHexagon, false, {"()"}, false, refused, {}},
        // Keyway: the straight sides of the key, rounded to 2 decimals, may not be negative.
        {"keyway 10, 12, 4", kKeyway, false, {"10", "12", "4"}, false, nullptr, {10, 12, 4, 0}},
        {"keyway 10, 12, 4 rounded", kKeyway, false, {"10", "12", "4"}, true, nullptr, {10, 12, -4, 0}},
        {"keyway straight length -0.01", kKeyway, false, {"10", "9.57", "4"}, false, refused, {}},
        {"keyway straight length -0.0026 is 0", kKeyway, false, {"10", "9.58", "4"}, false, nullptr, {10, 9.58f, 4, 0}},
        {"rounded: half the key less", kKeyway, false, {"10", "11.57", "4"}, true, refused, {}},
        {"rounded: 11.58 is enough", kKeyway, false, {"10", "11.58", "4"}, true, nullptr, {10, 11.58f, -4, 0}},
        {"key as wide as the tool, height the radius", kKeyway, false, {"10", "5", "10"}, false, nullptr,
         {10, 5, 10, 0}},
        {"key as wide as the tool, height below", kKeyway, false, {"10", "4.99", "10"}, false, refused, {}},
        {"key as wide as the tool, rounded", kKeyway, false, {"10", "10", "10"}, true, nullptr, {10, 10, -10, 0}},
        {"key as wide as the tool, rounded, lower", kKeyway, false, {"10", "9.99", "10"}, true, refused, {}},
        {"key wider than the tool", kKeyway, false, {"10", "20", "10.001"}, false, refused, {}},
        {"key wider than the tool, rounded", kKeyway, false, {"10", "500", "12"}, true, refused, {}},
        {"keyway diameter 0", kKeyway, false, {"0", "12", "4"}, false, refused, {}},
        {"keyway height 0", kKeyway, false, {"10", "0", "4"}, false, refused, {}},
        {"keyway key width 0", kKeyway, false, {"10", "12", ""}, false, refused, {}},
        {"keyway in inches", kKeyway, true, {"0.5", "1", "0.25"}, true, nullptr, {12.7f, 25.4f, -6.35f, 0}},
        // Louvre.
        {"louvre 40 x 20", kLouvre, false, {"40", "20"}, false, nullptr, {40, 20, 0, 0}},
        {"louvre 40 x 20.001", kLouvre, false, {"40", "20.001"}, false, refused, {}},
        {"louvre width 0", kLouvre, false, {"40", "0"}, false, refused, {}},
        // Cruciform: the length twice, then web and radius.
        {"cruciform 20, 6, 7 fits exactly", kCruciform, false, {"20", "6", "7"}, false, nullptr, {20, 20, 6, 7}},
        {"cruciform radius 7.001", kCruciform, false, {"20", "6", "7.001"}, false, refused, {}},
        {"cruciform web 20 of 20", kCruciform, false, {"20", "20", "1"}, false, refused, {}},
        {"cruciform 30, 10, 10", kCruciform, false, {"30", "10", "10"}, false, nullptr, {30, 30, 10, 10}},
        {"cruciform length empty", kCruciform, false, {"", "6", "7"}, false, refused, {}},
        {"cruciform web 0", kCruciform, false, {"20", "0", "7"}, false, refused, {}},
        {"cruciform radius empty", kCruciform, false, {"20", "6", ""}, false, refused, {}},
        {"cruciform -6 is 6", kCruciform, false, {"20", "-6", "7"}, false, nullptr, {20, 20, 6, 7}},
        {"cruciform in inches", kCruciform, true, {"1", "0.25", "0.25"}, false, nullptr, {25.4f, 25.4f, 6.35f, 6.35f}},
        // The first size must be one that a shape file keeps.
        {"rectangle 1000 long", kRect, false, {"1000", "10"}, false, refused, {}},
        {"hexagon 0.1", kHexagon, false, {"0.1"}, false, refused, {}},
        {"hexagon 999.999", kHexagon, false, {"999.999"}, false, nullptr, {999.999f, 1154.699f, 0, 0}},
        {"keyway 1000 across", kKeyway, false, {"1000", "1200", "4"}, false, refused, {}},
        {"cruciform 0.1 long", kCruciform, false, {"0.1", "0.02", "0.04"}, false, refused, {}},
        {"louvre 0.101 long", kLouvre, false, {"0.101", "0.05"}, false, nullptr, {0.101f, 0.05f, 0, 0}},
    };
    for (const Case& c : cases) {
        // Set on every pass, because the suite is shared by all rows and an inch row would
        // otherwise change how the next one is read.
        suite.InchDisplay = c.inch;
        const ToolEditorVerdict v = Ok(c.shape, c.dims, c.keyRound);
        if (c.refusal) {
            EXPECT_FALSE(v.Tool) << c.what;
            EXPECT_EQ(v.Refusal, c.refusal) << c.what;
            // A refused row has no tool, so the checks below must not be reached.
            continue;
        }
        ASSERT_TRUE(v.Tool) << c.what << ": " << v.Refusal;
        // The floats are compared exactly. A stored size must be the very float of the rounded
        // number, such as 29.999f, and not a value close to it.
        EXPECT_EQ(v.Tool->Dims, c.expect) << c.what;
        EXPECT_EQ(v.Tool->ShapeCode, std::string(1, Shape(c.shape).Letter)) << c.what;
        EXPECT_EQ(v.Tool->ShapeName, FixedName(Shape(c.shape).ShapeName)) << c.what;
    }
}

TEST_F(ShapeEditors, TheRoundedBoxCountsOnlyOnTheKeywayAndTheSizesComeBeforeTheStations) {
    // Another shape's OK ignores a checked box it does not have.
    const ToolEditorVerdict louvre = Ok(kLouvre, {"40", "20"}, true);
    ASSERT_TRUE(louvre.Tool);
    EXPECT_EQ(louvre.Tool->Dims, (std::array<float, 4>{40, 20, 0, 0}));
    // Refused sizes and no station: only the sizes are named, and the remembered stations stay.
    for (int shape : {kRect, kCannonD, kKeyway, kCruciform}) {
        // Filled again for each shape, so that a change made by one shape's OK cannot hide behind
        // the previous pass.
        state.StnLidx.fill(true);
        // Three texts serve all four shapes, although the rectangle and the cannon-D have two
        // boxes. The empty list at the end selects no station.
        const ToolEditorVerdict v = Ok(shape, {"0", "0", "0"}, false, {});
        EXPECT_EQ(v.Refusal, "Invalid Tool Dimension(s) !") << shape;
        EXPECT_TRUE(state.StnLidx[0]) << shape;
    }
    // The counterpart to the loop: with a valid size the missing station is what gets named, so
    // the loop's refusals do come from the order of the checks.
    const ToolEditorVerdict none = Ok(kHexagon, {"10"}, false, {});
    EXPECT_EQ(none.Refusal, "Station Type Must Be Selected !");
}

// An Edit load shows each box's field; the keyway's third box without its sign, which sets the
// check box instead.
TEST_F(ShapeEditors, AnEditLoadShowsTheStoredSizes) {
    struct Case {
        const char* what;
        int shape;
        // Some rows carry a value in a size that has no box, to prove it is not shown: 7 in the
        // rad-rect's third size, 30 in the cruciform's second and 29.329 in the hexagon's.
        std::array<float, 4> dims;
        bool inch;
        // In inches the texts have up to 4 decimals: the keyway's 12 mm is 0.47244 inches and
        // shows as "0.4724", and 4 mm is 0.15748 and shows as "0.1575".
        std::vector<std::string> shown;
        bool keyRound;
    } cases[] = {
        {"rectangle", kRect, {30, 29.999f, 0, 0}, false, {"30", "29.999"}, false},
        {"rectangle in inches", kRect, {50.8f, 25.4f, 0, 0}, true, {"2", "1"}, false},
        {"rad-rect radius from Dims(4)", kRadRect, {50.8f, 25.4f, 7, 6.35f}, true, {"2", "1", "0.25"}, false},
        {"obround", kObround, {40, 12.5f, 0, 0}, false, {"40", "12.5"}, false},
        {"single-D in inches", kSingleD, {25.4f, 12.7f, 0, 0}, true, {"1", "0.5"}, false},
        {"double-D", kDoubleD, {20, 19.999f, 0, 0}, false, {"20", "19.999"}, false},
        {"cannon-D", kCannonD, {20, 30, 0, 0}, false, {"20", "30"}, false},
        {"hexagon shows the width across flats only", kHexagon, {25.4f, 29.329f, 0, 0}, true, {"1"}, false},
        {"keyway rounded", kKeyway, {10, 12, -4, 0}, false, {"10", "12", "4"}, true},
        {"keyway rounded in inches", kKeyway, {10, 12, -4, 0}, true, {"0.3937", "0.4724", "0.1575"}, true},
        {"keyway square-ended", kKeyway, {10, 12, 4, 0}, false, {"10", "12", "4"}, false},
        {"louvre", kLouvre, {40, 20, 0, 0}, false, {"40", "20"}, false},
        {"cruciform: length, web, radius", kCruciform, {25.4f, 30, 6.35f, 6.35f}, true, {"1", "0.25", "0.25"}, false},
    };
    for (const Case& c : cases) {
        const char letter = Shape(c.shape).Letter;
        // The tool under test is the second record. The first has other sizes and settings index
        // 1, so a load that took the wrong record would show 5 and 4 and fail.
        ASSERT_TRUE(WriteToolFile(suite.Material.ToolBase + letter,
                                  {Stored(letter, {5, 4, 0, 0}), Stored(letter, c.dims, 6)}));
        suite.InchDisplay = c.inch;
        // Record numbers start at 1, so this is the second of the two records just written.
        state.EditRecord = 2;
        const auto load = LoadToolEditor(Shape(c.shape), suite, state);
        ASSERT_TRUE(load) << c.what;
        EXPECT_EQ(load->Caption, Shape(c.shape).EditCaption) << c.what;
        EXPECT_EQ(load->DimTexts, c.shown) << c.what;
        EXPECT_EQ(load->KeyRound, c.keyRound) << c.what;
        EXPECT_EQ(load->SettingsIndex, 6) << c.what;
        // The stored station is type 1, which stands at entry 1 of the list. A load that used the
        // type's place among the sorted numbers would select entry 0.
        EXPECT_EQ(load->Selected, (std::vector<bool>{false, true, false})) << c.what;
        EXPECT_EQ(load->AngleTexts[0], "0") << c.what;
    }
    // Adding: empty boxes and the box unchecked.
    state.EditRecord = 0;
    // Walks the enum by value, which works because its numbers run without a gap from kRect to
    // kCruciform.
    for (int shape = kRect; shape <= kCruciform; ++shape) {
        const auto load = LoadToolEditor(Shape(shape), suite, state);
        ASSERT_TRUE(load);
        EXPECT_EQ(load->Caption, Shape(shape).AddCaption);
        // The expected value is one empty text for each box of the shape.
        EXPECT_EQ(load->DimTexts, std::vector<std::string>(Shape(shape).Boxes.size())) << shape;
        EXPECT_FALSE(load->KeyRound) << shape;
    }
}

// What an Edit load shows, confirmed unchanged, stores the tool again; the cruciform's hidden
// second size becomes its length.
TEST_F(ShapeEditors, AnEditConfirmedUnchangedStoresTheToolAgain) {
    // The two size lists differ in the last row alone: the cruciform's stored 17 has no box to
    // show it, so OK writes the length 20 in its place.
    struct Case {
        int shape;
        std::array<float, 4> stored;
        std::array<float, 4> saved;
    } cases[] = {
        {kRect, {30, 29.999f, 0, 0}, {30, 29.999f, 0, 0}},
        {kRadRect, {40, 20, 0, 9.999f}, {40, 20, 0, 9.999f}},
        {kCannonD, {20, 30, 0, 0}, {20, 30, 0, 0}},
        {kHexagon, {10, 11.547f, 0, 0}, {10, 11.547f, 0, 0}},
        {kKeyway, {10, 12, -4, 0}, {10, 12, -4, 0}},
        {kKeyway, {10, 12, 4, 0}, {10, 12, 4, 0}},
        {kCruciform, {20, 17, 6, 7}, {20, 20, 6, 7}},
    };
    for (const Case& c : cases) {
        const char letter = Shape(c.shape).Letter;
        ASSERT_TRUE(WriteToolFile(suite.Material.ToolBase + letter, {Stored(letter, c.stored, 3)}));
        state.EditRecord = 1;
        const auto load = LoadToolEditor(Shape(c.shape), suite, state);
        ASSERT_TRUE(load);
        // Copies what the load showed into the input field by field, as if OK were pressed without
        // typing. The keyway's -4 travels as the text "4" plus a checked box, and BuildEditedTool
        // has to join them into -4 again.
        ToolEditorInput in;
        in.DimTexts = load->DimTexts;
        in.KeyRound = load->KeyRound;
        in.Selected = load->Selected;
        in.AngleTexts = load->AngleTexts;
        in.SettingsIndex = load->SettingsIndex;
        const ToolEditorVerdict v =
            BuildEditedTool(Shape(c.shape), in, entries, suite.Stations, suite.InchDisplay, state.StnLidx);
        ASSERT_TRUE(v.Tool) << c.shape << ": " << v.Refusal;
        // Taken after the file is written and before the save, since it names a record of that
        // file.
        const ChosenTool edited = test::ListedOne(suite.Material.ToolBase + Shape(c.shape).Letter, 1);
        ASSERT_TRUE(SaveEditedTool(Shape(c.shape), suite, *v.Tool, &edited));
        const auto file = File(letter);
        // An edit replaces its record. Two records here would mean that the tool had been added
        // beside the old one.
        ASSERT_EQ(file.size(), 1u);
        EXPECT_EQ(file[0].Dims, c.saved) << c.shape;
        EXPECT_EQ(file[0].SettingsIndex, 3) << c.shape;
    }
}

// Where a new tool lands: rectangles, rad-rects and obrounds before their equals in length and
// width, the other shapes after their equals in the first size alone.
TEST_F(ShapeEditors, TheOrderInTheFile) {
    // Already in order by length and then width, as the rule for rectangles and obrounds requires.
    // The tags after loading are #1 to #4.
    const std::vector<std::pair<float, float>> rectangles{{20, 10}, {30, 10}, {30, 20}, {40, 5}};
    struct Case {
        const char* what;
        int shape;
        std::vector<std::pair<float, float>> file;
        std::vector<std::string> typed;
        // The record number that the save returns, counted from 1 in the file as it is after the
        // insertion.
        int position;
        // The new tool carries #9. A 20 x 12 single-D lands behind 20x15#2 although 12 is less
        // than 15, because its rule looks at the diameter alone. Under the rectangle's rule it
        // would have come before it.
        std::vector<std::string> after;
    } cases[] = {
        {"30 x 10 goes ahead of its equal", kRect, rectangles, {"30", "10"}, 2,
         {"20x10#1", "30x10#9", "30x10#2", "30x20#3", "40x5#4"}},
        {"30 x 15 goes ahead of 30 x 20", kRect, rectangles, {"30", "15"}, 3,
         {"20x10#1", "30x10#2", "30x15#9", "30x20#3", "40x5#4"}},
        {"50 x 5 goes last", kRect, rectangles, {"50", "5"}, 5,
         {"20x10#1", "30x10#2", "30x20#3", "40x5#4", "50x5#9"}},
        {"30 x 25 after the narrower ones", kObround, rectangles, {"30", "25"}, 4,
         {"20x10#1", "30x10#2", "30x20#3", "30x25#9", "40x5#4"}},
        {"obround ahead of its equal", kObround, rectangles, {"20", "10"}, 1,
         {"20x10#9", "20x10#1", "30x10#2", "30x20#3", "40x5#4"}},
        {"the smallest first", kRadRect, {{20, 10}, {30, 10}}, {"10", "5", "1"}, 1, {"10x5#9", "20x10#1", "30x10#2"}},
        {"single-D after its equal diameter", kSingleD, {{10, 8}, {20, 15}, {30, 5}}, {"20", "12"}, 3,
         {"10x8#1", "20x15#2", "20x12#9", "30x5#3"}},
        {"double-D ordered by diameter alone", kDoubleD, {{10, 8}, {20, 15}}, {"20", "19"}, 3,
         {"10x8#1", "20x15#2", "20x19#9"}},
        {"cannon-D ordered by length", kCannonD, {{20, 30}, {40, 10}}, {"20", "5"}, 2, {"20x30#1", "20x5#9", "40x10#2"}},
        {"hexagon after its equal", kHexagon, {{10, 11.547f}, {20, 23.094f}}, {"10"}, 2,
         {"10x11.547#1", "10x11.547#9", "20x23.094#2"}},
        {"keyway by diameter", kKeyway, {{10, 12}, {12, 14}}, {"10", "11", "4"}, 2, {"10x12#1", "10x11#9", "12x14#2"}},
        {"louvre by length", kLouvre, {{40, 20}, {50, 10}}, {"45", "5"}, 2, {"40x20#1", "45x5#9", "50x10#2"}},
        {"cruciform after its equal", kCruciform, {{20, 20}, {30, 30}}, {"20", "2", "3"}, 2,
         {"20x20#1", "20x20#9", "30x30#2"}},
    };
    for (const Case& c : cases) {
        const char letter = Shape(c.shape).Letter;
        // Rewritten for each row, since several rows use the same shape and each expects the file
        // without the tool an earlier row added.
        ShapeFile(letter, c.file);
        const auto r = Save(c.shape, c.typed);
        ASSERT_TRUE(r) << c.what << ": " << r.Failure().Text();
        EXPECT_EQ(*r, c.position) << c.what;
        EXPECT_EQ(Sizes(letter), c.after) << c.what;
    }
}

TEST_F(ShapeEditors, SavedOneAfterAnotherTheLaterOneStandsWhereTheRuleSays) {
    // Two rad-rects of 40 x 20: whichever is added later stands first.
    ShapeFile('E', {});
    ASSERT_TRUE(Save(kRadRect, {"40", "20", "5"}, 0, 1));
    ASSERT_TRUE(Save(kRadRect, {"40", "20", "8"}, 0, 2));
    auto file = File('E');
    ASSERT_EQ(file.size(), 2u);
    // The radius takes no part in the order: sorted by it, 5 would come before 8. The later tool
    // stands first because length and width are equal.
    EXPECT_EQ(file[0].Dims[3], 8);
    EXPECT_EQ(file[1].Dims[3], 5);

    // Single-Ds saved as 20 x 15, 10 x 8, 20 x 12.
    ShapeFile('G', {});
    // These tools share the mark 9, so the check below tells them apart by size. The 10 x 8 moves
    // ahead of the 20 x 15 already there, and the 20 x 12 goes behind it.
    for (auto [d, h] : std::initializer_list<std::pair<const char*, const char*>>{{"20", "15"}, {"10", "8"}, {"20", "12"}})
        ASSERT_TRUE(Save(kSingleD, {d, h}));
    std::vector<std::pair<float, float>> sizes;
    for (const ToolRecord& t : File('G')) sizes.emplace_back(t.Dims[0], t.Dims[1]);
    EXPECT_EQ(sizes, (std::vector<std::pair<float, float>>{{10, 8}, {20, 15}, {20, 12}}));

    // Two cruciforms of equal length stand in the order they were saved.
    ShapeFile('M', {});
    ASSERT_TRUE(Save(kCruciform, {"20", "6", "7"}, 0, 1));
    ASSERT_TRUE(Save(kCruciform, {"20", "4", "2"}, 0, 2));
    file = File('M');
    ASSERT_EQ(file.size(), 2u);
    // The marks give the order of saving. This is the reverse of the rad-rects above, where the
    // second one saved came first.
    EXPECT_EQ(file[0].SettingsIndex, 1);
    EXPECT_EQ(file[1].SettingsIndex, 2);
    EXPECT_EQ(file[1].Dims, (std::array<float, 4>{20, 20, 4, 2}));
}

// The rectangle's default tools follow the records; no other of these shapes touches them.
TEST_F(ShapeEditors, TheRectangleRenumbersItsDefaultTools) {
    const std::vector<std::pair<float, float>> four{{20, 10}, {30, 10}, {30, 20}, {40, 5}};
    // Six records leave room to move one and still see an untouched record on either side of the
    // move.
    const std::vector<std::pair<float, float>> six{{10, 5}, {20, 5}, {30, 5}, {40, 5}, {50, 5}, {60, 5}};
    struct Case {
        const char* what;
        std::vector<std::pair<float, float>> file;
        // Defaults on the letters A and B hold numbers that a rectangle's move would change, to
        // prove that the letter is checked as well as the number.
        std::array<DefaultToolRecord, 4> defaults;
        std::vector<std::string> typed;
        // The record to edit, or 0 to add a tool.
        int edit;
        int position;
        // Adding as record 2 moves D 3 to 4 and leaves D 1. Editing record 3 of six to 55 x 5
        // takes it out, so 4 and 5 become 3 and 4, and puts it back as record 5, ahead of 60 x 5,
        // so 6 stays 6. A default on the edited tool follows it from 3 to 5.
        std::vector<int> numbers;
    } cases[] = {
        {"added as record 2", four, {DefaultOn("D", 3), DefaultOn("A", 3), DefaultOn("B", 3), DefaultOn("D", 1)},
         {"30", "10"}, 0, 2, {4, 3, 3, 1}},
        {"added as record 3", four, {DefaultOn("D", 3), DefaultOn("A", 3), DefaultOn("B", 3), DefaultOn("D", 4)},
         {"30", "15"}, 0, 3, {4, 3, 3, 5}},
        {"added as record 4, ahead of its equal", four,
         {DefaultOn("D", 3), DefaultOn("D", 4), DefaultToolRecord{}, DefaultToolRecord{}}, {"40", "5"}, 0, 4,
         {3, 5, 0, 0}},
        {"added last", four, {DefaultOn("D", 3), DefaultOn("A", 4), DefaultToolRecord{}, DefaultToolRecord{}},
         {"50", "5"}, 0, 5, {3, 4, 0, 0}},
        {"record 3 edited into the fifth place", six,
         {DefaultOn("D", 3), DefaultOn("D", 4), DefaultOn("D", 6), DefaultOn("D", 5)}, {"55", "5"}, 3, 5,
         {5, 3, 6, 4}},
        {"record 3 edited to stay third", six,
         {DefaultOn("D", 3), DefaultOn("D", 4), DefaultOn("D", 2), DefaultOn("B", 3)}, {"35", "5"}, 3, 3,
         {3, 4, 2, 3}},
    };
    for (const Case& c : cases) {
        ShapeFile('D', c.file);
        Defaults(c.defaults);
        const auto r = Save(kRect, c.typed, c.edit);
        ASSERT_TRUE(r) << c.what << ": " << r.Failure().Text();
        EXPECT_EQ(*r, c.position) << c.what;
        EXPECT_EQ(DefaultNumbers(), c.numbers) << c.what;
        // The suite's copy has to be renumbered together with the file, or the running program
        // would go on using the old record numbers.
        EXPECT_EQ(suite.Material.DefaultTools, ReadDefaultTools(suite.Material.ToolBase + "dft").value()) << c.what;
    }

    // Every other shape, even adding its smallest tool, leaves the file byte for byte.
    for (int shape = kRadRect; shape <= kCruciform; ++shape) {
        const char letter = Shape(shape).Letter;
        // DefaultOn takes a C string, so the single letter needs its terminating zero.
        const char own[] = {letter, '\0'};
        ShapeFile(letter, {{20, 10}, {30, 10}});
        // Two defaults name the shape's own records. The new tool becomes record 1 and pushes both
        // back, so any renumbering would show in the file, as would one applied to D by mistake.
        Defaults({DefaultOn(own, 1), DefaultOn(own, 2), DefaultOn("D", 1), DefaultToolRecord{}});
        // Read after Defaults has written the file and before the save, so a difference can come
        // from the save alone.
        const std::string before = *ReadFileBytes(suite.Material.ToolBase + "dft");
        // 10, 2 and 0.5 pass the size rules of these shapes except the keyway's, where a height of
        // 2 is far too low for a diameter of 10. It gets a height of 12 instead.
        const auto r = Save(shape, shape == kKeyway ? std::vector<std::string>{"10", "12", "4"}
                                                    : std::vector<std::string>{"10", "2", "0.5"});
        ASSERT_TRUE(r) << shape << ": " << r.Failure().Text();
        // The first size of 10 is below the 20 and 30 on file, so the tool goes first under either
        // insertion rule.
        EXPECT_EQ(*r, 1) << shape;
        EXPECT_EQ(*ReadFileBytes(suite.Material.ToolBase + "dft"), before) << shape;
    }
}

// A click that switches the angle frame on writes the shape's default angles when the first
// box is empty, over the boxes they take, and leaves the others.
TEST_F(ShapeEditors, AStationClickWritesTheDefaultAngles) {
    // The first box is empty, which is the condition for writing the defaults. The others hold
    // values that are not defaults, so each box shows whether it was overwritten.
    const std::array<std::string, 6> typed{"", "12", "45", "77", "5", "6"};
    struct Case {
        int shape;
        // A shape with two default angles replaces "12" with "90" and keeps "45" and "77". One
        // with four replaces those too. The cruciform has the single default "0", so its "12"
        // stays.
        std::array<std::string, 6> after;
    } cases[] = {
        {kRect, {"0", "90", "45", "77", "5", "6"}},       {kRadRect, {"0", "90", "45", "77", "5", "6"}},
        {kObround, {"0", "90", "45", "77", "5", "6"}},    {kSingleD, {"0", "90", "180", "270", "5", "6"}},
        {kDoubleD, {"0", "90", "45", "77", "5", "6"}},    {kCannonD, {"0", "90", "180", "270", "5", "6"}},
        {kHexagon, {"0", "90", "45", "77", "5", "6"}},    {kKeyway, {"0", "90", "180", "270", "5", "6"}},
        {kLouvre, {"0", "90", "180", "270", "5", "6"}},   {kCruciform, {"0", "12", "45", "77", "5", "6"}},
    };
    // Selects entry 1, "A Station" of class 10, which takes typed angles and so switches the frame
    // on.
    const std::vector<bool> wanted{false, true, false};
    for (const Case& c : cases) {
        AngleFrameState frame = StationRuleForAngles(Shape(c.shape), entries, wanted, suite.Stations, typed);
        EXPECT_TRUE(frame.Enabled) << c.shape;
        EXPECT_EQ(frame.AngleTexts, c.after) << c.shape;
        // A typed first box: no box is written.
        std::array<std::string, 6> first = typed;
        // Any text in the first box holds the defaults back, even though "12" and the rest are not
        // default angles either.
        first[0] = "30";
        frame = StationRuleForAngles(Shape(c.shape), entries, wanted, suite.Stations, first);
        EXPECT_EQ(frame.AngleTexts, first) << c.shape;
        // An index station alone: the frame goes off, emptied.
        frame = StationRuleForAngles(Shape(c.shape), entries, {false, false, true}, suite.Stations, first);
        EXPECT_FALSE(frame.Enabled) << c.shape;
        // All six boxes must come back empty, including the "30" just typed, so no angle is left
        // over for a station that does not use the frame.
        EXPECT_EQ(frame.AngleTexts, (std::array<std::string, 6>{})) << c.shape;
    }
}

}  // namespace
}  // namespace tarnivex
