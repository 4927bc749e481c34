#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <ostream>
#include <random>
#include <string>
#include <vector>

#include "common/angles.h"
#include "common/numbers.h"
#include "drawing/arcs.h"
#include "drawing/bind.h"
#include "drawing/bind_math.h"
#include "drawing/entity_fields.h"
#include "drawing/entity_helpers.h"
#include "drawing/leads.h"

namespace tarnivex {
namespace {

StationRecord PunchTool(char letter, float d1, float d2, float d3 = 0) {
    StationRecord tool;
    tool.Defined = 1;
    tool.ShapeCode = std::string(1, letter);
    tool.Dims(1) = d1;
    tool.Dims(2) = d2;
    tool.Dims(3) = d3;
    tool.Station.TypeClass = 10;
    return tool;
}

DrawingEntity Arc(std::int16_t code, float radius, float start, float sweep) {
    DrawingEntity e;
    ClearEntity(e);
    e.EntityCode = code;
    ArcFields(e).Radius() = radius;
    ArcFields(e).StartAngle() = start;
    ArcFields(e).Sweep() = sweep;
    return e;
}

void ExpectPoint(const Point& p, double x, double y, double tolerance = 1e-4) {
    EXPECT_NEAR(p.X, x, tolerance);
    EXPECT_NEAR(p.Y, y, tolerance);
}

void ExpectBox(const Array1<Point, 2>& box, double x1, double y1, double x2, double y2,
               double tolerance = 1e-4) {
    ExpectPoint(box(1), x1, y1, tolerance);
    ExpectPoint(box(2), x2, y2, tolerance);
}

bool AllFinite(const DrawingEntity& e) {
    for (const Point& p : e.Points)
        if (!std::isfinite(p.X) || !std::isfinite(p.Y)) return false;
    for (float v : e.Params)
        if (!std::isfinite(v)) return false;
    for (const Point& p : {e.Extent1(1), e.Extent1(2), e.Extent2(1), e.Extent2(2)})
        if (!std::isfinite(p.X) || !std::isfinite(p.Y)) return false;
    return true;
}

TEST(CutArcTest, PointsLengthAndBoxesOfAQuarter) {
    DrawingEntity arc = Arc(kCodeArcProfile, 10, 0, 90);
    BindEntity(arc, {});
    ExpectPoint(ArcFields(arc).Start(), 10, 0);
    ExpectPoint(ArcFields(arc).Middle(), 7.0711, 7.0711);
    ExpectPoint(ArcFields(arc).End(), 0, 10);
    EXPECT_NEAR(ArcFields(arc).ArcLength(), 15.70796, 1e-4);
    ExpectBox(arc.Extent1, 0, 0, 10, 10);
    ExpectBox(arc.Extent2, 0, 0, 10.1, 10.1);

    DrawingEntity clockwise = Arc(kCodeArcProfile, 10, 0, -90);
    BindEntity(clockwise, {});
    ExpectPoint(ArcFields(clockwise).End(), 0, -10);
    ExpectBox(clockwise.Extent1, 0, -10, 10, 0);
}

TEST(CutArcTest, EndAdjustmentsShortenLengthenOrAreDropped) {
    DrawingEntity arc = Arc(kCodeArcProfile, 100, 0, 90);
    ArcFields(arc).StartAdjust() = -10;  // lengthens the arc at its start
    ArcFields(arc).EndAdjust() = 10;
    BindEntity(arc, {});
    EXPECT_NEAR(ArcFields(arc).WorkStartAngle(), -5.7296, 1e-3);
    EXPECT_NEAR(ArcFields(arc).WorkSweep(), 90, 1e-3);
    EXPECT_NEAR(ArcFields(arc).WorkLength(), 157.0796, 1e-3);
    ExpectPoint(ArcFields(arc).WorkStart(), 99.5004, -9.9833, 1e-3);
    ExpectPoint(ArcFields(arc).WorkEnd(), 9.9833, 99.5004, 1e-3);

    DrawingEntity tooLong = Arc(kCodeArcProfile, 100, 0, 90);
    ArcFields(tooLong).StartAdjust() = 200;
    BindEntity(tooLong, {});
    EXPECT_FLOAT_EQ(ArcFields(tooLong).StartAdjust(), 0);
    EXPECT_FLOAT_EQ(ArcFields(tooLong).WorkStartAngle(), 0);
    EXPECT_FLOAT_EQ(ArcFields(tooLong).WorkSweep(), 90);

    // Each fits alone; the end adjustment no longer fits what the start one leaves.
    DrawingEntity both = Arc(kCodeArcProfile, 100, 0, 90);
    ArcFields(both).StartAdjust() = 100;
    ArcFields(both).EndAdjust() = 100;
    BindEntity(both, {});
    EXPECT_FLOAT_EQ(ArcFields(both).StartAdjust(), 100);
    EXPECT_FLOAT_EQ(ArcFields(both).EndAdjust(), 0);
    EXPECT_NEAR(ArcFields(both).WorkStartAngle(), 57.2958, 1e-3);
    EXPECT_NEAR(ArcFields(both).WorkSweep(), 32.7042, 1e-3);
    EXPECT_NEAR(ArcFields(both).WorkLength(), 57.0796, 1e-3);
}

// A working end that no adjustment moved is the arc's own end, bit for bit; a moved one lies
// where the adjustment puts it.
TEST(CutArcTest, WorkingEndsMoveOnlyWithTheirAdjustment) {
    struct Case {
        const char* name;
        float startAdjust, endAdjust;
        double startX, startY, endX, endY;  // working ends of a 100 mm quarter from 0 degrees
    };
    const Case cases[] = {
        {"no adjustment", 0, 0, 100, 0, 0, 100},
        {"start only", 10, 0, 99.5004, 9.9833, 0, 100},
        {"end only", 0, 10, 100, 0, 9.9833, 99.5004},
        {"start lengthened, end shortened", -10, 10, 99.5004, -9.9833, 9.9833, 99.5004},
        {"end dropped as too long", 0, 200, 100, 0, 0, 100},
    };
    for (const bool post : {false, true}) {
        BindContext context;
        if (post) context.Variant = ProgramVariant::Brevlon;
        for (const Case& c : cases) {
            DrawingEntity arc = Arc(kCodeArcProfile, 100, 0, 90);
            ArcFields(arc).Centre() = {-250.5f, 1200.25f};
            ArcFields(arc).StartAdjust() = c.startAdjust;
            ArcFields(arc).EndAdjust() = c.endAdjust;
            BindEntity(arc, context);
            const std::string name = std::string(c.name) + (post ? " (post)" : "");
            ExpectPoint(ArcFields(arc).WorkStart(), c.startX - 250.5, c.startY + 1200.25, 1e-3);
            ExpectPoint(ArcFields(arc).WorkEnd(), c.endX - 250.5, c.endY + 1200.25, 1e-3);
            if (ArcFields(arc).StartAdjust() == 0) {
                EXPECT_EQ(ArcFields(arc).WorkStart(), ArcFields(arc).Start()) << name;
            }
            if (ArcFields(arc).StartAdjust() == 0 && ArcFields(arc).EndAdjust() == 0) {
                EXPECT_EQ(ArcFields(arc).WorkEnd(), ArcFields(arc).End()) << name;
            }
            if (c.startAdjust != 0) {
                EXPECT_NE(ArcFields(arc).WorkStart(), ArcFields(arc).Start()) << name;
            }
            if (c.endAdjust == 10) {
                EXPECT_NE(ArcFields(arc).WorkEnd(), ArcFields(arc).End()) << name;
            }
        }
    }
}

TEST(CircleTest, BoxesWithoutTool) {
    DrawingEntity circle = Arc(kCodeCircle, 3, 0, 360);
    BindEntity(circle, {});
    ExpectBox(circle.Extent1, -3, -3, 3, 3);
    ExpectBox(circle.Extent2, -3.03, -3.03, 3.03, 3.03);
    EXPECT_NEAR(ArcFields(circle).ArcLength(), 18.8496, 1e-4);

    DrawingEntity small = Arc(kCodeCircle, 2, 0, 360);
    BindEntity(small, {});
    ExpectBox(small.Extent2, -2.5, -2.5, 2.5, 2.5);
}

TEST(CircleTest, RoundToolPunchesASmallHoleInOneHit) {
    DrawingEntity inside = Arc(kCodeCircle, 4.9f, 0, 360);
    inside.Tool = PunchTool('A', 10, 10);
    BindEntity(inside, {});
    EXPECT_FLOAT_EQ(ArcFields(inside).Radius(), 5);

    DrawingEntity outside = Arc(kCodeCircle, 4.9f, 0, 360);
    outside.Tool = PunchTool('A', 10, 10);
    outside.Side = 1;
    BindEntity(outside, {});
    EXPECT_FLOAT_EQ(ArcFields(outside).Radius(), 4.9f);
}

TEST(CircleTest, PickBoxWidensByTheToolBySide) {
    for (const auto& [side, widening] : {std::pair<std::int16_t, double>{1, 15}, {0, 5}}) {
        DrawingEntity circle = Arc(kCodeCircle, 50, 0, 360);
        ArcFields(circle).Centre() = {100, 100};
        circle.Tool = PunchTool('B', 10, 10);
        circle.Side = side;
        BindEntity(circle, {});
        ExpectBox(circle.Extent1, 50, 50, 150, 150);
        ExpectBox(circle.Extent2, 50 - widening, 50 - widening, 150 + widening, 150 + widening);
    }
}

TEST(CircleTest, StraightLeadsRunAlongTheRadius) {
    DrawingEntity outside = Arc(kCodeCircle, 10, 30, 360);
    outside.Side = 1;
    outside.LeadIn = {1, 15, 200, 0};
    BindEntity(outside, {});
    EXPECT_FLOAT_EQ(outside.LeadIn.Angle, 30);
    EXPECT_FLOAT_EQ(outside.LeadIn.Length, 15);

    DrawingEntity inside = Arc(kCodeCircle, 10, 0, 360);
    inside.LeadIn = {1, 15, 7, 0};
    inside.LeadOut = {2, 3, 7, 0};
    BindEntity(inside, {});
    EXPECT_FLOAT_EQ(inside.LeadIn.Angle, 180);
    EXPECT_FLOAT_EQ(inside.LeadIn.Length, 10);
    ExpectPoint(ArcFields(inside).WorkStart(), 0, 0);  // the lead starts at the centre
    EXPECT_FLOAT_EQ(inside.LeadOut.Angle, 7);  // arc leads keep their fields
    EXPECT_FLOAT_EQ(inside.LeadOut.Length, 3);
}

TEST(NibbledArcTest, CruciformMakesAQuarterInOneHit) {
    for (float sweep : {90.0f, -90.0f}) {
        DrawingEntity arc = Arc(kCodeArcProfile, 10, 0, sweep);
        arc.Tool = PunchTool('M', 20, 6, 4);
        arc.Side = 1;
        BindEntity(arc, {});
        // On the bisector, 1.4142 x (R + Dims(3) / 2) from the centre.
        const double y = sweep > 0 ? 12 : -12;
        ExpectPoint(ArcFields(arc).WorkStart(), 12, y);
        ExpectPoint(ArcFields(arc).WorkEnd(), 12, y);
        EXPECT_NEAR(ArcFields(arc).WorkRadius(), 16.9706, 1e-4);
        EXPECT_FLOAT_EQ(ArcFields(arc).AngleStep(), 0);
        ExpectBox(arc.Extent1, 12, y, 12, y);
        ExpectBox(arc.Extent2, 9, y - 3, 15, y + 3);
    }
}

TEST(NibbledArcTest, PlainArcKeepsAZeroStepAndItsCount) {
    DrawingEntity arc = Arc(kCodeArcProfile, 100, 0, 90);
    arc.Tool = PunchTool('A', 10, 10);
    ArcFields(arc).HitCount() = 7;
    BindEntity(arc, {});
    EXPECT_FLOAT_EQ(ArcFields(arc).AngleStep(), 0);
    EXPECT_EQ(ArcFields(arc).HitCount(), 7);
    EXPECT_FLOAT_EQ(ArcFields(arc).WorkRadius(), 100);
    // No step to walk by: the hits' box is that of the ends.
    ExpectBox(arc.Extent1, 0, 0, 100, 100);
    ExpectBox(arc.Extent2, -10, -10, 110, 110);

    ArcFields(arc).HitCount() = 1;  // one hit left by an earlier run
    BindEntity(arc, {});
    ExpectBox(arc.Extent1, 0, 0, 0, 0);
}

TEST(NibbledArcTest, EndsInsideTakesTheToolsSpanOffBothEnds) {
    DrawingEntity arc = Arc(kCodeArcProfile, 100, 0, 90);
    arc.Tool = PunchTool('A', 10, 10);
    arc.EndsInside = 1;
    BindEntity(arc, {});
    EXPECT_NEAR(ArcFields(arc).WorkStartAngle(), 2.8648, 1e-3);
    EXPECT_NEAR(ArcFields(arc).WorkSweep(), 84.2704, 1e-3);
    EXPECT_EQ(arc.EndsInside, 1);

    // A tool longer than the arc does not fit: the option is switched off in the entity.
    DrawingEntity shortArc = Arc(kCodeArcProfile, 5, 0, 30);
    shortArc.Tool = PunchTool('A', 10, 10);
    shortArc.EndsInside = 1;
    BindEntity(shortArc, {});
    EXPECT_EQ(shortArc.EndsInside, 0);
    EXPECT_FLOAT_EQ(ArcFields(shortArc).WorkSweep(), 30);
}

struct StepCase {
    const char* name;
    float nibble;
    float toolDiameter;
    int hits;
    double step;
};

void PrintTo(const StepCase& c, std::ostream* os) { *os << c.name; }

class WorkedStepTest : public ::testing::TestWithParam<StepCase> {};

TEST_P(WorkedStepTest, StepAndCountOutsideTheArc) {
    const StepCase& c = GetParam();
    DrawingEntity arc = Arc(kCodeArcProfile, 95, 0, 90);
    arc.Tool = PunchTool('A', c.toolDiameter, c.toolDiameter);
    arc.Side = 1;
    const BindContext context{1, c.nibble};
    BindEntity(arc, context);
    const double workingRadius = 95 + c.toolDiameter / 2;
    EXPECT_FLOAT_EQ(ArcFields(arc).WorkRadius(), static_cast<float>(workingRadius));
    EXPECT_EQ(ArcFields(arc).HitCount(), c.hits);
    EXPECT_NEAR(ArcFields(arc).AngleStep(), c.step, 1e-4);
    ExpectPoint(ArcFields(arc).WorkStart(), workingRadius, 0);
    ExpectPoint(ArcFields(arc).WorkEnd(), 0, workingRadius);
    ExpectBox(arc.Extent1, 0, 0, workingRadius, workingRadius);
    EXPECT_NEAR(ArcFields(arc).Pitch(), c.step / 90 * ArcFields(arc).WorkLength(), 1e-3);

    // The stored step is given on the next binding and must give the same hits.
    const DrawingEntity once = arc;
    BindEntity(arc, context);
    EXPECT_EQ(arc, once);
}

INSTANTIATE_TEST_SUITE_P(
    Pitches, WorkedStepTest,
    ::testing::Values(StepCase{"QuarterOfTheTool", 0, 10, 63, 90.0 / 62},
                      StepCase{"NibbleIncrement", 2, 10, 79, 90.0 / 78},
                      StepCase{"AtMostFour", 0, 30, 44, 90.0 / 43},
                      StepCase{"AtMostTwoThirdsOfASmallTool", 3, 1.5f, 151, 90.0 / 150}),
    [](const auto& info) { return std::string(info.param.name); });

// The arc of a single-D of radius 10 (150 degrees on, sweep 240) as its splitter writes it: the
// hits counted on the tool's path and the step rounded to 3 decimals.
struct CountedArcCase {
    const char* name;
    std::int16_t side, endsInside;
    std::int16_t hits;
    float step;
    double workingRadius;
};

void PrintTo(const CountedArcCase& c, std::ostream* os) { *os << c.name; }

class CountedArcTest : public ::testing::TestWithParam<CountedArcCase> {};

TEST_P(CountedArcTest, KeepsTheSplittersCountAndStepOverTheWholeArc) {
    const CountedArcCase& c = GetParam();
    DrawingEntity arc = Arc(kCodeArcProfile, 10, 150, 240);
    arc.Tool = PunchTool('A', 5, 5);
    arc.Side = c.side;
    arc.EndsInside = c.endsInside;
    ArcFields(arc).AngleStep() = c.step;
    ArcFields(arc).HitCount() = c.hits;
    BindEntity(arc, {});
    EXPECT_EQ(ArcFields(arc).HitCount(), c.hits);
    EXPECT_FLOAT_EQ(ArcFields(arc).AngleStep(), c.step);
    EXPECT_FLOAT_EQ(ArcFields(arc).WorkStartAngle(), 150);
    EXPECT_FLOAT_EQ(ArcFields(arc).WorkSweep(), 240);
    EXPECT_FLOAT_EQ(ArcFields(arc).WorkRadius(), static_cast<float>(c.workingRadius));
    ExpectPoint(ArcFields(arc).WorkStart(), c.workingRadius * std::cos(150 * kSuitePi / 180),
                c.workingRadius * std::sin(150 * kSuitePi / 180));
    EXPECT_EQ(arc.EndsInside, c.endsInside);

    const DrawingEntity once = arc;
    BindEntity(arc, {});
    EXPECT_EQ(arc, once);
}

INSTANTIATE_TEST_SUITE_P(
    SingleDArc, CountedArcTest,
    // Read back, 240 / 9.231 is just under 26 and would lose a hit; kept inside the ends, the
    // tool's span would come off the sweep and the step would grow past 16.
    ::testing::Values(CountedArcCase{"Outside", 1, 0, 27, 9.231f, 12.5},
                      CountedArcCase{"InsideWithEndsInside", -1, -1, 16, 16, 7.5}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(NibbledArcTest, CountThatDoesNotShareOutTheSweepIsWorkedOutAgain) {
    // A count left over from another sweep: the step is given and the count follows from it.
    DrawingEntity arc = Arc(kCodeArcProfile, 10, 150, 240);
    arc.Tool = PunchTool('A', 5, 5);
    arc.Side = 1;
    ArcFields(arc).AngleStep() = 16;
    ArcFields(arc).HitCount() = 20;
    BindEntity(arc, {});
    EXPECT_EQ(ArcFields(arc).HitCount(), 16);
    EXPECT_FLOAT_EQ(ArcFields(arc).AngleStep(), 16);

    // Without a count of its own the ends are still kept inside: the tool's span comes off.
    DrawingEntity inside = Arc(kCodeArcProfile, 10, 150, 240);
    inside.Tool = PunchTool('A', 5, 5);
    inside.Side = -1;
    inside.EndsInside = -1;
    ArcFields(inside).AngleStep() = 16;
    BindEntity(inside, {});
    EXPECT_NEAR(ArcFields(inside).WorkSweep(), 240 - 38.197, 1e-3);
    EXPECT_EQ(ArcFields(inside).HitCount(), 13);
}

TEST(NibbledArcTest, ToolFillingTheCircleMakesOneCentreHitAndALargerToolIsRemoved) {
    DrawingEntity arc = Arc(kCodeArcProfile, 10, 0, 90);
    ArcFields(arc).Centre() = {50, 60};
    arc.Tool = PunchTool('A', 20, 20);
    arc.Side = -1;
    BindEntity(arc, {});
    EXPECT_EQ(ArcFields(arc).HitCount(), 1);
    EXPECT_FLOAT_EQ(ArcFields(arc).WorkRadius(), 0);
    ExpectPoint(ArcFields(arc).WorkStart(), 50, 60);
    ExpectPoint(ArcFields(arc).WorkEnd(), 50, 60);
    ExpectBox(arc.Extent1, 50, 60, 50, 60);

    DrawingEntity tooSmall = Arc(kCodeArcProfile, 10, 0, 90);
    tooSmall.Tool = PunchTool('A', 24, 24);
    tooSmall.Side = -1;
    tooSmall.Extent1(2) = {3, 4};
    BindEntity(tooSmall, {});
    EXPECT_EQ(tooSmall.Tool.Defined, 0);
    ExpectPoint(tooSmall.Extent1(2), 3, 4);  // boxes left as they were
    BindEntity(tooSmall, {});                // now bound as a cut arc
    ExpectBox(tooSmall.Extent1, 0, 0, 10, 10);
}

TEST(NibbledArcTest, LongArcCountStaysWithinSixteenBits) {
    DrawingEntity arc = Arc(kCodeArcProfile, 10000, 0, 360);
    arc.Tool = PunchTool('A', 1, 1);
    arc.Side = 1;
    BindEntity(arc, {});
    EXPECT_EQ(ArcFields(arc).HitCount(), 32767);
    EXPECT_NEAR(ArcFields(arc).AngleStep(), 360.0 / 32766, 1e-6);
    EXPECT_TRUE(AllFinite(arc));
}

TEST(DegenerateArcTest, ZeroSweepsAndStepsGiveFiniteRecords) {
    struct Case {
        const char* name;
        std::int16_t code;
        float sweep;
        float step;
        bool tool;
        std::int16_t side;
    };
    const Case cases[] = {
        {"pattern without sweep", kCodeArcPattern, 0, 5, false, 0},
        {"pattern without step", kCodeArcPattern, 90, 0, true, 0},
        {"pattern stepping away from its sweep", kCodeArcPattern, 90, -5, true, 0},
        {"nibbled arc without sweep", kCodeArcProfile, 0, 0, true, 1},
        {"nibbled arc of zero radius", kCodeArcProfile, 90, 0, true, 0},
        {"cut arc without sweep", kCodeArcProfile, 0, 0, false, 0},
    };
    for (const Case& c : cases) {
        DrawingEntity arc = Arc(c.code, c.name == std::string("nibbled arc of zero radius") ? 0 : 20,
                                10, c.sweep);
        ArcFields(arc).AngleStep() = c.step;
        ArcFields(arc).StartAdjust() = 3;
        arc.EndsInside = 1;
        if (c.tool) arc.Tool = PunchTool('B', 5, 5);
        arc.Side = c.side;
        BindEntity(arc, {});
        EXPECT_TRUE(AllFinite(arc)) << c.name;
        EXPECT_LE(arc.Extent1(1).X, arc.Extent1(2).X) << c.name;
    }
}

// The walk over an arc's hits that tests the quadrant of every hit, as binding always did.
bool WalkTestingEveryHit(const bindmath::Arithmetic& m, bindmath::ExtentBox& box, double cx,
                         double cy, double r, double a0, double sweep, double step) {
    if (step == 0 || !std::isfinite(step) || !std::isfinite(a0) || !std::isfinite(sweep) ||
        !std::isfinite(r)) {
        return false;
    }
    const double steps = bindmath::WholePartOf(sweep / step);
    if (steps < 0) return false;
    double visits = steps + 1;
    double used = step;
    if (steps > 65535) {
        visits = 65536;
        used = sweep / 65535;
    }
    auto visit = [&](double i) {
        const bindmath::PlanePoint p = m.Polar(r, a0 + i * used);
        box.Include(cx + p.X, cy + p.Y);
    };
    if (std::fabs(used) < 1e-3 || std::fabs(used) > 90) {
        for (double i = 0; i < visits; ++i) visit(i);
        return true;
    }
    auto quadrant = [&](double i) {
        const double angle = NormaliseAngle(a0 + i * used);
        return angle < 90 ? 0 : (angle < 180 ? 1 : (angle < 270 ? 2 : 3));
    };
    int previous = quadrant(0);
    visit(0);
    for (double i = 1; i < visits; ++i) {
        const int q = quadrant(i);
        if (q != previous) {
            visit(i - 1);
            visit(i);
            previous = q;
        }
    }
    visit(visits - 1);
    return true;
}

std::uint64_t BitsOf(double v) {
    std::uint64_t b;
    std::memcpy(&b, &v, sizeof b);
    return b;
}

struct HitWalk {
    double r, a0, sweep, step;
};

std::ostream& operator<<(std::ostream& out, const HitWalk& w) {
    out.precision(17);
    return out << "r " << w.r << " from " << w.a0 << " over " << w.sweep << " by " << w.step;
}

// Binding seeks the hits on either side of each quadrant boundary from where the step would
// reach it: the box must be the one testing every hit gives, bit for bit, in both forms.
TEST(WalkHitsTest, BoxIsTheOneTestingEveryHitGivesBitForBit) {
    std::vector<HitWalk> walks = {
        // Within a quadrant, across 0, 90, 180, 270 and 360, both ways, round a turn and more.
        {50, 10, 60, 5},         {50, 10, 60, 7},          {50, 80, 20, 1},
        {50, 85, 190, 2.5},      {50, 265, 100, 3},        {50, 350, 20, 0.5},
        {50, 10, -20, -0.5},     {50, 95, -10, -1},        {50, 275, -190, -4.5},
        {50, 0, 360, 1},         {50, 0, -360, -1},        {50, 45, 720, 7.5},
        {50, -30, 400, 13},      {50, -725, 1100, 11},     {50, 33.3, 247.7, 2.345},
        // Hits that land on a boundary, steps of a quarter and a step that overshoots one.
        {12, 45, 180, 45},       {12, 0, 360, 90},         {12, 0, -360, -90},
        {12, 90, 270, 90},       {12, 89, 181, 90},        {12, 1, 359, 89.999},
        {10, 0, 360, 360.0 / 7}, {10, 0, 360, 360.0 / 32766}, {10, 180, -360, -360.0 / 11},
        // Angles held in single precision, as records give them.
        {30, static_cast<float>(89.99), static_cast<float>(0.5), static_cast<float>(0.0011)},
        {30, static_cast<float>(123.456), static_cast<float>(-300.1), static_cast<float>(-0.7)},
        // Steps at and about the shortest the shortcut takes, and finer ones.
        {3000, 80, 20, 1e-3},    {3000, 89.5, 1, 1.0001e-3}, {3000, 80, 20, 0.0005},
        // More hits than the walk takes: it spreads 65535 steps over the sweep.
        {100, 10, 350, 0.002},   {100, 359, -700, -0.0021},
        // Tiny and huge radii, a zero and a negative one.
        {1e-9, 10, 300, 3},      {1e7, 10, 300, 3},        {0, 10, 300, 3},
        {-40, 10, 300, 3},
        // Far from 0 the angles' own rounding shows; beyond a million degrees every hit is tested.
        {20, 999990, 40, 1},     {20, -999990, -40, -1},   {20, 2e6 + 0.5, 200, 1.5},
        {20, -3e9, 500, 0.25},   {20, 1e17, 360, 45},
        // Nothing to walk: no sweep, no step, a step away from the sweep, not finite.
        {20, 10, 0, 5},          {20, 10, 90, 0},          {20, 10, 90, -5},
        {20, 10, 90, NAN},       {20, INFINITY, 90, 5},
    };
    std::mt19937_64 random(101);
    std::uniform_real_distribution<double> radius(0, 2000);
    std::uniform_real_distribution<double> start(-720, 720);
    std::uniform_real_distribution<double> sweep(-760, 760);
    std::uniform_real_distribution<double> hits(1, 400);
    for (int i = 0; i < 4000; ++i) {
        const double s = sweep(random);
        const double step = s / std::floor(hits(random)) * (i % 7 == 0 ? 1.37 : 1);
        HitWalk w{radius(random), start(random), s, step};
        if (i % 3 == 0) {
            // As stored in a record: single precision throughout.
            w = {static_cast<float>(w.r), static_cast<float>(w.a0), static_cast<float>(w.sweep),
                 static_cast<float>(w.step)};
        }
        walks.push_back(w);
    }
    for (const bool post : {false, true}) {
        BindContext context;
        if (post) context.Variant = ProgramVariant::Brevlon;
        const bindmath::Arithmetic m(context);
        for (const HitWalk& w : walks) {
            for (const bool startEmpty : {true, false}) {
                bindmath::ExtentBox expected;
                if (!startEmpty) expected = bindmath::ExtentBox::At(-0.0, 0.0);
                bindmath::ExtentBox actual = expected;
                const bool walked =
                    WalkTestingEveryHit(m, expected, 1200, -800, w.r, w.a0, w.sweep, w.step);
                ASSERT_EQ(bindmath::WalkHits(m, actual, 1200, -800, w.r, w.a0, w.sweep, w.step),
                          walked)
                    << w;
                ASSERT_EQ(actual.Empty, expected.Empty) << w;
                const double* e = &expected.MinX;
                const double* g = &actual.MinX;
                for (int k = 0; k < 4; ++k)
                    ASSERT_EQ(BitsOf(g[k]), BitsOf(e[k])) << w << (post ? " post" : "")
                                                          << ": side " << k;
            }
        }
    }
}

// The hits' box of a nibbled arc or arc pattern is that of every hit placed in turn, each from
// the centre at its own angle, bit for bit, however few of them binding places itself.
struct HitBoxCase {
    std::int16_t code;
    float cx, cy, radius, start, sweep, step;
    bool post;
};

std::ostream& operator<<(std::ostream& out, const HitBoxCase& c) {
    return out << c.code << " r" << c.radius << " a" << c.start << " s" << c.sweep << " p"
               << c.step << (c.post ? " post" : "");
}

class HitBoxTest : public ::testing::TestWithParam<HitBoxCase> {};

TEST_P(HitBoxTest, IsTheBoxOfEveryHit) {
    const HitBoxCase c = GetParam();
    DrawingEntity arc = Arc(c.code, c.radius, c.start, c.sweep);
    ArcFields(arc).Centre() = {c.cx, c.cy};
    arc.Tool = PunchTool('A', 6, 6);
    ArcFields(arc).AngleStep() = c.step;
    const bool pattern = c.code == kCodeArcPattern;
    if (!pattern) arc.Side = 1;  // nibbled outside: the hits run 3 mm out
    BindContext context;
    if (c.post) context.Variant = ProgramVariant::Brevlon;
    BindEntity(arc, context);

    // The walk as the hits lie: from the working start, by the step, each from the centre.
    const PolarForm form = c.post ? PolarForm::Raw : PolarForm::Rounded;
    double r = ArcFields(arc).Radius(), a0 = ArcFields(arc).StartAngle(), sweep = ArcFields(arc).Sweep(), step = ArcFields(arc).AngleStep();
    double steps = bindmath::WholePartOf(sweep / step);
    if (!pattern) {
        ASSERT_GT(ArcFields(arc).HitCount(), 1);
        const double out = static_cast<double>(c.radius) + 3;
        r = c.post ? RoundDecimals(out, 4) : RoundHalfEven(out, 4);
        a0 = ArcFields(arc).WorkStartAngle();
        sweep = ArcFields(arc).WorkSweep();
        steps = ArcFields(arc).HitCount() - 1;
        step = sweep / steps;
    }
    double minX = 1e300, minY = 1e300, maxX = -1e300, maxY = -1e300;
    auto place = [&](double angle) {
        double dx = 0, dy = 0;
        PolarToCartesian(r, angle, dx, dy, form);
        const double x = static_cast<double>(ArcFields(arc).Centre().X) + dx;
        const double y = static_cast<double>(ArcFields(arc).Centre().Y) + dy;
        minX = std::min(minX, x);
        maxX = std::max(maxX, x);
        minY = std::min(minY, y);
        maxY = std::max(maxY, y);
    };
    for (double i = 0; i <= steps; ++i) place(a0 + i * step);
    if (pattern) {
        // The pattern's box also takes in the arc's ends.
        for (const Point& p : {ArcFields(arc).Start(), ArcFields(arc).End()}) {
            minX = std::min(minX, static_cast<double>(p.X));
            maxX = std::max(maxX, static_cast<double>(p.X));
            minY = std::min(minY, static_cast<double>(p.Y));
            maxY = std::max(maxY, static_cast<double>(p.Y));
        }
    }
    EXPECT_EQ(arc.Extent1(1).X, static_cast<float>(minX));
    EXPECT_EQ(arc.Extent1(1).Y, static_cast<float>(minY));
    EXPECT_EQ(arc.Extent1(2).X, static_cast<float>(maxX));
    EXPECT_EQ(arc.Extent1(2).Y, static_cast<float>(maxY));
}

INSTANTIATE_TEST_SUITE_P(
    Arcs, HitBoxTest,
    ::testing::Values(
        // Whole-degree steps, within a quadrant, across one, across several and round a turn.
        HitBoxCase{kCodeArcProfile, 1200, 800, 250, 10, 60, 5, false},
        HitBoxCase{kCodeArcProfile, 1200, 800, 250, 10, 160, 5, false},
        HitBoxCase{kCodeArcProfile, 2400.5f, 13.25f, 1000, 350, 300, 7, false},
        HitBoxCase{kCodeArcProfile, 0, 0, 37.3f, 0, 360, 3, false},
        // Steps that are not whole, sweeps backwards, hits that land on a quadrant boundary.
        HitBoxCase{kCodeArcProfile, 500, 500, 123.456f, 33.3f, 247.7f, 2.345f, false},
        HitBoxCase{kCodeArcProfile, 500, 500, 80, 200, -170, 4.5f, false},
        HitBoxCase{kCodeArcProfile, -20, 35, 12, 45, 180, 45, false},
        HitBoxCase{kCodeArcProfile, 10, 10, 3000, 89.99f, 0.5f, 0.0011f, false},
        // Steps too fine for the shortcut, and the post's form.
        HitBoxCase{kCodeArcProfile, 10, 10, 3000, 80, 20, 0.0005f, false},
        HitBoxCase{kCodeArcProfile, 1200, 800, 250, 10, 160, 5, true},
        HitBoxCase{kCodeArcProfile, 500, 500, 80, 200, -170, 4.5f, true},
        // Arc patterns walk their own pitch from the start, one past the turn included.
        HitBoxCase{kCodeArcPattern, 700, 300, 45, 30, 300, 17, false},
        HitBoxCase{kCodeArcPattern, 700, 300, 45, 300, 400, 50, false},
        HitBoxCase{kCodeArcPattern, 700, 300, 45, 30, -300, -17, true}));

TEST(ArcPatternTest, PitchAndHitBox) {
    DrawingEntity pattern = Arc(kCodeArcPattern, 10, 0, 180);
    ArcFields(pattern).AngleStep() = 45;
    pattern.Tool = PunchTool('B', 6, 6);
    pattern.Tool.Angle = 10;
    BindEntity(pattern, {});
    EXPECT_NEAR(ArcFields(pattern).ArcLength(), 31.4159, 1e-4);
    EXPECT_NEAR(ArcFields(pattern).Pitch(), 7.85398, 1e-4);  // 45 / 180 of the length
    EXPECT_FLOAT_EQ(ArcFields(pattern).WorkStartAngle(), 0);
    EXPECT_FLOAT_EQ(ArcFields(pattern).WorkSweep(), 180);
    EXPECT_FLOAT_EQ(ArcFields(pattern).HitToolAngle(), 10);
    ExpectBox(pattern.Extent1, -10, 0, 10, 10);
    ExpectBox(pattern.Extent2, -16, -6, 16, 16);

    // A pitch once stored stays.
    ArcFields(pattern).AngleStep() = 90;
    BindEntity(pattern, {});
    EXPECT_NEAR(ArcFields(pattern).Pitch(), 7.85398, 1e-4);

    DrawingEntity bare = Arc(kCodeArcPattern, 10, 0, 180);
    ArcFields(bare).AngleStep() = 60;
    BindEntity(bare, {});
    // Hits at 0, 60, 120 and 180 degrees: the box of the hits, not of the arc.
    ExpectBox(bare.Extent1, -10, 0, 10, 8.6603);
    ExpectBox(bare.Extent2, -15, 0, 15, 15);
}

TEST(ToolAgainstArcTest, AlongAndAcrossByTheToolAngle) {
    StationRecord rect = PunchTool('D', 20, 8);
    struct Case {
        float toolAngle, offset;
        double start, along, across;
    };
    const Case cases[] = {{90, 0, 0, 20, 8},   {200, 70, 0, 20, 8}, {30, 0, 30, 8, 20},
                          {210, 0, 30, 8, 20}, {45, 0, 0, 20, 20}};
    for (const Case& c : cases) {
        rect.Angle = c.toolAngle;
        rect.AngleOffset = c.offset;
        const ToolAgainstArc t = MeasureToolAgainstArc(rect, c.start);
        EXPECT_DOUBLE_EQ(t.Along, c.along) << c.toolAngle;
        EXPECT_DOUBLE_EQ(t.Across, c.across) << c.toolAngle;
    }
    const ToolAgainstArc special = MeasureToolAgainstArc(PunchTool('S', 30, 40), 0);
    EXPECT_DOUBLE_EQ(special.Along, 10);
    const ToolAgainstArc round = MeasureToolAgainstArc(PunchTool('A', 7, 0), 90);
    EXPECT_DOUBLE_EQ(round.Across, 7);
}

}  // namespace
}  // namespace tarnivex
