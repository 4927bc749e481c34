/*
 * Feeds drawing records one by one to AddClampZone and checks the clamp positions found in them
 * afterwards. InitClampZones takes the starting positions from the suite, and the ClampZones
 * object carries them from one record to the next, so the order of calls matters. A reposition
 * subtracts its distance, a sheet manipulation restores the start, and a punch changes nothing.
 */
#include "program/hits/clamp_zones.h"

#include <gtest/gtest.h>

#include "drawing/entity_fields.h"
#include "fixtures/drawing_builder.h"

namespace tarnivex {
namespace {

DrawingEntity Reposition(float distance) {
    DrawingEntity e = test::MakeAt(kCodeReposition, 0, 0);
    PointEntityFields(e).MoveDistance() = distance;
    return e;
}

TEST(ClampZones, RepositionsShiftTheClampsAndASheetManipulationPutsThemBack) {
    Suite suite;
    suite.SpecValue[10] = 100;
    suite.SpecValue[11] = 900;
    ClampZones zones;
    InitClampZones(zones, suite);

    struct Row {
        DrawingEntity entity;
        float clamp1, clamp2;
    };
    // Each row continues from the one before: 100 and 900 less 500 give -400 and 400, and a
    // further 300 gives -700 and 100. The third row resets, so the last is 100 - 300 and 900 -
    // 300.
    Row rows[] = {
        {Reposition(500), -400, 400},
        {Reposition(300), -700, 100},
        {test::MakeAt(kCodeSheetManipulation, 0, 0), 100, 900},
        {Reposition(300), -200, 600},
    };
    std::int32_t record = 2;
    for (Row& row : rows) {
        AddClampZone(zones, record++, row.entity);
        EXPECT_EQ(PointEntityFields(row.entity).Clamp1(), row.clamp1) << "record " << record - 1;
        EXPECT_EQ(PointEntityFields(row.entity).Clamp2(), row.clamp2) << "record " << record - 1;
    }

    // A new copy-back starts from the machine's positions again.
    InitClampZones(zones, suite);
    DrawingEntity again = Reposition(500);
    AddClampZone(zones, 2, again);
    EXPECT_EQ(PointEntityFields(again).Clamp1(), -400);
    EXPECT_EQ(PointEntityFields(again).Clamp2(), 400);
}

TEST(ClampZones, OtherRecordsAreLeftAloneAndDoNotMoveTheClamps) {
    Suite suite;
    suite.SpecValue[10] = 100;
    suite.SpecValue[11] = 900;
    ClampZones zones;
    InitClampZones(zones, suite);

    DrawingEntity punch = test::MakePunch(10, 20);
    // A reposition's distance and clamp on a record that is no reposition.
    PointEntityFields(punch).MoveDistance() = 500;
    PointEntityFields(punch).Clamp1() = 7;
    const DrawingEntity before = punch;
    AddClampZone(zones, 2, punch);
    EXPECT_EQ(punch, before);

    // Had the punch's 500 been counted, the first clamp would come out at -450 instead of 100 -
    // 50.
    DrawingEntity reposition = Reposition(50);
    AddClampZone(zones, 3, reposition);
    EXPECT_EQ(PointEntityFields(reposition).Clamp1(), 50);
    EXPECT_EQ(PointEntityFields(reposition).Clamp2(), 850);
}

}  // namespace
}  // namespace tarnivex
