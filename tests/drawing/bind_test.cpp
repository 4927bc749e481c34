/*
 * Checks how BindEntity turns an entity's stored fields and tool slots into points, a tight box
 * (Extent1) and a wider pick box (Extent2). The binding tests build a DrawingEntity, set its
 * inputs, bind it with the shared kContext and compare the same object, since binding writes its
 * results in place. Punch and grid cases cover geometry and pick-box size, one test calls
 * SetPickBoxWithMinimum directly, and the last three cover tool tidying and codes whose fields
 * must come through unchanged. Inputs have to be set before the bind call.
 */
#include "drawing/bind.h"

#include <gtest/gtest.h>

#include "drawing/entity_fields.h"
#include "drawing/entity_helpers.h"

namespace tarnivex {
namespace {

const BindContext kContext{1, 0};

// Builds a defined station record from the three values these tests vary; other members keep their
// defaults. Angles are set afterwards by the tests that need them.
StationRecord Tool(const char* letter, float dim1, std::int16_t typeClass) {
    StationRecord t;
    t.Defined = 1;
    t.ShapeCode = letter;
    t.Dims(1) = dim1;
    t.Station = {1, typeClass};
    return t;
}

// Coordinates may differ by 1e-4, which leaves room for float storage and rounding to 4 decimals.
// A failure is reported at these lines, so the label and the caller's SCOPED_TRACE tell which
// check and case it came from.
void ExpectPoint(const Point& p, double x, double y, const char* what) {
    EXPECT_NEAR(p.X, x, 1e-4) << what;
    EXPECT_NEAR(p.Y, y, 1e-4) << what;
}

// Boxes are indexed from 1: element 1 holds the low corner and element 2 the high one.
void ExpectBox(const Array1<Point, 2>& box, double x1, double y1, double x2, double y2,
               const char* what) {
    ExpectPoint(box(1), x1, y1, what);
    ExpectPoint(box(2), x2, y2, what);
}

TEST(BindPunch, PickBoxFollowsThePunchingTool) {
    struct Case {
        const char* name;
        bool defined;
        float dim1;
        std::int16_t typeClass;
        double width;
    };
    // The tool's first dimension sets the width when the tool is defined and its class counts as a
    // punch, as 12 does and 3 does not. Otherwise, or when the dimension is as small as 5, the
    // width is 10. A dimension of 8 is used as it is, so 10 is a fallback and not a lower limit.
    const Case cases[] = {
        {"no tool", false, 20, 12, 10},
        {"cutting station", true, 20, 3, 10},
        {"punch 20", true, 20, 12, 20},
        {"punch 8", true, 8, 12, 8},
        {"punch 5", true, 5, 12, 10},
        {"punch 3", true, 3, 25, 10},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        DrawingEntity e;
        e.EntityCode = kCodePunch;
        PunchFields(e).Hit() = {100, 50};
        e.Tool = Tool("B", c.dim1, c.typeClass);
        // The "no tool" case still carries dimension 20 and class 12, so the cleared flag alone
        // must bring the width back to 10.
        e.Tool.Defined = c.defined ? 1 : 0;
        BindEntity(e, kContext);
        for (int i = 1; i <= 6; ++i) ExpectPoint(e.Points(i), 100, 50, "point");
        ExpectBox(e.Extent1, 100, 50, 100, 50, "Extent1");
        // The pick box is centred on the hit: width 20 gives 90 to 110 in X and 40 to 60 in Y.
        const double r = c.width / 2;
        ExpectBox(e.Extent2, 100 - r, 50 - r, 100 + r, 50 + r, "Extent2");
    }
}

// Builds a grid of n hits a row and m rows with pitches p and q, row angle a in degrees. Lengths
// span the gaps between hits, so 3 hits at pitch 10 give 20. With m = 0 the column length comes
// out as -q.
DrawingEntity Grid(int n, int m, float p, float q, float a, bool turned) {
    DrawingEntity e;
    e.EntityCode = kCodeGridPattern;
    GridFields(e).RowLength() = p * static_cast<float>(n - 1);
    GridFields(e).Pitch() = p;
    GridFields(e).ColumnLength() = q * static_cast<float>(m - 1);
    GridFields(e).RowPitch() = q;
    GridFields(e).RowDirection() = a;
    GridFields(e).HitsPerRow() = static_cast<std::int16_t>(n);
    GridFields(e).Rows() = static_cast<std::int16_t>(m);
    GridFields(e).Turned() = turned ? 1 : 0;
    return e;
}

// Rows are walked back and forth. Plain, the second row starts at (20, 20) and ends at (0, 20).
// Turned, the same hits form three rows of two along Y, so the third runs forward again, from (20,
// 0) to (20, 20).
TEST(BindGrid, PlainAndTurnedGridsWalkTheSameHits) {
    struct Case {
        const char* name;
        bool turned;
        Point second, third, sixth;
    };
    // 3 hits a row, 2 rows, pitches 10 and 20: hits (0..20, 0..20).
    const Case cases[] = {
        {"plain", false, {20, 0}, {20, 20}, {0, 20}},
        {"turned", true, {0, 20}, {20, 0}, {20, 20}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        DrawingEntity e = Grid(3, 2, 10, 20, 0, c.turned);
        // The copy proves that binding leaves the grid's own parameters and counts untouched,
        // turned or not.
        const DrawingEntity given = e;
        BindEntity(e, kContext);
        ExpectPoint(GridFields(e).FirstHit(), 0, 0, "first hit");
        ExpectPoint(GridFields(e).FirstRowEnd(), c.second.X, c.second.Y, "last of first row");
        ExpectPoint(GridFields(e).LastRowStart(), c.third.X, c.third.Y, "first of last row");
        ExpectPoint(GridFields(e).Centre(), 10, 10, "centre");
        ExpectPoint(GridFields(e).FirstHitCopy(), 0, 0, "start");
        ExpectPoint(GridFields(e).LastHit(), c.sixth.X, c.sixth.Y, "last of last row");
        ExpectBox(e.Extent1, 0, 0, 20, 20, "Extent1");
        // With no tool set, the pick box reaches 5 beyond the hits on each side.
        ExpectBox(e.Extent2, -5, -5, 25, 25, "Extent2");
        EXPECT_EQ(e.Params, given.Params);
        EXPECT_EQ(e.Counts, given.Counts);
    }
}

TEST(BindGrid, TurnedAngledGridAndStartOffset) {
    // Rows along 30 degrees from (100, 50): the last hit of the first row is 2 pitches on.
    DrawingEntity e = Grid(3, 1, 10, 0, 30, false);
    GridFields(e).FirstHit() = {100, 50};
    BindEntity(e, kContext);
    ExpectPoint(GridFields(e).FirstRowEnd(), 100 + 17.320508, 50 + 10, "row end");
    ExpectPoint(GridFields(e).LastHit(), 100 + 17.320508, 50 + 10, "last hit");
    // With a single row, the last row is the first one, so its start is the grid's start and its
    // end is the last hit.
    ExpectPoint(GridFields(e).LastRowStart(), 100, 50, "first of last row");
    ExpectPoint(GridFields(e).Centre(), 100 + 8.660254, 55, "centre");
    // Points are rounded to 4 decimals, the geometry box is not.
    EXPECT_FLOAT_EQ(GridFields(e).FirstRowEnd().X, 117.3205f);
    EXPECT_FLOAT_EQ(e.Extent1(2).X, static_cast<float>(100 + 17.320508));
}

TEST(BindGrid, SmallGridsGetTheMinimumPickBox) {
    struct Case {
        const char* name;
        float length1, length3, dim1;
        double width;
    };
    // The largest candidate wins: 10, a fifth of the longer length, or the tool's dimension.
    // Lengths 100 and 30 give 100 / 5 = 20; length 10 gives just 2, so the tool's 30 decides.
    const Case cases[] = {
        {"2r", 0, 0, 0, 10},
        {"fifth of the longer length", 100, 30, 0, 20},
        {"wide tool", 10, 0, 30, 30},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        DrawingEntity e = Grid(1, 1, 0, 0, 0, false);
        GridFields(e).FirstHit() = {7, 8};
        // The lengths are overwritten while the counts stay at 1 by 1, so the points stay together
        // and the lengths affect nothing but the pick box.
        GridFields(e).RowLength() = c.length1;
        GridFields(e).ColumnLength() = c.length3;
        if (c.dim1 > 0) e.Tool = Tool("A", c.dim1, 10);
        BindEntity(e, kContext);
        for (int i = 1; i <= 6; ++i) ExpectPoint(e.Points(i), 7, 8, "point");
        const double h = c.width / 2;
        ExpectBox(e.Extent2, 7 - h, 8 - h, 7 + h, 8 + h, "Extent2");
    }
}

TEST(BindGrid, NoRowsKeepsDerivedHitsAtTheStart) {
    // Zero rows makes the column length -10 while the row length is 30; neither may move a point
    // off the start.
    DrawingEntity e = Grid(4, 0, 10, 10, 0, false);
    GridFields(e).FirstHit() = {3, 4};
    BindEntity(e, kContext);
    for (int i = 1; i <= 6; ++i) ExpectPoint(e.Points(i), 3, 4, "point");
    ExpectBox(e.Extent1, 3, 4, 3, 4, "Extent1");
}

TEST(PickBoxMinimum, WidensAboutTheCentre) {
    DrawingEntity e;
    // 2 wide, 40 high, reference 50: X grows to 10 (a fifth), Y stays.
    SetPickBoxWithMinimum(e, 9, 0, 11, 40, 50);
    ExpectBox(e.Extent2, 5, 0, 15, 40, "fifth");
    // Reference 0: both directions reach 5.
    SetPickBoxWithMinimum(e, 1, 1, 1, 2, 0);
    ExpectBox(e.Extent2, -1.5, -1, 3.5, 4, "five");
}

TEST(BindEntity, ToolSlotsAreTidiedForEveryCode) {
    struct Case {
        const char* name;
        std::int16_t code;
        const char* letter;
        bool keepsTool2;
    };
    // The second tool survives for a rectangle, or when the first tool's letter is "U" or "P"; in
    // the other cases here it is cleared.
    const Case cases[] = {
        {"unknown code, plain tool", 300, "B", false},
        {"unknown code, library tool", 300, "U", true},
        {"punched-out profile", 300, "P", true},
        {"rectangle keeps its second tool", kCodeRectangle, "B", true},
        {"punch", kCodePunch, "D", false},
        {"chain break", kCodeChainBreak, "A", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        DrawingEntity e;
        e.EntityCode = c.code;
        e.Tool = Tool(c.letter, 10, 12);
        e.Tool.Angle = -90;
        e.Tool.AngleOffset = 15;
        e.Tool2 = Tool("B", 4, 12);
        e.Tool2.Angle = 450;
        BindEntity(e, kContext);
        // Letter "A" loses both angles. Other letters have the angle brought into one turn, -90 to
        // 270 and 450 to 90, and keep their offset.
        if (c.letter[0] == 'A') {
            EXPECT_EQ(e.Tool.Angle, 0);
            EXPECT_EQ(e.Tool.AngleOffset, 0);
        } else {
            EXPECT_EQ(e.Tool.Angle, 270);
            EXPECT_EQ(e.Tool.AngleOffset, 15);
        }
        if (c.keepsTool2) {
            EXPECT_EQ(e.Tool2.Defined, 1);
            EXPECT_EQ(e.Tool2.Angle, 90);
        } else {
            // Compared with a record reset by ClearStationRecord, so the whole slot must match and
            // not just its Defined flag.
            StationRecord cleared;
            ClearStationRecord(cleared);
            EXPECT_EQ(e.Tool2, cleared);
        }
    }
}

TEST(BindEntity, RoundSecondToolLosesItsAngles) {
    DrawingEntity e;
    e.EntityCode = kCodeRectangle;
    e.Tool2 = Tool("A", 5, 12);
    e.Tool2.Angle = 45;
    e.Tool2.AngleOffset = 10;
    BindEntity(e, kContext);
    EXPECT_EQ(e.Tool2.Angle, 0);
    EXPECT_EQ(e.Tool2.AngleOffset, 0);
}

TEST(BindEntity, CodesWithoutAFamilyKeepTheirFields) {
    // The int{} wrappers give the braced list a single element type, which the range-for needs to
    // deduce it.
    for (int code : {0, 300, int{kCodeChainBreak}, int{kCodeChainBreak2}, 999}) {
        DrawingEntity e;
        e.EntityCode = static_cast<std::int16_t>(code);
        e.Text = "carried";
        for (int i = 1; i <= 6; ++i) e.Points(i) = {static_cast<float>(i), 2};
        for (int i = 1; i <= 20; ++i) e.Params(i) = static_cast<float>(i);
        e.Counts(1) = 3;
        e.Extent1(2) = {9, 9};
        e.Extent2(1) = {-9, -9};
        // Letter "U" keeps the second slot from being cleared, and its zero angles need no
        // tidying, so the entity can be compared whole.
        e.Tool = Tool("U", 5, 12);
        const DrawingEntity before = e;
        BindEntity(e, kContext);
        EXPECT_EQ(e, before) << code;
    }
}

}  // namespace
}  // namespace tarnivex
