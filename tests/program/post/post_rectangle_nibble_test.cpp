#include "program/post/shapes/post_rectangle_nibble.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "drawing/bind.h"
#include "drawing/drawing_file.h"
#include "drawing/entity_helpers.h"
#include "emitter_fixture.h"
#include "fixtures/drawing_builder.h"
#include "fixtures/record_compare.h"
#include "fixtures/record_listing.h"
#include "fixtures/scripted_ui.h"
#include "fixtures/status_check.h"
#include "fixtures/temp_dir.h"
#include "program/post/passes/preparation_passes.h"
#include "program/post/shapes/canned_shapes.h"
#include "program/post/shapes/post_rectangles.h"
#include "program/post/shapes/post_shape_rectangle.h"
#include "program/post/shapes/shape_drawing.h"
#include "worker_fixture.h"

namespace tarnivex {
namespace {

using Lines = std::vector<std::string>;
using Worker = test::WorkerFn;
using test::MakeAt;
using test::MakeTool;

// One worker's four strokes in memory, with no warning, behind `before` records already in
// the pass output.
struct Strokes : test::WorkerRun {
    using WorkerRun::WorkerRun;

    std::vector<DrawingEntity> Run(Worker worker, const DrawingEntity& shape, std::int32_t before = 0) {
        auto strokes = WorkerRun::Run(worker, shape, before);
        EXPECT_EQ(strokes.size(), 4u);
        EXPECT_TRUE(run.Warnings.empty());
        return strokes;
    }
};

// What a worker makes of a stroke, without the tool path and hits that binding adds to it.
Lines Made(const std::vector<DrawingEntity>& records) {
    return test::ListRecords(records, test::WithoutLinePath());
}

// A 100 x 50 rectangle from (0, 0) at angle 0, with tags, a lead-in that no stroke takes, a
// dwell, and an end adjustment of 2 and round-tool values of 3 and 4 to tell them apart on the
// strokes.
DrawingEntity Rectangle(const StationRecord& tool, float length = 100, float width = 50,
                        const StationRecord& tool2 = {}) {
    DrawingEntity e = MakeAt(kCodeRectangle, length / 2, width / 2, tool);
    const RectangleFields rect(e);
    rect.Corner() = {0, 0};
    rect.Length() = length;
    rect.Width() = width;
    rect.EndAdjust() = 2;
    rect.RoundToolValue() = 3;
    rect.RoundToolValue2() = 4;
    e.Tool2 = tool2;
    e.Tag = 3;
    e.Tag2 = 4;
    e.LeadIn = {1, 5, 0, 0};
    e.EndAction = {kActionDwell, 1.5f};
    return e;
}

StationRecord Punch(const char* letter, float d1, float d2, std::int16_t typeClass = 10, float angle = 0,
                    float stationAngle = 0) {
    StationRecord t = MakeTool(letter, d1, d2, typeClass, angle);
    t.AngleOffset = stationAngle;
    return t;
}

const StationRecord kRound = Punch("A", 10, 0);
const StationRecord kSquare = Punch("B", 10, 10);

// The worked rectangle, corner to corner.
const char* const kWorked[4] = {
    "pt2=50.0000,0.0000 pt3=100.0000,0.0000 par1=100.0000",
    "pt1=100.0000,0.0000 pt2=100.0000,25.0000 pt3=100.0000,50.0000 par1=50.0000",
    "pt1=100.0000,50.0000 pt2=50.0000,50.0000 pt3=0.0000,50.0000 par1=100.0000",
    "pt1=0.0000,50.0000 pt2=0.0000,25.0000 par1=50.0000",
};
// The listing shows a direction (par10) after the adjustments (par3 and par4).
const char* const kWorkedDirections[4] = {"", " par10=90.0000", " par10=180.0000", " par10=270.0000"};

Lines WorkedWith(const std::string& params, const std::string& rest, const std::string& rest24 = {}) {
    Lines lines;
    for (int k = 0; k < 4; ++k) {
        const std::string& r = k % 2 == 1 && !rest24.empty() ? rest24 : rest;
        lines.push_back(std::to_string(k + 1) + ": 120 'Line Profile' tags=3,4 " + kWorked[k] + params +
                        kWorkedDirections[k] + r + (k == 3 ? " end=2:1.5000" : ""));
    }
    return lines;
}

// ---- outline strokes ------------------------------------------------------------------------

// Corner to corner on the worked rectangle, under either direction option: the outside workers
// keep the tool off the ends by the shape's end adjustment, the inside ones not; the outside side
// value is the opposite of the inside one; an outside stroke nibbles out to its ends with a round
// tool only, an inside stroke never.
TEST(RectangleOutlineStrokes, TheWorkedRectangleUnderEitherDirectionOption) {
    const StationRecord round20 = Punch("A", 10, 0, 20), square20 = Punch("B", 10, 10, 20);
    const struct {
        const char* name;
        Worker worker;
        StationRecord tool, tool2;
        std::int16_t option;
        Lines expected;
    } rows[] = {
        {"outside, square", RectangleOutsideNibble, kSquare, {}, 1,
         WorkedWith(" par3=2.0000 par4=2.0000", " side=1 inside=-1 tool=B/0.000/0.000")},
        {"outside, square, option 0", RectangleOutsideNibble, kSquare, {}, 0,
         WorkedWith(" par3=2.0000 par4=2.0000", " side=-1 inside=-1 tool=B/0.000/0.000")},
        {"outside, round: out to the ends", RectangleOutsideNibble, kRound, {}, 1,
         WorkedWith(" par3=2.0000 par4=2.0000", " side=1 tool=A/0.000/0.000")},
        {"outside indexed, round: turned and kept inside the ends", RectangleOutsideIndexedNibble, round20, {}, 1,
         WorkedWith(" par3=2.0000 par4=2.0000", " side=1 inside=-1 tool=A/0.000/0.000")},
        {"outside indexed, square, option 2", RectangleOutsideIndexedNibble, square20, {}, 2,
         {"1: 120 'Line Profile' tags=3,4 pt2=50.0000,0.0000 pt3=100.0000,0.0000 par1=100.0000 par3=2.0000 "
          "par4=2.0000 side=-1 inside=-1 tool=B/0.000/0.000",
          "2: 120 'Line Profile' tags=3,4 pt1=100.0000,0.0000 pt2=100.0000,25.0000 pt3=100.0000,50.0000 "
          "par1=50.0000 par3=2.0000 par4=2.0000 par10=90.0000 side=-1 inside=-1 tool=B/90.000/0.000",
          "3: 120 'Line Profile' tags=3,4 pt1=100.0000,50.0000 pt2=50.0000,50.0000 pt3=0.0000,50.0000 "
          "par1=100.0000 par3=2.0000 par4=2.0000 par10=180.0000 side=-1 inside=-1 tool=B/180.000/0.000",
          "4: 120 'Line Profile' tags=3,4 pt1=0.0000,50.0000 pt2=0.0000,25.0000 par1=50.0000 par3=2.0000 "
          "par4=2.0000 par10=270.0000 side=-1 inside=-1 tool=B/270.000/0.000 end=2:1.5000"}},
        {"inside, round", RectangleInsideRoundNibble, kRound, {}, 1, WorkedWith("", " side=-1 inside=-1 tool=A/0.000/0.000")},
        {"inside, round, option 0", RectangleInsideRoundNibble, kRound, {}, 0,
         WorkedWith("", " side=1 inside=-1 tool=A/0.000/0.000")},
        {"outside, two tools: round then square", RectangleOutsideTwoToolNibble, kRound, kSquare, 1,
         WorkedWith(" par3=2.0000 par4=2.0000", " side=1 tool=A/0.000/0.000", " side=1 inside=-1 tool=B/0.000/0.000")},
        {"outside, two tools: square then round", RectangleOutsideTwoToolNibble, Punch("D", 10, 5), kRound, 0,
         WorkedWith(" par3=2.0000 par4=2.0000", " side=-1 inside=-1 tool=D/0.000/0.000", " side=-1 tool=A/0.000/0.000")},
        {"inside, two tools: round then square", RectangleInsideRoundTwoToolNibble, kRound, kSquare, 1,
         WorkedWith("", " side=-1 inside=-1 tool=A/0.000/0.000", " side=-1 inside=-1 tool=B/0.000/0.000")},
        {"inside, two tools: square then round", RectangleInsideRoundTwoToolNibble, kSquare, kRound, 0,
         WorkedWith("", " side=1 inside=-1 tool=B/0.000/0.000", " side=1 inside=-1 tool=A/0.000/0.000")},
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(r.name);
        DrawingEntity shape = Rectangle(r.tool, 100, 50, r.tool2);
        shape.Side = 5;  // the side flag only chose the worker
        Strokes s(r.option);
        EXPECT_EQ(Made(s.Run(r.worker, shape)), r.expected);
    }
}

// A negative side runs the corners the other way round and turns every side value; a side of 0
// still gives its two strokes, of no length and direction 0, and counts as not positive.
TEST(RectangleOutlineStrokes, ANegativeSideAndASideOfNoLength) {
    const Lines negative = {
        "1: 120 'Line Profile' tags=3,4 pt2=-50.0000,0.0000 pt3=-100.0000,0.0000 par1=100.0000 par3=2.0000 "
        "par4=2.0000 par10=180.0000 side=-1 inside=-1 tool=B/0.000/0.000",
        "2: 120 'Line Profile' tags=3,4 pt1=-100.0000,0.0000 pt2=-100.0000,25.0000 pt3=-100.0000,50.0000 "
        "par1=50.0000 par3=2.0000 par4=2.0000 par10=90.0000 side=-1 inside=-1 tool=B/0.000/0.000",
        "3: 120 'Line Profile' tags=3,4 pt1=-100.0000,50.0000 pt2=-50.0000,50.0000 pt3=0.0000,50.0000 "
        "par1=100.0000 par3=2.0000 par4=2.0000 side=-1 inside=-1 tool=B/0.000/0.000",
        "4: 120 'Line Profile' tags=3,4 pt1=0.0000,50.0000 pt2=0.0000,25.0000 par1=50.0000 par3=2.0000 "
        "par4=2.0000 par10=270.0000 side=-1 inside=-1 tool=B/0.000/0.000 end=2:1.5000",
    };
    Strokes s;
    EXPECT_EQ(Made(s.Run(RectangleOutsideNibble, Rectangle(kSquare, -100, 50))), negative);

    const Lines flat = {
        "1: 120 'Line Profile' tags=3,4 pt2=50.0000,0.0000 pt3=100.0000,0.0000 par1=100.0000 par3=2.0000 "
        "par4=2.0000 side=-1 inside=-1 tool=B/0.000/0.000",
        "2: 120 'Line Profile' tags=3,4 pt1=100.0000,0.0000 pt2=100.0000,0.0000 pt3=100.0000,0.0000 par3=2.0000 "
        "par4=2.0000 side=-1 inside=-1 tool=B/0.000/0.000",
        "3: 120 'Line Profile' tags=3,4 pt1=100.0000,0.0000 pt2=50.0000,0.0000 par1=100.0000 par3=2.0000 "
        "par4=2.0000 par10=180.0000 side=-1 inside=-1 tool=B/0.000/0.000",
        "4: 120 'Line Profile' tags=3,4 par3=2.0000 par4=2.0000 side=-1 inside=-1 tool=B/0.000/0.000 end=2:1.5000",
    };
    EXPECT_EQ(Made(s.Run(RectangleOutsideNibble, Rectangle(kSquare, 100, 0))), flat);

    // The inside strokes of the mirrored shape take the other sign too.
    for (const DrawingEntity& e : s.Run(RectangleInsideRoundNibble, Rectangle(kRound, -100, 50))) EXPECT_EQ(e.Side, 1);
}

// Behind 41 records the strokes are records 42 to 45 and only the last carries the end action,
// whatever the shape's leads.
TEST(RectangleOutlineStrokes, BehindTheCounterWithTheEndActionOnTheFourthOnly) {
    const Worker workers[] = {RectangleOutsideNibble, RectangleOutsideIndexedNibble, RectangleOutsideTwoToolNibble,
                              RectangleInsideRoundNibble, RectangleInsideRoundTwoToolNibble,
                              RectangleInsideTwoToolNibble, RectangleInsideIndexedNibble};
    for (const Worker worker : workers) {
        DrawingEntity shape = Rectangle(kRound, 100, 50, kSquare);
        shape.LeadOut = {1, 5, 90, 0};
        Strokes s;
        const auto records = s.Run(worker, shape, 41);
        for (std::size_t i = 0; i < records.size(); ++i) {
            EXPECT_EQ(records[i].EndAction.Action, i == 3 ? kActionDwell : kActionNone) << i;
            EXPECT_EQ(records[i].LeadIn.Kind, 0);
            EXPECT_EQ(records[i].LeadOut.Kind, 0);
            EXPECT_EQ(records[i].Tool2.Defined, 0);
        }
    }
}

// The indexed workers turn the tool to each stroke: its two angles add up to the stroke's
// direction.
TEST(RectangleOutlineStrokes, TheIndexedToolIsTurnedToEachStroke) {
    DrawingEntity shape = Rectangle(Punch("B", 20, 5, 20, 7, 90));
    RectangleFields(shape).Angle() = 30;
    Strokes s;
    const auto records = s.Run(RectangleOutsideIndexedNibble, shape);
    const float directions[] = {30, 120, 210, 300}, angles[] = {300, 30, 120, 210};
    for (std::size_t k = 0; k < 4; ++k) {
        EXPECT_FLOAT_EQ(LineFields(records[k]).Direction(), directions[k]) << k;
        EXPECT_FLOAT_EQ(records[k].Tool.Angle, angles[k]) << k;
        EXPECT_FLOAT_EQ(records[k].Tool.AngleOffset, 90) << k;
    }
    // Whatever its station angle, the tool on a side of direction 0 stands along it.
    RectangleFields(shape).Angle() = 0;
    shape.Tool.AngleOffset = 90;
    EXPECT_FLOAT_EQ(s.Run(RectangleOutsideIndexedNibble, shape)[0].Tool.Angle, 270);
}

// The one-tool outline workers lay the sides at the angle as stored, the two-tool workers (and
// the corner-fitted ones) at the directions rounded to 3 decimals; corners are rounded one after
// the other from the first as stored (10.00003: 96.60257 and 96.60222 past it), and the fourth
// stroke closes on that first corner.
TEST(RectangleOutlineStrokes, CornersFromTheStoredOrTheRoundedAngle) {
    const struct {
        const char* name;
        Worker worker;
        StationRecord tool, tool2;
        Point end1;
    } rows[] = {
        {"outside", RectangleOutsideNibble, kSquare, {}, {96.6022f, 70.0006f}},
        {"outside indexed", RectangleOutsideIndexedNibble, Punch("B", 10, 10, 20), {}, {96.6022f, 70.0006f}},
        {"inside round", RectangleInsideRoundNibble, kRound, {}, {96.6022f, 70.0006f}},
        {"outside two tools", RectangleOutsideTwoToolNibble, kSquare, kRound, {96.6026f, 70}},
        {"inside round two tools", RectangleInsideRoundTwoToolNibble, kSquare, kRound, {96.6026f, 70}},
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(r.name);
        DrawingEntity shape = Rectangle(r.tool, 100, 50, r.tool2);
        RectangleFields(shape).Corner() = {10.00003f, 20};
        RectangleFields(shape).Angle() = 30.0004f;
        Strokes s;
        const auto records = s.Run(r.worker, shape);
        EXPECT_FLOAT_EQ(LineFields(records[0]).End().X, r.end1.X);
        EXPECT_FLOAT_EQ(LineFields(records[0]).End().Y, r.end1.Y);
        EXPECT_EQ(LineFields(records[1]).Start(), LineFields(records[0]).End());
        EXPECT_EQ(LineFields(records[3]).End(), RectangleFields(shape).Corner());
    }
    // -90 lays the sides of the two-tool workers at 270, 0 and 90.
    DrawingEntity turned = Rectangle(kSquare, 100, 50, kRound);
    RectangleFields(turned).Angle() = -90;
    Strokes s;
    const auto records = s.Run(RectangleOutsideTwoToolNibble, turned);
    const float directions[] = {270, 0, 90, 180};
    for (std::size_t k = 0; k < 4; ++k) EXPECT_FLOAT_EQ(LineFields(records[k]).Direction(), directions[k]) << k;
    EXPECT_EQ(LineFields(records[0]).End(), (Point{0, -100}));
    EXPECT_EQ(LineFields(records[1]).End(), (Point{50, -100}));
}

// ---- corner-fitted strokes ------------------------------------------------------------------

TEST(RectangleCornerFittedStrokes, ShortOfTheNextCornerButNeverShorterThanTheOwnTool) {
    const StationRecord indexed = Punch("B", 20, 5, 20);
    const StationRecord first = Punch("B", 30, 10), second = Punch("B", 8, 4, 10, 90);
    const std::string fitted = " par4=2.0000";
    const struct {
        const char* name;
        Worker worker;
        StationRecord tool, tool2;
        float length, width;
        std::int16_t option;
        Lines expected;
    } rows[] = {
        {"indexed: the side less the tool's width", RectangleInsideIndexedNibble, indexed, {}, 100, 50, 1,
         {"1: 120 'Line Profile' tags=3,4 pt2=47.5000,0.0000 pt3=95.0000,0.0000 par1=95.0000 par4=2.0000 side=-1 "
          "inside=-1 tool=B/0.000/0.000",
          "2: 120 'Line Profile' tags=3,4 pt1=100.0000,0.0000 pt2=100.0000,22.5000 pt3=100.0000,45.0000 par1=45.0000 "
          "par4=2.0000 par10=90.0000 side=-1 inside=-1 tool=B/90.000/0.000",
          "3: 120 'Line Profile' tags=3,4 pt1=100.0000,50.0000 pt2=52.5000,50.0000 pt3=5.0000,50.0000 par1=95.0000 "
          "par4=2.0000 par10=180.0000 side=-1 inside=-1 tool=B/180.000/0.000",
          "4: 120 'Line Profile' tags=3,4 pt1=0.0000,50.0000 pt2=0.0000,27.5000 pt3=0.0000,5.0000 par1=45.0000 "
          "par4=2.0000 par10=270.0000 side=-1 inside=-1 tool=B/270.000/0.000 end=2:1.5000"}},
        {"indexed, option 0, a short side: the tool's length, 2 short of the corner", RectangleInsideIndexedNibble,
         indexed, {}, 100, 22, 0,
         {"1: 120 'Line Profile' tags=3,4 pt2=47.5000,0.0000 pt3=95.0000,0.0000 par1=95.0000 par4=2.0000 side=1 "
          "inside=-1 tool=B/0.000/0.000",
          "2: 120 'Line Profile' tags=3,4 pt1=100.0000,0.0000 pt2=100.0000,10.0000 pt3=100.0000,20.0000 par1=20.0000 "
          "par4=2.0000 par10=90.0000 side=1 inside=-1 tool=B/90.000/0.000",
          "3: 120 'Line Profile' tags=3,4 pt1=100.0000,22.0000 pt2=52.5000,22.0000 pt3=5.0000,22.0000 par1=95.0000 "
          "par4=2.0000 par10=180.0000 side=1 inside=-1 tool=B/180.000/0.000",
          "4: 120 'Line Profile' tags=3,4 pt1=0.0000,22.0000 pt2=0.0000,12.0000 pt3=0.0000,2.0000 par1=20.0000 "
          "par4=2.0000 par10=270.0000 side=1 inside=-1 tool=B/270.000/0.000 end=2:1.5000"}},
        {"indexed, a side shorter than the tool: 5 past the corner", RectangleInsideIndexedNibble, indexed, {}, 100,
         15, 1,
         {"1: 120 'Line Profile' tags=3,4 pt2=47.5000,0.0000 pt3=95.0000,0.0000 par1=95.0000 par4=2.0000 side=-1 "
          "inside=-1 tool=B/0.000/0.000",
          "2: 120 'Line Profile' tags=3,4 pt1=100.0000,0.0000 pt2=100.0000,10.0000 pt3=100.0000,20.0000 par1=20.0000 "
          "par4=2.0000 par10=90.0000 side=-1 inside=-1 tool=B/90.000/0.000",
          "3: 120 'Line Profile' tags=3,4 pt1=100.0000,15.0000 pt2=52.5000,15.0000 pt3=5.0000,15.0000 par1=95.0000 "
          "par4=2.0000 par10=180.0000 side=-1 inside=-1 tool=B/180.000/0.000",
          "4: 120 'Line Profile' tags=3,4 pt1=0.0000,15.0000 pt2=0.0000,5.0000 pt3=0.0000,-5.0000 par1=20.0000 "
          "par4=2.0000 par10=270.0000 side=-1 inside=-1 tool=B/270.000/0.000 end=2:1.5000"}},
        {"two tools: each side less the other tool's strip", RectangleInsideTwoToolNibble, first, second, 100, 50, 1,
         {"1: 120 'Line Profile' tags=3,4 pt2=48.0000,0.0000 pt3=96.0000,0.0000 par1=96.0000 par4=2.0000 side=-1 "
          "inside=-1 tool=B/0.000/0.000",
          "2: 120 'Line Profile' tags=3,4 pt1=100.0000,0.0000 pt2=100.0000,20.0000 pt3=100.0000,40.0000 par1=40.0000 "
          "par4=2.0000 par10=90.0000 side=-1 inside=-1 tool=B/90.000/0.000",
          "3: 120 'Line Profile' tags=3,4 pt1=100.0000,50.0000 pt2=52.0000,50.0000 pt3=4.0000,50.0000 par1=96.0000 "
          "par4=2.0000 par10=180.0000 side=-1 inside=-1 tool=B/0.000/0.000",
          "4: 120 'Line Profile' tags=3,4 pt1=0.0000,50.0000 pt2=0.0000,30.0000 pt3=0.0000,10.0000 par1=40.0000 "
          "par4=2.0000 par10=270.0000 side=-1 inside=-1 tool=B/90.000/0.000 end=2:1.5000"}},
        {"two tools, the first matching no side: sides 2 and 4 whole", RectangleInsideTwoToolNibble,
         Punch("B", 30, 10, 10, 45), second, 100, 50, 1,
         {"1: 120 'Line Profile' tags=3,4 pt2=48.0000,0.0000 pt3=96.0000,0.0000 par1=96.0000 par4=2.0000 side=-1 "
          "inside=-1 tool=B/45.000/0.000",
          "2: 120 'Line Profile' tags=3,4 pt1=100.0000,0.0000 pt2=100.0000,25.0000 pt3=100.0000,50.0000 par1=50.0000 "
          "par4=2.0000 par10=90.0000 side=-1 inside=-1 tool=B/90.000/0.000",
          "3: 120 'Line Profile' tags=3,4 pt1=100.0000,50.0000 pt2=52.0000,50.0000 pt3=4.0000,50.0000 par1=96.0000 "
          "par4=2.0000 par10=180.0000 side=-1 inside=-1 tool=B/45.000/0.000",
          "4: 120 'Line Profile' tags=3,4 pt1=0.0000,50.0000 pt2=0.0000,25.0000 par1=50.0000 par4=2.0000 "
          "par10=270.0000 side=-1 inside=-1 tool=B/90.000/0.000 end=2:1.5000"}},
        {"two tools, the second matching no side: sides 1 and 3 whole", RectangleInsideTwoToolNibble, first,
         Punch("B", 8, 4, 10, 45), 100, 50, 1,
         {"1: 120 'Line Profile' tags=3,4 pt2=50.0000,0.0000 pt3=100.0000,0.0000 par1=100.0000 par4=2.0000 side=-1 "
          "inside=-1 tool=B/0.000/0.000",
          "2: 120 'Line Profile' tags=3,4 pt1=100.0000,0.0000 pt2=100.0000,20.0000 pt3=100.0000,40.0000 par1=40.0000 "
          "par4=2.0000 par10=90.0000 side=-1 inside=-1 tool=B/45.000/0.000",
          "3: 120 'Line Profile' tags=3,4 pt1=100.0000,50.0000 pt2=50.0000,50.0000 pt3=0.0000,50.0000 par1=100.0000 "
          "par4=2.0000 par10=180.0000 side=-1 inside=-1 tool=B/0.000/0.000",
          "4: 120 'Line Profile' tags=3,4 pt1=0.0000,50.0000 pt2=0.0000,30.0000 pt3=0.0000,10.0000 par1=40.0000 "
          "par4=2.0000 par10=270.0000 side=-1 inside=-1 tool=B/45.000/0.000 end=2:1.5000"}},
        {"two tools, a negative length: the strokes run 96 along the mirrored sides", RectangleInsideTwoToolNibble,
         first, second, -100, 50, 1,
         {"1: 120 'Line Profile' tags=3,4 pt2=-48.0000,0.0000 pt3=-96.0000,0.0000 par1=96.0000 par4=2.0000 "
          "par10=180.0000 side=1 inside=-1 tool=B/0.000/0.000",
          "2: 120 'Line Profile' tags=3,4 pt1=-100.0000,0.0000 pt2=-100.0000,20.0000 pt3=-100.0000,40.0000 "
          "par1=40.0000 par4=2.0000 par10=90.0000 side=1 inside=-1 tool=B/90.000/0.000",
          "3: 120 'Line Profile' tags=3,4 pt1=-100.0000,50.0000 pt2=-52.0000,50.0000 pt3=-4.0000,50.0000 "
          "par1=96.0000 par4=2.0000 side=1 inside=-1 tool=B/0.000/0.000",
          "4: 120 'Line Profile' tags=3,4 pt1=0.0000,50.0000 pt2=0.0000,30.0000 pt3=0.0000,10.0000 par1=40.0000 "
          "par4=2.0000 par10=270.0000 side=1 inside=-1 tool=B/90.000/0.000 end=2:1.5000"}},
        {"two tools on a short side: the own tool's extent past the corner", RectangleInsideTwoToolNibble, first,
         Punch("B", 30, 4, 10, 90), 100, 12, 1,
         {"1: 120 'Line Profile' tags=3,4 pt2=48.0000,0.0000 pt3=96.0000,0.0000 par1=96.0000 par4=2.0000 side=-1 "
          "inside=-1 tool=B/0.000/0.000",
          "2: 120 'Line Profile' tags=3,4 pt1=100.0000,0.0000 pt2=100.0000,15.0000 pt3=100.0000,30.0000 par1=30.0000 "
          "par4=2.0000 par10=90.0000 side=-1 inside=-1 tool=B/90.000/0.000",
          "3: 120 'Line Profile' tags=3,4 pt1=100.0000,12.0000 pt2=52.0000,12.0000 pt3=4.0000,12.0000 par1=96.0000 "
          "par4=2.0000 par10=180.0000 side=-1 inside=-1 tool=B/0.000/0.000",
          "4: 120 'Line Profile' tags=3,4 pt1=0.0000,12.0000 pt2=0.0000,-3.0000 pt3=0.0000,-18.0000 par1=30.0000 "
          "par4=2.0000 par10=270.0000 side=-1 inside=-1 tool=B/90.000/0.000 end=2:1.5000"}},
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(r.name);
        DrawingEntity shape = Rectangle(r.tool, r.length, r.width, r.tool2);
        shape.Side = 0;
        Strokes s(r.option);
        EXPECT_EQ(Made(s.Run(r.worker, shape)), r.expected);
    }
}

// ---- hits along the strokes ---------------------------------------------------------------

// Binding counts the hits of every stroke from its tool, and for a round tool from the pitch that
// the stroke asks: the shape's round-tool value on the outline strokes of the first tool and its
// second round-tool value on those of the second; the two-tool strokes of a square tool ask none.
TEST(RectangleStrokeHits, TheRoundToolKeepsThePitchItsStrokeAsks) {
    const struct {
        const char* name;
        Worker worker;
        StationRecord tool, tool2;
        int stroke;  // 1 to 4
        const char* path;
    } rows[] = {
        // 100 less 2 at both ends, 5 off the side: 96 in 33 hits 3 apart.
        {"outside, round, side 1", RectangleOutsideNibble, kRound, {}, 1,
         "pt5=2.0000,-5.0000 pt6=98.0000,-5.0000 par2=3.0000 par5=96.0000 c1=33"},
        // 50 less 4 is 46: 16 hits would be 3.067 apart, more than 3, so 17 hits 2.875 apart.
        {"outside, round, side 2", RectangleOutsideNibble, kRound, {}, 2,
         "pt5=105.0000,2.0000 pt6=105.0000,48.0000 par2=2.8750 par5=46.0000 c1=17"},
        // A square tool stops half its length short of the ends: 86 in 10 hits 9.556 apart.
        {"outside, square, side 1", RectangleOutsideNibble, kSquare, {}, 1,
         "pt5=7.0000,-5.0000 pt6=93.0000,-5.0000 par2=9.5560 par5=86.0000 c1=10"},
        // Inside, kept inside the ends: 90 in 31 hits 3 apart.
        {"inside, round, side 1", RectangleInsideRoundNibble, kRound, {}, 1,
         "pt5=5.0000,5.0000 pt6=95.0000,5.0000 par2=3.0000 par5=90.0000 c1=31"},
        // The second tool asks the second round-tool value, 4: 46 in 13 hits 3.833 apart.
        {"outside, two tools, round second, side 2", RectangleOutsideTwoToolNibble, kSquare, kRound, 2,
         "pt5=105.0000,2.0000 pt6=105.0000,48.0000 par2=3.8330 par5=46.0000 c1=13"},
        // Inside with both round: 40 at 4 is 11 hits on the sides of the second.
        {"inside, two round tools, side 4", RectangleInsideRoundTwoToolNibble, kRound, kRound, 4,
         "pt5=5.0000,45.0000 pt6=5.0000,5.0000 par2=4.0000 par5=40.0000 c1=11"},
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(r.name);
        Strokes s;
        const DrawingEntity e = s.Run(r.worker, Rectangle(r.tool, 100, 50, r.tool2))[static_cast<std::size_t>(r.stroke - 1)];
        std::string path;
        for (const std::string field : {"pt5=", "pt6=", "par2=", "par5=", "c1="}) {
            const std::string line = test::ListRecord(0, e);
            const std::size_t at = line.find(" " + field);
            if (at == std::string::npos) continue;
            path += (path.empty() ? "" : " ") + line.substr(at + 1, line.find(' ', at + 1) - at - 1);
        }
        EXPECT_EQ(path, r.path);
    }
}

// ---- split and decomposed -------------------------------------------------------------------

// Each splitting worker and its decomposition twin write the same four records, the one behind
// the pass output's counter, the other into the shape drawing from record 1. At 30.0004 the
// corner-fitted tools match no side; at 0 and -90 they do.
TEST(RectangleStrokeTwins, TheSameFourRecordsSplitOrDecomposed) {
    const struct {
        Worker split, twin;
        StationRecord tool, tool2;
        std::int16_t side;
    } pairs[] = {
        {RectangleOutsideNibble, ShapeRectangleOutsideNibble, kSquare, {}, 1},
        {RectangleOutsideNibble, ShapeRectangleOutsideNibble, kRound, {}, 1},
        {RectangleOutsideIndexedNibble, ShapeRectangleOutsideIndexedNibble, Punch("B", 20, 5, 20, 0, 90), {}, 1},
        {RectangleInsideRoundNibble, ShapeRectangleInsideRoundNibble, kRound, {}, -1},
        {RectangleOutsideTwoToolNibble, ShapeRectangleOutsideTwoToolNibble, Punch("D", 10, 5), kRound, 1},
        {RectangleInsideRoundTwoToolNibble, ShapeRectangleInsideRoundTwoToolNibble, kRound, Punch("B", 8, 4), 0},
        {RectangleInsideNibble, ShapeRectangleInsideNibble, Punch("B", 20, 10), {}, -1},
        {RectangleInsideIndexedNibble, ShapeRectangleInsideIndexedNibble, Punch("B", 20, 5, 20, 0, 90), {}, 0},
        {RectangleInsideTwoToolNibble, ShapeRectangleInsideTwoToolNibble, Punch("B", 20, 10), Punch("D", 30, 5, 10, 90), -1},
    };
    for (const auto& p : pairs) {
        for (const float turn : {0.0f, 30.0004f, -90.0f}) {
            for (const float length : {100.0f, -100.0f}) {
                DrawingEntity shape = Rectangle(p.tool, length, 50, p.tool2);
                RectangleFields(shape).Angle() = turn;
                shape.Side = p.side;
                SCOPED_TRACE(test::ListRecord(0, shape));
                Strokes s;
                const std::vector<DrawingEntity> split = s.Run(p.split, shape, 9);
                EXPECT_TRUE(test::SameRecords(s.Run(p.twin, shape), split));
                // The rectangle's decomposition chooses the twin.
                std::vector<DrawingEntity> records;
                PassOutput output(s.run, records);
                ShapeRectangle(output, shape);
                EXPECT_TRUE(test::SameRecords(records, split));
            }
        }
    }
}

// The pass output and the shape drawing on file: one rectangle of each twin's row, split by the
// shapes pass into "PTemp.tmp" (copied back over the drawing) and decomposed into "Shape.drw".
TEST(RectangleStrokeTwins, PassOutputAndShapeDrawingOnFile) {
    const struct {
        StationRecord tool, tool2;
        std::int16_t side;
    } shapes[] = {
        {kSquare, {}, 1}, {Punch("B", 20, 5, 20, 0, 90), {}, 1}, {kRound, {}, -1}, {kSquare, kRound, 1}, {kRound, kSquare, 0},
        {kSquare, {}, 0}, {Punch("B", 20, 5, 20, 0, 90), {}, -1}, {kSquare, Punch("D", 30, 5, 10, 90), -1},
    };
    for (const auto& c : shapes) {
        DrawingEntity shape = Rectangle(c.tool, 100, 50, c.tool2);
        RectangleFields(shape).Angle() = 30.0004f;
        RectangleFields(shape).Corner() = {10, 20};
        shape.Side = c.side;
        SCOPED_TRACE(test::ListRecord(0, shape));

        test::TempDir dir;
        test::Emitting t({"CANNED_PUNCH", "******", "END"});
        t.suite.ProgramDirectory = dir.Path() + "/";
        t.suite.DirectionOption = 1;
        t.suite.Variant = ProgramVariant::Brevlon;
        test::ScriptedUi ui;
        HitsRun run{t.suite, ui};
        run.Bind = BindContext{1, 0, ProgramVariant::Brevlon};
        BindEntity(shape, run.Bind);  // as the drawing holds it
        const std::string path = dir / "Progmain.drw";
        test::DrawingBuilder(run.Bind).Add(shape).Save(path);
        ASSERT_TRUE(Succeeded(ShapesPass(run, path)));
        Drawing split;
        ASSERT_TRUE(Succeeded(LoadDrawing(path, split)));

        WriteShapeDrawing(t.c, [&](PassOutput& out) { ShapeRectangle(out, shape); });
        SaveShapeDrawing(t.c);
        std::string error;
        const std::vector<DrawingEntity> decomposed = test::ReadRecordsOnFile(dir / "Shape.drw", error);
        EXPECT_EQ(error, "");
        ASSERT_EQ(decomposed.size(), 4u);
        EXPECT_TRUE(test::SameRecords(split.Entities, decomposed));
    }
}

// Every row of the rectangle's splitting has its decomposition: the strokes go to their twins, a
// shape without a tool and one on a cutting head to the cut path.
TEST(RectangleStrokeTwins, EachRowOfTheSplittingHasItsDecomposition) {
    const StationRecord b20 = Punch("B", 10, 10, 20), a20 = Punch("A", 10, 0, 20);
    const struct {
        const char* name;
        StationRecord tool, tool2;
        std::int16_t side, count;
        int row;
        Worker decomposed;
    } rows[] = {
        {"no tool", {}, kSquare, 1, 0, 1, ShapeRectangleCut},
        {"cutting head", Punch("P", 0.2f, 0, 9), kSquare, 1, 0, 2, ShapeRectangleCut},
        {"outside with a second punching tool and a count", kSquare, kRound, 1, 1, 3, ShapeRectangleOutsideTwoToolNibble},
        {"outside on class 20", b20, {}, 5, 0, 4, ShapeRectangleOutsideIndexedNibble},
        {"outside", kRound, Punch("B", 10, 10, 9), 1, 1, 5, ShapeRectangleOutsideNibble},
        {"inside with a count", kRound, kSquare, 0, 1, 6, ShapeRectangleGridHits},
        {"inside, the second round", kSquare, kRound, -1, 0, 7, ShapeRectangleInsideRoundTwoToolNibble},
        {"inside, two square tools", kSquare, kSquare, -1, 0, 8, ShapeRectangleInsideTwoToolNibble},
        {"inside, round on class 20", a20, {}, -1, 0, 9, ShapeRectangleInsideIndexedNibble},
        {"inside, round", kRound, {}, 0, 0, 10, ShapeRectangleInsideRoundNibble},
        {"inside, square", kSquare, {}, 0, 0, 11, ShapeRectangleInsideNibble},
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(r.name);
        DrawingEntity shape = Rectangle(r.tool, 100, 50, r.tool2);
        shape.Side = r.side;
        RectangleFields(shape).AreaPunched() = r.count;
        EXPECT_EQ(RectangleRow(shape), r.row);
        EXPECT_EQ(ShapeRectangleWorker(shape), r.decomposed);
    }
}

}  // namespace
}  // namespace tarnivex
