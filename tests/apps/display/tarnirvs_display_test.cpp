// The built reverse engineering program started by the front end's "Reverse Engineering" entry
// on a virtual display, with the fake processor as the machine's reverse processor.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "common/suite.h"
#include "common/text_format.h"
#include "fixtures/temp_dir.h"
#include "frontend/launch_program.h"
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

TEST(TarnirvsDisplayTest, ARunByKeysFillsTheToolingPageAndClosingEndsTheProgram) {
    TempDir dir;
    ASSERT_TRUE(test::InstallSample(dir / "site", dir.Path()));
    const std::string program = dir / "site/program/";
    const std::string job = dir / "site/jobs/PUNCH1/Tarnivex/";
    // The drawing package counts as installed; the sample's processor is the fake.
    ASSERT_TRUE(WriteTextLines(program + "Tarnidrw", {"#!/bin/sh", "exit 0"}));
    ASSERT_EQ(chmod((program + "Tarnidrw").c_str(), 0755), 0);
    std::filesystem::create_symlink(FAKE_REVERSE_PATH, program + "Punchrvs");
    ASSERT_TRUE(WriteTextLines(program + "FakeReverse.cfg",
                               {"write Reverse.sht", "2500,1250,100,1800", "end", "write Reverse.trt",
                                "1,A,ROUND,10,0,0,0,0,0,0", "end", "write Finished.flg", "0", "end",
                                "write @drawing", "drawing", "end"}));
    ASSERT_TRUE(WriteTextLines(job + "AAPART.prg", {"%", "G90", "M30"}));
    // The last program worked on is the one the program choice selects.
    ASSERT_TRUE(WriteTextLines(program + "Lastfile.lst", {"Tarnivex", "AAPART", "******"}));
    // The program is started through a wrapper that keeps its exit status.
    ASSERT_TRUE(RenameFile(program + "Tarnirvs", program + "Tarnirvs.real"));
    ASSERT_TRUE(ReplaceFile(program + "Tarnirvs", "#!/bin/sh\n./Tarnirvs.real\necho $? > Tarnirvs.status\n"));
    ASSERT_EQ(chmod((program + "Tarnirvs").c_str(), 0755), 0);
    setenv("LSAN_OPTIONS", "suppressions=" TARNIVEX_SOURCE_DIR "/tests/apps/display/lsan.supp", 1);

    VirtualDisplay display(dir);
    ASSERT_FALSE(display.Name().empty()) << "Xvfb did not start (scripts/setup installs it)";
    display.Use();

    // "&Reverse" with the last program selected, Enter runs it; once the copy for paging is
    // there, Esc leaves the tooling page and File Exit ends the program. The window takes no
    // keys while the processor runs: the closing keys are sent again until it is gone (Esc
    // with the page already left does nothing).
    DisplayUser user("Tarnirvs", [&](DisplayUser& u) {
        return u.Keys("Reverse Engineering", "alt+r Return") &&
               u.Until("the copy for paging Reverse.rnd", [&] { return FileExists(program + "Reverse.rnd"); }) &&
               u.Close("Reverse Engineering", "Escape alt+f x");
    });

    Suite suite;
    suite.ProgramDirectory = program;
    FrontEndMenus menus;
    int reloads = 0;
    LaunchHooks hooks;
    hooks.Reload = [&] { ++reloads; };
    const LaunchOutcome outcome =
        LaunchProgram(suite, user.Waiting(), menus, LaunchDefinitionFor(LaunchEntry::ReverseEngineering, suite), hooks);
    EXPECT_EQ(user.Finish(), "");
    EXPECT_EQ(outcome, LaunchOutcome::Ended);
    EXPECT_EQ(ReadFileBytes(program + "Tarnirvs.status").value_or("<none>"), "0\n");
    EXPECT_EQ(reloads, 1);

    const std::string log = ReadFileBytes(program + "FakeReverse.log").value_or("");
    EXPECT_NE(log.find("pth AAPART\n"), std::string::npos) << log;
    EXPECT_FALSE(FileExists(program + "Finished.flg"));
    EXPECT_EQ(FileSize(program + "Reverse.rnd"), 3 * 80);
    EXPECT_TRUE(FileExists(job + "AAPART.drw"));
}

}  // namespace
}  // namespace tarnivex
