// The step: everything a step makes is named in its note before any of it has a name, the new
// contents are whole on the disk before the note that says the step is taken stands, and that
// note stands in every folder of the step before the first rename. A step that fails on the way
// puts back its own renames at once; one that is killed is completed by the next settlement.
#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/disk_sync.h"
#include "platform/file_step.h"
#include "platform/files.h"
#include "platform/journal_internal.h"
#include "platform/note_settlement.h"
#include "platform/process.h"
#include "platform/step_note.h"

namespace tarnivex {

using namespace journal;

FileStep::FileStep(std::string what, std::string note) : what_(std::move(what)), note_(std::move(note)) {}

FileStep::~FileStep() {
    for (Planned& p : plan_)
        if (p.Adopted) p.Adopted->Discard();
}

namespace {
// Bytes to write, or none where the content is copied from source.
FileStep::Planned PlannedFile(const std::string& target, bool asSpelled, std::optional<std::string> bytes,
                              std::string source) {
    FileStep::Planned p;
    p.Target = disk::ReplacedFile(target, asSpelled);
    p.Bytes = std::move(bytes);
    p.Source = std::move(source);
    return p;
}
}  // namespace

void FileStep::Replace(const std::string& target, std::string bytes) {
    plan_.push_back(PlannedFile(target, false, std::move(bytes), {}));
}

void FileStep::ReplaceFrom(const std::string& target, const std::string& source) {
    plan_.push_back(PlannedFile(target, false, std::nullopt, source));
}

void FileStep::ReplaceAsSpelled(const std::string& target, std::string bytes) {
    plan_.push_back(PlannedFile(target, true, std::move(bytes), {}));
}

void FileStep::ReplaceFromAsSpelled(const std::string& target, const std::string& source) {
    plan_.push_back(PlannedFile(target, true, std::nullopt, source));
}

void FileStep::Adopt(AtomicFile& file) {
    Planned p;
    p.Target = file.Target();
    p.Adopted = &file;
    p.Synced = file.durability_ == Durability::Synced;
    plan_.push_back(std::move(p));
}

void FileStep::Delete(const std::string& target) {
    Planned p;
    p.What = Change::Delete;
    const std::string found = ResolveExisting(target);
    p.Target = found.empty() ? target : found;
    p.Skipped = found.empty();
    plan_.push_back(std::move(p));
}

void FileStep::DeleteFolder(const std::string& folder) {
    std::string plain = folder;
    while (plain.size() > 1 && plain.back() == '/') plain.pop_back();
    Delete(plain);
    plan_.back().WholeFolder = true;
}

void FileStep::NewFolder(const std::string& folder, const std::vector<std::string>& sources) {
    Planned p;
    p.What = Change::NewFolder;
    std::string plain = folder;
    while (plain.size() > 1 && plain.back() == '/') plain.pop_back();
    p.Target = disk::ReplacedFile(plain, false);
    for (const std::string& source : sources)
        if (!IsJournalFile(BaseName(source))) p.Sources.push_back(source);
    plan_.push_back(std::move(p));
}

void FileStep::NewFolderHolding(const std::string& folder, std::vector<FolderFile> contents) {
    NewFolder(folder, {});
    plan_.back().Contents = std::move(contents);
}

namespace {

// The planned new content written whole into the open file `fd` (synced where it must be), with
// the target's permissions; its mark.
Result<ContentMark> WriteContent(int fd, const FileStep::Planned& p) {
    ContentHasher hasher;
    int cause = 0;
    if (p.Bytes) {
        cause = WriteAll(fd, p.Bytes->data(), p.Bytes->size());
        hasher.Add(*p.Bytes);
    } else {
        const std::string found = ResolveExisting(p.Source);
        const int in = found.empty() ? -1 : ::open(found.c_str(), O_RDONLY | O_CLOEXEC);
        if (in < 0) return Status::SystemFailure(p.Source, "cannot be read", found.empty() ? ENOENT : errno);
        std::vector<char> buffer(kBuffer);
        while (cause == 0) {
            const ssize_t n = ::read(in, buffer.data(), buffer.size());
            if (n < 0 && errno == EINTR) continue;
            if (n < 0) {
                const int why = errno;
                ::close(in);
                return Status::SystemFailure(p.Source, "cannot be read", why);
            }
            if (n == 0) break;
            cause = WriteAll(fd, buffer.data(), static_cast<std::size_t>(n));
            hasher.Add(buffer.data(), static_cast<std::size_t>(n));
        }
        ::close(in);
    }
    if (cause == 0 && p.Synced && disk::TimedSync(fd) != 0) cause = errno;
    if (cause == 0 && ::fchmod(fd, ModeFor(p.Target)) != 0) cause = errno;
    if (cause != 0) return Status::SystemFailure(p.Target, "cannot be written", cause);
    return hasher.Finish();
}

}  // namespace

// What a planned file holds now, and where the disk makes files without a name, its new content
// written whole before the step's note stands: a disk that cannot take it fails here, naming the
// file, and a kill leaves nothing of it.
Status FileStep::Prepare(Planned& p) {
    if (p.What == Change::NewFolder) return Status::Success();
    if (p.What == Change::Delete && !p.WholeFolder && IsFolder(p.Target))
        return Status::SystemFailure(p.Target, "cannot be deleted", EISDIR);
    auto before = MarkOf(p.Target);
    if (!before) return before.Failure();
    p.Before = *before;
    if (p.What == Change::Delete) {
        p.Skipped = !*before;
        return Status::Success();
    }
    if (p.Adopted) return p.Adopted->Seal() ? Status::Success() : p.Adopted->Failure();
    const int fd = OpenUnnamedFile(FolderOf(p.Staged));
    if (fd < 0) return Status::Success();  // made under its name once the note stands
    auto written = WriteContent(fd, p);
    if (!written) {
        ::close(fd);
        return written.Failure();
    }
    p.Unnamed = fd;
    p.After = *written;
    return Status::Success();
}

namespace {

// The contents of a new folder written whole inside it while it waits under its staged name, each
// folder made on the way on the disk in the one holding it.
Status FillNewFolder(const FileStep::Planned& p) {
    const mode_t folderMode = 0777 & ~(0666 & ~disk::NewFileMode());
    std::vector<std::string> made;
    for (const FileStep::FolderFile& f : p.Contents) {
        const std::string shown = JoinPath(p.Target, f.Path);
        std::string at = p.Staged;
        std::size_t from = 0;
        for (;;) {
            const std::size_t slash = f.Path.find('/', from);
            const std::string name = f.Path.substr(from, slash == std::string::npos ? std::string::npos : slash - from);
            if (name.empty() || name == "." || name == "..") return Status::SystemFailure(shown, "cannot be created", EINVAL);
            at = JoinPath(at, name);
            if (slash == std::string::npos) break;
            if (!IsFolder(at)) {
                if (::mkdir(at.c_str(), folderMode) != 0) return Status::SystemFailure(shown, "cannot be created", errno);
                made.push_back(at);
            }
            from = slash + 1;
        }
        if (!f.Bytes) {
            const std::string found = ResolveExisting(f.Source);
            auto copied = CopyInto(found.empty() ? f.Source : found, at, disk::NewFileMode(), true, shown);
            if (!copied) return copied.Failure();
            continue;
        }
        const int fd = ::open(at.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, disk::NewFileMode());
        if (fd < 0) return Status::SystemFailure(shown, "cannot be written", errno);
        int cause = WriteAll(fd, f.Bytes->data(), f.Bytes->size());
        if (cause == 0 && disk::TimedSync(fd) != 0) cause = errno;
        if (::close(fd) != 0 && cause == 0) cause = errno;
        if (cause != 0) return Status::SystemFailure(shown, "cannot be written", cause);
    }
    for (auto it = made.rbegin(); it != made.rend(); ++it) disk::SyncFolder(*it);
    return Status::Success();
}

}  // namespace

// What the note names made under the names it gives: the new content waiting beside its target,
// its old content kept aside.
Status FileStep::Stage(Planned& p) {
    if (p.What == Change::Delete) return Status::Success();  // the delete puts the target itself aside
    if (p.What == Change::NewFolder) {
        if (Exists(p.Target)) return Status::SystemFailure(p.Target, "cannot be created", EEXIST);
        const mode_t mask = 0666 & ~disk::NewFileMode();
        if (::mkdir(p.Staged.c_str(), 0777 & ~mask) != 0) return Status::SystemFailure(p.Target, "cannot be created", errno);
        p.StagedMade = true;
        for (const std::string& source : p.Sources) {
            const std::string found = ResolveExisting(source);
            auto copied = CopyInto(found.empty() ? source : found, JoinPath(p.Staged, BaseName(source)),
                                   disk::NewFileMode(), true, JoinPath(p.Target, BaseName(source)));
            if (!copied) return copied.Failure();
        }
        if (Status filled = FillNewFolder(p); !filled) return filled;
        disk::SyncFolder(p.Staged);
        auto after = MarkOf(p.Staged);
        if (!after) return after.Failure();
        p.After = *after;
        return Status::Success();
    }
    if (p.Adopted) {
        // The rewrite's own temporary is the waiting new content: the step takes it over.
        AtomicFile& file = *p.Adopted;
        if (!file.Name()) return file.Failure();
        file.temporary_.clear();
        p.StagedMade = true;
        auto after = MarkOf(p.Staged);
        if (!after) return after.Failure();
        if (!*after) return Status::SystemFailure(p.Staged, "cannot be read", ENOENT);
        p.After = *after;
    } else if (p.Unnamed >= 0) {
        const int cause = NameOpenFile(p.Unnamed, p.Staged);
        ::close(p.Unnamed);
        p.Unnamed = -1;
        if (cause != 0) return Status::SystemFailure(p.Target, "cannot be written", cause);
        p.StagedMade = true;
    } else {
        const int fd = ::open(p.Staged.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
        if (fd < 0) return Status::SystemFailure(p.Target, "cannot be written", errno);
        p.StagedMade = true;
        auto written = WriteContent(fd, p);
        if (::close(fd) != 0 && written) written = Status::SystemFailure(p.Target, "cannot be written", errno);
        if (!written) return written.Failure();
        p.After = *written;
    }
    // Kept aside so that a rename that fails can put it back at once, and the user can have it
    // back where the step cannot be settled.
    if (p.Before && IsRegular(p.Target)) {
        if (Status kept = KeepAside(p.Target, p.Kept); !kept) return kept;
        p.KeptMade = true;
    }
    return Status::Success();
}

namespace journal {

Status PutInPlace(const FileStep::Planned& p, bool olderForm) {
    disk::Observe(CommitPoint::BeforeRename, p.Target);
    switch (p.What) {
        case Change::Replace:
            if (::rename(p.Staged.c_str(), p.Target.c_str()) != 0)
                return Status::SystemFailure(p.Target, "cannot be replaced", errno);
            break;
        case Change::Delete:
            if (olderForm) {
                if (::unlink(p.Target.c_str()) != 0 && errno != ENOENT)
                    return Status::SystemFailure(p.Target, "cannot be deleted", errno);
            } else if (::rename(p.Target.c_str(), p.Kept.c_str()) != 0) {
                return Status::SystemFailure(p.Target, "cannot be deleted", errno);
            }
            break;
        case Change::NewFolder:
            if (::rename(p.Staged.c_str(), p.Target.c_str()) != 0)
                return Status::SystemFailure(p.Target, "cannot be created", errno);
            break;
    }
    disk::Observe(CommitPoint::AfterRename, p.Target);
    return Status::Success();
}

}  // namespace journal

namespace {

// A planned file that this process has just put in place, back as it was before the step.
Status PutBack(FileStep::Planned& p) {
    switch (p.What) {
        case Change::Replace:
            if (!p.Before) {
                if (::unlink(p.Target.c_str()) != 0 && errno != ENOENT)
                    return Status::SystemFailure(p.Target, "cannot be put back as it was (deleted)", errno);
                return Status::Success();
            }
            if (::rename(p.Kept.c_str(), p.Target.c_str()) != 0)
                return Status::SystemFailure(p.Target, "cannot be put back as it was", errno);
            p.KeptMade = false;
            return Status::Success();
        case Change::Delete:
            if (RenameWithoutReplacing(p.Kept, p.Target) != 0)
                return Status::SystemFailure(p.Target, "cannot be put back as it was", errno);
            return Status::Success();
        case Change::NewFolder:
            if (::rename(p.Target.c_str(), p.Staged.c_str()) != 0)
                return Status::SystemFailure(p.Target, "cannot be put back as it was (removed)", errno);
            return Status::Success();
    }
    return Status::Success();
}

// The note copies a step holds, let go when the step ends however it ends.
class HeldNotes {
public:
    HeldNotes() = default;
    HeldNotes(const HeldNotes&) = delete;
    HeldNotes& operator=(const HeldNotes&) = delete;
    ~HeldNotes() {
        for (const int fd : fds_)
            if (fd >= 0) ::close(fd);
    }
    // The copy at `index` is held by `fd` now (one that replaced it is let go).
    void Hold(std::size_t index, int fd) {
        if (fds_.size() <= index) fds_.resize(index + 1, -1);
        if (fds_[index] >= 0) ::close(fds_[index]);
        fds_[index] = fd;
    }

private:
    std::vector<int> fds_;
};

}  // namespace

namespace {

bool IsSkipped(const FileStep::Planned& p) { return p.Skipped; }

// A planned file as its note names it: by its name and those of what the step makes beside it,
// in the folder of the note's copy `Folder`.
NoteFile Noted(const FileStep::Planned& p) {
    NoteFile f;
    f.What = p.What;
    f.Folder = p.Folder;
    f.Target = BaseName(p.Target);
    if (!p.Staged.empty()) f.Staged = BaseName(p.Staged);
    if (!p.Kept.empty()) f.Kept = BaseName(p.Kept);
    return f;
}

// One commit under way: where its notes go, what it has made so far, and how it ends.
class Commitment {
public:
    explicit Commitment(std::vector<FileStep::Planned>& plan) : plan_(plan) {}

    // Fails the step: whatever it made goes, and nothing of the user's stays changed.
    StepOutcome Fail(Status failure) {
        End(false);
        plan_.clear();
        out_.Failure = std::move(failure);
        return out_;
    }

    // Where the notes go: beside the first target (or where the caller said), and a copy in
    // every other folder that the step changes. Work files alone are not synced, nor their notes.
    void PlaceNotes(const std::string& noteAsGiven) {
        for (const FileStep::Planned& p : plan_) {
            const std::string folder = FolderOf(p.Target);
            if (std::none_of(folders_.begin(), folders_.end(), [&](const std::string& f) { return SameFile(f, folder); }))
                folders_.push_back(folder);
            synced_ = synced_ || p.Synced;
        }
        const std::string home = StepNotePath(noteAsGiven.empty() ? plan_.front().Target : disk::ReplacedFile(noteAsGiven, false));
        copies_.push_back(home);
        for (const std::string& folder : folders_) {
            const std::string copy = JoinPath(folder, BaseName(home));
            if (!SameFile(FolderOf(home), folder) &&
                std::none_of(copies_.begin(), copies_.end(), [&](const std::string& c) { return SameFile(c, copy); }))
                copies_.push_back(copy);
        }
    }

    // What an earlier step of this name left is settled first.
    Status SettleEarlier() const {
        for (const std::string& copy : copies_) {
            if (!Exists(copy)) continue;
            const NoteSettlement earlier = SettleNote(copy);
            if (earlier.What == NoteSettlement::Outcome::UnderWay) return Status::Failure(copy, UnderWayText(earlier));
            if (!earlier) return earlier.Failure;
        }
        return Status::Success();
    }

    void StartNote(const std::string& what) {
        note_.Step = what;
        const ProcessIdentity self = OwnIdentity();
        note_.Computer = ComputerMark(self);
        note_.Process = self.Process;
        note_.Started = self.Started;
        note_.Taken = false;
        note_.Token = StepToken();
        note_.Copies = copies_;
    }

    // Every name the step will make, each new content's written beside it.
    void NameWhatIsMade() {
        for (std::size_t i = 0; i < plan_.size(); ++i) {
            FileStep::Planned& p = plan_[i];
            // Named beside the target as its folder's copy of the note names that folder.
            std::size_t k = 0;
            while (k + 1 < copies_.size() && !SameFile(FolderOf(copies_[k]), FolderOf(p.Target))) ++k;
            p.Folder = k;
            const std::string beside = JoinPath(FolderOf(copies_[k]), BaseName(p.Target));
            const bool adopted = p.Adopted && !p.Adopted->TemporaryPath().empty();
            if (p.What != Change::Delete) p.Staged = adopted ? p.Adopted->TemporaryPath() : MadeName(beside, "new", note_, i);
            if (p.What != Change::NewFolder) p.Kept = MadeName(beside, "old", note_, i);
        }
    }

    // The note that names all the step will make stands before any of it has a name: whatever a
    // kill leaves, the note names.
    Status WriteStagingNotes() {
        for (const FileStep::Planned& p : plan_) {
            NoteFile f = Noted(p);
            f.Adopted = p.Adopted != nullptr;
            note_.Files.push_back(std::move(f));
        }
        for (std::size_t i = 0; i < copies_.size(); ++i) {
            int fd = -1;
            note_.Self = i;
            const std::string text = EncodeNote(note_);
            if (Status made = WriteStagingNote(copies_[i], CopyTemporary(note_, i), text, synced_, fd); !made) {
                // A disk that takes nothing more is told of the user's file, not of the note.
                if (made.SystemCause.empty()) return made;
                std::string file = plan_.front().Target;
                for (const FileStep::Planned& p : plan_)
                    if (SameFile(FolderOf(p.Target), FolderOf(copies_[i]))) {
                        file = p.Target;
                        break;
                    }
                return Status::SystemFailure(file, "cannot be written", made.SystemError);
            }
            held_.Hold(i, fd);
            written_.push_back(copies_[i]);
        }
        return Status::Success();
    }

    // The step is taken: its note, with what each file holds now and what it will hold, goes in
    // place of the staging note in every folder, and reaches the disk before the first rename.
    Status WriteTakenNotes() {
        note_.Taken = true;
        note_.Files.clear();
        for (const FileStep::Planned& p : plan_) {
            NoteFile f = Noted(p);
            f.Before = p.Before;
            f.After = p.After;
            note_.Files.push_back(std::move(f));
        }
        for (std::size_t i = 0; i < copies_.size(); ++i) {
            int fd = -1;
            note_.Self = i;
            const std::string text = EncodeNote(note_);
            temporaries_.push_back(CopyTemporary(note_, i));
            if (Status made = WriteTakenNote(copies_[i], temporaries_.back(), text, synced_, fd); !made) return made;
            temporaries_.pop_back();
            held_.Hold(i, fd);
        }
        if (synced_) {
            std::vector<std::string> noteFolders = folders_;
            for (const std::string& copy : copies_) noteFolders.push_back(FolderOf(copy));
            SyncFolders(noteFolders);
        }
        return Status::Success();
    }

    // Every change in its place, and the step's own files gone; or, where one fails, the step
    // undone.
    StepOutcome PutAllInPlace() {
        std::size_t done = 0;
        for (; done < plan_.size(); ++done) {
            if (Status placed = PutInPlace(plan_[done]); !placed) return Undo(done, placed);
            plan_[done].Done = true;
            if (plan_[done].Adopted) plan_[done].Adopted = nullptr;
        }
        if (synced_) SyncFolders(folders_);
        End(true);
        plan_.clear();
        return out_;
    }

private:
    // Once the step is over, done or undone, its notes leave their names first (each is then a
    // finished note, which names only what is left to remove), then what they name goes, and
    // they go last: a kill on the way leaves a note that names all that is left, and whoever
    // settles next removes that. The seams between are told where the step is done.
    void End(bool done) {
        std::vector<std::string> finished;
        for (std::size_t i = 0; i < written_.size(); ++i) {
            if (done) disk::Observe(CommitPoint::BeforeNoteRemoved, written_[i]);
            const std::string name = FinishedName(note_, i);
            if (::rename(written_[i].c_str(), name.c_str()) == 0) finished.push_back(name);
            else ::unlink(written_[i].c_str());
        }
        written_.clear();
        bool told = !done;
        for (FileStep::Planned& p : plan_) {
            if (p.Adopted) p.Adopted->Discard();
            if (p.Unnamed >= 0) ::close(p.Unnamed);
            p.Unnamed = -1;
            if (p.StagedMade && !p.Done) RemoveLeftover(p.Staged);
            if (done ? p.Kept.empty() || !Exists(p.Kept) : !p.KeptMade) continue;
            if (!told) disk::Observe(CommitPoint::BeforeNoteRemoved, p.Kept);
            told = true;
            RemoveLeftover(p.Kept);  // a deleted folder with what it held
        }
        for (const std::string& temporary : temporaries_) ::unlink(temporary.c_str());
        if (done && !finished.empty()) disk::Observe(CommitPoint::BeforeNoteRemoved, finished.front());
        for (const std::string& name : finished) ::unlink(name.c_str());
    }

    // A change that failed: this process undoes its own at once (the first `done` are in place).
    StepOutcome Undo(std::size_t done, Status failure) {
        out_.Failure = std::move(failure);
        for (std::size_t k = done; k-- > 0;) {
            FileStep::Planned& p = plan_[k];
            if (Status back = PutBack(p); !back) {
                if (out_.PutBack.Ok) out_.PutBack = back;
                out_.LeftReplaced.insert(out_.LeftReplaced.begin(), p.Target);
            } else {
                p.Done = false;
            }
        }
        if (synced_) SyncFolders(folders_);
        if (out_.LeftReplaced.empty()) {
            End(false);
        } else {
            // The note stays, naming what is left changed; so does what it names.
            for (FileStep::Planned& p : plan_)
                if (p.Adopted) p.Adopted->Discard();
        }
        plan_.clear();
        return out_;
    }

    std::vector<FileStep::Planned>& plan_;
    StepOutcome out_;
    HeldNotes held_;
    Note note_;
    std::vector<std::string> folders_;      // every folder the step changes, each once
    std::vector<std::string> copies_;       // where the copies of its note go
    bool synced_ = false;
    std::vector<std::string> written_;      // note copies this step made
    std::vector<std::string> temporaries_;  // where each copy's taken note is made
};

}  // namespace

void FileStep::StartWriteBacks(std::vector<Planned>& plan) {
    for (Planned& p : plan) {
        if (p.Adopted && p.Synced && p.Adopted->IsOpen() && !p.Adopted->failed_) {
            if (std::fflush(p.Adopted->Stream()) != 0) {
                p.Adopted->Fail(p.Adopted->Target(), "cannot be written", errno);
                continue;
            }
            disk::StartWriteBack(::fileno(p.Adopted->Stream()));
        }
    }
}

StepOutcome FileStep::Commit() {
    Commitment step(plan_);
    if (!error_) return step.Fail(error_);
    if (plan_.empty()) return {};
    step.PlaceNotes(note_);
    if (Status earlier = step.SettleEarlier(); !earlier) return step.Fail(earlier);
    step.StartNote(what_);
    std::erase_if(plan_, IsSkipped);
    if (plan_.empty()) return {};
    step.NameWhatIsMade();
    // Every new content whole on the disk first, where it needs no name yet.
    StartWriteBacks(plan_);
    for (Planned& p : plan_)
        if (Status prepared = Prepare(p); !prepared) return step.Fail(prepared);
    std::erase_if(plan_, IsSkipped);
    if (plan_.empty()) return {};
    // On a disk without room for a note, a step that only deletes is made without one: freeing
    // room never needs any.
    const auto failed = [&](Status why) {
        const std::vector<Planned> deletes = NoRoomForNote(why) && DeletesAlone(plan_) ? plan_ : std::vector<Planned>{};
        StepOutcome out = step.Fail(std::move(why));
        return deletes.empty() ? out : DeleteWithoutNote(deletes);
    };
    if (Status written = step.WriteStagingNotes(); !written) return failed(written);
    for (Planned& p : plan_)
        if (Status staged = Stage(p); !staged) return step.Fail(staged);
    if (Status taken = step.WriteTakenNotes(); !taken) return failed(taken);
    return step.PutAllInPlace();
}
}  // namespace tarnivex
