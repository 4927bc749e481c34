// The built Brevlon on the sample installation, started as the program generator starts it:
// no arguments, the program folder as its current folder, here without a display.
#include <gtest/gtest.h>

#include <cstdlib>

#include "drawing_listing.h"
#include "fixtures/scripted_ui.h"
#include "fixtures/status_check.h"
#include "golden_case.h"
#include "platform/files.h"
#include "platform/process.h"
#include "program/job/work_files.h"

namespace tarnivex::test {
namespace {

struct Started {
    int status = -1;
    std::string errors;  // standard error
};

Started StartBrevlon(const std::string& programDirectory, const TempDir& dir) {
    for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"}) unsetenv(name);
    const std::string errors = dir / "stderr.txt";
    // The shell only sends standard error to a file; Brevlon itself gets no arguments.
    auto child = StartProcess("/bin/sh", {"-c", "exec \"$0\" 2>\"$1\"", programDirectory + "Brevlon", errors},
                              programDirectory);
    EXPECT_TRUE(child);
    Started started;
    if (child) started.status = child->Wait();
    started.errors = ReadFileBytes(errors).value_or("");
    return started;
}

TEST(BrevlonProgram, PostsTheSampleCaseWithoutADisplayToTheSameBytes) {
    TempDir dir;
    Suite suite;
    ScriptedUi ui;
    ui.AllowUnexpected();
    PostRun run;
    const GoldenSetup setup = PrepareCase("sample-punching", dir, suite, run, ui);
    const Started brevlon = StartBrevlon(setup.programDirectory, dir);
    EXPECT_EQ(brevlon.status, 0) << brevlon.errors;
    EXPECT_EQ(brevlon.errors.find("Post Processor"), std::string::npos) << brevlon.errors;
    for (const char* file : {"Progmain.prg", "Progmain.rpt"}) {
        SCOPED_TRACE(file);
        const auto expected = ReadFileBytes(GoldenFolder() + "sample-punching/" + file);
        ASSERT_TRUE(expected);
        EXPECT_EQ(ReadFileBytes(setup.programDirectory + file).value_or(""), *expected);
        EXPECT_EQ(ReadFileBytes(setup.jobStem + (std::string(file) == "Progmain.prg" ? ".prg" : ".rpt")).value_or(""),
                  *expected);
    }
}

TEST(BrevlonProgram, AStopGoesToStandardErrorWithStatusOne) {
    TempDir dir;
    Suite suite;
    ScriptedUi ui;
    ui.AllowUnexpected();
    PostRun run;
    const GoldenSetup setup = PrepareCase("sample-punching", dir, suite, run, ui);
    ASSERT_TRUE(Succeeded(SaveDrawing(WorkFiles(setup.programDirectory).MainDrawing(),
                                      DrawingFromListing({"material MILD STEEL 2",
                                                          "tool T1 A \"ROUND 10\" 10 0 0 0 type=1 class=20",
                                                          "punch 10 10 T1",
                                                          "entity 510 name=Multipart Call"}))));
    const Started brevlon = StartBrevlon(setup.programDirectory, dir);
    EXPECT_EQ(brevlon.status, 1);
    EXPECT_NE(brevlon.errors.find("Post Processor"), std::string::npos) << brevlon.errors;
    // A call record without its layout record names no part.
    EXPECT_NE(brevlon.errors.find("Part name refused : \"\" (record 3)"), std::string::npos)
        << brevlon.errors;
    EXPECT_NE(brevlon.errors.find("Program Aborted"), std::string::npos) << brevlon.errors;
    EXPECT_FALSE(FileExists(setup.jobStem + ".prg"));
    EXPECT_FALSE(FileExists(setup.jobStem + ".rpt"));
}

}  // namespace
}  // namespace tarnivex::test
