// One journal for every step that changes several files at once (a program and its report, a
// part's files, a library, a turret and its index, a new folder, a move between folders), so
// that a crash never leaves half a step without a word, and nothing older ever goes over
// anything newer.
//
// A step, as a caller makes it:
//
//     FolderLock lock;                                  // one step at a time in these folders
//     if (lock.Take({job, other}, "Tarnivex32: Move PLATE", ui) != FolderLock::Outcome::Taken) ...
//     const FolderSettlement found = SettleFolder(job);  // whatever a dead process left there
//     if (!found) { tell the user SettlementText(*found.FirstUnsettled()); stop; }
//     FileStep step("Move PLATE To " + other);
//     step.Replace(other + "/PLATE.drw", drawingBytes);
//     step.Delete(job + "/PLATE.drw");
//     if (const StepOutcome made = step.Commit(); !made) tell made.Failure;
//     lock.Release();                                   // before any message box
//
// Commit first writes the note, in every folder the step changes, naming every file it will make
// (a staging note: a kill now changed nothing, and the settlement removes what it names). Then
// every new content whole beside its target, synced, and the old ones kept aside (a second name
// of the file, or a copy where the disk gives none); then the note of the step taken in place of
// the staging one, each copy naming all of them, synced with its folder; then renames and deletes
// (a delete puts the file aside); then syncs every changed folder; only then removes what it kept
// aside and the note. A failure on the way undoes the step's own renames at once. While it runs,
// the maker holds its note: a settler on any computer sees that. A process that dies leaves the
// note, which whoever next settles any of its folders completes forward where every file is
// still as the step left it, and otherwise keeps and names (SettlementText, ClearNote).
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "platform/atomic_file.h"
#include "platform/owner_lock.h"
#include "platform/status.h"

namespace tarnivex {

class Ui;

// ---- What a folder holds besides the user's files ----

// A step's note: a name with a "~" in it that ends in ".jnl" ("~Part.jnl", "PLATE~Jobcopy.jnl").
bool IsStepNote(const std::string& name);
// The note for a path a caller gives: the path itself where its name is a note's, else the same
// folder and "~" + name (+ ".jnl" where it has not that ending): "Lib.journal" is "~Lib.journal.jnl".
std::string StepNotePath(const std::string& path);
// What a process leaves while it makes a step or a rewrite, its name marked (kLeftoverMark, shown
// here as "^?") so that no user's file is ever taken for one: a new content waiting beside its
// target ("PLATE.drw^?new4242-a1B2c3", also a folder), an old content kept aside
// ("PLATE.drw^?old4242-a1B2c3"), a rewrite's temporary ("PLATE.drw^?tmp4242-a1B2c3"). Removed only
// as the note that made it names it, or by the rewrite that made it.
bool IsStepLeftover(const std::string& name, int* process = nullptr);
// The file of a folder's lock (FolderLock).
inline constexpr const char* kFolderLockName = "~Folder.lck";
// A note, a leftover or a folder's lock: what copies, exports and listings of parts leave out.
bool IsJournalFile(const std::string& name);

// ---- Making a step ----

// How a step ended: done, or not done with every file as it was (Failure names the file and
// the cause), or (where a replaced file could not be put back) with those named in LeftReplaced
// changed; then the note stays, naming them.
using StepOutcome = AtomicFile::Joint;

class FileStep {
public:
    // `what` says which step this is to whoever settles it ("Copy File As PLATE"). `note` is the
    // path of its note (StepNotePath is applied); empty: "~" + the first target's name + ".jnl"
    // beside it. Copies of it, under the same name, go into every other folder the step changes.
    explicit FileStep(std::string what, std::string note = {});
    ~FileStep();
    FileStep(const FileStep&) = delete;
    FileStep& operator=(const FileStep&) = delete;

    // The changes, made in this order (put deletes last: a kill between leaves a file twice,
    // never nowhere). A file is named whatever its letter case; a symbolic link is followed.
    // New content of `target`, which is made where there is none.
    void Replace(const std::string& target, std::string bytes);
    // The content of `source` as the new content of `target`.
    void ReplaceFrom(const std::string& target, const std::string& source);
    // As Replace and ReplaceFrom, for a target of exactly that name: a file whose name differs
    // only in letter case is another's and stays as it is.
    void ReplaceAsSpelled(const std::string& target, std::string bytes);
    void ReplaceFromAsSpelled(const std::string& target, const std::string& source);
    // The content written into a rewrite that is not committed: the step commits it (or, when the
    // step fails, discards it). The rewrite's durability holds: a work file is not synced.
    void Adopt(AtomicFile& file);
    // Deletes `target`; one that is not there is left out.
    void Delete(const std::string& target);
    // Makes the folder `folder`, which must not exist, holding a copy of each source under its
    // own name: it appears whole or not at all.
    void NewFolder(const std::string& folder, const std::vector<std::string>& sources);
    // A note of the same name left by an earlier step is settled first; one that cannot be (or
    // whose process still runs) stays, and nothing is done: the failure names it.
    StepOutcome Commit();

    struct Planned;

private:
    static Status Prepare(Planned& p);
    static Status Stage(Planned& p);

    std::string what_;
    std::string note_;
    std::vector<Planned> plan_;
    Status error_;
};

// ---- Settling what a dead process left ----

// One file of a noted step, as the settlement found it.
struct StepFile {
    enum class Change { Replace, Delete, NewFolder };
    enum class State {
        Done,          // holds what the step leaves there (deleted: no file)
        ToDo,          // holds what it held before and the step's new content still waits
        ChangedSince,  // anything else, also what it held before once the step had replaced it
    };
    Change What = Change::Replace;
    std::string Target;
    State Now = State::ChangedSince;
    bool HoldsBefore = false;  // holds exactly what it held before the step (no file where there was none)
    bool MadeByStep = false;   // there was no file before the step: it made this one
    std::string Staged;        // where the step's new content waits, while it still does; "" otherwise
    std::string Kept;          // where what it held before is kept, while it still is; "" otherwise
};

struct NoteSettlement {
    enum class Outcome {
        NoNote,     // nothing to settle (settled meanwhile by another)
        UnderWay,   // the process that makes the step still runs (or runs on another computer): it is left to it
        Completed,  // every file holds what the step leaves: PutInPlace says what this settlement did
        NotTaken,   // a copy of the note was never written, and nothing was changed: the step is dropped
        Unsettled,  // acted on nothing, deleted nothing: Why, Files and Leftovers say what stands
    };
    enum class Reason {
        None,
        Damaged,       // the note does not read whole (cut, emptied, zeroed, junk)
        OlderForm,     // written whole by an older version of the suite, in a form no longer read
        UnknownStep,   // a form or a change this version does not know
        ChangedSince,  // a file is neither as the step left it nor its new content
        Failed,        // a file could not be read or changed: Failure says which and why
    };
    Outcome What = Outcome::NoNote;
    Reason Why = Reason::None;
    std::string Note;  // the note settled
    std::string Step;  // which step left it ("" when the note does not read)
    int Process = 0;
    unsigned long long Started = 0;
    std::string Computer;  // the computer the process runs on ("": this one, or not named)
    std::vector<std::string> Notes;       // every copy of the note, in every folder of the step
    std::vector<StepFile> Files;          // in the step's order; none when the note does not read
    std::vector<std::string> PutInPlace;  // what this settlement completed
    // What ClearNote removes besides the note: the step's waiting new contents and kept-aside old
    // ones, as the note names them (none for a note that does not read).
    std::vector<std::string> Leftovers;
    std::string NoteBytes;  // the note as read, so that ClearNote acts on that note only
    Status Failure;         // names the note (or the file that could not be read or changed)
    // Nothing of the step stands in the way any more.
    explicit operator bool() const { return What != Outcome::Unsettled && What != Outcome::UnderWay; }
};

// Settles one note, forward only, whatever step left it. Two programs settling it at once take
// turns; it takes no folder's lock. A note of this process counts as left by a dead one.
NoteSettlement SettleNote(const std::string& note);

struct FolderSettlement {
    std::string Folder;
    std::vector<NoteSettlement> Notes;  // every note found there, in listing order
    explicit operator bool() const;     // no note stands unsettled or under way
    const NoteSettlement* FirstUnsettled() const;  // the first that stands, or null
    std::vector<std::string> PutInPlace() const;   // what the settlements completed, for the user
};

// Settles every note in `folder`, of every kind; nothing else there is touched (a file no note
// names is the user's). Taken under the folder's lock where nobody else holds it; the notes take
// turns of their own. Every program calls it at its start and before each step on the folder.
FolderSettlement SettleFolder(const std::string& folder);

// What a settlement found, for the user: the note, the step, each file's state and what to do.
std::string SettlementText(const NoteSettlement& settled);

// The user's remedy for a note that cannot be settled: keeps every file as it is now and removes
// the note (every copy) and exactly the leftovers the settlement named. Never puts anything
// over a file. Fails, doing nothing, where the note is no longer the one the settlement read.
Status ClearNote(const NoteSettlement& settled);

// Whether the remedy that puts every old content back can be offered: the note reads, and every
// file holds either what it held before or the step's new content with what it held before
// kept aside. A file changed since (neither old nor new) is someone's edit: never put over,
// so then only ClearNote is offered.
bool CanPutOldBack(const NoteSettlement& settled);

// The user's first remedy: every file of the step gets what it held before (from its kept copy;
// a file or folder the step made is removed), the step's waiting new contents are removed, then
// the note (every copy of this step) and what it kept aside: the set is the old one, whole.
// Fails, doing nothing, where the note is no longer the one the settlement read or a file has
// changed since. Killed on the way, it leaves the note standing with at least one file that
// holds its old content without the new one waiting: the next settlement names it again, never
// completes it forward.
Status PutOldBack(const NoteSettlement& settled);

// The user's answer to a note that cannot be settled.
enum class RemedyChoice {
    PutOldBack,  // Yes: every old content back
    KeepAsNow,   // No (Yes where putting back is not offered): every file as it is, the kept old contents discarded
    Leave,       // Cancel (No where putting back is not offered): the note stays, the step stays stopped
};
struct RemedyOutcome {
    RemedyChoice Chosen = RemedyChoice::Leave;
    Status Done;  // the remedy's failure, where it failed (nothing done then)
};
// The box for a note that cannot be settled: `text` (which names each file and what it holds),
// then the question; the remedy chosen is carried out. Where every old content can be put back:
// Yes puts it back, No keeps every file as it is now, Cancel leaves everything. Where not: Yes
// keeps every file as it is now (`keepQuestion`, or the plain question), No leaves everything.
RemedyOutcome OfferRemedy(Ui& ui, const std::string& text, const NoteSettlement& settled,
                          const std::string& keepQuestion = {});
// The question OfferRemedy asks after the text.
std::string RemedyQuestion(const NoteSettlement& settled, const std::string& keepQuestion = {});

// ---- One step at a time in a folder ----

// The lock of the steps on parts in a folder: the file kFolderLockName naming its holder. A holder
// that ends, however it ends, leaves none. Taken again by its thread, held once; others wait.
class FolderLock {
public:
    enum class Outcome { Taken, HeldByAnother, GaveUp, Failed };
    FolderLock() = default;
    ~FolderLock();  // released
    FolderLock(const FolderLock&) = delete;
    FolderLock& operator=(const FolderLock&) = delete;

    // Takes the locks of every folder, or none, without waiting; `holder` is what others are
    // told ("Tarnirvs: Import KEYPLATE"). HeldByAnother: Holder() says who, HeldFolder() where.
    Outcome TryTake(const std::vector<std::string>& folders, const std::string& holder);
    // As TryTake, waiting while another program holds one: after a few quiet looks the user is
    // told which program holds it and may give up (Cancel in the waiting window; without one, a
    // question whose default gives up, for a program nobody watches). No lock is held while the
    // user is asked. Failed: a lock file that cannot be made (Failure()).
    Outcome Take(const std::vector<std::string>& folders, const std::string& holder, Ui& ui);
    void Release();
    bool Held() const { return !held_.empty(); }
    const Status& Failure() const { return status_; }
    const std::optional<LockOwner>& Holder() const { return holder_; }
    const std::string& HeldFolder() const { return heldFolder_; }

private:
    std::vector<std::string> held_;  // the folders, as this process's table of held locks names them
    Status status_;
    std::optional<LockOwner> holder_;
    std::string heldFolder_;
};

// Whether this thread holds the lock of `folder`.
bool HoldsFolderLock(const std::string& folder);
// What the waiting window says while another program holds a folder's lock.
std::string FolderWaitText(const std::optional<LockOwner>& holder, const std::string& folder);

}  // namespace tarnivex
