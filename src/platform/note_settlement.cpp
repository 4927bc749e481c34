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

// Whether a file's old content is to be had, as the file stands now: in place, or kept aside
// while the file holds the step's new content (none where the step made the file).
bool OldContentToBeHad(const StepFile& f) {
    if (f.HoldsBefore) return true;
    return f.Now == State::Done && (f.MadeByStep || !f.Kept.empty());
}

std::string ReasonText(Reason why) {
    switch (why) {
        case Reason::Damaged: return "is damaged";
        case Reason::OlderForm: return "was written by an older version of the suite and is no longer read";
        case Reason::UnknownStep: return "notes a step this version does not know";
        case Reason::ChangedSince: return "notes a step whose files have changed since";
        case Reason::Moved:
            return "was written by an older version of the suite in a folder that has been copied, moved or renamed "
                   "since, and names the files there";
        case Reason::Failed:
        case Reason::None: break;
    }
    return {};
}

}  // namespace journal

using namespace journal;

namespace {

bool StepRuns(int process, unsigned long long started) {
    return process != static_cast<int>(::getpid()) && ProcessRuns(process) &&
           (started == 0 || ProcessStartTime(process) == started);
}


// A copy of a step's note that reads whole where `found`, another copy of it, does not: one
// that names `found` among its copies and holds the same bytes as far as `found` reads (each
// copy's own length, checksum and number aside).
std::optional<std::string> WholeCopyOf(const std::string& found, const std::string& bytes) {
    const auto prefix = CopiesNamedIn(bytes);
    if (!prefix) return std::nullopt;
    const std::size_t size = prefix->End - prefix->Body;
    for (const std::string& copy : prefix->Copies) {
        if (SameFile(copy, found)) continue;
        const auto other = ReadFileBytes(copy);
        if (!other) continue;
        const auto its = CopiesNamedIn(*other);
        if (!its || other->size() < its->Body + size || other->compare(its->Body, size, bytes, prefix->Body, size) != 0)
            continue;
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
NoteSettlement Elsewhere(NoteSettlement s, const Placed& placed) {
    const Note& note = placed.Value;
    NameStep(s, note);
    s.What = Outcome::Elsewhere;
    s.Failure = Status::Failure(s.Note, "notes a step of " + MakerText(s) + ", which this computer cannot know to have ended");
    s.Files.clear();
    for (const NoteFile& f : placed.Files) {
        if (!f.Acts) continue;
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
NoteSettlement DropStaging(NoteSettlement s, const std::string& found, const Placed& placed) {
    s.Files.clear();
    for (const NoteFile& f : placed.Files) {
        if (!f.Acts) continue;
        StepFile file;
        file.What = ChangeOf(f.What);
        file.Target = f.Target;
        file.HoldsBefore = true;
        file.Now = State::ToDo;
        s.Files.push_back(std::move(file));
    }
    for (const std::string& leftover : LeftoversNamed(placed)) RemoveLeftover(leftover);
    RemoveNoteCopies(ThisStepsCopies(placed.Copies, found, placed.Value));
    s.What = Outcome::NotTaken;
    return s;
}

// Puts in place every file of the step that this settlement acts on and that still waits for
// it; false (s says why) where one cannot be.
bool CompleteForward(NoteSettlement& s, const Placed& placed) {
    std::vector<std::string> folders;
    for (std::size_t i = 0; i < s.Files.size(); ++i) {
        StepFile& file = s.Files[i];
        if (file.Now == State::Done) continue;
        const NoteFile& f = placed.Files[i];
        FileStep::Planned p;
        p.What = f.What;
        p.Target = f.Target;
        p.Staged = f.Staged;
        p.Kept = f.Kept;
        if (Status put = PutInPlace(p, placed.Value.OlderForm); !put) {
            s = Unsettled(std::move(s), Reason::Failed, put);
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
// otherwise named, and nothing is touched. It acts on the files it may (Acts, which come first),
// and decides with those of the step's other folders that it only reads.
NoteSettlement SettleTaken(NoteSettlement s, const std::string& found, const Placed& placed, bool allTaken) {
    s.Files.clear();
    std::vector<StepFile> all;
    for (const NoteFile& f : placed.Files) {
        auto file = Classify(f, placed.Value.OlderForm);
        if (!file) return Unsettled(std::move(s), Reason::Failed, file.Failure());
        if (f.Acts) s.Files.push_back(*file);
        all.push_back(std::move(*file));
    }
    const auto every = [&](auto test) { return std::all_of(all.begin(), all.end(), test); };
    const bool forward = every([](const StepFile& f) { return f.Now != State::ChangedSince; });
    // A copy of the note that never stood means the step was never taken: nothing it noted
    // was changed, and only what it left aside goes.
    const bool notTaken = !forward && !allTaken && every([](const StepFile& f) { return f.HoldsBefore; });
    s.Leftovers = LeftoversNamed(placed);
    if (!forward && !notTaken)
        return Unsettled(std::move(s), Reason::ChangedSince, Status::Failure(found, ReasonText(Reason::ChangedSince)));
    if (forward && !CompleteForward(s, placed)) return s;
    for (const std::string& leftover : LeftoversNamed(placed)) RemoveLeftover(leftover);
    s.Leftovers.clear();
    for (StepFile& file : s.Files) {
        file.Staged.clear();
        file.Kept.clear();
    }
    RemoveNoteCopies(ThisStepsCopies(placed.Copies, found, placed.Value));
    s.What = forward ? Outcome::Completed : Outcome::NotTaken;
    return s;
}

// A note that does not read. A note's name with the suite's mark makes it the suite's: it is
// named. Under a name without the mark (a name of the versions before), a file that does not
// begin as the suite's notes do is the user's, never a note.
NoteSettlement Unread(NoteSettlement s, const std::string& found, const std::string& bytes, Reason why, MakerEnd ended) {
    if (why == Reason::Damaged && !IsStepNote(BaseName(found)) && bytes.rfind("TARNIVEX ", 0) != 0) return NoteSettlement{};
    // A step over two folders is settled from the copy of its note that reads whole.
    if (why == Reason::Damaged)
        if (const auto whole = WholeCopyOf(found, bytes)) return SettleNote(*whole, ended);
    // What it noted is told as far as what is left of it and what its step made beside its
    // files (which carry its maker and token) tell it; a copy of it elsewhere that reads may
    // name more.
    s.Notes = {found};
    s.Names = NoteSettlement::Told::Nothing;
    if (why == Reason::Damaged) NameDamagedStep(s, found, bytes);
    return Unsettled(std::move(s), why, Status::Failure(found, ReasonText(why)));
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
        // making, nothing of the user's has changed: nothing stands.
        if (maker.Held) {
            if (decoded.Why != Reason::None || !decoded.Value.Taken) return NoteSettlement{};
            return UnderWay(std::move(s), decoded.Value);
        }
        if (decoded.Why != Reason::None) return Unread(std::move(s), found, *bytes, decoded.Why, ended);
        const Note& note = decoded.Value;
        NameStep(s, note);
        const bool home = AtHome(note, found);
        if (!home && !note.Relative) {
            // It names the files of the place it was written, which is another now.
            s.Notes = {found};
            return Unsettled(std::move(s), Reason::Moved, Status::Failure(found, ReasonText(Reason::Moved)));
        }
        const Placed placed = PlaceNote(note, found, note.Self, home);
        s.Notes = placed.Copies;
        // A maker on another computer holds its note as one here does, where the disk's locks
        // reach every computer; elsewhere only the user can say it has ended. On this computer,
        // a note of the oldest form still read (whose maker holds no lock) is its maker's while
        // that process runs.
        if (!IsThisComputer(note.Computer)) {
            if (ended != MakerEnd::SaidByUser && !LocksReachEveryComputer(FolderOf(found)))
                return Elsewhere(std::move(s), placed);
        } else if (StepRuns(note.Process, note.Started)) {
            return UnderWay(std::move(s), note);
        }
        std::vector<std::string> standing = placed.Copies;
        standing.insert(standing.end(), placed.Others.begin(), placed.Others.end());
        NoteTurn turn;
        if (!turn.Take(standing, found)) {
            if (!Exists(found)) return NoteSettlement{};  // settled by another meanwhile
            continue;
        }
        auto again = ReadFileBytes(found);
        if (!again || *again != *bytes) continue;  // another step's note by now: read it again
        if (LookAtMaker(found).Held) return note.Taken ? UnderWay(std::move(s), note) : NoteSettlement{};

        // The other copies, as they stand: a step is taken once every copy says so.
        const OtherCopies others = LookAtOtherCopies(placed.Value.Copies, found, note);
        if (note.Taken) return SettleTaken(std::move(s), found, placed, others.AllTaken);
        if (!others.TakenElsewhere.empty()) {
            // Where another copy says it was taken, that one settles it; this one, where its
            // folder moved, settles its own files by what that one says.
            if (home) {
                turn.Release();
                return SettleNote(others.TakenElsewhere, ended);
            }
            const auto taken = ReadFileBytes(others.TakenElsewhere);
            const Decoded view = taken ? DecodeNote(*taken) : Decoded{Reason::Damaged, {}};
            if (view.Why == Reason::None && view.Value.Taken && SameStep(view.Value, note))
                return SettleTaken(std::move(s), found, PlaceNote(view.Value, found, note.Self, false), false);
        }
        return DropStaging(std::move(s), found, placed);
    }
    return Unsettled(std::move(s), Reason::Failed, Status::Failure(found, "keeps changing while it is read"));
}

// A note under a name of its own, marked, that its step's process left: the note of a step that
// has ended, every file in place (or, cut off on the way, as before), which names only what is
// left to remove; or one written before it stood (where the disk makes files without a name none
// is left), which changed nothing. Each goes with what it names in its folder, once its maker has
// ended and no other copy of its step still stands as a note (that one settles it all). A taken
// note's temporary goes with the note that names it.
// A finished note its maker, still ending the step, holds: that step is under way.
std::optional<NoteSettlement> SettleRetiredNote(const std::string& path) {
    const MakerLook maker = LookAtMaker(path);
    if (!maker.There) return std::nullopt;
    const auto bytes = ReadFileBytes(path);
    if (!bytes) return std::nullopt;
    const Decoded read = DecodeNote(*bytes);
    if (read.Why != Reason::None || !read.Value.Relative) return std::nullopt;
    const Note& note = read.Value;
    const std::string name = BaseName(path);
    const bool finished = name == BaseName(FinishedName(note, note.Self));
    // Another computer's maker is known to have ended only where the disk carries its locks here;
    // elsewhere what it left stays (its files are in place, or as before).
    if (!IsThisComputer(note.Computer) && !LocksReachEveryComputer(FolderOf(path))) return std::nullopt;
    if (maker.Held || (IsThisComputer(note.Computer) && StepRuns(note.Process, note.Started))) {
        if (!finished || !note.Taken) return std::nullopt;
        NoteSettlement s;
        s.Note = path;
        s.Notes = {path};
        return UnderWay(std::move(s), note);
    }
    if (!finished && (note.Taken || name != BaseName(CopyTemporary(note, note.Self)))) return std::nullopt;
    NoteTurn turn;
    if (!turn.Take({path}, path)) return std::nullopt;
    // A finished note in the folder it was written in removes what its step left in every folder
    // of the step that is still where it names it, as a note would; one never placed acts on its
    // own folder alone.
    const bool home = finished && SameFile(FolderOf(note.Copies[note.Self]), FolderOf(path));
    const Placed placed = PlaceNote(note, path, note.Self, home);
    if (finished) {
        for (const std::vector<std::string>* copies : {&placed.Copies, &placed.Others})
            for (const std::string& copy : *copies)
                if (!SameFile(copy, path) && Exists(copy)) return std::nullopt;
    }
    for (const std::string& leftover : LeftoversNamed(placed))
        if (leftover != path) RemoveLeftover(leftover);
    ::unlink(path.c_str());
    return std::nullopt;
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
        if (e.isDirectory) continue;
        if (IsNoteTemporary(e.name)) {
            if (auto underWay = SettleRetiredNote(JoinPath(dir, e.name))) fs.Notes.push_back(std::move(*underWay));
            continue;
        }
        // A name of the notes before the suite marked them is a note only where it reads as one.
        if (!IsStepNote(e.name) && !IsOlderNoteName(e.name)) continue;
        NoteSettlement settled = SettleNote(JoinPath(dir, e.name));
        if (settled.What != Outcome::NoNote) fs.Notes.push_back(std::move(settled));
    }
    return fs;
}

}  // namespace tarnivex
