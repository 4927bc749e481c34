// The settlement: a note left by a dead process is completed forward only where every file it
// names is as the step left it or as it was before, and its step's own files then go; otherwise
// nothing is touched and nothing is removed, and the note is named for the user. A note whose
// maker still holds it is its maker's; one of another computer on a disk whose locks may not
// reach this one is named, and settled here only once the user says its maker is gone.
#include <algorithm>
#include <cerrno>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/files.h"
#include "platform/folder_lock.h"
#include "platform/journal_internal.h"
#include "platform/note_settlement.h"
#include "platform/process.h"
#include "platform/shared_locks.h"
#include "platform/step_note.h"

namespace tarnivex {

namespace journal {

namespace {

using Outcome = NoteSettlement::Outcome;
using State = StepFile::State;

StepFile::Change ChangeOf(Change c) {
    switch (c) {
        case Change::Delete: return StepFile::Change::Delete;
        case Change::NewFolder: return StepFile::Change::NewFolder;
        case Change::Replace: break;
    }
    return StepFile::Change::Replace;
}

bool SameStep(const Note& a, const Note& b) {
    return a.Step == b.Step && a.Computer == b.Computer && a.Process == b.Process && a.Started == b.Started;
}

}  // namespace

// The process that makes a step, as the user is told of it: on another computer, that computer.
std::string MakerText(const NoteSettlement& s) {
    std::string text = "process " + std::to_string(s.Process);
    if (!IsThisComputer(s.Computer)) text += " on " + ComputerName(s.Computer);
    return text;
}

std::string UnderWayText(const NoteSettlement& s) { return "notes a step that " + MakerText(s) + " is still making"; }

// How one file of a taken step stands now.
Result<StepFile> Classify(const NoteFile& f, bool olderForm) {
    StepFile file;
    file.What = ChangeOf(f.What);
    file.Target = f.Target;
    auto now = MarkOf(f.Target);
    if (!now) return now.Failure();
    file.HoldsBefore = *now == f.Before;
    file.MadeByStep = !f.Before;
    std::optional<ContentMark> staged;
    if (!f.Staged.empty()) {
        auto s = MarkOf(f.Staged);
        if (!s) return s.Failure();
        staged = *s;
    }
    if (staged && staged == f.After) file.Staged = f.Staged;
    if (!f.Kept.empty() && f.Before) {
        auto k = MarkOf(f.Kept);
        if (!k) return k.Failure();
        if (*k == f.Before) file.Kept = f.Kept;
    }
    if (*now == f.After) {
        file.Now = State::Done;
    } else if (file.HoldsBefore) {
        if (f.What == Change::Delete && olderForm) {
            // Not yet deleted only while the target is still the very file kept aside: one made
            // again with the old content after the delete is the user's.
            struct stat target {}, kept {};
            const bool same = ::stat(f.Target.c_str(), &target) == 0 && ::stat(f.Kept.c_str(), &kept) == 0 &&
                              target.st_dev == kept.st_dev && target.st_ino == kept.st_ino;
            file.Now = same ? State::ToDo : State::ChangedSince;
        } else if (f.What == Change::Delete) {
            // A delete puts the file itself aside: one there again with the old content beside
            // what was put aside is the user's.
            file.Now = Exists(f.Kept) ? State::ChangedSince : State::ToDo;
        } else {
            file.Now = file.Staged.empty() ? State::ChangedSince : State::ToDo;
        }
    }
    return file;
}

std::string PutBackTemporary(const Note& note, std::size_t i) { return MadeName(note.Files[i].Target, "tmp", note, i); }

// What a note names that the step made beside its files, and is there now.
std::vector<std::string> LeftoversNamed(const Note& note) {
    std::vector<std::string> named;
    for (std::size_t i = 0; i < note.Files.size(); ++i) {
        const NoteFile& f = note.Files[i];
        for (const std::string* leftover : {&f.Staged, &f.Kept})
            if (!leftover->empty() && Exists(*leftover)) named.push_back(*leftover);
        // A put-back's copy that a kill cut short.
        if (f.What == Change::Delete && note.Taken)
            if (const std::string temporary = PutBackTemporary(note, i); Exists(temporary)) named.push_back(temporary);
    }
    for (std::size_t k = 0; !note.OlderForm && k < note.Copies.size(); ++k)
        if (const std::string temporary = CopyTemporary(note, k); Exists(temporary)) named.push_back(temporary);
    return named;
}

// Whether a file's old content is to be had, as the file stands now: in place, or kept aside
// while the file holds the step's new content (none where the step made the file).
bool OldContentToBeHad(const StepFile& f) {
    if (f.HoldsBefore) return true;
    return f.Now == State::Done && (f.MadeByStep || !f.Kept.empty());
}

// The copies of the note `found` names that are this step's: those that read as its note, and
// those that do not read at all (a copy of it cut or damaged). A whole note of another step
// under the same name is that step's, and stays with all it names.
std::vector<std::string> ThisStepsCopies(const std::vector<std::string>& copies, const std::string& found, const Note& note) {
    std::vector<std::string> mine;
    for (const std::string& copy : copies) {
        if (!Exists(copy)) continue;
        if (!SameFile(copy, found)) {
            const auto bytes = ReadFileBytes(copy);
            if (!bytes) continue;
            const Decoded read = DecodeNote(*bytes);
            if (read.Why == Reason::None && !SameStep(read.Value, note)) continue;
            if (read.Why == Reason::OlderForm || read.Why == Reason::UnknownStep) continue;
        }
        mine.push_back(copy);
    }
    return mine;
}

}  // namespace journal

using namespace journal;

namespace {

bool StepRuns(int process, unsigned long long started) {
    return process != static_cast<int>(::getpid()) && ProcessRuns(process) &&
           (started == 0 || ProcessStartTime(process) == started);
}

std::string ReasonText(Reason why) {
    switch (why) {
        case Reason::Damaged: return "is damaged";
        case Reason::OlderForm: return "was written by an older version of the suite and is no longer read";
        case Reason::UnknownStep: return "notes a step this version does not know";
        case Reason::ChangedSince: return "notes a step whose files have changed since";
        case Reason::Failed:
        case Reason::None: break;
    }
    return {};
}

// The copies a note that does not read whole still names, as far as it reads from its start,
// and where that reading ends: a copy cut short holds the first bytes of the others.
std::pair<std::vector<std::string>, std::size_t> CopiesNamedIn(const std::string& bytes) {
    Reader in(bytes);
    if (in.Line() != std::optional<std::string>(kMark)) return {};
    if (!in.Number() || !in.Line() || !in.Text() || !in.Text() || !in.Number() || !in.Number() || !in.Line() || !in.Line())
        return {};
    const auto count = in.Number();
    if (!count || *count > kCopiesAtMost) return {};
    std::vector<std::string> copies;
    for (unsigned long long i = 0; i < *count; ++i) {
        const auto copy = in.Text();
        if (!copy) break;
        copies.push_back(*copy);
    }
    return {copies, in.At()};
}

// A copy of a step's note that reads whole where `found`, another copy of it, does not: one
// that names `found` among its copies and holds the same bytes as far as `found` reads.
std::optional<std::string> WholeCopyOf(const std::string& found, const std::string& bytes) {
    const auto [copies, read] = CopiesNamedIn(bytes);
    for (const std::string& copy : copies) {
        if (SameFile(copy, found)) continue;
        const auto other = ReadFileBytes(copy);
        if (!other || other->size() < read || other->compare(0, read, bytes, 0, read) != 0) continue;
        const Decoded whole = DecodeNote(*other);
        if (whole.Why != Reason::None) continue;
        const auto& named = whole.Value.Copies;
        if (std::any_of(named.begin(), named.end(), [&](const std::string& c) { return SameFile(c, found); })) return copy;
    }
    return std::nullopt;
}

}  // namespace

// ---- Settling a note ----

namespace {

NoteSettlement Unsettled(NoteSettlement s, Reason why, Status failure) {
    s.What = Outcome::Unsettled;
    s.Why = why;
    s.Failure = std::move(failure);
    return s;
}

// Which step the note names, and which process makes it.
void NameStep(NoteSettlement& s, const Note& note) {
    s.Step = note.Step;
    s.Process = note.Process;
    s.Started = note.Started;
    s.Computer = note.Computer;
}

NoteSettlement UnderWay(NoteSettlement s, const Note& note) {
    NameStep(s, note);
    s.What = Outcome::UnderWay;
    return s;
}

// A step of another computer that this one cannot know to have ended: each file as it stands,
// for the user, and nothing touched.
NoteSettlement Elsewhere(NoteSettlement s, const Note& note) {
    NameStep(s, note);
    s.What = Outcome::Elsewhere;
    s.Failure = Status::Failure(s.Note, "notes a step of " + MakerText(s) + ", which this computer cannot know to have ended");
    s.Files.clear();
    for (const NoteFile& f : note.Files) {
        StepFile file;
        if (note.Taken) {
            auto classified = Classify(f, note.OlderForm);
            if (classified) file = std::move(*classified);
        }
        if (!note.Taken || file.Target.empty()) {
            // Nothing of the user's changes before a step is taken.
            file.What = ChangeOf(f.What);
            file.Target = f.Target;
            file.HoldsBefore = true;
            file.Now = State::ToDo;
        }
        s.Files.push_back(std::move(file));
    }
    return s;
}

// Whether every other copy of the note says the step was taken, and the first other copy that
// does ("" where none).
struct OtherCopies {
    bool AllTaken = true;
    std::string TakenElsewhere;
};
OtherCopies LookAtOtherCopies(const std::vector<std::string>& copies, const std::string& found, const Note& note) {
    OtherCopies look{note.Taken, {}};
    for (const std::string& copy : copies) {
        if (SameFile(copy, found)) continue;
        const auto other = ReadFileBytes(copy);
        const Decoded read = other ? DecodeNote(*other) : Decoded{Reason::Damaged, {}};
        const bool same = read.Why == Reason::None && SameStep(read.Value, note);
        if (!same || !read.Value.Taken) look.AllTaken = false;
        if (same && read.Value.Taken && look.TakenElsewhere.empty()) look.TakenElsewhere = copy;
    }
    return look;
}

// The step was making what it would need when it was cut off: nothing of the user's was
// changed. What it made goes, and its note.
NoteSettlement DropStaging(NoteSettlement s, const std::string& found, const Note& note) {
    s.Files.clear();
    for (const NoteFile& f : note.Files) {
        StepFile file;
        file.What = ChangeOf(f.What);
        file.Target = f.Target;
        file.HoldsBefore = true;
        file.Now = State::ToDo;
        s.Files.push_back(std::move(file));
    }
    for (const std::string& leftover : LeftoversNamed(note)) RemoveLeftover(leftover);
    RemoveNoteCopies(ThisStepsCopies(s.Notes, found, note));
    s.What = Outcome::NotTaken;
    return s;
}

// Puts in place every file of the step that still waits for it; false (s says why) where one
// cannot be.
bool CompleteForward(NoteSettlement& s, const Note& note) {
    std::vector<std::string> folders;
    for (std::size_t i = 0; i < note.Files.size(); ++i) {
        StepFile& file = s.Files[i];
        if (file.Now == State::Done) continue;
        FileStep::Planned p;
        p.What = note.Files[i].What;
        p.Target = note.Files[i].Target;
        p.Staged = note.Files[i].Staged;
        p.Kept = note.Files[i].Kept;
        if (Status placed = PutInPlace(p, note.OlderForm); !placed) {
            s = Unsettled(std::move(s), Reason::Failed, placed);
            return false;
        }
        file.Now = State::Done;
        file.HoldsBefore = false;
        file.Staged.clear();
        s.PutInPlace.push_back(file.Target);
        folders.push_back(FolderOf(file.Target));
    }
    SyncFolders(folders);
    return true;
}

// A taken step, under its note's turn: completed forward where every file is as the step left it
// or as it was before; dropped where a copy of its note never stood and nothing was changed;
// otherwise named, and nothing is touched.
NoteSettlement SettleTaken(NoteSettlement s, const std::string& found, const Note& note, bool allTaken) {
    s.Files.clear();
    for (const NoteFile& f : note.Files) {
        auto file = Classify(f, note.OlderForm);
        if (!file) return Unsettled(std::move(s), Reason::Failed, file.Failure());
        s.Files.push_back(std::move(*file));
    }
    const auto all = [&](auto test) { return std::all_of(s.Files.begin(), s.Files.end(), test); };
    const bool forward = all([](const StepFile& f) { return f.Now != State::ChangedSince; });
    // A copy of the note that never stood means the step was never taken: nothing it noted
    // was changed, and only what it left aside goes.
    const bool notTaken = !forward && !allTaken && all([](const StepFile& f) { return f.HoldsBefore; });
    s.Leftovers = LeftoversNamed(note);
    if (!forward && !notTaken)
        return Unsettled(std::move(s), Reason::ChangedSince, Status::Failure(found, ReasonText(Reason::ChangedSince)));
    if (forward && !CompleteForward(s, note)) return s;
    for (const std::string& leftover : LeftoversNamed(note)) RemoveLeftover(leftover);
    s.Leftovers.clear();
    for (StepFile& file : s.Files) {
        file.Staged.clear();
        file.Kept.clear();
    }
    RemoveNoteCopies(ThisStepsCopies(s.Notes, found, note));
    s.What = forward ? Outcome::Completed : Outcome::NotTaken;
    return s;
}

}  // namespace

NoteSettlement SettleNote(const std::string& notePath, MakerEnd ended) {
    NoteSettlement s;
    const std::string found = ResolveExisting(notePath);
    if (found.empty()) return s;
    s.Note = found;
    for (int look = 0; look < 10; ++look) {
        const MakerLook maker = LookAtMaker(found);
        if (!maker.There) return NoteSettlement{};
        auto bytes = ReadFileBytes(found);
        if (!bytes) {
            if (!Exists(found)) return NoteSettlement{};
            return Unsettled(std::move(s), Reason::Failed, bytes.Failure());
        }
        s.NoteBytes = *bytes;
        const Decoded decoded = DecodeNote(*bytes);
        // Its maker holds it: the note is its maker's. While it only names what the step is
        // making (or is still being written), nothing of the user's has changed: nothing stands.
        if (maker.Held) {
            if (decoded.Why != Reason::None || !decoded.Value.Taken) return NoteSettlement{};
            return UnderWay(std::move(s), decoded.Value);
        }
        if (decoded.Why != Reason::None) {
            // A step over two folders is settled from the copy of its note that reads whole.
            if (decoded.Why == Reason::Damaged)
                if (const auto whole = WholeCopyOf(found, *bytes)) return SettleNote(*whole, ended);
            // What it noted cannot be told, nor what it made: nothing is named for removal
            // with it (a copy of it elsewhere that reads may name those).
            s.Notes = {found};
            return Unsettled(std::move(s), decoded.Why, Status::Failure(found, ReasonText(decoded.Why)));
        }
        const Note& note = decoded.Value;
        NameStep(s, note);
        // The copies as the note names them, and the one found where it was reached another way.
        s.Notes = EachFileOnce(note.Copies);
        if (std::none_of(s.Notes.begin(), s.Notes.end(), [&](const std::string& c) { return SameFile(c, found); }))
            s.Notes.insert(s.Notes.begin(), found);
        // A maker on another computer holds its note as one here does, where the disk's locks
        // reach every computer; elsewhere only the user can say it has ended. On this computer,
        // a note of the form before (whose maker holds no lock) is its maker's while that
        // process runs.
        if (!IsThisComputer(note.Computer)) {
            if (ended != MakerEnd::SaidByUser && !LocksReachEveryComputer(FolderOf(found))) return Elsewhere(std::move(s), note);
        } else if (StepRuns(note.Process, note.Started)) {
            return UnderWay(std::move(s), note);
        }
        NoteTurn turn;
        if (!turn.Take(s.Notes, found)) {
            if (!Exists(found)) return NoteSettlement{};  // settled by another meanwhile
            continue;
        }
        auto again = ReadFileBytes(found);
        if (!again || *again != *bytes) continue;  // another step's note by now: read it again
        if (LookAtMaker(found).Held) return note.Taken ? UnderWay(std::move(s), note) : NoteSettlement{};

        // The other copies, as they stand: a step is taken once every copy says so.
        const OtherCopies others = LookAtOtherCopies(s.Notes, found, note);
        if (note.Taken) return SettleTaken(std::move(s), found, note, others.AllTaken);
        // Where another copy says it was taken, that one settles it.
        if (!others.TakenElsewhere.empty()) {
            turn.Release();
            return SettleNote(others.TakenElsewhere, ended);
        }
        return DropStaging(std::move(s), found, note);
    }
    return Unsettled(std::move(s), Reason::Failed, Status::Failure(found, "keeps changing while it is read"));
}

// ---- Settling a folder ----

FolderSettlement::operator bool() const {
    return std::all_of(Notes.begin(), Notes.end(), [](const NoteSettlement& n) { return static_cast<bool>(n); });
}

const NoteSettlement* FolderSettlement::FirstUnsettled() const {
    for (const NoteSettlement& n : Notes)
        if (!n) return &n;
    return nullptr;
}

std::vector<std::string> FolderSettlement::PutInPlace() const {
    std::vector<std::string> all;
    for (const NoteSettlement& n : Notes) all.insert(all.end(), n.PutInPlace.begin(), n.PutInPlace.end());
    return all;
}

FolderSettlement SettleFolder(const std::string& folder) {
    FolderSettlement fs;
    std::string plain = folder;
    while (plain.size() > 1 && plain.back() == '/') plain.pop_back();
    const std::string dir = ResolveExisting(plain);
    fs.Folder = dir.empty() ? plain : dir;
    if (dir.empty() || !DirectoryExists(dir)) return fs;
    FolderLock lock;
    if (!HoldsFolderLock(dir)) (void)lock.TryTake({dir}, "Settling " + dir);
    // Every note, of every kind; nothing else is touched: a file no note names is the user's.
    for (const DirEntry& e : ListDirectory(dir)) {
        if (e.isDirectory || !IsStepNote(e.name)) continue;
        NoteSettlement settled = SettleNote(JoinPath(dir, e.name));
        if (settled.What != Outcome::NoNote) fs.Notes.push_back(std::move(settled));
    }
    return fs;
}

}  // namespace tarnivex
