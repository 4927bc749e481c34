#include "program/post/shapes/post_obround.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "drawing/bind.h"
#include "drawing/entity_helpers.h"
#include "fixtures/drawing_builder.h"
#include "fixtures/record_compare.h"
#include "fixtures/record_listing.h"
#include "fixtures/scripted_ui.h"
#include "program/post/shapes/canned_shapes.h"
#include "program/post/shapes/post_split.h"

namespace tarnivex {
namespace {

using Lines = std::vector<std::string>;

// A tool of size T that is no obround tool.
StationRecord Square(float T) { return test::MakeTool("B", T, T, 20); }

// The slot of the worked examples: 30 long, 10 wide, at the origin, with tags and a dwell.
DrawingEntity Slot(float L, float W, float A = 0, const StationRecord& tool = {}) {
    DrawingEntity e = test::MakeAt(kCodeObround, 0, 0, tool);
    e.EntityName = FixedName("Obround");
    const ObroundFields slot(e);
    slot.Length() = L;
    slot.Width() = W;
    slot.Angle() = A;
    e.Tag = 3;
    e.Tag2 = 4;
    e.EndAction = {kActionDwell, 1.5f};
    return e;
}

// The slot on a punching station, with its flat length and pitch as binding leaves them.
DrawingEntity Punched(float T, std::int16_t side, float F = 20, float p = 2, const StationRecord* tool = nullptr) {
    DrawingEntity e = Slot(30, 10, 0, tool ? *tool : Square(T));
    const ObroundFields slot(e);
    slot.Pitch() = p;
    slot.StraightLength() = F;
    slot.HitCount() = 7;
    e.Side = side;
    return e;
}

// The records the post writes for one obround, split by the preparation pass or decomposed
// into the shape drawing, in the post's own binding, and the warnings left.
struct Obrounds {
    explicit Obrounds(std::int16_t direction = 1) {
        suite.DirectionOption = direction;
        run.Bind = BindContext{direction, 0, ProgramVariant::Brevlon};
    }

    std::vector<DrawingEntity> Split(DrawingEntity shape) {
        return Run([&](PassOutput& output) { PostSplitEntity(output, shape); });
    }
    std::vector<DrawingEntity> Decompose(const DrawingEntity& shape) {
        return Run([&](PassOutput& output) { ShapeObround(output, shape); });
    }
    template <typename F>
    std::vector<DrawingEntity> Run(F work) {
        records.clear();
        run.Warnings.clear();
        PassOutput output(run, records);
        output.SourceRecord = 9;
        work(output);
        EXPECT_EQ(output.OutputRecordNumber, static_cast<std::int32_t>(records.size()));
        return records;
    }

    Suite suite;
    test::ScriptedUi ui;
    HitsRun run{suite, ui};
    std::vector<DrawingEntity> records;
};

// The listing of each record (fixtures/record_listing.h) cut down to the fields the workers set,
// as the record stands once bound: binding's working path, extents and tool are left out.
const test::FieldChoice kOutlineFields =
    test::FieldChoice::Only({"pt1", "pt2", "pt3", "pt4", "par1", "par10", "par11", "c8", "side", "in", "out", "end"});
const test::FieldChoice kNibbleFields = test::FieldChoice::Only(
    {"pt1", "pt2", "pt3", "pt4", "par1", "par2", "par5", "par10", "par11", "par12", "c1", "side", "inside", "end"});

// The profile without a tool: the worked slot at 0 and 90 degrees, with a negative length
// (clockwise from the other corner) and as long as wide (clockwise, flats of no length). The
// lead-in rides on the first flat, the lead-out and the dwell on the last arc.
TEST(ObroundProfile, TheWorkedSlotsAndTheirTurningSense) {
    const struct {
        const char* name;
        float L, W, A;
        Lines expected;
    } cases[] = {
        {"30 x 10 at 0", 30, 10, 0,
         {"1: 120 'Line Profile' pt1=-10.0000,-5.0000 pt2=0.0000,-5.0000 pt3=10.0000,-5.0000 pt4=0.0000,-5.0000 "
          "par1=20.0000 in=1,5.0000,90.0000",
          "2: 130 'Arc Profile' pt1=10.0000,-5.0000 pt2=15.0000,0.0000 pt3=10.0000,5.0000 pt4=10.0000,0.0000 "
          "par1=5.0000 par10=270.0000 par11=180.0000",
          "3: 120 'Line Profile' pt1=10.0000,5.0000 pt2=0.0000,5.0000 pt3=-10.0000,5.0000 pt4=0.0000,5.0000 "
          "par1=20.0000 par10=180.0000",
          "4: 130 'Arc Profile' pt1=-10.0000,5.0000 pt2=-15.0000,0.0000 pt3=-10.0000,-5.0000 pt4=-10.0000,0.0000 "
          "par1=5.0000 par10=90.0000 par11=180.0000 out=1,5.0000,90.0000 end=2:1.5000"}},
        {"30 x 10 at 90", 30, 10, 90,
         {"1: 120 'Line Profile' pt1=5.0000,-10.0000 pt2=5.0000,0.0000 pt3=5.0000,10.0000 pt4=5.0000,0.0000 "
          "par1=20.0000 par10=90.0000 in=1,5.0000,90.0000",
          "2: 130 'Arc Profile' pt1=5.0000,10.0000 pt2=0.0000,15.0000 pt3=-5.0000,10.0000 pt4=0.0000,10.0000 "
          "par1=5.0000 par11=180.0000",
          "3: 120 'Line Profile' pt1=-5.0000,10.0000 pt2=-5.0000,0.0000 pt3=-5.0000,-10.0000 pt4=-5.0000,0.0000 "
          "par1=20.0000 par10=270.0000",
          "4: 130 'Arc Profile' pt1=-5.0000,-10.0000 pt2=0.0000,-15.0000 pt3=5.0000,-10.0000 pt4=0.0000,-10.0000 "
          "par1=5.0000 par10=180.0000 par11=180.0000 out=1,5.0000,90.0000 end=2:1.5000"}},
        {"length -30", -30, 10, 0,
         {"1: 120 'Line Profile' pt1=10.0000,-5.0000 pt2=0.0000,-5.0000 pt3=-10.0000,-5.0000 pt4=0.0000,-5.0000 "
          "par1=20.0000 par10=180.0000 in=1,5.0000,90.0000",
          "2: 130 'Arc Profile' pt1=-10.0000,-5.0000 pt2=-15.0000,0.0000 pt3=-10.0000,5.0000 pt4=-10.0000,0.0000 "
          "par1=5.0000 par10=270.0000 par11=-180.0000",
          "3: 120 'Line Profile' pt1=-10.0000,5.0000 pt2=0.0000,5.0000 pt3=10.0000,5.0000 pt4=0.0000,5.0000 "
          "par1=20.0000",
          "4: 130 'Arc Profile' pt1=10.0000,5.0000 pt2=15.0000,0.0000 pt3=10.0000,-5.0000 pt4=10.0000,0.0000 "
          "par1=5.0000 par10=90.0000 par11=-180.0000 out=1,5.0000,90.0000 end=2:1.5000"}},
        {"length equal to the width", 10, 10, 0,
         {"1: 120 'Line Profile' pt1=0.0000,-5.0000 pt2=0.0000,-5.0000 pt3=0.0000,-5.0000 pt4=0.0000,-5.0000 "
          "in=1,5.0000,90.0000",
          "2: 130 'Arc Profile' pt1=0.0000,-5.0000 pt2=-5.0000,0.0000 pt3=0.0000,5.0000 par1=5.0000 par10=270.0000 "
          "par11=-180.0000",
          "3: 120 'Line Profile' pt1=0.0000,5.0000 pt2=0.0000,5.0000 pt3=0.0000,5.0000 pt4=0.0000,5.0000",
          "4: 130 'Arc Profile' pt1=0.0000,5.0000 pt2=5.0000,0.0000 pt3=0.0000,-5.0000 par1=5.0000 par10=90.0000 "
          "par11=-180.0000 out=1,5.0000,90.0000 end=2:1.5000"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Obrounds o;
        DrawingEntity shape = Slot(c.L, c.W, c.A);
        shape.LeadIn = {1, 5, 90, 0};
        shape.LeadOut = {1, 5, 90, 0};
        EXPECT_EQ(test::ListRecords(o.Split(shape), kOutlineFields), c.expected);
        EXPECT_TRUE(o.run.Warnings.empty());
    }
}

// The outline of the cut path from the far tip (15, 0) of the worked slot, side 1, and what its
// leads add: a straight lead-in or lead-out as a line of its own, a lead of length 0 still
// written, leads of other kinds left out. The end action goes on the last record written: a
// lead-out of another kind writes no lead-out, and the last arc keeps the dwell.
TEST(ObroundCutPath, TheOutlineFromTheFarTipBetweenItsLeads) {
    const std::string arc1 =
        "130 'Arc Profile' pt1=15.0000,0.0000 pt2=13.5355,3.5355 pt3=10.0000,5.0000 pt4=10.0000,0.0000 par1=5.0000 "
        "par11=90.0000 side=1";
    const std::string flat1 =
        "120 'Line Profile' pt1=10.0000,5.0000 pt2=0.0000,5.0000 pt3=-10.0000,5.0000 pt4=0.0000,5.0000 par1=20.0000 "
        "par10=180.0000 side=1";
    const std::string arc2 =
        "130 'Arc Profile' pt1=-10.0000,5.0000 pt2=-15.0000,0.0000 pt3=-10.0000,-5.0000 pt4=-10.0000,0.0000 "
        "par1=5.0000 par10=90.0000 par11=180.0000 side=1";
    const std::string flat2 =
        "120 'Line Profile' pt1=-10.0000,-5.0000 pt2=0.0000,-5.0000 pt3=10.0000,-5.0000 pt4=0.0000,-5.0000 "
        "par1=20.0000 side=1";
    const std::string arc3 =
        "130 'Arc Profile' pt1=10.0000,-5.0000 pt2=13.5355,-3.5355 pt3=15.0000,0.0000 pt4=10.0000,0.0000 "
        "par1=5.0000 par10=270.0000 par11=90.0000 side=1";
    const std::string dwell = " end=2:1.5000";
    const std::string leadIn =
        "120 'Line Profile' pt1=20.0000,0.0000 pt2=17.5000,0.0000 pt3=15.0000,0.0000 pt4=17.5000,0.0000 par1=5.0000 "
        "par10=180.0000 side=1";
    const std::string leadOut =
        "120 'Line Profile' pt1=15.0000,0.0000 pt2=15.0000,2.5000 pt3=15.0000,5.0000 pt4=15.0000,2.5000 par1=5.0000 "
        "par10=90.0000 side=1";
    const std::string noLength =
        "120 'Line Profile' pt1=15.0000,0.0000 pt2=15.0000,0.0000 pt3=15.0000,0.0000 pt4=15.0000,0.0000 "
        "par10=180.0000 side=1";
    const struct {
        const char* name;
        EntityLead in, out;
        Lines expected;
    } cases[] = {
        {"straight lead-in", {1, 5, 0, 0}, {},
         {"1: " + leadIn, "2: " + arc1, "3: " + flat1, "4: " + arc2, "5: " + flat2, "6: " + arc3 + dwell}},
        {"straight lead-out", {}, {1, 5, 90, 0},
         {"1: " + arc1, "2: " + flat1, "3: " + arc2, "4: " + flat2, "5: " + arc3, "6: " + leadOut + dwell}},
        {"lead-in of length 0", {1, 0, 0, 0}, {},
         {"1: " + noLength, "2: " + arc1, "3: " + flat1, "4: " + arc2, "5: " + flat2, "6: " + arc3 + dwell}},
        {"arc lead-in", {2, 5, 0, 0}, {},
         {"1: " + arc1, "2: " + flat1, "3: " + arc2, "4: " + flat2, "5: " + arc3 + dwell}},
        {"lead-in of kind -1", {-1, 5, 0, 0}, {},
         {"1: " + arc1, "2: " + flat1, "3: " + arc2, "4: " + flat2, "5: " + arc3 + dwell}},
        // No lead-out is written, and the dwell is not dropped with it: the last arc carries it.
        {"arc lead-out keeps the dwell on the last arc", {1, 5, 0, 0}, {2, 5, 90, 0},
         {"1: " + leadIn, "2: " + arc1, "3: " + flat1, "4: " + arc2, "5: " + flat2, "6: " + arc3 + dwell}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Obrounds o;
        DrawingEntity shape = Slot(30, 10, 0, test::LaserHead());
        shape.Side = 1;
        ObroundFields(shape).StraightLength() = 99;  // the cut path works its straight length out from the sizes
        shape.LeadIn = c.in;
        shape.LeadOut = c.out;
        EXPECT_EQ(test::ListRecords(o.Split(shape), kOutlineFields), c.expected);
    }
}

// A negative length starts at the tip behind the centre, the axis turned half round, and runs
// clockwise; a slot as long as wide runs counter-clockwise with flats of no length, like any slot
// whose sizes share their sign.
TEST(ObroundCutPath, ANegativeLengthAndALengthEqualToTheWidth) {
    const struct {
        const char* name;
        float L, W;
        Lines expected;
    } cases[] = {
        {"length -30", -30, 10,
         {"1: 130 'Arc Profile' pt1=-15.0000,0.0000 pt2=-13.5355,3.5355 pt3=-10.0000,5.0000 pt4=-10.0000,0.0000 "
          "par1=5.0000 par10=180.0000 par11=-90.0000 side=1",
          "2: 120 'Line Profile' pt1=-10.0000,5.0000 pt2=0.0000,5.0000 pt3=10.0000,5.0000 pt4=0.0000,5.0000 "
          "par1=20.0000 side=-1",
          "3: 130 'Arc Profile' pt1=10.0000,5.0000 pt2=15.0000,0.0000 pt3=10.0000,-5.0000 pt4=10.0000,0.0000 "
          "par1=5.0000 par10=90.0000 par11=-180.0000 side=1",
          "4: 120 'Line Profile' pt1=10.0000,-5.0000 pt2=0.0000,-5.0000 pt3=-10.0000,-5.0000 pt4=0.0000,-5.0000 "
          "par1=20.0000 par10=180.0000 side=-1",
          "5: 130 'Arc Profile' pt1=-10.0000,-5.0000 pt2=-13.5355,-3.5355 pt3=-15.0000,0.0000 pt4=-10.0000,0.0000 "
          "par1=5.0000 par10=270.0000 par11=-90.0000 side=1 end=2:1.5000"}},
        {"length equal to the width", 10, 10,
         {"1: 130 'Arc Profile' pt1=5.0000,0.0000 pt2=3.5355,3.5355 pt3=0.0000,5.0000 par1=5.0000 par11=90.0000 side=1",
          "2: 120 'Line Profile' pt1=0.0000,5.0000 pt2=0.0000,5.0000 pt3=0.0000,5.0000 pt4=0.0000,5.0000 side=1",
          "3: 130 'Arc Profile' pt1=0.0000,5.0000 pt2=-5.0000,0.0000 pt3=0.0000,-5.0000 par1=5.0000 par10=90.0000 "
          "par11=180.0000 side=1",
          "4: 120 'Line Profile' pt1=0.0000,-5.0000 pt2=0.0000,-5.0000 pt3=0.0000,-5.0000 pt4=0.0000,-5.0000 side=1",
          "5: 130 'Arc Profile' pt1=0.0000,-5.0000 pt2=3.5355,-3.5355 pt3=5.0000,0.0000 par1=5.0000 par10=270.0000 "
          "par11=90.0000 side=1 end=2:1.5000"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Obrounds o;
        DrawingEntity shape = Slot(c.L, c.W, 0, test::LaserHead());
        shape.Side = 1;
        EXPECT_EQ(test::ListRecords(o.Split(shape), kOutlineFields), c.expected);
    }
}

// The decomposed cut path of the worked slot 50 x 20, side 1: five records from the tip (25, 0),
// the leads marked as lead records; with a negative width it runs clockwise.
TEST(ShapeObroundCut, TheWorkedSlotAndANegativeWidth) {
    const struct {
        const char* name;
        float W;
        bool leads;
        Lines expected;
    } cases[] = {
        {"50 x 20 with both leads", 20, true,
         {"1: 120 'Line Profile' pt1=30.0000,0.0000 pt2=27.5000,0.0000 pt3=25.0000,0.0000 pt4=27.5000,0.0000 "
          "par1=5.0000 par10=180.0000 c8=1 side=1",
          "2: 130 'Arc Profile' pt1=25.0000,0.0000 pt2=22.0711,7.0711 pt3=15.0000,10.0000 pt4=15.0000,0.0000 "
          "par1=10.0000 par11=90.0000 side=1",
          "3: 120 'Line Profile' pt1=15.0000,10.0000 pt2=0.0000,10.0000 pt3=-15.0000,10.0000 pt4=0.0000,10.0000 "
          "par1=30.0000 par10=180.0000 side=1",
          "4: 130 'Arc Profile' pt1=-15.0000,10.0000 pt2=-25.0000,0.0000 pt3=-15.0000,-10.0000 pt4=-15.0000,0.0000 "
          "par1=10.0000 par10=90.0000 par11=180.0000 side=1",
          "5: 120 'Line Profile' pt1=-15.0000,-10.0000 pt2=0.0000,-10.0000 pt3=15.0000,-10.0000 pt4=0.0000,-10.0000 "
          "par1=30.0000 side=1",
          "6: 130 'Arc Profile' pt1=15.0000,-10.0000 pt2=22.0711,-7.0711 pt3=25.0000,0.0000 pt4=15.0000,0.0000 "
          "par1=10.0000 par10=270.0000 par11=90.0000 side=1",
          "7: 120 'Line Profile' pt1=25.0000,0.0000 pt2=25.0000,2.5000 pt3=25.0000,5.0000 pt4=25.0000,2.5000 "
          "par1=5.0000 par10=90.0000 c8=2 side=1 end=2:1.5000"}},
        {"width -20", -20, false,
         {"1: 130 'Arc Profile' pt1=25.0000,0.0000 pt2=22.0711,-7.0711 pt3=15.0000,-10.0000 pt4=15.0000,0.0000 "
          "par1=10.0000 par11=-90.0000 side=1",
          "2: 120 'Line Profile' pt1=15.0000,-10.0000 pt2=0.0000,-10.0000 pt3=-15.0000,-10.0000 pt4=0.0000,-10.0000 "
          "par1=30.0000 par10=180.0000 side=-1",
          "3: 130 'Arc Profile' pt1=-15.0000,-10.0000 pt2=-25.0000,0.0000 pt3=-15.0000,10.0000 pt4=-15.0000,0.0000 "
          "par1=10.0000 par10=270.0000 par11=-180.0000 side=1",
          "4: 120 'Line Profile' pt1=-15.0000,10.0000 pt2=0.0000,10.0000 pt3=15.0000,10.0000 pt4=0.0000,10.0000 "
          "par1=30.0000 side=-1",
          "5: 130 'Arc Profile' pt1=15.0000,10.0000 pt2=22.0711,7.0711 pt3=25.0000,0.0000 pt4=15.0000,0.0000 "
          "par1=10.0000 par10=90.0000 par11=-90.0000 side=1 end=2:1.5000"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Obrounds o;
        DrawingEntity shape = Slot(50, c.W, 0, test::LaserHead());
        shape.Side = 1;
        if (c.leads) {
            shape.LeadIn = {1, 5, 0, 0};
            shape.LeadOut = {1, 5, 90, 0};
        }
        EXPECT_EQ(test::ListRecords(o.Decompose(shape), kOutlineFields), c.expected);
    }
}

// Side flags: arcs keep the shape's side; lines (flats and leads) take it times the turning
// sense of the outline times +1 for direction option 1, -1 otherwise; a side other than -1 or 1
// gives lines 0.
TEST(ObroundSides, LinesTakeTheSideTheTurningSenseAndTheDirectionOption) {
    enum Worker { Profile, CutPath, Cut };
    const struct {
        const char* name;
        Worker worker;
        float L, W;
        std::int16_t option, side, lines, arcs;
    } cases[] = {
        {"profile counter-clockwise, option 1", Profile, 30, 10, 1, -1, -1, -1},
        {"profile counter-clockwise, option 0", Profile, 30, 10, 0, -1, 1, -1},
        {"profile clockwise, option 1", Profile, -30, 10, 1, -1, 1, -1},
        {"profile side 0", Profile, 30, 10, 1, 0, 0, 0},
        {"profile side 2", Profile, 30, 10, 1, 2, 0, 2},
        {"cut path with leads, option 1", CutPath, 30, 10, 1, -1, -1, -1},
        {"cut path with leads, option 2", CutPath, 30, 10, 2, -1, 1, -1},
        {"decomposed, option 1", Cut, 50, 20, 1, 1, 1, 1},
        {"decomposed, option 0", Cut, 50, 20, 0, 1, -1, 1},
        {"decomposed, width -20", Cut, 50, -20, 1, 1, -1, 1},
        {"decomposed, side 0", Cut, 50, 20, 1, 0, 0, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Obrounds o(c.option);
        DrawingEntity shape = Slot(c.L, c.W, 0, c.worker == Profile ? StationRecord{} : test::LaserHead());
        shape.Side = c.side;
        shape.LeadIn = {1, 5, 0, 0};
        shape.LeadOut = {1, 5, 90, 0};
        const auto records = c.worker == Cut ? o.Decompose(shape) : o.Split(shape);
        ASSERT_EQ(records.size(), c.worker == Profile ? 4u : 7u);
        for (const DrawingEntity& e : records) {
            EXPECT_EQ(e.Side, e.EntityCode == kCodeLineProfile ? c.lines : c.arcs) << test::ListRecord(0, e);
        }
    }
}

// The worked slot nibbled inside by a tool of size 4 (between a third and half its width): the
// row between the arc centres first, then the outline, 11 hits 2 apart on each flat and 5 hits
// 45 degrees apart round each end on the tool-centre radius 3; the arcs keep the slot's radius.
TEST(ObroundNibble, TheWorkedSlotNibbledInsideAfterItsMiddleRow) {
    Obrounds o;
    EXPECT_EQ(test::ListRecords(o.Split(Punched(4, 0)), kNibbleFields),
              (Lines{"1: 120 'Line Profile' pt1=10.0000,0.0000 pt3=-10.0000,0.0000 par1=20.0000 par2=2.0000 "
                     "par5=20.0000 par10=180.0000 c1=11",
                     "2: 120 'Line Profile' pt1=-10.0000,-5.0000 pt2=0.0000,-5.0000 pt3=10.0000,-5.0000 "
                     "pt4=0.0000,-5.0000 par1=20.0000 par2=2.0000 par5=20.0000 c1=11 side=-1",
                     "3: 130 'Arc Profile' pt1=10.0000,-5.0000 pt2=15.0000,0.0000 pt3=10.0000,5.0000 pt4=10.0000,0.0000 "
                     "par1=5.0000 par2=15.7080 par5=3.0000 par10=270.0000 par11=180.0000 par12=45.0000 c1=5 side=-1",
                     "4: 120 'Line Profile' pt1=10.0000,5.0000 pt2=0.0000,5.0000 pt3=-10.0000,5.0000 "
                     "pt4=0.0000,5.0000 par1=20.0000 par2=2.0000 par5=20.0000 par10=180.0000 c1=11 side=-1",
                     "5: 130 'Arc Profile' pt1=-10.0000,5.0000 pt2=-15.0000,0.0000 pt3=-10.0000,-5.0000 "
                     "pt4=-10.0000,0.0000 par1=5.0000 par2=15.7080 par5=3.0000 par10=90.0000 par11=180.0000 "
                     "par12=45.0000 c1=5 side=-1 end=2:1.5000"}));
    for (const DrawingEntity& e : o.records) EXPECT_EQ(e.EndsInside, 0);
}

// What the tool and the side choose, and the counts they give: the middle row only inside with a
// tool strictly between a third and half the width; the ends nibbled on the slot's radius less
// (inside) or plus (outside) half the tool; flats and arcs take the side of the tool.
TEST(ObroundNibble, TheToolAndTheSideChooseTheHits) {
    const StationRecord obroundTool = test::MakeTool("F", 30, 10, 20);
    const StationRecord shortObround = test::MakeTool("F", 20, 10, 20);
    const struct {
        const char* name;
        DrawingEntity shape;
        std::vector<int> codes;
        int flatHits, arcHits;
        float arcStep;
        std::int16_t side;
    } cases[] = {
        {"inside, tool 4: middle row", Punched(4, 0), {120, 120, 130, 120, 130}, 11, 5, 45, -1},
        {"outside, tool 4: no middle row, radius 7", Punched(4, 1), {120, 130, 120, 130}, 11, 11, 18, 1},
        {"inside, tool 6 (not below half)", Punched(6, -1), {120, 130, 120, 130}, 11, 4, 60, -1},
        {"inside, tool 3 (not above a third)", Punched(3, -1), {120, 130, 120, 130}, 11, 6, 36, -1},
        {"outside, obround tool: its letter is not looked at", Punched(0, 1, 20, 2, &obroundTool),
         {120, 130, 120, 130}, 11, 16, 12, 1},
        {"negative width, tool 4: sizes compared unsigned, travelled clockwise", [] {
             DrawingEntity e = Punched(4, 0);
             ObroundFields(e).Width() = -10;
             return e;
         }(), {120, 120, 130, 120, 130}, 11, 5, -45, -1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Obrounds o;
        const auto records = o.Split(c.shape);
        std::vector<int> codes;
        for (const DrawingEntity& e : records) codes.push_back(e.EntityCode);
        ASSERT_EQ(codes, c.codes);
        for (const DrawingEntity& e : records) {
            if (e.EntityCode == kCodeArcProfile) {
                EXPECT_EQ(ArcFields(e).HitCount(), c.arcHits);
                EXPECT_FLOAT_EQ(ArcFields(e).AngleStep(), c.arcStep);
                EXPECT_EQ(e.Side, c.side);
            } else {
                EXPECT_EQ(LineFields(e).HitCount(), c.flatHits);
                EXPECT_FLOAT_EQ(LineFields(e).Pitch(), 2);
            }
        }
        EXPECT_EQ(records.back().EndAction.Action, kActionDwell);
    }

    // One pass of the tool: a punch of an obround tool as long as the slot (whatever the sign of
    // the length), a row along the axis for a shorter one or a tool as wide as the slot, its ends
    // kept inside by binding.
    const std::string row =
        "1: 120 'Line Profile' pt1=-15.0000,0.0000 pt3=15.0000,0.0000 par1=30.0000 inside=-1 end=2:1.5000";
    const struct {
        const char* name;
        DrawingEntity shape;
        std::string expected;
    } single[] = {
        {"obround tool as long as the slot", Punched(0, 0, 20, 2, &obroundTool), "1: 210 'Punch' end=2:1.5000"},
        {"obround tool as long as the slot of length -30", [&] {
             DrawingEntity e = Punched(0, 0, 20, 2, &obroundTool);
             ObroundFields(e).Length() = -30;
             return e;
         }(), "1: 210 'Punch' end=2:1.5000"},
        {"shorter obround tool", Punched(0, -1, 20, 2, &shortObround), row},
        {"tool as wide as the slot", Punched(10, -1), row},
        {"tool as wide as the slot of width -10", [] {
             DrawingEntity e = Punched(10, -1);
             ObroundFields(e).Width() = -10;
             return e;
         }(), row},
    };
    const test::FieldChoice rowFields = test::FieldChoice::Only({"pt1", "pt3", "par1", "par10", "side", "inside", "end"});
    for (const auto& c : single) {
        SCOPED_TRACE(c.name);
        Obrounds o;
        EXPECT_EQ(test::ListRecords(o.Split(c.shape), rowFields), (Lines{c.expected}));
        EXPECT_TRUE(o.run.Warnings.empty());
    }
}

// The worked slot 50 x 20 decomposed, pitch 4, tool 8 inside: straight length 30 in 8 hits 30/7
// apart, the ends on radius 6 in 5 hits 45 degrees apart, after the middle row. Tools of 6 and
// 10 make no middle row; a tool of 20 one row along the axis.
TEST(ShapeObroundPunched, TheWorkedCounts) {
    auto slot = [](float T) {
        DrawingEntity e = Slot(50, 20, 0, Square(T));
        ObroundFields(e).Pitch() = 4;
        ObroundFields(e).StraightLength() = 30;
        e.Side = -1;
        return e;
    };
    Obrounds o;
    const auto records = o.Decompose(slot(8));
    ASSERT_EQ(records.size(), 5u);
    for (std::size_t i : {0u, 1u, 3u}) {
        EXPECT_EQ(LineFields(records[i]).HitCount(), 8);
        EXPECT_FLOAT_EQ(LineFields(records[i]).Pitch(), 30.0f / 7);
    }
    for (std::size_t i : {2u, 4u}) {
        EXPECT_EQ(ArcFields(records[i]).HitCount(), 5);
        EXPECT_FLOAT_EQ(ArcFields(records[i]).AngleStep(), 45);
        EXPECT_FLOAT_EQ(ArcFields(records[i]).WorkRadius(), 6);
    }
    EXPECT_EQ(o.Decompose(slot(6)).size(), 4u);
    EXPECT_EQ(o.Decompose(slot(10)).size(), 4u);
    const auto row = o.Decompose(slot(20));
    ASSERT_EQ(row.size(), 1u);
    EXPECT_EQ(row[0].EndsInside, -1);
}

// The flats keep the hits the worker counts whatever the slot's turn: 20 at a pitch of 3.5 is 7
// hits 20/6 apart. Turned, the rounded corners leave a flat a ten-thousandth off 20; counted again
// by binding with the tool as it stands (across no side of a turned flat) it would get 3.
TEST(ObroundNibble, TheFlatsKeepTheirCountsInAnyTurn) {
    for (const float turn : {0.0f, 45.0f, 30.0f, 135.0f, 333.3f}) {
        for (const std::int16_t side : {-1, 1}) {
            SCOPED_TRACE(testing::Message() << "turned " << turn << " side " << side);
            DrawingEntity shape = Punched(3, side, 20, 3.3f);
            ObroundFields(shape).Angle() = turn;
            Obrounds o;
            for (const auto& records : {o.Split(shape), o.Decompose(shape)}) {
                ASSERT_EQ(records.size(), 4u);
                for (std::size_t i : {0u, 2u}) {
                    const LineFields flat(records[i]);
                    EXPECT_EQ(flat.HitCount(), 7) << test::ListRecord(static_cast<std::int32_t>(i + 1), records[i]);
                    EXPECT_FLOAT_EQ(flat.Pitch(), 20.0f / 6);
                    EXPECT_NEAR(flat.WorkLength(), 20, 2e-4);
                    DrawingEntity again = records[i];
                    BindEntity(again, o.run.Bind);
                    EXPECT_TRUE(test::SameRecord(again, records[i])) << "bound again";
                }
            }
        }
    }
}

// A slot that cannot be nibbled or has no outline writes nothing and leaves one warning naming
// its record, split or decomposed alike.
TEST(ObroundWorkers, ShapesThatCannotBeMadeAreLeftOutWithAWarning) {
    auto punched = [](float T, float F, float p, float L = 30) {
        DrawingEntity e = Punched(T, -1, F, p);
        ObroundFields(e).Length() = L;
        return e;
    };
    const struct {
        const char* name;
        DrawingEntity shape;
        const char* warning;
    } cases[] = {
        {"pitch 0", punched(4, 20, 0), "no pitch to nibble it at"},
        {"negative pitch", punched(4, 20, -2), "no pitch to nibble it at"},
        {"flat shorter than the pitch", punched(4, 1.5f, 2), "its flat is shorter than the pitch"},
        {"flats of no length (as long as wide)", punched(4, 0, 2, 10), "its flat is shorter than the pitch"},
        {"tool wider than the slot", punched(12, 20, 2), "the tool is wider than the slot"},
        {"path round the ends shorter than the pitch", punched(9, 20, 2),
         "the path around its ends is shorter than the pitch"},
        {"more hits than a record holds", punched(4, 20, 0.0005f), "more hits than a record holds"},
        {"cut slot shorter than wide", Slot(10, 30, 0, test::LaserHead()), "it is shorter than it is wide, so it has no outline to cut"},
        {"cut slot of length -10 and width 30", Slot(-10, 30, 0, test::LaserHead()),
         "it is shorter than it is wide, so it has no outline to cut"},
        {"length not a number", Slot(std::nanf(""), 10, 0, test::LaserHead()), "its size or place is not a number"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Obrounds o;
        const Lines expected{std::string("Record 9: obround left out: ") + c.warning};
        EXPECT_TRUE(o.Split(c.shape).empty());
        EXPECT_EQ(o.run.Warnings, expected);
        EXPECT_TRUE(o.Decompose(c.shape).empty());
        EXPECT_EQ(o.run.Warnings, expected);
    }
}

// The start and end of a bound line or arc, as the post reads them.
Point StartOf(const DrawingEntity& e) { return HasArcFields(e.EntityCode) ? ArcFields(e).Start() : LineFields(e).Start(); }
Point EndOf(const DrawingEntity& e) { return HasArcFields(e.EntityCode) ? ArcFields(e).End() : LineFields(e).End(); }

bool Meets(const Point& a, const Point& b) { return std::fabs(a.X - b.X) <= 2e-4f && std::fabs(a.Y - b.Y) <= 2e-4f; }

// Every cut path, split or decomposed, in any turn and with any sign of its sizes, is one
// unbroken path: each record starts where the one before ends, and the outline ends where its
// first arc began. The profile closes the same way.
TEST(ObroundWorkers, EveryPathIsUnbrokenAndTheOutlineCloses) {
    const struct {
        float L, W, A;
    } slots[] = {{30, 10, 0}, {30, 10, 90}, {30, 10, 37.5f}, {-30, 10, 0}, {-30, 10, 210}, {10, 10, 0},
                 {10, 10, 300}, {50, -20, 0}, {-50, -20, 15}, {10, -10, 45}, {30.00005f, 9.99995f, 33.3f}};
    for (const auto& s : slots) {
        for (const bool split : {true, false}) {
            for (const bool profile : {false, true}) {
                if (profile && !split) continue;
                SCOPED_TRACE(testing::Message() << "L " << s.L << " W " << s.W << " at " << s.A
                                                << (profile ? " profile" : split ? " split" : " decomposed"));
                Obrounds o;
                DrawingEntity shape = Slot(s.L, s.W, s.A, profile ? StationRecord{} : test::LaserHead());
                ObroundFields(shape).Centre() = {100, 50};
                shape.Side = -1;
                shape.LeadIn = {1, 5, 30, 0};
                shape.LeadOut = {1, 4, 300, 0};
                const auto records = split ? o.Split(shape) : o.Decompose(shape);
                ASSERT_EQ(records.size(), profile ? 4u : 7u);
                for (std::size_t i = 1; i < records.size(); ++i) {
                    EXPECT_TRUE(Meets(EndOf(records[i - 1]), StartOf(records[i])))
                        << test::ListRecord(static_cast<std::int32_t>(i), records[i - 1]) << "\n"
                        << test::ListRecord(static_cast<std::int32_t>(i + 1), records[i]);
                }
                const DrawingEntity& first = records[profile ? 0 : 1];
                const DrawingEntity& last = records[profile ? 3 : 5];
                EXPECT_TRUE(Meets(EndOf(last), StartOf(first)))
                    << test::ListRecord(0, first) << "\n" << test::ListRecord(0, last);
            }
        }
    }
}

// The paired workers write the same records but for what their own rules differ in: the
// decomposed cut path marks its lead records. Tags, tool and end action alike.
TEST(ObroundWorkers, SplitAndDecomposedRecordsAgree) {
    std::vector<DrawingEntity> shapes;
    for (const float W : {10.0f, -10.0f}) {
        DrawingEntity cut = Slot(30, W, 20, test::LaserHead());
        ObroundFields(cut).Centre() = {100, 50};
        cut.Side = 1;
        cut.LeadIn = {1, 5, 0, 0};
        cut.LeadOut = {1, 5, 90, 0};
        shapes.push_back(cut);
        ObroundFields(cut).Length() = -30;
        cut.LeadIn = {};
        shapes.push_back(cut);
    }
    for (std::int16_t side : {-1, 1}) {
        for (float T : {4.0f, 6.0f, 10.0f}) shapes.push_back(Punched(T, side));
    }
    const StationRecord obroundTool = test::MakeTool("F", 30, 10, 20);
    shapes.push_back(Punched(0, 0, 20, 2, &obroundTool));
    for (const DrawingEntity& shape : shapes) {
        SCOPED_TRACE(test::ListRecord(0, shape));
        Obrounds o;
        const auto split = o.Split(shape);
        auto decomposed = o.Decompose(shape);
        ASSERT_FALSE(split.empty());
        ASSERT_EQ(decomposed.size(), split.size());
        for (std::size_t i = 0; i < split.size(); ++i) {
            const bool in = i == 0 && shape.LeadIn.Kind == 1, out = i + 1 == split.size() && shape.LeadOut.Kind == 1;
            const std::int16_t mark = in ? 1 : out ? 2 : 0;
            EXPECT_EQ(test::LeadMarkOf(decomposed[i]), mark) << i;
            test::LeadMarkOf(decomposed[i]) = 0;
            EXPECT_TRUE(test::SameRecord(decomposed[i], split[i])) << "record " << i + 1;
            EXPECT_EQ(split[i].Tag, 3);
            EXPECT_EQ(split[i].Tag2, 4);
            EXPECT_EQ(split[i].Tool.ShapeCode, shape.Tool.ShapeCode);
            EXPECT_EQ(split[i].EndAction.Action, i + 1 == split.size() ? kActionDwell : kActionNone);
        }
    }
}

// The dispatcher: a defined tool of class 10 or more punches, any other tool or none cuts; the
// caller's record is left as it was.
TEST(ShapeObround, TheToolChoosesTheWorkerAndTheShapeIsLeftAsItWas) {
    const struct {
        std::int16_t defined, typeClass;
        std::int16_t firstCode;
    } cases[] = {{1, 10, kCodeLineProfile}, {1, 9, kCodeArcProfile}, {0, 20, kCodeArcProfile}};
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "defined " << c.defined << " class " << c.typeClass);
        Obrounds o;
        DrawingEntity shape = Punched(4, 1);
        shape.Tool.Defined = c.defined;
        shape.Tool.Station.TypeClass = c.typeClass;
        const DrawingEntity before = shape;
        const auto records = o.Decompose(shape);
        ASSERT_FALSE(records.empty());
        EXPECT_EQ(records[0].EntityCode, c.firstCode);
        EXPECT_TRUE(test::SameRecord(shape, before));
    }
}

}  // namespace
}  // namespace tarnivex
