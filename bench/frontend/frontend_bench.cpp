// Time from the start of the front end to its first window on screen, on the sample installation
// (offscreen). Each run is a new process, so loading the program and Qt counts; the child also
// reports the part inside main(). Prints every run, the median and the goal of 0.3 s.
//   frontend_bench [runs]          (5 unless given)
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include <QApplication>
#include <QElapsedTimer>
#include <QWindow>

#include "common/suite.h"
#include "common/suite_config.h"
#include "frontend/forms/front_end.h"
#include "platform/qt/qt_ui.h"

extern char** environ;

namespace {

using Clock = std::chrono::steady_clock;

// A message box would wait for a click nobody gives: it is printed and answered by default.
class BenchUi : public tarnivex::QtUi {
public:
    tarnivex::MessageAnswer ShowMessage(const tarnivex::Message& message) override {
        std::fprintf(stderr, "message: %s\n", message.text.c_str());
        return message.defaultButton;
    }
};

// The child: the front end's own start-up, then "shown <seconds in main>" once the window is
// exposed.
int RunFrontEnd(const std::string& programDirectory) {
    QElapsedTimer inMain;
    inMain.start();
    int argc = 1;
    char name[] = "Tarnivex32";
    char* argv[] = {name, nullptr};
    QApplication app(argc, argv);
    QApplication::setApplicationName("Tarnivex");
    BenchUi ui;
    tarnivex::Suite suite;
    suite.Variant = tarnivex::ProgramVariant::Tarnivex32;
    suite.StartDirectory = programDirectory;
    tarnivex::FrontEnd window(suite, ui);
    ui.SetParent(&window);
    const tarnivex::Status status = window.Form_Load();
    if (!status) {
        std::fprintf(stderr, "start-up failed: %s\n", status.Text().c_str());
        return 1;
    }
    window.show();
    while (!window.windowHandle() || !window.windowHandle()->isExposed()) {
        if (inMain.elapsed() > 20000) {
            std::fprintf(stderr, "the window was not shown within 20 s\n");
            return 1;
        }
        QApplication::processEvents(QEventLoop::AllEvents, 5);
    }
    QApplication::processEvents();  // its first paint
    std::printf("shown %.6f\n", static_cast<double>(inMain.nsecsElapsed()) / 1e9);
    std::fflush(stdout);
    return 0;
}

// One run: start a child, wait for its line. False when it failed.
bool TimeOneStart(const char* self, const std::string& programDirectory, double& whole,
                  double& inMain) {
    int out[2];
    if (::pipe(out) != 0) return false;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, out[1], STDOUT_FILENO);
    posix_spawn_file_actions_addclose(&actions, out[0]);
    std::string child = "--child";
    std::vector<char*> args = {const_cast<char*>(self), child.data(),
                               const_cast<char*>(programDirectory.c_str()), nullptr};
    const auto start = Clock::now();
    pid_t pid = 0;
    const int spawned = posix_spawn(&pid, self, &actions, nullptr, args.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    ::close(out[1]);
    if (spawned != 0) {
        ::close(out[0]);
        return false;
    }
    std::string line;
    char c;
    while (::read(out[0], &c, 1) == 1 && c != '\n') line += c;
    whole = std::chrono::duration<double>(Clock::now() - start).count();
    ::close(out[0]);
    int status = 0;
    ::waitpid(pid, &status, 0);
    return WIFEXITED(status) && WEXITSTATUS(status) == 0 &&
           std::sscanf(line.c_str(), "shown %lf", &inMain) == 1;
}

double Median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

}  // namespace

int main(int argc, char** argv) {
    // Offscreen unless a platform is chosen: the benchmark runs without a display.
    ::setenv("QT_QPA_PLATFORM", "offscreen", 0);
    if (argc == 3 && std::strcmp(argv[1], "--child") == 0) return RunFrontEnd(argv[2]);

    const int runs = argc > 1 ? std::atoi(argv[1]) : 5;
    if (runs < 1) {
        std::fprintf(stderr, "usage: frontend_bench [runs, at least 1]\n");
        return 2;
    }
    const auto dir =
        std::filesystem::temp_directory_path() / ("frontend_bench_" + std::to_string(::getpid()));
    // The sample installation as scripts/install-sample makes it, with a stand-in for the
    // built programs (the script wants a bin folder holding one of them).
    const auto bin = dir / "bin";
    std::filesystem::create_directories(bin);
    std::FILE* program = std::fopen((bin / "Tarniprg").c_str(), "w");
    bool standIn = program != nullptr;
    if (program) {
        standIn = std::fputs("#!/bin/sh\nexit 0\n", program) >= 0;
        standIn = std::fclose(program) == 0 && standIn;
    }
    if (standIn) std::filesystem::permissions(bin / "Tarniprg", std::filesystem::perms::owner_all);
    const std::string install = std::string("'") + TARNIVEX_SOURCE_DIR +
                                "/scripts/install-sample' '" + dir.string() + "' '" +
                                bin.string() + "' > /dev/null";
    if (!standIn || std::system(install.c_str()) != 0) {
        std::fprintf(stderr, "the sample installation could not be made in %s\n", dir.c_str());
        std::filesystem::remove_all(dir);
        return 1;
    }
    const std::string programDirectory = (dir / "program").string() + "/";
    const std::string self = std::filesystem::canonical("/proc/self/exe").string();

    std::vector<double> wholes, inMains;
    int status = 0;
    for (int i = 0; i < runs; ++i) {
        double whole = 0, inMain = 0;
        if (!TimeOneStart(self.c_str(), programDirectory, whole, inMain)) {
            std::fprintf(stderr, "run %d: the front end did not show its window\n", i + 1);
            status = 1;
            break;
        }
        std::printf("run %d: start to window shown %.3f s (%.3f s of it in main)\n", i + 1, whole,
                    inMain);
        wholes.push_back(whole);
        inMains.push_back(inMain);
    }
    if (!wholes.empty()) {
        const double median = Median(wholes);
        std::printf("median of %zu: %.3f s start to window shown, %.3f s in main; goal 0.3 s%s\n",
                    wholes.size(), median, Median(inMains), median > 0.3 ? " (above)" : "");
    }
    std::filesystem::remove_all(dir);
    return status;
}
