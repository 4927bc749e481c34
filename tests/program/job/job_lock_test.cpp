#include "program/job/job_lock.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <csignal>
#include <filesystem>

#include "fixtures/cut_off_restore.h"
#include "fixtures/file_size_limit.h"
#include "fixtures/forked_child.h"
#include "fixtures/scripted_ui.h"
#include "fixtures/suite_tree.h"
#include "fixtures/temp_dir.h"
#include "platform/files.h"
#include "program/job/job_files.h"
#include "program/job/work_files.h"
#include "platform/wait_window.h"

namespace tarnivex {
namespace {

using test::ForkedChild;
using test::ScriptedUi;
using test::SuiteTree;
using test::TempDir;

class JobLockTest : public ::testing::Test {
protected:
    JobLockTest() {
        tree.Standard();
        ui.longestPause = 0;  // the other process decides, not the clock
    }
    std::string Program() const { return tree.ProgramDirectory(); }

    TempDir dir;
    SuiteTree tree{dir};
    ScriptedUi ui;
};

// Another program's job, holding the lock of the program folder until the test lets it go on.
int RunningJob(const std::string& programDirectory, const std::string& machine) {
    SilentUi silent;
    JobLock lock;
    const auto entry = lock.Enter(programDirectory, machine, silent);
    if (!entry || *entry != JobEntry::Own) return 2;
    ForkedChild::Pause();
    return 0;
}

TEST_F(JobLockTest, AJobRunningElsewhereIsNamedWithItsMachineAndNoStopsAtOnce) {
    ForkedChild other([&] { return RunningJob(Program(), "Punch One 20 Station"); });
    ASSERT_TRUE(other.WaitPaused());
    ui.Answer(MessageAnswer::No);
    JobLock lock;
    const auto entry = lock.Enter(Program(), "Combi One Punch And Laser", ui);
    ASSERT_TRUE(entry) << entry.Failure().Text();
    EXPECT_EQ(*entry, JobEntry::Stopped);
    ASSERT_EQ(ui.Texts(), std::vector<std::string>{"A Job Is Already Running On\nPunch One 20 Station\n\n"
                                                   "Wait For It To End ?"});
    EXPECT_EQ(ui.messages[0].buttons, MessageButtons::YesNo);
    // Whoever cannot be asked (a program running unattended) stops.
    EXPECT_EQ(ui.messages[0].defaultButton, MessageAnswer::No);
    EXPECT_TRUE(ui.captions.empty());
}

// Waiting: the other job ends while this program waits, and this one goes on with the lock.
TEST_F(JobLockTest, YesWaitsUntilTheOtherJobHasEndedThenTakesTheLock) {
    ForkedChild other([&] { return RunningJob(Program(), "Punch One 20 Station"); });
    ASSERT_TRUE(other.WaitPaused());
    ui.Answer(MessageAnswer::Yes);
    int waitsWhileHeld = 0;
    ui.beforeWait = [&] {
        // A few looks find it still held; then the other job ends.
        if (++waitsWhileHeld < 3) return;
        other.Resume();
        EXPECT_EQ(other.Wait(), ProcessEnd{});
        ui.beforeWait = nullptr;
    };
    JobLock lock;
    const auto entry = lock.Enter(Program(), "Combi One Punch And Laser", ui);
    ASSERT_TRUE(entry) << entry.Failure().Text();
    EXPECT_EQ(*entry, JobEntry::Own);
    EXPECT_EQ(waitsWhileHeld, 3);
    EXPECT_EQ(ui.captions, std::vector<std::string>{"Waiting For The Job On Punch One 20 Station To End"});
    EXPECT_FALSE(ui.progressVisible);
    // Now this job is the one others are told of.
    const auto owner = ReadLockOwner(Program() + "Job.lck");
    ASSERT_TRUE(owner);
    EXPECT_EQ(owner->Process, static_cast<int>(::getpid()));
    EXPECT_EQ(owner->Note, "Combi One Punch And Laser");
}

// A user's Ui with the waiting window: its caption goes to `captions`, and the test presses
// Cancel by setting `cancel`.
class WaitingUi : public ScriptedUi, public WaitWindow {
public:
    void ShowWaiting(const std::string& caption) override {
        captions.push_back(caption);
        waitingVisible = true;
    }
    bool WaitCancelled() override { return cancel; }
    void HideWaiting() override { waitingVisible = false; }
    bool waitingVisible = false;
    bool cancel = false;
};

// Cancel in the waiting window: the program stops as after No, and the other job keeps its lock.
TEST_F(JobLockTest, CancelStopsTheWaitAsNoDoesAndLeavesTheLockToTheOtherJob) {
    ForkedChild other([&] { return RunningJob(Program(), "Punch One 20 Station"); });
    ASSERT_TRUE(other.WaitPaused());
    WaitingUi user;
    user.longestPause = 0;
    user.Answer(MessageAnswer::Yes);
    int waits = 0;
    user.beforeWait = [&] {
        EXPECT_TRUE(user.waitingVisible);
        if (++waits == 3) user.cancel = true;
        // A wait that goes on after Cancel ends with the other job, and takes the lock.
        if (waits == 10) {
            other.Resume();
            EXPECT_EQ(other.Wait(), ProcessEnd{});
        }
    };
    JobLock lock;
    const auto entry = lock.Enter(Program(), "Combi One Punch And Laser", user);
    ASSERT_TRUE(entry) << entry.Failure().Text();
    EXPECT_EQ(*entry, JobEntry::Stopped);
    EXPECT_EQ(waits, 3);
    EXPECT_EQ(user.captions, std::vector<std::string>{"Waiting For The Job On Punch One 20 Station To End"});
    EXPECT_FALSE(user.waitingVisible);
    const auto owner = ReadLockOwner(Program() + "Job.lck");
    ASSERT_TRUE(owner);
    EXPECT_EQ(owner->Process, other.Pid());
    EXPECT_EQ(owner->Note, "Punch One 20 Station");
    user.beforeWait = nullptr;
    other.Resume();
    EXPECT_EQ(other.Wait(), ProcessEnd{});
}

// The program generator's children find the lock held by the road that started them.
TEST_F(JobLockTest, AProgramStartedByTheJobRoadGoesOnUnderItsLock) {
    JobLock road;
    ASSERT_EQ(road.Enter(Program(), "Punch One 20 Station", ui).value_or(JobEntry::Stopped), JobEntry::Own);
    ForkedChild child([&] {
        JobLock mine;
        const auto entry = mine.Enter(Program(), "Punch One 20 Station", ui);
        return entry && *entry == JobEntry::JobRoad ? 0 : 1;
    });
    EXPECT_EQ(child.Wait(), ProcessEnd{});
    EXPECT_TRUE(ui.messages.empty());
}

// A full disk as the road starts: the lock was held with an empty note, and the road's own
// programs, finding a holder they could not name, asked whether to wait for it. Now the lock is
// not taken: the failure names the file and the cause, and no lock or file is left behind.
TEST_F(JobLockTest, ALockWhoseNoteCannotBeWrittenIsNotTaken) {
    JobLock road;
    {
        test::FileSizeLimit full(0);
        const auto entry = road.Enter(Program(), "Punch One 20 Station", ui);
        ASSERT_FALSE(entry);
        EXPECT_EQ(entry.Failure().Text(), Program() + "Job.lck: cannot be written (File too large)");
    }
    EXPECT_TRUE(ui.messages.empty());
    EXPECT_FALSE(PathExists(Program() + "Job.lck"));
    // Nothing holds the folder: another program takes the lock at once.
    ForkedChild other([&] {
        SilentUi silent;
        JobLock lock;
        const auto entry = lock.Enter(Program(), "Combi One", silent);
        return entry && *entry == JobEntry::Own ? 0 : 1;
    });
    EXPECT_EQ(other.Wait(), ProcessEnd{});
}

TEST_F(JobLockTest, TheLockOfAKilledJobIsTakenOverWithoutAWord) {
    ForkedChild killed([&] { return RunningJob(Program(), "Punch One 20 Station"); });
    ASSERT_TRUE(killed.WaitPaused());
    ASSERT_EQ(::kill(killed.Pid(), SIGKILL), 0);
    EXPECT_EQ(killed.Wait(), (ProcessEnd{0, SIGKILL}));
    JobLock lock;
    EXPECT_EQ(lock.Enter(Program(), "Punch One 20 Station", ui).value_or(JobEntry::Stopped), JobEntry::Own);
    EXPECT_TRUE(ui.messages.empty());
}

// ---- The start of a program that works on the job's files ----

class StartForJobTest : public JobLockTest {
protected:
    StartForJobTest() { suite.StartDirectory = Program(); }
    // "Program.pth" of a job of PUNCH1 in the job directory.
    void WriteJob(const std::string& jobDirectory) const {
        ASSERT_TRUE(WriteProgramPaths(WorkFiles(Program()).ProgramPaths(),
                                      {tree.JobRoot() + "PUNCH1/" + jobDirectory + "/PLATE", "PLATE", jobDirectory,
                                       "Punch One 20 Station"}));
    }
    Suite suite;
    JobLock lock;
};

// The job's folder went while the job ran. When it was the machine's only job directory, the
// machine's start-up would make "Tarnivex" again, and the program would land in an empty folder.
TEST_F(StartForJobTest, AJobFolderGoneMeanwhileStopsTheStartBeforeTheMachineMakesItAgain) {
    const std::string machineFolder = tree.JobRoot() + "PUNCH1/";
    ASSERT_TRUE(MakeDirectories(machineFolder + "Tarnivex"));
    WriteJob("Tarnivex");
    std::filesystem::remove_all(machineFolder + "Tarnivex");

    const Status started = StartForJob(suite, ui, lock);
    EXPECT_FALSE(started);
    EXPECT_EQ(started.Cause, kJobDirectoryNotFound);
    EXPECT_EQ(started.File, machineFolder + "Tarnivex");
    EXPECT_FALSE(PathExists(machineFolder + "Tarnivex"));
    EXPECT_TRUE(ui.messages.empty());
}

TEST_F(StartForJobTest, WithItsFolderThereTheStartLoadsTheMachineUnderTheLock) {
    ASSERT_TRUE(MakeDirectories(tree.JobRoot() + "PUNCH1/Tarnivex"));
    WriteJob("Tarnivex");
    ASSERT_TRUE(StartForJob(suite, ui, lock));
    EXPECT_EQ(suite.MachineStem, "PUNCH1");
    // Others are told the machine of the job this program serves.
    const auto owner = ReadLockOwner(Program() + "Job.lck");
    ASSERT_TRUE(owner);
    EXPECT_EQ(owner->Process, static_cast<int>(::getpid()));
    EXPECT_EQ(owner->Note, "Punch One 20 Station");
    lock.Leave();
    EXPECT_FALSE(ReadLockOwner(Program() + "Job.lck"));
}

// A program started by hand while a job runs: unattended, it takes the default answer and
// stops, naming the running job's machine; it reaches neither the folder nor the machine.
TEST_F(StartForJobTest, StartedWhileAnotherJobRunsItStopsWithTheDefaultAnswer) {
    ForkedChild other([&] { return RunningJob(Program(), "Combi One Punch And Laser"); });
    ASSERT_TRUE(other.WaitPaused());
    ui.AllowUnexpected();
    const Status started = StartForJob(suite, ui, lock);
    EXPECT_FALSE(started);
    EXPECT_TRUE(started.AlreadyShown);
    EXPECT_EQ(started.Cause, kJobRunningCause);
    EXPECT_EQ(ui.Texts(), std::vector<std::string>{JobRunningText("Combi One Punch And Laser")});
    EXPECT_EQ(suite.MachineStem, "") << "the machine's start-up was not reached";
}

// A restore of the machine's defaults that a kill cut off between its renames is completed, and
// told, before the post, auto-reposition or the material program's export reads the machine's
// files: never half of them.
TEST_F(StartForJobTest, ARestoreOfTheDefaultsCutOffIsCompletedAndToldBeforeTheMachineIsRead) {
    ASSERT_TRUE(MakeDirectories(tree.JobRoot() + "PUNCH1/Tarnivex"));
    WriteJob("Tarnivex");
    const test::CutOffRestore restore = test::CutOffRestoreOfDefaults(tree);
    ui.AllowUnexpected();
    ASSERT_TRUE(StartForJob(suite, ui, lock));
    EXPECT_TRUE(test::Restored(restore));
    EXPECT_TRUE(suite.Imperial);
    EXPECT_EQ(suite.DirectionOption, 2);
    ASSERT_EQ(ui.Texts().size(), 1u);
    EXPECT_NE(ui.Texts().front().find(restore.Step), std::string::npos) << ui.Texts().front();
}

// Where the job steps are not asked for (a material program's window), none is taken.
TEST_F(StartForJobTest, WithoutAJobRequestNoLockIsTaken) {
    ForkedChild other([&] { return RunningJob(Program(), "Punch One 20 Station"); });
    ASSERT_TRUE(other.WaitPaused());
    ASSERT_TRUE(StartForJob(suite, ui, lock, [](const Suite&) { return false; }));
    EXPECT_EQ(suite.MachineStem, "PUNCH1");
    EXPECT_TRUE(ui.messages.empty());
}

}  // namespace
}  // namespace tarnivex
