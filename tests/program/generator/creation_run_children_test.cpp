// The creation run with the real passes and real children (the stand-in child under their names).
#include <gtest/gtest.h>

#include <algorithm>
#include <csignal>
#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "material/material_request.h"
#include "drawing/drawing_file.h"
#include "generator_fixture.h"
#include "program/generator/creation_run.h"
#include "program/hits/hits_run.h"
#include "common/text_format.h"
#include "common/warning_list.h"
#include "platform/process.h"
#include "program/job/job_files.h"
#include "program/job/work_files.h"
#include "platform/atomic_file.h"
#include "platform/files.h"
#include "fixtures/forked_child.h"
#include "platform/step_journal.h"
#include "program/job/job_copy.h"

#include "creation_run_fixture.h"

namespace tarnivex {
namespace {

// The real passes and real children: the stand-in under the three programs' names.
class CreationRunChildrenTest : public CreationRunTest {
protected:
    void SetUp() override {
        CreationRunTest::SetUp();
        seams = DefaultCreationSeams();
        // The material program is linked without its ending and the other two with theirs, so one
        // run covers both ways a child's file may be named. The child's log carries the name it
        // was started under.
        for (const char* name : {"Rodexil.exe", "Kalvonis", "Brevlon.exe"}) {
            (void)RemoveFile(Program(name));
            // create_symlink throws when the path already exists, so the file the base SetUp
            // installed has to go first. For "Kalvonis" there is nothing to remove, which is why
            // the result above is dropped.
            std::filesystem::create_symlink(STANDIN_CHILD_PATH, Program(name));
        }
        ASSERT_TRUE(RemoveFile(Program("Kalvonis.exe")));
    }
};

TEST_F(CreationRunChildrenTest, EachChildIsWaitedForAndFindsItsHandOverFiles) {
    // Reposition at the turret dialog is what brings Rodexil.exe into the run; a plain Ok goes
    // straight to the material program.
    dialogs.header = {RunDialogs::Ok};
    dialogs.turret = {RunDialogs::Reposition};
    // A first value other than 0 lets the run go on past auto-reposition.
    dir.Write("program/Standin.flg", "-1,-999,-999\r\n");
    const Status status = Run();
    ASSERT_TRUE(status) << status.Text();
    for (const auto& m : ui.messages) ADD_FAILURE() << m.text;
    // The log is compared whole, so order counts: an "end" line standing before the next "start"
    // shows that the run waited. Settings.cfg is listed for Kalvonis alone, so the request is
    // written after auto-reposition and gone before the post processor, while Finished.flg stays
    // from the second child on.
    EXPECT_EQ(Bytes(Program("Standin.log")),
              "Rodexil.exe start\n"
              "  file Progmain.drw\n  file Progsplt.drw\n  file Program.pth\n  file Program.usr\n"
              "Rodexil.exe end\n"
              "Kalvonis start\n"
              "  file Progmain.drw\n  file Progsplt.drw\n  file Program.pth\n  file Program.usr\n"
              "  file Settings.cfg\n  file Finished.flg\n"
              "  request 10\n  request Steel\n  request ******\n  request " + RequestWriterLine(ThisRequestWriter()) + "\n"
              "Kalvonis end\n"
              "Brevlon.exe start\n"
              "  file Progmain.drw\n  file Progsplt.drw\n  file Program.pth\n  file Program.usr\n"
              "  file Finished.flg\n"
              "Brevlon.exe end\n");
    EXPECT_EQ(LastFile(), kLastPart);
}

// A flag of 0 is a regular stop and not a failure, so Run still returns success here.
TEST_F(CreationRunChildrenTest, FirstValueZeroFromTheChildStopsBeforeTheMaterialProgram) {
    dialogs.header = {RunDialogs::Ok};
    dialogs.turret = {RunDialogs::Reposition};
    dir.Write("program/Standin.flg", "0,2600,-999\r\n");
    ASSERT_TRUE(Run());
    // The "end" line shows that the child finished normally; its flag alone kept the other two
    // from starting.
    EXPECT_EQ(Bytes(Program("Standin.log")),
              "Rodexil.exe start\n"
              "  file Progmain.drw\n  file Progsplt.drw\n  file Program.pth\n  file Program.usr\n"
              "Rodexil.exe end\n");
}

// A child killed, stopped by the file-size limit or ending with a failing status: the job stops
// there with a message naming the program and how it ended; no later child starts on what it
// left, and the work files stay for a look.
TEST_F(CreationRunChildrenTest, AChildThatEndsBadlyStopsTheJobNamingItAndHowItEnded) {
    // Each row makes one child fail. The programs expected to have started are listed in order
    // with the failing one last, and the signal texts stop at the parenthesis so that the signal's
    // description is not compared.
    const struct {
        const char* ending;  // the line of "Standin.end"
        const char* what;
        const char* program;
        const char* how;
        std::vector<std::string> started;
    } cases[] = {
        {"Rodexil.exe kill", "Auto-Reposition", "Rodexil.exe", "was stopped by signal 9 (", {"Rodexil.exe"}},
        {"Rodexil.exe exit 1", "Auto-Reposition", "Rodexil.exe", "ended with status 1", {"Rodexil.exe"}},
        {"Kalvonis kill", "Material Program", "Kalvonis", "was stopped by signal 9 (", {"Rodexil.exe", "Kalvonis"}},
        {"Kalvonis exit 2", "Material Program", "Kalvonis", "ended with status 2", {"Rodexil.exe", "Kalvonis"}},
        {"Brevlon.exe kill", "Post Processor", "Brevlon.exe", "was stopped by signal 9 (",
         {"Rodexil.exe", "Kalvonis", "Brevlon.exe"}},
        {"Brevlon.exe xfsz", "Post Processor", "Brevlon.exe", "was stopped by signal 25 (",
         {"Rodexil.exe", "Kalvonis", "Brevlon.exe"}},
        {"Brevlon.exe exit 1", "Post Processor", "Brevlon.exe", "ended with status 1",
         {"Rodexil.exe", "Kalvonis", "Brevlon.exe"}},
    };
    // With a first value of -1 the rows for Kalvonis and Brevlon.exe get past auto-reposition to
    // the child that is meant to fail.
    dir.Write("program/Standin.flg", "-1,-999,-999\r\n");
    for (const auto& c : cases) {
        SCOPED_TRACE(c.ending);
        // The file is replaced for each row, so the ending of the row before no longer applies.
        dir.Write("program/Standin.end", std::string(c.ending) + "\n");
        (void)RemoveFile(Program("Standin.log"));
        // All rows share one fixture, so messages, dialog steps and the count of shows are put
        // back before each run.
        ui.messages.clear();
        dialogs.shown = 0;
        dialogs.steps = {StandInDialogs::Accept("Part")};
        dialogs.header = {RunDialogs::Ok};
        dialogs.turret = {RunDialogs::Reposition};
        ui.Answer(MessageAnswer::Ok);
        const Status status = Run();
        // The failure comes back marked as already shown, which tells the caller not to report it
        // a second time.
        EXPECT_FALSE(status);
        EXPECT_TRUE(status.AlreadyShown);
        std::vector<std::string> started, ended;
        // A line such as "Kalvonis start" splits at its first blank into name and word. The
        // indented detail lines have that blank at position 0, and what follows it, " file
        // Progmain.drw" for example, matches neither word.
        for (const std::string& line : SplitTextLines(Bytes(Program("Standin.log")))) {
            const auto blank = line.find(' ');
            if (line.compare(blank + 1, std::string::npos, "start") == 0) started.push_back(line.substr(0, blank));
            if (line.compare(blank + 1, std::string::npos, "end") == 0) ended.push_back(line.substr(0, blank));
        }
        EXPECT_EQ(started, c.started);
        // For "Kalvonis kill" two children started and one ended, so 1 + 1 equals 2.
        EXPECT_EQ(ended.size() + 1, c.started.size()) << "only the failing child is left unfinished";
        ASSERT_EQ(ui.messages.size(), 1u);
        const std::string& text = ui.messages[0].text;
        // rfind with position 0 can match at the very start alone, so this checks that the message
        // begins with the stage and how it ended.
        EXPECT_EQ(text.rfind(std::string(c.what) + " " + c.how, 0), 0u) << text;
        EXPECT_NE(text.find(" :\n" + Program(c.program) + "\n\nProgram Creation Aborted"), std::string::npos) << text;
        EXPECT_TRUE(ui.messages[0].beep);
        // The working drawing stays, but the request is gone even when the material program itself
        // was the one that failed.
        EXPECT_TRUE(FileExists(Program("Progmain.drw")));
        EXPECT_FALSE(FileExists(Program("Settings.cfg")));
        // A run that ends in failure writes no last file, unlike one that is cancelled or stopped
        // by its flag.
        EXPECT_EQ(LastFile(), "<missing>");
    }
}

// Auto-reposition that stops on its own (its message shown, its flag at 0) ends the run as the
// flag says, without a word of the generator's and without the later children.
TEST_F(CreationRunChildrenTest, AutoRepositionStoppingOnItsOwnEndsTheRunSilently) {
    dialogs.header = {RunDialogs::Ok};
    dialogs.turret = {RunDialogs::Reposition};
    dir.Write("program/Standin.flg", "0,2600,-999\r\n");
    // The same exit status with a flag of -1 is a failure in the test above; here the flag of 0 is
    // what decides.
    dir.Write("program/Standin.end", "Rodexil.exe exit 1\n");
    ASSERT_TRUE(Run());
    EXPECT_TRUE(ui.messages.empty());
    // There is no "end" line because the child left with status 1 before it got that far.
    EXPECT_EQ(Bytes(Program("Standin.log")),
              "Rodexil.exe start\n"
              "  file Progmain.drw\n  file Progsplt.drw\n  file Program.pth\n  file Program.usr\n");
    // The stop counts as a regular end of the job, so the last file is written.
    EXPECT_EQ(LastFile(), kLastPart);
}

}  // namespace
}  // namespace tarnivex
