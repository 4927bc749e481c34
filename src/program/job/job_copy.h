// The job's program and report, which the post replaces together in the job folder: settling
// what a road cut off left in the job folder, and saying what the folder holds.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "platform/status.h"
#include "platform/step_journal.h"

namespace tarnivex {

class Ui;

// What settling a job's folder found, for a road of the job `jobStem` (its drawing without the
// extension).
struct JobSettlement {
    std::string JobStem;
    // The note of the job's program and report (What NoNote where none stood).
    NoteSettlement Pair;
    // Notes of other steps or other jobs in the folder that were completed now.
    std::vector<NoteSettlement> Completed;
    // The first note on this job's files that stands (cannot be settled, or its step still runs);
    // What NoNote where none. Notes of other jobs that stand are left to their own roads.
    NoteSettlement Stands;
    // Nothing stands in the way of the job's road.
    explicit operator bool() const { return Stands.What == NoteSettlement::Outcome::NoNote; }
};

// Settles every note of the job's folder, of every kind, forward only, and removes what
// processes that have ended left there (SettleFolder), under the job lock and before anything
// reads the job folder. A note on this job's files that cannot be settled stays, and the failure
// (its file the note) carries the message that names the job, the note, each file's state, what
// was left beside them and what the user can do; the job's roads stop on it. Notes of other jobs
// that cannot be settled stop only their own jobs' roads.
Status SettleJobCopy(const std::string& jobStem, JobSettlement* found = nullptr);

// SettleJobCopy under the job folder's lock (`holder` is what others are told), waiting while a
// step on the job's files is under way (its maker holds its note: another road's post replacing
// the pair, a step on the part made on another computer): the wait names the maker and its
// computer, every look settles again (a maker that is gone is settled then, as the journal knows
// it), and the user may cancel it: then the failure says so (WaitGivenUp), already told, and
// nothing was touched. A folder whose lock cannot be made is settled as it is, unlocked, where
// `unlockedIfNoLock`; else the lock's failure comes back.
Status SettleJobCopyWaiting(const std::string& jobStem, const std::string& holder, Ui& ui, JobSettlement* found = nullptr,
                            bool unlockedIfNoLock = false);

// At a road's start, before a job is chosen: every note of the job folder settled and the
// leftovers of ended processes removed, as SettleJobCopy does; notes that stand are left to the
// roads of their jobs.
JobSettlement SettleJobFolder(const std::string& folder);

// What the settlement put in place, for the user: the program and report that a road of a job
// made before it was cut off, and the files of any other step that was completed. "" when it put
// nothing in place.
std::string CutOffRoadText(const JobSettlement& settled);

// What the job folder holds after a settlement that found the job's note (a post that ended on
// the way left it): the new program and report in place, or both as they were; "" otherwise.
std::string JobFolderAfterPost(const JobSettlement& settled);


// Whether the job folder still holds the drawing that the job's road read: `read` is a copy of
// it as read ("Program.drw"; where there is none, the drawing need only be there). To be asked
// under the job folder's lock. The failure (its file the drawing) names the drawing as gone
// (moved, renamed or deleted since the road read it) or as changed since: nothing of the road
// may then be written beside it, at its old name (JobDrawingLost).
Status JobDrawingStands(const std::string& jobStem, const std::string& read);
// Whether a failure is JobDrawingStands's.
bool JobDrawingLost(const Status& failure);

// Makes `change` to files of the job's part (its header values, its program sequence) under the
// lock of the job folder, once what steps cut off left there is settled, so that it never comes
// between the files of a copy, move or import of the part that another program makes. Where
// another program holds the folder, it waits, the holder named, and the user may cancel: then
// nothing is changed and the failure says so (WaitGivenUp), already told. `holder` is what
// others are told. With `read` (the road's copy of the drawing as read), nothing is changed
// unless the job folder still holds that drawing (JobDrawingStands).
Status ChangePartFiles(const std::string& jobStem, const std::string& holder, const std::function<Status()>& change,
                       Ui& ui, const std::string& read = {});

// The failure of a change whose wait for the job folder the user cancelled: nothing was changed,
// and what the user typed is still the dialog's.
bool WaitGivenUp(const Status& failure);

// The question that offers the remedy that keeps every file, after the message of a note that
// cannot be settled, where the old program and report cannot both be put back.
inline constexpr const char* kJobCopyRemedyQuestion =
    "Keep The Program And Report As They Are Now, Remove What The Post Kept Hidden, And Make The Job's Program Again ?";

}  // namespace tarnivex
