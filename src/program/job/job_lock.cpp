#include "program/job/job_lock.h"

#include "common/machine_list.h"
#include "common/suite_config.h"
#include "platform/files.h"
#include "platform/process.h"
#include "platform/ui.h"
#include "platform/wait_window.h"
#include "program/job/job_files.h"
#include "program/job/work_files.h"

namespace tarnivex {

namespace {

// Between taking the lock and writing its note a holder leaves the file empty; a reader that
// finds it so looks again this often before it asks without the machine.
constexpr int kNoteLooks = 20;
constexpr int kNoteLookPause = 10;  // milliseconds
// How often a program that waits looks at the lock again.
constexpr int kWaitPause = 200;  // milliseconds

}  // namespace

std::string JobRunningText(const std::string& machine) {
    const std::string running = machine.empty() ? "A Job Is Already Running !" : "A Job Is Already Running On\n" + machine;
    return running + "\n\nWait For It To End ?";
}

Result<JobEntry> JobLock::Enter(const std::string& programDirectory, const std::string& machine, Ui& ui) {
    const std::string path = programDirectory + std::string(kJobLockName);
    std::string holderMachine;
    for (int look = 0;; ++look) {
        const OwnerLock::Outcome outcome = lock_.TryLock(path, machine);
        if (outcome == OwnerLock::Outcome::Taken) return JobEntry::Own;
        if (outcome == OwnerLock::Outcome::Failed) return lock_.Failure();
        if (const auto owner = ReadLockOwner(path)) {
            // The generator that started this program holds it for the job this program serves.
            if (IsThisProcessOrAncestor(owner->Process, owner->Started)) return JobEntry::JobRoad;
            holderMachine = owner->Note;
            break;
        }
        if (look == kNoteLooks) break;
        ui.WaitForEvents(kNoteLookPause);
    }

    Message question;
    question.text = JobRunningText(holderMachine);
    question.icon = MessageIcon::Question;
    question.buttons = MessageButtons::YesNo;
    question.defaultButton = MessageAnswer::No;
    if (ui.ShowMessage(question) != MessageAnswer::Yes) return JobEntry::Stopped;

    const std::string caption = holderMachine.empty() ? "Waiting For The Running Job To End"
                                                      : "Waiting For The Job On " + holderMachine + " To End";
    WaitWindow* const window = WaitWindowOf(ui);
    if (window) window->ShowWaiting(caption);
    else ui.ShowProgress(caption);
    const auto hide = [&] {
        if (window) window->HideWaiting();
        else ui.HideProgress();
    };
    for (;;) {
        ui.WaitForEvents(kWaitPause);
        // Cancel is the user's "No" given late: nothing of the job's is touched.
        if (window && window->WaitCancelled()) {
            hide();
            return JobEntry::Stopped;
        }
        const OwnerLock::Outcome outcome = lock_.TryLock(path, machine);
        if (outcome == OwnerLock::Outcome::HeldByAnother) continue;
        hide();
        if (outcome == OwnerLock::Outcome::Failed) return lock_.Failure();
        return JobEntry::Own;
    }
}

Status StartForJob(Suite& suite, Ui& ui, JobLock& lock, bool (*forJob)(const Suite&)) {
    if (Status read = ReadSystemConfig(suite); !read) return read;
    if (!forJob || forJob(suite)) {
        const auto paths = ReadProgramPaths(WorkFiles(suite.ProgramDirectory).ProgramPaths());
        // Others are told the machine of the job this program serves, else the configured one.
        std::string machine = paths ? paths.Value.MachineDescription : std::string();
        for (std::size_t i = 1; machine.empty() && i < suite.MachineTable.size(); ++i) {
            if (suite.MachineTable[i].Number == suite.MachineNumber) machine = suite.MachineTable[i].Description;
        }
        const auto entry = lock.Enter(suite.ProgramDirectory, machine, ui);
        if (!entry) return Status::Failure(entry.Failure().File, "Cannot Lock File").Because(entry.Failure());
        if (*entry == JobEntry::Stopped)
            return Status::Failure(suite.ProgramDirectory + std::string(kJobLockName), kJobRunningCause).MarkShown();
        // Read again under the lock: the job this program serves is the lock holder's.
        const auto held = ReadProgramPaths(WorkFiles(suite.ProgramDirectory).ProgramPaths());
        if (held) {
            const std::string folder = ParentPath(held.Value.JobStem);
            if (folder.empty() || !DirectoryExists(folder)) return Status::Failure(folder, kJobDirectoryNotFound);
        }
    }
    // What a dead process left among the machine's files is settled, and told, before they are
    // read, and no step begins among them meanwhile.
    FolderLock held;
    if (Status settled = SettleSuiteFolders(suite, ui, held); !settled) return settled;
    return LoadMachine(suite, suite.MachineNumber, suite.JobDirectoryName);
}

}  // namespace tarnivex
