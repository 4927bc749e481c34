// A program started under a file-size limit ("ulimit -f") that its output passes.
#include <gtest/gtest.h>

#include <fcntl.h>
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
    const std::string err = dir / "stderr";
    test::ForkedChild program([&] {
        // As a shell starts it: the signal at its default, the limit a few bytes.
        std::signal(SIGXFSZ, SIG_DFL);
        const rlimit limit{16, 16};
        if (setrlimit(RLIMIT_FSIZE, &limit) != 0) return 90;
        const int to = ::open(err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        if (to < 0 || ::dup2(to, STDERR_FILENO) < 0) return 91;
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
    EXPECT_EQ(program.Wait(), (ProcessEnd{1, 0}));
    const auto told = ReadFileBytes(err);
    ASSERT_TRUE(told);
    EXPECT_NE(told->find(written), std::string::npos) << *told;
    EXPECT_NE(told->find("File too large"), std::string::npos) << *told;
    EXPECT_FALSE(PathExists(written));
}

}  // namespace
}  // namespace tarnivex
