// The built simple material program on a machine that "Machine.lst" gives to it, started as
// the front end and the tool library start it, on a virtual display.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cstdlib>
#include <memory>
#include <optional>
#include <string>

#include "common/text_format.h"
#include "fixtures/temp_dir.h"
#include "frontend/front_end_settings.h"
#include "frontend/launch_program.h"
#include "material/material_request.h"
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

class PersoldeDisplayTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(test::InstallSample(dir / "site", dir.Path()));
        program = dir / "site/program/";
        material = dir / "site/data/Material/PUNCH1/";
        // The sample's first machine served by this program, with no settings store of its own
        // yet: the other program's store has another record length.
        ASSERT_TRUE(WriteTextLines(program + "Machine.lst", {"1, \"Punch One 30 Station Turret\", PUNCH1, Persolde, Brevlon",
                                                             "2, \"Combi One Punch And Laser\", COMBI1, Kalvonis, Brevlon",
                                                             "******"}));
        ASSERT_TRUE(RemoveFile(material + "Punch.stg"));
        // Leaks of the system's libraries at exit are not the program's.
        setenv("LSAN_OPTIONS", "suppressions=" TARNIVEX_SOURCE_DIR "/tests/apps/display/lsan.supp", 1);
    }
    std::string Request() const { return ReadFileBytes(program + "Settings.cfg").value_or("<missing>"); }
    Suite Where() const {
        Suite suite;
        suite.ProgramDirectory = program;
        return suite;
    }

    TempDir dir;
    std::string program;
    std::string material;
};

TEST_F(PersoldeDisplayTest, WithoutADisplayItSaysSoAndLeavesTheRequest) {
    for (const std::vector<std::string>& values : {std::vector<std::string>{"1"}, std::vector<std::string>{"2", "Copper"},
                                                   std::vector<std::string>{"4"}, std::vector<std::string>{"5", "Default", "1"}}) {
        ASSERT_TRUE(WriteRequestValues(Where(), values));
        const std::string request = Request();
        auto child = StartProcess("/bin/sh",
                                  {"-c", "exec env -u DISPLAY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM ./Persolde 2>'" + (dir / "stderr") + "'"},
                                  program);
        ASSERT_TRUE(child);
        EXPECT_EQ(test::WaitAtMost(*child, "Persolde without a display"), 1) << values[0];
        EXPECT_EQ(dir.Read("stderr"), "Persolde needs a graphical display: DISPLAY is not set\n");
        EXPECT_EQ(Request(), request);
    }
}

// Its windows come up on a display of their own.
class PersoldeWindowTest : public PersoldeDisplayTest {
protected:
    void SetUp() override {
        PersoldeDisplayTest::SetUp();
        display = std::make_unique<VirtualDisplay>(dir);
        ASSERT_FALSE(display->Name().empty()) << "Xvfb did not start (scripts/setup installs it)";
        display->Use();
        // The program is started through a wrapper that keeps its exit status.
        ASSERT_TRUE(RenameFile(program + "Persolde", program + "Persolde.real"));
        ASSERT_TRUE(ReplaceFile(program + "Persolde", "#!/bin/sh\n./Persolde.real\necho $? > Persolde.status\n"));
        ASSERT_EQ(chmod((program + "Persolde").c_str(), 0755), 0);
    }
    // Runs the program on a request as the tool library runs it, the user closing the window
    // titled `title` with `keys`; its exit status.
    std::string RunOn(const std::string& title, const std::string& keys) {
        DisplayUser user("Persolde", [&](DisplayUser& u) { return u.Close(title, keys); });
        const auto ended = RunAndPoll(user.Waiting(), program + "Persolde", program);
        EXPECT_EQ(user.Finish(), "");
        EXPECT_TRUE(ended.has_value());
        return ReadFileBytes(program + "Persolde.status").value_or("<none>");
    }

    std::unique_ptr<VirtualDisplay> display;
};

TEST_F(PersoldeWindowTest, TheFrontEndsMaterialDatabaseEntryStartsItForItsMachine) {
    Suite suite;
    suite.StartDirectory = program;
    SilentUi ui;
    ASSERT_TRUE(LoadSettings(suite, ui, nullptr).Ok);
    ASSERT_EQ(suite.MaterialProgram, "Persolde");
    FrontEndMenus menus;
    std::vector<bool> enabled;
    LaunchHooks hooks;
    hooks.MenusChanged = [&] { enabled.push_back(menus.Enabled("MaterialDatabase")); };
    DisplayUser user("Persolde", [](DisplayUser& u) { return u.Close("Material Database", "alt+f x"); });
    const LaunchOutcome outcome =
        LaunchProgram(suite, user.Waiting(), menus, LaunchDefinitionFor(LaunchEntry::MaterialDatabase, suite), hooks);
    EXPECT_EQ(user.Finish(), "");
    EXPECT_EQ(outcome, LaunchOutcome::Ended);
    EXPECT_EQ(ReadFileBytes(program + "Persolde.status").value_or("<none>"), "0\n");
    EXPECT_EQ(enabled, (std::vector<bool>{false, true}));
    EXPECT_FALSE(FileExists(program + "Settings.cfg"));
    // The start made this program's default store: one 38-byte record.
    EXPECT_EQ(ReadFileBytes(material + "Punch.stg").value_or("").size(), 38u);
}

TEST_F(PersoldeWindowTest, AMaterialRequestIsAnsweredInTheEditorWithTheEnterKey) {
    ASSERT_TRUE(WriteRequestValues(Where(), {IntegerText(2), "Copper"}));
    const std::string request = Request();
    EXPECT_EQ(RunOn("Material Settings", "Return"), "0\n");
    EXPECT_EQ(Request(), request);
    const auto lines = ReadTextLines(material + "Copper.mtl");
    ASSERT_TRUE(lines);
    ASSERT_EQ(lines->size(), 11u);
    EXPECT_EQ(lines->at(0), "Description                   : Copper");
    EXPECT_EQ(lines->at(7), "Maximum Nibble Increment (mm) : 6.00");
    EXPECT_EQ(lines->back(), "******");
}

TEST_F(PersoldeWindowTest, TheSettingsManagerRunsUntilFileExit) {
    ASSERT_TRUE(WriteRequestValues(Where(), {IntegerText(4)}));
    EXPECT_EQ(RunOn("Tool Settings", "alt+f x"), "0\n");
    EXPECT_FALSE(FileExists(program + "Settings.cfg"));
}

TEST_F(PersoldeWindowTest, AToolRequestAnsweredWithTheEnterKeyLeavesTheReply) {
    ASSERT_TRUE(WriteRequestValues(Where(), {IntegerText(5), "Default", LongText(1)}));
    EXPECT_EQ(RunOn("Tool Settings", "Return"), "0\n");
    EXPECT_EQ(Request(), " 5 \r\nDefault\r\n 1 \r\n******\r\n" + RequestWriterLine(ThisRequestWriter()) + "\r\n");
    EXPECT_EQ(ReadFileBytes(material + "Punch.stg").value_or("").size(), 38u);
}

}  // namespace
}  // namespace tarnivex
