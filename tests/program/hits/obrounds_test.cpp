/*
 * Checks how one obround slot record is turned into the line, arc and punch records that replace
 * it. ChooseObroundSplitter picks a splitter and a travel sense from the slot's tool, its side,
 * the material's field 23 and the direction option; the profile, cut path and hits splitters then
 * append their records in travel order. Most tests build a slot, bind it where the splitter relies
 * on bound pitch and counts, send it through SplitObroundShape, and compare the records one by
 * one. The fixture's suite and run are shared by all rows of a table, so each loop sets again the
 * settings its rows vary. The last test runs the whole shapes pass over a drawing on disk.
 */
#include "program/hits/obrounds.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "common/angles.h"
#include "common/tool_records.h"
#include "drawing/bind.h"
#include "drawing/entity_helpers.h"
#include "hits_fixture.h"
#include "program/hits/passes.h"
#include "program/hits/split.h"

namespace tarnivex::test {
namespace {

// The tolerance is absolute and matches expected values written to four decimals: a lead starting
// at 25 + 5 cos 45 = 28.53553 is written as 28.5355 and still passes.
void ExpectAt(const Point& p, double x, double y) {
    EXPECT_NEAR(p.X, x, 1e-4);
    EXPECT_NEAR(p.Y, y, 1e-4);
}

// Expected line and arc records, as the splitters write them before binding completes them.
struct Line {
    // The length and direction are given apart from the end points because a line of length 0
    // still has a direction in its record, which its two equal points could not supply.
    double x1, y1, x2, y2, length, direction;
    std::int16_t side;
};
struct Arc {
    // Angles are in degrees and the sweep is signed, positive for counter-clockwise. The radius is
    // missing here because it is the same for all arcs of a slot and goes to ExpectArc by itself.
    double cx, cy, start, sweep;
    std::int16_t side;
};

void ExpectLine(const DrawingEntity& e, const Line& l) {
    EXPECT_EQ(e.EntityCode, kCodeLineProfile);
    EXPECT_EQ(e.EntityName, FixedName("Line Profile"));
    const LineFields line(e);
    ExpectAt(line.Start(), l.x1, l.y1);
    ExpectAt(line.End(), l.x2, l.y2);
    ExpectAt(line.Middle(), (l.x1 + l.x2) / 2, (l.y1 + l.y2) / 2);  // bound
    EXPECT_NEAR(line.Length(), l.length, 1e-4);
    // Directions are compared as plain numbers, without wrapping, so 0 and 360 would count as
    // different. Expected values must use the form the records use, such as 300 and not -60.
    EXPECT_NEAR(line.Direction(), l.direction, 1e-3);
    EXPECT_EQ(e.Side, l.side);
}

void ExpectArc(const DrawingEntity& e, const Arc& a, double radius) {
    EXPECT_EQ(e.EntityCode, kCodeArcProfile);
    EXPECT_EQ(e.EntityName, FixedName("Arc Profile"));
    const ArcFields arc(e);
    ExpectAt(arc.Centre(), a.cx, a.cy);
    // Radius and sweep are compared exactly, unlike the start angle. This holds because the radii
    // used, such as 10 and 10.5, and the sweeps of 90 and 180 have exact float values.
    EXPECT_EQ(arc.Radius(), radius);
    EXPECT_NEAR(arc.StartAngle(), a.start, 1e-3);
    EXPECT_EQ(arc.Sweep(), a.sweep);
    EXPECT_EQ(e.Side, a.side);
    // Bound: the arc runs from its start angle through its sweep.
    double x = 0, y = 0;
    // The end points are worked out from the expected angles, not from the record's own, so a
    // wrong point cannot agree with a wrong angle. For centre (15, 0), radius 10, start 270 and
    // sweep 180 they are (15, -10) and (15, 10); the second comes from 450 degrees, which needs no
    // wrapping.
    PolarToCartesian(radius, a.start, x, y);
    ExpectAt(arc.Start(), a.cx + x, a.cy + y);
    PolarToCartesian(radius, a.start + a.sweep, x, y);
    ExpectAt(arc.End(), a.cx + x, a.cy + y);
}

// Split, used by most tests, goes through the dispatch. Profile and Hits call one splitter
// directly, so a test can pair a slot with a sense or a side that the dispatch or the binding
// would not hand on.
class Obrounds : public HitsTest {
protected:
    // A slot at the origin: overall length L, width W, axis angle A. Side 1, kind 777, a stop.
    static DrawingEntity Slot(float L, float W, float A = 0, const StationRecord& tool = {}) {
        DrawingEntity e = MakeAt(kCodeObround, 0, 0, tool);
        // ObroundFields is a view onto the record, so assigning through its accessors changes e
        // itself. The record returned is not yet bound; tests that depend on bound values pass it
        // through Bound.
        const ObroundFields slot(e);
        slot.Length() = L;
        slot.Width() = W;
        slot.Angle() = A;
        e.Side = 1;
        e.Tag = 777;
        e.EndAction = {kActionStop, 0};
        return e;
    }

    // The slot as a drawing holds it: bound as the run binds.
    DrawingEntity Bound(DrawingEntity e) const {
        // The slot arrives by value, so the caller's copy stays unbound and can be altered and
        // bound again, as the test with side 0 does. Binding may change the slot, for example by
        // setting its length to that of a longer obround tool.
        BindEntity(e, run.Bind);
        return e;
    }

    // The sense is passed straight in: 0 keeps the direction in which the slot is stored, while 1
    // and -1 ask for counter-clockwise and clockwise travel.
    std::vector<DrawingEntity> Profile(const DrawingEntity& shape, std::int16_t sense) {
        std::vector<DrawingEntity> records;
        PassOutput output(run, records);
        SplitObroundProfile(output, shape, sense);
        return records;
    }

    std::vector<DrawingEntity> Hits(const DrawingEntity& shape) {
        std::vector<DrawingEntity> records;
        PassOutput output(run, records);
        SplitObroundHits(output, shape);
        return records;
    }

    // Every record keeps the slot's kind and tool and no leads but those the profile carries;
    // only the last carries the end action.
    static void ExpectDerived(const std::vector<DrawingEntity>& out, const DrawingEntity& shape) {
        // An empty list must stop here, since back() below needs at least one record. The ASSERT
        // leaves only this helper, not the calling test, so callers that index into the list check
        // its size themselves.
        ASSERT_FALSE(out.empty());
        for (std::size_t i = 0; i < out.size(); ++i) {
            SCOPED_TRACE(i);
            EXPECT_EQ(out[i].Tag, shape.Tag);
            EXPECT_EQ(out[i].Tool.ShapeCode, shape.Tool.ShapeCode);
            EXPECT_EQ(out[i].Tool.Dims, shape.Tool.Dims);
            EXPECT_EQ(out[i].Tool.Defined, shape.Tool.Defined);
            // Comparing with a default EndAction shows that the stop was cleared on the earlier
            // records. Copied along with the rest of the slot, it would occur once per record
            // instead of once per slot.
            if (i + 1 < out.size()) {
                EXPECT_EQ(out[i].EndAction, EndAction{});
            }
        }
        EXPECT_EQ(out.back().EndAction, shape.EndAction);
    }
};

// ---- dispatch and travel sense --------------------------------------------------------------

TEST_F(Obrounds, DispatchBySlotToolStationAndProfilingFlag) {
    using S = ObroundSplitter;
    const StationRecord none{};
    const StationRecord head = MakeTool("P", 0, 0, 1);
    const StationRecord punch = MakeTool("A", 10, 10, 10);
    StationRecord undefinedPunch = punch;
    // Only the Defined flag differs from the punching tool. Its row expects Profile although field
    // 23 is 5, so the flag has to be looked at before the rest of the tool.
    undefinedPunch.Defined = 0;
    struct Row {
        const char* what;
        StationRecord tool;
        bool profiling;
        std::int16_t side, field23;
        S splitter;
        std::int16_t sense;
    };
    // Field 23 outside -1 to 1 matters only where a sense is needed. With the value 5, a slot
    // without a tool is dropped when profiling but drawn when not, and a punched slot is hit
    // either way, since the punching splitter takes no sense.
    const Row rows[] = {
        {"no tool, not profiling: as drawn whatever side and field 23", none, false, -1, 1,
         S::Profile, 0},
        {"no tool, not profiling, field 23 out of range", none, false, 1, 5, S::Profile, 0},
        {"an undefined tool counts as none, whatever its station", undefinedPunch, false, 1, 5,
         S::Profile, 0},
        {"no tool, profiling: the sense table", none, true, -1, 1, S::Profile, -1},
        {"no tool, profiling, field 23 out of range: dropped", none, true, 1, 5, S::None, 0},
        {"cutting head: the sense table", head, false, 1, 1, S::CutPath, 1},
        {"cutting head, field 23 out of range: dropped", head, true, -1, -2, S::None, 0},
        {"punching station: no sense", punch, true, -1, 1, S::Hits, 0},
        {"punching station, field 23 out of range: still hit", punch, true, 1, 5, S::Hits, 0},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.what);
        // Both settings are written for each row, so no row depends on what the one before it left
        // in the shared suite.
        suite.Profiling = r.profiling;
        suite.Material.ProfileValue[23] = r.field23;
        DrawingEntity shape = Slot(50, 20, 0, r.tool);
        shape.Side = r.side;
        const ObroundChoice choice = ChooseObroundSplitter(shape, suite);
        EXPECT_EQ(choice.Splitter, r.splitter);
        EXPECT_EQ(choice.Sense, r.sense);
    }
}

TEST_F(Obrounds, SenseFromSideField23AndDirectionOption) {
    struct Row {
        std::int16_t side, field23;
        std::int16_t optionOne, otherOption;  // -2: dropped
    };
    // For a side of 1 or -1 the sense is the side times field 23, and its sign is reversed unless
    // the direction option is 1. Side -1 with field -1 gives 1 under option 1 and -1 under options
    // 0 and 2. Any other side gives sense 0 without a look at field 23, which is why side 0 with
    // field 9 is still written.
    const Row rows[] = {
        {-1, -1, 1, -1}, {-1, 0, 0, 0},   {-1, 1, -1, 1},  {-1, 2, -2, -2}, {-1, -3, -2, -2},
        {1, -1, -1, 1},  {1, 0, 0, 0},    {1, 1, 1, -1},   {1, 7, -2, -2},  {0, 1, 0, 0},
        {0, 9, 0, 0},    {2, -1, 0, 0},   {-5, 1, 0, 0},
    };
    suite.Profiling = true;
    for (const Row& r : rows) {
        SCOPED_TRACE(testing::Message() << "side " << r.side << " field 23 " << r.field23);
        suite.Material.ProfileValue[23] = r.field23;
        DrawingEntity shape = Slot(50, 20);
        shape.Side = r.side;
        // Options 0 and 2 share one expected column: only the value 1 is special, and all others
        // tested behave alike.
        for (const std::int16_t option : {1, 0, 2}) {
            SCOPED_TRACE(testing::Message() << "direction option " << option);
            suite.DirectionOption = option;
            const ObroundChoice choice = ChooseObroundSplitter(shape, suite);
            const std::int16_t expected = option == 1 ? r.optionOne : r.otherOption;
            if (expected == -2) {
                EXPECT_EQ(choice.Splitter, ObroundSplitter::None);
            } else {
                EXPECT_EQ(choice.Splitter, ObroundSplitter::Profile);
                EXPECT_EQ(choice.Sense, expected);
            }
        }
    }
}

TEST_F(Obrounds, ADroppedSlotWritesNothingAndSaysNothing) {
    suite.Profiling = true;
    // The slot has side 1, so its sense depends on field 23, and 5 is no valid value for it.
    suite.Material.ProfileValue[23] = 5;
    const auto dropped = Split(SplitObroundShape, Slot(50, 20));
    EXPECT_TRUE(dropped.empty());
    // Dropping a slot for its field 23 is silent. That differs from a punched slot whose hits
    // cannot be counted, which adds an entry to run.Warnings.
    EXPECT_TRUE(run.Warnings.empty());

    // A side of 0 takes no sense from field 23, so the profile is written.
    DrawingEntity inside = Slot(50, 20);
    inside.Side = 0;
    EXPECT_EQ(Split(SplitObroundShape, inside).size(), 4u);
}

// ---- profile --------------------------------------------------------------------------------

TEST_F(Obrounds, ProfileOfTheSlotAtTheFourAxisAngles) {
    struct Case {
        float A;
        Line first;
        Arc end1;
        Line second;
        Arc end2;
    };
    // The slot of 50 by 20 has straight sides of 50 - 20 = 30 and end radius 10, so its corners
    // lie at 15 along and 10 across the axis. Each row is the first one turned about the origin:
    // at 90 degrees (-15, -10) becomes (10, -15), and the arc start 270 + 90 is stored as 0, not
    // 360.
    const Case cases[] = {
        {0, {-15, -10, 15, -10, 30, 0, 1}, {15, 0, 270, 180, 1},
         {15, 10, -15, 10, 30, 180, 1}, {-15, 0, 90, 180, 1}},
        {90, {10, -15, 10, 15, 30, 90, 1}, {0, 15, 0, 180, 1},
         {-10, 15, -10, -15, 30, 270, 1}, {0, -15, 180, 180, 1}},
        {180, {15, 10, -15, 10, 30, 180, 1}, {-15, 0, 90, 180, 1},
         {-15, -10, 15, -10, 30, 0, 1}, {15, 0, 270, 180, 1}},
        {270, {-10, 15, -10, -15, 30, 270, 1}, {0, -15, 180, 180, 1},
         {10, -15, 10, 15, 30, 90, 1}, {0, 15, 0, 180, 1}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.A);
        DrawingEntity shape = Slot(50, 20, c.A);
        // The two leads differ in length and angle, so a lead copied to the wrong end would be
        // noticed. The profile splitter copies them onto its records, whereas the cut path turns
        // them into lines of their own.
        shape.LeadIn = {1, 5, 270, 0};
        shape.LeadOut = {1, 4, 90, 0};
        const auto out = Split(SplitObroundShape, shape);
        // The order is side, end, side, end, each record starting where the previous one stops.
        // The ASSERT also guards the indexed reads below against a shorter list.
        ASSERT_EQ(Codes(out), (std::vector<int>{kCodeLineProfile, kCodeArcProfile,
                                                kCodeLineProfile, kCodeArcProfile}));
        ExpectDerived(out, shape);
        ExpectLine(out[0], c.first);
        ExpectArc(out[1], c.end1, 10);
        ExpectLine(out[2], c.second);
        ExpectArc(out[3], c.end2, 10);
        // The leads ride on the first and last records; the middle ones carry none.
        EXPECT_EQ(out[0].LeadIn, shape.LeadIn);
        EXPECT_EQ(out[0].LeadOut, EntityLead{});
        EXPECT_EQ(out[1].LeadIn, EntityLead{});
        EXPECT_EQ(out[2].LeadOut, EntityLead{});
        EXPECT_EQ(out[3].LeadOut, shape.LeadOut);
        EXPECT_EQ(out[3].LeadIn, EntityLead{});
    }
}

TEST_F(Obrounds, ProfileTravelledClockwiseTurnsTheSlotRound) {
    // Inside, field 23 = 1, direction option 1: s = -1, L = -50 and A = 180, l = -30.
    suite.Profiling = true;
    suite.Material.ProfileValue[23] = 1;
    DrawingEntity shape = Slot(50, 20);
    shape.Side = -1;
    const auto out = Split(SplitObroundShape, shape);
    ASSERT_EQ(out.size(), 4u);
    ExpectDerived(out, shape);
    // With L = -50 and l = -30 the first corner is at (15, -10) in the slot's own axes; turned by
    // 180 degrees it becomes (-15, 10). The lines carry side 1, being side -1 times clockwise
    // travel -1, while the arcs keep the slot's side of -1 and show the direction in their
    // negative sweep.
    ExpectLine(out[0], {-15, 10, 15, 10, 30, 0, 1});
    ExpectArc(out[1], {15, 0, 90, -180, -1}, 10);
    ExpectLine(out[2], {15, -10, -15, -10, 30, 180, 1});
    ExpectArc(out[3], {-15, 0, 270, -180, -1}, 10);
    // The shape itself is untouched.
    EXPECT_EQ(ObroundFields(shape).Length(), 50);
    EXPECT_EQ(ObroundFields(shape).Angle(), 0);
}

TEST_F(Obrounds, ProfileSideCodesBySideSenseAndDirectionOption) {
    struct Case {
        const char* what;
        float L;
        std::int16_t side, sense, option;
        std::int16_t lineSide;
        float sweep;
    };
    // A line's side is the slot's side times the travel direction, reversed unless the direction
    // option is 1. In the last row side -1 and clockwise travel give 1, and option 2 makes it -1.
    // Sides other than 1 and -1 give 0 on lines, but arcs keep the stored value, even 5.
    const Case cases[] = {
        {"as drawn, outside", 50, 1, 0, 1, 1, 180},
        {"as drawn, outside, other option", 50, 1, 0, 0, -1, 180},
        {"side 0", 50, 0, 0, 1, 0, 180},
        {"side out of range: lines 0, arcs as stored", 50, 5, 0, 1, 0, 180},
        {"drawn clockwise, as drawn", -50, 1, 0, 1, -1, -180},
        {"drawn clockwise, sense +1 turns it", -50, 1, 1, 1, 1, 180},
        {"inside clockwise, other option", 50, -1, -1, 2, -1, -180},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        SetDirectionOption(c.option);
        // A negative length stores a slot drawn clockwise. Sense 0 leaves it so, with sweeps of
        // -180, while sense 1 turns it round and brings back +180.
        DrawingEntity shape = Slot(c.L, 20);
        shape.Side = c.side;
        const auto out = Profile(shape, c.sense);
        ASSERT_EQ(out.size(), 4u);
        EXPECT_EQ(out[0].Side, c.lineSide);
        EXPECT_EQ(out[2].Side, c.lineSide);
        EXPECT_EQ(out[1].Side, c.side);
        EXPECT_EQ(out[3].Side, c.side);
        EXPECT_EQ(ArcFields(out[1]).Sweep(), c.sweep);
        EXPECT_EQ(ArcFields(out[3]).Sweep(), c.sweep);
    }
}

TEST_F(Obrounds, DegenerateProfilesAreWrittenLikeAnyOther) {
    // Length equal to the width: lines of length 0, arcs +180 (l = 0 counts as counter-clockwise).
    const auto circle = Split(SplitObroundShape, Slot(20, 20));
    ASSERT_EQ(circle.size(), 4u);
    // Both ends of each line fall on the same point, so no direction follows from them and 0 is
    // expected on both sides. On a longer slot the second side would have direction 180.
    ExpectLine(circle[0], {0, -10, 0, -10, 0, 0, 1});
    ExpectArc(circle[1], {0, 0, 270, 180, 1}, 10);
    ExpectLine(circle[2], {0, 10, 0, 10, 0, 0, 1});
    ExpectArc(circle[3], {0, 0, 90, 180, 1}, 10);

    // Width 0: two lines along the axis and two arcs of radius 0.
    const auto flat = Split(SplitObroundShape, Slot(50, 0));
    ASSERT_EQ(flat.size(), 4u);
    // With no width, l is the full 50. Each arc starts on its own centre, so its start angle is 0
    // and not the 270 or 90 of a slot with width.
    ExpectLine(flat[0], {-25, 0, 25, 0, 50, 0, 1});
    ExpectArc(flat[1], {25, 0, 0, 180, 1}, 0);
    ExpectLine(flat[2], {25, 0, -25, 0, 50, 180, 1});
    ExpectArc(flat[3], {-25, 0, 0, 180, 1}, 0);
    for (const DrawingEntity& e : flat) {
        // A radius or length of 0 can turn a division into NaN or infinity. The extents are
        // computed last, in binding, so finite values there show that nothing of the kind got
        // through.
        EXPECT_TRUE(std::isfinite(e.Extent1(1).X) && std::isfinite(e.Extent2(2).Y));
    }
}

// ---- cut path -------------------------------------------------------------------------------

TEST_F(Obrounds, CutPathFromTheTipWithoutLeads) {
    // This tool sends the slot to the cut path splitter. Profiling need not be set, since a
    // cutting head uses the sense table in any case.
    const StationRecord head = MakeTool("P", 0, 0, 1);
    const DrawingEntity shape = Slot(50, 20, 0, head);
    const auto out = Split(SplitObroundShape, shape);
    ASSERT_EQ(Codes(out), (std::vector<int>{kCodeArcProfile, kCodeLineProfile, kCodeArcProfile,
                                            kCodeLineProfile, kCodeArcProfile}));
    ExpectDerived(out, shape);
    // The path begins at the tip, x = 15 + 10 = 25, in the middle of an end arc. That arc is
    // therefore split into a first and a last quarter turn, and the sweeps 90, 180 and 90 still
    // add up to 360.
    ExpectArc(out[0], {15, 0, 0, 90, 1}, 10);
    ExpectLine(out[1], {15, 10, -15, 10, 30, 180, 1});
    ExpectArc(out[2], {-15, 0, 90, 180, 1}, 10);
    ExpectLine(out[3], {-15, -10, 15, -10, 30, 0, 1});
    ExpectArc(out[4], {15, 0, 270, 90, 1}, 10);
    ExpectAt(ArcFields(out[0]).Start(), 25, 0);  // starts and ends at the tip
    ExpectAt(ArcFields(out[4]).End(), 25, 0);
    for (const DrawingEntity& e : out) {
        EXPECT_EQ(e.LeadIn, EntityLead{});
        EXPECT_EQ(e.LeadOut, EntityLead{});
    }
}

TEST_F(Obrounds, CutPathClockwiseStartsAtTheSameTip) {
    // Inside, field 23 = 1, direction option 1: s = -1; the slot turned round starts where the
    // leads of the slot as stored meet it.
    suite.Material.ProfileValue[23] = 1;
    DrawingEntity shape = Slot(50, 20, 0, MakeTool("P", 0, 0, 1));
    shape.Side = -1;
    // Lead fields are kind, length and angle. A lead-in of length 5 at angle 0 begins 5 beyond the
    // tip, at (30, 0), and runs back to (25, 0), so its line has direction 180.
    shape.LeadIn = {1, 5, 0, 0};
    const auto out = Split(SplitObroundShape, shape);
    ASSERT_EQ(out.size(), 6u);
    ExpectLine(out[0], {30, 0, 25, 0, 5, 180, 1});
    // The reversed path visits the same corners the other way round. Quarter, half and quarter
    // sweeps are all negative, and the last arc, from 90 through -90, comes back to the tip where
    // the lead-in ended.
    ExpectArc(out[1], {15, 0, 0, -90, -1}, 10);
    ExpectLine(out[2], {15, -10, -15, -10, 30, 180, 1});
    ExpectArc(out[3], {-15, 0, 270, -180, -1}, 10);
    ExpectLine(out[4], {-15, 10, 15, 10, 30, 0, 1});
    ExpectArc(out[5], {15, 0, 90, -90, -1}, 10);
    ExpectAt(ArcFields(out[5]).End(), 25, 0);
}

TEST_F(Obrounds, CutPathLeadsAndWhereTheEndActionLands) {
    struct Case {
        const char* what;
        EntityLead in, out;
        std::vector<int> codes;
        std::size_t endActionOn;
    };
    // Short names for the two entity codes keep the expected sequences readable. They stand in
    // travel order, and a lead of kind 1 adds an L at its own end of the path.
    const int L = kCodeLineProfile, A = kCodeArcProfile;
    const Case cases[] = {
        {"both leads", {1, 5, 45, 0}, {1, 6, 300, 0}, {L, A, L, A, L, A, L}, 6},
        {"lead-in only", {1, 5, 45, 0}, {}, {L, A, L, A, L, A}, 5},
        {"lead-out only", {}, {1, 6, 300, 0}, {A, L, A, L, A, L}, 5},
        {"lead-in of length 0 is still written", {1, 0, 45, 0}, {}, {L, A, L, A, L, A}, 5},
        {"other lead kinds write no lines; the last arc keeps the end action", {2, 5, 45, 0},
         {3, 6, 300, 0}, {A, L, A, L, A}, 4},
        {"lead-out of kind -1 is not written either", {-1, 5, 45, 0}, {-1, 6, 300, 0},
         {A, L, A, L, A}, 4},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        DrawingEntity shape = Slot(50, 20, 0, MakeTool("P", 0, 0, 1));
        shape.LeadIn = c.in;
        shape.LeadOut = c.out;
        const auto out = Split(SplitObroundShape, shape);
        ASSERT_EQ(Codes(out), c.codes);
        for (std::size_t i = 0; i < out.size(); ++i) {
            SCOPED_TRACE(i);
            // The end action belongs to whatever is cut last: the lead-out line if one is written,
            // index 6 of seven records, or else the final arc. Any other record carrying it would
            // end the cut too soon.
            EXPECT_EQ(out[i].EndAction, i == c.endActionOn ? shape.EndAction : EndAction{});
            EXPECT_EQ(out[i].LeadIn, EntityLead{});  // leads become lines, never copied
            EXPECT_EQ(out[i].LeadOut, EntityLead{});
            EXPECT_EQ(out[i].Tag, shape.Tag);
        }
        if (c.in.Kind == 1) {
            // The lead-in starts at the tip plus its length at its angle: (25 + 5 cos 45, 5 sin
            // 45) = (28.5355, 3.5355). It travels inwards, so its direction is 45 + 180 = 225.
            // With length 0 both points are the tip, yet the direction is still 225.
            const Line in{c.in.Length == 0 ? 25 : 28.5355, c.in.Length == 0 ? 0 : 3.5355, 25, 0,
                          c.in.Length, 225, 1};
            ExpectLine(out[0], in);
        }
        // The lead-out runs away from the tip, so its angle is used as it stands: 25 + 6 cos 300 =
        // 28 and 6 sin 300 = -5.1962.
        if (c.out.Kind == 1) ExpectLine(out.back(), {25, 0, 28, -5.1962, 6, 300, 1});
    }
}

TEST_F(Obrounds, CutPathOfASlotAsLongAsItIsWideStartsAtTheOppositeTip) {
    // l = 0 counts as clockwise: arcs -90, -180, -90 from the tip at 180 degrees, while the leads
    // meet the slot at 0 degrees; the records are written so.
    DrawingEntity shape = Slot(20, 20, 0, MakeTool("P", 0, 0, 1));
    shape.LeadIn = {1, 5, 0, 0};
    shape.LeadOut = {1, 5, 0, 0};
    const auto out = Split(SplitObroundShape, shape);
    ASSERT_EQ(out.size(), 7u);
    // Clockwise travel turns the slot's side 1 into -1 on the lines, the leads included. The
    // profile splitter counts the same l = 0 as counter-clockwise, so there a slot of 20 by 20
    // gets side 1 and sweeps of +180.
    ExpectLine(out[0], {15, 0, 10, 0, 5, 180, -1});
    ExpectArc(out[1], {0, 0, 180, -90, 1}, 10);
    ExpectAt(ArcFields(out[1]).Start(), -10, 0);
    ExpectLine(out[2], {0, 10, 0, 10, 0, 0, -1});
    ExpectArc(out[3], {0, 0, 90, -180, 1}, 10);
    ExpectLine(out[4], {0, -10, 0, -10, 0, 0, -1});
    ExpectArc(out[5], {0, 0, 270, -90, 1}, 10);
    ExpectLine(out[6], {10, 0, 15, 0, 5, 0, -1});
    EXPECT_EQ(out[6].EndAction, shape.EndAction);
}

TEST_F(Obrounds, CutPathSideCodeFlipsWithTheDirectionOption) {
    SetDirectionOption(0);
    DrawingEntity shape = Slot(50, 20, 0, MakeTool("P", 0, 0, 1));
    shape.LeadIn = {1, 5, 0, 0};
    const auto out = Split(SplitObroundShape, shape);
    ASSERT_EQ(out.size(), 6u);
    // The lead-in and both straight sides sit at even places and take the reversed side. The arcs
    // between them keep the slot's own side whatever the option.
    for (const std::size_t i : {0u, 2u, 4u}) EXPECT_EQ(out[i].Side, -1) << i;
    for (const std::size_t i : {1u, 3u, 5u}) EXPECT_EQ(out[i].Side, 1) << i;
}

// ---- punching -------------------------------------------------------------------------------

TEST_F(Obrounds, OutsideRingWithItsHitCountsAndSteps) {
    // l = 30, n = 7 at 5; R' = 15, lambda = 47.12, m = 10 at 20 degrees.
    struct Case {
        const char* what;
        StationRecord tool;
        std::int16_t option, lineSide;
    };
    // The path radius is the end radius plus half the tool's width: 10 + 5 = 15. Its half circle
    // of 47.12 holds 9 whole steps of 5, so there are 10 hits at 180 / 9 = 20 degrees. The obround
    // tool expects the same counts, because only its width of 10 enters and not its length of 30.
    const Case cases[] = {
        {"round tool", MakeTool("A", 10, 10, 10), 1, 1},
        {"obround tool", MakeTool("F", 30, 10, 10), 1, 1},
        {"other direction option", MakeTool("A", 10, 10, 10), 0, -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        SetDirectionOption(c.option);
        DrawingEntity slot = Slot(50, 20, 0, c.tool);
        // The pitch has to be in the record before binding, since the splitter works on the bound
        // copy.
        ObroundFields(slot).Pitch() = 5;
        const DrawingEntity shape = Bound(slot);
        const auto out = Split(SplitObroundShape, shape);
        ASSERT_EQ(Codes(out), (std::vector<int>{kCodeLineProfile, kCodeArcProfile,
                                                kCodeLineProfile, kCodeArcProfile}));
        ExpectDerived(out, shape);
        ExpectLine(out[0], {-15, -10, 15, -10, 30, 0, c.lineSide});
        ExpectArc(out[1], {15, 0, 270, 180, 1}, 10);
        ExpectLine(out[2], {15, 10, -15, 10, 30, 180, c.lineSide});
        ExpectArc(out[3], {-15, 0, 90, 180, 1}, 10);
        for (const std::size_t i : {0u, 2u}) {
            EXPECT_EQ(LineFields(out[i]).HitCount(), 7) << i;
            EXPECT_EQ(LineFields(out[i]).Pitch(), 5) << i;
            // The 7 hits 5 apart span exactly the 30 of the side, from corner to corner. Holding
            // them back inside the ends would not leave room for that many.
            EXPECT_EQ(out[i].EndsInside, 0) << i;
        }
        for (const std::size_t i : {1u, 3u}) {
            EXPECT_EQ(ArcFields(out[i]).HitCount(), 10) << i;
            EXPECT_EQ(ArcFields(out[i]).AngleStep(), 20) << i;
            EXPECT_EQ(out[i].EndsInside, 0) << i;
            // Bound: a round tool's path around the end.
            if (c.tool.ShapeCode == "A") {
                EXPECT_EQ(ArcFields(out[i]).WorkRadius(), 15) << i;
            }
        }
    }
}

TEST_F(Obrounds, RingStrokesKeepTheirCountsAtAnyAxisAngle) {
    // A square tool turned with the slot: binding would count its own hits from the tool's size
    // (4 along a side) unless the stroke carries the splitter's count.
    // At 8.8, 9 and 23 degrees the rounded corners leave a side a ten-thousandth off 30.
    for (const float A : {0.0f, 8.8f, 9.0f, 23.0f, 45.0f, 123.4f, 200.0f}) {
        SCOPED_TRACE(A);
        // The tool takes the slot's own angle, so it stays square to the sides at each angle
        // tested.
        DrawingEntity slot = Slot(50, 20, A, MakeTool("B", 10, 10, 10, A));
        ObroundFields(slot).Pitch() = 5;
        const auto out = Split(SplitObroundShape, Bound(slot));
        ASSERT_EQ(out.size(), 4u);
        for (const std::size_t i : {0u, 2u}) {
            // The count is the number of whole steps plus one, 30 / 5 + 1 = 7. A side that comes
            // out at 29.9999 would give only 5 whole steps and 6 hits if it were divided as it
            // stands, so the count must hold against that rounding.
            EXPECT_EQ(LineFields(out[i]).HitCount(), 7) << i;
            EXPECT_NEAR(LineFields(out[i]).Pitch(), 5, 1e-3) << i;
            EXPECT_NEAR(LineFields(out[i]).Length(), 30, 2e-4) << i;
        }
        for (const std::size_t i : {1u, 3u}) {
            EXPECT_EQ(ArcFields(out[i]).HitCount(), 10) << i;
            EXPECT_EQ(ArcFields(out[i]).AngleStep(), 20) << i;
        }
    }
}

TEST_F(Obrounds, InsideObroundToolAsLongAsTheSlotIsOnePunch) {
    struct Case {
        const char* what;
        float L, W;
        StationRecord tool;
        std::int16_t side;
    };
    // One punch is enough when the obround tool is at least as long as the slot. The third row
    // relies on binding: the slot of 35 takes the tool's 40 there, and the lengths then agree.
    const Case cases[] = {
        {"tool 40 x 20, slot 40 x 20", 40, 20, MakeTool("F", 40, 20, 10), -1},
        {"side 0 counts as inside", 40, 20, MakeTool("F", 40, 20, 10), 0},
        {"tool longer than the slot: binding makes the slot its length", 35, 20,
         MakeTool("F", 40, 20, 10), -1},
        {"tool narrower than the slot: its width is not compared", 40, 30,
         MakeTool("F", 40, 20, 10), -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        DrawingEntity slot = Slot(c.L, c.W, 30, c.tool);
        slot.Side = c.side;
        // The centre is off the origin and the axis is turned, so a hit placed at the origin or at
        // an end of the slot would fail. Both coordinates have exact float values, which allows
        // the exact comparison below.
        ObroundFields(slot).Centre() = {12.5f, -3};
        const DrawingEntity shape = Bound(slot);
        const auto out = Split(SplitObroundShape, shape);
        ASSERT_EQ(Codes(out), std::vector<int>{kCodePunch});
        ExpectDerived(out, shape);
        EXPECT_EQ(out[0].EntityName, FixedName("Punch"));
        EXPECT_EQ(PunchFields(out[0]).Hit(), (Point{12.5f, -3}));
        EXPECT_EQ(PunchFields(out[0]).Start(), (Point{12.5f, -3}));  // bound
    }
}

TEST_F(Obrounds, InsideSlotMadeInOneStrokeAlongItsAxis) {
    struct Case {
        const char* what;
        float L, W, pitch;
        std::int16_t counts;
        StationRecord tool;
        double length, step;
        std::int16_t hits;
    };
    const Case cases[] = {
        // The binding's pitch 40 - 20 and hit count 2 over l = 40.
        {"obround tool 40 x 20 in a slot 60 long", 60, 20, 0, 0, MakeTool("F", 40, 20, 10), 60,
         20, 2},
        {"obround tool wider than the slot: its width is not compared", 60, 15, 0, 0,
         MakeTool("F", 40, 20, 10), 60, 20, 2},
        {"round tool as wide as the slot, the slot's own pitch and count", 50, 20, 5, 7,
         MakeTool("A", 20, 20, 10), 50, 5, 7},
        // Counted by the square tool's own size this would be 3 hits 20 apart.
        {"square tool as wide as the slot, the slot's own pitch and count", 60, 20, 5, 9,
         MakeTool("B", 20, 20, 10), 60, 5, 9},
        {"square tool turned across the slot", 60, 20, 5, 9, MakeTool("B", 20, 20, 10, 90), 60,
         5, 9},
        // The slot's 9 hits 5 apart span 40, more than the 30 that a tool 30 long can travel
        // in a slot 60 long: the tool counts its own hits, which stay within the tips.
        {"rectangle tool as wide as the slot but longer than its pitch share", 60, 20, 5, 9,
         MakeTool("D", 30, 20, 10), 60, 30, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        DrawingEntity slot = Slot(c.L, c.W, 0, c.tool);
        slot.Side = -1;
        // The obround rows leave pitch and count at 0 and depend on Bound to fill them in, so
        // splitting the unbound slot would not give the 20 and 2 they expect.
        ObroundFields(slot).Pitch() = c.pitch;
        ObroundFields(slot).HitCount() = c.counts;
        const DrawingEntity shape = Bound(slot);
        const auto out = Split(SplitObroundShape, shape);
        ASSERT_EQ(Codes(out), std::vector<int>{kCodeLineProfile});
        ExpectDerived(out, shape);
        const DrawingEntity& stroke = out[0];
        const LineFields line(stroke);
        ExpectAt(line.Start(), -c.L / 2, 0);
        ExpectAt(line.End(), c.L / 2, 0);
        EXPECT_EQ(line.Length(), c.length);
        EXPECT_EQ(line.Direction(), 0);
        EXPECT_EQ(line.Pitch(), c.step);
        EXPECT_EQ(line.HitCount(), c.hits);
        // Side 0 puts the tool's centre on the line itself, and EndsInside -1 keeps the hits back
        // from the tips, so the tool does not punch past the ends of the slot.
        EXPECT_EQ(stroke.Side, 0);
        EXPECT_EQ(stroke.EndsInside, -1);
        // The hits run between the tips less half the tool along the axis.
        const double travel = c.step * (c.hits - 1);
        // For the tool 40 long in the slot of 60, travel is 20 * (2 - 1) = 20 and the hits lie at
        // -10 and 10. The tool reaches 20 further each way, to -30 and 30, which are the tips.
        ExpectAt(line.WorkStart(), -travel / 2, 0);
        ExpectAt(line.WorkEnd(), travel / 2, 0);
        EXPECT_NEAR(line.WorkLength(), travel, 1e-4);
    }
}

TEST_F(Obrounds, InsideRingWithACentreStrokeOnlyStrictlyBetweenAThirdAndAHalf) {
    struct Case {
        const char* what;
        float L, W, TW;
        bool centre;
        std::int16_t n, m;
        float step;
    };
    // Hits along both sides leave a strip of the width less two tools. A tool of 8 in 20 leaves 4,
    // which one centre stroke clears. At a half, 10 in 20, nothing remains; at a third, 7 in 21,
    // the strip is as wide as the tool and no stroke is added. Inside, the path radius is the end
    // radius less half the tool: 10 - 4 = 6, whose half circle of 18.85 holds 3 steps of 5, so m =
    // 4 at 60 degrees.
    const Case cases[] = {
        // l = 30: n = 7 at 5 mm.
        {"8 in 20: centre stroke; R' 6, m 4 at 60", 50, 20, 8, true, 7, 4, 60},
        {"10 in 20: exactly a half, no centre stroke; R' 5, m 4", 50, 20, 10, false, 7, 4, 60},
        {"6 in 20: below a third, no centre stroke; R' 7, m 5 at 45", 50, 20, 6, false, 7, 5, 45},
        {"7 in 21: exactly a third, no centre stroke; R' 7, m 5", 51, 21, 7, false, 7, 5, 45},
        {"7.5 in 21: just above a third; R' 6.75, m 5", 51, 21, 7.5, true, 7, 5, 45},
        {"10.4 in 21: just below a half; R' 5.3, m 4", 51, 21, 10.4f, true, 7, 4, 60},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        DrawingEntity slot = Slot(c.L, c.W, 0, MakeTool("A", c.TW, c.TW, 10));
        slot.Side = -1;
        ObroundFields(slot).Pitch() = 5;
        const DrawingEntity shape = Bound(slot);
        const auto out = Split(SplitObroundShape, shape);
        std::vector<int> codes{kCodeLineProfile, kCodeArcProfile, kCodeLineProfile,
                               kCodeArcProfile};
        // The centre stroke comes before the ring, so the ring's records move up by one place; k
        // below allows for that.
        if (c.centre) codes.insert(codes.begin(), kCodeLineProfile);
        ASSERT_EQ(Codes(out), codes);
        ExpectDerived(out, shape);
        const std::size_t k = c.centre ? 1 : 0;
        const double h = c.L / 2 - c.W / 2, r = c.W / 2;
        if (c.centre) {
            // The centre stroke runs backwards, from 15 to -15, and so finishes beside the corner
            // (-15, -10) where the ring starts. Its side is 0 because the tool rides on the axis.
            ExpectLine(out[0], {h, 0, -h, 0, 30, 180, 0});
            EXPECT_EQ(LineFields(out[0]).Pitch(), 5);
            EXPECT_EQ(LineFields(out[0]).HitCount(), c.n);
            EXPECT_EQ(out[0].EndsInside, 0);
        }
        ExpectLine(out[k], {-h, -r, h, -r, 30, 0, -1});
        ExpectArc(out[k + 1], {h, 0, 270, 180, -1}, r);
        ExpectLine(out[k + 2], {h, r, -h, r, 30, 180, -1});
        ExpectArc(out[k + 3], {-h, 0, 90, 180, -1}, r);
        for (const std::size_t i : {k, k + 2}) {
            EXPECT_EQ(LineFields(out[i]).HitCount(), c.n) << i;
            EXPECT_EQ(LineFields(out[i]).Pitch(), 5) << i;
        }
        for (const std::size_t i : {k + 1, k + 3}) {
            EXPECT_EQ(ArcFields(out[i]).HitCount(), c.m) << i;
            EXPECT_EQ(ArcFields(out[i]).AngleStep(), c.step) << i;
        }
    }
}

TEST_F(Obrounds, InsideRingSideCodesUnderTheOtherDirectionOption) {
    SetDirectionOption(0);
    DrawingEntity slot = Slot(50, 20, 0, MakeTool("A", 8, 8, 10));
    // The side given is 0, yet the arcs below must come out with -1: for hits a side of 0 is
    // handled as inside, and the lines then reverse that -1 under option 0.
    slot.Side = 0;
    ObroundFields(slot).Pitch() = 5;
    const auto out = Split(SplitObroundShape, Bound(slot));
    ASSERT_EQ(out.size(), 5u);
    EXPECT_EQ(out[0].Side, 0);  // the centre stroke
    EXPECT_EQ(out[1].Side, 1);
    EXPECT_EQ(out[3].Side, 1);
    EXPECT_EQ(out[2].Side, -1);  // arcs keep the side
    EXPECT_EQ(out[4].Side, -1);

    // Side 0 is inside too: the same records as -1.
    slot.Side = -1;
    const DrawingEntity minusOne = Bound(slot);
    DrawingEntity zero = minusOne;
    // Side 0 is set after binding, so the splitter itself has to treat it as -1. Comparing the
    // lists whole covers every field of the records.
    zero.Side = 0;
    const auto fromZero = Hits(zero);
    EXPECT_EQ(fromZero.size(), 5u);
    EXPECT_EQ(fromZero, Hits(minusOne));
}

TEST_F(Obrounds, SlotsWhoseHitsCannotBeCountedAreLeftOutWithAWarning) {
    struct Case {
        const char* what;
        float L, W, pitch, TW;
        std::int16_t side;
        const char* letter;
        const char* warning;
    };
    // The rows reach different limits. A slot of 22 by 20 has a straight side of 2, shorter than
    // the pitch of 5. A tool of 19.5 in 20 leaves a path radius of 0.25 and a half circle of 0.79.
    // A tool of 30 would need a radius of 10 - 15 = -5. A pitch of 0.0001 asks for about 300000
    // hits, and a record's count is a 16-bit number.
    const Case cases[] = {
        {"pitch 0", 50, 20, 0, 10, 1, "A", "no pitch to nibble it at"},
        {"negative pitch", 50, 20, -5, 10, 1, "A", "no pitch to nibble it at"},
        {"straight side shorter than the pitch", 22, 20, 5, 10, 1, "A",
         "its straight side is shorter than the pitch"},
        {"slot as long as it is wide", 20, 20, 5, 10, 1, "A",
         "its straight side is shorter than the pitch"},
        {"inside tool nearly as wide as the slot", 50, 20, 5, 19.5f, -1, "A",
         "the path around its end is shorter than the pitch"},
        {"centre stroke and ring both need the straight side", 22, 20, 5, 8, -1, "A",
         "its straight side is shorter than the pitch"},
        {"inside tool wider than the slot", 50, 20, 5, 30, -1, "B",
         "the tool is wider than the slot"},
        {"more hits than a record holds", 50, 20, 0.0001f, 10, 1, "A",
         "more hits than a record holds"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The run is shared by all rows, so old warnings are removed first; otherwise the check
        // for exactly one would fail from the second row on.
        run.Warnings.clear();
        DrawingEntity slot = Slot(c.L, c.W, 0, MakeTool(c.letter, c.TW, c.TW, 10));
        slot.Side = c.side;
        ObroundFields(slot).Pitch() = c.pitch;
        const auto out = Split(SplitObroundShape, Bound(slot));
        EXPECT_TRUE(out.empty());
        ASSERT_EQ(run.Warnings.size(), 1u);
        // The slot is split on its own here and not read from a drawing by a pass, so the warning
        // gives record number 0.
        EXPECT_EQ(run.Warnings[0], std::string("Record 0: obround left out: ") + c.warning);
    }
}

TEST_F(Obrounds, ShapesPassReplacesTheSlotAndNamesTheOneLeftOut) {
    DrawingEntity ring = Slot(50, 20, 0, MakeTool("A", 10, 10, 10));
    ObroundFields(ring).Pitch() = 5;
    DrawingEntity unpitched = ring;
    ObroundFields(unpitched).Pitch() = 0;
    const std::string path = Builder()
                                 .Add(MakePunch(1, 1))
                                 .Add(ring)
                                 .Add(unpitched)
                                 .Add(Slot(50, 20))
                                 .Save(dir / "Progsplt.drw");
    // The pass still succeeds when a slot is left out: the slot becomes a warning, and the records
    // before and after it are written as usual.
    ASSERT_TRUE(ProcessShapes(run, path));
    const Drawing d = Load(path);
    EXPECT_EQ(Codes(d.Entities),
              (std::vector<int>{kCodePunch, kCodeLineProfile, kCodeArcProfile, kCodeLineProfile,
                                kCodeArcProfile, kCodeLineProfile, kCodeArcProfile,
                                kCodeLineProfile, kCodeArcProfile}));
    EXPECT_EQ(ArcFields(d.Entities[2]).HitCount(), 10);
    // Records are counted from 1 with the header first, so the punch is 2, the ring 3 and the slot
    // without a pitch 4. The number is the one in the drawing as read, not the place it would have
    // had after the ring was split into four.
    EXPECT_EQ(run.Warnings,
              std::vector<std::string>{"Record 4: obround left out: no pitch to nibble it at"});
}

}  // namespace
}  // namespace tarnivex::test
