/*
 * Checks how single-D and double-D shapes are broken into line and arc records, by calling the
 * splitters directly and once through ProcessShapes on a file. With a usable punching tool the
 * outline is nibbled, or made in one hit when a matching D punch works inside; otherwise it is
 * profiled in a direction chosen from side, field 23 and direction option. The helpers compare
 * each record's geometry, side code, tool, tag, leads and end action with values worked out by
 * hand. Shapes that cannot be made must yield no records and one warning, while a field 23 outside
 * its table drops a cut shape silently.
 */
#include "program/hits/dshapes.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "drawing/bind.h"
#include "hits_fixture.h"
#include "program/hits/passes.h"
#include "program/hits/split.h"

namespace tarnivex::test {
namespace {

// The expected values are written to about four decimals, 8.6603 for 8.660254, so an exact
// comparison would fail.
void ExpectAt(const Point& p, double x, double y) {
    EXPECT_NEAR(p.X, x, 1e-4);
    EXPECT_NEAR(p.Y, y, 1e-4);
}

class DShapes : public HitsTest {
protected:
    // A D shape at the origin: radius R, width across the flat(s) F, rotation A.
    static DrawingEntity Shape(std::int16_t code, float R, float F, float A = 0,
                               const StationRecord& tool = {}) {
        DrawingEntity e = MakeAt(code, 0, 0, tool);
        const DShapeFields shape(e);
        shape.Radius() = R;
        shape.AcrossFlat() = F;
        shape.Angle() = A;
        // Side 1 is outside, and the tests that work inside overwrite it. The tag and the end
        // action are set to something other than their defaults so that ExpectDerived can see
        // whether they were handed on.
        e.Side = 1;
        e.Tag = 4321;
        e.EndAction = {kActionStop, 0};
        return e;
    }
    static DrawingEntity SingleD(float R, float F, float A = 0, const StationRecord& tool = {}) {
        return Shape(kCodeSingleD, R, F, A, tool);
    }
    static DrawingEntity DoubleD(float R, float F, float A = 0, const StationRecord& tool = {}) {
        return Shape(kCodeDoubleD, R, F, A, tool);
    }
    // A round punch whose second dimension sets the tool's path, at a punching station.
    static StationRecord Round(float size) { return MakeTool("A", size, size, 10); }

    // Every record keeps the shape's kind and tool and carries no leads; only the last one
    // carries the end action.
    static void ExpectDerived(const std::vector<DrawingEntity>& out, const DrawingEntity& shape) {
        // back() below needs at least one record. The assertion leaves only this helper, so a
        // caller that indexes the records has to check their number itself.
        ASSERT_FALSE(out.empty());
        for (std::size_t i = 0; i < out.size(); ++i) {
            SCOPED_TRACE(i);
            EXPECT_EQ(out[i].Tag, shape.Tag);
            EXPECT_EQ(out[i].Tool.ShapeCode, shape.Tool.ShapeCode);
            EXPECT_EQ(out[i].Tool.Dims, shape.Tool.Dims);
            EXPECT_EQ(out[i].LeadIn, EntityLead{});
            EXPECT_EQ(out[i].LeadOut, EntityLead{});
            // The end action belongs after the complete outline, so a record before the last that
            // carried it would stop the work halfway.
            if (i + 1 < out.size()) {
                EXPECT_EQ(out[i].EndAction, EndAction{});
            }
        }
        EXPECT_EQ(out.back().EndAction, shape.EndAction);
    }

    static void ExpectLine(const DrawingEntity& e, double x1, double y1, double x2, double y2,
                           double length, double direction, std::int16_t side) {
        EXPECT_EQ(e.EntityCode, kCodeLineProfile);
        const LineFields line(e);
        ExpectAt(line.Start(), x1, y1);
        ExpectAt(line.End(), x2, y2);
        EXPECT_NEAR(line.Length(), length, 1e-4);
        EXPECT_NEAR(line.Direction(), direction, 1e-3);
        EXPECT_EQ(e.Side, side);
    }

    static void ExpectArc(const DrawingEntity& e, double start, double sweep, double midX,
                          double midY, std::int16_t side) {
        EXPECT_EQ(e.EntityCode, kCodeArcProfile);
        const ArcFields arc(e);
        EXPECT_NEAR(arc.StartAngle(), start, 1e-3);
        EXPECT_NEAR(arc.Sweep(), sweep, 1e-3);
        ExpectAt(arc.Middle(), midX, midY);
        // The centre is fixed at the origin, so this helper suits only shapes that have not been
        // moved.
        ExpectAt(arc.Centre(), 0, 0);
        EXPECT_EQ(e.Side, side);
    }
};

TEST(DShapeTravelSense, EveryRowOfTheTableUnderBothDirectionOptions) {
    using T = DShapeTravel;
    constexpr T ccw = T::CounterClockwise, cw = T::Clockwise, none = T::Nothing;
    struct Row {
        std::int16_t side, field23;
        T optionOne, otherOption;
    };
    // For sides -1 and 1, field 23 of 0 gives counter-clockwise, -1 and 1 give opposite senses
    // that swap with the side and with the option, and other values give nothing. Side 1 with -1
    // is clockwise under option 1 and counter-clockwise under 0. Other sides are counter-clockwise
    // whatever the field holds. Option 2 acts like 0: only 1 is told apart.
    const Row rows[] = {
        {-1, -1, ccw, cw},  {-1, 0, ccw, ccw},  {-1, 1, cw, ccw},  {-1, 2, none, none},
        {-1, -7, none, none}, {1, -1, cw, ccw}, {1, 0, ccw, ccw},  {1, 1, ccw, cw},
        {1, 5, none, none}, {0, -1, ccw, ccw},  {0, 1, ccw, ccw},  {0, 9, ccw, ccw},
        {2, 1, ccw, ccw},   {-3, -1, ccw, ccw},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(testing::Message() << "side " << r.side << " field 23 " << r.field23);
        EXPECT_EQ(DShapeTravelSense(r.side, r.field23, 1), r.optionOne);
        EXPECT_EQ(DShapeTravelSense(r.side, r.field23, 0), r.otherOption);
        EXPECT_EQ(DShapeTravelSense(r.side, r.field23, 2), r.otherOption);
    }
}

TEST_F(DShapes, SingleDProfileFlatThenArcCounterClockwise) {
    // Flat first from the start corner S to T, then the arc from T round to S.
    struct Case {
        const char* what;
        float F, A;
        double sx, sy, tx, ty, flat, direction, start, sweep, midX, midY;
    };
    // The flat lies at y = F - R. With F = 15 that is 5, half the flat is the root of 100 - 25,
    // 8.6603, and the arc runs from T at 150 degrees through 240. Below the centre, F = 5, T lies
    // at 210 and the sweep is 120. A turn of 90 adds 90 to the angles and takes (8.6603, 5) to
    // (-5, 8.6603). With F = 20 the flat shrinks to a point and the arc becomes a full circle.
    const Case cases[] = {
        {"across-flat 15", 15, 0, 8.6603, 5, -8.6603, 5, 17.3205, 180, 150, 240, 0, -10},
        {"turned 90", 15, 90, -5, 8.6603, -5, -8.6603, 17.3205, 270, 240, 240, 10, 0},
        {"flat through the centre", 10, 0, 10, 0, -10, 0, 20, 180, 180, 180, 0, -10},
        {"flat below the centre", 5, 0, 8.6603, -5, -8.6603, -5, 17.3205, 180, 210, 120, 0, -10},
        {"flat of length 0", 20, 0, 0, 10, 0, 10, 0, 0, 90, 360, 0, -10},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const DrawingEntity shape = SingleD(10, c.F, c.A);
        const auto out = Split(SplitSingleDShape, shape);
        ASSERT_EQ(Codes(out), (std::vector<int>{kCodeLineProfile, kCodeArcProfile}));
        ExpectDerived(out, shape);
        ExpectLine(out[0], c.sx, c.sy, c.tx, c.ty, c.flat, c.direction, 1);
        ExpectArc(out[1], c.start, c.sweep, c.midX, c.midY, 1);
        // The arc has to begin where the flat ended and come back to S, or the outline would not
        // close.
        ExpectAt(ArcFields(out[1]).Start(), c.tx, c.ty);
        ExpectAt(ArcFields(out[1]).End(), c.sx, c.sy);
        EXPECT_EQ(ArcFields(out[1]).Radius(), 10);
    }
}

TEST_F(DShapes, DoubleDProfileArcFlatArcFlatCounterClockwise) {
    struct Case {
        const char* what;
        float F, A;
        Point S, U, V, Z;
        double start1, start2, sweep, flat;
        double direction2, direction1;
    };
    // The flats lie at y = -F/2 and F/2. With F = 12 half a flat is the root of 100 - 36, which is
    // 8, so S is (8, -6) at 323.13 degrees and the arc to U sweeps 73.74. The path goes S, U, V, Z
    // and back to S. Turned by 90, the first start angle is 413.13, brought back to 53.13.
    const Case cases[] = {
        {"across-flats 12", 12, 0, {8, -6}, {8, 6}, {-8, 6}, {-8, -6}, 323.13, 143.13, 73.74,
         16, 180, 0},
        {"turned 90", 12, 90, {6, 8}, {-6, 8}, {-6, -8}, {6, -8}, 53.13, 233.13, 73.74, 16, 270,
         90},
        {"flats of length 0", 20, 0, {0, -10}, {0, 10}, {0, 10}, {0, -10}, 270, 90, 180, 0, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const DrawingEntity shape = DoubleD(10, c.F, c.A);
        const auto out = Split(SplitDoubleDShape, shape);
        ASSERT_EQ(Codes(out), (std::vector<int>{kCodeArcProfile, kCodeLineProfile,
                                                kCodeArcProfile, kCodeLineProfile}));
        ExpectDerived(out, shape);
        // Only good for the turns 0 and 90 used above; a case with another angle needs its middle
        // points worked out differently.
        const double m = c.A == 0 ? 1 : 0;  // mid-arc of arc 1 at (10, 0) turned by A
        ExpectArc(out[0], c.start1, c.sweep, 10 * m, 10 * (1 - m), 1);
        ExpectAt(ArcFields(out[0]).Start(), c.S.X, c.S.Y);
        ExpectAt(ArcFields(out[0]).End(), c.U.X, c.U.Y);
        ExpectLine(out[1], c.U.X, c.U.Y, c.V.X, c.V.Y, c.flat, c.direction2, 1);
        ExpectArc(out[2], c.start2, c.sweep, -10 * m, -10 * (1 - m), 1);
        ExpectAt(ArcFields(out[2]).Start(), c.V.X, c.V.Y);
        ExpectAt(ArcFields(out[2]).End(), c.Z.X, c.Z.Y);
        ExpectLine(out[3], c.Z.X, c.Z.Y, c.S.X, c.S.Y, c.flat, c.direction1, 1);
    }
}

TEST_F(DShapes, ClockwiseProfilesAreReversedWithTheirSideCodes) {
    // Outside, field 23 of 1, direction option 0: clockwise; the line side q is -1, so the
    // reversed flats and the leads carry 1 while the arcs keep the shape's side.
    suite.DirectionOption = 0;
    // The option is kept in the suite and again in the binding context, so the two are set
    // together here and in the later tests.
    run.Bind.DirectionOption = 0;
    suite.Material.ProfileValue[23] = 1;

    DrawingEntity single = SingleD(10, 15);
    const auto one = Split(SplitSingleDShape, single);
    ASSERT_EQ(Codes(one), (std::vector<int>{kCodeArcProfile, kCodeLineProfile}));
    ExpectDerived(one, single);
    // The counter-clockwise arc from 150 through 240 ends at 390, that is 30, so reversed it
    // starts at 30 and sweeps -240. The order of the records turns round as well, arc before flat,
    // yet the outline still starts and ends at the same corner.
    ExpectArc(one[0], 30, -240, 0, -10, 1);
    ExpectAt(ArcFields(one[0]).Start(), 8.6603, 5);
    ExpectAt(ArcFields(one[0]).End(), -8.6603, 5);
    ExpectLine(one[1], -8.6603, 5, 8.6603, 5, 17.3205, 0, 1);

    DrawingEntity twin = DoubleD(10, 12);
    const auto two = Split(SplitDoubleDShape, twin);
    ASSERT_EQ(Codes(two), (std::vector<int>{kCodeLineProfile, kCodeArcProfile,
                                            kCodeLineProfile, kCodeArcProfile}));
    ExpectDerived(two, twin);
    // Travel still starts at S, (8, -6), but goes along the lower flat first. The arcs begin at
    // their old ends: 143.13 + 73.74 is 216.87, and 323.13 + 73.74 is 36.87 after a full turn.
    ExpectLine(two[0], 8, -6, -8, -6, 16, 180, 1);
    ExpectArc(two[1], 216.87, -73.74, -10, 0, 1);
    ExpectAt(ArcFields(two[1]).Start(), -8, -6);
    ExpectLine(two[2], -8, 6, 8, 6, 16, 0, 1);
    ExpectArc(two[3], 36.87, -73.74, 10, 0, 1);
    ExpectAt(ArcFields(two[3]).End(), 8, -6);

    // Reversed records are bound: binding them again changes nothing.
    for (const auto* records : {&one, &two}) {
        // Taken by value, because binding writes into the record and the comparison needs it as it
        // was written.
        for (DrawingEntity e : *records) {
            const DrawingEntity written = e;
            BindEntity(e, run.Bind);
            EXPECT_EQ(e, written);
        }
    }

    // A flat of length 0 travelled clockwise points the other way.
    const auto flat0 = Split(SplitSingleDShape, SingleD(10, 20));
    ASSERT_EQ(flat0.size(), 2u);
    EXPECT_EQ(LineFields(flat0[1]).Length(), 0);
    EXPECT_EQ(LineFields(flat0[1]).Direction(), 180);
}

TEST_F(DShapes, LeadsMeetTheStartCornerAndTheEndActionGoesLast) {
    // Lead-in 5 long arriving from +X, lead-out 4 long leaving towards +Y.
    struct Case {
        const char* what;
        std::int16_t code, field23, in, out;
        std::vector<int> codes;
        bool leadIn, leadOut;
    };
    const int L = kCodeLineProfile, C = kCodeArcProfile;
    // Only lead kind 1 makes a line; kinds 2, 3 and -1 are passed over and the outline comes out
    // alone. The two flags say whether a lead is expected at the front and at the back, which
    // decides below where the outline itself begins and ends.
    const Case cases[] = {
        {"single-D both leads", kCodeSingleD, 0, 1, 1, {L, L, C, L}, true, true},
        {"single-D lead-in only", kCodeSingleD, 0, 1, 0, {L, L, C}, true, false},
        {"single-D other lead kinds", kCodeSingleD, 0, 2, 3, {L, C}, false, false},
        {"single-D clockwise", kCodeSingleD, -1, 1, 1, {L, C, L, L}, true, true},
        {"single-D clockwise, odd lead-out", kCodeSingleD, -1, 0, -1, {C, L}, false, false},
        {"double-D both leads", kCodeDoubleD, 0, 1, 1, {L, C, L, C, L, L}, true, true},
        {"double-D odd lead-out", kCodeDoubleD, 0, 0, 2, {C, L, C, L}, false, false},
        {"double-D clockwise", kCodeDoubleD, -1, 1, 1, {L, L, C, L, C, L}, true, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        suite.Material.ProfileValue[23] = c.field23;  // -1 with side 1, option 1: clockwise
        DrawingEntity shape = Shape(c.code, 10, c.code == kCodeSingleD ? 15 : 12);
        shape.LeadIn = {c.in, 5, 0, 0};
        shape.LeadOut = {c.out, 4, 90, 0};
        const auto out = Split(SplitEntity, shape);
        ASSERT_EQ(Codes(out), c.codes);
        ExpectDerived(out, shape);

        const bool clockwise = c.field23 == -1;
        // Leads take the side code of a line that has not been reversed. With side 1 and option 1,
        // that is 1 when going counter-clockwise and -1 when going clockwise.
        const std::int16_t leadSide = clockwise ? -1 : 1;
        const double sx = c.code == kCodeSingleD ? 8.6603 : 8;
        const double sy = c.code == kCodeSingleD ? 5 : -6;
        // The lead-in angle points from the corner to where the lead begins, so at angle 0 it
        // starts 5 to the right and travels at 180. The lead-out angle is the direction of travel
        // itself: 90 ends it 4 above the corner.
        if (c.leadIn) ExpectLine(out.front(), sx + 5, sy, sx, sy, 5, 180, leadSide);
        if (c.leadOut) ExpectLine(out.back(), sx, sy, sx, sy + 4, 4, 90, leadSide);
        // The outline starts and ends at the start corner.
        const DrawingEntity& first = out[c.leadIn ? 1 : 0];
        const DrawingEntity& last = out[out.size() - (c.leadOut ? 2 : 1)];
        // The first or last record may be an arc, as in the clockwise single-D. Reading it through
        // LineFields works because arcs keep their start and end points where lines do.
        ExpectAt(LineFields(first).Start(), sx, sy);
        ExpectAt(LineFields(last).End(), sx, sy);
    }

    // A lead-in of length 0 is a line from the start corner to itself.
    suite.Material.ProfileValue[23] = 0;
    DrawingEntity shape = SingleD(10, 15);
    shape.LeadIn = {1, 0, 45, 0};
    const auto out = Split(SplitSingleDShape, shape);
    ASSERT_EQ(Codes(out), (std::vector<int>{L, L, C}));
    // Even without length the direction is that of arrival: 45 + 180 is 225.
    ExpectLine(out[0], 8.6603, 5, 8.6603, 5, 0, 225, 1);
}

TEST_F(DShapes, SideCodesFollowTheSideAndTheDirectionOption) {
    struct Case {
        std::int16_t side, option;
        std::int16_t lineSide;
    };
    // Lines keep the shape's side under option 1 and take the opposite sign under the others; a
    // side other than -1 and 1 gives them 0. Arcs carry the shape's side unchanged, even 3. The
    // lead-in counts as a line here, which makes five records with the four of the outline.
    for (const Case& c : {Case{1, 1, 1}, Case{-1, 1, -1}, Case{1, 0, -1}, Case{-1, 2, 1},
                          Case{0, 1, 0}, Case{3, 1, 0}}) {
        SCOPED_TRACE(testing::Message() << "side " << c.side << " option " << c.option);
        suite.DirectionOption = c.option;
        run.Bind.DirectionOption = c.option;
        DrawingEntity shape = DoubleD(10, 12);
        shape.Side = c.side;
        shape.LeadIn = {1, 5, 0, 0};
        const auto out = Split(SplitDoubleDShape, shape);
        ASSERT_EQ(out.size(), 5u);
        for (const DrawingEntity& e : out)
            EXPECT_EQ(e.Side, e.EntityCode == kCodeArcProfile ? c.side : c.lineSide);
    }
}

// Hit counts include both ends of a stroke, so a step is the sweep or length divided by one hit
// less. pathRadius is the shape's radius less half the tool inside, plus half the tool outside.
struct NibbleCase {
    const char* what;
    std::int16_t code;
    float F;
    float tool;
    std::int16_t side;
    int arcHits;
    double arcStep;
    int flatHits;
    double flatStep;
    double pathRadius;
};

TEST_F(DShapes, NibbledStrokesKeepTheirHitCountsAndStepsThroughBinding) {
    // In the first row the path radius is 10 - 2.5 = 7.5, so 240 degrees are 31.4 long. At pitch 2
    // that makes 15 whole steps, thus 16 hits 16 degrees apart. Outside, at 12.5, the arc is 52.4
    // long and makes 26 steps of 9.231. The flat of 17.3205 takes 8 steps of 2.1650625. The pitch
    // is therefore a lower limit: steps are rounded down in number and stretched to fill the
    // stroke.
    const NibbleCase cases[] = {
        {"single-D inside", kCodeSingleD, 15, 5, -1, 16, 16, 9, 2.1650625, 7.5},
        {"single-D outside", kCodeSingleD, 15, 5, 1, 27, 9.231, 9, 2.1650625, 12.5},
        {"double-D inside", kCodeDoubleD, 12, 4, -1, 6, 14.748, 9, 2, 8},
        {"double-D outside", kCodeDoubleD, 12, 4, 1, 8, 10.534, 9, 2, 12},
        {"side 0 counts as inside", kCodeSingleD, 15, 5, 0, 16, 16, 9, 2.1650625, 7.5},
    };
    for (const NibbleCase& c : cases) {
        SCOPED_TRACE(c.what);
        DrawingEntity shape = Shape(c.code, 10, c.F, 0, Round(c.tool));
        DShapeFields(shape).Pitch() = 2;
        shape.Side = c.side;
        shape.LeadIn = {1, 5, 0, 0};  // not used when nibbling
        const auto out = Split(SplitEntity, shape);
        const bool single = c.code == kCodeSingleD;
        // Nibbling has its own order: the single-D starts with the arc and the double-D with the
        // lower flat, while a counter-clockwise profile starts the other way round.
        const std::vector<int> codes =
            single ? std::vector<int>{kCodeArcProfile, kCodeLineProfile}
                   : std::vector<int>{kCodeLineProfile, kCodeArcProfile, kCodeLineProfile,
                                      kCodeArcProfile};
        ASSERT_EQ(Codes(out), codes);
        ExpectDerived(out, shape);
        // Side 0 counts as inside, and the records then carry -1, not the 0 of the shape.
        const bool inside = c.side < 1;
        for (const DrawingEntity& e : out) {
            EXPECT_EQ(e.EndsInside, inside ? -1 : 0);
            if (e.EntityCode == kCodeArcProfile) {
                const ArcFields arc(e);
                EXPECT_EQ(arc.HitCount(), c.arcHits);
                EXPECT_FLOAT_EQ(arc.AngleStep(), static_cast<float>(c.arcStep));
                EXPECT_EQ(e.Side, inside ? -1 : 1);
                EXPECT_EQ(arc.Radius(), 10);  // the shape's radius, not the path's
                // The hits spread over the whole arc, on the tool's path.
                EXPECT_FLOAT_EQ(arc.WorkStartAngle(), arc.StartAngle());
                EXPECT_FLOAT_EQ(arc.WorkSweep(), arc.Sweep());
                EXPECT_NEAR(arc.WorkRadius(), c.pathRadius, 1e-4);
            } else {
                const LineFields flat(e);
                EXPECT_EQ(flat.HitCount(), c.flatHits);
                EXPECT_FLOAT_EQ(flat.Pitch(), static_cast<float>(c.flatStep));
                EXPECT_EQ(flat.WorkLength(), flat.Length());
                EXPECT_EQ(e.Side, inside ? -1 : 1);
            }
        }
        if (single) {
            ExpectArc(out[0], 150, 240, 0, -10, inside ? -1 : 1);
            ExpectLine(out[1], 8.6603, 5, -8.6603, 5, 17.3205, 180, inside ? -1 : 1);
        } else {
            ExpectLine(out[0], -8, -6, 8, -6, 16, 0, inside ? -1 : 1);
            ExpectArc(out[1], 323.13, 73.74, 10, 0, inside ? -1 : 1);
            ExpectLine(out[2], 8, 6, -8, 6, 16, 180, inside ? -1 : 1);
            ExpectArc(out[3], 143.13, 73.74, -10, 0, inside ? -1 : 1);
        }
        // Bound again later (auto-reposition rebinds what it writes), the hits stay.
        for (DrawingEntity e : out) {
            const DrawingEntity once = e;
            BindEntity(e, run.Bind);
            EXPECT_EQ(e, once);
        }
    }

    // Under another direction option the flats' side codes change sign, the arcs' do not.
    suite.DirectionOption = 0;
    run.Bind.DirectionOption = 0;
    DrawingEntity shape = SingleD(10, 15, 0, Round(5));
    DShapeFields(shape).Pitch() = 2;
    const auto out = Split(SplitSingleDShape, shape);
    ASSERT_EQ(out.size(), 2u);
    // The records are the arc, then the flat; only the flat's side follows the option.
    EXPECT_EQ(out[0].Side, 1);
    EXPECT_EQ(out[1].Side, -1);
}

TEST_F(DShapes, DPunchesWorkingInsideMakeOneHitAndNibbleOutside) {
    struct Case {
        const char* what;
        std::int16_t code;
        const char* letter;
        std::int16_t side;
        float A;
        std::size_t records;
    };
    // G is the single-D punch and H the double-D punch. One hit is enough only when the punch
    // matches the shape's kind and works inside, side 0 included. Outside, or with the other kind
    // of punch, the shape is nibbled into its usual two or four records.
    const Case cases[] = {
        {"single-D punch inside", kCodeSingleD, "G", -1, 0, 1},
        {"single-D punch, side 0, turned", kCodeSingleD, "G", 0, 37, 1},
        {"single-D punch outside", kCodeSingleD, "G", 1, 0, 2},
        {"double-D punch inside, turned", kCodeDoubleD, "H", -1, 90, 1},
        {"double-D punch outside", kCodeDoubleD, "H", 1, 0, 4},
        {"double-D punch on a single-D", kCodeSingleD, "H", -1, 0, 2},
        {"single-D punch on a double-D", kCodeDoubleD, "G", -1, 0, 4},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        DrawingEntity shape = Shape(c.code, 10, c.code == kCodeSingleD ? 15 : 12, c.A,
                                    MakeTool(c.letter, 10, 4, 10));
        // Away from the origin, so that a hit left at (0, 0) cannot pass for the shape's centre.
        DShapeFields(shape).Centre() = {30, 40};
        DShapeFields(shape).Pitch() = 2;
        shape.Side = c.side;
        const auto out = Split(SplitEntity, shape);
        ASSERT_EQ(out.size(), c.records);
        ExpectDerived(out, shape);
        if (c.records == 1) {
            EXPECT_EQ(out[0].EntityCode, kCodePunch);
            ExpectAt(PunchFields(out[0]).Hit(), 30, 40);
            ExpectAt(PunchFields(out[0]).HitCopy(), 30, 40);
            // Neither the shape's size nor its rotation: a punch gives them no meaning.
            EXPECT_EQ(out[0].Params(1), 0);
            EXPECT_EQ(AngleOf(out[0]), 0);
        }
    }
}

TEST_F(DShapes, ToolThatIsNotDefinedOrOnACuttingHeadIsProfiled) {
    StationRecord undefined = Round(5);
    undefined.Defined = 0;
    // A tool marked undefined, one on a cutting head and an empty station. The pitch of 2 would be
    // enough for nibbling, so the tool alone must decide for the profile.
    for (const StationRecord& tool : {undefined, MakeTool("P", 0, 0, 2), StationRecord{}}) {
        DrawingEntity shape = SingleD(10, 15, 0, tool);
        DShapeFields(shape).Pitch() = 2;
        const auto out = Split(SplitSingleDShape, shape);
        // The order is telling too: a nibbled single-D would begin with its arc.
        ASSERT_EQ(Codes(out), (std::vector<int>{kCodeLineProfile, kCodeArcProfile}));
        EXPECT_EQ(LineFields(out[0]).HitCount(), 0);
        EXPECT_EQ(ArcFields(out[1]).HitCount(), 0);
        EXPECT_EQ(ArcFields(out[1]).AngleStep(), 0);
    }
}

TEST_F(DShapes, FieldTwentyThreeOutsideTheTableDropsACutShapeWithoutAWarning) {
    // A value of 2 gives no direction of travel for sides -1 and 1, so cutting such a shape yields
    // no records. The loop then changes one thing at a time, first the side and then the tool, to
    // show which shapes depend on the field.
    suite.Material.ProfileValue[23] = 2;
    for (std::int16_t code : {kCodeSingleD, kCodeDoubleD}) {
        DrawingEntity shape = Shape(code, 10, 12);
        EXPECT_TRUE(Split(SplitEntity, shape).empty());
        shape.Side = 0;  // a side other than -1 and 1 is profiled whatever field 23 holds
        EXPECT_EQ(Split(SplitEntity, shape).size(), code == kCodeSingleD ? 2u : 4u);
        shape.Side = -1;
        shape.Tool = Round(5);  // nibbling does not look at field 23
        DShapeFields(shape).Pitch() = 2;
        EXPECT_FALSE(Split(SplitEntity, shape).empty());
    }
    EXPECT_TRUE(run.Warnings.empty());
}

TEST_F(DShapes, ShapesWithoutAnOutlineOrCountableHitsAreLeftOutWithAWarning) {
    struct Case {
        const char* what;
        std::int16_t code;
        float R, F, pitch, tool;
        std::int16_t side;
        bool punched;
        const char* says;
    };
    // Each row is meant to break one rule. A tool of 20 inside radius 10 leaves a path radius of
    // 0. With F = 19.9 the flat is only about 2 long, under the pitch of 5, while the arc is long
    // enough. In the last row each flat is 8000 long, which at a pitch of 0.01 would need some
    // 800000 hits.
    const Case cases[] = {
        {"across-flat above the diameter", kCodeSingleD, 10, 20.5f, 2, 5, 1, false,
         "wider across the flat"},
        {"negative radius", kCodeSingleD, -10, 5, 2, 5, 1, false, "negative radius"},
        {"negative across-flat", kCodeDoubleD, 10, -4, 2, 5, 1, false, "negative width"},
        {"double-D without width", kCodeDoubleD, 10, 0, 2, 5, 1, false, "no width"},
        {"nibbled across-flat above the diameter", kCodeDoubleD, 10, 21, 2, 5, 1, true,
         "wider across the flat"},
        {"no pitch", kCodeSingleD, 10, 15, 0, 5, 1, true, "no pitch"},
        {"negative pitch", kCodeDoubleD, 10, 12, -2, 5, 1, true, "no pitch"},
        {"tool as wide as the shape inside", kCodeSingleD, 10, 15, 2, 20, -1, true,
         "as wide as the shape"},
        {"arc shorter than the pitch", kCodeSingleD, 10, 15, 100, 5, 1, true, "arc is shorter"},
        {"flat of length 0", kCodeSingleD, 10, 20, 2, 5, 1, true, "flat is shorter"},
        {"flat shorter than the pitch", kCodeDoubleD, 10, 19.9f, 5, 5, 1, true,
         "flat is shorter"},
        {"more hits than 16 bits", kCodeDoubleD, 5000, 6000, 0.01f, 5, 1, true,
         "more hits than a record holds"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Warnings pile up in the run, so they are emptied for each case; otherwise the count of
        // one below would hold only for the first.
        run.Warnings.clear();
        DrawingEntity shape = Shape(c.code, c.R, c.F, 0,
                                    c.punched ? Round(c.tool) : MakeTool("P", 0, 0, 2));
        DShapeFields(shape).Pitch() = c.pitch;
        shape.Side = c.side;
        // Both leads are set so that a shape left out is seen to take them with it, with no stray
        // lead lines.
        shape.LeadIn = {1, 5, 0, 0};
        shape.LeadOut = {1, 5, 0, 0};
        EXPECT_TRUE(Split(SplitEntity, shape).empty());
        ASSERT_EQ(run.Warnings.size(), 1u);
        EXPECT_NE(run.Warnings[0].find(c.code == kCodeSingleD ? "single-D left out: "
                                                               : "double-D left out: "),
                  std::string::npos)
            << run.Warnings[0];
        EXPECT_NE(run.Warnings[0].find(c.says), std::string::npos) << run.Warnings[0];
    }
}

TEST_F(DShapes, ShapePassReplacesEachShapeByItsRecords) {
    // One shape to cut and one to nibble, with a punch between them that must keep its place. The
    // first becomes lead-in, flat and arc, the second four strokes, so three records grow to
    // eight, or nine with the header.
    DrawingEntity cut = SingleD(10, 15);
    cut.LeadIn = {1, 5, 0, 0};
    DrawingEntity nibbled = DoubleD(10, 12, 0, Round(4));
    DShapeFields(nibbled).Pitch() = 2;
    const std::string path = Builder()
                                 .AddRaw(cut)
                                 .Add(MakePunch(1, 2))
                                 .AddRaw(nibbled)
                                 .Save(dir / "Progsplt.drw");
    ASSERT_TRUE(ProcessShapes(run, path));
    const Drawing out = Load(path);
    EXPECT_EQ(Codes(out.Entities),
              (std::vector<int>{kCodeLineProfile, kCodeLineProfile, kCodeArcProfile, kCodePunch,
                                kCodeLineProfile, kCodeArcProfile, kCodeLineProfile,
                                kCodeArcProfile}));
    EXPECT_EQ(out.Header.RecordCount, 9);
    EXPECT_EQ(ArcFields(out.Entities[5]).HitCount(), 8);  // outside: the path radius is 12
    EXPECT_TRUE(run.Warnings.empty());
}

}  // namespace
}  // namespace tarnivex::test
