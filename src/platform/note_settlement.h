// Settling what a dead process left: a note is completed forward only where every file is still
// as the step left it or as it was before; otherwise nothing is touched, and the note is kept and
// named for the user, who chooses a remedy (the old contents back, or every file as it is).
#pragma once

#include <string>
#include <vector>

#include "platform/status.h"

namespace tarnivex {

class Ui;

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
    // Named by what a damaged note's step left beside it: whether it holds the step's new content
    // or a change made since cannot be told.
    bool Unverified = false;
};

struct NoteSettlement {
    enum class Outcome {
        NoNote,     // nothing to settle (settled meanwhile by another)
        UnderWay,   // the process that makes the step still runs: it is left to it
        // Made on another computer, on a disk that cannot tell whether its maker still holds the
        // note (its locks do not reach every computer): nothing is touched; Files says how each
        // file stands, and only the user can say that computer no longer makes the step.
        Elsewhere,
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
        Moved,         // written by an older version, naming paths, in a folder that was copied, renamed or moved since
    };
    // How far a note tells its step's files: a whole note every one; a damaged one what is left
    // of it and what its step left beside it, which may be every file of the step in the note's
    // folder (or the step had changed none yet), some of them, or nothing at all.
    enum class Told { Every, Some, Nothing };
    Outcome What = Outcome::NoNote;
    Reason Why = Reason::None;
    Told Names = Told::Every;
    std::string Note;  // the note settled
    std::string Step;  // which step left it ("" when the note does not read)
    int Process = 0;
    unsigned long long Started = 0;
    std::string Computer;  // the computer the process runs on, its mark ("": this one, or not named)
    std::vector<std::string> Notes;       // every copy of the note, in every folder of the step
    std::vector<StepFile> Files;          // in the step's order; of a damaged note, those it still names
    std::vector<std::string> PutInPlace;  // what this settlement completed
    // What ClearNote removes besides the note: the step's waiting new contents and kept-aside old
    // ones, as the note names them; for a damaged note, those beside its folders that carry its
    // step's mark as far as the note still reads (none where that cannot be read).
    std::vector<std::string> Leftovers;
    std::string NoteBytes;  // the note as read, so that ClearNote acts on that note only
    Status Failure;         // names the note (or the file that could not be read or changed)
    // Nothing of the step stands in the way any more.
    explicit operator bool() const {
        return What != Outcome::Unsettled && What != Outcome::UnderWay && What != Outcome::Elsewhere;
    }
};

// Who is known to have ended a note's step: what the locks say (a maker that holds no lock has
// ended, on this computer or wherever the disk's locks reach it), or also the user, who says that
// the other computer named no longer makes it.
enum class MakerEnd { AsLocksSay, SaidByUser };

// Settles one note, forward only, whatever step left it. Two programs settling it at once take
// turns; it takes no folder's lock. A note of this process counts as left by a dead one.
NoteSettlement SettleNote(const std::string& note, MakerEnd ended = MakerEnd::AsLocksSay);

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

// What a settlement found, for the user: the note, the step, each file's state, what the step
// left beside them and what to do; never a name with the leftovers' mark, which no list shows.
std::string SettlementText(const NoteSettlement& settled);
// A step's leftover as the user is told of it: what it holds and beside which file ("the new
// content that waits beside /jobs/KEYPLATE.prg").
std::string LeftoverText(const std::string& leftover);

// The user's remedy for a note that cannot be settled: keeps every file as it is now and removes
// the note (every copy) and exactly the leftovers the settlement named. Never puts anything
// over a file. Fails, doing nothing, where the note is no longer the one the settlement read.
Status ClearNote(const NoteSettlement& settled);

// Whether the remedy that puts every old content back can be offered: the note reads, and every
// file holds either what it held before or the step's new content with what it held before
// kept aside. A file changed since (neither old nor new) is someone's edit: never put over,
// so then only ClearNote is offered. For a damaged note: every file of its step in the note's
// folder is named (Told::Every), and each holds its old content or has it kept aside.
bool CanPutOldBack(const NoteSettlement& settled);

// The user's first remedy: every file of the step gets what it held before (from its kept copy;
// a file or folder the step made is removed), the step's waiting new contents are removed, then
// the note (every copy of this step) and what it kept aside: the set is the old one, whole.
// Fails, doing nothing, where the note is no longer the one the settlement read or a file has
// changed since. Killed on the way, it leaves the note standing with at least one file that
// holds its old content without the new one waiting: the next settlement names it again, never
// completes it forward. A content goes back by a rename, on every disk: one that must be copied
// is copied under a name of the step's first, so that a kill leaves the file whole, old or new.
// For a damaged note, each file it names gets its old content back from the copy kept aside
// (through a name of the step's and a rename, that copy kept until the note goes), then what
// the step left goes with the note.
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
    // A step of another computer that the user said no longer runs there, settled here: completed
    // (Chosen KeepAsNow: nothing was left to choose), or the remedy chosen next (Chosen).
    bool SettledHere = false;
};
// The box for a note that cannot be settled: `text` (which names each file and what it holds),
// then the question; the remedy chosen is carried out. Where every old content can be put back:
// Yes puts it back, No keeps every file as it is now, Cancel leaves everything. Where not: Yes
// keeps every file as it is now (`keepQuestion`, or the plain question), No leaves everything.
// A step of another computer whose end cannot be known here: Yes (the user says that computer
// no longer makes it) settles it here, telling what was completed, or offers its remedy where
// it cannot be completed; No leaves everything.
RemedyOutcome OfferRemedy(Ui& ui, const std::string& text, const NoteSettlement& settled,
                          const std::string& keepQuestion = {});
// The question OfferRemedy asks after the text.
std::string RemedyQuestion(const NoteSettlement& settled, const std::string& keepQuestion = {});

}  // namespace tarnivex
