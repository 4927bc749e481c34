#include "program/post/shapes/shape_drawing.h"

#include <gtest/gtest.h>

#include "drawing/entity_helpers.h"
#include "emitter_fixture.h"
#include "fixtures/drawing_builder.h"
#include "fixtures/record_listing.h"
#include "fixtures/scripted_ui.h"
#include "fixtures/temp_dir.h"

namespace tarnivex {
namespace {

using Lines = std::vector<std::string>;

// A cut line from (0, 0) to (100, 0) on the side flag 1, with its tags and a dwell after it.
DrawingEntity CutLine(std::int16_t leadIn, std::int16_t leadOut) {
    DrawingEntity e = test::MakeLine(kCodeLineProfile, 0, 0, 100, 0, test::MakeTool("P", 0.2f, 0, 1));
    e.Tag = 3;
    e.Tag2 = 4;
    e.Side = 1;
    e.LeadIn = {leadIn, 5, 90, 0};
    e.LeadOut = {leadOut, 5, 90, 0};
    e.EndAction = {kActionDwell, 1.5f};
    BindEntity(e, BindContext{});
    return e;
}

Lines Split(DrawingEntity e) {
    test::Emitting t;
    WriteShapeDrawing(t.c, [&](PassOutput& out) {
        if (e.EntityCode == kCodeArcProfile) {
            ArcToShape(out, e);
        } else {
            LineToShape(out, e);
        }
    });
    EXPECT_TRUE(t.run.ShapeStreamOpen);
    EXPECT_EQ(t.run.ShapeStreamRecord, 0);
    return test::ListRecords(t.run.ShapeRecords);
}

// The element comes back without leads and the lead records carry no tags; the end action goes on
// the lead-out, or on the element itself when no lead-out is written (a line with a lead-in only
// keeps its dwell, which the lead split once dropped).
TEST(LineToShape, LeadsBeforeAndAfterTheElementAndTheEndActionOnTheLastRecord) {
    struct Case {
        const char* name;
        std::int16_t in, out;
        Lines expected;
    };
    const Case cases[] = {
        {"lead-in only", 1, 0,
         {"1: 120 'Line Profile' pt1=0.0000,5.0000 pt2=0.0000,2.5000 pt4=0.0000,2.5000 pt5=0.0000,5.0000 par1=5.0000 par5=5.0000 par10=270.0000 c8=1 side=1 tool=P/0.000/0.000",
          "2: 120 'Line Profile' tags=3,4 pt2=50.0000,0.0000 pt3=100.0000,0.0000 pt4=50.0000,0.0000 pt6=100.0000,0.0000 par1=100.0000 par5=100.0000 side=1 tool=P/0.000/0.000 end=2:1.5000"}},
        {"lead-out only", 0, 1,
         {"1: 120 'Line Profile' tags=3,4 pt2=50.0000,0.0000 pt3=100.0000,0.0000 pt4=50.0000,0.0000 pt6=100.0000,0.0000 par1=100.0000 par5=100.0000 side=1 tool=P/0.000/0.000",
          "2: 120 'Line Profile' pt1=100.0000,0.0000 pt2=100.0000,2.5000 pt3=100.0000,5.0000 pt4=100.0000,2.5000 pt5=100.0000,0.0000 pt6=100.0000,5.0000 par1=5.0000 par5=5.0000 par10=90.0000 c8=2 side=1 tool=P/0.000/0.000 end=2:1.5000"}},
        {"both", 1, 1,
         {"1: 120 'Line Profile' pt1=0.0000,5.0000 pt2=0.0000,2.5000 pt4=0.0000,2.5000 pt5=0.0000,5.0000 par1=5.0000 par5=5.0000 par10=270.0000 c8=1 side=1 tool=P/0.000/0.000",
          "2: 120 'Line Profile' tags=3,4 pt2=50.0000,0.0000 pt3=100.0000,0.0000 pt4=50.0000,0.0000 pt6=100.0000,0.0000 par1=100.0000 par5=100.0000 side=1 tool=P/0.000/0.000",
          "3: 120 'Line Profile' pt1=100.0000,0.0000 pt2=100.0000,2.5000 pt3=100.0000,5.0000 pt4=100.0000,2.5000 pt5=100.0000,0.0000 pt6=100.0000,5.0000 par1=5.0000 par5=5.0000 par10=90.0000 c8=2 side=1 tool=P/0.000/0.000 end=2:1.5000"}},
        {"lead-out of a kind that names no lead", 1, 7,
         {"1: 120 'Line Profile' pt1=0.0000,5.0000 pt2=0.0000,2.5000 pt4=0.0000,2.5000 pt5=0.0000,5.0000 par1=5.0000 par5=5.0000 par10=270.0000 c8=1 side=1 tool=P/0.000/0.000",
          "2: 120 'Line Profile' tags=3,4 pt2=50.0000,0.0000 pt3=100.0000,0.0000 pt4=50.0000,0.0000 pt6=100.0000,0.0000 par1=100.0000 par5=100.0000 side=1 tool=P/0.000/0.000 end=2:1.5000"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(Split(CutLine(c.in, c.out)), c.expected);
    }
}

TEST(ArcToShape, ArcLeadsAroundTheArc) {
    DrawingEntity arc = test::MakeArc(kCodeArcProfile, 50, 50, 20, 0, 90, test::MakeTool("P", 0.2f, 0, 1));
    arc.Side = 1;
    arc.LeadIn = {2, 5, 0, 0};
    arc.LeadOut = {3, 5, 0, 0};
    arc.EndAction = {kActionStop, 0};
    BindEntity(arc, BindContext{});
    // A quarter-circle lead-in meets the arc at its start and a half-circle lead-out leaves it at
    // its end, both tangent; the stop goes on the lead-out.
    EXPECT_EQ(Split(arc), (Lines{"1: 130 'Arc Profile' pt1=65.0000,45.0000 pt2=68.5355,46.4645 pt3=70.0000,50.0000 pt4=65.0000,50.0000 pt5=65.0000,45.0000 pt6=70.0000,50.0000 par1=5.0000 par2=7.8540 par5=5.0000 par6=7.8540 par10=270.0000 par11=90.0000 par13=270.0000 par14=90.0000 c8=1 side=1 tool=P/0.000/0.000",
                             "2: 130 'Arc Profile' pt1=70.0000,50.0000 pt2=64.1421,64.1421 pt3=50.0000,70.0000 pt4=50.0000,50.0000 pt5=70.0000,50.0000 pt6=50.0000,70.0000 par1=20.0000 par2=31.4159 par5=20.0000 par6=31.4159 par11=90.0000 par14=90.0000 side=1 tool=P/0.000/0.000",
                             "3: 130 'Arc Profile' pt1=50.0000,70.0000 pt2=45.0000,65.0000 pt3=50.0000,60.0000 pt4=50.0000,65.0000 pt5=50.0000,70.0000 pt6=50.0000,60.0000 par1=5.0000 par2=15.7080 par5=5.0000 par6=15.7080 par10=90.0000 par11=180.0000 par13=90.0000 par14=180.0000 c8=2 side=1 tool=P/0.000/0.000 end=1:0.0000"}));
}

// Every writer recreates the shape drawing: a short decomposition after a long one leaves only
// its own records, the loop posts only those, and "Shape.drw" is left holding them at the end.
TEST(ShapeDrawing, AShorterDecompositionLeavesOnlyItsOwnRecords) {
    test::TempDir dir;
    test::Emitting t({"CANNED_PUNCH=TRUE", "PUNCH[X]", "******", "END"});
    t.suite.ProgramDirectory = dir.Path();
    t.run.Sequence.Tools = {};
    const StationRecord round = test::MakeTool("A", 10, 0, 10);
    auto hits = [&](int n) {
        WriteShapeDrawing(t.c, [&](PassOutput& out) {
            for (int k = 1; k <= n; ++k) {
                DrawingEntity hit = ShapeRecord(DrawingEntity{}, kCodePunch, "Punch");
                PunchFields(hit).Hit() = {static_cast<float>(k), 0};
                CopyStationRecord(round, hit.Tool);
                WriteShapeRecord(out, hit);
            }
        });
    };
    hits(8);
    hits(3);
    ASSERT_EQ(t.run.ShapeRecords.size(), 3u);
    DrawingFile drawing;  // an empty main drawing: only the shape drawing is posted
    t.run.DrawingRecordCount = 1;
    t.run.CurrentTool = round;  // no tool change
    test::ScriptedUi ui;
    PostElements(t.c, ui, drawing);
    EXPECT_EQ(t.Lines(), (Lines{"CANNED_PUNCH: PUNCH X1.000", "CANNED_PUNCH: PUNCH X2.000", "CANNED_PUNCH: PUNCH X3.000"}));
    const Lines file = test::ListFile(dir / "Shape.drw");
    ASSERT_EQ(file.size(), 3u);
    EXPECT_EQ(file[2].rfind("3: 210 'Punch' pt1=3.0000,0.0000", 0), 0u) << file[2];
}

// "Shape.drw" that cannot be written stops the run with its cause; a run that decomposed nothing
// leaves no file.
TEST(ShapeDrawing, AFileThatCannotBeWrittenStopsTheRun) {
    test::TempDir dir;
    test::Emitting t;
    t.suite.ProgramDirectory = dir / "missing/";
    SaveShapeDrawing(t.c);  // nothing decomposed: nothing to write
    WriteShapeDrawing(t.c, [](PassOutput&) {});
    EXPECT_EQ(t.StopOf([&] { SaveShapeDrawing(t.c); }),
              "Unable to write file : " + (dir / "missing/Shape.drw") +
                  "\ncannot be created (No such file or directory)");
}

}  // namespace
}  // namespace tarnivex
