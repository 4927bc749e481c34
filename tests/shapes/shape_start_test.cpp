#include "shapes/shape_start.h"

#include <gtest/gtest.h>

#include "fixtures/cut_off_restore.h"
#include "fixtures/scripted_ui.h"
#include "fixtures/suite_tree.h"

namespace tarnivex {
namespace {

// A restore of the machine's defaults that a kill cut off between its renames is completed, and
// told, before the shape library reads the machine's files: never half of them.
TEST(StartShapes, ARestoreOfTheDefaultsCutOffIsCompletedAndToldBeforeTheMachineIsRead) {
    test::TempDir dir;
    test::SuiteTree tree(dir);
    tree.Standard();
    const test::CutOffRestore restore = test::CutOffRestoreOfDefaults(tree);
    Suite suite;
    suite.StartDirectory = tree.ProgramDirectory();
    test::ScriptedUi ui;
    ui.AllowUnexpected();
    ShapeLibraryState state;
    const Status started = StartShapes(suite, ui, state);
    ASSERT_TRUE(started.Ok) << started.Text();
    EXPECT_TRUE(test::Restored(restore));
    EXPECT_TRUE(suite.Imperial);
    EXPECT_EQ(suite.DirectionOption, 2);
    ASSERT_FALSE(ui.Texts().empty());
    EXPECT_NE(ui.Texts().front().find(restore.Step), std::string::npos) << ui.Texts().front();
}

}  // namespace
}  // namespace tarnivex
