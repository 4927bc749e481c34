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

namespace tarnivex {
namespace {

using test::TempDir;

// Xvfb on a display number of its own, ended with the test.
class ShapesDisplay {
public:
    explicit ShapesDisplay(const TempDir& dir) {
        const std::string number = dir / "display";
        auto server = StartProcess("/bin/sh", {"-c", "exec Xvfb -displayfd 1 -nolisten tcp -screen 0 1024x768x24 >'" + number + "' 2>/dev/null"},
                                   dir.Path());
        if (!server) return;
        server_ = std::move(*server);
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        while (std::chrono::steady_clock::now() < deadline && server_.Running()) {
            const std::string text = ReadFileBytes(number).value_or("");
            if (!text.empty() && text.back() == '\n') {
                name_ = ":" + TrimBlanks(text.substr(0, text.size() - 1));
                return;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
    }
    ~ShapesDisplay() {
        if (server_.Valid() && server_.Running()) {
            kill(server_.Pid(), SIGTERM);
            server_.Wait();
        }
    }
    const std::string& Name() const { return name_; }

private:
    ChildProcess server_;
    std::string name_;
};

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
    ShapesDisplay display(dir);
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
