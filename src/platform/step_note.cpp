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
#include "platform/owner_lock.h"
#include "platform/step_note.h"

namespace tarnivex {

namespace journal {

namespace {

// The forms before, which name their files by their paths: still read, and settled where their
// folder still is. The oldest of them names no computer.
constexpr const char* kStep4Mark = "TARNIVEX STEP 4";
constexpr const char* kStep3Mark = "TARNIVEX STEP 3";
// Whole notes of the forms before those: named, never read.
constexpr const char* kOlderMarks[] = {"TARNIVEX GROUP 1", "TARNIVEX COMMIT 2"};
constexpr unsigned long long kFilesAtMost = 100000;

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

bool EndsWithIgnoreCase(const std::string& text, const std::string& end) {
    return text.size() >= end.size() && EqualsIgnoreCase(text.substr(text.size() - end.size()), end);
}

std::string MadeName(const std::string& beside, const char* kind, const Note& note, std::size_t number) {
    std::string stem = BaseName(beside);
    if (stem.size() > kLongestStem) stem.resize(kLongestStem);
    stem += kLeftoverMark + std::string(kind) + std::to_string(note.Process) + "-" + note.Token + NumberTail(number);
    // A name alone (a note that names its files by name) gets a name alone.
    return beside.find('/') == std::string::npos ? stem : JoinPath(FolderOf(beside), stem);
}

std::string StepToken() { return disk::RandomLetters(kTokenLength); }

// Where the taken note of copy `k` is written before it goes in place of the staging one.
std::string CopyTemporary(const Note& note, std::size_t k) { return MadeName(note.Copies[k], "tmp", note, k); }

std::string FinishedName(const Note& note, std::size_t k) {
    return MadeName(note.Copies[k], "tmp", note, kCopiesAtMost + k);
}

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
// with anything else in it does not read. Each copy names the files of its own folder, and those
// of the other copies' folders, by their names in that folder: its folder may move.
std::string EncodeNote(const Note& note) {
    std::string body;
    PutText(body, note.Step);
    PutText(body, note.Computer);
    body += std::to_string(note.Process) + "\n" + std::to_string(note.Started) + "\n";
    body += std::string(note.Taken ? "taken" : "staging") + "\n" + note.Token + "\n";
    body += std::to_string(note.Copies.size()) + "\n";
    for (const std::string& copy : note.Copies) PutText(body, copy);
    body += std::to_string(note.Self) + "\n";
    body += std::to_string(note.Files.size()) + "\n";
    for (const NoteFile& f : note.Files) {
        body += std::string(1, static_cast<char>(f.What)) + "\n" + std::to_string(f.Folder) + "\n";
        PutText(body, f.Target);
        if (!note.Taken) {
            // Short, so that a nearly full disk still takes it: the names follow from these.
            PutText(body, f.Adopted ? f.Staged : std::string());
            continue;
        }
        PutText(body, f.Staged);
        PutText(body, f.Kept);
        body += MarkLine(f.Before) + "\n" + MarkLine(f.After) + "\n";
    }
    body += "END\n";
    return std::string(kMark) + "\n" + std::to_string(body.size()) + "\n" + Hex(Checksum(body)) + "\n" + body;
}

namespace {

enum class Form { Relative, Absolute, Step3 };

// A name in a folder, never a way out of it.
bool IsPlainName(const std::string& name) {
    return !name.empty() && name.find('/') == std::string::npos && name != "." && name != "..";
}

// What a note whose mark is not this version's is.
Reason UnreadMark(const std::optional<std::string>& mark, const std::string& text) {
    const bool whole = text.size() >= 4 && text.compare(text.size() - 4, 4, "END\n") == 0;
    if (!mark || !whole) return Reason::Damaged;
    for (const char* older : kOlderMarks)
        if (*mark == older) return Reason::OlderForm;
    // A later form of this one, whole: "TARNIVEX STEP" and another number.
    if (mark->size() > 14 && mark->rfind("TARNIVEX STEP ", 0) == 0 && mark->find_first_not_of("0123456789", 14) == std::string::npos)
        return Reason::UnknownStep;
    return Reason::Damaged;
}

// The step a note names, before its files; false where it does not parse.
bool DecodeStep(Reader& in, Form form, Note& note) {
    const bool step3 = form == Form::Step3;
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
        return false;
    note.Step = *step;
    note.Computer = *computer;
    note.Process = static_cast<int>(*process);
    note.Started = *started;
    note.Taken = *phase == "taken";
    note.Token = *token;
    note.Relative = form == Form::Relative;
    note.OlderForm = step3;
    for (unsigned long long i = 0; i < *copies; ++i) {
        const auto copy = in.Text();
        if (!copy || copy->empty()) return false;
        note.Copies.push_back(*copy);
    }
    if (form != Form::Relative) return true;
    const auto self = in.Number();
    if (!self || *self >= note.Copies.size()) return false;
    note.Self = static_cast<std::size_t>(*self);
    return true;
}

// File `i` of a note; false where it does not parse.
bool DecodeFile(Reader& in, Form form, std::size_t i, Note& note) {
    const auto what = in.Line();
    if (!what || what->size() != 1) return false;
    NoteFile f;
    f.What = static_cast<Change>((*what)[0]);
    if (f.What != Change::Replace && f.What != Change::Delete && f.What != Change::NewFolder) return false;
    const bool relative = form == Form::Relative;
    if (relative || !note.Taken) {
        const auto folder = in.Number();
        if (!folder || *folder >= note.Copies.size()) return false;
        f.Folder = static_cast<std::size_t>(*folder);
    }
    const auto target = in.Text();
    if (!target || (relative || !note.Taken ? !IsPlainName(*target) : target->empty())) return false;
    if (!note.Taken) {
        // The names of what the step would make follow from the file's.
        const auto adopted = in.Text();
        if (!adopted || (relative && !adopted->empty() && !IsPlainName(*adopted))) return false;
        f.Target = relative ? *target : JoinPath(FolderOf(note.Copies[f.Folder]), *target);
        if (f.What != Change::Delete) f.Staged = adopted->empty() ? MadeName(f.Target, "new", note, i) : *adopted;
        if (f.What != Change::NewFolder) f.Kept = MadeName(f.Target, "old", note, i);
        f.Adopted = !adopted->empty();
        note.Files.push_back(std::move(f));
        return true;
    }
    const auto staged = in.Text();
    const auto kept = in.Text();
    const auto before = ParseMark(in.Line());
    const auto after = ParseMark(in.Line());
    if (!staged || !kept || !before || !after) return false;
    if (relative && ((!staged->empty() && !IsPlainName(*staged)) || (!kept->empty() && !IsPlainName(*kept)))) return false;
    f.Target = *target;
    f.Staged = *staged;
    f.Kept = *kept;
    f.Before = *before;
    f.After = *after;
    switch (f.What) {
        case Change::Replace:
            if (!f.After || f.Staged.empty()) return false;
            break;
        case Change::Delete:
            if (f.After || !f.Before || f.Kept.empty()) return false;
            break;
        case Change::NewFolder:
            if (!f.After || f.Before || f.Staged.empty()) return false;
            break;
    }
    note.Files.push_back(std::move(f));
    return true;
}

}  // namespace

Decoded DecodeNote(const std::string& text) {
    Decoded out;
    Reader in(text);
    const auto mark = in.Line();
    std::optional<Form> form;
    if (mark == std::optional<std::string>(kMark)) form = Form::Relative;
    if (mark == std::optional<std::string>(kStep4Mark)) form = Form::Absolute;
    if (mark == std::optional<std::string>(kStep3Mark)) form = Form::Step3;
    if (!form) {
        out.Why = UnreadMark(mark, text);
        return out;
    }
    const auto length = in.Number();
    const auto sum = in.Line();
    if (!length || !sum || *length != text.size() - in.At() || *sum != Hex(Checksum(text.substr(in.At())))) {
        out.Why = Reason::Damaged;
        return out;
    }
    // Whole as written: what does not parse now was written by another version.
    out.Why = Reason::UnknownStep;
    Note& note = out.Value;
    if (!DecodeStep(in, *form, note)) return out;
    const auto count = in.Number();
    if (!count || *count == 0 || *count > kFilesAtMost) return out;
    for (unsigned long long i = 0; i < *count; ++i)
        if (!DecodeFile(in, *form, static_cast<std::size_t>(i), note)) return out;
    if (in.Line() != std::optional<std::string>("END") || in.At() != text.size()) return out;
    out.Why = Reason::None;
    return out;
}

std::optional<NotePrefix> CopiesNamedIn(const std::string& bytes) {
    Reader in(bytes);
    const auto mark = in.Line();
    if (mark != std::optional<std::string>(kMark) && mark != std::optional<std::string>(kStep4Mark)) return std::nullopt;
    if (!in.Number() || !in.Line()) return std::nullopt;
    NotePrefix prefix;
    prefix.Body = in.At();
    if (!in.Text() || !in.Text()) return std::nullopt;
    const auto process = in.Number();
    if (!process || *process == 0 || *process > INT_MAX || !in.Number() || !in.Line()) return std::nullopt;
    const auto token = in.Line();
    if (!token || token->size() != kTokenLength) return std::nullopt;
    prefix.Process = static_cast<int>(*process);
    prefix.Token = *token;
    const auto count = in.Number();
    if (!count || *count > kCopiesAtMost) return std::nullopt;
    for (unsigned long long i = 0; i < *count; ++i) {
        const auto copy = in.Text();
        if (!copy) break;
        prefix.Copies.push_back(*copy);
    }
    prefix.End = in.At();
    return prefix;
}

NoteRemains ReadRemains(const std::string& bytes) {
    NoteRemains out;
    Reader in(bytes);
    // Only the form that names files by their names in their folders: those act where they lie.
    if (in.Line() != std::optional<std::string>(kMark) || !in.Number() || !in.Line()) return out;
    Note& note = out.Value;
    if (!DecodeStep(in, Form::Relative, note)) return out;
    out.StepRead = true;
    const auto count = in.Number();
    if (!count || *count == 0 || *count > kFilesAtMost) return out;
    out.Count = static_cast<std::size_t>(*count);
    for (std::size_t i = 0; i < out.Count; ++i) {
        // A file named by what follows from its name (what the step makes beside it) only:
        // a name changed inside the damage is not taken for the file.
        if (!DecodeFile(in, Form::Relative, i, note)) break;
        const NoteFile& f = note.Files.back();
        if (note.Taken && !f.Kept.empty() && f.Kept != MadeName(f.Target, "old", note, i)) {
            note.Files.pop_back();
            break;
        }
    }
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

// A note written whole and held (its first byte) before it stands under its name, and never
// put over another step's note. Where the disk makes files without a name it has none until then;
// elsewhere it is written under `temporary`, a name its note gives (the settlement removes it),
// and renamed. A kill leaves the note whole, or nothing of it under its name.
Status WriteStagingNote(const std::string& path, const std::string& temporary, const std::string& text, bool synced,
                        int& held) {
    int fd = OpenUnnamedFile(FolderOf(path));
    const bool unnamed = fd >= 0;
    if (!unnamed) fd = ::open(temporary.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, disk::NewFileMode());
    if (fd < 0) return Status::SystemFailure(path, "cannot be written", errno);
    int cause = LockByte(fd, kMakerByte, false);
    if (cause == 0) cause = WriteAll(fd, text.data(), text.size());
    if (cause == 0 && synced && disk::TimedSync(fd) != 0) cause = errno;
    if (cause == 0 && unnamed && ::fchmod(fd, disk::NewFileMode()) != 0) cause = errno;
    // Every user of the folder may settle it.
    if (cause == 0) ShareWithFolder(fd, FolderOf(path));
    if (cause == 0) {
        disk::Observe(CommitPoint::BeforeRename, path);
        cause = unnamed ? NameOpenFile(fd, path) : RenameWithoutReplacing(temporary, path);
    }
    if (cause != 0) {
        if (!unnamed) ::unlink(temporary.c_str());
        ::close(fd);
        if (cause == EEXIST) return Status::Failure(path, "belongs to a step another program is making: try again");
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
    ShareWithFolder(fd, FolderOf(temporary));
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

std::vector<std::string> RetireNoteCopies(const std::vector<std::string>& copies, const Note& note) {
    std::vector<std::string> finished;
    for (const std::string& copy : copies) {
        for (std::size_t k = 0; k < note.Copies.size(); ++k) {
            if (!SameFile(note.Copies[k], copy)) continue;
            disk::Observe(CommitPoint::BeforeNoteRemoved, copy);
            const std::string name = FinishedName(note, k);
            if (::rename(copy.c_str(), name.c_str()) == 0) finished.push_back(name);
            break;
        }
    }
    return finished;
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

namespace journal {

bool IsOlderNoteName(const std::string& name) {
    return name.size() > 4 && name.find(kLeftoverMark) == std::string::npos && name.find('~') != std::string::npos &&
           EndsWithIgnoreCase(name, ".jnl");
}

std::string OlderNotePath(const std::string& path) {
    const std::string base = BaseName(path);
    std::string name = base;
    if (!IsOlderNoteName(base)) {
        name = "~" + base;
        if (!EndsWithIgnoreCase(base, ".jnl")) name += ".jnl";
    }
    const std::string parent = ParentPath(path);
    return parent.empty() ? name : JoinPath(parent, name);
}

bool IsNoteTemporary(const std::string& name) {
    std::string kind;
    return name.size() > 1 && name[0] == kLeftoverMark && IsMarkedLeftover(name, &kind) && kind == "tmp";
}

}  // namespace journal

bool IsStepNote(const std::string& name) {
    return name.size() > 1 && name[0] == kLeftoverMark && journal::IsOlderNoteName(name.substr(1));
}

std::string StepNotePath(const std::string& path) {
    if (IsStepNote(BaseName(path))) return path;
    const std::string older = journal::OlderNotePath(path);
    const std::string parent = ParentPath(older);
    const std::string name = kLeftoverMark + BaseName(older);
    return parent.empty() ? name : JoinPath(parent, name);
}

bool IsStepLeftover(const std::string& name, int* process) { return IsMarkedLeftover(name, nullptr, process); }

std::string PathAsListed(const std::string& path) {
    std::string name = BaseName(path);
    if (name.find(kLeftoverMark) == std::string::npos) return path;
    std::erase(name, kLeftoverMark);
    const std::string parent = ParentPath(path);
    return parent.empty() ? name : JoinPath(parent, name);
}

std::string WithPathAsListed(std::string text, const std::string& path) {
    const std::string listed = PathAsListed(path);
    if (path.empty() || listed == path) return text;
    for (std::size_t at = text.find(path); at != std::string::npos; at = text.find(path, at + listed.size()))
        text.replace(at, path.size(), listed);
    return text;
}

bool IsJournalFile(const std::string& name) {
    return name.find(kLeftoverMark) != std::string::npos || EqualsIgnoreCase(name, kFolderLockName);
}

}  // namespace tarnivex
