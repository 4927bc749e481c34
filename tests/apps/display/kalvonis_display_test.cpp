#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cstdlib>
#include <memory>
#include <optional>
#include <string>

#include "common/text_format.h"
#include "fixtures/temp_dir.h"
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

class KalvonisDisplayTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(test::InstallSample(dir / "site", dir.Path()));
        suite.ProgramDirectory = dir / "site/program/";
        // A tool's request, written as the tool library writes it.
        ASSERT_TRUE(WriteRequestValues(suite, {IntegerText(5), "Default", LongText(1)}));
        request = Request();
        // Leaks of the system's libraries at exit are not the program's.
        setenv("LSAN_OPTIONS", "suppressions=" TARNIVEX_SOURCE_DIR "/tests/apps/display/lsan.supp", 1);
    }
    std::string Request() const { return ReadFileBytes(suite.ProgramDirectory + "Settings.cfg").value_or("<missing>"); }

    TempDir dir;
    Suite suite;
    std::string request;
};

TEST_F(KalvonisDisplayTest, AToolRequestAnsweredWithTheEnterKeyLeavesTheReply) {
    VirtualDisplay display(dir);
    ASSERT_FALSE(display.Name().empty()) << "Xvfb did not start (scripts/setup installs it)";
    display.Use();

    // The user presses Enter in the window once it is there: its default button is Ok.
    DisplayUser user("Kalvonis", [](DisplayUser& u) { return u.Close("Tool Settings", "Return"); });
    const auto status = RunAndPoll(user.Waiting(), suite.ProgramDirectory + "Kalvonis", suite.ProgramDirectory);
    EXPECT_EQ(user.Finish(), "");
    ASSERT_TRUE(status.has_value());
    EXPECT_EQ(*status, 0);
    // The reply keeps the line naming the request's writer, this test.
    EXPECT_EQ(Request(), " 5 \r\nDefault\r\n 1 \r\n******\r\n" + RequestWriterLine(ThisRequestWriter()) + "\r\n");
}

// The material program's windows come up on a display of their own.
class KalvonisWindowTest : public KalvonisDisplayTest {
protected:
    void SetUp() override {
        KalvonisDisplayTest::SetUp();
        ASSERT_TRUE(RemoveFile(suite.ProgramDirectory + "Settings.cfg"));
        display = std::make_unique<VirtualDisplay>(dir);
        ASSERT_FALSE(display->Name().empty()) << "Xvfb did not start (scripts/setup installs it)";
        display->Use();
        // The program is started through a wrapper that keeps its exit status.
        const std::string program = suite.ProgramDirectory + "Kalvonis";
        ASSERT_TRUE(RenameFile(program, suite.ProgramDirectory + "Kalvonis.real"));
        ASSERT_TRUE(ReplaceFile(program, "#!/bin/sh\n./Kalvonis.real\necho $? > Kalvonis.status\n"));
        ASSERT_EQ(chmod(program.c_str(), 0755), 0);
        suite.MaterialProgram = "Kalvonis";
    }
    std::string Status() const { return ReadFileBytes(suite.ProgramDirectory + "Kalvonis.status").value_or("<none>"); }

    std::unique_ptr<VirtualDisplay> display;
};

TEST_F(KalvonisWindowTest, TheFrontEndsMaterialDatabaseEntryRunsTheWindowUntilFileExit) {
    FrontEndMenus menus;
    std::vector<bool> enabled;
    LaunchHooks hooks;
    hooks.MenusChanged = [&] { enabled.push_back(menus.Enabled("MaterialDatabase")); };
    DisplayUser user("Kalvonis", [](DisplayUser& u) { return u.Close("Material Database", "alt+f x"); });
    const LaunchOutcome outcome =
        LaunchProgram(suite, user.Waiting(), menus, LaunchDefinitionFor(LaunchEntry::MaterialDatabase, suite), hooks);
    EXPECT_EQ(user.Finish(), "");
    EXPECT_EQ(outcome, LaunchOutcome::Ended);
    EXPECT_EQ(Status(), "0\n");
    EXPECT_EQ(enabled, (std::vector<bool>{false, true}));
    EXPECT_TRUE(menus.Enabled("MaterialDatabase"));
    EXPECT_FALSE(FileExists(suite.ProgramDirectory + "Settings.cfg"));
}

TEST_F(KalvonisWindowTest, ARequestForOneMaterialIsAnsweredInTheEditorWithTheEnterKey) {
    ASSERT_TRUE(WriteRequestValues(suite, {IntegerText(2), "Copper"}));
    const std::string request = Request();
    DisplayUser user("Kalvonis", [](DisplayUser& u) { return u.Close("Material Settings", "Return"); });
    const auto ended = RunAndPoll(user.Waiting(), suite.ProgramDirectory + "Kalvonis", suite.ProgramDirectory);
    EXPECT_EQ(user.Finish(), "");
    ASSERT_TRUE(ended.has_value());
    EXPECT_EQ(*ended, 0);
    EXPECT_EQ(Status(), "0\n");
    EXPECT_EQ(Request(), request);
    const auto lines = ReadTextLines(dir / "site/data/Material/PUNCH1/Copper.mtl");
    ASSERT_TRUE(lines);
    ASSERT_EQ(lines->size(), 23u);
    EXPECT_EQ(lines->at(0), "Description                   : Copper");
    EXPECT_EQ(lines->at(2), "Thickness (mm)                : 1.50");
    EXPECT_EQ(lines->back(), "******");
}

TEST_F(KalvonisDisplayTest, WithoutADisplayItSaysSoAndLeavesTheRequest) {
    auto child = StartProcess("/bin/sh",
                              {"-c", "exec env -u DISPLAY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM ./Kalvonis 2>'" + (dir / "stderr") + "'"},
                              suite.ProgramDirectory);
    ASSERT_TRUE(child);
    EXPECT_EQ(test::WaitAtMost(*child, "Kalvonis without a display"), 1);
    EXPECT_EQ(dir.Read("stderr"), "Kalvonis needs a graphical display: DISPLAY is not set\n");
    EXPECT_EQ(Request(), request);
}

// The database's "Bend Allowances" starts the built Tarnibnd for the chosen material; its window
// shows that material's table (a first start writes the table's default die), and closing it
// returns to the database with the request gone (its menus come back only then).
TEST_F(KalvonisWindowTest, BendAllowancesRunsTarnibndForTheChosenMaterial) {
    ASSERT_TRUE(WriteRequestValues(suite, {IntegerText(1)}));
    const std::string table = dir / "site/data/Material/PUNCH1/Galvanised 1.0.bnd";
    ASSERT_FALSE(FileExists(table));
    const std::string defaultTable = ReadFileBytes(dir / "site/data/Material/PUNCH1/Default.bnd").value_or("<none>");
    // Menu bar: File, Add New Material, Edit Material, Delete Material, Bend Allowances; the list:
    // Default, Aluminium 2.0, Galvanised 1.0. The request is copied while the table is shown;
    // the database's menus come back once the table's program has ended and the request is gone.
    const std::string bends = suite.ProgramDirectory + "Bends.cfg";
    const std::string seenPath = dir / "seen.cfg";
    DisplayUser user("Kalvonis", [&](DisplayUser& u) {
        return u.Keys("Material Database", "alt+f Right Right Right Right Return Down Down Return") &&
               u.Shown("Bend Allowances") &&
               u.Do("copying the request Bends.cfg", [&] { return CopyFileBytes(bends, seenPath).Ok; }) &&
               u.Close("Bend Allowances", "alt+f x") &&
               u.Until("the request Bends.cfg was deleted", [&] { return !FileExists(bends); }) &&
               u.Close("Material Database", "alt+f x");
    });
    const auto ended = RunAndPoll(user.Waiting(), suite.ProgramDirectory + "Kalvonis", suite.ProgramDirectory);
    EXPECT_EQ(user.Finish(), "");
    ASSERT_TRUE(ended.has_value());
    EXPECT_EQ(*ended, 0);
    EXPECT_EQ(Status(), "0\n");
    const auto seen = ReadTextLines(dir / "seen.cfg");
    ASSERT_TRUE(seen);
    ASSERT_EQ(seen->size(), 4u);
    EXPECT_EQ(seen->at(1), "\"Galvanised 1.0\",1");
    EXPECT_EQ(ReadFileBytes(table).value_or("<none>"),
              std::string("\xff\xff", 2) + "0.00 mm" + std::string(41, ' ') + std::string(160, '\0'));
    EXPECT_EQ(ReadFileBytes(dir / "site/data/Material/PUNCH1/Default.bnd").value_or("<none>"), defaultTable);
    EXPECT_FALSE(FileExists(suite.ProgramDirectory + "Bends.cfg"));
}

}  // namespace
}  // namespace tarnivex
