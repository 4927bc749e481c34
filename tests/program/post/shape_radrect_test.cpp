/*
 * Checks how a rounded rectangle is broken into line, arc, punch and grid records, by the
 * dispatcher that fills the shape drawing and by the workers it chooses between. A test builds a
 * shape with Punch and RadRect, sends it through a helper that returns the written records, and
 * compares them as listed text or as a short chain. The first tests fix the choice of worker and
 * the outlines; a parameterised group then holds hits and strokes to one table on two paths. After
 * that the shape drawing's workers are set against the splitting's, and a saved drawing is run
 * through the post. Warnings gather in the run state, so the helpers clear or copy them for each
 * run.
 */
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
#include "program/post/shapes/post_radrect.h"
#include "program/post/shapes/shape_drawing.h"
#include "worker_fixture.h"

namespace tarnivex {
namespace {

using Lines = std::vector<std::string>;
using test::WorkerFn;
using test::MakeAt;
using test::MakeTool;

// The shape drawing as a canned-shape emitter has it written, for record 12 of the drawing.
struct Shapes {
    // Option 1 is what the expected side flags assume unless a test passes another. Under option 0
    // the flags 1 and -1 of the straight records swap, while arcs are not affected.
    explicit Shapes(std::int16_t directionOption = 1) {
        t.suite.DirectionOption = directionOption;
        // The number comes back at the head of the warnings, as in "Record 12: rounded rectangle
        // left out", so the expected texts in the tests below depend on it.
        t.c.record = 12;
    }

    // What the dispatcher writes, and its warnings alone; the caller's record is left as it was.
    std::vector<DrawingEntity> Decompose(const DrawingEntity& shape) {
        // Copied before the run, because the comparison after it needs the state the caller handed
        // in.
        const DrawingEntity before = shape;
        // One Shapes may decompose several shapes in turn; without this a later call could still
        // show the warnings of an earlier one.
        t.run.Warnings.clear();
        WriteShapeDrawing(t.c, [&](PassOutput& out) { ShapeRadRect(out, shape); });
        EXPECT_TRUE(test::SameRecord(shape, before)) << "the dispatcher changed the caller's shape";
        // Returned by value: the caller keeps its own copy, so a later Decompose or Worker on the
        // same Shapes does not alter records already fetched. The twins test relies on this when
        // it compares the two results.
        return t.run.ShapeRecords;
    }
    // What one worker writes into the shape drawing.
    std::vector<DrawingEntity> Worker(WorkerFn worker, DrawingEntity shape) {
        // The shape was taken by value, so whatever the worker does to it stays in this call and
        // the test can go on using its own shape. The dispatcher is passed by here: the test names
        // the worker itself.
        t.run.Warnings.clear();
        WriteShapeDrawing(t.c, [&](PassOutput& out) { worker(out, shape); });
        return t.run.ShapeRecords;
    }
    // What a splitting worker appends to an empty pass output, in the post's binding. The
    // splitting may change the shape it is given.
    std::vector<DrawingEntity> Split(WorkerFn worker, const DrawingEntity& shape) {
        test::WorkerRun split(PostBinding(t.suite));
        auto records = split.Run(worker, shape, 0, false);
        // The splitting runs on a run state of its own that ends with this function, so its
        // warnings are copied out first. They are kept apart from t.run.Warnings so that a test
        // can compare the two lists.
        splitWarnings = split.run.Warnings;
        return records;
    }

    // Suite, context and run state shared by the calls on one Shapes. Its ShapeRecords hold the
    // result of the latest decomposition, which is why tests that need a fresh start build a
    // second Shapes.
    test::Emitting t;
    WarningList splitWarnings;
};

// What a worker makes of a record, without the tool path, hits and boxes that binding adds.
Lines Made(const std::vector<DrawingEntity>& records) { return test::ListRecords(records, test::WorkerFields); }

// The chain in short: "L from>to length@direction side" for a flat, "A from>to c=centre
// h=halfway r start+sweep side" for a corner.
Lines Chain(const std::vector<DrawingEntity>& records) { return test::ListChain(records, test::WorkerFields); }

// Builds a punching tool from letter, two sizes and corner radius. What the expected numbers turn
// on is the straight part, a size less twice the corner: 20 x 20 with corner 5 leaves 20 - 2 * 5 =
// 10 each way. The class defaults to 15; the tests pass 20 or 25 where an "E" is to be turned to
// its strokes.
StationRecord Punch(const char* letter, float d1, float d2, float corner = 0, std::int16_t typeClass = 15,
                    float angle = 0, float stationAngle = 0) {
    StationRecord t = MakeTool(letter, d1, d2, typeClass, angle);
    t.Dims(4) = corner;
    // Kept apart from the tool's own angle, since the two are added to find how the tool stands:
    // 150 and 30 count as 180. The listing shows both, as in tool=C/150.000/30.000.
    t.AngleOffset = stationAngle;
    return t;
}


// A rounded rectangle with tags and a dwell: length and width along its own axes, corner radius.
DrawingEntity RadRect(float x, float y, float length, float width, float radius, const StationRecord& tool = {},
                      float angle = 0) {
    DrawingEntity e = MakeAt(kCodeRadRect, x, y, tool);
    e.EntityName = FixedName("Rad Rect");
    // A view onto e, not a copy: the assignments through rect land in the record that is returned.
    const RadRectFields rect(e);
    rect.Length() = length;
    rect.Width() = width;
    rect.CornerRadius() = radius;
    rect.Angle() = angle;
    // Two different tags, so that a listing shows whether a worker carries both (tags=3,4), the
    // first alone or neither.
    e.Tag = 3;
    e.Tag2 = 4;
    // The dwell shows where the end action ends up; on the record that carries it the listing
    // reads end=2:1.5000.
    e.EndAction = {kActionDwell, 1.5f};
    return e;
}

// ---- the choice of worker -------------------------------------------------------------------

// Each row is decomposed after a longer decomposition (a profile between its leads), so a row
// that writes less leaves only its own records.
TEST(ShapeRadRect, OneRowPerLineOfTheChoice) {
    // Letter and class would send this tool to the indexed strokes; with Defined at 0 neither is
    // looked at and the outline profile is written.
    StationRecord undefinedE = Punch("E", 20, 10, 5, 25);
    undefinedE.Defined = 0;
    // Class 20 with type number 5, and further down class 19 with type number 25: each pair would
    // pick the other worker if the type number were read in place of the class.
    StationRecord classNotType = Punch("E", 20, 10, 5, 20);
    classNotType.Station.TypeNumber = 5;  // the class decides, not the type number
    StationRecord typeNotClass = Punch("E", 20, 10, 5, 19);
    typeNotClass.Station.TypeNumber = 25;
    // The rows follow the order in which the choice is made, and the order matters. An outside "C"
    // with a count gets the outline and not a grid, because side is asked before count; a "C" on
    // class 25 gets side strokes, because its letter is settled before the class. A side of 0 goes
    // with the inside shapes except for the round tool. A count of -3 picks the grid as 1 does, so
    // what matters is that it is not 0.
    const struct {
        const char* name;
        StationRecord tool;
        std::int16_t side, count;
        WorkerFn worker;  // nullptr: no worker runs
    } rows[] = {
        {"1: no tool, whatever its letter, side and count", undefinedE, -1, 1, ShapeRadRectProfile},
        {"1: a cutting head with a punching letter and a count", Punch("E", 20, 10, 5, 9), 1, 1, ShapeRadRectProfile},
        {"2: outside, round tool", Punch("A", 6, 0), 1, 1, ShapeRadRectNibbleOutline},
        {"2: outside, \"C\" with a count", Punch("C", 20, 20, 5), 1, 1, ShapeRadRectNibbleOutline},
        {"2: outside by a flag of 2, \"B\"", Punch("B", 10, 10), 2, 0, ShapeRadRectNibbleOutline},
        {"3: on the outline, round tool with a count", Punch("A", 6, 0), 0, 1, ShapeRadRectNibbleOutline},
        {"4: inside, \"C\" with a count", Punch("C", 20, 20, 5), -1, 1, ShapeRadRectGridHits},
        {"5: inside, \"C\" without a count, never turned on class 25", Punch("C", 20, 20, 5, 25), -1, 0,
         ShapeRadRectSideNibble},
        {"6: inside, \"E\" with a count", Punch("E", 20, 12, 5, 25), 0, -3, ShapeRadRectGridHits},
        {"7: inside, \"E\" on class 20", classNotType, 0, 0, ShapeRadRectIndexedNibble},
        {"8: inside, \"E\" on class 19", typeNotClass, -1, 0, ShapeRadRectSideNibble},
        {"9: inside, any other letter", Punch("B", 10, 10), 0, 0, nullptr},
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(r.name);
        DrawingEntity shape = RadRect(50, 50, 60, 30, 4, r.tool);
        shape.Side = r.side;
        RadRectFields(shape).AreaPunched() = r.count;
        shape.LeadIn = {1, 5, 0, 0};
        Shapes s;
        // A cutting head with both leads gives the longest result: five straight pieces, four arcs
        // and two leads make the 11 records asserted below. Leftovers from it would show at the
        // end of the shorter result that follows.
        DrawingEntity longer = RadRect(0, 0, 100, 60, 10, test::LaserHead());
        longer.LeadIn = longer.LeadOut = {1, 5, 0, 0};
        ASSERT_EQ(s.Decompose(longer).size(), 11u);

        const auto out = s.Decompose(shape);
        // These two hold for the row without a worker as well: the stream is open and stands at
        // record 0 even when nothing has been written.
        EXPECT_TRUE(s.t.run.ShapeStreamOpen);
        EXPECT_EQ(s.t.run.ShapeStreamRecord, 0);
        if (r.worker == nullptr) {
            EXPECT_TRUE(out.empty());
            EXPECT_EQ(s.t.run.Warnings,
                      Lines{"Record 12: rounded rectangle left out: no way to work inside it with a tool of letter \"B\""});
            continue;
        }
        EXPECT_TRUE(s.t.run.Warnings.empty());
        ASSERT_FALSE(out.empty());
        // A second Shapes, so the worker's result is not drawn from the run state the dispatcher
        // has just used. The dispatcher is right when its records are those of the worker named in
        // the row.
        Shapes direct;
        EXPECT_EQ(test::ListRecords(out), test::ListRecords(direct.Worker(r.worker, shape)));
    }
}

// ---- the outline profile --------------------------------------------------------------------

// The worked shape on a cutting head, between straight leads: record for record.
TEST(ShapeRadRectProfile, TheWorkedShapeFromTheMiddleOfTheFirstSide) {
    // The half sizes are 20 and 10 about (100,50), so the right side lies at x = 120 and its
    // straight part ends at 60 - 5 = 55. The outline starts in the middle of that side, at
    // (120,50), and comes back there, which splits the side into two pieces of 5. An arc's halfway
    // point lies 5 * 0.7071 = 3.5355 from its centre along each axis: 115 + 3.5355 = 118.5355.
    DrawingEntity shape = RadRect(100, 50, 40, 20, 5, test::LaserHead());
    shape.Side = -1;
    shape.LeadIn = {1, 5, 0, 0};
    // Turned by 45 degrees, the lead-out of 5 leaves (120,50) by 3.5355 along each axis and ends
    // at (123.5355,53.5355). The lead-in at 0 comes straight in from (125,50).
    shape.LeadOut = {1, 5, 45, 0};
    shape.Tool2 = Punch("B", 10, 10);  // not carried
    // A count, which would ask for a grid with a "C" or "E" punch, has no effect on a cutting
    // head.
    RadRectFields(shape).AreaPunched() = 2;
    Shapes s;
    // Fields at 0 are missing from a listed line: record 3 has no par10 because its arc starts at
    // 0 degrees, and record 8 has none because its line runs at 0.
    const std::string t = " tags=3,4", tool = " tool=P/0.000/0.000";
    EXPECT_EQ(Made(s.Decompose(shape)),
              (Lines{"1: 120 'Line Profile'" + t + " pt1=125.0000,50.0000 pt2=122.5000,50.0000 pt3=120.0000,50.0000 par1=5.0000 "
                     "par10=180.0000 c8=1 side=-1" + tool,
                     "2: 120 'Line Profile'" + t + " pt1=120.0000,50.0000 pt2=120.0000,52.5000 pt3=120.0000,55.0000 par1=5.0000 "
                     "par10=90.0000 side=-1" + tool,
                     "3: 130 'Arc Profile'" + t + " pt1=120.0000,55.0000 pt2=118.5355,58.5355 pt3=115.0000,60.0000 "
                     "pt4=115.0000,55.0000 par1=5.0000 par11=90.0000 side=-1" + tool,
                     "4: 120 'Line Profile'" + t + " pt1=115.0000,60.0000 pt2=100.0000,60.0000 pt3=85.0000,60.0000 par1=30.0000 "
                     "par10=180.0000 side=-1" + tool,
                     "5: 130 'Arc Profile'" + t + " pt1=85.0000,60.0000 pt2=81.4645,58.5355 pt3=80.0000,55.0000 "
                     "pt4=85.0000,55.0000 par1=5.0000 par10=90.0000 par11=90.0000 side=-1" + tool,
                     "6: 120 'Line Profile'" + t + " pt1=80.0000,55.0000 pt2=80.0000,50.0000 pt3=80.0000,45.0000 par1=10.0000 "
                     "par10=270.0000 side=-1" + tool,
                     "7: 130 'Arc Profile'" + t + " pt1=80.0000,45.0000 pt2=81.4645,41.4645 pt3=85.0000,40.0000 "
                     "pt4=85.0000,45.0000 par1=5.0000 par10=180.0000 par11=90.0000 side=-1" + tool,
                     "8: 120 'Line Profile'" + t + " pt1=85.0000,40.0000 pt2=100.0000,40.0000 pt3=115.0000,40.0000 par1=30.0000 "
                     "side=-1" + tool,
                     "9: 130 'Arc Profile'" + t + " pt1=115.0000,40.0000 pt2=118.5355,41.4645 pt3=120.0000,45.0000 "
                     "pt4=115.0000,45.0000 par1=5.0000 par10=270.0000 par11=90.0000 side=-1" + tool,
                     "10: 120 'Line Profile'" + t + " pt1=120.0000,45.0000 pt2=120.0000,47.5000 pt3=120.0000,50.0000 par1=5.0000 "
                     "par10=90.0000 side=-1" + tool,
                     "11: 120 'Line Profile'" + t + " pt1=120.0000,50.0000 pt2=121.7677,51.7677 pt3=123.5355,53.5355 "
                     "par1=5.0000 par10=45.0000 c8=2 side=-1" + tool + " end=2:1.5000"}));
}

// The outline by the turn, the signs of the sizes, the radius and a length of 0, for a shape
// without a tool.
TEST(ShapeRadRectProfile, ChainsByTurnSignsAndRadius) {
    // The sign of a size turns the path round. With length -40 the half length is -20, so the path
    // starts at (80,50) and runs clockwise with sweeps of -90. Turning by 90 takes the start
    // offset (20,0) to (0,20), hence (100,70). In the row of length 0 the first line ends at
    // (100,55), while the arc after it, with centre (95,55), radius 5 and start angle 180, begins
    // at (90,55).
    const struct {
        const char* name;
        float length, width, radius, angle;
        std::int16_t side;
        Lines chain;
    } rows[] = {
        {"the worked shape, on the outline", 40, 20, 5, 0, 0,
         {"L 120,50>120,55 5@90 s0", "A 120,55>115,60 c=115,55 h=118.5355,58.5355 r5 0+90 s0",
          "L 115,60>85,60 30@180 s0", "A 85,60>80,55 c=85,55 h=81.4645,58.5355 r5 90+90 s0",
          "L 80,55>80,45 10@270 s0", "A 80,45>85,40 c=85,45 h=81.4645,41.4645 r5 180+90 s0",
          "L 85,40>115,40 30@0 s0", "A 115,40>120,45 c=115,45 h=118.5355,41.4645 r5 270+90 s0",
          "L 120,45>120,50 5@90 s0"}},
        {"turned by 90: 270 becomes 0", 40, 20, 5, 90, 0,
         {"L 100,70>95,70 5@180 s0", "A 95,70>90,65 c=95,65 h=91.4645,68.5355 r5 90+90 s0",
          "L 90,65>90,35 30@270 s0", "A 90,35>95,30 c=95,35 h=91.4645,31.4645 r5 180+90 s0",
          "L 95,30>105,30 10@0 s0", "A 105,30>110,35 c=105,35 h=108.5355,31.4645 r5 270+90 s0",
          "L 110,35>110,65 30@90 s0", "A 110,65>105,70 c=105,65 h=108.5355,68.5355 r5 0+90 s0",
          "L 105,70>100,70 5@180 s0"}},
        {"a negative length runs clockwise: lines -1, arcs 1", -40, 20, 5, 0, 1,
         {"L 80,50>80,55 5@90 s-1", "A 80,55>85,60 c=85,55 h=81.4645,58.5355 r5 180-90 s1",
          "L 85,60>115,60 30@0 s-1", "A 115,60>120,55 c=115,55 h=118.5355,58.5355 r5 90-90 s1",
          "L 120,55>120,45 10@270 s-1", "A 120,45>115,40 c=115,45 h=118.5355,41.4645 r5 0-90 s1",
          "L 115,40>85,40 30@180 s-1", "A 85,40>80,45 c=85,45 h=81.4645,41.4645 r5 270-90 s1",
          "L 80,45>80,50 5@90 s-1"}},
        {"radius 0: arcs of no size at the corners", 40, 20, 0, 0, -1,
         {"L 120,50>120,60 10@90 s-1", "A 120,60>120,60 c=120,60 h=120,60 r0 0+90 s-1",
          "L 120,60>80,60 40@180 s-1", "A 80,60>80,60 c=80,60 h=80,60 r0 90+90 s-1",
          "L 80,60>80,40 20@270 s-1", "A 80,40>80,40 c=80,40 h=80,40 r0 180+90 s-1",
          "L 80,40>120,40 40@0 s-1", "A 120,40>120,40 c=120,40 h=120,40 r0 270+90 s-1",
          "L 120,40>120,50 10@90 s-1"}},
        // A length of 0 takes the clockwise angles while its corner offsets stay positive, so
        // the arcs as bound (from centre, start angle and sweep) no longer meet the lines.
        {"length 0", 0, 20, 5, 0, 0,
         {"L 100,50>100,55 5@90 s0", "A 90,55>95,60 c=95,55 h=91.4645,58.5355 r5 180-90 s0",
          "L 95,60>105,60 10@0 s0", "A 105,60>110,55 c=105,55 h=108.5355,58.5355 r5 90-90 s0",
          "L 100,55>100,45 10@270 s0", "A 110,45>105,40 c=105,45 h=108.5355,41.4645 r5 0-90 s0",
          "L 105,40>95,40 10@180 s0", "A 95,40>90,45 c=95,45 h=91.4645,41.4645 r5 270-90 s0",
          "L 100,45>100,50 5@90 s0"}},
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(r.name);
        // The empty tool is not defined, which sends the shape to the outline profile whatever its
        // side.
        DrawingEntity shape = RadRect(100, 50, r.length, r.width, r.radius, {}, r.angle);
        shape.Side = r.side;
        Shapes s;
        const auto out = s.Decompose(shape);
        EXPECT_EQ(Chain(out), r.chain);
        // A shape without a tool gives records without one; nothing is filled in from the run's
        // current tool.
        for (const DrawingEntity& e : out) EXPECT_EQ(e.Tool.Defined, 0);
    }
}

// Lines take the side flag by the turning sense and the direction option; arcs keep the flag.
TEST(ShapeRadRectProfile, SideFlagsOfLinesAndArcs) {
    // The flag of a line is the shape's flag, negated once for option 0 and once more when exactly
    // one of the sizes is negative. For side 1, option 0 and sizes -40 x 20 the two cancel and the
    // line has 1. Flags other than 1 and -1 give 0 on lines, yet an arc passes on even 2 or -2
    // unchanged.
    const struct {
        std::int16_t side, option;
        float length, width;
        std::int16_t line, arc;
    } rows[] = {
        {-1, 1, 40, 20, -1, -1}, {-1, 0, 40, 20, 1, -1},  {1, 1, 40, 20, 1, 1},   {1, 1, -40, 20, -1, 1},
        {1, 0, -40, 20, 1, 1},   {1, 1, 40, -20, -1, 1},  {1, 1, -40, -20, 1, 1}, {0, 1, 40, 20, 0, 0},
        {2, 1, 40, 20, 0, 2},    {-2, 0, -40, 20, 0, -2},
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(::testing::Message() << "side " << r.side << " option " << r.option << " sizes " << r.length << " x "
                                          << r.width);
        DrawingEntity shape = RadRect(100, 50, r.length, r.width, 5, test::LaserHead());
        shape.Side = r.side;
        // With both leads written the test covers them too: they are line records and take the
        // flag of the lines.
        shape.LeadIn = shape.LeadOut = {1, 5, 0, 0};
        Shapes s(r.option);
        const auto out = s.Decompose(shape);
        ASSERT_EQ(out.size(), 11u);
        for (const DrawingEntity& e : out) {
            EXPECT_EQ(e.Side, e.EntityCode == kCodeLineProfile ? r.line : r.arc) << test::ListRecord(0, e);
        }
    }
}

// Only straight leads are written, marked 1 and 2; the end action goes on the last record
// written, so a lead-out of another kind does not lose it.
TEST(ShapeRadRectProfile, LeadsOfEachKindAndTheEndActionOnTheLastRecord) {
    // The outline alone is nine records, five straight pieces and four arcs, and a lead of kind 1
    // adds one at its end. Other kinds add none, so a lead-in of kind 2 still leaves nine.
    const struct {
        const char* name;
        std::int16_t in, out;
        std::size_t records;
    } rows[] = {
        {"no leads: side 5 carries it", 0, 0, 9},
        {"a lead-in only", 1, 0, 10},
        {"a lead-out only: it carries it", 0, 1, 10},
        {"both", 1, 1, 11},
        {"a lead-in of kind 2 writes nothing: side 1 is record 1", 2, 0, 9},
        {"a lead-in of kind -1 writes nothing", -1, 0, 9},
        {"a lead-out of kind 2: no record, side 5 keeps the end action", 1, 2, 10},
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(r.name);
        DrawingEntity shape = RadRect(100, 50, 40, 20, 5, test::LaserHead());
        shape.LeadIn = {r.in, 5, 0, 0};
        shape.LeadOut = {r.out, 5, 90, 0};
        Shapes s;
        const auto out = s.Decompose(shape);
        ASSERT_EQ(out.size(), r.records);
        // The expected marks and the places of the first and last side follow from these two.
        // Comparing with 1, and not with "not 0", keeps kinds 2 and -1 out.
        const bool leadIn = r.in == 1, leadOut = r.out == 1;
        for (std::size_t k = 0; k < out.size(); ++k) {
            const DrawingEntity& e = out[k];
            // The last record gets mark 2 only when a lead-out was written; otherwise it is the
            // fifth side, which carries no mark.
            const std::int16_t mark = leadIn && k == 0 ? 1 : leadOut && k + 1 == out.size() ? 2 : 0;
            EXPECT_EQ(test::LeadMarkOf(e), mark) << k;
            EXPECT_EQ(e.EndAction.Action, k + 1 == out.size() ? kActionDwell : 0) << k;
            EXPECT_EQ(e.LeadIn.Kind + e.LeadOut.Kind + e.Tool2.Defined, 0) << k;
            // Both tags in one number: 3 * 10 + 4 = 34.
            EXPECT_EQ(e.Tag * 10 + e.Tag2, 34) << k;
        }
        EXPECT_EQ(test::ShortPoint(LineFields(out[leadIn ? 1 : 0]).Start()), "120,50");
        // Steps back over the lead-out, if there is one, to the fifth side. That piece is a line,
        // though it is read through ArcFields here: lines and arcs both list their end as pt3.
        EXPECT_EQ(test::ShortPoint(ArcFields(out[out.size() - (leadOut ? 2 : 1)]).End()), "120,50");
    }
}

// ---- the outline for a round tool or an outside shape ---------------------------------------

TEST(ShapeRadRectNibbleOutline, TheRoundToolsOutlineFromRecordOne) {
    // In contrast to the profile this outline starts at a corner, at (85,40), so no side is split
    // and there are eight records: four whole sides, each followed by an arc. The first runs from
    // 100 - 20 + 5 = 85 to 100 + 20 - 5 = 115, a length of 30.
    DrawingEntity shape = RadRect(100, 50, 40, 20, 5, Punch("A", 6, 0));
    shape.Side = -1;
    shape.LeadIn = shape.LeadOut = {1, 5, 0, 0};  // dropped
    const std::string t = " tags=3,4";
    // The tool is the one part that differs between the two runs besides the side flags, so it is
    // passed in and the geometry is written down once.
    auto expected = [&](const std::string& tool) {
        return Lines{
            "1: 120 'Line Profile'" + t + " pt1=85.0000,40.0000 pt2=100.0000,40.0000 pt3=115.0000,40.0000 par1=30.0000 side=1" + tool,
            "2: 130 'Arc Profile'" + t + " pt1=115.0000,40.0000 pt2=118.5355,41.4645 pt3=120.0000,45.0000 "
            "pt4=115.0000,45.0000 par1=5.0000 par10=270.0000 par11=90.0000 side=-1" + tool,
            "3: 120 'Line Profile'" + t + " pt1=120.0000,45.0000 pt2=120.0000,50.0000 pt3=120.0000,55.0000 par1=10.0000 "
            "par10=90.0000 side=1" + tool,
            "4: 130 'Arc Profile'" + t + " pt1=120.0000,55.0000 pt2=118.5355,58.5355 pt3=115.0000,60.0000 "
            "pt4=115.0000,55.0000 par1=5.0000 par11=90.0000 side=-1" + tool,
            "5: 120 'Line Profile'" + t + " pt1=115.0000,60.0000 pt2=100.0000,60.0000 pt3=85.0000,60.0000 par1=30.0000 "
            "par10=180.0000 side=1" + tool,
            "6: 130 'Arc Profile'" + t + " pt1=85.0000,60.0000 pt2=81.4645,58.5355 pt3=80.0000,55.0000 "
            "pt4=85.0000,55.0000 par1=5.0000 par10=90.0000 par11=90.0000 side=-1" + tool,
            "7: 120 'Line Profile'" + t + " pt1=80.0000,55.0000 pt2=80.0000,50.0000 pt3=80.0000,45.0000 par1=10.0000 "
            "par10=270.0000 side=1" + tool,
            "8: 130 'Arc Profile'" + t + " pt1=80.0000,45.0000 pt2=81.4645,41.4645 pt3=85.0000,40.0000 "
            "pt4=85.0000,45.0000 par1=5.0000 par10=180.0000 par11=90.0000 side=-1" + tool + " end=2:1.5000"};
    };
    // Option 0 turns the shape's flag of -1 into 1 on the lines while the arcs keep -1, so a
    // mix-up of the two would show in the listing.
    Shapes s(0);
    EXPECT_EQ(Made(s.Decompose(shape)), expected(" tool=A/0.000/0.000"));

    // An outside shape with a rad-rect punch: the same outline, side flags by its flag of 1.
    shape.Tool = Punch("E", 20, 10, 2);
    shape.Side = 1;
    // The count does not lead to a grid here, because the outside flag is looked at first.
    RadRectFields(shape).AreaPunched() = 1;
    Lines outside = expected(" tool=E/0.000/0.000");
    // Swaps the flags: lines go from 1 to -1 and arcs from -1 to 1. The break is needed, since
    // after the first replacement the line would match the second pattern and be turned back.
    for (std::string& line : outside) {
        for (const char* from : {" side=1", " side=-1"}) {
            const std::size_t at = line.find(from);
            if (at == std::string::npos) continue;
            line.replace(at, std::string(from).size(), std::string(from) == " side=1" ? " side=-1" : " side=1");
            break;
        }
    }
    EXPECT_EQ(Made(s.Decompose(shape)), outside);
}

// ---- hits and nibbling with radiused tools --------------------------------------------------

// The splitting's workers and the shape drawing's twins, both ways over one table: the
// splitting's worker behind seven records of the pass output, and the shape drawing's dispatcher,
// which hands the shape to the twin for its tool and writes record 1 on. Each row holds for both.
enum class Path { Splitting, ShapeDrawing };

// Runs one table on both paths. On the splitting path the worker passed to Run is called directly;
// on the shape drawing path that argument is ignored and the dispatcher chooses by tool, side and
// count. A test must therefore set those fields so that the choice falls on the twin of the worker
// it names, or the second path would check something else.
class RadRectBothWays : public ::testing::TestWithParam<Path> {
protected:
    bool Splitting() const { return GetParam() == Path::Splitting; }

    // What the path writes for the shape under the direction option; `warnings` this run's alone.
    std::vector<DrawingEntity> Run(WorkerFn splitting, const DrawingEntity& shape, std::int16_t option = 1) {
        if (Splitting()) {
            // The 7 puts seven records ahead of the worker's own in the pass output, so a worker
            // that took its place from the start of the output would be noticed.
            test::WorkerRun w(option, 7);
            auto out = w.Run(splitting, shape);
            // The run state ends with this block, so the warnings are copied into the fixture
            // first.
            warnings = w.run.Warnings;
            return out;
        }
        Shapes s(option);
        // Five records stand there beforehand. If the dispatcher appended to them instead of
        // starting at record 1, they would appear in front of the expected ones.
        s.t.run.ShapeRecords.assign(5, RadRect(0, 0, 1, 1, 0));  // an earlier decomposition
        auto out = s.Decompose(shape);
        warnings = s.t.run.Warnings;
        return out;
    }
    WarningList warnings;
};

// Goes into the test's name, where gtest accepts letters, digits and underscores and wants a
// different name for each parameter.
std::string PathName(const ::testing::TestParamInfo<Path>& info) {
    return info.param == Path::Splitting ? "Splitting" : "ShapeDrawing";
}

using RadRectGridHitsBothWays = RadRectBothWays;
using RadRectSideNibbleBothWays = RadRectBothWays;
using RadRectIndexedNibbleBothWays = RadRectBothWays;
// The three aliases are one class but three suites to gtest, which goes by the name given. Each
// suite needs its own instantiation; without it none of its tests would run.
INSTANTIATE_TEST_SUITE_P(Paths, RadRectGridHitsBothWays, ::testing::Values(Path::Splitting, Path::ShapeDrawing), PathName);
INSTANTIATE_TEST_SUITE_P(Paths, RadRectSideNibbleBothWays, ::testing::Values(Path::Splitting, Path::ShapeDrawing),
                         PathName);
INSTANTIATE_TEST_SUITE_P(Paths, RadRectIndexedNibbleBothWays, ::testing::Values(Path::Splitting, Path::ShapeDrawing),
                         PathName);

// One record: no tags, the end action on it.
TEST_P(RadRectGridHitsBothWays, AHitAStrokeOrAGridOverTheStraightParts) {
    // A tool at least as large as both sides makes one hit at the centre, and one that spans a
    // single side makes a stroke along the other at its full length. Otherwise hits per row are
    // (side - 2 * tool corner) / (tool size - 2 * tool corner), rounded up, the span is side less
    // tool size and the pitch is span / (hits - 1). For 40 x 20 under a 10 x 10 tool of corner 1:
    // 38 / 8 = 4.75 gives 5 hits, the span is 30 and the pitch 30 / 4 = 7.5.
    const struct {
        const char* name;
        float length, width, angle;
        StationRecord tool;
        std::string expected;
    } rows[] = {
        {"8 x 8 under a 10 x 10 tool: one hit", 8, 8, 0, Punch("C", 10, 10, 1),
         "1: 210 'Punch' pt4=30.0000,40.0000 tool=C/0.000/0.000"},
        {"a tool exactly as large: one hit", 40, 20, 0, Punch("E", 40, 20, 5),
         "1: 210 'Punch' pt4=30.0000,40.0000 tool=E/0.000/0.000"},
        {"8 x 20, a 10 x 5 tool spans the first side: a stroke along the second", 8, 20, 0, Punch("E", 10, 5, 1),
         "1: 120 'Line Profile' pt1=30.0000,30.0000 pt2=30.0000,40.0000 pt3=30.0000,50.0000 par1=20.0000 par10=90.0000 "
         "inside=-1 tool=E/0.000/0.000"},
        {"20 x 8, a 5 x 10 tool spans the second side: a stroke along the first", 20, 8, 0, Punch("E", 5, 10, 1),
         "1: 120 'Line Profile' pt1=20.0000,40.0000 pt2=30.0000,40.0000 pt3=40.0000,40.0000 par1=20.0000 inside=-1 "
         "tool=E/0.000/0.000"},
        {"a negative first side: the stroke from its positive end", -20, 8, 0, Punch("E", 5, 10, 1),
         "1: 120 'Line Profile' pt1=40.0000,40.0000 pt2=30.0000,40.0000 pt3=20.0000,40.0000 par1=20.0000 par10=180.0000 "
         "inside=-1 tool=E/0.000/0.000"},
        {"a grid: five by two", 60, 30, 0, Punch("C", 20, 20, 5),
         "1: 225 'Grid Pattern' pt1=10.0000,35.0000 par1=40.0000 par2=10.0000 par3=10.0000 par4=10.0000 c1=5 c2=2 "
         "tool=C/0.000/0.000"},
        {"without a corner radius the counts are the rectangle's", 60, 30, 0, Punch("C", 20, 20, 0),
         "1: 225 'Grid Pattern' pt1=10.0000,35.0000 par1=40.0000 par2=20.0000 par3=10.0000 par4=10.0000 c1=3 c2=2 "
         "tool=C/0.000/0.000"},
        {"40 x 20: 38 / 8 and 18 / 8 rounded up", 40, 20, 0, Punch("C", 10, 10, 1),
         "1: 225 'Grid Pattern' pt1=15.0000,35.0000 par1=30.0000 par2=7.5000 par3=10.0000 par4=5.0000 c1=5 c2=3 "
         "tool=C/0.000/0.000"},
        {"42 x 20: a whole quotient is not raised", 42, 20, 0, Punch("C", 10, 10, 1),
         "1: 225 'Grid Pattern' pt1=14.0000,35.0000 par1=32.0000 par2=8.0000 par3=10.0000 par4=5.0000 c1=5 c2=3 "
         "tool=C/0.000/0.000"},
        {"a tool at 90, square to the shape, swaps its sizes", 40, 20, 0, Punch("E", 5, 10, 1, 15, 90),
         "1: 225 'Grid Pattern' pt1=15.0000,32.5000 par1=30.0000 par2=7.5000 par3=15.0000 par4=3.0000 c1=5 c2=6 "
         "tool=E/90.000/0.000"},
        {"a tool at 270 as at 90", 40, 20, 0, Punch("E", 5, 10, 1, 15, 270),
         "1: 225 'Grid Pattern' pt1=15.0000,32.5000 par1=30.0000 par2=7.5000 par3=15.0000 par4=3.0000 c1=5 c2=6 "
         "tool=E/270.000/0.000"},
        {"a tool at 180 as at 0, by both its angles", 40, 20, 0, Punch("C", 10, 10, 1, 15, 150, 30),
         "1: 225 'Grid Pattern' pt1=15.0000,35.0000 par1=30.0000 par2=7.5000 par3=10.0000 par4=5.0000 c1=5 c2=3 "
         "tool=C/150.000/30.000"},
        {"a negative length: the first hit at the positive end, pitch and span negative", -40, 20, 0,
         Punch("C", 10, 10, 1),
         "1: 225 'Grid Pattern' pt1=45.0000,35.0000 par1=-30.0000 par2=-7.5000 par3=10.0000 par4=5.0000 c1=5 c2=3 "
         "tool=C/0.000/0.000"},
        {"a turned shape with its tool along it", 40, 20, 90, Punch("C", 10, 10, 1, 15, 90),
         "1: 225 'Grid Pattern' pt1=35.0000,25.0000 par1=30.0000 par2=7.5000 par3=10.0000 par4=5.0000 par10=90.0000 "
         "c1=5 c2=3 tool=C/90.000/0.000"},
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(r.name);
        // The shape's own radius of 3 has no part in the expected counts, which go by the tool's
        // corner. For 60 under a 20 wide tool of corner 5 it is (60 - 10) / 10 = 5 hits; with the
        // shape's radius it would be 54 / 10, raised to 6.
        DrawingEntity shape = RadRect(30, 40, r.length, r.width, 3, r.tool, r.angle);
        // Without a count the dispatcher would choose strokes for these "C" and "E" tools, and the
        // shape drawing path would miss the grid worker.
        RadRectFields(shape).AreaPunched() = 1;
        shape.Side = -1;
        shape.LeadIn = {1, 5, 0, 0};  // dropped, as are the tags
        // Every row gives a single record, which is therefore also the last one and carries the
        // dwell.
        EXPECT_EQ(Made(Run(RadRectGridHits, shape)), Lines{r.expected + " end=2:1.5000"});
        EXPECT_TRUE(warnings.empty());
    }
}

// A grid whose hits cannot be counted leaves the shape out, said once under the record, before
// anything is written (the shape drawing left empty).
TEST_P(RadRectGridHitsBothWays, NoStraightPartOrCountsPast16BitsLeaveTheShapeOutWithAWarning) {
    const std::string noStraight =
        "Record 12: rounded rectangle left out: its tool has no straight width or height along its sides";
    // Only the length and the tool change; the width stays at 30. A corner of 10 on a 20 wide tool
    // leaves 20 - 20 = 0, and a corner of 6 on a height of 10 leaves -2, though its other side
    // still has 8: one side without a straight part is enough to leave the shape out. The long row
    // needs (400010 - 10) / 10 = 40000 hits, past the 32767 a signed 16-bit count holds.
    const struct {
        const char* name;
        float length;
        StationRecord tool;
        std::string warning;
    } rows[] = {
        {"a tool at 45 degrees matches no side", 60, Punch("C", 20, 20, 5, 15, 45), noStraight},
        {"a tool at 30 degrees against the shape", 60, Punch("C", 20, 20, 5, 15, 30), noStraight},
        {"a corner radius of half the tool: as wide as twice its corner", 60, Punch("C", 20, 20, 10), noStraight},
        {"a corner radius past half the tool's height: narrower than twice its corner", 60, Punch("E", 20, 10, 6),
         noStraight},
        {"40000 hits along the length", 400010, Punch("C", 20, 20, 5),
         "Record 12: rounded rectangle left out: more hits than a record holds"},
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(r.name);
        DrawingEntity shape = RadRect(30, 40, r.length, 30, 3, r.tool);
        RadRectFields(shape).AreaPunched() = 1;
        EXPECT_TRUE(Run(RadRectGridHits, shape).empty());
        EXPECT_EQ(warnings, Lines{r.warning});
    }
    // 32767 hits still fit.
    DrawingEntity most = RadRect(30, 40, 327680, 30, 3, Punch("C", 20, 20, 5));
    RadRectFields(most).AreaPunched() = 1;
    const auto grid = Run(RadRectGridHits, most);
    ASSERT_EQ(grid.size(), 1u);
    EXPECT_EQ(GridFields(grid[0]).HitsPerRow(), 32767);
    EXPECT_TRUE(warnings.empty());
}

// Four strokes, the first and third inset by the tool's straight part; the first tag only, no
// lead, the end action on the fourth; the side value by the turning sense and the direction
// option. The splitting takes the inside form whatever the shape's flag; the shape drawing is
// handed an inside shape.
TEST_P(RadRectSideNibbleBothWays, FourStrokesTheFirstAndThirdInsetByTheToolsStraightPart) {
    // The inset is the tool's extent along the first side less twice its corner. For the 20 x 20
    // tool of corner 5 it is 10, so the stroke on a length of 100 runs from -50 + 10 = -40 to 40.
    // The 10 x 30 tool at 90 lies with its 30 along the side: 30 - 10 = 20 gives -30 to 30. At 45
    // degrees the extent is 0 and the inset -10, hence -60 to 60. The second and fourth strokes
    // keep the full width.
    const struct {
        const char* name;
        float length, width, angle;
        StationRecord tool;
        std::int16_t option;
        Lines chain;
    } rows[] = {
        {"100 x 50, a 20 x 20 tool of corner radius 5", 100, 50, 0, Punch("C", 20, 20, 5), 1,
         {"L -40,-25>40,-25 80@0 s-1", "L 50,-25>50,25 50@90 s-1", "L 40,25>-40,25 80@180 s-1",
          "L -50,25>-50,-25 50@270 s-1"}},
        {"turned by 90 about the centre", 100, 50, 90, Punch("C", 20, 20, 5, 15, 90), 1,
         {"L 25,-40>25,40 80@90 s-1", "L 25,50>-25,50 50@180 s-1", "L -25,40>-25,-40 80@270 s-1",
          "L -25,-50>25,-50 50@0 s-1"}},
        {"40 x 20, a 10 x 10 tool of corner radius 1, option 1", 40, 20, 0, Punch("C", 10, 10, 1), 1,
         {"L -12,-10>12,-10 24@0 s-1", "L 20,-10>20,10 20@90 s-1", "L 12,10>-12,10 24@180 s-1",
          "L -20,10>-20,-10 20@270 s-1"}},
        {"the other direction option", 40, 20, 0, Punch("C", 10, 10, 1), 0,
         {"L -12,-10>12,-10 24@0 s1", "L 20,-10>20,10 20@90 s1", "L 12,10>-12,10 24@180 s1",
          "L -20,10>-20,-10 20@270 s1"}},
        {"a negative width runs clockwise", 40, -20, 0, Punch("C", 10, 10, 1), 1,
         {"L -12,10>12,10 24@0 s1", "L 20,10>20,-10 20@270 s1", "L 12,-10>-12,-10 24@180 s1",
          "L -20,-10>-20,10 20@90 s1"}},
        // The inset takes the sign of the negative length once: inwards, not outwards.
        {"a negative length: the inset still inwards", -100, 50, 0, Punch("C", 20, 20, 5), 1,
         {"L 40,-25>-40,-25 80@180 s1", "L -50,-25>-50,25 50@90 s1", "L -40,25>40,25 80@0 s1",
          "L 50,25>50,-25 50@270 s1"}},
        {"an \"E\" tool across the first side: its height makes the inset", 100, 50, 0, Punch("E", 10, 30, 5, 15, 90), 1,
         {"L -30,-25>30,-25 60@0 s-1", "L 50,-25>50,25 50@90 s-1", "L 30,25>-30,25 60@180 s-1",
          "L -50,25>-50,-25 50@270 s-1"}},
        // Kept as the workers have it: a tool standing along no side has no extent, so the inset
        // is less twice the tool's corner and the strokes run past the ends.
        {"a tool matching no side", 100, 50, 0, Punch("C", 20, 20, 5, 15, 45), 1,
         {"L -60,-25>60,-25 120@0 s-1", "L 50,-25>50,25 50@90 s-1", "L 60,25>-60,25 120@180 s-1",
          "L -50,25>-50,-25 50@270 s-1"}},
        {"a tool at 45 degrees lengthens the first and third strokes", 40, 20, 0, Punch("C", 10, 10, 1, 15, 45), 1,
         {"L -22,-10>22,-10 44@0 s-1", "L 20,-10>20,10 20@90 s-1", "L 22,10>-22,10 44@180 s-1",
          "L -20,10>-20,-10 20@270 s-1"}},
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(r.name);
        DrawingEntity shape = RadRect(0, 0, r.length, r.width, 7, r.tool, r.angle);
        // The dispatcher would send an outside shape to the outline worker, so that path needs -1.
        // The splitting worker is called directly and is given 1 to show that the flag does not
        // change its strokes.
        shape.Side = Splitting() ? 1 : -1;
        shape.LeadIn = {1, 5, 0, 0};
        const auto out = Run(RadRectSideNibble, shape, r.option);
        EXPECT_EQ(Chain(out), r.chain);
        ASSERT_EQ(out.size(), 4u);
        for (std::size_t k = 0; k < 4; ++k) {
            EXPECT_EQ(out[k].EndsInside, -1);
            EXPECT_EQ(out[k].Tag, 3);  // the first tag only
            EXPECT_EQ(out[k].Tag2, 0);
            EXPECT_EQ(out[k].LeadIn.Kind, 0);
            EXPECT_EQ(out[k].EndAction.Action, k == 3 ? kActionDwell : 0);
            // These strokes leave the tool at the angle it came with; the indexed strokes, tested
            // next, replace it.
            EXPECT_EQ(out[k].Tool.Angle, r.tool.Angle);
        }
        EXPECT_TRUE(warnings.empty());
    }
}

// An indexable tool: no inset but from its straight width, each stroke's tool turned to it less
// the station's angle, under both direction options.
TEST_P(RadRectIndexedNibbleBothWays, TheInsetFromTheToolsWidthAndEachStrokesToolTurnedToIt) {
    // Here the inset comes from the tool's second size, whatever its angle: 10 - 2 * 5 = 0, 20 - 2
    // * 5 = 10 and 6 - 2 * 1 = 4, the last giving -20 + 4 = -16. The expected tool angles are the
    // stroke's direction less the station's angle, brought into 0 to 360: at a station angle of
    // 30, the stroke at 0 gives 330 and the one at 90 gives 60.
    const struct {
        const char* name;
        float length, width;
        StationRecord tool;
        std::int16_t option;
        Lines chain;
        std::vector<float> angles;
    } rows[] = {
        {"a 30 x 10 tool of corner 5: no inset", 100, 50, Punch("E", 30, 10, 5, 25), 1,
         {"L -50,-25>50,-25 100@0 s-1", "L 50,-25>50,25 50@90 s-1", "L 50,25>-50,25 100@180 s-1",
          "L -50,25>-50,-25 50@270 s-1"},
         {0, 90, 180, 270}},
        {"the angle after Station is taken off", 100, 50, Punch("E", 30, 10, 5, 25, 0, 30), 1,
         {"L -50,-25>50,-25 100@0 s-1", "L 50,-25>50,25 50@90 s-1", "L 50,25>-50,25 100@180 s-1",
          "L -50,25>-50,-25 50@270 s-1"},
         {330, 60, 150, 240}},
        {"the inset does not depend on the tool's angle", 100, 50, Punch("E", 30, 10, 5, 25, 45), 1,
         {"L -50,-25>50,-25 100@0 s-1", "L 50,-25>50,25 50@90 s-1", "L 50,25>-50,25 100@180 s-1",
          "L -50,25>-50,-25 50@270 s-1"},
         {0, 90, 180, 270}},
        {"a negative length keeps the inset inwards", -100, 50, Punch("E", 30, 10, 5, 25), 1,
         {"L 50,-25>-50,-25 100@180 s1", "L -50,-25>-50,25 50@90 s1", "L -50,25>50,25 100@0 s1",
          "L 50,25>50,-25 50@270 s1"},
         {180, 90, 0, 270}},
        // With a 20 wide tool of corner 5 the first and third strokes stop 10 short of each end.
        {"a 30 x 20 tool of corner 5: 10 short of each end", 100, 50, Punch("E", 30, 20, 5, 25), 1,
         {"L -40,-25>40,-25 80@0 s-1", "L 50,-25>50,25 50@90 s-1", "L 40,25>-40,25 80@180 s-1",
          "L -50,25>-50,-25 50@270 s-1"},
         {0, 90, 180, 270}},
        {"a 10 x 6 tool of corner 1, option 1", 40, 20, Punch("E", 10, 6, 1, 25), 1,
         {"L -16,-10>16,-10 32@0 s-1", "L 20,-10>20,10 20@90 s-1", "L 16,10>-16,10 32@180 s-1",
          "L -20,10>-20,-10 20@270 s-1"},
         {0, 90, 180, 270}},
        {"a 10 x 6 tool of corner 1, option 0", 40, 20, Punch("E", 10, 6, 1, 25), 0,
         {"L -16,-10>16,-10 32@0 s1", "L 20,-10>20,10 20@90 s1", "L 16,10>-16,10 32@180 s1",
          "L -20,10>-20,-10 20@270 s1"},
         {0, 90, 180, 270}},
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(r.name);
        DrawingEntity shape = RadRect(0, 0, r.length, r.width, 7, r.tool);
        // A side of 0 counts as inside for an "E", and with no count set, class 25 leads to the
        // indexed worker.
        shape.Side = 0;
        const auto out = Run(RadRectIndexedNibble, shape, r.option);
        EXPECT_EQ(Chain(out), r.chain);
        ASSERT_EQ(out.size(), 4u);
        for (std::size_t k = 0; k < 4; ++k) {
            EXPECT_EQ(out[k].Tool.Angle, r.angles[k]) << k;
            // The offset stays on the record although it has been taken off the tool's angle, so
            // that the two together give the stroke's direction: 60 + 30 = 90.
            EXPECT_EQ(out[k].Tool.AngleOffset, r.tool.AngleOffset) << k;
            // The first tag without the second: 3 * 10 + 0 = 30.
            EXPECT_EQ(out[k].Tag * 10 + out[k].Tag2, 30) << k;
            EXPECT_EQ(out[k].EndAction.Action, k == 3 ? kActionDwell : 0) << k;
        }
        EXPECT_TRUE(warnings.empty());
    }
}

// ---- twins ----------------------------------------------------------------------------------

// Decomposed and split on the same shapes: the same records but where the two differ by rule.
// The profile marks its leads where the cut path does not; an untooled shape is written as the
// cut path's outline where the splitting writes its profile chain; an outside shape with a tool
// other than "A" is nibbled where the splitting writes it untooled.
TEST(ShapeRadRectTwins, TheSameRecordsAsTheSplittingWorkers) {
    // Each row names the shape drawing's worker and its twin in the splitting. Tool, side and
    // count must lead the dispatcher to the first of them, as the loop checks that before it
    // compares the twins.
    const struct {
        const char* name;
        StationRecord tool;
        std::int16_t side, count;
        WorkerFn decomposed, split;
    } rows[] = {
        {"cut path", test::LaserHead(), -1, 0, ShapeRadRectProfile, RadRectCutPath},
        {"untooled", StationRecord{}, 1, 0, ShapeRadRectProfile, RadRectCutPath},
        {"round tool outline", Punch("A", 6, 0), -1, 0, ShapeRadRectNibbleOutline, RadRectRoundToolNibble},
        {"outside \"C\"", Punch("C", 20, 20, 5), 1, 0, ShapeRadRectNibbleOutline, RadRectRoundToolNibble},
        {"grid", Punch("C", 10, 10, 1), -1, 1, ShapeRadRectGridHits, RadRectGridHits},
        {"side strokes", Punch("E", 10, 6, 1, 15, 90), -1, 0, ShapeRadRectSideNibble, RadRectSideNibble},
        {"indexed strokes", Punch("E", 10, 6, 1, 25, 0, 30), 0, 0, ShapeRadRectIndexedNibble, RadRectIndexedNibble},
    };
    // The signs cover both turning senses: one negative size runs clockwise, two negative sizes
    // run anticlockwise again. The angles 30 and 200 are no right angles, so there the grid tool
    // at 0 stands along no side and both twins leave the shape out; at 90 it stands square to the
    // shape and swaps its sizes.
    const struct {
        float length, width, angle;
    } sizes[] = {{40, 20, 0}, {-40, 20, 30}, {40, -20, 90}, {-36, -24, 200}};
    for (const auto& r : rows) {
        for (const auto& z : sizes) {
            SCOPED_TRACE(::testing::Message() << r.name << ", " << z.length << " x " << z.width << " at " << z.angle);
            DrawingEntity shape = RadRect(100, 50, z.length, z.width, 5, r.tool, z.angle);
            shape.Side = r.side;
            RadRectFields(shape).AreaPunched() = r.count;
            shape.LeadIn = {1, 5, 0, 0};
            shape.LeadOut = {1, 5, 45, 0};
            shape.Tool2 = test::LaserHead();
            Shapes s;
            // Not const, because the lead marks are cleared in it below before the records are
            // compared.
            auto decomposed = s.Decompose(shape);
            ASSERT_TRUE(test::SameRecords(decomposed, s.Worker(r.decomposed, shape)));
            const auto split = s.Split(r.split, shape);
            // Checked before the loop, which reads both lists by one index. Where both are empty,
            // as for the grid at 30 degrees, the loop has nothing to do and the warnings below
            // carry the comparison.
            ASSERT_EQ(decomposed.size(), split.size());
            for (std::size_t k = 0; k < split.size(); ++k) {
                if (r.decomposed == ShapeRadRectProfile) {
                    EXPECT_EQ(test::LeadMarkOf(decomposed[k]), k == 0 ? 1 : k + 1 == split.size() ? 2 : 0) << k;
                    // LeadMarkOf gives access to the field itself. Once the mark has been checked
                    // it is set to 0, as the splitting leaves it, and the rest of the record can
                    // be compared as a whole.
                    test::LeadMarkOf(decomposed[k]) = 0;
                }
                EXPECT_TRUE(test::SameRecord(decomposed[k], split[k])) << "record " << k + 1;
            }
            // The left side holds the warnings of the direct Worker call, which cleared those of
            // Decompose before it ran.
            EXPECT_EQ(s.t.run.Warnings, s.splitWarnings);

            // Where the splitting's own choice differs.
            Shapes viaSplit;
            // Now the splitting picks its worker itself. The result is compared with that of the
            // named twin to pin where its choice is a different one.
            const auto chosen = viaSplit.Split(SplitRadRect, shape);
            // False for the untooled row and for the outside "C", true for the other five. The
            // round tool is exempt from the outside rule, so an outside "A" would also count as
            // the same.
            const bool same = r.tool.Defined != 0 && !(r.side > 0 && r.tool.ShapeCode != "A");
            EXPECT_EQ(test::ListRecords(chosen) == test::ListRecords(split), same);
        }
    }
}

// ---- through the post run -------------------------------------------------------------------

// Shapes whose pieces cannot be formed post nothing in their place: the next element follows, the
// shape drawing left by the last of them is empty, and each is named once among the warnings.
TEST(ShapeRadRect, ShapesLeftOutPostNothingInTheirPlace) {
    test::TempDir dir;
    test::Emitting t({"CANNED_PUNCH=TRUE", "PUNCH[X][Y]", "******", "SHAPE_RADRECTANGLE_PUNCHED", "******",
                      "SHAPE_RADSQUARE_PUNCHED", "******", "END"},
                     {"X [M10][CONV=X][FORMAT=D3]", "Y [M11][CONV=Y][FORMAT=D3]"});
    // The post writes the shape drawing into this directory, where the last check reads Shape.drw.
    t.suite.ProgramDirectory = dir.Path();
    const StationRecord square = Punch("C", 10, 10, 1);
    // The tool of the three elements that post is already the current one, in keeping with
    // expected lines that hold punches alone.
    t.run.CurrentTool = square;
    // A 10 x 10 tool covers 8 x 8 in both directions, so the shape becomes one hit at its centre,
    // (100,50).
    DrawingEntity punched = RadRect(100, 50, 8, 8, 1, square);  // one hit
    RadRectFields(punched).AreaPunched() = 1;
    // The dwell from RadRect is removed here and from the other shapes, so the expected lines need
    // to hold nothing but the punches.
    punched.EndAction = {};
    // The corner of 5 takes up the whole 10 of the tool: 10 - 2 * 5 = 0, which leaves no pitch to
    // count hits with.
    DrawingEntity noCount = RadRect(200, 50, 40, 20, 3, Punch("C", 10, 10, 5));  // no straight part
    RadRectFields(noCount).AreaPunched() = 1;
    noCount.EndAction = {};
    // Letter "B" on a shape not marked as outside, with no count: the dispatcher finds no worker,
    // a different reason from the one before and so a different warning.
    DrawingEntity noWorker = RadRect(300, 50, 40, 20, 3, Punch("B", 10, 10));
    noWorker.EndAction = {};
    t.List(square, 1);
    t.List(noCount.Tool, 2);
    t.List(noWorker.Tool, 3);
    test::DrawingBuilder builder(BindContext{1, 0, ProgramVariant::Brevlon});
    builder.Kind(0);
    // Each shape that is left out comes straight after one that gives a hit. Had the earlier hit
    // stayed in the shape drawing, it would be posted a second time in place of the shape left
    // out.
    for (const DrawingEntity& e : {punched, noCount, punched, noWorker}) builder.Add(e);
    builder.Add(test::MakePunch(400, 50, square));
    const std::string path = dir / "Progmain.drw";
    ASSERT_TRUE(SaveDrawing(path, builder.Build()).Ok);
    DrawingFile file;
    ASSERT_TRUE(file.Open(path, DrawingFile::Mode::Read));
    // PostElements is called directly here, so the record count is taken from the opened file
    // before the run.
    t.run.DrawingRecordCount = file.RecordsOnFile();
    test::ScriptedUi ui;
    PostElements(t.c, ui, file);
    // Five elements give three lines: the two one-hit shapes at 100 and the plain punch at 400.
    // Nothing appears for 200 or 300.
    EXPECT_EQ(t.Lines(), (Lines{"CANNED_PUNCH: PUNCHX100.000Y50.000", "CANNED_PUNCH: PUNCHX100.000Y50.000",
                                "CANNED_PUNCH: PUNCHX400.000"}));
    // The numbers are records of the drawing and run one ahead of the order of adding: the second
    // and fourth elements are records 3 and 5.
    EXPECT_EQ(t.run.Warnings,
              (Lines{"Record 3: rounded rectangle left out: its tool has no straight width or height along its sides",
                     "Record 5: rounded rectangle left out: no way to work inside it with a tool of letter \"B\""}));
    // The shape before the last one left a hit, so an empty file shows that the shape drawing is
    // written anew even when its shape is left out.
    EXPECT_TRUE(test::ListFile(dir / "Shape.drw").empty());
}

}  // namespace
}  // namespace tarnivex
