// A drawing of every entity family, bound and put through every breakdown pass, must come out
// byte for byte as it did when the dumps under golden/every_family were made. Work that only
// makes binding or the passes faster proves here that it changed no stored value.
//
// Each family has its own dump: the bound drawing, then what each pass leaves on the file
// (records past RecordCount included) and the warnings of the run. Floats are printed with 9
// significant digits, which tells every Single apart; a hash of the file's bytes closes the rest.
#include <gtest/gtest.h>

#include <cinttypes>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "common/numbers.h"
#include "drawing/entity_helpers.h"
#include "hits_fixture.h"
#include "fixtures/golden_file.h"
#include "fixtures/record_listing.h"
#include "platform/files.h"
#include "program/hits/arc_hits.h"
#include "program/hits/passes.h"
#include "program/hits/shape_library.h"

namespace tarnivex::test {
namespace {

// ---- the families ----------------------------------------------------------------------------

StationRecord Turned(StationRecord tool) {
    // The station comes in by value, so rect and obroundTool in Families keep their own type class
    // and still serve as unturned tools in other entities.
    tool.Station.TypeClass = 25;  // an indexable station: turned hits
    return tool;
}

// One test parameter. Entities are added to the drawing in the order of the vector, so reordering
// them changes the recorded bytes as surely as changing a number does.
struct Family {
    // Names the golden file, the dump written beside the build and the test itself, so it has to
    // be unique and hold only letters, digits and underscores, as gtest asks of a parameter name.
    const char* name;
    std::vector<DrawingEntity> entities;
    bool library = false;  // run on the fixture shape library (EveryFamily::StoreLibrary)
};

// Works on a copy and returns it: the entity passed in keeps its leads unchanged, so the result is
// what has to go into the family.
DrawingEntity Lined(DrawingEntity e, EntityLead in, EntityLead out) {
    e.LeadIn = in;
    e.LeadOut = out;
    return e;
}

// Called while gtest builds its list of tests, before a fixture object exists, so nothing here can
// lean on suite, run or dir. What depends on those is done later by StoreLibrary and Saved.
std::vector<Family> Families() {
    // These stations are shared between the families. A change to square8 alone would alter every
    // dump but cut_profiles, so a new case that needs another size is better given its own
    // station.
    const StationRecord round10 = MakeTool("A", 10, 10, 15);
    const StationRecord round6 = MakeTool("A", 6, 6, 15);
    const StationRecord square8 = MakeTool("B", 8, 8, 15);
    const StationRecord rect = MakeTool("C", 20, 5, 15, 90);
    const StationRecord obroundTool = MakeTool("D", 16, 6, 15);
    const StationRecord radSquare = MakeTool("F", 12, 12, 15);
    const StationRecord cruciform = MakeTool("M", 10, 3, 15);
    const StationRecord head = MakeTool("P", 0, 0, 2);
    std::vector<Family> families;

    {
        Family f{"punches", {}};
        f.entities.push_back(MakePunch(12.5f, 40, square8));
        // 1234.5678 has no exact Single: the nearest one is about 1234.56775, which is what nine
        // digits print. A pass that took a detour through other arithmetic could land on a
        // neighbouring value and would show up here.
        f.entities.push_back(MakePunch(1234.5678f, 987.6543f, round10));
        // Coordinates at the edge of Single precision. Near 2000 the step is about 0.000122, so
        // 2000.00005 rounds to exactly 2000; near 1000 the step is half that, so 1000.00005 rounds
        // up to about 1000.00006.
        f.entities.push_back(MakePunch(2000.00005f, 1000.00005f, rect));
        DrawingEntity linear = MakeLine(kCodeLinearPattern, 0, 0, 0, 0, round6);
        // The fields object writes into linear itself, while push_back stores a copy, so the
        // values have to be set before the push. The other fields objects in this function follow
        // the same order.
        const LinearPatternFields row(linear);
        row.FirstHit() = {100, 100};
        row.LastHit() = {1300.25f, 700.125f};
        row.Pitch() = 25;
        row.HitCount() = 12;
        f.entities.push_back(linear);
        DrawingEntity arcPattern = MakeArc(kCodeArcPattern, 1500, 600, 250, 15, 150, square8);
        // Step and count agree with the sweep: 16 hits leave 15 steps of 10 degrees, which is the
        // 150 degrees given to MakeArc.
        ArcFields(arcPattern).AngleStep() = 10;
        ArcFields(arcPattern).HitCount() = 16;
        f.entities.push_back(arcPattern);
        // The same pattern running backwards, with a sweep of -200, and without a step or count
        // set here.
        f.entities.push_back(MakeArc(kCodeArcPattern, 50, 50, 20, 300, -200, head));
        families.push_back(f);
    }
    {
        Family f{"nibbled_lines", {}};
        f.entities.push_back(MakeLine(kCodeLineProfile, 0, 0, 100, 0, round10));
        DrawingEntity sided = MakeLine(kCodeLineProfile, 1000, 1000, 1000, 1333.3333f, square8);
        sided.Side = 1;
        LineFields(sided).StartAdjust() = 2.5f;
        LineFields(sided).EndAdjust() = 1.25f;
        f.entities.push_back(sided);
        // Runs 200 across and 150 up, so the length is exactly 250 while the direction is not a
        // multiple of 90 degrees, and the tool is a long rectangle.
        DrawingEntity inside = MakeLine(kCodeLineProfile, 10, 10, 210, 160, rect);
        inside.Side = -1;
        inside.EndsInside = 1;
        f.entities.push_back(inside);
        f.entities.push_back(MakeLine(kCodeLineProfile, 50, 500, 2450, 500, obroundTool));
        f.entities.push_back(MakeLine(kCodeProfile521, 5, 5, 5, 305, radSquare));
        // Runs right to left over 62.5. Its own pitch of 1.5 does not divide that evenly, while
        // the fixture's 2.5 would give exactly 25 steps, so taking the default in place of the
        // entity's pitch shows in the dump.
        DrawingEntity pitched = MakeLine(kCodeProfile522, 100, 20, 37.5f, 20, round6);
        LineFields(pitched).Pitch() = 1.5f;
        pitched.Side = -1;
        f.entities.push_back(pitched);
        // A line entity that is given no station, so binding also meets a line without a tool.
        f.entities.push_back(MakeLine(kCodeMove, 0, 0, 1500, 1250));
        families.push_back(f);
    }
    {
        Family f{"nibbled_arcs", {}};
        f.entities.push_back(MakeArc(kCodeArcProfile, 100, 100, 50, 0, 90, round10));
        // A clockwise sweep: from 45 degrees through -270 it ends at -225, the same direction as
        // 135. The step of 7.5 divides the sweep into 36 parts.
        DrawingEntity outside = MakeArc(kCodeArcProfile, 1250.5f, 640.25f, 120, 45, -270, square8);
        outside.Side = 1;
        ArcFields(outside).AngleStep() = 7.5f;
        f.entities.push_back(outside);
        DrawingEntity inside = MakeArc(kCodeArcProfile, 300, 300, 40, 200, 140, round6);
        inside.Side = -1;
        inside.EndsInside = 1;
        // The two adjustments differ, so mixing up start and end cannot pass unnoticed.
        ArcFields(inside).StartAdjust() = 2;
        ArcFields(inside).EndAdjust() = 3;
        f.entities.push_back(inside);
        // The one entity of this family on an indexable station, with ToolTurns set as well, so
        // that hits along the arc are recorded for a tool that can follow it.
        DrawingEntity turned = MakeArc(kCodeArcProfile, 800, 200, 75, 10, 170, Turned(rect));
        ArcFields(turned).ToolTurns() = 1;
        turned.Side = -1;
        f.entities.push_back(turned);
        // This arc and the next share centre and radius and both end at 90 degrees, the point
        // (500, 530). One gets there counter-clockwise from 0, the other clockwise from 180, which
        // covers both directions for the cruciform tool.
        DrawingEntity cross = MakeArc(kCodeArcProfile, 500, 500, 30, 0, 90, cruciform);
        cross.Side = 1;
        f.entities.push_back(cross);
        DrawingEntity crossBack = MakeArc(kCodeArcProfile, 500, 500, 30, 180, -90, cruciform);
        crossBack.Side = 1;
        f.entities.push_back(crossBack);
        // Starts just short of 360 and sweeps more than a full turn: 359.5 + 361 = 720.5, so the
        // arc passes the zero direction twice. Folding the angles into one turn too early would
        // change this entity.
        f.entities.push_back(MakeArc(kCodeArcProfile, 2000, 1000, 333.3333f, 359.5f, 361, round10));
        families.push_back(f);
    }
    {
        Family f{"cut_profiles", {}};
        DrawingEntity line = MakeLine(kCodeLineProfile, 0, 0, 150, 50, head);
        line.Side = 1;
        LineFields(line).StartAdjust() = 4;
        line.EndAction = {kActionStop, 0};
        f.entities.push_back(Lined(line, {1, 5, 90, 0}, {2, 3, 0, 0}));
        DrawingEntity reverse = MakeLine(kCodeLineProfile, 1500, 900, 1100, 900, head);
        reverse.Side = -1;
        // The first number of a lead takes both signs in this family, at the start (1, -2, 1, 2)
        // as well as at the end (2, 3, -3, 1).
        f.entities.push_back(Lined(reverse, {-2, 4, 0, 0}, {3, 2.5f, 0, 0}));
        DrawingEntity arc = MakeArc(kCodeArcProfile, 600, 400, 80, 30, 120, head);
        arc.Side = 1;
        ArcFields(arc).StartAdjust() = 5;
        ArcFields(arc).EndAdjust() = 6;
        arc.EndAction = {kActionDwell, 1.5f};
        f.entities.push_back(Lined(arc, {1, 8, 270, 0}, {-3, 4, 0, 0}));
        DrawingEntity clockwise =
            MakeArc(kCodeArcProfile, 1800.125f, 1100.875f, 45.5f, 300, -240, head);
        clockwise.Side = -1;
        f.entities.push_back(Lined(clockwise, {2, 6, 0, 0}, {1, 3, 45, 0}));
        f.entities.push_back(MakeLine(kCodeLineProfile, 0, 1000, 0, 0, head));  // no lead
        // An arc profile whose sweep closes it into a full circle, so its start and end points
        // coincide; like the line before it, it gets no leads.
        f.entities.push_back(MakeArc(kCodeArcProfile, 50, 50, 10, 0, 360, head));
        families.push_back(f);
    }
    {
        Family f{"grids", {}};
        f.entities.push_back(MakeGrid(100, 100, 5, 4, 20, 30, 0, false, square8));
        f.entities.push_back(MakeGrid(1200.5f, 300.25f, 7, 3, 12.5f, 40, 30, true, rect));
        // A count of 1 in the first direction; the 9 by 1 grid after it has the count of 1 in the
        // second. Together they cover a grid shrunk to a single row either way.
        f.entities.push_back(MakeGrid(50, 900, 1, 6, 10, 15, 90, true, round6));
        f.entities.push_back(
            MakeGrid(2000, 50, 9, 1, 33.3333f, 10, 225, true, Turned(obroundTool)));
        f.entities.push_back(MakeGrid(10, 10, 3, 3, 10, 10, 0, true));  // no tool
        families.push_back(f);
    }
    {
        Family f{"circles", {}};
        // Has a pitch of its own; the other circles of this family leave Pitch alone. It also
        // starts at 30 degrees instead of 0.
        DrawingEntity small = MakeArc(kCodeCircle, 100, 50, 20, 30, 360, round6);
        CircleFields(small).Pitch() = 3;
        small.Side = -1;
        f.entities.push_back(small);
        DrawingEntity clearing = MakeArc(kCodeCircle, 1400.75f, 650.5f, 30, 0, 360, round10);
        CircleFields(clearing).ClearInside() = 1;
        clearing.Side = -1;
        clearing.EndAction = {kActionStop, 0};
        f.entities.push_back(clearing);
        // The radius of 5 matches the 10 across of round10, so the tool is as large as the circle.
        // Changing either size would turn this into a different case.
        f.entities.push_back(MakeArc(kCodeCircle, 300, 300, 5, 0, 360, round10));  // one hit
        DrawingEntity squareTool = MakeArc(kCodeCircle, 700, 200, 25, 45, 360, square8);
        squareTool.Side = 1;
        f.entities.push_back(squareTool);
        DrawingEntity cut = MakeArc(kCodeCircle, 900, 900, 40, 90, 360, head);
        cut.Side = -1;
        f.entities.push_back(Lined(cut, {1, 10, 0, 0}, {1, 5, 0, 0}));
        // The clockwise counterpart of the cut before it: sweep -360, the other side, and a
        // lead-out of zeros beside a real lead-in.
        DrawingEntity cutOut = MakeArc(kCodeCircle, 2100.3333f, 1000, 60, 0, -360, head);
        cutOut.Side = 1;
        f.entities.push_back(Lined(cutOut, {2, 5, 0, 0}, {0, 0, 0, 0}));
        families.push_back(f);
    }
    {
        Family f{"d_shapes", {}};
        DrawingEntity single = MakeAt(kCodeSingleD, 200, 200, round6);
        DShapeFields(single).Radius() = 10;
        DShapeFields(single).AcrossFlat() = 16;
        DShapeFields(single).Pitch() = 2;
        f.entities.push_back(single);
        // The tool has the measures of the shape: 20 is twice the radius of 10, and 16 is the size
        // across the flat. The double D below pairs 30 by 20 with radius 15 and 20 in the same
        // way, so tool and fields have to be changed together.
        DrawingEntity singleTool = MakeAt(kCodeSingleD, 1250.5f, 400, MakeTool("G", 20, 16, 15));
        DShapeFields(singleTool).Radius() = 10;
        DShapeFields(singleTool).AcrossFlat() = 16;
        DShapeFields(singleTool).Angle() = 30;
        f.entities.push_back(singleTool);
        DrawingEntity doubleD = MakeAt(kCodeDoubleD, 600, 800, square8);
        DShapeFields(doubleD).Radius() = 15;
        DShapeFields(doubleD).AcrossFlat() = 20;
        doubleD.Side = 1;
        f.entities.push_back(doubleD);
        DrawingEntity doubleTool = MakeAt(kCodeDoubleD, 2000, 1000, MakeTool("H", 30, 20, 15));
        DShapeFields(doubleTool).Radius() = 15;
        DShapeFields(doubleTool).AcrossFlat() = 20;
        DShapeFields(doubleTool).Angle() = 135;
        f.entities.push_back(doubleTool);
        DrawingEntity cutD = MakeAt(kCodeDoubleD, 300, 900, head);
        DShapeFields(cutD).Radius() = 25;
        DShapeFields(cutD).AcrossFlat() = 30;
        f.entities.push_back(Lined(cutD, {1, 5, 0, 0}, {0, 0, 0, 0}));
        families.push_back(f);
    }
    {
        Family f{"rectangular_shapes", {}};
        DrawingEntity obround = MakeAt(kCodeObround, 400, 300, round10);
        const ObroundFields slot(obround);
        slot.Length() = 60;
        slot.Width() = 20;
        slot.Angle() = 90;
        f.entities.push_back(obround);
        // Tool and slot are both 40 by 12, in contrast to the 60 by 20 slot above, which is larger
        // than its round tool.
        DrawingEntity obroundTool = MakeAt(kCodeObround, 1500, 800, MakeTool("D", 40, 12, 15));
        ObroundFields(obroundTool).Length() = 40;
        ObroundFields(obroundTool).Width() = 12;
        f.entities.push_back(obroundTool);
        DrawingEntity radRect = MakeAt(kCodeRadRect, 900, 600, square8);
        const RadRectFields rounded(radRect);
        rounded.Length() = 80;
        rounded.Width() = 40;
        rounded.CornerRadius() = 5;
        rounded.Angle() = 45;
        radRect.Side = -1;
        f.entities.push_back(radRect);
        // One rectangle for each corner code from -1 to 4, placed and turned by the code: -1
        // stands at x = 100 with angle 0, 2 at x = 550 with angle 45, and 4 at x = 850 with angle
        // 75.
        for (std::int16_t mirror : {-1, 0, 1, 2, 3, 4}) {
            const float x = 100.0f + 150.0f * static_cast<float>(mirror + 1);
            DrawingEntity rectangle = MakeAt(kCodeRectangle, x, 1100, rect);
            const RectangleFields sides(rectangle);
            sides.Length() = 120;
            sides.Width() = 45.5f;
            sides.Angle() = 15.0f * static_cast<float>(mirror + 1);
            sides.CornerCode() = mirror;
            // Even codes get side -1 and odd ones side 1. In C++ -1 % 2 is -1, which is not 0, so
            // code -1 counts as odd and gets side 1.
            rectangle.Side = static_cast<std::int16_t>(mirror % 2 == 0 ? -1 : 1);
            // The one rectangle with a second tool; the other codes keep Tool2 as MakeAt left it.
            if (mirror == 2) rectangle.Tool2 = square8;
            f.entities.push_back(rectangle);
        }
        DrawingEntity cutRectangle = MakeAt(kCodeRectangle, 2200, 200, head);
        RectangleFields(cutRectangle).Length() = 200;
        RectangleFields(cutRectangle).Width() = 100;
        RectangleFields(cutRectangle).CornerCode() = -1;
        f.entities.push_back(Lined(cutRectangle, {1, 5, 180, 0}, {0, 0, 0, 0}));
        // Uses the shape code U, as the library family does, but this family leaves library false,
        // so StoreLibrary is not run for it.
        DrawingEntity special = MakeAt(kCodeSpecial, 700, 700, MakeTool("U", 30, 30, 15));
        SpecialFields(special).Length() = 30;
        SpecialFields(special).Width() = 30;
        f.entities.push_back(special);
        families.push_back(f);
    }
    {
        Family f{"repositions", {}};
        auto reposition = [](float distance) {
            DrawingEntity e = MakeAt(kCodeReposition, 0, 0);
            PointEntityFields(e).MoveDistance() = distance;
            return e;
        };
        // Hits stand before, between and after the repositions. The distances add up to 500, then
        // 833.3333, then 583.3333 after the negative move, so an offset lost or applied twice
        // would shift the entities that follow.
        f.entities.push_back(MakePunch(100, 100, square8));
        f.entities.push_back(reposition(500));
        f.entities.push_back(MakeGrid(600, 100, 4, 2, 25, 25, 0, true, round6));
        f.entities.push_back(MakeAt(kCodeDwell, 10, 10));
        f.entities.push_back(reposition(333.3333f));
        DrawingEntity circle = MakeArc(kCodeCircle, 1000, 500, 25, 0, 360, round6);
        CircleFields(circle).Pitch() = 2;
        circle.Side = -1;
        f.entities.push_back(circle);
        f.entities.push_back(MakeAt(kCodeSheetManipulation, 0, 0));
        DrawingEntity stop = MakeAt(kCodeStop, 0, 0);
        PointEntityFields(stop).OptionalStop() = 1;
        f.entities.push_back(stop);
        f.entities.push_back(reposition(-250));
        f.entities.push_back(MakePunch(1700, 900, round10));
        families.push_back(f);
    }
    {
        // Shapes tooled from the shape library: two options of one rectangle size, turned by
        // the shape's direction less the option's, a circle that is never turned, and an option
        // without a tooling drawing, left untooled.
        Family f{"library_tooling", {}, true};
        auto tooled = [](std::int16_t code, float x, float y, float direction,
                         std::int16_t option) {
            const StationRecord library = MakeTool("U", 0, 0, 15);
            // The circle needs a radius, so it is made by MakeArc: radius 5 gives the 10 circle
            // that StoreLibrary draws tooling for. Length and width are set on rectangles only.
            DrawingEntity e = code == kCodeCircle ? MakeArc(code, x, y, 5, 0, 360, library)
                                                  : MakeAt(code, x, y, library);
            if (code != kCodeCircle) {
                RectangleFields(e).Length() = 30;
                RectangleFields(e).Width() = 10;
            }
            // Set for the circle too, so that it carries a direction (75 below) which the tooling
            // has to leave without effect.
            ShapeFields(e).Angle() = direction;
            // The option number travels in the station's TypeNumber, and StoreLibrary reads it
            // back from there to choose what to write.
            e.Tool.Station.TypeNumber = option;
            return e;
        };
        f.entities.push_back(MakePunch(20, 20, square8));
        // Option 4 is drawn for 0 degrees, so its tooling is turned by 90 - 0 = 90.
        f.entities.push_back(tooled(kCodeRectangle, 100, 50, 90, 4));
        // Option 5 is drawn for 350 degrees: 10 - 350 = -340, which is the same direction as 20.
        // The case covers a difference below zero, and the dwell on the entity has to get through
        // the tooling as recorded.
        DrawingEntity dwell = tooled(kCodeRectangle, 1400.5f, 300.25f, 10, 5);
        dwell.EndAction = {kActionDwell, 1.5f};
        f.entities.push_back(dwell);
        f.entities.push_back(tooled(kCodeCircle, 700, 200, 75, 1));
        // StoreLibrary skips option 9, and this number has to stay in step with the test there.
        f.entities.push_back(tooled(kCodeRectangle, 900, 900, 0, 9));
        f.entities.push_back(MakePunch(2000, 1000, round10));
        families.push_back(f);
    }
    return families;
}

// ---- the runs --------------------------------------------------------------------------------

class EveryFamily : public HitsTest, public ::testing::WithParamInterface<Family> {
protected:
    EveryFamily() {
        // The increment is kept in two places, the suite and the bind context. RunAll builds new
        // runs from the suite and then takes the bind values from run, so both are set to the same
        // 2.5.
        suite.Material.DefaultNibbleIncrement = 2.5f;
        run.Bind.NibbleIncrement = 2.5f;
    }

    // The shape library of the library family: index and tooling drawings of options 4 and 5
    // of the 30 x 10 rectangle (drawn for 0 and 350 degrees) and option 1 of the 10 circle.
    void StoreLibrary(const Family& family) {
        // These settings have to be in place before RunAll, which builds its runs from suite.
        suite.Variant = ProgramVariant::Tarniprg;
        suite.Punching = true;
        // Ends in a slash because the two directories below are formed by appending plain text to
        // it.
        suite.ShapesDirectory = dir.Path() + "Shapes/M1/";
        suite.CustomShapesDirectory = suite.ShapesDirectory + "Custom/";
        suite.UndefinedShapesDirectory = suite.ShapesDirectory + "Undefined/";
        // The material and library names have to match the ones passed to FindLibraryShape below,
        // and the material also the one Saved gives the drawing.
        suite.Material.MaterialName = "Steel";
        suite.Material.ToolLibraryName = "Lib";
        ASSERT_TRUE(MakeDirectories(suite.ShapesDirectory));
        for (const DrawingEntity& shape : family.entities) {
            const std::int16_t option = shape.Tool.Station.TypeNumber;
            // Ordinary punches have nothing in the library, and option 9 is left without files on
            // purpose.
            if (shape.Tool.ShapeCode != "U" || option == 9) continue;
            DrawingEntity bound = shape;
            // The lookup is given a bound entity. Binding works on a copy because the family is
            // const and Saved later needs its entities as they were made.
            BindEntity(bound, run.Bind);
            const std::string index =
                FindLibraryShape(suite, bound, kRequestToolingIndex, "Steel", "Lib");
            ASSERT_NE(index, "");
            // Both rectangles write the complete pair of options, so if they share one index file
            // the second write does not drop the option of the first.
            const std::vector<ToolingOption> options =
                shape.EntityCode == kCodeCircle
                    ? std::vector<ToolingOption>{{"one", 1, 0, 90, "k"}}
                    : std::vector<ToolingOption>{{"four", 4, 0, 90, "k"},
                                                 {"five", 5, 350, 90, "k"}};
            ASSERT_TRUE(Succeeded(WriteToolingIndex(index, options)));
            DrawingBuilder tooling = Builder();
            tooling.Add(MakePunch(10, 0, MakeTool("D", 5, 2, 10)));
            tooling.Add(MakeArc(kCodeArcProfile, 0, 0, 12, 0, 90, MakeTool("A", 3, 3, 15)));
            tooling.Add(MakeLine(kCodeMove, 10, 0, 20, 0));
            // Puts a reposition inside a tooling drawing, for option 5 only, so the two rectangles
            // differ in more than their direction.
            if (option == 5) tooling.Add(MakeAt(kCodeReposition, 0, 0));
            tooling.Save(FindLibraryShape(suite, bound, kRequestOptionDrawing, "Steel", "Lib"));
        }
    }

    // Writes the family afresh under the given name and returns the path. RunAll counts on this to
    // start every pass from the same unprocessed drawing.
    std::string Saved(const Family& family, const std::string& name) {
        // The builder works on a copy of the bind context, so values it changes there do not carry
        // over into run.Bind and the next save.
        BindContext context = run.Bind;
        DrawingBuilder builder(context);
        builder.Material("Steel").Sheet(2500, 1250).Thickness(2).Clamp(1, 300).Clamp(2, 1200);
        for (const DrawingEntity& e : family.entities) builder.Add(e);
        return builder.Save(dir / name);
    }

    // Gives an empty string when there were no warnings, so a quiet pass adds nothing after its
    // file dump.
    static std::string Warnings(const HitsRun& r) {
        std::string out;
        for (const std::string& w : r.Warnings) out += "warning: " + w + "\n";
        return out;
    }

    // Builds the whole dump as one string. The passes are not chained: each section starts from a
    // newly saved drawing, so a difference in one section points at that pass and not at an
    // earlier one. Headings and their order are part of the recorded bytes.
    std::string RunAll(const Family& family) {
        using Pass = Status (*)(HitsRun&, const std::string&);
        struct Step {
            const char* name;
            Pass pass;
        };
        const Step steps[] = {
            {"ProcessAssociativeTooling", ProcessAssociativeTooling},
            {"ProcessShapes", ProcessShapes},
            {"ProcessGrids", ProcessGrids},
            {"ProcessCruciforms", ProcessCruciforms},
            {"ProcessNibbledArcs", ProcessNibbledArcs},
        };
        std::string out = "== bound\n" + DumpFile(Saved(family, "Bound.drw"));
        for (const Step& step : steps) {
            // A new run for each pass keeps the warnings of one pass out of the section of the
            // next.
            HitsRun passRun(suite, ui);
            passRun.Bind = run.Bind;
            const std::string path = Saved(family, "Progsplt.drw");
            const Status status = step.pass(passRun, path);
            // A failing pass does not end the run. Its status text goes into the heading and the
            // file is dumped as the pass left it, so failures are compared with the record as
            // well.
            out += std::string("== ") + step.name +
                   (status ? "" : " failed: " + status.Text()) + "\n";
            out += DumpFile(path) + Warnings(passRun);
        }
        {
            // Recorded under the other direction option.
            Suite other = suite;
            // Has to be changed before the run is built from this suite. The file itself is still
            // saved with the fixture's bind values, so RebindFile meets a drawing bound under a
            // different option.
            other.DirectionOption = 0;
            HitsRun passRun(other, ui);
            // Only the increment is taken over. Assigning the whole of run.Bind, as the other
            // sections do, would overwrite what the run set up from the changed suite.
            passRun.Bind.NibbleIncrement = run.Bind.NibbleIncrement;
            const std::string path = Saved(family, "Progsplt.drw");
            const Status status = RebindFile(passRun, path);
            out += std::string("== RebindFile (other option)") +
                   (status ? "" : " failed: " + status.Text()) + "\n" + DumpFile(path);
        }
        {
            Suite ge550 = suite;
            ge550.Ge550Control = true;
            HitsRun passRun(ge550, ui);
            passRun.Bind = run.Bind;
            // RunBreakdownPasses is given no path, so both drawings are put under these fixed
            // names first. They start out with the same content, and the comparison below records
            // whether they are still alike afterwards.
            Saved(family, "Progmain.drw");
            const std::string path = Saved(family, "Progsplt.drw");
            const bool done = static_cast<bool>(RunBreakdownPasses(passRun));
            out += std::string("== breakdown passes (GE550)") + (done ? "" : " failed") + "\n";
            out += DumpFile(path) + Warnings(passRun);
            const bool same = ReadFileBytes(dir / "Progmain.drw") == ReadFileBytes(path);
            out += std::string("Progmain.drw as Progsplt.drw: ") + (same ? "yes" : "no") + "\n";
        }
        return out;
    }
};

// Named by the family in test listings.
void PrintTo(const Family& family, std::ostream* out) { *out << family.name; }

// The library files are stored before RunAll looks for them, and the new dump is written before
// anything is compared. A new family therefore leaves its dump beside the build even though the
// test fails for want of a golden file.
TEST_P(EveryFamily, BindingAndEveryPassGiveTheRecordedBytes) {
    const Family& family = GetParam();
    const std::filesystem::path golden =
        std::filesystem::path(TARNIVEX_SOURCE_DIR) / "tests/program/hits/golden/every_family";
    const std::filesystem::path actualDir =
        std::filesystem::path(TARNIVEX_BINARY_DIR) / "every_family";
    std::filesystem::create_directories(actualDir);
    if (family.library) StoreLibrary(family);
    const std::string actual = RunAll(family);
    const std::string file = std::string(family.name) + ".txt";
    // What this build gives, beside the build, for a side-by-side look when they differ.
    std::ofstream(actualDir / file, std::ios::binary) << actual;
    // Read as raw bytes, and the new dump is written in binary mode, so line ends are not
    // translated on either side.
    const auto expected = ReadFileBytes((golden / file).string());
    ASSERT_TRUE(expected) << "no recorded dump " << (golden / file);
    // Compares inside EXPECT_TRUE so that gtest does not print both long strings on failure;
    // Differences supplies the message instead.
    EXPECT_TRUE(*expected == actual)
        << Differences(*expected, actual)
        << "\nthis build's dump: " << (actualDir / file);
}

// One test a family, named after its dump ("Dump/EveryFamily.<test>/grids").
INSTANTIATE_TEST_SUITE_P(Dump, EveryFamily, ::testing::ValuesIn(Families()),
                         [](const ::testing::TestParamInfo<Family>& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace tarnivex::test
