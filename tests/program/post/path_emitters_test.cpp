#include "program/post/paths/path_emitters.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "drawing/entity_helpers.h"
#include "emitter_fixture.h"
#include "fixtures/drawing_builder.h"
#include "fixtures/temp_dir.h"

namespace tarnivex {
namespace {

using test::Emitting;
using Lines = std::vector<std::string>;

// Every word the path emitters look up; each enabled one writes one line that names it, the
// others are declared but not enabled.
const char* const kPathWords[] = {"CANNED_PROFILED_LINE", "CANNED_PROFILED_ARC", "CANNED_PROFILED_MOVE",
                                  "LEADIN_SETTINGS",      "CANNED_CUTSUB_CALL",  "CANNED_RAMP_CALL",
                                  "CANNED_NIBBLED_LINE",  "CANNED_PUNCHED_LINE", "CANNED_NIBBLED_ARC",
                                  "CANNED_PUNCHED_ARC",   "CANNED_STOP",         "CANNED_DWELL",
                                  "CANNED_PARTCHUTE"};

std::vector<std::string> Words(std::initializer_list<const char*> enabled, std::vector<std::string> pst = {}) {
    for (const char* w : kPathWords) {
        const bool on = std::find_if(enabled.begin(), enabled.end(), [&](const char* e) { return std::string(e) == w; }) !=
                        enabled.end();
        pst.push_back(on ? std::string(w) + "=TRUE" : std::string(w));
        if (on) pst.push_back(w);
        pst.push_back("******");
    }
    pst.push_back("END");
    return pst;
}

const StationRecord kLaser = test::LaserHead();
const StationRecord kRound = test::MakeTool("A", 5, 0, 10);

DrawingEntity CutLine(float x1, float y1, float x2, float y2) {
    DrawingEntity e = test::MakeLine(kCodeLineProfile, x1, y1, x2, y2, kLaser);
    BindEntity(e, BindContext{});
    return e;
}

// A line with a lead is split into the shape drawing and nothing is written for it; the line
// then comes back from the shape drawing without its lead and is cut as a plain line.
TEST(CannedProfiledLine, ALeadSplitsTheLineIntoTheShapeDrawing) {
    Emitting t(Words({"CANNED_PROFILED_LINE", "CANNED_PROFILED_MOVE"}));
    DrawingEntity line = CutLine(0, 0, 100, 0);
    line.LeadIn = {1, 5, 270, 0};
    CannedProfiledLine(t.c, line);
    EXPECT_TRUE(t.Lines().empty());
    ASSERT_TRUE(t.run.ShapeStreamOpen);
    ASSERT_EQ(t.run.ShapeRecords.size(), 2u);
    EXPECT_EQ(LineFields(t.run.ShapeRecords[0]).LeadWhich(), 1);
    DrawingEntity back = t.run.ShapeRecords[1];
    EXPECT_EQ(back.LeadIn.Kind, 0);
    CannedProfiledLine(t.c, back);
    EXPECT_EQ(t.Lines(), (Lines{"CANNED_PROFILED_MOVE: CANNED_PROFILED_MOVE", "CANNED_PROFILED_LINE: CANNED_PROFILED_LINE"}));
    EXPECT_EQ(t.run.ShapeRecords.size(), 2u);  // not written again
}

// Two lines meeting at 10 degrees: tangent when the limit P(110) is 15, a corner (and the ramp
// in the stage-subroutine mode) when it is 5.
TEST(CannedProfiledLine, TangentOrCornerByTheTurnLimit) {
    const struct {
        float limit, selector;
        float tangent;
        Lines blocks;
    } cases[] = {
        {15, 0, 1, {"CANNED_PROFILED_MOVE: CANNED_PROFILED_MOVE", "CANNED_PROFILED_LINE: CANNED_PROFILED_LINE"}},
        {5, 0, 0, {"CANNED_PROFILED_MOVE: CANNED_PROFILED_MOVE", "CANNED_PROFILED_LINE: CANNED_PROFILED_LINE"}},
        {15, 10, 1, {"CANNED_PROFILED_LINE: CANNED_PROFILED_LINE"}},
        {5, 10, 0, {"CANNED_PROFILED_LINE: CANNED_PROFILED_LINE", "CANNED_RAMP_CALL: CANNED_RAMP_CALL"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "P110 " << c.limit << " P9 " << c.selector);
        Emitting t(Words({"CANNED_PROFILED_LINE", "CANNED_PROFILED_MOVE", "CANNED_RAMP_CALL"}));
        RegisterBanks& r = t.run.Banks;
        r.P[110] = c.limit;
        r.P[9] = c.selector;
        r.P[8] = 3;  // settings loaded
        r.M[170] = 1;
        DrawingEntity first = CutLine(0, 0, 100, 0);
        CannedProfiledLine(t.c, first);
        // As the output words leave them: the end of the first line was written.
        r.MMemory[15] = r.M[15];
        r.MMemory[16] = r.M[16];
        EXPECT_EQ(t.run.LastPathX, 100);  // in both modes
        t.Lines();
        const double a = 10 * 3.14159265 / 180;
        DrawingEntity second = CutLine(100, 0, static_cast<float>(100 + 50 * std::cos(a)), static_cast<float>(50 * std::sin(a)));
        CannedProfiledLine(t.c, second);
        EXPECT_EQ(r.M[22], c.tangent);
        EXPECT_NEAR(r.M[23], 10, 1e-3);
        EXPECT_EQ(t.Lines(), c.blocks);
    }
}

// A line that starts 0.1 away from the end of the last path: a corner whatever its direction,
// and in the stage-subroutine mode the move comes first.
TEST(CannedProfiledLine, AGapMakesACornerAndAMove) {
    Emitting t(Words({"CANNED_PROFILED_LINE", "CANNED_PROFILED_MOVE"}));
    RegisterBanks& r = t.run.Banks;
    r.P[110] = 15;
    r.P[9] = 10;
    r.P[8] = 3;
    t.run.Profile.Direction = 0;  // the last path ran along X
    t.run.LastPathX = 100;
    r.MMemory[15] = 100;
    DrawingEntity line = CutLine(100.1f, 0, 200, 0);
    CannedProfiledLine(t.c, line);
    EXPECT_NEAR(r.P[173], 0.1, 1e-4);
    EXPECT_EQ(r.M[22], 0);
    EXPECT_EQ(t.Lines(), (Lines{"CANNED_PROFILED_MOVE: CANNED_PROFILED_MOVE", "CANNED_PROFILED_LINE: CANNED_PROFILED_LINE"}));
    EXPECT_EQ(t.run.LastPathX, 200);
}

TEST(CannedProfiledLine, WithoutThePathWordTheRunStopsOutsideTheStageMode) {
    Emitting t(Words({"CANNED_PROFILED_MOVE"}));
    DrawingEntity line = CutLine(0, 0, 10, 0);
    EXPECT_EQ(t.StopOf([&] { CannedProfiledLine(t.c, line); }), "'CANNED_PROFILED_LINE' not found in Post-Processor");
    Emitting stage(Words({"CANNED_PROFILED_MOVE"}));
    stage.run.Banks.P[9] = 10;
    stage.run.Banks.P[8] = 3;
    DrawingEntity other = CutLine(0, 0, 10, 0);
    EXPECT_EQ(stage.StopOf([&] { CannedProfiledLine(stage.c, other); }), "<no stop>");
}

// A clockwise arc of 270 degrees and radius 10.
TEST(CannedProfiledArc, NegativeSweep) {
    Emitting t(Words({"CANNED_PROFILED_ARC", "CANNED_PROFILED_MOVE"}));
    DrawingEntity arc = test::MakeArc(kCodeArcProfile, 50, 50, 10, 90, -270, kLaser);
    BindEntity(arc, BindContext{});
    ArcFields(arc).WorkRadius() = 10;
    ArcFields(arc).WorkSweep() = -270;
    CannedProfiledArc(t.c, arc);
    const RegisterBanks& r = t.run.Banks;
    EXPECT_EQ(r.M[1], 3);
    EXPECT_EQ(r.P[36], -10);
    EXPECT_NEAR(r.P[174], -47.1239, 1e-4);
    EXPECT_EQ(t.Lines(), (Lines{"CANNED_PROFILED_MOVE: CANNED_PROFILED_MOVE", "CANNED_PROFILED_ARC: CANNED_PROFILED_ARC"}));
}

// In the stage-subroutine mode the stage settings are loaded before the first path (P(8) -999:
// none yet) and not again while P(8) holds them; a lead-in piece with the lead-in switch on
// writes its own settings block instead.
TEST(CannedProfiledLine, StageSettingsLoadedOnceInTheStageMode) {
    test::TempDir dir;
    Emitting t(Words({"CANNED_PROFILED_LINE", "LEADIN_SETTINGS"}));
    t.suite.ProgramDirectory = dir.Path();
    RegisterBanks& r = t.run.Banks;
    r.P[9] = 10;
    r.P[8] = -999;
    dir.WriteLines("PrflStg.7", {"P40,7", "******"});
    DrawingEntity line = CutLine(0, 0, 10, 0);
    line.Tool.SettingsIndex = 7;
    CannedProfiledLine(t.c, line);
    EXPECT_EQ(r.P[8], 7);
    EXPECT_EQ(r.P[40], 7);
    dir.WriteLines("PrflStg.7", {"P40,9", "******"});
    DrawingEntity next = CutLine(10, 0, 20, 0);
    next.Tool.SettingsIndex = 7;
    CannedProfiledLine(t.c, next);
    EXPECT_EQ(r.P[40], 7);  // not read again
    t.Lines();

    r.P[8] = -999;
    r.M[197] = -1;
    DrawingEntity leadIn = CutLine(20, 0, 30, 0);
    leadIn.Tool.SettingsIndex = 7;
    LineFields(leadIn).LeadWhich() = 1;
    CannedProfiledLine(t.c, leadIn);
    EXPECT_EQ(r.P[8], -999);
    EXPECT_EQ(t.Lines(), (Lines{"LEADIN_SETTINGS: LEADIN_SETTINGS", "CANNED_PROFILED_LINE: CANNED_PROFILED_LINE"}));
}

// A punched line: the signed pitch, the first and last hit at its working ends.
DrawingEntity HitLine(float x, float y, float pitch, std::int16_t hits, const StationRecord& tool = kRound) {
    DrawingEntity e = test::MakeLine(kCodeLineProfile, x, y, x + pitch * static_cast<float>(hits - 1), y, tool);
    BindEntity(e, BindContext{});
    const LineFields line(e);
    line.WorkStart() = {x, y};
    line.WorkEnd() = {x + pitch * static_cast<float>(hits - 1), y};
    line.Pitch() = pitch;
    line.Direction() = 0;
    line.HitCount() = hits;
    return e;
}

const std::vector<std::string> kPunchOnly = Words({}, {"CANNED_PUNCH=TRUE", "PUNCH[X]", "******"});

TEST(CannedNibbledLine, OnePunchForATinyPitchOrASingleHit) {
    for (const auto& [pitch, hits] : {std::pair{0.05f, std::int16_t{10}}, std::pair{2.0f, std::int16_t{1}}}) {
        Emitting t(kPunchOnly);
        DrawingEntity line = HitLine(100, 50, pitch, hits);
        CannedNibbledLine(t.c, line);
        EXPECT_EQ(t.Lines(), (Lines{"CANNED_PUNCH: PUNCH X100.000"}));
    }
}

TEST(CannedNibbledLine, SingleHitsWithoutACycle) {
    Emitting t(kPunchOnly);
    DrawingEntity line = HitLine(100, 50, -2, 5);
    CannedNibbledLine(t.c, line);
    EXPECT_EQ(t.Lines(), (Lines{"CANNED_PUNCH: PUNCH X100.000", "CANNED_PUNCH: PUNCH X98.000", "CANNED_PUNCH: PUNCH X96.000",
                                "CANNED_PUNCH: PUNCH X94.000", "CANNED_PUNCH: PUNCH X92.000"}));
    EXPECT_EQ(t.run.Banks.M[13], 2);
    EXPECT_EQ(t.run.Banks.P[35], 0);  // a negative pitch
}

TEST(CannedNibbledLine, TheNibbleCycleBeforeThePatternCycle) {
    Emitting both(Words({"CANNED_NIBBLED_LINE", "CANNED_PUNCHED_LINE"}));
    DrawingEntity line = HitLine(100, 50, 2, 5);
    CannedNibbledLine(both.c, line);
    EXPECT_EQ(both.Lines(), (Lines{"CANNED_NIBBLED_LINE: CANNED_NIBBLED_LINE"}));
    Emitting pattern(Words({"CANNED_PUNCHED_LINE"}));
    CannedNibbledLine(pattern.c, line);
    EXPECT_EQ(pattern.Lines(), (Lines{"CANNED_PUNCHED_LINE: CANNED_PUNCHED_LINE"}));
}

// A punched arc about (0, 0): `hits` hits from the working start angle, `step` apart.
DrawingEntity HitArc(float radius, float sweep, std::int16_t hits, float step) {
    DrawingEntity e = test::MakeArc(kCodeArcProfile, 0, 0, radius, 0, sweep, kRound);
    BindEntity(e, BindContext{});
    const ArcFields arc(e);
    arc.WorkRadius() = radius;
    arc.AngleStep() = step;
    arc.WorkStartAngle() = 0;
    arc.WorkSweep() = sweep;
    arc.HitCount() = hits;
    arc.WorkStart() = {radius, 0};
    return e;
}

TEST(CannedNibbledArc, TheFullCirclesPitches) {
    Emitting t(Words({"CANNED_NIBBLED_ARC"}));
    DrawingEntity circle = HitArc(10, 360, 8, 45);
    CannedNibbledArc(t.c, circle);
    const RegisterBanks& r = t.run.Banks;
    EXPECT_NEAR(r.M[13], 2 * 10 * 3.14159265 / 8, 1e-5);
    EXPECT_NEAR(r.P[180], (360 - 45) * 62.831853 / 360 / 7, 1e-4);
    EXPECT_EQ(r.P[33], 360);  // the full sweep
    EXPECT_EQ(t.Lines(), (Lines{"CANNED_NIBBLED_ARC: CANNED_NIBBLED_ARC"}));
}

// Degenerate input: a full circle without hits has no pitch; it posts nothing and says so.
TEST(CannedNibbledArc, AFullCircleWithoutHitsIsLeftOutWithAWarning) {
    Emitting t(Words({"CANNED_NIBBLED_ARC"}));
    DrawingEntity circle = HitArc(10, 360, 0, 45);
    CannedNibbledArc(t.c, circle);
    EXPECT_TRUE(t.Lines().empty());
    EXPECT_EQ(t.run.Warnings, (std::vector<std::string>{"Record 2: arc left out: a full circle without hits"}));
}

TEST(CannedNibbledArc, OneHitIsOnePunchWithoutEndAction) {
    Emitting t(Words({"CANNED_STOP"}, {"CANNED_PUNCH=TRUE", "PUNCH[X]", "******"}));
    DrawingEntity arc = HitArc(10, 90, 1, 0);
    arc.EndAction = {kActionStop, 0};
    CannedNibbledArc(t.c, arc);
    EXPECT_EQ(t.Lines(), (Lines{"CANNED_PUNCH: PUNCH X10.000"}));
}

TEST(CannedNibbledArc, ThePatternCycleKeepsM13) {
    Emitting t(Words({"CANNED_PUNCHED_ARC"}));
    t.run.Banks.M[13] = 4.5f;
    DrawingEntity arc = HitArc(10, 90, 4, 30);
    CannedNibbledArc(t.c, arc);
    EXPECT_EQ(t.Lines(), (Lines{"CANNED_PUNCHED_ARC: CANNED_PUNCHED_ARC"}));
    EXPECT_EQ(t.run.Banks.M[13], 4.5f);
}

// The tool turns with the arc: each hit's tool angle is the element's plus its share of the steps.
TEST(CannedNibbledArc, TheTurningTool) {
    Emitting t(Words({}, {"CANNED_PUNCH=TRUE", "PUNCH[X][Y][A]", "******"}));
    t.run.ToolAngleSupport = true;
    DrawingEntity arc = HitArc(10, 90, 4, 30);
    arc.Tool = test::MakeTool("B", 5, 2, 20, 10);
    ArcFields(arc).ToolTurns() = -1;
    CannedNibbledArc(t.c, arc);
    const Lines lines = t.Lines();
    ASSERT_EQ(lines.size(), 4u);
    EXPECT_EQ(lines[2], "CANNED_PUNCH: PUNCH X5.000 Y8.660 A70.000");
}

TEST(CannedNibbledLine, EveryPathIsCutOnARouter) {
    Emitting t(Words({"CANNED_PROFILED_LINE", "CANNED_PROFILED_ARC", "CANNED_NIBBLED_LINE", "CANNED_NIBBLED_ARC"}));
    t.suite.MachineTypeCode = 45;
    DrawingEntity line = HitLine(100, 50, 2, 5);
    CannedNibbledLine(t.c, line);
    DrawingEntity arc = HitArc(10, 90, 4, 30);
    CannedNibbledArc(t.c, arc);
    EXPECT_EQ(line.Tool.ShapeCode, "P");
    EXPECT_EQ(t.Lines(), (Lines{"CANNED_PROFILED_LINE: CANNED_PROFILED_LINE", "CANNED_PROFILED_ARC: CANNED_PROFILED_ARC"}));
}

// In the stage-subroutine mode the end action follows the settings call or the path, whichever
// is written last, and only once.
TEST(CannedProfiledLine, TheEndActionOnceInTheStageMode) {
    const struct {
        std::initializer_list<const char*> words;
        Lines blocks;
    } cases[] = {
        {{"CANNED_CUTSUB_CALL", "CANNED_PROFILED_LINE", "CANNED_STOP"},
         {"CANNED_CUTSUB_CALL: CANNED_CUTSUB_CALL", "CANNED_PROFILED_LINE: CANNED_PROFILED_LINE", "CANNED_STOP: CANNED_STOP"}},
        {{"CANNED_CUTSUB_CALL", "CANNED_STOP"}, {"CANNED_CUTSUB_CALL: CANNED_CUTSUB_CALL", "CANNED_STOP: CANNED_STOP"}},
        {{"CANNED_PROFILED_LINE", "CANNED_STOP"},
         {"CANNED_PROFILED_LINE: CANNED_PROFILED_LINE", "CANNED_STOP: CANNED_STOP"}},
        {{"CANNED_STOP"}, {}},
    };
    for (const auto& c : cases) {
        Emitting t(Words(c.words));
        t.run.Banks.P[9] = 10;
        t.run.Banks.P[8] = 3;
        DrawingEntity line = CutLine(0, 0, 10, 0);
        line.EndAction = {kActionStop, 0};
        CannedProfiledLine(t.c, line);
        EXPECT_EQ(t.Lines(), c.blocks);
    }
}

}  // namespace
}  // namespace tarnivex
