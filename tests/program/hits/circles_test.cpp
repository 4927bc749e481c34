/*
 * Checks how a circle becomes hit records or cutting records, depending on its tool. Circle()
 * makes a punched circle, and Split runs the splitter and returns what it wrote: a single punch,
 * or a nibbled contour that may follow a centre punch and clearing rings. With a cutting head the
 * result is a full arc profile between its lead lines, whose direction CircleProfileSweep decides.
 * Records take the circle's tag and tool, but its end action belongs to the last one alone. The
 * closing test sends circles through the dispatcher and the shape pass over a saved drawing.
 */
#include "program/hits/circles.h"

#include <gtest/gtest.h>

#include <cmath>

#include "common/angles.h"
#include "drawing/bind.h"
#include "common/tool_records.h"
#include "hits_fixture.h"
#include "program/hits/passes.h"
#include "program/hits/split.h"

namespace tarnivex::test {
namespace {

class CircleShapes : public HitsTest {
protected:
    // A circle at (100, 50) of the given radius and pitch, tooled with a round punch.
    DrawingEntity Circle(float radius, float toolDiameter, float pitch, std::int16_t side = -1,
                         const std::string& letter = "A") {
        DrawingEntity c = MakeArc(kCodeCircle, 100, 50, radius, 30, 360,
                                  MakeTool(letter, toolDiameter, toolDiameter, 15));
        const CircleFields hole(c);
        hole.Pitch() = pitch;
        c.Side = side;
        c.Tag = 1234;
        // Set from the start so that a contour or ring with the flag at 0 shows that the splitter
        // cleared it.
        hole.ToolTurns() = 1;
        c.EndAction = {kActionStop, 0};
        return c;
    }

    // The fields every hit record carries from its circle.
    static void ExpectDerived(const DrawingEntity& record, const DrawingEntity& circle) {
        // The end action is not compared here, because it depends on the record's place in the
        // output; each test checks it for itself.
        EXPECT_EQ(record.Tag, 1234);
        // A punch stands on the centre, an arc turns about it.
        const Point& at = record.EntityCode == kCodePunch ? PunchFields(record).Hit() : ArcFields(record).Centre();
        EXPECT_EQ(at, CircleFields(circle).Centre());
        EXPECT_EQ(record.Tool.ShapeCode, circle.Tool.ShapeCode);
        EXPECT_EQ(record.Tool.Dims, circle.Tool.Dims);
        EXPECT_EQ(record.LeadIn, EntityLead{});
        EXPECT_EQ(record.LeadOut, EntityLead{});
    }
};

TEST_F(CircleShapes, HoleNoLargerThanTheToolOrTooSmallForTwoHitsIsOnePunch) {
    struct Case {
        const char* what;
        float radius, tool, pitch;
    };
    // The tool centre runs on the hole radius less the tool radius. With radius 10 and tool 10
    // that is 5, and 2 pi 5 / 40 = 0.79 gives Int 0, plus 1, so one hit. A pitch of 0 must be
    // caught before it is used as a divisor.
    const Case cases[] = {
        {"tool as large as the hole", 5, 10, 3},
        {"tool larger than the hole", 5, 12, 3},
        {"2 pi 5 / 40 gives one hit", 10, 10, 40},
        {"no pitch", 10, 4, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        DrawingEntity circle = Circle(c.radius, c.tool, c.pitch);
        CircleFields(circle).ClearInside() = 1;  // clearing asked for, but one hit does it all
        const auto out = Split(SplitCircleShape, circle);
        ASSERT_EQ(Codes(out), std::vector<int>{kCodePunch});
        EXPECT_EQ(out[0].EntityName, FixedName("Punch"));
        ExpectDerived(out[0], circle);
        EXPECT_EQ(PunchFields(out[0]).Start(), CircleFields(circle).Centre());  // bound: every point at the hit
        EXPECT_EQ(out[0].EndAction, circle.EndAction);
    }
}

TEST_F(CircleShapes, HoleLargerThanTheToolIsNibbledAtItsPitch) {
    // The path radius is 10 - 5 = 5, and 2 pi 5 / 3 = 10.47 gives 10 steps and 11 hits. The last
    // hit falls on the first, so the step is 360 / 10 = 36 and not 360 / 11.
    const DrawingEntity circle = Circle(10, 10, 3);
    const auto out = Split(SplitCircleShape, circle);
    ASSERT_EQ(Codes(out), std::vector<int>{kCodeArcProfile});
    const DrawingEntity& contour = out[0];
    const ArcFields arc(contour);
    EXPECT_EQ(contour.EntityName, FixedName("Arc Profile"));
    ExpectDerived(contour, circle);
    EXPECT_EQ(arc.Radius(), 10);  // the circle's radius, not the path's
    EXPECT_EQ(arc.Pitch(), 3);
    EXPECT_EQ(arc.StartAngle(), 30);
    EXPECT_EQ(arc.Sweep(), 360);
    EXPECT_EQ(arc.HitCount(), 11);  // Int(2 pi 5 / 3) + 1
    EXPECT_EQ(arc.AngleStep(), 36);
    EXPECT_EQ(contour.Side, -1);
    EXPECT_EQ(arc.ToolTurns(), 0);  // a round tool does not turn
    EXPECT_EQ(contour.EndAction, circle.EndAction);
    EXPECT_EQ(arc.WorkRadius(), 5);  // bound: the tool centre runs 5 inside the outline
}

TEST_F(CircleShapes, ClearingWritesACentrePunchAndRingsBeforeTheContour) {
    struct Case {
        float radius;
        std::vector<float> rings;    // radii
        std::vector<int> ringHits;   // m
        std::int16_t contourHits;    // n
    };
    // The ring counts fit a spacing of 5, half the tool, and not the circle's pitch of 3: 2 pi 7.5
    // / 5 = 9.42 gives 10 hits and 2 pi 15 / 5 = 18.85 gives 19. The contour does use the pitch: 2
    // pi 25 / 3 = 52.36 gives 53.
    const Case cases[] = {
        // Path radius 5: the first ring (7.5) is not below 5 - 2.5.
        {10, {}, {}, 11},
        // Path radius 25: rings at 7.5 and 15; 22.5 is not below 22.5.
        {30, {7.5f, 15}, {10, 19}, 53},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.radius);
        DrawingEntity circle = Circle(c.radius, 10, 3);
        CircleFields(circle).ClearInside() = 1;
        const auto out = Split(SplitCircleShape, circle);
        // The order matters to the machine's work: the centre goes first, then the rings outwards,
        // and the contour last.
        std::vector<int> codes{kCodePunch};
        codes.insert(codes.end(), c.rings.size(), kCodeArcPattern);
        codes.push_back(kCodeArcProfile);
        ASSERT_EQ(Codes(out), codes);

        EXPECT_EQ(out[0].EndAction, EndAction{});  // the centre punch
        ExpectDerived(out[0], circle);
        for (std::size_t i = 0; i < c.rings.size(); ++i) {
            SCOPED_TRACE(i);
            const DrawingEntity& ring = out[i + 1];
            const ArcFields pattern(ring);
            // Kept as a double so that the divisions by m - 1 below are not cut to whole numbers.
            // A ring counts its closing hit too, hence m - 1 steps.
            const double m = c.ringHits[i];
            EXPECT_EQ(ring.EntityName, FixedName("Arc Pattern"));
            ExpectDerived(ring, circle);
            EXPECT_EQ(pattern.Radius(), c.rings[i]);
            EXPECT_EQ(pattern.HitCount(), c.ringHits[i]);
            EXPECT_FLOAT_EQ(pattern.AngleStep(), static_cast<float>(360 / (m - 1)));
            EXPECT_FLOAT_EQ(pattern.Pitch(),
                            static_cast<float>(2 * kSuitePi * c.rings[i] / (m - 1)));
            EXPECT_EQ(pattern.StartAngle(), 0);
            EXPECT_EQ(pattern.Sweep(), 360);
            EXPECT_EQ(pattern.ToolTurns(), 0);
            EXPECT_EQ(ring.EndAction, EndAction{});
        }
        const DrawingEntity& contour = out.back();
        EXPECT_EQ(ArcFields(contour).HitCount(), c.contourHits);
        EXPECT_FLOAT_EQ(ArcFields(contour).AngleStep(), 360.0f / (c.contourHits - 1));
        EXPECT_EQ(contour.EndAction, circle.EndAction);
    }
    EXPECT_TRUE(run.Warnings.empty());
}

TEST_F(CircleShapes, CircleWorkedFromOutsideRunsTheToolOutsideTheOutline) {
    // With side 1 the tool radius is added instead of taken off, so the path radius is 10 + 5 =
    // 15. The count must use that path, while the record keeps the outline's radius of 10 and
    // leaves the offset to binding.
    const DrawingEntity circle = Circle(10, 10, 3, 1);
    const auto out = Split(SplitCircleShape, circle);
    ASSERT_EQ(Codes(out), std::vector<int>{kCodeArcProfile});
    EXPECT_EQ(ArcFields(out[0]).HitCount(), 32);  // Int(2 pi 15 / 3) + 1
    EXPECT_FLOAT_EQ(ArcFields(out[0]).AngleStep(), 360.0f / 31);
    EXPECT_EQ(out[0].Side, 1);
    EXPECT_EQ(ArcFields(out[0]).Radius(), 10);
    EXPECT_EQ(ArcFields(out[0]).WorkRadius(), 15);
}

TEST_F(CircleShapes, OnlyTheRoundToolDropsTheTurnFlag) {
    for (const char* letter : {"A", "B"}) {
        SCOPED_TRACE(letter);
        DrawingEntity circle = Circle(30, 10, 3, -1, letter);
        CircleFields(circle).ClearInside() = 1;
        const auto out = Split(SplitCircleShape, circle);
        // Radius 30 gives a centre punch, two rings and the contour, so index 1 is a ring and
        // index 3 the contour.
        ASSERT_EQ(out.size(), 4u);
        const std::int16_t expected = std::string(letter) == "A" ? 0 : 1;
        EXPECT_EQ(ArcFields(out[1]).ToolTurns(), expected);
        EXPECT_EQ(ArcFields(out[3]).ToolTurns(), expected);
    }
}

TEST_F(CircleShapes, CirclesWithoutACountableResultAreLeftOutWithAWarning) {
    struct Case {
        const char* what;
        DrawingEntity circle;
    };
    DrawingEntity noToolSize = Circle(10, 0, 3);
    CircleFields(noToolSize).ClearInside() = 1;
    // Outside the hole a single punch at the centre is no answer, so a count that cannot be formed
    // leaves the circle out. A pitch of 500 on a path of 2 pi 15 = 94.2 gives one hit and no step
    // to divide by. A tool of size 0 gives rings no distance to grow by. The last circle would
    // need about 62.8 million hits.
    const Case cases[] = {
        {"outside without pitch", Circle(10, 10, 0, 1)},
        {"outside, pitch past the path", Circle(10, 10, 500, 1)},
        {"clearing with a tool of no size", noToolSize},
        {"more hits than a count holds", Circle(10000, 10, 0.001f)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Warnings gather in run from case to case, so the list is emptied for the count of one to
        // hold.
        run.Warnings.clear();
        const auto out = Split(SplitCircleShape, c.circle);
        EXPECT_TRUE(out.empty());
        ASSERT_EQ(run.Warnings.size(), 1u);
        EXPECT_NE(run.Warnings[0].find("circle left out"), std::string::npos);
    }
}

TEST(CircleProfileSweep, ClockwiseOnlyWhenSideMaterialAndOptionSaySo) {
    struct Case {
        std::int16_t option, side, field23;
        float sweep;
    };
    // With option 1 the sweep is clockwise when side and field 23 are 1 and -1 in either order;
    // with the options 0 and 2 tried here, when the two are equal. Only 1 and -1 take part: a side
    // of 2 or a field of 0 keeps 360. The function takes side, field 23 and option, while the
    // table lists the option first.
    const Case cases[] = {
        {1, -1, -1, 360},  {1, -1, 0, 360},  {1, -1, 1, -360}, {1, -1, 2, 360},
        {1, 1, -1, -360},  {1, 1, 0, 360},   {1, 1, 1, 360},
        {2, -1, -1, -360}, {2, -1, 1, 360},  {0, 1, 1, -360},  {2, 1, -1, 360},
        {1, 0, 1, 360},    {2, 2, -1, 360},  {1, -2, 1, 360},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.option << " " << c.side << " " << c.field23);
        EXPECT_EQ(CircleProfileSweep(c.side, c.field23, c.option), c.sweep);
    }
}

TEST_F(CircleShapes, CutCircleIsOneFullProfileBetweenItsLeads) {
    const StationRecord head = MakeTool("P", 0, 0, 2);
    struct Case {
        const char* what;
        std::int16_t in, out;
        std::vector<int> codes;
        std::size_t profileAt;
    };
    const Case cases[] = {
        {"no leads", 0, 0, {kCodeArcProfile}, 0},
        {"lead-in", 1, 0, {kCodeLineProfile, kCodeArcProfile}, 1},
        {"lead-out", 0, 1, {kCodeArcProfile, kCodeLineProfile}, 0},
        {"both", 1, 1, {kCodeLineProfile, kCodeArcProfile, kCodeLineProfile}, 1},
    };
    // Together with side 1 this asks for the clockwise sweep, so a sweep left at its default of
    // 360 would be noticed.
    suite.Material.ProfileValue[23] = -1;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        DrawingEntity circle = MakeArc(kCodeCircle, 100, 50, 20, 0, 360, head);
        circle.Side = 1;
        circle.Tag = 77;
        circle.LeadIn = {c.in, 5, 0, 0};
        circle.LeadOut = {c.out, 5, 0, 0};
        circle.EndAction = {kActionDwell, 2};
        BindEntity(circle, run.Bind);
        const auto out = Split(SplitCircleShape, circle);
        // Asserted before profileAt and the lead checks index into the output.
        ASSERT_EQ(Codes(out), c.codes);

        const DrawingEntity& profile = out[c.profileAt];
        EXPECT_EQ(profile.EntityName, FixedName("Arc Profile"));
        EXPECT_EQ(ArcFields(profile).Sweep(), -360);  // option 1, outside, field 23 of -1
        EXPECT_EQ(ArcFields(profile).Radius(), 20);
        EXPECT_EQ(profile.Side, 1);
        EXPECT_EQ(profile.Tool, circle.Tool);
        EXPECT_EQ(profile.LeadIn, EntityLead{});
        EXPECT_EQ(profile.LeadOut, EntityLead{});
        for (const DrawingEntity& record : out) EXPECT_EQ(record.Tag, 77);
        // The end action goes with the last record written.
        for (std::size_t i = 0; i + 1 < out.size(); ++i)
            EXPECT_EQ(out[i].EndAction, EndAction{}) << i;
        EXPECT_EQ(out.back().EndAction, circle.EndAction);
        // The lead lines tell which end they belong to: 1 for the line before the profile and 2
        // for the one after it.
        if (c.in) {
            EXPECT_EQ(LineFields(out.front()).LeadWhich(), 1);
        }
        if (c.out) {
            EXPECT_EQ(LineFields(out.back()).LeadWhich(), 2);
        }
    }

    // Field 23 of 0 keeps the counter-clockwise sweep; so does a circle without any tool.
    suite.Material.ProfileValue[23] = 0;
    DrawingEntity circle = MakeArc(kCodeCircle, 100, 50, 20, 0, 360, head);
    circle.Side = 1;
    EXPECT_EQ(ArcFields(Split(SplitCircleShape, circle).at(0)).Sweep(), 360);
    // With field 23 back at -1, an empty tool record still gives the clockwise sweep of -360. A
    // circle without a tool is thus cut like one with the head, by the same direction rule, and is
    // not punched.
    suite.Material.ProfileValue[23] = -1;
    circle.Tool = StationRecord{};
    EXPECT_EQ(ArcFields(Split(SplitCircleShape, circle).at(0)).Sweep(), -360);
}

TEST_F(CircleShapes, DispatchAndShapePassReplaceACircleByItsHits) {
    // The dispatcher hands circles to their splitter, whatever their tool but "U".
    DrawingEntity punched = Circle(10, 10, 3);
    DrawingEntity untooled = MakeArc(kCodeCircle, 0, 0, 8, 0, 360);
    EXPECT_EQ(Codes(Split(SplitEntity, punched)), std::vector<int>{kCodeArcProfile});
    EXPECT_EQ(Codes(Split(SplitEntity, untooled)), std::vector<int>{kCodeArcProfile});
    EXPECT_EQ(ArcFields(Split(SplitEntity, untooled).at(0)).Sweep(), 360);

    // Clearing adds a centre punch but no ring, since the path radius is 5 and the first ring of
    // 7.5 does not fit. The small circle, 8 across with a tool of 10, becomes one punch.
    CircleFields(punched).ClearInside() = 1;
    DrawingEntity small = Circle(4, 10, 3);
    const std::string path = Builder()
                                 .AddRaw(punched)
                                 .Add(MakePunch(1, 2))
                                 .AddRaw(small)
                                 .Save(dir / "Progsplt.drw");
    // The pass writes its result back to the same path, which is why the drawing is loaded again
    // from there.
    ASSERT_TRUE(ProcessShapes(run, path));
    const Drawing out = Load(path);
    // The first two records replace the first circle, the third is the punch that was already
    // there and the fourth replaces the small circle. Replacements therefore stand where their
    // circle stood.
    EXPECT_EQ(Codes(out.Entities),
              (std::vector<int>{kCodePunch, kCodeArcProfile, kCodePunch, kCodePunch}));
    // The header's count is one more than the number of entities: four entities give 5.
    EXPECT_EQ(out.Header.RecordCount, 5);
    EXPECT_TRUE(run.Warnings.empty());
}

}  // namespace
}  // namespace tarnivex::test
