/*
 * Checks the pass that replaces a rectangle punched with two tools by four line strokes, one for
 * each side. Each test saves a small drawing, runs the pass on that file and compares the listed
 * records, so the expected texts also contain what binding works out for the strokes. Outside and
 * inside rectangles differ in how far a stroke runs. Records that are not split go through the
 * same pass, which settles mirrored corners and works out the clamp positions at each reposition.
 */
#include <gtest/gtest.h>

#include "drawing/entity_helpers.h"
#include "fixtures/drawing_builder.h"
#include "fixtures/record_listing.h"
#include "fixtures/scripted_ui.h"
#include "fixtures/status_check.h"
#include "fixtures/temp_dir.h"
#include "platform/files.h"
#include "program/hits/double_rectangles.h"
#include "program/post/passes/multipart_explosion.h"
#include "program/post/shapes/shape_drawing.h"

namespace tarnivex {
namespace {

using Lines = std::vector<std::string>;
using test::MakeAt;
using test::MakePunch;
using test::MakeTool;

// The post's double-rectangle pass on a part drawing; clamps at 100 and 900.
struct DoubleRect {
    DoubleRect() {
        suite.Variant = ProgramVariant::Brevlon;
        suite.ProgramDirectory = dir.Path();
        suite.DirectionOption = 1;
        suite.SpecValue[10] = 100;
        suite.SpecValue[11] = 900;
    }

    // The records of the drawing after the pass, header left out.
    Lines Split(const std::vector<DrawingEntity>& entities) {
        // The drawing is written anew on each call and the pass changes it in place, so one
        // DoubleRect can serve several calls in a test. The listing starts with the header, which
        // is why the first record in the expected texts has number 2.
        test::DrawingBuilder b(PostBinding(suite));
        for (const DrawingEntity& e : entities) b.Add(e);
        b.Save(Part());
        HitsRun run(suite, ui);
        run.Bind = PostBinding(suite);
        EXPECT_TRUE(Succeeded(SplitDoubleRect(run, Part())));
        Lines lines = test::ListFile(Part());
        lines.erase(lines.begin());
        return lines;
    }
    std::string Part() const { return dir / "Progpart.drw"; }

    test::TempDir dir;
    Suite suite;
    test::ScriptedUi ui;
};

// A 100 x 50 rectangle at the origin, turn 0, with both tools on punching stations.
DrawingEntity Rectangle(std::int16_t side, const StationRecord& tool, const StationRecord& tool2) {
    DrawingEntity r = MakeAt(kCodeRectangle, 50, 25, tool);
    r.EntityName = FixedName("Rectangle");
    CopyStationRecord(tool2, r.Tool2);
    // The view writes through to r, although it is const itself, so it must not be used beyond the
    // life of r. Corner, length and width have to agree with the centre given above: half of 100 x
    // 50 is (50, 25).
    const RectangleFields rect(r);
    rect.Corner() = {0, 0};
    rect.Length() = 100;
    rect.Width() = 50;
    rect.EndAdjust() = 2.5f;
    rect.RoundToolValue() = 3.5f;
    rect.RoundToolValue2() = 4.5f;
    r.Side = side;
    rect.CornerCode() = -1;
    r.Tag = 3;
    r.Tag2 = 4;
    // The stop belongs to the rectangle as a whole; after a split the last stroke alone carries
    // it.
    r.EndAction = {kActionStop, 0};
    return r;
}

StationRecord Square(float w, float h) { return MakeTool("D", w, h, 15); }

TEST(SplitDoubleRect, AnOutsideRectangleBecomesItsFourWholeSides) {
    DoubleRect p;
    // The strokes run round from the corner at 0, 90, 180 and 270 degrees, the first tool on the
    // long sides and the second on the short ones. On the bottom side the 20 long tool starts at
    // 10 + 2.5 = 12.5 and ends at 87.5: 75 in 4 steps of 18.75, so 5 hits. Its centre lies 2.5
    // outside, half of its 5. On the right side 40 is covered in 8 steps of 5 with 9 hits.
    const Lines out = p.Split({Rectangle(1, Square(20, 5), Square(10, 5))});
    // Binding fills in the nibbling of each stroke (its hits, their pitch and the tool's path).
    EXPECT_EQ(out, (Lines{
        "2: 120 'Line Profile' tags=3,4 pt2=50.0000,0.0000 pt3=100.0000,0.0000 pt4=50.0000,0.0000 pt5=12.5000,-2.5000 pt6=87.5000,-2.5000 par1=100.0000 par2=18.7500 par3=2.5000 par4=2.5000 par5=75.0000 c1=5 side=1 inside=-1 tool=D/0.000/0.000",
        "3: 120 'Line Profile' tags=3,4 pt1=100.0000,0.0000 pt2=100.0000,25.0000 pt3=100.0000,50.0000 pt4=100.0000,25.0000 pt5=105.0000,5.0000 pt6=105.0000,45.0000 par1=50.0000 par2=5.0000 par3=2.5000 par4=2.5000 par5=40.0000 par10=90.0000 c1=9 side=1 inside=-1 tool=D/0.000/0.000",
        "4: 120 'Line Profile' tags=3,4 pt1=100.0000,50.0000 pt2=50.0000,50.0000 pt3=0.0000,50.0000 pt4=50.0000,50.0000 pt5=87.5000,52.5000 pt6=12.5000,52.5000 par1=100.0000 par2=18.7500 par3=2.5000 par4=2.5000 par5=75.0000 par10=180.0000 c1=5 side=1 inside=-1 tool=D/0.000/0.000",
        "5: 120 'Line Profile' tags=3,4 pt1=0.0000,50.0000 pt2=0.0000,25.0000 pt4=0.0000,25.0000 pt5=-5.0000,45.0000 pt6=-5.0000,5.0000 par1=50.0000 par2=5.0000 par3=2.5000 par4=2.5000 par5=40.0000 par10=270.0000 c1=9 side=1 inside=-1 tool=D/0.000/0.000 end=1:0.0000",
    }));
}

TEST(SplitDoubleRect, OnlyThePostsStrokesTakeTheRectanglesTag2) {
    DoubleRect p;
    const DrawingEntity rectangle = Rectangle(1, Square(20, 5), Square(10, 5));
    for (const std::string& stroke : p.Split({rectangle})) EXPECT_NE(stroke.find(" tags=3,4 "), std::string::npos) << stroke;
    // The program generator's pass on the same drawing: the strokes carry the Tag alone.
    test::DrawingBuilder b(PostBinding(p.suite));
    // Split has already replaced the rectangle in the file, so it has to be saved again for the
    // second pass.
    b.Add(rectangle).Save(p.Part());
    HitsRun run(p.suite, p.ui);
    run.Bind = PostBinding(p.suite);
    ASSERT_TRUE(Succeeded(SplitDoubleRectangles(run, p.Part())));
    Lines generator = test::ListFile(p.Part());
    generator.erase(generator.begin());
    ASSERT_EQ(generator.size(), 4u);
    for (const std::string& stroke : generator) EXPECT_NE(stroke.find(" tags=3,0 "), std::string::npos) << stroke;
}

TEST(SplitDoubleRect, AnInsideRectangleIsNibbledUpToWhereTheOtherToolTakesOver) {
    DoubleRect p;
    const Lines out = p.Split({Rectangle(0, Square(20, 5), Square(10, 5))});
    // Stops the test here if a stroke is missing, since the lines below index the list. They
    // compare just the start of each record.
    ASSERT_EQ(out.size(), 4u);
    // l1 = 20, w1 = 5, l2 = 10, w2 = 5: the strokes run 90 and 45 and end at (90, 0), (100, 45),
    // (10, 50) and (0, 5).
    EXPECT_EQ(out[0].rfind("2: 120 'Line Profile' tags=3,4 pt2=45.0000,0.0000 pt3=90.0000,0.0000 pt4=45.0000,0.0000 pt5=10.0000,2.5000 pt6=77.5000,2.5000 par1=90.0000 par2=16.8750 par4=2.5000 par5=67.5000 c1=5 side=-1 inside=-1", 0), 0u) << out[0];
    // The stroke ends at 50 - 5 = 45, where the first tool, 5 high, covers the rest. Its hits run
    // from 2.5 to 45 - 2.5 - 2.5 = 40: 37.5 in 8 steps is 4.6875, listed as 4.6880. The 2.5 of the
    // end adjustment is taken off at this end alone.
    EXPECT_EQ(out[1].rfind("3: 120 'Line Profile' tags=3,4 pt1=100.0000,0.0000 pt2=100.0000,22.5000 pt3=100.0000,45.0000 pt4=100.0000,22.5000 pt5=95.0000,2.5000 pt6=95.0000,40.0000 par1=45.0000 par2=4.6880 par4=2.5000 par5=37.5000 par10=90.0000 c1=9 side=-1", 0), 0u) << out[1];
    EXPECT_EQ(out[2].rfind("4: 120 'Line Profile' tags=3,4 pt1=100.0000,50.0000 pt2=55.0000,50.0000 pt3=10.0000,50.0000 pt4=55.0000,50.0000 pt5=90.0000,47.5000 pt6=22.5000,47.5000 par1=90.0000", 0), 0u) << out[2];
    EXPECT_EQ(out[3].rfind("5: 120 'Line Profile' tags=3,4 pt1=0.0000,50.0000 pt2=0.0000,27.5000 pt3=0.0000,5.0000 pt4=0.0000,27.5000 pt5=5.0000,47.5000 pt6=5.0000,10.0000 par1=45.0000", 0), 0u) << out[3];

    // A round tool nibbles whole sides: its strokes take the rectangle's pitch values (binding
    // evens the pitch out over the stroke: 3.5 becomes 3.462 for 27 hits).
    const Lines round = p.Split({Rectangle(0, MakeTool("A", 10, 0, 15), Square(10, 5))});
    ASSERT_EQ(round.size(), 4u);
    EXPECT_EQ(round[0].rfind("2: 120 'Line Profile' tags=3,4 pt2=50.0000,0.0000 pt3=100.0000,0.0000 pt4=50.0000,0.0000 pt5=5.0000,5.0000 pt6=95.0000,5.0000 par1=100.0000 par2=3.4620 par5=90.0000 c1=27 side=-1 inside=-1 tool=A/", 0), 0u) << round[0];
    // The other tool runs its whole side here as well, with no end adjustment: from 2.5 to 47.5 is
    // 45, in 9 steps of 5 with 10 hits.
    EXPECT_EQ(round[1].rfind("3: 120 'Line Profile' tags=3,4 pt1=100.0000,0.0000 pt2=100.0000,25.0000 pt3=100.0000,50.0000 pt4=100.0000,25.0000 pt5=95.0000,2.5000 pt6=95.0000,47.5000 par1=50.0000 par2=5.0000 par5=45.0000 par10=90.0000 c1=10 side=-1 inside=-1 tool=D/", 0), 0u) << round[1];

    // A tool turned neither along nor across the sides reaches nowhere: the other tool's
    // strokes run the whole side.
    StationRecord slanted = Square(20, 5);
    slanted.Angle = 45;
    const Lines across = p.Split({Rectangle(0, slanted, Square(10, 5))});
    ASSERT_EQ(across.size(), 4u);
    // The slanted tool's own stroke still stops 10 short, because the other tool is not slanted
    // and reaches into the corner.
    EXPECT_NE(across[0].find(" par1=90.0000 "), std::string::npos) << across[0];
    EXPECT_NE(across[1].find(" par1=50.0000 "), std::string::npos) << across[1];
}

TEST(SplitDoubleRect, OtherRecordsStayButCornerCodesAndClampsAreSettled) {
    DoubleRect p;
    DrawingEntity mirrored = Rectangle(1, Square(20, 5), StationRecord{});  // one tool: not split
    // Settling the corner code moves the corner from (0, 0) to (0, 50) and turns the width to -50;
    // the code becomes -1 and the centre stays at (50, 25).
    RectangleFields(mirrored).CornerCode() = 2;
    DrawingEntity cut = Rectangle(1, MakeTool("P", 0.2f, 0, 1), Square(10, 5));  // a cutting head
    DrawingEntity first = MakeAt(kCodeReposition, 0, 0);
    // Repositions add up: clamps at 100 and 900 go to -400 and 400 after 500, then to -700 and 100
    // after 300 more. The manipulation puts them back to 100 and 900, so the same 300 record after
    // it gives -200 and 600. The order of the records therefore matters.
    PointEntityFields(first).MoveDistance() = 500;
    DrawingEntity second = first;
    PointEntityFields(second).MoveDistance() = 300;
    DrawingEntity manipulation = MakeAt(kCodeSheetManipulation, 0, 0);
    manipulation.EntityName = FixedName("Manipulation");
    const Lines out = p.Split({MakePunch(1, 1, Square(5, 5)), mirrored, cut, first, second, manipulation, second});
    // The one-tool rectangle is mirrored (and re-bound); the cut one stays as it was.
    EXPECT_EQ(out, (Lines{
        "2: 210 'Punch' pt1=1.0000,1.0000 pt2=1.0000,1.0000 pt3=1.0000,1.0000 pt4=1.0000,1.0000 pt5=1.0000,1.0000 pt6=1.0000,1.0000 tool=D/0.000/0.000",
        "3: 156 'Rectangle' tags=3,4 pt1=0.0000,50.0000 pt2=100.0000,0.0000 pt3=0.0000,50.0000 pt4=50.0000,25.0000 pt5=0.0000,50.0000 pt6=0.0000,50.0000 par1=100.0000 par2=-50.0000 par3=2.5000 c2=-1 side=1 tool=D/0.000/0.000 end=1:0.0000",
        "4: 156 'Rectangle' tags=3,4 pt2=100.0000,50.0000 pt4=50.0000,25.0000 par1=100.0000 par2=50.0000 par3=2.5000 par4=3.5000 par5=4.5000 c2=-1 side=1 tool=P/0.000/0.000 tool2=D/0.000/0.000 end=1:0.0000",
        "5: 350 'Reposition' par1=500.0000 par3=-400.0000 par4=400.0000",
        "6: 350 'Reposition' par1=300.0000 par3=-700.0000 par4=100.0000",
        "7: 355 'Manipulation' par3=100.0000 par4=900.0000",
        "8: 350 'Reposition' par1=300.0000 par3=-200.0000 par4=600.0000",
    }));
}

}  // namespace
}  // namespace tarnivex
