// The job's program and report, which the post replaces together in the job folder: settling
// what a road of the job that ended between the two left, and saying what the folder holds.
#pragma once

#include <string>
#include <vector>

#include "platform/atomic_file.h"
#include "platform/status.h"

namespace tarnivex {

// Settles the job's note (JobCopyJournal), forward only, under the job lock and before anything
// reads the job folder. `jobStem` is the job's drawing without its extension. A note that cannot
// be settled stays, and the failure (its file the note) carries the message that names the job,
// its program and report, what each holds, every file set aside beside them and what the user
// can do; the job's roads stop on it. Once no note stands, the new programs and reports that
// posts no longer running set aside before their note was written go. Jobs of other names are
// never touched.
Status SettleJobCopy(const std::string& jobStem, CommitSettlement* found = nullptr);

// What a settlement put in place of the job's program and report, for the user: those that a
// road of the job made before it was cut off. "" when it put nothing in place (no note, or both
// left as they were).
std::string CutOffRoadText(const std::string& jobStem, const CommitSettlement& settled);

// What the job folder holds after a settlement that found a note (a post that ended on the way
// left it): the new program and report in place, or both as they were; "" otherwise.
std::string JobFolderAfterPost(const CommitSettlement& settled);

// The files that the remedy of a note that cannot be settled deletes, as its message names
// them: the note, then the new programs and reports and the old ones that posts set aside
// beside the job's program and report. The program and report themselves are never among them.
std::vector<std::string> JobCopyRemedyFiles(const std::string& jobStem);

// The remedy, done for the user who asked for it: deletes those of `named` that are still there
// (a new one the user has renamed over its file meanwhile is gone already). The first that
// cannot be deleted is the failure, naming it.
Status DeleteJobCopyRemedyFiles(const std::vector<std::string>& named);

// The question that offers the remedy, after the message of a note that cannot be settled.
inline constexpr const char* kJobCopyRemedyQuestion = "Delete Those Files Now And Make The Job's Program Again ?";

}  // namespace tarnivex
