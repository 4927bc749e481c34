/*
 * Checks how tool records become list rows, first for single records in memory and then for whole
 * files in a temporary directory. ComposeToolListRow formats one record, IsListedTool decides
 * whether a record appears, and ComposeToolList reads the file whose suffix is the shape's letter
 * and numbers the rows by their place in it. The small station table from Types and the records
 * from Tool feed nearly every case.
 */
#include "tooling/tool_list_rows.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include "common/tool_records.h"
#include "fixtures/temp_dir.h"
#include "platform/files.h"

namespace tarnivex {
namespace {

// Entries are indexed by type number, so 65 of them cover 1 to 64 and leave index 0 unused. Only
// types 1 to 3 get a name and a number; the others keep a name of 18 blanks.
std::array<StationType, 65> Types() {
    std::array<StationType, 65> types{};
    for (auto& t : types) t.Name = std::string(18, ' ');
    const auto set = [&](int n, const char* name, int typeClass) {
        types[static_cast<std::size_t>(n)].Number = static_cast<std::int16_t>(n);
        types[static_cast<std::size_t>(n)].Name = FixedName(name);
        types[static_cast<std::size_t>(n)].TypeClass = static_cast<std::int16_t>(typeClass);
    };
    set(1, "A Station", 10);
    set(2, "B Station", 25);
    set(3, "Multi Tool", 25);
    return types;
}

// Builds a record with the name that belongs to its letter. Dimensions left out of the braces
// become 0, and stations and angles not passed keep the record's own defaults. Both lists are
// copied by index, so neither may be longer than the record's array.
ToolRecord Tool(char letter, std::array<float, 4> dims, std::vector<StationPair> stations = {{1, 10}},
                std::vector<float> angles = {}) {
    ToolRecord t;
    t.ShapeCode = std::string(1, letter);
    t.ShapeName = FixedName(ShapeNameOf(letter));
    t.Dims = dims;
    for (std::size_t i = 0; i < stations.size(); ++i) t.Stations[i] = stations[i];
    for (std::size_t i = 0; i < angles.size(); ++i) t.Angles[i] = angles[i];
    return t;
}

TEST(ToolListRows, TheExampleRowsInMillimetresAndInches) {
    // Inch sizes are millimetres divided by 25.4, with at most three decimals and no trailing
    // zeros: 20 gives 0.787 and 25.4 gives 1. A station of class 25 puts "idx" before the angles,
    // while -999 and -5 are dropped from them. A lone angle 0 is shown for a square but not for a
    // diameter. The keyway prints its third dimension without the sign, so -3 becomes w3, whereas
    // the obround keeps -0.5.
    struct Case {
        const char* what;
        int shape;
        ToolRecord tool;
        bool inch;
        const char* size;
        const char* angles;
    } cases[] = {
        {"rad-rect in a plain station", 5, Tool('E', {20, 10, 0, 2.5f}, {{1, 10}}, {0, 90}), false, "20x10r2.5", "0, 90"},
        {"square in an indexable station", 2, Tool('B', {12.7f}, {{2, 25}}, {0, 45}), false, "12.7", "idx, 0, 45"},
        {"hexagon without angles", 10, Tool('J', {16}, {{2, 25}}), false, "16", "idx"},
        {"rectangle in inches", 4, Tool('D', {20, 10}, {{1, 10}}, {0, 90}), true, "0.787x0.394", "0, 90"},
        {"diameter in inches", 1, Tool('A', {25.4f}, {{1, 10}}, {0}), true, "1", ""},
        {"router as diameter", 21, Tool('A', {6}, {{1, 10}}, {0}), false, "6", ""},
        {"plain station angle 0", 2, Tool('B', {10}, {{1, 10}}, {0}), false, "10", "0"},
        {"empty and negative angles", 2, Tool('B', {10}, {{1, 10}}, {-999, 0, -5, 30}), false, "10", "0, 30"},
        {"indexable, angles 0 and 90", 2, Tool('B', {10}, {{2, 25}}, {0, 90}), false, "10", "idx, 0, 90"},
        {"rad-square", 3, Tool('C', {20, 0, 0, 2.5f}), false, "20r2.5", ""},
        {"keyway's rounded key", 11, Tool('K', {20, 23, -3}), false, "20x23w3", ""},
        {"keyway's rounded key in inches", 11, Tool('K', {25.4f, 50.8f, -3}), true, "1x2w0.118", ""},
        {"cruciform", 13, Tool('M', {20, 20, 6, 7}), false, "20w6r7", ""},
        {"sub-millimetre size", 1, Tool('A', {0.5f}), false, "0.5", ""},
        {"negative size keeps its sign", 6, Tool('F', {30, -0.5f}), false, "30x-0.5", ""},
        {"angles never converted", 2, Tool('B', {25.4f}, {{1, 10}}, {45}), true, "1", "45"},
    };
    for (const Case& c : cases) {
        // The shape number is passed apart from the record because the letter alone is ambiguous:
        // shapes 1 and 21 both use 'A'.
        const ToolListRow row = ComposeToolListRow(c.tool, c.shape, c.inch, Types());
        EXPECT_EQ(row.Size, c.size) << c.what;
        EXPECT_EQ(row.Angles, c.angles) << c.what;
    }
}

TEST(ToolListRows, StationsAreNamedInOrderAndAnUnknownTypeHasNoName) {
    const auto types = Types();
    // The {0, 0} pair between the two stations is skipped, leaving no empty place between the
    // commas.
    EXPECT_EQ(ComposeToolListRow(Tool('B', {10}, {{1, 10}, {0, 0}, {3, 25}}), 2, false, types).Stations,
              "A Station, Multi Tool");
    // An explicit {} replaces the helper's default station, so this record has none.
    EXPECT_EQ(ComposeToolListRow(Tool('B', {10}, {}), 2, false, types).Stations, "");
    // Type numbers past the table's 64 entries read nothing outside it.
    const ToolListRow row = ComposeToolListRow(Tool('B', {10}, {{1, 10}, {65, 10}, {32767, 25}}), 2, false, types);
    // Unlike an unused pair, an unknown type keeps its place, hence the two empty names after the
    // commas.
    EXPECT_EQ(row.Stations, "A Station, , ");
    // Type 32767 has no table entry, so "idx" must come from the class 25 stored in the pair
    // itself. It also shows that a station after the first is enough.
    EXPECT_EQ(row.Angles, "idx");
}

TEST(ToolListRows, SpecialToolsListByNameAndFirstStation) {
    ToolRecord named = Tool('S', {12, 12}, {{2, 25}}, {0});
    // The leading blank is trimmed in the size column, and the inch setting leaves a name as it
    // is.
    named.ShapeName = FixedName(" FLANGE");
    EXPECT_TRUE(IsListedTool(named, 14));
    EXPECT_EQ(ComposeToolListRow(named, 14, true, Types()).Size, "FLANGE");
    EXPECT_EQ(ComposeToolListRow(named, 14, true, Types()).Angles, "idx, 0");

    // Dimensions and station stay valid here, so the missing name alone keeps the tool off the
    // list.
    ToolRecord blank = named;
    blank.ShapeName = FixedName("");
    EXPECT_FALSE(IsListedTool(blank, 14));
    // Only the second station is set. A special tool needs its first one, even when a later one is
    // filled.
    ToolRecord laterStation = named;
    laterStation.Stations = {};
    laterStation.Stations[1] = {2, 25};
    EXPECT_FALSE(IsListedTool(laterStation, 14));
}

// The float 0.1f is slightly larger than the double 0.1, so a lower bound of 0.1 written as a
// double would let the first case through.
TEST(ToolListRows, SizeBoundsAreExclusive) {
    struct Case {
        float d1;
        bool listed;
    } cases[] = {{0.1f, false}, {0.5f, true}, {999, true}, {1000, false}, {0, false}, {-5, false}};
    for (const Case& c : cases) EXPECT_EQ(IsListedTool(Tool('A', {c.d1}), 1), c.listed) << c.d1;
}

class ToolListFile : public ::testing::Test {
protected:
    test::TempDir dir;
    // A path prefix: adding a shape letter gives the file name, such as Lib.A. It is initialised
    // from dir, so dir has to be declared first.
    const std::string base = dir / "Lib.";
};

TEST_F(ToolListFile, AClearedRecordKeepsTheOtherRecordNumbers) {
    // The cleared record in the middle gets no row but still counts, so the rows carry the
    // one-based file positions 1 and 3.
    ASSERT_TRUE(WriteToolFile(base + "A", {Tool('A', {5}), ToolRecord{}, Tool('A', {10}, {{2, 25}})}));
    const auto rows = ComposeToolList(1, base, false, Types());
    ASSERT_TRUE(rows);
    ASSERT_EQ(rows->size(), 2u);
    EXPECT_EQ((*rows)[0].RecordNumber, 1);
    EXPECT_EQ((*rows)[1].RecordNumber, 3);
    EXPECT_EQ((*rows)[1].Size, "10");
    EXPECT_EQ((*rows)[1].Stations, "B Station");
}

TEST_F(ToolListFile, RouterListsExactlyTheDiameterRows) {
    // The 0.1 tool is below the listed range, which leaves two rows for either shape. Shape 21 has
    // no file of its own and reads Lib.A.
    ASSERT_TRUE(WriteToolFile(base + "A", {Tool('A', {5}), Tool('A', {0.1f}), Tool('A', {10}, {{2, 25}}, {0})}));
    const auto diameter = ComposeToolList(1, base, true, Types());
    const auto router = ComposeToolList(21, base, true, Types());
    ASSERT_TRUE(diameter && router);
    ASSERT_EQ(router->size(), 2u);
    for (std::size_t i = 0; i < router->size(); ++i) {
        EXPECT_EQ((*router)[i].Size, (*diameter)[i].Size);
        EXPECT_EQ((*router)[i].Stations, (*diameter)[i].Stations);
        EXPECT_EQ((*router)[i].RecordNumber, (*diameter)[i].RecordNumber);
    }
    EXPECT_EQ(ToolListShapeOf(21)->EditCaption, "Edit Router");
    EXPECT_EQ(ToolListShapeOf(21)->DeleteCaption, "Delete Router");
    EXPECT_EQ(ToolListShapeOf(21)->Letter, 'A');
}

TEST_F(ToolListFile, AMissingFileIsCreatedEmptyAndListsNothing) {
    const auto rows = ComposeToolList(4, base, false, Types());
    ASSERT_TRUE(rows);
    EXPECT_TRUE(rows->empty());
    // Composing the list has a side effect: the missing file now exists with no bytes in it.
    EXPECT_TRUE(FileExists(base + "D"));
    EXPECT_EQ(dir.Read("Lib.D"), "");
}

TEST_F(ToolListFile, AShapeWithoutATableRowReadsNothing) {
    // These numbers lie just outside the known shapes, which are 1 to 14 and 21.
    for (int shape : {0, 15, 20, 22}) {
        EXPECT_FALSE(ToolListShapeOf(shape)) << shape;
        const auto rows = ComposeToolList(shape, base, false, Types());
        // An unknown shape counts as success with no rows, not as a failure.
        ASSERT_TRUE(rows) << shape;
        EXPECT_TRUE(rows->empty()) << shape;
    }
    // No file may be created either, in contrast to a known shape whose file is missing.
    EXPECT_TRUE(ListDirectory(dir.Path()).empty());
}

TEST_F(ToolListFile, AnUnreadableFileFailsNamingIt) {
    ASSERT_TRUE(WriteToolFile(base + "B", {Tool('B', {10})}));
    // Mode 0 denies reading to an ordinary user, so the file exists but cannot be opened.
    ASSERT_EQ(::chmod((base + "B").c_str(), 0), 0);
    if (ReadFileBytes(base + "B")) {
        // Running with the privilege to read anything: a folder in the file's place fails alike.
        ASSERT_EQ(::chmod((base + "B").c_str(), 0644), 0);
        ASSERT_TRUE(RemoveFile(base + "B"));
        ASSERT_TRUE(MakeDirectory(base + "B"));
    }
    const auto rows = ComposeToolList(2, base, false, Types());
    ASSERT_FALSE(rows);
    // The message has to contain the full path, not just the shape or the letter.
    EXPECT_NE(rows.Failure().Text().find(base + "B"), std::string::npos) << rows.Failure().Text();
    ::chmod((base + "B").c_str(), 0755);
}

TEST(ToolListRows, ScrollRangeAssumesEighteenVisibleRows) {
    // The maximum is the row count less 18, held at 0 for shorter lists.
    EXPECT_EQ(ToolListScrollMaximum(0), 0);
    EXPECT_EQ(ToolListScrollMaximum(18), 0);
    EXPECT_EQ(ToolListScrollMaximum(19), 1);
    EXPECT_EQ(ToolListScrollMaximum(25), 7);
}

TEST(ToolListRows, CaptionsOfEveryShape) {
    const char* names[] = {"Diameter", "Square",   "Rad-Square", "Rectangle", "Rad-Rect", "Obround",   "Single-D",
                           "Double-D", "Cannon-D", "Hexagon",    "Keyway",    "Louvre",   "Cruciform", "Special"};
    // Letters run from A to M for shapes 1 to 13, then jump to S for shape 14, so they can't be
    // computed from the number.
    const char* letters = "ABCDEFGHIJKLMS";
    for (int n = 1; n <= 14; ++n) {
        const auto shape = ToolListShapeOf(n);
        ASSERT_TRUE(shape) << n;
        EXPECT_EQ(shape->EditCaption, std::string("Edit ") + names[n - 1]);
        EXPECT_EQ(shape->DeleteCaption, std::string("Delete ") + names[n - 1]);
        EXPECT_EQ(shape->Letter, letters[n - 1]);
    }
}

}  // namespace
}  // namespace tarnivex
