// A program started under a file-size limit ("ulimit -f") that its output passes.
#include <gtest/gtest.h>

#include <sys/resource.h>
#include <unistd.h>

#include <csignal>
#include <cstdlib>
#include <string>

#include "common/suite_config.h"
#include "fixtures/forked_child.h"
#include "fixtures/temp_dir.h"
#include "platform/files.h"
#include "platform/process.h"
#include "platform/qt/program_main.h"
#include "platform/ui.h"

namespace tarnivex {
namespace {

// The limit's signal killed the program at the write that passed it: no message, no status of
// its own, the file half-written. Now the write fails, the program names the file and the cause
// and ends with its own status.
TEST(FileSizeLimit, AWritePastTheLimitIsAFailureTheProgramNames) {
    test::TempDir dir;
    const std::string written = dir / "PLATE.prg";
    // Standard error goes to a pipe: a file there would be held to the limit too.
    int pipeEnds[2];
    ASSERT_EQ(::pipe(pipeEnds), 0);
    test::ForkedChild program([&] {
        // As a shell starts it: the signal at its default, the limit a few bytes.
        std::signal(SIGXFSZ, SIG_DFL);
        const rlimit limit{16, 16};
        if (setrlimit(RLIMIT_FSIZE, &limit) != 0) return 90;
        ::close(pipeEnds[0]);
        if (::dup2(pipeEnds[1], STDERR_FILENO) < 0) return 91;
        // No display: the boxes go to standard error.
        unsetenv("DISPLAY");
        unsetenv("WAYLAND_DISPLAY");
        unsetenv("QT_QPA_PLATFORM");
        unsetenv("TARNIVEX_UI_LOG");
        char name[] = "Tarniprg";
        char* argv[] = {name, nullptr};
        return RunProgram(1, argv, {"Tarniprg", ProgramKind::Unattended, "Tarnivex"},
                          [&](Ui& ui, QtUi*) {
                              const Status s = ReplaceFile(written, std::string(4096, 'N'));
                              if (s) return 0;
                              Tell(ui, s.Text());
                              return 1;
                          },
                          ReportProgramFailure);
    });
    ::close(pipeEnds[1]);
    EXPECT_EQ(program.Wait(), (ProcessEnd{1, 0}));
    std::string told;
    char buffer[4096];
    for (ssize_t n; (n = ::read(pipeEnds[0], buffer, sizeof buffer)) > 0;) told.append(buffer, static_cast<std::size_t>(n));
    ::close(pipeEnds[0]);
    EXPECT_NE(told.find(written), std::string::npos) << told;
    EXPECT_NE(told.find("File too large"), std::string::npos) << told;
    EXPECT_FALSE(PathExists(written));
}

}  // namespace
}  // namespace tarnivex
