// The sheet analysis: which records the run keeps, the part's extents, the hits that lie in
// the clamp band, the clamps in use and the clamp-band figures, and the stop for punches off
// the sheet.
#include <gtest/gtest.h>

#include <utility>

#include "drawing/entity_helpers.h"
#include "reposition_fixture.h"

namespace tarnivex::test {
namespace {

using Hits = std::vector<std::pair<double, double>>;

// Collects the hits in the order the walk reports them, so the tests built on it check the
// sequence as well as the places. A change that only reorders the hits fails them too.
Hits HitsOf(const DrawingEntity& e) {
    Hits hits;
    ForEachClampBandHit(e, PolarForm::Raw, [&](double x, double y) { hits.emplace_back(x, y); });
    return hits;
}

// The size check comes first because the loop indexes both lists by the same i. A failed ASSERT
// leaves only this helper, so a calling loop still goes on to its next case. The 1e-6 margin
// absorbs the rounding of stepped angles: a cosine of 90 degrees is not exactly 0.
void ExpectHits(const Hits& got, const Hits& expected) {
    ASSERT_EQ(got.size(), expected.size());
    for (std::size_t i = 0; i < got.size(); ++i) {
        EXPECT_NEAR(got[i].first, expected[i].first, 1e-6) << "hit " << i + 1;
        EXPECT_NEAR(got[i].second, expected[i].second, 1e-6) << "hit " << i + 1;
    }
}

// The entity is cleared before the code and tool are set, so every point, parameter and count a
// test does not fill itself comes from ClearEntity. The letter matters for profiles: "A" nibbles
// them and so yields hits, while the cases that need a cutting tool overwrite it with "P".
DrawingEntity Entity(std::int16_t code, const std::string& letter = "A") {
    DrawingEntity e;
    ClearEntity(e);
    e.EntityCode = code;
    e.Tool = MakeTool(letter, 10, 10, 20);
    return e;
}

TEST(ClampBandHits, EveryEntityKindGivesItsOwnHits) {
    struct Case {
        const char* name;
        DrawingEntity entity;
        Hits hits;
    };
    std::vector<Case> cases;
    // Four kinds share one expectation: a single hit at point 4. 12.5 is exact as a float, so it
    // reaches the comparison unrounded.
    for (std::int16_t code : {kCodePunch, kCodeDwell, kCodePartChute, kCodeStop}) {
        DrawingEntity e = Entity(code);
        e.Points(4) = {12.5f, 7};
        e.Points(1) = {99, 99};  // only the position counts
        cases.push_back({"one position", e, {{12.5, 7}}});
    }
    {
        // Point 5 is the first hit, parameter 2 the pitch, parameter 10 the direction in degrees
        // and count 1 the number of hits: from 100 with pitch 20, three hits fall at 100, 120 and
        // 140.
        DrawingEntity e = Entity(kCodeLinearPattern);
        e.Points(5) = {100, 10};
        e.Params(2) = 20;
        e.Params(10) = 0;
        e.Counts(1) = 3;
        cases.push_back({"linear pattern", e, {{100, 10}, {120, 10}, {140, 10}}});
        // The same entity is altered from case to case. Each pushed case holds its own copy, so
        // later changes to the code or the letter do not reach the cases already stored.
        e.EntityCode = kCodeLineProfile;
        cases.push_back({"line nibbled with a punch", e, {{100, 10}, {120, 10}, {140, 10}}});
        e.Tool.ShapeCode = "P";
        cases.push_back({"line cut with P", e, {}});
        // The tool still has the letter "P" from the case before, which is the point here: the
        // letter takes the hits from a profile, but not from a pattern.
        e.EntityCode = kCodeLinearPattern;
        cases.push_back({"a pattern has hits whatever its letter", e, {{100, 10}, {120, 10}, {140, 10}}});
    }
    {
        DrawingEntity e = Entity(kCodeLinearPattern);
        e.Points(5) = {0, 5};
        e.Params(2) = 10;
        // At 90 degrees the pitch goes wholly into Y, so the second hit is at 5 + 10 = 15 with X
        // still 0.
        e.Params(10) = 90;
        e.Counts(1) = 2;
        cases.push_back({"pattern upwards", e, {{0, 5}, {0, 15}}});
        // Start, pitch and direction stay filled, so the empty result comes from the zero count
        // alone.
        e.Counts(1) = 0;
        cases.push_back({"no count, no hits", e, {}});
    }
    {
        DrawingEntity e = Entity(kCodeArcPattern);
        // Centre (50, 50), working radius 10, first angle 0 and a step of 90: the three hits lie
        // at 0, 90 and 180 degrees, that is (60, 50), (50, 60) and (40, 50).
        e.Points(4) = {50, 50};
        e.Params(1) = 99;  // the working radius counts, not the drawn one
        e.Params(5) = 10;
        e.Params(13) = 0;
        e.Params(12) = 90;
        e.Counts(1) = 3;
        cases.push_back({"arc pattern", e, {{60, 50}, {50, 60}, {40, 50}}});
        e.EntityCode = kCodeArcProfile;
        cases.push_back({"arc nibbled with a punch", e, {{60, 50}, {50, 60}, {40, 50}}});
        e.Tool.ShapeCode = "P";
        cases.push_back({"arc cut with P", e, {}});
    }
    {
        DrawingEntity e = Entity(kCodeMove);
        // Points and a count are filled in on purpose, so that the move gives no hits because of
        // its code and not because it is empty.
        e.Points(4) = {1, 1};
        e.Points(5) = {1, 1};
        e.Counts(1) = 3;
        cases.push_back({"a move has none", e, {}});
    }
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ExpectHits(HitsOf(c.entity), c.hits);
    }
}

TEST(ClampBandHits, GridIsWalkedRowByRowInASerpentine) {
    // Count 1 is the hits in a row and count 2 the rows; parameters 2 and 4 are the pitches within
    // and between rows. Each row starts at the end where the last one stopped: row one runs from X
    // 0 to 30, row two back from 30 to 0 at Y 5, row three out again at Y 10.
    DrawingEntity grid = Entity(kCodeGridPattern);
    grid.Points(1) = {0, 0};
    grid.Params(2) = 10;
    grid.Params(4) = 5;
    grid.Counts(1) = 4;
    grid.Counts(2) = 3;
    ExpectHits(HitsOf(grid), {{0, 0},
                              {10, 0},
                              {20, 0},
                              {30, 0},
                              {30, 5},
                              {20, 5},
                              {10, 5},
                              {0, 5},
                              {0, 10},
                              {10, 10},
                              {20, 10},
                              {30, 10}});
    // Walking up, the rows step to the left.
    grid.Params(10) = 90;
    // With the row direction turned to 90 degrees, the first row goes up from (0, 0) to (0, 10).
    // The step of 5 between rows then points to negative X, and the second row comes down from
    // (-5, 10) to (-5, 0).
    grid.Counts(1) = 2;
    grid.Counts(2) = 2;
    ExpectHits(HitsOf(grid), {{0, 0}, {0, 10}, {-5, 10}, {-5, 0}});
}

// The record numbers in the drawing below start at 2 because the header is record 1. Every kind
// that is dropped for its code, and every kept kind that needs a tool, is placed so that a wrong
// decision shows up in the list of codes, the counts or the extents.
TEST_F(RepositionTest, AnalysisKeepsMovesAndToolledEntitiesAndDropsTheRest) {
    LoadSetup();
    const StationRecord punch = ToolOfType("A", 10, 1);
    const StationRecord big = ToolOfType("B", 20, 2, 10);
    const StationRecord cutter = ToolOfType("P", 2, 5, 1);
    DrawingEntity dwellWithoutTool = MakeAt(kCodeDwell, 400, 400);
    DrawingBuilder drawing;
    drawing.Sheet(2500, 1250)
        .Add(MakeLine(kCodeMove, 0, 50, 100, 100))                 // 2 kept, no tool needed
        .Add(MakeLine(kCodeLineProfile, 10, 300, 200, 300, cutter))  // 3 kept
        .Add(MakeLine(kCodeLineProfile, 10, 400, 200, 400))        // 4 no tool: dropped
        .Add(MakeArc(kCodeCircle, 2400, 1200, 20, 0, 360, punch))  // 5 dropped
        .Add(MakePunch(300, 10, punch))                            // 6 kept
        .Add(MakeAt(kCodeDwell, 300, 10, punch))                   // 7 kept
        .Add(dwellWithoutTool)                                     // 8 dropped
        .Add(MakeAt(kCodeStop, 300, 10))                           // 9 dropped
        .Add(MakeAt(kCodeSheetManipulation, 300, 10, punch))       // 10 dropped
        .Add(MakeGrid(600, 700, 2, 2, 10, 10, 0, false, big))      // 11 kept
        .Add(MakeMultipart("PART", 5, 5));                         // 12 dropped
    WriteSource(drawing);
    auto c = Context();
    ASSERT_TRUE(Succeeded(AnalyseSheet(c)));

    const auto records = WorkRecords(2);
    std::vector<std::int16_t> codes;
    for (const auto& r : records) codes.push_back(r.Entity.EntityCode);
    EXPECT_EQ(codes, (std::vector<std::int16_t>{kCodeMove, kCodeLineProfile, kCodePunch, kCodeDwell, kCodeGridPattern}));
    // Eleven entities go in and records 2, 3, 6, 7 and 11 come out, so both counters stand at
    // five.
    EXPECT_EQ(run().DeferredCount, 5);
    EXPECT_EQ(run().ZoneRecordCount, 5);
    // A work record takes 534 bytes in the file and nothing else is written, so a changed record
    // layout or an added file header breaks this figure.
    EXPECT_EQ(FileSize(Program("Repotemp.2")), 5 * 534);

    // The clamp zone of each record's station type, and its X range as read.
    const Drawing source = drawing.Build();
    // `record` indexes the kept records and `entity` the source drawing, which is the record
    // number less 2: the grid is record 11, thus entity 9, but the fifth kept record, thus 4. The
    // move has no tool and the cutter's station type 5 has no zone, so both expect zeros.
    const struct {
        std::size_t record;
        std::size_t entity;
        float halfWidth, depth;
    } expected[] = {{0, 0, 0, 0}, {1, 1, 0, 0}, {2, 4, 15, 25}, {3, 5, 15, 25}, {4, 9, 60, 40}};
    for (const auto& e : expected) {
        SCOPED_TRACE(e.record);
        const RepositionWorkRecord& r = records[e.record];
        EXPECT_EQ(r.ClampZoneHalfWidth, e.halfWidth);
        EXPECT_EQ(r.ClampZoneDepth, e.depth);
        EXPECT_EQ(r.ExtentMinX, source.Entities[e.entity].Extent1(1).X);
        EXPECT_EQ(r.ExtentMaxX, source.Entities[e.entity].Extent1(2).X);
        EXPECT_EQ(r.Entity.Points(4), source.Entities[e.entity].Points(4));
    }
    // Only the kept records make the extents: the dropped circle lies far out.
    EXPECT_EQ(run().PartMinX, 0);
    // The extents follow positions, not tool outlines. The lowest Y is the 10 of the punch and the
    // dwell, without half a tool taken off. The grid gives the maxima: two hits each way at pitch
    // 10 from (600, 700) end at (610, 710).
    EXPECT_EQ(run().PartMinY, 10);
    EXPECT_EQ(run().PartMaxX, 610);
    EXPECT_EQ(run().PartMaxY, 710);
    EXPECT_EQ(run().SheetX, 2500);
    EXPECT_EQ(run().SheetY, 1250);
    EXPECT_TRUE(ui.messages.empty());
}

// A hit counts when its Y is less than the depth of its own station type, so the same Y can be in
// the band for one tool and out of it for another: 30 is inside for the big tool with depth 40,
// but would be outside for the small one with depth 25.
TEST_F(RepositionTest, OnlyHitsStrictlyBelowTheDepthLieInTheClampBand) {
    LoadSetup();
    const StationRecord small = ToolOfType("A", 10, 1);  // half width 15, depth 25
    const StationRecord big = ToolOfType("B", 20, 2, 10);  // 60, 40
    DrawingEntity pattern = MakeLine(kCodeLinearPattern, 0, 0, 0, 0, big);
    pattern.Points(5) = {500, 20};
    pattern.Points(6) = {500, 40};
    pattern.Params(2) = 10;
    pattern.Counts(1) = 3;
    DrawingBuilder drawing;
    drawing.Sheet(2500, 1250)
        .Add(MakePunch(100, 25, small))     // at the depth: outside
        .Add(MakePunch(200, 24.99f, small))  // inside
        .Add(pattern)                       // 20 and 30 inside, 40 outside
        .Add(MakePunch(300, 0, ToolOfType("A", 5, 0)));  // no station type, no zone
    WriteSource(drawing);
    auto c = Context();
    ASSERT_TRUE(Succeeded(AnalyseSheet(c)));
    // A stored hit pairs its X with the half width of its station type, 15 or 60, and not with its
    // Y. The two pattern hits at Y 20 and 30 therefore give equal entries, and both are kept.
    EXPECT_EQ(HitPoints(), (std::vector<HitPoint>{{200, 15}, {500, 60}, {500, 60}}));
    EXPECT_EQ(run().HitPointCount, 3);
    // Each hit takes 8 bytes, so the three make a file of 24.
    EXPECT_EQ(FileSize(Program("Repotemp.5")), 3 * 8);
}

// The dodge move is twice the largest half width among the hits in the band: 2 x 15 = 30 for the
// narrow hit and 2 x 60 = 120 for the wide one. With no hit, depth and dodge move are 0, while
// clearance and inset keep their least values of 200 and 100. The narrow hit does not raise those
// two; the wide one does.
TEST_F(RepositionTest, ClampBandFiguresFollowTheWidestAndDeepestHitInTheBand) {
    struct Case {
        const char* name;
        std::vector<DrawingEntity> entities;
        int hits;
        double maxZoneDepth, dodgeMove, clampClearance, clampInset;
    } cases[] = {
        // Gap 200 and clamp 1's lowest place 100 are the least values.
        {"no hit in the band",
         {MakePunch(100, 30, ToolOfType("A", 10, 1)), MakePunch(200, 150, ToolOfType("A", 10, 3))},
         0, 0, 0, 200, 100},
        {"a narrow hit", {MakePunch(100, 10, ToolOfType("A", 10, 1))}, 1, 25, 30, 200, 100},
        {"a wide hit; a deeper zone out of the band does not count",
         {MakePunch(100, 10, ToolOfType("A", 10, 1)), MakePunch(200, 35, ToolOfType("A", 10, 2)),
          MakePunch(300, 150, ToolOfType("A", 10, 3))},
         2, 40, 120, 240, 180},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Machine, setup and source drawing are set up again for each case, in this order and
        // ahead of the analysis, so that the figures read from the run belong to this case's part.
        Install(RepositionMachine{});
        LoadSetup();
        DrawingBuilder drawing;
        drawing.Sheet(2500, 1250);
        for (const auto& e : c.entities) drawing.Add(e);
        WriteSource(drawing);
        auto context = Context();
        ASSERT_TRUE(Succeeded(AnalyseSheet(context)));
        EXPECT_EQ(run().HitPointCount, c.hits);
        EXPECT_EQ(FileSize(Program("Repotemp.5")), 8 * c.hits);
        EXPECT_EQ(run().MaxZoneDepth, c.maxZoneDepth);
        EXPECT_EQ(run().DodgeMove, c.dodgeMove);
        EXPECT_EQ(run().ClampClearance, c.clampClearance);
        EXPECT_EQ(run().ClampInset, c.clampInset);
    }
}

// A clamp beyond the second is in use once the sheet reaches its lowest place plus the half width,
// the limit included: clamp 3 needs 300 + 40 = 340 and clamp 4 needs 440. The first two stay in
// use whatever the length, as the sheet of 100 shows.
TEST_F(RepositionTest, ShortSheetsLeaveTheLastClampsOut) {
    // Clamp c's lowest place is 100 c and the half width 40.
    struct Case {
        int clamps;
        float sheetX;
        std::int16_t inUse;
    } cases[] = {
        {4, 300, 2}, {4, 339.9f, 2}, {4, 340, 3}, {4, 439.9f, 3}, {4, 440, 4},
        {3, 339.9f, 2}, {3, 340, 3}, {2, 100, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.clamps) + " clamps, sheet " + std::to_string(c.sheetX));
        RepositionMachine machine;
        machine.clampCount = c.clamps;
        Install(machine);
        LoadSetup();
        // The setup gives the machine's full count, and only the analysis lowers it. Checking it
        // here also shows that a lower count from the case before has not carried over.
        EXPECT_EQ(run().ClampsInUse, c.clamps);
        DrawingBuilder drawing;
        // X 50 lies on even the shortest sheet of 100, so the stop for punches off the sheet
        // cannot end the run early, and Y 500 is far from the clamp band.
        drawing.Sheet(c.sheetX, 1000).Add(MakePunch(50, 500, ToolOfType("A", 10, 1)));
        WriteSource(drawing);
        auto context = Context();
        ASSERT_TRUE(Succeeded(AnalyseSheet(context)));
        EXPECT_EQ(run().ClampsInUse, c.inUse);
    }
}

// The limits themselves are still on the sheet: X may run from -20 to 1000 + 20 = 1020 and Y from
// -20 to 1270. Each limit is tried exactly and then 0.1 beyond. The upper Y limit is the axis end,
// not the sheet's own 1250.
TEST_F(RepositionTest, PunchesOffTheSheetStopTheRunWithTheFailureFlag) {
    // Zone start -20 (also the least Y), sheet 1000 long with a travel offset of 20, Y axis 1270.
    struct Case {
        const char* name;
        float x, y;
        bool off;
    } cases[] = {
        {"at the least X", -20, 100, false},    {"below the least X", -20.1f, 100, true},
        {"at the least Y", 100, -20, false},    {"below the least Y", 100, -20.1f, true},
        {"at the sheet end", 1020, 100, false}, {"beyond the sheet end", 1020.1f, 100, true},
        {"at the Y axis end", 100, 1270, false}, {"beyond the Y axis end", 100, 1270.1f, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Install(RepositionMachine{});
        LoadSetup();
        // Messages and the flag file from a stopped case would otherwise be met by the next good
        // case, which expects neither.
        ui = ScriptedUi{};
        RemoveFile(Program("Finished.flg"));
        DrawingBuilder drawing;
        // The first punch is well inside, so the second alone decides the outcome, and the check
        // has to go past the first record to find it.
        drawing.Sheet(1000, 1250).Add(MakePunch(500, 500, ToolOfType("A", 10, 1))).Add(MakePunch(c.x, c.y, ToolOfType("A", 10, 1)));
        WriteSource(drawing);
        // An answer is queued only where the message box is expected.
        if (c.off) ui.Answer(MessageAnswer::Ok);
        auto context = Context();
        const Status st = AnalyseSheet(context);
        EXPECT_EQ(st.Ok, !c.off);
        if (!c.off) {
            EXPECT_TRUE(ui.messages.empty());
            EXPECT_TRUE(FileExists(Program("Repotemp.2")));
            EXPECT_TRUE(FileExists(Program("Repotemp.5")));
            EXPECT_FALSE(FileExists(Program("Finished.flg")));
            continue;
        }
        EXPECT_TRUE(st.AlreadyShown);
        // This must be an ASSERT, since the lines after it read the first message.
        ASSERT_EQ(ui.messages.size(), 1u);
        EXPECT_EQ(ui.messages[0].text, "Auto-Reposition Not Possible\nDue To Punches Off The Sheet");
        EXPECT_EQ(ui.messages[0].title, "Tarnivex");
        EXPECT_EQ(ui.messages[0].icon, MessageIcon::Exclamation);
        EXPECT_EQ(ui.beeps, 1);
        // The leading 0 marks failure; a run that succeeds writes -1 in its place.
        EXPECT_EQ(Bytes(Program("Finished.flg")), "0,-999,-999\r\n");
        // A stopped run leaves neither work file behind, but the source drawing stays.
        EXPECT_FALSE(FileExists(Program("Repotemp.2")));
        EXPECT_FALSE(FileExists(Program("Repotemp.5")));
        EXPECT_TRUE(FileExists(Program("RepoSrc.drw")));
    }
}

// Type 64 is the last one accepted and simply has no clamp zone, whereas 65 ends the run. The
// message says record 3 for the second punch because the header counts as record 1.
TEST_F(RepositionTest, AStationTypeBeyondTheTableStopsTheRunNamingTheRecord) {
    LoadSetup();
    DrawingBuilder drawing;
    drawing.Sheet(2500, 1250)
        .Add(MakePunch(100, 100, ToolOfType("A", 10, 64)))  // in the table, no zone
        .Add(MakePunch(200, 100, ToolOfType("A", 10, 65)));
    WriteSource(drawing);
    ui.Answer(MessageAnswer::Ok);
    auto c = Context();
    const Status st = AnalyseSheet(c);
    EXPECT_FALSE(st.Ok);
    EXPECT_TRUE(st.AlreadyShown);
    EXPECT_EQ(ui.Texts(), (std::vector<std::string>{
                              "Auto-Reposition Not Possible\nStation Type 65 Of Record 3 Is Beyond The Station Table"}));
    EXPECT_EQ(Bytes(Program("Finished.flg")), "0,-999,-999\r\n");
    EXPECT_FALSE(FileExists(Program("Repotemp.2")));
    EXPECT_FALSE(FileExists(Program("Repotemp.5")));
}

TEST_F(RepositionTest, StationClampZoneReadsTheTableFromTypeOne) {
    LoadSetup();
    const struct {
        std::int16_t type;
        float halfWidth, depth;
    } cases[] = {{-3, 0, 0}, {0, 0, 0}, {1, 15, 25}, {2, 60, 40}, {4, 0, 0}, {64, 0, 0}};
    for (const auto& c : cases) {
        // Starting at -1 shows that both outputs are written for every type tried, including those
        // below the table and those without a zone, which must give 0 and not leave the caller's
        // values standing.
        float halfWidth = -1, depth = -1;
        StationClampZone(suite, c.type, halfWidth, depth);
        EXPECT_EQ(halfWidth, c.halfWidth) << c.type;
        EXPECT_EQ(depth, c.depth) << c.type;
    }
    // Type 0 of the table, were it filled, is never read.
    suite.Stations.StationTypes[0].Length1 = 7;
    float halfWidth = -1, depth = -1;
    StationClampZone(suite, 0, halfWidth, depth);
    EXPECT_EQ(halfWidth, 0);
}

// The fields are filled with other values first, so the test fails if any of them is left alone.
// The X range is reset inverted, minimum 10000 and maximum -100, so that a first X such as 3 is
// both below the one and above the other and can replace both.
TEST(MakeWorkRecord, CopiesTheEntityAndResetsTheAnalysisFields) {
    RepositionWorkRecord record;
    record.ClampZoneHalfWidth = 5;
    record.ClampZoneDepth = 6;
    record.ExtentMinX = 7;
    record.ExtentMaxX = 8;
    const DrawingEntity punch = MakePunch(3, 4, MakeTool("A", 10, 0, 20));
    MakeWorkRecord(punch, record);
    EXPECT_EQ(record.Entity, punch);
    EXPECT_EQ(record.ClampZoneHalfWidth, 0);
    EXPECT_EQ(record.ClampZoneDepth, 0);
    EXPECT_EQ(record.ExtentMinX, 10000);
    EXPECT_EQ(record.ExtentMaxX, -100);
}

}  // namespace
}  // namespace tarnivex::test
