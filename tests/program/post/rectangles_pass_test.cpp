// The shapes pass over rectangles of every row of the choice of worker, against a dump checked
// by hand.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "drawing/entity_fields.h"
#include "fixtures/drawing_builder.h"
#include "fixtures/scripted_ui.h"
#include "fixtures/temp_dir.h"
#include "shapes_pass_dump.h"
#include "platform/files.h"
#include "program/post/passes/preparation_passes.h"

namespace tarnivex {
namespace {

using test::MakeAt;
using test::MakeTool;

DrawingEntity Rectangle(float x, float y, float length, float width, const StationRecord& tool) {
    DrawingEntity e = MakeAt(kCodeRectangle, x, y, tool);
    RectangleFields(e).Length() = length;
    RectangleFields(e).Width() = width;
    return e;
}

TEST(RectanglesInTheShapesPass, EachToolClassGivesItsRecords) {
    test::TempDir dir;
    Suite suite;
    suite.ProgramDirectory = dir.Path() + "/";
    suite.DirectionOption = 1;
    suite.Variant = ProgramVariant::Brevlon;
    test::ScriptedUi ui;
    HitsRun run{suite, ui};

    // No tool: the outline, its lead-in on the first line and its stop on the last.
    DrawingEntity outline = Rectangle(50, 50, 40, 20, {});
    outline.Side = -1;
    outline.Tag = 7;
    outline.LeadIn = {1, 3, 180, 0};
    outline.EndAction = {kActionStop, 0};
    // A cutting head: a lead-in, round from the middle of the side at +length, the stop last.
    DrawingEntity cut = Rectangle(150, 50, 40, 20, MakeTool("P", 0.2f, 0, 1));
    cut.Side = -1;
    cut.LeadIn = {1, 5, 0, 0};
    cut.EndAction = {kActionStop, 0};
    // A punching tool with the first count set: a grid.
    DrawingEntity grid = Rectangle(50, 150, 25, 12, MakeTool("B", 10, 5, 10));
    RectangleFields(grid).AreaPunched() = 1;
    // A punching tool without it: the four sides nibbled inside.
    DrawingEntity nibbled = Rectangle(150, 150, 40, 30, MakeTool("B", 10, 10, 10));
    RectangleFields(nibbled).EndAdjust() = 1;
    nibbled.EndAction = {kActionDwell, 0.5f};
    // Outside: the four sides nibbled from corner to corner, 1 off the ends.
    DrawingEntity outside = Rectangle(250, 150, 40, 30, MakeTool("B", 10, 10, 10));
    outside.Side = 1;
    RectangleFields(outside).EndAdjust() = 1;
    // The other nibbling rows, each 40 x 30 with a pitch of 3 asked for a round tool: outside with
    // a round second tool (whose pitch the drawing's binding clears behind a square first tool, so
    // binding picks one), outside on class 20 (the tool turned to each side), inside with a round
    // second tool, inside with two square tools (the second turned), inside on class 20 and inside
    // with a round tool.
    auto nibbled2 = [](float x, float y, const StationRecord& tool, const StationRecord& tool2, std::int16_t side) {
        DrawingEntity e = Rectangle(x, y, 40, 30, tool);
        e.Tool2 = tool2;
        e.Side = side;
        const RectangleFields rect(e);
        rect.EndAdjust() = 1;
        rect.RoundToolValue() = 3;
        rect.RoundToolValue2() = 3;
        return e;
    };
    const StationRecord round = MakeTool("A", 6, 0, 10), square = MakeTool("B", 10, 10, 10);
    const DrawingEntity rows[] = {
        nibbled2(50, 250, square, round, 1),
        nibbled2(150, 250, MakeTool("B", 10, 5, 20), {}, 1),
        nibbled2(250, 250, square, round, -1),
        nibbled2(50, 350, MakeTool("B", 10, 5, 10), MakeTool("B", 8, 4, 10, 90), -1),
        nibbled2(150, 350, MakeTool("B", 10, 5, 20), {}, 0),
        nibbled2(250, 350, round, {}, -1),
    };

    const std::string path = dir / "Progmain.drw";
    test::DrawingBuilder(run.Bind)
        .Add(outline)
        .Add(test::MakePunch(5, 5, MakeTool("A", 10, 0, 10)))
        .Add(cut)
        .Add(grid)
        .Add(nibbled)
        .Add(outside)
        .Add(rows[0])
        .Add(rows[1])
        .Add(rows[2])
        .Add(rows[3])
        .Add(rows[4])
        .Add(rows[5])
        .Save(path);
    test::ExpectShapesPassDump(run, path, "tests/program/post/rectangle_dumps/shapes_pass.txt");
}

}  // namespace
}  // namespace tarnivex
