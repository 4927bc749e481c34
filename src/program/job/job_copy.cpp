#include "program/job/job_copy.h"

#include <algorithm>

#include "platform/atomic_file.h"
#include "platform/files.h"
#include "platform/process.h"
#include "platform/step_note.h"
#include "platform/ui.h"
#include "platform/visible_text.h"
#include "platform/wait_window.h"
#include "program/job/work_files.h"

namespace tarnivex {

namespace {

using Outcome = NoteSettlement::Outcome;

constexpr const char* kWaitGivenUp = "Not Changed: The Wait For The Job Folder Was Cancelled";

bool StartsWithIgnoreCase(const std::string& text, const std::string& prefix) {
    return text.size() >= prefix.size() && EqualsIgnoreCase(text.substr(0, prefix.size()), prefix);
}

bool EndsWithIgnoreCase(const std::string& text, const std::string& end) {
    return text.size() >= end.size() && EqualsIgnoreCase(text.substr(text.size() - end.size()), end);
}

// A note's name without the mark the suite's notes carry before it.
std::string NoteName(const std::string& note) {
    const std::string name = BaseName(note);
    return !name.empty() && name[0] == kLeftoverMark ? name.substr(1) : name;
}

// The job whose program and report a note replaces together ("PLATE~Jobcopy.jnl": "PLATE"); ""
// for the note of any other step.
std::string PairNoteJob(const std::string& note) {
    const std::string name = NoteName(note);
    const std::string suffix(kJobCopyJournalSuffix);
    if (name.size() <= suffix.size() || !EndsWithIgnoreCase(name, suffix)) return {};
    return name.substr(0, name.size() - suffix.size());
}

// Whether a note concerns the job's files: its program and report, or a step on its drawing and
// the files that go with it ("PLATE.*"). A note that does not read tells only its name.
bool OnJobsFiles(const NoteSettlement& n, const std::string& jobStem) {
    const std::string job = BaseName(jobStem);
    if (EqualsIgnoreCase(PairNoteJob(n.Note), job)) return true;
    const std::string folder = ParentPath(n.Note);
    for (const StepFile& f : n.Files) {
        if (EqualsIgnoreCase(ParentPath(f.Target), folder) && StartsWithIgnoreCase(BaseName(f.Target), job + "."))
            return true;
    }
    if (!n.Files.empty()) return false;
    const std::string name = NoteName(n.Note);
    return StartsWithIgnoreCase(name, "~" + job + ".") || StartsWithIgnoreCase(name, job + "~");
}

std::string HeldText(const StepFile& file) {
    if (file.Now == StepFile::State::Done) return "the new one, which the post made";
    std::string text = file.HoldsBefore ? "the one from before the post" : "changed since the post";
    if (!file.Staged.empty()) return text + "; the new one waits hidden beside it";
    // Changed where it stands (edited, received): what is there now is someone's, and stays.
    if (!file.HoldsBefore) return text + ", by another program or by hand; left as it is";
    return text + "; the new one is gone";
}

// A file the post left hidden beside the pair, as the user knows it: the file it belongs to and
// what it holds. Its own name carries a mark no one can see or type, so it is never shown.
std::string HiddenText(const std::string& leftover) {
    const std::string name = BaseName(leftover);
    const std::size_t mark = name.find(kLeftoverMark);
    int process = 0;
    if (mark == std::string::npos || !IsStepLeftover(name, &process)) return VisibleText(leftover);
    const std::string kind = name.substr(mark + 1, 3);
    return JoinPath(ParentPath(leftover), name.substr(0, mark)) + " : " +
           (kind == "old" ? "what it held before the post" : "a new one, made by the post") + " (process " +
           std::to_string(process) + ")";
}

// The message of the job's own note that cannot be settled: the job, the note, what each of the
// two files holds, what the post kept hidden beside them, and what to do. Nothing in it asks the
// user to touch the hidden files: the job's next road removes them, as the user chooses.
std::string PairStandsText(const std::string& jobStem, const NoteSettlement& n) {
    std::string text = "The Program And Report Of Job \"" + BaseName(jobStem) + "\" May Not Belong Together :\n";
    text += "A post processor that ended while replacing them left " + n.Note + ", which cannot be settled:\n";
    text += n.Failure.Text() + "\n";
    if (n.Files.empty()) text += jobStem + ".prg and " + jobStem + ".rpt are left as they are.\n";
    std::vector<std::string> named;
    for (const StepFile& f : n.Files) {
        text += f.Target + " : " + HeldText(f) + "\n";
        if (!f.Staged.empty()) named.push_back(f.Staged);
    }
    std::string hidden;
    for (const std::string& leftover : n.Leftovers) {
        if (std::find(named.begin(), named.end(), leftover) == named.end()) hidden += HiddenText(leftover) + "\n";
    }
    if (!hidden.empty()) text += "Kept hidden beside them:\n" + hidden;
    text += "Make the job's program again: the program generator then offers to put back what the program and report "
            "held before the post where it can, or to keep them as they are now, and removes what the post kept hidden.";
    return WithPathAsListed(text, n.Note);
}

std::string PutInPlaceText(const NoteSettlement& n) {
    const std::string job = PairNoteJob(n.Note);
    if (job.empty()) return SettlementText(n);
    std::string text = "The Program And Report That A Road Of Job \"" + job + "\" Made Before It Was Cut Off Were Put In Place :";
    for (const StepFile& f : n.Files) text += "\n" + f.Target;
    return text;
}

}  // namespace

namespace {

JobSettlement SettleFor(const std::string& folder, const std::string& jobStem) {
    JobSettlement js;
    js.JobStem = jobStem;
    const FolderSettlement settled = SettleFolder(folder);
    const std::string job = jobStem.empty() ? std::string() : BaseName(jobStem);
    for (const NoteSettlement& n : settled.Notes) {
        const bool pair = !job.empty() && EqualsIgnoreCase(PairNoteJob(n.Note), job);
        if (pair) js.Pair = n;
        if (n.What == Outcome::Completed && !pair) js.Completed.push_back(n);
        if (n || job.empty() || !OnJobsFiles(n, jobStem)) continue;
        // The job's own note first: its message says what the program and report hold.
        if (js.Stands.What == Outcome::NoNote || pair) js.Stands = n;
    }
    return js;
}

}  // namespace

JobSettlement SettleJobFolder(const std::string& folder) { return SettleFor(folder, {}); }

Status SettleJobCopy(const std::string& jobStem, JobSettlement* found) {
    JobSettlement js = SettleFor(ParentPath(jobStem), jobStem);
    const std::string job = BaseName(jobStem);
    const NoteSettlement stands = js.Stands;
    const bool pairStands = stands.What != Outcome::NoNote && EqualsIgnoreCase(PairNoteJob(stands.Note), job);
    if (found) *found = std::move(js);
    if (stands.What == Outcome::NoNote) return Status::Success();
    if (stands.What == Outcome::UnderWay) {
        if (pairStands)
            return Status::Failure(PathAsListed(stands.Note), "The Program And Report Of Job \"" + job + "\" Are Being Replaced By " +
                                                    HolderText(ProcessName(stands.Process), stands.Process) +
                                                    ", Which Still Runs.\nTry Again When It Has Finished !");
        return Status::Failure(PathAsListed(stands.Note), "The Files Of Job \"" + job + "\" Are Being Changed :\n" + SettlementText(stands));
    }
    // A step of another computer that this one cannot know ended is no post that ended: it is
    // named with that computer, to be settled here only once the user says it no longer runs there.
    const std::string what = pairStands ? "The Program And Report Of Job \"" : "The Files Of Job \"";
    const std::string text = pairStands && stands.What != Outcome::Elsewhere
                                 ? PairStandsText(jobStem, stands)
                                 : WithPathAsListed(what + job + "\" May Not Belong Together :\n" + SettlementText(stands),
                                                    stands.Note);
    Status failure = Status::Failure(PathAsListed(stands.Note), text);
    failure.SystemCause = stands.Failure.SystemCause;
    failure.SystemError = stands.Failure.SystemError;
    return failure;
}

std::string CutOffRoadText(const JobSettlement& settled) {
    std::vector<std::string> told;
    if (settled.Pair.What == Outcome::Completed) told.push_back(PutInPlaceText(settled.Pair));
    for (const NoteSettlement& n : settled.Completed) told.push_back(PutInPlaceText(n));
    std::string text;
    for (const std::string& t : told) text += (text.empty() ? "" : "\n\n") + t;
    return text;
}

std::string JobFolderAfterPost(const JobSettlement& settled) {
    std::string text;
    switch (settled.Pair.What) {
        case Outcome::Completed: text = "The New Program And Its Report Are In The Job Folder :"; break;
        case Outcome::NotTaken: text = "The Program And Report In The Job Folder Were Left As They Were :"; break;
        default: return text;
    }
    for (const StepFile& f : settled.Pair.Files) text += "\n" + f.Target;
    return text;
}


namespace {
constexpr const char* kDrawingLostMark = " While Its Program Was Being Made :\n";
}  // namespace

Status JobDrawingStands(const std::string& jobStem, const std::string& read) {
    const std::string drawing = jobStem + ".drw";
    const std::string found = ResolveExisting(drawing);
    const std::string named = "Drawing \"" + BaseName(jobStem) + "\"";
    if (found.empty() || !FileExists(found))
        return Status::Failure(drawing, named + " Was Moved, Renamed Or Deleted" + kDrawingLostMark + drawing +
                                            " Is No Longer There.\nNothing Was Written In Its Old Place: Make The "
                                            "Program Again From The Drawing Where It Is Now.");
    if (read.empty() || !PathExists(read)) return Status::Success();
    const auto before = ReadFileBytes(read);
    if (!before) return before.Failure();
    const auto now = ReadFileBytes(found);
    if (!now) return now.Failure();
    if (*now == *before) return Status::Success();
    return Status::Failure(found, named + " Was Changed" + kDrawingLostMark + found +
                                      " Is No Longer The Drawing The Program Was Made From.\nNothing Was Written "
                                      "Beside It: Make The Program Again From The Drawing As It Is Now.");
}

bool JobDrawingLost(const Status& failure) {
    return !failure && failure.Cause.find(kDrawingLostMark) != std::string::npos;
}

namespace {

// How long the road waits between two looks at a step under way on the job's files.
constexpr int kUnderWayLookPause = 200;

// What the waiting window says while a step on the job's files is under way: its maker by the
// step it names (which says what program made it), its process and its computer.
std::string UnderWayWaitText(const NoteSettlement& stands, const std::string& folder) {
    const std::string step = stands.Step.empty() ? BaseName(PathAsListed(stands.Note)) : stands.Step;
    return "Waiting For " + HolderText(step, stands.Process, stands.Computer) + " To Finish In " + folder;
}

// One look: the folder's lock taken (waited for, naming its holder), the job settled, the lock
// let go. False where the wait for the lock was given up or the lock could not be made (unless
// the folder is to be settled unlocked then).
bool LookAtJob(const std::string& jobStem, const std::string& holder, Ui& ui, bool unlockedIfNoLock, Status& settled,
               JobSettlement& found) {
    FolderLock lock;
    switch (lock.Take({ParentPath(jobStem)}, holder, ui)) {
        case FolderLock::Outcome::Taken: break;
        case FolderLock::Outcome::GaveUp:
            settled = Status::Failure(ParentPath(jobStem), kWaitGivenUp).MarkShown();
            return false;
        default:
            if (!unlockedIfNoLock) {
                settled = lock.Failure();
                return false;
            }
    }
    settled = SettleJobCopy(jobStem, &found);
    return true;
}

}  // namespace

Status SettleJobCopyWaiting(const std::string& jobStem, const std::string& holder, Ui& ui, JobSettlement* found,
                            bool unlockedIfNoLock) {
    JobSettlement seen;
    Status settled;
    const auto underWay = [&] { return seen.Stands.What == Outcome::UnderWay; };
    const auto done = [&] {
        if (found) *found = std::move(seen);
        return settled;
    };
    if (!LookAtJob(jobStem, holder, ui, unlockedIfNoLock, settled, seen) || !underWay()) return done();
    const std::string folder = ParentPath(jobStem);
    WaitWindow* const window = WaitWindowOf(ui);
    std::string caption = UnderWayWaitText(seen.Stands, folder);
    if (window) window->ShowWaiting(caption);
    for (;;) {
        if (window) {
            ui.WaitForEvents(kUnderWayLookPause);
            if (window->WaitCancelled()) {
                window->HideWaiting();
                return Status::Failure(folder, kWaitGivenUp).MarkShown();
            }
        } else {
            // Nobody may be there to watch a window: the question's default gives up.
            Message question;
            question.text = caption + " ?\n\nRetry When It Has Finished ?";
            question.buttons = MessageButtons::RetryCancel;
            question.defaultButton = MessageAnswer::Cancel;
            if (ui.ShowMessage(question) != MessageAnswer::Retry) return Status::Failure(folder, kWaitGivenUp).MarkShown();
        }
        seen = JobSettlement{};
        const bool looked = LookAtJob(jobStem, holder, ui, unlockedIfNoLock, settled, seen);
        if (!looked || !underWay()) {
            if (window) window->HideWaiting();
            return done();
        }
        if (const std::string now = UnderWayWaitText(seen.Stands, folder); window && now != caption) {
            caption = now;
            window->ShowWaiting(caption);
        }
    }
}

Status ChangePartFiles(const std::string& jobStem, const std::string& holder, const std::function<Status()>& change,
                       Ui& ui, const std::string& read) {
    const std::string folder = ParentPath(jobStem);
    // A step under way on the part's files is waited for first; then the change is made under the
    // folder's lock, settled again there.
    if (Status settled = SettleJobCopyWaiting(jobStem, holder, ui); !settled) return settled;
    FolderLock lock;
    switch (lock.Take({folder}, holder, ui)) {
        case FolderLock::Outcome::Taken: break;
        case FolderLock::Outcome::GaveUp: return Status::Failure(folder, kWaitGivenUp).MarkShown();
        default: return lock.Failure();
    }
    if (Status settled = SettleJobCopy(jobStem); !settled) return settled;
    if (!read.empty()) {
        if (Status stands = JobDrawingStands(jobStem, read); !stands) return stands;
    }
    return change();
}

bool WaitGivenUp(const Status& failure) { return !failure && failure.AlreadyShown && failure.Cause == kWaitGivenUp; }

}  // namespace tarnivex
