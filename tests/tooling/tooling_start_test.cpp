/*
 * Runs StartTooling on a temporary suite tree and checks both the returned ToolingStart and what
 * the call leaves in the Suite. The tree on disk is the input, so a test writes whatever its case
 * needs before the call and reads the suite, the folders and the scripted ui after it. The ui
 * counts beeps and keeps texts, which tells a quiet start from one that spoke. The last test needs
 * no disk: it derives the machine classes from a type code alone.
 */
#include "tooling/tooling_start.h"

#include <gtest/gtest.h>

#include "common/tool_records.h"
#include "fixtures/cut_off_restore.h"
#include "fixtures/scripted_ui.h"
#include "fixtures/suite_tree.h"
#include "platform/files.h"

namespace tarnivex {
namespace {

// Members are constructed in declaration order, so dir has to stay above tree, which is built from
// it. The start directory is the only suite field set beforehand.
struct StartFixture {
    test::TempDir dir;
    test::SuiteTree tree{dir};
    Suite suite;
    test::ScriptedUi ui;
    StartFixture() { suite.StartDirectory = tree.ProgramDirectory(); }
    // Joins without a separator, so DataDirectory() has to end in one.
    std::string Data(const std::string& name) const { return tree.DataDirectory() + name; }
};

TEST(StartTooling, LoadsTheMachineAndTheDefaultLibraryWithItsDefaultTools) {
    StartFixture f;
    f.tree.Standard();
    ASSERT_TRUE(MakeDirectories(f.Data("Tools/PUNCH1")));
    DefaultToolRecord clearing;
    clearing.ToolNumber = 2;
    clearing.ShapeCode = "B";
    // Record numbers count from 1 and DefaultTools from 0: record 3 is expected back in
    // DefaultTools[2], while the unwritten first record reads as tool number 0.
    ASSERT_TRUE(WriteDefaultToolRecord(f.Data("Tools/PUNCH1/Full Library.dft"), 3, clearing));

    const ToolingStart start = StartTooling(f.suite, f.ui);
    ASSERT_EQ(start.Outcome, ToolingStartOutcome::Started) << start.Failure.File << " " << start.Failure.Cause;
    EXPECT_EQ(f.suite.Variant, ProgramVariant::Tarnitol);
    EXPECT_EQ(f.suite.MachineStem, "PUNCH1");
    EXPECT_TRUE(f.suite.Punching);
    EXPECT_FALSE(start.RouterMachine);
    EXPECT_EQ(f.suite.Material.ToolLibraryName, "Full Library");
    // The base keeps its final dot, so adding "dft" gives the very file written above.
    EXPECT_EQ(f.suite.Material.ToolBase, f.Data("Tools/PUNCH1/Full Library."));
    EXPECT_EQ(f.suite.Material.DefaultTools[2], clearing);
    EXPECT_EQ(f.suite.Material.DefaultTools[0].ToolNumber, 0);
    for (const char* folder : {"Tools/PUNCH1", "Turrets/PUNCH1", "Profiles/PUNCH1"})
        EXPECT_TRUE(DirectoryExists(f.Data(folder))) << folder;
    EXPECT_EQ(f.ui.beeps, 0);
}

// A restore of the machine's defaults that a kill cut off between its renames is completed, and
// told, before the tool library reads the machine's files: never half of them.
TEST(StartTooling, ARestoreOfTheDefaultsCutOffIsCompletedAndToldBeforeTheMachineIsRead) {
    StartFixture f;
    f.tree.Standard();
    const test::CutOffRestore restore = test::CutOffRestoreOfDefaults(f.tree);
    f.ui.AllowUnexpected();
    const ToolingStart start = StartTooling(f.suite, f.ui);
    ASSERT_EQ(start.Outcome, ToolingStartOutcome::Started) << start.Failure.File << " " << start.Failure.Cause;
    EXPECT_TRUE(test::Restored(restore));
    // Taken from the suite and not from the files, these two values show that the machine was read
    // after the restore was completed.
    EXPECT_TRUE(f.suite.Imperial);
    EXPECT_EQ(f.suite.DirectionOption, 2);
    // Stops the test here when nothing was told, because front() on an empty vector is undefined.
    ASSERT_FALSE(f.ui.Texts().empty());
    EXPECT_NE(f.ui.Texts().front().find(restore.Step), std::string::npos) << f.ui.Texts().front();
}

// The tool library started while the front end restores the machine's defaults, the step held
// between its renames: it read the half-restored machine files and said nothing. It waits for
// the restore now and reads the machine as restored.
TEST(StartTooling, ARestoreOfTheDefaultsUnderWayIsWaitedForBeforeTheMachineIsRead) {
    StartFixture f;
    f.tree.Standard();
    test::HeldRestore held(f.tree);
    // Nothing else in this test finishes the restore, so Finished() holds afterwards only if the
    // start reached its wait. The hook must be set before StartTooling, which runs on this same
    // thread.
    f.ui.beforeWait = [&] { held.Finish(); };
    const ToolingStart start = StartTooling(f.suite, f.ui);
    ASSERT_EQ(start.Outcome, ToolingStartOutcome::Started) << start.Failure.File << " " << start.Failure.Cause;
    EXPECT_TRUE(held.Finished()) << "the start did not wait for the restore";
    EXPECT_TRUE(test::Restored(held.Restore));
    EXPECT_TRUE(f.suite.Imperial);
    EXPECT_EQ(f.suite.DirectionOption, 2);
    EXPECT_EQ(f.ui.Texts(), std::vector<std::string>{});
}

TEST(StartTooling, WithoutTheDrawingProgramsBeepsAndLoadsNothing) {
    StartFixture f;
    f.tree.WriteConfig();
    f.tree.WriteMachineList({"1, \"Punch\", PUNCH1, Kalvonis, Brevlon", "******"});
    f.tree.WriteMachineFiles(test::MachineFiles{});
    // The configuration, the list and the machine files are all written, which leaves the absent
    // "Tarnidrw.exe" as the reason for NotInstalled.
    f.tree.InstallPrograms({"Tarniprg.exe"});
    const ToolingStart start = StartTooling(f.suite, f.ui);
    EXPECT_EQ(start.Outcome, ToolingStartOutcome::NotInstalled);
    EXPECT_EQ(f.ui.beeps, 1);
    // An empty stem and no Tools folder show that the start ended before it loaded a machine or
    // made folders.
    EXPECT_TRUE(f.suite.MachineStem.empty());
    EXPECT_FALSE(DirectoryExists(f.Data("Tools")));
}

TEST(StartTooling, RouterMachineGetsItsToolFoldersButDoesNotPunch) {
    StartFixture f;
    f.tree.WriteConfig();
    f.tree.WriteMachineList({"1, \"Router\", ROUT1, Kalvonis, Brevlon", "******"});
    test::MachineFiles router;
    // Has to match the third field of the list line, which leads from the list to the machine's
    // files.
    router.stem = "ROUT1";
    router.typeCode = 45;
    f.tree.WriteMachineFiles(router);
    f.tree.InstallPrograms({"Tarnidrw.exe", "Tarniprg.exe"});
    const ToolingStart start = StartTooling(f.suite, f.ui);
    ASSERT_EQ(start.Outcome, ToolingStartOutcome::Started) << start.Failure.File << " " << start.Failure.Cause;
    EXPECT_TRUE(start.RouterMachine);
    EXPECT_FALSE(f.suite.Punching);
    EXPECT_TRUE(DirectoryExists(f.Data("Tools/ROUT1")));
    EXPECT_TRUE(DirectoryExists(f.Data("Profiles/ROUT1")));
}

TEST(StartTooling, FailedConfigurationIsReported) {
    StartFixture f;  // no "Tarnivex.cfg"
    const ToolingStart start = StartTooling(f.suite, f.ui);
    // No programs are installed by this test either, yet the outcome is Failed and not
    // NotInstalled: the configuration problem is reported first.
    EXPECT_EQ(start.Outcome, ToolingStartOutcome::Failed);
    EXPECT_FALSE(start.Failure.File.empty());
}

TEST(StartTooling, MachineClassesOfTheToolLibrary) {
    // The codes sit on both sides of a class limit where it matters: 39 still punches and
    // profiles, 40 is a router and does neither.
    struct Case {
        std::int16_t code;
        bool punching, profiling, router;
    } cases[] = {
        {10, true, false, false}, {15, true, true, false}, {39, true, true, false},
        {40, false, false, true}, {45, false, false, true},        {50, false, false, false},
        {5, false, true, false},
    };
    for (const Case& c : cases) {
        // A new Suite for each code keeps the flags of the case before from hiding one that was
        // not set.
        Suite s;
        s.MachineTypeCode = c.code;
        EXPECT_EQ(ApplyToolingMachineClasses(s), c.router) << c.code;
        EXPECT_EQ(s.Punching, c.punching) << c.code;
        EXPECT_EQ(s.Profiling, c.profiling) << c.code;
        EXPECT_EQ(s.PunchAndProfile, c.punching && c.profiling) << c.code;
    }
}

}  // namespace
}  // namespace tarnivex
