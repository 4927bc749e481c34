// The zone pass on a run state the tests set: the zone and clamp tests, the splitters of hits,
// linear patterns and grids, the reposition records and the zone loop.
#include <gtest/gtest.h>

#include <vector>

#include "drawing/entity_helpers.h"
#include "program/reposition/zone_splitters.h"
#include "zone_pass_fixture.h"

namespace tarnivex::test {
namespace {

// The zone test includes both bounds, so 0 and 1000 are inside. The clamp test excludes its edges:
// with half-width 20 the clamp at 300 takes X strictly between 280 and 320, and with depth 30 a
// hit at Y = 30 is free.
TEST_F(ZonePassTest, TheZoneCountsItsBoundsAndAClampItsCentreOnly) {
    struct Case {
        double x, y;
        bool inZone, onClamp;
    };
    // 280.01 is 19.99 from the clamp centre and counts as on it, while 280 is exactly 20 away and
    // does not. A hit below the sheet edge, Y = -5, still counts as on the clamp.
    const std::vector<Case> cases = {
        {0, 10, true, false},          {1000, 10, true, false},  {-0.001, 10, false, false},
        {1000.001, 10, false, false},  {300, 10, true, true},    {280, 10, true, false},
        {320, 10, true, false},        {280.01, 10, true, true}, {719.99, 29.99, true, true},
        {700, 30, true, false},        {700, -5, true, true},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(std::to_string(k.x) + "," + std::to_string(k.y));
        EXPECT_EQ(InZone(run(), k.x), k.inZone);
        EXPECT_EQ(HitOnClamp(run(), k.x, k.y, 20, 30), k.onClamp);
    }
    // No clamp zone, or no clamp in use.
    EXPECT_FALSE(HitOnClamp(run(), 300, 0, 0, 0));
    // The clamp positions stay set, yet the point that lay on the clamp above is now free, so the
    // count decides which positions are looked at.
    run().ClampsInUse = 0;
    EXPECT_FALSE(HitOnClamp(run(), 300, 10, 20, 30));
}

TEST_F(ZonePassTest, ASingleHitGoesToTheOutputOrTheClampFile) {
    std::int16_t state = 2;
    RepositionWorkRecord free = Record(MakePunch(500, 10, ToolOfType("A", 10, 1)));
    ASSERT_TRUE(Succeeded(ZoneSplitSingleHit(Ctx(), free, state)));
    EXPECT_EQ(state, kPieceToOutput);
    EXPECT_FALSE(run().ZoneHasClampHits);
    // Beyond the zone end: still punched now.
    RepositionWorkRecord beyond = Record(MakePunch(1010, 10, ToolOfType("A", 10, 1)));
    // The single-hit splitter does not look at the zone bounds; a hit past the end goes straight
    // to the output. Holding back a punch beyond the zone is settled earlier, in ProcessEntities.
    ASSERT_TRUE(Succeeded(ZoneSplitSingleHit(Ctx(), beyond, state)));
    RepositionWorkRecord clamped = Record(MakePunch(310, 10, ToolOfType("A", 10, 1)));
    ASSERT_TRUE(Succeeded(ZoneSplitSingleHit(Ctx(), clamped, state)));
    EXPECT_EQ(state, kPieceOnClamp);
    EXPECT_TRUE(run().ZoneHasClampHits);
    // Output() and Work() close the files before reading them back, so every splitter call has to
    // come before these checks.
    EXPECT_EQ(Pieces(Output()), (std::vector<std::string>{"210 (500,10)", "210 (1010,10)"}));
    EXPECT_EQ(Pieces(Work(3)), (std::vector<std::string>{"210 (310,10)"}));
    EXPECT_EQ(run().ClampHitCount, 1);
}

TEST_F(ZonePassTest, ALinearPatternInTheZoneIsSplitAtTheClamps) {
    DrawingEntity e = MakeLinear(255, 10, 8, 15);  // 255 270 285 300 315 330 345 360
    // The end action is set on the whole pattern to show which piece inherits it after the cut.
    e.EndAction = EndAction{kActionPartChute, 0};
    RepositionWorkRecord r = Record(e);
    std::int16_t state = 1;
    ASSERT_TRUE(Succeeded(ClampSplitLinearPattern(Ctx(), r, state)));
    EXPECT_EQ(state, kPieceOnClamp);
    EXPECT_TRUE(run().ZoneHasClampHits);
    const auto output = Output();
    EXPECT_EQ(Pieces(output), (std::vector<std::string>{"220 (255,10) 2 at 0", "220 (330,10) 3 at 0"}));
    const auto clamp = Work(3);
    EXPECT_EQ(Pieces(clamp), (std::vector<std::string>{"220 (285,10) 3 at 0"}));
    // Hits 285, 300, 315 lie within 280..320: three on the clamp.
    ASSERT_EQ(clamp.size(), 1u);
    // Clamp pieces are punched after the free ones, once the dodge has moved the clamps. The
    // action therefore belongs to the clamp piece; on an output piece it would run before the
    // pattern is finished.
    EXPECT_EQ(clamp[0].Entity.EndAction.Action, kActionPartChute);
    for (const auto& o : output) EXPECT_EQ(o.EndAction.Action, kActionNone);
    // The piece keeps the clamp zone and tool of the record it was cut from; 20 is the half-width
    // Record() sets by default.
    EXPECT_EQ(clamp[0].ClampZoneHalfWidth, 20);
    EXPECT_EQ(clamp[0].Entity.Tool, e.Tool);
}

TEST_F(ZonePassTest, ClampRunsOfOneHitArePunchesAndAFreePatternStaysWhole) {
    // 290 on the clamp, then free; a pattern that misses every clamp is written as it came.
    RepositionWorkRecord r = Record(MakeLinear(290, 10, 4, 40));  // 290 330 370 410
    std::int16_t state = 1;
    ASSERT_TRUE(Succeeded(ClampSplitLinearPattern(Ctx(), r, state)));
    EXPECT_EQ(state, kPieceOnClamp);
    // 400 to 600 lies between the two clamp bands, 280..320 and 680..720, so no cut is needed.
    RepositionWorkRecord whole = Record(MakeLinear(400, 10, 5, 50));
    ASSERT_TRUE(Succeeded(ClampSplitLinearPattern(Ctx(), whole, state)));
    EXPECT_EQ(state, kPieceToOutput);
    // Deep below the clamp zone: nothing lies on a clamp.
    state = kPieceOnClamp;
    // The X values match the first pattern, but Y = 40 is past the depth of 30. The state was set
    // to kPieceOnClamp beforehand, so the result checked next must come from this call.
    RepositionWorkRecord deep = Record(MakeLinear(290, 40, 4, 40));
    ASSERT_TRUE(Succeeded(ClampSplitLinearPattern(Ctx(), deep, state)));
    EXPECT_EQ(state, kPieceToOutput);
    // A run of one hit is written as a punch (210), not as a linear pattern with a count of 1.
    EXPECT_EQ(Pieces(Work(3)), (std::vector<std::string>{"210 (290,10)"}));
    EXPECT_EQ(Pieces(Output()),
              (std::vector<std::string>{"220 (330,10) 3 at 0", "220 (400,10) 5 at 0", "220 (290,40) 4 at 0"}));
}

TEST_F(ZonePassTest, ALinearPatternAtAZoneBoundIsCutOnceAndTheDeferredPieceKeepsTheEndAction) {
    struct Case {
        const char* what;
        DrawingEntity pattern;
        // The bound the pattern crosses is handed to the splitter by its caller: the zone end for
        // kSplitAtEnd, the zone start for kSplitAtStart.
        int mode;
        std::vector<std::string> output, deferred;
    };
    // Hits on a bound stay inside. From 880 by 20 the seventh hit is at 1000, so 7 are punched now
    // and 1020, 1040 and 1060 wait. Entering from -60, the fourth hit is at 0 and is punched now
    // as a single punch.
    const std::vector<Case> cases = {
        {"leaving, 7 inside", MakeLinear(880, 100, 10, 20), kSplitAtEnd,
         {"220 (880,100) 7 at 0"}, {"220 (1020,100) 3 at 0"}},
        {"leaving, the last outside", MakeLinear(830, 100, 10, 20), kSplitAtEnd,
         {"220 (830,100) 9 at 0"}, {"210 (1010,100)"}},
        {"leaving, only the first inside", MakeLinear(990, 100, 3, 20), kSplitAtEnd,
         {"210 (990,100)"}, {"220 (1010,100) 2 at 0"}},
        {"entering, only the last inside", MakeLinear(-60, 100, 4, 20), kSplitAtStart,
         {"210 (0,100)"}, {"220 (-60,100) 3 at 0"}},
        {"entering, two inside", MakeLinear(-30, 100, 4, 20), kSplitAtStart,
         {"220 (10,100) 2 at 0"}, {"220 (-30,100) 2 at 0"}},
        {"all centres inside", MakeLinear(900, 100, 6, 20), kSplitAtEnd, {"220 (900,100) 6 at 0"}, {}},
        {"all centres outside", MakeLinear(1001, 100, 3, 20), kSplitAtEnd, {}, {"220 (1001,100) 3 at 0"}},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.what);
        // Reading the previous case back closed its files, so each case needs them created again
        // and the zone and clamps reset.
        SetUp();
        DrawingEntity e = k.pattern;
        e.EndAction = EndAction{kActionStop, 0};
        RepositionWorkRecord r = Record(e);
        std::int16_t state = 1;
        ASSERT_TRUE(Succeeded(ZoneSplitLinearPattern(Ctx(), r, k.mode, state)));
        // The state is kPieceDeferred even in the case where all centres are inside and nothing
        // was deferred, so it does not prove that a piece is waiting.
        EXPECT_EQ(state, kPieceDeferred);
        const auto output = Output();
        EXPECT_EQ(Pieces(output), k.output);
        const auto waiting = Work(2);
        EXPECT_EQ(Pieces(waiting), k.deferred);
        // The output pieces must lose the action when a later piece carries it. A pattern written
        // whole has no later piece, so it is exempt here.
        if (!k.deferred.empty()) {
            for (const auto& o : output) EXPECT_EQ(o.EndAction.Action, kActionNone);
        }
        for (const auto& w : waiting) EXPECT_EQ(w.Entity.EndAction.Action, kActionStop);
    }
}

TEST_F(ZonePassTest, AGridOnAClampIsWrittenRowByRowInAlternatingDirections) {
    // Rows along X at 260, 280, 300; three rows 10 apart upwards; the clamp takes 300 in the
    // lower rows (y < 30).
    DrawingEntity grid = MakeGrid(260, 5, 3, 3, 20, 10, 0, false, ToolOfType("A", 10, 1));
    grid.EndAction = EndAction{kActionDwell, 1.5F};
    RepositionWorkRecord r = Record(grid, 15, 30);
    std::int16_t state = 1;
    // One hit on a clamp is enough to break the whole grid into pieces of rows; it is no longer
    // written as a grid.
    ASSERT_TRUE(Succeeded(ClampSplitGridPattern(Ctx(), r, state)));
    EXPECT_EQ(state, kPieceOnClamp);
    // No hit on a clamp: whole.
    RepositionWorkRecord away = Record(MakeGrid(400, 5, 3, 2, 20, 10, 0, false, ToolOfType("A", 10, 1)), 15, 30);
    run().ZoneHasClampHits = false;
    ASSERT_TRUE(Succeeded(ClampSplitGridPattern(Ctx(), away, state)));
    EXPECT_EQ(state, kPieceToOutput);
    // Row 1 from 260 at 0; row 2 from (300,15) at 180; row 3 from (260,25) at 0.
    const auto output = Output();
    // Row 2 runs back from 300, so its clamp hit comes first and the free run starts at 280
    // heading 180. Rows 1 and 3 start at 260 and meet the clamp at their last hit.
    EXPECT_EQ(Pieces(output), (std::vector<std::string>{"220 (260,5) 2 at 0", "220 (280,15) 2 at 180",
                                                        "220 (260,25) 2 at 0", "225 (400,5)"}));
    const auto clamp = Work(3);
    EXPECT_EQ(Pieces(clamp), (std::vector<std::string>{"210 (300,5)", "210 (300,15)", "210 (300,25)"}));
    ASSERT_EQ(clamp.size(), 3u);
    // The dwell goes to the clamp hit of the last row, which is the last piece punched; the clamp
    // hits of earlier rows must not repeat it.
    EXPECT_EQ(clamp[2].Entity.EndAction, (EndAction{kActionDwell, 1.5F}));
    EXPECT_EQ(clamp[0].Entity.EndAction.Action, kActionNone);

}

TEST_F(ZonePassTest, AGridOfOneHitRowsBecomesOneHitRows) {
    // With one hit in a row the pitch of 20 has nothing to step over. The rows at Y 5, 15 and 25
    // all sit on the centre of the clamp at 300 and less than 30 deep.
    RepositionWorkRecord r = Record(MakeGrid(300, 5, 1, 3, 20, 10, 0, false, ToolOfType("A", 10, 1)), 15, 30);
    std::int16_t state = 1;
    ASSERT_TRUE(Succeeded(ClampSplitGridPattern(Ctx(), r, state)));
    // Every row on the clamp: each a one-hit run.
    EXPECT_EQ(Pieces(Work(3)), (std::vector<std::string>{"210 (300,5)", "210 (300,15)", "210 (300,25)"}));
    EXPECT_EQ(state, kPieceOnClamp);
}

TEST_F(ZonePassTest, TheRepositionXFollowsTheStrokeBandsAndStaysOnTheSheet) {
    // Stroke 1000: quarter 250, half 500. Zone 0..1000, offset 20, margin 40, sheet 3000.
    struct Case {
        double move;
        bool intermediate;
        double x;
    };
    // A normal move below 250 gives start + offset + 500 + move, from 250 up to 500 it gives 1000
    // - move, and from 500 on start + offset + move. A dodge leaves out the offset: 100 gives 500
    // + 100, 300 gives 1000 - 300, 600 gives 600. Backwards, -100 gives 500 - 100, -300 gives 300,
    // and -600 gives 1000 - 600.
    const std::vector<Case> cases = {
        {100, false, 0 + 20 + 500 + 100}, {249.9, false, 769.9}, {250, false, 750}, {499, false, 501},
        {500, false, 520},                {1000, false, 1020},  {100, true, 600},   {300, true, 700},
        {600, true, 600},                 {-100, true, 400},    {-300, true, 300},  {-600, true, 400},
        {-900, true, 100},                {-990, true, 40},  // below the margin
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(std::to_string(k.move) + (k.intermediate ? " dodge" : ""));
        EXPECT_NEAR(RepositionX(Context(), k.move, k.intermediate), k.x, 1e-9);
    }
    run().SheetX = 700;
    // The band rule gives 1020, which is cut to the sheet length less the margin, 700 - 40.
    EXPECT_EQ(RepositionX(Context(), 1000, false), 660);
    run().SheetX = 60;  // shorter than two margins: the sheet end rule wins
    // The lower limit is 40 and the upper one 60 - 40 = 20. They conflict, and the result is the
    // upper one, so that limit has to be applied last.
    EXPECT_EQ(RepositionX(Context(), -990, true), 20);
}

TEST_F(ZonePassTest, TheRepositionRecordCarriesTheMoveAndTheNewZone) {
    run().ZoneIndex = 1;
    run().RepositionCount = 1;
    run().RepositionMoves[1] = 800;
    run().ClampsInUse = 2;
    ASSERT_TRUE(Succeeded(WriteReposition(Ctx(), false)));
    EXPECT_EQ(run().ZoneStart, 800);
    EXPECT_EQ(run().ZoneEnd, 1800);
    // Clamp positions move with the zone: 300 + 800 and 700 + 800. Later clamp tests depend on
    // this.
    EXPECT_EQ(run().MachineClamps[1].Position, 1100);
    EXPECT_EQ(run().MachineClamps[2].Position, 1500);
    EXPECT_TRUE(run().RepositionsPresent);
    const auto out = Output();
    ASSERT_EQ(out.size(), 1u);
    const DrawingEntity& r = out[0];
    EXPECT_EQ(r.EntityCode, kCodeReposition);
    EXPECT_EQ(r.EntityName, FixedName("Reposition"));
    // X is 0 + 20 + 800, taken from the old zone start. If the zone were moved before X is worked
    // out, the start of 800 would be counted as well.
    EXPECT_EQ(r.Points(4), (Point{820, 500}));
    // The move is stored with its sign reversed, which is why Piece() negates it again for the
    // text.
    EXPECT_EQ(r.Params(1), -800);
    EXPECT_EQ(r.Params(2), 2);
    EXPECT_EQ(r.Params(3), 800);
    EXPECT_EQ(r.Params(4), 1800);
    EXPECT_EQ(r.Params(5), -2);
    EXPECT_EQ(r.Params(6), 0);
    EXPECT_FALSE(r.Tool.Defined);
}

TEST_F(ZonePassTest, AMoveOfZeroOrLessWritesNothing) {
    run().ZoneIndex = 1;
    run().RepositionCount = 1;
    for (double move : {0.0, -5.0}) {
        run().RepositionMoves[1] = move;
        ASSERT_TRUE(Succeeded(WriteReposition(Ctx(), false)));
    }
    // With clamp pieces the dodge is taken off first.
    run().ZoneHasClampHits = true;
    run().DodgeMove = 60;
    run().RepositionMoves[1] = 60;
    // 60 - 60 leaves nothing to move, so no second record may follow the dodge, and the zone and
    // clamps must stay where they are.
    ASSERT_TRUE(Succeeded(WriteReposition(Ctx(), false)));
    EXPECT_EQ(run().OutputCount, 0);
    EXPECT_EQ(run().ZoneStart, 0);
    EXPECT_EQ(run().MachineClamps[1].Position, 300);
    EXPECT_FALSE(run().RepositionsPresent);
}

TEST_F(ZonePassTest, EachEntityIsPlacedByHowItLiesAgainstTheZone) {
    struct Case {
        const char* what;
        DrawingEntity entity;
        std::vector<std::string> output, deferred;
        std::int16_t state;
    };
    // A hit on the bound counts as inside, so entering from -40 by 20 punches 0 and 20 now. The
    // pattern spanning the zone has hits at -100, 500 and 1100 and waits whole, although 500 lies
    // inside.
    const std::vector<Case> cases = {
        {"inside", MakeLinear(100, 100, 3, 50), {"220 (100,100) 3 at 0"}, {}, kPieceToOutput},
        {"wholly below the start", MakePunch(-50, 100, ToolOfType("A", 10, 1)), {}, {"210 (-50,100)"}, kPieceDeferred},
        {"entering", MakeLinear(-40, 100, 4, 20), {"220 (0,100) 2 at 0"}, {"220 (-40,100) 2 at 0"}, kPieceDeferred},
        {"leaving", MakeLinear(980, 100, 3, 20), {"220 (980,100) 2 at 0"}, {"210 (1020,100)"}, kPieceDeferred},
        {"beyond the end", MakePunch(1100, 100, ToolOfType("A", 10, 1)), {}, {"210 (1100,100)"}, kPieceDeferred},
        {"spanning the zone", MakeLinear(-100, 100, 3, 600), {}, {"220 (-100,100) 3 at 0"}, kPieceDeferred},
        {"not a zone entity", MakeAt(kCodeCircle, 100, 100, ToolOfType("A", 10, 1)), {}, {}, 0},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.what);
        SetUp();
        RepositionWorkRecord r = Record(k.entity);
        ASSERT_TRUE(Succeeded(ProcessEntities(Ctx(), BuiltZoneSplitters(), r)));
        // The 0 in the circle's case stands for kPieceToOutput: the state says output although
        // neither file receives a record.
        EXPECT_EQ(run().EntityState, k.state == 0 ? kPieceToOutput : k.state);
        EXPECT_EQ(Pieces(Output()), k.output);
        EXPECT_EQ(Pieces(Work(2)), k.deferred);
    }
}

// The zone loop over records the test puts in "Repotemp.2", with the clamp pieces and the
// dodge, in two zones.
class ZoneLoopTest : public ZonePassTest {
protected:
    void Waiting(const std::vector<DrawingEntity>& entities) {
        for (const DrawingEntity& e : entities) {
            RepositionWorkRecord r = Record(e, 20, 30);
            ASSERT_TRUE(Succeeded(WriteWorkRecord(Ctx(), r, run().Deferred, run().DeferredCount)));
        }
        // RunZonePass is given the waiting records in a closed file, so this must come after the
        // last write.
        run().Deferred.Close();
    }
    // Ctx() replaces the context held by the fixture, so a reference from an earlier call must not
    // be used after this.
    Status Pass() { return RunZonePass(Ctx(), BuiltZoneSplitters()); }
};

TEST_F(ZoneLoopTest, TwoZonesWithClampPiecesAndTheDodgeAtHalfTheMoveAndJustAbove) {
    struct Case {
        double move;
        std::vector<std::string> expected;
    };
    // The second record starts from the dodged zone. After the forward dodge X is 60 + 20 + 500 +
    // 60 = 640; after the backward one it is -60 + 20 + 500 + 178 = 638. Either way the zone ends
    // up moved by the full 120 or 118, so the dodge leaves no lasting shift.
    const std::vector<Case> cases = {
        // Dodge 60 is exactly half of 120: forwards by 60, then the rest, 60.
        {120,
         {"210 (100,10)", "321 (100,10)", "350 x 560 move 60 zone 60..1060", "210 (310,10)", "321 (310,10)",
          "350 x 640 move 60 zone 120..1120", "210 (1050,10)"}},
        // Just above half: back by 60, then the move and the dodge, 178.
        {118,
         {"210 (100,10)", "321 (100,10)", "350 x 440 move -60 zone -60..940", "210 (310,10)", "321 (310,10)",
          "350 x 638 move 178 zone 118..1118", "210 (1050,10)"}},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.move);
        Install(RepositionMachine{});
        // The previous case moved the zone and clamps and closed the files. The dodge and the move
        // are set after this call so that the fresh run state cannot overwrite them.
        ZonePassTest::SetUp();
        run().DodgeMove = 60;
        run().RepositionCount = 1;
        run().RepositionMoves[1] = k.move;
        // A stop follows its entity wherever that went; the last punch waits for zone 2.
        Waiting({MakePunch(100, 10, ToolOfType("A", 10, 1)), MakeAt(kCodeStop, 100, 10),
                 MakePunch(310, 10, ToolOfType("A", 10, 1)), MakeAt(kCodeStop, 310, 10),
                 MakePunch(1050, 10, ToolOfType("A", 10, 1))});
        ASSERT_TRUE(Succeeded(Pass()));
        EXPECT_EQ(Pieces(Output()), k.expected);
        EXPECT_EQ(run().ZoneIndex, 2);
        EXPECT_TRUE(run().RepositionsPresent);
    }
}

TEST_F(ZoneLoopTest, APatternCrossingTheZoneEndIsFinishedInTheNextZoneWithItsStop) {
    run().RepositionCount = 1;
    // A move of 500 falls in the top band, so the reposition X expected below is 0 + 20 + 500 =
    // 520.
    run().RepositionMoves[1] = 500;
    DrawingEntity pattern = MakeLinear(900, 100, 10, 20);  // 900 .. 1080
    pattern.EndAction = EndAction{kActionStop, 0};
    Waiting({MakeAt(kCodeStop, 10, 100), pattern, MakeAt(kCodeStop, 1080, 100), MakePunch(600, 100, ToolOfType("A", 10, 1))});
    ASSERT_TRUE(Succeeded(Pass()));
    const auto output = Output();
    // The order of the input is not kept: the punch at 600 overtakes the four hits that wait. The
    // stop at 1080 waits with them, because it follows the state left by the pattern, while the
    // opening stop has no entity before it and goes out at once.
    EXPECT_EQ(Pieces(output),
              (std::vector<std::string>{"321 (10,100)", "220 (900,100) 6 at 0", "210 (600,100)",
                                        "350 x 520 move 500 zone 500..1500", "220 (1020,100) 4 at 0", "321 (1080,100)"}));
    ASSERT_EQ(output.size(), 6u);
    EXPECT_EQ(output[1].EndAction.Action, kActionNone);
    EXPECT_EQ(output[4].EndAction.Action, kActionStop);
    EXPECT_EQ(run().ZoneStart, 500);
    EXPECT_EQ(run().MachineClamps[2].Position, 1200);
}

TEST_F(ZoneLoopTest, InTheLastZoneTheClampPiecesFollowABackwardDodge) {
    run().DodgeMove = 60;
    // With no reposition left there is no move for a forward dodge to be part of, so the dodge
    // goes backwards, and no record follows to undo it.
    run().RepositionCount = 0;
    Waiting({MakeAt(kCodeStop, 5, 5), MakePunch(310, 10, ToolOfType("A", 10, 1)), MakePunch(500, 10, ToolOfType("A", 10, 1))});
    ASSERT_TRUE(Succeeded(Pass()));
    EXPECT_EQ(Pieces(Output()), (std::vector<std::string>{"321 (5,5)", "210 (500,10)", "350 x 440 move -60 zone -60..940",
                                                          "210 (310,10)"}));
    EXPECT_TRUE(run().RepositionsPresent);
    // The clamp now takes 220 to 260, which leaves the hit at 310 free.
    EXPECT_EQ(run().MachineClamps[1].Position, 240);
}

TEST_F(ZoneLoopTest, AnEntityLeftAfterTheLastZoneStopsTheRun) {
    struct Case {
        const char* what;
        DrawingEntity entity;
    };
    // The run has a single zone, so whatever is deferred has no later zone to go to. The spanning
    // pattern has hits at -50, 550 and 1150 and waits whole like the other two.
    const std::vector<Case> cases = {
        {"below the zone", MakePunch(-50, 100, ToolOfType("A", 10, 1))},
        {"spanning the zone", MakeLinear(-50, 100, 3, 600)},
        {"beyond the zone", MakePunch(1200, 100, ToolOfType("A", 10, 1))},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.what);
        Install(RepositionMachine{});
        ZonePassTest::SetUp();
        // The file is put there beforehand so that the check for its removal below has something
        // to prove.
        SuiteTree::WriteLines(Program("Repotemp.5"), {"x"});
        Waiting({k.entity});
        // The answer must be queued before the pass, which shows its message while it runs.
        ui.Answer(MessageAnswer::Ok);
        const Status st = Pass();
        EXPECT_TRUE(st.AlreadyShown);
        ASSERT_FALSE(ui.Texts().empty());
        EXPECT_EQ(ui.Texts().back(), "Auto-Reposition Not Possible\n\nPart Cannot Be Divided Into Zones");
        // The first field is 0 for the stopped run; a run that succeeds writes -1 there.
        EXPECT_EQ(Bytes(Program("Finished.flg")), "0,-999,-999\r\n");
        EXPECT_FALSE(FileExists(Program("Repotemp.2")));
        EXPECT_FALSE(FileExists(Program("Repotemp.5")));
    }
}

}  // namespace
}  // namespace tarnivex::test
