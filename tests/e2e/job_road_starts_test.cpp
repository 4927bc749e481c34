// One job road at a time in the program folder, what a killed road leaves to the next, a job's
// folder deleted while its job runs, and the first start of an installation killed while it
// copies its data files.
#include <gtest/gtest.h>

#include "job_road.h"
#include "platform/step_journal.h"

namespace tarnivex {
namespace {

// ---- One job road at a time in the program folder ----

TEST_F(JobRoad, ASecondGeneratorSaysAJobIsRunningAndStopsOrWaitsAsTheUserChooses) {
    test::ForkedChild other([&] { return OtherGeneratorsJob(program); });
    ASSERT_TRUE(other.WaitPaused());
    const std::string othersJob = Bytes(program + "Program.pth");
    const std::string running = JobRunningText("Combi One Punch And Laser");

    // No: the generator ends before its job dialog, with a failing status (it made no
    // program); the other job's files are as it left them.
    ui.Answer(MessageAnswer::No);
    const Driver stopped = Run({"PLATE", {"ORD-1042", "Ann"}, false, false}, {}, 1);
    EXPECT_TRUE(stopped.shown.empty());
    EXPECT_EQ(ui.Texts(), std::vector<std::string>{running});
    EXPECT_EQ(Bytes(program + "Program.pth"), othersJob);
    EXPECT_FALSE(FileExists(job + "PLATE.prg"));
    EXPECT_FALSE(FileExists(program + "Lastfile.lst"));

    // Yes: it waits; the other job ends meanwhile, and this one runs its whole road.
    ui.messages.clear();
    ui.Answer(MessageAnswer::Yes);
    ui.beforeWait = [&] {
        ui.beforeWait = nullptr;
        other.Resume();
        EXPECT_EQ(other.Wait(), ProcessEnd{});
    };
    const Driver waited = Run({"PLATE", {"ORD-1042", "Ann"}, false, false});
    EXPECT_EQ(ui.Texts(), std::vector<std::string>{running});
    EXPECT_EQ(waited.shown, (std::vector<std::string>{"job", "header", "turret"}));
    EXPECT_EQ(Boxes(), std::vector<std::string>{});
    ExpectGolden(job + "PLATE.prg", "PLATE.prg");
    ExpectNoWorkFiles();
}

// A generator killed in the middle of its job leaves no lock behind: the next start runs.
TEST_F(JobRoad, TheLockOfAKilledGeneratorIsTakenOverByTheNextStart) {
    test::ForkedChild killed([&] { return OtherGeneratorsJob(program); });
    ASSERT_TRUE(killed.WaitPaused());
    ASSERT_EQ(::kill(killed.Pid(), SIGKILL), 0);
    EXPECT_EQ(killed.Wait(), (ProcessEnd{0, SIGKILL}));
    const Driver driver = Run({"PLATE", {"ORD-1042", "Ann"}, false, false});
    EXPECT_TRUE(ui.messages.empty());
    EXPECT_EQ(driver.shown, (std::vector<std::string>{"job", "header", "turret"}));
    EXPECT_EQ(Boxes(), std::vector<std::string>{});
    ExpectGolden(job + "PLATE.prg", "PLATE.prg");
    ExpectNoWorkFiles();
}

// Every process that `root` started, directly or through others.
std::vector<int> DescendantsOf(int root) {
    std::vector<int> found = {root};
    for (std::size_t at = 0; at < found.size(); ++at) {
        for (const auto& e : ListDirectory("/proc")) {
            const int process = std::atoi(e.name.c_str());
            if (process > 0 && ParentProcess(process) == found[at]) found.push_back(process);
        }
    }
    found.erase(found.begin());
    return found;
}

// A generator killed while its child runs: the child used to run on without the road's lock,
// take it for itself, and make the next road say that a job is running when none ran, leaving
// its exports behind; a material program that the machine names through a script that starts it
// (not replaced by it) ran on even once the script ended with its road. Here the material program
// waits where it reads the job file (a pipe that the test holds) when its road is killed: it
// ends with its road, whatever started it, and the next road runs alone.
TEST_F(JobRoad, AChildOfAKilledGeneratorEndsWithItAndTheNextRoadRunsAlone) {
    const std::string bin = std::string(TARNIVEX_BINARY_DIR) + "/bin/Kalvonis";
    const std::string paths = program + "Program.pth";
    for (const bool script : {false, true}) {
        SCOPED_TRACE(script ? "started by a script" : "the material program itself");
        if (script) MaterialProgramDoes(program, "'" + bin + "'\nexit $?");
        ASSERT_EQ(::mkfifo(paths.c_str(), 0666), 0);
        test::ForkedChild road([&] {
            SilentUi silent;
            JobLock lock;
            const auto entry = lock.Enter(program, "Punch One", silent);
            if (!entry || *entry != JobEntry::Own) return 2;
            if (!WriteTextLines(program + "Settings.cfg", {"10", "Default", "******"})) return 3;
            // Started as the road starts its children.
            return DefaultCreationSeams().Shell(silent, program + "Kalvonis", program) ? 0 : 4;
        });
        // Open once the material program opens the job file to read it; it then waits for its
        // lines. (The alarm ends the tests should it never come to that.)
        ::alarm(120);
        const int writer = ::open(paths.c_str(), O_WRONLY | O_CLOEXEC);
        ::alarm(0);
        ASSERT_GE(writer, 0);
        std::vector<int> watched;
        for (const int process : DescendantsOf(road.Pid())) {
            watched.push_back(static_cast<int>(::syscall(SYS_pidfd_open, process, 0)));
            ASSERT_GE(watched.back(), 0);
        }
        ASSERT_GE(watched.size(), script ? 2u : 1u);
        ASSERT_EQ(::kill(road.Pid(), SIGKILL), 0);
        EXPECT_EQ(road.Wait(), (ProcessEnd{0, SIGKILL}));
        for (const int ended : watched) {
            pollfd watch{ended, POLLIN, 0};
            // A watchdog for the fault only: every process of the road ends with it at once.
            const int polled = ::poll(&watch, 1, 20000);
            EXPECT_EQ(polled, 1) << "a process the road started runs on after the road was killed";
            if (polled != 1) (void)::syscall(SYS_pidfd_send_signal, ended, SIGKILL, nullptr, 0);
            ::close(ended);
        }
        ::close(writer);
        ASSERT_TRUE(RemoveFile(paths));
        EXPECT_EQ(Boxes(), std::vector<std::string>{});

        // The next road: no job is said to run, and the killed road's files go with its clean-up.
        ui.messages.clear();
        if (script) ui.Answer(MessageAnswer::Yes);  // overwrite the program of the case before
        const Driver driver = Run({"PLATE", {"ORD-1042", "Ann"}, false, false});
        EXPECT_EQ(ui.Texts(), script ? std::vector<std::string>{kOverwrite} : std::vector<std::string>{});
        EXPECT_EQ(driver.shown, (std::vector<std::string>{"job", "header", "turret"}));
        EXPECT_EQ(Boxes(), std::vector<std::string>{});
        ExpectGolden(job + "PLATE.prg", "PLATE.prg");
        ExpectNoWorkFiles();
    }
}

// The programs that rewrite the job's work files, started by hand while a job runs: each says so
// (unattended, it takes the default answer) and stops without touching the job's files.
TEST_F(JobRoad, AJobsProgramStartedOutsideItsRoadWhileAJobRunsStopsAndTouchesNothing) {
    test::ForkedChild other([&] { return OtherGeneratorsJob(program); });
    ASSERT_TRUE(other.WaitPaused());
    ASSERT_TRUE(CopyFileBytes(job + "PLATE.drw", program + "Progmain.drw"));
    ASSERT_TRUE(CopyFileBytes(job + "PLATE.drw", program + "Progsplt.drw"));
    const std::string runningLine = "\tTarnivex\tA Job Is Already Running On\\nCombi One Punch And Laser\\n\\n"
                                    "Wait For It To End ?\tYes/No\tNo";
    // The job's files in the program folder, with their contents.
    const auto jobFiles = [&] {
        std::vector<std::string> files;
        for (const auto& e : ListDirectory(program)) {
            const std::string stem = ToUpper(e.name.substr(0, e.name.find('.')));
            bool work = stem == "REPOSRC" || stem == "REPOTEMP";
            for (const auto pattern : kJobWorkFilePatterns)
                work = work || stem == ToUpper(std::string(pattern.substr(0, pattern.find('.'))));
            if (work) files.push_back(e.name + "=" + Bytes(program + e.name));
        }
        return files;
    };
    const std::vector<std::string> before = jobFiles();
    ASSERT_EQ(before.size(), 3u);
    for (const char* name : {"Brevlon", "Rodexil", "Kalvonis"}) {
        SCOPED_TRACE(name);
        // The material program serves a job's export only.
        ASSERT_TRUE(WriteTextLines(program + "Settings.cfg", {"10", "Default", "******"}));
        auto child = StartProcess(program + name, {}, program);
        ASSERT_TRUE(child);
        EXPECT_EQ(child->Wait(), 1);
        EXPECT_EQ(Boxes(), std::vector<std::string>{name + runningLine});
        ASSERT_TRUE(RemoveFile(program + "Settings.cfg"));
        EXPECT_EQ(jobFiles(), before);
    }
}

// ---- A job's folder deleted while its job runs ----

// The machine's only job directory goes once the turret dialog is done. The next program of the
// road finds the job's folder gone before its start-up could make "Tarnivex" again, and the job
// stops: no program lands in an empty folder of the drawing's name.
TEST_F(JobRoad, TheOnlyJobDirectoryDeletedWhileItsJobRunsStopsTheJob) {
    const struct {
        const char* what;
        bool reposition;
        const char* stage;
        const char* program;
    } cases[] = {
        {"the material program first", false, "Material Program", "Kalvonis"},
        {"auto-reposition first", true, "Auto-Reposition", "Rodexil"},
    };
    const std::string folder = job.substr(0, job.size() - 1);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_TRUE(MakeDirectories(job));
        ASSERT_TRUE(CopyFileBytes(std::string(TARNIVEX_SOURCE_DIR) + "/data/sample/jobs/PUNCH1/Tarnivex/PLATE.drw",
                                  job + "PLATE.drw"));
        ASSERT_EQ(ListDirectory(dir / "site/jobs/PUNCH1").size(), 1u) << "the machine's only job directory";
        ui.messages.clear();
        ui.Answer(MessageAnswer::Ok);
        const Driver driver = Run({"PLATE", {"ORD-1042", "Ann"}, false, c.reposition},
                                  [&] { std::filesystem::remove_all(folder); }, 1);
        EXPECT_EQ(driver.shown, (std::vector<std::string>{"job", "header", "turret"}));
        EXPECT_EQ(ui.Texts(), std::vector<std::string>{std::string(c.stage) + " ended with status 1 :\n" + program +
                                                       c.program + "\n\nProgram Creation Aborted"});
        EXPECT_EQ(Boxes(), std::vector<std::string>{std::string(c.program) + "\tTarnivex\tJob Directory Not Found :\\n\\n" +
                                                    folder + "\\n\\nThe Program Cannot Continue !\tOK\tOK"});
        EXPECT_FALSE(PathExists(folder)) << "the job's folder was made again";
        EXPECT_TRUE(ListDirectory(dir / "site/jobs/PUNCH1").empty());
    }
}

// ---- The factory copy of the data files ----

// The copy is made whole beside "Data/Default" and then put in its place: the kill comes after
// every file was copied and noted, before the folder has its name.
void KillBeforeTheDefaultCopyIsInPlace(CommitPoint point, const std::string& target) {
    if (point == CommitPoint::BeforeRename && BaseName(target) == "Default") std::raise(SIGKILL);
}

// The first start of a new installation is killed while it copies the data files into
// "Data/Default". The job road's start completes the copy; "Restore Defaults" then brings the
// installation's own post definition back over a changed one.
TEST_F(JobRoad, AFirstStartKilledWhileCopyingTheDefaultsIsCompletedByTheNextStart) {
    const std::string data = dir / "site/data/Data/";
    const std::string sample = std::string(TARNIVEX_SOURCE_DIR) + "/data/sample/data/Data/";
    test::ForkedChild first([&] {
        SetCommitObserver(KillBeforeTheDefaultCopyIsInPlace);
        Suite s;
        s.StartDirectory = program;
        return StartSuite(s) ? 0 : 1;
    });
    EXPECT_EQ(first.Wait(), (ProcessEnd{0, SIGKILL}));
    const auto defaults = [&] {
        std::vector<std::string> names;
        for (const auto& e : ListDirectory(data + "Default")) names.push_back(e.name);
        return names;
    };
    ASSERT_FALSE(PathExists(data + "Default")) << "killed before the copy was put in place";
    std::size_t staged = 0;
    for (const auto& e : ListDirectory(data)) staged += e.isDirectory && IsStepLeftover(e.name) ? 1 : 0;
    ASSERT_EQ(staged, 1u) << "the whole copy waits beside its place";

    Run({"PLATE", {"ORD-1042", "Ann"}, false, false});
    EXPECT_TRUE(ui.messages.empty());
    ExpectGolden(job + "PLATE.prg", "PLATE.prg");
    std::vector<std::string> factory;
    for (const auto& e : ListDirectory(sample)) factory.push_back(e.name);
    ASSERT_EQ(factory.size(), 29u);
    EXPECT_EQ(defaults(), factory);
    for (const std::string& name : factory) EXPECT_EQ(Bytes(data + "Default/" + name), Bytes(sample + name)) << name;

    Suite frontEnd;
    frontEnd.StartDirectory = program;
    ASSERT_TRUE(StartSuite(frontEnd));
    ASSERT_TRUE(ReplaceFile(data + "PUNCH1.pst", "changed by the user"));
    test::ScriptedUi restoreUi;  // nothing to settle, nothing to ask
    const auto failures = RestoreDefaultFiles(frontEnd, restoreUi);
    EXPECT_TRUE(failures.empty()) << RestoreFailureMessage(failures);
    EXPECT_EQ(Bytes(data + "PUNCH1.pst"), Bytes(sample + "PUNCH1.pst"));
}

void KillOnceTheDefaultCopyIsInPlace(CommitPoint point, const std::string& target) {
    if (point == CommitPoint::AfterRename && BaseName(target) == "Default") std::raise(SIGKILL);
}

// Killed once "Data/Default" stood whole but before its note went: the next start found the
// folder there and took the copy for done, leaving the note in "Data" for good. It settles it.
TEST_F(JobRoad, AFirstStartKilledOnceTheDefaultsStoodLeavesNoNoteAfterTheNextStart) {
    const std::string data = dir / "site/data/Data/";
    test::ForkedChild first([&] {
        SetCommitObserver(KillOnceTheDefaultCopyIsInPlace);
        Suite s;
        s.StartDirectory = program;
        return StartSuite(s) ? 0 : 1;
    });
    EXPECT_EQ(first.Wait(), (ProcessEnd{0, SIGKILL}));
    const auto journalFiles = [&] {
        std::vector<std::string> names;
        for (const auto& e : ListDirectory(data))
            if (IsJournalFile(e.name)) names.push_back(e.name);
        return names;
    };
    ASSERT_TRUE(PathExists(data + "Default"));
    ASSERT_FALSE(journalFiles().empty()) << "the note still stands";

    Suite next;
    next.StartDirectory = program;
    ASSERT_TRUE(StartSuite(next));
    EXPECT_EQ(journalFiles(), std::vector<std::string>{});
    const std::string sample = std::string(TARNIVEX_SOURCE_DIR) + "/data/sample/data/Data/";
    for (const auto& e : ListDirectory(sample)) EXPECT_EQ(Bytes(data + "Default/" + e.name), Bytes(sample + e.name)) << e.name;
}

}  // namespace
}  // namespace tarnivex
