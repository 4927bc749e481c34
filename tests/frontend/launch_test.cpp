#include "frontend/launch_program.h"

#include <functional>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <sys/stat.h>

#include "common/suite.h"
#include "fixtures/forked_child.h"
#include "fixtures/scripted_ui.h"
#include "fixtures/temp_dir.h"
#include "material/material_request.h"
#include "platform/files.h"
#include "platform/owner_lock.h"
#include "platform/process.h"

namespace tarnivex {
namespace {

// A child that records its arguments, folder and the request file, then runs until the test
// creates "<name>.release" in the program folder.
void InstallChild(const std::string& programDirectory, const std::string& name) {
    const std::string script =
        "#!/bin/sh\n"
        "echo \"$#\" > " + name + ".out\n"
        "pwd >> " + name + ".out\n"
        "cat Settings.cfg >> " + name + ".out 2>/dev/null\n"
        "while [ ! -e " + name + ".release ]; do sleep 0.01; done\n";
    const std::string path = programDirectory + name;
    ASSERT_TRUE(ReplaceFile(path, script));
    ASSERT_EQ(::chmod(path.c_str(), 0755), 0);
}

class LaunchTest : public ::testing::Test {
protected:
    LaunchTest() {
        suite.ProgramDirectory = dir.Path();
        suite.MaterialProgram = "Kalvonis";
        // The wait loop's passes are short; its onWait stands in for the user and the window.
        ui.longestPause = 5;
        hooks.MenusChanged = [this] { ++menuRedraws; };
        hooks.Reload = [this] {
            reloads.push_back(menus.Enabled("CreateProgram") ? "enabled" : "disabled");
        };
    }
    void Release(const std::string& name) { dir.Write(name + ".release", ""); }

    test::TempDir dir;
    Suite suite;
    test::ScriptedUi ui;
    FrontEndMenus menus;
    LaunchHooks hooks;
    int menuRedraws = 0;
    std::vector<std::string> reloads;
};

TEST_F(LaunchTest, MissingProgramBeepsAndTellsWithTheEntrysText) {
    struct Case {
        LaunchEntry entry;
        const char* message;
    };
    const Case cases[] = {
        {LaunchEntry::CreateProgram, "Program Creation is Unavailable !"},
        {LaunchEntry::ShapeManager, "Shapes & Tooling is Unavailable !"},
        {LaunchEntry::MaterialDatabase, "Material Database Unavailable !"},
        {LaunchEntry::ProfileSettings, "Settings Manager Unavailable !"},
    };
    for (const auto& c : cases) {
        ui.Answer(MessageAnswer::Ok);
        const LaunchOutcome outcome = LaunchProgram(suite, ui, menus, LaunchDefinitionFor(c.entry, suite), hooks);
        EXPECT_EQ(outcome, LaunchOutcome::Missing);
        ASSERT_FALSE(ui.messages.empty());
        EXPECT_EQ(ui.messages.back().text, c.message);
        EXPECT_TRUE(ui.messages.back().beep);
    }
    EXPECT_EQ(ui.messages.size(), 4u);
    EXPECT_EQ(ui.beeps, 4);
    EXPECT_FALSE(FileExists(dir / "Settings.cfg"));  // no request for a missing program
    EXPECT_EQ(menuRedraws, 0);
    EXPECT_TRUE(menus.Enabled("CreateProgram"));
}

// A program file that is there but cannot be run is not "missing": the message names it.
TEST_F(LaunchTest, AProgramThatIsThereButCannotRunIsNamed) {
    const struct {
        LaunchEntry entry;
        const char* file;
        const char* message;
    } cases[] = {
        {LaunchEntry::CreateProgram, "Tarniprg.exe", "Program Creation is Unavailable !"},
        {LaunchEntry::ToolLibrary, "Tarnitol", "Tool Library is Unavailable !"},
        {LaunchEntry::MaterialDatabase, "Kalvonis", "Material Database Unavailable !"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.file);
        const std::string file = dir.Write(c.file, "#!/bin/sh\n");
        ASSERT_EQ(::chmod(file.c_str(), 0644), 0);
        ui.messages.clear();
        ui.Answer(MessageAnswer::Ok);
        EXPECT_EQ(LaunchProgram(suite, ui, menus, LaunchDefinitionFor(c.entry, suite), hooks), LaunchOutcome::Missing);
        ASSERT_EQ(ui.messages.size(), 1u);
        EXPECT_EQ(ui.messages[0].text, std::string(c.message) + "\n\n" + file + "\nis there, but it cannot be run.");
        EXPECT_TRUE(ui.messages[0].beep);
        EXPECT_FALSE(FileExists(dir / "Settings.cfg"));
    }
}

TEST_F(LaunchTest, MaterialProgramNameMustStayInTheProgramFolder) {
    InstallChild(dir.Path(), "Kalvonis");
    suite.MaterialProgram = "../Kalvonis";
    ui.Answer(MessageAnswer::Ok);
    EXPECT_EQ(LaunchProgram(suite, ui, menus, LaunchDefinitionFor(LaunchEntry::MaterialDatabase, suite), hooks),
              LaunchOutcome::Missing);
    EXPECT_EQ(ui.Texts(), (std::vector<std::string>{"Material Database Unavailable !"}));
}

TEST_F(LaunchTest, GeneratorRunsWithEntryDisabledThenReloads) {
    InstallChild(dir.Path(), "Tarniprg");
    int waits = 0;
    bool disabledWhileRunning = true;
    ui.onWait = [&] {
        ++waits;
        disabledWhileRunning = disabledWhileRunning && !menus.Enabled("CreateProgram");
        // The rest of the menu stays live, also across the whole bar being switched back on.
        EnableFrontEndMenus(menus, suite);
        EXPECT_TRUE(menus.Enabled("DrawingPackage"));
        EXPECT_TRUE(menus.Enabled("ToolLibrary"));
        if (waits == 3) Release("Tarniprg");
    };
    EXPECT_EQ(LaunchProgram(suite, ui, menus, LaunchDefinitionFor(LaunchEntry::CreateProgram, suite), hooks),
              LaunchOutcome::Ended);
    EXPECT_GE(waits, 3);
    EXPECT_TRUE(disabledWhileRunning);
    EXPECT_EQ(reloads, (std::vector<std::string>{"disabled"}));  // reload first, then the entry
    EXPECT_TRUE(menus.Enabled("CreateProgram"));
    EXPECT_EQ(menuRedraws, 2);
    // No arguments, started in the program folder.
    EXPECT_EQ(dir.Read("Tarniprg.out"), "0\n" + ResolveExisting(dir.Path().substr(0, dir.Path().size() - 1)) + "\n");
}

TEST_F(LaunchTest, StockManagerAndToolLibraryDoNotReload) {
    for (LaunchEntry entry : {LaunchEntry::StockManager, LaunchEntry::ToolLibrary}) {
        const LaunchDefinition def = LaunchDefinitionFor(entry, suite);
        const std::string name = def.ProgramFile.substr(0, def.ProgramFile.size() - 4);
        InstallChild(dir.Path(), name);
        Release(name);
        EXPECT_EQ(LaunchProgram(suite, ui, menus, def, hooks), LaunchOutcome::Ended);
    }
    EXPECT_TRUE(reloads.empty());
}

TEST_F(LaunchTest, MaterialRequestWrittenForTheChildAndGoneAfterwards) {
    InstallChild(dir.Path(), "Kalvonis");
    for (auto [entry, mode] : {std::pair{LaunchEntry::MaterialDatabase, "1"}, {LaunchEntry::ProfileSettings, "7"}}) {
        SCOPED_TRACE(mode);
        ui.onWait = [&] { Release("Kalvonis"); };
        EXPECT_EQ(LaunchProgram(suite, ui, menus, LaunchDefinitionFor(entry, suite), hooks), LaunchOutcome::Ended);
        const std::string out = dir.Read("Kalvonis.out");
        EXPECT_NE(out.find(std::string(mode) + "\r\n******\r\n"), std::string::npos) << out;
        EXPECT_FALSE(FileExists(dir / "Settings.cfg"));
        RemoveFile(dir / "Kalvonis.release");
    }
    EXPECT_TRUE(reloads.empty());
}

// The request file has a fixed name: a program that still runs (a job road's generator, the tool
// library) may have written it for its own material program. It used to be overwritten before
// the launch and deleted after it, under that program's feet.
TEST_F(LaunchTest, TheMaterialRequestOfAnotherProgramThatRunsIsNeitherReplacedNorRemoved) {
    InstallChild(dir.Path(), "Kalvonis");
    test::ForkedChild other([] {
        test::ForkedChild::Pause();
        return 0;
    });
    ASSERT_TRUE(other.WaitPaused());
    const RequestWriter others{other.Pid(), ProcessStartTime(other.Pid())};
    const std::string request = dir / "Settings.cfg";

    // Found before the launch: the material program is not started, and the user is told why.
    ASSERT_TRUE(WriteRequestValues(suite, {"10", "Default"}, others));
    const std::string written = dir.Read("Settings.cfg");
    ui.Answer(MessageAnswer::Ok);
    EXPECT_EQ(LaunchProgram(suite, ui, menus, LaunchDefinitionFor(LaunchEntry::MaterialDatabase, suite), hooks),
              LaunchOutcome::NotStarted);
    EXPECT_EQ(ui.Texts(), std::vector<std::string>{"Material Request In Use By " + ProcessName(other.Pid()) +
                                                   " (Process " + std::to_string(other.Pid()) + ") :\n\n" + request});
    EXPECT_EQ(dir.Read("Settings.cfg"), written);
    EXPECT_FALSE(FileExists(dir / "Kalvonis.out")) << "the material program was started";

    // Written while the launched program ran (the front end's own request had gone): it stays.
    ASSERT_TRUE(RemoveFile(request));
    ui.messages.clear();
    ui.onWait = [&] {
        if (FileExists(dir / "Kalvonis.release")) return;
        ASSERT_TRUE(RemoveFile(request));
        ASSERT_TRUE(WriteRequestValues(suite, {"10", "Default"}, others));
        Release("Kalvonis");
    };
    EXPECT_EQ(LaunchProgram(suite, ui, menus, LaunchDefinitionFor(LaunchEntry::MaterialDatabase, suite), hooks),
              LaunchOutcome::Ended);
    EXPECT_TRUE(ui.messages.empty());
    EXPECT_EQ(dir.Read("Settings.cfg"), written);

    // Once that program has ended its request is a leftover, replaced by the next launch.
    other.Resume();
    EXPECT_EQ(other.Wait(), ProcessEnd{});
    ASSERT_TRUE(RemoveFile(dir / "Kalvonis.release"));
    ui.onWait = [&] { Release("Kalvonis"); };
    EXPECT_EQ(LaunchProgram(suite, ui, menus, LaunchDefinitionFor(LaunchEntry::MaterialDatabase, suite), hooks),
              LaunchOutcome::Ended);
    EXPECT_NE(dir.Read("Kalvonis.out").find("1\r\n******\r\n"), std::string::npos);
    EXPECT_FALSE(FileExists(request));
}

// While a job runs in the program folder, the request is not written: the user is told and
// chooses to wait for the job's end or not to start the material program.
TEST_F(LaunchTest, AMaterialRequestWaitsForTheRunningJobOrIsNotWritten) {
    InstallChild(dir.Path(), "Kalvonis");
    test::ForkedChild job([&] {
        OwnerLock lock;
        if (lock.TryLock(dir / "Job.lck", "Combi One") != OwnerLock::Outcome::Taken) return 2;
        test::ForkedChild::Pause();
        return 0;
    });
    ASSERT_TRUE(job.WaitPaused());
    ui.Answer(MessageAnswer::No);
    EXPECT_EQ(LaunchProgram(suite, ui, menus, LaunchDefinitionFor(LaunchEntry::MaterialDatabase, suite), hooks),
              LaunchOutcome::NotStarted);
    EXPECT_EQ(ui.Texts(), std::vector<std::string>{"A Job Is Already Running On\nCombi One\n\nWait For It To End ?"});
    EXPECT_FALSE(FileExists(dir / "Settings.cfg"));
    EXPECT_FALSE(FileExists(dir / "Kalvonis.out")) << "the material program was started";

    // Yes: the job ends meanwhile, and the material program runs with its request.
    ui.messages.clear();
    ui.Answer(MessageAnswer::Yes);
    ui.beforeWait = [&] {
        ui.beforeWait = nullptr;
        job.Resume();
        EXPECT_EQ(job.Wait(), ProcessEnd{});
    };
    ui.onWait = [&] { Release("Kalvonis"); };
    EXPECT_EQ(LaunchProgram(suite, ui, menus, LaunchDefinitionFor(LaunchEntry::MaterialDatabase, suite), hooks),
              LaunchOutcome::Ended);
    EXPECT_NE(dir.Read("Kalvonis.out").find("1\r\n******\r\n"), std::string::npos);
    EXPECT_FALSE(FileExists(dir / "Settings.cfg"));
}

TEST_F(LaunchTest, ChildThatCannotStartIsReportedAndRequestRemoved) {
    // Executable, but the system cannot run it.
    ASSERT_TRUE(ReplaceFile(dir / "Kalvonis", std::string("\x7f" "ELF broken", 11)));
    ASSERT_EQ(::chmod((dir / "Kalvonis").c_str(), 0755), 0);
    ui.Answer(MessageAnswer::Ok);
    EXPECT_EQ(LaunchProgram(suite, ui, menus, LaunchDefinitionFor(LaunchEntry::MaterialDatabase, suite), hooks),
              LaunchOutcome::NotStarted);
    ASSERT_EQ(ui.messages.size(), 1u);
    EXPECT_EQ(ui.messages[0].text.rfind("Kalvonis.exe Could Not Be Started !", 0), 0u) << ui.messages[0].text;
    EXPECT_FALSE(FileExists(dir / "Settings.cfg"));
    EXPECT_TRUE(menus.Enabled("MaterialDatabase"));
    EXPECT_TRUE(reloads.empty());
}

TEST_F(LaunchTest, NestedLaunchEndsWithItsAfterStepsBeforeTheFirst) {
    InstallChild(dir.Path(), "Tarniprg");
    InstallChild(dir.Path(), "Tarnidrw");
    std::vector<std::string> order;
    hooks.Reload = [&] { order.push_back(menus.Enabled("DrawingPackage") ? "program" : "draw"); };
    int depth = 0;
    ui.onWait = [&] {
        if (depth > 0) {
            Release("Tarnidrw");
            return;
        }
        ++depth;
        // The generator has already ended; the drawing package is launched from its wait loop.
        Release("Tarniprg");
        EXPECT_EQ(LaunchProgram(suite, ui, menus, LaunchDefinitionFor(LaunchEntry::DrawingPackage, suite), hooks),
                  LaunchOutcome::Ended);
        EXPECT_FALSE(menus.Enabled("CreateProgram"));
    };
    LaunchProgram(suite, ui, menus, LaunchDefinitionFor(LaunchEntry::CreateProgram, suite), hooks);
    EXPECT_EQ(order, (std::vector<std::string>{"draw", "program"}));
}

}  // namespace
}  // namespace tarnivex
