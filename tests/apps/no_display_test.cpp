#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <string>
#include <sys/resource.h>
#include <thread>

#include "common/suite_config.h"
#include "fixtures/temp_dir.h"
#include "platform/process.h"
#include "platform/qt/program_main.h"

namespace tarnivex {
namespace {

using test::TempDir;

struct Ended {
    int status = -1;
    std::chrono::milliseconds cpu{};  // the processor time it took, whatever the machine's load
    std::string err;
};

std::chrono::milliseconds ChildrenCpu() {
    rusage usage{};
    getrusage(RUSAGE_CHILDREN, &usage);
    return std::chrono::milliseconds((usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) * 1000 +
                                     (usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1000);
}

// Runs a built program in `folder` with the display variables as given ("" leaves one unset),
// standard error kept. A program still running after 10 s waits for something that will not
// come (a box nobody sees): it fails the test and is killed.
Ended RunProgramProcess(const TempDir& dir, const std::string& program, const std::string& folder,
                        const std::string& qpaPlatform) {
    std::string command = "exec env -u DISPLAY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM";
    if (!qpaPlatform.empty()) command += " QT_QPA_PLATFORM=" + qpaPlatform;
    command += " '" + std::string(TARNIVEX_PROGRAM_DIR) + "/" + program + "' 2>'" + (dir / "stderr") + "' </dev/null";
    Ended ended;
    const auto cpu0 = ChildrenCpu();
    const auto t0 = std::chrono::steady_clock::now();
    auto child = StartProcess("/bin/sh", {"-c", command}, folder);
    EXPECT_TRUE(child) << program;
    if (!child) return ended;
    while (child->Running() && std::chrono::steady_clock::now() - t0 < std::chrono::seconds(10)) {
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    if (child->Running()) {
        ADD_FAILURE() << program << " still runs after 10 s";
        kill(child->Pid(), SIGKILL);
    }
    ended.status = child->Wait();
    ended.cpu = ChildrenCpu() - cpu0;
    ended.err = dir.Read("stderr");
    return ended;
}

TEST(NoDisplay, FrontEndSaysItNeedsADisplayAndEnds) {
    TempDir dir;
    struct Case {
        const char* platform;
        const char* line;
    } cases[] = {
        {"", "Tarnivex32 needs a graphical display: DISPLAY is not set\n"},
        {"xcb", "Tarnivex32 needs a graphical display: DISPLAY is not set\n"},
        {"wayland", "Tarnivex32 needs a graphical display: WAYLAND_DISPLAY is not set\n"},
    };
    for (const auto& c : cases) {
        const Ended ended = RunProgramProcess(dir, "Tarnivex32", dir.Path(), c.platform);
        EXPECT_EQ(ended.status, 1) << c.platform;
        EXPECT_EQ(ended.err, c.line) << c.platform;
    }
}

TEST(NoDisplay, BendAllowancesSayItNeedsADisplayAndLeaveTheRequest) {
    TempDir dir;
    const std::string request = "1,\"Punch One\",\"PUNCH1\"\r\n\"Steel\",1.5\r\n1\r\n******\r\n";
    dir.Write("Bends.cfg", request);
    const Ended ended = RunProgramProcess(dir, "Tarnibnd", dir.Path(), "");
    EXPECT_EQ(ended.status, 1);
    EXPECT_EQ(ended.err, "Tarnibnd needs a graphical display: DISPLAY is not set\n");
    EXPECT_EQ(dir.Read("Bends.cfg"), request);
}

TEST(NoDisplay, ProgramGeneratorSaysItNeedsADisplayAndEnds) {
    TempDir dir;
    const Ended ended = RunProgramProcess(dir, "Tarniprg", dir.Path(), "");
    EXPECT_EQ(ended.status, 1);
    EXPECT_EQ(ended.err, "Tarniprg needs a graphical display: DISPLAY is not set\n");
}

TEST(NoDisplay, ReverseEngineeringSaysItNeedsADisplayAndEnds) {
    TempDir dir;
    const Ended ended = RunProgramProcess(dir, "Tarnirvs", dir.Path(), "");
    EXPECT_EQ(ended.status, 1);
    EXPECT_EQ(ended.err, "Tarnirvs needs a graphical display: DISPLAY is not set\n");
}

// The sample installation holds none of a job's work files, so a post run there stops at once.
TEST(NoDisplay, PostProcessorWritesItsStopMessageAndEndsWithoutWaiting) {
    TempDir dir;
    auto install = StartProcess(std::string(TARNIVEX_SOURCE_DIR) + "/scripts/install-sample",
                                {dir / "site", TARNIVEX_PROGRAM_DIR}, dir.Path());
    ASSERT_TRUE(install);
    ASSERT_EQ(install->Wait(), 0);
    const std::string program = dir / "site/program/";
    // No display at all, and Qt drawing into memory where nobody could answer a box.
    for (const char* platform : {"", "offscreen"}) {
        const Ended ended = RunProgramProcess(dir, "Brevlon", program, platform);
        EXPECT_EQ(ended.status, 1) << platform;
        // A box that waited by spinning would burn most of the 10 s the run is given; a start-up
        // with the sanitizers on a loaded machine takes about one.
        EXPECT_LT(ended.cpu, std::chrono::seconds(5)) << platform;
        EXPECT_EQ(ended.err, "Post Processor: File Not Found : " + program + "Program.seq\n\n    Program Aborted\n    [answer: OK]\n")
            << platform;
    }
}

// What escapes a program's work ends it with the start-up failure message and status 1.
TEST(ProgramFailure, OutOfMemoryInThePostProcessorEndsWithTheStartupFailureMessage) {
    // Headless: the box goes to standard error, where the test reads it.
    ASSERT_EQ(setenv("QT_QPA_PLATFORM", "offscreen", 1), 0);
    char name[] = "Brevlon";
    char* argv[] = {name, nullptr};
    testing::internal::CaptureStderr();
    const int status = RunProgram(1, argv, {"Brevlon", ProgramKind::Unattended, "Post Processor"},
                                  [](Ui&, QtUi*) -> int { throw std::bad_alloc(); }, ReportProgramFailure);
    const std::string err = testing::internal::GetCapturedStderr();
    EXPECT_EQ(status, 1);
    EXPECT_EQ(err, "Tarnivex: Out Of Memory :\n\n    Brevlon\n\n    The Program Cannot Continue !\n    [answer: OK]\n");
}

}  // namespace
}  // namespace tarnivex
