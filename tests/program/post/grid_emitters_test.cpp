#include "program/post/paths/grid_emitters.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "drawing/entity_helpers.h"
#include "emitter_fixture.h"
#include "fixtures/drawing_builder.h"
#include "program/hits/arc_hits.h"

namespace tarnivex {
namespace {

using test::Emitting;
using Lines = std::vector<std::string>;

// A word is found by its beginning: "CANNED_PUNCH" stands before "CANNED_PUNCHED_LINE".
const char* const kGridWords[] = {"CANNED_PUNCH", "CANNED_GRID_A", "CANNED_GRID_X", "CANNED_GRID_Y",
                                  "CANNED_NIBBLED_LINE", "CANNED_PUNCHED_LINE", "CANNED_DWELL", "CANNED_STOP",
                                  "CANNED_PARTCHUTE"};

// Each enabled word writes one line: a row its first and last hit and direction, a punch its
// position, a grid cycle its pitches, angle and counts, any other word its name.
std::vector<std::string> Words(std::initializer_list<std::string> enabled) {
    std::vector<std::string> pst;
    for (const std::string w : kGridWords) {
        const bool on = std::find(enabled.begin(), enabled.end(), w) != enabled.end();
        pst.push_back(on ? w + "=TRUE" : w);
        if (on) {
            if (w == "CANNED_NIBBLED_LINE") {
                pst.push_back("ROW [P10] [P11] [P15] [P16] [P32] [P33] [P34]");
            } else if (w == "CANNED_PUNCH") {
                pst.push_back("HIT [VM10] [VM11]");
            } else if (w.rfind("CANNED_GRID", 0) == 0) {
                pst.push_back(w + " [P30] [P31] [P32] [P33] [P34]");
            } else {
                pst.push_back(w);
            }
        }
        pst.push_back("******");
    }
    pst.push_back("END");
    return pst;
}

// Hits per row, rows, pitch along a row and between rows, angle; first hit (0, 0), a round tool.
DrawingEntity Grid(std::int16_t perRow, std::int16_t rows, float pitch, float rowPitch, float angle) {
    DrawingEntity g;
    ClearEntity(g);
    g.EntityCode = kCodeGridPattern;
    g.EntityName = FixedName("Grid Pattern");
    const GridFields grid(g);
    grid.HitsPerRow() = perRow;
    grid.Rows() = rows;
    grid.Pitch() = pitch;
    grid.RowPitch() = rowPitch;
    grid.RowLength() = (perRow - 1) * pitch;
    grid.ColumnLength() = (rows - 1) * rowPitch;
    grid.RowDirection() = angle;
    g.Tool = test::MakeTool("A", 5, 0, 20);
    BindEntity(g, BindContext{1, 0, ProgramVariant::Brevlon});
    return g;
}

Lines Post(Emitting& t, DrawingEntity g) {
    t.run.CurrentTool = g.Tool;  // no tool change
    t.Post(g, 2);
    return t.Lines();
}

// Without grid words the rows are linear patterns in a serpentine: the second row starts over
// the last hit of the first and runs back; without a line cycle either, every hit on its own.
TEST(LinearPatternRow, RowsRunForwardsThenBackwards) {
    {
        Emitting t(Words({"CANNED_NIBBLED_LINE"}));
        EXPECT_EQ(Post(t, Grid(3, 2, 10, 20, 0)),
                  (Lines{"CANNED_NIBBLED_LINE: ROW 0.000 0.000 20.000 0.000 0.000 10.000 3.000",
                         "CANNED_NIBBLED_LINE: ROW 20.000 20.000 0.000 20.000 180.000 10.000 3.000"}));
    }
    {
        Emitting t(Words({"CANNED_PUNCH"}));
        EXPECT_EQ(Post(t, Grid(3, 2, 10, 20, 0)),
                  (Lines{"CANNED_PUNCH: HIT 0.000 0.000", "CANNED_PUNCH: HIT 10.000 0.000", "CANNED_PUNCH: HIT 20.000 0.000",
                         "CANNED_PUNCH: HIT 20.000 20.000", "CANNED_PUNCH: HIT 10.000 20.000",
                         "CANNED_PUNCH: HIT 0.000 20.000"}));
    }
}

// A first row whose length comes out negative runs the other way with a positive pitch.
TEST(LinearPatternRow, ANegativeFirstRowIsTurnedRound) {
    Emitting t(Words({"CANNED_NIBBLED_LINE"}));
    DrawingEntity g = Grid(4, 1, -10, 20, 0);
    GridFields(g).FirstHit() = GridFields(g).FirstHitCopy() = {30, 0};
    EXPECT_EQ(Post(t, g), (Lines{"CANNED_NIBBLED_LINE: ROW 30.000 0.000 0.000 0.000 180.000 10.000 4.000"}));
    EXPECT_FLOAT_EQ(t.run.Banks.P[31], 30);  // the row's length
}

// The cycle by the angle's size: the general cycle first, then the axis cycle of the angle's
// branch with its registers turned, otherwise rows.
TEST(CannedGrid, TheCycleAndItsRegistersByTheAngle) {
    const struct {
        const char* name;
        float angle;
        std::initializer_list<std::string> words;
        const char* block;
    } cases[] = {
        {"general cycle at any angle", 30, {"CANNED_GRID_A", "CANNED_GRID_X"}, "CANNED_GRID_A 10.000 20.000 30.000 3.000 2.000"},
        {"rows along X", 0, {"CANNED_GRID_X", "CANNED_GRID_Y"}, "CANNED_GRID_X 10.000 20.000 0.000 3.000 2.000"},
        {"rows along X at 180", 180, {"CANNED_GRID_X"}, "CANNED_GRID_X -10.000 -20.000 180.000 3.000 2.000"},
        {"rows along Y at 90", 90, {"CANNED_GRID_Y", "CANNED_GRID_X"}, "CANNED_GRID_Y -20.000 10.000 90.000 2.000 3.000"},
        {"rows along Y at 270", 270, {"CANNED_GRID_Y"}, "CANNED_GRID_Y 20.000 -10.000 270.000 2.000 3.000"},
        {"a negative angle by its size", -90, {"CANNED_GRID_Y"}, "CANNED_GRID_Y -20.000 10.000 -90.000 2.000 3.000"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Emitting t(Words(c.words));
        const std::string block = c.block;
        EXPECT_EQ(Post(t, Grid(3, 2, 10, 20, c.angle)), (Lines{block.substr(0, block.find(' ')) + ": " + block}));
        const RegisterBanks& r = t.run.Banks;
        EXPECT_FLOAT_EQ(r.P[41], 0);
        EXPECT_FLOAT_EQ(r.P[180], 10);
        EXPECT_FLOAT_EQ(r.P[181], 20);
    }
}

// An axis angle whose axis cycle is missing, and any other angle without the general cycle, go
// row by row.
TEST(CannedGrid, WithoutItsCycleTheGridGoesRowByRow) {
    for (const float angle : {0.0f, 90.0f, 45.0f}) {
        SCOPED_TRACE(angle);
        Emitting t(Words({"CANNED_NIBBLED_LINE", angle == 90 ? "CANNED_GRID_X" : "CANNED_GRID_Y"}));
        const Lines lines = Post(t, Grid(3, 2, 10, 20, angle));
        ASSERT_EQ(lines.size(), 2u);
        EXPECT_EQ(lines[0].rfind("CANNED_NIBBLED_LINE: ROW 0.000 0.000", 0), 0u) << lines[0];
    }
}

// The turned grid of the generator: rows and columns exchanged, the old row pitch negated along
// the rows, the angle 90 less, and no turned mark left for the cycle.
TEST(CannedGrid, ATurnedGridIsPostedInItsPlainForm) {
    Emitting t(Words({"CANNED_GRID_A"}));
    DrawingEntity g = Grid(3, 2, 10, 20, 90);
    GridFields(g).Turned() = 1;
    DrawingEntity plain = g;
    ASSERT_TRUE(TurnedGridToPlain(plain));
    EXPECT_FLOAT_EQ(GridFields(plain).Pitch(), -20);
    EXPECT_EQ(GridFields(plain).Turned(), 0);
    EXPECT_EQ(Post(t, g), (Lines{"CANNED_GRID_A: CANNED_GRID_A -20.000 10.000 0.000 2.000 3.000"}));
    EXPECT_FLOAT_EQ(t.run.Banks.P[41], 0);
}

// A mark that shares no bit with the tool's Defined is not turned back: the cycle gets P(41) 1
// and the angle 90 more.
TEST(CannedGrid, AMarkTheToolDoesNotShareStaysForTheCycle) {
    Emitting t(Words({"CANNED_GRID_A"}));
    DrawingEntity g = Grid(3, 2, 10, 20, 0);
    GridFields(g).Turned() = 2;
    g.Tool.Defined = 1;
    EXPECT_EQ(Post(t, g), (Lines{"CANNED_GRID_A: CANNED_GRID_A 10.000 20.000 90.000 3.000 2.000"}));
    EXPECT_FLOAT_EQ(t.run.Banks.P[41], 1);
    EXPECT_FLOAT_EQ(t.run.Banks.P[32], 90);
}

TEST(CannedGrid, TheEndActionFollowsEveryRoadAndACutGridIsNotPosted) {
    for (const auto& words : {Words({"CANNED_GRID_A", "CANNED_DWELL"}), Words({"CANNED_NIBBLED_LINE", "CANNED_DWELL"})}) {
        Emitting t(words);
        DrawingEntity g = Grid(2, 2, 10, 20, 0);
        g.EndAction = {kActionDwell, 1};
        const Lines lines = Post(t, g);
        ASSERT_FALSE(lines.empty());
        EXPECT_EQ(lines.back(), "CANNED_DWELL: CANNED_DWELL");
        EXPECT_NE(lines.front(), "CANNED_DWELL: CANNED_DWELL");
        EXPECT_EQ(std::count(lines.begin(), lines.end(), "CANNED_DWELL: CANNED_DWELL"), 1);
    }
    Emitting t(Words({"CANNED_GRID_A", "CANNED_DWELL"}));
    DrawingEntity g = Grid(2, 2, 10, 20, 0);
    g.Tool.ShapeCode = "P";
    g.EndAction = {kActionDwell, 1};
    EXPECT_TRUE(Post(t, g).empty());
}

}  // namespace
}  // namespace tarnivex
