#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <string>
#include <thread>

#include "fixtures/suite_tree.h"
#include "fixtures/temp_dir.h"
#include "platform/process.h"

namespace tarnivex {
namespace {

struct Ended {
    int status = -1;
    std::string err;
};

// Runs the built Tarnitol in `folder` with QT_QPA_PLATFORM as given ("" leaves it unset) and no
// display; standard error kept. Still running after 10 s, it waits for a box nobody sees: the
// test fails and the program is killed.
Ended RunTarnitol(const test::TempDir& dir, const std::string& folder, const std::string& qpaPlatform) {
    std::string command = "exec env -u DISPLAY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM";
    if (!qpaPlatform.empty()) command += " QT_QPA_PLATFORM=" + qpaPlatform;
    command += " '" + std::string(TARNIVEX_PROGRAM_DIR) + "/Tarnitol' 2>'" + (dir / "stderr") + "' </dev/null";
    Ended ended;
    const auto t0 = std::chrono::steady_clock::now();
    auto child = StartProcess("/bin/sh", {"-c", command}, folder);
    EXPECT_TRUE(child);
    if (!child) return ended;
    while (child->Running() && std::chrono::steady_clock::now() - t0 < std::chrono::seconds(10))
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    if (child->Running()) {
        ADD_FAILURE() << "Tarnitol still runs after 10 s";
        kill(child->Pid(), SIGKILL);
    }
    ended.status = child->Wait();
    ended.err = dir.Read("stderr");
    return ended;
}

TEST(Tarnitol, WithoutADisplaySaysSoAndEnds) {
    test::TempDir dir;
    for (const char* platform : {"", "xcb"}) {
        const Ended ended = RunTarnitol(dir, dir.Path(), platform);
        EXPECT_EQ(ended.status, 1) << platform;
        EXPECT_EQ(ended.err, "Tarnitol needs a graphical display: DISPLAY is not set\n") << platform;
    }
}

TEST(Tarnitol, WithoutTheDrawingPackageNamesItAndEndsWithAFailureStatus) {
    test::TempDir dir;
    test::SuiteTree tree(dir);
    tree.WriteConfig();
    tree.WriteMachineList({"1, \"Punch\", PUNCH1, Kalvonis, Brevlon", "******"});
    tree.WriteMachineFiles(test::MachineFiles{});
    tree.InstallPrograms({"Tarniprg.exe"});
    const Ended ended = RunTarnitol(dir, tree.ProgramDirectory(), "offscreen");
    EXPECT_EQ(ended.status, 1);
    // Qt may note its own environment first; the program's line ends the output.
    const std::string line = "Tarnitol: the drawing package \"Tarnidrw\" is not installed in " + tree.ProgramDirectory() + "\n";
    ASSERT_GE(ended.err.size(), line.size()) << ended.err;
    EXPECT_EQ(ended.err.substr(ended.err.size() - line.size()), line) << ended.err;
    EXPECT_TRUE(ended.err.size() == line.size() || ended.err[ended.err.size() - line.size() - 1] == '\n') << ended.err;
}

// The sample installation from a build that holds the tool library program alone: the drawing
// package and the program generator are stand-ins that say what they are and fail.
TEST(Tarnitol, SampleInstallationStandsInForTheDrawingPrograms) {
    test::TempDir dir;
    const std::string bin = dir / "bin";
    ASSERT_EQ(std::system(("mkdir -p '" + bin + "' && ln -s '" + std::string(TARNIVEX_PROGRAM_DIR) + "/Tarnitol' '" +
                           bin + "/Tarnitol'").c_str()),
              0);
    auto install = StartProcess(std::string(TARNIVEX_SOURCE_DIR) + "/scripts/install-sample", {dir / "site", bin},
                                dir.Path());
    ASSERT_TRUE(install);
    ASSERT_EQ(install->Wait(), 0);
    const std::string program = dir / "site/program/";
    EXPECT_TRUE(ProgramExists(program, "Tarnitol.exe"));
    struct Case {
        const char* name;
        const char* line;
    } cases[] = {
        {"Tarnidrw", "Tarnidrw: the drawing package is not part of this installation (a stand-in).\n"},
        {"Tarniprg", "Tarniprg: the program generator is not part of this installation (a stand-in).\n"},
    };
    for (const Case& c : cases) {
        ASSERT_TRUE(ProgramExists(program, std::string(c.name) + ".exe")) << c.name;
        auto child = StartProcess("/bin/sh", {"-c", "exec ./" + std::string(c.name) + " 2>'" + (dir / "stderr") + "'"},
                                  program);
        ASSERT_TRUE(child);
        EXPECT_EQ(child->Wait(), 1) << c.name;
        EXPECT_EQ(dir.Read("stderr"), c.line);
    }
}

}  // namespace
}  // namespace tarnivex
