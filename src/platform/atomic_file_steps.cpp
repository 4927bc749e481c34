// The steps of atomic_file.h (files replaced together, as a group or into a new folder) are
// steps of the one journal: their notes are settled as any other.
#include <algorithm>

#include "platform/atomic_file.h"
#include "platform/file_step.h"
#include "platform/files.h"
#include "platform/journal_internal.h"
#include "platform/note_settlement.h"
#include "platform/step_note.h"

namespace tarnivex {

namespace {

// The note of a journal path as callers give it; where none stands there, the note the versions
// before named for it, or a file at the path itself (a note of an older form, named and never
// read). Under a name without the mark, a file that does not read as a note is the user's.
NoteSettlement SettleGiven(const std::string& journal) {
    std::vector<std::string> tried;
    for (const std::string& note : {StepNotePath(journal), journal::OlderNotePath(journal), journal}) {
        if (std::find(tried.begin(), tried.end(), note) != tried.end()) continue;
        tried.push_back(note);
        if (NoteSettlement s = SettleNote(note); s.What != NoteSettlement::Outcome::NoNote) return s;
    }
    return {};
}

Status WriteWhole(const std::string& path, const std::string& bytes) {
    AtomicFile file;
    if (!file.Open(path) || !file.Write(bytes) || !file.Commit()) return file.Failure();
    return Status::Success();
}

std::string Named(const std::string& what, const std::vector<std::string>& paths) {
    std::string text = what;
    for (const std::string& path : paths) text += " " + BaseName(path);
    return text;
}

// A step under way is its process's; anything else that stands fails, naming the note.
Status FinishedOrLeft(const NoteSettlement& s) {
    if (s.What == NoteSettlement::Outcome::UnderWay || s) return Status::Success();
    return s.Failure;
}

}  // namespace

AtomicFile::Joint AtomicFile::CommitTogether(std::initializer_list<AtomicFile*> files, const std::string& journal) {
    std::vector<std::string> targets;
    for (const AtomicFile* f : files) targets.push_back(f->Target());
    FileStep step(Named("Replace", targets), journal);
    for (AtomicFile* f : files) step.Adopt(*f);
    return step.Commit();
}

CommitSettlement FinishCommitTogether(const std::string& journal) {
    using Held = CommitSettlement::Held;
    CommitSettlement c;
    const NoteSettlement s = SettleGiven(journal);
    switch (s.What) {
        case NoteSettlement::Outcome::NoNote: c.What = CommitSettlement::Outcome::NoJournal; break;
        case NoteSettlement::Outcome::UnderWay: c.What = CommitSettlement::Outcome::UnderWay; break;
        case NoteSettlement::Outcome::Completed: c.What = CommitSettlement::Outcome::Completed; break;
        case NoteSettlement::Outcome::NotTaken: c.What = CommitSettlement::Outcome::LeftAsBefore; break;
        case NoteSettlement::Outcome::Unsettled:
        case NoteSettlement::Outcome::Elsewhere: c.What = CommitSettlement::Outcome::Unsettled; break;
    }
    c.Journal = s.Note;
    c.Process = s.Process;
    c.Failure = s.Failure;
    for (const StepFile& f : s.Files) {
        const Held holds = f.Now == StepFile::State::Done ? Held::New : f.HoldsBefore ? Held::Old : Held::Other;
        c.Targets.push_back({f.Target, holds, f.Staged});
    }
    return c;
}

Status ReplaceGroup(const std::string& stem, const std::string& journalSuffix, const std::vector<GroupFile>& files) {
    // One file alone is replaced whole by its rewrite: nothing to keep in step with it.
    if (files.size() == 1) return WriteWhole(stem + files[0].Suffix, files[0].Bytes);
    std::vector<std::string> targets;
    for (const GroupFile& f : files) targets.push_back(stem + f.Suffix);
    FileStep step(Named("Replace", targets), stem + journalSuffix);
    for (const GroupFile& f : files) step.Replace(stem + f.Suffix, f.Bytes);
    return step.Commit().Failure;
}

Status FinishGroupReplace(const std::string& stem, const std::string& journalSuffix) {
    return FinishedOrLeft(SettleGiven(stem + journalSuffix));
}

Status CopyIntoNewFolder(const std::vector<std::string>& sources, const std::string& folder, const std::string& journal) {
    // A copy that a dead process noted is the copy asked for, with the contents it noted.
    const NoteSettlement earlier = SettleGiven(journal);
    if (earlier.What == NoteSettlement::Outcome::UnderWay)
        return Status::Failure(PathAsListed(earlier.Note), "notes a step that process " + std::to_string(earlier.Process) +
                                                 " is still making");
    if (!earlier) return earlier.Failure;
    if (earlier.What == NoteSettlement::Outcome::Completed && DirectoryExists(folder)) return Status::Success();
    FileStep step(Named("Copy Into", {folder}), journal);
    step.NewFolder(folder, sources);
    return step.Commit().Failure;
}

Status FinishFolderCopy(const std::string&, const std::string& journal) { return FinishedOrLeft(SettleGiven(journal)); }

}  // namespace tarnivex
