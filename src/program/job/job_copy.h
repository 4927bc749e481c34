// The job's program and report, which the post replaces together in the job folder: settling
// what a road of the job that ended between the two left, and saying what the folder holds.
#pragma once

#include <string>

#include "platform/atomic_file.h"
#include "platform/status.h"

namespace tarnivex {

// Settles the job's note (JobCopyJournal), forward only, under the job lock and before anything
// reads the job folder. `jobStem` is the job's drawing without its extension. A note that cannot
// be settled stays, and the failure (its file the note) carries the message that names the job,
// its program and report, what each holds and what the user can do; the job's roads stop on it.
// Jobs of other names are never touched.
Status SettleJobCopy(const std::string& jobStem, CommitSettlement* found = nullptr);

// What the job folder holds after a settlement that found a note (a post that ended on the way
// left it): the new program and report in place, or both as they were; "" otherwise.
std::string JobFolderAfterPost(const CommitSettlement& settled);

}  // namespace tarnivex
