/*
 * Checks the turning of cruciform arcs, here a quarter turn either way with an M tool, into single
 * punches at the arc's work start. One test converts a bound record directly with
 * CruciformToPunch; the other saves a drawing, runs ProcessCruciforms over the file and loads it
 * again to see that the neighbours are untouched.
 */
#include <gtest/gtest.h>

#include "drawing/bind.h"
#include "hits_fixture.h"
#include "program/hits/passes.h"
#include "program/hits/split.h"

namespace tarnivex::test {
namespace {

using Cruciforms = HitsTest;

DrawingEntity CruciformArc(float sweep, const char* letter = "M") {
    DrawingEntity arc = MakeArc(kCodeArcProfile, 20, 30, 10, 0, sweep, MakeTool(letter, 8, 2, 15));
    arc.Tool.Dims(3) = 4;
    arc.Side = 1;
    arc.Tag = 42;
    return arc;
}

TEST_F(Cruciforms, CruciformBecomesOnePunchAtItsHitKeepingToolAndKind) {
    DrawingEntity arc = CruciformArc(-90);
    BindEntity(arc, run.Bind);
    // Second tool, lead-in and end action are filled in so that their clearing shows; the main
    // tool and the tag must survive.
    arc.Tool2 = MakeTool("B", 5, 5, 15);
    arc.LeadIn = {1, 3, 0, 0};
    arc.EndAction = {kActionStop, 0};
    // Read while the record is still an arc. It must differ from the centre, or a punch wrongly
    // placed at the centre would pass.
    const Point hit = ArcFields(arc).WorkStart();
    ASSERT_NE(hit, ArcFields(arc).Centre());

    DrawingEntity e = arc;
    CruciformToPunch(e, run.Bind);
    EXPECT_EQ(e.EntityCode, kCodePunch);
    EXPECT_EQ(e.EntityName, std::string("Punch") + std::string(13, ' '));
    for (int i = 1; i <= 6; ++i) EXPECT_EQ(e.Points(i), hit) << i;
    EXPECT_EQ(e.Tool, arc.Tool);
    EXPECT_EQ(e.Tag, 42);
    EXPECT_EQ(e.Tool2.Defined, 0);
    EXPECT_EQ(e.LeadIn, EntityLead{});
    EXPECT_EQ(e.EndAction, EndAction{});
    EXPECT_EQ(ArcFields(e).Sweep(), 0);  // the arc's sweep goes with it
}

TEST_F(Cruciforms, PassTurnsOnlyCruciformsIntoPunchesWhereTheyStand) {
    DrawingEntity cruciform = CruciformArc(90);
    BindEntity(cruciform, run.Bind);
    // Only the second record qualifies: the third has the M tool but sweeps 45, the fourth sweeps
    // 90 but has an A tool.
    const std::string path = Builder()
                                 .Add(MakePunch(1, 1))
                                 .AddRaw(cruciform)
                                 .Add(CruciformArc(45))
                                 .Add(CruciformArc(90, "A"))
                                 .Save(dir / "Progsplt.drw");
    const Drawing before = Load(path);
    ASSERT_TRUE(ProcessCruciforms(run, path));
    const Drawing after = Load(path);
    EXPECT_EQ(Codes(after.Entities),
              (std::vector<int>{kCodePunch, kCodePunch, kCodeArcProfile, kCodeArcProfile}));
    EXPECT_EQ(PunchFields(after.Entities[1]).Hit(), ArcFields(cruciform).WorkStart());
    EXPECT_EQ(after.Entities[1].Tag, 42);
    EXPECT_EQ(after.Entities[0], before.Entities[0]);
    EXPECT_EQ(after.Entities[2], before.Entities[2]);
    EXPECT_EQ(after.Entities[3], before.Entities[3]);
    EXPECT_EQ(after.Header, before.Header);
}

}  // namespace
}  // namespace tarnivex::test
