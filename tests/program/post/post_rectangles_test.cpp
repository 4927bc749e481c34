/*
 * Feeds rectangle records to the workers that split them into line profiles, nibbling strokes or a
 * grid pattern, and compares what they write with expected results. A test builds a shape with
 * Rectangle, changes a few fields, runs it through Worker and checks the text listing or the side
 * flags of the output. The conventions come first, since the expected strokes and flags further
 * down follow from them: direction rule, tool extents, corners, and the tags and tool of a new
 * record. The last tests cover the choice of worker by comparing SplitRectangle's output with that
 * of the worker run directly, so they rest on the listings above them for the content.
 */
#include "program/post/shapes/post_rectangles.h"

#include <gtest/gtest.h>

#include <limits>
#include <string>
#include <vector>

#include "drawing/entity_helpers.h"
#include "fixtures/drawing_builder.h"
#include "fixtures/record_compare.h"
#include "fixtures/record_listing.h"
#include "program/post/shapes/post_rectangle_nibble.h"
#include "program/post/shapes/post_split.h"
#include "program/post/shapes/split_conventions.h"
#include "worker_fixture.h"

namespace tarnivex {
namespace {

using Lines = std::vector<std::string>;
using test::MakeAt;
using test::MakeTool;

// One worker's output in memory, behind 7 records already in the pass output unless a test
// says otherwise.
struct Worker : test::WorkerRun {
    // Option 1 is the value under which a side flag of -1 stays -1 on an unmirrored shape. Tests
    // of the option pass their own value; where two runs are compared, both need the same one.
    explicit Worker(std::int16_t directionOption = 1) : WorkerRun(directionOption, 7) {}
};

// What a worker makes of a line, without the tool path and hits that binding adds to it.
Lines Made(const std::vector<DrawingEntity>& records) {
    // The fields are chosen per record, so a record of another code that turns up among the lines
    // is listed in full.
    return test::ListRecords(records, [](const DrawingEntity& e) {
        return e.EntityCode == kCodeLineProfile ? test::WithoutLinePath() : test::FieldChoice::All();
    });
}

// Keeps the output order and one value per record, so comparing it with a vector of n equal flags
// also checks that n records were written.
std::vector<std::int16_t> Sides(const std::vector<DrawingEntity>& records) {
    std::vector<std::int16_t> sides;
    for (const DrawingEntity& e : records) sides.push_back(e.Side);
    return sides;
}

// A 100 x 50 rectangle from (0, 0) at angle 0, centre (50, 25), with tags and a dwell.
DrawingEntity Rectangle(const StationRecord& tool = {}, float length = 100, float width = 50) {
    // The centre comes from the signed sizes: a length of -100 puts it at X -50, which fits the
    // corner at (0, 0). A test that moves the corner afterwards leaves the centre where it was.
    DrawingEntity e = MakeAt(kCodeRectangle, length / 2, width / 2, tool);
    // A view onto the record's own fields: writing through rect changes e, which is why rect can
    // be const and is not needed after this function.
    const RectangleFields rect(e);
    rect.Corner() = {0, 0};
    rect.Length() = length;
    rect.Width() = width;
    e.Tag = 3;
    e.Tag2 = 4;
    // Appears in the listings as end=2:1.5000. A split shape must carry it once, on the last line
    // written, so it shows where a worker puts the end action.
    e.EndAction = {kActionDwell, 1.5f};
    return e;
}


// Takes the tool's own angle before the station's. The two stay separate in the record and in the
// listing, where tool=B/90.000/0.000 means Angle 90 and station angle 0; some workers go by the
// station angle alone.
StationRecord Punch(const char* letter, float d1, float d2, std::int16_t typeClass = 10, float angle = 0,
                    float stationAngle = 0) {
    StationRecord t = MakeTool(letter, d1, d2, typeClass, angle);
    t.AngleOffset = stationAngle;
    return t;
}

// ---- conventions ----------------------------------------------------------------------------

TEST(RectangleConventions, DirectionRuleInItsThreeForms) {
    // In the Side form a flag of -1 or 1 is kept with option 1 and two positive sides. Another
    // option turns it round, and so does one side that is not positive; a length of 0 acts like
    // -100 here. Two negative sides cancel out, and the flags 0, 2 and -3 give 0. Inside starts
    // from -1 and Outside from 1 whatever the flag: Inside with option 1 and length -100 gives 1.
    const struct {
        DirectionForm form;
        std::int16_t side, option;
        float length, width;
        std::int16_t d;
    } rows[] = {
        {DirectionForm::Side, -1, 1, 100, 50, -1},   {DirectionForm::Side, -1, 0, 100, 50, 1},
        {DirectionForm::Side, -1, 2, 100, 50, 1},    {DirectionForm::Side, 1, 1, 100, 50, 1},
        {DirectionForm::Side, -1, 1, -100, 50, 1},   {DirectionForm::Side, -1, 1, 100, -50, 1},
        {DirectionForm::Side, -1, 1, -100, -50, -1}, {DirectionForm::Side, -1, 1, 0, 50, 1},
        {DirectionForm::Side, 0, 1, 100, 50, 0},     {DirectionForm::Side, 2, 1, 100, 50, 0},
        {DirectionForm::Side, -3, 0, 100, 50, 0},    {DirectionForm::Inside, 1, 1, 100, 50, -1},
        {DirectionForm::Inside, 0, 0, 100, 50, 1},   {DirectionForm::Inside, 5, 1, -100, 50, 1},
        {DirectionForm::Outside, -1, 1, 100, 50, 1}, {DirectionForm::Outside, 0, 0, 100, 50, -1},
        {DirectionForm::Outside, 0, 1, 100, -50, -1},
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(::testing::Message() << static_cast<int>(r.form) << " side " << r.side << " option " << r.option
                                          << " sides " << r.length << " x " << r.width);
        DrawingEntity shape = Rectangle({}, r.length, r.width);
        shape.Side = r.side;
        EXPECT_EQ(DirectionRule(shape, r.form, r.option), r.d);
    }
}

// The tool measures 20 x 10, so W and H show which way it lies. By both angles, 200 + 70 = 270 is
// square to a shape at 0 and swaps them to 10 and 20. With the turned shape, 20.0002 + 10 and
// 30.0004 both round to 30.000 and match. A station angle used alone is taken as it stands, so 360
// does not match 0.
TEST(RectangleConventions, ToolExtentsAlongTheSidesByEitherToolAngle) {
    using A = ToolAngleFrom;
    // The row "station angle against a Single" needs the compare at float precision: 0.1f + 90 in
    // double is about 90.1000000015, while 90.1f is about 90.0999985. Compared as doubles, the two
    // would not match and the tool would count as lying along no side.
    const struct {
        const char* name;
        float shapeAngle, length, width;
        float angle, stationAngle;  // the tool's Angle and the angle after Station
        A from;
        // Extents along the length and along the width, each with the sign of that side. Both are
        // 0 when the tool matches no side, which leaves strokes shortened by them at full length.
        double W, H;
        bool lies;
    } rows[] = {
        {"along", 0, 100, 50, 0, 0, A::BothAnglesRounded, 20, 10, true},
        {"opposite", 0, 100, 50, 180, 0, A::BothAnglesRounded, 20, 10, true},
        {"square to the first side", 0, 100, 50, 90, 0, A::BothAnglesRounded, 10, 20, true},
        {"at a270 by both angles", 0, 100, 50, 200, 70, A::BothAnglesRounded, 10, 20, true},
        {"matching no side", 0, 100, 50, 45, 0, A::BothAnglesRounded, 0, 0, false},
        {"signs of the sides", 0, -100, -50, 0, 0, A::BothAnglesRounded, -20, -10, true},
        {"one side negative", 0, 100, -50, 90, 0, A::BothAnglesRounded, 10, -20, true},
        {"turned shape, the sum rounded", 30.0004f, 100, 50, 20.0002f, 10, A::BothAnglesRounded, 20, 10, true},
        {"over 360", 30, 100, 50, 390, 0, A::BothAnglesRounded, 20, 10, true},
        {"station angle alone: Angle ignored", 0, 100, 50, 90, 0, A::StationAngleAsStored, 20, 10, true},
        {"station angle alone: square", 0, 100, 50, 0, 270, A::StationAngleAsStored, 10, 20, true},
        {"station angle as stored, not normalised", 0, 100, 50, 0, 360, A::StationAngleAsStored, 0, 0, false},
        {"station angle against a Single", 0.1f, 100, 50, 0, 90.1f, A::StationAngleAsStored, 10, 20, true},
        {"station angle alone matching no side", 0, 100, 50, 0, 45, A::StationAngleAsStored, 0, 0, false},
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(r.name);
        DrawingEntity shape = Rectangle({}, r.length, r.width);
        RectangleFields(shape).Angle() = r.shapeAngle;
        const SideExtents x = ToolExtentsAlongSides(shape, Punch("B", 20, 10, 10, r.angle, r.stationAngle), r.from);
        EXPECT_EQ(x.W, r.W);
        EXPECT_EQ(x.H, r.H);
        EXPECT_EQ(x.Lies, r.lies);
    }
}

// The sums lay the sides at the angle as stored; the rounded directions drop what lies past the
// third decimal, which shows at the fourth decimal of a long side.
TEST(RectangleConventions, CornersFromTheSumsOrFromTheRoundedSideDirections) {
    DrawingEntity shape = Rectangle({}, 100, 50);
    RectangleFields(shape).Corner() = {10, 20};
    RectangleFields(shape).Angle() = 30.0004f;
    const RectangleCorners sums = CornersOf(shape, CornerAngles::Sums);
    const RectangleCorners rounded = CornersOf(shape, CornerAngles::RoundedSides);
    // Corners are numbered from 1, and the first is the stored corner itself, so it is compared
    // exactly.
    EXPECT_EQ(sums(1).X, 10);
    EXPECT_EQ(sums(1).Y, 20);
    // At 30 degrees the side reaches 10 + 86.60254 = 96.6025. At 30.0004 degrees, as in the sums,
    // X loses about 0.00035 and gives 96.6022, while Y gains about 0.0006 and gives 70.0006.
    EXPECT_DOUBLE_EQ(rounded(2).X, 96.6025);
    EXPECT_DOUBLE_EQ(rounded(2).Y, 70);
    EXPECT_DOUBLE_EQ(sums(2).X, 96.6022);
    EXPECT_DOUBLE_EQ(sums(2).Y, 70.0006);
    EXPECT_DOUBLE_EQ(rounded(3).X, 71.6025);
    EXPECT_DOUBLE_EQ(rounded(3).Y, 113.3013);
    EXPECT_DOUBLE_EQ(rounded(4).X, -15);  // each corner from the rounded one before: -15.00004
    EXPECT_DOUBLE_EQ(rounded(4).Y, 63.3013);
    // Corner 5 is the first corner again, so the fourth side can be taken from corner 4 to corner
    // 5 like the others.
    EXPECT_EQ(rounded(5).X, rounded(1).X);
}

TEST(RectangleConventions, ARecordTakesTheTagsAndToolItsWorkerNames) {
    Worker w;
    std::vector<DrawingEntity> sink;
    PassOutput output(w.run, sink);
    DrawingEntity shape = Rectangle(Punch("B", 20, 10), 100, 50);
    // Differs from the first tool in letter, size and angle; the letter alone tells below which of
    // the two was taken.
    shape.Tool2 = Punch("D", 30, 5, 10, 90);
    const SplitOutput out(output, shape, SourceLeads::Drop);
    const struct {
        MakingTool tool;
        CopiedTags tags;
        std::int16_t tag, tag2;
        const char* letter;
    } rows[] = {
        {MakingTool::First, CopiedTags::Both, 3, 4, "B"},
        {MakingTool::Second, CopiedTags::FirstOnly, 3, 0, "D"},
        {MakingTool::First, CopiedTags::SecondOnly, 0, 4, "B"},
        {MakingTool::Second, CopiedTags::Neither, 0, 0, "D"},
    };
    for (const auto& r : rows) {
        const DrawingEntity e = ShapeOutputRecord(out, kCodeGridPattern, r.tool, r.tags);
        EXPECT_EQ(e.EntityCode, kCodeGridPattern);
        // The name is filled up with trailing blanks, and the compare includes them.
        EXPECT_EQ(e.EntityName, "Grid Pattern      ");
        EXPECT_EQ(e.Tag, r.tag);
        EXPECT_EQ(e.Tag2, r.tag2);
        EXPECT_EQ(e.Tool.ShapeCode, r.letter);
        // The chosen tool goes into the Tool slot even when it was the shape's second one; the new
        // record's own Tool2 stays undefined.
        EXPECT_EQ(e.Tool2.Defined, 0);
        // The shape has a dwell, yet a new record starts without it. Copied here, it would be
        // repeated on every record made from the shape.
        EXPECT_EQ(e.EndAction.Action, 0);
    }
}

// ---- outline --------------------------------------------------------------------------------

TEST(RectangleProfile, FourSidesFromTheFirstCornerWithTheLeadsOnTheFirstAndLast) {
    DrawingEntity shape = Rectangle();
    shape.Side = -1;
    shape.Tool.ShapeCode = "P";  // no tool, but a letter under which the first line keeps Tool2
    shape.Tool2 = test::LaserHead();
    // The outline keeps leads as fields of its first and last line, listed as in= and out=.
    // RectangleCutPath writes them as lines of their own instead.
    shape.LeadIn = {1, 5, 90, 0};
    shape.LeadOut = {2, 5, 270, 0};
    Worker w;
    EXPECT_EQ(Made(w.Run(RectangleProfile, shape)),
              (Lines{"1: 120 'Line Profile' tags=3,4 pt2=50.0000,0.0000 pt3=100.0000,0.0000 par1=100.0000 side=-1 "
                     "tool2=P/0.000/0.000 in=1,5.0000,90.0000",
                     "2: 120 'Line Profile' tags=3,4 pt1=100.0000,0.0000 pt2=100.0000,25.0000 pt3=100.0000,50.0000 "
                     "par1=50.0000 par10=90.0000 side=-1",
                     "3: 120 'Line Profile' tags=3,4 pt1=100.0000,50.0000 pt2=50.0000,50.0000 pt3=0.0000,50.0000 "
                     "par1=100.0000 par10=180.0000 side=-1",
                     "4: 120 'Line Profile' tags=3,4 pt1=0.0000,50.0000 pt2=0.0000,25.0000 par1=50.0000 "
                     "par10=270.0000 side=-1 out=2,5.0000,270.0000 end=2:1.5000"}));

    // Under another tool letter binding drops Tool2; without leads and end action the four lines
    // differ only in their geometry.
    shape.Tool.ShapeCode = "B";
    // Leads and end action would set the first and last line apart from the others, so they have
    // to go before the lines are compared with each other.
    ClearLead(shape.LeadIn);
    ClearLead(shape.LeadOut);
    ClearEndAction(shape.EndAction);
    const auto plain = w.Run(RectangleProfile, shape);
    ASSERT_EQ(plain.size(), 4u);
    for (const DrawingEntity& e : plain) {
        // Starts from the first line and takes over just the geometry of the line under test. A
        // difference in another compared field, such as a tag, side flag or tool, then fails the
        // test.
        DrawingEntity geometryOf = plain[0];
        geometryOf.Points = e.Points;
        geometryOf.Params = e.Params;
        geometryOf.Counts = e.Counts;
        geometryOf.Extent1 = e.Extent1;
        geometryOf.Extent2 = e.Extent2;
        EXPECT_TRUE(test::SameRecord(e, geometryOf));
    }
}

// The outline's side flags by side flag, direction option and mirroring.
TEST(RectangleProfile, SideFlagsOfTheOutline) {
    // The flags follow the Side form of the direction rule. For {1, 0, 100, -50} option 0 turns
    // the flag to -1 and the negative width turns it back to 1; a flag of 0 stays 0 throughout.
    const struct {
        std::int16_t side, option;
        float length, width;
        std::int16_t expected;
    } rows[] = {
        {-1, 1, 100, 50, -1}, {-1, 0, 100, 50, 1}, {-1, 1, -100, 50, 1}, {1, 1, 100, 50, 1},
        {1, 0, 100, -50, 1},  {0, 1, 100, 50, 0},  {0, 0, -100, 50, 0},
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(::testing::Message() << "side " << r.side << " option " << r.option << " length " << r.length
                                          << " width " << r.width);
        DrawingEntity shape = Rectangle({}, r.length, r.width);
        shape.Side = r.side;
        Worker w(r.option);
        EXPECT_EQ(Sides(w.Run(RectangleProfile, shape)), std::vector<std::int16_t>(4, r.expected));
    }
}

// A mirrored rectangle runs clockwise: the first side goes back along -X.
TEST(RectangleProfile, AMirroredShapeRunsTheOtherWayRound) {
    DrawingEntity shape = Rectangle({}, -100, 50);
    // With length -100 the corner has to lie at X 100 for the shape to cover 0 to 100. The width
    // is still positive, so the second side runs up at 90 degrees, and the one negative side turns
    // the flag from -1 to 1.
    RectangleFields(shape).Corner() = {100, 0};
    shape.Side = -1;
    Worker w;
    EXPECT_EQ(Made(w.Run(RectangleProfile, shape)),
              (Lines{"1: 120 'Line Profile' tags=3,4 pt1=100.0000,0.0000 pt2=50.0000,0.0000 par1=100.0000 "
                     "par10=180.0000 side=1",
                     "2: 120 'Line Profile' tags=3,4 pt2=0.0000,25.0000 pt3=0.0000,50.0000 par1=50.0000 "
                     "par10=90.0000 side=1",
                     "3: 120 'Line Profile' tags=3,4 pt1=0.0000,50.0000 pt2=50.0000,50.0000 pt3=100.0000,50.0000 "
                     "par1=100.0000 side=1",
                     "4: 120 'Line Profile' tags=3,4 pt1=100.0000,50.0000 pt2=100.0000,25.0000 pt3=100.0000,0.0000 "
                     "par1=50.0000 par10=270.0000 side=1 end=2:1.5000"}));
}

// ---- cut path -------------------------------------------------------------------------------

TEST(RectangleCutPath, FromTheMiddleOfTheSideAtTheLengthEndRoundAndBack) {
    const std::string tail = " side=-1 tool=P/0.000/0.000";
    // The path starts at (100, 25), halfway up the second side, so that side appears as two pieces
    // of 25: sides[0] goes up to the corner and sides[4] closes the path. The other three sides
    // are whole.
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
    // A lead-in of length 5 at angle 0 begins 5 away from the start point in that direction, at
    // (105, 25), and is drawn back towards it, hence par10=180.
    const std::string leadIn = "120 'Line Profile' tags=3,4 pt1=105.0000,25.0000 pt2=102.5000,25.0000 "
                               "pt3=100.0000,25.0000 par1=5.0000 par10=180.0000" + tail;
    // The lead-out runs away from the same point in its own direction: 5 at 45 degrees adds 3.5355
    // to X and to Y, and its middle lies at half of that.
    const std::string leadOut = "120 'Line Profile' tags=3,4 pt1=100.0000,25.0000 pt2=101.7677,26.7677 "
                                "pt3=103.5355,28.5355 par1=5.0000 par10=45.0000" + tail;
    const std::string dwell = " end=2:1.5000";
    // Numbers are added last because a lead-in moves the sides down by one place. The lambda takes
    // the lines by value, so the row's own list is not changed.
    auto numbered = [](Lines lines) {
        for (std::size_t i = 0; i < lines.size(); ++i) lines[i] = std::to_string(i + 1) + ": " + lines[i];
        return lines;
    };
    // Of the kinds tried, kind 1 becomes a line, even with length 0, while -1 and 2 write nothing.
    // The dwell goes to whichever line is written last, so a row with a written lead-out moves it
    // off sides[4].
    const struct {
        const char* name;
        EntityLead in, out;
        Lines expected;
    } rows[] = {
        {"no leads", {}, {}, {sides[0], sides[1], sides[2], sides[3], sides[4] + dwell}},
        {"a lead-in", {1, 5, 0, 0}, {}, {leadIn, sides[0], sides[1], sides[2], sides[3], sides[4] + dwell}},
        {"both leads: the end action on the lead-out",
         {1, 5, 0, 0},
         {1, 5, 45, 0},
         {leadIn, sides[0], sides[1], sides[2], sides[3], sides[4], leadOut + dwell}},
        {"a lead-in of length 0 from S to S",
         {1, 0, 0, 0},
         {},
         {"120 'Line Profile' tags=3,4 pt1=100.0000,25.0000 pt2=100.0000,25.0000 pt3=100.0000,25.0000 "
          "par10=180.0000" + tail,
          sides[0], sides[1], sides[2], sides[3], sides[4] + dwell}},
        {"a lead-in of kind -1 writes no record", {-1, 5, 0, 0}, {}, {sides[0], sides[1], sides[2], sides[3], sides[4] + dwell}},
        {"an arc lead-in writes no record", {2, 5, 0, 0}, {}, {sides[0], sides[1], sides[2], sides[3], sides[4] + dwell}},
        // The end action would be lost with a lead-out that is not written: the last side keeps it.
        {"an arc lead-out: no record, the end action on the last side",
         {},
         {2, 5, 45, 0},
         {sides[0], sides[1], sides[2], sides[3], sides[4] + dwell}},
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(r.name);
        DrawingEntity shape = Rectangle(test::LaserHead());
        shape.Side = -1;
        shape.LeadIn = r.in;
        shape.LeadOut = r.out;
        // The expected lines have no tool2, so this shows that the cut path does not carry the
        // second tool over.
        shape.Tool2 = Punch("B", 10, 10);
        Worker w;
        EXPECT_EQ(Made(w.Run(RectangleCutPath, shape)), numbered(r.expected));
    }
}

TEST(RectangleCutPath, SideFlagsFollowTheSideFormAndTheMirror) {
    // In the last row option 0 and the negative length each turn the flag of 1, which brings it
    // back to 1.
    const struct {
        std::int16_t side, option;
        float length;
        std::int16_t expected;
    } rows[] = {{-1, 1, 100, -1}, {-1, 0, 100, 1}, {-1, 1, -100, 1}, {0, 1, 100, 0}, {1, 0, -100, 1}};
    for (const auto& r : rows) {
        SCOPED_TRACE(::testing::Message() << "side " << r.side << " option " << r.option << " length " << r.length);
        DrawingEntity shape = Rectangle(test::LaserHead(), r.length, 50);
        shape.Side = r.side;
        shape.LeadIn = {1, 5, 0, 0};
        shape.LeadOut = {1, 5, 0, 0};
        Worker w(r.option);
        // Seven records are five pieces of outline and two leads; the leads must have the same
        // flag as the sides.
        EXPECT_EQ(Sides(w.Run(RectangleCutPath, shape)), std::vector<std::int16_t>(7, r.expected));
    }
}

// ---- grid hits ------------------------------------------------------------------------------

// Run both ways with the shape drawing's twin: post_shape_rectangle_test.cpp.

// ---- inside nibbling ------------------------------------------------------------------------

TEST(RectangleInsideNibble, FourStrokesFromTheCornersShortOfTheNextSide) {
    // A stroke is the side less the tool's extent along it: 100 - 10 = 90 and 50 - 10 = 40, with
    // the next stroke starting at the corner itself. On the side of 15 that would leave 5, so the
    // tool's own 10 is used. The 20 x 10 tool with Angle 90 still takes 20 off the length, giving
    // 80. At station angle 45 the extents are 0 and the strokes keep 100 and 50.
    const struct {
        const char* name;
        float length;
        StationRecord tool;
        Lines expected;
    } rows[] = {
        {"a 10 x 10 tool", 100, Punch("B", 10, 10),
         {"1: 120 'Line Profile' tags=3,4 pt2=45.0000,0.0000 pt3=90.0000,0.0000 par1=90.0000 par4=2.0000 side=-1 "
          "inside=-1 tool=B/0.000/0.000",
          "2: 120 'Line Profile' tags=3,4 pt1=100.0000,0.0000 pt2=100.0000,20.0000 pt3=100.0000,40.0000 par1=40.0000 "
          "par4=2.0000 par10=90.0000 side=-1 inside=-1 tool=B/0.000/0.000",
          "3: 120 'Line Profile' tags=3,4 pt1=100.0000,50.0000 pt2=55.0000,50.0000 pt3=10.0000,50.0000 par1=90.0000 "
          "par4=2.0000 par10=180.0000 side=-1 inside=-1 tool=B/0.000/0.000",
          "4: 120 'Line Profile' tags=3,4 pt1=0.0000,50.0000 pt2=0.0000,30.0000 pt3=0.0000,10.0000 par1=40.0000 "
          "par4=2.0000 par10=270.0000 side=-1 inside=-1 tool=B/0.000/0.000 end=2:1.5000"}},
        {"a side of 15 with a tool of 10: one tool's length, not 5", 15, Punch("B", 10, 10),
         {"1: 120 'Line Profile' tags=3,4 pt2=5.0000,0.0000 pt3=10.0000,0.0000 par1=10.0000 par4=2.0000 side=-1 "
          "inside=-1 tool=B/0.000/0.000",
          "2: 120 'Line Profile' tags=3,4 pt1=15.0000,0.0000 pt2=15.0000,20.0000 pt3=15.0000,40.0000 par1=40.0000 "
          "par4=2.0000 par10=90.0000 side=-1 inside=-1 tool=B/0.000/0.000",
          "3: 120 'Line Profile' tags=3,4 pt1=15.0000,50.0000 pt2=10.0000,50.0000 pt3=5.0000,50.0000 par1=10.0000 "
          "par4=2.0000 par10=180.0000 side=-1 inside=-1 tool=B/0.000/0.000",
          "4: 120 'Line Profile' tags=3,4 pt1=0.0000,50.0000 pt2=0.0000,30.0000 pt3=0.0000,10.0000 par1=40.0000 "
          "par4=2.0000 par10=270.0000 side=-1 inside=-1 tool=B/0.000/0.000 end=2:1.5000"}},
        {"the station angle alone decides: a tool turned by its Angle still lies along", 100,
         Punch("B", 20, 10, 10, 90),
         {"1: 120 'Line Profile' tags=3,4 pt2=40.0000,0.0000 pt3=80.0000,0.0000 par1=80.0000 par4=2.0000 side=-1 "
          "inside=-1 tool=B/90.000/0.000",
          "2: 120 'Line Profile' tags=3,4 pt1=100.0000,0.0000 pt2=100.0000,20.0000 pt3=100.0000,40.0000 par1=40.0000 "
          "par4=2.0000 par10=90.0000 side=-1 inside=-1 tool=B/90.000/0.000",
          "3: 120 'Line Profile' tags=3,4 pt1=100.0000,50.0000 pt2=60.0000,50.0000 pt3=20.0000,50.0000 par1=80.0000 "
          "par4=2.0000 par10=180.0000 side=-1 inside=-1 tool=B/90.000/0.000",
          "4: 120 'Line Profile' tags=3,4 pt1=0.0000,50.0000 pt2=0.0000,30.0000 pt3=0.0000,10.0000 par1=40.0000 "
          "par4=2.0000 par10=270.0000 side=-1 inside=-1 tool=B/90.000/0.000 end=2:1.5000"}},
        {"a tool angle matching no side: full sides", 100, Punch("B", 10, 10, 10, 0, 45),
         {"1: 120 'Line Profile' tags=3,4 pt2=50.0000,0.0000 pt3=100.0000,0.0000 par1=100.0000 par4=2.0000 side=-1 "
          "inside=-1 tool=B/0.000/45.000",
          "2: 120 'Line Profile' tags=3,4 pt1=100.0000,0.0000 pt2=100.0000,25.0000 pt3=100.0000,50.0000 par1=50.0000 "
          "par4=2.0000 par10=90.0000 side=-1 inside=-1 tool=B/0.000/45.000",
          "3: 120 'Line Profile' tags=3,4 pt1=100.0000,50.0000 pt2=50.0000,50.0000 pt3=0.0000,50.0000 par1=100.0000 "
          "par4=2.0000 par10=180.0000 side=-1 inside=-1 tool=B/0.000/45.000",
          "4: 120 'Line Profile' tags=3,4 pt1=0.0000,50.0000 pt2=0.0000,25.0000 par1=50.0000 par4=2.0000 "
          "par10=270.0000 side=-1 inside=-1 tool=B/0.000/45.000 end=2:1.5000"}},
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(r.name);
        DrawingEntity shape = Rectangle(r.tool, r.length, 50);
        // Comes out as par4=2.0000 on all four strokes.
        RectangleFields(shape).EndAdjust() = 2;
        shape.Side = 1;  // the inside form whatever the shape's side flag
        shape.LeadIn = {1, 5, 0, 0};  // dropped
        Worker w;
        EXPECT_EQ(Made(w.Run(RectangleInsideNibble, shape)), r.expected);
    }
}

TEST(RectangleInsideNibble, StrokesTakeTheInsideSideValue) {
    // The inside value starts at -1, and option 0 and a negative width each turn it once; in the
    // last row both apply and it is -1 again.
    const struct {
        std::int16_t option;
        float width;
        std::int16_t expected;
    } rows[] = {{1, 50, -1}, {0, 50, 1}, {1, -50, 1}, {0, -50, -1}};
    for (const auto& r : rows) {
        DrawingEntity shape = Rectangle(Punch("B", 10, 10), 100, r.width);
        Worker w(r.option);
        EXPECT_EQ(Sides(w.Run(RectangleInsideNibble, shape)), std::vector<std::int16_t>(4, r.expected));
    }
}

// ---- the choice of worker -------------------------------------------------------------------

TEST(SplitRectangle, OneRowPerLineOfTheChoiceTable) {
    // The number after the sizes is the station class: 10 by default, and 20 leads to the workers
    // for indexed tools. The A tools are the round ones, with one size and a second of 0.
    const StationRecord b10 = Punch("B", 10, 10), b20 = Punch("B", 10, 10, 20), a10 = Punch("A", 10, 0),
                        a20 = Punch("A", 10, 0, 20);
    StationRecord undefinedB = b10;
    // The letter B and the sizes stay, so row 1 shows that the choice looks at Defined and not at
    // the letter.
    undefinedB.Defined = 0;
    // Differs from b10 in its class alone: 9 makes it a cutting head. As a second tool it does not
    // count as a punching one, which rows 10 and 11 rely on.
    const StationRecord cuttingHead = Punch("B", 10, 10, 9);
    using Split = void (*)(PassOutput&, DrawingEntity&);
    // The order of the choices matters, and several rows would also fit a later one: row 1 has a
    // second tool, an outside flag and a count, yet the undefined tool decides. Side 2 counts as
    // outside here and -5 as inside, although the Side form of the direction rule gives 0 for 2.
    const struct {
        const char* name;
        StationRecord tool, tool2;
        std::int16_t side, count;
        Split worker;
        std::size_t records;
    } rows[] = {
        {"1: no tool, whatever its letter, side and count", undefinedB, b10, 1, 1, RectangleProfile, 4},
        {"2: a cutting head with a count and a second tool", cuttingHead, b10, -1, 1, RectangleCutPath, 5},
        {"3: outside, a second punching tool", b20, a10, 1, 1, RectangleOutsideTwoToolNibble, 4},
        {"4: outside, station class 20, a count", b20, {}, 1, 1, RectangleOutsideIndexedNibble, 4},
        {"5: outside with a count goes by the tools, never to the grid", b10, {}, 2, 1, RectangleOutsideNibble, 4},
        {"6: a count ahead of a second tool", b10, a10, 0, 1, RectangleGridHits, 1},
        {"7: a second punching tool that is round", b10, a10, 0, 0, RectangleInsideRoundTwoToolNibble, 4},
        {"7: a round first tool with a second", a10, b10, -1, 0, RectangleInsideRoundTwoToolNibble, 4},
        {"8: a second punching tool", b10, b20, 0, 0, RectangleInsideTwoToolNibble, 4},
        {"9: a round tool on class 20", a20, {}, 0, 0, RectangleInsideIndexedNibble, 4},
        {"10: a round tool", a10, cuttingHead, -1, 0, RectangleInsideRoundNibble, 4},
        {"11: otherwise, a second tool on a cutting head is no second punching tool", b10, cuttingHead, -5, 0,
         RectangleInsideNibble, 4},
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(r.name);
        DrawingEntity shape = Rectangle(r.tool);
        shape.Tool2 = r.tool2;
        shape.Side = r.side;
        // The count leads to the grid worker when the side flag is not outside, as in row 6; in
        // row 5 the outside flag takes precedence.
        RectangleFields(shape).AreaPunched() = r.count;
        Worker w;
        const auto out = w.Run(SplitRectangle, shape);
        // No row passes the rectangle through any more, nor warns.
        EXPECT_TRUE(w.run.Warnings.empty());
        // The worker's own output, record for record.
        Worker direct;
        // Checked apart from the listings, because two empty outputs would also compare equal. The
        // cut path has 5 records as the shape has no leads, and the grid is a single record.
        EXPECT_EQ(out.size(), r.records);
        EXPECT_EQ(test::ListRecords(out), test::ListRecords(direct.Run(r.worker, shape)));
    }
}

// The split of the preparation passes hands its own copy on: what it writes is the worker's, and
// the entity it was given stays as it was.
// A damaged record whose size, place or angle is no number: whichever worker its tool would
// choose, nothing is written and the warning says what is wrong, not a count of hits.
TEST(SplitRectangle, ASizeThatIsNotANumberLeavesTheShapeOutSayingSo) {
    const float nan = std::numeric_limits<float>::quiet_NaN();
    // With area 0 these lead to different workers: the outline, the cut path, and the inside
    // nibbling for a rectangular and for a round tool. Area 1 sends the two punches to the grid
    // instead, so the check has to come before the choice.
    const StationRecord tools[] = {{}, test::LaserHead(), Punch("B", 10, 10), Punch("A", 10, 10)};
    const struct {
        const char* what;
        // The lambdas capture nothing, so they convert to this plain function pointer.
        void (*spoil)(DrawingEntity&, float);
    } fields[] = {
        {"length", [](DrawingEntity& e, float v) { RectangleFields(e).Length() = v; }},
        {"width", [](DrawingEntity& e, float v) { RectangleFields(e).Width() = v; }},
        {"angle", [](DrawingEntity& e, float v) { RectangleFields(e).Angle() = v; }},
        {"centre", [](DrawingEntity& e, float v) { RectangleFields(e).Centre().X = v; }},
    };
    for (const StationRecord& tool : tools) {
        for (const auto& f : fields) {
            for (const std::int16_t area : {0, 1}) {
                SCOPED_TRACE(tool.ShapeCode + " " + f.what + " area " + std::to_string(area));
                DrawingEntity shape = Rectangle(tool);
                shape.Side = -1;
                RectangleFields(shape).AreaPunched() = area;
                // Has to follow Rectangle, which fills in the sizes and the centre and would
                // overwrite the NaN.
                f.spoil(shape, nan);
                Worker w;
                // A NaN compares unequal to itself: the shape is not compared after the run.
                EXPECT_TRUE(w.Run(SplitRectangle, shape, 7, false).empty());
                // Compares the whole list, so a second warning fails the test as well as a missing
                // one.
                EXPECT_EQ(w.run.Warnings, Lines{"Record 12: rectangle left out: its size or place is not a number"});
            }
        }
    }
}

TEST(SplitRectangle, TheSplitOfThePassesHandsItACopy) {
    for (const StationRecord& tool : {StationRecord{}, test::LaserHead(), Punch("B", 10, 10)}) {
        SCOPED_TRACE(tool.ShapeCode);
        DrawingEntity shape = Rectangle(tool);
        shape.Side = -1;
        // Each tool treats the lead-in differently: the outline keeps it on its first line, the
        // cut path writes an extra line and the nibbling drops it. Both routes have to agree on
        // all three.
        shape.LeadIn = {1, 5, 0, 0};
        // Taken before the split, since it serves both as the reference for an unchanged shape and
        // as the input of the direct run.
        const DrawingEntity given = shape;
        Worker viaSplit;
        std::vector<DrawingEntity> records;
        PassOutput output(viaSplit.run, records);
        PostSplitEntity(output, shape);
        // SplitRectangle takes its entity by non-const reference, so a split that passed on the
        // caller's record instead of a copy could change it.
        EXPECT_TRUE(test::SameRecord(shape, given));
        Worker direct;
        // The 0 replaces the usual 7 records in front, because the records vector of the other run
        // starts empty; the two runs would otherwise begin from different output.
        EXPECT_TRUE(test::SameRecords(records, direct.Run(SplitRectangle, given, 0)));
        EXPECT_TRUE(viaSplit.run.Warnings.empty());
    }
}

}  // namespace
}  // namespace tarnivex
