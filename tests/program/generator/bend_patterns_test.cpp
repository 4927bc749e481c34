// Linear and grid patterns across bend lines: the side test, the three cutters on their own,
// and the drivers through the unfolding pass with one and two bends.
#include <gtest/gtest.h>

#include <cmath>

#include "bend_fixture.h"
#include "common/text_format.h"
#include "drawing/entity_helpers.h"
#include "fixtures/status_check.h"
#include "program/generator/bend_patterns.h"
#include "program/generator/bend_unfold.h"

namespace tarnivex {
namespace {

using test::BendTest;
using test::MakeBendLine;

const BindContext kBind{};

DrawingEntity Linear(float x, float y, std::int16_t n, float pitch, float angle = 0) {
    DrawingEntity e;
    ClearEntity(e);
    e.EntityCode = kCodeLinearPattern;
    e.EntityName = "Linear Pattern";
    e.EntityName.resize(DrawingEntity::kNameWidth, ' ');
    e.Tool = test::MakeTool("A", 5, 0, 20);
    e.Points(5) = {x, y};
    const double rad = angle * 3.14159265358979 / 180;
    const double length = (n - 1) * static_cast<double>(pitch);
    e.Points(6) = {static_cast<float>(x + length * std::cos(rad)), static_cast<float>(y + length * std::sin(rad))};
    e.Params(1) = static_cast<float>(length);
    e.Params(2) = pitch;
    e.Params(10) = angle;
    e.Counts(1) = n;
    e.EndAction = {2, 0.5f};
    BindEntity(e, kBind);
    return e;
}

DrawingEntity Grid(float x, float y, std::int16_t n1, std::int16_t n2, float p2, float p4, float angle = 0) {
    DrawingEntity e = test::MakeGrid(x, y, n1, n2, p2, p4, angle, false, test::MakeTool("A", 5, 0, 20));
    e.EndAction = {1, 0};
    BindEntity(e, kBind);
    return e;
}

// A bend line along Y (90) or X (0) through the reference point, moving its far side by d.
BendCut Cut(float x, float y, double line, double direction, double allowance) {
    BendCut cut;
    cut.Reference = {x, y};
    cut.Direction = direction;
    cut.DX = std::round(allowance * std::cos(direction * 3.14159265358979 / 180) * 1e6) / 1e6;
    cut.DY = std::round(allowance * std::sin(direction * 3.14159265358979 / 180) * 1e6) / 1e6;
    cut.LineAngle = line;
    return cut;
}

// What a piece is: its code, first hit, hit count (a grid: per row, rows), angle and pitch.
struct Piece {
    std::int16_t code;
    float x, y;
    int n1;
    int n2 = 0;
    double angle = 0;
    float pitch = 0;
};

void ExpectPieces(const std::vector<DrawingEntity>& got, const std::vector<Piece>& want, const std::string& what) {
    ASSERT_EQ(got.size(), want.size()) << what;
    for (std::size_t k = 0; k < want.size(); ++k) {
        const DrawingEntity& e = got[k];
        const Piece& w = want[k];
        SCOPED_TRACE(what + ", piece " + std::to_string(k));
        EXPECT_EQ(e.EntityCode, w.code);
        EXPECT_EQ(e.Tool, test::MakeTool("A", 5, 0, 20));
        if (w.code == kCodePunch) {
            EXPECT_NEAR(e.Points(4).X, w.x, 1e-3);
            EXPECT_NEAR(e.Points(4).Y, w.y, 1e-3);
            EXPECT_EQ(e.Points(3), e.Points(4));  // bound
            EXPECT_EQ(TrimBlanks(e.EntityName), "Punch");
            continue;
        }
        if (w.code == kCodeLinearPattern) {
            EXPECT_NEAR(e.Points(5).X, w.x, 1e-3);
            EXPECT_NEAR(e.Points(5).Y, w.y, 1e-3);
            EXPECT_EQ(e.Counts(1), w.n1);
            EXPECT_NEAR(e.Params(10), w.angle, 1e-3);
            EXPECT_EQ(e.Params(2), w.pitch);
            EXPECT_NEAR(e.Params(1), (w.n1 - 1) * w.pitch, 1e-3);
            EXPECT_EQ(TrimBlanks(e.EntityName), "Linear Pattern");
        } else {
            EXPECT_NEAR(e.Points(1).X, w.x, 1e-3);
            EXPECT_NEAR(e.Points(1).Y, w.y, 1e-3);
            EXPECT_EQ(e.Counts(1), w.n1);
            EXPECT_EQ(e.Counts(2), w.n2);
            EXPECT_EQ(TrimBlanks(e.EntityName), "Grid Pattern");
        }
    }
}

TEST(OnMovingSide, TheFarSideIsOppositeTheDirectionAndTheLineItselfNeither) {
    struct Case {
        float v, p;
        double direction;
        int axis;
        bool moving;
    };
    const Case cases[] = {
        {110, 100, 180, 1, true},  {90, 100, 180, 1, false}, {100, 100, 180, 1, false}, {90, 100, 0, 1, true},
        {110, 100, 0, 1, false},   {110, 100, 90, 1, false}, {110, 100, -180, 1, true}, {110, 100, 540, 1, true},
        {110, 100, 270, 2, true},  {90, 100, 90, 2, true},   {90, 100, 270, 2, false},  {110, 100, 179.9, 1, false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(OnMovingSide(c.v, c.p, c.direction, c.axis), c.moving) << c.v << " " << c.direction << " " << c.axis;
}

TEST(LinearPatternCut, ALinearPatternIsCutWhereItsHitsChangeSide) {
    struct Case {
        const char* what;
        DrawingEntity pattern;
        BendCut cut;
        bool alongX;
        std::vector<Piece> pieces;
    };
    const Case cases[] = {
        {"far side right", Linear(10, 5, 10, 20), Cut(100, 0, 90, 180, 1.5), false,
         {{kCodeLinearPattern, 10, 5, 5, 0, 0, 20}, {kCodeLinearPattern, 108.5f, 5, 5, 0, 0, 20}}},
        {"far side left", Linear(10, 5, 10, 20), Cut(100, 0, 90, 0, 1.5), false,
         {{kCodeLinearPattern, 11.5f, 5, 5, 0, 0, 20}, {kCodeLinearPattern, 110, 5, 5, 0, 0, 20}}},
        {"a hit on the line stays", Linear(20, 5, 10, 20), Cut(100, 0, 90, 180, 1.5), false,
         {{kCodeLinearPattern, 20, 5, 5, 0, 0, 20}, {kCodeLinearPattern, 118.5f, 5, 5, 0, 0, 20}}},
        {"one hit each side", Linear(90, 5, 2, 20), Cut(100, 0, 90, 180, 1.5), false,
         {{kCodePunch, 90, 5, 1}, {kCodePunch, 108.5f, 5, 1}}},
        {"one hit before", Linear(70, 5, 4, 20), Cut(80, 0, 90, 180, 2), false,
         {{kCodePunch, 70, 5, 1}, {kCodeLinearPattern, 88, 5, 3, 0, 0, 20}}},
        {"walking left", Linear(190, 5, 10, 20, 180), Cut(100, 0, 90, 180, 1.5), false,
         {{kCodeLinearPattern, 188.5f, 5, 5, 0, 180, 20}, {kCodeLinearPattern, 90, 5, 5, 0, 180, 20}}},
        {"bend line along X", Linear(5, 10, 10, 20, 90), Cut(0, 100, 0, 270, 1.5), true,
         {{kCodeLinearPattern, 5, 10, 5, 0, 90, 20}, {kCodeLinearPattern, 5, 108.5f, 5, 0, 90, 20}}},
    };
    for (const Case& c : cases) {
        std::vector<DrawingEntity> out;
        if (c.alongX) AdjustLinearPatternY(c.pattern, c.cut, out, kBind);
        else AdjustLinearPattern(c.pattern, c.cut, out, kBind);
        ExpectPieces(out, c.pieces, c.what);
        ASSERT_FALSE(out.empty());
        // Only the last piece carries the pattern's end action.
        EXPECT_EQ(out.back().EndAction, (EndAction{2, 0.5f})) << c.what;
        EXPECT_EQ(out.front().EndAction, EndAction{}) << c.what;
    }
}

TEST(LinearPatternCut, WithoutAChangeOfSideThePatternIsKeptWholeAndMovesWhenItsFirstHitLiesBeyond) {
    struct Case {
        const char* what;
        DrawingEntity pattern;
        BendCut cut;
        float x;  // first hit after
    };
    const Case cases[] = {
        // A direction not square across the line has no moving side.
        {"oblique direction", Linear(10, 5, 10, 20), Cut(100, 0, 90, 45, 1.5), 10},
        {"one hit beyond", Linear(150, 5, 1, 20), Cut(100, 0, 90, 180, 1.5), 148.5f},
        {"pitch 0 beyond", Linear(150, 5, 4, 0), Cut(100, 0, 90, 180, 1.5), 148.5f},
        {"count 0 before", Linear(50, 5, 0, 20), Cut(100, 0, 90, 180, 1.5), 50},
        {"negative count beyond", Linear(150, 5, -3, 20), Cut(100, 0, 90, 180, 1.5), 148.5f},
    };
    for (const Case& c : cases) {
        std::vector<DrawingEntity> out;
        AdjustLinearPattern(c.pattern, c.cut, out, kBind);
        ASSERT_EQ(out.size(), 1u) << c.what;
        EXPECT_EQ(out[0].EntityCode, kCodeLinearPattern) << c.what;
        EXPECT_EQ(out[0].Counts(1), c.pattern.Counts(1)) << c.what;
        EXPECT_NEAR(out[0].Points(5).X, c.x, 1e-3) << c.what;
        EXPECT_EQ(out[0].EndAction, c.pattern.EndAction) << c.what;
        for (float v : out[0].Params) EXPECT_TRUE(std::isfinite(v)) << c.what;
    }
}

TEST(GridPatternCut, GridsAlongTheAxesAreCutBetweenColumnsOrRows) {
    struct Case {
        const char* what;
        DrawingEntity grid;
        BendCut cut;
        std::vector<Piece> pieces;
    };
    const Case cases[] = {
        // The origin lies on the far side (the direction points right): the first part moves.
        {"rows along X", Grid(0, 0, 6, 3, 25, 10), Cut(60, 0, 90, 0, 2),
         {{kCodeGridPattern, 2, 0, 3, 3}, {kCodeGridPattern, 75, 0, 3, 3}}},
        {"a column cut off first", Grid(0, 0, 6, 3, 25, 10), Cut(10, 0, 90, 0, 2),
         {{kCodeLinearPattern, 2, 0, 3, 0, 90, 10}, {kCodeGridPattern, 25, 0, 5, 3}}},
        // A run of one hit has no direction once bound.
        {"a column cut off last", Grid(0, 0, 6, 1, 25, 10), Cut(110, 0, 90, 180, 2),
         {{kCodeGridPattern, 0, 0, 5, 1}, {kCodeLinearPattern, 123, 0, 1, 0, 0, 10}}},
        {"rows along Y", Grid(0, 0, 2, 4, 10, 25, 270), Cut(60, 0, 90, 180, 2),
         {{kCodeGridPattern, 0, 0, 2, 3}, {kCodeLinearPattern, 73, 0, 2, 0, 270, 10}}},
    };
    for (const Case& c : cases) {
        std::vector<DrawingEntity> out;
        AdjustGridPattern(c.grid, c.cut, out, kBind);
        ExpectPieces(out, c.pieces, c.what);
        ASSERT_FALSE(out.empty());
        EXPECT_EQ(out.back().EndAction, (EndAction{1, 0})) << c.what;
        EXPECT_EQ(out.front().EndAction, EndAction{}) << c.what;
        // The block keeps the grid's pitches and row angle.
        for (const DrawingEntity& e : out) {
            if (e.EntityCode != kCodeGridPattern) continue;
            EXPECT_EQ(e.Params(2), c.grid.Params(2)) << c.what;
            EXPECT_EQ(e.Params(4), c.grid.Params(4)) << c.what;
            EXPECT_EQ(e.Params(10), c.grid.Params(10)) << c.what;
            EXPECT_EQ(e.Params(1), (e.Counts(1) - 1) * e.Params(2)) << c.what;
        }
    }
}

TEST(GridPatternCut, ObliqueRowsAreCutOneByOneInSerpentineOrder) {
    // theta 30, origin left of the line at x = 50, direction 0: the origin's side (left) moves.
    // Row 1 runs right from (0, 0): hits at x = 0, 17.32, 34.64, 51.96, 69.28; cut before the
    // fourth. Row 2 runs left from (59.28, 57.32): its second hit (41.96) is the first on the
    // left, so its four hits from there move and the first stays as a punch.
    std::vector<DrawingEntity> out;
    AdjustGridPattern(Grid(0, 0, 5, 2, 20, 20, 30), Cut(50, 0, 90, 0, 2), out, kBind);
    ExpectPieces(out,
                 {{kCodeLinearPattern, 2, 0, 3, 0, 30, 20},
                  {kCodeLinearPattern, 51.9615f, 30, 2, 0, 30, 20},
                  {kCodeLinearPattern, 43.9615f, 47.3205f, 4, 0, 210, 20},
                  {kCodePunch, 59.2820f, 57.3205f, 1}},
                 "origin side moves");
    EXPECT_EQ(out.back().EndAction, (EndAction{1, 0}));

    // Origin right of the line, direction 180 (the right side moves): row 1 lies wholly right
    // and moves; row 2 runs left across the line from the right but is not cut (it starts on
    // the origin's side and walks away from it); row 3 runs right from the left of the line and
    // is written whole from its start, unmoved.
    out.clear();
    AdjustGridPattern(Grid(60, 0, 4, 3, 10, 30, 30), Cut(50, 0, 90, 180, 2), out, kBind);
    ExpectPieces(out,
                 {{kCodeLinearPattern, 58, 0, 4, 0, 30, 10},
                  {kCodeLinearPattern, 68.9808f, 40.9808f, 4, 0, 210, 10},
                  {kCodeLinearPattern, 30, 51.9615f, 4, 0, 30, 10}},
                 "origin right");
}

TEST(GridPatternCut, AGridWithoutAChangeOfSideOrWithoutHitsIsKeptWhole) {
    struct Case {
        const char* what;
        DrawingEntity grid;
        BendCut cut;
        float x;
    };
    const Case cases[] = {
        {"oblique direction", Grid(0, 0, 6, 3, 25, 10), Cut(60, 0, 90, 45, 2), 0},
        {"pitch 0, origin beyond", Grid(80, 0, 6, 3, 0, 10), Cut(60, 0, 90, 180, 2), 78},
        {"no rows", Grid(80, 0, 6, 0, 25, 10, 30), Cut(60, 0, 90, 180, 2), 78},
        {"no hits in a row", Grid(0, 0, 0, 3, 25, 10), Cut(60, 0, 90, 180, 2), 0},
    };
    for (const Case& c : cases) {
        std::vector<DrawingEntity> out;
        AdjustGridPattern(c.grid, c.cut, out, kBind);
        ASSERT_EQ(out.size(), 1u) << c.what;
        EXPECT_EQ(out[0].EntityCode, kCodeGridPattern) << c.what;
        EXPECT_NEAR(out[0].Points(1).X, c.x, 1e-3) << c.what;
        EXPECT_EQ(out[0].Counts(1), c.grid.Counts(1)) << c.what;
        EXPECT_EQ(out[0].Counts(2), c.grid.Counts(2)) << c.what;
    }
}

class PatternBendTest : public BendTest {
protected:
    std::vector<DrawingEntity> Unfold() {
        const BendPassResult result = ProcessBends(context, Stem(), Stem(), true);
        EXPECT_FALSE(result.Refused);
        EXPECT_TRUE(Succeeded(result.Outcome));
        const Drawing d = Read();
        EXPECT_EQ(d.Header.RecordCount, static_cast<std::int32_t>(d.Entities.size()) + 1);
        return d.Entities;
    }
};

TEST_F(PatternBendTest, ListedPatternsThatDoNotStraddleAnAxisLineMoveWhole) {
    WriteAllowance90(2);
    test::DrawingBuilder builder;
    // Bend 1 along Y at x = 100 (far side left), bend 2 at 30 degrees, bend 3 along X at y = 300.
    builder.Material("Steel").Sheet(1000, 500).Add(MakeBendLine(1, 100, 0, 100, 500, 0));
    builder.Add(MakeBendLine(2, 0, 0, 866, 500, 120)).Add(MakeBendLine(3, 0, 300, 1000, 300, 90));
    builder.Add(Linear(10, 50, 3, 20));         // 5: wholly before bend 1
    builder.Add(Linear(150, 50, 3, 20));        // 6: wholly beyond it, listed by bend 1
    builder.Add(Linear(10, 400, 10, 20));       // 7: across bend 2's oblique line
    builder.Add(Grid(80, 250, 3, 3, 10, 40));   // 8: a grid across bend 3 (along X)
    builder.Save(Stem() + ".drw");
    ListIn(1, {5});
    ListIn(2, {7});
    ListIn(3, {8});
    const auto e = Unfold();
    ASSERT_EQ(e.size(), 4u);
    EXPECT_EQ(e[0].Points(5), (Point{12, 50}));  // the side test is not asked: it moves
    EXPECT_EQ(e[1].Points(5), (Point{150, 50}));
    EXPECT_EQ(e[2].EntityCode, kCodeLinearPattern);
    EXPECT_EQ(e[2].Counts(1), 10);
    EXPECT_NEAR(e[2].Points(5).X, 9, 1e-4);
    EXPECT_NEAR(e[2].Points(5).Y, 401.7321f, 1e-4);
    EXPECT_EQ(e[3].EntityCode, kCodeGridPattern);
    EXPECT_EQ(e[3].Points(1), (Point{80, 252}));
    EXPECT_EQ(e[3].Extent1(1), (Point{80, 252}));  // bound again at its new place
    EXPECT_EQ(e[3].Counts(2), 3);
}

TEST_F(PatternBendTest, TwoBendsCutOneGridIntoFourPiecesInTheOrderTheLastBendWroteThem) {
    WriteAllowance90(2);
    test::DrawingBuilder builder;
    // Bend 1 along Y at x = 50 (the right side moves left), bend 2 along X at y = 30 (the
    // upper side moves down).
    builder.Material("Steel").Sheet(1000, 500).Add(MakeBendLine(1, 50, 0, 50, 500, 180));
    builder.Add(MakeBendLine(2, 0, 30, 1000, 30, 270)).Add(Grid(0, 0, 2, 4, 100, 20));
    builder.Add(test::MakePunch(500, 400));
    builder.Save(Stem() + ".drw");
    ListIn(1, {4});
    ListIn(2, {4});
    const auto e = Unfold();
    ASSERT_EQ(e.size(), 5u);
    ExpectPieces({e.begin(), e.begin() + 4},
                 {{kCodeLinearPattern, 0, 0, 2, 0, 90, 20},
                  {kCodeLinearPattern, 0, 38, 2, 0, 90, 20},
                  {kCodeLinearPattern, 98, 0, 2, 0, 90, 20},
                  {kCodeLinearPattern, 98, 38, 2, 0, 90, 20}},
                 "two bends");
    EXPECT_EQ(e[3].EndAction, (EndAction{1, 0}));
    EXPECT_EQ(e[1].EndAction, EndAction{});
    EXPECT_EQ(e[4].Points(4), (Point{500, 400}));
    // No piece file is left beside the drawing.
    for (const auto& entry : ListDirectory(context.ProgramDirectory))
        EXPECT_EQ(entry.name.find(".tmp"), std::string::npos) << entry.name;
}

TEST_F(PatternBendTest, ALinearPatternAcrossALineAlongXIsCutAndAGridAcrossItMovesWhole) {
    WriteAllowance90(1.5f);
    test::DrawingBuilder builder;
    builder.Material("Steel").Sheet(1000, 500).Add(MakeBendLine(1, 0, 100, 1000, 100, 270));
    builder.Add(Linear(20, 10, 10, 20, 90)).Add(Grid(300, 50, 2, 4, 20, 30));
    builder.Save(Stem() + ".drw");
    ListIn(1, {3, 4});
    const auto e = Unfold();
    ASSERT_EQ(e.size(), 3u);
    ExpectPieces({e[0], e[1]},
                 {{kCodeLinearPattern, 20, 10, 5, 0, 90, 20}, {kCodeLinearPattern, 20, 108.5f, 5, 0, 90, 20}},
                 "linear");
    EXPECT_EQ(e[2].EntityCode, kCodeGridPattern);
    EXPECT_EQ(e[2].Points(1), (Point{300, 48.5f}));
}

}  // namespace
}  // namespace tarnivex
