// The shape library program as the front end's "Shapes & Tooling" entry starts it on the sample
// installation, on a virtual display of its own.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "common/suite.h"
#include "common/text_format.h"
#include "fixtures/temp_dir.h"
#include "frontend/launch_program.h"
#include "platform/files.h"
#include "platform/process.h"
#include "platform/ui.h"
#include "display_driver.h"
#include "virtual_display.h"

namespace tarnivex {
namespace {

using test::DisplayUser;
using test::TempDir;
using test::VirtualDisplay;

TEST(TarnishpDisplayTest, TheShapesEntryRunsTheWindowOverTheSamplesCustomShapeUntilFileExit) {
    TempDir dir;
    ASSERT_TRUE(test::InstallSample(dir / "site", dir.Path()));
    Suite suite;
    suite.ProgramDirectory = dir / "site/program/";
    setenv("LSAN_OPTIONS", "suppressions=" TARNIVEX_SOURCE_DIR "/tests/apps/display/lsan.supp", 1);
    // The window's questions are logged and answered with their default, No.
    const std::string log = dir / "ui.log";
    setenv("TARNIVEX_UI_LOG", log.c_str(), 1);
    struct Unset {
        ~Unset() { unsetenv("TARNIVEX_UI_LOG"); }
    } unsetLog;
    VirtualDisplay display(dir);
    ASSERT_FALSE(display.Name().empty()) << "Xvfb did not start (scripts/setup installs it)";
    display.Use();

    // The user checks every row of the shape list ("Select All"), asks to delete them, and,
    // once the question was answered, leaves through the File menu.
    DisplayUser user("Tarnishp", [&](DisplayUser& u) {
        return u.Keys("Shape / Tooling  Management", "Tab space Tab Tab Tab Tab space") &&
               u.Until("the question to delete", [&] { return !ReadFileBytes(log).value_or("").empty(); }) &&
               u.Close("Shape / Tooling  Management", "alt+f x");
    });
    FrontEndMenus menus;
    bool reloaded = false;
    LaunchHooks hooks;
    hooks.Reload = [&] { reloaded = true; };
    const LaunchOutcome outcome =
        LaunchProgram(suite, user.Waiting(), menus, LaunchDefinitionFor(LaunchEntry::ShapeManager, suite), hooks);
    EXPECT_EQ(user.Finish(), "");
    EXPECT_EQ(outcome, LaunchOutcome::Ended);
    EXPECT_TRUE(reloaded);
    // One row was listed: the sample's one custom shape that a drawing uses. It is kept.
    EXPECT_EQ(ReadFileBytes(log).value_or("<none>"), "Tarnishp\tTarnivex\tDelete 1 Shape ?\tYes/No\tNo\n");
    EXPECT_TRUE(FileExists(dir / "site/data/Shapes/PUNCH1/Custom/Keyhole/0.drw"));
}

TEST(TarnishpDisplayTest, WithoutADisplayItSaysSoAndEnds) {
    TempDir dir;
    auto child = StartProcess("/bin/sh",
                              {"-c", "exec env -u DISPLAY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM '" TARNIVEX_PROGRAM_DIR
                                     "/Tarnishp' 2>'" + (dir / "stderr") + "' </dev/null"},
                              dir.Path());
    ASSERT_TRUE(child);
    EXPECT_EQ(test::WaitAtMost(*child, "Tarnishp without a display"), 1);
    EXPECT_EQ(dir.Read("stderr"), "Tarnishp needs a graphical display: DISPLAY is not set\n");
}

}  // namespace
}  // namespace tarnivex
