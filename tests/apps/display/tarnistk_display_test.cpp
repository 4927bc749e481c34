#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cstdlib>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "common/suite.h"
#include "fixtures/temp_dir.h"
#include "frontend/launch_program.h"
#include "platform/files.h"
#include "platform/process.h"
#include "platform/ui.h"
#include "display_driver.h"
#include "virtual_display.h"

namespace tarnivex::test {
namespace {

// The sample installation with the built stock manager, on a virtual display of its own.
class TarnistkDisplayTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(InstallSample(dir / "site", dir.Path()));
        suite.ProgramDirectory = dir / "site/program/";
        // Leaks of the system's libraries at exit are not the program's.
        setenv("LSAN_OPTIONS", "suppressions=" TARNIVEX_SOURCE_DIR "/tests/apps/display/lsan.supp", 1);
    }
    std::string List() const { return dir.Read("site/data/Material/PUNCH1/Stock.lst"); }

    TempDir dir;
    Suite suite;
};

TEST_F(TarnistkDisplayTest, TheFrontEndsEntryRunsTheWindowAndAnItemAddedByKeysIsInTheList) {
    VirtualDisplay display(dir);
    ASSERT_FALSE(display.Name().empty()) << "Xvfb did not start (scripts/setup installs it)";
    display.Use();
    // The program is started through a wrapper that keeps its exit status.
    const std::string program = suite.ProgramDirectory + "Tarnistk";
    ASSERT_TRUE(RenameFile(program, suite.ProgramDirectory + "Tarnistk.real"));
    ASSERT_TRUE(ReplaceFile(program, "#!/bin/sh\n./Tarnistk.real\necho $? > Tarnistk.status\n"));
    ASSERT_EQ(chmod(program.c_str(), 0755), 0);
    const std::string before = List();

    // Add: a material by its first letter, no description, the sizes typed, grain X as it
    // comes, quantity 7, Enter, which saves the item; then File, Exit.
    DisplayUser user("Tarnistk", [&](DisplayUser& u) {
        return u.Keys("Stock Manager", "alt+a m Tab Tab 3 0 0 0 Tab 1 5 0 0 Tab Tab 7 Return") &&
               u.Until("the item added to Stock.lst", [&] { return List() != before; }) &&
               u.Close("Stock Manager", "alt+f x");
    });
    FrontEndMenus menus;
    std::vector<bool> enabled;
    LaunchHooks hooks;
    hooks.MenusChanged = [&] { enabled.push_back(menus.Enabled("StockManager")); };
    const LaunchOutcome outcome =
        LaunchProgram(suite, user.Waiting(), menus, LaunchDefinitionFor(LaunchEntry::StockManager, suite), hooks);
    EXPECT_EQ(user.Finish(), "");
    EXPECT_EQ(outcome, LaunchOutcome::Ended);
    EXPECT_EQ(dir.Read("site/program/Tarnistk.status"), "0\n");
    EXPECT_EQ(enabled, (std::vector<bool>{false, true}));
    EXPECT_TRUE(menus.Enabled("StockManager"));
    // Started without a request: none is left behind.
    EXPECT_FALSE(FileExists(suite.ProgramDirectory + "Settings.cfg"));
    ASSERT_GT(before.size(), 8u);
    EXPECT_EQ(List(), before.substr(0, before.size() - 8) +
                          "4, \"3000x1500  Mild Steel 1.5 (X)\", \"Mild Steel 1.5\", 1.5, 3000, 1500, 1, 7\r\n******\r\n");
}

TEST_F(TarnistkDisplayTest, WithoutADisplayItSaysSoAndEnds) {
    auto child = StartProcess("/bin/sh",
                              {"-c", "exec env -u DISPLAY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM ./Tarnistk 2>'" + (dir / "stderr") + "'"},
                              suite.ProgramDirectory);
    ASSERT_TRUE(child);
    EXPECT_EQ(WaitAtMost(*child, "Tarnistk without a display"), 1);
    EXPECT_EQ(dir.Read("stderr"), "Tarnistk needs a graphical display: DISPLAY is not set\n");
}

}  // namespace
}  // namespace tarnivex::test
