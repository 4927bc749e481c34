#include "program/post/passes/auto_kerf.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "drawing/entity_helpers.h"
#include "fixtures/drawing_builder.h"
#include "fixtures/record_listing.h"
#include "fixtures/scripted_ui.h"
#include "fixtures/status_check.h"
#include "fixtures/temp_dir.h"
#include "golden_case.h"
#include "platform/files.h"
#include "program/post/run/post_run.h"

namespace tarnivex {
namespace {

using test::DrawingBuilder;
using test::MakeArc;
using test::MakeAt;
using test::MakeLine;
using test::MakeTool;

constexpr double kR = kKerfOffset;


DrawingEntity Line(float x1, float y1, float x2, float y2, std::int16_t side) {
    DrawingEntity e = MakeLine(kCodeLineProfile, x1, y1, x2, y2, test::LaserHead());
    e.Side = side;
    return e;
}

DrawingEntity Arc(float cx, float cy, float r, float start, float sweep, std::int16_t side) {
    DrawingEntity e = MakeArc(kCodeArcProfile, cx, cy, r, start, sweep, test::LaserHead());
    e.Side = side;
    return e;
}

// The kerf drawing of a drawing of these elements.
struct Kerf {
    explicit Kerf(const std::vector<DrawingEntity>& elements) {
        DrawingBuilder b;
        for (const DrawingEntity& e : elements) b.Add(e);
        b.Save(dir / "Progmain.drw");
        const Result<bool> result = AutoKerf(dir / "Progmain.drw", BindContext{});
        EXPECT_TRUE(result) << result.Failure().Text();
        errors = result && *result;
        EXPECT_TRUE(Succeeded(LoadDrawing(dir / "Progmain.krf", out)));
    }
    const DrawingEntity& operator[](std::size_t i) const { return out.Entities.at(i); }
    std::vector<int> Codes() const {
        std::vector<int> codes;
        for (const DrawingEntity& e : out.Entities) codes.push_back(e.EntityCode);
        return codes;
    }

    test::TempDir dir;
    Drawing out;
    bool errors = false;
};

void ExpectLine(const DrawingEntity& e, double x1, double y1, double x2, double y2) {
    SCOPED_TRACE(test::ListRecord(0, e));
    EXPECT_EQ(e.EntityCode, kCodeLineProfile);
    const LineFields line(e);
    EXPECT_NEAR(line.Start().X, x1, 1e-4);
    EXPECT_NEAR(line.Start().Y, y1, 1e-4);
    EXPECT_NEAR(line.End().X, x2, 1e-4);
    EXPECT_NEAR(line.End().Y, y2, 1e-4);
    EXPECT_EQ(line.WorkStart(), line.Start());
    EXPECT_EQ(line.WorkEnd(), line.End());
    EXPECT_EQ(e.Side, 0);
}

std::vector<DrawingEntity> Square(std::int16_t side) {
    return {Line(0, 0, 100, 0, side), Line(100, 0, 100, 100, side), Line(100, 100, 0, 100, side), Line(0, 100, 0, 0, side)};
}

TEST(AutoKerf, ASquareOffsetOutwardIsExtendedToMeetWithoutCornerArcs) {
    const Kerf k(Square(1));
    EXPECT_FALSE(k.errors);
    ASSERT_EQ(k.Codes(), (std::vector<int>(4, kCodeLineProfile)));
    ExpectLine(k[0], 0, -kR, 100 + kR, -kR);
    ExpectLine(k[1], 100 + kR, -kR, 100 + kR, 100 + kR);
    ExpectLine(k[2], 100 + kR, 100 + kR, -kR, 100 + kR);
    ExpectLine(k[3], -kR, 100 + kR, -kR, 0);  // the chain is open: its last corner is not closed
    EXPECT_EQ(k.out.Header.RecordCount, 5);
}

TEST(AutoKerf, ASquareOffsetInwardIsTrimmedAtTheCrossings) {
    const Kerf k(Square(-1));
    ASSERT_EQ(k.Codes(), (std::vector<int>(4, kCodeLineProfile)));
    ExpectLine(k[0], 0, kR, 100 - kR, kR);
    ExpectLine(k[1], 100 - kR, kR, 100 - kR, 100 - kR);
    ExpectLine(k[2], 100 - kR, 100 - kR, kR, 100 - kR);
    ExpectLine(k[3], kR, 100 - kR, kR, 0);
}

void ExpectCornerArc(const DrawingEntity& e, double cx, double cy) {
    SCOPED_TRACE(test::ListRecord(0, e));
    EXPECT_EQ(e.EntityCode, kCodeArcProfile);
    EXPECT_EQ(e.EntityName, "Arc Profile       ");
    EXPECT_NEAR(ArcFields(e).Centre().X, cx, 1e-4);
    EXPECT_NEAR(ArcFields(e).Centre().Y, cy, 1e-4);
    EXPECT_NEAR(ArcFields(e).Radius(), kR, 1e-6);
    EXPECT_EQ(e.Tool.ShapeCode, "P");  // cut like its neighbours
}

// Parallel offsets (a turn back) and a crossing far beyond the corner both get a corner arc
// round the input corner, between the two offset ends.
TEST(AutoKerf, TurnBacksAndFarCrossingsGetACornerArc) {
    const Kerf back({Line(0, 0, 100, 0, 1), Line(100, 0, 0, 0, 1)});
    ASSERT_EQ(back.Codes(), (std::vector<int>{120, 130, 120}));
    ExpectCornerArc(back[1], 100, 0);
    // From the first line's end below round the outside to the second's start above: a half
    // turn that leaves in the direction the first line was going.
    EXPECT_NEAR(ArcFields(back[1]).StartAngle(), 270, 1e-3);
    EXPECT_NEAR(ArcFields(back[1]).Sweep(), 180, 1e-3);
    ExpectLine(back[0], 0, -kR, 100, -kR);
    ExpectLine(back[2], 100, kR, 0, kR);

    const Kerf sharp({Line(0, 0, 100, 0, 1), Line(100, 0, 0, 2, 1)});
    ASSERT_EQ(sharp.Codes(), (std::vector<int>{120, 130, 120}));
    ExpectCornerArc(sharp[1], 100, 0);
    EXPECT_NEAR(ArcFields(sharp[1]).Start().X, LineFields(sharp[0]).End().X, 1e-3);
    EXPECT_NEAR(ArcFields(sharp[1]).End().Y, LineFields(sharp[2]).Start().Y, 1e-3);
}

TEST(AutoKerf, TangentElementsWhoseOffsetEndsMeetGetNoCorner) {
    const Kerf k({Line(0, 0, 100, 0, 1), Arc(100, 50, 50, 270, 90, 1)});
    ASSERT_EQ(k.Codes(), (std::vector<int>{120, 130}));
    ExpectLine(k[0], 0, -kR, 100, -kR);
    EXPECT_NEAR(ArcFields(k[1]).Radius(), 50 + kR, 1e-5);
    EXPECT_EQ(ArcFields(k[1]).StartAngle(), 270.0f);
    EXPECT_EQ(ArcFields(k[1]).Sweep(), 90.0f);
    EXPECT_NEAR(ArcFields(k[1]).Start().X, 100, 1e-3);
    EXPECT_NEAR(ArcFields(k[1]).Start().Y, -kR, 1e-3);
}

// A move or a chain break between two profiles makes two chains; other records between them
// neither break nor join.
TEST(AutoKerf, MovesAndChainBreaksSeparateChains) {
    for (std::int16_t code : {kCodeMove, kCodeChainBreak, kCodeChainBreak2, kCodeSheetManipulation}) {
        SCOPED_TRACE(code);
        DrawingEntity between = code == kCodeMove ? MakeLine(kCodeMove, 100, 0, 100, 0) : MakeAt(code, 0, 0);
        const Kerf k({Line(0, 0, 100, 0, 1), between, Line(100, 0, 100, 100, 1)});
        ASSERT_EQ(k.out.Entities.size(), 3u);
        ExpectLine(k[0], 0, -kR, 100, -kR);
        EXPECT_EQ(k[1].EntityCode, code);
        ExpectLine(k[2], 100 + kR, 0, 100 + kR, 100);
    }
    const Kerf dwell({Line(0, 0, 100, 0, 1), MakeAt(kCodeDwell, 0, 0), Line(100, 0, 100, 100, 1)});
    ExpectLine(dwell[0], 0, -kR, 100 + kR, -kR);
    EXPECT_EQ(dwell[1].EntityCode, kCodeDwell);
    ExpectLine(dwell[2], 100 + kR, -kR, 100 + kR, 100);
}

TEST(AutoKerf, AnArcWhoseInsideOffsetVanishesSetsTheErrorFlagAndTheOutputIsComplete) {
    const Kerf k({Line(0, 0, 50, 0, 0), Arc(200, 200, 2, 0, 90, -1), Line(300, 0, 400, 0, 1)});
    EXPECT_TRUE(k.errors);
    ASSERT_EQ(k.out.Entities.size(), 3u);
    EXPECT_EQ(ArcFields(k[1]).Radius(), 2.0f);
    ExpectLine(k[2], 300, -kR, 400, -kR);
    const Kerf fine({Arc(200, 200, 4, 0, 90, -1)});
    EXPECT_FALSE(fine.errors);
    EXPECT_NEAR(ArcFields(fine[0]).Radius(), 4 - kR, 1e-5);
}

TEST(AutoKerf, ADrawingWithoutProfilesIsCopiedWithItsCountRewritten) {
    test::TempDir dir;
    Drawing d = DrawingBuilder().Add(test::MakePunch(1, 2, MakeTool("A", 10, 0, 10))).Add(MakeAt(kCodeDwell, 0, 0)).Add(MakeAt(kCodeStop, 5, 5)).Build();
    d.Header.RecordCount = 3;  // the stop lies past the count
    {
        DrawingFile file;
        ASSERT_TRUE(file.Open(dir / "Part.drw", DrawingFile::Mode::Create));
        ASSERT_TRUE(file.Write(1, d.Header));
        for (std::size_t i = 0; i < d.Entities.size(); ++i) ASSERT_TRUE(file.Write(static_cast<std::int32_t>(i) + 2, d.Entities[i]));
        ASSERT_TRUE(file.Close());
    }
    const Result<bool> result = AutoKerf(dir / "Part.drw", BindContext{});
    ASSERT_TRUE(result);
    EXPECT_FALSE(*result);
    const std::vector<std::string> in = test::ListFile(dir / "Part.drw");
    EXPECT_EQ(test::ListFile(dir / "Part.krf"), std::vector<std::string>(in.begin(), in.begin() + 3));
}

// A missing input gives the header alone and no error, and is not created.
TEST(AutoKerf, AMissingInputIsNotCreated) {
    test::TempDir dir;
    const Result<bool> result = AutoKerf(dir / "Progmain.drw", BindContext{});
    ASSERT_TRUE(result);
    EXPECT_FALSE(*result);
    EXPECT_FALSE(FileExists(dir / "Progmain.drw"));
    DrawingFile file;
    ASSERT_TRUE(file.Open(dir / "Progmain.krf", DrawingFile::Mode::Read));
    EXPECT_EQ(file.RecordsOnFile(), 1);
    DrawingHeader header;
    ASSERT_TRUE(file.ReadHeader(header));
    EXPECT_EQ(header.RecordCount, 1);
}

// Line against line meets the lines through their working ends; line against arc takes the line's
// start and end.
TEST(IntersectElements, LinesMeetThroughTheirWorkingEndsAndAgainstArcsThroughTheirPoints) {
    DrawingEntity a = Line(0, 0, 10, 0, 0), b = Line(20, -5, 20, 5, 0);
    BindEntity(a, BindContext{});
    BindEntity(b, BindContext{});
    MeetingPoint p;
    EXPECT_EQ(IntersectElements(a, b, p), 1);
    EXPECT_NEAR(p.X, 20, 1e-9);
    EXPECT_NEAR(p.Y, 0, 1e-9);
    LineFields(a).WorkEnd() = {30, 0};  // only the working end reaches the crossing
    EXPECT_EQ(IntersectElements(a, b, p), 2);
    LineFields(b).WorkStart() = {0, 5};
    LineFields(b).WorkEnd() = {10, 5};
    EXPECT_EQ(IntersectElements(a, b, p), 0);
    EXPECT_EQ(p.X, -999);
    EXPECT_EQ(p.Y, -999);

    DrawingEntity line = Line(0, 0, 10, 0, 0);
    BindEntity(line, BindContext{});
    const DrawingEntity arc = [] {
        DrawingEntity e = Arc(20, 10, 10, 180, 90, 0);  // from (10, 10) down to (20, 0)
        BindEntity(e, BindContext{});
        return e;
    }();
    LineFields(line).WorkStart() = {0, 0};
    LineFields(line).WorkEnd() = {40, 0};  // would reach the arc; its end does not
    EXPECT_EQ(IntersectElements(line, arc, p), 1);
    LineFields(line).End() = {40, 0};
    EXPECT_EQ(IntersectElements(line, arc, p), 2);
    EXPECT_NEAR(p.X, 20, 0.01);
    EXPECT_NEAR(p.Y, 0, 0.01);
}

// The chord walks start at the arc's end away from the corner: a line that crosses the arc twice
// meets it, walking from a line into the arc, at the crossing nearer the arc's end, and walking
// from the arc into the line, at the crossing nearer its start.
TEST(IntersectElements, ChordWalksStartAtTheArcsEndAwayFromTheCorner) {
    DrawingEntity arc = Arc(0, 0, 10, 0, 180, 0);  // the upper half, from (10, 0) to (-10, 0)
    BindEntity(arc, BindContext{});
    DrawingEntity line = Line(-20, 5, 20, 5, 0);  // crosses it at x = +-8.66
    BindEntity(line, BindContext{});
    MeetingPoint p;
    EXPECT_EQ(IntersectElements(line, arc, p), 2);
    EXPECT_NEAR(p.X, -8.66, 0.01);
    EXPECT_EQ(IntersectElements(arc, line, p), 2);
    EXPECT_NEAR(p.X, 8.66, 0.01);

    // An arc of less than one degree is one chord over the whole arc.
    DrawingEntity small = Arc(0, 0, 100, 89.5f, 0.8f, 0);
    BindEntity(small, BindContext{});
    DrawingEntity across = Line(-50, 0, 50, 200, 0);  // x = -50 + y / 2 runs through y = 100 at x = 0
    BindEntity(across, BindContext{});
    EXPECT_EQ(IntersectElements(across, small, p), 2);
    EXPECT_NEAR(p.Y, 100, 0.01);
}

TEST(IntersectElements, ArcAgainstArc) {
    DrawingEntity first = Arc(0, 0, 10, 90, -90, 0);    // (0, 10) round to (10, 0)
    DrawingEntity second = Arc(15, 0, 10, 180, -90, 0);  // (5, 0) round to (15, 10)
    BindEntity(first, BindContext{});
    BindEntity(second, BindContext{});
    MeetingPoint p;
    EXPECT_EQ(IntersectElements(first, second, p), 2);
    EXPECT_NEAR(p.X, 7.5, 0.01);
    EXPECT_NEAR(p.Y, 6.614, 0.01);
}

// A line into an arc and an arc into an arc, not tangent: the offset elements are brought to a
// meeting point near the corner.
TEST(AutoKerf, LineToArcAndArcToArcCorners) {
    const Kerf lineArc({Line(0, 0, 100, 0, 1), Arc(150, 0, 50, 180, -90, 1)});
    ASSERT_EQ(lineArc.Codes(), (std::vector<int>{120, 130}));
    EXPECT_NEAR(ArcFields(lineArc[1]).Radius(), 50 - kR, 1e-5);
    EXPECT_NEAR(LineFields(lineArc[0]).End().Y, -kR, 1e-3);
    EXPECT_NEAR(LineFields(lineArc[0]).End().X, 100 + kR, 0.2);
    EXPECT_LT(ArcFields(lineArc[1]).Sweep(), -90.0f);  // the arc reaches back to the meeting point

    // Offset outward, the two arcs overlap: both are cut back to their crossing (10, 8.578).
    const Kerf arcArc({Arc(0, 0, 10, 90, -90, -1), Arc(20, 0, 10, 180, -90, -1)});
    ASSERT_EQ(arcArc.Codes(), (std::vector<int>{130, 130}));
    for (const DrawingEntity* e : {&arcArc[0], &arcArc[1]}) EXPECT_NEAR(ArcFields(*e).Radius(), 10 + kR, 1e-5);
    EXPECT_NEAR(ArcFields(arcArc[0]).End().X, 10, 0.05);
    EXPECT_NEAR(ArcFields(arcArc[0]).End().Y, 8.578, 0.05);
    EXPECT_NEAR(ArcFields(arcArc[1]).Start().X, 10, 0.05);
    EXPECT_NEAR(ArcFields(arcArc[1]).Start().Y, 8.578, 0.05);
}

// Records between two joined profiles stay where they are: a long run of them is written before
// the corner is known, and the earlier profile is then changed where it stands.
TEST(AutoKerf, ACornerReachesBackOverRecordsBetweenTheProfiles) {
    for (const std::size_t between : {std::size_t{1}, std::size_t{70}}) {
        SCOPED_TRACE(between);
        std::vector<DrawingEntity> elements{Line(0, 0, 100, 0, 1)};
        for (std::size_t k = 0; k < between; ++k) elements.push_back(MakeAt(kCodeDwell, 0, 0));
        elements.push_back(Line(100, 0, 100, 100, 1));
        const Kerf k(elements);
        ASSERT_EQ(k.out.Entities.size(), between + 2);
        ExpectLine(k[0], 0, -kR, 100 + kR, -kR);
        for (std::size_t i = 1; i <= between; ++i) EXPECT_EQ(k[i].EntityCode, kCodeDwell);
        ExpectLine(k[between + 1], 100 + kR, -kR, 100 + kR, 100);
    }
}

// An arc whose sweep is not a number or far past a full turn is still walked to an end.
TEST(IntersectElements, DamagedSweepsEndTheirWalks) {
    DrawingEntity line = Line(-50, 5, 50, 5, 0);
    BindEntity(line, BindContext{});
    for (const float sweep : {std::numeric_limits<float>::quiet_NaN(), 1e9f, -1e9f}) {
        DrawingEntity arc = Arc(0, 0, 10, 0, 90, 0);
        BindEntity(arc, BindContext{});
        ArcFields(arc).Sweep() = sweep;
        MeetingPoint p;
        const std::int16_t code = IntersectElements(line, arc, p);
        EXPECT_TRUE(code == 0 || code == 1 || code == 2) << sweep;
        EXPECT_FALSE(std::isnan(p.X)) << sweep;
    }
}

// Ends closer than 0.1 are joined, 0.1 apart are not; offset ends 0.1 apart need no corner.
TEST(AutoKerf, JoinedIsBelowATenthAndNoCornerIsUpToATenth) {
    const Kerf apart({Line(-100, 0, 0, 0, 1), Line(0.1f, 0, 0.1f, 100, 1)});
    EXPECT_NEAR(LineFields(apart[0]).End().X, 0, 1e-4);  // not joined: no corner
    const Kerf joined({Line(-100, 0, 0, 0, 1), Line(0.05f, 0, 0.05f, 100, 1)});
    EXPECT_NEAR(LineFields(joined[0]).End().X, 0.05 + kR, 1e-3);

    // Joined ends without an offset, less than a tenth apart, need no corner and stay as they are.
    const Kerf near({Line(0, 0, 0.1f, 0, 0), Line(0.15f, 0, 0.15f, 10, 0)});
    EXPECT_EQ(LineFields(near[0]).End().X, 0.1f);
    EXPECT_EQ(LineFields(near[1]).Start().X, 0.15f);
}

}  // namespace
}  // namespace tarnivex

namespace tarnivex {
namespace {

// On the auto-kerf road the kerf drawing takes the working drawing's place and a copy of it
// replaces the job's "Auto-Kerf.drw"; the NC program is the offset path (golden case auto-kerf).
TEST(AutoKerfRun, TheKerfDrawingReplacesTheWorkingDrawingAndGoesToTheJob) {
    test::TempDir dir;
    Suite suite;
    test::ScriptedUi ui;
    PostRun run;
    const test::GoldenSetup setup = test::PrepareCase("auto-kerf", dir, suite, run, ui);
    const std::string copy = dir / "job/Auto-Kerf.drw";
    ASSERT_TRUE(Succeeded(ReplaceFile(copy, "an older kerf drawing")));
    ASSERT_EQ(RunPost(suite, ui, run), 0) << (ui.messages.empty() ? "" : ui.messages[0].text);
    const auto kerf = ReadFileBytes(setup.programDirectory + "Progmain.krf");
    ASSERT_TRUE(kerf);
    EXPECT_EQ(ReadFileBytes(setup.programDirectory + "Progmain.drw"), kerf);
    EXPECT_EQ(ReadFileBytes(copy), kerf);
    // The move, four sides, a move, the slot's two sides and the arc round its end, a move.
    Drawing d;
    ASSERT_TRUE(Succeeded(LoadDrawing(copy, d)));
    std::vector<int> codes;
    for (const DrawingEntity& e : d.Entities) codes.push_back(e.EntityCode);
    EXPECT_EQ(codes, (std::vector<int>{110, 120, 120, 120, 120, 110, 120, 130, 120, 110}));
    EXPECT_TRUE(FileExists(setup.jobStem + ".prg"));
}

}  // namespace
}  // namespace tarnivex
