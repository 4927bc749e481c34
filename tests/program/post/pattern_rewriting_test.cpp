/*
 * Checks the workers that turn an arc pattern, a linear pattern, a grid or a circle into simpler
 * records. A test builds one entity, sets its fields through a typed view such as ArcFields, marks
 * it with Tagged and hands it to Worker::Run, which calls the worker in memory and lists the
 * records it wrote. Expectations read either that text or the entities in Worker::records, which
 * hold the latest run only. Where records are written, the end action has to land on the last one.
 */
#include "program/post/shapes/pattern_rewriting.h"

#include <gtest/gtest.h>

#include <cmath>

#include "drawing/entity_fields.h"
#include "drawing/entity_helpers.h"
#include "fixtures/drawing_builder.h"
#include "fixtures/scripted_ui.h"
#include "fixtures/record_compare.h"
#include "fixtures/record_listing.h"

namespace tarnivex {
namespace {

using Lines = std::vector<std::string>;
using test::MakeTool;

struct Worker {
    Worker() { suite.DirectionOption = 1; }

    // Takes the entity by value because the worker gets a non-const reference; whatever it changes
    // stays out of the caller's copy. Records and warnings are cleared first, so an earlier run
    // cannot leak into the result, and an empty list means that nothing was written.
    Lines Run(void (*worker)(PassOutput&, DrawingEntity&), DrawingEntity e) {
        records.clear();
        run.Warnings.clear();
        PassOutput output(run, records);
        // The warnings quote this number, hence the "Record 4" in the expected texts.
        output.SourceRecord = 4;
        worker(output, e);
        EXPECT_EQ(output.OutputRecordNumber, static_cast<std::int32_t>(records.size()));
        Lines lines;
        for (std::size_t i = 0; i < records.size(); ++i) {
            lines.push_back(test::ListRecord(static_cast<std::int32_t>(i) + 1, records[i]));
            EXPECT_TRUE(test::FiniteFields(records[i])) << lines.back();
        }
        return lines;
    }

    // The order of these members matters: run is built from suite and ui, and members are
    // initialised in the order they are declared.
    Suite suite;
    test::ScriptedUi ui;
    HitsRun run{suite, ui};
    std::vector<DrawingEntity> records;
};

// Gives the entity values that can be traced in the output: two tags to be copied, a lead-in that
// hits must not inherit, and a stop that belongs on one record only.
DrawingEntity Tagged(DrawingEntity e) {
    e.Tag = 3;
    e.Tag2 = 4;
    e.LeadIn = {1, 5, 90, 0};
    e.EndAction = {kActionStop, 0};
    return e;
}

// The hits of an arc pattern, each from the centre; with the turn flag the tool turns with them.
TEST(ArcToHits, HitsAroundTheCentreAndTurnedToolAngles) {
    DrawingEntity arc = test::MakeArc(kCodeArcPattern, 100, 100, 50, 0, 270, MakeTool("B", 10, 10, 10));
    // The view writes into arc itself. The tagged copy is assigned back to the same variable, so
    // changes made through hits further down still reach the next run.
    const ArcFields hits(arc);
    hits.WorkRadius() = 50;
    hits.WorkStartAngle() = 0;
    hits.AngleStep() = 90;
    hits.HitCount() = 4;
    arc = Tagged(arc);
    Worker w;
    const std::string hit = "tags=3,4 pt1=%1 pt2=%1 pt3=%1 pt4=%1 pt5=%1 pt6=%1 tool=B/%2/0.000";
    auto expect = [&](const char* at, const char* angle) {
        std::string s = hit;
        // Each pass removes one %1 and puts in coordinates that contain none, so the loop ends
        // once the six points are filled in.
        for (std::size_t k; (k = s.find("%1")) != std::string::npos;) s.replace(k, 2, at);
        s.replace(s.find("%2"), 2, angle);
        return s;
    };
    EXPECT_EQ(w.Run(ArcToHits, arc),
              (Lines{"1: 210 'Punch' " + expect("150.0000,100.0000", "0.000"),
                     "2: 210 'Punch' " + expect("100.0000,150.0000", "0.000"),
                     "3: 210 'Punch' " + expect("50.0000,100.0000", "0.000"),
                     "4: 210 'Punch' " + expect("100.0000,50.0000", "0.000") + " end=1:0.0000"}));

    hits.ToolTurns() = 1;
    const Lines turned = w.Run(ArcToHits, arc);
    ASSERT_EQ(turned.size(), 4u);
    for (int i = 0; i < 4; ++i) EXPECT_EQ(w.records[static_cast<std::size_t>(i)].Tool.Angle, 90.0f * i) << turned[i];

    // The tool angle starts from the hits' own when the arc keeps its tool inside (EndsInside set),
    // and binding brings it into 0 to 360.
    arc.EndsInside = -1;
    // With 300 as the base, the second hit gets 300 + 90 = 390, brought back to 30, and the fourth
    // 300 + 270 = 570, brought back to 210.
    hits.HitToolAngle() = 300;
    w.Run(ArcToHits, arc);
    ASSERT_EQ(w.records.size(), 4u);
    EXPECT_EQ(w.records[0].Tool.Angle, 300.0f);
    EXPECT_EQ(w.records[1].Tool.Angle, 30.0f);
    EXPECT_EQ(w.records[3].Tool.Angle, 210.0f);

    // An arc without hits writes no record, unlike the linear pattern below, which falls back to
    // one hit.
    for (std::int16_t none : {0, -3}) {
        hits.HitCount() = none;
        EXPECT_TRUE(w.Run(ArcToHits, arc).empty()) << none;
    }
}

TEST(LinearPatternToHits, HitsAlongThePatternAndTheEndActionOnTheLast) {
    DrawingEntity pattern = test::MakeLine(kCodeLinearPattern, 0, 0, 0, 20, MakeTool("A", 5, 0, 10));
    const LinearPatternFields row(pattern);
    row.FirstHit() = {0, 0};
    row.Pitch() = 10;
    row.Direction() = 90;
    row.HitCount() = 3;
    pattern = Tagged(pattern);
    Worker w;
    const Lines hits = w.Run(LinearPatternToHits, pattern);
    ASSERT_EQ(hits.size(), 3u);
    for (int i = 0; i < 3; ++i) {
        const DrawingEntity& e = w.records[static_cast<std::size_t>(i)];
        EXPECT_EQ(e.EntityCode, kCodePunch);
        // X needs a tolerance: the cosine of 90 degrees worked out in radians is not exactly 0.
        EXPECT_NEAR(PunchFields(e).Hit().X, 0, 1e-5);
        EXPECT_EQ(PunchFields(e).Hit().Y, 10.0f * i);
        EXPECT_EQ(e.LeadIn.Kind, 0);  // the pattern's leads are dropped
        EXPECT_EQ(e.EndAction.Action, i == 2 ? kActionStop : kActionNone) << hits[static_cast<std::size_t>(i)];
    }
    // With one hit or fewer, exactly one hit, and it carries the end action.
    for (std::int16_t n : {1, 0, -2}) {
        row.HitCount() = n;
        const Lines one = w.Run(LinearPatternToHits, pattern);
        ASSERT_EQ(one.size(), 1u) << n;
        EXPECT_EQ(w.records[0].EndAction.Action, kActionStop);
    }
}

// Rows in serpentine order, plain and turned, with the end action on the last row only.
TEST(GridToLines, SerpentineRowsPlainAndTurned) {
    // Three hits 10 apart in each of two rows 20 apart. Row 1 runs from X 0 to 20 in direction 0,
    // and row 2 comes back from 20 to 0 in direction 180.
    DrawingEntity grid = test::MakeGrid(0, 0, 3, 2, 10, 20, 0, false, MakeTool("B", 5, 5, 10));
    const GridFields hits(grid);
    hits.FirstHitCopy() = {0, 0};
    grid = Tagged(grid);
    const std::string tail = " tool=B/0.000/0.000";
    Worker w;
    EXPECT_EQ(w.Run(GridToLines, grid),
              (Lines{"1: 220 'Linear Pattern' tags=3,4 pt2=10.0000,0.0000 pt3=20.0000,0.0000 pt4=10.0000,0.0000 "
                     "pt6=20.0000,0.0000 par1=20.0000 par2=10.0000 par5=20.0000 c1=3" + tail,
                     "2: 220 'Linear Pattern' tags=3,4 pt1=20.0000,20.0000 pt2=10.0000,20.0000 pt3=0.0000,20.0000 "
                     "pt4=10.0000,20.0000 pt5=20.0000,20.0000 pt6=0.0000,20.0000 par1=20.0000 par2=10.0000 "
                     "par5=20.0000 par10=180.0000 c1=3" + tail + " end=1:0.0000"}));

    hits.Turned() = 1;
    const Lines turned = w.Run(GridToLines, grid);
    ASSERT_EQ(turned.size(), 3u);
    // Turned, the lines follow the columns, two hits 20 apart in each: up at X 0, down at X 10 and
    // up again at X 20.
    const struct {
        float x1, y1, x2, y2, angle;
    } rows[] = {{0, 0, 0, 20, 90}, {10, 20, 10, 0, 270}, {20, 0, 20, 20, 90}};
    for (std::size_t i = 0; i < 3; ++i) {
        SCOPED_TRACE(turned[i]);
        const DrawingEntity& e = w.records[i];
        const LinearPatternFields row(e);
        EXPECT_NEAR(row.FirstHit().X, rows[i].x1, 1e-4);
        EXPECT_NEAR(row.FirstHit().Y, rows[i].y1, 1e-4);
        EXPECT_NEAR(row.LastHit().X, rows[i].x2, 1e-4);
        EXPECT_NEAR(row.LastHit().Y, rows[i].y2, 1e-4);
        EXPECT_EQ(row.Direction(), rows[i].angle);
        EXPECT_EQ(row.Length(), 20.0f);
        EXPECT_EQ(row.Pitch(), 20.0f);
        EXPECT_EQ(row.HitCount(), 2);
        EXPECT_EQ(e.EndAction.Action, i == 2 ? kActionStop : kActionNone);
    }

    // A grid of one row writes that row, which carries the end action.
    hits.Turned() = 0;
    hits.Rows() = 1;
    ASSERT_EQ(w.Run(GridToLines, grid).size(), 1u);
    EXPECT_EQ(w.records[0].EndAction.Action, kActionStop);
}

// The start angle of 30 shows whether a record takes over the circle's own start: the rim does,
// while the clearing rings start at 0.
DrawingEntity Circle(float radius, float pitch, float toolSize, std::int16_t side, const char* letter = "B") {
    DrawingEntity c = test::MakeArc(kCodeCircle, 50, 50, radius, 30, 360, MakeTool(letter, toolSize, 0, 10));
    CircleFields(c).Pitch() = pitch;
    c.Side = side;
    CircleFields(c).ToolTurns() = 1;
    return Tagged(c);
}

TEST(CircleToHits, ACentrePunchARimAndRingsOfHits) {
    Worker w;
    // A tool as large as the hole, or a pitch that leaves fewer than two hits: one centre punch.
    for (const DrawingEntity& c : {Circle(10, 2, 20, -1), Circle(10, 0, 5, 0), Circle(10, 100, 5, 0)}) {
        // R = 10 with a tool of 20 leaves a path radius of 10 - 10 = 0. With pitch 100 and a tool
        // of 5 the path is 2 x pi x 7.5 = 47.1 long, so floor(0.47) + 1 = 1 hit. Pitch 0 ends here
        // too because side 0 counts as inside; outside it gives a warning instead.
        EXPECT_EQ(w.Run(CircleToHits, c),
                  (Lines{"1: 210 'Punch' tags=3,4 pt1=50.0000,50.0000 pt2=50.0000,50.0000 pt3=50.0000,50.0000 "
                         "pt4=50.0000,50.0000 pt5=50.0000,50.0000 pt6=50.0000,50.0000 tool=B/0.000/0.000 "
                         "end=1:0.0000"}));
    }

    // Inside: the rim on R - tr, 2 x pi x 8 / 2 = 25.13 gives 26 hits 360 / 25 apart.
    const Lines inside = w.Run(CircleToHits, Circle(10, 2, 4, -1));
    ASSERT_EQ(inside.size(), 1u);
    const DrawingEntity& rim = w.records[0];
    EXPECT_EQ(rim.EntityCode, kCodeArcProfile);
    const ArcFields arc(rim);
    EXPECT_EQ(arc.Radius(), 10.0f);
    EXPECT_EQ(arc.Pitch(), 2.0f);
    EXPECT_EQ(arc.StartAngle(), 30.0f);
    EXPECT_EQ(arc.Sweep(), 360.0f);
    EXPECT_EQ(arc.HitCount(), 26);
    // 26 hits make 25 steps of 14.4 degrees, so the last hit falls on the first and closes the
    // rim.
    EXPECT_EQ(arc.AngleStep(), static_cast<float>(360.0 / 25));
    EXPECT_EQ(arc.ToolTurns(), 1);
    EXPECT_EQ(rim.Side, -1);
    EXPECT_EQ(rim.Tag2, 4);
    EXPECT_EQ(rim.EndAction.Action, kActionStop);

    // Outside: the count is taken on R + tr (2 x pi x 12 / 2 = 37.7 gives 38) and the radius
    // stays R; the clearing flag is not looked at.
    DrawingEntity outside = Circle(10, 2, 4, 1);
    CircleFields(outside).ClearInside() = 1;
    ASSERT_EQ(w.Run(CircleToHits, outside).size(), 1u);
    EXPECT_EQ(ArcFields(w.records[0]).HitCount(), 38);
    EXPECT_EQ(ArcFields(w.records[0]).Radius(), 10.0f);
    EXPECT_EQ(w.records[0].Side, 1);

    // A round tool never turns.
    ASSERT_EQ(w.Run(CircleToHits, Circle(10, 2, 4, 1, "A")).size(), 1u);
    EXPECT_EQ(ArcFields(w.records[0]).ToolTurns(), 0);
}

TEST(CircleToHits, ClearingTheInsideFirst) {
    // R = 20, tool 4 (tr = 2): R' = 18, rings at 3, 6, 9, 12 and 15 (below 18 - 1), then the rim.
    DrawingEntity c = Circle(20, 2, 4, 0);
    CircleFields(c).ClearInside() = 1;
    Worker w;
    const Lines out = w.Run(CircleToHits, c);
    // One centre punch, five rings and the rim; a ring at 18 is left out because 18 is not below
    // 17.
    ASSERT_EQ(out.size(), 7u);
    EXPECT_EQ(w.records[0].EntityCode, kCodePunch);
    EXPECT_EQ(w.records[0].EndAction.Action, kActionNone);
    const double pi = 3.14159265;
    for (std::size_t i = 1; i <= 5; ++i) {
        SCOPED_TRACE(out[i]);
        const DrawingEntity& ring = w.records[i];
        const double rr = 3.0 * static_cast<double>(i);
        // Ring 1 gives 2 x pi x 3 / 2 = 9.42, so k = 10 hits in 9 steps of 40 degrees. The divisor
        // 2 equals both the pitch and half the tool here, so this sum alone does not tell which of
        // them is used.
        const double k = std::floor(2 * pi * rr / 2) + 1;
        EXPECT_EQ(ring.EntityCode, kCodeArcPattern);
        EXPECT_EQ(ring.EntityName, "Arc Pattern       ");
        const ArcFields pattern(ring);
        EXPECT_EQ(pattern.Centre().X, 50.0f);
        EXPECT_EQ(pattern.Radius(), static_cast<float>(rr));
        // Unlike the rim, a ring carries a pitch adjusted to close it exactly: 18.85 / 9 = 2.094
        // for ring 1.
        EXPECT_EQ(pattern.Pitch(), static_cast<float>(2 * pi * rr / (k - 1)));
        EXPECT_EQ(pattern.StartAngle(), 0.0f);
        EXPECT_EQ(pattern.Sweep(), 360.0f);
        EXPECT_EQ(pattern.AngleStep(), static_cast<float>(360 / (k - 1)));
        EXPECT_EQ(pattern.HitCount(), static_cast<std::int16_t>(k));
        EXPECT_EQ(pattern.ToolTurns(), 1);
        EXPECT_EQ(ring.EndAction.Action, kActionNone);
    }
    EXPECT_EQ(w.records[6].EntityCode, kCodeArcProfile);
    EXPECT_EQ(w.records[6].EndAction.Action, kActionStop);
}

// Where the hit counts divide by 0, pass 16 bits or never end, the circle writes nothing and
// says why under its record (decided before anything is written).
TEST(CircleToHits, CirclesWhoseHitsCannotBeCountedLeaveAWarning) {
    DrawingEntity clearingWithoutTool = Circle(20, 2, 0, 0);
    CircleFields(clearingWithoutTool).ClearInside() = 1;
    // At a pitch of 2, a ring near radius 1000 would take about 3142 hits, which 16 bits hold. It
    // is the tool of 0.02 that drives the ring count past the limit.
    DrawingEntity manyRingHits = Circle(1000, 2, 0.02f, 0);
    CircleFields(manyRingHits).ClearInside() = 1;
    // In the third case the rim is 2 x pi x 12 = 75.4 long, less than the pitch of 200, so its one
    // hit would leave 0 steps to divide 360 by. In the fourth, 2 x pi x 10002 / 0.1 is about
    // 628,000 hits, far above 32767.
    const struct {
        const char* name;
        DrawingEntity circle;
        const char* warning;
    } cases[] = {
        {"outside, pitch 0", Circle(10, 0, 4, 1), "Record 4: circle left out: no pitch to nibble its rim by"},
        {"outside, negative pitch", Circle(10, -1, 4, 1), "Record 4: circle left out: no pitch to nibble its rim by"},
        {"outside, rim shorter than a pitch", Circle(10, 200, 4, 1),
         "Record 4: circle left out: its rim is shorter than one pitch"},
        {"rim hits past 16 bits", Circle(10000, 0.1f, 4, 1),
         "Record 4: circle left out: more hits on its rim than a record holds"},
        {"clearing tool of no size", clearingWithoutTool, "Record 4: circle left out: a tool of no size cannot clear it"},
        {"ring hits past 16 bits", manyRingHits, "Record 4: circle left out: more hits on a ring than a record holds"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Worker w;
        EXPECT_TRUE(w.Run(CircleToHits, c.circle).empty());
        EXPECT_EQ(w.run.Warnings, Lines{c.warning});
    }
}

}  // namespace
}  // namespace tarnivex
