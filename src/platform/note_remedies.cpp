// The user's remedies for a note that cannot be settled: every old content back, or every file
// kept as it is now. Neither ever puts anything over a file changed since the step, and each acts
// only on the note the settlement read: one changed meanwhile is settled again first.
#include <algorithm>
#include <cerrno>
#include <unistd.h>

#include "platform/disk_sync.h"
#include "platform/files.h"
#include "platform/journal_internal.h"
#include "platform/note_settlement.h"
#include "platform/process.h"
#include "platform/step_note.h"
#include "platform/ui.h"

namespace tarnivex {

using namespace journal;

namespace {

using Outcome = NoteSettlement::Outcome;
using State = StepFile::State;

// A failure to read a note, naming it as the lists show it.
Status NamedAsListed(Status failure) {
    failure.File = PathAsListed(failure.File);
    return failure;
}

// A deleted file back as a second name of what was kept aside, so that the kept one stands until
// the note goes: a kill before that leaves a file the note cannot delete again. Where the disk
// gives no second name, a copy made whole under a name the note gives (its leftover) and then
// renamed: a kill leaves the file deleted or back whole, never cut.
Status PutDeletedBack(const Note& note, const NoteFile& f) {
    const int linked = LinkFile(f.Kept, f.Target);
    if (linked == 0) return Status::Success();
    if (linked == EEXIST) return Status::SystemFailure(f.Target, "cannot be put back as it was", EEXIST);
    const std::string temporary = PutBackTemporary(note, f);
    if (Exists(temporary) && !RemoveLeftover(temporary))
        return Status::SystemFailure(temporary, "cannot be deleted", errno);
    const auto copied = CopyInto(f.Kept, temporary, ModeFor(f.Kept), true, f.Target);
    if (!copied) return copied.Failure();
    if (const int cause = RenameWithoutReplacing(temporary, f.Target); cause != 0) {
        ::unlink(temporary.c_str());
        return Status::SystemFailure(f.Target, "cannot be put back as it was", cause);
    }
    return Status::Success();
}

// The user says the computer that made the step no longer makes it: settled here as a note of
// this computer's dead process is, and told; where it cannot be completed, its remedy offered.
RemedyOutcome SettleHere(Ui& ui, const NoteSettlement& s, const std::string& keepQuestion) {
    RemedyOutcome out;
    out.Chosen = RemedyChoice::KeepAsNow;
    out.SettledHere = true;
    const auto bytes = ReadFileBytes(s.Note);
    if (!bytes) {
        if (!Exists(s.Note)) return out;  // settled meanwhile
        out.Done = bytes.Failure();
        return out;
    }
    if (*bytes != s.NoteBytes) {
        out.Done = Status::Failure(PathAsListed(s.Note), "has changed since it was read: settle it again");
        return out;
    }
    const NoteSettlement here = SettleNote(s.Note, MakerEnd::SaidByUser);
    switch (here.What) {
        case Outcome::Completed:
        case Outcome::NotTaken: Tell(ui, SettlementText(here)); return out;
        case Outcome::Unsettled: {
            RemedyOutcome next = OfferRemedy(ui, SettlementText(here), here, keepQuestion);
            next.SettledHere = true;
            return next;
        }
        case Outcome::UnderWay:
        case Outcome::Elsewhere: out.Done = Status::Failure(PathAsListed(s.Note), UnderWayText(here)); return out;
        case Outcome::NoNote: break;
    }
    return out;
}

}  // namespace

Status ClearNote(const NoteSettlement& s) {
    if (s.What != Outcome::Unsettled) return Status::Success();
    NoteTurn turn;
    if (!turn.Take(s.Notes, s.Note)) {
        if (!Exists(s.Note)) return Status::Success();
        return Status::Failure(PathAsListed(s.Note), "cannot be locked");
    }
    auto bytes = ReadFileBytes(s.Note);
    if (!bytes) return NamedAsListed(bytes.Failure());
    if (*bytes != s.NoteBytes) return Status::Failure(PathAsListed(s.Note), "has changed since it was read: settle it again");
    // A whole note of another step under the same name in another folder stays with what it names.
    const Decoded decoded = DecodeNote(*bytes);
    const std::vector<std::string> copies =
        decoded.Why == Reason::None ? ThisStepsCopies(s.Notes, s.Note, decoded.Value) : std::vector<std::string>{s.Note};
    std::vector<std::string> folders;
    for (const std::string& leftover : s.Leftovers) {
        if (!Exists(leftover)) continue;
        if (!RemoveLeftover(leftover)) return Status::SystemFailure(leftover, "cannot be deleted", errno);
        folders.push_back(FolderOf(leftover));
    }
    for (const std::string& copy : copies) {
        if (!Exists(copy)) continue;
        disk::Observe(CommitPoint::BeforeNoteRemoved, copy);
        if (::unlink(copy.c_str()) != 0 && errno != ENOENT) return Status::SystemFailure(copy, "cannot be deleted", errno);
        folders.push_back(FolderOf(copy));
    }
    SyncFolders(folders);
    return Status::Success();
}

bool CanPutOldBack(const NoteSettlement& s) {
    if (s.What != Outcome::Unsettled || s.Files.empty()) return false;
    if (s.Why == Reason::Damaged && s.Names != NoteSettlement::Told::Every) return false;
    if (s.Why != Reason::ChangedSince && s.Why != Reason::Failed && s.Why != Reason::Damaged) return false;
    return std::all_of(s.Files.begin(), s.Files.end(), OldContentToBeHad);
}

namespace journal {

Result<std::string> TakeNoteAsRead(NoteTurn& turn, const std::vector<std::string>& copies, const NoteSettlement& s) {
    if (!turn.Take(copies, s.Note)) {
        if (!Exists(s.Note)) return Status::Failure(PathAsListed(s.Note), "is gone: settle it again");
        return Status::Failure(PathAsListed(s.Note), "cannot be locked");
    }
    auto bytes = ReadFileBytes(s.Note);
    if (!bytes) return NamedAsListed(bytes.Failure());
    if (*bytes != s.NoteBytes) return Status::Failure(PathAsListed(s.Note), "has changed since it was read: settle it again");
    if (LookAtMaker(s.Note).Held) return Status::Failure(PathAsListed(s.Note), "notes a step that another program is still making");
    return bytes;
}

}  // namespace journal

Status PutOldBack(const NoteSettlement& s) {
    if (s.What != Outcome::Unsettled) return Status::Failure(PathAsListed(s.Note), "notes no step to put back: settle it again");
    if (s.Why == Reason::Damaged) return PutDamagedBack(s);
    NoteTurn turn;
    auto bytes = TakeNoteAsRead(turn, s.Notes, s);
    if (!bytes) return bytes.Failure();
    const Decoded decoded = DecodeNote(*bytes);
    if (decoded.Why != Reason::None || !decoded.Value.Taken)
        return Status::Failure(PathAsListed(s.Note), "does not say what its files held before");
    const bool home = AtHome(decoded.Value, s.Note);
    if (!home && !decoded.Value.Relative) return Status::Failure(PathAsListed(s.Note), ReasonText(Reason::Moved));
    // The files this note acts on, where it lies now.
    const Placed placed = PlaceNote(decoded.Value, s.Note, decoded.Value.Self, home);
    Note note = placed.Value;
    note.Files.clear();
    for (const NoteFile& f : placed.Files)
        if (f.Acts) note.Files.push_back(f);
    // Every file as it stands now, under the note's turn: nothing is done unless all can be.
    std::vector<StepFile> now;
    for (const NoteFile& f : note.Files) {
        auto file = Classify(f, note.OlderForm);
        if (!file) return file.Failure();
        if (!OldContentToBeHad(*file)) {
            if (file->Now == State::Done) return Status::Failure(f.Target, "cannot be put back: what it held before is gone");
            return Status::Failure(f.Target, "has changed since the step: it is not put back over that");
        }
        now.push_back(std::move(*file));
    }
    std::vector<std::string> folders;
    // The new contents still waiting go first: from then on a file holds its old content with
    // none waiting, and a kill leaves a note that the next settlement names, never completes.
    for (const NoteFile& f : note.Files) {
        if (f.Staged.empty() || !Exists(f.Staged)) continue;
        // One that the step put in place is its file now.
        if (f.What == Change::NewFolder && SameFile(f.Staged, f.Target)) continue;
        if (!RemoveLeftover(f.Staged)) return Status::SystemFailure(f.Staged, "cannot be deleted", errno);
        folders.push_back(FolderOf(f.Staged));
    }
    SyncFolders(folders);
    for (std::size_t i = 0; i < note.Files.size(); ++i) {
        const NoteFile& f = note.Files[i];
        const StepFile& file = now[i];
        if (file.HoldsBefore) continue;
        disk::Observe(CommitPoint::BeforeRename, f.Target);
        switch (f.What) {
            case Change::Replace:
                if (!f.Before) {
                    if (::unlink(f.Target.c_str()) != 0 && errno != ENOENT)
                        return Status::SystemFailure(f.Target, "cannot be put back as it was (deleted)", errno);
                } else if (::rename(f.Kept.c_str(), f.Target.c_str()) != 0) {
                    return Status::SystemFailure(f.Target, "cannot be put back as it was", errno);
                }
                break;
            case Change::Delete:
                if (Status back = PutDeletedBack(note, f); !back) return back;
                break;
            case Change::NewFolder: {
                // Out of the way whole first, then removed.
                if (::rename(f.Target.c_str(), f.Staged.c_str()) != 0)
                    return Status::SystemFailure(f.Target, "cannot be put back as it was (removed)", errno);
                if (!RemoveLeftover(f.Staged)) return Status::SystemFailure(f.Staged, "cannot be deleted", errno);
                break;
            }
        }
        disk::Observe(CommitPoint::AfterRename, f.Target);
        folders.push_back(FolderOf(f.Target));
    }
    SyncFolders(folders);
    // Every file holds its old content: the note leaves its name (a finished note then names
    // only what is left to remove, which the next settlement removes), what it kept aside goes,
    // then the note. A note of the forms before goes first: no finished name of it is read.
    const std::vector<std::string> copies = ThisStepsCopies(s.Notes, s.Note, note);
    std::vector<std::string> finished;
    if (note.Relative) finished = RetireNoteCopies(copies, note);
    RemoveNoteCopies(copies);
    for (const std::string& leftover : LeftoversNamed(placed)) {
        if (std::find(finished.begin(), finished.end(), leftover) != finished.end()) continue;
        RemoveLeftover(leftover);
        folders.push_back(FolderOf(leftover));
    }
    SyncFolders(folders);
    for (const std::string& name : finished) {
        disk::Observe(CommitPoint::BeforeNoteRemoved, name);
        ::unlink(name.c_str());
    }
    return Status::Success();
}

std::string RemedyQuestion(const NoteSettlement& s, const std::string& keepQuestion) {
    if (s.What == Outcome::Elsewhere) {
        const std::string computer = ComputerName(s.Computer);
        return "Settle The Step Here, Now ?\n\n"
               "Yes: " + computer + " no longer makes it (it was cut off there, or the suite no longer runs there): the "
               "step is completed here where its files allow it; where not, what can be done is offered.\n"
               "No: nothing is changed; the note stays, and the step stays stopped until it is settled.";
    }
    if (!CanPutOldBack(s)) return keepQuestion.empty() ? "Remove The Note Now, Keeping Every File As It Is ?" : keepQuestion;
    return "Put Back What Every File Of The Step Held Before It ?\n\n"
           "Yes: every file named above gets what it held before the step; what the step made is removed.\n"
           "No: every file stays as it is now, and what the files held before the step, kept aside, is removed.\n"
           "Cancel: nothing is changed; the note stays, and the step stays stopped until it is settled.";
}

RemedyOutcome OfferRemedy(Ui& ui, const std::string& text, const NoteSettlement& s, const std::string& keepQuestion) {
    RemedyOutcome out;
    Message m;
    m.title = "Tarnivex";
    m.text = text + "\n\n" + RemedyQuestion(s, keepQuestion);
    if (s.What == Outcome::Elsewhere) {
        m.buttons = MessageButtons::YesNo;
        m.defaultButton = MessageAnswer::No;
        if (ui.ShowMessage(m) != MessageAnswer::Yes) return out;
        return SettleHere(ui, s, keepQuestion);
    }
    if (CanPutOldBack(s)) {
        m.buttons = MessageButtons::YesNoCancel;
        m.defaultButton = MessageAnswer::Cancel;
        switch (ui.ShowMessage(m)) {
            case MessageAnswer::Yes: out.Chosen = RemedyChoice::PutOldBack; break;
            case MessageAnswer::No: out.Chosen = RemedyChoice::KeepAsNow; break;
            default: return out;
        }
    } else {
        m.buttons = MessageButtons::YesNo;
        m.defaultButton = MessageAnswer::No;
        if (ui.ShowMessage(m) != MessageAnswer::Yes) return out;
        out.Chosen = RemedyChoice::KeepAsNow;
    }
    out.Done = out.Chosen == RemedyChoice::PutOldBack ? PutOldBack(s) : ClearNote(s);
    return out;
}

}  // namespace tarnivex
