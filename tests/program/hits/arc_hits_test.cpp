/*
 * Checks how a bound arc profile is split into single punches and how a turned grid is rewritten
 * as a plain one. For arcs, QuarterHits builds a record with its work fields already filled, a
 * test changes the fields it is about, and Split returns the records the splitter wrote. Positions
 * come from the work radius and angle step, while the tool angle comes from either the tool or the
 * arc. The grid tests have no splitter: TurnedGridToPlain changes the record in place and reports
 * whether it did.
 */
#include "program/hits/arc_hits.h"

#include <gtest/gtest.h>

#include "program/hits/split.h"
#include "hits_fixture.h"

namespace tarnivex::test {
namespace {

// An arc profile as binding leaves it on a punching station: hits on radius 50 about
// (100, 100), the first at 0 degrees, 90 degrees apart.
DrawingEntity QuarterHits(std::int16_t hits) {
    DrawingEntity arc = MakeArc(kCodeArcProfile, 100, 100, 50, 0, 270, MakeTool("B", 5, 5, 10, 10));
    const ArcFields arcHits(arc);
    // ArcFields is a view onto the record, so writing through it changes arc itself even though
    // the view is const.
    arcHits.WorkRadius() = 50;
    arcHits.AngleStep() = 90;
    arcHits.WorkStartAngle() = 0;
    // Differs from the tool's own angle of 10, so the tests can tell which of the two was used.
    arcHits.HitToolAngle() = 33;
    arcHits.HitCount() = hits;
    arc.Tag = 1042;
    arc.EndAction = {kActionStop, 0};
    return arc;
}

using ArcHits = HitsTest;

TEST_F(ArcHits, OnePunchPerHitFromTheCentreWithTheEndActionOnTheLast) {
    const auto out = Split(SplitArc, QuarterHits(4));
    ASSERT_EQ(Codes(out), std::vector<int>(4, kCodePunch));
    const Point expected[] = {{150, 100}, {100, 150}, {50, 100}, {100, 50}};
    for (std::size_t i = 0; i < out.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(PunchFields(out[i]).Hit(), expected[i]);
        EXPECT_EQ(PunchFields(out[i]).Start(), expected[i]);  // bound as a punch
        EXPECT_EQ(out[i].EntityName.substr(0, 6), "Punch ");
        EXPECT_EQ(out[i].Tag, 1042);
        EXPECT_EQ(out[i].Tool.Station, (StationPair{1, 10}));
        EXPECT_EQ(out[i].Tool.Angle, 10);  // the tool does not turn with the pattern
        EXPECT_EQ(out[i].EndAction, i == 3 ? (EndAction{kActionStop, 0}) : EndAction{});
    }
}

TEST_F(ArcHits, ToolAngleTurnsWithThePatternFromTheToolsOrTheArcsOwnAngle) {
    struct Case {
        std::int16_t turns;
        std::int16_t marker;
        std::vector<float> angles;
    };
    // EndsInside picks the base angle: 0 takes the tool's 10, 1 takes the arc's 33. ToolTurns adds
    // the 90 degree step per hit, so 33 becomes 123, 213 and 303; without it each hit keeps the
    // base.
    const Case cases[] = {
        {1, 0, {10, 100, 190, 280}},
        {1, 1, {33, 123, 213, 303}},
        {0, 1, {33, 33, 33, 33}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.turns << " " << c.marker);
        DrawingEntity arc = QuarterHits(4);
        ArcFields(arc).ToolTurns() = c.turns;
        arc.EndsInside = c.marker;
        std::vector<float> angles;
        for (const DrawingEntity& hit : Split(SplitArc, arc)) angles.push_back(hit.Tool.Angle);
        EXPECT_EQ(angles, c.angles);
    }
}

TEST_F(ArcHits, TurningPastAFullCircleIsNormalisedAndNoHitsWriteNothing) {
    DrawingEntity arc = QuarterHits(6);
    // Six hits at 90 degrees go past the full circle, so the fifth is back on the first point and
    // its angle must be brought below 360.
    ArcFields(arc).ToolTurns() = 1;
    const auto out = Split(SplitArc, arc);
    ASSERT_EQ(out.size(), 6u);
    EXPECT_EQ(out[4].Tool.Angle, 10);   // 370
    EXPECT_EQ(out[5].Tool.Angle, 100);  // 460
    EXPECT_EQ(PunchFields(out[4]).Hit(), (Point{150, 100}));

    for (std::int16_t n : {0, -3}) EXPECT_TRUE(Split(SplitArc, QuarterHits(n)).empty()) << n;
}

TEST(TurnedGrids, OnlyAMarkAndADefinedToolTogetherTurnAGrid) {
    // A flag of -1 has every bit set and so matches any mark that is not 0, while 2 & 1 is 0 and
    // leaves the grid alone.
    struct Case {
        std::int16_t mark;
        std::int16_t defined;
        bool turned;
    };
    // The mark and the tool's flag are combined bit by bit.
    const Case cases[] = {{1, -1, true}, {2, -1, true}, {1, 1, true},
                          {2, 1, false}, {1, 0, false}, {0, -1, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.mark << " " << c.defined);
        DrawingEntity grid = MakeGrid(0, 0, 4, 2, 10, 20, 30, false, MakeTool("B", 5, 5, 10));
        GridFields(grid).Turned() = c.mark;
        grid.Tool.Defined = c.defined;
        const DrawingEntity before = grid;
        EXPECT_EQ(TurnedGridToPlain(grid), c.turned);
        if (c.turned) {
            const GridFields plain(grid);
            // Hits and rows change places and the direction goes back by 90 degrees: 30 - 90 =
            // -60, stored as 300. A pitch of -20 along 300 equals 20 along 120, which is at right
            // angles to the old rows, so the same points are hit.
            EXPECT_EQ(plain.Pitch(), -20);
            EXPECT_EQ(plain.RowPitch(), 10);
            EXPECT_EQ(plain.RowDirection(), 300);
            EXPECT_EQ(plain.HitsPerRow(), 2);
            EXPECT_EQ(plain.Rows(), 4);
            EXPECT_EQ(plain.Turned(), 0);
        } else {
            EXPECT_EQ(grid, before);
        }
    }
    DrawingEntity punch = MakePunch(0, 0, MakeTool("B", 5, 5, 10));
    GridFields(punch).Turned() = 1;  // the mark, on a record that is no grid
    EXPECT_FALSE(TurnedGridToPlain(punch));

    DrawingEntity belowZero = MakeGrid(0, 0, 4, 2, 10, 20, 45, true, MakeTool("B", 5, 5, 10));
    ASSERT_TRUE(TurnedGridToPlain(belowZero));
    EXPECT_EQ(GridFields(belowZero).RowDirection(), 315);
}

}  // namespace
}  // namespace tarnivex::test
