/*
 * These tests check how the tools used by a drawing are gathered into a list and matched with the
 * tool library. The fixture writes small library files to a temporary folder, saves a built
 * drawing there and collects its tools from the reopened file. Punching tools fill the entries
 * from 1 on in order of first use, while entry 0 is kept for the machine's cutting head. A tool
 * without a library record still gets an entry, with record 0 and a report. Some tests skip the
 * drawing and add tools straight to a list, which they must clear first.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "common/tool_records.h"
#include "drawing/drawing_file.h"
#include "drawing/entity_helpers.h"
#include "fixtures/drawing_builder.h"
#include "fixtures/temp_dir.h"
#include "program/hits/tool_list.h"

namespace tarnivex {
namespace {

using test::DrawingBuilder;
using test::MakeAt;
using test::MakePunch;
using test::TempDir;

// Builds a tool as a drawing record holds it. In these tests type class 15 stands for a punching
// station and 3 for a cutting head; the class decides whether a use goes to a numbered entry or to
// entry 0.
StationRecord Tool(const std::string& letter, const std::string& name, float d1, float d2,
                   std::int16_t typeNumber, std::int16_t typeClass, float stationAngle = 0) {
    StationRecord t;
    t.Defined = -1;
    t.ShapeCode = letter;
    t.Description = name;
    // Descriptions have a fixed width: short names are padded with blanks and longer ones would be
    // cut, so names are compared after trimming.
    t.Description.resize(StationRecord::kDescriptionWidth, ' ');
    t.Dims(1) = d1;
    t.Dims(2) = d2;
    t.Station = {typeNumber, typeClass};
    t.AngleOffset = stationAngle;
    return t;
}

// Builds a library record that fits the given station types, all of class 15, at the given angles.
// Slots beyond the two lists keep the values a new ToolRecord has.
ToolRecord LibraryTool(const std::string& letter, const std::string& name, float d1, float d2,
                       std::vector<std::int16_t> stations, std::vector<float> angles) {
    ToolRecord r;
    r.ShapeCode = letter;
    r.ShapeName = FixedName(name);
    r.Dims = {d1, d2, 0, 0};
    for (std::size_t i = 0; i < stations.size(); ++i) r.Stations[i] = {stations[i], 15};
    for (std::size_t i = 0; i < angles.size(); ++i) r.Angles[i] = angles[i];
    return r;
}

// Takes off trailing blanks only. Blanks in front stay, so a check through this helper also proves
// that the list itself dropped them.
std::string Trimmed(const std::string& text) {
    const auto last = text.find_last_not_of(' ');
    return last == std::string::npos ? "" : text.substr(0, last + 1);
}

// Gives each test its own library and sources. Shape files are named by appending the shape letter
// to ToolBase, and a tool's LibraryRecord is its position in that file, counted from 1.
class ToolListTest : public ::testing::Test {
protected:
    ToolListTest() {
        sources.ToolBase = dir / "Full Library.";
        // The blanks around the name are there on purpose: the cutting head test expects the list
        // to hold it without those in front.
        sources.DefaultCuttingTool = Tool("P", "  PLASMA HEAD ", 0, 0, 2, 3);
        // Square punches: two with the same name and size but other angles, and another size.
        EXPECT_TRUE(WriteToolFile(sources.ToolBase + "B",
                                  {LibraryTool("B", "SQ 10", 10, 10, {12}, {0}),
                                   LibraryTool("B", "SQ 20", 20, 20, {12}, {0, 90}),
                                   LibraryTool("B", "SQ 10", 10, 10, {11, 12}, {45, 90})}));
        // Round punches: one library tool that fits two station types.
        EXPECT_TRUE(WriteToolFile(sources.ToolBase + "A",
                                  {LibraryTool("A", "RD 5", 5, 0, {5, 7}, {kNoAngle}),
                                   LibraryTool("A", "RD 8", 8, 0, {5}, {kNoAngle})}));
    }

    // Saves the drawing, reopens it and collects its tools up to lastRecord. A negative
    // lastRecord, the default, means the record count in the file's header.
    ToolList Collect(const DrawingBuilder& builder, std::int32_t lastRecord = -1) {
        const std::string path = builder.Save(dir / "Progsplt.drw");
        DrawingFile file;
        EXPECT_TRUE(file.Open(path, DrawingFile::Mode::Read)) << file.Error();
        DrawingHeader header;
        EXPECT_TRUE(file.ReadHeader(header)) << file.Error();
        ToolList list;
        // The list goes in dirty, with a use count and a report, so that each test using this
        // helper also proves that collecting starts from a cleared list.
        list.Entries[3].UseCount = 99;  // left over from an earlier drawing
        list.Reports.push_back("old");
        EXPECT_TRUE(CollectDrawingTools(file, lastRecord < 0 ? header.RecordCount : lastRecord,
                                        list, sources))
            << file.Error();
        return list;
    }

    TempDir dir;
    ToolListSources sources;
};

struct Expected {
    // Position in the shape file, counted from 1; 0 means that no library record was matched.
    int LibraryRecord;
    std::string ShapeCode;
    std::string Description;
    float StationAngle;
    std::int16_t TypeNumber;
    int UseCount;
};

// Compares the numbered entries in order. Expected item 0 belongs to list entry 1, because entry 0
// is the cutting head's. The length is asserted first so that the loop stays within the filled
// entries; a failure there ends this helper but not the test that called it.
void ExpectEntries(const ToolList& list, const std::vector<Expected>& expected) {
    ASSERT_EQ(ToolListLength(list), static_cast<int>(expected.size()));
    for (std::size_t i = 0; i < expected.size(); ++i) {
        SCOPED_TRACE("entry " + std::to_string(i + 1));
        const ToolListEntry& e = list.Entries[i + 1];
        EXPECT_EQ(e.LibraryRecord, expected[i].LibraryRecord);
        EXPECT_EQ(e.ShapeCode, expected[i].ShapeCode);
        EXPECT_EQ(e.Description.size(), StationRecord::kDescriptionWidth);
        EXPECT_EQ(Trimmed(e.Description), expected[i].Description);
        EXPECT_EQ(e.StationAngle, expected[i].StationAngle);
        EXPECT_EQ(e.TypeNumber, expected[i].TypeNumber);
        EXPECT_EQ(e.UseCount, expected[i].UseCount);
    }
}

// Six records name five distinct tools. SQ 10 at angle 0 comes twice, once with blanks around its
// name, and counts as one entry with two uses; the same punch at 90 degrees is an entry of its
// own.
TEST_F(ToolListTest, DistinctToolsInOrderOfFirstUseWithTheirLibraryRecords) {
    DrawingEntity rectangle = MakeAt(kCodeRectangle, 50, 50, Tool("B", "SQ 20", 20, 20, 12, 15));
    // One record can use two tools, and the second is listed right after the first.
    rectangle.Tool2 = Tool("A", "RD 8", 8, 0, 5, 15);
    DrawingEntity round = MakePunch(1, 1, Tool("A", "RD 5", 5, 0, 5, 15, 45));
    DrawingBuilder b;
    b.AddRaw(MakePunch(0, 0, Tool("B", " SQ 10 ", 10, 10, 12, 15)))
        .AddRaw(MakePunch(5, 0, Tool("B", "SQ 10", 10, 10, 12, 15, 90)))
        .AddRaw(round)
        .AddRaw(MakePunch(10, 0, Tool("B", "SQ 10", 10, 10, 12, 15)))
        .AddRaw(rectangle)
        .AddRaw(MakePunch(0, 9, Tool("A", "RD 5", 5, 0, 5, 15, 45)));
    const ToolList list = Collect(b);

    ExpectEntries(list, {{1, "B", "SQ 10", 0, 12, 2},
                         {3, "B", "SQ 10", 90, 12, 1},  // record 1 has no 90
                         {1, "A", "RD 5", 45, 5, 2},    // a round tool stands at any angle
                         {2, "B", "SQ 20", 0, 12, 1},
                         {2, "A", "RD 8", 0, 5, 1}});   // the second tool, after the first
    EXPECT_EQ(list.Entries[1].Dims(1), 10.0f);
    EXPECT_EQ(list.Entries[1].TypeClass, 15);
    // No cutting head is used in this drawing, so entry 0 must stay as a cleared entry.
    EXPECT_EQ(list.Entries[0], ToolListEntry{});
    EXPECT_TRUE(list.Reports.empty());
}

// A pass that collects many lists reads each shape file once, with the lists of fresh reads.
TEST_F(ToolListTest, ShapeFilesReadOnceThroughACacheGiveTheSameLists) {
    DrawingBuilder b;
    b.AddRaw(MakePunch(0, 0, Tool("B", "SQ 10", 10, 10, 12, 15)))
        .AddRaw(MakePunch(1, 0, Tool("A", "RD 5", 5, 0, 7, 15)))
        .AddRaw(MakePunch(2, 0, Tool("B", "SQ 20", 20, 20, 12, 15, 90)))
        .AddRaw(MakePunch(3, 0, Tool("C", "RS 4", 4, 4, 12, 15)))  // no shape file
        .AddRaw(MakePunch(4, 0, Tool("B", "SQ 10", 10, 10, 11, 15, 45)));
    // Collected before the cache is set, so this list comes from the files themselves and serves
    // as the measure for the two cached ones.
    const ToolList fresh = Collect(b);
    ShapeFileCache files;
    sources.ShapeFiles = &files;
    const ToolList first = Collect(b);
    EXPECT_EQ(first.Entries, fresh.Entries);
    EXPECT_EQ(first.Reports, fresh.Reports);
    // C is counted although it has no file: a failed read is remembered too, and is not tried
    // again for the next list.
    EXPECT_EQ(files.size(), 3u);  // A, B and C, each once
    // Read once: a shape file that changes afterwards is not read again through the cache.
    ASSERT_TRUE(WriteToolFile(sources.ToolBase + "B", {}));
    const ToolList second = Collect(b);
    EXPECT_EQ(second.Entries, fresh.Entries);
    EXPECT_EQ(second.Reports, fresh.Reports);
}

TEST_F(ToolListTest, CuttingHeadUsesCountIntoEntryZeroAsTheMachinesCuttingTool) {
    // The head in the drawing differs from the machine's in letter, name and station type. Entry 0
    // must show the machine's, so the drawing's tool only adds to the use count.
    DrawingEntity cut = MakeAt(kCodeCircle, 0, 0, Tool("Q", "other head", 1, 0, 4, 3));
    cut.Tool2 = Tool("B", "SQ 10", 10, 10, 12, 15);  // never looked at under a cutting head
    DrawingEntity untooled = MakePunch(0, 0, Tool("B", "SQ 10", 10, 10, 12, 15));
    // An undefined first tool ends the look at the record, so the valid second tool set below is
    // not listed either.
    untooled.Tool.Defined = 0;
    untooled.Tool2 = Tool("B", "SQ 10", 10, 10, 12, 15);
    // Station class 0 has the same effect as an undefined tool: neither tool of the record is
    // counted.
    DrawingEntity noClass = MakePunch(0, 0, Tool("B", "SQ 10", 10, 10, 12, 0));
    noClass.Tool2 = Tool("B", "SQ 10", 10, 10, 12, 15);
    DrawingBuilder b;
    b.AddRaw(cut).AddRaw(untooled).AddRaw(noClass).AddRaw(cut);
    const ToolList list = Collect(b);

    EXPECT_EQ(ToolListLength(list), 0);
    const ToolListEntry& head = list.Entries[0];
    EXPECT_EQ(head.ShapeCode, "P");
    EXPECT_EQ(Trimmed(head.Description), "PLASMA HEAD");
    EXPECT_EQ(head.TypeNumber, 2);
    EXPECT_EQ(head.TypeClass, 3);
    EXPECT_EQ(head.LibraryRecord, 0);
    // The cut record was added first and last, which makes two uses; the two records between them
    // add none.
    EXPECT_EQ(head.UseCount, 2);
}

TEST_F(ToolListTest, HeaderOnlyDrawingLeavesTheListCleared) {
    // The stale use count and report that Collect puts in must both be gone, even though no record
    // is there to overwrite them.
    const ToolList list = Collect(DrawingBuilder());
    for (const ToolListEntry& e : list.Entries) EXPECT_EQ(e, ToolListEntry{});
    EXPECT_TRUE(list.Reports.empty());
}

TEST_F(ToolListTest, RecordsPastTheEndOfTheFileCountAsEmpty) {
    DrawingBuilder b;
    b.AddRaw(MakePunch(0, 0, Tool("B", "SQ 10", 10, 10, 12, 15)));
    // The file holds one punch but 40 is asked for. Collecting must still succeed, and the list
    // must equal that of the one punch.
    const ToolList list = Collect(b, 40);
    ExpectEntries(list, {{1, "B", "SQ 10", 0, 12, 1}});
}

// The mend of the missing tool: it keeps its entry and is reported, and neither hides nor is
// overwritten by the tools that follow.
TEST_F(ToolListTest, ToolWhoseLibraryRecordIsTakenKeepsItsEntryAndIsReported) {
    DrawingBuilder b;
    b.AddRaw(MakePunch(0, 0, Tool("A", "RD 5", 5, 0, 5, 15)))
        .AddRaw(MakePunch(1, 0, Tool("A", "RD 5", 5, 0, 7, 15)))
        .AddRaw(MakePunch(2, 0, Tool("B", "SQ 10", 10, 10, 12, 15)))
        .AddRaw(MakePunch(3, 0, Tool("A", "RD 5", 5, 0, 7, 15)));
    const ToolList list = Collect(b);

    // RD 5 on station type 5 takes record 1 of the A file. On type 7 it is a different tool that
    // would fit the same record, which is already taken, so it gets record 0. Its second use finds
    // that entry again and raises the count to 2.
    ExpectEntries(list, {{1, "A", "RD 5", 0, 5, 1},
                         {0, "A", "RD 5", 0, 7, 2},
                         {1, "B", "SQ 10", 0, 12, 1}});
    // Two uses of the unmatched tool give one report, made when its entry is created.
    ASSERT_EQ(list.Reports.size(), 1u);
    EXPECT_NE(list.Reports[0].find("\"RD 5\""), std::string::npos) << list.Reports[0];
    EXPECT_NE(list.Reports[0].find("not in the tool library"), std::string::npos);
}

TEST_F(ToolListTest, ToolsTheLibraryLacks) {
    struct Case {
        const char* what;
        StationRecord tool;
    };
    // Each case departs in one respect from a tool the library does have, SQ 10 of 10 by 10 on
    // station type 12. Angle 30, for example, is in none of the SQ 10 records, which list 0, 45
    // and 90.
    const std::vector<Case> cases = {
        {"other size", Tool("B", "SQ 10", 10, 10.5f, 12, 15)},
        {"other station type", Tool("B", "SQ 10", 10, 10, 13, 15)},
        {"angle not listed", Tool("B", "SQ 10", 10, 10, 12, 15, 30)},
        {"other name", Tool("B", "SQ 11", 10, 10, 12, 15)},
        {"name longer than the library holds", Tool("B", "SQ 10 WITH A LONG NAME", 10, 10, 12, 15)},
        {"no shape file of its letter", Tool("C", "SQ 10", 10, 10, 12, 15)},
        {"letter that is no file name", Tool("/", "SQ 10", 10, 10, 12, 15)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ToolList list;
        ClearToolList(list);
        AddElementTools(list, c.tool, sources.ToolBase);
        // The unmatched tool still takes an entry and counts its use.
        ASSERT_EQ(ToolListLength(list), 1);
        EXPECT_EQ(list.Entries[1].LibraryRecord, 0);
        EXPECT_EQ(list.Entries[1].UseCount, 1);
        EXPECT_EQ(list.Reports.size(), 1u);
    }
}

// The tools measure 1 by 1, a size the library lacks, so each of the first 60 is reported as
// missing. The 61st gets only the report that there is no room, which makes 61 reports. Entry 0
// must keep its count of 3, showing that the overflow does not spill into it.
TEST_F(ToolListTest, SixtyFirstDistinctToolFindsNoRoomAndIsReported) {
    ToolList list;
    ClearToolList(list);
    list.Entries[0].UseCount = 3;
    for (int i = 1; i <= 61; ++i)
        AddElementTools(list, Tool("B", "SQ " + std::to_string(i), 1, 1, 12, 15), sources.ToolBase);
    EXPECT_EQ(ToolListLength(list), 60);
    EXPECT_EQ(Trimmed(list.Entries[60].Description), "SQ 60");
    EXPECT_EQ(list.Entries[0].UseCount, 3);
    ASSERT_EQ(list.Reports.size(), 61u);
    EXPECT_NE(list.Reports.back().find("No room"), std::string::npos);
    EXPECT_NE(list.Reports.back().find("SQ 61"), std::string::npos);
}

// Without profiling the machine has no default cutting tool, even when a head is set up.
TEST(DefaultCuttingTool, MachinesCuttingHeadOnlyWhenItProfiles) {
    Suite suite;
    suite.Stations.CuttingHeadType = 4;
    suite.Stations.CuttingHeadName = "Laser head        ";
    // The head's type number, 4, is also the index of the station type that supplies its class.
    suite.Stations.StationTypes[4].TypeClass = 2;
    EXPECT_EQ(MakeDefaultCuttingTool(suite).Defined, 0);

    suite.Profiling = true;
    const StationRecord tool = MakeDefaultCuttingTool(suite);
    EXPECT_EQ(tool.Defined, -1);
    EXPECT_EQ(tool.ShapeCode, "P");
    EXPECT_EQ(Trimmed(tool.Description), "Laser head");
    EXPECT_EQ(tool.Description.size(), StationRecord::kDescriptionWidth);
    EXPECT_EQ(tool.Station.TypeNumber, 4);
    EXPECT_EQ(tool.Station.TypeClass, 2);
    EXPECT_EQ(tool.SettingsIndex, 1);
}

}  // namespace
}  // namespace tarnivex
