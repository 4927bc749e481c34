#include "drawing/reverse.h"

#include <gtest/gtest.h>

#include "common/angles.h"

namespace tarnivex {
namespace {

const BindContext kContext{1, 0};

Point AtAngle(const DrawingEntity& arc, double angle) {
    double x = 0, y = 0;
    PolarToCartesian(arc.Params(1), angle, x, y);
    return {static_cast<float>(arc.Points(4).X + x), static_cast<float>(arc.Points(4).Y + y)};
}

DrawingEntity Line() {
    DrawingEntity e;
    e.EntityCode = kCodeLineProfile;
    e.Points(1) = {0, 0};
    e.Points(3) = {10, 0};
    e.Points(5) = {1, 0};
    e.Points(6) = {8, 0};
    e.Params(1) = 10;
    e.Params(3) = 1;
    e.Params(4) = 2;
    e.Params(10) = 0;
    e.Side = 1;
    e.EndsInside = 1;
    e.LeadIn = {1, 5, 90, 0};
    e.LeadOut = {2, 4, 0, 0};
    return e;
}

// The fields a writer gives a line; binding derives the rest.
void ExpectSameGivenLine(const DrawingEntity& a, const DrawingEntity& b) {
    EXPECT_EQ(a.Points(1), b.Points(1));
    EXPECT_EQ(a.Points(3), b.Points(3));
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
    EXPECT_EQ(e.Points(1), (Point{10, 0}));
    EXPECT_EQ(e.Points(3), (Point{0, 0}));
    EXPECT_EQ(e.Params(10), 180);
    EXPECT_EQ(e.Params(3), 2);
    EXPECT_EQ(e.Params(4), 1);
    EXPECT_EQ(e.Side, -1);
    // Kind 2 turns over and moves to the other end; kind 1 keeps its sign.
    EXPECT_EQ(e.LeadIn, (EntityLead{-2, 4, 0, 0}));
    EXPECT_EQ(e.LeadOut, (EntityLead{1, 5, 90, 0}));
}

TEST(ReverseLine, DirectionWrapsAndTwiceGivesTheLineBack) {
    for (float direction : {0.0f, 90.0f, 200.0f, 359.5f}) {
        SCOPED_TRACE(direction);
        DrawingEntity e = Line();
        e.Params(10) = direction;
        e.LeadIn.Kind = -3;
        DrawingEntity bound = e;
        BindEntity(bound, kContext);
        ReverseLineEntity(e, kContext);
        EXPECT_GE(e.Params(10), 0);
        EXPECT_LT(e.Params(10), 360);
        EXPECT_EQ(e.LeadOut.Kind, 3);
        ReverseLineEntity(e, kContext);
        ExpectSameGivenLine(e, bound);
    }
}

// An arc whose start and end points agree with its centre, radius and angles.
DrawingEntity Arc(float start, float sweep) {
    DrawingEntity e;
    e.EntityCode = kCodeArcProfile;
    e.Points(4) = {10, 20};
    e.Params(1) = 50;
    e.Params(10) = start;
    e.Params(11) = sweep;
    e.Points(1) = AtAngle(e, start);
    e.Points(3) = AtAngle(e, start + sweep);
    e.LeadIn = {3, 5, 0, 0};
    e.LeadOut = {-1, 6, 0, 0};
    return e;
}

TEST(ReverseArc, StartsAtTheOldEndAndSweepsBack) {
    struct Case {
        float start, sweep, newStart;
    };
    const Case cases[] = {
        {30, 90, 120},
        {300, 90, 30},
        {10, -45, 325},  // a clockwise arc turns counter-clockwise
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.start << " " << c.sweep);
        DrawingEntity e = Arc(c.start, c.sweep);
        const Point start = e.Points(1), end = e.Points(3);
        ReverseArcEntity(e, kContext);
        EXPECT_FLOAT_EQ(e.Params(10), c.newStart);
        EXPECT_FLOAT_EQ(e.Params(11), -c.sweep);
        EXPECT_NEAR(e.Points(1).X, end.X, 1e-3);
        EXPECT_NEAR(e.Points(1).Y, end.Y, 1e-3);
        EXPECT_NEAR(e.Points(3).X, start.X, 1e-3);
        EXPECT_NEAR(e.Points(3).Y, start.Y, 1e-3);
        EXPECT_EQ(e.LeadIn, (EntityLead{-1, 6, 0, 0}));
        EXPECT_EQ(e.LeadOut, (EntityLead{-3, 5, 0, 0}));
    }
}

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

TEST(ReverseArc, ToolAngleIsBroughtIntoRange) {
    DrawingEntity e = Arc(300, 90);
    e.Tool.Defined = 1;
    e.Tool.ShapeCode = "B";
    e.Tool.Dims(1) = 5;
    e.Tool.Station = {1, 25};
    e.Tool.Angle = 350;  // 50 past the start
    ReverseArcEntity(e, kContext);
    EXPECT_FLOAT_EQ(e.Params(10), 30);
    EXPECT_FLOAT_EQ(e.Tool.Angle, 80);  // 30 + 50
}

// The working angles are derived again by the arc's binding; their own turning shows on a record
// that no family binds.
TEST(ReverseArc, WorkingAnglesTurnWithTheArc) {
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
        e.Points(1) = {1, 2};
        e.Points(3) = {3, 4};
        e.Points(5) = {5, 6};
        e.Points(6) = {7, 8};
        e.Params(10) = 30;
        e.Params(11) = 90;
        e.Params(12) = 4;
        e.Params(13) = 35;
        e.Params(14) = 80;
        e.Params(15) = 55;
        e.Counts(2) = c.counts2;
        e.Tool.Defined = 1;
        e.Tool.Station = {1, c.typeClass};
        ReverseArcEntity(e, kContext);
        EXPECT_EQ(e.Points(1), (Point{3, 4}));
        EXPECT_EQ(e.Points(3), (Point{1, 2}));
        EXPECT_EQ(e.Points(5), (Point{7, 8}));
        EXPECT_EQ(e.Points(6), (Point{5, 6}));
        EXPECT_FLOAT_EQ(e.Params(12), -4);
        EXPECT_FLOAT_EQ(e.Params(13), 115);
        EXPECT_FLOAT_EQ(e.Params(14), -80);
        EXPECT_FLOAT_EQ(e.Params(15), c.params15After);
    }
}

TEST(ReverseArc, TwiceGivesTheArcBack) {
    DrawingEntity e = Arc(45, 120);
    e.Tool.Defined = 1;
    e.Tool.ShapeCode = "B";
    e.Tool.Dims(1) = 5;
    e.Tool.Station = {1, 25};
    e.Tool.Angle = 60;
    e.Counts(2) = 1;
    BindEntity(e, kContext);
    const DrawingEntity before = e;
    ReverseArcEntity(e, kContext);
    ReverseArcEntity(e, kContext);
    for (int i : {1, 10, 11}) EXPECT_NEAR(e.Params(i), before.Params(i), 1e-4) << i;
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
