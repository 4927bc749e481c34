// The note: its names, its form on the disk and the locks on it. A note reads whole or not at
// all (a length and a checksum), and its maker holds its first byte from the moment it stands
// until it is gone, so that whoever finds it knows whether its step still runs.
#include <algorithm>
#include <cerrno>
#include <cinttypes>
#include <climits>
#include <cstdio>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/disk_sync.h"
#include "platform/files.h"
#include "platform/folder_lock.h"
#include "platform/journal_internal.h"
#include "platform/step_note.h"

namespace tarnivex {

namespace journal {

namespace {

// The form before, which names no computer: still read, and settled as its version did.
constexpr const char* kStep3Mark = "TARNIVEX STEP 3";
// Whole notes of the forms before those: named, never read.
constexpr const char* kOlderMarks[] = {"TARNIVEX GROUP 1", "TARNIVEX COMMIT 2"};
constexpr unsigned long long kFilesAtMost = 100000;

bool EndsWithIgnoreCase(const std::string& text, const std::string& end) {
    return text.size() >= end.size() && EqualsIgnoreCase(text.substr(text.size() - end.size()), end);
}

// The names of what a step makes beside its files: the file's name (cut where it is long), the
// leftovers' mark, the kind, the process, "-", the step's token and the file's number among
// the step's files. A staging note gives only the names of the files: these follow from them.
constexpr std::size_t kTokenLength = 5;
constexpr std::size_t kLongestStem = 200;

std::string NumberTail(std::size_t number) {
    static const char digits[] = "0123456789abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ";
    std::string tail(3, '0');
    for (int at = 2; at >= 0; --at, number /= 62) tail[static_cast<std::size_t>(at)] = digits[number % 62];
    return tail;
}

}  // namespace

std::string MadeName(const std::string& beside, const char* kind, const Note& note, std::size_t number) {
    std::string stem = BaseName(beside);
    if (stem.size() > kLongestStem) stem.resize(kLongestStem);
    return JoinPath(FolderOf(beside), stem) + kLeftoverMark + kind + std::to_string(note.Process) + "-" + note.Token +
           NumberTail(number);
}

std::string StepToken() { return disk::RandomLetters(kTokenLength); }

// Where the taken note of copy `k` is written before it goes in place of the staging one.
std::string CopyTemporary(const Note& note, std::size_t k) { return MadeName(note.Copies[k], "tmp", note, k); }

namespace {

std::uint64_t Checksum(const std::string& bytes) {
    std::uint64_t h = 14695981039346656037ull;
    for (const unsigned char c : bytes) {
        h ^= c;
        h *= 1099511628211ull;
    }
    return h;
}

std::string Hex(std::uint64_t value) {
    char text[17];
    std::snprintf(text, sizeof text, "%016" PRIx64, value);
    return text;
}

// Texts as their length, a line feed, the bytes and a line feed: a path may hold anything.
void PutText(std::string& out, const std::string& text) { out += std::to_string(text.size()) + "\n" + text + "\n"; }

}  // namespace

// The mark, the length and checksum of the body, then the body: a note cut, emptied, zeroed or
// with anything else in it does not read.
std::string EncodeNote(const Note& note) {
    std::string body;
    PutText(body, note.Step);
    PutText(body, note.Computer);
    body += std::to_string(note.Process) + "\n" + std::to_string(note.Started) + "\n";
    body += std::string(note.Taken ? "taken" : "staging") + "\n" + note.Token + "\n";
    body += std::to_string(note.Copies.size()) + "\n";
    for (const std::string& copy : note.Copies) PutText(body, copy);
    body += std::to_string(note.Files.size()) + "\n";
    for (const NoteFile& f : note.Files) {
        body += std::string(1, static_cast<char>(f.What)) + "\n";
        if (!note.Taken) {
            // Short, so that a nearly full disk still takes it: the names follow from these.
            std::size_t folder = 0;
            while (folder + 1 < note.Copies.size() && !SameFile(FolderOf(note.Copies[folder]), FolderOf(f.Target))) ++folder;
            body += std::to_string(folder) + "\n";
            PutText(body, BaseName(f.Target));
            PutText(body, f.Adopted ? f.Staged : std::string());
            continue;
        }
        PutText(body, f.Target);
        PutText(body, f.Staged);
        PutText(body, f.Kept);
        body += MarkLine(f.Before) + "\n" + MarkLine(f.After) + "\n";
    }
    body += "END\n";
    return std::string(kMark) + "\n" + std::to_string(body.size()) + "\n" + Hex(Checksum(body)) + "\n" + body;
}

Decoded DecodeNote(const std::string& text) {
    Decoded out;
    Reader in(text);
    const auto mark = in.Line();
    const bool step3 = mark && *mark == kStep3Mark;
    if (!mark || (*mark != kMark && !step3)) {
        const bool whole = text.size() >= 4 && text.compare(text.size() - 4, 4, "END\n") == 0;
        out.Why = Reason::Damaged;
        for (const char* older : kOlderMarks)
            if (mark && *mark == older && whole) out.Why = Reason::OlderForm;
        // A later form of this one, whole: "TARNIVEX STEP" and another number.
        if (mark && whole && mark->size() > 14 && mark->rfind("TARNIVEX STEP ", 0) == 0 &&
            mark->find_first_not_of("0123456789", 14) == std::string::npos)
            out.Why = Reason::UnknownStep;
        return out;
    }
    const auto length = in.Number();
    const auto sum = in.Line();
    if (!length || !sum || *length != text.size() - in.At() ||
        *sum != Hex(Checksum(text.substr(in.At())))) {
        out.Why = Reason::Damaged;
        return out;
    }
    // Whole as written: what does not parse now was written by another version.
    out.Why = Reason::UnknownStep;
    Note& note = out.Value;
    note.OlderForm = step3;
    const auto step = in.Text();
    const auto computer = step3 ? std::optional<std::string>("") : in.Text();
    const auto process = in.Number();
    const auto started = in.Number();
    const auto phase = step3 ? std::optional<std::string>("taken") : in.Line();
    const auto token = step3 ? std::optional<std::string>("") : in.Line();
    const auto copies = in.Number();
    if (!step || !computer || !process || !started || !phase || (*phase != "taken" && *phase != "staging") ||
        !token || (!step3 && token->size() != kTokenLength) || !copies || *process == 0 || *process > INT_MAX ||
        *copies == 0 || *copies > kCopiesAtMost)
        return out;
    note.Step = *step;
    note.Computer = *computer;
    note.Process = static_cast<int>(*process);
    note.Started = *started;
    note.Taken = *phase == "taken";
    note.Token = *token;
    for (unsigned long long i = 0; i < *copies; ++i) {
        const auto copy = in.Text();
        if (!copy || copy->empty()) return out;
        note.Copies.push_back(*copy);
    }
    const auto count = in.Number();
    if (!count || *count == 0 || *count > kFilesAtMost) return out;
    for (unsigned long long i = 0; i < *count; ++i) {
        const auto what = in.Line();
        if (!what || what->size() != 1) return out;
        NoteFile f;
        f.What = static_cast<Change>((*what)[0]);
        if (f.What != Change::Replace && f.What != Change::Delete && f.What != Change::NewFolder) return out;
        if (!note.Taken) {
            // The names of what the step would make follow from the file's.
            const auto folder = in.Number();
            const auto name = in.Text();
            const auto adopted = in.Text();
            if (!folder || *folder >= note.Copies.size() || !name || name->empty() || name->find('/') != std::string::npos ||
                *name == "." || *name == ".." || !adopted)
                return out;
            f.Target = JoinPath(FolderOf(note.Copies[*folder]), *name);
            if (f.What != Change::Delete) f.Staged = adopted->empty() ? MadeName(f.Target, "new", note, i) : *adopted;
            if (f.What != Change::NewFolder) f.Kept = MadeName(f.Target, "old", note, i);
            f.Adopted = !adopted->empty();
            note.Files.push_back(std::move(f));
            continue;
        }
        const auto target = in.Text();
        const auto staged = in.Text();
        const auto kept = in.Text();
        const auto before = ParseMark(in.Line());
        const auto after = ParseMark(in.Line());
        if (!target || target->empty() || !staged || !kept || !before || !after) return out;
        f.Target = *target;
        f.Staged = *staged;
        f.Kept = *kept;
        f.Before = *before;
        f.After = *after;
        switch (f.What) {
            case Change::Replace:
                if (!f.After || f.Staged.empty()) return out;
                break;
            case Change::Delete:
                if (f.After || !f.Before || f.Kept.empty()) return out;
                break;
            case Change::NewFolder:
                if (!f.After || f.Before || f.Staged.empty()) return out;
                break;
        }
        note.Files.push_back(std::move(f));
    }
    if (in.Line() != std::optional<std::string>("END") || in.At() != text.size()) return out;
    out.Why = Reason::None;
    return out;
}

// ---- The locks on a note ----

int LockByte(int fd, off_t at, bool wait, short type) {
    struct flock lock {};
    lock.l_type = type;
    lock.l_whence = SEEK_SET;
    lock.l_start = at;
    lock.l_len = 1;
    for (;;) {
        if (::fcntl(fd, wait ? F_OFD_SETLKW : F_OFD_SETLK, &lock) == 0) return 0;
        if (errno != EINTR) return errno;
    }
}

bool ByteHeld(int fd, off_t at) {
    struct flock lock {};
    lock.l_type = F_WRLCK;
    lock.l_whence = SEEK_SET;
    lock.l_start = at;
    lock.l_len = 1;
    return ::fcntl(fd, F_OFD_GETLK, &lock) == 0 && lock.l_type != F_UNLCK;
}

int OpenNote(const std::string& path) {
    int fd = ::open(path.c_str(), O_RDWR | O_CLOEXEC);
    if (fd < 0 && errno == EACCES) fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    return fd;
}

MakerLook LookAtMaker(const std::string& path) {
    const int fd = OpenNote(path);
    if (fd < 0) return {errno != ENOENT && errno != ENOTDIR, false};
    const MakerLook look{true, ByteHeld(fd, kMakerByte)};
    ::close(fd);
    return look;
}

bool NoteTurn::Take(const std::vector<std::string>& copies, const std::string& found) {
    struct Open {
        int Fd;
        std::pair<ino_t, dev_t> Id;
        std::string Path;
    };
    std::vector<Open> opened;
    for (const std::string& copy : copies) {
        const int fd = OpenNote(copy);
        if (fd < 0) continue;
        struct stat st {};
        if (::fstat(fd, &st) != 0 || std::any_of(opened.begin(), opened.end(), [&](const Open& o) {
                return o.Id == std::make_pair(st.st_ino, st.st_dev);
            })) {
            ::close(fd);
            continue;
        }
        opened.push_back({fd, {st.st_ino, st.st_dev}, copy});
    }
    std::sort(opened.begin(), opened.end(), [](const Open& a, const Open& b) { return a.Id < b.Id; });
    bool foundHeld = false;
    const auto foundId = Identity(found);
    for (const Open& o : opened) {
        // A note opened only for reading takes a shared turn.
        const int mode = ::fcntl(o.Fd, F_GETFL);
        const short type = mode >= 0 && (mode & O_ACCMODE) == O_RDONLY ? F_RDLCK : F_WRLCK;
        if (LockByte(o.Fd, kTurnByte, true, type) != 0 || Identity(o.Path) != std::make_pair(o.Id.second, o.Id.first)) {
            ::close(o.Fd);
            continue;
        }
        fds_.push_back(o.Fd);
        if (foundId == std::make_pair(o.Id.second, o.Id.first)) foundHeld = true;
    }
    return foundHeld;
}

void NoteTurn::Release() {
    for (const int fd : fds_) ::close(fd);
    fds_.clear();
}

// ---- Writing a note ----

// A note written whole where no file holds its name (never over another step's note), held
// (its first byte) from the moment it stands; `held` gets the open file. It changes nothing of
// the user's: no seam of the step is there.
Status WriteStagingNote(const std::string& path, const std::string& text, bool synced, int& held) {
    const int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, disk::NewFileMode());
    if (fd < 0) {
        if (errno == EEXIST) return Status::Failure(path, "belongs to a step another program is making: try again");
        return Status::SystemFailure(path, "cannot be written", errno);
    }
    int cause = LockByte(fd, kMakerByte, false);
    if (cause == 0) cause = WriteAll(fd, text.data(), text.size());
    if (cause == 0 && synced && disk::TimedSync(fd) != 0) cause = errno;
    if (cause != 0) {
        ::unlink(path.c_str());
        ::close(fd);
        return Status::SystemFailure(path, "cannot be written", cause);
    }
    held = fd;
    return Status::Success();
}

// The note of the step taken, written whole under the name its staging note gave it, then put
// in that note's place: whoever reads the note reads one or the other whole.
Status WriteTakenNote(const std::string& path, const std::string& temporary, const std::string& text, bool synced,
                      int& held) {
    const int fd = ::open(temporary.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, disk::NewFileMode());
    if (fd < 0) return Status::SystemFailure(path, "cannot be written", errno);
    int cause = LockByte(fd, kMakerByte, false);
    if (cause == 0) cause = WriteAll(fd, text.data(), text.size());
    if (cause == 0 && synced && disk::TimedSync(fd) != 0) cause = errno;
    if (cause != 0) {
        ::unlink(temporary.c_str());
        ::close(fd);
        return Status::SystemFailure(path, "cannot be written", cause);
    }
    disk::Observe(CommitPoint::BeforeRename, path);
    if (::rename(temporary.c_str(), path.c_str()) != 0) {
        const int why = errno;
        ::unlink(temporary.c_str());
        ::close(fd);
        return Status::SystemFailure(path, "cannot be written", why);
    }
    held = fd;
    disk::Observe(CommitPoint::AfterRename, path);
    return Status::Success();
}

void RemoveNoteCopies(const std::vector<std::string>& copies) {
    for (const std::string& copy : copies) {
        if (!Exists(copy)) continue;
        disk::Observe(CommitPoint::BeforeNoteRemoved, copy);
        ::unlink(copy.c_str());
    }
}

}  // namespace journal

// ---- Names ----

using journal::EndsWithIgnoreCase;

bool IsStepNote(const std::string& name) {
    return name.size() > 4 && name.find('~') != std::string::npos && EndsWithIgnoreCase(name, ".jnl");
}

std::string StepNotePath(const std::string& path) {
    const std::string base = BaseName(path);
    if (IsStepNote(base)) return path;
    std::string name = "~" + base;
    if (!EndsWithIgnoreCase(base, ".jnl")) name += ".jnl";
    const std::string parent = ParentPath(path);
    return parent.empty() ? name : JoinPath(parent, name);
}

bool IsStepLeftover(const std::string& name, int* process) { return IsMarkedLeftover(name, nullptr, process); }

bool IsJournalFile(const std::string& name) {
    return IsStepNote(name) || IsMarkedLeftover(name) || EqualsIgnoreCase(name, kFolderLockName);
}

}  // namespace tarnivex
