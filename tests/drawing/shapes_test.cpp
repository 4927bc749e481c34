/*
 * Checks what binding derives for single-D, double-D, obround and rounded-rectangle shapes: their
 * points, their two boxes, the side and the hit data, with and without a tool. The helpers build a
 * shape from its two sizes and a simple punching tool. Tool, side and angle have to be set before
 * BindEntity, which reads them and writes its results into the same record. Since sizes and side
 * can themselves be replaced, some tests bind a record again and check what the second pass makes
 * of it.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "drawing/bind.h"
#include "drawing/entity_fields.h"
#include "drawing/entity_helpers.h"
#include "drawing/shapes.h"

namespace tarnivex {
namespace {

// Type class 10 makes the tool count as a punching tool; a test that wants a cutting head changes
// the class afterwards.
StationRecord PunchTool(char letter, float d1, float d2) {
    StationRecord tool;
    tool.Defined = 1;
    tool.ShapeCode = std::string(1, letter);
    tool.Dims(1) = d1;
    tool.Dims(2) = d2;
    tool.Station.TypeClass = 10;
    return tool;
}

// p1 and p2 are the two sizes every shape keeps first: a D-shape's radius and flat, the others'
// length and width.
DrawingEntity Shape(std::int16_t code, float p1, float p2, float x = 0, float y = 0) {
    DrawingEntity e;
    ClearEntity(e);
    e.EntityCode = code;
    ShapeFields(e).Centre() = {x, y};
    e.Params(1) = p1;
    e.Params(2) = p2;
    return e;
}

void ExpectPoint(const Point& p, double x, double y) {
    EXPECT_NEAR(p.X, x, 1e-4);
    EXPECT_NEAR(p.Y, y, 1e-4);
}

// The box corners are numbered from 1: box(1) is the low corner and box(2) the high one.
void ExpectBox(const Array1<Point, 2>& box, double x1, double y1, double x2, double y2) {
    ExpectPoint(box(1), x1, y1);
    ExpectPoint(box(2), x2, y2);
}

TEST(SingleDTest, PointsAndBoxesWithoutTool) {
    DrawingEntity d = Shape(kCodeSingleD, -10, 15);
    BindEntity(d, {});
    EXPECT_FLOAT_EQ(SingleDFields(d).Radius(), 10);
    EXPECT_FLOAT_EQ(SingleDFields(d).Diameter(), 20);
    ExpectPoint(SingleDFields(d).FlatMiddle(), 0, 5);   // middle of the flat
    ExpectPoint(SingleDFields(d).OppositeFlat(), 0, -10);  // opposite the flat
    ExpectPoint(d.Points(3), 0, 5);
    ExpectPoint(d.Points(6), 0, 5);
    ExpectBox(d.Extent1, -10, -10, 10, 10);
    ExpectBox(d.Extent2, -10.1, -10.1, 10.1, 10.1);
    EXPECT_EQ(d.Side, 0);

    // No flat: both ends at the bottom, the arc a full turn, its middle at the top.
    DrawingEntity round = Shape(kCodeSingleD, 10, 0, 3, 4);
    BindEntity(round, {});
    // With the centre at (3, 4) and radius 10, the lowest point is 4 - 10 = -6 and the highest 4 +
    // 10 = 14.
    ExpectPoint(SingleDFields(round).FlatMiddle(), 3, -6);
    ExpectPoint(SingleDFields(round).OppositeFlat(), 3, 14);
}

TEST(DShapeTest, SmallShapesGetAFiveMillimetrePickBox) {
    for (std::int16_t code : {kCodeSingleD, kCodeDoubleD}) {
        DrawingEntity d = Shape(code, 1, 1.5f, 20, 30);
        BindEntity(d, {});
        // The circle itself is only 2 across, so the box is widened to 5 about the centre: 20 -
        // 2.5 = 17.5 and 20 + 2.5 = 22.5.
        ExpectBox(d.Extent2, 17.5, 27.5, 22.5, 32.5);
    }
}

// The width -12 becomes 12, which puts the flats 6 above and below the centre. Each flat then
// reaches sqrt(100 - 36) = 8 to either side, so from the centre (1, 1) the corners are (-7, -5)
// and (9, 7). The first box still covers the whole circle and is not cut back to the flats.
TEST(DoubleDTest, FlatsAcrossTheWidth) {
    DrawingEntity d = Shape(kCodeDoubleD, 10, -12, 1, 1);
    BindEntity(d, {});
    EXPECT_FLOAT_EQ(DoubleDFields(d).AcrossFlat(), 12);
    ExpectPoint(DoubleDFields(d).LowerFlatStart(), -7, -5);
    ExpectPoint(DoubleDFields(d).UpperFlatEnd(), 9, 7);
    ExpectBox(d.Extent1, -9, -9, 11, 11);
}

// A flat size of 30 lies outside a circle of radius 5, where the half chord would be the root of a
// negative number: 25 - 225 for the double D. The half chord has to be held at 0, or the points
// become NaN; point 1 therefore sits at the centre's X.
TEST(DShapeTest, FlatBeyondTheCircleGivesFinitePoints) {
    for (std::int16_t code : {kCodeSingleD, kCodeDoubleD}) {
        DrawingEntity d = Shape(code, 5, 30);
        BindEntity(d, {});
        for (int i = 1; i <= 6; ++i) {
            EXPECT_TRUE(std::isfinite(d.Points(i).X) && std::isfinite(d.Points(i).Y)) << code;
        }
        EXPECT_FLOAT_EQ(d.Points(1).X, 0) << code;
    }
}

TEST(SingleDTest, MatchingToolSetsTheSizeAndBindingAgainChangesNothing) {
    DrawingEntity d = Shape(kCodeSingleD, 10, 15);
    // Letter G matches the single D. Its first size is a diameter, so 16 gives radius 8, and its
    // second is the flat size. The side was left at 0 and becomes -1, inside.
    d.Tool = PunchTool('G', 16, 12);
    BindEntity(d, {});
    EXPECT_FLOAT_EQ(SingleDFields(d).Radius(), 8);
    EXPECT_FLOAT_EQ(SingleDFields(d).AcrossFlat(), 12);
    EXPECT_FLOAT_EQ(SingleDFields(d).Diameter(), 16);
    EXPECT_EQ(d.Side, -1);
    EXPECT_EQ(SingleDFields(d).ClearInside(), -1);
    // The second pass must find the same size and side again; a radius halved anew on each binding
    // would show here.
    const DrawingEntity once = d;
    BindEntity(d, {});
    EXPECT_EQ(d, once);

    // A tool of another letter does not resize it.
    DrawingEntity other = Shape(kCodeDoubleD, 10, 15);
    other.Tool = PunchTool('G', 16, 12);
    BindEntity(other, {});
    EXPECT_FLOAT_EQ(DoubleDFields(other).Radius(), 10);
    // The double D takes its size from letter H, with the same meaning of the two sizes.
    DrawingEntity doubleD = Shape(kCodeDoubleD, 10, 15);
    doubleD.Tool = PunchTool('H', 16, 12);
    BindEntity(doubleD, {});
    EXPECT_FLOAT_EQ(DoubleDFields(doubleD).Radius(), 8);
    EXPECT_FLOAT_EQ(DoubleDFields(doubleD).AcrossFlat(), 12);
}

// The tool is 6 wide, so its centre runs 3 inside or outside the radius of 10: at 7 or 13. The
// reach is the tool's outer edge, 7 + 3 = 10 or 13 + 3 = 16. A single hit shrinks the path box to
// the centre but leaves the reach as it was.
TEST(SingleDTest, ToolPathAndReachBySideAndHits) {
    struct Case {
        const char* name;
        char letter;
        std::int16_t side;
        std::int16_t counts1;
        double path, reach;  // half sizes of Extent1 (0: the centre) and Extent2
        std::int16_t counts3;
    };
    const Case cases[] = {
        {"inside", 'B', 0, 0, 7, 10, -1},
        {"outside", 'B', 1, 0, 13, 16, -1},
        {"round tool", 'A', -1, 0, 7, 10, 0},
        {"one hit inside", 'B', 0, 1, 0, 10, -1},
        {"one hit outside", 'B', 1, 1, 0, 16, -1},
    };
    for (const Case& c : cases) {
        DrawingEntity d = Shape(kCodeSingleD, 10, 15, 100, 200);
        d.Tool = PunchTool(c.letter, 6, 6);
        d.Side = c.side;
        SingleDFields(d).SingleHit() = c.counts1;
        BindEntity(d, {});
        SCOPED_TRACE(c.name);
        ExpectBox(d.Extent1, 100 - c.path, 200 - c.path, 100 + c.path, 200 + c.path);
        ExpectBox(d.Extent2, 100 - c.reach, 200 - c.reach, 100 + c.reach, 200 + c.reach);
        EXPECT_EQ(SingleDFields(d).ClearInside(), c.counts3);
        // Side 0 is replaced by -1 once a punching tool is bound; a side that was given stays.
        EXPECT_EQ(d.Side, c.side == 0 ? -1 : c.side);
    }
}

// Type class 5 must shut out the whole tool: the matching letter G would otherwise set the radius
// to 8 and the side to -1. The result is the same as with no tool at all.
TEST(SingleDTest, CuttingHeadIsNoPunchingTool) {
    DrawingEntity d = Shape(kCodeSingleD, 10, 15);
    d.Tool = PunchTool('G', 16, 12);
    d.Tool.Station.TypeClass = 5;
    BindEntity(d, {});
    EXPECT_EQ(d.Side, 0);
    EXPECT_FLOAT_EQ(SingleDFields(d).Radius(), 10);
    ExpectBox(d.Extent2, -10.1, -10.1, 10.1, 10.1);
}

// The slot is given 10 wide in every case, so a different width after binding comes from the tool.
struct ObroundCase {
    const char* name;
    float length;
    float toolLength, toolWidth;
    float width;       // after binding
    double straight;   // Params(5)
    double pitch;      // Params(3)
    int hits;          // Counts(1)
};

// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of
// ObroundCase. Without it a failing case would be printed as raw bytes.
void PrintTo(const ObroundCase& c, std::ostream* os) { *os << c.name; }

class ObroundToolTest : public ::testing::TestWithParam<ObroundCase> {};

TEST_P(ObroundToolTest, InsideToolOfSeveralLengths) {
    const ObroundCase& c = GetParam();
    DrawingEntity o = Shape(kCodeObround, c.length, 10);
    o.Tool = PunchTool('F', c.toolLength, c.toolWidth);
    BindEntity(o, {});
    EXPECT_FLOAT_EQ(ObroundFields(o).Width(), c.width);
    EXPECT_NEAR(ObroundFields(o).StraightLength(), c.straight, 1e-4);
    EXPECT_NEAR(ObroundFields(o).Pitch(), c.pitch, 1e-4);
    EXPECT_EQ(ObroundFields(o).HitCount(), c.hits);
    EXPECT_EQ(ObroundFields(o).ClearInside(), -1);
    // A single hit falls on the centre, so the path box has no size.
    if (c.hits == 1) {
        ExpectBox(o.Extent1, 0, 0, 0, 0);
    } else {
        EXPECT_NEAR(o.Extent1(2).X, ObroundFields(o).Length() / 2, 1e-4);
    }
}

// The last argument turns each case's name into part of the test name, so the names must be unique
// and free of spaces and punctuation.
INSTANTIATE_TEST_SUITE_P(
    Lengths, ObroundToolTest,
    ::testing::Values(ObroundCase{"WholeNumberOfPitches", 30, 10, 5, 5, 25, 5, 5},
                      ObroundCase{"OneMoreForTheRemainder", 32, 10, 5, 5, 27, 5, 6},
                      ObroundCase{"ToolAsLongAsTheSlot", 30, 30, 8, 8, 22, 0, 1},
                      ObroundCase{"ToolLongerThanTheSlot", 30, 40, 8, 8, 32, 0, 1},
                      // A tool no longer than wide cannot step: one hit, no division.
                      ObroundCase{"SquareObroundTool", 30, 10, 10, 10, 20, 0, 1}),
    [](const auto& info) { return std::string(info.param.name); });

// The straight part is 30 - 10 = 20, so before turning the corner is at (-10, -5); turned by 90
// degrees it comes to (5, -10). The box turns too and is 10 wide and 30 high.
TEST(ObroundTest, OutlineWithoutToolKeepsTheSignOfItsLength) {
    DrawingEntity o = Shape(kCodeObround, 30, 10);
    ObroundFields(o).Angle() = 90;
    BindEntity(o, {});
    EXPECT_FLOAT_EQ(ObroundFields(o).StraightLength(), 20);
    ExpectPoint(ObroundFields(o).Corner(), 5, -10);
    ExpectPoint(ObroundFields(o).OppositeCorner(), -5, 10);
    ExpectBox(o.Extent1, -5, -15, 5, 15);

    // The width is taken off the magnitude, so -30 gives -20 and not -40, and the corner moves to
    // the other end in X.
    DrawingEntity negative = Shape(kCodeObround, -30, 10);
    BindEntity(negative, {});
    EXPECT_FLOAT_EQ(ObroundFields(negative).StraightLength(), -20);
    ExpectPoint(ObroundFields(negative).Corner(), 10, -5);
}

TEST(ObroundTest, RoundToolWidensTheSlotAndSetsTheNibbleFlagByOneThird) {
    struct Case {
        float diameter;
        std::int16_t side;
        float width;
        std::int16_t counts3;
    };
    // An inside tool of 12 is wider than the slot of 10 and sets its width. A third of the slot is
    // about 3.33, so diameter 3 leaves the flag at 0 and diameter 4 sets it. On the outside the
    // same 12 changes neither.
    const Case cases[] = {{12, 0, 12, -1}, {3, 0, 10, 0}, {4, 0, 10, -1}, {12, 1, 10, 0}};
    for (const Case& c : cases) {
        DrawingEntity o = Shape(kCodeObround, 40, 10);
        o.Tool = PunchTool('A', c.diameter, c.diameter);
        o.Side = c.side;
        BindEntity(o, {});
        EXPECT_FLOAT_EQ(ObroundFields(o).Width(), c.width) << c.diameter << " side " << c.side;
        EXPECT_EQ(ObroundFields(o).ClearInside(), c.counts3) << c.diameter << " side " << c.side;
    }
}

// The half length is 15. The tool centre runs half a tool further out at 17, and the tool's outer
// edge reaches 19; in Y, 5 becomes 7 and 9.
TEST(ObroundTest, OutsideToolWidensTheBoxTwice) {
    DrawingEntity o = Shape(kCodeObround, 30, 10);
    o.Tool = PunchTool('B', 4, 4);
    o.Side = 1;
    BindEntity(o, {});
    ExpectBox(o.Extent1, -17, -7, 17, 7);
    ExpectBox(o.Extent2, -19, -9, 19, 9);
}

// The given corners end where the roundings begin in X, so the box adds the corner radius there, 8
// + 2 = 10, and keeps 5 in Y. The radius loses its sign first.
TEST(RadRectTest, BoxFromTheGivenCornersAndTheCornerRadius) {
    DrawingEntity r = Shape(kCodeRadRect, 20, 10);
    RadRectFields(r).CornerRadius() = -2;
    RadRectFields(r).Corner() = {-8, -5};
    RadRectFields(r).OppositeCorner() = {8, 5};
    BindEntity(r, {});
    EXPECT_FLOAT_EQ(RadRectFields(r).CornerRadius(), 2);
    ExpectPoint(RadRectFields(r).Corner(), -8, -5);
    ExpectPoint(RadRectFields(r).OppositeCorner(), 8, 5);
    ExpectPoint(r.Points(3), -8, -5);
    ExpectPoint(r.Points(6), -8, -5);
    ExpectBox(r.Extent1, -10, -5, 10, 5);
    ExpectBox(r.Extent2, -10, -5, 10, 5);

    r.Tool = PunchTool('A', 4, 4);
    r.Side = 1;
    // The flag is set beforehand to show that binding clears it for an outside tool.
    RadRectFields(r).ClearInside() = -1;
    BindEntity(r, {});
    EXPECT_EQ(RadRectFields(r).ClearInside(), 0);
    ExpectBox(r.Extent1, -12, -7, 12, 7);
    ExpectBox(r.Extent2, -14, -9, 14, 9);

    // The record still carries side 1 from the step above, so it is put back to 0 to let binding
    // choose the inside. Punching the whole area leaves no path round the edge: the first box
    // shrinks to the centre and the second keeps the outline.
    r.Side = 0;
    RadRectFields(r).AreaPunched() = 1;
    BindEntity(r, {});
    EXPECT_EQ(r.Side, -1);
    ExpectBox(r.Extent1, 0, 0, 0, 0);
    ExpectBox(r.Extent2, -10, -5, 10, 5);
}

}  // namespace
}  // namespace tarnivex
