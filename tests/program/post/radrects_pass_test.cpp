// The shapes pass over rounded rectangles under each tool class, against a dump checked by hand.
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

DrawingEntity RadRect(float x, float y, const StationRecord& tool, std::int16_t side) {
    DrawingEntity e = MakeAt(kCodeRadRect, x, y, tool);
    const RadRectFields rect(e);
    rect.Length() = 40;
    rect.Width() = 20;
    rect.CornerRadius() = 5;
    e.Side = side;
    return e;
}

StationRecord Radiused(const char* letter, float d1, float d2, float corner, std::int16_t typeClass) {
    StationRecord t = MakeTool(letter, d1, d2, typeClass);
    t.Dims(4) = corner;
    return t;
}

TEST(RadRectsInTheShapesPass, EachToolClassGivesItsRecords) {
    test::TempDir dir;
    Suite suite;
    suite.ProgramDirectory = dir.Path() + "/";
    suite.DirectionOption = 1;
    suite.Variant = ProgramVariant::Brevlon;
    suite.Material.DefaultNibbleIncrement = 2;
    test::ScriptedUi ui;
    HitsRun run{suite, ui};

    // No tool: the outline, its lead-in on the first flat and its stop on the last corner.
    DrawingEntity outline = RadRect(50, 50, {}, -1);
    outline.Tag = 7;
    outline.LeadIn = {1, 3, 180, 0};
    outline.EndAction = {kActionStop, 0};
    // A cutting head: a lead-in, round from the middle of the side at +width/2, a lead-out with
    // the stop.
    DrawingEntity cut = RadRect(150, 50, MakeTool("P", 0.2f, 0, 1), -1);
    cut.LeadIn = {1, 5, 0, 0};
    cut.LeadOut = {1, 5, 0, 0};
    cut.EndAction = {kActionStop, 0};
    // Outside with a radiused tool: the tool is taken off and the outline written without it.
    DrawingEntity outside = RadRect(250, 50, Radiused("C", 10, 10, 1, 15), 1);
    // A round tool inside: the outline carrying it, the dwell on the last corner.
    DrawingEntity round = RadRect(50, 150, MakeTool("A", 6, 0, 15), -1);
    round.EndAction = {kActionDwell, 0.5f};
    // A radiused square with the first count: a grid over the straight parts.
    DrawingEntity grid = RadRect(150, 150, Radiused("C", 10, 10, 1, 15), -1);
    RadRectFields(grid).AreaPunched() = 1;
    // Without it: the four sides nibbled.
    DrawingEntity sides = RadRect(250, 150, Radiused("C", 10, 10, 1, 15), -1);
    // A radiused rectangle on a turning station: the sides with the tool turned to each.
    DrawingEntity indexed = RadRect(350, 150, Radiused("E", 10, 6, 1, 25), 0);
    // A tool whose corners leave no straight height: no grid can be counted, so the shape is
    // left out with a warning.
    DrawingEntity uncounted = RadRect(350, 50, Radiused("E", 10, 6, 3, 15), -1);
    RadRectFields(uncounted).AreaPunched() = 1;

    const std::string path = dir / "Progmain.drw";
    test::DrawingBuilder(run.Bind)
        .Add(outline)
        .Add(test::MakePunch(5, 5, MakeTool("A", 10, 0, 10)))
        .Add(cut)
        .Add(outside)
        .Add(round)
        .Add(grid)
        .Add(sides)
        .Add(indexed)
        .Add(uncounted)
        .Save(path);
    test::ExpectShapesPassDump(run, path, "tests/program/post/radrect_dumps/shapes_pass.txt");
}

}  // namespace
}  // namespace tarnivex
