/*
 * Checks how a rectangle shape becomes machining records: first which worker its tools, side flag
 * and count select, then the exact records the cut-path, grid and inside-stroke workers write. A
 * test builds a shape with Rectangle and Punch, runs a worker through a WorkerRun, and compares
 * the records as text listings or by chosen fields. The listings omit zero values, so a missing
 * pt1 means (0, 0) and a missing par10 means direction 0. The grid tests run twice, once per
 * output path, against one set of expectations. One test instead goes through a saved drawing and
 * the element loop, to show that a shape left out does not stop the run.
 */
#include "program/post/shapes/post_shape_rectangle.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "drawing/drawing_file.h"
#include "drawing/entity_helpers.h"
#include "emitter_fixture.h"
#include "fixtures/drawing_builder.h"
#include "fixtures/record_compare.h"
#include "fixtures/record_listing.h"
#include "fixtures/scripted_ui.h"
#include "fixtures/temp_dir.h"
#include "program/post/shapes/canned_shapes.h"
#include "program/post/shapes/post_rectangle_nibble.h"
#include "program/post/shapes/post_rectangles.h"
#include "program/post/shapes/shape_drawing.h"
#include "worker_fixture.h"

namespace tarnivex {
namespace {

using Lines = std::vector<std::string>;
using Worker = test::WorkerFn;
using test::MakeAt;
using test::MakeTool;

// One decomposition in memory, as the shape drawing receives it: records from 1.
using Decomposing = test::WorkerRun;

// What a worker makes of its records, without what binding adds: a line's tool path and hits,
// the other points of a grid's span.
Lines Made(const std::vector<DrawingEntity>& records) {
    return test::ListRecords(records, [](const DrawingEntity& e) {
        // A line's tool path and hits are dropped because binding adds them after the worker has
        // run; with them in the text, these tables would also depend on the binding code.
        if (e.EntityCode == kCodeLineProfile) return test::WithoutLinePath();
        if (e.EntityCode == kCodeGridPattern) return test::FieldChoice::Without({"pt2", "pt3", "pt4", "pt5", "pt6"});
        return test::FieldChoice::All();
    });
}

// Takes the lines by value and puts the position in front, matching the numbers in a record
// listing. The cut-path table needs this because a lead-in moves the other lines down: sides[0] is
// "1: ..." without a lead-in and "2: ..." after one, so the shared strings cannot carry fixed
// numbers.
Lines Numbered(Lines lines) {
    for (std::size_t i = 0; i < lines.size(); ++i) lines[i] = std::to_string(i + 1) + ": " + lines[i];
    return lines;
}

// A 100 x 50 rectangle with its first corner at (0, 0) and its centre at (50, 25), at angle 0,
// with tags, a dwell, and an end adjustment of 2 and round-tool values of 3 and 4 to tell them
// apart.
DrawingEntity Rectangle(const StationRecord& tool, float length = 100, float width = 50,
                        const StationRecord& tool2 = {}) {
    DrawingEntity e = MakeAt(kCodeRectangle, 50, 25, tool);
    const RectangleFields rect(e);
    // Corner and centre are set apart, and neither is recomputed when a test passes other sizes.
    // The expected points show which one a worker builds on: with a length of -100 the cut path
    // still lies between x = 0 and x = 100, around the centre (50, 25), while the inside strokes
    // run from the corner (0, 0) to x = -100. Changing either default therefore moves some tables
    // and not others.
    rect.Corner() = {0, 0};
    rect.Length() = length;
    rect.Width() = width;
    // Shows up as par4=2.0000 on the corner-fitted inside strokes. Cut lines and the single
    // strokes that fill a hole list no par4, and on a grid record par4 holds the pitch between
    // rows, so the value 2 there would point to a mixed-up field.
    rect.EndAdjust() = 2;
    rect.RoundToolValue() = 3;
    rect.RoundToolValue2() = 4;
    e.Tool2 = tool2;
    e.Tag = 3;
    e.Tag2 = 4;
    // Listed as end=2:1.5000. It must appear once per shape, on the last record written, so the
    // tables also show which record closes the shape.
    e.EndAction = {kActionDwell, 1.5f};
    return e;
}

// The two angles are kept separate because the workers read them differently: angle goes into the
// tool itself, stationAngle into AngleOffset. A listing prints them in that order after the
// letter, so angle 45 with stationAngle 45 reads tool=B/45.000/45.000. The default class 10 is an
// ordinary punching tool; the tests pass 20 for an indexed tool and 9 for a cutting head.
StationRecord Punch(const char* letter, float d1, float d2, std::int16_t typeClass = 10, float angle = 0,
                    float stationAngle = 0) {
    StationRecord t = MakeTool(letter, d1, d2, typeClass, angle);
    t.AngleOffset = stationAngle;
    return t;
}

// Lists as tool=P/0.000/0.000, which is why the cut-path expectations end in that text.
const StationRecord kLaser = test::LaserHead();

// ---- the choice of worker -------------------------------------------------------------------

TEST(ShapeRectangle, OneRowPerLineOfTheChoiceTable) {
    // The four tools differ only in letter, class and second size, so a changed row can be traced
    // to one property. The A tools are the round ones and have a second size of 0.
    const StationRecord b10 = Punch("B", 10, 10), b20 = Punch("B", 10, 10, 20), a10 = Punch("A", 10, 0),
                        a20 = Punch("A", 10, 0, 20);
    // A copy of b10 with just the flag cleared: letter, sizes and class still describe a punching
    // tool, so only Defined can send this shape to the cutting worker.
    StationRecord undefined = b10;
    undefined.Defined = 0;
    const StationRecord head9 = Punch("B", 10, 10, 9);
    // The rows pin the order of the tests, not just their outcomes, so many shapes meet more than
    // one condition. A shape with b10, a10 and a count goes to row 2 with side flag 1 but to row 5
    // with side flag 0, where the count wins over the second tool; without the count it reaches
    // row 6. Positive side flags, 5 included, are outside here, while 0, -1 and -3 are inside.
    // Moving a condition up or down in the choice code should break at least one row.
    const struct {
        const char* name;
        StationRecord tool, tool2;
        std::int16_t side, count;
        int row;
        Worker worker;
        std::size_t records;
    } rows[] = {
        {"1: no tool, with a count and a second punching tool", undefined, b10, -1, 1, 1, ShapeRectangleCut, 5},
        {"1: a cutting head of class 9, outside, with a count", head9, b10, 1, 1, 1, ShapeRectangleCut, 5},
        {"1: the laser", kLaser, {}, 0, 0, 1, ShapeRectangleCut, 5},
        {"2: outside with a second punching tool and a count", b10, a10, 1, 1, 2, ShapeRectangleOutsideTwoToolNibble, 4},
        {"3: outside on class 20 with a count", b20, {}, 1, 1, 3, ShapeRectangleOutsideIndexedNibble, 4},
        {"4: outside (side flag 5) with a count, never to the grid", b10, head9, 5, 1, 4, ShapeRectangleOutsideNibble, 4},
        {"5: a count ahead of a second tool, side flag 0 inside", b10, a10, 0, 1, 5, ShapeRectangleGridHits, 1},
        {"6: the second tool lettered A", b10, a10, 0, 0, 6, ShapeRectangleInsideRoundTwoToolNibble, 4},
        {"6: the first tool lettered A", a10, b10, -1, 0, 6, ShapeRectangleInsideRoundTwoToolNibble, 4},
        {"7: a second punching tool", b10, b20, -1, 0, 7, ShapeRectangleInsideTwoToolNibble, 4},
        {"8: the class-20 round tool", a20, {}, -1, 0, 8, ShapeRectangleInsideIndexedNibble, 4},
        {"9: a round tool", a10, head9, 0, 0, 9, ShapeRectangleInsideRoundNibble, 4},
        {"10: otherwise (a second tool on a cutting head is no punching tool)", b10, head9, -3, 0, 10,
         ShapeRectangleInsideNibble, 4},
    };
    // The row number and the worker are checked separately, then the dispatcher is run as well, so
    // a table that names the right worker but a dispatcher that calls another would still fail.
    for (const auto& r : rows) {
        SCOPED_TRACE(r.name);
        DrawingEntity shape = Rectangle(r.tool, 100, 50, r.tool2);
        shape.Side = r.side;
        RectangleFields(shape).AreaPunched() = r.count;
        EXPECT_EQ(ShapeRectangleRow(shape), r.row);
        EXPECT_EQ(ShapeRectangleWorker(shape), r.worker);
        // The dispatcher writes what the row's worker writes, and leaves the caller's shape.
        Decomposing d;
        // A full copy taken before the dispatcher runs, since the later comparison needs the shape
        // as it was handed in. The same shape is then given to the worker directly, so a
        // dispatcher that altered it would also spoil that second comparison.
        const DrawingEntity before = shape;
        std::vector<DrawingEntity> records;
        // The dispatcher writes into this vector through the pass output, using the run state of
        // d, and d.Run then calls the row's worker on its own. Comparing the two record lists
        // avoids spelling out records for workers whose details are checked elsewhere.
        PassOutput output(d.run, records);
        ShapeRectangle(output, shape);
        EXPECT_TRUE(test::SameRecord(shape, before));
        EXPECT_EQ(records.size(), r.records);
        EXPECT_TRUE(test::SameRecords(records, d.Run(r.worker, shape)));
        EXPECT_TRUE(d.run.Warnings.empty());
    }
}

// ---- cut path -------------------------------------------------------------------------------

// From the middle of side 2 once round and back, between straight leads of kind 1 only; the
// lead lines are marked and carry the tags. The shape's second tool rides on no record.
TEST(ShapeRectangleCut, FiveLinesFromTheMiddleOfSide2BetweenStraightLeads) {
    const std::string tail = " side=-1 tool=P/0.000/0.000";
    // The path starts in the middle of side 2, so that side of 50 is split into a first and a
    // fifth line of 25 each, and the three full sides of 100, 50 and 100 lie between. In each line
    // pt1 is the start, pt2 the middle and pt3 the end, par1 the length and par10 the direction.
    // The third line ends at (0, 0) and so lists no pt3; the fourth starts there and lists no pt1.
    const Lines sides = {
        "120 'Line Profile' tags=3,4 pt1=100.0000,25.0000 pt2=100.0000,37.5000 pt3=100.0000,50.0000 par1=25.0000 "
        "par10=90.0000" + tail,
        "120 'Line Profile' tags=3,4 pt1=100.0000,50.0000 pt2=50.0000,50.0000 pt3=0.0000,50.0000 par1=100.0000 "
        "par10=180.0000" + tail,
        "120 'Line Profile' tags=3,4 pt1=0.0000,50.0000 pt2=0.0000,25.0000 par1=50.0000 par10=270.0000" + tail,
        "120 'Line Profile' tags=3,4 pt2=50.0000,0.0000 pt3=100.0000,0.0000 par1=100.0000" + tail,
        "120 'Line Profile' tags=3,4 pt1=100.0000,0.0000 pt2=100.0000,12.5000 pt3=100.0000,25.0000 par1=25.0000 "
        "par10=90.0000" + tail,
    };
    // A lead-in of length 5 at angle 0 starts 5 outside the start point (100, 25), at (105, 25),
    // and runs back to it, hence direction 180. The mark c8=1 tells it from an ordinary side.
    const std::string leadIn = "120 'Line Profile' tags=3,4 pt1=105.0000,25.0000 pt2=102.5000,25.0000 "
                               "pt3=100.0000,25.0000 par1=5.0000 par10=180.0000 c8=1" + tail;
    // With length 5 and angle 45 the lead-out ends 5 x cos 45 = 3.5355 away from (100, 25) in both
    // x and y, at (103.5355, 28.5355). Its mark is c8=2, so the two leads can be told apart even
    // when their geometry is alike.
    const std::string leadOut = "120 'Line Profile' tags=3,4 pt1=100.0000,25.0000 pt2=101.7677,26.7677 "
                                "pt3=103.5355,28.5355 par1=5.0000 par10=45.0000 c8=2" + tail;
    // Kept apart from the side strings because the record that carries it changes: the fifth line
    // when no lead-out is written, the lead-out when one is.
    const std::string dwell = " end=2:1.5000";
    // In a lead the first value is the kind, the second the length and the third the angle. A kind
    // of 1 writes a record even at length 0, where the line has three equal points but keeps its
    // direction and mark; kinds -1 and 2 write none, whatever the length. The end action must
    // follow the last record really written, not the mere presence of a lead-out in the shape.
    const struct {
        const char* name;
        EntityLead in, out;
        Lines expected;
    } rows[] = {
        {"no leads: the end action on the fifth line", {}, {}, {sides[0], sides[1], sides[2], sides[3], sides[4] + dwell}},
        {"a lead-in first", {1, 5, 0, 0}, {}, {leadIn, sides[0], sides[1], sides[2], sides[3], sides[4] + dwell}},
        {"both leads: the end action on the lead-out, not on the fifth line",
         {1, 5, 0, 0},
         {1, 5, 45, 0},
         {leadIn, sides[0], sides[1], sides[2], sides[3], sides[4], leadOut + dwell}},
        {"a lead-in of length 0 from S to S",
         {1, 0, 0, 0},
         {},
         {"120 'Line Profile' tags=3,4 pt1=100.0000,25.0000 pt2=100.0000,25.0000 pt3=100.0000,25.0000 "
          "par10=180.0000 c8=1" + tail,
          sides[0], sides[1], sides[2], sides[3], sides[4] + dwell}},
        {"a lead-in of kind -1 writes no record", {-1, 5, 0, 0}, {}, {sides[0], sides[1], sides[2], sides[3], sides[4] + dwell}},
        {"an arc lead-in writes no record", {2, 5, 0, 0}, {}, {sides[0], sides[1], sides[2], sides[3], sides[4] + dwell}},
        // Mended: a lead-out that is not written would leave the end action on no record, so the
        // stop, dwell or part chute would be lost. No edge case asks for that loss; the last line
        // carries the end action instead.
        {"an arc lead-out: no record, the end action kept on the fifth line",
         {1, 5, 0, 0},
         {2, 5, 45, 0},
         {leadIn, sides[0], sides[1], sides[2], sides[3], sides[4] + dwell}},
        {"a lead-out of kind -1: the same", {}, {-1, 5, 45, 0}, {sides[0], sides[1], sides[2], sides[3], sides[4] + dwell}},
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(r.name);
        DrawingEntity shape = Rectangle(kLaser);
        shape.Side = -1;
        shape.LeadIn = r.in;
        shape.LeadOut = r.out;
        // A punching second tool is set on purpose: the lines must still list only the laser, and
        // the record count must not change.
        shape.Tool2 = Punch("B", 10, 10);
        Decomposing d;
        EXPECT_EQ(Made(d.Run(ShapeRectangleCut, shape)), Numbered(r.expected));
    }
}

// The lines' side value: the shape's side flag (-1, 0, 1; others as 0) times +1 under direction
// option 1 and -1 under any other, negated for a mirrored shape, whose path runs clockwise.
TEST(ShapeRectangleCut, SideValuesUnderBothDirectionOptionsAndMirrored) {
    // Traced for the fourth row: side flag -1 times -1 for option 0 gives 1, and the negative
    // length turns it back to -1. The last row shows that a flag of 5 counts as 0 here, although
    // the choice of worker treats the same flag as outside.
    const struct {
        std::int16_t side, option;
        float length;
        std::int16_t expected;
    } rows[] = {{1, 1, 100, 1}, {1, 0, 100, -1}, {1, 1, -100, -1}, {-1, 0, -100, -1}, {-1, 2, 100, 1},
                {0, 1, 100, 0}, {5, 1, 100, 0}};
    for (const auto& r : rows) {
        SCOPED_TRACE(::testing::Message() << "side " << r.side << " option " << r.option << " length " << r.length);
        DrawingEntity shape = Rectangle(kLaser, r.length, 50);
        shape.Side = r.side;
        shape.LeadIn = {1, 5, 0, 0};
        shape.LeadOut = {1, 5, 0, 0};
        Decomposing d(r.option);
        const auto records = d.Run(ShapeRectangleCut, shape);
        // Seven records are the five lines and both leads. The leads are included in the loop
        // below because they must carry the same side value as the path they join; a lead with
        // another value would put the tool on the other side of the line.
        ASSERT_EQ(records.size(), 7u);
        for (const DrawingEntity& e : records) EXPECT_EQ(e.Side, r.expected);
    }
    // Mirrored: S is the middle of side 2 at the -length end, and the path turns clockwise.
    DrawingEntity mirrored = Rectangle(kLaser, -100, 50);
    mirrored.Side = -1;
    Decomposing d;
    const std::string tail = " side=1 tool=P/0.000/0.000";
    // The default run gives the same side sign as direction option 1, so the flag -1 lists as
    // side=1 once the mirrored shape negates it. The expected list stands in its own parentheses
    // because the macro would otherwise split it at the commas between its strings.
    EXPECT_EQ(Made(d.Run(ShapeRectangleCut, mirrored)),
              (Lines{"1: 120 'Line Profile' tags=3,4 pt1=0.0000,25.0000 pt2=0.0000,37.5000 pt3=0.0000,50.0000 "
                     "par1=25.0000 par10=90.0000" + tail,
                     "2: 120 'Line Profile' tags=3,4 pt1=0.0000,50.0000 pt2=50.0000,50.0000 pt3=100.0000,50.0000 "
                     "par1=100.0000" + tail,
                     "3: 120 'Line Profile' tags=3,4 pt1=100.0000,50.0000 pt2=100.0000,25.0000 pt3=100.0000,0.0000 "
                     "par1=50.0000 par10=270.0000" + tail,
                     "4: 120 'Line Profile' tags=3,4 pt1=100.0000,0.0000 pt2=50.0000,0.0000 par1=100.0000 "
                     "par10=180.0000" + tail,
                     "5: 120 'Line Profile' tags=3,4 pt2=0.0000,12.5000 pt3=0.0000,25.0000 par1=25.0000 "
                     "par10=90.0000" + tail + " end=2:1.5000"}));
}

// ---- grid hits ------------------------------------------------------------------------------

// The grid hits both ways, one row for both: the splitting's worker behind seven records of the
// pass output, and the shape drawing's twin from record 1.
enum class GridPath { Splitting, ShapeDrawing };

// The parameter picks the worker and the number of records already in the output. Both paths share
// one expected listing, so a change to one worker that is not made to its twin fails under that
// path's name alone.
class RectangleGridHitsBothWays : public ::testing::TestWithParam<GridPath> {
protected:
    std::vector<DrawingEntity> Run(const DrawingEntity& shape) {
        const bool splitting = GetParam() == GridPath::Splitting;
        // Seven records placed ahead for the splitting show that its worker appends and does not
        // rely on an empty output. The expected listings start at "1:" on both paths, so what Run
        // returns must hold only the worker's own records.
        test::WorkerRun w(1, splitting ? 7 : 0);
        auto out = w.Run(splitting ? RectangleGridHits : ShapeRectangleGridHits, shape);
        // The WorkerRun ends with this call, so its warnings are copied into the fixture first.
        // Each call replaces the previous list, which lets a loop over several rows check the
        // warnings of the latest row alone.
        warnings = w.run.Warnings;
        return out;
    }
    // What the worker makes, a grid's span with it, without a line's tool path and hits.
    static Lines Made(const std::vector<DrawingEntity>& records) {
        // Inside the TEST_P bodies this member hides the function of the same name above. The
        // difference matters: here pt2 to pt6 of a grid stay in the listing, so the corners of the
        // span are checked too.
        return test::ListRecords(records, [](const DrawingEntity& e) {
            return e.EntityCode == kCodeLineProfile ? test::WithoutLinePath() : test::FieldChoice::All();
        });
    }
    WarningList warnings;
};

// The names become part of the test names, so they must be unique and made of letters, digits or
// underscores.
INSTANTIATE_TEST_SUITE_P(Paths, RectangleGridHitsBothWays, ::testing::Values(GridPath::Splitting, GridPath::ShapeDrawing),
                         [](const ::testing::TestParamInfo<GridPath>& info) {
                             return info.param == GridPath::Splitting ? "Splitting" : "ShapeDrawing";
                         });

// The tool's extent along each side decides the record, and an equal size counts as covering.
// Covering both sides gives one punch at the centre, covering one gives a single stroke along the
// other, and covering neither gives a grid. A tool of 10 x 5 on 8 x 20 covers the 8, so it strokes
// the 20 in full. Signs do not affect the choice; a negative side only reverses the direction.
TEST_P(RectangleGridHitsBothWays, AHitAStrokeOrAGridThatFillsTheHole) {
    // For a grid the count is the side over the tool's extent, rounded up, and the span is the
    // side less one extent. With 25 x 12 and a 10 x 5 tool that gives 3 hits over 15, a pitch of
    // 7.5, and 3 rows over 7, a pitch of 3.5. A whole quotient adds no hit: 20 / 10 stays 2. The
    // end of the last row in pt3 and pt6 depends on the number of rows: with 3 rows pt3 lies below
    // the first hit's end of the row, with 2 rows at the opposite end.
    const struct {
        const char* name;
        float length, width;
        Point centre;
        StationRecord tool;
        Lines expected;
    } rows[] = {
        {"the tool covers the hole", 8, 8, {30, 40}, Punch("B", 10, 10),
         {"1: 210 'Punch' tags=3,4 pt1=30.0000,40.0000 pt2=30.0000,40.0000 pt3=30.0000,40.0000 pt4=30.0000,40.0000 "
          "pt5=30.0000,40.0000 pt6=30.0000,40.0000 tool=B/0.000/0.000 end=2:1.5000"}},
        {"one hit covers a hole as large", 100, 50, {50, 25}, Punch("B", 100, 50),
         {"1: 210 'Punch' tags=3,4 pt1=50.0000,25.0000 pt2=50.0000,25.0000 pt3=50.0000,25.0000 pt4=50.0000,25.0000 "
          "pt5=50.0000,25.0000 pt6=50.0000,25.0000 tool=B/0.000/0.000 end=2:1.5000"}},
        {"the tool spans the first side: a stroke along the second", 8, 20, {30, 40}, Punch("B", 10, 5),
         {"1: 120 'Line Profile' tags=3,4 pt1=30.0000,30.0000 pt2=30.0000,40.0000 pt3=30.0000,50.0000 par1=20.0000 "
          "par10=90.0000 inside=-1 tool=B/0.000/0.000 end=2:1.5000"}},
        {"the tool covers the length: one stroke across", 100, 50, {50, 25}, Punch("B", 100, 10),
         {"1: 120 'Line Profile' tags=3,4 pt1=50.0000,0.0000 pt2=50.0000,25.0000 pt3=50.0000,50.0000 par1=50.0000 "
          "par10=90.0000 inside=-1 tool=B/0.000/0.000 end=2:1.5000"}},
        {"the tool spans the second side: a stroke along the first", 30, 4, {30, 40}, Punch("B", 10, 5),
         {"1: 120 'Line Profile' tags=3,4 pt1=15.0000,40.0000 pt2=30.0000,40.0000 pt3=45.0000,40.0000 par1=30.0000 "
          "inside=-1 tool=B/0.000/0.000 end=2:1.5000"}},
        {"the tool covers the width: one stroke along", 100, 50, {50, 25}, Punch("B", 20, 50),
         {"1: 120 'Line Profile' tags=3,4 pt1=0.0000,25.0000 pt2=50.0000,25.0000 pt3=100.0000,25.0000 "
          "par1=100.0000 inside=-1 tool=B/0.000/0.000 end=2:1.5000"}},
        {"a negative second side turns the stroke", 8, -20, {30, 40}, Punch("B", 10, 5),
         {"1: 120 'Line Profile' tags=3,4 pt1=30.0000,50.0000 pt2=30.0000,40.0000 pt3=30.0000,30.0000 par1=20.0000 "
          "par10=270.0000 inside=-1 tool=B/0.000/0.000 end=2:1.5000"}},
        {"a negative width turns the stroke across", 100, -50, {50, 25}, Punch("B", 100, 10),
         {"1: 120 'Line Profile' tags=3,4 pt1=50.0000,50.0000 pt2=50.0000,25.0000 pt3=50.0000,0.0000 par1=50.0000 "
          "par10=270.0000 inside=-1 tool=B/0.000/0.000 end=2:1.5000"}},
        {"a negative length turns the stroke along", -100, 50, {50, 25}, Punch("B", 20, 50),
         {"1: 120 'Line Profile' tags=3,4 pt1=100.0000,25.0000 pt2=50.0000,25.0000 pt3=0.0000,25.0000 "
          "par1=100.0000 par10=180.0000 inside=-1 tool=B/0.000/0.000 end=2:1.5000"}},
        {"a grid", 25, 12, {30, 40}, Punch("B", 10, 5),
         {"1: 225 'Grid Pattern' tags=3,4 pt1=22.5000,36.5000 pt2=37.5000,36.5000 pt3=22.5000,43.5000 pt4=30.0000,40.0000 pt5=22.5000,36.5000 "
          "pt6=37.5000,43.5000 par1=15.0000 par2=7.5000 par3=7.0000 par4=3.5000 c1=3 c2=3 "
          "tool=B/0.000/0.000 end=2:1.5000"}},
        {"a grid, the first hit in the corner at C1", 100, 50, {50, 25}, Punch("B", 20, 10),
         {"1: 225 'Grid Pattern' tags=3,4 pt1=10.0000,5.0000 pt2=90.0000,5.0000 pt3=10.0000,45.0000 pt4=50.0000,25.0000 pt5=10.0000,5.0000 "
          "pt6=90.0000,45.0000 par1=80.0000 par2=20.0000 par3=40.0000 par4=10.0000 c1=5 c2=5 "
          "tool=B/0.000/0.000 end=2:1.5000"}},
        {"a length of 90 changes the pitch, not the count", 90, 50, {50, 25}, Punch("B", 20, 10),
         {"1: 225 'Grid Pattern' tags=3,4 pt1=15.0000,5.0000 pt2=85.0000,5.0000 pt3=15.0000,45.0000 pt4=50.0000,25.0000 pt5=15.0000,5.0000 "
          "pt6=85.0000,45.0000 par1=70.0000 par2=17.5000 par3=40.0000 par4=10.0000 c1=5 c2=5 "
          "tool=B/0.000/0.000 end=2:1.5000"}},
        {"whole quotients", 20, 10, {30, 40}, Punch("B", 10, 5),
         {"1: 225 'Grid Pattern' tags=3,4 pt1=25.0000,37.5000 pt2=35.0000,37.5000 pt3=35.0000,42.5000 pt4=30.0000,40.0000 pt5=25.0000,37.5000 "
          "pt6=25.0000,42.5000 par1=10.0000 par2=10.0000 par3=5.0000 par4=5.0000 c1=2 "
          "c2=2 tool=B/0.000/0.000 end=2:1.5000"}},
        {"a turned tool swaps its sizes", 25, 12, {30, 40}, Punch("B", 10, 5, 10, 90),
         {"1: 225 'Grid Pattern' tags=3,4 pt1=20.0000,39.0000 pt2=40.0000,39.0000 pt3=40.0000,41.0000 pt4=30.0000,40.0000 pt5=20.0000,39.0000 "
          "pt6=20.0000,41.0000 par1=20.0000 par2=5.0000 par3=2.0000 par4=2.0000 c1=5 "
          "c2=2 tool=B/90.000/0.000 end=2:1.5000"}},
        {"a tool turned 90 swaps its sizes", 100, 50, {50, 25}, Punch("B", 20, 10, 10, 90),
         {"1: 225 'Grid Pattern' tags=3,4 pt1=5.0000,10.0000 pt2=95.0000,10.0000 pt3=5.0000,40.0000 pt4=50.0000,25.0000 pt5=5.0000,10.0000 "
          "pt6=95.0000,40.0000 par1=90.0000 par2=10.0000 par3=30.0000 par4=15.0000 c1=10 c2=3 "
          "tool=B/90.000/0.000 end=2:1.5000"}},
        {"its two angles add up: 45 and 45 turn it 90", 100, 50, {50, 25}, Punch("B", 20, 10, 10, 45, 45),
         {"1: 225 'Grid Pattern' tags=3,4 pt1=5.0000,10.0000 pt2=95.0000,10.0000 pt3=5.0000,40.0000 pt4=50.0000,25.0000 pt5=5.0000,10.0000 "
          "pt6=95.0000,40.0000 par1=90.0000 par2=10.0000 par3=30.0000 par4=15.0000 c1=10 c2=3 "
          "tool=B/45.000/45.000 end=2:1.5000"}},
        {"a mirrored first side runs the grid back", -25, 12, {30, 40}, Punch("B", 10, 5),
         {"1: 225 'Grid Pattern' tags=3,4 pt1=37.5000,36.5000 pt2=22.5000,36.5000 pt3=37.5000,43.5000 pt4=30.0000,40.0000 pt5=37.5000,36.5000 "
          "pt6=22.5000,43.5000 par1=-15.0000 par2=-7.5000 par3=7.0000 par4=3.5000 c1=3 "
          "c2=3 tool=B/0.000/0.000 end=2:1.5000"}},
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(r.name);
        DrawingEntity shape = Rectangle(r.tool, r.length, r.width);
        // The hole is moved by its centre alone; the corner stays at (0, 0). The expected points
        // lie around (30, 40), so these workers must take their position from the centre.
        RectangleFields(shape).Centre() = r.centre;
        RectangleFields(shape).AreaPunched() = 1;
        shape.Side = -1;
        shape.LeadIn = {1, 5, 0, 0};  // no lead is written
        EXPECT_EQ(Made(Run(shape)), r.expected);
        EXPECT_TRUE(warnings.empty());
    }
}

// No hit count without an extent along a side that has a length, nor past 16 bits: nothing is
// written, said once before anything is, the warning naming the shape's record.
TEST_P(RectangleGridHitsBothWays, NoHitCountLeavesTheHoleOutWithAWarning) {
    // The number 12 is the shape's, and it is the same on both paths: the seven records ahead of
    // the splitting's output must not shift it.
    const std::string noExtent = "Record 12: rectangle left out: its tool has no size along one of its sides";
    // Two separate limits are covered. A tool at 45 degrees to the sides has no extent along
    // either, just as a size of 0 has none, so there is nothing to divide by. On the other hand
    // 400000 / 10 and 800000 / 20 both give 40000 hits, more than the 32767 a signed 16-bit count
    // can hold.
    const struct {
        const char* name;
        float length, width;
        StationRecord tool;
        std::string warning;
    } rows[] = {
        {"a tool at 45 degrees has no extents", 25, 12, Punch("B", 10, 5, 10, 45), noExtent},
        {"a tool angle that matches no side", 100, 50, Punch("B", 20, 10, 10, 45), noExtent},
        {"a tool of no size", 25, 12, Punch("B", 0, 5), noExtent},
        {"a tool of size 0 across", 100, 50, Punch("B", 20, 0), noExtent},
        {"40000 hits along a side", 400000, 12, Punch("B", 10, 5),
         "Record 12: rectangle left out: more hits than a record holds"},
        {"40000 hits along the length", 800000, 50, Punch("B", 20, 10),
         "Record 12: rectangle left out: more hits than a record holds"},
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(r.name);
        DrawingEntity shape = Rectangle(r.tool, r.length, r.width);
        RectangleFields(shape).AreaPunched() = 1;
        EXPECT_TRUE(Run(shape).empty());
        EXPECT_EQ(warnings, Lines{r.warning});
    }
    // 32767 hits still fit.
    DrawingEntity most = Rectangle(Punch("B", 10, 5), 327670, 12);
    RectangleFields(most).AreaPunched() = 1;
    const auto grid = Run(most);
    ASSERT_EQ(grid.size(), 1u);
    EXPECT_EQ(GridFields(grid[0]).HitsPerRow(), 32767);
    EXPECT_TRUE(warnings.empty());
}

// Through the element loop: the hole that cannot be counted posts nothing, "Shape.drw" is left
// empty, the next element is posted, and the run keeps one warning naming the shape's record.
TEST(ShapeRectangleGridHits, AHoleLeftOutPostsNothingAndTheRunGoesOn) {
    test::TempDir dir;
    // Canned punches are switched on and both sections are present, so a punched rectangle that
    // did reach posting would have a section of its own. The single line expected below comes from
    // the punch that follows the hole.
    test::Emitting t({"CANNED_PUNCH=TRUE", "CANNED_PUNCH", "******", "SHAPE_RECTANGLE_PUNCHED", "******", "END"});
    t.suite.ProgramDirectory = dir.Path() + "/";
    // Turned 45 degrees, the tool has no extent along the sides of a rectangle at angle 0. The
    // class 20 does not lead to another worker: with an inside flag and a count, the grid hits are
    // chosen before the class is looked at.
    const StationRecord turned = Punch("B", 20, 10, 20, 45);
    t.run.Sequence.Tools = {};
    t.run.CurrentTool = turned;
    DrawingEntity hole = Rectangle(turned);
    RectangleFields(hole).AreaPunched() = 1;
    hole.Side = -1;
    test::DrawingBuilder builder(BindContext{1, 0, ProgramVariant::Brevlon});
    builder.Kind(0);
    builder.Add(hole);
    // The same tool is used as for the hole, and it is also the current tool of the run, so the
    // posted output needs nothing but the punch itself.
    builder.Add(test::MakePunch(200, 50, turned));
    const std::string path = dir / "Progmain.drw";
    ASSERT_TRUE(SaveDrawing(path, builder.Build()).Ok);
    DrawingFile file;
    ASSERT_TRUE(file.Open(path, DrawingFile::Mode::Read));
    // The file is written and closed over to a reader before this point, and the count is taken
    // from the file as saved. The hole is record 2 there, the number its warning must show.
    t.run.DrawingRecordCount = file.RecordsOnFile();
    test::ScriptedUi ui;
    PostElements(t.c, ui, file);
    EXPECT_EQ(t.Lines(), (Lines{"CANNED_PUNCH: CANNED_PUNCH"}));
    EXPECT_EQ(t.run.Warnings, Lines{"Record 2: rectangle left out: its tool has no size along one of its sides"});
    EXPECT_TRUE(test::ListFile(dir / "Shape.drw").empty());
}

// ---- inside corner-fitted strokes -----------------------------------------------------------

// Each stroke from its corner, short of the next by the strip the next side's tool nibbles and
// never shorter than its own tool; the tool of the side on it, the tool kept inside the stroke's
// ends, the shape's end adjustment as its own, only the fourth with the end action.
TEST(ShapeRectangleInsideStrokes, EachWorkerFitsItsStrokesAtTheCorners) {
    // Stroke length is the side less the strip the next side's tool takes, but at least the
    // stroking tool's own length. A 20 x 10 tool at angle 0 leaves 100 - 20 = 80 and 50 - 10 = 40.
    // On a side of 30 the rest would be 10, so the stroke is held at 20. An indexed tool turns
    // along each side and takes only its width, giving 90 and 40. With two tools each side loses
    // the other tool's strip: 100 - 5 = 95 and 50 - 10 = 40.
    const struct {
        const char* name;
        Worker worker;
        StationRecord tool, tool2;
        float length;
        std::int16_t option;
        Lines expected;
    } rows[] = {
        {"one tool: each side less the tool's extent along the next", ShapeRectangleInsideNibble, Punch("B", 20, 10), {},
         100, 1,
         {"1: 120 'Line Profile' tags=3,4 pt2=40.0000,0.0000 pt3=80.0000,0.0000 par1=80.0000 par4=2.0000 side=-1 "
          "inside=-1 tool=B/0.000/0.000",
          "2: 120 'Line Profile' tags=3,4 pt1=100.0000,0.0000 pt2=100.0000,20.0000 pt3=100.0000,40.0000 par1=40.0000 "
          "par4=2.0000 par10=90.0000 side=-1 inside=-1 tool=B/0.000/0.000",
          "3: 120 'Line Profile' tags=3,4 pt1=100.0000,50.0000 pt2=60.0000,50.0000 pt3=20.0000,50.0000 par1=80.0000 "
          "par4=2.0000 par10=180.0000 side=-1 inside=-1 tool=B/0.000/0.000",
          "4: 120 'Line Profile' tags=3,4 pt1=0.0000,50.0000 pt2=0.0000,30.0000 pt3=0.0000,10.0000 par1=40.0000 "
          "par4=2.0000 par10=270.0000 side=-1 inside=-1 tool=B/0.000/0.000 end=2:1.5000"}},
        {"one tool turned 90 by the angle after Station, option 0: the extents swap", ShapeRectangleInsideNibble,
         Punch("B", 20, 10, 10, 0, 90), {}, 100, 0,
         {"1: 120 'Line Profile' tags=3,4 pt2=45.0000,0.0000 pt3=90.0000,0.0000 par1=90.0000 par4=2.0000 side=1 "
          "inside=-1 tool=B/0.000/90.000",
          "2: 120 'Line Profile' tags=3,4 pt1=100.0000,0.0000 pt2=100.0000,15.0000 pt3=100.0000,30.0000 par1=30.0000 "
          "par4=2.0000 par10=90.0000 side=1 inside=-1 tool=B/0.000/90.000",
          "3: 120 'Line Profile' tags=3,4 pt1=100.0000,50.0000 pt2=55.0000,50.0000 pt3=10.0000,50.0000 par1=90.0000 "
          "par4=2.0000 par10=180.0000 side=1 inside=-1 tool=B/0.000/90.000",
          "4: 120 'Line Profile' tags=3,4 pt1=0.0000,50.0000 pt2=0.0000,35.0000 pt3=0.0000,20.0000 par1=30.0000 "
          "par4=2.0000 par10=270.0000 side=1 inside=-1 tool=B/0.000/90.000 end=2:1.5000"}},
        {"one tool on a short side of 30: the tool's 20, not 10", ShapeRectangleInsideNibble, Punch("B", 20, 10), {}, 30,
         1,
         {"1: 120 'Line Profile' tags=3,4 pt2=10.0000,0.0000 pt3=20.0000,0.0000 par1=20.0000 par4=2.0000 side=-1 "
          "inside=-1 tool=B/0.000/0.000",
          "2: 120 'Line Profile' tags=3,4 pt1=30.0000,0.0000 pt2=30.0000,20.0000 pt3=30.0000,40.0000 par1=40.0000 "
          "par4=2.0000 par10=90.0000 side=-1 inside=-1 tool=B/0.000/0.000",
          "3: 120 'Line Profile' tags=3,4 pt1=30.0000,50.0000 pt2=20.0000,50.0000 pt3=10.0000,50.0000 par1=20.0000 "
          "par4=2.0000 par10=180.0000 side=-1 inside=-1 tool=B/0.000/0.000",
          "4: 120 'Line Profile' tags=3,4 pt1=0.0000,50.0000 pt2=0.0000,30.0000 pt3=0.0000,10.0000 par1=40.0000 "
          "par4=2.0000 par10=270.0000 side=-1 inside=-1 tool=B/0.000/0.000 end=2:1.5000"}},
        {"one tool, a negative length: the extent takes its sign and the strokes run back", ShapeRectangleInsideNibble,
         Punch("B", 20, 10), {}, -100, 1,
         {"1: 120 'Line Profile' tags=3,4 pt2=-40.0000,0.0000 pt3=-80.0000,0.0000 par1=80.0000 par4=2.0000 "
          "par10=180.0000 side=1 inside=-1 tool=B/0.000/0.000",
          "2: 120 'Line Profile' tags=3,4 pt1=-100.0000,0.0000 pt2=-100.0000,20.0000 pt3=-100.0000,40.0000 "
          "par1=40.0000 par4=2.0000 par10=90.0000 side=1 inside=-1 tool=B/0.000/0.000",
          "3: 120 'Line Profile' tags=3,4 pt1=-100.0000,50.0000 pt2=-60.0000,50.0000 pt3=-20.0000,50.0000 "
          "par1=80.0000 par4=2.0000 side=1 inside=-1 tool=B/0.000/0.000",
          "4: 120 'Line Profile' tags=3,4 pt1=0.0000,50.0000 pt2=0.0000,30.0000 pt3=0.0000,10.0000 par1=40.0000 "
          "par4=2.0000 par10=270.0000 side=1 inside=-1 tool=B/0.000/0.000 end=2:1.5000"}},
        {"indexed: the side less the tool's width, the tool turned along each stroke",
         ShapeRectangleInsideIndexedNibble, Punch("B", 20, 10, 20), {}, 100, 1,
         {"1: 120 'Line Profile' tags=3,4 pt2=45.0000,0.0000 pt3=90.0000,0.0000 par1=90.0000 par4=2.0000 side=-1 "
          "inside=-1 tool=B/0.000/0.000",
          "2: 120 'Line Profile' tags=3,4 pt1=100.0000,0.0000 pt2=100.0000,20.0000 pt3=100.0000,40.0000 par1=40.0000 "
          "par4=2.0000 par10=90.0000 side=-1 inside=-1 tool=B/90.000/0.000",
          "3: 120 'Line Profile' tags=3,4 pt1=100.0000,50.0000 pt2=55.0000,50.0000 pt3=10.0000,50.0000 par1=90.0000 "
          "par4=2.0000 par10=180.0000 side=-1 inside=-1 tool=B/180.000/0.000",
          "4: 120 'Line Profile' tags=3,4 pt1=0.0000,50.0000 pt2=0.0000,30.0000 pt3=0.0000,10.0000 par1=40.0000 "
          "par4=2.0000 par10=270.0000 side=-1 inside=-1 tool=B/270.000/0.000 end=2:1.5000"}},
        {"indexed, the angle after Station 90: the angles that add up to each stroke's direction",
         ShapeRectangleInsideIndexedNibble, Punch("B", 20, 10, 20, 0, 90), {}, 100, 1,
         {"1: 120 'Line Profile' tags=3,4 pt2=45.0000,0.0000 pt3=90.0000,0.0000 par1=90.0000 par4=2.0000 side=-1 "
          "inside=-1 tool=B/270.000/90.000",
          "2: 120 'Line Profile' tags=3,4 pt1=100.0000,0.0000 pt2=100.0000,20.0000 pt3=100.0000,40.0000 par1=40.0000 "
          "par4=2.0000 par10=90.0000 side=-1 inside=-1 tool=B/0.000/90.000",
          "3: 120 'Line Profile' tags=3,4 pt1=100.0000,50.0000 pt2=55.0000,50.0000 pt3=10.0000,50.0000 par1=90.0000 "
          "par4=2.0000 par10=180.0000 side=-1 inside=-1 tool=B/90.000/90.000",
          "4: 120 'Line Profile' tags=3,4 pt1=0.0000,50.0000 pt2=0.0000,30.0000 pt3=0.0000,10.0000 par1=40.0000 "
          "par4=2.0000 par10=270.0000 side=-1 inside=-1 tool=B/180.000/90.000 end=2:1.5000"}},
        {"indexed, the class-20 round tool: no width, full sides, binding clears its angles",
         ShapeRectangleInsideIndexedNibble, Punch("A", 10, 0, 20, 0, 30), {}, 100, 1,
         {"1: 120 'Line Profile' tags=3,4 pt2=50.0000,0.0000 pt3=100.0000,0.0000 par1=100.0000 par4=2.0000 side=-1 "
          "inside=-1 tool=A/0.000/0.000",
          "2: 120 'Line Profile' tags=3,4 pt1=100.0000,0.0000 pt2=100.0000,25.0000 pt3=100.0000,50.0000 par1=50.0000 "
          "par4=2.0000 par10=90.0000 side=-1 inside=-1 tool=A/0.000/0.000",
          "3: 120 'Line Profile' tags=3,4 pt1=100.0000,50.0000 pt2=50.0000,50.0000 pt3=0.0000,50.0000 par1=100.0000 "
          "par4=2.0000 par10=180.0000 side=-1 inside=-1 tool=A/0.000/0.000",
          "4: 120 'Line Profile' tags=3,4 pt1=0.0000,50.0000 pt2=0.0000,25.0000 par1=50.0000 par4=2.0000 "
          "par10=270.0000 side=-1 inside=-1 tool=A/0.000/0.000 end=2:1.5000"}},
        {"two tools: Tool on sides 1 and 3, Tool2 on 2 and 4, each less the other's strip",
         ShapeRectangleInsideTwoToolNibble, Punch("B", 20, 10), Punch("D", 30, 5, 10, 90), 100, 1,
         {"1: 120 'Line Profile' tags=3,4 pt2=47.5000,0.0000 pt3=95.0000,0.0000 par1=95.0000 par4=2.0000 side=-1 "
          "inside=-1 tool=B/0.000/0.000",
          "2: 120 'Line Profile' tags=3,4 pt1=100.0000,0.0000 pt2=100.0000,20.0000 pt3=100.0000,40.0000 par1=40.0000 "
          "par4=2.0000 par10=90.0000 side=-1 inside=-1 tool=D/90.000/0.000",
          "3: 120 'Line Profile' tags=3,4 pt1=100.0000,50.0000 pt2=52.5000,50.0000 pt3=5.0000,50.0000 par1=95.0000 "
          "par4=2.0000 par10=180.0000 side=-1 inside=-1 tool=B/0.000/0.000",
          "4: 120 'Line Profile' tags=3,4 pt1=0.0000,50.0000 pt2=0.0000,30.0000 pt3=0.0000,10.0000 par1=40.0000 "
          "par4=2.0000 par10=270.0000 side=-1 inside=-1 tool=D/90.000/0.000 end=2:1.5000"}},
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(r.name);
        DrawingEntity shape = Rectangle(r.tool, r.length, 50, r.tool2);
        // With a flag of 0 the strokes still list a side value, so it cannot come from the shape's
        // flag. It is -1 under option 1 and 1 under option 0, and a negative length reverses it.
        shape.Side = 0;
        shape.LeadIn = {1, 5, 0, 0};
        shape.LeadOut = {1, 5, 0, 0};  // no stroke takes a lead
        Decomposing d(r.option);
        EXPECT_EQ(Made(d.Run(r.worker, shape)), r.expected);
    }
}

// How each worker tells the way its tool stands: the plain worker by the angle after Station
// alone, as stored, against the side directions as Singles; the two-tool worker by each tool's
// two angles added and rounded to 3 decimals; the indexed worker not at all.
TEST(ShapeRectangleInsideStrokes, EachWorkerTellsHowItsToolStandsItsOwnWay) {
    // A tool that stands along a side takes 20 from sides 1 and 3 and 10 from sides 2 and 4;
    // turned by 90 it takes 10 and 20. If the plain worker finds no matching side, it takes
    // nothing, which gives the full 100 and 50. In the two-tool row at 30.0004, Tool stands along
    // side 1 and Tool2, at 120.0004, along side 2, so each takes only its width of 10: 90 and 40.
    const struct {
        const char* name;
        Worker worker;
        float turn;
        StationRecord tool, tool2;
        double lengths[4];
    } rows[] = {
        {"plain: the second angle does not turn it", ShapeRectangleInsideNibble, 0, Punch("B", 20, 10, 10, 90), {},
         {80, 40, 80, 40}},
        {"two tools: the second angle turns both", ShapeRectangleInsideTwoToolNibble, 0, Punch("B", 20, 10, 10, 90),
         Punch("B", 20, 10, 10, 90), {90, 30, 90, 30}},
        {"plain: 10.1 stored matches the side at 10.1 as a Single", ShapeRectangleInsideNibble, 10.1f,
         Punch("B", 20, 10, 10, 0, 10.1f), {}, {80, 40, 80, 40}},
        {"plain: 30.0004 as stored matches no side, rounded to 30", ShapeRectangleInsideNibble, 30.0004f,
         Punch("B", 20, 10, 10, 0, 30.0004f), {}, {100, 50, 100, 50}},
        {"two tools: 30.0004 rounded matches the side at 30", ShapeRectangleInsideTwoToolNibble, 30.0004f,
         Punch("B", 20, 10, 10, 30.0004f), Punch("B", 20, 10, 10, 120.0004f), {90, 40, 90, 40}},
        {"indexed: a tool at 45 is turned all the same", ShapeRectangleInsideIndexedNibble, 0,
         Punch("B", 20, 10, 20, 45), {}, {90, 40, 90, 40}},
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(r.name);
        DrawingEntity shape = Rectangle(r.tool, 100, 50, r.tool2);
        // Only the angle is set; corner and centre keep their values for angle 0. That does no
        // harm to this check, which compares stroke lengths and no points.
        RectangleFields(shape).Angle() = r.turn;
        Decomposing d;
        const auto records = d.Run(r.worker, shape);
        ASSERT_EQ(records.size(), 4u);
        // Lengths are compared within 0.001 because rows at 10.1 and 30.0004 degrees pass through
        // rounded values, while the nearest wrong answers differ by whole units.
        for (std::size_t k = 0; k < 4; ++k) EXPECT_NEAR(LineFields(records[k]).Length(), r.lengths[k], 1e-3) << "stroke " << k + 1;
    }
}

}  // namespace
}  // namespace tarnivex
