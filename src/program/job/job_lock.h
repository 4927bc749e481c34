// One job at a time per program folder. A job's work files have fixed names, so two jobs at once
// would post each other's drawings. The program generator holds the lock from the start of its
// job loop to its end; the programs it starts find the lock held by the road that started them
// and go on; started in any other way, they take it for their own run.
#pragma once

#include <string>
#include <string_view>

#include "common/suite.h"
#include "platform/owner_lock.h"
#include "platform/status.h"

namespace tarnivex {

class Ui;

// The lock file in the program folder. Never a work file: the job's clean-up leaves it.
inline constexpr std::string_view kJobLockName = "Job.lck";

enum class JobEntry {
    Own,      // this program holds the lock until Leave (or its end)
    JobRoad,  // the job road that started this program holds it
    Stopped,  // another job runs and the user chose not to wait, or stopped waiting: no job file may be touched
};

class JobLock {
public:
    // Lets this program work on the job files of the program folder (which ends in "/"). When
    // another program holds the lock, the user is told that a job is running and on which
    // machine, and chooses to wait for its end (Yes) or to stop (No, the default, which a
    // program running unattended takes); Cancel in the waiting window stops as No does.
    // `machine` is what others are told of this job. A lock that cannot be taken at all (a
    // folder that cannot be written) is the failure.
    Result<JobEntry> Enter(const std::string& programDirectory, const std::string& machine, Ui& ui);
    void Leave() { lock_.Unlock(); }

private:
    OwnerLock lock_;
};

// The question of a job found running: its machine as the lock file names it ("" when it does
// not).
std::string JobRunningText(const std::string& machine);

// The start of a program that rewrites the job's work files (auto-reposition, the material
// program's export, the post processor): the configuration; then, where `forJob` says so (always
// when it is empty), the job lock and the job's folder; then the machine. The folder that
// "Program.pth" names must still be there: one deleted since the job began fails "Job Directory
// Not Found" before the machine's start-up could make a folder of that name again. Without a
// readable "Program.pth" the folder is left to the program's own reading of it. A user's
// choice to stop is a failure already shown (kJobRunningCause).
inline constexpr const char* kJobRunningCause = "A Job Is Running";
inline constexpr const char* kJobDirectoryNotFound = "Job Directory Not Found";
Status StartForJob(Suite& suite, Ui& ui, JobLock& lock, bool (*forJob)(const Suite&) = nullptr);

}  // namespace tarnivex
