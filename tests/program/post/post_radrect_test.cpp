/*
 * Runs the workers that turn a rounded rectangle into line and arc records and checks what they
 * write, mostly as short text listings. A shape and a tool are built first, a worker function is
 * then run on them, and the returned records and the run's warnings are compared with the expected
 * ones. The outline and cut path tests call one worker directly, so a failure there points at its
 * geometry, side flags or leads. The tests of the choice run the splitting function instead and
 * compare its output with a direct run of the worker it should have picked, so they rest on the
 * workers themselves being right.
 */
#include "program/post/shapes/post_radrect.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "drawing/entity_helpers.h"
#include "fixtures/drawing_builder.h"
#include "fixtures/record_compare.h"
#include "fixtures/record_listing.h"
#include "program/post/shapes/post_split.h"
#include "program/post/shapes/radrect_outline.h"
#include "worker_fixture.h"

namespace tarnivex {
namespace {

using Lines = std::vector<std::string>;
using test::WorkerFn;
using test::MakeAt;
using test::MakeTool;

// One worker's output in memory, behind 7 records already in the pass output unless a test
// says otherwise.
struct Worker : test::WorkerRun {
    // The option decides, together with the turning sense, which side flag the flats get, so a
    // test that expects flags of 1 or -1 on lines depends on it. Runs that are compared with each
    // other need the same option and the same number of records in front.
    explicit Worker(std::int16_t directionOption = 1) : WorkerRun(directionOption, 7) {}
};

// What a worker makes of a record, without the tool path, hits and boxes that binding adds.
Lines Made(const std::vector<DrawingEntity>& records) { return test::ListRecords(records, test::WorkerFields); }

// The chain in short: "L from>to length@direction side" for a flat, "A from>to c=centre
// h=halfway r start+sweep side" for a corner.
Lines Chain(const std::vector<DrawingEntity>& records) { return test::ListChain(records); }

// Keeps the output order and drops the records of other codes. Comparing the result with a vector
// of four flags therefore also checks that exactly four such records were written.
std::vector<std::int16_t> Sides(const std::vector<DrawingEntity>& records, std::int16_t code) {
    std::vector<std::int16_t> sides;
    for (const DrawingEntity& e : records) {
        if (e.EntityCode == code) sides.push_back(e.Side);
    }
    return sides;
}

// The defaults give a class 15 tool with sharp corners and no angles. The letter and the class are
// what the choice of worker depends on, so the table of that choice overrides the class where it
// matters.
StationRecord Punch(const char* letter, float d1, float d2, float corner = 0, std::int16_t typeClass = 15,
                    float angle = 0, float stationAngle = 0) {
    StationRecord t = MakeTool(letter, d1, d2, typeClass, angle);
    t.Dims(4) = corner;
    t.AngleOffset = stationAngle;
    return t;
}


// A rounded rectangle with tags and a dwell: width and height along its own axes, corner radius.
DrawingEntity RadRect(float x, float y, float width, float height, float radius, const StationRecord& tool = {},
                      float angle = 0) {
    // The fields object is a view of e: what is assigned through its accessors lands in the entity
    // that is returned. Mind the crossed names, as the width along the shape's own x axis goes
    // into Length and the height into Width.
    DrawingEntity e = MakeAt(kCodeRadRect, x, y, tool);
    const RadRectFields rect(e);
    rect.Length() = width;
    rect.Width() = height;
    rect.CornerRadius() = radius;
    rect.Angle() = angle;
    // The two tags differ, so a worker that swapped them or copied one twice would be noticed. The
    // dwell set below has to turn up on one record of the output only, the last.
    e.Tag = 3;
    e.Tag2 = 4;
    e.EndAction = {kActionDwell, 1.5f};
    return e;
}

// ---- the outline ----------------------------------------------------------------------------

// The round tool's outline, record for record, behind the ten records already in the output.
TEST(RadRectRoundToolNibble, TheWorkedOutlineBehindTheCounter) {
    // The first flat is the width less two radii, 40 - 2 * 5 = 30, and runs from 100 - 15 = 85 to
    // 115 at y = 50 - 10 = 40. The first corner turns about 115,45, and its halfway point lies 5 *
    // 0.70711 = 3.5355 from that centre on both axes, at 118.5355,41.4645.
    DrawingEntity shape = RadRect(100, 50, 40, 20, 5, Punch("A", 6, 0));
    // With option 0 and an anticlockwise outline the flats turn this flag round to 1, while the
    // corners keep -1. The listing below shows both.
    shape.Side = -1;
    shape.LeadIn = {1, 5, 0, 0};  // dropped, as are Tool2 and the counts
    shape.LeadOut = {1, 5, 0, 0};
    shape.Tool2 = test::LaserHead();
    RadRectFields(shape).AreaPunched() = 3;
    Worker w(0);
    const std::string t = " tags=3,4";
    const std::string tool = " tool=A/0.000/0.000";
    // Zero values are left out of the listing. The first flat runs at 0 degrees and so shows no
    // par10, and neither does the corner that starts at 0 degrees, the fourth record. The end
    // action stands on the eighth record alone.
    EXPECT_EQ(Made(w.Run(RadRectRoundToolNibble, shape, 10)),
              (Lines{"1: 120 'Line Profile'" + t + " pt1=85.0000,40.0000 pt2=100.0000,40.0000 pt3=115.0000,40.0000 par1=30.0000 side=1" + tool,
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
                     "pt4=85.0000,45.0000 par1=5.0000 par10=180.0000 par11=90.0000 side=-1" + tool + " end=2:1.5000"}));
    // Records 11 to 18: the counter moved by the eight written.
    EXPECT_EQ(w.records.size(), 8u);
    EXPECT_TRUE(w.run.Warnings.empty());
}

// The chain by the signs of the sizes, the turn, a radius of 0 and the circle-like shape.
TEST(RadRectOutline, ChainsBySignsTurnAndRadius) {
    // The sign of width times height gives the turning sense: 40 by -20 runs clockwise with sweeps
    // of -90, and -40 by -20 is anticlockwise again but starts at the opposite corner. A turn is
    // applied about the centre: for 90 degrees the first point, at -15,-10 from the centre, moves
    // to 10,-15 and so ends up at 110,35.
    const struct {
        const char* name;
        float x, y, width, height, radius, angle;
        std::int16_t side, option;
        // Always eight records, flat and corner in turn, even where a flat has length 0 or a
        // corner radius 0. A flat of length 0 is listed with direction 0 whichever side it stands
        // for, as the circle row shows.
        Lines chain;
    } rows[] = {
        {"a negative height runs clockwise", 100, 50, 40, -20, 5, 0, 1, 0,
         {"L 85,60>115,60 30@0 s1", "A 115,60>120,55 c=115,55 h=118.5355,58.5355 r5 90-90 s1",
          "L 120,55>120,45 10@270 s1", "A 120,45>115,40 c=115,45 h=118.5355,41.4645 r5 0-90 s1",
          "L 115,40>85,40 30@180 s1", "A 85,40>80,45 c=85,45 h=81.4645,41.4645 r5 270-90 s1",
          "L 80,45>80,55 10@90 s1", "A 80,55>85,60 c=85,55 h=81.4645,58.5355 r5 180-90 s1"}},
        {"turned by 90", 100, 50, 40, 20, 5, 90, -1, 0,
         {"L 110,35>110,65 30@90 s1", "A 110,65>105,70 c=105,65 h=108.5355,68.5355 r5 0+90 s-1",
          "L 105,70>95,70 10@180 s1", "A 95,70>90,65 c=95,65 h=91.4645,68.5355 r5 90+90 s-1",
          "L 90,65>90,35 30@270 s1", "A 90,35>95,30 c=95,35 h=91.4645,31.4645 r5 180+90 s-1",
          "L 95,30>105,30 10@0 s1", "A 105,30>110,35 c=105,35 h=108.5355,31.4645 r5 270+90 s-1"}},
        {"both sizes negative run anticlockwise from the other end", 100, 50, -40, -20, 5, 0, -1, 0,
         {"L 115,60>85,60 30@180 s1", "A 85,60>80,55 c=85,55 h=81.4645,58.5355 r5 90+90 s-1",
          "L 80,55>80,45 10@270 s1", "A 80,45>85,40 c=85,45 h=81.4645,41.4645 r5 180+90 s-1",
          "L 85,40>115,40 30@0 s1", "A 115,40>120,45 c=115,45 h=118.5355,41.4645 r5 270+90 s-1",
          "L 120,45>120,55 10@90 s1", "A 120,55>115,60 c=115,55 h=118.5355,58.5355 r5 0+90 s-1"}},
        {"radius 0: corners of no size on the full sides", 100, 50, 40, 20, 0, 0, 0, 1,
         {"L 80,40>120,40 40@0 s0", "A 120,40>120,40 c=120,40 h=120,40 r0 270+90 s0",
          "L 120,40>120,60 20@90 s0", "A 120,60>120,60 c=120,60 h=120,60 r0 0+90 s0",
          "L 120,60>80,60 40@180 s0", "A 80,60>80,60 c=80,60 h=80,60 r0 90+90 s0",
          "L 80,60>80,40 20@270 s0", "A 80,40>80,40 c=80,40 h=80,40 r0 180+90 s0"}},
        {"a circle: flats of length 0 are still written", 100, 50, 10, 10, 5, 0, 0, 1,
         {"L 100,45>100,45 0@0 s0", "A 100,45>105,50 c=100,50 h=103.5355,46.4645 r5 270+90 s0",
          "L 105,50>105,50 0@0 s0", "A 105,50>100,55 c=100,50 h=103.5355,53.5355 r5 0+90 s0",
          "L 100,55>100,55 0@0 s0", "A 100,55>95,50 c=100,50 h=96.4645,53.5355 r5 90+90 s0",
          "L 95,50>95,50 0@0 s0", "A 95,50>100,45 c=100,50 h=96.4645,46.4645 r5 180+90 s0"}},
        // A width of 0 takes the clockwise angles while its corner offsets stay positive, so the
        // corners as bound no longer meet the flats.
        {"a width of 0", 100, 50, 0, 20, 5, 0, 0, 1,
         {"L 105,40>95,40 10@180 s0", "A 95,40>90,45 c=95,45 h=91.4645,41.4645 r5 270-90 s0",
          "L 100,45>100,55 10@90 s0", "A 90,55>95,60 c=95,55 h=91.4645,58.5355 r5 180-90 s0",
          "L 95,60>105,60 10@0 s0", "A 105,60>110,55 c=105,55 h=108.5355,58.5355 r5 90-90 s0",
          "L 100,55>100,45 10@270 s0", "A 110,45>105,40 c=105,45 h=108.5355,41.4645 r5 0-90 s0"}},
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(r.name);
        // The expected points lie on the shape's own edge, with no offset for the tool's size of
        // 6: a height of -20 about y = 50 puts the first flat at y = 60.
        DrawingEntity shape = RadRect(r.x, r.y, r.width, r.height, r.radius, Punch("A", 6, 0), r.angle);
        shape.Side = r.side;
        Worker w(r.option);
        EXPECT_EQ(Chain(w.Run(RadRectRoundToolNibble, shape)), r.chain);
    }
}

// The worked profile of a 100 x 60 shape, plain, turned and with a negative width.
TEST(RadRectProfile, TheOutlineFromTheFirstSideAnticlockwise) {
    // With a height of 60 and a radius of 10, the first flat of the plain shape runs from -50 + 10
    // = -40 to 40 at y = -30, a length of 80. Turning by 90 adds to each start angle, and 270 + 90
    // is written as 0 rather than 360. A width of -100 mirrors the start to x = 40 and makes each
    // sweep -90.
    const struct {
        const char* name;
        float width, angle;
        Lines chain;
    } rows[] = {
        {"plain", 100, 0,
         {"L -40,-30>40,-30 80@0 s0", "A 40,-30>50,-20 c=40,-20 h=47.0711,-27.0711 r10 270+90 s0",
          "L 50,-20>50,20 40@90 s0", "A 50,20>40,30 c=40,20 h=47.0711,27.0711 r10 0+90 s0",
          "L 40,30>-40,30 80@180 s0", "A -40,30>-50,20 c=-40,20 h=-47.0711,27.0711 r10 90+90 s0",
          "L -50,20>-50,-20 40@270 s0", "A -50,-20>-40,-30 c=-40,-20 h=-47.0711,-27.0711 r10 180+90 s0"}},
        {"turned by 90: 270 becomes 0", 100, 90,
         {"L 30,-40>30,40 80@90 s0", "A 30,40>20,50 c=20,40 h=27.0711,47.0711 r10 0+90 s0",
          "L 20,50>-20,50 40@180 s0", "A -20,50>-30,40 c=-20,40 h=-27.0711,47.0711 r10 90+90 s0",
          "L -30,40>-30,-40 80@270 s0", "A -30,-40>-20,-50 c=-20,-40 h=-27.0711,-47.0711 r10 180+90 s0",
          "L -20,-50>20,-50 40@0 s0", "A 20,-50>30,-40 c=20,-40 h=27.0711,-47.0711 r10 270+90 s0"}},
        {"a negative width runs clockwise", -100, 0,
         {"L 40,-30>-40,-30 80@180 s0", "A -40,-30>-50,-20 c=-40,-20 h=-47.0711,-27.0711 r10 270-90 s0",
          "L -50,-20>-50,20 40@90 s0", "A -50,20>-40,30 c=-40,20 h=-47.0711,27.0711 r10 180-90 s0",
          "L -40,30>40,30 80@0 s0", "A 40,30>50,20 c=40,20 h=47.0711,27.0711 r10 90-90 s0",
          "L 50,20>50,-20 40@270 s0", "A 50,-20>40,-30 c=40,-20 h=47.0711,-27.0711 r10 0-90 s0"}},
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(r.name);
        // The shape has no tool and its side flag stays 0, so flats and corners alike are listed
        // with s0.
        DrawingEntity shape = RadRect(0, 0, r.width, 60, 10, {}, r.angle);
        Worker w;
        EXPECT_EQ(Chain(w.Run(RadRectProfile, shape)), r.chain);
    }
}

// Lines take the shape's side flag by the turning sense and the machine's option; corners keep
// the flag as it is.
TEST(RadRectOutline, SideFlagsOfFlatsAndCorners) {
    // With option 1 a flat gets the side flag times the turning sense, and with option 0 the
    // opposite of that. Side 1 with height -20 gives 1 * -1 = -1 under option 1 and 1 under option
    // 0. Flags other than 1 and -1 give 0 on the flats, so 2 becomes 0 there but stays 2 on the
    // corners.
    const struct {
        std::int16_t side, option;
        float height;
        std::int16_t line, corner;
    } rows[] = {
        {-1, 0, 20, 1, -1},  {-1, 1, 20, -1, -1}, {1, 1, 20, 1, 1},  {1, 1, -20, -1, 1}, {1, 0, -20, 1, 1},
        {-1, 1, -20, 1, -1}, {0, 1, 20, 0, 0},    {2, 1, 20, 0, 2},  {-2, 0, 20, 0, -2},
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(::testing::Message() << "side " << r.side << " option " << r.option << " height " << r.height);
        DrawingEntity shape = RadRect(100, 50, 40, r.height, 5);
        shape.Side = r.side;
        // The order of the two workers matters. The shape is shared by both passes of this loop
        // and the tool put on it for the second stays there, so the profile has to come first to
        // run without one.
        for (WorkerFn worker : {RadRectProfile, RadRectRoundToolNibble}) {
            Worker w(r.option);
            if (worker == RadRectRoundToolNibble) shape.Tool = Punch("A", 6, 0);
            const auto out = w.Run(worker, shape);
            EXPECT_EQ(Sides(out, kCodeLineProfile), std::vector<std::int16_t>(4, r.line));
            EXPECT_EQ(Sides(out, kCodeArcProfile), std::vector<std::int16_t>(4, r.corner));
        }
    }
}

// The profile keeps the lead-in and Tool2 on its first record and the lead-out and end action
// on its last; the round tool's outline drops them all but the end action.
TEST(RadRectProfile, LeadsAndToolTwoRideOnTheFirstAndLastRecords) {
    // One shape serves both halves of the test. The leads and the second tool set here are still
    // on it when the round tool's worker runs, so their absence from that output is the worker's
    // doing.
    DrawingEntity shape = RadRect(0, 0, 100, 60, 10);
    shape.Tool.ShapeCode = "P";  // no tool, but a letter under which binding keeps Tool2
    shape.Tool2 = test::LaserHead();
    shape.LeadIn = {1, 5, 90, 0};
    shape.LeadOut = {2, 5, 270, 0};
    Worker w;
    const Lines made = Made(w.Run(RadRectProfile, shape));
    ASSERT_EQ(made.size(), 8u);
    // The first record has the lead-in but neither lead-out nor end action, and the last has the
    // reverse. The lead angles of 90 and 270 are copied as given and no line is written for them,
    // so the count stays at eight.
    EXPECT_EQ(made[0], "1: 120 'Line Profile' tags=3,4 pt1=-40.0000,-30.0000 pt2=0.0000,-30.0000 pt3=40.0000,-30.0000 "
                       "par1=80.0000 tool2=P/0.000/0.000 in=1,5.0000,90.0000");
    EXPECT_EQ(made[7], "8: 130 'Arc Profile' tags=3,4 pt1=-50.0000,-20.0000 pt2=-47.0711,-27.0711 pt3=-40.0000,-30.0000 "
                       "pt4=-40.0000,-20.0000 par1=10.0000 par10=180.0000 par11=90.0000 out=2,5.0000,270.0000 end=2:1.5000");
    // Covers records 1 to 6, between the two listed above. They are read from w.records, so this
    // has to stay before the second run on the same worker.
    for (std::size_t k = 1; k < 7; ++k) {
        const DrawingEntity& e = w.records[k];
        EXPECT_EQ(e.LeadIn.Kind + e.LeadOut.Kind + e.EndAction.Action + e.Tool2.Defined, 0) << made[k];
    }

    // Only the tool changes between the two runs. The round tool must be on each of the eight
    // records, as the last check of the loop below demands.
    shape.Tool = Punch("A", 6, 0);
    const auto nibbled = w.Run(RadRectRoundToolNibble, shape);
    ASSERT_EQ(nibbled.size(), 8u);
    // The end action is the one thing kept from the shape's extras, and it belongs on index 7, the
    // closing corner.
    for (std::size_t k = 0; k < 8; ++k) {
        const DrawingEntity& e = nibbled[k];
        EXPECT_EQ(e.LeadIn.Kind + e.LeadOut.Kind + e.Tool2.Defined, 0) << test::ListRecord(1, e);
        EXPECT_EQ(e.EndAction.Action, k == 7 ? kActionDwell : 0);
        EXPECT_EQ(e.Tool.ShapeCode, "A");
    }
}

// ---- cut path -------------------------------------------------------------------------------

TEST(RadRectCutPath, FromTheMiddleOfTheSideRoundAndBackBetweenStraightLeads) {
    // The path starts at 50,0, the middle of the right side, so that side's flat of 40 is split
    // into two halves of 20, the first and the last record. That makes five lines and four
    // corners, nine records in place of the eight of the plain outline.
    const Lines outline = {
        "L 50,0>50,20 20@90 s-1",       "A 50,20>40,30 c=40,20 h=47.0711,27.0711 r10 0+90 s-1",
        "L 40,30>-40,30 80@180 s-1",    "A -40,30>-50,20 c=-40,20 h=-47.0711,27.0711 r10 90+90 s-1",
        "L -50,20>-50,-20 40@270 s-1",  "A -50,-20>-40,-30 c=-40,-20 h=-47.0711,-27.0711 r10 180+90 s-1",
        "L -40,-30>40,-30 80@0 s-1",    "A 40,-30>50,-20 c=40,-20 h=47.0711,-27.0711 r10 270+90 s-1",
        "L 50,-20>50,0 20@90 s-1",
    };
    // The lead's angle points from the start point outwards: length 5 at 0 degrees puts the
    // beginning at 55,0, and the line is cut back towards the outline at 180.
    const std::string leadIn = "L 55,0>50,0 5@180 s-1";
    // The lead-out leaves the point where the path closes, here at 45 degrees: 5 * 0.70711 =
    // 3.5355 on both axes, ending at 53.5355,3.5355.
    const std::string leadOut = "L 50,0>53.5355,3.5355 5@45 s-1";
    // Puts the lead lines around the nine outline records, which are the same in each row. Only
    // leads of kind 1 write a line of their own, even at length 0. Kinds -1 and 2 leave the
    // outline bare.
    auto with = [&](const std::vector<std::string>& before, const std::vector<std::string>& after) {
        Lines all = before;
        all.insert(all.end(), outline.begin(), outline.end());
        all.insert(all.end(), after.begin(), after.end());
        return all;
    };
    const struct {
        const char* name;
        EntityLead in, out;
        Lines chain;
        // Counted from 0. The outline alone ends at index 8, a lead-in line pushes that to 9, and
        // a lead-out line behind it becomes the last record at 10.
        std::size_t endAt;  // the record with the end action
    } rows[] = {
        {"no leads", {}, {}, with({}, {}), 8},
        {"a lead-in", {1, 5, 0, 0}, {}, with({leadIn}, {}), 9},
        {"both leads: the end action on the lead-out", {1, 5, 0, 0}, {1, 5, 45, 0}, with({leadIn}, {leadOut}), 10},
        {"a lead-in of length 0 at the start point", {1, 0, 0, 0}, {}, with({"L 50,0>50,0 0@180 s-1"}, {}), 9},
        {"a lead-in of kind -1 writes no line", {-1, 5, 0, 0}, {}, with({}, {}), 8},
        {"an arc lead-in writes no line", {2, 5, 0, 0}, {}, with({}, {}), 8},
        // Mended: an arc lead-out writes no line, and the last flat keeps the end action that it
        // would otherwise lose.
        {"an arc lead-out: no line, the end action on the last flat", {}, {2, 5, 45, 0}, with({}, {}), 8},
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(r.name);
        DrawingEntity shape = RadRect(0, 0, 100, 60, 10, test::LaserHead());
        // The outline is anticlockwise and the worker has option 1, so the flats keep this flag
        // and the whole chain, lead lines included, is listed with s-1.
        shape.Side = -1;
        shape.LeadIn = r.in;
        shape.LeadOut = r.out;
        // A second tool is set only to show that it is dropped: the loop below finds none on any
        // record.
        shape.Tool2 = Punch("B", 10, 10);
        Worker w;
        const auto out = w.Run(RadRectCutPath, shape);
        EXPECT_EQ(Chain(out), r.chain);
        // The leads have become lines of their own, so no record may still carry a lead or a lead
        // mark. Otherwise the same lead would be described twice.
        for (std::size_t k = 0; k < out.size(); ++k) {
            const DrawingEntity& e = out[k];
            EXPECT_EQ(e.EndAction.Action, k == r.endAt ? kActionDwell : 0) << k;
            EXPECT_EQ(e.LeadIn.Kind + e.LeadOut.Kind + e.Tool2.Defined + test::LeadMarkOf(e), 0) << k;
            EXPECT_EQ(e.Tool.ShapeCode, "P");
            // Checks both tags at once: 3 * 10 + 4 = 34.
            EXPECT_EQ(e.Tag * 10 + e.Tag2, 34);
        }
    }
}

// ---- grid hits ------------------------------------------------------------------------------

// Run both ways with the shape drawing's twin: shape_radrect_test.cpp.

// ---- side strokes ---------------------------------------------------------------------------

// The side strokes and the indexed strokes run both ways with the shape drawing's twins:
// shape_radrect_test.cpp.

// ---- the choice of worker -------------------------------------------------------------------

TEST(SplitRadRect, OneRowPerLineOfTheChoiceTable) {
    // The letter and sizes stay while the tool counts as absent, which shows that the choice looks
    // at Defined before the letter.
    StationRecord undefinedC = Punch("C", 20, 20, 5);
    undefinedC.Defined = 0;
    // The rows follow the order in which the conditions win. An undefined tool comes first, then
    // class 9 as the cutting head, which beats the letter "C" and the count, and then the round
    // tool on either side. Only "C" and "E" have workers for the inside, and class 20 matters
    // there for "E" without a count: class 19 falls back to the side strokes.
    const struct {
        const char* name;
        StationRecord tool;
        // A side above 0 is outside, which the rows try with 1 and 2. A side of 0 shares the
        // choices of the inside. The count goes into AreaPunched and leads "C" and "E" to the grid
        // hits, but only when the shape is not worked from outside.
        std::int16_t side, count;
        WorkerFn worker;
        // The tool is taken off and the outline written without it, which is never posted: the
        // run's warning says so.
        const char* cleared;
    } rows[] = {
        {"no tool, whatever its letter, side and count", undefinedC, -1, 1, RadRectProfile, nullptr},
        {"a cutting head with a punching letter and a count", Punch("C", 20, 20, 5, 9), 1, 1, RadRectCutPath, nullptr},
        {"outside, round tool", Punch("A", 6, 0, 0, 10), 1, 1, RadRectRoundToolNibble, nullptr},
        {"outside, any other letter", Punch("C", 20, 20, 5), 1, 0, RadRectProfile,
         "Record 12: rounded rectangle and its dwell not posted: no way to work it from outside with a tool of "
         "letter \"C\""},
        {"outside, \"E\" with a count", Punch("E", 20, 10, 5, 25), 2, 1, RadRectProfile,
         "Record 12: rounded rectangle and its dwell not posted: no way to work it from outside with a tool of "
         "letter \"E\""},
        {"on the outline, round tool", Punch("A", 6, 0), 0, 1, RadRectRoundToolNibble, nullptr},
        {"inside, \"C\" with a count", Punch("C", 20, 20, 5), -1, 1, RadRectGridHits, nullptr},
        {"inside, \"C\" without a count, never turned on class 25", Punch("C", 20, 20, 5, 25), -1, 0,
         RadRectSideNibble, nullptr},
        {"inside, \"E\" with a count", Punch("E", 20, 12, 5, 25), 0, 1, RadRectGridHits, nullptr},
        {"inside, \"E\" on class 20", Punch("E", 20, 10, 5, 20), 0, 0, RadRectIndexedNibble, nullptr},
        {"inside, \"E\" on class 19", Punch("E", 20, 10, 5, 19), 0, 0, RadRectSideNibble, nullptr},
        {"inside, any other letter", Punch("B", 20, 20, 0), -1, 0, RadRectProfile,
         "Record 12: rounded rectangle and its dwell not posted: no way to work it from inside with a tool of "
         "letter \"B\""},
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(r.name);
        DrawingEntity shape = RadRect(50, 50, 60, 30, 4, r.tool);
        shape.Side = r.side;
        RadRectFields(shape).AreaPunched() = r.count;
        // The lead-in helps to tell the outline workers apart: the cut path writes it as a line of
        // its own, the profile keeps it on its first record and the round tool's outline drops it.
        // Without it, a wrong choice between them would be harder to see.
        shape.LeadIn = {1, 5, 0, 0};
        Worker viaSplit;
        // The 7 equals the number of records in front of the direct run below, so both outputs are
        // made under the same conditions. The last argument is true just for the rows that expect
        // no warning.
        const auto out = viaSplit.Run(SplitRadRect, shape, 7, r.cleared == nullptr);
        EXPECT_EQ(viaSplit.run.Warnings, r.cleared ? Lines{r.cleared} : Lines{});
        ASSERT_FALSE(out.empty());
        // The direct run must get what the chosen worker got. For the rows with a warning that is
        // the shape without its tool, so the tool is cleared on this copy too.
        DrawingEntity expected = shape;
        if (r.cleared) {
            ClearStationRecord(expected.Tool);
            for (const DrawingEntity& e : out) EXPECT_EQ(e.Tool.Defined, 0);
        }
        Worker direct;
        EXPECT_TRUE(test::SameRecords(out, direct.Run(r.worker, expected)));
    }
}

// A damaged record whose size, place or angle is no number: whichever worker its tool would
// choose, nothing is written and the warning says what is wrong, not a count of hits.
TEST(SplitRadRect, ASizeThatIsNotANumberLeavesTheShapeOutSayingSo) {
    // With side -1, the tools below and both area values steer the shape towards each kind of
    // worker: the profile, the cut path, the round tool's outline, the grid hits and the strokes
    // for "C" and "E". The check on the numbers has to come before any of them writes a record.
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const StationRecord tools[] = {{}, test::LaserHead(), Punch("A", 6, 0), Punch("C", 20, 20, 5), Punch("E", 20, 10, 5, 20)};
    const struct {
        const char* what;
        // Writes the bad value into one field. The lambdas capture nothing, which lets them
        // convert to this plain function pointer, so the value has to be handed in as an argument.
        void (*spoil)(DrawingEntity&, float);
    } fields[] = {
        {"width", [](DrawingEntity& e, float v) { RadRectFields(e).Length() = v; }},
        {"height", [](DrawingEntity& e, float v) { RadRectFields(e).Width() = v; }},
        {"angle", [](DrawingEntity& e, float v) { RadRectFields(e).Angle() = v; }},
        {"centre", [](DrawingEntity& e, float v) { RadRectFields(e).Centre().Y = v; }},
    };
    for (const StationRecord& tool : tools) {
        for (const auto& f : fields) {
            for (const std::int16_t area : {0, 1}) {
                SCOPED_TRACE(tool.ShapeCode + " " + f.what + " area " + std::to_string(area));
                DrawingEntity shape = RadRect(50, 50, 60, 30, 4, tool);
                shape.Side = -1;
                RadRectFields(shape).AreaPunched() = area;
                // Comes after the shape is complete, so exactly one field is bad while the side,
                // the area and the tool are still good enough to choose a worker.
                f.spoil(shape, nan);
                Worker w;
                // A NaN compares unequal to itself: the shape is not compared after the run.
                EXPECT_TRUE(w.Run(SplitRadRect, shape, 7, false).empty());
                // The text is the same for each of the four fields and must be the only warning. A
                // second one, such as the one for a tool taken off, would fail the comparison.
                EXPECT_EQ(w.run.Warnings, Lines{"Record 12: rounded rectangle left out: its size or place is not a number"});
            }
        }
    }
}

// The split of the passes hands the worker its own copy: a tool cleared there stays on the
// drawing's shape.
TEST(SplitRadRect, ThePassesSplitHandsItACopy) {
    // With side 1 the shape is worked from outside. Of these tools only "C" has no worker there
    // and is taken off, which makes it the one that could damage the caller's shape. The other
    // three show that nothing else changes either.
    for (const StationRecord& tool : {StationRecord{}, test::LaserHead(), Punch("A", 6, 0), Punch("C", 20, 20, 5)}) {
        SCOPED_TRACE(tool.ShapeCode);
        DrawingEntity shape = RadRect(50, 50, 60, 30, 4, tool);
        shape.Side = 1;
        shape.LeadIn = {1, 5, 0, 0};
        // Taken before the split, as the reference for the unchanged shape and as the input of the
        // direct run, so that run does not depend on what the split did.
        const DrawingEntity given = shape;
        Worker viaSplit;
        std::vector<DrawingEntity> records;
        // The output object writes into the local vector and reports into the run of viaSplit, so
        // both have to be declared before it and outlive it.
        PassOutput output(viaSplit.run, records);
        // The warning names the source record. It has to be 12, the number the direct run's
        // warnings carry, or the two lists of warnings would differ for "C".
        output.SourceRecord = 12;
        PostSplitEntity(output, shape);
        EXPECT_TRUE(test::SameRecord(shape, given));
        Worker direct;
        // The vector above started empty, so the direct run is given 0 records in front instead of
        // the usual 7.
        EXPECT_TRUE(test::SameRecords(records, direct.Run(SplitRadRect, given, 0, false)));
        // Only the tool that is taken off says so.
        EXPECT_EQ(viaSplit.run.Warnings, direct.run.Warnings);
        EXPECT_EQ(viaSplit.run.Warnings.empty(), tool.ShapeCode != "C");
    }
}

}  // namespace
}  // namespace tarnivex
