/*
 * Runs the sample installation script into a temporary folder and checks that the suite can start
 * from what it leaves there. SetUp makes a fake program, runs the script and requires exit code 0.
 * Started then reads the installed configuration and loads one machine, and the tests compare the
 * filled Suite with the sample's data. The folder is state that the steps of a test share, so a
 * choice written to Tarnivex.cfg by one step is seen by the next.
 */
#include <gtest/gtest.h>

#include <filesystem>

#include "common/machine_list.h"
#include "common/suite_config.h"
#include "fixtures/suite_tree.h"
#include "fixtures/temp_dir.h"
#include "platform/files.h"
#include "platform/process.h"

namespace tarnivex {
namespace {

using test::SuiteTree;
using test::TempDir;

// Installs data/sample with scripts/install-sample; the fake bin folder stands for build/bin.
class SampleInstallTest : public ::testing::Test {
protected:
    void SetUp() override {
        bin = dir / "bin";
        std::filesystem::create_directories(bin);
        SuiteTree::WriteLines(bin + "/Tarniprg", {"#!/bin/sh", "exit 0"});
        // owner_all includes the execute bit, which the shell stub needs to count as a runnable
        // program.
        std::filesystem::permissions(bin + "/Tarniprg", std::filesystem::perms::owner_all);
        // A fatal failure in SetUp keeps the test body from running against a half-made site.
        ASSERT_EQ(Install(), 0);
    }
    // Gives the script's exit code, or -1 when no child was started, so SetUp's comparison with 0
    // catches both.
    int Install() const {
        auto child = StartProcess(std::string(TARNIVEX_SOURCE_DIR) + "/scripts/install-sample",
                                  {dir / "site", bin}, dir.Path());
        return child ? child->Wait() : -1;
    }
    // The configuration is read first because LoadMachine is handed the JobDirectoryName the suite
    // holds afterwards. The checks are EXPECT, since an ASSERT cannot be used in a function that
    // returns a value.
    Suite Started(std::int16_t machine) const {
        Suite s;
        s.StartDirectory = program;
        EXPECT_TRUE(ReadSystemConfig(s));
        EXPECT_TRUE(LoadMachine(s, machine, s.JobDirectoryName));
        return s;
    }
    // Must stay declared before program, whose initialiser uses it.
    TempDir dir;
    std::string bin;
    std::string program = dir / "site/program/";
};

TEST_F(SampleInstallTest, ConfigurationGetsTheInstallationsFolders) {
    EXPECT_EQ(*ReadTextLines(program + "Tarnivex.cfg"),
              (std::vector<std::string>{program, dir / "site/data/", dir / "site/jobs/", " 1 ", "Tarnivex", "******"}));
    EXPECT_TRUE(std::filesystem::is_symlink(program + "Tarniprg"));
    EXPECT_NE(Install(), 0) << "a second install over the first is refused";
}

TEST_F(SampleInstallTest, BothMachinesStartWithTheirData) {
    Suite punch = Started(1);
    EXPECT_TRUE(punch.DrawInstalled);
    EXPECT_EQ(punch.MachineCount, 2);
    EXPECT_EQ(punch.MachineStem, "PUNCH1");
    EXPECT_EQ(punch.MaterialProgram, "Kalvonis");
    EXPECT_EQ(punch.PostProgram, "Brevlon");
    EXPECT_TRUE(punch.Punching);
    EXPECT_FALSE(punch.Profiling);
    EXPECT_EQ(punch.TurretStationCount, 30);
    EXPECT_EQ(punch.ClampCount, 2);
    EXPECT_TRUE(punch.PostParameterSwitch);
    EXPECT_EQ(punch.JobDirectory, dir / "site/jobs/PUNCH1/Tarnivex/");
    EXPECT_TRUE(std::filesystem::is_directory(dir / "site/data/Data/Default"));

    Suite combi = Started(2);
    EXPECT_EQ(combi.MachineStem, "COMBI1");
    EXPECT_TRUE(combi.PunchAndProfile);
    EXPECT_EQ(combi.TurretStationCount, 20);
    EXPECT_EQ(combi.ClampCount, 3);
    EXPECT_TRUE(combi.TerminalHeader);
    // Index 3 is the fourth line, " 1 " after installing. Loading machine 2 rewrote it, and the
    // plain StartSuite below depends on that.
    EXPECT_EQ(ReadTextLines(program + "Tarnivex.cfg")->at(3), " 2 ");

    Suite again;
    again.StartDirectory = program;
    ASSERT_TRUE(StartSuite(again));
    EXPECT_EQ(again.MachineStem, "COMBI1") << "the machine chosen last is the configured one";
}

}  // namespace
}  // namespace tarnivex
