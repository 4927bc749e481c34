// Sorting the working drawing by the program sequence, and the main copies made from it.
#include <gtest/gtest.h>

#include <algorithm>

#include "common/text_format.h"
#include "drawing/drawing_file.h"
#include "fixtures/drawing_builder.h"
#include "fixtures/temp_dir.h"
#include "platform/files.h"
#include "program/generator/sequence_sort.h"
#include "program/generator/turret_model.h"

namespace tarnivex::test {
namespace {

// Builds small drawings whose records each carry a readable mark, sorts them on disk by a list of
// tool lines, and checks the order by reading the marks back. Records between two breaks form a
// segment: tools are ordered only within it, and an untooled record travels with the tooled one
// before it, or stays in front when the segment starts with it. The sort rewrites the file it is
// given, so a test saves first, sorts, then loads the same path. The last test covers the next
// step, where the main copies are replaced from the sorted drawing.
DrawingEntity Marked(DrawingEntity e, const std::string& mark) {
    e.Text = mark;
    e.Text.resize(DrawingEntity::kTextWidth, ' ');
    return e;
}

DrawingEntity Untooled(const std::string& mark) {
    DrawingEntity e;
    e.EntityCode = kCodeMove;
    return Marked(e, mark);
}

DrawingEntity Tooled(const StationRecord& tool, const std::string& mark) {
    DrawingEntity e;
    e.EntityCode = kCodePunch;
    e.Tool = tool;
    return Marked(e, mark);
}

DrawingEntity Break(std::int16_t code, const std::string& mark) {
    DrawingEntity e;
    e.EntityCode = code;
    return Marked(e, mark);
}

// The sequence line that names this tool. Two tools share a line only if shape, trimmed
// description, four dimensions, angle text and type number all agree, so a test can tell tools
// apart by changing just one of these.
SequenceTool LineOf(const StationRecord& t) {
    SequenceTool line;
    line.ShapeCode = t.ShapeCode;
    line.Description = TrimBlanks(t.Description);
    for (std::size_t k = 0; k < 4; ++k) line.Dims[k] = t.Dims.Items[k];
    // The angle goes in as text chosen by the station's class: a turning station gives "idx" even
    // with an offset of 45, while a fixed one at 22.5 gets a line of its own.
    line.AngleText = ToolAngleText(t.Station.TypeClass, t.AngleOffset);
    line.TypeNumber = t.Station.TypeNumber;
    return line;
}

std::vector<std::string> Marks(const std::string& path) {
    Drawing d;
    // EXPECT rather than ASSERT, because a fatal assertion cannot be used in a function that
    // returns a value.
    EXPECT_TRUE(LoadDrawing(path, d));
    std::vector<std::string> marks;
    for (const DrawingEntity& e : d.Entities) marks.push_back(TrimBlanks(e.Text));
    return marks;
}

class SequenceSortTest : public ::testing::Test {
protected:
    StationRecord a = MakeTool("A", 10, 0, 15);
    StationRecord b = MakeTool("B", 20, 20, 15);
    TempDir dir;
};

TEST_F(SequenceSortTest, EachSegmentIsOrderedByTheSequenceAndTheBreaksStayBetweenThem) {
    StationRecord turned = MakeTool("B", 20, 20, 25);  // a turning station: angle text "idx"
    turned.AngleOffset = 45;
    StationRecord other = MakeTool("A", 10, 0, 15);
    other.AngleOffset = 22.5f;  // same tool at another angle: another line
    DrawingBuilder drawing;
    drawing.Material("Steel")
        .AddRaw(Untooled("lead"))
        .AddRaw(Tooled(a, "a1"))
        .AddRaw(Untooled("after a1"))
        .AddRaw(Tooled(b, "b1"))
        .AddRaw(Tooled(other, "a22"))
        .AddRaw(Tooled(a, "a2"))
        .AddRaw(Break(kCodeReposition, "repo"))
        .AddRaw(Tooled(turned, "t1"))
        .AddRaw(Tooled(b, "b2"))
        .AddRaw(Untooled("after b2"))
        .AddRaw(Tooled(a, "a3"))
        .AddRaw(Break(kCodeSheetManipulation, "sheet"))
        .AddRaw(Untooled("last lead"))
        .AddRaw(Tooled(a, "a4"));
    // The same order whatever the window the write holds at once.
    for (const std::int32_t window : {kSortWindowRecords, 1, 2, 4}) {
        // Saved afresh for each window, since the sort works in place and a second pass would
        // otherwise start from sorted records.
        const std::string path = drawing.Save(dir / "Progsplt.drw");
        ASSERT_TRUE(SortDrawingBySequence(path, {LineOf(b), LineOf(turned), LineOf(a), LineOf(other)}, window));
        // In the first segment b1 moves ahead of a1, "after a1" follows a1, and a2 stays behind a1
        // because equal tools keep their drawing order. b2 likewise takes "after b2" along, ahead
        // of t1.
        EXPECT_EQ(Marks(path), (std::vector<std::string>{"lead", "b1", "a1", "after a1", "a2", "a22", "repo", "b2",
                                                        "after b2", "t1", "a3", "sheet", "last lead", "a4"}))
            << window;
        Drawing sorted;
        ASSERT_TRUE(LoadDrawing(path, sorted));
        // One more than the 14 entities added above.
        EXPECT_EQ(sorted.Header.RecordCount, 15);
        EXPECT_EQ(TrimBlanks(sorted.Header.Text), "Steel");
    }
}

TEST_F(SequenceSortTest, RecordsOfAToolNoLineNamesKeepTheirPlaceAtTheEndOfTheirSegment) {
    const StationRecord lost = MakeTool("C", 5, 0, 15);
    DrawingBuilder drawing;
    drawing.AddRaw(Tooled(lost, "c1"))
        .AddRaw(Untooled("after c1"))
        .AddRaw(Tooled(a, "a1"))
        .AddRaw(Tooled(lost, "c2"))
        .AddRaw(Break(kCodeReposition, "repo"))
        .AddRaw(Tooled(lost, "c3"))
        .AddRaw(Tooled(a, "a2"));
    const std::string path = drawing.Save(dir / "Progsplt.drw");
    ASSERT_TRUE(SortDrawingBySequence(path, {LineOf(a)}));
    // Only a1 and a2 match the line. c1 keeps its follower and stays ahead of c2, and c3 does not
    // cross the break.
    EXPECT_EQ(Marks(path), (std::vector<std::string>{"a1", "c1", "after c1", "c2", "repo", "a2", "c3"}));
}

TEST_F(SequenceSortTest, WithoutToolLinesNothingIsLost) {
    DrawingBuilder drawing;
    drawing.AddRaw(Untooled("n1")).AddRaw(Tooled(a, "a1")).AddRaw(Untooled("n2"));
    const std::string path = drawing.Save(dir / "Progsplt.drw");
    ASSERT_TRUE(SortDrawingBySequence(path, {}));
    EXPECT_EQ(Marks(path), (std::vector<std::string>{"n1", "a1", "n2"}));
}

TEST_F(SequenceSortTest, ADescriptionWithLeadingBlanksMatchesAndIsStoredLeftAligned) {
    StationRecord shifted = a;
    shifted.Description = "   " + TrimBlanks(a.Description);
    // Back to the fixed field width, as the three blanks in front made the text longer.
    shifted.Description.resize(StationRecord::kDescriptionWidth, ' ');
    DrawingBuilder drawing;
    drawing.AddRaw(Tooled(b, "b1")).AddRaw(Tooled(shifted, "a1"));
    const std::string path = drawing.Save(dir / "Progsplt.drw");
    ASSERT_TRUE(SortDrawingBySequence(path, {LineOf(a), LineOf(b)}));
    Drawing sorted;
    ASSERT_TRUE(LoadDrawing(path, sorted));
    ASSERT_EQ(sorted.Entities.size(), 2u);
    EXPECT_EQ(TrimBlanks(sorted.Entities[0].Text), "a1");
    // Compares the whole tool, so matching alone is not enough: the description must also have
    // been written back without its leading blanks.
    EXPECT_EQ(sorted.Entities[0].Tool, a);
}

TEST_F(SequenceSortTest, ADamagedDrawingIsLeftAsItWas) {
    // One record and ten bytes over, so the file is no whole number of records.
    const std::string path = dir.Write("Progsplt.drw", std::string(DrawingEntity::kSize + 10, 'x'));
    EXPECT_FALSE(SortDrawingBySequence(path, {LineOf(a)}));
    // A file that cannot be read counts as size 0 and fails here too.
    EXPECT_EQ(ReadFileBytes(path).value_or("").size(), DrawingEntity::kSize + 10);
    EXPECT_FALSE(SortDrawingBySequence(dir / "Missing.drw", {LineOf(a)}));
}

TEST(MainCopies, ProgmainIsMadeAgainFromProgspltWithTheSideFilesThatTravel) {
    TempDir dir;
    dir.Write("Progsplt.drw", "sorted");
    for (const char* ext : {"bmp", "nts", "dxf", "usr", "SEQ", "prg", "rpt", "inf", "drg"})
        dir.Write(std::string("Progsplt.") + ext, std::string("split ") + ext);
    dir.Write("Progmain.drw", "old");
    dir.Write("Progmain.old", "stale");
    dir.Write("Progmain.dxf", "main dxf");
    ASSERT_TRUE(ReplaceMainCopies(dir.Path()));
    std::vector<std::string> mains;
    for (const auto& e : ListDirectory(dir.Path()))
        if (e.name.rfind("Progmain.", 0) == 0) mains.push_back(e.name);
    std::sort(mains.begin(), mains.end());
    // Of the nine side files only bmp and nts are carried over. The earlier Progmain.old and
    // Progmain.dxf are gone, although a Progsplt.dxf was there to copy.
    EXPECT_EQ(mains, (std::vector<std::string>{"Progmain.bmp", "Progmain.drw", "Progmain.nts"}));
    EXPECT_EQ(dir.Read("Progmain.drw"), "sorted");
    EXPECT_EQ(dir.Read("Progmain.bmp"), "split bmp");
}

}  // namespace
}  // namespace tarnivex::test
