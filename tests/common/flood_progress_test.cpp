/*
 * Checks the percentages a progress display reports to a scripted UI, from its start to its
 * finish.
 */
#include "common/flood_progress.h"

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "fixtures/scripted_ui.h"

namespace tarnivex {
namespace {

TEST(FloodProgress, FillsWithRecordsDoneAndStopsAtTheTotal) {
    test::ScriptedUi ui;
    FloodProgress flood(ui, "Processing Grids", 3);  // total 4, one done at the start
    EXPECT_TRUE(ui.progressVisible);
    EXPECT_EQ(ui.captions, (std::vector<std::string>{"Processing Grids"}));
    for (int i = 0; i < 5; ++i) flood.Step();  // more steps than records
    flood.Finish();
    // Seven reports: the start, five steps and the finish.
    EXPECT_EQ(ui.progress, (std::vector<int>{25, 50, 75, 100, 100, 100, 100}));
    EXPECT_FALSE(ui.progressVisible);
    EXPECT_EQ(ui.eventPasses, 7);
}

// With no records the total is 1, already done at the start, hence 100 percent.
TEST(FloodProgress, EmptyDrawingStartsFull) {
    test::ScriptedUi ui;
    FloodProgress flood(ui, "Processing Nibbled Arcs", 0);
    EXPECT_EQ(flood.Percent(), 100);
}

}  // namespace
}  // namespace tarnivex
