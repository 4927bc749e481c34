/*
 * Checks how a rectangle is replaced by what the machine does for it: cut strokes, nibbled
 * strokes, one punch, or a grid of hits. Most tests build a rectangle with the fixture, set the
 * tool, side and options of a table row, run a worker or the splitter, and compare the output with
 * records worked out by hand. The first tests cover the choice of the worker, the middle ones the
 * geometry of the workers, and the last one sends a saved drawing through the whole shapes pass.
 * The run and suite objects are shared by the rows of a test, so rows set or clear what they
 * depend on. GoogleTest makes a new fixture for each test, so nothing carries over between tests.
 */
#include "program/hits/rectangles.h"

#include <gtest/gtest.h>

#include <limits>
#include <string>
#include <vector>

#include "drawing/bind.h"
#include "drawing/entity_helpers.h"
#include "shape_fixture.h"
#include "program/hits/passes.h"
#include "program/hits/split.h"

namespace tarnivex::test {
namespace {

using W = RectangleWorker;

// Shape values handed on to the strokes, distinct so that each shows where it lands.
constexpr float kEndAdjust = 2, kRoundValue = 3, kRoundValue2 = 4;

// Adds to the shared shape fixture a builder for rectangles, a runner for the nibbling members, a
// builder for four expected strokes, and the tools used throughout. Expected records start from
// the same shape as the input, so fields that a worker should pass on, such as the tag, are
// compared as well.
class RectangleShapes : public ShapeTest<ProfileRectangle, ProfileRectangleFromLead> {
protected:
    // A rectangle centred at (cx, cy), length L along A and width W, with its first corner
    // where binding puts it. Its other fields are as a drawing holds them.
    DrawingEntity Rectangle(float L, float W, float A = 0, const StationRecord& tool = {},
                            std::int16_t side = -1, float cx = 0, float cy = 0) {
        DrawingEntity r = MakeAt(kCodeRectangle, cx, cy, tool);
        const RectangleFields rect(r);
        rect.Length() = L;
        rect.Width() = W;
        rect.Angle() = A;
        rect.EndAdjust() = kEndAdjust;
        rect.RoundToolValue() = kRoundValue;
        rect.RoundToolValue2() = kRoundValue2;
        r.Side = side;
        rect.CornerCode() = -1;
        // The tag and the end action are set to values other than their defaults, so a stroke that
        // loses the tag, or carries the end action in the wrong place, differs from what is
        // expected.
        r.Tag = 77;
        r.EndAction = {kActionPartChute, 1.5f};
        // The corner is worked out on a copy with its tool cleared, and only the corner is taken
        // back. The shape itself keeps its tool and stays otherwise unbound, so a test sees the
        // worker's effect and not that of binding. This has to come after length, width and angle
        // are set, since binding reads them from the copy.
        DrawingEntity corner = r;
        ClearStationRecord(corner.Tool);
        BindEntity(corner, run.Bind);
        rect.Corner() = RectangleFields(corner).Corner();
        return r;
    }

    std::vector<DrawingEntity> Nibble(const DrawingEntity& shape, RectangleNibbling member,
                                      RectangleDirections how = RectangleDirections::Rounded) {
        std::vector<DrawingEntity> records;
        PassOutput output(run, records);
        NibbleRectangleSides(output, shape, member, how);
        // The output's own counter has to agree with the four strokes written. It is an EXPECT, so
        // the records are still returned and compared after a mismatch.
        EXPECT_EQ(output.OutputRecordNumber, 4);
        return records;
    }

    // Four strokes from the given starts and ends, all with one side flag and tool; the fourth
    // with the shape's end action.
    static std::vector<DrawingEntity> Strokes(const DrawingEntity& shape, const Side (&sides)[4],
                                              std::int16_t flag, const StationRecord& tool,
                                              const StationRecord* even = nullptr) {
        std::vector<DrawingEntity> out;
        for (int k = 0; k < 4; ++k) {
            // With a second tool given, sides 2 and 4 (k = 1 and 3) take it and sides 1 and 3 keep
            // the first. Without one, the four sides share the same tool.
            const StationRecord& t = even && k % 2 == 1 ? *even : tool;
            out.push_back(Line(shape, sides[k].from, sides[k].to, sides[k].length,
                               sides[k].direction, flag, t));
        }
        out[3].EndAction = shape.EndAction;
        return out;
    }

    // The first two numbers are the tool's sizes, so oblong is 20 along and 10 across when not
    // turned. The last one selects the station: in the cases below 10 is one that punches without
    // turning the tool, 25 and 30 are turnable, and 1 and 5 are treated as cutting heads. Changing
    // a size here moves the expected end points of many tests, as strokes stop short by it.
    const StationRecord square = MakeTool("B", 10, 10, 10);
    const StationRecord oblong = MakeTool("D", 20, 10, 10);
    const StationRecord round = MakeTool("A", 10, 10, 10);
    const StationRecord cutter = MakeTool("P", 0, 0, 1);
};

// ---- choice of the worker ----------------------------------------------------------------

TEST_F(RectangleShapes, TravelSenseIsSideTimesFieldTimesTurningOrNoneOutsideTheField) {
    struct Case {
        std::int16_t side, field;
        int optionOne, otherOption;  // 9: no worker
    };
    // The rows follow side * field * t, where t is 1 for option 1 and -1 for another option. Side
    // 1 with field -1 gives -1 under option 1 and 1 otherwise. A side outside -1 to 1 counts as 0
    // and settles the result at 0 before the field's range matters, so side -3 with field 7 still
    // has a sense, while side 1 with field 2 has none.
    const Case cases[] = {
        {-1, -1, 1, -1}, {-1, 0, 0, 0}, {-1, 1, -1, 1},  {1, -1, -1, 1},
        {1, 0, 0, 0},    {1, 1, 1, -1}, {0, 1, 0, 0},    {5, -1, 0, 0},
        {-3, 7, 0, 0},   {1, 2, 9, 9},  {-1, -2, 9, 9},  {1, 300, 9, 9},
    };
    for (const Case& c : cases) {
        // Option 2 stands beside 0 to show that the test is for 1 and not for non-zero.
        for (const std::int16_t option : {1, 0, 2}) {
            SCOPED_TRACE(::testing::Message() << "side " << c.side << " field " << c.field
                                              << " option " << option);
            const int want = option == 1 ? c.optionOne : c.otherOption;
            const auto sense = RectangleTravelSense(c.side, c.field, option);
            if (want == 9) {
                EXPECT_FALSE(sense.has_value());
            } else {
                // ASSERT ends the test here, because reading an empty optional on the next line
                // would be undefined.
                ASSERT_TRUE(sense.has_value());
                EXPECT_EQ(*sense, want);
            }
        }
    }
}

TEST_F(RectangleShapes, WorkerByToolsSideAndAreaFlagStationBeforeLetter) {
    // This tool has the round letter but sits at a cutting head. As a second tool it must count as
    // absent: if the letter were read first, the inside rows would turn into the round two-tool
    // worker.
    StationRecord notPunching = MakeTool("A", 10, 10, 5);
    // Keeps the letter and sizes of a usable tool and clears just the flag, so the row shows that
    // Defined alone decides whether there is a second tool.
    StationRecord undefinedSecond = square;
    undefinedSecond.Defined = 0;
    const StationRecord turnable = MakeTool("B", 10, 10, 25);
    const StationRecord turnableRound = MakeTool("A", 10, 10, 25);
    struct Case {
        const char* what;
        StationRecord tool, tool2;
        std::int16_t side, area;
        W worker;
    };
    // The rows fix an order of precedence. A cutting head as first tool wins over the area flag
    // and a second tool. Outside, the area flag is ignored, and a second punching tool comes
    // before a turnable station. Inside, a non-zero area flag wins even with two tools; then comes
    // the pair of tools, where one round tool of the two is enough for the round worker; then a
    // turnable station, even for a round tool; then the letter. Side 0 goes with the inside.
    const Case cases[] = {
        {"outside, area flag set", square, {}, 1, 1, W::NibbleOutside},
        {"outside, second tool", square, square, 1, 0, W::NibbleOutsideTwoTools},
        {"outside, turnable station", turnable, {}, 1, 0, W::NibbleOutsideTurned},
        {"outside, second tool before turnable", turnable, round, 1, 0, W::NibbleOutsideTwoTools},
        {"outside, second tool at a cutting head", square, notPunching, 1, 0, W::NibbleOutside},
        {"inside, area flag set even with two tools", square, square, -1, 1, W::PunchArea},
        {"inside, area flag -1", square, {}, -1, -1, W::PunchArea},
        {"inside, round second tool", square, round, -1, 0, W::NibbleInsideRoundTwoTools},
        {"inside, round first tool", round, square, -1, 0, W::NibbleInsideRoundTwoTools},
        {"inside, two square tools", square, oblong, -1, 0, W::NibbleInsideTwoTools},
        {"inside, second tool at a cutting head", square, notPunching, -1, 0, W::NibbleInside},
        {"inside, second tool not defined", square, undefinedSecond, -1, 0, W::NibbleInside},
        {"inside, round at a turnable station", turnableRound, {}, -1, 0, W::NibbleInsideTurned},
        {"inside, round", round, {}, -1, 0, W::NibbleInsideRound},
        {"inside, round, second at a cutting head", round, notPunching, -1, 0,
         W::NibbleInsideRound},
        {"inside, square", square, {}, -1, 0, W::NibbleInside},
        {"side 0 is inside", oblong, {}, 0, 0, W::NibbleInside},
        {"cutting head", cutter, square, -1, 1, W::ProfileFromLead},
        {"no tool", {}, {}, 1, 0, W::Profile},
    };
    // With profiling on, the material field is consulted for sides 1 and -1. The rows therefore
    // also rely on the fixture's field lying within -1 to 1, as another value would give no
    // worker.
    suite.Profiling = true;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        DrawingEntity shape = Rectangle(100, 60, 0, c.tool, c.side);
        shape.Tool2 = c.tool2;
        // The second tool and the area flag are not parameters of Rectangle, so they are set on
        // the finished shape before the choice is made.
        RectangleFields(shape).AreaPunched() = c.area;
        EXPECT_EQ(ChooseRectangleWorker(shape, suite).Worker, c.worker);
    }
}

TEST_F(RectangleShapes, SenseOfTheProfileWorkersAndShapesLeftOutByTheMaterialField) {
    struct Case {
        const char* what;
        bool profiling;
        StationRecord tool;
        std::int16_t side, field, option;
        W worker;
        std::int16_t sense;
    };
    // The rows combine the sense with the worker. The cutting head with side -1, field -1 and
    // option 0 gives (-1) * (-1) * (-1) = -1. Without profiling the sense stays 0 whatever the
    // field holds, even 2. A field out of range removes the shape when its side is 1 or -1, yet
    // side 0 with field 2 is still nibbled inside.
    const Case cases[] = {
        {"no tool, no profiling: field not consulted", false, {}, 1, 2, 1, W::Profile, 0},
        {"no tool, no profiling, side -1", false, {}, -1, 1, 1, W::Profile, 0},
        {"no tool, option 1", true, {}, 1, 1, 1, W::Profile, 1},
        {"no tool, option 0", true, {}, 1, 1, 0, W::Profile, -1},
        {"no tool, field 2", true, {}, 1, 2, 1, W::None, 0},
        {"cutting head, side 0", true, cutter, 0, 1, 1, W::ProfileFromLead, 0},
        {"cutting head, side 5", true, cutter, 5, -1, 1, W::ProfileFromLead, 0},
        {"cutting head, side -1, field -1", true, cutter, -1, -1, 0, W::ProfileFromLead, -1},
        {"cutting head, field 3", true, cutter, -1, 3, 1, W::None, 0},
        // The field is read before the tool is looked at: punched shapes go too.
        {"punched outside, field 2", true, MakeTool("B", 10, 10, 10), 1, 2, 1, W::None, 0},
        {"punched inside, field -5", true, MakeTool("B", 10, 10, 10), -1, -5, 1, W::None, 0},
        {"punched, side 0, field 2", true, MakeTool("B", 10, 10, 10), 0, 2, 1, W::NibbleInside,
         0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Profiling, the material field and the direction option live outside the shape and last
        // until they are changed, so every row sets the three of them before asking for a worker.
        suite.Profiling = c.profiling;
        suite.Material.ProfileValue[23] = c.field;
        SetDirectionOption(c.option);
        const DrawingEntity shape = Rectangle(100, 50, 0, c.tool, c.side);
        const RectangleChoice choice = ChooseRectangleWorker(shape, suite);
        EXPECT_EQ(choice.Worker, c.worker);
        EXPECT_EQ(choice.Sense, c.sense);
        const auto out = Split(SplitRectangleShape, shape);
        // Two truth values that must differ: the output is empty exactly when no worker was
        // chosen. A shape dropped by the material field goes without a warning, unlike one that
        // cannot be counted or has no proper size.
        EXPECT_NE(out.empty(), c.worker != W::None);
        EXPECT_TRUE(run.Warnings.empty());
    }
}

TEST_F(RectangleShapes, SplitterWritesWhatItsChosenWorkerWrites) {
    struct Case {
        const char* what;
        DrawingEntity shape;
        void (*worker)(PassOutput&, const DrawingEntity&);
    };
    // These shapes need a second tool or the area flag, which Rectangle does not set, so they are
    // completed here and copied into the table.
    DrawingEntity area = Rectangle(100, 60, 0, square);
    RectangleFields(area).AreaPunched() = 1;
    DrawingEntity twoRound = Rectangle(100, 60, 0, oblong);
    twoRound.Tool2 = round;
    DrawingEntity two = Rectangle(100, 60, 0, oblong);
    two.Tool2 = Turned(MakeTool("D", 30, 10, 10), 90);
    DrawingEntity outsideTwo = Rectangle(100, 60, 0, round, 1);
    outsideTwo.Tool2 = square;
    // One row for each worker that takes just an output and a shape. The cut profiles need a sense
    // as well and are tested further down. Each shape is made so that the splitter should choose
    // the worker named beside it; a wrong choice shows up as different records, not as a wrong
    // name.
    const Case cases[] = {
        {"area", area, PunchRectangleArea},
        {"inside", Rectangle(100, 60, 0, oblong), NibbleRectangleInside},
        {"inside turned", Rectangle(100, 60, 0, MakeTool("D", 20, 10, 30)),
         NibbleRectangleInsideTurned},
        {"inside two tools", two, NibbleRectangleInsideTwoTools},
        {"inside round", Rectangle(100, 60, 0, round), NibbleRectangleInsideRound},
        {"inside round two tools", twoRound, NibbleRectangleInsideRoundTwoTools},
        {"outside", Rectangle(100, 60, 0, square, 1), NibbleRectangleOutside},
        {"outside turned", Rectangle(100, 60, 0, MakeTool("D", 20, 10, 30), 1),
         NibbleRectangleOutsideTurned},
        {"outside two tools", outsideTwo, NibbleRectangleOutsideTwoTools},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const auto direct = Run(c.worker, c.shape);
        // Two empty results would compare equal, so a worker that wrote nothing has to stop the
        // test before the comparisons.
        ASSERT_FALSE(direct.empty());
        EXPECT_TRUE(Split(SplitRectangleShape, c.shape) == direct);
        // Through the split dispatch, as the shapes pass hands it on.
        EXPECT_TRUE(Split(SplitEntity, c.shape) == direct);
    }
}

// ---- cut profiles ------------------------------------------------------------------------

TEST_F(RectangleShapes, ProfileRunsFromTheFirstCornerInTheSenseAsked) {
    struct Case {
        const char* what;
        float L, W, A;
        std::int16_t sense, side, option;
        Point corners[4];
        float directions[4];
        std::int16_t flag;
    };
    // The start is (-L/2, -W/2), turned by A, after the width has taken the sign that gives L * W
    // the sign of the sense. Length -100 and width 50 with sense 1 thus use width -50 and start at
    // (50, 25). Sense 0 leaves the signs alone. The flag is the side, times -1 for a clockwise
    // run, times -1 again for an option other than 1: the inside cut with option 0 gives -1 * -1 =
    // 1.
    const Case cases[] = {
        {"counter-clockwise", 100, 50, 0, 1, 1, 1,
         {{-50, -25}, {50, -25}, {50, 25}, {-50, 25}}, {0, 90, 180, 270}, 1},
        {"clockwise", 100, 50, 0, -1, 1, 1,
         {{-50, 25}, {50, 25}, {50, -25}, {-50, -25}}, {0, 270, 180, 90}, -1},
        {"sense 0 keeps a negative width clockwise", 100, -50, 0, 0, 1, 1,
         {{-50, 25}, {50, 25}, {50, -25}, {-50, -25}}, {0, 270, 180, 90}, -1},
        {"sense 1 turns a negative width", 100, -50, 0, 1, 1, 1,
         {{-50, -25}, {50, -25}, {50, 25}, {-50, 25}}, {0, 90, 180, 270}, 1},
        {"mirrored length", -100, 50, 0, 1, 1, 1,
         {{50, 25}, {-50, 25}, {-50, -25}, {50, -25}}, {180, 270, 0, 90}, 1},
        {"rotated", 100, 50, 90, 1, 1, 1,
         {{25, -50}, {25, 50}, {-25, 50}, {-25, -50}}, {90, 180, 270, 0}, 1},
        {"inside cut, option 0", 100, 50, 0, 1, -1, 0,
         {{-50, -25}, {50, -25}, {50, 25}, {-50, 25}}, {0, 90, 180, 270}, 1},
        {"side 7 counts as 0", 100, 50, 0, 1, 7, 1,
         {{-50, -25}, {50, -25}, {50, 25}, {-50, 25}}, {0, 90, 180, 270}, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        SetDirectionOption(c.option);
        const DrawingEntity shape = Rectangle(c.L, c.W, c.A, {}, c.side);
        std::vector<DrawingEntity> want;
        // The index (k + 1) % 4 leads the fourth stroke back to the first corner and closes the
        // outline. Lengths are positive even for mirrored shapes, because the direction already
        // carries the sign; strokes 1 and 3 follow the length, 2 and 4 the width.
        for (int k = 0; k < 4; ++k) {
            want.push_back(Line(shape, c.corners[k], c.corners[(k + 1) % 4],
                                k % 2 == 0 ? 100.0f : 50.0f, c.directions[k], c.flag, shape.Tool));
        }
        want[3].EndAction = shape.EndAction;
        EXPECT_TRUE(SameAsBound(Profile(shape, c.sense), want));
    }
}

TEST_F(RectangleShapes, ProfileCarriesLeadsSecondToolAndEndActionOnFirstAndLastStroke) {
    // Without a first tool the leads are not drawn as strokes of their own. They stay as fields:
    // the lead-in on the stroke that starts the outline, the lead-out on the one that ends it.
    DrawingEntity shape = Rectangle(100, 50, 0, {}, 1);
    shape.LeadIn = {1, 5, 270, 0};
    shape.LeadOut = {1, 5, 180, 0};
    shape.Tool2 = square;
    const auto out = Profile(shape, 1);
    std::vector<DrawingEntity> want = {
        Line(shape, {-50, -25}, {50, -25}, 100, 0, 1, shape.Tool),
        Line(shape, {50, -25}, {50, 25}, 50, 90, 1, shape.Tool),
        Line(shape, {50, 25}, {-50, 25}, 100, 180, 1, shape.Tool),
        Line(shape, {-50, 25}, {-50, -25}, 50, 270, 1, shape.Tool),
    };
    want[0].LeadIn = shape.LeadIn;
    want[0].Tool2 = shape.Tool2;  // binding a cut line clears it again
    want[3].LeadOut = shape.LeadOut;
    want[3].EndAction = shape.EndAction;
    EXPECT_TRUE(SameAsBound(out, want));
    // The size is asserted first because the next lines index the output. They read leads and end
    // actions straight from the records written, as the comparison above goes through binding,
    // which can clear fields.
    ASSERT_EQ(out.size(), 4u);
    EXPECT_EQ(out[0].LeadIn, shape.LeadIn);
    EXPECT_EQ(out[3].LeadOut, shape.LeadOut);
    for (int k = 0; k < 3; ++k) EXPECT_EQ(out[k].EndAction, EndAction{});
}

TEST_F(RectangleShapes, ProfileFromLeadStartsAndEndsInTheMiddleOfTheFarSide) {
    struct Case {
        const char* what;
        float L, W, A;
        std::int16_t sense;
        Point points[5];
        float directions[5];
        float lengths[5];
        std::int16_t flag;
    };
    // The path starts at (L/2, 0), the middle of a side, so that side is cut in two halves of 25
    // and five strokes are needed; 25 + 100 + 50 + 100 + 25 is the full outline of 300. The first
    // half runs towards the +W end, with the width's sign set by the sense as for the plain
    // profile. In the last row sense 0 keeps L * W negative, hence clockwise and flag -1.
    const Case cases[] = {
        {"counter-clockwise", 100, 50, 0, 1,
         {{50, 0}, {50, 25}, {-50, 25}, {-50, -25}, {50, -25}}, {90, 180, 270, 0, 90},
         {25, 100, 50, 100, 25}, 1},
        {"clockwise", 100, 50, 0, -1,
         {{50, 0}, {50, -25}, {-50, -25}, {-50, 25}, {50, 25}}, {270, 180, 90, 0, 270},
         {25, 100, 50, 100, 25}, -1},
        // The lead point lies at the +L end of the length axis: here below the centre.
        {"rotated and mirrored, sense of the signs", -100, 50, 90, 0,
         {{0, -50}, {-25, -50}, {-25, 50}, {25, 50}, {25, -50}}, {180, 90, 0, 270, 180},
         {25, 100, 50, 100, 25}, -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const DrawingEntity shape = Rectangle(c.L, c.W, c.A, cutter, 1);
        std::vector<DrawingEntity> want;
        for (int k = 0; k < 5; ++k) {
            // The index (k + 1) % 5 brings the last half side back to the starting point, so the
            // cut closes where it began.
            want.push_back(Line(shape, c.points[k], c.points[(k + 1) % 5], c.lengths[k],
                                c.directions[k], c.flag, cutter));
        }
        want[4].EndAction = shape.EndAction;
        EXPECT_TRUE(SameAsBound(Profile(shape, c.sense, true), want));
    }
}

TEST_F(RectangleShapes, ProfileFromLeadWritesLeadStrokesAndPutsTheEndActionLast) {
    // The outline is the same for all rows; they differ in the strokes put before and after it.
    // With both leads there are seven strokes, with odd kinds just these five.
    const std::vector<Point> outline = {{50, 0}, {50, 25}, {-50, 25}, {-50, -25}, {50, -25}};
    const float directions[] = {90, 180, 270, 0, 90};
    const float lengths[] = {25, 100, 50, 100, 25};
    struct Case {
        const char* what;
        std::int16_t in, out;
    };
    const Case cases[] = {
        {"both leads", 1, 1},
        {"lead-in only", 1, 0},
        {"lead-out only", 0, 1},
        // Kinds other than 1 write no lead stroke; without a lead-out stroke the end action
        // stays on the outline's last stroke, so a stop or part chute is never lost.
        {"odd kinds", 2, 3},
        {"negative kinds", -1, -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        DrawingEntity shape = Rectangle(100, 50, 0, cutter, 1);
        // The lead angles point away from the outline. For 45 degrees and length 10 the lead-in
        // starts at 50 + 10 * cos 45 = 57.0711, 10 * sin 45 = 7.0711, and travels back to (50, 0),
        // so its stroke has direction 225. The lead-out leaves (50, 0) and keeps its angle of 315.
        shape.LeadIn = {c.in, 10, 45, 0};
        shape.LeadOut = {c.out, 10, 315, 0};
        std::vector<DrawingEntity> want;
        // The lead keeps its own length and direction, not those of its rounded points.
        if (c.in == 1)
            want.push_back(Line(shape, {57.0711f, 7.0711f}, {50, 0}, 10, 225, 1, cutter));
        for (int k = 0; k < 5; ++k)
            want.push_back(Line(shape, outline[k], outline[(k + 1) % 5], lengths[k],
                                directions[k], 1, cutter));
        if (c.out == 1)
            want.push_back(Line(shape, {50, 0}, {57.0711f, -7.0711f}, 10, 315, 1, cutter));
        // Set after the optional lead-out has been added, so that it lands on whichever stroke
        // comes last.
        want.back().EndAction = shape.EndAction;

        const auto out = Profile(shape, 1, true);
        EXPECT_TRUE(SameAsBound(out, want));
        // Leads written as strokes must not remain as fields too, or a later step could add them
        // again. The second tool is cleared in the same way.
        for (const DrawingEntity& r : out) {
            EXPECT_EQ(r.LeadIn, EntityLead{});
            EXPECT_EQ(r.LeadOut, EntityLead{});
            EXPECT_EQ(r.Tool2.Defined, 0);
        }
        // Written as i + 1 < size because size() - 1 would wrap to a huge number on an empty
        // output.
        for (std::size_t i = 0; i + 1 < out.size(); ++i) EXPECT_EQ(out[i].EndAction, EndAction{});
    }
}

// ---- punched-out area --------------------------------------------------------------------

TEST_F(RectangleShapes, AreaIsOnePunchWhenTheToolCoversIt) {
    // At length 20 the tool fits exactly; at 19.9 it overhangs slightly, which still counts as
    // covering. The shape and the tool are both turned by 30 degrees, so the tool's sides lie
    // along the rectangle's, and the centre away from the origin shows that the hit is placed at
    // the centre.
    for (const float L : {20.0f, 19.9f}) {
        SCOPED_TRACE(L);
        DrawingEntity shape = Rectangle(L, 20, 30, MakeTool("B", 20, 20, 10, 30), -1, 100, 50);
        RectangleFields(shape).AreaPunched() = 1;
        shape.Tool2 = square;  // ignored
        DrawingEntity punch = Replacement(shape, kCodePunch, "Punch");
        PunchFields(punch).Hit() = {100, 50};
        const auto out = Run(PunchRectangleArea, shape);
        EXPECT_TRUE(SameAsBound(out, {punch}));
        EXPECT_EQ(PunchFields(out[0]).Hit(), (Point{100, 50}));
    }
}

TEST_F(RectangleShapes, AreaIsOneStrokeThroughTheCentreWhenTheToolSpansOneSize) {
    struct Case {
        const char* what;
        float L, W, A;
        StationRecord tool;
        Point from, to;
        float length, direction;
    };
    // A tool that spans one size needs a single pass along the other. The stroke runs on the
    // centre line over the full side, from (-50, 0) to (50, 0), and is not shortened by the tool.
    // The sign of the length or width sets the direction: width -100 runs from (0, 50) down to (0,
    // -50) at 270.
    const Case cases[] = {
        {"along: the tool spans the width", 100, 10, 0, oblong, {-50, 0}, {50, 0}, 100, 0},
        {"along, mirrored length", -100, 10, 0, oblong, {50, 0}, {-50, 0}, 100, 180},
        {"across: the tool spans the length", 10, 100, 0, oblong, {0, -50}, {0, 50}, 100, 90},
        {"across, mirrored width", 10, -100, 0, oblong, {0, 50}, {0, -50}, 100, 270},
        {"across, turned shape and tool", 10, 100, 90, MakeTool("D", 20, 10, 10, 90),
         {50, 0}, {-50, 0}, 100, 180},
        // The station angle adds to the tool's angle: 20 across, 10 along.
        {"tool turned in its station", 100, 20, 0, Turned(oblong, 90), {-50, 0}, {50, 0}, 100,
         0},
        // A tool that lies along no side has sizes 0: a shape of no width still gets its stroke.
        {"tool at 45 degrees, no width", 100, 0, 0, MakeTool("D", 20, 10, 10, 45), {-50, 0},
         {50, 0}, 100, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        DrawingEntity shape = Rectangle(c.L, c.W, c.A, c.tool);
        RectangleFields(shape).AreaPunched() = 1;
        // Filled in field by field, as the pass is centred and has no side flag, unlike the
        // strokes along an outline.
        DrawingEntity stroke = Replacement(shape, kCodeLineProfile, "Line Profile");
        const LineFields line(stroke);
        line.Start() = c.from;
        line.End() = c.to;
        line.Length() = c.length;
        line.Direction() = c.direction;
        stroke.EndsInside = -1;
        const auto out = Run(PunchRectangleArea, shape);
        EXPECT_TRUE(SameAsBound(out, {stroke}));
        ASSERT_EQ(out.size(), 1u);
        EXPECT_EQ(out[0].Side, 0);  // centred on the line
    }
}

TEST_F(RectangleShapes, AreaIsAGridOfHitsHalfAToolInFromEachSide) {
    struct Case {
        const char* what;
        float L, W, A;
        StationRecord tool;
        Point first;
        float along, pitchAlong, across, pitchAcross;
        std::int16_t n, m;
    };
    const StationRecord twenty = MakeTool("B", 20, 20, 10);
    // The first and last hits lie half a tool inside the edges, so the centres cover the side less
    // one tool. For 100 with a tool of 20 that is 80, or 4 steps of 20 and 5 hits. For 90 it is
    // 70, and 70 / 20 = 3.5 is rounded up to 4 steps of 17.5, so hits overlap and leave no gap. A
    // negative width gives a negative row pitch. The turned row is (-40, -20) rotated by 30
    // degrees.
    const Case cases[] = {
        {"worked example", 100, 60, 0, twenty, {-40, -20}, 80, 20, 40, 20, 5, 3},
        {"overlapping hits", 90, 60, 0, twenty, {-35, -20}, 70, 17.5f, 40, 20, 5, 3},
        {"two hits a row", 30, 60, 0, twenty, {-5, -20}, 10, 10, 40, 20, 2, 3},
        {"mirrored width", 100, -60, 0, twenty, {-40, 20}, 80, 20, -40, -20, 5, 3},
        {"tool along the length", 100, 60, 0, oblong, {-40, -25}, 80, 20, 50, 10, 5, 6},
        {"tool across the length", 100, 60, 0, MakeTool("D", 20, 10, 10, 90), {-45, -20}, 90,
         10, 40, 20, 10, 3},
        {"turned shape", 100, 60, 30, MakeTool("B", 20, 20, 10, 30), {-24.641f, -37.3205f}, 80,
         20, 40, 20, 5, 3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        DrawingEntity shape = Rectangle(c.L, c.W, c.A, c.tool);
        // The value -1 stands for any non-zero flag; other tests use 1.
        RectangleFields(shape).AreaPunched() = -1;
        DrawingEntity grid = Replacement(shape, kCodeGridPattern, "Grid Pattern");
        const GridFields hits(grid);
        hits.FirstHit() = c.first;
        hits.RowLength() = c.along;
        hits.Pitch() = c.pitchAlong;
        hits.ColumnLength() = c.across;
        hits.RowPitch() = c.pitchAcross;
        hits.RowDirection() = c.A;
        hits.HitsPerRow() = c.n;
        hits.Rows() = c.m;
        EXPECT_TRUE(SameAsBound(Run(PunchRectangleArea, shape), {grid}));
        EXPECT_TRUE(run.Warnings.empty());
    }
}

TEST_F(RectangleShapes, AreaThatCannotBeCountedIsLeftOutWithAWarning) {
    struct Case {
        const char* what;
        float L, W;
        StationRecord tool;
        const char* warning;
    };
    // A size of 0 along a side gives nothing to divide by when the hits are counted. This happens
    // for a tool at 45 degrees, which lies along no side, and for one whose own size is 0. In the
    // last row a tool of 1 needs 100000 hits in a row, more than the 32767 a 16-bit count can
    // hold.
    const Case cases[] = {
        {"tool at 45 degrees", 100, 60, MakeTool("D", 20, 10, 10, 45),
         "Record 9: rectangle left out: its tool has no size along one of its sides"},
        {"tool of no size", 100, 60, MakeTool("D", 0, 10, 10),
         "Record 9: rectangle left out: its tool has no size along one of its sides"},
        {"more hits than 16 bits", 100000, 60, MakeTool("B", 1, 1, 10),
         "Record 9: rectangle left out: more hits than a record holds"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The warnings gather in the shared run object, so without this the second row would see
        // two of them.
        run.Warnings.clear();
        DrawingEntity shape = Rectangle(c.L, c.W, 0, c.tool);
        RectangleFields(shape).AreaPunched() = 1;
        std::vector<DrawingEntity> records;
        PassOutput output(run, records);
        // The warning names the record through this number, hence "Record 9" in the expected
        // texts.
        output.SourceRecord = 9;
        SplitRectangleShape(output, shape);
        EXPECT_TRUE(records.empty());
        EXPECT_EQ(run.Warnings, std::vector<std::string>{c.warning});
    }
}

// A damaged record whose size, place or angle is no number: whichever worker it would go to,
// nothing is written and the warning says why, not an outline of no length or a count of hits.
TEST_F(RectangleShapes, ARectangleWhoseSizeIsNotANumberIsLeftOutSayingSo) {
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    struct Worker {
        const char* what;
        StationRecord tool;
        std::int16_t side, area;
    };
    // One row for each way a rectangle can go: both cut paths, the punched area and both nibbled
    // sides. With four fields and two bad values that makes 40 shapes, and each must give the same
    // single warning.
    const Worker workers[] = {
        {"cut outline", {}, 1, 0},
        {"cut path from the lead", MakeTool("P", 0.2f, 0, 1), 1, 0},
        {"punched-out area", MakeTool("B", 10, 10, 10), -1, 1},
        {"nibbled inside", MakeTool("B", 10, 10, 10), -1, 0},
        {"nibbled outside", MakeTool("B", 10, 10, 10), 1, 0},
    };
    struct Field {
        const char* what;
        void (*spoil)(DrawingEntity&, float);
    };
    const Field fields[] = {
        {"length", [](DrawingEntity& e, float v) { RectangleFields(e).Length() = v; }},
        {"width", [](DrawingEntity& e, float v) { RectangleFields(e).Width() = v; }},
        {"angle", [](DrawingEntity& e, float v) { RectangleFields(e).Angle() = v; }},
        {"centre", [](DrawingEntity& e, float v) { RectangleFields(e).Centre().Y = v; }},
    };
    suite.Profiling = true;
    for (const Worker& w : workers) {
        for (const Field& f : fields) {
            for (const float bad : {nan, inf}) {
                SCOPED_TRACE(std::string(w.what) + ", " + f.what + " " + std::to_string(bad));
                run.Warnings.clear();
                DrawingEntity shape = Rectangle(100, 60, 0, w.tool, w.side);
                RectangleFields(shape).AreaPunched() = w.area;
                // Spoiled after Rectangle has bound the shape, so the first corner still holds
                // good numbers. A check that looked at the corner alone would miss the damage; the
                // spoiled field itself has to be noticed.
                f.spoil(shape, bad);
                std::vector<DrawingEntity> records;
                PassOutput output(run, records);
                output.SourceRecord = 9;
                SplitRectangleShape(output, shape);
                EXPECT_TRUE(records.empty());
                EXPECT_EQ(run.Warnings,
                          std::vector<std::string>{
                              "Record 9: rectangle left out: its size or place is not a number"});
            }
        }
    }
}

// ---- nibbled sides -----------------------------------------------------------------------

TEST_F(RectangleShapes, InsideStrokesStopShortOfTheNextSideByTheToolAlongIt) {
    struct Case {
        const char* what;
        float L;
        StationRecord tool;
        std::int16_t option;
        Side sides[4];
        std::int16_t flag;
    };
    // A stroke is its side less the tool's size in that direction: 100 - 20 = 80 along and 60 - 10
    // = 50 across, or 90 and 40 with the tool turned by 90 in its station. The result is not
    // allowed below one tool: 25 - 20 = 5 becomes 20, from -12.5 to 7.5. The flag starts as the
    // side, -1, and flips for an option other than 1 and for a single negative size.
    const Case cases[] = {
        {"tool along the length", 100, oblong, 1,
         {{{-50, -30}, {30, -30}, 80, 0}, {{50, -30}, {50, 20}, 50, 90},
          {{50, 30}, {-30, 30}, 80, 180}, {{-50, 30}, {-50, -20}, 50, 270}},
         -1},
        {"direction option 0", 100, oblong, 0,
         {{{-50, -30}, {30, -30}, 80, 0}, {{50, -30}, {50, 20}, 50, 90},
          {{50, 30}, {-30, 30}, 80, 180}, {{-50, 30}, {-50, -20}, 50, 270}},
         1},
        {"station angle 90", 100, Turned(oblong, 90), 1,
         {{{-50, -30}, {40, -30}, 90, 0}, {{50, -30}, {50, 10}, 40, 90},
          {{50, 30}, {-40, 30}, 90, 180}, {{-50, 30}, {-50, -10}, 40, 270}},
         -1},
        // Only the station angle counts: a tool angle of 90 leaves the tool along the length.
        {"tool angle alone is not looked at", 100, MakeTool("D", 20, 10, 10, 90), 1,
         {{{-50, -30}, {30, -30}, 80, 0}, {{50, -30}, {50, 20}, 50, 90},
          {{50, 30}, {-30, 30}, 80, 180}, {{-50, 30}, {-50, -20}, 50, 270}},
         -1},
        {"station angle 45: full sides", 100, Turned(oblong, 45), 1,
         {{{-50, -30}, {50, -30}, 100, 0}, {{50, -30}, {50, 30}, 60, 90},
          {{50, 30}, {-50, 30}, 100, 180}, {{-50, 30}, {-50, -30}, 60, 270}},
         -1},
        {"short side: never shorter than one tool", 25, oblong, 1,
         {{{-12.5f, -30}, {7.5f, -30}, 20, 0}, {{12.5f, -30}, {12.5f, 20}, 50, 90},
          {{12.5f, 30}, {-7.5f, 30}, 20, 180}, {{-12.5f, 30}, {-12.5f, -20}, 50, 270}},
         -1},
        {"side of two tools", 40, oblong, 1,
         {{{-20, -30}, {0, -30}, 20, 0}, {{20, -30}, {20, 20}, 50, 90},
          {{20, 30}, {0, 30}, 20, 180}, {{-20, 30}, {-20, -20}, 50, 270}},
         -1},
        {"mirrored length", -100, oblong, 1,
         {{{50, -30}, {-30, -30}, 80, 180}, {{-50, -30}, {-50, 20}, 50, 90},
          {{-50, 30}, {30, 30}, 80, 0}, {{50, 30}, {50, -20}, 50, 270}},
         1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        SetDirectionOption(c.option);
        const DrawingEntity shape = Rectangle(c.L, 60, 0, c.tool);
        auto want = Strokes(shape, c.sides, c.flag, c.tool);
        // Inside strokes carry the end adjustment alone; start adjustment and pitch keep what the
        // expected line was built with, so a worker that filled them in would fail here.
        for (DrawingEntity& s : want) {
            LineFields(s).EndAdjust() = kEndAdjust;
            s.EndsInside = -1;
        }
        EXPECT_TRUE(SameAsBound(Nibble(shape, RectangleNibbling::Inside), want));
    }
}

TEST_F(RectangleShapes, TurnableInsideToolTurnsToEachSide) {
    struct Case {
        float stationAngle;
        float angles[4];
    };
    // The tool's angle is the direction of the side less the station's own angle, kept within 0 to
    // 360. For a station angle of 90 the first side gives 0 - 90 = -90, written as 270, and the
    // others 0, 90 and 180.
    const Case cases[] = {{0, {0, 90, 180, 270}}, {90, {270, 0, 90, 180}}};
    // The tool turns with the sides, so at the end of a stroke the next side is worked with the
    // tool's 10 across it. Both kinds of side therefore stop short by 10: 100 - 10 = 90 and 60 -
    // 10 = 50, whatever the station angle.
    const Side sides[4] = {{{-50, -30}, {40, -30}, 90, 0},
                           {{50, -30}, {50, 20}, 50, 90},
                           {{50, 30}, {-40, 30}, 90, 180},
                           {{-50, 30}, {-50, -20}, 50, 270}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.stationAngle);
        const StationRecord tool = Turned(MakeTool("D", 20, 10, 30), c.stationAngle);
        const DrawingEntity shape = Rectangle(100, 60, 0, tool);
        auto want = Strokes(shape, sides, -1, tool);
        for (int k = 0; k < 4; ++k) {
            want[k].Tool.Angle = c.angles[k];
            LineFields(want[k]).EndAdjust() = kEndAdjust;
            want[k].EndsInside = -1;
        }
        const auto out = Nibble(shape, RectangleNibbling::InsideTurned);
        EXPECT_TRUE(SameAsBound(out, want));
        // The second bound keeps the loop within the output when fewer than four strokes come
        // back.
        for (int k = 0; k < 4 && k < static_cast<int>(out.size()); ++k)
            EXPECT_EQ(out[k].Tool.Angle, c.angles[k]);
    }
}

TEST_F(RectangleShapes, TwoInsideToolsStopShortByTheToolOfTheNextSide) {
    const StationRecord second = MakeTool("D", 30, 10, 10, 90);  // 10 along, 30 across
    struct Case {
        const char* what;
        StationRecord first, second;
        RectangleDirections how;
        float lengths[4];
    };
    // Side 1 ends where the second tool works side 2, so it stops short by that tool's 10 along:
    // 100 - 10 = 90. Side 2 stops short by the first tool's 10 across: 60 - 10 = 50. Turning the
    // first tool to 45 degrees leaves it no size, so sides 2 and 4 run their full 60 while sides 1
    // and 3 stay at 90. An angle of 0.0004 becomes 0 at three decimals and still matches;
    // unrounded it matches no side, and all four run in full.
    const Case cases[] = {
        {"worked example", oblong, second, RectangleDirections::Rounded, {90, 50, 90, 50}},
        {"first tool at 45 degrees", MakeTool("D", 20, 10, 10, 45), second,
         RectangleDirections::Rounded, {90, 60, 90, 60}},
        // Orientations a hair off the sides match once rounded to 3 decimals, and not as
        // computed, as the double-rectangle pass takes them.
        {"rounded orientations", MakeTool("D", 20, 10, 10, 0.0004f),
         MakeTool("D", 30, 10, 10, 90.0004f), RectangleDirections::Rounded, {90, 50, 90, 50}},
        {"unrounded orientations", MakeTool("D", 20, 10, 10, 0.0004f),
         MakeTool("D", 30, 10, 10, 90.0004f), RectangleDirections::Unrounded,
         {100, 60, 100, 60}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        DrawingEntity shape = Rectangle(100, 60, 0, c.first);
        shape.Tool2 = c.second;
        // The strokes start at the corners and run for the expected length, so a row needs just
        // its four lengths.
        const Side sides[4] = {{{-50, -30}, {-50 + c.lengths[0], -30}, c.lengths[0], 0},
                               {{50, -30}, {50, -30 + c.lengths[1]}, c.lengths[1], 90},
                               {{50, 30}, {50 - c.lengths[2], 30}, c.lengths[2], 180},
                               {{-50, 30}, {-50, 30 - c.lengths[3]}, c.lengths[3], 270}};
        auto want = Strokes(shape, sides, -1, c.first, &c.second);
        for (DrawingEntity& s : want) {
            LineFields(s).EndAdjust() = kEndAdjust;
            s.EndsInside = -1;
        }
        EXPECT_TRUE(SameAsBound(Nibble(shape, RectangleNibbling::InsideTwoTools, c.how), want));
    }
}

TEST_F(RectangleShapes, RoundAndOutsideMembersNibbleTheFullSides) {
    const Side full[4] = {{{-50, -30}, {50, -30}, 100, 0},
                          {{50, -30}, {50, 30}, 60, 90},
                          {{50, 30}, {-50, 30}, 100, 180},
                          {{-50, 30}, {-50, -30}, 60, 270}};
    // Pitch, start and end adjustments and the marker of sides 1 and 2 (3 and 4 repeat them).
    struct Fields {
        float pitch, startAdjust, endAdjust;
        std::int16_t marker;
    };
    struct Case {
        const char* what;
        RectangleNibbling member;
        StationRecord tool, tool2;
        std::int16_t side, option, flag;
        Fields odd, even;
    };
    const StationRecord turnable = MakeTool("D", 20, 10, 30);
    // Inside strokes get no adjustments, outside ones get them at both ends. With one tool
    // outside, the round value goes into the pitch even for a square tool. With two tools it goes
    // to the round one alone, the first value for the first tool and the second value for the
    // second. The marker is 0 for a round tool outside and -1 in the other rows.
    const Case cases[] = {
        {"inside round", RectangleNibbling::InsideRound, round, {}, -1, 1, -1,
         {kRoundValue, 0, 0, -1}, {kRoundValue, 0, 0, -1}},
        {"inside round, second round", RectangleNibbling::InsideRoundTwoTools, oblong, round, -1,
         1, -1, {0, 0, 0, -1}, {kRoundValue2, 0, 0, -1}},
        {"inside round, first round", RectangleNibbling::InsideRoundTwoTools, round, oblong, -1,
         1, -1, {kRoundValue, 0, 0, -1}, {0, 0, 0, -1}},
        {"outside, square", RectangleNibbling::Outside, square, {}, 1, 1, 1,
         {kRoundValue, kEndAdjust, kEndAdjust, -1}, {kRoundValue, kEndAdjust, kEndAdjust, -1}},
        {"outside, square, option 0", RectangleNibbling::Outside, square, {}, 1, 0, -1,
         {kRoundValue, kEndAdjust, kEndAdjust, -1}, {kRoundValue, kEndAdjust, kEndAdjust, -1}},
        {"outside, round", RectangleNibbling::Outside, round, {}, 1, 1, 1, {kRoundValue, kEndAdjust, kEndAdjust, 0},
         {kRoundValue, kEndAdjust, kEndAdjust, 0}},
        {"outside turned", RectangleNibbling::OutsideTurned, turnable, {}, 1, 1, 1,
         {0, kEndAdjust, kEndAdjust, -1}, {0, kEndAdjust, kEndAdjust, -1}},
        {"outside, round and square", RectangleNibbling::OutsideTwoTools, round, square, 1, 1, 1,
         {kRoundValue, kEndAdjust, kEndAdjust, 0}, {0, kEndAdjust, kEndAdjust, -1}},
        {"outside, square and round", RectangleNibbling::OutsideTwoTools, square, round, 1, 1, 1,
         {0, kEndAdjust, kEndAdjust, -1}, {kRoundValue2, kEndAdjust, kEndAdjust, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        SetDirectionOption(c.option);
        DrawingEntity shape = Rectangle(100, 60, 0, c.tool, c.side);
        shape.Tool2 = c.tool2;
        // The second tool is passed on when it is defined, so rows with an empty record expect the
        // same tool on the four sides.
        const bool two = c.tool2.Defined != 0;
        auto want = Strokes(shape, full, c.flag, c.tool, two ? &c.tool2 : nullptr);
        for (int k = 0; k < 4; ++k) {
            const Fields& f = k % 2 == 0 ? c.odd : c.even;
            const LineFields stroke(want[k]);
            stroke.Pitch() = f.pitch;
            stroke.StartAdjust() = f.startAdjust;
            stroke.EndAdjust() = f.endAdjust;
            want[k].EndsInside = f.marker;
            // With no station angle the turned tool simply follows the sides: 0, 90, 180 and 270.
            if (c.member == RectangleNibbling::OutsideTurned) want[k].Tool.Angle = 90.0f * k;
        }
        EXPECT_TRUE(SameAsBound(Nibble(shape, c.member), want));
    }
}

TEST_F(RectangleShapes, NibbledCornersFollowTheTurnAndTheSignsOfTheShape) {
    struct Case {
        const char* what;
        float L, W, A;
        Side sides[4];
        std::int16_t flag;
    };
    // The first corner is (-L/2, -W/2), then turned: (-50, -30) by 90 degrees becomes (30, -50).
    // Two negative signs cancel out, so the last row runs counter-clockwise again from (50, 30)
    // and keeps the flag at 1. The direction option is left at the fixture's setting, which must
    // act as option 1 for these flags.
    const Case cases[] = {
        {"turned by 90", 100, 60, 90,
         {{{30, -50}, {30, 50}, 100, 90}, {{30, 50}, {-30, 50}, 60, 180},
          {{-30, 50}, {-30, -50}, 100, 270}, {{-30, -50}, {30, -50}, 60, 0}},
         1},
        // One negative sign: the corners run clockwise and the side flag flips.
        {"mirrored width", 100, -60, 0,
         {{{-50, 30}, {50, 30}, 100, 0}, {{50, 30}, {50, -30}, 60, 270},
          {{50, -30}, {-50, -30}, 100, 180}, {{-50, -30}, {-50, 30}, 60, 90}},
         -1},
        {"both mirrored", -100, -60, 0,
         {{{50, 30}, {-50, 30}, 100, 180}, {{-50, 30}, {-50, -30}, 60, 270},
          {{-50, -30}, {50, -30}, 100, 0}, {{50, -30}, {50, 30}, 60, 90}},
         1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const DrawingEntity shape = Rectangle(c.L, c.W, c.A, square, 1);
        auto want = Strokes(shape, c.sides, c.flag, square);
        for (DrawingEntity& s : want) {
            const LineFields stroke(s);
            stroke.Pitch() = kRoundValue;
            stroke.StartAdjust() = stroke.EndAdjust() = kEndAdjust;
            s.EndsInside = -1;
        }
        EXPECT_TRUE(SameAsBound(Nibble(shape, RectangleNibbling::Outside), want));
    }
}

// ---- in the shapes pass ------------------------------------------------------------------

TEST_F(RectangleShapes, ShapesPassReplacesAMirroredRectangleByItsStrokesInPlace) {
    // Made without the fixture's Rectangle, so no corner is filled in beforehand; the first corner
    // and the sign of the width have to come from the corner code on the way through the pass.
    DrawingEntity rectangle = MakeAt(kCodeRectangle, 0, 0, oblong);
    RectangleFields(rectangle).Length() = 100;
    RectangleFields(rectangle).Width() = 60;
    RectangleFields(rectangle).CornerCode() = 2;  // mirrored across the length: the width turns negative
    rectangle.Side = -1;
    rectangle.EndAction = {kActionStop, 0};
    rectangle.Tag = 5;
    // A punch on either side of the rectangle shows that the strokes take its place in the order
    // and are not added at the end.
    const std::string path = Builder()
                                 .Add(MakePunch(200, 200, square))
                                 .Add(rectangle)
                                 .Add(MakePunch(300, 300, square))
                                 .Save(dir / "Progsplt.drw");
    ASSERT_TRUE(ProcessShapes(run, path));
    const Drawing out = Load(path);
    // Asserted because the loop below reads entities 1 to 4; a missing stroke would send it to the
    // closing punch or past the end.
    ASSERT_EQ(Codes(out.Entities),
              (std::vector<int>{kCodePunch, kCodeLineProfile, kCodeLineProfile, kCodeLineProfile,
                                kCodeLineProfile, kCodePunch}));
    EXPECT_TRUE(run.Warnings.empty());
    // Clockwise from (-50, 30), 20 short of each next side along, 10 across; t = -1 turns the
    // inside flag to +1.
    const Point from[] = {{-50, 30}, {50, 30}, {50, -30}, {-50, -30}};
    // The ends follow from the starts: 50 - 20 = 30 on the first side and -30 + 10 = -20 on the
    // second, then the same mirrored.
    const Point to[] = {{30, 30}, {50, -20}, {-30, -30}, {-50, 20}};
    for (int k = 0; k < 4; ++k) {
        SCOPED_TRACE(k + 1);
        const DrawingEntity& s = out.Entities[static_cast<std::size_t>(k) + 1];
        EXPECT_EQ(LineFields(s).Start(), from[k]);
        EXPECT_EQ(LineFields(s).End(), to[k]);
        EXPECT_EQ(s.Side, 1);
        EXPECT_EQ(s.Tag, 5);
        // The stop belongs after the last stroke; on an earlier one the machine would halt with
        // the rectangle half done.
        EXPECT_EQ(s.EndAction, k == 3 ? rectangle.EndAction : EndAction{});
    }
}

}  // namespace
}  // namespace tarnivex::test
