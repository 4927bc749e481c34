// What the user is told of a settlement: the note, the step, each file and what it holds, and
// what the step left beside them, always by what a file holds and beside which file: a
// leftover's name carries a mark that no list shows and no user could type.
#include <algorithm>

#include "platform/atomic_file.h"
#include "platform/files.h"
#include "platform/journal_internal.h"
#include "platform/note_settlement.h"
#include "platform/process.h"
#include "platform/step_note.h"

namespace tarnivex {

using namespace journal;

namespace {

using Outcome = NoteSettlement::Outcome;
using State = StepFile::State;

std::string FileState(const StepFile& f) {
    std::string text;
    if (f.Unverified) {
        text = f.What == StepFile::Change::Delete ? "not there now"
                                                   : "holds the step's new content or a change made since: the damaged "
                                                     "note cannot tell which";
        return text + "; what it held before is kept aside beside it";
    }
    switch (f.Now) {
        case State::Done:
            text = f.What == StepFile::Change::Delete ? "deleted, as the step leaves it" : "holds the step's new content";
            break;
        case State::ToDo: text = "holds what it held before"; break;
        case State::ChangedSince: text = f.HoldsBefore ? "holds what it held before" : "changed since the step"; break;
    }
    if (!f.Staged.empty()) text += "; the step's new content waits beside it";
    else if (f.Now == State::ChangedSince) text += "; the step's new content is gone";
    if (!f.Kept.empty() && !f.HoldsBefore) text += "; what it held before is kept aside beside it";
    return text;
}

std::string FileLines(const NoteSettlement& s) {
    std::string text;
    for (const StepFile& f : s.Files) text += f.Target + " : " + FileState(f) + "\n";
    return text;
}

std::string ElsewhereText(const NoteSettlement& s) {
    const std::string computer = ComputerName(s.Computer);
    std::string text = s.Note + " notes a step (" + s.Step + ") that " + MakerText(s) +
                       " was making. This computer cannot tell whether " + computer +
                       " still makes it: the disk does not carry its locks to this computer.\n";
    text += FileLines(s);
    text += "Where " + computer + " no longer makes it (it was cut off there, or the suite no longer runs there), it "
            "can be settled here.";
    return text;
}

}  // namespace

std::string LeftoverText(const std::string& leftover) {
    const std::string name = BaseName(leftover);
    std::string kind;
    const auto at = name.rfind(kLeftoverMark);
    if (!IsMarkedLeftover(name, &kind) || at == std::string::npos) return leftover;
    const std::string beside = JoinPath(ParentPath(leftover), name.substr(0, at));
    if (IsStepNote(BaseName(beside))) return "a note of the step under another name, beside " + PathAsListed(beside);
    if (kind == "new") return "the new content that waits beside " + beside;
    if (kind == "old") {
        if (SameFile(leftover, beside)) return "a second name of " + beside + ", kept while the step runs";
        return "the old content kept aside beside " + beside;
    }
    return "a copy being made beside " + beside;
}

namespace {

// What is left of a damaged note tells its step's files as far as it does: the user is told
// how far, so that a file it cannot name is never taken for one of the step's.
std::string DamagedLines(const NoteSettlement& s) {
    if (s.Why != NoteSettlement::Reason::Damaged) return {};
    switch (s.Names) {
        case NoteSettlement::Told::Nothing:
            return "What is left of the note names neither the step nor its files: every file is kept as it is.\n";
        case NoteSettlement::Told::Some:
            if (s.Files.empty())
                return "What is left of the note names none of the step's files: every file is kept as it is.\n";
            return "What is left of the note and of the step names only the files above; the step may have changed "
                   "others, which are kept as they are.\n";
        case NoteSettlement::Told::Every: break;
    }
    return {};
}

std::string SettlementBody(const NoteSettlement& s) {
    std::string text;
    switch (s.What) {
        case Outcome::NoNote: return text;
        case Outcome::UnderWay:
            if (s.Step.empty()) return s.Note + " notes a step that another program is still making.";
            return s.Note + " notes a step (" + s.Step + ") that " + MakerText(s) + " is still making.";
        case Outcome::Elsewhere: return ElsewhereText(s);
        case Outcome::Completed: {
            // What this settlement put in place; all the step's files where another settlement,
            // itself cut off, had done that.
            text = "A step that was cut off (" + s.Step + ") was completed:";
            if (!s.PutInPlace.empty()) {
                for (const std::string& path : s.PutInPlace) text += "\n" + path;
            } else {
                for (const StepFile& f : s.Files) text += "\n" + f.Target;
            }
            return text;
        }
        case Outcome::NotTaken: return "A step that was cut off before it began (" + s.Step + ") changed nothing.";
        case Outcome::Unsettled: break;
    }
    text = "A step that was cut off";
    if (!s.Step.empty()) text += " (" + s.Step + ")";
    // The failure names the note as a rule: it is not named twice.
    const std::string failure = s.Failure.Text();
    if (failure.rfind(s.Note + ":", 0) == 0) text += " left a note that cannot be settled:\n" + failure + "\n";
    else text += " left " + s.Note + ", which cannot be settled:\n" + failure + "\n";
    text += FileLines(s);
    text += DamagedLines(s);
    // Everything the note's removal removes is named here: nothing goes unnamed.
    if (!s.Leftovers.empty()) {
        text += s.Files.empty() ? "Left by programs that have ended, perhaps by this step:\n" : "Left beside them by the step:\n";
        for (const std::string& leftover : s.Leftovers) text += LeftoverText(leftover) + "\n";
    }
    text += "Keep the files you want, then let the note be removed";
    if (!s.Leftovers.empty()) text += " with what the step left beside them, as told above";
    text += ": every file stays as it is then.";
    return text;
}

}  // namespace

// Every name as the suite's lists show it: a note's own name carries the leftovers' mark.
std::string SettlementText(const NoteSettlement& s) {
    std::string text = WithPathAsListed(SettlementBody(s), s.Note);
    for (const std::string& copy : s.Notes) text = WithPathAsListed(std::move(text), copy);
    return text;
}

}  // namespace tarnivex
