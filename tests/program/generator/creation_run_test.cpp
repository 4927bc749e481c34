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

namespace tarnivex {
namespace {

using test::GeneratorTest;
using test::StandInDialogs;

// The header and turret dialogs of one run, each show taking the next step; every show,
// pass run and child start goes into one log.
class RunDialogs : public StandInDialogs {
public:
    using Stage = std::function<void(Generator&)>;
    explicit RunDialogs(std::vector<std::string>& log) : log_(log) {}
    Status ShowHeaderDialog(Suite&, Generator& g, Ui&) override {
        log_.push_back("header");
        usrAtHeader.push_back(ReadFileBytes(usrPath).value_or("<missing>"));
        if (header.empty()) {
            ADD_FAILURE() << "the header dialog was shown once more than expected";
            g.Cancel = true;
            return Status::Success();
        }
        Stage step = header.front();
        header.erase(header.begin());
        step(g);
        return Status::Success();
    }
    Status ShowTurretDialog(Suite&, Generator& g, Ui&) override {
        log_.push_back("turret");
        if (turret.empty()) {
            ADD_FAILURE() << "the turret dialog was shown once more than expected";
            g.Cancel = true;
            return Status::Success();
        }
        Stage step = turret.front();
        turret.erase(turret.begin());
        step(g);
        return Status::Success();
    }
    static void Ok(Generator&) {}
    static void Back(Generator& g) { g.Back = true; }
    static void Cancel(Generator& g) { g.Cancel = true; }
    static void Reposition(Generator& g) { g.AutoReposition = true; }

    std::vector<Stage> header, turret;
    std::vector<std::string> usrAtHeader;  // "Program.usr" as each header show found it
    std::string usrPath;

private:
    std::vector<std::string>& log_;
};

class CreationRunTest : public GeneratorTest {
protected:
    void SetUp() override {
        GeneratorTest::SetUp();
        WriteLibrary({"Std, 1", "******"}, {1});
        SaveDrawing("Part");
        WriteHeaderDefinition({"ORDER : Order Number, 1", "FORMAT"});
        tree.InstallPrograms({"Rodexil.exe", "Kalvonis.exe", "Brevlon.exe"});
        ASSERT_TRUE(InitProgramGenerator(suite, generator, ui));
        dialogs.usrPath = Program("Program.usr");
        dialogs.steps = {StandInDialogs::Accept("Part")};
        seams.Passes = [this](HitsRun& run) {
            log.push_back("passes");
            for (const auto& w : passWarnings) run.Warnings.push_back(w);
            return passOutcome;
        };
        seams.Shell = [this](Ui&, const std::string& program, const std::string& directory) -> std::optional<ProcessEnd> {
            const std::string name = BaseName(program);
            log.push_back(name);
            EXPECT_EQ(directory, suite.ProgramDirectory);
            requestAtStart[name] = ReadFileBytes(Program("Settings.cfg")).value_or("<missing>");
            if (StripExtension(name) == "Rodexil" && !flagLine.empty()) dir.Write("program/Finished.flg", flagLine + "\r\n");
            return ProcessEnd{};
        };
    }
    void WriteHeaderDefinition(const std::vector<std::string>& lines) const {
        std::string text;
        for (const auto& l : lines) text += l + "\r\n";
        ASSERT_TRUE(ReplaceFile(tree.DataFile("PUNCH1.usr"), text));
    }
    Status Run() {
        return RunJobLoop(suite, generator, ui, dialogs, [this](Suite& s, Generator& g, Ui& u) {
            return RunProgramCreation(s, g, u, dialogs, seams);
        });
    }
    std::string LastFile() const { return Bytes(Program("Lastfile.lst")); }
    // Another job on the part, accepted and auto-repositioned, in the same test: what the last
    // one started and showed is forgotten.
    void NextRepositionedJob() {
        log.clear();
        ui.messages.clear();
        dialogs.shown = 0;
        dialogs.steps = {StandInDialogs::Accept("Part")};
        dialogs.header = {RunDialogs::Ok};
        dialogs.turret = {RunDialogs::Reposition};
    }

    std::vector<std::string> log;
    RunDialogs dialogs{log};
    CreationSeams seams;
    Status passOutcome = Status::Success();
    std::vector<std::string> passWarnings;
    std::string usrAtTurret;
    std::string flagLine;  // what the stand-in auto-reposition writes; empty: no flag file
    std::map<std::string, std::string> requestAtStart;
};

const std::string kLastPart = "Tarnivex\r\nPart\r\n******\r\n";
const std::string kOverwrite = "Program \"Part\"\n\nAlready Exists!  Overwrite it ?";

TEST_F(CreationRunTest, WholeRunStartsEachChildInTurnWithTheRequestOnlyForTheMaterialProgram) {
    dialogs.header = {RunDialogs::Ok};
    dialogs.turret = {RunDialogs::Reposition};
    flagLine = "-1,-999,-999";
    const Status status = Run();
    ASSERT_TRUE(status) << status.Text();
    EXPECT_EQ(log, (std::vector<std::string>{"passes", "header", "turret", "Rodexil.exe", "Kalvonis.exe", "Brevlon.exe"}));
    EXPECT_EQ(requestAtStart["Rodexil.exe"], "<missing>");
    // The road names itself as the request's writer.
    EXPECT_EQ(requestAtStart["Kalvonis.exe"], "10\r\nSteel\r\n******\r\n" + std::to_string(CurrentProcess()) + " " +
                                                  std::to_string(ProcessStartTime(CurrentProcess())) + "\r\n");
    EXPECT_EQ(requestAtStart["Brevlon.exe"], "<missing>");
    EXPECT_EQ(dialogs.usrAtHeader, std::vector<std::string>{"******\r\n"});
    EXPECT_TRUE(ui.messages.empty());
    EXPECT_EQ(LastFile(), kLastPart);
    EXPECT_FALSE(FileExists(Program("Settings.cfg")));
    EXPECT_FALSE(FileExists(Program("Finished.flg")));  // deleted with the work files
}

TEST_F(CreationRunTest, ChildrenFoundWithoutTheExeEnding) {
    for (const char* name : {"Rodexil.exe", "Kalvonis.exe", "Brevlon.exe"}) ASSERT_TRUE(RemoveFile(Program(name)));
    tree.InstallPrograms({"Rodexil", "Kalvonis", "Brevlon"});
    dialogs.header = {RunDialogs::Ok};
    dialogs.turret = {RunDialogs::Reposition};
    flagLine = "1";
    ASSERT_TRUE(Run());
    EXPECT_EQ(log, (std::vector<std::string>{"passes", "header", "turret", "Rodexil", "Kalvonis", "Brevlon"}));
}

TEST_F(CreationRunTest, TurretBackResetsTheHeaderValuesAndAsksAgainWithoutRepeatingThePasses) {
    dialogs.header = {[this](Generator&) { dir.Write("program/Program.usr", "ORDER,A1\r\n******\r\n"); },
                      RunDialogs::Ok};
    dialogs.turret = {RunDialogs::Back, RunDialogs::Ok};
    ASSERT_TRUE(Run());
    EXPECT_EQ(log, (std::vector<std::string>{"passes", "header", "turret", "header", "turret", "Kalvonis.exe",
                                             "Brevlon.exe"}));
    EXPECT_EQ(dialogs.usrAtHeader, (std::vector<std::string>{"******\r\n", "******\r\n"}));
    EXPECT_EQ(dialogs.shown, 1u);
}

TEST_F(CreationRunTest, TurretBackWithoutHeaderFieldsShowsTheTurretAgain) {
    WriteHeaderDefinition({"******"});
    dialogs.turret = {RunDialogs::Back, RunDialogs::Ok};
    ASSERT_TRUE(Run());
    EXPECT_EQ(log, (std::vector<std::string>{"passes", "turret", "turret", "Kalvonis.exe", "Brevlon.exe"}));
}

TEST_F(CreationRunTest, HeaderBackReturnsToTheJobDialogAndRunsThePassesAfresh) {
    dialogs.steps.push_back(StandInDialogs::Accept("Part"));
    dialogs.header = {RunDialogs::Back, RunDialogs::Ok};
    dialogs.turret = {RunDialogs::Ok};
    ASSERT_TRUE(Run());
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
        ASSERT_TRUE(RemoveFile(Program("Lastfile.lst")) || !FileExists(Program("Lastfile.lst")));
        dialogs.header = {atHeader ? RunDialogs::Stage(RunDialogs::Cancel) : RunDialogs::Stage(RunDialogs::Ok)};
        dialogs.turret = {RunDialogs::Cancel};
        if (atHeader) dialogs.turret.clear();
        ASSERT_TRUE(Run());
        const std::vector<std::string> expected =
            atHeader ? std::vector<std::string>{"passes", "header"} : std::vector<std::string>{"passes", "header", "turret"};
        EXPECT_EQ(log, expected);
        EXPECT_EQ(LastFile(), kLastPart);
        EXPECT_TRUE(generator.Cancel);
        generator.Cancel = false;
    }
}

TEST_F(CreationRunTest, FailedPassEndsTheJobWithoutDialogOrChild) {
    std::vector<std::string> expectedFiles = ProgramFiles();
    expectedFiles.push_back("Lastfile.lst");
    std::sort(expectedFiles.begin(), expectedFiles.end(), LessIgnoreCase);
    passOutcome = Status::Failure("Progsplt.drw", "Cannot Read Record").MarkShown();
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
    ASSERT_TRUE(RemoveFile(Program("Brevlon.exe")));
    dialogs.header = {RunDialogs::Ok};
    dialogs.turret = {RunDialogs::Ok};
    ui.Answer(MessageAnswer::Ok);
    EXPECT_EQ(exitStatus(), 1);
    EXPECT_EQ(ui.Texts(), std::vector<std::string>{"Post Processor is Missing\n\nProgram Creation Aborted"});
}

TEST_F(CreationRunTest, WarningsOfThePassesComeOnceInOneMessageAtTheEnd) {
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
    dialogs.header = {RunDialogs::Cancel};
    ui.Answer(MessageAnswer::Ok);
    ASSERT_TRUE(Run());
    EXPECT_EQ(ui.Texts(), std::vector<std::string>{"Record 4: an arc left out"});
}

TEST_F(CreationRunTest, PastTheCapTheMessageShowsTheFirstWarningsAndCountsTheRest) {
    std::string expected;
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
    struct Case {
        std::vector<std::string> lines;
        bool shown;
        std::string skipped;  // why the closing warnings name the definition as skipped
    };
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
        if (c.shown) dialogs.header = {RunDialogs::Ok};
        // Back once: the definition is read again, and named once.
        dialogs.turret = {RunDialogs::Back, [this](Generator&) { usrAtTurret = Bytes(Program("Program.usr")); }};
        if (c.shown) dialogs.header.push_back(RunDialogs::Ok);
        if (!c.skipped.empty()) ui.Answer(MessageAnswer::Ok);
        ASSERT_TRUE(Run());
        EXPECT_EQ(log.size() > 1 && log[1] == "header", c.shown);
        EXPECT_EQ(usrAtTurret, "******\r\n");
        EXPECT_FALSE(generator.Aborted);
        if (c.skipped.empty()) {
            EXPECT_TRUE(ui.messages.empty());
        } else {
            EXPECT_EQ(ui.Texts(), std::vector<std::string>{tree.DataFile("PUNCH1.usr") + ": header definition skipped: " +
                                                           c.skipped + ", so the program gets no header values"});
        }
    }
}

TEST_F(CreationRunTest, MissingHeaderDefinitionIsTheFailureNamingIt) {
    ASSERT_TRUE(RemoveFile(tree.DataFile("PUNCH1.usr")));
    const Status status = Run();
    ASSERT_FALSE(status);
    EXPECT_NE(status.Text().find("PUNCH1.usr"), std::string::npos) << status.Text();
    EXPECT_EQ(log, std::vector<std::string>{"passes"});
}

TEST_F(CreationRunTest, AutoRepositionGoesOnOnlyOnAFlagWhoseFirstValueIsNotZero) {
    struct Case {
        const char* name;
        bool installed;
        std::string flag;
        bool goesOn;
    };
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
        ASSERT_TRUE(Run());
        std::vector<std::string> expected = {"passes", "header", "turret", "Rodexil.exe"};
        if (c.goesOn) expected.insert(expected.end(), {"Kalvonis.exe", "Brevlon.exe"});
        EXPECT_EQ(log, expected);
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
        generator.Cancel = generator.Aborted = false;
    }
}

TEST_F(CreationRunTest, MissingAutoRepositionIsToldAndEndsTheRun) {
    ASSERT_TRUE(RemoveFile(Program("Rodexil.exe")));
    dialogs.header = {RunDialogs::Ok};
    dialogs.turret = {RunDialogs::Reposition};
    ui.Answer(MessageAnswer::Ok);
    ASSERT_TRUE(Run());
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
    ASSERT_TRUE(RemoveFile(Program("Kalvonis.exe")));
    for (const auto& c : cases) {
        SCOPED_TRACE(c.stem);
        log.clear();
        ui.messages.clear();
        generator.Cancel = generator.Aborted = false;
        dialogs.shown = 0;
        dialogs.steps = {StandInDialogs::Accept("Part")};
        dialogs.header = {RunDialogs::Ok};
        dialogs.turret = {RunDialogs::Ok};
        suite.MaterialProgram = c.stem;
        for (std::size_t i = 0; i < c.told.size(); ++i) ui.Answer(MessageAnswer::Ok);
        ASSERT_TRUE(Run());
        const bool stops = !c.told.empty();
        const std::vector<std::string> started = {"passes", "header", "turret"};
        std::vector<std::string> posted = started;
        posted.push_back("Brevlon.exe");
        EXPECT_EQ(log, stops ? started : posted);
        EXPECT_EQ(ui.Texts(), c.told);
        if (stops && !ui.messages.empty()) {
            EXPECT_TRUE(ui.messages[0].beep);
        }
        EXPECT_EQ(generator.Aborted, stops);
        EXPECT_FALSE(FileExists(Program("Settings.cfg")));
        EXPECT_EQ(LastFile(), kLastPart);
    }
}

TEST_F(CreationRunTest, MissingOrUnsafePostProcessorIsTold) {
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
        EXPECT_EQ(log, (std::vector<std::string>{"passes", "header", "turret", "Kalvonis.exe"}));
        ASSERT_EQ(ui.Texts(), std::vector<std::string>{"Post Processor is Missing\n\nProgram Creation Aborted"});
        EXPECT_TRUE(ui.messages[0].beep);
        EXPECT_EQ(LastFile(), kLastPart);
        EXPECT_TRUE(generator.Aborted);
        generator.Aborted = false;
    }
}

// What posts set aside and roads cut off leave of the job's program and report.
CommitPoint killPoint;
std::string killAtFile;
void KillAtSeam(CommitPoint point, const std::string& target) {
    if (point == killPoint && BaseName(target) == killAtFile) std::raise(SIGKILL);
}

class CutOffRoadTest : public CreationRunTest {
protected:
    // A post of Part's road writes its program and report in the program folder, as the post
    // does, and replaces Part's pair with copies of them; it dies at the seam `file` names ("":
    // before anything, "*": once the step is done).
    int PostOfARoad(CommitPoint point, const std::string& file) const {
        killPoint = point;
        killAtFile = file;
        if (file.empty()) std::raise(SIGKILL);
        if (!ReplaceFile(Program("Progmain.prg"), "new program") || !ReplaceFile(Program("Progmain.rpt"), "new report"))
            return 1;
        SetCommitObserver(KillAtSeam);
        AtomicFile prg, rpt;
        if (!prg.Open(Job("Part.prg")) || !prg.CopyFrom(Program("Progmain.prg"))) return 1;
        if (!rpt.Open(Job("Part.rpt")) || !rpt.CopyFrom(Program("Progmain.rpt"))) return 1;
        if (!AtomicFile::CommitTogether({&prg, &rpt}, Job("Part~Jobcopy.jnl"))) return 1;
        if (file == "*") std::raise(SIGKILL);
        return 0;
    }
    // A road of Part cut off at that seam, in another start of the generator; its pid.
    int CutOffRoad(CommitPoint point, const std::string& file) {
        test::ForkedChild road([&] { return PostOfARoad(point, file); });
        EXPECT_EQ(road.Wait(), (ProcessEnd{0, SIGKILL}));
        for (const char* work : {"Progmain.prg", "Progmain.rpt"}) (void)RemoveFile(Program(work));
        return road.Pid();
    }
    // One start of the generator, its job dialog taking these steps; its exit status.
    int Main(std::vector<StandInDialogs::Step> steps) {
        generator = Generator{};
        log.clear();
        dialogs.shown = 0;
        dialogs.steps = std::move(steps);
        return GeneratorMain(suite, generator, ui, dialogs, [this](Suite& s, Generator& g, Ui& u) {
            return RunProgramCreation(s, g, u, dialogs, seams);
        });
    }
    std::vector<std::string> JobFiles() const {
        std::vector<std::string> names;
        for (const auto& e : ListDirectory(Job(""))) names.push_back(e.name);
        std::sort(names.begin(), names.end());
        return names;
    }
    std::string Pair() const { return Bytes(Job("Part.prg")) + " | " + Bytes(Job("Part.rpt")); }
    // The one file of the job folder whose name starts so ("Part.rpt.new4242"): what a post set
    // aside, whatever the platform adds to the name after the process.
    std::string SetAside(const std::string& start) const {
        std::string found;
        for (const std::string& name : JobFiles()) {
            if (name.rfind(start, 0) != 0) continue;
            EXPECT_TRUE(found.empty()) << "two files start with " << start;
            found = name;
        }
        EXPECT_FALSE(found.empty()) << "no file starts with " << start;
        return found;
    }
    const std::string cutOffTold = "The Program And Report That A Road Of Job \"Part\" Made Before It Was Cut Off Were "
                                   "Put In Place :\n" + Job("Part.prg") + "\n" + Job("Part.rpt");
};

// The post of this road is killed at a seam of replacing the job's program and report, or once
// they stood whole. The road settles what it left and says what the job folder holds, and its
// status says the same: a killed post whose pair is in place has made the job's program (it
// used to end 1, as if nothing had been made, whenever the kill came before the post's end).
TEST_F(CutOffRoadTest, APostKilledOnTheWayEndsTheRoadByWhatTheJobFolderHolds) {
    const std::string made = "\n\nThe New Program And Its Report Are In The Job Folder :\n" + Job("Part.prg") + "\n" +
                             Job("Part.rpt");
    const struct {
        const char* what;
        CommitPoint point;
        const char* file;
        std::string pair;
        int status;
        std::string tail;
    } cases[] = {
        {"before the step", CommitPoint::BeforeRename, "", "old program | old report", 1, "\n\nProgram Creation Aborted"},
        // Its note then only names what it was making: the road removes that, and says so.
        {"before its note", CommitPoint::BeforeRename, "Part~Jobcopy.jnl", "old program | old report", 1,
         "\n\nThe Program And Report In The Job Folder Were Left As They Were :\n" + Job("Part.prg") + "\n" +
             Job("Part.rpt")},
        {"before the program's rename", CommitPoint::BeforeRename, "Part.prg", "new program | new report", 0, made},
        {"between the renames", CommitPoint::BeforeRename, "Part.rpt", "new program | new report", 0, made},
        {"after the report's rename", CommitPoint::AfterRename, "Part.rpt", "new program | new report", 0, made},
        {"once the pair was whole", CommitPoint::AfterRename, "*", "new program | new report", 0, made},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        ui.messages.clear();
        dialogs.header = {RunDialogs::Ok};
        dialogs.turret = {RunDialogs::Ok};
        ASSERT_TRUE(ReplaceFile(Job("Part.prg"), "old program"));
        ASSERT_TRUE(ReplaceFile(Job("Part.rpt"), "old report"));
        (void)RemoveFile(Program("Lastfile.lst"));
        const auto shell = seams.Shell;
        seams.Shell = [&](Ui& u, const std::string& program, const std::string& directory) -> std::optional<ProcessEnd> {
            if (StripExtension(BaseName(program)) != "Brevlon") return shell(u, program, directory);
            test::ForkedChild post([&] { return PostOfARoad(c.point, c.file); });
            return post.Wait();
        };
        ui.Answer(MessageAnswer::Yes);  // the program already there is overwritten
        ui.Answer(MessageAnswer::Ok);
        EXPECT_EQ(Main({StandInDialogs::Accept("Part")}), c.status);
        seams.Shell = shell;
        ASSERT_EQ(ui.messages.size(), 2u);
        const std::string& told = ui.messages[1].text;
        EXPECT_EQ(told.rfind("Post Processor was stopped by signal 9 (", 0), 0u) << told;
        ASSERT_GE(told.size(), c.tail.size());
        EXPECT_EQ(told.substr(told.size() - c.tail.size()), c.tail) << told;
        EXPECT_EQ(Pair(), c.pair);
        EXPECT_EQ(JobFiles(), (std::vector<std::string>{"Part.drw", "Part.prg", "Part.rpt"})) << "nothing set aside is left";
        // A program made ends the road as made: the last file names it and no work file stays.
        EXPECT_EQ(LastFile(), c.status == 0 ? kLastPart : "<missing>");
        if (c.status == 0) {
            EXPECT_FALSE(FileExists(Program("Progmain.prg")));
        }
    }
}

// The next road of a job whose last road was cut off while replacing its program and report
// put that road's pair in place before its dialogs without a word, and a road then cancelled
// ended 0, as if the job folder held what it held before. Now the road says what it put in
// place, and ends 2 unless it made the program itself.
TEST_F(CutOffRoadTest, ACutOffRoadsPairIsPutInPlaceToldAndTheStatusSaysSo) {
    const struct {
        const char* what;
        bool firstRoad;  // the job had no program before
        std::vector<RunDialogs::Stage> header, turret;
        bool passFails;
        int status;
    } cases[] = {
        {"cancelled at the header", false, {RunDialogs::Cancel}, {}, false, 2},
        {"cancelled at the turret", false, {RunDialogs::Ok}, {RunDialogs::Cancel}, false, 2},
        {"a job's first road, cancelled at the header", true, {RunDialogs::Cancel}, {}, false, 2},
        {"stopped by a pass", false, {}, {}, true, 2},
        {"through to its post", false, {RunDialogs::Ok}, {RunDialogs::Ok}, false, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        for (const char* name : {"Part.prg", "Part.rpt"}) (void)RemoveFile(Job(name));
        if (!c.firstRoad) {
            ASSERT_TRUE(ReplaceFile(Job("Part.prg"), "old program"));
            ASSERT_TRUE(ReplaceFile(Job("Part.rpt"), "old report"));
        }
        CutOffRoad(CommitPoint::BeforeRename, c.firstRoad ? "Part.prg" : "Part.rpt");
        ui.messages.clear();
        dialogs.header = c.header;
        dialogs.turret = c.turret;
        passOutcome = c.passFails ? Status::Failure("Progsplt.drw", "Cannot Read Record").MarkShown() : Status::Success();
        ui.Answer(MessageAnswer::Ok);   // what was put in place
        ui.Answer(MessageAnswer::Yes);  // the program now there is overwritten
        EXPECT_EQ(Main({StandInDialogs::Accept("Part")}), c.status);
        EXPECT_EQ(ui.Texts(), (std::vector<std::string>{cutOffTold, kOverwrite}));
        EXPECT_EQ(Pair(), "new program | new report");
        EXPECT_EQ(JobFiles(), (std::vector<std::string>{"Part.drw", "Part.prg", "Part.rpt"}));
    }
    passOutcome = Status::Success();
}

// A road cut off between the renames left the new program beside the old report; "Overwrite it
// ?" answered No kept them so without a word. Now the pair is completed first and told, so what
// No keeps is whole; the roads of other jobs then leave it as it is.
TEST_F(CutOffRoadTest, OverwriteNoKeepsAWholePairThatWasToldAndOtherJobsLeaveIt) {
    SaveDrawing("Quad");
    ASSERT_TRUE(ReplaceFile(Job("Part.prg"), "old program"));
    ASSERT_TRUE(ReplaceFile(Job("Part.rpt"), "old report"));
    CutOffRoad(CommitPoint::BeforeRename, "Part.rpt");
    ASSERT_EQ(Pair(), "new program | old report");

    ui.Answer(MessageAnswer::Ok);  // what was put in place
    ui.Answer(MessageAnswer::No);  // "Overwrite it ?": the program is kept
    EXPECT_EQ(Main({[](Suite& s, Generator& g, Ui& u) {
                  EXPECT_FALSE(AcceptJob(s, g, u, "Part"));
                  g.ProgramName.clear();
                  g.Cancel = true;
              }}),
              2);
    EXPECT_EQ(ui.Texts(), (std::vector<std::string>{cutOffTold, kOverwrite}));
    EXPECT_EQ(log, std::vector<std::string>{});
    EXPECT_EQ(Pair(), "new program | new report");

    ui.messages.clear();
    dialogs.header = {RunDialogs::Ok};
    dialogs.turret = {RunDialogs::Ok};
    EXPECT_EQ(Main({StandInDialogs::Accept("Quad")}), 0);
    EXPECT_TRUE(ui.messages.empty()) << ui.messages[0].text;
    EXPECT_EQ(Pair(), "new program | new report") << "the kept pair stays";
    EXPECT_EQ(JobFiles(), (std::vector<std::string>{"Part.drw", "Part.prg", "Part.rpt", "Quad.drw"}));
}

// A post killed before its note said it had taken the step leaves what it was making, named by
// that note: the next road of the job removes exactly that. Files beside the pair whose names
// look like what a post leaves are the user's, and the road leaves them, as it leaves what a
// post that still runs has made.
TEST_F(CutOffRoadTest, APostKilledBeforeItTookItsStepLeavesOnlyWhatItsNoteNames) {
    ASSERT_TRUE(ReplaceFile(Job("Part.prg"), "old program"));
    ASSERT_TRUE(ReplaceFile(Job("Part.rpt"), "old report"));
    const int dead = CutOffRoad(CommitPoint::BeforeRename, "Part~Jobcopy.jnl");
    ASSERT_TRUE(PathExists(Job("Part~Jobcopy.jnl"))) << "the note names what the post was making";
    // Named as the platform named what a step set aside before those names carried a mark.
    const std::vector<std::string> users = {"Quad.prg.new" + std::to_string(dead) + "-q7Rt2x", "Part.prg.old2019-backup"};
    for (const std::string& user : users) ASSERT_TRUE(ReplaceFile(Job(user), "the user's"));
    test::ForkedChild running([] {
        test::ForkedChild::Pause();
        return 0;
    });
    ASSERT_TRUE(running.WaitPaused());
    const std::string live = "Part.rpt" + std::string(1, kLeftoverMark) + "new" + std::to_string(running.Pid()) + "-b4Kd9w";
    ASSERT_TRUE(ReplaceFile(Job(live), "a running post's"));

    dialogs.header = {RunDialogs::Cancel};
    ui.Answer(MessageAnswer::Yes);  // overwrite the program
    EXPECT_EQ(Main({StandInDialogs::Accept("Part")}), 3);
    EXPECT_EQ(ui.Texts(), std::vector<std::string>{kOverwrite});
    std::vector<std::string> expected = {"Part.drw", "Part.prg", "Part.rpt", live};
    expected.insert(expected.end(), users.begin(), users.end());
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(JobFiles(), expected);
    for (const std::string& user : users) EXPECT_EQ(Bytes(Job(user)), "the user's");
    EXPECT_EQ(Pair(), "old program | old report");
    running.Resume();
    EXPECT_EQ(running.Wait(), ProcessEnd{});
}

// A note that cannot be settled (damaged, or its files changed since) was met with a message
// that named the files the post had set aside by names holding an invisible byte, and told the
// user to delete them. Now every file is named with what it holds in visible text, what the post
// kept hidden is told as what it is beside which file, nothing asks the user to touch it, and the
// road offers the remedy: No keeps everything and the dialog stays open, Yes removes exactly what
// the step left and the program is made again.
TEST_F(CutOffRoadTest, ANoteThatCannotBeSettledNamesAllItLeftAndTheRoadRemovesItWhenAsked) {
    const std::string note = Job("Part~Jobcopy.jnl");
    const std::string remedy =
        "Make the job's program again: the program generator then offers to put back what the program and report held "
        "before the post where it can, or to keep them as they are now, and removes what the post kept hidden.\n\n"
        "Keep The Program And Report As They Are Now, Remove What The Post Kept Hidden, And Make The Job's Program "
        "Again ?";
    const struct {
        const char* what;
        std::function<void()> after;  // what happened to the job's files after the cut
        std::function<std::string(const std::string& pid)> told;
    } cases[] = {
        {"the program changed since", [&] { ASSERT_TRUE(ReplaceFile(Job("Part.prg"), "edited")); },
         [&](const std::string& pid) {
             const std::string kept = " : what it held before the post (process " + pid + ")\n";
             return note + ": notes a step whose files have changed since\n" + Job("Part.prg") +
                    " : changed since the post, by another program or by hand; left as it is\n" + Job("Part.rpt") +
                    " : the one from before the post; the new one waits hidden beside it\nKept hidden beside them:\n" +
                    Job("Part.prg") + kept + Job("Part.rpt") + kept;
         }},
        // A note that does not read tells nothing of its files, nor of what its post made: those
        // stay, named by no note, and are never taken for the user's files nor removed.
        {"the note damaged", [&] { ASSERT_TRUE(ReplaceFile(note, "TARNIVEX COMMIT 2\n")); },
         [&](const std::string&) {
             return note + ": is damaged\n" + Job("Part") + ".prg and " + Job("Part") + ".rpt are left as they are.\n";
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_TRUE(ReplaceFile(Job("Part.prg"), "old program"));
        ASSERT_TRUE(ReplaceFile(Job("Part.rpt"), "old report"));
        const std::string pid = std::to_string(CutOffRoad(CommitPoint::BeforeRename, "Part.rpt"));
        c.after();
        const std::string mark(1, kLeftoverMark);
        const std::vector<std::string> hidden = {SetAside("Part.prg" + mark + "old" + pid),
                                                 SetAside("Part.rpt" + mark + "tmp" + pid),
                                                 SetAside("Part.rpt" + mark + "old" + pid)};
        const bool damaged = std::string(c.what) == "the note damaged";
        const std::string told =
            "The Program And Report Of Job \"Part\" May Not Belong Together :\nA post processor that ended while "
            "replacing them left " + note + ", which cannot be settled:\n" + c.told(pid) + remedy;
        EXPECT_EQ(told.find(kLeftoverMark), std::string::npos);
        const std::vector<std::string> left = JobFiles();
        const std::string pair = Pair();

        ui.messages.clear();
        ui.Answer(MessageAnswer::No);
        EXPECT_EQ(Main({[](Suite& s, Generator& g, Ui& u) {
                      EXPECT_FALSE(AcceptJob(s, g, u, "Part"));
                      g.ProgramName.clear();
                      g.Cancel = true;
                  }}),
                  1);
        ASSERT_EQ(ui.messages.size(), 1u);
        EXPECT_EQ(ui.messages[0].text, told);
        EXPECT_EQ(ui.messages[0].buttons, MessageButtons::YesNo);
        EXPECT_EQ(ui.messages[0].defaultButton, MessageAnswer::No);
        EXPECT_EQ(JobFiles(), left) << "No keeps every file";
        EXPECT_EQ(Pair(), pair);

        ui.messages.clear();
        ui.Answer(MessageAnswer::Yes);
        dialogs.header = {RunDialogs::Ok};
        dialogs.turret = {RunDialogs::Ok};
        EXPECT_EQ(Main({StandInDialogs::Accept("Part")}), 0);
        EXPECT_EQ(ui.Texts(), std::vector<std::string>{told}) << "no question of overwriting once the user chose";
        EXPECT_EQ(log.back(), "Brevlon.exe");
        std::vector<std::string> files = {"Part.drw", "Part.prg", "Part.rpt"};
        if (damaged) files.insert(files.end(), hidden.begin(), hidden.end());
        std::sort(files.begin(), files.end());
        EXPECT_EQ(JobFiles(), files);
    }
}

// A post on another computer ("seat A") replacing the job's pair right now, its note held while it
// runs: the road used to stop at once, "Are Being Replaced By ..., Which Still Runs. Try Again When
// It Has Finished !", ending 1 however soon the other finished. Now it waits, naming the step, its
// process and its computer; once the other is done, Retry goes on and the job is made. Cancel
// stops the job (1), nothing touched.
TEST_F(CutOffRoadTest, APairBeingReplacedOnAnotherComputerIsWaitedForNamingIt) {
    static const std::string step = "Brevlon: New Program And Report Of Job \"Part\"";
    for (const bool cancel : {false, true}) {
        SCOPED_TRACE(cancel ? "the wait cancelled" : "waited for");
        ASSERT_TRUE(ReplaceFile(Job("Part.prg"), "old program"));
        ASSERT_TRUE(ReplaceFile(Job("Part.rpt"), "old report"));
        const std::string stem = Job("Part");
        auto seatA = std::make_unique<test::ForkedChild>([stem] {
            const int self = CurrentProcess();
            SetOwnIdentity(ProcessIdentity{"seatA", self, ProcessStartTime(self)});
            SetCommitObserver([](CommitPoint point, const std::string& target) {
                if (point == CommitPoint::BeforeRename && BaseName(target) == "Part.prg") test::ForkedChild::Pause();
            });
            FileStep pair(step, JobCopyJournal(stem));
            pair.Replace(stem + ".prg", "seat A's program");
            pair.Replace(stem + ".rpt", "seat A's report");
            return pair.Commit() ? 0 : 1;
        });
        ASSERT_TRUE(seatA->WaitPaused());
        const int holder = seatA->Pid();
        const auto finish = [&] {
            seatA->Resume();
            EXPECT_EQ(seatA->Wait(), ProcessEnd{});
            seatA.reset();
        };
        ui.messages.clear();
        ui.longestPause = 0;  // the other program decides, not the clock
        ui.onMessage = [&](const Message& m) {
            if (!cancel && seatA && m.text.rfind("Waiting For", 0) == 0) finish();
        };
        ui.Answer(cancel ? MessageAnswer::Cancel : MessageAnswer::Retry);
        if (!cancel) ui.Answer(MessageAnswer::Yes);  // the program now there is overwritten
        dialogs.header = {RunDialogs::Ok};
        dialogs.turret = {RunDialogs::Ok};
        const StandInDialogs::Step accept = StandInDialogs::Accept("Part");
        const StandInDialogs::Step stays = [](Suite& s, Generator& g, Ui& u) {
            EXPECT_FALSE(AcceptJob(s, g, u, "Part"));
            g.ProgramName.clear();
            g.Cancel = true;
        };
        EXPECT_EQ(Main({cancel ? stays : accept}), cancel ? 1 : 0);
        ui.onMessage = nullptr;
        const std::string wait = "Waiting For " + step + " (process " + std::to_string(holder) + " on seatA) To Finish In " +
                                 ParentPath(stem) + " ?\n\nRetry When It Has Finished ?";
        const std::vector<std::string> told = cancel ? std::vector<std::string>{wait} : std::vector<std::string>{wait, kOverwrite};
        EXPECT_EQ(ui.Texts(), told);
        if (cancel) {
            EXPECT_EQ(log, std::vector<std::string>{}) << "no pass, no child";
            EXPECT_EQ(Pair(), "old program | old report");
            finish();
            EXPECT_EQ(Pair(), "seat A's program | seat A's report");
        } else {
            EXPECT_EQ(log.back(), "Brevlon.exe");
        }
    }
}

// A note of the job that cannot be settled stops that job's road before it reads the job folder
// or starts any child, naming the files; the road of another job goes on and leaves it.
TEST_F(CutOffRoadTest, ANoteThatCannotBeSettledStopsOnlyItsJobsRoad) {
    SaveDrawing("Quad");
    ASSERT_TRUE(ReplaceFile(Job("Part.prg"), "a program"));
    ASSERT_TRUE(ReplaceFile(Job("Part.rpt"), "a report"));
    ASSERT_TRUE(ReplaceFile(Job("Part~Jobcopy.jnl"), "TARNIVEX COMMIT 2\n"));
    ui.Answer(MessageAnswer::No);  // the remedy is not wanted
    EXPECT_EQ(Main({[](Suite& s, Generator& g, Ui& u) {
                  EXPECT_FALSE(AcceptJob(s, g, u, "Part"));
                  g.ProgramName.clear();
                  g.Cancel = true;
              }}),
              1);
    EXPECT_EQ(log, std::vector<std::string>{}) << "no pass, no child";
    ASSERT_EQ(ui.messages.size(), 1u);
    const std::string journal = Job("Part~Jobcopy.jnl");
    EXPECT_EQ(ui.messages[0].text,
              "The Program And Report Of Job \"Part\" May Not Belong Together :\nA post processor that ended while "
              "replacing them left " + journal + ", which cannot be settled:\n" + journal + ": is damaged\n" +
                  Job("Part") + ".prg and " + Job("Part") + ".rpt are left as they are.\nMake the job's program "
                  "again: the program generator then offers to put back what the program and report held before the "
                  "post where it can, or to keep them as they are now, and removes what the post kept hidden.\n\nKeep "
                  "The Program And Report As They Are Now, Remove What The Post Kept Hidden, And Make The Job's "
                  "Program Again ?");
    EXPECT_EQ(Bytes(Job("Part.prg")), "a program");
    EXPECT_EQ(Bytes(Job("Part.rpt")), "a report");

    ui.messages.clear();
    dialogs.header = {RunDialogs::Ok};
    dialogs.turret = {RunDialogs::Ok};
    EXPECT_EQ(Main({StandInDialogs::Accept("Quad")}), 0);
    EXPECT_TRUE(ui.messages.empty()) << ui.messages[0].text;
    ASSERT_FALSE(log.empty());
    EXPECT_EQ(log.back(), "Brevlon.exe");
    EXPECT_EQ(Bytes(journal), "TARNIVEX COMMIT 2\n");
}

TEST_F(CreationRunTest, AChildThatIsThereButCannotRunStopsTheJobNamingTheFile) {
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
        tree.InstallPrograms({"Rodexil.exe", "Kalvonis.exe", "Brevlon.exe"});
        std::filesystem::permissions(Program(c.file), std::filesystem::perms::owner_read | std::filesystem::perms::owner_write);
        NextRepositionedJob();
        ui.Answer(MessageAnswer::Ok);
        const Status status = Run();
        EXPECT_FALSE(status);
        EXPECT_TRUE(status.AlreadyShown);
        EXPECT_EQ(log, c.started);
        ASSERT_EQ(ui.messages.size(), 1u);
        EXPECT_EQ(ui.messages[0].text, std::string(c.what) + " Cannot Be Run :\n" + Program(c.file) +
                                           "\nThe file is there, but it is not a program that can be started." +
                                           "\n\nProgram Creation Aborted");
        EXPECT_TRUE(ui.messages[0].beep);
        EXPECT_FALSE(FileExists(Program("Settings.cfg")));
        EXPECT_EQ(LastFile(), "<missing>");
    }
}

// A child that is there and runnable but cannot be started (no process to be had) has done
// nothing of its stage: the job used to go on without it, silently, to a program made without
// its exports or none at all.
TEST_F(CreationRunTest, AChildThatCannotBeStartedStopsTheJobNamingIt) {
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
    const auto shell = seams.Shell;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.file);
        seams.Shell = [&](Ui& u, const std::string& program, const std::string& directory) -> std::optional<ProcessEnd> {
            const std::optional<ProcessEnd> end = shell(u, program, directory);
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
        EXPECT_FALSE(FileExists(Program("Settings.cfg")));
    }
}

// Clamp positions of a drawing's header.
std::vector<float> Clamps(const std::string& path) {
    DrawingFile file;
    DrawingHeader header;
    EXPECT_TRUE(file.Open(path, DrawingFile::Mode::Read) && file.ReadHeader(header)) << file.Error();
    std::vector<float> clamps;
    for (int i = kHeaderFirstClamp; i < kHeaderFirstClamp + 4; ++i) clamps.push_back(header.Params(i));
    return clamps;
}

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
    builder.Material("Steel").Sheet(1400, 1250).Clamp(1, 500).Clamp(2, 0).Clamp(3, -20).Clamp(4, 1500.25f);
    builder.Add(test::MakePunch(10, 20, test::MakeTool("A", 5, 0, 20)));
    builder.Save(Job("Part.drw"));
    for (const std::int16_t model : {1, 2, 0}) {
        SCOPED_TRACE(model);
        dialogs.shown = 0;
        dialogs.steps = {StandInDialogs::Accept("Part")};
        dialogs.header = {RunDialogs::Ok};
        dialogs.turret = {RunDialogs::Ok};
        suite.QuartzRhodesModel = model;
        std::vector<float> main, split;
        seams.Shell = [&](Ui&, const std::string& program, const std::string&) -> std::optional<ProcessEnd> {
            if (BaseName(program) == "Brevlon.exe") {
                main = Clamps(Program("Progmain.drw"));
                split = Clamps(Program("Progsplt.drw"));
            }
            return ProcessEnd{};
        };
        ASSERT_TRUE(Run());
        const std::vector<float> expected =
            model == 1 ? std::vector<float>{200, 0, -20, 1200.25f} : std::vector<float>{500, 0, -20, 1500.25f};
        EXPECT_EQ(main, expected);
        EXPECT_EQ(split, expected);
    }
}

TEST_F(CreationRunTest, ClampCorrectionOfAnUnreadableDrawingIsTheFailure) {
    const std::string broken = Program("Broken.drw");
    dir.Write("program/Broken.drw", "not a whole record");
    const Status status = CorrectDrawingClamps(broken);
    ASSERT_FALSE(status);
    EXPECT_NE(status.Text().find("Broken.drw"), std::string::npos) << status.Text();
    EXPECT_TRUE(CorrectDrawingClamps(Program("Absent.drw")));
}

// The real passes and real children: the stand-in under the three programs' names.
class CreationRunChildrenTest : public CreationRunTest {
protected:
    void SetUp() override {
        CreationRunTest::SetUp();
        seams = DefaultCreationSeams();
        for (const char* name : {"Rodexil.exe", "Kalvonis", "Brevlon.exe"}) {
            (void)RemoveFile(Program(name));
            std::filesystem::create_symlink(STANDIN_CHILD_PATH, Program(name));
        }
        ASSERT_TRUE(RemoveFile(Program("Kalvonis.exe")));
    }
};

TEST_F(CreationRunChildrenTest, EachChildIsWaitedForAndFindsItsHandOverFiles) {
    dialogs.header = {RunDialogs::Ok};
    dialogs.turret = {RunDialogs::Reposition};
    dir.Write("program/Standin.flg", "-1,-999,-999\r\n");
    const Status status = Run();
    ASSERT_TRUE(status) << status.Text();
    for (const auto& m : ui.messages) ADD_FAILURE() << m.text;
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

TEST_F(CreationRunChildrenTest, FirstValueZeroFromTheChildStopsBeforeTheMaterialProgram) {
    dialogs.header = {RunDialogs::Ok};
    dialogs.turret = {RunDialogs::Reposition};
    dir.Write("program/Standin.flg", "0,2600,-999\r\n");
    ASSERT_TRUE(Run());
    EXPECT_EQ(Bytes(Program("Standin.log")),
              "Rodexil.exe start\n"
              "  file Progmain.drw\n  file Progsplt.drw\n  file Program.pth\n  file Program.usr\n"
              "Rodexil.exe end\n");
}

// A child killed, stopped by the file-size limit or ending with a failing status: the job stops
// there with a message naming the program and how it ended; no later child starts on what it
// left, and the work files stay for a look.
TEST_F(CreationRunChildrenTest, AChildThatEndsBadlyStopsTheJobNamingItAndHowItEnded) {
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
    dir.Write("program/Standin.flg", "-1,-999,-999\r\n");
    for (const auto& c : cases) {
        SCOPED_TRACE(c.ending);
        dir.Write("program/Standin.end", std::string(c.ending) + "\n");
        (void)RemoveFile(Program("Standin.log"));
        ui.messages.clear();
        dialogs.shown = 0;
        dialogs.steps = {StandInDialogs::Accept("Part")};
        dialogs.header = {RunDialogs::Ok};
        dialogs.turret = {RunDialogs::Reposition};
        ui.Answer(MessageAnswer::Ok);
        const Status status = Run();
        EXPECT_FALSE(status);
        EXPECT_TRUE(status.AlreadyShown);
        std::vector<std::string> started, ended;
        for (const std::string& line : SplitTextLines(Bytes(Program("Standin.log")))) {
            const auto blank = line.find(' ');
            if (line.compare(blank + 1, std::string::npos, "start") == 0) started.push_back(line.substr(0, blank));
            if (line.compare(blank + 1, std::string::npos, "end") == 0) ended.push_back(line.substr(0, blank));
        }
        EXPECT_EQ(started, c.started);
        EXPECT_EQ(ended.size() + 1, c.started.size()) << "only the failing child is left unfinished";
        ASSERT_EQ(ui.messages.size(), 1u);
        const std::string& text = ui.messages[0].text;
        EXPECT_EQ(text.rfind(std::string(c.what) + " " + c.how, 0), 0u) << text;
        EXPECT_NE(text.find(" :\n" + Program(c.program) + "\n\nProgram Creation Aborted"), std::string::npos) << text;
        EXPECT_TRUE(ui.messages[0].beep);
        EXPECT_TRUE(FileExists(Program("Progmain.drw")));
        EXPECT_FALSE(FileExists(Program("Settings.cfg")));
        EXPECT_EQ(LastFile(), "<missing>");
    }
}

// Auto-reposition that stops on its own (its message shown, its flag at 0) ends the run as the
// flag says, without a word of the generator's and without the later children.
TEST_F(CreationRunChildrenTest, AutoRepositionStoppingOnItsOwnEndsTheRunSilently) {
    dialogs.header = {RunDialogs::Ok};
    dialogs.turret = {RunDialogs::Reposition};
    dir.Write("program/Standin.flg", "0,2600,-999\r\n");
    dir.Write("program/Standin.end", "Rodexil.exe exit 1\n");
    ASSERT_TRUE(Run());
    EXPECT_TRUE(ui.messages.empty());
    EXPECT_EQ(Bytes(Program("Standin.log")),
              "Rodexil.exe start\n"
              "  file Progmain.drw\n  file Progsplt.drw\n  file Program.pth\n  file Program.usr\n");
    EXPECT_EQ(LastFile(), kLastPart);
}

}  // namespace
}  // namespace tarnivex
