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

// This is the full path with auto-reposition; the tests further down each leave it at some point.
TEST_F(CreationRunTest, WholeRunStartsEachChildInTurnWithTheRequestOnlyForTheMaterialProgram) {
    dialogs.header = {RunDialogs::Ok};
    dialogs.turret = {RunDialogs::Reposition};
    flagLine = "-1,-999,-999";
    const Status status = Run();
    ASSERT_TRUE(status) << status.Text();
    EXPECT_EQ(log, (std::vector<std::string>{"passes", "header", "turret", "Rodexil.exe", "Kalvonis.exe", "Brevlon.exe"}));
    // The request does not exist yet while auto-reposition runs; it is written for the material
    // program afterwards.
    EXPECT_EQ(requestAtStart["Rodexil.exe"], "<missing>");
    // The road names itself as the request's writer.
    EXPECT_EQ(requestAtStart["Kalvonis.exe"], "10\r\nSteel\r\n******\r\n" + std::to_string(CurrentProcess()) + " " +
                                                  std::to_string(ProcessStartTime(CurrentProcess())) + "\r\n");
    // By the time the post processor starts, the request has been deleted again.
    EXPECT_EQ(requestAtStart["Brevlon.exe"], "<missing>");
    // Before the first header show the run has written a Program.usr that holds no values, just
    // the closing line.
    EXPECT_EQ(dialogs.usrAtHeader, std::vector<std::string>{"******\r\n"});
    EXPECT_TRUE(ui.messages.empty());
    EXPECT_EQ(LastFile(), kLastPart);
    EXPECT_FALSE(FileExists(Program("Settings.cfg")));
    EXPECT_FALSE(FileExists(Program("Finished.flg")));  // deleted with the work files
}

// The programs are installed again under their bare names, and the log shows the name the run
// really started.
TEST_F(CreationRunTest, ChildrenFoundWithoutTheExeEnding) {
    for (const char* name : {"Rodexil.exe", "Kalvonis.exe", "Brevlon.exe"}) ASSERT_TRUE(RemoveFile(Program(name)));
    tree.InstallPrograms({"Rodexil", "Kalvonis", "Brevlon"});
    dialogs.header = {RunDialogs::Ok};
    dialogs.turret = {RunDialogs::Reposition};
    // A flag line with a single value is enough, since the first value decides.
    flagLine = "1";
    ASSERT_TRUE(Run());
    EXPECT_EQ(log, (std::vector<std::string>{"passes", "header", "turret", "Rodexil", "Kalvonis", "Brevlon"}));
}

TEST_F(CreationRunTest, TurretBackResetsTheHeaderValuesAndAsksAgainWithoutRepeatingThePasses) {
    // The first header show writes a value, so the second can tell whether Back at the turret
    // dialog cleared it.
    dialogs.header = {[this](Generator&) { dir.Write("program/Program.usr", "ORDER,A1\r\n******\r\n"); },
                      RunDialogs::Ok};
    dialogs.turret = {RunDialogs::Back, RunDialogs::Ok};
    ASSERT_TRUE(Run());
    // "passes" appears once although both dialogs come twice. Rodexil.exe is absent because Ok
    // does not ask for auto-reposition.
    EXPECT_EQ(log, (std::vector<std::string>{"passes", "header", "turret", "header", "turret", "Kalvonis.exe",
                                             "Brevlon.exe"}));
    EXPECT_EQ(dialogs.usrAtHeader, (std::vector<std::string>{"******\r\n", "******\r\n"}));
    // Back from the turret stays within the same job, so the job dialog is not shown again.
    EXPECT_EQ(dialogs.shown, 1u);
}

TEST_F(CreationRunTest, TurretBackWithoutHeaderFieldsShowsTheTurretAgain) {
    // A definition without fields means there is no header dialog to go back to, and Back can only
    // bring the turret dialog up again.
    WriteHeaderDefinition({"******"});
    dialogs.turret = {RunDialogs::Back, RunDialogs::Ok};
    ASSERT_TRUE(Run());
    EXPECT_EQ(log, (std::vector<std::string>{"passes", "turret", "turret", "Kalvonis.exe", "Brevlon.exe"}));
}

TEST_F(CreationRunTest, HeaderBackReturnsToTheJobDialogAndRunsThePassesAfresh) {
    // Back at the header dialog leaves the job, so a second Accept is needed for the job dialog
    // that follows.
    dialogs.steps.push_back(StandInDialogs::Accept("Part"));
    dialogs.header = {RunDialogs::Back, RunDialogs::Ok};
    dialogs.turret = {RunDialogs::Ok};
    ASSERT_TRUE(Run());
    // The second "passes" shows that the accepted job starts from the beginning, even though it is
    // the same part.
    EXPECT_EQ(log, (std::vector<std::string>{"passes", "header", "passes", "header", "turret", "Kalvonis.exe",
                                             "Brevlon.exe"}));
    EXPECT_EQ(dialogs.shown, 2u);
    EXPECT_EQ(LastFile(), kLastPart);
}

TEST_F(CreationRunTest, CancelAtEitherDialogStartsNothingAndKeepsTheLastFile) {
    for (const bool atHeader : {true, false}) {
        SCOPED_TRACE(atHeader ? "header" : "turret");
        log.clear();
        dialogs.shown = 0;
        // Removing the file first makes the later check prove that this round wrote it. The second
        // half of the condition covers a file that was not there to begin with.
        ASSERT_TRUE(RemoveFile(Program("Lastfile.lst")) || !FileExists(Program("Lastfile.lst")));
        dialogs.header = {atHeader ? RunDialogs::Stage(RunDialogs::Cancel) : RunDialogs::Stage(RunDialogs::Ok)};
        dialogs.turret = {RunDialogs::Cancel};
        // With no step left, a turret dialog shown after the header was cancelled would be
        // reported as a failure.
        if (atHeader) dialogs.turret.clear();
        ASSERT_TRUE(Run());
        const std::vector<std::string> expected =
            atHeader ? std::vector<std::string>{"passes", "header"} : std::vector<std::string>{"passes", "header", "turret"};
        EXPECT_EQ(log, expected);
        EXPECT_EQ(LastFile(), kLastPart);
        EXPECT_TRUE(generator.Cancel);
        // Cancel stays set after the run, so it is cleared here to keep the first round from
        // deciding the second.
        generator.Cancel = false;
    }
}

TEST_F(CreationRunTest, FailedPassEndsTheJobWithoutDialogOrChild) {
    // The listing is taken before the run and extended by the one file the run may add. It is
    // sorted without regard to case so that it can be compared as a whole with the listing taken
    // afterwards.
    std::vector<std::string> expectedFiles = ProgramFiles();
    expectedFiles.push_back("Lastfile.lst");
    std::sort(expectedFiles.begin(), expectedFiles.end(), LessIgnoreCase);
    passOutcome = Status::Failure("Progsplt.drw", "Cannot Read Record").MarkShown();
    // Run returns success although the pass failed: the failure has been told already, and Aborted
    // carries the fact that no program was made.
    ASSERT_TRUE(Run());
    EXPECT_EQ(log, std::vector<std::string>{"passes"});
    EXPECT_TRUE(ui.messages.empty());  // the pass has shown its own
    EXPECT_EQ(LastFile(), kLastPart);
    EXPECT_EQ(ProgramFiles(), expectedFiles);  // no work file left behind
    EXPECT_TRUE(generator.Aborted);  // no program was made: the generator ends with a failing status
}

// The generator's exit status says whether the job made its program: a stop that the road told
// (a pass that failed, a stage that is missing) ends 1, a Cancel of the user's 3 (it ended 0, as
// if a program had been made); only a program made ends 0.
TEST_F(CreationRunTest, OnlyAJobThatMadeItsProgramEndsTheGeneratorWithStatusZero) {
    // A new Generator clears the Cancel and Aborted flags of the call before, which would
    // otherwise carry over into the next status. GeneratorMain is called in place of Run because
    // it is what turns the flags into an exit status.
    const auto exitStatus = [this] {
        generator = Generator{};
        dialogs.shown = 0;
        dialogs.steps = {StandInDialogs::Accept("Part")};
        return GeneratorMain(suite, generator, ui, dialogs, [this](Suite& s, Generator& g, Ui& u) {
            return RunProgramCreation(s, g, u, dialogs, seams);
        });
    };
    passOutcome = Status::Failure("Progsplt.drw", "Cannot Write File").MarkShown();
    EXPECT_EQ(exitStatus(), 1);
    passOutcome = Status::Success();
    dialogs.header = {RunDialogs::Cancel};
    EXPECT_EQ(exitStatus(), 3);
    dialogs.header = {RunDialogs::Ok};
    dialogs.turret = {RunDialogs::Ok};
    EXPECT_EQ(exitStatus(), 0);
    // This case comes last because the post processor is not installed again afterwards.
    ASSERT_TRUE(RemoveFile(Program("Brevlon.exe")));
    dialogs.header = {RunDialogs::Ok};
    dialogs.turret = {RunDialogs::Ok};
    ui.Answer(MessageAnswer::Ok);
    EXPECT_EQ(exitStatus(), 1);
    // The messages were never cleared, so this also shows that the three earlier calls added none
    // of their own.
    EXPECT_EQ(ui.Texts(), std::vector<std::string>{"Post Processor is Missing\n\nProgram Creation Aborted"});
}

TEST_F(CreationRunTest, WarningsOfThePassesComeOnceInOneMessageAtTheEnd) {
    // Two warnings are the least that can show they are joined by a line break into one message.
    passWarnings = {"Record 4: an arc left out", "Record 9: a grid left out"};
    dialogs.header = {RunDialogs::Ok};
    dialogs.turret = {RunDialogs::Ok};
    ui.Answer(MessageAnswer::Ok);
    ASSERT_TRUE(Run());
    ASSERT_EQ(ui.Texts(), std::vector<std::string>{"Record 4: an arc left out\nRecord 9: a grid left out"});
    EXPECT_EQ(log.back(), "Brevlon.exe");  // shown after the post processor, not before
}

TEST_F(CreationRunTest, WarningsAreShownAlsoWhenTheRunIsCancelled) {
    passWarnings = {"Record 4: an arc left out"};
    // Cancelling at the header dialog ends the run before any child starts, yet the warnings
    // gathered by then still come up.
    dialogs.header = {RunDialogs::Cancel};
    ui.Answer(MessageAnswer::Ok);
    ASSERT_TRUE(Run());
    EXPECT_EQ(ui.Texts(), std::vector<std::string>{"Record 4: an arc left out"});
}

TEST_F(CreationRunTest, PastTheCapTheMessageShowsTheFirstWarningsAndCountsTheRest) {
    std::string expected;
    // Five warnings more than the list keeps are produced. The expected text joins those up to the
    // cap, without a line break before the first, and the five beyond it appear as a number alone.
    for (std::size_t n = 1; n <= WarningList::kKept + 5; ++n) {
        passWarnings.push_back("Record " + std::to_string(n) + ": an arc left out");
        if (n <= WarningList::kKept) expected += (n == 1 ? "" : "\n") + passWarnings.back();
    }
    dialogs.header = {RunDialogs::Cancel};
    ui.Answer(MessageAnswer::Ok);
    ASSERT_TRUE(Run());
    EXPECT_EQ(ui.Texts(), std::vector<std::string>{expected + "\n... and 5 more warnings"});
}

// A definition that says it has no fields ("******") is a machine without header fields; one
// that is empty at its first line gave a program with empty header comments ("(CUSTOMER )")
// without a word: it is skipped, and the run's closing warnings name it.
TEST_F(CreationRunTest, HeaderDialogOnlyWhenTheDefinitionsFirstLineHasFields) {
    // One row gives the lines of the definition, whether the header dialog is expected, and the
    // reason the warning should give, empty when there should be no warning.
    struct Case {
        std::vector<std::string> lines;
        bool shown;
        std::string skipped;  // why the closing warnings name the definition as skipped
    };
    // Blanks around a line do not count: "   " is an empty first line and "  ******  " still says
    // there are no fields. If nothing but blank lines follow, the reason is that the file is empty
    // and not that its first line is. "FORMAT" on its own is enough to bring up the dialog.
    const std::vector<Case> cases = {
        {{"******"}, false, ""},
        {{"", "ORDER : Order, 1", "FORMAT"}, false, "its first line is empty"},
        {{"   ", "ORDER : Order, 1", "FORMAT"}, false, "its first line is empty"},
        {{"  ******  ", "ORDER : Order, 1"}, false, ""},
        {{}, false, "the file is empty"},
        {{"", " \t"}, false, "the file is empty"},
        {{"FORMAT"}, true, ""},
        {{"ORDER : Order, 1", "******"}, true, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.lines.empty() ? "<empty file>" : c.lines.front());
        log.clear();
        ui.messages.clear();
        dialogs.shown = 0;
        dialogs.steps = {StandInDialogs::Accept("Part")};
        dialogs.usrAtHeader.clear();
        WriteHeaderDefinition(c.lines);
        // A definition with fields needs two header steps, one before Back at the turret and one
        // after it. The second is added below.
        if (c.shown) dialogs.header = {RunDialogs::Ok};
        // Back once: the definition is read again, and named once.
        dialogs.turret = {RunDialogs::Back, [this](Generator&) { usrAtTurret = Bytes(Program("Program.usr")); }};
        if (c.shown) dialogs.header.push_back(RunDialogs::Ok);
        // An answer is queued just for the rows that expect the closing message.
        if (!c.skipped.empty()) ui.Answer(MessageAnswer::Ok);
        ASSERT_TRUE(Run());
        // Entry 0 is "passes", so entry 1 tells whether the header dialog or the turret dialog
        // came next. The size is checked first to keep the index in range.
        EXPECT_EQ(log.size() > 1 && log[1] == "header", c.shown);
        // With or without a header dialog, Program.usr holds nothing but the closing line, since
        // no step here enters a value.
        EXPECT_EQ(usrAtTurret, "******\r\n");
        EXPECT_FALSE(generator.Aborted);
        if (c.skipped.empty()) {
            EXPECT_TRUE(ui.messages.empty());
        } else {
            // The whole list is compared, so a second message or a second mention of the
            // definition, which was read twice, would fail here.
            EXPECT_EQ(ui.Texts(), std::vector<std::string>{tree.DataFile("PUNCH1.usr") + ": header definition skipped: " +
                                                           c.skipped + ", so the program gets no header values"});
        }
    }
}

TEST_F(CreationRunTest, MissingHeaderDefinitionIsTheFailureNamingIt) {
    // A definition that is absent is treated more strictly than an empty one: the run fails where
    // the empty one is skipped with a warning.
    ASSERT_TRUE(RemoveFile(tree.DataFile("PUNCH1.usr")));
    const Status status = Run();
    ASSERT_FALSE(status);
    EXPECT_NE(status.Text().find("PUNCH1.usr"), std::string::npos) << status.Text();
    // The failure comes after the passes but before any dialog.
    EXPECT_EQ(log, std::vector<std::string>{"passes"});
}

TEST_F(CreationRunTest, AutoRepositionGoesOnOnlyOnAFlagWhoseFirstValueIsNotZero) {
    struct Case {
        const char* name;
        bool installed;
        std::string flag;
        bool goesOn;
    };
    // The first value is rounded to a whole number before it is compared with 0, so 0.4 stops the
    // run just as 0 does. A flag file without a value also counts as 0.
    const std::vector<Case> cases = {
        {"first value -1", true, "-1,-999,-999", true},
        {"first value 1", true, "1", true},
        {"first value 0", true, "0,2600,-999", false},
        {"first value 0.4 is 0 as an Integer", true, "0.4,-999,-999", false},
        {"no flag file", true, "", false},
        {"flag file empty", true, " ", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        NextRepositionedJob();
        flagLine = c.flag;
        // A flag left from an earlier job must not count.
        dir.Write("program/Finished.flg", "-1\r\n");
        // Auto-reposition that ended well without its flag has said nothing: the generator says it.
        if (c.flag.empty()) ui.Answer(MessageAnswer::Ok);
        // Run succeeds in every row; whether the job went on is seen in the log and in Aborted.
        ASSERT_TRUE(Run());
        std::vector<std::string> expected = {"passes", "header", "turret", "Rodexil.exe"};
        if (c.goesOn) expected.insert(expected.end(), {"Kalvonis.exe", "Brevlon.exe"});
        EXPECT_EQ(log, expected);
        // A missing flag is the one case that gets a message. A flag that reads as 0 ends the job
        // silently, even when the file has no value in it.
        if (c.flag.empty()) {
            ASSERT_EQ(ui.messages.size(), 1u);
            EXPECT_EQ(ui.messages[0].text.rfind("Auto-Reposition Left No Result :\n" + Program("Finished.flg"), 0), 0u)
                << ui.messages[0].text;
            EXPECT_NE(ui.messages[0].text.find("\n\nProgram Creation Aborted"), std::string::npos);
        } else {
            EXPECT_TRUE(ui.messages.empty());
        }
        EXPECT_EQ(LastFile(), kLastPart);
        EXPECT_EQ(generator.Aborted, !c.goesOn);
        // A stopped row leaves Aborted set, and the next row has to start without it.
        generator.Cancel = generator.Aborted = false;
    }
}

// An absent program ends the job through Aborted, with a successful status and the last file
// written. A program that is there but cannot be run gives a failing status and no last file.
TEST_F(CreationRunTest, MissingAutoRepositionIsToldAndEndsTheRun) {
    ASSERT_TRUE(RemoveFile(Program("Rodexil.exe")));
    dialogs.header = {RunDialogs::Ok};
    dialogs.turret = {RunDialogs::Reposition};
    ui.Answer(MessageAnswer::Ok);
    ASSERT_TRUE(Run());
    // The log ends at the turret dialog: the run noticed that the file was absent before calling
    // the Shell seam.
    EXPECT_EQ(log, (std::vector<std::string>{"passes", "header", "turret"}));
    ASSERT_EQ(ui.Texts(), std::vector<std::string>{"Auto-Reposition is Missing\n\nProgram Creation Aborted"});
    EXPECT_TRUE(ui.messages[0].beep);
    EXPECT_EQ(ui.messages[0].icon, MessageIcon::Exclamation);
    EXPECT_EQ(LastFile(), kLastPart);
    EXPECT_TRUE(generator.Aborted);
}

// A material program that the machine names but that is not there was skipped without a word,
// and the program went out without its tools' feeds. Now the job stops naming what was looked
// for, and no post runs; a machine that names none keeps the skip.
TEST_F(CreationRunTest, AMissingOrUnsafeMaterialProgramStopsTheJobAndNoneNamedIsSkipped) {
    const std::string aborted = "\n\nProgram Creation Aborted";
    // The text depends on the kind of name: a plain stem is reported with the full path that was
    // looked for, a name with a directory in it is quoted as it stands in Machine.lst, and an
    // empty name gives no message.
    const struct {
        std::string stem;
        std::vector<std::string> told;
    } cases[] = {
        {"Kalvonis", {"Material Program is Missing :\n" + Program("Kalvonis") + aborted}},
        {"../program/Kalvonis", {"Material Program is Missing :\n\"../program/Kalvonis\" in Machine.lst is no file "
                                 "name of " + suite.ProgramDirectory + aborted}},
        {"Absent", {"Material Program is Missing :\n" + Program("Absent") + aborted}},
        {"", {}},
    };
    // Without the .exe file, neither form of the name "Kalvonis" exists in the program directory.
    ASSERT_TRUE(RemoveFile(Program("Kalvonis.exe")));
    for (const auto& c : cases) {
        SCOPED_TRACE(c.stem);
        log.clear();
        ui.messages.clear();
        // Each row that stops leaves Aborted set, so both flags are cleared before the next one.
        generator.Cancel = generator.Aborted = false;
        dialogs.shown = 0;
        dialogs.steps = {StandInDialogs::Accept("Part")};
        dialogs.header = {RunDialogs::Ok};
        dialogs.turret = {RunDialogs::Ok};
        // The name is changed in the suite after the generator was initialised, so the run has to
        // read it from there.
        suite.MaterialProgram = c.stem;
        for (std::size_t i = 0; i < c.told.size(); ++i) ui.Answer(MessageAnswer::Ok);
        ASSERT_TRUE(Run());
        const bool stops = !c.told.empty();
        const std::vector<std::string> started = {"passes", "header", "turret"};
        std::vector<std::string> posted = started;
        posted.push_back("Brevlon.exe");
        // When the material program is skipped the post processor still runs, which is the
        // difference between naming no program and naming one that is absent.
        EXPECT_EQ(log, stops ? started : posted);
        EXPECT_EQ(ui.Texts(), c.told);
        // The comparison above does not end the test when it fails, so the list is checked before
        // its first entry is used.
        if (stops && !ui.messages.empty()) {
            EXPECT_TRUE(ui.messages[0].beep);
        }
        EXPECT_EQ(generator.Aborted, stops);
        // No request is left behind, neither when the job stops nor when the material program is
        // skipped.
        EXPECT_FALSE(FileExists(Program("Settings.cfg")));
        EXPECT_EQ(LastFile(), kLastPart);
    }
}

TEST_F(CreationRunTest, MissingOrUnsafePostProcessorIsTold) {
    // A stem with a directory in it gets the same message as an absent file; unlike for the
    // material program, the text does not name what was looked for.
    for (const std::string stem : {"Brevlon", "../program/Brevlon"}) {
        SCOPED_TRACE(stem);
        log.clear();
        ui.messages.clear();
        dialogs.shown = 0;
        dialogs.steps = {StandInDialogs::Accept("Part")};
        dialogs.header = {RunDialogs::Ok};
        dialogs.turret = {RunDialogs::Ok};
        if (stem == "Brevlon") {
            ASSERT_TRUE(RemoveFile(Program("Brevlon.exe")));
        }
        suite.PostProgram = stem;
        ui.Answer(MessageAnswer::Ok);
        ASSERT_TRUE(Run());
        // The material program has already run by now, because the post processor is looked for
        // when its turn comes and not at the start of the job.
        EXPECT_EQ(log, (std::vector<std::string>{"passes", "header", "turret", "Kalvonis.exe"}));
        ASSERT_EQ(ui.Texts(), std::vector<std::string>{"Post Processor is Missing\n\nProgram Creation Aborted"});
        EXPECT_TRUE(ui.messages[0].beep);
        EXPECT_EQ(LastFile(), kLastPart);
        EXPECT_TRUE(generator.Aborted);
        generator.Aborted = false;
    }
}

TEST_F(CreationRunTest, AChildThatIsThereButCannotRunStopsTheJobNamingTheFile) {
    // The started list ends before the program in question: a file that cannot be run is found out
    // without calling the Shell seam.
    const struct {
        const char* file;
        const char* what;
        std::vector<std::string> started;
    } cases[] = {
        {"Rodexil.exe", "Auto-Reposition", {"passes", "header", "turret"}},
        {"Kalvonis.exe", "Material Program", {"passes", "header", "turret", "Rodexil.exe"}},
        {"Brevlon.exe", "Post Processor", {"passes", "header", "turret", "Rodexil.exe", "Kalvonis.exe"}},
    };
    flagLine = "-1,-999,-999";
    for (const auto& c : cases) {
        SCOPED_TRACE(c.file);
        // The round before took the execute permission from one program, and the next case needs
        // that same program to run.
        tree.InstallPrograms({"Rodexil.exe", "Kalvonis.exe", "Brevlon.exe"});
        // Read and write for the owner leave the file in place but without any execute permission.
        std::filesystem::permissions(Program(c.file), std::filesystem::perms::owner_read | std::filesystem::perms::owner_write);
        NextRepositionedJob();
        ui.Answer(MessageAnswer::Ok);
        const Status status = Run();
        // The failure is returned as already shown, so the one message checked below is all the
        // user sees.
        EXPECT_FALSE(status);
        EXPECT_TRUE(status.AlreadyShown);
        EXPECT_EQ(log, c.started);
        ASSERT_EQ(ui.messages.size(), 1u);
        EXPECT_EQ(ui.messages[0].text, std::string(c.what) + " Cannot Be Run :\n" + Program(c.file) +
                                           "\nThe file is there, but it is not a program that can be started." +
                                           "\n\nProgram Creation Aborted");
        EXPECT_TRUE(ui.messages[0].beep);
        EXPECT_FALSE(FileExists(Program("Settings.cfg")));
        // As with a child that ends badly, the failing status keeps the last file from being
        // written.
        EXPECT_EQ(LastFile(), "<missing>");
    }
}

// A child that is there and runnable but cannot be started (no process to be had) has done
// nothing of its stage: the job used to go on without it, silently, to a program made without
// its exports or none at all.
TEST_F(CreationRunTest, AChildThatCannotBeStartedStopsTheJobNamingIt) {
    // Here the started list includes the failing program, since the seam logs the call before it
    // reports that no process came about.
    const struct {
        const char* file;
        const char* what;
        std::vector<std::string> started;
    } cases[] = {
        {"Rodexil.exe", "Auto-Reposition", {"passes", "header", "turret", "Rodexil.exe"}},
        {"Kalvonis.exe", "Material Program", {"passes", "header", "turret", "Rodexil.exe", "Kalvonis.exe"}},
        {"Brevlon.exe", "Post Processor", {"passes", "header", "turret", "Rodexil.exe", "Kalvonis.exe", "Brevlon.exe"}},
    };
    flagLine = "-1,-999,-999";
    // The fixture's seam is copied before it is replaced. Calling seams.Shell from inside the
    // replacement would call the replacement itself without end.
    const auto shell = seams.Shell;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.file);
        // The lambda refers to the current row, so it is set anew in each round and must not be
        // used once the loop is over.
        seams.Shell = [&](Ui& u, const std::string& program, const std::string& directory) -> std::optional<ProcessEnd> {
            const std::optional<ProcessEnd> end = shell(u, program, directory);
            // An empty optional means that no process was started at all, as opposed to a
            // ProcessEnd, which tells how a started one ended.
            if (BaseName(program) == c.file) return std::nullopt;
            return end;
        };
        NextRepositionedJob();
        ui.Answer(MessageAnswer::Ok);
        const Status status = Run();
        EXPECT_FALSE(status);
        EXPECT_TRUE(status.AlreadyShown);
        EXPECT_EQ(log, c.started);
        EXPECT_EQ(ui.Texts(), std::vector<std::string>{std::string(c.what) + " Cannot Be Started :\n" + Program(c.file) +
                                                       "\n\nProgram Creation Aborted"});
        // The request does not outlive the job, even when the material program it was written for
        // never started.
        EXPECT_FALSE(FileExists(Program("Settings.cfg")));
    }
}

// Clamp positions of a drawing's header.
std::vector<float> Clamps(const std::string& path) {
    DrawingFile file;
    DrawingHeader header;
    // The header is read only if the file opened. A failure prints the drawing's own error text,
    // and the clamps returned after it mean nothing.
    EXPECT_TRUE(file.Open(path, DrawingFile::Mode::Read) && file.ReadHeader(header)) << file.Error();
    std::vector<float> clamps;
    // The four clamp positions are consecutive header parameters starting at kHeaderFirstClamp.
    for (int i = kHeaderFirstClamp; i < kHeaderFirstClamp + 4; ++i) clamps.push_back(header.Params(i));
    return clamps;
}

// Up to a length of 800 nothing moves. From there to 2000 the shift is half the excess, negative:
// 1400 gives -(1400 - 800) / 2 = -300 and 1999 gives -599.5. Beyond 2000 it stays at -600.
TEST(ClampCorrection, ShiftByTheSheetLengthOnEitherSideOfEachLimit) {
    struct Case {
        double sheetX, shift;
    };
    for (const Case c : {Case{0, 0}, Case{799.5, 0}, Case{800, 0}, Case{801, -0.5}, Case{1400, -300},
                         Case{1999, -599.5}, Case{2000, -600}, Case{2000.5, -600}, Case{3000, -600}}) {
        EXPECT_DOUBLE_EQ(ClampCorrectionShift(c.sheetX), c.shift) << c.sheetX;
    }
}

TEST_F(CreationRunTest, ClampCorrectionMovesOnlyRealClampsOfBothWorkingDrawings) {
    test::DrawingBuilder builder;
    // The length of 1400 gives a shift of -300. The four clamps cover two real positions, a zero
    // and a negative value; the quarter in 1500.25 is exact as a float, so the results can be
    // compared for equality.
    builder.Material("Steel").Sheet(1400, 1250).Clamp(1, 500).Clamp(2, 0).Clamp(3, -20).Clamp(4, 1500.25f);
    builder.Add(test::MakePunch(10, 20, test::MakeTool("A", 5, 0, 20)));
    // This replaces the drawing that SetUp saved. It is saved once for all three rounds, so the
    // later models would find moved clamps if the correction touched the job's drawing and not
    // just the working ones.
    builder.Save(Job("Part.drw"));
    for (const std::int16_t model : {1, 2, 0}) {
        SCOPED_TRACE(model);
        dialogs.shown = 0;
        dialogs.steps = {StandInDialogs::Accept("Part")};
        dialogs.header = {RunDialogs::Ok};
        dialogs.turret = {RunDialogs::Ok};
        suite.QuartzRhodesModel = model;
        std::vector<float> main, split;
        // The clamps are read as the post processor starts, when the correction has been made and
        // the working drawings still exist; after the run they are deleted with the other work
        // files.
        seams.Shell = [&](Ui&, const std::string& program, const std::string&) -> std::optional<ProcessEnd> {
            if (BaseName(program) == "Brevlon.exe") {
                main = Clamps(Program("Progmain.drw"));
                split = Clamps(Program("Progsplt.drw"));
            }
            return ProcessEnd{};
        };
        ASSERT_TRUE(Run());
        // Model 1 alone gets the correction: 500 becomes 200 and 1500.25 becomes 1200.25, while 0
        // and -20 are not real clamps and stay. Models 2 and 0 keep all four values.
        const std::vector<float> expected =
            model == 1 ? std::vector<float>{200, 0, -20, 1200.25f} : std::vector<float>{500, 0, -20, 1500.25f};
        EXPECT_EQ(main, expected);
        EXPECT_EQ(split, expected);
    }
}

TEST_F(CreationRunTest, ClampCorrectionOfAnUnreadableDrawingIsTheFailure) {
    const std::string broken = Program("Broken.drw");
    // The text is too short to be read as a drawing, so opening it or reading its header has to
    // fail.
    dir.Write("program/Broken.drw", "not a whole record");
    const Status status = CorrectDrawingClamps(broken);
    ASSERT_FALSE(status);
    EXPECT_NE(status.Text().find("Broken.drw"), std::string::npos) << status.Text();
    // A drawing that is not there is no failure, since there are no clamps to correct.
    EXPECT_TRUE(CorrectDrawingClamps(Program("Absent.drw")));
}

}  // namespace
}  // namespace tarnivex
