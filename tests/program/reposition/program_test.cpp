// The built Rodexil, started as the program generator starts it: no arguments, the program
// folder as its current folder, here without anyone to see a window.
#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <sys/resource.h>
#include <thread>

#include "platform/process.h"
#include "reposition_fixture.h"

namespace tarnivex::test {
namespace {

std::chrono::milliseconds ChildrenCpu() {
    rusage usage{};
    getrusage(RUSAGE_CHILDREN, &usage);
    return std::chrono::milliseconds((usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) * 1000 +
                                     (usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1000);
}

struct Ended {
    int status = -1;
    std::chrono::milliseconds cpu{};
    std::string errors;
};

// Runs the program with the display variables removed (and Qt's platform as given), standard
// error kept. Still running after 10 s it waits for an answer nobody gives: a failure.
Ended StartRodexil(const std::string& programDirectory, const TempDir& dir, const std::string& qpaPlatform) {
    std::string command = "exec env -u DISPLAY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM";
    if (!qpaPlatform.empty()) command += " QT_QPA_PLATFORM=" + qpaPlatform;
    command += " \"$0\" 2>\"$1\" </dev/null";
    Ended ended;
    const auto cpu0 = ChildrenCpu();
    const auto t0 = std::chrono::steady_clock::now();
    auto child = StartProcess("/bin/sh", {"-c", command, std::string(TARNIVEX_BINARY_DIR) + "/bin/Rodexil", dir / "stderr"},
                              programDirectory);
    EXPECT_TRUE(child);
    if (!child) return ended;
    while (child->Running() && std::chrono::steady_clock::now() - t0 < std::chrono::seconds(10))
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    if (child->Running()) {
        ADD_FAILURE() << "Rodexil still runs after 10 s";
        kill(child->Pid(), SIGKILL);
    }
    ended.status = child->Wait();
    ended.cpu = ChildrenCpu() - cpu0;
    ended.errors = ReadFileBytes(dir / "stderr").value_or("");
    return ended;
}

TEST_F(RepositionTest, WithoutADisplayTheProgramWritesItsStopToStandardErrorAndItsFlag) {
    DrawingBuilder split;
    split.Sheet(1000, 1000).Add(MakePunch(500, 500, ToolOfType("A", 10, 1))).Add(MakePunch(-50, 500, ToolOfType("A", 10, 1)));
    split.Save(Program("Progsplt.drw"));
    split.Save(Program("Progmain.drw"));
    const std::string before = Bytes(Program("Progsplt.drw"));
    // No display at all, and Qt drawing into memory where nobody could answer a box.
    for (const char* platform : {"", "offscreen"}) {
        SCOPED_TRACE(platform);
        RemoveFile(Program("Finished.flg"));
        const Ended ended = StartRodexil(tree.ProgramDirectory(), dir, platform);
        EXPECT_EQ(ended.status, 1);
        // A box that waited by spinning would burn most of the 10 s the run is given; a start-up
        // with the sanitizers on a loaded machine takes about one.
        EXPECT_LT(ended.cpu, std::chrono::seconds(5));
        EXPECT_EQ(ended.errors, "Tarnivex: Auto-Reposition Not Possible\n    Due To Punches Off The Sheet\n    [answer: OK]\n");
        EXPECT_EQ(Bytes(Program("Finished.flg")), "0,-999,-999\r\n");
        EXPECT_EQ(Bytes(Program("Progsplt.drw")), before);
        EXPECT_EQ(Bytes(Program("Progmain.drw")), before);
        EXPECT_EQ(BesideTheDrawing().size(), 0u);
    }
}

}  // namespace
}  // namespace tarnivex::test
