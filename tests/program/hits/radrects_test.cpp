/*
 * Checks how a rad-rect, a rectangle with rounded corners, is broken up into cut outlines, nibbled
 * strokes, punch grids or single hits. A case builds a shape with RadRect, sets the profiling
 * switch, material field and direction option that the choice of worker depends on, runs a worker
 * directly or through the split dispatch, and compares the records with ones written from
 * coordinates worked out by hand. The expected outlines come from Outline, which alternates Line
 * and Arc records. The suite settings and run.Warnings live in the fixture and carry over between
 * the rows of a case table, so a loop that depends on them sets or clears them before each run.
 * The last tests send a mix of shapes through the dispatch and a saved drawing through the whole
 * shapes pass.
 */
#include "program/hits/radrects.h"

#include <gtest/gtest.h>

#include <limits>
#include <set>
#include <string>
#include <vector>

#include "drawing/bind.h"
#include "drawing/entity_helpers.h"
#include "shape_fixture.h"
#include "program/hits/passes.h"
#include "program/hits/split.h"

namespace tarnivex::test {
namespace {

using W = RadRectWorker;

// Takes the tool by value, so the fixture's const tools stay unchanged. The expected values below
// treat dimension 4 as the tool's own corner radius, which shortens its useful edge at both ends:
// a 20 x 20 tool with corners of 2 steps by 16.
StationRecord WithCorners(StationRecord tool, float corner) {
    tool.Dims(4) = corner;
    return tool;
}

// One corner arc: centre and start angle; it runs from the end of its side to the start of the
// next.
struct Corner {
    Point centre;
    float start;
};

// RadRect makes the input, while Arc and Outline make expected output derived from that same
// input, so the values a worker must hand on need not be repeated in the case tables.
class RadRects : public ShapeTest<ProfileRadRect, ProfileRadRectFromLead> {
protected:
    // A rad-rect centred at (cx, cy), length L along A, width W and corner radius R, as a drawing
    // holds it, with a kind and an end action that every worker must hand on.
    static DrawingEntity RadRect(float L, float W, float R, float A = 0,
                                 const StationRecord& tool = {}, std::int16_t side = -1,
                                 float cx = 0, float cy = 0) {
        DrawingEntity r = MakeAt(kCodeRadRect, cx, cy, tool);
        // The fields object is a view: assigning through its accessors writes into r even though
        // the view itself is const, so r must outlive it. The same idiom is used on a temporary
        // view wherever a test sets AreaPunched.
        const RadRectFields rect(r);
        rect.Length() = L;
        rect.Width() = W;
        rect.CornerRadius() = R;
        rect.Angle() = A;
        r.Side = side;
        // A value unlikely to turn up by accident, so that a worker which forgets to copy the tag
        // is noticed; the mix and whole-pass tests compare it on the output.
        r.Tag = 77;
        // Differs from a default EndAction, so a comparison shows both that the last output record
        // has it and that the earlier ones do not.
        r.EndAction = {kActionPartChute, 1.5f};
        return r;
    }

    // Binding puts an arc's three points from its centre, radius, start and sweep.
    static DrawingEntity Arc(const DrawingEntity& shape, const Corner& c, float sweep,
                             const StationRecord& tool) {
        DrawingEntity r = Record(shape, kCodeArcProfile, "Arc Profile", tool);
        const ArcFields arc(r);
        arc.Centre() = c.centre;
        // Read back from the shape, so the case tables give only centre and start angle. With
        // centre (40, -15), radius 10, start 270 and sweep 90 the arc runs from (40, -25) to (50,
        // -15); a sweep of -90 describes clockwise travel.
        arc.Radius() = RadRectFields(shape).CornerRadius();
        arc.StartAngle() = c.start;
        arc.Sweep() = sweep;
        // An arc keeps the shape's side as it stands, whereas a line gets the separately worked
        // lineSide. The line side test below pins that difference.
        r.Side = shape.Side;
        return r;
    }

    // Side, arc, side, arc ... and the sides left over.
    static std::vector<DrawingEntity> Outline(const DrawingEntity& shape,
                                              const std::vector<Side>& sides,
                                              const std::vector<Corner>& corners, float sweep,
                                              std::int16_t lineSide, const StationRecord& tool) {
        std::vector<DrawingEntity> out;
        for (std::size_t k = 0; k < sides.size(); ++k) {
            out.push_back(Line(shape, sides[k], lineSide, tool));
            // Four sides with four corners end on an arc, giving 8 records with the last at index
            // 7. Five sides with four corners, as in the outline that starts in the middle of a
            // side, end on a side and give 9.
            if (k < corners.size()) out.push_back(Arc(shape, corners[k], sweep, tool));
        }
        return out;
    }

    // MakeTool takes the letter, two sizes, the class and optionally an angle in degrees. In these
    // tests A is a round punch, C a rad-square, E a rad-rect and P the cutting head, which has no
    // sizes. The class matters only where a rad-rect punch chooses between a fixed and a turned
    // tool.
    const StationRecord round = MakeTool("A", 10, 10, 10);
    const StationRecord radSquare = MakeTool("C", 20, 20, 10);
    const StationRecord radRect = MakeTool("E", 30, 10, 10);
    const StationRecord cutter = MakeTool("P", 0, 0, 1);
};

// The Part's shape, 100 x 50 with corners of 10 about the origin, travelled counter-clockwise.
const std::vector<Side> kSides = {{{-40, -25}, {40, -25}, 80, 0},
                                  {{50, -15}, {50, 15}, 30, 90},
                                  {{40, 25}, {-40, 25}, 80, 180},
                                  {{-50, 15}, {-50, -15}, 30, 270}};
// Corner k joins the end of side k to the start of the next side, and the last one closes the
// outline. Centres lie one radius in from both edges, 50 - 10 = 40 and 25 - 10 = 15. For
// counter-clockwise travel the start angle is 90 less than the direction of the side before it, so
// the side at 0 is followed by an arc starting at 270.
const std::vector<Corner> kCorners = {
    {{40, -15}, 270}, {{40, 15}, 0}, {{-40, 15}, 90}, {{-40, -15}, 180}};

// ---- choice of the worker ----------------------------------------------------------------

TEST_F(RadRects, TravelSenseIsSideTimesFieldTimesTurningOrNoneOutsideTheField) {
    struct Case {
        std::int16_t side, field;
        int optionOne, otherOption;  // 9: no sense, the shape is left out
    };
    // For side 1 or -1 the sense is side times field, negated unless the option is 1: side -1 with
    // field -1 gives 1 under option 1 and -1 otherwise. A field outside -1 to 1 then gives no
    // sense. With side 0 or 5 the sense is 0 before the field matters, which is why field 7 still
    // yields a value there.
    const Case cases[] = {
        {-1, -1, 1, -1}, {-1, 0, 0, 0}, {-1, 1, -1, 1}, {1, -1, -1, 1}, {1, 0, 0, 0},
        {1, 1, 1, -1},   {0, 1, 0, 0},  {0, 7, 0, 0},   {5, -1, 0, 0},  {1, 2, 9, 9},
        {-1, -2, 9, 9},  {1, 300, 9, 9},
    };
    for (const Case& c : cases) {
        // Options 0 and 2 share one expected column, because of the three tried here only option 1
        // leaves the sign of the product alone.
        for (const std::int16_t option : {1, 0, 2}) {
            SCOPED_TRACE(::testing::Message() << "side " << c.side << " field " << c.field
                                              << " option " << option);
            const int want = option == 1 ? c.optionOne : c.otherOption;
            const auto sense = RadRectTravelSense(c.side, c.field, option);
            if (want == 9) {
                EXPECT_FALSE(sense.has_value());
            } else {
                // ASSERT rather than EXPECT, because the next line dereferences the optional and
                // that is undefined when it is empty.
                ASSERT_TRUE(sense.has_value());
                EXPECT_EQ(*sense, want);
            }
        }
    }
}

TEST_F(RadRects, WorkerByToolStationSideLetterAndAreaFlagUnderBothDirectionOptions) {
    // Keeps the letter and sizes of a rad-square and loses only the Defined flag, so the case
    // shows that an undefined tool is treated as no tool, whatever else the station record still
    // says.
    StationRecord undefined = radSquare;
    undefined.Defined = 0;
    struct Case {
        const char* what;
        bool profiling;
        StationRecord tool;
        std::int16_t side, area, field;
        W worker;
        // Expected where the tool is a punch that cannot follow the outline, so the shape is cut
        // without it. The sense is then 0, which leaves the travel as drawn even when the field is
        // out of range.
        bool clears;
        int senseOptionOne;  // under direction option 2 the sense is the opposite
    };
    // The rows differ in few values so that they mark the borders of the choice. The field is read
    // for a cutting head even without profiling, but not for a punch. A round punch ignores the
    // area flag and works on both sides; C and E punch or nibble only when the side is not 1. Any
    // nonzero area flag tried here counts, -1 included. Classes 20 to 99 turn an E tool, while 15
    // and 100 do not, and a C tool at class 25 stays fixed.
    const Case cases[] = {
        {"no tool, no profiling: the field is not read", false, {}, 1, 0, 2, W::Profile, false, 0},
        {"no tool, profiling", true, {}, 1, 0, -1, W::Profile, false, -1},
        {"no tool, profiling, field 2", true, {}, 1, 0, 2, W::None, false, 0},
        {"no tool, profiling, side 0", true, {}, 0, 0, 2, W::Profile, false, 0},
        {"no tool, profiling, side 5", true, {}, 5, 0, 1, W::Profile, false, 0},
        {"tool not defined at a punching station", true, undefined, -1, 1, 1, W::Profile, false,
         -1},
        {"cutting head without profiling", false, cutter, 1, 0, 1, W::ProfileFromLead, false, 1},
        {"cutting head, field 3", true, cutter, -1, 0, 3, W::None, false, 0},
        {"round outside, field 2", true, round, 1, 0, 2, W::NibbleRound, false, 0},
        {"round inside with the area flag", true, round, -1, 1, 2, W::NibbleRound, false, 0},
        {"rad-square outside is cut", true, radSquare, 1, 1, 2, W::Profile, true, 0},
        {"rad-rect outside is cut", true, radRect, 1, 0, 1, W::Profile, true, 0},
        {"rad-square inside", true, radSquare, -1, 0, 2, W::NibbleSides, false, 0},
        {"rad-square, side 0, area", true, radSquare, 0, 1, 2, W::PunchArea, false, 0},
        {"rad-rect, area, class 25", true, MakeTool("E", 30, 10, 25), -1, -1, 2, W::PunchArea,
         false, 0},
        {"rad-rect, class 25", true, MakeTool("E", 30, 10, 25), -1, 0, 2, W::NibbleSidesTurned,
         false, 0},
        {"rad-rect, class 20", true, MakeTool("E", 30, 10, 20), -1, 0, 0, W::NibbleSidesTurned,
         false, 0},
        {"rad-rect, class 99", true, MakeTool("E", 30, 10, 99), -1, 0, 0, W::NibbleSidesTurned,
         false, 0},
        {"rad-rect, class 15", true, MakeTool("E", 30, 10, 15), -1, 0, 0, W::NibbleSides, false,
         0},
        {"rad-rect, class 100", true, MakeTool("E", 30, 10, 100), -1, 0, 0, W::NibbleSides,
         false, 0},
        {"rad-square at class 25 keeps its orientation", true, MakeTool("C", 20, 20, 25), -1, 0,
         0, W::NibbleSides, false, 0},
        {"square punch inside is cut", true, MakeTool("B", 20, 20, 10), -1, 0, 2, W::Profile,
         true, 0},
        {"rectangle punch inside is cut", true, MakeTool("D", 20, 10, 10), -1, 1, 0, W::Profile,
         true, 0},
        {"letters compare exactly", true, MakeTool("c", 20, 20, 10), -1, 0, 0, W::Profile, true,
         0},
    };
    for (const Case& c : cases) {
        for (const std::int16_t option : {1, 2}) {
            SCOPED_TRACE(::testing::Message() << c.what << ", option " << option);
            suite.Profiling = c.profiling;
            // Entry 23 of the material's profile values supplies the field that goes into the
            // travel sense. It is set again for each row because the suite is shared by the whole
            // loop.
            suite.Material.ProfileValue[23] = c.field;
            SetDirectionOption(option);
            DrawingEntity shape = RadRect(100, 50, 10, 0, c.tool, c.side);
            RadRectFields(shape).AreaPunched() = c.area;
            const RadRectChoice choice = ChooseRadRectWorker(shape, suite);
            EXPECT_EQ(choice.Worker, c.worker);
            // Negating 0 gives 0, so rows without a sense need no special treatment when the
            // option changes.
            EXPECT_EQ(choice.Sense, option == 1 ? c.senseOptionOne : -c.senseOptionOne);
            EXPECT_EQ(choice.ClearsTool, c.clears);
            // Cleared before the split so that a warning raised by one row cannot fail the rows
            // after it.
            run.Warnings.clear();
            const auto out = Split(SplitRadRectShape, shape);
            EXPECT_EQ(out.empty(), c.worker == W::None);
            // Also holds for the rows that expect W::None: a field that gives no sense drops the
            // shape silently, unlike a shape that cannot be made, which leaves a warning.
            EXPECT_TRUE(run.Warnings.empty());
        }
    }
}

TEST_F(RadRects, SplitterWritesWhatItsChosenWorkerWrites) {
    suite.Profiling = true;
    suite.Material.ProfileValue[23] = 1;
    struct Case {
        const char* what;
        DrawingEntity shape;
        // The punching and nibbling workers share this signature. The profile workers also need a
        // travel sense, so they are compared separately after the loop.
        void (*worker)(PassOutput&, const DrawingEntity&);
    };
    // RadRect has no parameter for the area flag, so this shape is prepared before the table is
    // built. Without the flag the same tool would lead to the nibbled sides.
    DrawingEntity area = RadRect(100, 50, 10, 0, radSquare);
    RadRectFields(area).AreaPunched() = 1;
    const Case cases[] = {
        {"round", RadRect(100, 50, 10, 0, round, 1), NibbleRadRectRound},
        {"area", area, PunchRadRectArea},
        {"sides", RadRect(100, 50, 10, 0, radSquare), NibbleRadRectSides},
        {"sides turned", RadRect(100, 50, 10, 0, MakeTool("E", 30, 10, 30)),
         NibbleRadRectSidesTurned},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const auto direct = Run(c.worker, c.shape);
        // Two empty results would compare equal and prove nothing, so the direct run must have
        // written something first.
        ASSERT_FALSE(direct.empty());
        EXPECT_TRUE(Split(SplitRadRectShape, c.shape) == direct);
        // Through the split dispatch, as the shapes pass hands it on.
        EXPECT_TRUE(Split(SplitEntity, c.shape) == direct);
    }

    // The profile workers get the sense: side 1, field 1, option 1.
    const DrawingEntity cut = RadRect(100, 50, 10, 0, {}, 1);
    EXPECT_TRUE(Split(SplitEntity, cut) == Profile(cut, 1));
    const DrawingEntity head = RadRect(100, 50, 10, 0, cutter, 1);
    // The third argument asks for the outline that starts in the middle of a side, which is the
    // one expected for a cutting head.
    EXPECT_TRUE(Split(SplitEntity, head) == Profile(head, 1, true));

    // A punch that cannot make the shape is taken off: a cut outline as drawn, with no tool.
    const DrawingEntity square = RadRect(100, 50, 10, 0, MakeTool("B", 20, 20, 10), 1);
    // The expected outline comes from a copy with its tool cleared before the worker runs, because
    // every output record must lack the tool, not just the first. The original shape goes to the
    // splitter with its tool still in place.
    DrawingEntity untooled = square;
    ClearStationRecord(untooled.Tool);
    const auto out = Split(SplitEntity, square);
    EXPECT_TRUE(out == Profile(untooled, 0));
    ASSERT_EQ(out.size(), 8u);
    for (const DrawingEntity& e : out) EXPECT_EQ(e.Tool.Defined, 0);
}

// ---- cut and nibbled outlines ------------------------------------------------------------

TEST_F(RadRects, ProfileIsTheWorkedExampleFromTheFirstCorner) {
    const DrawingEntity shape = RadRect(100, 50, 10, 0, {}, 0);
    const auto out = Profile(shape, 0);
    auto want = Outline(shape, kSides, kCorners, 90, 0, shape.Tool);
    // The end action belongs to the last thing made. Index 7 is the closing arc of the 4 sides and
    // 4 arcs.
    want[7].EndAction = shape.EndAction;
    EXPECT_TRUE(SameAsBound(out, want));
    // The lines below index up to 7, so a wrong count must stop the test here instead of reading
    // past the end.
    ASSERT_EQ(out.size(), 8u);
    EXPECT_EQ(ArcFields(out[1]).Start(), (Point{40, -25}));
    // The middle lies at 270 + 45 = 315 degrees, so x is 40 + 10 * 0.70711 = 47.0711 and y is -15
    // - 7.0711 = -22.0711.
    EXPECT_EQ(ArcFields(out[1]).Middle(), (Point{47.0711f, -22.0711f}));
    EXPECT_EQ(ArcFields(out[1]).End(), (Point{50, -15}));
    EXPECT_EQ(ArcFields(out[7]).Start(), (Point{-50, -15}));
    // The last arc ends at (-40, -25), where the first side starts, so the outline is closed.
    EXPECT_EQ(ArcFields(out[7]).End(), (Point{-40, -25}));
    for (int k = 1; k < 8; k += 2) EXPECT_EQ(ArcFields(out[k]).Radius(), 10);
}

TEST_F(RadRects, ProfileOutlinesBySenseTurnMirrorAndDegenerateSizes) {
    struct Case {
        const char* what;
        float L, W, R, A;
        std::int16_t sense, side;
        std::vector<Side> sides;
        std::vector<Corner> corners;
        float sweep;
        std::int16_t lineSide;
    };
    // With sense 0 the signs of length and width decide the way round: one negative size makes the
    // travel clockwise. A turn acts like a change of the width's sign, so width 50 under sense -1
    // starts at (-40, 25) and runs clockwise, and width -50 under sense 1 gives the plain
    // counter-clockwise outline. In the row for sides of length 0, 20 - 2 * 10 leaves nothing
    // between the corners, and the table gives those sides direction 0.
    const Case cases[] = {
        {"sense -1 runs clockwise", 100, 50, 10, 0, -1, 0,
         {{{-40, 25}, {40, 25}, 80, 0},
          {{50, 15}, {50, -15}, 30, 270},
          {{40, -25}, {-40, -25}, 80, 180},
          {{-50, -15}, {-50, 15}, 30, 90}},
         {{{40, 15}, 90}, {{40, -15}, 0}, {{-40, -15}, 270}, {{-40, 15}, 180}},
         -90,
         0},
        {"sense 1 keeps a counter-clockwise shape", 100, 50, 10, 0, 1, 0, kSides, kCorners, 90,
         0},
        {"sense 1 turns a negative width", 100, -50, 10, 0, 1, 0, kSides, kCorners, 90, 0},
        {"turned by 90", 100, 50, 10, 90, 0, 0,
         {{{25, -40}, {25, 40}, 80, 90},
          {{15, 50}, {-15, 50}, 30, 180},
          {{-25, 40}, {-25, -40}, 80, 270},
          {{-15, -50}, {15, -50}, 30, 0}},
         {{{15, 40}, 0}, {{-15, 40}, 90}, {{-15, -40}, 180}, {{15, -40}, 270}},
         90,
         0},
        {"mirrored length runs clockwise", -100, 50, 10, 0, 0, 1,
         {{{40, -25}, {-40, -25}, 80, 180},
          {{-50, -15}, {-50, 15}, 30, 90},
          {{-40, 25}, {40, 25}, 80, 0},
          {{50, 15}, {50, -15}, 30, 270}},
         {{{-40, -15}, 270}, {{-40, 15}, 180}, {{40, 15}, 90}, {{40, -15}, 0}},
         -90,
         -1},
        // Four arcs of radius 0, each from a corner back to it.
        {"corner radius 0", 100, 50, 0, 0, 0, 0,
         {{{-50, -25}, {50, -25}, 100, 0},
          {{50, -25}, {50, 25}, 50, 90},
          {{50, 25}, {-50, 25}, 100, 180},
          {{-50, 25}, {-50, -25}, 50, 270}},
         {{{50, -25}, 270}, {{50, 25}, 0}, {{-50, 25}, 90}, {{-50, -25}, 180}},
         90,
         0},
        // A rad-square whose corners meet: four sides of length 0.
        {"sides of length 0", 20, 20, 10, 0, 0, 0,
         {{{0, -10}, {0, -10}, 0, 0},
          {{10, 0}, {10, 0}, 0, 0},
          {{0, 10}, {0, 10}, 0, 0},
          {{-10, 0}, {-10, 0}, 0, 0}},
         {{{0, 0}, 270}, {{0, 0}, 0}, {{0, 0}, 90}, {{0, 0}, 180}},
         90,
         0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const DrawingEntity shape = RadRect(c.L, c.W, c.R, c.A, {}, c.side);
        auto want = Outline(shape, c.sides, c.corners, c.sweep, c.lineSide, shape.Tool);
        want.back().EndAction = shape.EndAction;
        EXPECT_TRUE(SameAsBound(Profile(shape, c.sense), want));
    }
}

TEST_F(RadRects, LineSideFollowsTheSideTheOptionAndTheWayRound) {
    struct Case {
        const char* what;
        std::int16_t side, option, sense, line;
    };
    // For side 1 or -1 the line side is the side, negated once if the option is not 1 and once
    // more if the travel is clockwise. Side -1 under option 1 and clockwise travel therefore gives
    // 1. Sides such as 5 or -2 give 0 instead of being passed on.
    const Case cases[] = {
        {"counter-clockwise, option 1", 1, 1, 1, 1},  {"clockwise, option 1", 1, 1, -1, -1},
        {"counter-clockwise, option 0", 1, 0, 1, -1}, {"inside, option 1", -1, 1, 1, -1},
        {"inside, clockwise", -1, 1, -1, 1},          {"side 5 gives 0", 5, 1, 1, 0},
        {"side -2 gives 0", -2, 0, -1, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        SetDirectionOption(c.option);
        const auto out = Profile(RadRect(100, 50, 10, 0, {}, c.side), c.sense);
        ASSERT_EQ(out.size(), 8u);
        // Both kinds of record are checked in one pass: with side 5 the arcs still hold 5 while
        // the lines hold 0.
        for (const DrawingEntity& e : out)
            EXPECT_EQ(e.Side, e.EntityCode == kCodeArcProfile ? c.side : c.line);
    }
}

TEST_F(RadRects, ProfileCarriesLeadInAndSecondToolFirstLeadOutAndEndActionLast) {
    // A cut tool keeps its second tool through binding.
    DrawingEntity shape = RadRect(100, 50, 10, 0, cutter, 0);
    // A lead is given as kind, length and direction, followed by one more value left at 0. This
    // worker leaves the leads as fields on the first and last records; the one that starts in the
    // middle of a side writes them as strokes of their own.
    shape.LeadIn = {1, 5, 270, 0};
    shape.LeadOut = {1, 5, 180, 0};
    shape.Tool2 = radSquare;
    auto want = Outline(shape, kSides, kCorners, 90, 0, cutter);
    want[0].LeadIn = shape.LeadIn;
    want[0].Tool2 = shape.Tool2;
    // The lead-out and the end action go on the closing arc, the lead-in and second tool on the
    // first side. Keeping them apart like this also shows that no record in between has picked any
    // of them up.
    want[7].LeadOut = shape.LeadOut;
    want[7].EndAction = shape.EndAction;
    const auto out = Profile(shape, 0);
    EXPECT_TRUE(SameAsBound(out, want));
    ASSERT_EQ(out.size(), 8u);
    EXPECT_EQ(out[0].Tool2, radSquare);
    EXPECT_EQ(out[0].LeadIn, shape.LeadIn);
    EXPECT_EQ(out[7].LeadOut, shape.LeadOut);
}

TEST_F(RadRects, ProfileFromLeadStartsInTheMiddleOfTheSideAtTheLengthsEnd) {
    struct Case {
        const char* what;
        float L, W, A;
        std::int16_t sense;
        std::vector<Side> sides;
        std::vector<Corner> corners;
        float sweep;
    };
    // The side at x = 50 is cut in two at its middle: its straight part is 50 - 2 * 10 = 30, so
    // the outline opens and closes with strokes of 15 that meet at (50, 0). Turning the shape by
    // 90 moves that point to (0, 50). The way round decides whether the first half goes up or
    // down.
    const Case cases[] = {
        {"counter-clockwise", 100, 50, 0, 1,
         {{{50, 0}, {50, 15}, 15, 90},
          {{40, 25}, {-40, 25}, 80, 180},
          {{-50, 15}, {-50, -15}, 30, 270},
          {{-40, -25}, {40, -25}, 80, 0},
          {{50, -15}, {50, 0}, 15, 90}},
         {{{40, 15}, 0}, {{-40, 15}, 90}, {{-40, -15}, 180}, {{40, -15}, 270}},
         90},
        {"clockwise", 100, 50, 0, -1,
         {{{50, 0}, {50, -15}, 15, 270},
          {{40, -25}, {-40, -25}, 80, 180},
          {{-50, -15}, {-50, 15}, 30, 90},
          {{-40, 25}, {40, 25}, 80, 0},
          {{50, 15}, {50, 0}, 15, 270}},
         {{{40, -15}, 0}, {{-40, -15}, 270}, {{-40, 15}, 180}, {{40, 15}, 90}},
         -90},
        {"turned by 90", 100, 50, 90, 0,
         {{{0, 50}, {-15, 50}, 15, 180},
          {{-25, 40}, {-25, -40}, 80, 270},
          {{-15, -50}, {15, -50}, 30, 0},
          {{25, -40}, {25, 40}, 80, 90},
          {{15, 50}, {0, 50}, 15, 180}},
         {{{-15, 40}, 90}, {{-15, -40}, 180}, {{15, -40}, 270}, {{15, 40}, 0}},
         90},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const DrawingEntity shape = RadRect(c.L, c.W, 10, c.A, cutter, 1);
        // The shape's side is 1 and the option is the fixture's default, so the line side has the
        // same sign as the sweep: 1 counter-clockwise and -1 clockwise.
        auto want = Outline(shape, c.sides, c.corners, c.sweep, c.sweep > 0 ? 1 : -1, cutter);
        want.back().EndAction = shape.EndAction;
        EXPECT_TRUE(SameAsBound(Profile(shape, c.sense, true), want));
    }
}

TEST_F(RadRects, ProfileFromLeadWritesLeadStrokesAndPutsTheEndActionOnTheLastRecord) {
    struct Case {
        const char* what;
        std::int16_t in, out;
    };
    const Case cases[] = {
        {"no leads", 0, 0},
        {"both leads", 1, 1},
        {"lead-in only", 1, 0},
        {"lead-out only", 0, 1},
        // Kinds other than 1 write no lead stroke; without a lead-out stroke the end action
        // stays on the outline's last side, so a stop or part chute is never lost.
        {"lead kinds 2", 2, 2},
        {"lead kinds -1", -1, -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        DrawingEntity shape = RadRect(100, 50, 10, 0, cutter, 1);
        // The lead's direction points from the outline's start to the lead's far end. At 45
        // degrees and length 10 that end is (50 + 7.0711, 7.0711). The lead-in stroke travels back
        // from there to (50, 0), so its own direction is 45 + 180 = 225.
        shape.LeadIn = {c.in, 10, 45, 0};
        shape.LeadOut = {c.out, 10, 315, 0};
        std::vector<DrawingEntity> want;
        // A lead keeps its own length and direction, not those of its rounded points.
        if (c.in == 1)
            want.push_back(Line(shape, {{57.0711f, 7.0711f}, {50, 0}, 10, 225}, 1, cutter));
        // Looping directly over the returned vector is valid because a range-based for keeps that
        // temporary alive until the loop ends.
        for (const DrawingEntity& e : Outline(shape,
                                              {{{50, 0}, {50, 15}, 15, 90},
                                               {{40, 25}, {-40, 25}, 80, 180},
                                               {{-50, 15}, {-50, -15}, 30, 270},
                                               {{-40, -25}, {40, -25}, 80, 0},
                                               {{50, -15}, {50, 0}, 15, 90}},
                                              {{{40, 15}, 0},
                                               {{-40, 15}, 90},
                                               {{-40, -15}, 180},
                                               {{40, -15}, 270}},
                                              90, 1, cutter))
            want.push_back(e);
        // The lead-out travels away from the outline, so its stroke keeps the lead's direction of
        // 315 unchanged and starts where the last side stops.
        if (c.out == 1)
            want.push_back(Line(shape, {{50, 0}, {57.0711f, -7.0711f}, 10, 315}, 1, cutter));
        // Has to come after the lead-out stroke is added, since back() must be that stroke when
        // there is one and the outline's last side otherwise.
        want.back().EndAction = shape.EndAction;

        const auto out = Profile(shape, 1, true);
        EXPECT_TRUE(SameAsBound(out, want));
        EXPECT_EQ(out.size(), 9u + (c.in == 1) + (c.out == 1));
        for (const DrawingEntity& r : out) {
            // Once a lead has become a stroke, or has been dropped because of its kind, no record
            // may still carry it as a field; otherwise the lead would be made twice or come back.
            EXPECT_EQ(r.LeadIn, EntityLead{});
            EXPECT_EQ(r.LeadOut, EntityLead{});
            EXPECT_EQ(r.Tool2.Defined, 0);
        }
        // Written as i + 1 < size() because size() - 1 would wrap round to a huge number on an
        // empty vector.
        for (std::size_t i = 0; i + 1 < out.size(); ++i) EXPECT_EQ(out[i].EndAction, EndAction{});
    }
}

TEST_F(RadRects, RoundPunchNibblesTheOutlineAsDrawnWithoutLeads) {
    // The material and option would turn a cut outline; the nibbled one runs as drawn.
    suite.Profiling = true;
    suite.Material.ProfileValue[23] = -1;
    struct Case {
        const char* what;
        float W;
        std::int16_t side;
        std::vector<Side> sides;
        std::vector<Corner> corners;
        float sweep;
        std::int16_t lineSide;
    };
    // With field -1 and option 1 a cut outline would get sense -1 for side 1 and sense 1 for side
    // -1, which would turn the second and third shapes. The expected sides show them left as
    // drawn. The line side still follows the way round: side -1 becomes 1 when the negative width
    // makes the travel clockwise.
    const Case cases[] = {
        {"inside", 50, -1, kSides, kCorners, 90, -1},
        {"outside", 50, 1, kSides, kCorners, 90, 1},
        {"negative width runs clockwise", -50, -1,
         {{{-40, 25}, {40, 25}, 80, 0},
          {{50, 15}, {50, -15}, 30, 270},
          {{40, -25}, {-40, -25}, 80, 180},
          {{-50, -15}, {-50, 15}, 30, 90}},
         {{{40, 15}, 90}, {{40, -15}, 0}, {{-40, -15}, 270}, {{-40, 15}, 180}},
         -90,
         1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        DrawingEntity shape = RadRect(100, c.W, 10, 0, round, c.side);
        // Leads and a second tool are filled in only so that their absence from the output means
        // something; a nibbled outline must drop them.
        shape.LeadIn = {1, 5, 270, 0};
        shape.LeadOut = {1, 5, 0, 0};
        shape.Tool2 = radSquare;
        auto want = Outline(shape, c.sides, c.corners, c.sweep, c.lineSide, round);
        want.back().EndAction = shape.EndAction;
        const auto out = Split(SplitEntity, shape);
        EXPECT_TRUE(SameAsBound(out, want));
        ASSERT_EQ(out.size(), 8u);
        EXPECT_EQ(out[0].LeadIn, EntityLead{});
        EXPECT_EQ(out[0].Tool2, StationRecord{});
        EXPECT_EQ(out[7].LeadOut, EntityLead{});
    }
}

// ---- punched-out area --------------------------------------------------------------------

TEST_F(RadRects, AreaIsOnePunchWhenTheToolCoversTheShape) {
    for (const float L : {100.0f, 99.0f, -100.0f}) {
        SCOPED_TRACE(L);
        // Tool and shape are both turned by 30, so the tool lies along the sides. Its 100 x 60
        // covers lengths of 100 and 99, so an exact fit counts as covered, and -100 is taken by
        // its size. The centre is off the origin to show that the hit lands there.
        DrawingEntity shape = RadRect(L, 50, 10, 30, MakeTool("E", 100, 60, 10, 30), -1, 7, 8);
        RadRectFields(shape).AreaPunched() = 1;
        DrawingEntity punch = Record(shape, kCodePunch, "Punch", shape.Tool);
        PunchFields(punch).Hit() = {7, 8};
        punch.EndAction = shape.EndAction;
        EXPECT_TRUE(SameAsBound(Run(PunchRadRectArea, shape), {punch}));
    }
}

TEST_F(RadRects, AreaIsOneStrokeThroughTheCentreWhenTheToolSpansOneSize) {
    struct Case {
        const char* what;
        float L, W;
        StationRecord tool;
        Point from, to;
        float length, direction;
    };
    // The stroke runs along the size the tool does not span. A 120 x 20 tool covers the length of
    // 100, so it travels across the width of 50. Tool angle and station angle add up: 45 + 45 acts
    // like 90 and lays a 20 x 120 tool along the length. A negative size reverses the stroke
    // without changing its length.
    const Case cases[] = {
        {"width stroke", 100, 50, MakeTool("E", 120, 20, 10), {0, -25}, {0, 25}, 50, 90},
        {"width stroke, tool at 90", 100, 50, MakeTool("E", 20, 120, 10, 90), {0, -25}, {0, 25},
         50, 90},
        {"width stroke, tool turned in its station", 100, 50,
         Turned(MakeTool("E", 20, 120, 10, 45), 45), {0, -25}, {0, 25}, 50, 90},
        {"width stroke, negative width", 100, -50, MakeTool("E", 120, 20, 10), {0, 25},
         {0, -25}, 50, 270},
        {"length stroke", 100, 50, MakeTool("E", 20, 60, 10), {-50, 0}, {50, 0}, 100, 0},
        {"length stroke, negative length", -100, 50, MakeTool("E", 20, 60, 10), {50, 0},
         {-50, 0}, 100, 180},
        {"length stroke, tool at 270", 100, 50, MakeTool("E", 60, 20, 10, 270), {-50, 0},
         {50, 0}, 100, 0},
        // The grid's rule on the tool's corners plays no part here.
        {"corners of half the tool", 100, 50, WithCorners(MakeTool("C", 60, 60, 10), 30),
         {-50, 0}, {50, 0}, 100, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        DrawingEntity shape = RadRect(c.L, c.W, 10, 0, c.tool);
        RadRectFields(shape).AreaPunched() = 1;
        DrawingEntity stroke = Record(shape, kCodeLineProfile, "Line Profile", c.tool);
        const LineFields line(stroke);
        line.Start() = c.from;
        line.End() = c.to;
        line.Length() = c.length;
        line.Direction() = c.direction;
        // The stroke is written from edge to edge, over the full 50 or 100, and is not shortened
        // by the tool's size; this flag goes with it instead.
        stroke.EndsInside = -1;
        stroke.EndAction = shape.EndAction;
        const auto out = Run(PunchRadRectArea, shape);
        EXPECT_TRUE(SameAsBound(out, {stroke}));
        ASSERT_EQ(out.size(), 1u);
        // The shape has side -1, but a stroke through the middle of an area must not inherit it.
        EXPECT_EQ(out[0].Side, 0);
        EXPECT_TRUE(run.Warnings.empty());
    }
}

TEST_F(RadRects, AreaGridKeepsItsWorkedHitCountsAndPitchesThroughBinding) {
    struct Case {
        const char* what;
        float L, W, A;
        StationRecord tool;
        Point first;
        float along, pitchAlong, across, pitchAcross;
        std::int16_t n, m;
    };
    // The first hit sits half a tool in from the corner: -50 + 10 = -40 and -25 + 10 = -15. The
    // hits span 100 - 20 = 80, and a pitch of at most 20 needs 5 of them. Across, the span of 30
    // takes 3 rows at 15. Tool corners of 2 lower the greatest pitch to 20 - 2 * 2 = 16, so the
    // row needs 80 / 16 + 1 = 6 hits.
    const Case cases[] = {
        // 100 / 20 is whole: 5 hits a row, not 6.
        {"worked example", 100, 50, 0, radSquare, {-40, -15}, 80, 20, 30, 15, 5, 3},
        {"corners of 2", 100, 50, 0, WithCorners(radSquare, 2), {-40, -15}, 80, 16, 30, 15, 6,
         3},
        {"tool across the length", 100, 50, 0, MakeTool("E", 10, 20, 10, 90), {-40, -20}, 80,
         20, 40, 10, 5, 5},
        {"negative width", 100, -50, 0, radSquare, {-40, 15}, 80, 20, -30, -15, 5, 3},
        {"negative length", -100, 50, 0, radSquare, {40, -15}, -80, -20, 30, 15, 5, 3},
        {"turned shape and tool", 100, 50, 90, MakeTool("C", 20, 20, 10, 90), {15, -40}, 80, 20,
         30, 15, 5, 3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        DrawingEntity shape = RadRect(c.L, c.W, 10, c.A, c.tool);
        RadRectFields(shape).AreaPunched() = 1;
        DrawingEntity grid = Record(shape, kCodeGridPattern, "Grid Pattern", c.tool);
        const GridFields hits(grid);
        hits.FirstHit() = c.first;
        hits.RowLength() = c.along;
        hits.Pitch() = c.pitchAlong;
        hits.ColumnLength() = c.across;
        hits.RowPitch() = c.pitchAcross;
        // The direction stays the shape's own angle even when a size is negative; the sign is
        // carried by the row or column length and its pitch instead, as in -80 and -20.
        hits.RowDirection() = c.A;
        hits.HitsPerRow() = c.n;
        hits.Rows() = c.m;
        grid.EndAction = shape.EndAction;
        const auto out = Split(SplitEntity, shape);
        EXPECT_TRUE(SameAsBound(out, {grid}));
        ASSERT_EQ(out.size(), 1u);
        // The counts and pitches are the worked ones, as bound.
        const GridFields made(out[0]);
        EXPECT_EQ(made.HitsPerRow(), c.n);
        EXPECT_EQ(made.Rows(), c.m);
        EXPECT_FLOAT_EQ(made.Pitch(), c.pitchAlong);
        EXPECT_FLOAT_EQ(made.RowPitch(), c.pitchAcross);
        // A tolerance is used because turning the first hit by the shape's angle in floating point
        // need not land exactly on the worked value.
        EXPECT_NEAR(made.FirstHit().X, c.first.X, 1e-5);
        EXPECT_NEAR(made.FirstHit().Y, c.first.Y, 1e-5);
        EXPECT_TRUE(run.Warnings.empty());
    }

    // A hair longer than the tool: the quotient counts as whole, yet the row still needs a hit at
    // each end, and no pitch divides by zero.
    DrawingEntity hair = RadRect(20.000002f, 50, 10, 0, radSquare);
    RadRectFields(hair).AreaPunched() = 1;
    const auto out = Run(PunchRadRectArea, hair);
    ASSERT_EQ(out.size(), 1u);
    const GridFields made(out[0]);
    EXPECT_EQ(made.HitsPerRow(), 2);
    EXPECT_EQ(made.Rows(), 3);
    EXPECT_NEAR(made.Pitch(), 0, 1e-5);
    EXPECT_NEAR(made.FirstHit().X, 0, 1e-5);
}

// ---- nibbled sides -----------------------------------------------------------------------

TEST_F(RadRects, SidesWithTheFixedToolStopShortByItsSizeAlongTheLength) {
    struct Case {
        const char* what;
        float L, W, R, A;
        StationRecord tool;
        std::int16_t option;
        Side sides[4];
        std::int16_t flag;
    };
    // The strokes along the length stop short at both ends by the tool's extent in that direction:
    // 50 - 20 = 30, so they run from -30 to 30. The strokes along the width keep their full 50. A
    // 20 x 40 tool at 90 takes off 40 and leaves 10, and tool corners of 3 reduce the shortening
    // to 20 - 2 * 3 = 14 and leave 36. In the last row 15 - 20 = -5, so start and end change
    // places.
    const Case cases[] = {
        {"worked example", 100, 50, 10, 0, radSquare, 1,
         {{{-30, -25}, {30, -25}, 60, 0}, {{50, -25}, {50, 25}, 50, 90},
          {{30, 25}, {-30, 25}, 60, 180}, {{-50, 25}, {-50, -25}, 50, 270}},
         -1},
        {"direction option 0", 100, 50, 10, 0, radSquare, 0,
         {{{-30, -25}, {30, -25}, 60, 0}, {{50, -25}, {50, 25}, 50, 90},
          {{30, 25}, {-30, 25}, 60, 180}, {{-50, 25}, {-50, -25}, 50, 270}},
         1},
        {"negative width runs clockwise", 100, -50, 10, 0, radSquare, 1,
         {{{-30, 25}, {30, 25}, 60, 0}, {{50, 25}, {50, -25}, 50, 270},
          {{30, -25}, {-30, -25}, 60, 180}, {{-50, -25}, {-50, 25}, 50, 90}},
         1},
        {"negative length", -100, 50, 10, 0, radSquare, 1,
         {{{30, -25}, {-30, -25}, 60, 180}, {{-50, -25}, {-50, 25}, 50, 90},
          {{-30, 25}, {30, 25}, 60, 0}, {{50, 25}, {50, -25}, 50, 270}},
         1},
        {"tool of 20 x 40 at 90", 100, 50, 10, 0, MakeTool("C", 20, 40, 10, 90), 1,
         {{{-10, -25}, {10, -25}, 20, 0}, {{50, -25}, {50, 25}, 50, 90},
          {{10, 25}, {-10, 25}, 20, 180}, {{-50, 25}, {-50, -25}, 50, 270}},
         -1},
        {"station angle 90 turns it the same way", 100, 50, 10, 0,
         Turned(MakeTool("C", 20, 40, 10), 90), 1,
         {{{-10, -25}, {10, -25}, 20, 0}, {{50, -25}, {50, 25}, 50, 90},
          {{10, 25}, {-10, 25}, 20, 180}, {{-50, 25}, {-50, -25}, 50, 270}},
         -1},
        {"corners of 3 lengthen the strokes", 100, 50, 10, 0, WithCorners(radSquare, 3), 1,
         {{{-36, -25}, {36, -25}, 72, 0}, {{50, -25}, {50, 25}, 50, 90},
          {{36, 25}, {-36, 25}, 72, 180}, {{-50, 25}, {-50, -25}, 50, 270}},
         -1},
        {"turned shape", 100, 50, 10, 90, MakeTool("C", 20, 20, 10, 90), 1,
         {{{25, -30}, {25, 30}, 60, 90}, {{25, 50}, {-25, 50}, 50, 180},
          {{-25, 30}, {-25, -30}, 60, 270}, {{-25, -50}, {25, -50}, 50, 0}},
         -1},
        // The corner radius plays no part: a rad-square nibbled like a square.
        {"rad-square with corners of half its side", 40, 40, 20, 0, radSquare, 1,
         {{{0, -20}, {0, -20}, 0, 0}, {{20, -20}, {20, 20}, 40, 90},
          {{0, 20}, {0, 20}, 0, 0}, {{-20, 20}, {-20, -20}, 40, 270}},
         -1},
        // A shortening past half the length: the strokes run backwards, as computed.
        {"shortening past half the side", 30, 50, 5, 0, radSquare, 1,
         {{{5, -25}, {-5, -25}, 10, 180}, {{15, -25}, {15, 25}, 50, 90},
          {{-5, 25}, {5, 25}, 10, 0}, {{-15, 25}, {-15, -25}, 50, 270}},
         -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        SetDirectionOption(c.option);
        const DrawingEntity shape = RadRect(c.L, c.W, c.R, c.A, c.tool);
        std::vector<DrawingEntity> want;
        for (const Side& s : c.sides) {
            want.push_back(Line(shape, s, c.flag, c.tool));
            // Marks all four strokes alike, including those along the width that run right up to
            // the shape's edges.
            want.back().EndsInside = -1;
        }
        // No corner arcs are written, so the fourth stroke is the last record and takes the end
        // action.
        want[3].EndAction = shape.EndAction;
        EXPECT_TRUE(SameAsBound(Run(NibbleRadRectSides, shape), want));
    }
}

TEST_F(RadRects, SidesWithTheTurnedToolPointItAlongEachStroke) {
    struct Case {
        const char* what;
        float stationAngle, corners, A;
        Side sides[4];
        float angles[4];
    };
    // The tool's narrow size sets the shortening, since its long side follows the stroke: 50 - 10
    // = 40, or 50 - (10 - 2 * 1) = 42 with corners of 1. The tool angle plus the station angle
    // must equal the stroke's direction, so at station angle 90 the stroke at 0 needs 270 and the
    // one at 90 needs 0.
    const Case cases[] = {
        {"station angle 0", 0, 0, 0,
         {{{-40, -25}, {40, -25}, 80, 0}, {{50, -25}, {50, 25}, 50, 90},
          {{40, 25}, {-40, 25}, 80, 180}, {{-50, 25}, {-50, -25}, 50, 270}},
         {0, 90, 180, 270}},
        {"station angle 90", 90, 0, 0,
         {{{-40, -25}, {40, -25}, 80, 0}, {{50, -25}, {50, 25}, 50, 90},
          {{40, 25}, {-40, 25}, 80, 180}, {{-50, 25}, {-50, -25}, 50, 270}},
         {270, 0, 90, 180}},
        // The tool's angle before turning plays no part, nor does its orientation.
        {"corners of 1, turned shape", 0, 1, 90,
         {{{25, -42}, {25, 42}, 84, 90}, {{25, 50}, {-25, 50}, 50, 180},
          {{-25, 42}, {-25, -42}, 84, 270}, {{-25, -50}, {25, -50}, 50, 0}},
         {90, 180, 270, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The starting angle of 45 would make the fixed-tool worker refuse the shape. Here it is
        // overwritten for each stroke, so it must not matter.
        StationRecord tool = WithCorners(Turned(MakeTool("E", 30, 10, 30, 45), c.stationAngle),
                                         c.corners);
        const DrawingEntity shape = RadRect(100, 50, 10, c.A, tool);
        std::vector<DrawingEntity> want;
        for (int k = 0; k < 4; ++k) {
            want.push_back(Line(shape, c.sides[k], -1, tool));
            want.back().Tool.Angle = c.angles[k];
            want.back().EndsInside = -1;
        }
        want[3].EndAction = shape.EndAction;
        const auto out = Split(SplitEntity, shape);
        EXPECT_TRUE(SameAsBound(out, want));
        // The second bound is needed because the comparison above does not stop the test when too
        // few records come back.
        for (std::size_t k = 0; k < 4 && k < out.size(); ++k)
            EXPECT_EQ(out[k].Tool.Angle, c.angles[k]);
    }
}

// ---- shapes left out ---------------------------------------------------------------------

TEST_F(RadRects, ShapesThatCannotBeMadeAreLeftOutWithAWarning) {
    const float nan = std::numeric_limits<float>::quiet_NaN();
    struct Case {
        const char* what;
        float L, W;
        StationRecord tool;
        std::int16_t area;
        float angle;  // of the shape
        const char* warning;
    };
    // The angle is tested before the size, so a tool at 45 degrees is refused even when it is
    // larger than the shape. Tool corners of 10 on a 20 tool leave a pitch of 20 - 2 * 10 = 0, and
    // corners of 6 fail against the smaller size of 10 although 30 would allow them. A length of
    // 100000 with a tool of 2 needs 50000 hits a row, more than the 32767 of a signed 16-bit
    // count. Not-a-number is refused in the sizes and in the shape's angle.
    const Case cases[] = {
        {"area, tool at 45 degrees", 100, 50, MakeTool("E", 20, 10, 10, 45), 1, 0,
         "its tool lies along none of its sides"},
        {"area, tool at 45 degrees that would cover it", 10, 10, MakeTool("E", 20, 20, 10, 45),
         1, 0, "its tool lies along none of its sides"},
        {"sides, tool at 45 degrees", 100, 50, MakeTool("C", 20, 20, 10, 45), 0, 0,
         "its tool lies along none of its sides"},
        {"sides, shape turned off the tool", 100, 50, MakeTool("C", 20, 20, 10), 0, 30,
         "its tool lies along none of its sides"},
        {"grid, corners of half the tool", 100, 50, WithCorners(radSquare, 10), 1, 0,
         "its tool's corner radius is half the tool's size or more"},
        {"grid, corners past half the tool", 100, 50, WithCorners(MakeTool("E", 30, 10, 10), 6),
         1, 0, "its tool's corner radius is half the tool's size or more"},
        {"grid past 16 bits", 100000, 50, MakeTool("C", 2, 2, 10), 1, 0,
         "more hits than a record holds"},
        {"grid of no size", nan, 50, radSquare, 1, 0, "its size or place is not a number"},
        {"outline of no size", nan, 50, round, 0, 0, "its size or place is not a number"},
        {"outline turned by no angle", 100, 50, round, 0, nan,
         "its size or place is not a number"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        run.Warnings.clear();
        DrawingEntity shape = RadRect(c.L, c.W, 10, c.angle, c.tool);
        RadRectFields(shape).AreaPunched() = c.area;
        std::vector<DrawingEntity> records;
        PassOutput output(run, records);
        // The output is built by hand here so that the record number can be set; the warning must
        // name this number.
        output.SourceRecord = 9;
        SplitEntity(output, shape);
        EXPECT_TRUE(records.empty());
        // Compares the whole list, so a shape that is left out must produce exactly one warning,
        // not one for each side or row that failed.
        EXPECT_EQ(run.Warnings,
                  std::vector<std::string>{std::string("Record 9: rad-rect left out: ") +
                                           c.warning});
    }

    // The sides and the area do not follow the corners: a radius that is no number is no matter.
    run.Warnings.clear();
    DrawingEntity sides = RadRect(100, 50, std::numeric_limits<float>::infinity(), 0, radSquare);
    EXPECT_EQ(Split(SplitEntity, sides).size(), 4u);
    EXPECT_TRUE(run.Warnings.empty());
}

// ---- whole passes ------------------------------------------------------------------------

TEST_F(RadRects, MixReachesEveryWorkerAndEveryRecordCarriesTheShapesKind) {
    suite.Profiling = true;
    std::set<W> reached;
    // The mix is run twice over the same 24 shapes, first as built and then after binding, so the
    // workers must cope with both forms.
    for (long n = 0; n < 48; ++n) {
        SCOPED_TRACE(n);
        // The second half bound, as a drawing file holds them.
        DrawingEntity shape = RadRectMixShape(n % 24);
        if (n >= 24) BindEntity(shape, run.Bind);
        const RadRectWorker worker = ChooseRadRectWorker(shape, suite).Worker;
        reached.insert(worker);
        const auto out = Split(SplitEntity, shape);
        // back() on an empty vector is undefined, so an empty result has to end the test before
        // the end action is read.
        ASSERT_FALSE(out.empty());
        for (const DrawingEntity& e : out) {
            EXPECT_EQ(e.Tag, shape.Tag);
            // A rad-rect left in the output would mean the shape had been passed through instead
            // of replaced.
            EXPECT_NE(e.EntityCode, kCodeRadRect);
        }
        EXPECT_EQ(out.back().EndAction, shape.EndAction);
    }
    // W::None is not in the set, and its appearance would fail the comparison too. A change to the
    // mix that no longer leads to one of these workers fails here.
    EXPECT_EQ(reached, (std::set<W>{W::Profile, W::ProfileFromLead, W::NibbleRound, W::PunchArea,
                                     W::NibbleSides, W::NibbleSidesTurned}));
    // Comparing with an empty vector instead of testing empty() makes a failure print the warnings
    // themselves.
    EXPECT_EQ(run.Warnings, std::vector<std::string>{});
}

TEST_F(RadRects, ShapesPassReplacesEachShapeAndNamesTheOneLeftOut) {
    DrawingEntity area = RadRect(100, 50, 10, 0, radSquare);
    RadRectFields(area).AreaPunched() = 1;
    // Copied after the area flag is set, so it differs from its neighbour only in the tool's angle
    // and can fail for that reason alone.
    DrawingEntity skewed = area;
    skewed.Tool.Angle = 45;
    const std::string path = Builder()
                                 .Add(MakePunch(1, 1))
                                 .Add(area)
                                 .Add(skewed)
                                 .Add(RadRect(100, 50, 10, 0, radSquare))
                                 .Save(dir / "Progsplt.drw");
    // The pass writes its result back to the same path, so the drawing loaded next is the
    // processed one. If the pass fails, nothing below is worth checking.
    ASSERT_TRUE(ProcessShapes(run, path));
    const Drawing d = Load(path);
    // The plain punch passes through unchanged, the area becomes one grid, the skewed shape leaves
    // nothing behind, and the last shape becomes four strokes. The order of the drawing is kept.
    EXPECT_EQ(Codes(d.Entities),
              (std::vector<int>{kCodePunch, kCodeGridPattern, kCodeLineProfile, kCodeLineProfile,
                                kCodeLineProfile, kCodeLineProfile}));
    ASSERT_EQ(d.Entities.size(), 6u);
    EXPECT_EQ(GridFields(d.Entities[1]).HitsPerRow(), 5);
    EXPECT_EQ(GridFields(d.Entities[1]).Rows(), 3);
    EXPECT_EQ(d.Entities[1].Tag, 77);
    // The skewed shape is the third one added but is reported as record 4, so the number in the
    // warning is one more than its place among the added entities.
    EXPECT_EQ(run.Warnings,
              std::vector<std::string>{
                  "Record 4: rad-rect left out: its tool lies along none of its sides"});
}

}  // namespace
}  // namespace tarnivex::test
