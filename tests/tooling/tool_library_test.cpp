#include "tooling/tool_library.h"

#include <initializer_list>
#include <vector>

#include <gtest/gtest.h>

#include <csignal>
#include <functional>

#include "chosen_tools.h"
#include "fixtures/file_size_limit.h"
#include "fixtures/forked_child.h"
#include "fixtures/rival_saves.h"
#include "fixtures/temp_dir.h"
#include "common/record_io.h"
#include "platform/atomic_file.h"
#include "platform/files.h"
#include "tooling/library_files.h"

namespace tarnivex {
namespace {

ToolRecord Tool(char letter, float size, const char* name = nullptr) {
    ToolRecord t;
    t.ShapeCode = std::string(1, letter);
    t.ShapeName = FixedName(name ? name : ShapeNameOf(letter));
    t.Dims = {size, size / 2, 0, 0};
    t.Stations[0] = {1, 10};
    t.SettingsIndex = 1;
    return t;
}

DefaultToolRecord DefaultOn(char letter, int number) {
    DefaultToolRecord d;
    d.ToolNumber = static_cast<std::int16_t>(number);
    d.ShapeCode = std::string(1, letter);
    d.ShapeName = FixedName(ShapeNameOf(letter));
    return d;
}

// A library folder with one shape file of the given sizes and a default-tool file.
struct Library {
    test::TempDir dir;
    std::string base = dir / "Shop.";
    std::array<DefaultToolRecord, 4> defaults{};

    void Shape(char letter, std::vector<ToolRecord> records) { ASSERT_TRUE(WriteToolFile(base + letter, records)); }
    void Defaults(std::array<DefaultToolRecord, 4> d) {
        defaults = d;
        for (int r = 1; r <= 4; ++r) ASSERT_TRUE(WriteDefaultToolRecord(base + "dft", r, d[static_cast<std::size_t>(r - 1)]));
    }
    std::vector<float> Sizes(char letter) {
        std::vector<float> sizes;
        const auto records = ReadToolFile(base + letter);
        for (const ToolRecord& t : records.value()) sizes.push_back(t.Dims[0]);
        return sizes;
    }
    std::array<DefaultToolRecord, 4> OnFile() { return *ReadDefaultTools(base + "dft"); }
};

std::vector<ToolRecord> Sizes(char letter, std::initializer_list<float> sizes) {
    std::vector<ToolRecord> v;
    for (float s : sizes) v.push_back(Tool(letter, s));
    return v;
}

TEST(ToolShapeFile, AddingKeepsSizeOrderAndEqualSizesGoAfter) {
    Library lib;
    lib.Shape('D', Sizes('D', {10, 20, 20, 30}));
    ToolRecord added = Tool('D', 20);
    added.Dims[1] = 99;  // told apart from the existing 20s
    added.DefaultRole = 3;
    const auto r = InsertOrReplaceTool(lib.base, 'D', added, 0, ToolInsertionRule::FirstDimension, true, lib.defaults);
    ASSERT_TRUE(r) << r.Failure().Text();
    EXPECT_EQ(*r, 4);
    const auto file = *ReadToolFile(lib.base + "D");
    ASSERT_EQ(file.size(), 5u);
    EXPECT_EQ(file[3].Dims[1], 99);
    EXPECT_EQ(file[3].DefaultRole, 0);  // a new record never carries a role
    EXPECT_EQ(lib.Sizes('D'), (std::vector<float>{10, 20, 20, 20, 30}));
}

TEST(ToolShapeFile, AddingSmallestRaisesEveryDefaultOfThatFileOnly) {
    Library lib;
    lib.Shape('D', Sizes('D', {10, 20, 30}));
    lib.Defaults({DefaultOn('D', 1), DefaultOn('D', 3), DefaultOn('B', 2), DefaultToolRecord{}});
    const auto r = InsertOrReplaceTool(lib.base, 'D', Tool('D', 5), 0, ToolInsertionRule::FirstDimension, true, lib.defaults);
    ASSERT_TRUE(r);
    EXPECT_EQ(*r, 1);
    EXPECT_EQ(lib.Sizes('D'), (std::vector<float>{5, 10, 20, 30}));
    for (const auto& d : {lib.defaults, lib.OnFile()}) {
        EXPECT_EQ(d[0].ToolNumber, 2);
        EXPECT_EQ(d[1].ToolNumber, 4);
        EXPECT_EQ(d[2].ToolNumber, 2);  // file "B" untouched
        EXPECT_EQ(d[3].ToolNumber, 0);
    }
}

TEST(ToolShapeFile, EditingMovesTheToolAndItsDefaults) {
    // Record 3 of "D" grows so that it lands at record 5.
    Library lib;
    lib.Shape('D', Sizes('D', {10, 20, 30, 40, 50, 60}));
    lib.Defaults({DefaultOn('D', 3), DefaultOn('D', 4), DefaultOn('D', 6), DefaultOn('D', 1)});
    const ChosenTool third = test::ListedOne(lib.base + "D", 3);
    const auto r = InsertOrReplaceTool(lib.base, 'D', Tool('D', 55), &third, ToolInsertionRule::FirstDimension, true, lib.defaults);
    ASSERT_TRUE(r);
    EXPECT_EQ(*r, 5);
    EXPECT_EQ(lib.Sizes('D'), (std::vector<float>{10, 20, 40, 50, 55, 60}));
    const auto onFile = lib.OnFile();
    EXPECT_EQ(onFile[0].ToolNumber, 5);  // the edited tool itself
    EXPECT_EQ(onFile[1].ToolNumber, 3);  // behind the old place, before the new one
    EXPECT_EQ(onFile[2].ToolNumber, 6);  // behind both
    EXPECT_EQ(onFile[3].ToolNumber, 1);  // before both
    EXPECT_EQ(onFile, lib.defaults);
}

TEST(ToolShapeFile, RenumberingTable) {
    struct Case {
        int tool, edit, position, expected;
    } cases[] = {
        {3, 3, 5, 5}, {4, 3, 5, 3}, {6, 3, 5, 6}, {1, 3, 5, 1},  // edit moving down
        {5, 5, 2, 2}, {2, 5, 2, 3}, {4, 5, 2, 5}, {6, 5, 2, 6},  // edit moving up
        {1, 0, 1, 2}, {3, 0, 4, 3}, {4, 0, 4, 5},                // adding
    };
    for (const Case& c : cases)
        EXPECT_EQ(RenumberAfterInsert(c.tool, c.edit, c.position), c.expected)
            << "tool " << c.tool << " edit " << c.edit << " at " << c.position;
}

TEST(ToolShapeFile, RebuildDropsEmptyRecordsAndSpecialsSortByName) {
    Library lib;
    auto records = Sizes('A', {5, 0, 8});
    records.push_back(Tool('A', 1000));  // not a size
    lib.Shape('A', records);
    ASSERT_TRUE(InsertOrReplaceTool(lib.base, 'A', Tool('A', 6), 0, ToolInsertionRule::FirstDimension, true, lib.defaults));
    EXPECT_EQ(lib.Sizes('A'), (std::vector<float>{5, 6, 8}));

    ToolRecord unnamed = Tool('S', 12, "");
    lib.Shape('S', {Tool('S', 12, "Louvre 3"), unnamed, Tool('S', 12, "Hook")});
    ASSERT_TRUE(WriteSpecialToolIndex(lib.base + "lkp", {{"Louvre 3", 1}, {"Hook", 2}, {"Louvre", 3}}));
    const auto r = InsertOrReplaceTool(lib.base, 'S', Tool('S', 12, "Louvre"), 0, ToolInsertionRule::Name, true, lib.defaults);
    ASSERT_TRUE(r);
    // "Louvre" before "Louvre 3" because it is compared blank-padded; "Hook" was out of order
    // and is copied where it stood, the unnamed special is gone.
    std::vector<std::string> names;
    const auto specials = ReadToolFile(lib.base + "S");
    for (const auto& t : specials.value()) names.push_back(TrimFixedText(t.ShapeName));
    EXPECT_EQ(names, (std::vector<std::string>{"Louvre", "Louvre 3", "Hook"}));
    EXPECT_EQ(*r, 1);
}

TEST(ToolShapeFile, DeletingRenumbersAndEmptiesDefaults) {
    Library lib;
    lib.Shape('B', Sizes('B', {1, 2, 3, 4, 5, 6}));
    lib.Defaults({DefaultOn('B', 4), DefaultOn('B', 5), DefaultOn('B', 1), DefaultOn('A', 4)});
    ASSERT_TRUE(DeleteTools(lib.base, 'B', test::Listed(lib.base + "B", {2, 4}), lib.defaults));
    EXPECT_EQ(lib.Sizes('B'), (std::vector<float>{1, 3, 5, 6}));
    const auto onFile = lib.OnFile();
    EXPECT_EQ(onFile[0], EmptyDefaultToolRecord());
    EXPECT_EQ(onFile[1].ToolNumber, 3);
    EXPECT_EQ(onFile[2].ToolNumber, 1);
    EXPECT_EQ(onFile[3].ToolNumber, 4);  // another file
    EXPECT_EQ(onFile, lib.defaults);
}

TEST(ToolShapeFile, DeletingSpecialsTestsTheNameAlone) {
    Library lib;
    ToolRecord noStation = Tool('S', 12, "Flag");
    noStation.Stations[0] = {};
    lib.Shape('S', {Tool('S', 12, "Anchor"), noStation, Tool('S', 12, ""), Tool('S', 12, "Zed")});
    ASSERT_TRUE(DeleteTools(lib.base, 'S', test::Listed(lib.base + "S", {1}), lib.defaults));
    std::vector<std::string> names;
    const auto specials = ReadToolFile(lib.base + "S");
    for (const auto& t : specials.value()) names.push_back(TrimFixedText(t.ShapeName));
    EXPECT_EQ(names, (std::vector<std::string>{"Flag", "Zed"}));
}

// A rebuild that fails anywhere, in the shape file or in the default tools it renumbers,
// leaves both files as they were and names the file that failed.
TEST(ToolShapeFile, FailedRebuildLeavesBothFilesAlone) {
    // The default-tool file cannot be written: its new content is larger than the limit, the
    // shape file's is not.
    {
        Library lib;
        lib.Shape('D', Sizes('D', {10}));
        lib.Defaults({DefaultOn('D', 1), DefaultToolRecord{}, DefaultToolRecord{}, DefaultToolRecord{}});
        const std::string shapeBefore = *ReadFileBytes(lib.base + "D");
        const std::string defaultsBefore = *ReadFileBytes(lib.base + "dft");
        ASSERT_EQ(defaultsBefore.size(), 4 * kDefaultToolRecordLength);
        const auto memory = lib.defaults;
        Result<int> r = 0;
        {
            test::FileSizeLimit limit(2 * kToolRecordLength + 2);
            r = InsertOrReplaceTool(lib.base, 'D', Tool('D', 5), 0, ToolInsertionRule::FirstDimension, true,
                                    lib.defaults);
        }
        ASSERT_FALSE(r);
        EXPECT_EQ(r.Failure().File, lib.base + "dft");
        EXPECT_EQ(*ReadFileBytes(lib.base + "D"), shapeBefore);
        EXPECT_EQ(*ReadFileBytes(lib.base + "dft"), defaultsBefore);
        EXPECT_EQ(lib.defaults, memory);
        for (const auto& e : ListDirectory(lib.dir.Path()))
            EXPECT_TRUE(e.name == "Shop.D" || e.name == "Shop.dft") << e.name;
    }
    // A folder in place of the default-tool file cannot be read: nothing is written.
    {
        Library lib;
        lib.Shape('D', Sizes('D', {10, 20}));
        const std::string shapeBefore = *ReadFileBytes(lib.base + "D");
        ASSERT_TRUE(MakeDirectory(lib.base + "dft"));
        const auto r = InsertOrReplaceTool(lib.base, 'D', Tool('D', 5), 0, ToolInsertionRule::FirstDimension, true,
                                           lib.defaults);
        ASSERT_FALSE(r);
        EXPECT_EQ(r.Failure().File, lib.base + "dft");
        EXPECT_EQ(*ReadFileBytes(lib.base + "D"), shapeBefore);
        // Without the fix-up the folder is never looked at.
        EXPECT_TRUE(InsertOrReplaceTool(lib.base, 'D', Tool('D', 5), 0, ToolInsertionRule::FirstDimension, false,
                                        lib.defaults));
        EXPECT_EQ(lib.Sizes('D'), (std::vector<float>{5, 10, 20}));
    }
    // A shape file that cannot be replaced is named in the failure.
    {
        test::TempDir other;
        ASSERT_TRUE(MakeDirectory(other / "Lib.B"));
        std::array<DefaultToolRecord, 4> none{};
        const auto blocked = InsertOrReplaceTool(other / "Lib.", 'B', Tool('B', 5), 0,
                                                 ToolInsertionRule::FirstDimension, true, none);
        EXPECT_FALSE(blocked);
        EXPECT_EQ(blocked.Failure().File, other / "Lib.B");
        EXPECT_FALSE(FileExists(other / "Lib.dft"));
    }
    // Deleting keeps the same rule.
    {
        Library lib;
        lib.Shape('B', Sizes('B', {10, 20, 30}));
        lib.Defaults({DefaultOn('B', 3), DefaultToolRecord{}, DefaultToolRecord{}, DefaultToolRecord{}});
        const std::string shapeBefore = *ReadFileBytes(lib.base + "B");
        const std::string defaultsBefore = *ReadFileBytes(lib.base + "dft");
        Status deleted;
        {
            const std::vector<ChosenTool> first = test::Listed(lib.base + "B", {1});
            test::FileSizeLimit limit(2 * kToolRecordLength + 2);
            deleted = DeleteTools(lib.base, 'B', first, lib.defaults);
        }
        ASSERT_FALSE(deleted);
        EXPECT_EQ(deleted.File, lib.base + "dft");
        EXPECT_EQ(*ReadFileBytes(lib.base + "B"), shapeBefore);
        EXPECT_EQ(*ReadFileBytes(lib.base + "dft"), defaultsBefore);
    }
}

// Where the forked child is killed: at this point of the commit of the file of this name.
CommitPoint killPoint = CommitPoint::AfterRename;
std::string killAt;

void KillThere(CommitPoint point, const std::string& target) {
    if (point == killPoint && BaseName(target) == killAt) std::raise(SIGKILL);
}

// A kill at any point of a rebuild that moves default tools: the next start finds each default
// on the tool it was set to, in the files as they were or as the rebuild made them.
TEST(ToolShapeFile, AKillAnywhereInARebuildLeavesEachDefaultOnItsTool) {
    using Rebuild = std::function<bool(Library&)>;
    const Rebuild addSmallest = [](Library& lib) {
        return static_cast<bool>(
            InsertOrReplaceTool(lib.base, 'D', Tool('D', 5), 0, ToolInsertionRule::FirstDimension, true, lib.defaults));
    };
    const Rebuild deleteFirst = [](Library& lib) { return static_cast<bool>(DeleteTools(lib.base, 'D', test::Listed(lib.base + "D", {1}), lib.defaults)); };
    const std::vector<float> before = {10, 20, 30};
    const struct {
        const char* what;
        Rebuild rebuild;
        CommitPoint point;
        const char* file;
        std::vector<float> sizes;  // of file "D" at the next start
    } cases[] = {
        {"add, before the journal stands", addSmallest, CommitPoint::BeforeRename, "\x7f~Shop.journal.jnl", before},
        {"add, once the journal stands", addSmallest, CommitPoint::AfterRename, "\x7f~Shop.journal.jnl", {5, 10, 20, 30}},
        {"add, between the shape file and the defaults", addSmallest, CommitPoint::AfterRename, "Shop.D",
         {5, 10, 20, 30}},
        {"add, both replaced", addSmallest, CommitPoint::AfterRename, "Shop.dft", {5, 10, 20, 30}},
        {"delete, between the shape file and the defaults", deleteFirst, CommitPoint::AfterRename, "Shop.D", {20, 30}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Library lib;
        lib.Shape('D', Sizes('D', {10, 20, 30}));
        // X shearing on the 20, Y shearing on the 30.
        lib.Defaults({DefaultOn('D', 2), DefaultOn('D', 3), DefaultToolRecord{}, DefaultToolRecord{}});
        killPoint = c.point;
        killAt = c.file;
        test::ForkedChild child([&] {
            SetCommitObserver(KillThere);
            return c.rebuild(lib) ? 0 : 1;
        });
        ASSERT_EQ(child.Wait(), (ProcessEnd{0, SIGKILL}));

        ASSERT_TRUE(FinishLibraryStep(lib.base));
        EXPECT_EQ(lib.Sizes('D'), c.sizes);
        const auto tools = *ReadToolFile(lib.base + "D");
        const auto defaults = lib.OnFile();
        for (std::size_t r = 0; r < 2; ++r) {
            const int number = defaults[r].ToolNumber;
            ASSERT_TRUE(number >= 1 && number <= static_cast<int>(tools.size())) << "default " << r + 1 << ": " << number;
            EXPECT_EQ(tools[static_cast<std::size_t>(number - 1)].Dims[0], r == 0 ? 20 : 30) << "default " << r + 1;
        }
    }
}

// Moving a default to a tool of another shape file rewrites three files; a kill between any two
// leaves, at the next start, the marks and the default-tool file telling the same story.
TEST(DefaultToolMarks, AKillAnywhereInAMoveLeavesMarksAndDefaultsAgreeing) {
    const struct {
        const char* what;
        CommitPoint point;
        const char* file;
        bool moved;  // whether the next start finds the default on the new tool
    } cases[] = {
        {"before the journal stands", CommitPoint::BeforeRename, "\x7f~Shop.journal.jnl", false},
        {"once the journal stands", CommitPoint::AfterRename, "\x7f~Shop.journal.jnl", true},
        {"after the old tool's file", CommitPoint::AfterRename, "Shop.B", true},
        {"after the new tool's file", CommitPoint::AfterRename, "Shop.D", true},
        {"all replaced", CommitPoint::AfterRename, "Shop.dft", true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Library lib;
        lib.Shape('B', Sizes('B', {10, 20}));
        lib.Shape('D', Sizes('D', {40, 50}));
        const StationPair station{3, 12};
        ASSERT_TRUE(SetDefaultTool(lib.base, 'B', test::ListedOne(lib.base + "B", 2), kXShearing, station, lib.defaults));
        killPoint = c.point;
        killAt = c.file;
        test::ForkedChild child([&] {
            SetCommitObserver(KillThere);
            return SetDefaultTool(lib.base, 'D', test::ListedOne(lib.base + "D", 1), kXShearing, station, lib.defaults) ? 0 : 1;
        });
        EXPECT_EQ(child.Wait(), (ProcessEnd{0, SIGKILL}));

        ASSERT_TRUE(FinishLibraryStep(lib.base));
        const auto defaults = lib.OnFile();
        const auto role = [&](char letter, int n) {
            return (*ReadToolFile(lib.base + letter))[static_cast<std::size_t>(n - 1)].DefaultRole;
        };
        EXPECT_EQ(defaults[0].ShapeCode, c.moved ? "D" : "B");
        EXPECT_EQ(defaults[0].ToolNumber, c.moved ? 1 : 2);
        EXPECT_EQ(role('B', 2), c.moved ? 0 : kXShearing);
        EXPECT_EQ(role('D', 1), c.moved ? kXShearing : 0);
    }
}

TEST(ToolShapeFile, WithoutTheFixUpTheDefaultToolsAreNotTouched) {
    Library lib;
    lib.Shape('C', Sizes('C', {10, 20}));
    lib.Defaults({DefaultOn('C', 1), DefaultToolRecord{}, DefaultToolRecord{}, DefaultToolRecord{}});
    const std::string defaultsBefore = *ReadFileBytes(lib.base + "dft");
    const auto memory = lib.defaults;
    const auto r = InsertOrReplaceTool(lib.base, 'C', Tool('C', 5), 0, ToolInsertionRule::FirstDimension, false,
                                       lib.defaults);
    ASSERT_TRUE(r);
    EXPECT_EQ(*r, 1);
    EXPECT_EQ(*ReadFileBytes(lib.base + "dft"), defaultsBefore);
    EXPECT_EQ(lib.defaults, memory);
}

TEST(DefaultToolMarks, BothShearingRolesAndHandOver) {
    Library lib;
    lib.Shape('B', Sizes('B', {10, 20, 30}));
    lib.Shape('D', Sizes('D', {40, 50}));
    const StationPair station{3, 12};
    auto role = [&](char letter, int n) { return (*ReadToolFile(lib.base + letter))[static_cast<std::size_t>(n - 1)].DefaultRole; };

    ASSERT_TRUE(SetDefaultTool(lib.base, 'B', test::ListedOne(lib.base + "B", 2), kXShearing, station, lib.defaults));
    ASSERT_TRUE(SetDefaultTool(lib.base, 'B', test::ListedOne(lib.base + "B", 2), kYShearing, station, lib.defaults));
    EXPECT_EQ(role('B', 2), 5);
    // Another tool becomes X shearing: the first keeps its Y role.
    ASSERT_TRUE(SetDefaultTool(lib.base, 'B', test::ListedOne(lib.base + "B", 3), kXShearing, station, lib.defaults));
    EXPECT_EQ(role('B', 2), 2);
    EXPECT_EQ(role('B', 3), 1);
    // Y shearing moves to another file: the old one loses its mark there.
    ASSERT_TRUE(SetDefaultTool(lib.base, 'D', test::ListedOne(lib.base + "D", 1), kYShearing, station, lib.defaults));
    EXPECT_EQ(role('B', 2), 0);
    EXPECT_EQ(role('D', 1), 2);
    ASSERT_TRUE(SetDefaultTool(lib.base, 'B', test::ListedOne(lib.base + "B", 1), kClearing, station, lib.defaults));
    EXPECT_EQ(role('B', 1), 3);

    const auto onFile = lib.OnFile();
    EXPECT_EQ(onFile, lib.defaults);
    EXPECT_EQ(onFile[1].ToolNumber, 1);
    EXPECT_EQ(onFile[1].ShapeCode, "D");
    EXPECT_EQ(onFile[1].Dims[0], 40);
    EXPECT_EQ(onFile[1].Station, station);
    EXPECT_EQ(onFile[1].Angle, 90);  // Y shearing rectangle outside an index station
    EXPECT_EQ(onFile[0].Angle, 0);
    EXPECT_EQ(onFile[3].ToolNumber, 0);
}

TEST(DefaultToolMarks, AngleRule) {
    EXPECT_EQ(DefaultToolAngle(kYShearing, 'D', 12), 90);
    EXPECT_EQ(DefaultToolAngle(kYShearing, 'B', 12), 0);
    EXPECT_EQ(DefaultToolAngle(kYShearing, 'D', 20), 0);
    EXPECT_EQ(DefaultToolAngle(kYShearing, 'D', 39), 0);
    EXPECT_EQ(DefaultToolAngle(kYShearing, 'D', 40), 90);
    EXPECT_EQ(DefaultToolAngle(kXShearing, 'D', 12), 0);
}

// Two programs adding a tool to the same shape file at once (16 and 17 mm), meeting at the
// replace: both tools are kept, in size order, and the default tool pointing behind them follows
// both.
TEST(ToolLibraryRivals, TwoToolsAddedAtOnceAreBothKept) {
    Library lib;
    lib.Shape('A', Sizes('A', {10, 20}));
    lib.Defaults({DefaultOn('A', 2), DefaultToolRecord{}, DefaultToolRecord{}, DefaultToolRecord{}});
    const auto add = [&](float size) {
        return [&lib, size] {
            auto defaults = lib.defaults;
            return InsertOrReplaceTool(lib.base, 'A', Tool('A', size), 0, ToolInsertionRule::FirstDimension, true,
                                       defaults)
                       ? 0
                       : 1;
        };
    };
    const test::RivalEnds ends = test::RunRivalSaves(add(16), add(17));
    EXPECT_EQ(ends.First, ProcessEnd{});
    EXPECT_EQ(ends.Second, ProcessEnd{});
    EXPECT_EQ(lib.Sizes('A'), (std::vector<float>{10, 16, 17, 20}));
    EXPECT_EQ(lib.OnFile()[0].ToolNumber, 4);
}

}  // namespace
}  // namespace tarnivex
