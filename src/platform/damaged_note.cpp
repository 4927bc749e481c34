// A note that does not read whole (cut, emptied, junk inside): what is left of it and what its
// step made beside its files still tell those files, and each old content kept aside. Nothing is
// completed forward from it; the user may have the old set back where every file of the step in
// the note's folder is told and its old content is to be had, else keep every file as it is.
#include <algorithm>
#include <cerrno>
#include <map>
#include <unistd.h>

#include "platform/disk_sync.h"
#include "platform/files.h"
#include "platform/journal_internal.h"
#include "platform/note_settlement.h"
#include "platform/step_note.h"

namespace tarnivex::journal {

namespace {

using State = StepFile::State;
using Told = NoteSettlement::Told;

// A name cut to this length may have been longer: the file it stands beside is not known.
constexpr std::size_t kLongestStem = 200;

// What the step made beside one of its files, found in the note's folder.
struct MadeFor {
    std::string Target;
    std::string New;  // its new content, waiting
    std::string Old;  // its old content, kept aside
};

// The number a made name ends with (three letters or digits), as MadeName writes it.
std::size_t NumberOf(const std::string& tail) {
    std::size_t number = 0;
    for (const char c : tail) {
        const std::size_t digit = c >= '0' && c <= '9' ? static_cast<std::size_t>(c - '0')
                                  : c >= 'a' && c <= 'z' ? static_cast<std::size_t>(c - 'a') + 10
                                                         : static_cast<std::size_t>(c - 'A') + 36;
        number = number * 62 + digit;
    }
    return number;
}

// Everything in `folder` that carries the step's maker and token: all of it by name, and what
// it made beside each file by the file's number among the step's files.
struct Beside {
    std::vector<std::string> All;
    std::map<std::size_t, MadeFor> Files;
};
Beside MadeIn(const std::string& folder, int process, const std::string& token) {
    Beside found;
    for (const DirEntry& e : ListDirectory(folder)) {
        int maker = 0;
        if (!IsStepLeftover(e.name, &maker) || maker != process) continue;
        const std::string tail = e.name.substr(e.name.rfind('-') + 1);
        if (tail.size() != token.size() + 3 || tail.compare(0, token.size(), token) != 0) continue;
        const std::string path = JoinPath(folder, e.name);
        found.All.push_back(path);
        const auto mark = e.name.rfind(kLeftoverMark);
        const std::string kind = e.name.substr(mark + 1, 3);
        if (kind != "new" && kind != "old") continue;
        MadeFor& made = found.Files[NumberOf(tail.substr(token.size()))];
        const std::string stem = e.name.substr(0, mark);
        // Two names for one number, or a cut one: the file is not told.
        const std::string target = stem.size() >= kLongestStem ? std::string() : JoinPath(folder, stem);
        if (!made.Target.empty() && made.Target != target) made.Target.clear();
        else if (made.New.empty() && made.Old.empty()) made.Target = target;
        (kind == "new" ? made.New : made.Old) = path;
    }
    return found;
}

// A file told by what the step made beside it alone, in a taken step (every new content and
// kept copy was whole before it was taken): none where what it holds cannot be told.
std::optional<StepFile> FromMadeBeside(const MadeFor& made) {
    if (made.Target.empty()) return std::nullopt;
    StepFile f;
    f.Target = made.Target;
    const auto now = MarkOf(made.Target);
    if (!now) return std::nullopt;
    if (made.Old.empty()) {
        // A new content only: a file the step makes where there was none.
        f.Staged = made.New;
        f.MadeByStep = !*now;
        f.HoldsBefore = !*now;
        f.Now = *now ? State::ChangedSince : State::ToDo;
        return f;
    }
    const auto kept = MarkOf(made.Old);
    if (!kept || !*kept) return std::nullopt;
    f.Kept = made.Old;
    f.Staged = made.New;
    f.HoldsBefore = *now == *kept;
    if (f.HoldsBefore) {
        f.Now = State::ToDo;
    } else if (!made.New.empty()) {
        // Its new content still waits: the step had not replaced it, so this is a change since.
        f.Now = State::ChangedSince;
    } else {
        f.What = *now ? StepFile::Change::Replace : StepFile::Change::Delete;
        f.Now = State::Done;
        f.Unverified = true;
    }
    return f;
}

// A damaged note's step as far as it can be told, in the note's folder.
struct DamagedStep {
    Told Names = Told::Nothing;
    Note Value;  // its maker and token, for the names of what it makes
    std::vector<StepFile> Files;
    std::vector<std::size_t> Numbers;  // each file's number among the step's files
    std::vector<std::string> Leftovers;
};

// A file as what is left of the note names it, by its path in the note's folder.
NoteFile InFolder(const NoteFile& named, const std::string& folder, std::size_t number) {
    NoteFile f = named;
    f.Number = number;
    f.Target = JoinPath(folder, named.Target);
    if (!named.Staged.empty()) f.Staged = JoinPath(folder, named.Staged);
    if (!named.Kept.empty()) f.Kept = JoinPath(folder, named.Kept);
    return f;
}

DamagedStep LookAtDamaged(const std::string& found, const std::string& bytes) {
    DamagedStep d;
    const NoteRemains remains = ReadRemains(bytes);
    const auto prefix = CopiesNamedIn(bytes);
    if (!remains.StepRead && (!prefix || prefix->Token.empty())) return d;
    d.Value = remains.Value;
    if (!remains.StepRead) {
        d.Value.Process = prefix->Process;
        d.Value.Token = prefix->Token;
    }
    const std::string folder = FolderOf(found);
    const Beside beside = MadeIn(folder, d.Value.Process, d.Value.Token);
    d.Leftovers = beside.All;
    const Note& note = d.Value;
    std::size_t count = remains.Count;
    if (!beside.Files.empty()) count = std::max(count, beside.Files.rbegin()->first + 1);
    count = std::max(count, note.Files.size());
    bool unknown = remains.Count == 0 || !remains.StepRead;
    for (std::size_t i = 0; i < count; ++i) {
        const NoteFile* named = i < note.Files.size() ? &note.Files[i] : nullptr;
        const auto made = beside.Files.find(i);
        std::optional<StepFile> file;
        if (named && named->Folder != note.Self) continue;  // another folder's
        // What the note names beside its file under a name of another's (a rewrite's temporary
        // that the step took over) is the step's too.
        if (named && !named->Staged.empty()) {
            const std::string staged = JoinPath(folder, named->Staged);
            if (Exists(staged) && std::find(d.Leftovers.begin(), d.Leftovers.end(), staged) == d.Leftovers.end())
                d.Leftovers.push_back(staged);
        }
        if (remains.StepRead && !note.Taken) {
            // Not taken: nothing of the user's was changed yet.
            const std::string target = named ? JoinPath(folder, named->Target)
                                       : made != beside.Files.end() ? made->second.Target : std::string();
            // Every file holds what it held before all the same; one not named may have had
            // a rewrite's temporary taken over, which only its note could name.
            if (!target.empty()) {
                file = StepFile{};
                file->Target = target;
                file->HoldsBefore = true;
                file->Now = State::ToDo;
            }
        } else if (named) {
            auto classified = Classify(InFolder(*named, folder, i), false);
            if (classified) file = std::move(*classified);
        } else if (made != beside.Files.end()) {
            file = FromMadeBeside(made->second);
        }
        if (!file) {
            unknown = true;
            continue;
        }
        d.Files.push_back(std::move(*file));
        d.Numbers.push_back(i);
    }
    // A step over several folders is put back whole from a note that reads, or not at all: the
    // copy here can act on its own folder only, and another's may tell less.
    const std::size_t copies = remains.StepRead ? note.Copies.size() : prefix ? prefix->Copies.size() : 0;
    d.Names = unknown || copies != 1 ? Told::Some : Told::Every;
    return d;
}

// One old content back at `target` from the copy kept aside, which stays: linked or copied whole
// under a name of the step's, then renamed over what the file holds now. A kill leaves the file
// as it was or with its old content, whole, and the kept copy for the next try.
Status OldContentBack(const Note& note, std::size_t number, const std::string& target, const std::string& kept) {
    const std::string temporary = MadeName(target, "tmp", note, number);
    if (Exists(temporary) && !RemoveLeftover(temporary)) return Status::SystemFailure(temporary, "cannot be deleted", errno);
    if (LinkFile(kept, temporary) != 0) {
        const auto copied = CopyInto(kept, temporary, ModeFor(kept), true, target);
        if (!copied) return copied.Failure();
    }
    if (::rename(temporary.c_str(), target.c_str()) != 0) {
        const int cause = errno;
        ::unlink(temporary.c_str());
        return Status::SystemFailure(target, "cannot be put back as it was", cause);
    }
    return Status::Success();
}

// What the step made where there was nothing, out of the way whole first, then removed.
Status MadeFileGone(const Note& note, std::size_t number, const StepFile& f) {
    if (!Exists(f.Target)) return Status::Success();
    if (f.What != StepFile::Change::NewFolder) {
        if (::unlink(f.Target.c_str()) != 0 && errno != ENOENT)
            return Status::SystemFailure(f.Target, "cannot be put back as it was (deleted)", errno);
        return Status::Success();
    }
    const std::string aside = MadeName(f.Target, "tmp", note, number);
    if (::rename(f.Target.c_str(), aside.c_str()) != 0)
        return Status::SystemFailure(f.Target, "cannot be put back as it was (removed)", errno);
    if (!RemoveLeftover(aside)) return Status::SystemFailure(aside, "cannot be deleted", errno);
    return Status::Success();
}

}  // namespace

void NameDamagedStep(NoteSettlement& s, const std::string& found, const std::string& bytes) {
    DamagedStep d = LookAtDamaged(found, bytes);
    s.Names = d.Names;
    s.Files = std::move(d.Files);
    s.Leftovers = std::move(d.Leftovers);
    if (!d.Value.Step.empty()) {
        s.Step = d.Value.Step;
        s.Process = d.Value.Process;
        s.Started = d.Value.Started;
        s.Computer = d.Value.Computer;
    }
}

Status PutDamagedBack(const NoteSettlement& s) {
    std::vector<std::string> folders;
    {
        NoteTurn turn;
        auto bytes = TakeNoteAsRead(turn, {s.Note}, s);
        if (!bytes) return bytes.Failure();
        // Every file as it stands now, under the note's turn: nothing is done unless all can be.
        const DamagedStep d = LookAtDamaged(s.Note, *bytes);
        if (d.Names != Told::Every || d.Files.empty())
            return Status::Failure(PathAsListed(s.Note), "does not say what every file of its step held before");
        for (const StepFile& f : d.Files) {
            if (OldContentToBeHad(f)) continue;
            if (f.Now == State::Done) return Status::Failure(f.Target, "cannot be put back: what it held before is gone");
            return Status::Failure(f.Target, "has changed since the step: it is not put back over that");
        }
        for (std::size_t i = 0; i < d.Files.size(); ++i) {
            const StepFile& f = d.Files[i];
            if (f.HoldsBefore) continue;
            disk::Observe(CommitPoint::BeforeRename, f.Target);
            const Status back = f.Kept.empty() ? MadeFileGone(d.Value, d.Numbers[i], f)
                                               : OldContentBack(d.Value, d.Numbers[i], f.Target, f.Kept);
            if (!back) return back;
            disk::Observe(CommitPoint::AfterRename, f.Target);
            folders.push_back(FolderOf(f.Target));
        }
    }
    SyncFolders(folders);
    // Every file holds its old content: what the step left goes, as the box named it, then the note.
    return ClearNote(s);
}

}  // namespace tarnivex::journal
