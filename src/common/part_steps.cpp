#include "common/part_steps.h"

#include <algorithm>
#include <cerrno>
#include <string_view>

#include "platform/files.h"
#include "platform/process.h"
#include "platform/step_journal.h"
#include "platform/ui.h"

namespace tarnivex {

namespace {

// The notes that older versions of the suite left, each kind read by a decoder of its own that
// is gone: named, never read, removed only when the user says so. A restore's note has a name a
// user's file may have too: it is told by its first line.
bool IsOlderNote(const std::string& folder, const std::string& name) {
    const std::string lower = ToLowerAscii(name);
    if (lower == "~part.drop.lst" || lower == ".import.journal" || lower == "copy.journal" || lower == ".copy.journal")
        return true;
    constexpr std::string_view kRestore = ".restore";
    if (lower.size() <= kRestore.size() || lower.compare(lower.size() - kRestore.size(), std::string::npos, kRestore) != 0)
        return false;
    const auto bytes = ReadFileBytes(JoinPath(folder, name));
    return bytes && bytes->rfind("TARNIVEX GROUP 1\n", 0) == 0;
}

std::vector<std::string> OlderNotes(const std::string& folder) {
    std::vector<std::string> found;
    for (const DirEntry& e : ListDirectory(folder))
        if (!e.isDirectory && IsOlderNote(folder, e.name)) found.push_back(JoinPath(folder, e.name));
    return found;
}

// The folders a list of paths lies in, each once, as they are found on disk.
std::vector<std::string> FoldersOf(const std::vector<std::string>& paths) {
    std::vector<std::string> folders;
    for (const std::string& path : paths) {
        const std::string folder = ResolvedOrGiven(ParentPath(path));
        const bool known = std::any_of(folders.begin(), folders.end(), [&](const std::string& f) { return SameFolder(f, folder); });
        if (!known) folders.push_back(folder);
    }
    return folders;
}

// What was found in the folders, told: what was put in place, and for each note that stands,
// what it is and what to do, with the offer to do it. True when nothing stands.
bool TellSettlements(Ui& ui, const std::vector<FolderSettlement>& found, const std::vector<std::string>& older,
                     bool underLock) {
    std::string done;
    for (const FolderSettlement& folder : found)
        for (const NoteSettlement& note : folder.Notes)
            if (note.What == NoteSettlement::Outcome::Completed) done += (done.empty() ? "" : "\n\n") + SettlementText(note);
    if (!done.empty()) Tell(ui, done);
    bool clear = true;
    std::vector<std::string> asked;  // a step of two folders has a copy of its note in each
    for (const FolderSettlement& folder : found) {
        for (const NoteSettlement& note : folder.Notes) {
            if (note) continue;
            const bool again = std::any_of(note.Notes.begin(), note.Notes.end(), [&](const std::string& copy) {
                return std::find(asked.begin(), asked.end(), copy) != asked.end();
            });
            asked.insert(asked.end(), note.Notes.begin(), note.Notes.end());
            asked.push_back(note.Note);
            if (again) {
                clear = false;
                continue;
            }
            // A step another program is making: without the lock, the lock waits for it; under
            // the lock, it is one that takes none.
            if (note.What == NoteSettlement::Outcome::UnderWay) {
                if (!underLock) continue;
                clear = false;
                Tell(ui, SettlementText(note) + "\n\nTry Again Once It Is Done !", true);
                continue;
            }
            clear = false;
            if (!AskYesNo(ui, SettlementText(note) + "\n\nRemove The Note And Keep Every File As It Is Now ?")) continue;
            if (Status cleared = ClearNote(note); !cleared)
                Tell(ui, "Unable To Remove " + note.Note + " !\n\n" + cleared.Text(), true);
        }
    }
    for (const std::string& note : older) {
        clear = false;
        const std::string text = note + " was left by a step of an older version of the suite that was cut off; it is "
                                        "no longer read, and the files of that step stay as they are now.\n\n"
                                        "Remove The Note And Keep Every File As It Is Now ?";
        if (!AskYesNo(ui, text)) continue;
        if (!RemoveFile(note)) Tell(ui, "Unable To Remove " + note + " !\n\n" + Status::SystemFailure(note, "cannot be deleted", errno).FullCause(), true);
    }
    return clear;
}

// Whether the settlements leave anything to tell.
bool Quiet(const std::vector<FolderSettlement>& found, const std::vector<std::string>& older) {
    if (!older.empty()) return false;
    return std::all_of(found.begin(), found.end(), [](const FolderSettlement& f) {
        return f && f.PutInPlace().empty();
    });
}

std::string Holder(const std::string& what) { return ProcessName(CurrentProcess()) + ": " + what; }

}  // namespace

bool SettleFoldersAndTell(Ui& ui, const std::vector<std::string>& folders) {
    std::vector<std::string> unique;  // each folder once, however it is spelled
    for (const std::string& folder : folders) {
        if (folder.empty() || !DirectoryExists(folder)) continue;
        const std::string found = ResolvedOrGiven(folder);
        if (std::none_of(unique.begin(), unique.end(), [&](const std::string& f) { return SameFolder(f, found); }))
            unique.push_back(found);
    }
    std::vector<FolderSettlement> found;
    std::vector<std::string> older;
    for (const std::string& folder : unique) {
        found.push_back(SettleFolder(folder));
        const std::vector<std::string> notes = OlderNotes(folder);
        older.insert(older.end(), notes.begin(), notes.end());
    }
    return TellSettlements(ui, found, older, false);
}

PartStepEnd MakePartStep(Ui& ui, const PartStep& step) {
    PartStepEnd end;
    std::vector<std::string> paths;
    for (const PartStep::NewFile& f : step.Files) paths.push_back(f.Path);
    paths.insert(paths.end(), step.Drops.begin(), step.Drops.end());
    for (const PartStep::NewFolder& f : step.Folders) paths.push_back(f.Folder);
    if (paths.empty()) return end;
    const std::vector<std::string> folders = FoldersOf(paths);
    // A folder that is not there takes no step.
    for (const std::string& folder : folders) {
        if (!DirectoryExists(folder)) {
            end.Failure = Status::SystemFailure(folder, "cannot be written", ENOENT);
            return end;
        }
    }
    // What the settlement finds is told once the lock is let go, and the folders are settled
    // again under it: a note that another program left meanwhile is found too.
    for (int round = 0;; ++round) {
        FolderLock lock;
        const FolderLock::Outcome taken = lock.Take(folders, Holder(step.What), ui);
        if (taken == FolderLock::Outcome::GaveUp) {
            end.Told = true;
            return end;
        }
        if (taken != FolderLock::Outcome::Taken) {
            end.Failure = lock.Failure().Ok ? Status::Failure(lock.HeldFolder(), "is locked by another program") : lock.Failure();
            return end;
        }
        std::vector<FolderSettlement> found;
        std::vector<std::string> older;
        for (const std::string& folder : folders) {
            found.push_back(SettleFolder(folder));
            const std::vector<std::string> notes = OlderNotes(folder);
            older.insert(older.end(), notes.begin(), notes.end());
        }
        if (!Quiet(found, older)) {
            lock.Release();
            if (!TellSettlements(ui, found, older, true) || round > 0) {
                end.Told = true;
                return end;
            }
            continue;
        }
        FileStep made(step.What);
        for (const PartStep::NewFolder& f : step.Folders) made.NewFolder(f.Folder, f.Sources);
        for (const PartStep::NewFile& f : step.Files) made.Replace(f.Path, f.Bytes);
        for (const std::string& drop : step.Drops) made.Delete(drop);
        const StepOutcome outcome = made.Commit();
        end.Failure = outcome.Failure;
        end.LeftReplaced = outcome.LeftReplaced;
        return end;
    }
}

}  // namespace tarnivex
