#include "common/part_steps.h"

#include <algorithm>
#include <cerrno>
#include <string_view>
#include <utility>
#include <unistd.h>

#include "platform/files.h"
#include "platform/process.h"
#include "platform/rewrite_turn.h"
#include "platform/step_journal.h"
#include "platform/turn_wait.h"
#include "platform/ui.h"

namespace tarnivex {

namespace {

// The notes that older versions of the suite left, each kind read by a decoder of its own that
// is gone: named, never read, removed only when the user says so. A restore's note has a name a
// user's file may have too: it is told by its first line, or, zeroed (as a crash leaves a file
// whose length reached the disk and its bytes did not), by holding nothing but zero bytes.
bool IsOlderNote(const std::string& folder, const std::string& name) {
    const std::string lower = ToLowerAscii(name);
    if (lower == "~part.drop.lst" || lower == ".import.journal" || lower == "copy.journal" || lower == ".copy.journal")
        return true;
    constexpr std::string_view kRestore = ".restore";
    if (lower.size() <= kRestore.size() || lower.compare(lower.size() - kRestore.size(), std::string::npos, kRestore) != 0)
        return false;
    const auto bytes = ReadFileBytes(JoinPath(folder, name));
    if (!bytes) return false;
    const bool zeroed = !bytes->empty() && bytes->find_first_not_of('\0') == std::string::npos;
    return zeroed || bytes->rfind("TARNIVEX GROUP 1\n", 0) == 0;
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
                     bool underLock, const NoteText& textOf = SettlementText) {
    std::string done;
    for (const FolderSettlement& folder : found)
        for (const NoteSettlement& note : folder.Notes)
            if (note.What == NoteSettlement::Outcome::Completed) done += (done.empty() ? "" : "\n\n") + textOf(note);
    if (!done.empty()) Tell(ui, done);
    bool clear = true;
    std::vector<std::string> asked;  // a step of two folders has a copy of its note in each
    for (const FolderSettlement& folder : found) {
        for (const NoteSettlement& note : folder.Notes) {
            if (note) continue;
            // A step another program is making: without the lock, the lock waits for it (every
            // copy of its note alike).
            if (note.What == NoteSettlement::Outcome::UnderWay && !underLock) continue;
            const bool again = std::any_of(note.Notes.begin(), note.Notes.end(), [&](const std::string& copy) {
                return std::find(asked.begin(), asked.end(), copy) != asked.end();
            });
            asked.insert(asked.end(), note.Notes.begin(), note.Notes.end());
            asked.push_back(note.Note);
            if (again) {
                clear = false;
                continue;
            }
            // Under the lock, a step another program is making is one that takes none.
            if (note.What == NoteSettlement::Outcome::UnderWay) {
                clear = false;
                Tell(ui, textOf(note) + "\n\nTry Again Once It Is Done !", true);
                continue;
            }
            clear = false;
            const RemedyOutcome remedy = OfferRemedy(ui, textOf(note), note);
            if (remedy.Chosen == RemedyChoice::Leave || remedy.Done) continue;
            if (remedy.Chosen == RemedyChoice::PutOldBack)
                Tell(ui, "Unable To Put Back The Files Of " + PathAsListed(note.Note) + " !\n\n" + remedy.Done.Text(), true);
            else if (remedy.SettledHere)
                Tell(ui, "Unable To Settle " + PathAsListed(note.Note) + " Here !\n\n" + remedy.Done.Text(), true);
            else
                Tell(ui, "Unable To Remove " + PathAsListed(note.Note) + " !\n\n" + remedy.Done.Text(), true);
        }
    }
    for (const std::string& note : older) {
        clear = false;
        const auto bytes = ReadFileBytes(note);
        const bool zeroed = bytes && !bytes->empty() && bytes->find_first_not_of('\0') == std::string::npos;
        const std::string text = note + (zeroed ? " is a note of a step that was cut off, damaged: it holds nothing but zero "
                                                  "bytes and cannot be read. The files of that step stay as they are now.\n\n"
                                                : " was left by a step of an older version of the suite that was cut off; it "
                                                  "is no longer read, and the files of that step stay as they are now.\n\n") +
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

bool SettleFoldersAndTell(Ui& ui, const std::vector<std::string>& folders) { return SettleFoldersAndTell(ui, folders, SettlementText); }

bool SettleFoldersAndTell(Ui& ui, const std::vector<std::string>& folders, const NoteText& textOf) {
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
    return TellSettlements(ui, found, older, false, textOf);
}

StepUnderWayWait::~StepUnderWayWait() { Stop(); }

void StepUnderWayWait::Stop() {
    if (wait_) wait_->Stop();
}

bool StepUnderWayWait::Turn(Ui& ui, const NoteSettlement& underWay) {
    if (!wait_) wait_.emplace(&ui);
    const LockOwner maker{underWay.Process, underWay.Started, underWay.Step, underWay.Computer};
    const std::string folder = ParentPath(underWay.Note);
    return wait_->Turn([&] { return FolderWaitText(maker, folder); });
}

void HeldFolders::Release() {
    turns_.clear();
    lock_.Release();
}

Status HeldFolders::UnlockedWhy(const std::string& folder) const {
    for (const auto& [unlocked, why] : unlocked_)
        if (SameFolder(unlocked, folder)) return why;
    return Status::SystemFailure(folder, "cannot be written", EACCES);
}

PartStepEnd HeldFolders::Take(Ui& ui, const std::string& what, const std::vector<std::string>& folders,
                              const std::vector<std::string>& turns) {
    Release();
    PartStepEnd end;
    // Each folder once, as found on disk; one this process cannot write is only read, and no
    // step can change it meanwhile.
    std::vector<std::string> held;
    std::vector<std::pair<std::string, Status>> readOnly;
    for (const std::string& given : folders) {
        if (given.empty() || !DirectoryExists(given)) continue;
        const std::string folder = ResolvedOrGiven(given);
        if (std::any_of(held.begin(), held.end(), [&](const std::string& f) { return SameFolder(f, folder); })) continue;
        if (::access(folder.c_str(), W_OK) != 0) {
            readOnly.emplace_back(folder, Status::SystemFailure(folder, "cannot be written", errno));
            continue;
        }
        held.push_back(folder);
    }
    // One wait, whatever holds the step up: another program's lock on a folder, its turn on a
    // file, or a step it makes there under its files' turns alone.
    TurnWait wait(&ui);
    bool turnWaitTold = false;
    const auto gaveUp = [&] {
        Release();
        end.Told = end.GaveUp = true;
        return end;
    };
    for (int round = 0;;) {
        const FolderLock::Outcome taken = lock_.TryTake(held, Holder(what));
        if (taken == FolderLock::Outcome::HeldByAnother) {
            if (!wait.Turn([&] { return FolderWaitText(lock_.Holder(), lock_.HeldFolder()); })) return gaveUp();
            continue;
        }
        if (taken == FolderLock::Outcome::Failed) {
            wait.Stop();
            end.Failure = lock_.Failure();
            return end;
        }
        // A folder where no lock file can be made (a read-only disk, one without room for a new
        // name) is read as it is: no step of the suite can change it meanwhile, nor this one.
        unlocked_ = readOnly;
        for (const std::string& folder : lock_.Unlocked()) {
            Status why = lock_.Failure();
            why.File = folder;
            unlocked_.emplace_back(folder, std::move(why));
        }
        // The turns without waiting: one that another program holds is waited for with nothing
        // held, and then everything is taken again.
        std::string busy;
        for (const std::string& path : turns) {
            auto turn = std::make_unique<RewriteLock>();
            const RewriteLock::Attempt attempt = turn->TryLock(path);
            if (attempt == RewriteLock::Attempt::Held) {
                busy = path;
                break;
            }
            if (attempt == RewriteLock::Attempt::Taken) turns_.push_back(std::move(turn));
        }
        if (!busy.empty()) {
            Release();
            if (!std::exchange(turnWaitTold, true)) TellRewriteWait(busy);
            if (!wait.Turn([&] { return RewriteWaitText(RewriteTurnHolder(busy), ResolvedOrGiven(busy)); })) return gaveUp();
            continue;
        }
        std::vector<FolderSettlement> found;
        std::vector<std::string> older;
        for (const std::string& folder : held) {
            found.push_back(SettleFolder(folder));
            const std::vector<std::string> notes = OlderNotes(folder);
            older.insert(older.end(), notes.begin(), notes.end());
        }
        if (Quiet(found, older)) {
            wait.Stop();
            return end;
        }
        // Told with nothing held; the folders are settled again once they are taken again.
        Release();
        // A step that another program is making there without these locks (on its files' turns):
        // what was completed is told, and the step waited for, its maker named.
        const NoteSettlement* underWay = nullptr;
        for (const FolderSettlement& folder : found)
            for (const NoteSettlement& note : folder.Notes)
                if (note.What == NoteSettlement::Outcome::UnderWay && !underWay) underWay = &note;
        if (underWay && older.empty()) {
            std::vector<FolderSettlement> completed = found;
            for (FolderSettlement& folder : completed)
                std::erase_if(folder.Notes, [](const NoteSettlement& n) { return n.What != NoteSettlement::Outcome::Completed; });
            (void)TellSettlements(ui, completed, {}, true);
            const LockOwner maker{underWay->Process, underWay->Started, underWay->Step, underWay->Computer};
            const std::string folder = ParentPath(underWay->Note);
            if (!wait.Turn([&] { return FolderWaitText(maker, folder); })) return gaveUp();
            continue;
        }
        wait.Stop();
        if (!TellSettlements(ui, found, older, true) || round++ > 0) {
            end.Told = true;
            return end;
        }
    }
}

PartStepEnd MakePartStep(Ui& ui, const std::string& what, const std::vector<std::string>& folders,
                         const PartStepBuilder& build) {
    HeldFolders held;
    PartStepEnd end = held.Take(ui, what, folders);
    if (!end) return end;
    Result<PartStep> built = build();
    if (!built) {
        end.Failure = built.Failure();
        return end;
    }
    const PartStep& step = *built;
    if (step.Empty()) return end;
    std::vector<std::string> paths;
    for (const PartStep::NewFile& f : step.Files) paths.push_back(f.Path);
    paths.insert(paths.end(), step.Drops.begin(), step.Drops.end());
    for (const PartStep::NewFolder& f : step.Folders) paths.push_back(f.Folder);
    // A step changes only folders it holds: one that is not there, or that it may not write,
    // takes no step.
    for (const std::string& folder : FoldersOf(paths)) {
        if (!DirectoryExists(folder)) {
            end.Failure = Status::SystemFailure(folder, "cannot be written", ENOENT);
            return end;
        }
        if (!HoldsFolderLock(folder)) {
            end.Failure = held.UnlockedWhy(folder);
            return end;
        }
    }
    FileStep made(what);
    for (const PartStep::NewFolder& f : step.Folders) {
        if (f.Contents.empty()) {
            made.NewFolder(f.Folder, f.Sources);
            continue;
        }
        std::vector<FileStep::FolderFile> contents = f.Contents;
        for (const std::string& source : f.Sources) contents.push_back({BaseName(source), std::nullopt, source});
        made.NewFolderHolding(f.Folder, std::move(contents));
    }
    for (const PartStep::NewFile& f : step.Files) made.Replace(f.Path, f.Bytes);
    for (const std::string& drop : step.Drops) made.Delete(drop);
    const StepOutcome outcome = made.Commit();
    end.Failure = outcome.Failure;
    end.LeftReplaced = outcome.LeftReplaced;
    return end;
}

}  // namespace tarnivex
