/*
 * Binds rectangle records in place and checks the sizes, held values, flags and boxes that binding
 * leaves in them. Each case builds its own record with the helpers, adds one tool, two or none,
 * and calls BindEntity with a default context. The tool's class, its angle to the shape, and Side
 * choose which rule applies, so the cases are grouped by these. Binding writes results into the
 * fields it reads, so a second bind can give other sizes than the first. The last test calls the
 * angle measurement directly, without a bind.
 */
#include <gtest/gtest.h>

#include <string>

#include "drawing/bind.h"
#include "drawing/entity_fields.h"
#include "drawing/entity_helpers.h"
#include "drawing/rectangles.h"

namespace tarnivex {
namespace {

// The default class 10 gives a small station; cases for a large one pass 25 or 30. TypeNumber is
// not set here.
StationRecord PunchTool(char letter, float d1, float d2, float angle = 0,
                        std::int16_t typeClass = 10) {
    StationRecord tool;
    tool.Defined = 1;
    tool.ShapeCode = std::string(1, letter);
    tool.Dims(1) = d1;
    tool.Dims(2) = d2;
    tool.Station.TypeClass = typeClass;
    tool.Angle = angle;
    return tool;
}

// x and y are the centre, not a corner: a 20 by 10 rectangle at the origin runs from (-10, -5) to
// (10, 5).
DrawingEntity Rectangle(float length, float width, float x = 0, float y = 0, float angle = 0) {
    DrawingEntity e;
    ClearEntity(e);
    e.EntityCode = kCodeRectangle;
    RectangleFields(e).Centre() = {x, y};
    RectangleFields(e).Length() = length;
    RectangleFields(e).Width() = width;
    RectangleFields(e).Angle() = angle;
    return e;
}

// The tolerance is absolute, so coordinates that carry float rounding from a turned shape still
// match.
void ExpectPoint(const Point& p, double x, double y) {
    EXPECT_NEAR(p.X, x, 1e-4);
    EXPECT_NEAR(p.Y, y, 1e-4);
}

// box(1) must be the low corner and box(2) the high one; a box with its corners swapped fails.
void ExpectBox(const Array1<Point, 2>& box, double x1, double y1, double x2, double y2) {
    ExpectPoint(box(1), x1, y1);
    ExpectPoint(box(2), x2, y2);
}

TEST(RectangleTest, CornersWithoutToolAndTheirSigns) {
    // 450 is brought back to 90, so the length of 20 runs along Y and the box is 10 wide and 20
    // high.
    DrawingEntity r = Rectangle(20, 10, 0, 0, 450);
    BindEntity(r, {});
    EXPECT_FLOAT_EQ(RectangleFields(r).Angle(), 90);
    ExpectBox(r.Extent1, -5, -10, 5, 10);

    DrawingEntity flat = Rectangle(20, 10);
    BindEntity(flat, {});
    ExpectPoint(RectangleFields(flat).Corner(), -10, -5);
    ExpectPoint(RectangleFields(flat).OppositeCorner(), 10, 5);
    ExpectPoint(flat.Points(3), -10, -5);
    ExpectPoint(flat.Points(6), -10, -5);
    ExpectBox(flat.Extent1, -10, -5, 10, 5);
    ExpectBox(flat.Extent2, -10, -5, 10, 5);

    // The sign of the length survives in Corner, which moves to X 10, while the box is still
    // ordered from low to high.
    DrawingEntity negative = Rectangle(-20, 10);
    BindEntity(negative, {});
    ExpectPoint(RectangleFields(negative).Corner(), 10, -5);
    ExpectBox(negative.Extent1, -10, -5, 10, 5);

    // A small shape gets a larger Extent2: 3 by 2 at (7, 8) becomes 5 by 5, 7 and 8 plus and minus
    // 2.5. The 20 by 10 shape above keeps its own size.
    DrawingEntity small = Rectangle(3, 2, 7, 8);
    BindEntity(small, {});
    ExpectBox(small.Extent2, 4.5, 5.5, 9.5, 10.5);
}

// AreaPunched 1 asks for a single hit, so the 10 by 5 rectangle becomes the tool's 20 by 10 about
// the same centre. Extent1 shrinks to that centre and Extent2 is the tool around it, 100 plus and
// minus 10 by 50 plus and minus 5. The second tool and the adjust values have no use for one hit
// and are cleared.
TEST(RectangleTest, OneHitTakesTheToolSizeAndClearsTheRest) {
    DrawingEntity r = Rectangle(10, 5, 100, 50);
    r.Tool = PunchTool('D', 20, 10);
    r.Tool2 = PunchTool('B', 5, 5);
    RectangleFields(r).AreaPunched() = 1;
    RectangleFields(r).EndAdjust() = 2;
    RectangleFields(r).RoundToolValue() = 3;
    RectangleFields(r).RoundToolValue2() = 4;
    BindEntity(r, {});
    EXPECT_FLOAT_EQ(RectangleFields(r).Length(), 20);
    EXPECT_FLOAT_EQ(RectangleFields(r).Width(), 10);
    ExpectPoint(RectangleFields(r).Centre(), 100, 50);
    EXPECT_FLOAT_EQ(RectangleFields(r).EndAdjust(), 0);
    EXPECT_FLOAT_EQ(RectangleFields(r).RoundToolValue(), 0);
    EXPECT_FLOAT_EQ(RectangleFields(r).RoundToolValue2(), 0);
    EXPECT_EQ(r.Tool2.Defined, 0);
    EXPECT_EQ(r.Side, -1);
    ExpectBox(r.Extent1, 100, 50, 100, 50);
    ExpectBox(r.Extent2, 90, 45, 110, 55);

    // With the one-side rule the edges through the start corner stay.
    DrawingEntity oneSide = Rectangle(10, 5, 100, 50);
    oneSide.Tool = PunchTool('D', 20, 10);
    RectangleFields(oneSide).AreaPunched() = 1;
    // The start corner is (100 - 5, 50 - 2.5) = (95, 47.5). It stays put while the size doubles,
    // so the centre moves on by half the growth, 5 and 2.5, to (105, 52.5).
    RectangleFields(oneSide).CornerCode() = 1;
    BindEntity(oneSide, {});
    ExpectPoint(RectangleFields(oneSide).Centre(), 105, 52.5);
    ExpectPoint(RectangleFields(oneSide).Corner(), 95, 47.5);

    // A zero length has no sign to grow with.
    DrawingEntity zero = Rectangle(0, 5);
    zero.Tool = PunchTool('D', 20, 10);
    RectangleFields(zero).AreaPunched() = 1;
    // Each size grows by its own sign: the length stays 0 while the width still goes from 5 to 10.
    BindEntity(zero, {});
    EXPECT_FLOAT_EQ(RectangleFields(zero).Length(), 0);
    EXPECT_FLOAT_EQ(RectangleFields(zero).Width(), 10);
}

TEST(RectangleTest, ToolNeitherAlongNorAcrossNeitherGrowsNorWidens) {
    for (std::int16_t side : {0, 1}) {
        DrawingEntity r = Rectangle(40, 30);
        // At 30 degrees the tool lies neither along nor across the shape. Its 50 exceeds both 40
        // and 30, so any growth would show, and the loop covers Side 0 as well as 1.
        r.Tool = PunchTool('D', 50, 50, 30);
        r.Side = side;
        BindEntity(r, {});
        EXPECT_FLOAT_EQ(RectangleFields(r).Length(), 40);
        EXPECT_FLOAT_EQ(RectangleFields(r).Width(), 30);
        ExpectBox(r.Extent1, -20, -15, 20, 15);
        ExpectBox(r.Extent2, -20, -15, 20, 15);
    }
}

TEST(RectangleTest, OutsideToolWidensXByItsExtentAlongWhateverTheAngle) {
    DrawingEntity r = Rectangle(40, 30, 0, 0, 90);
    r.Tool = PunchTool('D', 8, 4, 90);  // along the shape
    r.Side = 1;
    RectangleFields(r).EndAdjust() = 50;
    // The unwidened box runs to 15 in X and 20 in Y. Extent1 adds half the tool's extents, 8 / 2
    // in X and 4 / 2 in Y, giving 19 and 22; Extent2 adds the same again, giving 23 and 24.
    BindEntity(r, {});
    // The corner box is 30 wide in X and 40 high in Y.
    ExpectBox(r.Extent1, -19, -22, 19, 22);
    ExpectBox(r.Extent2, -23, -24, 23, 24);
    EXPECT_FLOAT_EQ(RectangleFields(r).EndAdjust(), 13);  // held to (30 - 4) / 2 after (40 - 8) / 2
    EXPECT_FLOAT_EQ(RectangleFields(r).RoundToolValue(), 0);
    EXPECT_EQ(RectangleFields(r).AreaPunched(), 0);
}

TEST(RectangleTest, InsideToolOnASmallStation) {
    struct Case {
        const char* name;
        float length, width, params3;
        char letter;
        std::int16_t counts1;
        float expected3;
        float expected4;
    };
    // The tool is 10 along and 5 across. A length of 15 has no room for two tools, 2 x 10 = 20, so
    // AreaPunched becomes -1. At 40 by 30 the room is 40 - 20 = 20 and 30 - 10 = 20, which holds
    // the 100 to 20. The round tool drops EndAdjust but keeps its 7, and a negative value goes to
    // 0.
    const Case cases[] = {
        {"narrower than two tools", 15, 8, 3, 'D', -1, 0, 0},
        {"room between the tools", 40, 30, 100, 'D', 0, 20, 0},
        {"round tool", 40, 30, 100, 'A', 0, 0, 7},
        {"negative corner value", 40, 30, -4, 'D', 0, 0, 0},
    };
    for (const Case& c : cases) {
        DrawingEntity r = Rectangle(c.length, c.width);
        r.Tool = PunchTool(c.letter, 10, 5);
        RectangleFields(r).EndAdjust() = c.params3;
        RectangleFields(r).RoundToolValue() = 7;
        BindEntity(r, {});
        SCOPED_TRACE(c.name);
        EXPECT_EQ(RectangleFields(r).AreaPunched(), c.counts1);
        EXPECT_FLOAT_EQ(RectangleFields(r).EndAdjust(), c.expected3);
        EXPECT_FLOAT_EQ(RectangleFields(r).RoundToolValue(), c.letter == 'A' ? 7 : c.expected4);
        EXPECT_FLOAT_EQ(RectangleFields(r).Length(), c.length);
    }
}

// The first bind marks the rectangle as one hit with AreaPunched -1 but leaves its 8 by 4 size
// alone.
TEST(RectangleTest, LargeStationToolThatCoversTheRectangleIsOneHitAndStaysSoWhenBoundAgain) {
    DrawingEntity r = Rectangle(8, 4, 10, 10);
    r.Tool = PunchTool('D', 10, 5, 0, 25);
    BindEntity(r, {});
    EXPECT_EQ(RectangleFields(r).AreaPunched(), -1);
    EXPECT_FLOAT_EQ(RectangleFields(r).EndAdjust(), 0);
    EXPECT_FLOAT_EQ(RectangleFields(r).Length(), 8);
    EXPECT_FLOAT_EQ(RectangleFields(r).Width(), 4);
    ExpectBox(r.Extent1, 10, 10, 10, 10);

    // Now AreaPunched is already set on entry, so this bind treats the record as one hit and takes
    // over the tool's 10 by 5. The centre does not move, which keeps Extent1 the same.
    BindEntity(r, {});
    EXPECT_FLOAT_EQ(RectangleFields(r).Length(), 10);
    EXPECT_FLOAT_EQ(RectangleFields(r).Width(), 5);
    ExpectBox(r.Extent1, 10, 10, 10, 10);

    // Larger than the tool: both sizes grow to its diameter and the value is held.
    DrawingEntity large = Rectangle(30, 6);
    large.Tool = PunchTool('D', 10, 5, 0, 25);
    RectangleFields(large).EndAdjust() = 100;
    BindEntity(large, {});
    // The width grows to the tool's first dimension, 10, and not to its second, 5; the length of
    // 30 is already larger and needs no growth.
    EXPECT_FLOAT_EQ(RectangleFields(large).Width(), 10);
    EXPECT_FLOAT_EQ(RectangleFields(large).EndAdjust(), 0);  // held to 10 - 15, then kept from going below 0
    EXPECT_EQ(RectangleFields(large).AreaPunched(), 0);
}

TEST(RectangleTest, LargeStationOutsideGrowsBothSizesToTheTool) {
    DrawingEntity r = Rectangle(6, 30);
    r.Tool = PunchTool('A', 12, 12, 0, 30);
    r.Side = 1;
    RectangleFields(r).EndAdjust() = 100;
    // Outside, the value is cleared even for a round tool, unlike the inside case, where the round
    // tool keeps it.
    RectangleFields(r).RoundToolValue() = 5;
    r.Tool2 = PunchTool('P', 3, 3);
    // Replaces the helper's class 10, with which TwoToolsShareTheRectangle keeps its second tool.
    r.Tool2.Station.TypeClass = 5;  // not a usable second tool
    BindEntity(r, {});
    EXPECT_FLOAT_EQ(RectangleFields(r).Length(), 12);
    EXPECT_FLOAT_EQ(RectangleFields(r).Width(), 30);
    EXPECT_FLOAT_EQ(RectangleFields(r).EndAdjust(), 0);  // held to (12 - 12) / 2
    EXPECT_FLOAT_EQ(RectangleFields(r).RoundToolValue(), 0);
    EXPECT_EQ(r.Tool2.Defined, 0);
}

TEST(RectangleTest, TwoToolsShareTheRectangle) {
    // Outside: the first tool sets the length, the second the width; the room between holds
    // the value in Params(3), and the box widens by the larger reach of the two.
    DrawingEntity outside = Rectangle(10, 4);
    outside.Tool = PunchTool('B', 20, 6);
    outside.Tool2 = PunchTool('D', 12, 8, 90);  // across: its extent across is 12
    outside.Side = 1;
    RectangleFields(outside).EndAdjust() = 100;
    RectangleFields(outside).RoundToolValue2() = 9;
    BindEntity(outside, {});
    EXPECT_FLOAT_EQ(RectangleFields(outside).Length(), 20);
    EXPECT_FLOAT_EQ(RectangleFields(outside).Width(), 12);
    EXPECT_FLOAT_EQ(RectangleFields(outside).EndAdjust(), 0);  // (20 - 20) / 2
    EXPECT_FLOAT_EQ(RectangleFields(outside).RoundToolValue2(), 0);
    EXPECT_EQ(outside.Tool2.Defined, 1);
    // The grown 20 by 12 rectangle reaches 10 and 6 from the centre. The larger reach is 20 / 2 =
    // 10 along, from the first tool, and 12 / 2 = 6 across, from the second. Extent1 adds it once,
    // giving 20 and 12, and Extent2 twice, giving 30 and 18.
    ExpectBox(outside.Extent1, -20, -12, 20, 12);
    ExpectBox(outside.Extent2, -30, -18, 30, 18);

    // Inside: the value is held to what both tools leave free.
    DrawingEntity inside = Rectangle(100, 50);
    inside.Tool = PunchTool('D', 20, 6);
    // Turned by 90 degrees, the second tool takes up 8 along the length and 12 across it.
    inside.Tool2 = PunchTool('D', 12, 8, 90);
    RectangleFields(inside).EndAdjust() = 100;
    BindEntity(inside, {});
    EXPECT_FLOAT_EQ(RectangleFields(inside).EndAdjust(), 32);  // 50 - (6 + 12) after 100 - (20 + 8)
    EXPECT_FLOAT_EQ(RectangleFields(inside).Length(), 100);
    EXPECT_EQ(RectangleFields(inside).AreaPunched(), 0);
    EXPECT_EQ(inside.Tool2.Defined, 1);
    ExpectBox(inside.Extent1, -50, -25, 50, 25);
}

TEST(ToolAgainstShapeTest, ComparesAnglesAsStored) {
    // Floats cannot hold 120.1 or 30.1 exactly, so their exact difference is not 90; the tool must
    // still count as lying across, with its 20 and 10 exchanged.
    StationRecord tool = PunchTool('D', 20, 10, 120.1f);
    const ToolAgainstShape across = MeasureToolAgainstShape(tool, 30.1f);
    EXPECT_TRUE(across.Lies);
    EXPECT_DOUBLE_EQ(across.Along, 10);
    EXPECT_DOUBLE_EQ(across.Across, 20);
    // A half turn away from the shape is still along it, so the dimensions keep their places.
    tool.Angle = 210.1f;
    const ToolAgainstShape along = MeasureToolAgainstShape(tool, 30.1f);
    EXPECT_DOUBLE_EQ(along.Along, 20);
    // A tenth of a degree is already too far: 210.1 against 30.2 is 179.9 and counts as neither
    // along nor across.
    EXPECT_FALSE(MeasureToolAgainstShape(tool, 30.2f).Lies);
}

}  // namespace
}  // namespace tarnivex
