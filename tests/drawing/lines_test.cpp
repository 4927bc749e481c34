/*
 * Checks what binding derives for straight entities: moves, profile lines and linear patterns. A
 * test sets the ends, tool and adjustments, calls BindEntity, and reads back the working ends, the
 * hits with their pitch, and the two boxes, Extent1 around the working run and Extent2 wider for
 * picking. On a profile line a punching tool means a row of hits whose gaps share out the working
 * length, and its size can shift the run sideways or pull in its ends. Several tests bind twice,
 * since binding its own result must change nothing.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <ostream>
#include <string>

#include "drawing/bind.h"
#include "drawing/entity_fields.h"
#include "drawing/entity_helpers.h"
#include "drawing/lines.h"

namespace tarnivex {
namespace {

// Dims(1) is the size along the tool's own axis, Dims(2) the size across it and Dims(4) the corner
// radius. Dims(3) stays at its default, as no case here needs it.
StationRecord PunchTool(char letter, float d1, float d2, float angle = 0, float radius = 0) {
    StationRecord tool;
    tool.Defined = 1;
    tool.ShapeCode = std::string(1, letter);
    tool.Dims(1) = d1;
    tool.Dims(2) = d2;
    tool.Dims(4) = radius;
    tool.Station.TypeClass = 10;
    tool.Angle = angle;
    return tool;
}

// Length and direction have to agree with the ends; the caller supplies the direction. The working
// length starts at zero, which matters because a profile line with it filled in may keep its
// stored hits instead of being counted by the tool.
DrawingEntity Line(std::int16_t code, float x1, float y1, float x2, float y2, float angle = 0) {
    DrawingEntity e;
    ClearEntity(e);
    e.EntityCode = code;
    LineFields(e).Start() = {x1, y1};
    LineFields(e).End() = {x2, y2};
    LineFields(e).Length() = static_cast<float>(std::hypot(x2 - x1, y2 - y1));
    LineFields(e).Direction() = angle;
    return e;
}

void ExpectPoint(const Point& p, double x, double y, double tolerance = 1e-4) {
    EXPECT_NEAR(p.X, x, tolerance);
    EXPECT_NEAR(p.Y, y, tolerance);
}

void ExpectBox(const Array1<Point, 2>& box, double x1, double y1, double x2, double y2) {
    ExpectPoint(box(1), x1, y1);
    ExpectPoint(box(2), x2, y2);
}

// A fifth of 100 is 20, so the pick box reaches 10 to either side. A line of length 1 would get
// only 0.2, so the box is kept at least 5 wide each way around the middle at 0.5: from -2 to 3 and
// from -2.5 to 2.5.
TEST(BindLineTest, MoveGetsMidpointAndPickBoxOfAFifthOfItsLength) {
    DrawingEntity move = Line(kCodeMove, 0, 0, 100, 0);
    BindEntity(move, {});
    ExpectPoint(LineFields(move).Middle(), 50, 0);
    ExpectPoint(LineFields(move).MiddleCopy(), 50, 0);
    ExpectPoint(LineFields(move).WorkStart(), 0, 0);
    ExpectPoint(LineFields(move).WorkEnd(), 100, 0);
    EXPECT_FLOAT_EQ(LineFields(move).WorkLength(), 100);
    ExpectBox(move.Extent1, 0, 0, 100, 0);
    ExpectBox(move.Extent2, 0, -10, 100, 10);

    DrawingEntity shortMove = Line(kCodeLineLike, 0, 0, 1, 0);
    BindEntity(shortMove, {});
    ExpectBox(shortMove.Extent2, -2, -2.5, 3, 2.5);
}

TEST(BindLineTest, MoveWithPunchingToolKeepsEverything) {
    DrawingEntity move = Line(kCodeMove, 0, 0, 100, 0);
    move.Tool = PunchTool('B', 10, 10);
    // Planted values that binding would overwrite if it touched this move.
    LineFields(move).Middle() = {7, 7};
    move.Extent1(2) = {3, 3};
    const DrawingEntity before = move;
    BindEntity(move, {});
    EXPECT_EQ(move, before);
}

TEST(BindLineTest, CutProfileLineTakesItsAdjustmentsAndLeads) {
    DrawingEntity line = Line(kCodeLineProfile, 0, 0, 100, 0);
    LineFields(line).StartAdjust() = 5;
    BindEntity(line, {});
    ExpectPoint(LineFields(line).WorkStart(), 5, 0);
    ExpectPoint(LineFields(line).WorkEnd(), 100, 0);
    EXPECT_FLOAT_EQ(LineFields(line).WorkLength(), 95);
    EXPECT_FLOAT_EQ(line.Extent1(1).X, 5);
    EXPECT_FLOAT_EQ(line.Extent1(2).X, 100);
    ExpectBox(line.Extent2, 0, -10, 100, 10);

    LineFields(line).EndAdjust() = 10;
    line.LeadIn = {1, 5, 270, 0};
    BindEntity(line, {});
    // 100 - 5 - 10 = 85. The lead-in adds nothing to the working length, although the working
    // start moves out to its far end.
    EXPECT_FLOAT_EQ(LineFields(line).WorkLength(), 85);
    ExpectPoint(LineFields(line).WorkStart(), 5, -5);  // the lead-in's outer end
    ExpectPoint(LineFields(line).WorkEnd(), 90, 0);
    ExpectBox(line.Extent1, 5, -5, 90, 0);
    EXPECT_FLOAT_EQ(line.Extent2(1).Y, -10);
}

// pitchGiven is set on the line and nibbleIncrement in the bind context; 0 in either means none is
// given. The last two fields are what binding must arrive at.
struct NibbleCase {
    const char* name;
    char letter;
    float d1, d2, toolAngle, radius;
    float length;
    float pitchGiven;
    float nibbleIncrement;
    int hits;
    double pitch;
};

void PrintTo(const NibbleCase& c, std::ostream* os) { *os << c.name; }

class NibbledLineTest : public ::testing::TestWithParam<NibbleCase> {};

// The working length is split into gaps no wider than the largest pitch, and the pitch becomes
// length / (hits - 1). A given 3 needs 34 gaps for 100, so 35 hits 2.941 apart. A square of 10 on
// 95 takes 10 gaps of 9.5. Rounded corners take off twice their radius: 20 - 4 = 16 needs 7 gaps
// of 14.286. Only the cap on the count can leave the gaps wider than that.
TEST_P(NibbledLineTest, HitCountAndPitch) {
    const NibbleCase& c = GetParam();
    DrawingEntity line = Line(kCodeLineProfile, 0, 0, c.length, 0);
    line.Tool = PunchTool(c.letter, c.d1, c.d2, c.toolAngle, c.radius);
    LineFields(line).Pitch() = c.pitchGiven;
    BindEntity(line, BindContext{1, c.nibbleIncrement});
    EXPECT_EQ(LineFields(line).HitCount(), c.hits);
    // 100 / 34 is 2.94118, further from 2.941 than the tolerance allows, so these numbers hold
    // only while binding rounds a counted pitch to three decimals.
    EXPECT_NEAR(LineFields(line).Pitch(), c.pitch, 1e-4);
    // A single hit has no gap to divide by, so the pitch must come out as 0 and not as infinity or
    // NaN.
    EXPECT_TRUE(std::isfinite(LineFields(line).Pitch()));
    // A plain line is nibbled from end to end.
    ExpectPoint(LineFields(line).WorkStart(), 0, 0);
    ExpectPoint(LineFields(line).WorkEnd(), c.length, 0);
}

INSTANTIATE_TEST_SUITE_P(
    Pitches, NibbledLineTest,
    ::testing::Values(
        // 100 / 2.5 is whole: 40 hits would be 2.564 apart, one more brings it to 2.5.
        NibbleCase{"RoundQuarterOfDiameter", 'A', 10, 10, 0, 0, 100, 0, 0, 41, 2.5},
        NibbleCase{"RoundNibbleIncrement", 'A', 10, 10, 0, 0, 100, 0, 2, 51, 2.0},
        NibbleCase{"RoundOwnPitchBeforeIncrement", 'A', 10, 10, 0, 0, 100, 3, 2, 35, 2.941},
        NibbleCase{"RoundNegativePitchMadePositive", 'A', 10, 10, 0, 0, 100, -3, 0, 35, 2.941},
        NibbleCase{"RoundSmallToolQuarterKeptAtTenth", 'A', 0.2f, 0.2f, 0, 0, 1, 0, 0, 11, 0.1},
        NibbleCase{"RoundOneHitWhenLengthIsThePitch", 'A', 10, 10, 0, 0, 2.5f, 2.5f, 0, 1, 0},
        NibbleCase{"SquareAlong", 'B', 10, 10, 0, 0, 95, 0, 0, 11, 9.5},
        NibbleCase{"SquareWholeQuotientOneLess", 'B', 10, 10, 0, 0, 90, 0, 0, 10, 10},
        NibbleCase{"RectangleAlong", 'D', 20, 10, 0, 0, 100, 0, 0, 6, 20},
        NibbleCase{"RectangleAcross", 'D', 20, 10, 90, 0, 100, 0, 0, 11, 10},
        NibbleCase{"RadRectAlongLessCorners", 'E', 20, 10, 180, 2, 100, 0, 0, 8, 14.286},
        // Turned 45 degrees the tool counts as 10 by 10 without corner radius.
        NibbleCase{"RadRectAtFortyFiveIsTenByTen", 'E', 20, 10, 45, 2, 100, 0, 0, 11, 10},
        NibbleCase{"ObroundAlong", 'F', 20, 10, 0, 0, 95, 0, 0, 11, 9.5},
        NibbleCase{"OtherLetterUsesGivenPitch", 'J', 10, 10, 0, 0, 100, 4, 0, 28, 3.704},
        // No usable largest pitch: one hit.
        NibbleCase{"RadSquareCornersEatTheTool", 'C', 10, 10, 0, 5, 100, 0, 0, 1, 0},
        NibbleCase{"ObroundAsWideAsLong", 'F', 10, 10, 0, 0, 100, 0, 0, 1, 0},
        NibbleCase{"OtherLetterWithoutPitch", 'K', 10, 10, 0, 0, 100, 0, 0, 1, 0},
        NibbleCase{"ZeroLengthLine", 'A', 10, 10, 0, 0, 0, 2.5f, 0, 1, 0},
        // 100000 hits do not fit the 16-bit count.
        NibbleCase{"CountKeptToSixteenBits", 'A', 10, 10, 0, 0, 10000, 0.1f, 0, 32767, 0.305}),
    [](const auto& info) { return std::string(info.param.name); });

// 3 - 0.5 leaves exactly one pitch of 2.5. An unadjusted line of that length gets one hit, as
// among the cases above, but an adjusted one gets a hit at each working end.
TEST(BindLineTest, ShortAdjustedLineGetsTwoHitsAtItsWorkingEnds) {
    DrawingEntity line = Line(kCodeLineProfile, 0, 0, 3, 0);
    line.Tool = PunchTool('A', 10, 10);
    LineFields(line).Pitch() = 2.5f;
    LineFields(line).StartAdjust() = 0.5f;
    BindEntity(line, {});
    EXPECT_EQ(LineFields(line).HitCount(), 2);
    EXPECT_FLOAT_EQ(LineFields(line).Pitch(), 2.5f);
    ExpectPoint(LineFields(line).WorkStart(), 0.5, 0);
    ExpectPoint(LineFields(line).WorkEnd(), 3, 0);
    EXPECT_FLOAT_EQ(LineFields(line).WorkLength(), 2.5f);
}

// 10 - 8 - 8 = -6. The negative working length is stored as it is, while the count is held at 1
// and the pitch at 0. Round and square tools find their pitch by different rules, so both are
// tried.
TEST(BindLineTest, AdjustmentsLongerThanTheLineGiveOneHitNotANegativeCount) {
    for (char letter : {'A', 'B'}) {
        DrawingEntity line = Line(kCodeLineProfile, 0, 0, 10, 0);
        line.Tool = PunchTool(letter, 10, 10);
        LineFields(line).Pitch() = 2.5f;
        LineFields(line).StartAdjust() = 8;
        LineFields(line).EndAdjust() = 8;
        BindEntity(line, {});
        EXPECT_EQ(LineFields(line).HitCount(), 1) << letter;
        EXPECT_FLOAT_EQ(LineFields(line).Pitch(), 0) << letter;
        EXPECT_FLOAT_EQ(LineFields(line).WorkLength(), -6) << letter;
    }
}

TEST(BindLineTest, EndsInsideKeepsTheToolWithinTheLine) {
    DrawingEntity line = Line(kCodeLineProfile, 0, 0, 100, 0);
    line.Tool = PunchTool('B', 10, 10);
    line.EndsInside = 1;
    // Half of the tool's 10 comes off each end, which leaves 5 to 95. 90 / 10 is whole, so there
    // are 9 gaps and 10 hits.
    BindEntity(line, {});
    ExpectPoint(LineFields(line).WorkStart(), 5, 0);
    ExpectPoint(LineFields(line).WorkEnd(), 95, 0);
    EXPECT_FLOAT_EQ(LineFields(line).WorkLength(), 90);
    EXPECT_EQ(LineFields(line).HitCount(), 10);
    EXPECT_FLOAT_EQ(LineFields(line).Pitch(), 10);
    ExpectBox(line.Extent1, 5, 0, 95, 0);
    // The pick box stays around the whole line, widened by the tool.
    ExpectBox(line.Extent2, -10, -10, 110, 10);
}

// offsetY is half the tool's width across the line, signed by the side. On a line along +X, side 1
// under option 1 lies to the right, at -5; options 0 and 2 and side -1 each turn that over.
// Standing at 90 degrees the tool is 20 wide across the line, which gives -10.
struct SideCase {
    std::int16_t side;
    std::int16_t directionOption;
    float toolAngle;  // a 20 by 10 tool: across the line its width across is 20
    double offsetY;
};

// The suite gives no name function, so its tests are only numbered, and this text tells on a
// failure which case it was.
void PrintTo(const SideCase& c, std::ostream* os) {
    *os << "side " << c.side << " option " << c.directionOption << " tool at " << c.toolAngle;
}

class LineSideTest : public ::testing::TestWithParam<SideCase> {};

TEST_P(LineSideTest, ToolRunsBesideTheLine) {
    const SideCase& c = GetParam();
    DrawingEntity line = Line(kCodeLineProfile, 0, 0, 100, 0);
    line.Tool = PunchTool('D', 20, 10, c.toolAngle);
    line.Side = c.side;
    BindEntity(line, BindContext{c.directionOption, 0});
    ExpectPoint(LineFields(line).WorkStart(), 0, c.offsetY);
    ExpectPoint(LineFields(line).WorkEnd(), 100, c.offsetY);
    EXPECT_FLOAT_EQ(LineFields(line).WorkLength(), 100);
}

INSTANTIATE_TEST_SUITE_P(DirectionOptions, LineSideTest,
                         ::testing::Values(SideCase{1, 1, 0, -5}, SideCase{1, 0, 0, 5},
                                           SideCase{1, 2, 0, 5}, SideCase{-1, 1, 0, 5},
                                           SideCase{-1, 0, 0, -5}, SideCase{1, 1, 90, -10}));

TEST(BindLineTest, SideFollowsTheLineDirection) {
    // A line running along +Y with the tool on side 1 under option 1 moves towards +X.
    DrawingEntity line = Line(kCodeLineProfile, 0, 0, 0, 50, 90);
    line.Tool = PunchTool('A', 10, 10);
    line.Side = 1;
    BindEntity(line, BindContext{1, 0});
    ExpectPoint(LineFields(line).WorkStart(), 5, 0);
    ExpectPoint(LineFields(line).WorkEnd(), 5, 50);
}

// The side and the ends kept inside both move the working ends. Binding has to begin from the
// drawn ends each time; from its own working ends it would shift the line by another half tool.
TEST(BindLineTest, NibbledLineBindsTheSameTwice) {
    for (char letter : {'A', 'E'}) {
        DrawingEntity line = Line(kCodeProfile521, 0, 0, 73.3f, 0);
        line.Tool = PunchTool(letter, 20, 10, 0, 2);
        line.Side = -1;
        line.EndsInside = 1;
        BindEntity(line, BindContext{1, 1.7f});
        const DrawingEntity once = line;
        BindEntity(line, BindContext{1, 1.7f});
        EXPECT_EQ(line, once) << letter;
    }
}

TEST(BindLineTest, StrokeCountedByItsSplitterKeepsItsHitsOverTheWholeLine) {
    // The flat of a single-D of radius 10 and height 15, nibbled inside with a round tool of 5
    // at a pitch of 2: 9 hits, 17.3205 / 8 apart, from corner to corner.
    struct Case {
        const char* what;
        std::int16_t side, endsInside;
        double offsetY;
    };
    // The flat runs towards -X, so its right-hand side is +Y. Under the default context side 1
    // goes there, outside the D at +2.5, and side -1 goes to -2.5, inside; 2.5 is half the tool.
    for (const Case& c : {Case{"inside", -1, -1, -2.5}, Case{"outside", 1, 0, 2.5}}) {
        SCOPED_TRACE(c.what);
        DrawingEntity flat = Line(kCodeLineProfile, 8.6603f, 5, -8.6603f, 5, 180);
        // A working length equal to the whole length marks the hits as already counted. Hits and
        // pitch have to agree with it: 8 gaps of 17.3205 / 8.
        LineFields(flat).Length() = LineFields(flat).WorkLength() = 17.3205f;
        LineFields(flat).Pitch() = static_cast<float>(17.3205 / 8);
        LineFields(flat).HitCount() = 9;
        flat.Tool = PunchTool('A', 5, 5);
        flat.Side = c.side;
        flat.EndsInside = c.endsInside;
        BindEntity(flat, {});
        EXPECT_EQ(LineFields(flat).HitCount(), 9);
        // The stored pitch of 2.1650625 stays as it is and is not rounded to three decimals like a
        // counted one.
        EXPECT_FLOAT_EQ(LineFields(flat).Pitch(), static_cast<float>(17.3205 / 8));
        EXPECT_FLOAT_EQ(LineFields(flat).WorkLength(), 17.3205f);
        ExpectPoint(LineFields(flat).WorkStart(), 8.6603, 5 + c.offsetY);
        ExpectPoint(LineFields(flat).WorkEnd(), -8.6603, 5 + c.offsetY);
        EXPECT_EQ(flat.EndsInside, c.endsInside);

        // The flag for the ends is still set after the first binding, so the second must again
        // decide not to pull them in.
        const DrawingEntity once = flat;
        BindEntity(flat, {});
        EXPECT_EQ(flat, once);
    }

    // The same line without the splitter's working length is counted by the tool as drawn: its
    // ends kept inside, 12.3205 long, 7 hits.
    DrawingEntity drawn = Line(kCodeLineProfile, 8.6603f, 5, -8.6603f, 5, 180);
    LineFields(drawn).Length() = 17.3205f;
    LineFields(drawn).Pitch() = static_cast<float>(17.3205 / 8);
    LineFields(drawn).HitCount() = 9;
    drawn.Tool = PunchTool('A', 5, 5);
    drawn.Side = -1;
    drawn.EndsInside = -1;
    BindEntity(drawn, {});
    // 17.3205 - 5 = 12.3205, which at a pitch of 2.165 needs 6 gaps and so 7 hits.
    EXPECT_NEAR(LineFields(drawn).WorkLength(), 12.3205, 1e-4);
    EXPECT_EQ(LineFields(drawn).HitCount(), 7);
}

// The stroke along the axis of a slot 60 long and 20 wide, its tool as wide as the slot: the tool
// kept within the tips, the slot's own count and pitch over the 40 between the end centres.
TEST(BindLineTest, StrokeCountedByItsSplitterWithinItsEndsKeepsItsHits) {
    // hits and pitch are stored before binding, boundHits and boundPitch expected after it.
    // working is the 60 of the line less the tool's size along it.
    struct Case {
        const char* what;
        StationRecord tool;
        std::int16_t hits;
        float pitch;
        std::int16_t boundHits;
        float boundPitch;
        double working;
    };
    const Case cases[] = {
        // Counted by the tool alone: 3 hits 20 apart.
        {"square tool, the slot's 9 hits 5 apart", PunchTool('B', 20, 20), 9, 5, 9, 5, 40},
        {"square tool turned across", PunchTool('B', 20, 20, 90), 9, 5, 9, 5, 40},
        {"radiused square, 5 hits 10 apart", PunchTool('C', 20, 20, 0, 2), 5, 10, 5, 10, 40},
        {"round tool", PunchTool('A', 20, 20), 9, 5, 9, 5, 40},
        // Wider apart than the square allows: the tool counts them.
        {"a pitch past the tool's width", PunchTool('B', 20, 20), 2, 40, 3, 20, 40},
        // Hits that do not share out the 40: counted again.
        {"a count over another length", PunchTool('B', 20, 20), 7, 5, 3, 20, 40},
        // A tool 30 long travels 30: the slot's hits would run past the tips.
        {"a longer tool", PunchTool('D', 30, 20), 9, 5, 2, 30, 30},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        DrawingEntity stroke = Line(kCodeLineProfile, -30, 0, 30, 0);
        stroke.Tool = c.tool;
        stroke.EndsInside = -1;
        // The stored hits stand when three things agree: the tool's own run, 60 - 20, equals this
        // 40; the gaps fill it, 8 * 5 = 40; and the pitch is no wider than the tool allows.
        // Otherwise the tool counts anew: 40 / 20 makes 2 gaps and 3 hits.
        LineFields(stroke).WorkLength() = 40;
        LineFields(stroke).Pitch() = c.pitch;
        LineFields(stroke).HitCount() = c.hits;
        BindEntity(stroke, {});
        EXPECT_EQ(LineFields(stroke).HitCount(), c.boundHits);
        EXPECT_FLOAT_EQ(LineFields(stroke).Pitch(), c.boundPitch);
        EXPECT_FLOAT_EQ(LineFields(stroke).WorkLength(), static_cast<float>(c.working));
        ExpectPoint(LineFields(stroke).WorkStart(), -c.working / 2, 0);
        ExpectPoint(LineFields(stroke).WorkEnd(), c.working / 2, 0);
        EXPECT_EQ(stroke.EndsInside, -1);

        // A recounted stroke must pass as well: 3 hits 20 apart fill the 40, so the second binding
        // finds nothing to change.
        const DrawingEntity once = stroke;
        BindEntity(stroke, {});
        EXPECT_EQ(stroke, once);
    }
}

// Here the working ends are the input and the drawn ends are copied from them, the reverse of a
// profile line. The hit count is kept as given, and a negative pitch loses its sign.
TEST(BindLineTest, LinearPatternDerivesLengthDirectionAndPositivePitch) {
    DrawingEntity pattern;
    ClearEntity(pattern);
    pattern.EntityCode = kCodeLinearPattern;
    LinearPatternFields(pattern).WorkStart() = {10, 10};
    LinearPatternFields(pattern).WorkEnd() = {40, 50};
    LinearPatternFields(pattern).Pitch() = -10;
    LinearPatternFields(pattern).HitCount() = 6;
    BindEntity(pattern, {});
    ExpectPoint(LinearPatternFields(pattern).Start(), 10, 10);
    ExpectPoint(LinearPatternFields(pattern).End(), 40, 50);
    ExpectPoint(LinearPatternFields(pattern).Middle(), 25, 30);
    EXPECT_FLOAT_EQ(LinearPatternFields(pattern).Length(), 50);
    EXPECT_FLOAT_EQ(LinearPatternFields(pattern).WorkLength(), 50);
    // Steps of 30 and 40 give a length of 50 and an angle of 53.1301 degrees. The tolerance is
    // just too tight for that value, so the direction has to be rounded to 53.13.
    EXPECT_NEAR(LinearPatternFields(pattern).Direction(), 53.13, 1e-4);
    EXPECT_FLOAT_EQ(LinearPatternFields(pattern).Pitch(), 10);
    EXPECT_EQ(LinearPatternFields(pattern).HitCount(), 6);
    ExpectBox(pattern.Extent1, 10, 10, 40, 50);
    // With no tool the pick box goes 5 beyond the ends on each side.
    ExpectBox(pattern.Extent2, 5, 5, 45, 55);

    // A punching tool larger than 5 widens by its whole size.
    pattern.Tool = PunchTool('B', 12, 12);
    BindEntity(pattern, {});
    // 10 - 12 = -2, 40 + 12 = 52 and 50 + 12 = 62.
    ExpectBox(pattern.Extent2, -2, -2, 52, 62);
}

// The tool's angle plus its offset is compared with the line's direction. Half a turn apart counts
// as along, a quarter turn swaps the two sizes, and a round tool measures the same at any angle.
TEST(ToolAgainstLineTest, SizesByHowTheToolStands) {
    const StationRecord round = PunchTool('A', 8, 8, 33);
    const ToolAgainstLine r = MeasureToolAgainstLine(round, 10);
    EXPECT_DOUBLE_EQ(r.Along, 8);
    EXPECT_DOUBLE_EQ(r.Across, 8);
    EXPECT_DOUBLE_EQ(r.CornerRadius, 0);

    StationRecord rect = PunchTool('E', 20, 10, 200, 3);
    rect.AngleOffset = 10;  // working angle 210 = line at 30 turned half a turn
    const ToolAgainstLine along = MeasureToolAgainstLine(rect, 30);
    EXPECT_DOUBLE_EQ(along.Along, 20);
    EXPECT_DOUBLE_EQ(along.Across, 10);
    EXPECT_DOUBLE_EQ(along.CornerRadius, 3);
    // 210 - 300 = -90, a quarter turn, so 20 and 10 change places.
    const ToolAgainstLine across = MeasureToolAgainstLine(rect, 300);
    EXPECT_DOUBLE_EQ(across.Along, 10);
    EXPECT_DOUBLE_EQ(across.Across, 20);
    // 210 - 31 = 179 degrees: one degree off is already neither along nor across, and the corner
    // radius is dropped.
    const ToolAgainstLine neither = MeasureToolAgainstLine(rect, 31);
    EXPECT_DOUBLE_EQ(neither.Along, 10);
    EXPECT_DOUBLE_EQ(neither.CornerRadius, 0);
}

}  // namespace
}  // namespace tarnivex
