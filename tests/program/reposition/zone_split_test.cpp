// The splitters of grids at a zone bound, of arc patterns and of profiles, on a run state the
// tests set: zone 0..1000 (cut line of the profiles at 998), clamps at 300 and 700 taking hits
// within 20 of them below Y = 30. Every expected piece is worked out by hand from the lattice,
// the ring or the cut line.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <vector>

#include "common/angles.h"
#include "drawing/entity_helpers.h"
#include "program/reposition/zone_splitters.h"
#include "zone_pass_fixture.h"

namespace tarnivex::test {
namespace {

// Tools: a round punch and a rectangle in a turning station (type 1), the cutting head (type 5).
StationRecord RoundTool() { return ToolOfType("A", 10, 1); }
StationRecord CuttingTool() { return ToolOfType("P", 1, 5, 1); }

// An arc punch pattern of n hits from `start`, `step` apart; `sweep` as stored.
DrawingEntity MakeArcPattern(float cx, float cy, float radius, float start, float sweep, float step, std::int16_t n,
                             const StationRecord& tool = RoundTool(), std::int16_t turning = 0) {
    DrawingEntity e = MakeArc(kCodeArcPattern, cx, cy, radius, start, sweep, tool);
    e.Params(12) = step;
    e.Counts(1) = n;
    e.Counts(2) = turning;
    return e;
}

class ZoneSplitTest : public ZonePassTest {
protected:
    // A number to 3 decimals, without trailing zeros.
    static std::string N(double v) {
        char text[64];
        double rounded = std::round(v * 1000) / 1000;
        if (rounded == 0) rounded = 0;  // no "-0"
        std::snprintf(text, sizeof text, "%.3f", rounded);
        std::string s = text;
        while (s.back() == '0') s.pop_back();
        if (s.back() == '.') s.pop_back();
        return s;
    }
    static std::string At(const Point& p) { return "(" + N(p.X) + "," + N(p.Y) + ")"; }
    // Every field the splitters set, by kind of piece.
    static std::string Describe(const DrawingEntity& e) {
        switch (e.EntityCode) {
            case kCodePunch:
                return "210 " + At(e.Points(4));
            case kCodeLinearPattern:
                return "220 " + At(e.Points(5)) + " " + std::to_string(e.Counts(1)) + " x " + N(e.Params(2)) + " at " +
                       N(e.Params(10));
            case kCodeGridPattern:
                return "225 " + At(e.Points(1)) + " " + std::to_string(e.Counts(1)) + " x " + std::to_string(e.Counts(2)) +
                       ", " + N(e.Params(2)) + " x " + N(e.Params(4)) + " at " + N(e.Params(10));
            case kCodeArcPattern:
                return "230 " + At(e.Points(4)) + " r" + N(e.Params(1)) + " from " + N(e.Params(10)) + " by " +
                       N(e.Params(11)) + " step " + N(e.Params(12)) + " n" + std::to_string(e.Counts(1));
            case kCodeArcProfile:
                return "130 " + At(e.Points(4)) + " r" + N(e.Params(1)) + " from " + N(e.Params(10)) + " by " +
                       N(e.Params(11));
            case kCodeLineProfile:
                return "120 " + At(e.Points(1)) + "-" + At(e.Points(3)) + " " + N(e.Params(1)) + " at " + N(e.Params(10));
            default:
                return std::to_string(e.EntityCode);
        }
    }
    std::vector<DrawingEntity> out_;
    std::vector<RepositionWorkRecord> deferred_, clamped_;
    // Reads the three files back once the splitter has run.
    void Collect() {
        out_ = Output();
        deferred_ = Work(2);
        clamped_ = Work(3);
    }
    std::vector<std::string> Out() const {
        std::vector<std::string> v;
        for (const auto& e : out_) v.push_back(Describe(e));
        return v;
    }
    static std::vector<std::string> Texts(const std::vector<RepositionWorkRecord>& records) {
        std::vector<std::string> v;
        for (const auto& r : records) v.push_back(Describe(r.Entity));
        return v;
    }
    std::vector<std::int16_t> OutActions() const {
        std::vector<std::int16_t> v;
        for (const auto& e : out_) v.push_back(e.EndAction.Action);
        return v;
    }
    static std::vector<std::int16_t> Actions(const std::vector<RepositionWorkRecord>& records) {
        std::vector<std::int16_t> v;
        for (const auto& r : records) v.push_back(r.Entity.EndAction.Action);
        return v;
    }
    // No record may carry a value that is not a number.
    void ExpectFinite() const {
        const auto check = [](const DrawingEntity& e) {
            for (int i = 1; i <= 6; ++i) EXPECT_TRUE(std::isfinite(e.Points(i).X) && std::isfinite(e.Points(i).Y));
            for (int i = 1; i <= 20; ++i) EXPECT_TRUE(std::isfinite(e.Params(i))) << "Params(" << i << ")";
            EXPECT_TRUE(std::isfinite(e.Tool.Angle));
        };
        for (const auto& e : out_) check(e);
        for (const auto& r : deferred_) check(r.Entity);
        for (const auto& r : clamped_) check(r.Entity);
    }
};

constexpr std::int16_t None = kActionNone;
constexpr std::int16_t Stop = kActionStop;

// ---- Grids -------------------------------------------------------------------------------------

struct SplitCase {
    const char* what;
    DrawingEntity entity;
    int mode;
    std::vector<std::string> output, deferred;
    std::vector<std::int16_t> outputActions, deferredActions;
};

TEST_F(ZoneSplitTest, AGridAcrossAZoneBoundIsCutBetweenColumnsBetweenRowsOrRowByRow) {
    const StationRecord t = RoundTool();
    const std::vector<SplitCase> cases = {
        // Rows along X: 900..1080 in the first row, 900..1000 inside.
        {"0 degrees, six columns inside", MakeGrid(900, 100, 10, 4, 20, 10, 0, false, t), kSplitAtEnd,
         {"225 (900,100) 6 x 4, 20 x 10 at 0"}, {"225 (1020,100) 4 x 4, 20 x 10 at 0"}, {None}, {Stop}},
        {"0 degrees, one column inside", MakeGrid(1000, 100, 10, 4, 20, 10, 0, false, t), kSplitAtEnd,
         {"220 (1000,100) 4 x 10 at 90"}, {"225 (1020,100) 9 x 4, 20 x 10 at 0"}, {None}, {Stop}},
        {"0 degrees, one column outside", MakeGrid(940, 100, 5, 3, 20, 10, 0, false, t), kSplitAtEnd,
         {"225 (940,100) 4 x 3, 20 x 10 at 0"}, {"220 (1020,100) 3 x 10 at 90"}, {None}, {Stop}},
        // 1050 1030 1010 outside, 990 970 inside; the rows step toward -Y.
        {"180 degrees, first hit beyond the zone", MakeGrid(1050, 100, 5, 2, 20, 10, 180, false, t), kSplitAtEnd,
         {"225 (990,100) 2 x 2, 20 x 10 at 180"}, {"225 (1050,100) 3 x 2, 20 x 10 at 180"}, {None}, {Stop}},
        // Rows along Y stepping toward -X: the first row outside, the second inside.
        {"90 degrees, one row each side", MakeGrid(1010, 100, 3, 2, 15, 30, 90, false, t), kSplitAtEnd,
         {"220 (980,100) 3 x 15 at 90"}, {"220 (1010,100) 3 x 15 at 90"}, {None}, {Stop}},
        // Rows along -Y stepping toward +X at 940, 980, 1020.
        {"270 degrees, two rows inside", MakeGrid(940, 500, 3, 3, 20, 40, 270, false, t), kSplitAtEnd,
         {"225 (940,500) 3 x 2, 20 x 40 at 270"}, {"220 (1020,500) 3 x 20 at 270"}, {None}, {Stop}},
        {"0 degrees, entering at the zone start", MakeGrid(-30, 100, 4, 2, 20, 10, 0, false, t), kSplitAtStart,
         {"225 (10,100) 2 x 2, 20 x 10 at 0"}, {"225 (-30,100) 2 x 2, 20 x 10 at 0"}, {None}, {Stop}},
        // No hit on the other side: whole, with its own end action.
        {"all hits inside", MakeGrid(900, 100, 3, 2, 20, 10, 0, false, t), kSplitAtEnd,
         {"225 (900,100) 3 x 2, 20 x 10 at 0"}, {}, {Stop}, {}},
        {"all hits outside", MakeGrid(1001, 100, 3, 2, 20, 10, 0, false, t), kSplitAtEnd,
         {}, {"225 (1001,100) 3 x 2, 20 x 10 at 0"}, {}, {Stop}},
        // Turned, heading +X: row 1 leaves the zone at its fourth hit, row 2 (at 210, from
        // (1006.962,138.66)) enters it at its second.
        {"30 degrees", MakeGrid(960, 100, 4, 2, 20, 10, 30, false, t), kSplitAtEnd,
         {"220 (960,100) 3 x 20 at 30", "220 (989.641,128.66) 3 x 20 at 210"},
         {"210 (1011.962,130)", "210 (1006.962,138.66)"}, {None, None}, {None, Stop}},
        // Turned, heading -X: row 1 starts outside and enters at its second hit; row 2 (at 330,
        // from (970.359,111.34)) leaves at its third. The piece outside is written first. (992.6795 is
        // held as 992.67950439.)
        {"150 degrees", MakeGrid(1010, 100, 3, 2, 20, 10, 150, false, t), kSplitAtEnd,
         {"220 (992.68,110) 2 x 20 at 150", "220 (970.359,111.34) 2 x 20 at 330"},
         {"210 (1010,100)", "210 (1005,91.34)"}, {None, None}, {None, Stop}},
        // A negative pitch walks a 30 degree row toward -X.
        {"30 degrees, negative pitch", MakeGrid(1030, 100, 3, 1, -20, 10, 30, false, t), kSplitAtEnd,
         {"210 (995.359,80)"}, {"220 (1030,100) 2 x 20 at 210"}, {None}, {Stop}},
        // Nothing deferred: the end action goes to the last row written.
        {"30 degrees, all inside", MakeGrid(800, 100, 3, 2, 20, 10, 30, false, t), kSplitAtEnd,
         {"220 (800,100) 3 x 20 at 30", "220 (829.641,128.66) 3 x 20 at 210"}, {}, {None, Stop}, {}},
        // Rows across the zone start are not cut: they wait whole unless every hit is inside.
        {"30 degrees, heading +X from below the zone start", MakeGrid(-10, 100, 3, 1, 20, 10, 30, false, t),
         kSplitAtStart, {}, {"220 (-10,100) 3 x 20 at 30"}, {}, {Stop}},
        {"210 degrees, heading -X out of the zone start", MakeGrid(20, 100, 3, 1, 20, 10, 210, false, t),
         kSplitAtStart, {}, {"220 (20,100) 3 x 20 at 210"}, {}, {Stop}},
    };
    for (const SplitCase& k : cases) {
        SCOPED_TRACE(k.what);
        SetUp();
        DrawingEntity e = k.entity;
        e.EndAction = EndAction{kActionStop, 0};
        RepositionWorkRecord r = Record(e);
        std::int16_t state = 1;
        ASSERT_TRUE(Succeeded(ZoneSplitGridPattern(Ctx(), r, k.mode, state)));
        EXPECT_EQ(state, kPieceDeferred);
        Collect();
        EXPECT_EQ(Out(), k.output);
        EXPECT_EQ(Texts(deferred_), k.deferred);
        EXPECT_EQ(OutActions(), k.outputActions);
        EXPECT_EQ(Actions(deferred_), k.deferredActions);
        EXPECT_TRUE(clamped_.empty());
        ExpectFinite();
        for (const auto& d : deferred_) EXPECT_EQ(d.Entity.Tool, e.Tool);
    }
}

TEST_F(ZoneSplitTest, TheGridPartPunchedNowIsSplitAtTheClamps) {
    // 680..1060 in two rows at Y 10 and 20; 17 columns inside; the clamp at 700 takes one hit a row.
    DrawingEntity grid = MakeGrid(680, 10, 20, 2, 20, 10, 0, false, RoundTool());
    grid.EndAction = EndAction{kActionPartChute, 0};
    RepositionWorkRecord r = Record(grid);
    std::int16_t state = 1;
    ASSERT_TRUE(Succeeded(ZoneSplitGridPattern(Ctx(), r, kSplitAtEnd, state)));
    EXPECT_EQ(state, kPieceDeferred);
    EXPECT_TRUE(run().ZoneHasClampHits);
    Collect();
    EXPECT_EQ(Out(), (std::vector<std::string>{"210 (680,10)", "220 (720,10) 15 x 20 at 0", "220 (1000,20) 15 x 20 at 180",
                                               "210 (680,20)"}));
    EXPECT_EQ(Texts(clamped_), (std::vector<std::string>{"210 (700,10)", "210 (700,20)"}));
    EXPECT_EQ(Texts(deferred_), (std::vector<std::string>{"225 (1020,10) 3 x 2, 20 x 10 at 0"}));
    EXPECT_EQ(Actions(deferred_), (std::vector<std::int16_t>{kActionPartChute}));
    EXPECT_EQ(Actions(clamped_), (std::vector<std::int16_t>{None, None}));
}

TEST_F(ZoneSplitTest, AGridInsideTheZoneGoesToTheClampSplit) {
    RepositionWorkRecord r = Record(MakeGrid(500, 100, 3, 2, 20, 10, 30, false, RoundTool()));
    std::int16_t state = 2;
    ASSERT_TRUE(Succeeded(ZoneSplitGridPattern(Ctx(), r, kSplitInside, state)));
    EXPECT_EQ(state, kPieceToOutput);
    Collect();
    EXPECT_EQ(Out(), (std::vector<std::string>{"225 (500,100) 3 x 2, 20 x 10 at 30"}));
}

// ---- Arc patterns ------------------------------------------------------------------------------

TEST_F(ZoneSplitTest, AFullRingStartsItsRunWhereItBeginsOnTheRing) {
    // 12 hits at 30 degrees from 165 about (1050,500): the hits at 135, 165, 195 and 225 have
    // X <= 1000. Hit 11 (135) opens the run in the zone, which wraps past hit 0.
    StationRecord tool = ToolOfType("B", 10, 1);
    tool.Angle = 10;
    DrawingEntity ring = MakeArcPattern(1050, 500, 100, 165, 360, 30, 12, tool, 1);
    ring.EndAction = EndAction{kActionStop, 0};
    RepositionWorkRecord r = Record(ring);
    std::int16_t state = 1;
    ASSERT_TRUE(Succeeded(ZoneSplitArcPattern(Ctx(), r, kSplitAtEnd, state)));
    EXPECT_EQ(state, kPieceDeferred);
    Collect();
    EXPECT_EQ(Out(), (std::vector<std::string>{"230 (1050,500) r100 from 135 by 90 step 30 n4"}));
    EXPECT_EQ(Texts(deferred_), (std::vector<std::string>{"230 (1050,500) r100 from 255 by 210 step 30 n8"}));
    EXPECT_EQ(OutActions(), (std::vector<std::int16_t>{None}));
    EXPECT_EQ(Actions(deferred_), (std::vector<std::int16_t>{Stop}));
    // The tool turns with the ring: 10 + (135 - 165) and 10 + (255 - 165).
    ASSERT_EQ(out_.size(), 1u);
    ASSERT_EQ(deferred_.size(), 1u);
    EXPECT_EQ(out_[0].Tool.Angle, 340);
    EXPECT_EQ(deferred_[0].Entity.Tool.Angle, 100);
    EXPECT_EQ(out_[0].Counts(2), 1);
}

TEST_F(ZoneSplitTest, ACutPunchTakesItsToolAngleByStationClassAndTurning) {
    // About (950,500), radius 100, tool angle 10. Down from 180 by -90: 850 and 950 inside, the
    // hit at 0 (1050) outside and deferred as a "Punch". Up from 0 by 90: the hit at 0 outside,
    // the pattern inside starts at 90.
    struct Case {
        const char* what;
        float start, step;
        std::int16_t typeClass, turning;
        float punchAngle, patternAngle;
        std::int16_t patternTurning;
    };
    const std::vector<Case> cases = {
        {"class 20, turning", 180, -90, 20, 1, 190, 10, 1},
        {"class 20, not turning", 180, -90, 20, 0, 10, 10, 0},
        {"class 99, turning", 180, -90, 99, 1, 190, 10, 1},
        {"class 10, turning", 180, -90, 10, 1, 0, 0, 0},
        {"class 100, turning", 180, -90, 100, 1, 0, 0, 0},
        {"class 20, turning, pattern from 90", 0, 90, 20, 1, 10, 100, 1},
        {"class 20, not turning, pattern from 90", 0, 90, 20, 0, 10, 10, 0},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.what);
        SetUp();
        StationRecord tool = ToolOfType("B", 10, 1, k.typeClass);
        tool.Angle = 10;
        RepositionWorkRecord r = Record(MakeArcPattern(950, 500, 100, k.start, 2 * k.step, k.step, 3, tool, k.turning));
        std::int16_t state = 1;
        ASSERT_TRUE(Succeeded(ZoneSplitArcPattern(Ctx(), r, kSplitAtEnd, state)));
        Collect();
        ASSERT_EQ(deferred_.size(), 1u);
        ASSERT_EQ(out_.size(), 1u);
        EXPECT_EQ(Describe(deferred_[0].Entity), "210 (1050,500)");
        EXPECT_EQ(deferred_[0].Entity.Tool.Angle, k.punchAngle);
        EXPECT_EQ(out_[0].EntityCode, kCodeArcPattern);
        EXPECT_EQ(out_[0].Tool.Angle, k.patternAngle);
        EXPECT_EQ(out_[0].Counts(2), k.patternTurning);
    }
}

TEST_F(ZoneSplitTest, AnArcPatternOnAClampIsCutThereAndItsPunchThereTakesTheEndAction) {
    // 10 hits from 180 by 18 about (300,120): hit 5 at (300,20) alone lies on the clamp.
    DrawingEntity pattern = MakeArcPattern(300, 120, 100, 180, 162, 18, 10);
    pattern.EndAction = EndAction{kActionDwell, 2};
    RepositionWorkRecord r = Record(pattern);
    std::int16_t state = 1;
    ASSERT_TRUE(Succeeded(ZoneSplitArcPattern(Ctx(), r, kSplitInside, state)));
    EXPECT_EQ(state, kPieceOnClamp);
    EXPECT_TRUE(run().ZoneHasClampHits);
    Collect();
    EXPECT_EQ(Out(), (std::vector<std::string>{"230 (300,120) r100 from 180 by 72 step 18 n5",
                                               "230 (300,120) r100 from 288 by 54 step 18 n4"}));
    EXPECT_EQ(Texts(clamped_), (std::vector<std::string>{"210 (300,20)"}));
    ASSERT_EQ(clamped_.size(), 1u);
    EXPECT_EQ(clamped_[0].Entity.EndAction, (EndAction{kActionDwell, 2}));
    EXPECT_EQ(OutActions(), (std::vector<std::int16_t>{None, None}));
    EXPECT_TRUE(deferred_.empty());

    // Off the clamp band it is written as it came.
    SetUp();
    RepositionWorkRecord free = Record(MakeArcPattern(300, 220, 100, 180, 162, 18, 10));
    state = 3;
    ASSERT_TRUE(Succeeded(WalkArcPatternHits(Ctx(), free, state)));
    EXPECT_EQ(state, kPieceToOutput);
    Collect();
    EXPECT_EQ(Out(), (std::vector<std::string>{"230 (300,220) r100 from 180 by 162 step 18 n10"}));
}

TEST_F(ZoneSplitTest, EveryRunOfAnArcPatternIsWrittenHoweverManyThereAre) {
    // 26 hits by 30 from 135 about (1050,500) go round twice: in 4, out 8, in 4, out 8, in 2.
    DrawingEntity twice = MakeArcPattern(1050, 500, 100, 135, 30, 30, 26);
    twice.EndAction = EndAction{kActionStop, 0};
    RepositionWorkRecord r = Record(twice);
    std::int16_t state = 1;
    ASSERT_TRUE(Succeeded(ZoneSplitArcPattern(Ctx(), r, kSplitAtEnd, state)));
    Collect();
    EXPECT_EQ(Out(), (std::vector<std::string>{"230 (1050,500) r100 from 135 by 90 step 30 n4",
                                               "230 (1050,500) r100 from 135 by 90 step 30 n4",
                                               "230 (1050,500) r100 from 135 by 30 step 30 n2"}));
    EXPECT_EQ(Texts(deferred_), (std::vector<std::string>{"230 (1050,500) r100 from 255 by 210 step 30 n8",
                                                          "230 (1050,500) r100 from 255 by 210 step 30 n8"}));
    EXPECT_EQ(Actions(deferred_), (std::vector<std::int16_t>{None, Stop}));

    // 16 hits by 90 from 180 about (300,120) go round four times; the hit at 270 lies on the
    // clamp each time: nine runs.
    SetUp();
    DrawingEntity round = MakeArcPattern(300, 120, 100, 180, 180, 90, 16);
    round.EndAction = EndAction{kActionStop, 0};
    RepositionWorkRecord clamped = Record(round);
    state = 1;
    ASSERT_TRUE(Succeeded(WalkArcPatternHits(Ctx(), clamped, state)));
    EXPECT_EQ(state, kPieceOnClamp);
    Collect();
    EXPECT_EQ(Out(), (std::vector<std::string>{"210 (200,120)", "230 (300,120) r100 from 0 by 180 step 90 n3",
                                               "230 (300,120) r100 from 0 by 180 step 90 n3",
                                               "230 (300,120) r100 from 0 by 180 step 90 n3",
                                               "230 (300,120) r100 from 0 by 90 step 90 n2"}));
    EXPECT_EQ(Texts(clamped_), std::vector<std::string>(4, "210 (300,20)"));
    EXPECT_EQ(Actions(clamped_), (std::vector<std::int16_t>{None, None, None, Stop}));
}

TEST_F(ZoneSplitTest, WithNothingDeferredTheEndActionGoesToTheLastPieceWritten) {
    // Every hit inside although the pattern was handed over as crossing the zone end.
    DrawingEntity inside = MakeArcPattern(500, 500, 100, 0, 270, 90, 4);
    inside.EndAction = EndAction{kActionStop, 0};
    RepositionWorkRecord r = Record(inside);
    std::int16_t state = 1;
    ASSERT_TRUE(Succeeded(ZoneSplitArcPattern(Ctx(), r, kSplitAtEnd, state)));
    EXPECT_EQ(state, kPieceDeferred);
    Collect();
    EXPECT_EQ(Out(), (std::vector<std::string>{"230 (500,500) r100 from 0 by 270 step 90 n4"}));
    EXPECT_EQ(OutActions(), (std::vector<std::int16_t>{Stop}));
    EXPECT_TRUE(deferred_.empty());

    // The same with a hit on the clamp: the piece there is punched last and takes it.
    SetUp();
    DrawingEntity onClamp = MakeArcPattern(300, 120, 100, 180, 180, 90, 3);
    onClamp.EndAction = EndAction{kActionStop, 0};
    RepositionWorkRecord c = Record(onClamp);
    state = 1;
    ASSERT_TRUE(Succeeded(ZoneSplitArcPattern(Ctx(), c, kSplitAtEnd, state)));
    EXPECT_EQ(state, kPieceDeferred);
    Collect();
    EXPECT_EQ(Out(), (std::vector<std::string>{"210 (200,120)", "210 (400,120)"}));
    EXPECT_EQ(Texts(clamped_), (std::vector<std::string>{"210 (300,20)"}));
    EXPECT_EQ(OutActions(), (std::vector<std::int16_t>{None, None}));
    EXPECT_EQ(Actions(clamped_), (std::vector<std::int16_t>{Stop}));
    EXPECT_TRUE(deferred_.empty());
}

// ---- Profiles ----------------------------------------------------------------------------------

struct ProfileCase {
    const char* what;
    DrawingEntity entity;
    int mode;
    std::vector<std::string> output, deferred;
    std::vector<std::int16_t> deferredActions;
    std::int16_t state;
};

TEST_F(ZoneSplitTest, AnArcProfileIsCutOnTheLineBeforeTheZoneEndWithOneMillimetreOfOverlap) {
    // About (948,500), radius 100: the cut line X = 998 crosses the circle at 60 and 300 degrees.
    // 1 mm of arc is 0.573 degrees.
    const StationRecord p = CuttingTool();
    const std::vector<ProfileCase> cases = {
        {"counter-clockwise, leaving once", MakeArc(kCodeArcProfile, 948, 500, 100, 270, 120, p), kSplitAtEnd,
         {"130 (948,500) r100 from 270 by 30"}, {"130 (948,500) r100 from 299.427 by 90.573"}, {Stop}, kPieceDeferred},
        {"clockwise, leaving once", MakeArc(kCodeArcProfile, 948, 500, 100, 90, -120, p), kSplitAtEnd,
         {"130 (948,500) r100 from 90 by -30"}, {"130 (948,500) r100 from 60.573 by -90.573"}, {Stop}, kPieceDeferred},
        {"counter-clockwise, leaving and coming back", MakeArc(kCodeArcProfile, 948, 500, 100, 270, 180, p),
         kSplitAtEnd, {"130 (948,500) r100 from 270 by 30", "130 (948,500) r100 from 60 by 30"},
         {"130 (948,500) r100 from 299.427 by 120.573"}, {Stop}, kPieceDeferred},
        // Starting outside: the deferred piece ends at the crossing.
        {"counter-clockwise, entering", MakeArc(kCodeArcProfile, 948, 500, 100, 30, 120, p), kSplitAtEnd,
         {"130 (948,500) r100 from 60 by 90"}, {"130 (948,500) r100 from 30 by 30"}, {Stop}, kPieceDeferred},
        {"clockwise, entering and leaving again", MakeArc(kCodeArcProfile, 948, 500, 100, 30, -340, p), kSplitAtEnd,
         {"130 (948,500) r100 from 300 by -240"},
         {"130 (948,500) r100 from 30 by -90", "130 (948,500) r100 from 60.573 by -10.573"}, {None, Stop},
         kPieceDeferred},
        // Starting between the cut line and the zone end and heading out past X = 1048: that
        // stretch waits; only the stretch back inside the cut line is cut now.
        {"starting beyond the cut line", MakeArc(kCodeArcProfile, 948, 500, 100, 301, 120, p), kSplitAtEnd,
         {"130 (948,500) r100 from 60 by 1"}, {"130 (948,500) r100 from 301 by 119"}, {Stop}, kPieceDeferred},
        // The line does not cross the path: whole, by where the path lies.
        {"touching the cut line", MakeArc(kCodeArcProfile, 898, 500, 100, 270, 180, p), kSplitAtEnd,
         {"130 (898,500) r100 from 270 by 180"}, {}, {}, kPieceToOutput},
        {"radius 0", MakeArc(kCodeArcProfile, 999, 500, 0, 0, 90, p), kSplitAtEnd,
         {"130 (999,500) r0 from 0 by 90"}, {}, {}, kPieceToOutput},
        {"path beyond the zone end", MakeArc(kCodeArcProfile, 1100, 500, 50, 90, 180, p), kSplitAtEnd, {},
         {"130 (1100,500) r50 from 90 by 180"}, {Stop}, kPieceDeferred},
        {"path across the zone start", MakeArc(kCodeArcProfile, 20, 500, 50, 90, 180, p), kSplitAtStart, {},
         {"130 (20,500) r50 from 90 by 180"}, {Stop}, kPieceDeferred},
        {"only the outline across the zone start", MakeArc(kCodeArcProfile, 60, 500, 50, 270, 180, p), kSplitAtStart,
         {"130 (60,500) r50 from 270 by 180"}, {}, {}, kPieceToOutput},
        {"inside", MakeArc(kCodeArcProfile, 500, 500, 50, 0, 360, p), kSplitInside,
         {"130 (500,500) r50 from 0 by 360"}, {}, {}, kPieceToOutput},
    };
    for (const ProfileCase& k : cases) {
        SCOPED_TRACE(k.what);
        SetUp();
        DrawingEntity e = k.entity;
        e.EndAction = EndAction{kActionStop, 0};
        e.Side = -1;
        e.LeadIn = EntityLead{1, 5, 90, 0};
        e.Tool2 = ToolOfType("A", 10, 1);
        RepositionWorkRecord r = Record(e);
        std::int16_t state = 3;
        ASSERT_TRUE(Succeeded(ZoneSplitArcProfile(Ctx(), r, k.mode, state)));
        EXPECT_EQ(state, k.state);
        Collect();
        EXPECT_EQ(Out(), k.output);
        EXPECT_EQ(Texts(deferred_), k.deferred);
        EXPECT_EQ(Actions(deferred_), k.deferredActions);
        ExpectFinite();
        const bool whole = k.output.size() + k.deferred.size() == 1;
        for (const auto& o : out_) {
            EXPECT_EQ(o.Side, -1);
            EXPECT_EQ(o.EndAction.Action, whole ? Stop : None);
            EXPECT_EQ(o.LeadIn.Kind, whole ? 1 : 0);
            EXPECT_EQ(o.Tool2.Defined != 0, whole);
        }
        for (const auto& d : deferred_) EXPECT_EQ(d.Entity.Side, -1);
    }
}

TEST_F(ZoneSplitTest, ALineProfileIsCutOnTheLineBeforeTheZoneEndWithTwoMillimetresOfOverlap) {
    // Zone 0..250: the cut line is X = 248.
    const StationRecord p = CuttingTool();
    const std::vector<ProfileCase> cases = {
        {"toward +X", MakeLine(kCodeLineProfile, 100, 500, 300, 500, p), kSplitAtEnd,
         {"120 (100,500)-(248,500) 148 at 0"}, {"120 (246,500)-(300,500) 54 at 0"}, {Stop}, kPieceDeferred},
        {"toward -X", MakeLine(kCodeLineProfile, 300, 500, 100, 500, p), kSplitAtEnd,
         {"120 (248,500)-(100,500) 148 at 180"}, {"120 (300,500)-(246,500) 54 at 180"}, {Stop}, kPieceDeferred},
        // 148 and 52 along 45 degrees, the deferred piece 2 longer.
        {"at 45 degrees", MakeLine(kCodeLineProfile, 100, 100, 300, 300, p), kSplitAtEnd,
         {"120 (100,100)-(248,248) 209.304 at 45"}, {"120 (246.586,246.586)-(300,300) 75.539 at 45"}, {Stop},
         kPieceDeferred},
        // Lines the cut line does not cross: whole, by where they lie.
        {"along Y inside", MakeLine(kCodeLineProfile, 249, 100, 249, 300, p), kSplitAtEnd,
         {"120 (249,100)-(249,300) 200 at 90"}, {}, {}, kPieceToOutput},
        {"along Y beyond", MakeLine(kCodeLineProfile, 251, 100, 251, 300, p), kSplitAtEnd, {},
         {"120 (251,100)-(251,300) 200 at 90"}, {Stop}, kPieceDeferred},
        {"ending on the cut line", MakeLine(kCodeLineProfile, 100, 500, 248, 500, p), kSplitAtEnd,
         {"120 (100,500)-(248,500) 148 at 0"}, {}, {}, kPieceToOutput},
        {"across the zone start", MakeLine(kCodeLineProfile, -50, 500, 100, 500, p), kSplitAtStart, {},
         {"120 (-50,500)-(100,500) 150 at 0"}, {Stop}, kPieceDeferred},
    };
    for (const ProfileCase& k : cases) {
        SCOPED_TRACE(k.what);
        SetUp();
        run().ZoneEnd = 250;
        DrawingEntity e = k.entity;
        e.EndAction = EndAction{kActionStop, 0};
        e.Side = 1;
        RepositionWorkRecord r = Record(e);
        std::int16_t state = 3;
        ASSERT_TRUE(Succeeded(ZoneSplitLineProfile(Ctx(), r, k.mode, state)));
        EXPECT_EQ(state, k.state);
        Collect();
        EXPECT_EQ(Out(), k.output);
        EXPECT_EQ(Texts(deferred_), k.deferred);
        EXPECT_EQ(Actions(deferred_), k.deferredActions);
        ExpectFinite();
        for (const auto& o : out_) EXPECT_EQ(o.Side, 1);
        for (const auto& d : deferred_) EXPECT_EQ(d.Entity.Side, 1);
        for (const auto& o : out_) EXPECT_EQ(o.EndAction.Action, k.deferred.empty() ? Stop : None);
    }
}

// ---- Through the zone pass ---------------------------------------------------------------------

TEST_F(ZoneSplitTest, ProfilesAndPatternsCrossingTheZoneEndAreFinishedInTheNextZone) {
    // Zone 0..1000, then a move of 500 to 500..1500.
    run().RepositionCount = 1;
    run().RepositionMoves[1] = 500;
    const std::vector<DrawingEntity> entities = {
        MakeGrid(960, 100, 4, 2, 20, 10, 0, false, RoundTool()),
        MakeArcPattern(990, 600, 50, 180, 180, 90, 3),
        MakeLine(kCodeLineProfile, 900, 800, 1100, 800, CuttingTool()),
        MakeArc(kCodeArcProfile, 948, 500, 100, 270, 180, CuttingTool()),
    };
    for (const DrawingEntity& e : entities) {
        RepositionWorkRecord r = Record(e);
        ASSERT_TRUE(Succeeded(WriteWorkRecord(Ctx(), r, run().Deferred, run().DeferredCount)));
    }
    run().Deferred.Close();
    ASSERT_TRUE(Succeeded(RunZonePass(Ctx(), BuiltZoneSplitters())));
    Collect();
    EXPECT_EQ(Out(), (std::vector<std::string>{
                         // Zone 1.
                         "225 (960,100) 3 x 2, 20 x 10 at 0", "230 (990,600) r50 from 180 by 90 step 90 n2",
                         "120 (900,800)-(998,800) 98 at 0", "130 (948,500) r100 from 270 by 30",
                         "130 (948,500) r100 from 60 by 30", "350",
                         // Zone 2: what waited, whole.
                         "220 (1020,100) 2 x 10 at 90", "210 (1040,600)", "120 (996,800)-(1100,800) 104 at 0",
                         "130 (948,500) r100 from 299.427 by 120.573"}));
    ExpectFinite();
}

TEST_F(RepositionTest, APartWithPatternsAndProfilesAcrossTheZoneEndRepositionsToSuccess) {
    // Zone 1 is -20..2520 (the axis starts at -20), the cut line 2518; one move of 1500 makes
    // zone 2 1480..4020, which overlaps it.
    DrawingBuilder split;
    split.Material("SPLIT").Sheet(4000, 1250);
    split.Add(MakeGrid(2480, 500, 5, 2, 20, 10, 0, false, RoundTool()))
        .Add(MakeArcPattern(2500, 700, 50, 180, 180, 90, 3))
        .Add(MakeAt(kCodeStop, 2550, 700, RoundTool()))
        .Add(MakeLine(kCodeLineProfile, 2400, 900, 2700, 900, CuttingTool()))
        .Add(MakeArc(kCodeArcProfile, 2470, 300, 100, 270, 180, CuttingTool()));
    split.Save(Program("Progsplt.drw"));
    split.Save(Program("Progmain.drw"));
    EXPECT_EQ(RodexilMain(suite, ui, status, PendingRepositionPasses()), 0);
    EXPECT_TRUE(ui.messages.empty());
    EXPECT_EQ(ReadFileBytes(Program("Finished.flg")).value_or(""), "-1,-999,-999\r\n");
    Drawing result;
    ASSERT_TRUE(Succeeded(LoadDrawing(Program("Progsplt.drw"), result)));
    std::vector<std::int16_t> codes;
    for (const auto& e : result.Entities) codes.push_back(e.EntityCode);
    // Zone 1: the grid's first three columns, two hits of the arc, the line and the arc cut at
    // 2518 (the arc leaves and comes back); zone 2: the rest, and the stop after the deferred
    // punch of the arc pattern.
    EXPECT_EQ(codes, (std::vector<std::int16_t>{kCodeGridPattern, kCodeArcPattern, kCodeLineProfile, kCodeArcProfile,
                                                kCodeArcProfile, kCodeReposition, kCodeGridPattern, kCodePunch,
                                                kCodeStop, kCodeLineProfile, kCodeArcProfile}));
    EXPECT_EQ(result.Header.RecordCount, 12);
    ASSERT_EQ(result.Entities.size(), 11u);
    EXPECT_EQ(result.Entities[5].Params(3), 1480);
    EXPECT_EQ(result.Entities[6].Points(1), (Point{2540, 500}));
    EXPECT_EQ(result.Entities[7].Points(4), (Point{2550, 700}));
    EXPECT_EQ(result.Entities[9].Points(1), (Point{2516, 900}));
    for (const auto& e : result.Entities) {
        for (int i = 1; i <= 20; ++i) EXPECT_TRUE(std::isfinite(e.Params(i)));
    }
}

}  // namespace
}  // namespace tarnivex::test
