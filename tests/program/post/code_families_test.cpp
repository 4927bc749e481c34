// Which entity codes each rule of the post processor takes, code by code: the rules name their
// codes by family, and a family that takes one code too many or too few shows here.
#include <gtest/gtest.h>

#include <set>
#include <string>

#include "drawing/entity_helpers.h"
#include "emitter_fixture.h"
#include "fixtures/drawing_builder.h"
#include "fixtures/scripted_ui.h"
#include "fixtures/status_check.h"
#include "fixtures/temp_dir.h"
#include "platform/files.h"
#include "program/post/passes/preparation_passes.h"
#include "program/post/shapes/tooling_insertion.h"

namespace tarnivex {
namespace {

// Every code the drawing knows, the special shapes without a family, and a few it does not know.
const std::int16_t kCodes[] = {0,   100, 105, 110, 120, 130, 150, 151, 152, 153, 154, 155, 156, 157,
                               171, 172, 173, 174, 175, 210, 220, 225, 230, 311, 312, 321, 322, 350,
                               355, 360, 365, 500, 510, 521, 522, 600};

const std::set<int> kShapes = {151, 152, 153, 154, 155, 156};

// A record of the code with sizes every shape can be worked with, its points told apart: the
// same places for every family, whatever each calls them.
DrawingEntity Record(std::int16_t code, const StationRecord& tool) {
    DrawingEntity e;
    ClearEntity(e);
    e.EntityCode = code;
    e.EntityName = FixedName("Shape");
    e.Tool = tool;
    for (int k = 1; k <= 6; ++k) e.Points(k) = {static_cast<float>(k), static_cast<float>(10 * k)};
    e.Params(1) = 20;
    e.Params(2) = 12;
    e.Params(3) = 4;
    return e;
}

TEST(PostCodeFamilies, LibraryToolingIsPostedForTheSixShapesAndTheLibraryShape) {
    for (const std::int16_t code : kCodes) {
        SCOPED_TRACE(code);
        const bool shape = kShapes.count(code) == 1;
        EXPECT_EQ(PostsLibraryTooling(Record(code, test::MakeTool("U", 10, 10, 10))), shape || code == 175);
        EXPECT_EQ(PostsLibraryTooling(Record(code, test::MakeTool("D", 10, 10, 10))), code == 175);
        EXPECT_FALSE(PostsLibraryTooling(Record(code, StationRecord{})));
    }
}

// Punched by a turret tool, a shape posts its shape word; no other code does.
TEST(PostCodeFamilies, TheElementLoopPostsTheSixShapesByTheirShapeWords) {
    std::vector<std::string> pst;
    for (const char* word : {"SHAPE_DIAMETER_PUNCHED", "SHAPE_OBROUND_PUNCHED", "SHAPE_SQUARE_PUNCHED",
                             "SHAPE_RECTANGLE_PUNCHED", "SHAPE_RADSQUARE_PUNCHED", "SHAPE_RADRECTANGLE_PUNCHED",
                             "SHAPE_SINGLED_PUNCHED", "SHAPE_DOUBLED_PUNCHED"}) {
        pst.insert(pst.end(), {std::string(word) + "=TRUE", word, "******"});
    }
    pst.push_back("END");
    for (const std::int16_t code : kCodes) {
        SCOPED_TRACE(code);
        test::Emitting t(pst);
        DrawingEntity e = Record(code, test::MakeTool("B", 10, 10, 20));
        t.run.CurrentTool = e.Tool;  // no tool change
        t.StopOf([&] { t.Post(e, 2); });  // other codes may stop on a word this definition lacks
        const std::vector<std::string> lines = t.Lines();
        const bool shapeWord = !lines.empty() && lines.front().rfind("SHAPE_", 0) == 0;
        EXPECT_EQ(shapeWord, kShapes.count(code) == 1);
    }
}

struct Part {
    Part() { suite.ProgramDirectory = dir.Path() + "/"; }
    std::string Path() const { return dir / "Part.drw"; }

    test::TempDir dir;
    Suite suite;
    test::ScriptedUi ui;
    HitsRun run{suite, ui};
};

// Cut by the cutting head, the shapes and the special shapes are split; everything else is left
// as it was, the cut profiles without leads among them.
TEST(PostCodeFamilies, TheShapesPassTakesTheSixShapesAndTheSpecialShapes) {
    const std::set<int> taken = {151, 152, 153, 154, 155, 156, 171, 172, 173, 174, 175};
    for (const std::int16_t code : kCodes) {
        SCOPED_TRACE(code);
        Part p;
        test::DrawingBuilder().Add(Record(code, test::MakeTool("P", 0.2f, 0, 1))).Save(p.Path());
        const auto before = ReadFileBytes(p.Path());
        ASSERT_TRUE(Succeeded(ShapesPass(p.run, p.Path())));
        EXPECT_EQ(ReadFileBytes(p.Path()) != before, taken.count(code) == 1);
    }
}

// Where a part starts: the first record that stands somewhere, at the point its code keeps.
TEST(PostCodeFamilies, APartStartsWhereItsFirstRecordStands) {
    const struct {
        std::int16_t code;
        int point;  // 0: the record stands nowhere
    } rows[] = {
        {110, 3}, {120, 5}, {130, 5}, {521, 5}, {522, 5}, {210, 4}, {350, 4}, {220, 1},
        {225, 1}, {230, 1}, {321, 0}, {105, 0}, {311, 0}, {312, 0}, {322, 0}, {355, 0},
        {360, 0}, {365, 0}, {500, 0}, {510, 0}, {100, 0}, {600, 0},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.code);
        Part p;
        // Untooled and unbound, so that no pass changes it and its points stay apart.
        test::DrawingBuilder().AddRaw(Record(row.code, StationRecord{})).Save(p.Path());
        const Result<PartStart> start = ShapesPassOnCopy(p.run, p.Path());
        ASSERT_TRUE(start) << start.Failure().Text();
        EXPECT_EQ(start->X, static_cast<float>(row.point));
        EXPECT_EQ(start->Y, static_cast<float>(10 * row.point));
    }
    // A stop that goes to its position stands there.
    Part p;
    DrawingEntity stop = Record(kCodeStop, StationRecord{});
    PointEntityFields(stop).WithPosition() = -1;
    test::DrawingBuilder().AddRaw(stop).Save(p.Path());
    const Result<PartStart> start = ShapesPassOnCopy(p.run, p.Path());
    ASSERT_TRUE(start);
    EXPECT_EQ(start->X, 4.0f);
    EXPECT_EQ(start->Y, 40.0f);
}

}  // namespace
}  // namespace tarnivex
