/*
 * Checks the geometry of the leads that bring a tool onto a profile and take it off again, and the
 * binding that folds them into a profile's working ends and boxes. Most tests build a line from
 * (0, 0) to (100, 0), give it a lead, and compare the computed points, the bound entity or the
 * separate record built from the lead. A stored lead-in angle points away from the profile, while
 * the computed one follows the travel towards it. The last part compares the box found for an arc
 * with one found degree by degree.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <ostream>
#include <random>
#include <string>
#include <vector>

#include "common/numbers.h"
#include "drawing/bind.h"
#include "drawing/entity_fields.h"
#include "drawing/entity_helpers.h"
#include "drawing/lead_records.h"
#include "drawing/leads.h"

namespace tarnivex {
namespace {

// Direction is taken as given and not worked out from the points, so a caller whose line does not
// run along +X must pass the matching angle. The working ends stay at zero until the line is
// bound.
DrawingEntity ProfileLine(float x1, float y1, float x2, float y2, float angle = 0) {
    DrawingEntity e;
    ClearEntity(e);
    e.EntityCode = kCodeLineProfile;
    LineFields(e).Start() = {x1, y1};
    LineFields(e).End() = {x2, y2};
    LineFields(e).Length() = static_cast<float>(std::hypot(x2 - x1, y2 - y1));
    LineFields(e).Direction() = angle;
    return e;
}

void ExpectAt(double x, double y, double ex, double ey) {
    EXPECT_NEAR(x, ex, 1e-4);
    EXPECT_NEAR(y, ey, 1e-4);
}

// The result is the flag's sign times the sweep's sign, turned round once more when the option is
// 0: flag -1, sweep -45 and option 0 give -1 * -1 * -1 = -1. A sweep of 0 counts as positive, and
// a flag other than 1 or -1 gives 0. The same factor applies both ways, so a second call restores
// the flag.
TEST(LeadArcDirectionTest, TurnsArcSidesIntoLineSidesAndBack) {
    struct Case {
        std::int16_t flag;
        double sweep;
        std::int16_t option;
        std::int16_t expected;
    };
    const Case cases[] = {{1, 90, 1, 1},   {1, 90, 0, -1}, {-1, -45, 1, 1}, {-1, -45, 0, -1},
                          {1, 0, 1, 1},    {0, 30, 1, 0},  {2, 30, 1, 0},   {-2, -30, 0, 0}};
    for (const Case& c : cases) {
        const std::int16_t once = LeadArcDirection(c.flag, c.sweep, c.option);
        EXPECT_EQ(once, c.expected) << c.flag << " " << c.sweep << " " << c.option;
        // A 0 no longer tells which flag it came from, so only the other results can be turned
        // back.
        if (c.expected != 0) {
            EXPECT_EQ(LeadArcDirection(once, c.sweep, c.option), c.flag);
        }
    }
}

TEST(StraightLeadTest, LeadInComesOntoTheWorkingStart) {
    DrawingEntity line = ProfileLine(0, 0, 100, 0);
    // Kind 1, length 5, stored angle 180: the outer end lies at (-5, 0). Travel runs the other
    // way, so the computed angle is half a turn on, at 0.
    line.LeadIn = {1, 5, 180, 0};
    const StraightLead lead = LineArcLeadPoints(kLeadIn, line);
    ExpectAt(lead.X1, lead.Y1, -5, 0);
    ExpectAt(lead.X2, lead.Y2, 0, 0);
    EXPECT_DOUBLE_EQ(lead.Length, 5);
    EXPECT_DOUBLE_EQ(lead.Angle, 0);

    // Binding moves the working start out to the lead's far end, and both boxes grow to take it
    // in.
    BindEntity(line, {});
    EXPECT_FLOAT_EQ(LineFields(line).WorkStart().X, -5);
    EXPECT_FLOAT_EQ(line.Extent1(1).X, -5);
    EXPECT_FLOAT_EQ(line.Extent2(1).X, -5);
    EXPECT_FLOAT_EQ(line.Extent2(2).X, 100);
}

TEST(StraightLeadTest, StartsFromTheAdjustedEndsAndKeepsTheLeadOutAngleAsStored) {
    DrawingEntity line = ProfileLine(0, 0, 100, 0);
    LineFields(line).StartAdjust() = 5;
    LineFields(line).EndAdjust() = 10;
    line.LeadIn = {-1, 0, 90, 0};  // kind 1 of length 0: a point lead
    line.LeadOut = {1, 4, -10, 0};
    const StraightLead in = LineArcLeadPoints(kLeadIn, line);
    ExpectAt(in.X1, in.Y1, 5, 0);
    ExpectAt(in.X2, in.Y2, 5, 0);
    // The line now ends at 100 - 10 = 90, and a length of 4 at -10 degrees adds (3.9392, -0.6946).
    // The angle stays -10 and is not brought to 350.
    const StraightLead out = LineArcLeadPoints(kLeadOut, line);
    ExpectAt(out.X1, out.Y1, 90, 0);
    ExpectAt(out.X2, out.Y2, 93.9392, -0.6946);
    EXPECT_DOUBLE_EQ(out.Angle, -10);
}

// The points are in travel order: a lead-in meets the line at x2, y2, a lead-out leaves it at x1,
// y1.
struct ArcLeadCase {
    const char* name;
    int which;
    std::int16_t kind;
    std::int16_t option;
    double radius, cx, cy, start, sweep, x1, y1, x2, y2;
};

// GoogleTest finds this by its argument type and prints the name on a failure; without it the
// struct would be shown as raw bytes.
void PrintTo(const ArcLeadCase& c, std::ostream* os) { *os << c.name; }

class ArcLeadTest : public ::testing::TestWithParam<ArcLeadCase> {};

TEST_P(ArcLeadTest, MeetsTheLineTangentially) {
    const ArcLeadCase& c = GetParam();
    DrawingEntity line = ProfileLine(0, 0, 100, 0);
    (c.which == kLeadIn ? line.LeadIn : line.LeadOut) = {c.kind, 5, 0, 0};
    // The lead's 5 serves as the arc's radius. The quarter lead-in under option 0 has its centre
    // at (0, 5), starts at 180 and sweeps 90, so it runs from (-5, 5) to the point at 270 degrees,
    // (0, 0). Option 1 mirrors it below the line, and under option 0 a negative kind does the
    // same.
    const ArcLead lead = LeadArcPoints(c.which, line, BindContext{c.option, 0});
    ExpectAt(lead.CentreX, lead.CentreY, c.cx, c.cy);
    EXPECT_DOUBLE_EQ(lead.Radius, c.radius);
    EXPECT_DOUBLE_EQ(lead.StartAngle, c.start);
    EXPECT_DOUBLE_EQ(lead.Sweep, c.sweep);
    ExpectAt(lead.X1, lead.Y1, c.x1, c.y1);
    ExpectAt(lead.X2, lead.Y2, c.x2, c.y2);
}

INSTANTIATE_TEST_SUITE_P(
    Kinds, ArcLeadTest,
    ::testing::Values(
        ArcLeadCase{"QuarterInOptionZero", kLeadIn, 2, 0, 5, 0, 5, 180, 90, -5, 5, 0, 0},
        ArcLeadCase{"QuarterInOptionOne", kLeadIn, 2, 1, 5, 0, -5, 180, -90, -5, -5, 0, 0},
        ArcLeadCase{"NegativeKindOptionZero", kLeadIn, -2, 0, 5, 0, -5, 180, -90, -5, -5, 0, 0},
        ArcLeadCase{"HalfInOptionZero", kLeadIn, 3, 0, 5, 0, 5, 90, 180, 0, 10, 0, 0},
        ArcLeadCase{"QuarterOutOptionZero", kLeadOut, 2, 0, 5, 100, 5, 270, 90, 100, 0, 105, 5},
        ArcLeadCase{"QuarterOutOptionOne", kLeadOut, 2, 1, 5, 100, -5, 90, -90, 100, 0, 105, -5},
        // Kinds that name no arc meet the line at a point.
        ArcLeadCase{"StraightKindIsAPoint", kLeadIn, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0},
        ArcLeadCase{"UndefinedKindIsAPoint", kLeadOut, 4, 0, 0, 100, 0, 0, 0, 100, 0, 100, 0}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(BindLeadsTest, ArcLeadOutMovesTheWorkingEndAndWidensBothBoxes) {
    DrawingEntity line = ProfileLine(0, 0, 100, 0);
    line.LeadOut = {2, 5, 0, 0};
    // The quarter arc leaves (100, 0) around the centre (100, 5) and ends at (105, 5), which
    // becomes the working end.
    BindEntity(line, BindContext{0, 0});
    EXPECT_FLOAT_EQ(LineFields(line).WorkEnd().X, 105);
    EXPECT_FLOAT_EQ(LineFields(line).WorkEnd().Y, 5);
    EXPECT_FLOAT_EQ(line.Extent1(2).X, 105);
    EXPECT_FLOAT_EQ(line.Extent1(2).Y, 5);
    // The pick box was already 20 high; the lead only pushes it out in X.
    EXPECT_FLOAT_EQ(line.Extent2(2).X, 105);
    EXPECT_FLOAT_EQ(line.Extent2(2).Y, 10);

    // A half-circle lead-in bulges to the full radius beyond its ends.
    DrawingEntity other = ProfileLine(0, 0, 100, 0);
    // The arc runs from (0, 10) over (-5, 5) to (0, 0). Both its ends have X 0, so the box reaches
    // -5 only if the way between them is measured too.
    other.LeadIn = {3, 5, 0, 0};
    BindEntity(other, BindContext{0, 0});
    EXPECT_FLOAT_EQ(LineFields(other).WorkStart().X, 0);
    EXPECT_FLOAT_EQ(LineFields(other).WorkStart().Y, 10);
    EXPECT_FLOAT_EQ(other.Extent1(1).X, -5);
    EXPECT_FLOAT_EQ(other.Extent1(2).Y, 10);
}

// A single-D's flat lies at its height less the radius, 15 - 10 = 5, with its right end at
// sqrt(100 - 25) = 8.6603. A double-D's lies at half of 12, which gives (8, 6). The point then
// turns with the shape: at 90 degrees (8.6603, 5) becomes (-5, 8.6603). An obround or rectangle
// starts at half its length on the axis, and a line profile, being no closed shape, at the origin.
TEST(ShapeLeadTest, StartsWhereTheShapesProfileStarts) {
    struct Case {
        std::int16_t code;
        float p1, p2, angle;
        double sx, sy;
    };
    const Case cases[] = {
        {kCodeCircle, 10, 0, 90, 0, 10},
        {kCodeSingleD, 10, 15, 0, 8.6603, 5},
        {kCodeSingleD, 10, 15, 90, -5, 8.6603},
        {kCodeDoubleD, 10, 12, 0, 8, 6},
        {kCodeObround, 30, 10, 0, 15, 0},
        {kCodeRectangle, 20, 10, 90, 0, 10},
        // A flat beyond the circle: no square root of a negative, the point on the axis.
        {kCodeSingleD, 5, 15, 0, 0, 10},
        {kCodeLineProfile, 10, 10, 0, 0, 0},
    };
    for (const Case& c : cases) {
        DrawingEntity shape;
        ClearEntity(shape);
        shape.EntityCode = c.code;
        shape.Params(1) = c.p1;  // the two sizes every shape keeps first
        shape.Params(2) = c.p2;
        AngleOf(shape) = c.angle;
        shape.LeadIn = {1, 5, 180, 0};
        const StraightLead in = ShapeLeadPoints(kLeadIn, shape);
        ExpectAt(in.X2, in.Y2, c.sx, c.sy);
        // The stored lead angle does not turn with the shape: the outer end is 5 to the left even
        // for the rectangle standing at 90.
        ExpectAt(in.X1, in.Y1, c.sx - 5, c.sy);
        EXPECT_DOUBLE_EQ(in.Angle, 0);
    }
}

TEST(ShapeLeadTest, LeadOutAngleIsTurnedHalfAWayWithoutNormalising) {
    DrawingEntity circle;
    ClearEntity(circle);
    circle.EntityCode = kCodeCircle;
    CircleFields(circle).Radius() = 10;
    // Half a turn is simply added, so 270 becomes 450 and not 90. The line and arc form hands the
    // stored angle back untouched, so the two functions cannot stand in for each other.
    for (const auto& [stored, expected] : {std::pair{-10.0f, 170.0}, std::pair{270.0f, 450.0}}) {
        circle.LeadOut = {1, 5, stored, 0};
        EXPECT_DOUBLE_EQ(ShapeLeadPoints(kLeadOut, circle).Angle, expected);
        EXPECT_DOUBLE_EQ(LineArcLeadPoints(kLeadOut, circle).Angle, stored);
    }
}

// The post processor's form starts a double-D's profile on its lower flat and keeps a lead-out's
// own angle; the other programs start on the upper flat and turn the lead-out's angle back.
TEST(ShapeLeadTest, ThePostProcessorsFormStartsADoubleDOnItsLowerFlat) {
    DrawingEntity shape;
    ClearEntity(shape);
    shape.EntityCode = kCodeDoubleD;
    DoubleDFields(shape).Radius() = 10;
    DoubleDFields(shape).AcrossFlat() = 12;
    shape.LeadIn = {1, 5, 90, 0};
    shape.LeadOut = {1, 5, 90, 0};
    const BindContext post{1, 0, ProgramVariant::Brevlon};

    // The lower flat lies at -12 / 2 = -6 and its right end at sqrt(100 - 36) = 8. The lead-in's
    // outer end is 5 further along the stored 90 degrees, at (8, -1), and travel comes down from
    // there at 270.
    const StraightLead postIn = ShapeLeadPoints(kLeadIn, shape, post);
    ExpectAt(postIn.X1, postIn.Y1, 8, -1);
    ExpectAt(postIn.X2, postIn.Y2, 8, -6);
    EXPECT_DOUBLE_EQ(postIn.Angle, 270);
    const StraightLead postOut = ShapeLeadPoints(kLeadOut, shape, post);
    ExpectAt(postOut.X1, postOut.Y1, 8, -6);
    ExpectAt(postOut.X2, postOut.Y2, 8, -1);
    EXPECT_DOUBLE_EQ(postOut.Angle, 90);

    const StraightLead in = ShapeLeadPoints(kLeadIn, shape);
    ExpectAt(in.X2, in.Y2, 8, 6);
    const StraightLead out = ShapeLeadPoints(kLeadOut, shape);
    ExpectAt(out.X1, out.Y1, 8, 6);
    EXPECT_DOUBLE_EQ(out.Angle, 270);

    // A single-D starts at the right end of its flat in both.
    shape.EntityCode = kCodeSingleD;
    // The radius of 10 set through the double-D's fields still serves, as both shapes keep their
    // two sizes in the same places.
    SingleDFields(shape).AcrossFlat() = 15;
    ExpectAt(ShapeLeadPoints(kLeadIn, shape, post).X2, ShapeLeadPoints(kLeadIn, shape, post).Y2, 8.6603, 5);
    ExpectAt(ShapeLeadPoints(kLeadIn, shape).X2, ShapeLeadPoints(kLeadIn, shape).Y2, 8.6603, 5);
}

TEST(LeadRecordTest, StraightLeadsBecomeLineProfiles) {
    DrawingEntity line = ProfileLine(0, 0, 100, 0);
    line.Tool.Defined = 1;
    line.Tool.ShapeCode = "P";
    line.Tool.Station.TypeClass = 1;
    line.Side = -1;
    line.LeadIn = {1, 5, 180, 0};
    line.LeadOut = {1, 5, 0, 0};
    line.EndAction = {kActionDwell, 1.5f};

    DrawingEntity in;
    // The line itself has not been bound. The builder works out the lead from it, copies side and
    // tool, and binds the new record, which is what fills in the middle.
    BuildLeadRecord(kLeadIn, line, in, {});
    EXPECT_EQ(in.EntityCode, kCodeLineProfile);
    EXPECT_EQ(in.EntityName, "Line Profile      ");
    EXPECT_FLOAT_EQ(LineFields(in).Start().X, -5);
    EXPECT_FLOAT_EQ(LineFields(in).End().X, 0);
    EXPECT_FLOAT_EQ(LineFields(in).Length(), 5);
    EXPECT_FLOAT_EQ(LineFields(in).Direction(), 0);
    EXPECT_EQ(LineFields(in).LeadWhich(), 1);
    EXPECT_EQ(in.Side, -1);
    EXPECT_EQ(in.Tool, line.Tool);
    // The dwell comes at the end of the whole run, so the lead-in gets no action and the lead-out
    // takes over the line's.
    EXPECT_EQ(in.EndAction.Action, kActionNone);
    EXPECT_FLOAT_EQ(LineFields(in).Middle().X, -2.5f);  // bound

    DrawingEntity out;
    BuildLeadRecord(kLeadOut, line, out, {});
    EXPECT_EQ(LineFields(out).LeadWhich(), 2);
    EXPECT_FLOAT_EQ(LineFields(out).Start().X, 100);
    EXPECT_FLOAT_EQ(LineFields(out).End().X, 105);
    EXPECT_EQ(out.EndAction, line.EndAction);
}

TEST(LeadRecordTest, ArcLeadsBecomeArcProfilesWithTheLineSideTurnedBack) {
    DrawingEntity line = ProfileLine(0, 0, 100, 0);
    line.Side = 1;
    line.LeadIn = {2, 5, 0, 0};
    DrawingEntity record;
    BuildLeadRecord(kLeadIn, line, record, BindContext{0, 0});
    EXPECT_EQ(record.EntityCode, kCodeArcProfile);
    EXPECT_EQ(record.EntityName, "Arc Profile       ");
    EXPECT_FLOAT_EQ(ArcFields(record).Centre().X, 0);
    EXPECT_FLOAT_EQ(ArcFields(record).Centre().Y, 5);
    EXPECT_FLOAT_EQ(ArcFields(record).Radius(), 5);
    EXPECT_FLOAT_EQ(ArcFields(record).StartAngle(), 180);
    EXPECT_FLOAT_EQ(ArcFields(record).Sweep(), 90);
    // Side 1 with a sweep of 90 under option 0 turns into -1, as LeadArcDirection(1, 90, 0) gives.
    EXPECT_EQ(record.Side, -1);
    // Bound as an arc: it runs from the lead's outer end to the line's start.
    EXPECT_FLOAT_EQ(ArcFields(record).Start().X, -5);
    EXPECT_FLOAT_EQ(ArcFields(record).End().Y, 0);
}

TEST(LeadRecordTest, NoLeadGivesAClearedRecordThatStillCarriesTheTool) {
    DrawingEntity line = ProfileLine(0, 0, 100, 0);
    line.Tool.Defined = 1;
    line.Tool.ShapeCode = "P";
    // 0 stands for no lead, and 4 and -7 name no kind that can be built; all three end the same
    // way.
    for (std::int16_t kind : {0, 4, -7}) {
        line.LeadIn = {kind, 5, 0, 0};
        DrawingEntity record;
        // Stale values, so that a record merely left alone would fail the checks.
        record.EntityCode = 999;
        LineFields(record).Length() = 3;
        BuildLeadRecord(kLeadIn, line, record, {});
        EXPECT_EQ(record.EntityCode, 0) << kind;
        EXPECT_FLOAT_EQ(LineFields(record).Length(), 0) << kind;
        EXPECT_EQ(LineFields(record).LeadWhich(), 0) << kind;
        EXPECT_EQ(record.Tool, line.Tool) << kind;
    }
}

TEST(EndAdjustmentsTest, LineAdjustmentsBecomeItsEnds) {
    DrawingEntity line = ProfileLine(0, 0, 100, 0);
    LineFields(line).StartAdjust() = 5;
    LineFields(line).EndAdjust() = 10;
    // 100 less 5 and 10 leaves 85, from 5 to 90. The adjustments have to drop to 0, or the next
    // binding would take them off a second time.
    ApplyEndAdjustments(line, {});
    EXPECT_FLOAT_EQ(LineFields(line).Start().X, 5);
    EXPECT_FLOAT_EQ(LineFields(line).End().X, 90);
    EXPECT_FLOAT_EQ(LineFields(line).Length(), 85);
    EXPECT_FLOAT_EQ(LineFields(line).StartAdjust(), 0);
    EXPECT_FLOAT_EQ(LineFields(line).EndAdjust(), 0);
    EXPECT_FLOAT_EQ(LineFields(line).Middle().X, 47.5f);  // bound again
}

TEST(EndAdjustmentsTest, ArcTakesItsWorkingAnglesAsItsOwn) {
    DrawingEntity arc;
    ClearEntity(arc);
    arc.EntityCode = kCodeArcProfile;
    ArcFields(arc).Radius() = 100;
    ArcFields(arc).Sweep() = 90;
    ArcFields(arc).StartAdjust() = 10;
    BindEntity(arc, {});
    // Both are read before the call, which turns them into the arc's own angles and binds again.
    // An adjustment of 10 along a radius of 100 is 0.1 radian, or 5.7296 degrees, and the start
    // lands at (100 cos 0.1, 100 sin 0.1).
    const float workingStart = ArcFields(arc).WorkStartAngle();
    const float workingSweep = ArcFields(arc).WorkSweep();
    EXPECT_NEAR(workingStart, 5.7296, 1e-3);
    ApplyEndAdjustments(arc, {});
    EXPECT_FLOAT_EQ(ArcFields(arc).StartAdjust(), 0);
    EXPECT_FLOAT_EQ(ArcFields(arc).StartAngle(), workingStart);
    EXPECT_FLOAT_EQ(ArcFields(arc).Sweep(), workingSweep);
    EXPECT_NEAR(ArcFields(arc).Start().X, 99.5004, 1e-3);
    EXPECT_NEAR(ArcFields(arc).Start().Y, 9.9833, 1e-3);
}

// A profile reaches the end adjustments with nothing to adjust but not as binding in this
// form would leave it: its leads made elements of their own after it was bound, or bound by
// another program. Binding it again is what puts it right, so it is never skipped.
TEST(EndAdjustmentsTest, WithNothingToAdjustTheProfileIsStillBoundAgain) {
    const BindContext post{1, 0, ProgramVariant::Brevlon};
    struct Case {
        const char* name;
        DrawingEntity record;
    };
    std::vector<Case> cases;
    {
        // Bound with its lead-in, whose far end is the working start; the lead then taken off.
        DrawingEntity line = ProfileLine(10, 20, 110, 20);
        // The lead's far end is (10, 12), 8 below the start. Binding stores it as the working
        // start, and ClearLead afterwards is handed the lead alone, so that stored point stays
        // behind.
        line.LeadIn = {1, 8, 270, 0};
        BindEntity(line, post);
        ClearLead(line.LeadIn);
        cases.push_back({"line whose lead was taken off", line});
    }
    {
        // Bound by another program, whose longer pi gives the quarter a longer length.
        DrawingEntity arc;
        ClearEntity(arc);
        arc.EntityCode = kCodeArcProfile;
        ArcFields(arc).Radius() = 250;
        ArcFields(arc).Sweep() = 90;
        BindEntity(arc, {});
        cases.push_back({"arc bound in the other form", arc});
    }
    for (const Case& c : cases) {
        DrawingEntity adjusted = c.record;
        ApplyEndAdjustments(adjusted, post);
        DrawingEntity rebound = c.record;
        BindEntity(rebound, post);
        // Encoded bytes are compared so that a length differing only in its last bits still
        // counts. The check against the record as it came shows that the case really needed
        // binding; otherwise two untouched records could agree.
        char as[DrawingEntity::kSize], bs[DrawingEntity::kSize], was[DrawingEntity::kSize];
        EncodeEntity(adjusted, as);
        EncodeEntity(rebound, bs);
        EncodeEntity(c.record, was);
        EXPECT_EQ(std::memcmp(as, bs, sizeof as), 0) << c.name;
        EXPECT_NE(std::memcmp(as, was, sizeof as), 0) << c.name << ": left as it came";
    }
}

TEST(EndAdjustmentsTest, OtherCodesAreOnlyBoundAgainAndHaveLeadsAtTheOrigin) {
    DrawingEntity punch;
    ClearEntity(punch);
    punch.EntityCode = kCodePunch;
    PunchFields(punch).Hit() = {7, 8};
    // Nothing on a punch is taken for an end adjustment, so the 5 set next must come through
    // unchanged.
    punch.Params(3) = 5;
    punch.LeadIn = {1, 5, 0, 0};
    ApplyEndAdjustments(punch, {});
    EXPECT_FLOAT_EQ(punch.Params(3), 5);
    EXPECT_FLOAT_EQ(PunchFields(punch).Start().X, 7);  // bound as a punch
    // A punch's lead hangs on (0, 0) and not on its hit at (7, 8); length 5 at angle 0 puts the
    // outer end at (5, 0).
    const StraightLead lead = LineArcLeadPoints(kLeadIn, punch);
    ExpectAt(lead.X2, lead.Y2, 0, 0);
    ExpectAt(lead.X1, lead.Y1, 5, 0);
}

}  // namespace
}  // namespace tarnivex

namespace tarnivex {
namespace {

using bindmath::ExtentBox;

// Every whole degree of the walk, one by one, as the box was always found.
void WalkEveryDegree(ExtentBox& box, double cx, double cy, double r, double start, double sweep) {
    // Values that are not finite leave the box alone, as casting such a span to long would be
    // undefined.
    if (!std::isfinite(start) || !std::isfinite(sweep) || !std::isfinite(r)) return;
    // Both ends go to whole degrees first. Start 10 with sweep -25 walks from 10 down to -15,
    // which is 26 points; start 10 with sweep 0.4 is a single point.
    const double first = NearestWhole(start);
    const double last = NearestWhole(start + sweep);
    const double step = sweep < 0 ? -1 : 1;
    const double span = (last - first) * step;
    if (span < 0) return;
    // The cap comes before the cast, so a huge span still fits a long. A full turn gives 361
    // points, the last in the direction of the first, and a sweep of 720 is cut to the same
    // number.
    const long count = static_cast<long>(std::min(span, 360.0)) + 1;
    for (long i = 0; i < count; ++i) {
        const bindmath::PlanePoint p = bindmath::Polar(r, first + step * static_cast<double>(i));
        box.Include(cx + p.X, cy + p.Y);
    }
}

// Bit patterns tell -0.0 from 0.0, which == takes for equal, and let a NaN match itself.
std::uint64_t Bits(double v) {
    std::uint64_t b;
    std::memcpy(&b, &v, sizeof b);
    return b;
}

TEST(WalkDegreesTest, TheBoxIsTheOneEveryDegreeGivesBitForBit) {
    // The fixed seed repeats the same arcs on every run with the same standard library.
    std::mt19937_64 random(518);
    std::uniform_real_distribution<double> centre(-3000, 3000);
    std::uniform_real_distribution<double> radius(0, 1500);
    std::uniform_real_distribution<double> angle(-720, 720);
    struct Arc {
        double cx, cy, r, start, sweep;
    };
    // Edges picked by hand: full turns both ways, a double turn, zero and negative radii, a centre
    // at negative zero, an empty sweep, and ends at or near half degrees, where rounding decides
    // which degrees are visited.
    std::vector<Arc> arcs = {
        {0, 0, 10, 0, 90},     {0, 0, 10, 90, -90},    {5, 5, 1, 359.5, 0.2},
        {100, 50, 20, 30, 360}, {100, 50, 20, 30, -360}, {0, 0, 0, 0, 360},
        {1234.5, -987.25, 333.3333, 45, 720}, {0, 0, -50, 10, 170}, {0, 0, 1e-9, 0, 360},
        {-0.0, -0.0, 5, 180, 0}, {2000, 1000, 60, 0, -90}, {0, 0, 10, 1e6 + 0.5, 95},
        {0, 0, 10, 44.5, 0.9},  {0, 0, 10, 10, -25},     {0, 0, 10, 10, 0.4},
    };
    for (int i = 0; i < 3000; ++i) {
        // One sweep in three may reach two full turns; the rest stay within 90 degrees, so that
        // many boxes miss some of the axis points. One radius in five is at most 1.5, tiny beside
        // centres as far out as 3000.
        const double sweep = i % 3 == 0 ? angle(random) : angle(random) / 8;
        arcs.push_back({centre(random), centre(random), i % 5 == 0 ? radius(random) / 1000
                                                                   : radius(random),
                        angle(random), sweep});
    }
    for (const Arc& a : arcs) {
        // Both boxes start from the same point, one below the centre, so a difference can come
        // only from the walk.
        ExtentBox expected = ExtentBox::At(a.cx, a.cy - 1);
        ExtentBox actual = expected;
        WalkEveryDegree(expected, a.cx, a.cy, a.r, a.start, a.sweep);
        bindmath::WalkDegrees(actual, a.cx, a.cy, a.r, a.start, a.sweep);
        const double* e = &expected.MinX;
        const double* g = &actual.MinX;
        for (int k = 0; k < 4; ++k)
            ASSERT_EQ(Bits(g[k]), Bits(e[k]))
                << "arc at " << a.cx << ", " << a.cy << " radius " << a.r << " from " << a.start
                << " over " << a.sweep << ": side " << k;
    }
}

}  // namespace
}  // namespace tarnivex
