// The built Brevlon on the sample installation, started as the program generator starts it:
// no arguments, the program folder as its current folder, here without a display.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>

#include "fixtures/record_listing.h"
#include "fixtures/scripted_ui.h"
#include "fixtures/status_check.h"
#include "golden_case.h"
#include "platform/files.h"
#include "platform/process.h"
#include "program/job/job_files.h"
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

// The configuration's line with that number (from 1).
std::string ConfigLine(const std::string& programDirectory, std::size_t line) {
    const auto lines = ReadTextLines(programDirectory + "Tarnivex.cfg");
    return lines && lines->size() >= line ? (*lines)[line - 1] : "<missing>";
}

void SetConfigLine(const std::string& programDirectory, std::size_t line, const std::string& text) {
    auto lines = ReadTextLines(programDirectory + "Tarnivex.cfg");
    ASSERT_TRUE(lines && lines->size() >= line);
    (*lines)[line - 1] = text;
    ASSERT_TRUE(Succeeded(WriteTextLines(programDirectory + "Tarnivex.cfg", *lines)));
}

// The user made the sample's second machine current while the job ran: the program is still
// the one of the job's machine, and the user's choice stays.
TEST(BrevlonProgram, PostsForTheJobsMachineWhicheverTheUserMadeCurrent) {
    TempDir dir;
    Suite suite;
    ScriptedUi ui;
    ui.AllowUnexpected();
    PostRun run;
    const GoldenSetup setup = PrepareCase("sample-punching", dir, suite, run, ui);
    SetConfigLine(setup.programDirectory, 4, " 2 ");
    const Started brevlon = StartBrevlon(setup.programDirectory, dir);
    EXPECT_EQ(brevlon.status, 0) << brevlon.errors;
    for (const char* file : {"Progmain.prg", "Progmain.rpt"}) {
        SCOPED_TRACE(file);
        const auto expected = ReadFileBytes(GoldenFolder() + "sample-punching/" + file);
        ASSERT_TRUE(expected);
        EXPECT_EQ(ReadFileBytes(setup.jobStem + (std::string(file) == "Progmain.prg" ? ".prg" : ".rpt")).value_or(""),
                  *expected);
    }
    EXPECT_EQ(ConfigLine(setup.programDirectory, 4), " 2 ");
}

// A job whose machine the list no longer holds is not posted for another machine.
TEST(BrevlonProgram, AJobForAMachineNotInTheListIsStopped) {
    TempDir dir;
    Suite suite;
    ScriptedUi ui;
    ui.AllowUnexpected();
    PostRun run;
    const GoldenSetup setup = PrepareCase("sample-punching", dir, suite, run, ui);
    const WorkFiles work(setup.programDirectory);
    ASSERT_TRUE(Succeeded(WriteProgramPaths(work.ProgramPaths(), {setup.jobStem, "BRACKET", "JOB1", "Retired Press"})));
    const Started brevlon = StartBrevlon(setup.programDirectory, dir);
    EXPECT_EQ(brevlon.status, 1);
    EXPECT_NE(brevlon.errors.find("The Job's Machine \"Retired Press\" Is Not In The List"), std::string::npos)
        << brevlon.errors;
    EXPECT_NE(brevlon.errors.find("Program Aborted"), std::string::npos) << brevlon.errors;
    EXPECT_FALSE(FileExists(setup.jobStem + ".prg"));
}

// The job's folder was deleted while its job ran: the post makes it not again (the drawing is
// gone), writes nothing there, and says why.
TEST(BrevlonProgram, AJobFolderDeletedMeanwhileIsNotMadeAgain) {
    TempDir dir;
    Suite suite;
    ScriptedUi ui;
    ui.AllowUnexpected();
    PostRun run;
    const GoldenSetup setup = PrepareCase("sample-punching", dir, suite, run, ui);
    // The job lies in the configuration's job directory, as the generator's job dialog leaves it.
    const std::string folder = ConfigLine(setup.programDirectory, 3) + "PUNCH1/" + ConfigLine(setup.programDirectory, 5);
    ASSERT_TRUE(DirectoryExists(folder)) << folder;
    const WorkFiles work(setup.programDirectory);
    ASSERT_TRUE(Succeeded(
        WriteProgramPaths(work.ProgramPaths(), {folder + "/BRACKET", "BRACKET", ConfigLine(setup.programDirectory, 5),
                                                suite.MachineDescription})));
    std::filesystem::remove_all(folder);
    const Started brevlon = StartBrevlon(setup.programDirectory, dir);
    EXPECT_EQ(brevlon.status, 1);
    EXPECT_NE(brevlon.errors.find("Job Directory Not Found : " + folder), std::string::npos) << brevlon.errors;
    EXPECT_FALSE(PathExists(folder));
}

// The post's own start-up makes "Tarnivex Directory" in a machine's job folder that holds no
// entry: when that was the job's folder, deleted while the job ran, it is found gone first.
TEST(BrevlonProgram, TheOnlyJobDirectoryDeletedMeanwhileIsNotMadeAgainByTheStartUp) {
    TempDir dir;
    Suite suite;
    ScriptedUi ui;
    ui.AllowUnexpected();
    PostRun run;
    const GoldenSetup setup = PrepareCase("sample-punching", dir, suite, run, ui);
    const std::string machineFolder = ConfigLine(setup.programDirectory, 3) + "PUNCH1/";
    std::filesystem::remove_all(machineFolder);
    const std::string folder = machineFolder + "Tarnivex Directory";
    const WorkFiles work(setup.programDirectory);
    ASSERT_TRUE(Succeeded(WriteProgramPaths(work.ProgramPaths(), {folder + "/BRACKET", "BRACKET", "Tarnivex Directory",
                                                                  suite.MachineDescription})));
    ASSERT_TRUE(MakeDirectories(machineFolder));
    const Started brevlon = StartBrevlon(setup.programDirectory, dir);
    EXPECT_EQ(brevlon.status, 1);
    EXPECT_NE(brevlon.errors.find("Job Directory Not Found : " + folder), std::string::npos) << brevlon.errors;
    EXPECT_FALSE(PathExists(folder));
    EXPECT_TRUE(ListDirectory(machineFolder).empty());
}

}  // namespace
}  // namespace tarnivex::test
