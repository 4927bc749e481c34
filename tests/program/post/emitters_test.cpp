/*
 * Runs the post's emitters on hand-built drawing entities and checks what they leave: the written
 * lines, the P and M register banks, the remembered MMemory values, the path state and the
 * warnings. Entities pass through Bound first; the emitter then works on an Emitting fixture,
 * whose definition text decides which words can write. The fixture keeps its state between calls,
 * so a test that emits twice also checks what the first call left behind, while the tables of
 * cases start each row on new state. LeadInDirection takes no entity and is driven through
 * registers set by hand.
 */
#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <functional>
#include <limits>

#include "common/angles.h"
#include "emitter_fixture.h"
#include "fixtures/drawing_builder.h"

namespace tarnivex {
namespace {

using test::Emitting;
using Lines = std::vector<std::string>;

// Takes the entity by value because BindEntity works on it in place: a temporary can be passed
// straight in, and the bound copy comes back.
DrawingEntity Bound(DrawingEntity e) {
    BindEntity(e, BindContext{});
    return e;
}

// Finds the text anywhere inside a single line, so a caller can pin the words it cares about and
// leave the rest of the block open.
bool Has(const Lines& lines, const std::string& text) {
    for (const auto& l : lines)
        if (l.find(text) != std::string::npos) return true;
    return false;
}

const StationRecord kRound = test::MakeTool("A", 10, 0, 10);

TEST(PointEmitters, AHitOnThePositionWrittenLastWritesBothCoordinatesAgain) {
    Emitting t;
    const DrawingEntity hit = Bound(test::MakePunch(100, 50, kRound));
    CannedPunch(t.c, hit);
    EXPECT_TRUE(Has(t.Lines(), "CANNED_PUNCH: [BLOCK_NUMBER1] CANNED_PUNCH X100.000 Y50.000 "));
    CannedPunch(t.c, hit);
    EXPECT_TRUE(Has(t.Lines(), "CANNED_PUNCH: [BLOCK_NUMBER1] CANNED_PUNCH X100.000 Y50.000 "));
    CannedPunch(t.c, Bound(test::MakePunch(150, 50, kRound)));
    const Lines third = t.Lines();
    EXPECT_TRUE(Has(third, "CANNED_PUNCH X150.000 I150.000 M12=")) << third.back();
    const RegisterBanks& r = t.run.Banks;
    EXPECT_EQ(r.P[173], 50);  // from the end of the last hit, which the block wrote
    EXPECT_EQ(r.P[174], 0);
    EXPECT_EQ(r.M[12], -999);  // the tool cannot be turned
    EXPECT_EQ(r.P[164], 0);
}

// The travel register is the length the polar conversion gives, to the last bit, in every
// quarter and along the axes (it is worked out without the direction).
TEST(PointEmitters, TravelIsThePolarLengthToTheLastBit) {
    struct Case {
        const char* name;
        float fromX, fromY, toX, toY;
    };
    // The rows cover the signs of both differences, since a length worked out without the
    // direction must not depend on them. In the last row -999 enters the expected length as an
    // ordinary coordinate; it gets no special treatment.
    const Case cases[] = {
        {"first quarter", 10, 10, 40.3f, 17.7f},     {"second quarter", 100, 5, 12.125f, 99.9f},
        {"third quarter", 2500, 1250, 0.001f, 3.3f}, {"fourth quarter", 0.1f, 800, 1234.567f, -0.3f},
        {"along X", -5, 7, 1e4f, 7},                  {"along Y", 3, 3, 3, -2e-3f},
        {"no travel", 42.42f, 42.42f, 42.42f, 42.42f}, {"from no position", -999, -999, 1.1f, 2.2f},
    };
    for (const Case& k : cases) {
        RegisterBanks r;
        r.MMemory[15] = k.fromX;
        r.MMemory[16] = k.fromY;
        r.M[10] = k.toX;
        r.M[11] = k.toY;
        double length = 0, angle = 0;
        // The subtraction is done in double, before the conversion. Subtracting as float would
        // round the differences first and could change the last bit that the check below compares.
        CartesianToPolar(static_cast<double>(k.toX) - k.fromX, static_cast<double>(k.toY) - k.fromY, length, angle,
                         PolarForm::Rounded);
        // Comparing bit patterns is stricter than comparing floats: 0 and -0 are equal as floats
        // but differ here, which matters for the row without travel.
        EXPECT_EQ(std::bit_cast<std::uint32_t>(Travel(r)), std::bit_cast<std::uint32_t>(static_cast<float>(length)))
            << k.name;
    }
}

TEST(PointEmitters, TurnedToolsGiveTheirAngleAndTheTurnSinceTheLastOne) {
    Emitting t;
    // Without this flag M12 would hold -999, as in the first test, and not the tool's 30 degrees.
    t.run.ToolAngleSupport = true;
    DrawingEntity hit = Bound(test::MakePunch(10, 10, test::MakeTool("D", 20, 5, 20, 30)));
    // The remembered angle has to be in place before the hit, because the turn in P164 is measured
    // from it: 30 - 300 = -270, and one full turn added gives 90.
    t.run.Banks.MMemory[12] = 300;
    CannedPunch(t.c, hit);
    EXPECT_EQ(t.run.Banks.M[12], 30);
    EXPECT_EQ(t.run.Banks.M[17], 30);
    EXPECT_EQ(t.run.Banks.P[164], 90);  // 30 - 300 normalised
}

TEST(PointEmitters, ADwellOfNothingWritesNothingEvenWithoutItsWord) {
    // The definition has no CANNED_DWELL at all, and looking up a missing word stops the run. "<no
    // stop>" therefore shows that the time is tested before the word is looked up.
    Emitting t({"PROGRAM_START=TRUE", "******", "END"});
    DrawingEntity dwell = Bound(test::MakeAt(kCodeDwell, 0, 0));
    for (const float time : {0.0f, -1.0f}) {
        PointEntityFields(dwell).Value() = time;
        EXPECT_EQ(t.StopOf([&] { CannedDwell(t.c, dwell); }), "<no stop>");
    }
    EXPECT_TRUE(t.Lines().empty());
    // A new fixture with the default definition, which does have the word: the same entity with a
    // positive time now writes its line.
    Emitting probe;
    PointEntityFields(dwell).Value() = 2.5f;
    CannedDwell(probe.c, dwell);
    EXPECT_EQ(probe.Lines(), Lines{"CANNED_DWELL: [BLOCK_NUMBER1] CANNED_DWELL P30=2.500"});
}

TEST(PointEmitters, OnlyAStopWithPositionOneMovesTheRememberedPosition) {
    // Both numbers act as flags where 1 and -1 count as set: either one picks CANNED_OPT_STOP in
    // the first column and fills the registers in the second. The difference between 1 and -1 in
    // the second column shows only in the part after the loop.
    const struct {
        std::int16_t optional, position;
        const char* word;
        bool registers, memory;
    } cases[] = {
        {0, 0, "CANNED_STOP", false, false},
        {1, 0, "CANNED_OPT_STOP", false, false},
        {0, -1, "CANNED_STOP", true, false},
        {-1, 1, "CANNED_OPT_STOP", true, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.optional << " " << c.position);
        Emitting t;
        DrawingEntity stop = Bound(test::MakeAt(kCodeStop, 150, 60));
        PointEntityFields(stop).OptionalStop() = c.optional;
        PointEntityFields(stop).WithPosition() = c.position;
        CannedStop(t.c, stop);
        const Lines lines = t.Lines();
        ASSERT_EQ(lines.size(), 1u);
        // rfind with start position 0 can match only at the beginning of the line, so this is a
        // test for the prefix.
        EXPECT_EQ(lines[0].rfind(std::string(c.word) + ": ", 0), 0u) << lines[0];
        const RegisterBanks& r = t.run.Banks;
        EXPECT_EQ(r.M[10], c.registers ? 150 : 0);
        EXPECT_EQ(r.P[11], c.registers ? 60 : 0);
        // The block wrote X and Y when the registers were set; the value 1 then puts the
        // position into the memory itself, -1 leaves what the block left.
        EXPECT_EQ(r.MMemory[10], c.registers ? 150 : 0);
    }
    // This block names neither X nor Y, so writing it cannot update the remembered position.
    // Whatever reaches MMemory[10] and MMemory[11] must come from the emitter itself, which
    // separates -1 from 1.
    Emitting t({"CANNED_STOP=TRUE", "[BLOCK_NUMBER1] M00", "******", "END"});
    DrawingEntity stop = Bound(test::MakeAt(kCodeStop, 150, 60));
    PointEntityFields(stop).WithPosition() = -1;
    CannedStop(t.c, stop);
    EXPECT_EQ(t.run.Banks.M[10], 150);
    EXPECT_EQ(t.run.Banks.MMemory[10], 0);  // nothing wrote X, and -1 does not remember it
    PointEntityFields(stop).WithPosition() = 1;
    CannedStop(t.c, stop);
    EXPECT_EQ(t.run.Banks.MMemory[10], 150);
    EXPECT_EQ(t.run.Banks.MMemory[11], 60);
}

TEST(PointEmitters, PartChuteSetsItsPositionAndRemembersIt) {
    // As with the stop, the block writes no coordinate, so the remembered 300 and 100 can only
    // have been stored by the emitter.
    Emitting t({"CANNED_PART_CHUTE=TRUE", "[BLOCK_NUMBER1] M50", "******", "END"});
    DrawingEntity chute = Bound(test::MakeAt(kCodePartChute, 300, 100));
    PointEntityFields(chute).Value() = 2;
    CannedPartChute(t.c, chute);
    const RegisterBanks& r = t.run.Banks;
    EXPECT_EQ(r.P[10], 300);
    EXPECT_EQ(r.M[11], 100);
    EXPECT_EQ(r.P[30], 2);
    EXPECT_EQ(r.MMemory[10], 300);
    EXPECT_EQ(r.MMemory[11], 100);
    EXPECT_EQ(t.Lines(), Lines{"CANNED_PART_CHUTE: [BLOCK_NUMBER1] M50"});
}

TEST(PointEmitters, SheetManipulations) {
    // P36 follows from the angle as angle / 90 - 1: 90 gives 0, 180 gives 1, 270 gives 2, and -90
    // counts as 270. Angles of 0 and 45 give -1. P37 follows from the flags: the first alone gives
    // 0, the second alone 1, both 2, neither -1. Nothing is written only when no flag is set and
    // the angle is 0 or 360; 45 degrees is still written, with -1 in both registers.
    const struct {
        std::int16_t first, second;
        float angle;
        bool written;
        float p36, p37;
    } cases[] = {
        {0, 0, 360, false, 0, 0}, {0, 0, 0, false, 0, 0},  {0, 0, 45, true, -1, -1}, {-1, -1, 90, true, 0, 2},
        {-1, 0, 180, true, 1, 0}, {0, -1, 270, true, 2, 1}, {0, -1, 0, true, -1, 1}, {0, 0, -90, true, 2, -1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.first << " " << c.second << " " << c.angle);
        // Without its word: a manipulation that writes nothing never looks for it.
        Emitting bare({"PROGRAM_START=TRUE", "******", "END"});
        Emitting t;
        DrawingEntity e = Bound(test::MakeAt(kCodeSheetManipulation, 0, 0));
        PointEntityFields(e).ManipulationFlag1() = c.first;
        PointEntityFields(e).ManipulationFlag2() = c.second;
        AngleOf(e) = c.angle;
        const std::string bareStop = bare.StopOf([&] { CannedSheetManipulation(bare.c, e); });
        CannedSheetManipulation(t.c, e);
        EXPECT_EQ(t.Lines().size(), c.written ? 1u : 0u);
        // Checked in both directions: a row that writes must stop on the definition without the
        // word, and a row that writes nothing must get through it.
        EXPECT_EQ(bareStop == "<no stop>", !c.written) << bareStop;
        if (c.written) {
            EXPECT_EQ(t.run.Banks.P[36], c.p36);
            EXPECT_EQ(t.run.Banks.P[37], c.p37);
        }
    }
}

TEST(PointEmitters, RepositionMovesTheTravelValuesDownAndCounts) {
    Emitting t;
    DrawingEntity e = Bound(test::MakeAt(kCodeReposition, 500, 20));
    // A view onto e, not a copy: values assigned through it land in the entity, so the same object
    // can change e again before the second call.
    const PointEntityFields reposition(e);
    reposition.MoveDistance() = 400;
    reposition.SecondTravel() = 30;
    reposition.ThirdTravel() = 0;
    CannedReposition(t.c, e);
    const RegisterBanks& r = t.run.Banks;
    EXPECT_EQ(r.P[30], 400);
    EXPECT_EQ(r.P[31], 30);
    EXPECT_EQ(r.P[32], -30);  // no third value: the second, negated
    EXPECT_EQ(r.M[10], 500);
    EXPECT_EQ(r.M[16], 20);
    EXPECT_EQ(r.P[59], 1);
    EXPECT_EQ(r.P[58], 400);
    EXPECT_EQ(r.P[180], 30);
    // The travel from (0, 0) to (500, 20): the root of 250000 + 400, about 500.39984.
    EXPECT_FLOAT_EQ(r.P[173], 500.39984f);
    // The second call runs on the same banks, so the totals carry on: P59 goes from 1 to 2 and P58
    // from 400 to 400 + 350 = 750.
    reposition.MoveDistance() = 350;
    reposition.SecondTravel() = 0;
    reposition.ThirdTravel() = 0;
    CannedReposition(t.c, e);
    EXPECT_EQ(r.P[32], 0);  // -0 twice over
    EXPECT_EQ(r.P[59], 2);
    EXPECT_EQ(r.P[58], 750);
}

TEST(PointEmitters, AProfilingHeadsMoveWithoutItsWordStillMovesThePath) {
    // CANNED_PROFILED_MOVE stands here without "=TRUE", while CANNED_MOVE could write. Empty
    // output thus shows that a tool of type P neither falls back to the ordinary move block nor
    // stops the run.
    Emitting t({"CANNED_MOVE=TRUE", "[BLOCK_NUMBER1] G00", "******", "CANNED_PROFILED_MOVE", "******", "END"});
    DrawingEntity move = Bound(test::MakeLine(kCodeMove, 0, 0, 30, 40, test::MakeTool("P", 0, 0, 1)));
    CannedMove(t.c, move);
    EXPECT_TRUE(t.Lines().empty());
    EXPECT_EQ(t.run.LastPathX, 30);
    EXPECT_EQ(t.run.LastPathY, 40);
    const RegisterBanks& r = t.run.Banks;
    EXPECT_EQ(r.M[1], 0);
    // From (0, 0) to (30, 40): the root of 900 + 1600 is 50.
    EXPECT_EQ(r.P[111], 50);  // the gap from the last output position
    EXPECT_EQ(r.M[22], 0);    // so the next path starts at a corner
    EXPECT_EQ(t.run.Profile.Direction, 0);
    // Any other tool: the move block, mandatory.
    move.Tool = kRound;
    CannedMove(t.c, move);
    EXPECT_EQ(t.Lines(), Lines{"CANNED_MOVE: [BLOCK_NUMBER1] G00"});
}

TEST(PointEmitters, EndActionsFollowTheirFeature) {
    // Actions 0 and 7 add no line. The line of action 3 begins with CANNED_PARTCHUTE, spelled
    // differently from the CANNED_PART_CHUTE that a chute entity writes.
    const struct {
        std::int16_t action;
        const char* word;
    } cases[] = {{0, nullptr}, {1, "CANNED_STOP"}, {2, "CANNED_DWELL"}, {3, "CANNED_PARTCHUTE"}, {7, nullptr}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.action);
        Emitting t;
        DrawingEntity hit = Bound(test::MakePunch(10, 10, kRound));
        hit.EndAction = {c.action, 1.5f};
        CannedPunch(t.c, hit);
        const Lines lines = t.Lines();
        EXPECT_EQ(t.run.Banks.P[30], 1.5f);  // set in every case
        // The hit accounts for two lines by itself; an action adds its own as the third, after
        // them.
        ASSERT_EQ(lines.size(), c.word ? 3u : 2u);
        if (c.word) {
            EXPECT_EQ(lines[2].rfind(std::string(c.word) + ": ", 0), 0u) << lines[2];
        }
        if (c.action == 2) {
            EXPECT_EQ(lines[2], "CANNED_DWELL: [BLOCK_NUMBER1] CANNED_DWELL P30=1.500");
        }
    }
}

TEST(PointEmitters, AMandatoryWordThatIsNotTrueStopsTheRun) {
    // Three ways of not being true are mixed here: a bare word, "=FALSE", and a condition that
    // does not hold because P5 is not 1. They all have to end in the same kind of stop.
    const std::vector<std::string> definition = {
        "CANNED_PUNCH", "******", "CANNED_MOVE=FALSE", "******", "CANNED_DWELL=TRUE IF [P5=1]", "******",
        "CANNED_STOP", "******", "CANNED_OPT_STOP", "******", "CANNED_PART_CHUTE", "******",
        "CANNED_REPOSITION", "******", "CANNED_SHEET_MANIPULATION", "******", "END"};
    DrawingEntity dwell = Bound(test::MakeAt(kCodeDwell, 0, 0));
    // A dwell without a time returns before its word is looked up, so it needs a positive value to
    // reach the stop. The 90 degrees given to the sheet manipulation below serve the same purpose.
    PointEntityFields(dwell).Value() = 1;
    DrawingEntity optional = Bound(test::MakeAt(kCodeStop, 0, 0));
    PointEntityFields(optional).OptionalStop() = 1;
    DrawingEntity turn = Bound(test::MakeAt(kCodeSheetManipulation, 0, 0));
    AngleOf(turn) = 90;
    // Messages are compared whole, and they are not uniform: the one for CANNED_PART_CHUTE has no
    // quotes around the word. Lambdas that capture by reference use the entities declared above,
    // which outlive the table.
    const struct {
        std::function<void(PostContext&)> emit;
        const char* message;
    } cases[] = {
        {[](PostContext& c) { CannedPunch(c, Bound(test::MakePunch(1, 1, kRound))); }, "'CANNED_PUNCH' not found in Post-Processor"},
        {[](PostContext& c) { CannedMove(c, Bound(test::MakeLine(kCodeMove, 0, 0, 1, 1))); }, "'CANNED_MOVE' not found in Post-Processor"},
        {[&](PostContext& c) { CannedDwell(c, dwell); }, "'CANNED_DWELL' not found in Post-Processor"},
        {[](PostContext& c) { CannedStop(c, Bound(test::MakeAt(kCodeStop, 0, 0))); }, "'CANNED_STOP' not found in Post-Processor"},
        {[&](PostContext& c) { CannedStop(c, optional); }, "'CANNED_OPT_STOP' not found in Post-Processor"},
        {[](PostContext& c) { CannedPartChute(c, Bound(test::MakeAt(kCodePartChute, 0, 0))); }, "CANNED_PART_CHUTE not found in Post-Processor"},
        {[](PostContext& c) { CannedReposition(c, Bound(test::MakeAt(kCodeReposition, 0, 0))); }, "'CANNED_REPOSITION' not found in Post-Processor"},
        {[&](PostContext& c) { CannedSheetManipulation(c, turn); }, "'CANNED_SHEET_MANIPULATION' not found in Post-Processor"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.message);
        Emitting t(definition);
        EXPECT_EQ(t.StopOf([&] { c.emit(t.c); }), c.message);
        EXPECT_TRUE(t.Lines().empty());
    }
    // A word that is absent altogether gives a different message from one that is present but not
    // true: it names the definition file.
    Emitting missing({"PROGRAM_START=TRUE", "******", "END"});
    EXPECT_EQ(missing.StopOf([&] { CannedPunch(missing.c, Bound(test::MakePunch(1, 1, kRound))); }),
              "Reserved Word - CANNED_PUNCH not found in file /data/Data/PROBE.pst");
}

TEST(PointEmitters, InchMachinesTakeLengthsInInchesToSixDecimals) {
    Emitting t;
    t.suite.Imperial = true;
    CannedPunch(t.c, Bound(test::MakePunch(254, 100, kRound)));
    EXPECT_EQ(t.run.Banks.M[10], 10);
    // 100 / 25.4 = 3.93700787..., which six decimals make 3.937008.
    EXPECT_FLOAT_EQ(t.run.Banks.M[11], 3.937008f);
    DrawingEntity e = Bound(test::MakeAt(kCodeReposition, 25.4f, 50.8f));
    PointEntityFields(e).MoveDistance() = 12.7f;
    PointEntityFields(e).SecondTravel() = 1;
    PointEntityFields(e).ThirdTravel() = 2540;
    CannedReposition(t.c, e);
    EXPECT_FLOAT_EQ(t.run.Banks.P[30], 0.5f);
    // 1 / 25.4 = 0.03937007..., rounded to 0.039370. The third travel is given, so P32 is 2540 /
    // 25.4 = 100 and not the negated second.
    EXPECT_FLOAT_EQ(t.run.Banks.P[31], 0.03937f);
    EXPECT_FLOAT_EQ(t.run.Banks.P[32], 100);
    EXPECT_EQ(t.run.Banks.M[10], 1);
    DrawingEntity dwell = Bound(test::MakeAt(kCodeDwell, 0, 0));
    PointEntityFields(dwell).Value() = 2.54f;  // a time, not a length
    CannedDwell(t.c, dwell);
    EXPECT_FLOAT_EQ(t.run.Banks.P[30], 2.54f);
}

TEST(PointEmitters, APositionThatIsNotANumberIsLeftOutWithAWarning) {
    Emitting t;
    DrawingEntity hit = Bound(test::MakePunch(10, 10, kRound));
    // Set after binding, so that BindEntity still works on an ordinary position and only the
    // emitter meets the bad value.
    PunchFields(hit).HitCopy().X = std::numeric_limits<float>::quiet_NaN();
    // The record number appears in the warning, which is how a user can find the entity that was
    // left out.
    t.c.record = 9;
    CannedPunch(t.c, hit);
    EXPECT_TRUE(t.Lines().empty());
    EXPECT_EQ(t.run.Warnings, Lines{"Record 9: punch left out: its position is not a number"});
}

TEST(PointEmitters, APositionThatIsInfiniteIsLeftOutWithAWarning) {
    const float inf = std::numeric_limits<float>::infinity();
    // One bad coordinate is enough, whichever it is. Infinities of either sign share the warning
    // text of NaN, and the last row covers NaN in Y, where the test above has it in X.
    const struct {
        const char* name;
        float x, y;
    } cases[] = {{"X beyond every number", inf, 10}, {"Y below every number", 10, -inf}, {"Y not a number", 10, std::nanf("")}};
    for (const auto& k : cases) {
        Emitting t;
        DrawingEntity hit = Bound(test::MakePunch(10, 10, kRound));
        PunchFields(hit).HitCopy() = {k.x, k.y};
        t.c.record = 4;
        CannedPunch(t.c, hit);
        EXPECT_TRUE(t.Lines().empty()) << k.name;
        EXPECT_EQ(t.run.Warnings, Lines{"Record 4: punch left out: its position is not a number"}) << k.name;
    }
}

TEST(LeadInDirection, CornersTangentsAndGaps) {
    // M22 is 1 for a tangent and 0 for a corner; M23 is the turn. Row one heads from (0, 0) to
    // (98.48, 17.36), which is 10 degrees; after a path at 0 that is a turn of 10, within the
    // limit of 15. From 350 to 0 the turn is also 10, not -350. With a gap M23 reads 9289 instead
    // of the turn. The first arc starts at 90 + 90 = 180 and leaves at 180 - 90 = 90; the
    // clockwise one starts at 180 - 90 = 90 and leaves at 90 + 90 = 180.
    const struct {
        float previous, motion, x, y, startAngle, sweep, gap, tangentLimit;
        float m22, m23, after;
        const char* why;
    } cases[] = {
        {0, 1, 98.480775f, 17.364818f, 0, 0, 0, 15, 1, 10, 10, "10 degrees on from the last path: a tangent"},
        {0, 1, 98.480775f, 17.364818f, 0, 0, 0, 5, 0, 10, 10, "the same turn beyond the limit: a corner"},
        {350, 0, 100, 0, 0, 0, 0, 15, 1, 10, 0, "across 0 degrees"},
        {0, 1, 98.480775f, 17.364818f, 0, 0, 0.1f, 15, 0, 9289, 10, "a gap before the element: a corner"},
        {180, 2, 0, 0, 90, -90, 0, 15, 1, 0, 90, "an arc starts at its start angle plus 90, ends after its sweep"},
        {90, 3, 0, 0, 180, 90, 0, 15, 1, 0, 180, "a clockwise arc starts at its start angle less 90"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.why);
        Emitting t;
        RegisterBanks& r = t.run.Banks;
        t.run.Profile.Direction = c.previous;
        r.M[1] = c.motion;
        r.M[15] = c.x;
        r.M[16] = c.y;
        r.P[31] = c.startAngle;
        r.P[33] = c.sweep;
        // P111 is both input and result: the call judges the old gap and then replaces it with the
        // new distance. In the row that starts with 0.1 it must still read 0 afterwards.
        r.P[111] = c.gap;
        r.P[110] = c.tangentLimit;
        LeadInDirection(t.c);
        EXPECT_EQ(r.M[22], c.m22);
        EXPECT_NEAR(r.M[23], c.m23, 1e-3);
        EXPECT_NEAR(t.run.Profile.Direction, c.after, 1e-3);
        EXPECT_EQ(r.P[111], 0);  // from the last output position (0, 0) to the start (0, 0)
    }
    Emitting other;
    // The turn is preset to a value that the call would not produce by itself, so finding 7 in M23
    // shows it was passed through. The gap is still measured: from (0, 0) to (3, 4) is 5.
    other.run.Profile.Turn = 7;
    other.run.Banks.M[1] = 4;
    other.run.Banks.M[10] = 3;
    other.run.Banks.M[11] = 4;
    LeadInDirection(other.c);
    EXPECT_EQ(other.run.Banks.M[23], 7);  // no direction for this motion: the turn stays
    EXPECT_EQ(other.run.Banks.P[111], 5);
}

}  // namespace
}  // namespace tarnivex
