/*
 * Runs SplitDoubleRectangles over small drawings saved in a scratch directory and checks what it
 * leaves in the file. A rectangle with two punching tools becomes four line strokes, one per side,
 * with the tools alternating. Other rectangles stay one record but have their corner code and
 * signs normalised, and repositions get their clamp positions. A drawing that needs none of this
 * must keep its file as it is, which the last test proves through a hard link.
 */
#include "program/hits/double_rectangles.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>

#include "drawing/bind.h"
#include "drawing/entity_helpers.h"
#include "hits_fixture.h"
#include "platform/files.h"

namespace tarnivex::test {
namespace {

class DoubleRectangles : public HitsTest {
protected:
    std::string Part() const { return dir.Path() + "Progpart.drw"; }

    // L by W at A about the origin, inside unless `side` > 0; Tool along sides 1 and 3, Tool2
    // along 2 and 4.
    static DrawingEntity Rectangle(float L, float W, const StationRecord& tool,
                                   const StationRecord& tool2, std::int16_t side = -1,
                                   std::int16_t mirror = -1) {
        DrawingEntity r = MakeAt(kCodeRectangle, 0, 0, tool);
        CopyStationRecord(tool2, r.Tool2);
        const RectangleFields rect(r);
        rect.Length() = L;
        rect.Width() = W;
        // Three different values, so that a stroke taking its end adjustment from the wrong field
        // is noticed.
        rect.EndAdjust() = 2.5f;
        rect.RoundToolValue() = 3.5f;
        rect.RoundToolValue2() = 4.5f;
        r.Side = side;
        rect.CornerCode() = mirror;
        r.Tag = 42;
        r.EndAction = {kActionStop, 0};
        return r;
    }
    static StationRecord Square(float w, float h, float angle = 0) { return MakeTool("D", w, h, 15, angle); }
};

// The sides are drawn 100 and 60 long. Each stroke is shortened by the second dimension of the
// tool on the neighbouring sides, 10 in both cases, which leaves 90 and 50. The first stroke keeps
// its start at (-50, -30) and gives up the length at its end, x = 40 instead of 50.
TEST_F(DoubleRectangles, AreReplacedByFourStrokesAndTheDrawingGrows) {
    Builder()
        .Add(MakePunch(1, 1, Square(5, 5)))
        .Add(Rectangle(100, 60, Square(20, 10), Square(30, 10, 90)))
        .Add(MakePunch(2, 2, Square(5, 5)))
        .Save(Part());
    ASSERT_TRUE(Succeeded(SplitDoubleRectangles(run, Part())));
    const Drawing d = Load(Part());
    ASSERT_EQ(Codes(d.Entities), (std::vector<int>{kCodePunch, kCodeLineProfile, kCodeLineProfile,
                                                   kCodeLineProfile, kCodeLineProfile, kCodePunch}));
    // Six entities and the header, which counts as a record too.
    EXPECT_EQ(d.Header.RecordCount, 7);
    const std::vector<float> lengths = {LineFields(d.Entities[1]).Length(), LineFields(d.Entities[2]).Length(),
                                        LineFields(d.Entities[3]).Length(), LineFields(d.Entities[4]).Length()};
    EXPECT_EQ(lengths, (std::vector<float>{90, 50, 90, 50}));
    EXPECT_EQ(LineFields(d.Entities[1]).Start(), (Point{-50, -30}));
    EXPECT_EQ(LineFields(d.Entities[1]).End(), (Point{40, -30}));
    EXPECT_EQ(d.Entities[1].Tool.Dims(1), 20.0f);
    EXPECT_EQ(d.Entities[2].Tool.Dims(1), 30.0f);
    EXPECT_EQ(d.Entities[4].EndAction.Action, kActionStop);
    EXPECT_EQ(d.Entities[1].Tag, 42);
    EXPECT_EQ(PunchFields(d.Entities[5]).Hit(), (Point{2, 2}));
    // Neither the temporary file nor a progress report may be left behind by the pass.
    EXPECT_FALSE(FileExists(dir.Path() + "DblRct.tmp"));
    EXPECT_TRUE(ui.progress.empty());
}

// Sides 1 and 3 still lose the 10 of Tool2, which stands square to them at 90. Tool at 45 lines up
// with no side, so it takes nothing off sides 2 and 4, and the second stroke keeps its full 60.
TEST_F(DoubleRectangles, AToolAtAnAngleOffTheSidesShortensNothing) {
    Builder().Add(Rectangle(100, 60, Square(20, 10, 45), Square(30, 10, 90))).Save(Part());
    ASSERT_TRUE(Succeeded(SplitDoubleRectangles(run, Part())));
    const Drawing d = Load(Part());
    ASSERT_EQ(d.Entities.size(), 4u);
    EXPECT_EQ(LineFields(d.Entities[0]).Length(), 90.0f);
    EXPECT_EQ(LineFields(d.Entities[1]).Length(), 60.0f);
}

TEST_F(DoubleRectangles, AMirroredRectangleIsWalkedTheOtherWay) {
    // Same rectangle twice, with corner codes 0 and 2. Strokes 0 to 3 come from the first and 4 to
    // 7 from the second, so index 4 is compared with 0 and 5 with 1.
    Builder()
        .Add(Rectangle(100, 60, Square(20, 10), Square(30, 10, 90), -1, 0))
        .Add(Rectangle(100, 60, Square(20, 10), Square(30, 10, 90), -1, 2))
        .Save(Part());
    ASSERT_TRUE(Succeeded(SplitDoubleRectangles(run, Part())));
    const Drawing d = Load(Part());
    ASSERT_EQ(d.Entities.size(), 8u);
    EXPECT_EQ(d.Entities[4].Side, -d.Entities[0].Side);
    // Without this the comparison above would also hold for two sides of 0.
    EXPECT_NE(d.Entities[0].Side, 0);
    // The second walks its first side from the same corner the other way across the width.
    EXPECT_EQ(LineFields(d.Entities[5]).Direction(), 270.0f);
    EXPECT_EQ(LineFields(d.Entities[1]).Direction(), 90.0f);
}

TEST_F(DoubleRectangles, OutsideWithARoundTool) {
    // As drawn, unbound: binding would put its own pitches into the values handed to the strokes.
    DrawingEntity r = Rectangle(100, 60, MakeTool("A", 6, 0, 15), Square(30, 10, 90), 1);
    DrawingEntity corner = r;
    BindEntity(corner, run.Bind);
    // The corner is worked out by binding a copy and then carried over, because the raw record
    // goes into the file without being bound.
    RectangleFields(r).Corner() = RectangleFields(corner).Corner();
    Builder().AddRaw(r).Save(Part());
    ASSERT_TRUE(Succeeded(SplitDoubleRectangles(run, Part())));
    const Drawing d = Load(Part());
    ASSERT_EQ(d.Entities.size(), 4u);
    for (int k = 0; k < 4; ++k) {
        SCOPED_TRACE(k);
        const DrawingEntity& s = d.Entities[static_cast<std::size_t>(k)];
        // Even strokes use the round tool and odd ones the square Tool2, and only the square
        // tool's strokes are marked to end inside. Working outside, neither tool shortens a side,
        // so the lengths stay 100 and 60.
        EXPECT_EQ(s.EndsInside, k % 2 == 0 ? 0 : -1);
        EXPECT_EQ(LineFields(s).StartAdjust(), 2.5f);
        EXPECT_EQ(LineFields(s).EndAdjust(), 2.5f);
        EXPECT_EQ(LineFields(s).Length(), k % 2 == 0 ? 100.0f : 60.0f);
    }
}

TEST_F(DoubleRectangles, OthersAreNormalisedOnlyAndClampsRecomputed) {
    DrawingEntity first = MakeAt(kCodeReposition, 0, 0);
    PointEntityFields(first).MoveDistance() = 500;
    DrawingEntity second = first;
    PointEntityFields(second).MoveDistance() = 300;
    // Neither rectangle may be split: one has its second tool on a cutting head, the other has no
    // second tool. Corner code 3 is turned into a negative length, code 4 into a negative length
    // and width.
    DrawingEntity cutHead = Rectangle(100, 60, Square(20, 10), MakeTool("P", 0, 0, 5), -1, 3);
    DrawingEntity oneTool = Rectangle(100, 60, Square(20, 10), StationRecord{}, -1, 4);
    Builder().Add(first).Add(cutHead).Add(oneTool).Add(second).Save(Part());
    ASSERT_TRUE(Succeeded(SplitDoubleRectangles(run, Part())));
    const Drawing d = Load(Part());
    ASSERT_EQ(Codes(d.Entities), (std::vector<int>{kCodeReposition, kCodeRectangle, kCodeRectangle,
                                                   kCodeReposition}));
    EXPECT_EQ(PointEntityFields(d.Entities[0]).Clamp1(), -400.0f);
    EXPECT_EQ(PointEntityFields(d.Entities[0]).Clamp2(), 400.0f);
    // Clamps of 100 and 900 moved by 500 and then by 300; the rectangles between the two
    // repositions do not disturb the running positions.
    EXPECT_EQ(PointEntityFields(d.Entities[3]).Clamp1(), -700.0f);
    EXPECT_EQ(PointEntityFields(d.Entities[3]).Clamp2(), 100.0f);
    EXPECT_EQ(RectangleFields(d.Entities[1]).Length(), -100.0f);
    EXPECT_EQ(RectangleFields(d.Entities[1]).CornerCode(), -1);
    EXPECT_EQ(RectangleFields(d.Entities[2]).Length(), -100.0f);
    EXPECT_EQ(RectangleFields(d.Entities[2]).Width(), -60.0f);
    EXPECT_EQ(d.Header.RecordCount, 5);
}

TEST_F(DoubleRectangles, AHeaderOnlyDrawingKeepsItsHeader) {
    Builder().Sheet(300, 200).Save(Part());
    const Drawing before = Load(Part());
    ASSERT_TRUE(Succeeded(SplitDoubleRectangles(run, Part())));
    const Drawing after = Load(Part());
    EXPECT_EQ(after.Header, before.Header);
    EXPECT_TRUE(after.Entities.empty());
}

// The pass shows nothing, so a drawing it would write back byte for byte is left alone; one
// whose repositions get their clamps, or whose header counts no record, is still rewritten.
TEST_F(DoubleRectangles, ADrawingItWouldNotChangeIsNotRewritten) {
    DrawingEntity reposition = MakeAt(kCodeReposition, 0, 0);
    PointEntityFields(reposition).MoveDistance() = 500;
    DrawingHeader countsNothing;
    ClearEntity(countsNothing);
    countsNothing.Tag = kHeaderCurrentForm;
    struct Case {
        const char* name;
        std::function<void()> save;
        bool rewritten;
    };
    const Case cases[] = {
        {"punches and a profile",
         [&] {
             Builder().Add(MakePunch(1, 1, Square(5, 5))).Add(MakeLine(kCodeLineProfile, 0, 0, 10, 0, Square(5, 5)))
                 .Save(Part());
         },
         false},
        {"a reposition", [&] { Builder().Add(MakePunch(1, 1, Square(5, 5))).Add(reposition).Save(Part()); }, true},
        {"a rectangle of one tool", [&] { Builder().Add(Rectangle(100, 60, Square(20, 10), StationRecord{}, -1, 3)).Save(Part()); },
         true},
        {"a header counting no record",
         [&] { dir.Write("Progpart.drw", EntityBytes(countsNothing) + EntityBytes(MakePunch(1, 1, Square(5, 5)))); },
         true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Both names must go before the next case, since create_hard_link throws when the new name
        // already exists.
        std::filesystem::remove(Part());
        std::filesystem::remove(dir.Path() + "Linked.drw");
        c.save();
        const std::string before = dir.Read("Progpart.drw");
        // A second name for the file: a rewrite puts a new file under the first name only.
        std::filesystem::create_hard_link(Part(), dir.Path() + "Linked.drw");
        ASSERT_TRUE(Succeeded(SplitDoubleRectangles(run, Part())));
        // An untouched file still has both names, a count of 2. A file replaced under the first
        // name leaves the old one to Linked.drw alone, so the new one counts 1.
        EXPECT_EQ(std::filesystem::hard_link_count(Part()), c.rewritten ? 1u : 2u);
        EXPECT_EQ(dir.Read("Progpart.drw") == before, !c.rewritten);
    }
    // Reads what the last case left on disk, so that case must stay last. The count of 1 is the
    // header alone.
    EXPECT_EQ(Load(Part()).Header.RecordCount, 1);  // the header that counted none
}

}  // namespace
}  // namespace tarnivex::test
