// The shape library program as the front end's "Shapes & Tooling" entry starts it on the sample
// installation, on a virtual display of its own.
#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <optional>
#include <string>
#include <thread>

#include "common/suite.h"
#include "common/text_format.h"
#include "fixtures/temp_dir.h"
#include "frontend/launch_program.h"
#include "platform/files.h"
#include "platform/process.h"
#include "platform/ui.h"
#include "virtual_display.h"

namespace tarnivex {
namespace {

using test::TempDir;

using test::VirtualDisplay;

TEST(TarnishpDisplayTest, TheShapesEntryRunsTheWindowOverTheSamplesCustomShapeUntilFileExit) {
    TempDir dir;
    auto install = StartProcess(std::string(TARNIVEX_SOURCE_DIR) + "/scripts/install-sample",
                                {dir / "site", TARNIVEX_PROGRAM_DIR}, dir.Path());
    ASSERT_TRUE(install);
    ASSERT_EQ(install->Wait(), 0);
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
    setenv("DISPLAY", display.Name().c_str(), 1);
    unsetenv("QT_QPA_PLATFORM");
    unsetenv("WAYLAND_DISPLAY");

    // The user checks every row of the shape list ("Select All"), asks to delete them, and
    // leaves through the File menu.
    auto user = StartProcess(
        "/bin/sh",
        {"-c", "w=$(timeout 60 xdotool search --sync --name '^Shape / Tooling  Management$' | head -n 1) && "
               "[ -n \"$w\" ] && xdotool windowfocus --sync \"$w\" && sleep 0.5 && "
               "xdotool key --delay 300 Tab space Tab Tab Tab Tab space && sleep 0.5 && "
               "xdotool key --delay 300 alt+f x"},
        dir.Path());
    ASSERT_TRUE(user);
    FrontEndMenus menus;
    bool reloaded = false;
    LaunchHooks hooks;
    hooks.Reload = [&] { reloaded = true; };
    SilentUi ui;
    const LaunchOutcome outcome =
        LaunchProgram(suite, ui, menus, LaunchDefinitionFor(LaunchEntry::ShapeManager, suite), hooks);
    EXPECT_EQ(user->Wait(), 0);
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
    EXPECT_EQ(child->Wait(), 1);
    EXPECT_EQ(dir.Read("stderr"), "Tarnishp needs a graphical display: DISPLAY is not set\n");
}

}  // namespace
}  // namespace tarnivex
