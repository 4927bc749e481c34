/*
 * Checks how arcs punched hit by hit are divided so that no piece runs past a quadrant boundary.
 * The tests climb through the layers: first the crossing test on bare angles, then the splitter on
 * single entities, then the selector that decides which entities reach the splitter, and last the
 * whole pass over a saved drawing. Entities built by the fixture's arc helper go through Split,
 * and the returned pieces are compared with tables of expected codes, angles and hit counts. Where
 * a case is about splitting, its stored hit count has to agree with its span and pitch.
 */
#include "program/hits/nibbled_arcs.h"

#include <gtest/gtest.h>

#include <cmath>

#include "common/angles.h"
#include "common/numbers.h"
#include "drawing/bind.h"
#include "hits_fixture.h"
#include "program/hits/passes.h"

namespace tarnivex::test {
namespace {

// The rule is lopsided and follows the direction of travel. From 80 a span of 10 stops on 90 and
// does not cross, while 10.5 does; from 60 a span of 60 passes 90. Going clockwise, 100 by -10
// stops on 90, but 90 by -10 leaves it and so crosses. A zero span never crosses, even at 0.
TEST(QuadrantCrossing, EndingOnABoundaryIsNotCrossingStartingOnOneIs) {
    struct Case {
        double start, span;
        bool crosses;
    };
    const Case cases[] = {
        {10, 60, false}, {60, 60, true},   {80, 10, false},  {80, 10.5, true},
        {0, 10, true},   {0, 0, false},    {359, 2, true},   {100, -10, false},
        {90, -10, true}, {10, -20, true},  {100, -40, true}, {270, 90, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.start << " " << c.span);
        EXPECT_EQ(CrossesQuadrant(c.start, c.span), c.crosses);
    }
}

class NibbledArcs : public HitsTest {
protected:
    // Hits on a radius of 50 about (100, 100), nibbled with a square punch.
    static DrawingEntity Arc(float first, float span, float pitch, std::int16_t hits) {
        DrawingEntity arc = MakeArc(kCodeArcPattern, 100, 100, 50, first, span,
                                    MakeTool("B", 5, 5, 15));
        // The field view is const, yet assigning through it changes the entity underneath, so the
        // values set here are in the arc that is returned.
        const ArcFields pattern(arc);
        pattern.WorkRadius() = 50;
        pattern.AngleStep() = pitch;
        pattern.WorkStartAngle() = first;
        pattern.WorkSweep() = span;
        pattern.HitCount() = hits;
        // A distinctive tag and end action let the tests see which pieces inherit them.
        arc.Tag = 321;
        arc.EndAction = {kActionPartChute, 0};
        return arc;
    }
};

// One expected output entity. A lone hit comes out as a punch, written here with a span of 0 and
// one hit.
struct Piece {
    int code;
    float start, span;
    std::int16_t hits;
};

// Pieces run from hit to hit, so the step between two pieces belongs to neither. With hits at 60,
// 70 and so on to 120, the first piece takes 60 to 90 and the second 100 to 120, giving spans of
// 30 and 20 out of 60. A hit on a boundary ends the piece that reaches it; one that starts there
// stands alone, as 0 does in the 0 to 120 case.
TEST_F(NibbledArcs, ArcsAreCutIntoPiecesAtTheQuadrantBoundaries) {
    struct Case {
        const char* what;
        DrawingEntity arc;
        std::vector<Piece> pieces;
    };
    const Case cases[] = {
        {"60 to 120, first angle stored as 420", Arc(420, 60, 10, 7),
         {{kCodeArcPattern, 60, 30, 4}, {kCodeArcPattern, 100, 20, 3}}},
        {"0 to 120 by 30", Arc(0, 120, 30, 5),
         {{kCodePunch, 0, 0, 1}, {kCodeArcPattern, 30, 60, 3}, {kCodePunch, 120, 0, 1}}},
        {"0 to 300 by 60", Arc(0, 300, 60, 6),
         {{kCodePunch, 0, 0, 1},
          {kCodePunch, 60, 0, 1},
          {kCodeArcPattern, 120, 60, 2},
          {kCodePunch, 240, 0, 1},
          {kCodePunch, 300, 0, 1}}},
        {"clockwise, 100 down to 60", Arc(100, -40, -10, 5),
         {{kCodeArcPattern, 100, -10, 2}, {kCodeArcPattern, 80, -20, 3}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const auto out = Split(SplitNibbledArc, c.arc);
        // Must stop the test on a mismatch, because the loop indexes the expected pieces by output
        // position.
        ASSERT_EQ(out.size(), c.pieces.size());
        int hits = 0;
        for (std::size_t i = 0; i < out.size(); ++i) {
            SCOPED_TRACE(i);
            const DrawingEntity& r = out[i];
            const Piece& p = c.pieces[i];
            EXPECT_EQ(r.EntityCode, p.code);
            EXPECT_EQ(r.Tag, 321);
            EXPECT_EQ(r.Tool, c.arc.Tool);
            // Only the last piece carries the end action, so it happens once, after the final hit.
            EXPECT_EQ(r.EndAction, i + 1 == out.size() ? c.arc.EndAction : EndAction{});
            const double cx = 100, cy = 100;
            // Expected coordinates are rounded to four decimals before narrowing to float, which
            // lets the points be compared exactly.
            const auto at = [&](double angle) {
                const double a = angle * kSuitePi / 180;
                return Point{static_cast<float>(RoundHalfEven(cx + 50 * std::cos(a), 4)),
                             static_cast<float>(RoundHalfEven(cy + 50 * std::sin(a), 4))};
            };
            if (p.code == kCodePunch) {
                EXPECT_EQ(PunchFields(r).Start(), at(p.start));
                EXPECT_EQ(PunchFields(r).Hit(), at(p.start));
            } else {
                const ArcFields piece(r);
                const ArcFields whole(c.arc);
                EXPECT_EQ(piece.Start(), at(p.start));
                EXPECT_EQ(piece.Middle(), at(p.start + p.span / 2));
                EXPECT_EQ(piece.End(), at(p.start + p.span));
                EXPECT_EQ(piece.Centre(), whole.Centre());
                EXPECT_EQ(piece.Radius(), 50);
                EXPECT_EQ(piece.StartAngle(), p.start);
                EXPECT_EQ(piece.WorkStartAngle(), p.start);
                EXPECT_EQ(piece.Sweep(), p.span);
                EXPECT_EQ(piece.WorkSweep(), p.span);
                EXPECT_EQ(piece.AngleStep(), whole.AngleStep());
                EXPECT_EQ(piece.HitCount(), p.hits);
                EXPECT_EQ(r.Side, 0);
                EXPECT_EQ(r.EndsInside, 0);
            }
            hits += p.hits;
        }
        // No hit may be lost or doubled at a boundary.
        EXPECT_EQ(hits, ArcFields(c.arc).HitCount());
    }
}

// Literal coordinates check the geometry without the angle formula used above. The middle piece
// spans 30 to 90, so its midpoint lies at 60 degrees: 100 + 50 * 0.5 = 125 across and 143.3013 up.
TEST_F(NibbledArcs, ExactPointsOfAPiece) {
    const auto out = Split(SplitNibbledArc, Arc(0, 120, 30, 5));
    ASSERT_EQ(out.size(), 3u);
    EXPECT_EQ(PunchFields(out[0]).Hit(), (Point{150, 100}));
    EXPECT_EQ(ArcFields(out[1]).Start(), (Point{143.3013f, 125}));
    EXPECT_EQ(ArcFields(out[1]).Middle(), (Point{125, 143.3013f}));
    EXPECT_EQ(ArcFields(out[1]).End(), (Point{100, 150}));
    EXPECT_EQ(PunchFields(out[2]).Hit(), (Point{75, 143.3013f}));
}

TEST_F(NibbledArcs, ArcWithinOneQuadrantIsCopiedAndACrossingArcWithoutHitsIsDropped) {
    const DrawingEntity inside = Arc(10, 60, 10, 7);
    const auto same = Split(SplitNibbledArc, inside);
    ASSERT_EQ(same.size(), 1u);
    // Whole-entity equality covers the tag and end action too, so the copy must be untouched.
    EXPECT_EQ(same[0], inside);
    EXPECT_TRUE(Split(SplitNibbledArc, Arc(60, 60, 10, 0)).empty());
}

// An arc nibbled inside its outline has its hits on a smaller radius than the outline; the
// pieces keep the hits where the tool was to stand.
TEST_F(NibbledArcs, PiecesOfANibbledProfileKeepItsHitRadius) {
    DrawingEntity arc = MakeArc(kCodeArcProfile, 0, 0, 50, 60, 60, MakeTool("A", 10, 10, 15));
    arc.Side = -1;
    ArcFields(arc).AngleStep() = 10;
    // Binding fills in the working radius and hit count that the splitter needs. With side -1 the
    // 10 wide tool sits half its width inside the outline, 50 - 5 = 45, and 60 degrees by 10 gives
    // 7 hits.
    BindEntity(arc, run.Bind);
    ASSERT_EQ(ArcFields(arc).WorkRadius(), 45);
    ASSERT_EQ(ArcFields(arc).HitCount(), 7);
    const auto out = Split(SplitNibbledArc, arc);
    ASSERT_EQ(out.size(), 2u);
    // The piece's own radius becomes 45, not the outline's 50, so its start at 60 degrees is 45 *
    // 0.5 = 22.5 across.
    EXPECT_EQ(ArcFields(out[0]).Radius(), 45);
    EXPECT_EQ(ArcFields(out[0]).Start(), (Point{22.5f, 38.9711f}));
    EXPECT_EQ(ArcFields(out[1]).End(), (Point{-22.5f, 38.9711f}));  // 45 at 120 degrees
}

TEST_F(NibbledArcs, SelectionSplitsPunchedArcsAndKeepsEverythingElse) {
    const StationRecord punch = MakeTool("B", 5, 5, 15);
    const StationRecord head = MakeTool("P", 0, 0, 2);
    struct Case {
        const char* what;
        std::int16_t code;
        StationRecord tool;
        bool split;
    };
    const Case cases[] = {
        {"punched arc profile", kCodeArcProfile, punch, true},
        {"punched circle", kCodeCircle, punch, true},
        {"punched arc pattern", kCodeArcPattern, punch, true},
        {"cut arc", kCodeArcProfile, head, false},
        {"untooled circle", kCodeCircle, StationRecord{}, false},
        {"untooled arc pattern", kCodeArcPattern, StationRecord{}, false},
        {"punch", kCodePunch, punch, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Every case shares an arc that crosses 90 degrees, and only code and tool vary. The
        // outcome therefore depends on the selection alone: two pieces if split, otherwise one
        // entity equal to the input.
        DrawingEntity e = Arc(60, 60, 10, 7);
        e.EntityCode = c.code;
        e.Tool = c.tool;
        const auto out = Split(SelectNibbledArc, e);
        if (c.split) {
            EXPECT_EQ(out.size(), 2u);
        } else {
            ASSERT_EQ(out.size(), 1u);
            EXPECT_EQ(out[0], e);
        }
    }
}

TEST_F(NibbledArcs, PassRewritesTheDrawingAndSetsTheClampsOfItsRepositions) {
    DrawingEntity reposition = MakeAt(kCodeReposition, 0, 0);
    PointEntityFields(reposition).MoveDistance() = 500;
    const std::string path = Builder()
                                 .AddRaw(Arc(60, 60, 10, 7))
                                 .AddRaw(reposition)
                                 .AddRaw(MakeArc(kCodeCircle, 0, 0, 5, 0, 360))
                                 .Save(dir / "Progsplt.drw");
    ASSERT_TRUE(ProcessNibbledArcs(run, path));
    const Drawing out = Load(path);
    // The pieces take the place of their arc, and the entities after it keep their order.
    EXPECT_EQ(Codes(out.Entities), (std::vector<int>{kCodeArcPattern, kCodeArcPattern,
                                                     kCodeReposition, kCodeCircle}));
    // The header count is one more than the four entities now in the drawing.
    EXPECT_EQ(out.Header.RecordCount, 5);
    EXPECT_EQ(PointEntityFields(out.Entities[2]).Clamp1(), -400);
    EXPECT_EQ(PointEntityFields(out.Entities[2]).Clamp2(), 400);
    EXPECT_EQ(ui.captions, std::vector<std::string>{"Processing Nibbled Arcs"});
    EXPECT_EQ(ui.progress.back(), 100);
}

}  // namespace
}  // namespace tarnivex::test
