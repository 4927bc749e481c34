/*
 * Checks that reversing a line or arc entity makes it run from its old end to its old start, with
 * side, leads, angles and tool following. Small builders fill a record, the reversal changes it in
 * place, and the test compares fields with values worked out by hand or with a copy taken
 * beforehand. Some tests bind the record before taking that copy, so that values changed by
 * binding do not count as effects of the reversal. Two tests reverse twice and expect the starting
 * record back.
 */
#include "drawing/reverse.h"

#include <gtest/gtest.h>

#include "common/angles.h"
#include "drawing/entity_fields.h"

namespace tarnivex {
namespace {

const BindContext kContext{1, 0};

// Takes the point on the arc's own circle at an angle in degrees, so centre and radius must
// already be set in the record. The sum is made in double and narrowed to float, which is why the
// arc tests compare points with a tolerance.
Point AtAngle(const DrawingEntity& arc, double angle) {
    double x = 0, y = 0;
    PolarToCartesian(ArcFields(arc).Radius(), angle, x, y);
    return {static_cast<float>(ArcFields(arc).Centre().X + x), static_cast<float>(ArcFields(arc).Centre().Y + y)};
}

// The line is 10 long and worked from 1 to 8, so the start adjustment is 1 and the end adjustment
// 2. The two differ, as do the leads, so that a missed swap shows in the test.
DrawingEntity Line() {
    DrawingEntity e;
    e.EntityCode = kCodeLineProfile;
    LineFields(e).Start() = {0, 0};
    LineFields(e).End() = {10, 0};
    LineFields(e).WorkStart() = {1, 0};
    LineFields(e).WorkEnd() = {8, 0};
    LineFields(e).Length() = 10;
    LineFields(e).StartAdjust() = 1;
    LineFields(e).EndAdjust() = 2;
    LineFields(e).Direction() = 0;
    e.Side = 1;
    e.EndsInside = 1;
    e.LeadIn = {1, 5, 90, 0};
    e.LeadOut = {2, 4, 0, 0};
    return e;
}

// The fields a writer gives a line; binding derives the rest.
void ExpectSameGivenLine(const DrawingEntity& a, const DrawingEntity& b) {
    EXPECT_EQ(LineFields(a).Start(), LineFields(b).Start());
    EXPECT_EQ(LineFields(a).End(), LineFields(b).End());
    for (int i : {1, 2, 3, 4, 10}) EXPECT_EQ(a.Params(i), b.Params(i)) << "Params " << i;
    EXPECT_EQ(a.Side, b.Side);
    EXPECT_EQ(a.EndsInside, b.EndsInside);
    EXPECT_EQ(a.LeadIn, b.LeadIn);
    EXPECT_EQ(a.LeadOut, b.LeadOut);
    EXPECT_EQ(a.Tool, b.Tool);
}

TEST(ReverseLine, RunsFromTheEndWithSideAndLeadsFollowing) {
    DrawingEntity e = Line();
    ReverseLineEntity(e, kContext);
    EXPECT_EQ(LineFields(e).Start(), (Point{10, 0}));
    EXPECT_EQ(LineFields(e).End(), (Point{0, 0}));
    EXPECT_EQ(LineFields(e).Direction(), 180);
    EXPECT_EQ(LineFields(e).StartAdjust(), 2);
    EXPECT_EQ(LineFields(e).EndAdjust(), 1);
    // The sign of the side is relative to the direction of travel, so it must flip for the line to
    // be worked on the same side as before.
    EXPECT_EQ(e.Side, -1);
    // Kind 2 turns over and moves to the other end; kind 1 keeps its sign.
    EXPECT_EQ(e.LeadIn, (EntityLead{-2, 4, 0, 0}));
    EXPECT_EQ(e.LeadOut, (EntityLead{1, 5, 90, 0}));
}

TEST(ReverseLine, DirectionWrapsAndTwiceGivesTheLineBack) {
    // Each direction gains 180 and wraps into 0 up to but not including 360: 200 becomes 380 and
    // then 20, and 359.5 becomes 179.5. Starting from 0, the second reversal reaches 360 and must
    // come out as 0 again.
    for (float direction : {0.0f, 90.0f, 200.0f, 359.5f}) {
        SCOPED_TRACE(direction);
        DrawingEntity e = Line();
        LineFields(e).Direction() = direction;
        // A negative kind other than 1 has to turn positive as it moves to the other end, and the
        // second reversal has to make it -3 again.
        e.LeadIn.Kind = -3;
        // The bound copy is the reference for the double reversal; the unbound record could differ
        // from the result through binding alone.
        DrawingEntity bound = e;
        BindEntity(bound, kContext);
        ReverseLineEntity(e, kContext);
        EXPECT_GE(LineFields(e).Direction(), 0);
        EXPECT_LT(LineFields(e).Direction(), 360);
        EXPECT_EQ(e.LeadOut.Kind, 3);
        ReverseLineEntity(e, kContext);
        ExpectSameGivenLine(e, bound);
    }
}

// An arc whose start and end points agree with its centre, radius and angles.
DrawingEntity Arc(float start, float sweep) {
    DrawingEntity e;
    e.EntityCode = kCodeArcProfile;
    ArcFields(e).Centre() = {10, 20};
    ArcFields(e).Radius() = 50;
    ArcFields(e).StartAngle() = start;
    ArcFields(e).Sweep() = sweep;
    // The end points are placed last because AtAngle reads the centre and radius set above.
    ArcFields(e).Start() = AtAngle(e, start);
    ArcFields(e).End() = AtAngle(e, start + sweep);
    e.LeadIn = {3, 5, 0, 0};
    e.LeadOut = {-1, 6, 0, 0};
    return e;
}

TEST(ReverseArc, StartsAtTheOldEndAndSweepsBack) {
    struct Case {
        float start, sweep, newStart;
    };
    // The new start is the old start plus the sweep, brought into range: 30 + 90 = 120, 300 + 90 =
    // 390 which is 30, and 10 - 45 = -35 which is 325.
    const Case cases[] = {
        {30, 90, 120},
        {300, 90, 30},
        {10, -45, 325},  // a clockwise arc turns counter-clockwise
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.start << " " << c.sweep);
        DrawingEntity e = Arc(c.start, c.sweep);
        // Both points are copied first because the reversal overwrites them in the record.
        const Point start = ArcFields(e).Start(), end = ArcFields(e).End();
        ReverseArcEntity(e, kContext);
        EXPECT_FLOAT_EQ(ArcFields(e).StartAngle(), c.newStart);
        EXPECT_FLOAT_EQ(ArcFields(e).Sweep(), -c.sweep);
        EXPECT_NEAR(ArcFields(e).Start().X, end.X, 1e-3);
        EXPECT_NEAR(ArcFields(e).Start().Y, end.Y, 1e-3);
        EXPECT_NEAR(ArcFields(e).End().X, start.X, 1e-3);
        EXPECT_NEAR(ArcFields(e).End().Y, start.Y, 1e-3);
        // Kind -1 keeps its sign when it becomes the lead-in, while kind 3 below turns to -3 as
        // the lead-out.
        EXPECT_EQ(e.LeadIn, (EntityLead{-1, 6, 0, 0}));
        EXPECT_EQ(e.LeadOut, (EntityLead{-3, 5, 0, 0}));
    }
}

// The reversed arc starts at 30 + 90 = 120. An indexable station keeps the tool 20 past the start,
// giving 140; other punching stations take 120 itself; a cutting head or an undefined tool stays
// at 50.
TEST(ReverseArc, ToolAngleFollowsByStationType) {
    struct Case {
        const char* name;
        std::int16_t defined, typeClass;
        float angleAfter;
    };
    // Arc start 30, sweep 90; the tool at 50, 20 past the start.
    const Case cases[] = {
        {"indexable station keeps its offset", 1, 25, 140},
        {"station 99 is indexable", 1, 99, 140},
        {"other punching station takes the new start", 1, 12, 120},
        {"station 100 counts as other punching", 1, 100, 120},
        {"cutting head keeps its angle", 1, 5, 50},
        {"no tool keeps its angle", 0, 25, 50},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        DrawingEntity e = Arc(30, 90);
        e.Tool.Defined = c.defined;
        e.Tool.ShapeCode = "B";
        e.Tool.Dims(1) = 5;
        e.Tool.Dims(2) = 5;
        e.Tool.Station = {1, c.typeClass};
        e.Tool.Angle = 50;
        ReverseArcEntity(e, kContext);
        EXPECT_FLOAT_EQ(e.Tool.Angle, c.angleAfter);
    }
}

// Start and tool angle both pass a full turn here: 300 + 90 = 390 comes out as 30, and 350 + 90 =
// 440 as 80.
TEST(ReverseArc, ToolAngleIsBroughtIntoRange) {
    DrawingEntity e = Arc(300, 90);
    e.Tool.Defined = 1;
    e.Tool.ShapeCode = "B";
    e.Tool.Dims(1) = 5;
    e.Tool.Station = {1, 25};
    e.Tool.Angle = 350;  // 50 past the start
    ReverseArcEntity(e, kContext);
    EXPECT_FLOAT_EQ(ArcFields(e).StartAngle(), 30);
    EXPECT_FLOAT_EQ(e.Tool.Angle, 80);  // 30 + 50
}

// The working angles are derived again by the arc's binding; their own turning shows on a record
// that no family binds.
TEST(ReverseArc, WorkingAnglesTurnWithTheArc) {
    // The working start moves to 35 + 80 = 115. Only an indexable tool that turns with the arc
    // keeps its offset of 55 - 35 = 20, giving 135; the other punching cases take 115 and the
    // cutting head keeps 55.
    struct Case {
        const char* name;
        std::int16_t counts2, typeClass;
        float params15After;
    };
    // Working start 35, sweep 80; hits turned to 55 (20 past the working start).
    const Case cases[] = {
        {"indexable, turning with the arc", 1, 25, 135},
        {"indexable, not turning", 0, 25, 115},
        {"other punching station", 1, 12, 115},
        {"cutting head", 1, 5, 55},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        DrawingEntity e;
        e.EntityCode = 0;
        // These points deliberately do not fit the angles below, so the expected values prove that
        // the reversal swaps the stored points instead of computing them from the angles.
        ArcFields(e).Start() = {1, 2};
        ArcFields(e).End() = {3, 4};
        ArcFields(e).WorkStart() = {5, 6};
        ArcFields(e).WorkEnd() = {7, 8};
        ArcFields(e).StartAngle() = 30;
        ArcFields(e).Sweep() = 90;
        ArcFields(e).AngleStep() = 4;
        ArcFields(e).WorkStartAngle() = 35;
        ArcFields(e).WorkSweep() = 80;
        ArcFields(e).HitToolAngle() = 55;
        ArcFields(e).ToolTurns() = c.counts2;
        e.Tool.Defined = 1;
        e.Tool.Station = {1, c.typeClass};
        ReverseArcEntity(e, kContext);
        EXPECT_EQ(ArcFields(e).Start(), (Point{3, 4}));
        EXPECT_EQ(ArcFields(e).End(), (Point{1, 2}));
        EXPECT_EQ(ArcFields(e).WorkStart(), (Point{7, 8}));
        EXPECT_EQ(ArcFields(e).WorkEnd(), (Point{5, 6}));
        // The step changes sign with the sweep, so that stepping from the new start still runs
        // towards the new end.
        EXPECT_FLOAT_EQ(ArcFields(e).AngleStep(), -4);
        EXPECT_FLOAT_EQ(ArcFields(e).WorkStartAngle(), 115);
        EXPECT_FLOAT_EQ(ArcFields(e).WorkSweep(), -80);
        EXPECT_FLOAT_EQ(ArcFields(e).HitToolAngle(), c.params15After);
    }
}

TEST(ReverseArc, TwiceGivesTheArcBack) {
    DrawingEntity e = Arc(45, 120);
    e.Tool.Defined = 1;
    e.Tool.ShapeCode = "B";
    e.Tool.Dims(1) = 5;
    e.Tool.Station = {1, 25};
    e.Tool.Angle = 60;
    ArcFields(e).ToolTurns() = 1;
    // Binding comes before the copy, so the copy already holds the derived values.
    BindEntity(e, kContext);
    const DrawingEntity before = e;
    ReverseArcEntity(e, kContext);
    ReverseArcEntity(e, kContext);
    for (int i : {1, 10, 11}) EXPECT_NEAR(e.Params(i), before.Params(i), 1e-4) << i;
    // The first reversal starts the arc at 165 and puts the tool at 165 + 15 = 180; the second
    // starts it at 45 again and brings the tool back to 60.
    EXPECT_NEAR(e.Tool.Angle, 60, 1e-4);
    for (int i : {1, 3}) {
        EXPECT_NEAR(e.Points(i).X, before.Points(i).X, 1e-3) << i;
        EXPECT_NEAR(e.Points(i).Y, before.Points(i).Y, 1e-3) << i;
    }
    EXPECT_EQ(e.LeadIn, before.LeadIn);
    EXPECT_EQ(e.LeadOut, before.LeadOut);
}

}  // namespace
}  // namespace tarnivex
