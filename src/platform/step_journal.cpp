#include "platform/step_journal.h"

#include <algorithm>
#include <cerrno>
#include <cinttypes>
#include <climits>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <map>
#include <memory>
#include <mutex>
#include <random>
#include <sys/file.h>
#include <sys/stat.h>
#include <system_error>
#include <thread>
#include <unistd.h>

#include "platform/disk_sync.h"
#include "platform/files.h"
#include "platform/process.h"
#include "platform/ui.h"
#include "platform/wait_window.h"

// The files replaced together, as a group or into a new folder (atomic_file.h), are steps of
// the one journal here.

namespace tarnivex {

namespace {

constexpr const char* kMark = "TARNIVEX STEP 4";
// The form before, which names no computer: still read, and settled as its version did.
constexpr const char* kStep3Mark = "TARNIVEX STEP 3";
// Whole notes of the forms before those: named, never read.
constexpr const char* kOlderMarks[] = {"TARNIVEX GROUP 1", "TARNIVEX COMMIT 2"};
constexpr unsigned long long kFilesAtMost = 100000;
constexpr unsigned long long kCopiesAtMost = 64;
constexpr std::size_t kBuffer = 1 << 16;

bool EndsWithIgnoreCase(const std::string& text, const std::string& end) {
    return text.size() >= end.size() && EqualsIgnoreCase(text.substr(text.size() - end.size()), end);
}

// ---- What a file holds ----

// Its size and a hash of its bytes. A file is told by its content, not by where it lies on the
// disk: a file made anew may get the number of one deleted since, and a write in place keeps it.
struct ContentMark {
    unsigned long long Size = 0;
    std::uint64_t Hash = 0;
    bool operator==(const ContentMark&) const = default;
};

std::uint64_t Mix(std::uint64_t h, std::uint64_t word) {
    h ^= word;
    h *= 0x9E3779B97F4A7C15ull;
    return h ^ (h >> 29);
}

class ContentHasher {
public:
    void Add(const char* data, std::size_t n) {
        size_ += n;
        while (n > 0) {
            if (carried_ == 0 && n >= 8) {
                std::uint64_t word = 0;
                std::memcpy(&word, data, 8);
                h_ = Mix(h_, word);
                data += 8;
                n -= 8;
                continue;
            }
            const std::size_t take = std::min(n, 8 - carried_);
            std::memcpy(carry_ + carried_, data, take);
            carried_ += take;
            data += take;
            n -= take;
            if (carried_ == 8) {
                std::uint64_t word = 0;
                std::memcpy(&word, carry_, 8);
                h_ = Mix(h_, word);
                carried_ = 0;
            }
        }
    }
    void Add(const std::string& text) { Add(text.data(), text.size()); }
    ContentMark Finish() const {
        std::uint64_t h = h_;
        if (carried_ > 0) {
            std::uint64_t word = 0;
            std::memcpy(&word, carry_, carried_);
            h = Mix(h, word);
        }
        return {size_, Mix(h, size_)};
    }

private:
    std::uint64_t h_ = 0x243F6A8885A308D3ull;
    unsigned long long size_ = 0;
    char carry_[8] = {};
    std::size_t carried_ = 0;
};

std::string MarkLine(const std::optional<ContentMark>& mark) {
    if (!mark) return "-";
    char hash[17];
    std::snprintf(hash, sizeof hash, "%016" PRIx64, mark->Hash);
    return std::to_string(mark->Size) + " " + hash;
}

// nullopt inside for "-"; nullopt outside for a line that is no mark.
std::optional<std::optional<ContentMark>> ParseMark(const std::optional<std::string>& line) {
    if (!line) return std::nullopt;
    if (*line == "-") return std::optional<ContentMark>();
    const auto blank = line->find(' ');
    if (blank == std::string::npos || blank == 0 || blank > 19 || line->size() != blank + 17) return std::nullopt;
    const std::string size = line->substr(0, blank), hash = line->substr(blank + 1);
    if (size.find_first_not_of("0123456789") != std::string::npos ||
        hash.find_first_not_of("0123456789abcdef") != std::string::npos)
        return std::nullopt;
    return std::optional<ContentMark>(ContentMark{std::stoull(size), std::stoull(hash, nullptr, 16)});
}

Result<ContentMark> MarkOfOpenFile(int fd, const std::string& path) {
    std::vector<char> buffer(kBuffer);
    ContentHasher hasher;
    for (;;) {
        const ssize_t n = ::read(fd, buffer.data(), buffer.size());
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) return Status::SystemFailure(path, "cannot be read", errno);
        if (n == 0) break;
        hasher.Add(buffer.data(), static_cast<std::size_t>(n));
    }
    return hasher.Finish();
}

// What `path` holds: none where nothing is there; a folder by its names and their contents.
Result<std::optional<ContentMark>> MarkOf(const std::string& path, int depth = 0) {
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0) {
        if (errno == ENOENT || errno == ENOTDIR) return std::optional<ContentMark>();
        return Status::SystemFailure(path, "cannot be read", errno);
    }
    if (S_ISDIR(st.st_mode)) {
        std::vector<std::string> names;
        for (const DirEntry& e : ListDirectory(path)) names.push_back(e.name);
        std::sort(names.begin(), names.end());
        ContentHasher hasher;
        hasher.Add(std::string("folder\n"));
        for (const std::string& name : names) {
            hasher.Add(name + '\0');
            if (depth > 8) continue;  // deeper than any folder a step makes
            auto inner = MarkOf(JoinPath(path, name), depth + 1);
            if (!inner) return inner.Failure();
            hasher.Add(MarkLine(*inner) + "\n");
        }
        return std::optional<ContentMark>(hasher.Finish());
    }
    if (!S_ISREG(st.st_mode)) return std::optional<ContentMark>(ContentMark{0, ~std::uint64_t{0}});
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        if (errno == ENOENT) return std::optional<ContentMark>();
        return Status::SystemFailure(path, "cannot be read", errno);
    }
    auto mark = MarkOfOpenFile(fd, path);
    ::close(fd);
    if (!mark) return mark.Failure();
    return std::optional<ContentMark>(*mark);
}

bool Exists(const std::string& path) {
    struct stat st {};
    return ::lstat(path.c_str(), &st) == 0;
}

bool IsFolder(const std::string& path) {
    struct stat st {};
    return ::lstat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

std::string FolderOf(const std::string& path) {
    const std::string parent = ParentPath(path);
    return parent.empty() ? std::string(".") : parent;
}

// A file or folder itself, whatever the spelling that reaches it (a symbolic link, a second
// mount point): none where nothing is there.
std::optional<std::pair<dev_t, ino_t>> Identity(const std::string& path) {
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0) return std::nullopt;
    return std::make_pair(st.st_dev, st.st_ino);
}

bool SameFile(const std::string& a, const std::string& b) {
    if (a == b) return true;
    const auto ia = Identity(a);
    return ia && ia == Identity(b);
}

// Each path once, the first spelling of each file kept.
std::vector<std::string> EachFileOnce(const std::vector<std::string>& paths) {
    std::vector<std::string> once;
    for (const std::string& path : paths)
        if (std::none_of(once.begin(), once.end(), [&](const std::string& known) { return SameFile(known, path); }))
            once.push_back(path);
    return once;
}

// Removes a leftover: a file, or a waiting new folder with what it holds.
bool RemoveLeftover(const std::string& path) {
    std::error_code error;
    if (IsFolder(path)) {
        std::filesystem::remove_all(path, error);
        return !error;
    }
    return ::unlink(path.c_str()) == 0 || errno == ENOENT;
}

// ---- The note ----

enum class Change : char { Replace = 'R', Delete = 'D', NewFolder = 'F' };

struct NoteFile {
    Change What = Change::Replace;
    std::string Target;
    std::string Staged;  // the new content (a file, or a folder) waiting beside the target
    std::string Kept;    // the old content kept under a second name
    std::optional<ContentMark> Before;  // none: no file
    std::optional<ContentMark> After;   // none: deleted
    bool Adopted = false;  // the new content is a rewrite's own temporary, named as the rewrite named it
};

struct Note {
    std::string Step;
    std::string Computer;  // "" in a note of the form before: this computer
    int Process = 0;
    unsigned long long Started = 0;
    bool Taken = true;  // false while the step only makes what it needs: nothing is changed yet
    std::string Token;  // the step's own, in the names of what it makes
    std::vector<std::string> Copies;
    std::vector<NoteFile> Files;
    bool OlderForm = false;  // read from the form before: its maker holds no lock on it
};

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

std::string MadeName(const std::string& beside, const char* kind, const Note& note, std::size_t number) {
    std::string stem = BaseName(beside);
    if (stem.size() > kLongestStem) stem.resize(kLongestStem);
    return JoinPath(FolderOf(beside), stem) + kLeftoverMark + kind + std::to_string(note.Process) + "-" + note.Token +
           NumberTail(number);
}

std::string StepToken() { return disk::RandomLetters(kTokenLength); }

// Where the taken note of copy `k` is written before it goes in place of the staging one.
std::string CopyTemporary(const Note& note, std::size_t k) { return MadeName(note.Copies[k], "tmp", note, k); }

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

class Reader {
public:
    explicit Reader(const std::string& text, std::size_t at = 0) : text_(text), at_(at) {}
    std::optional<std::string> Line() {
        const auto end = text_.find('\n', at_);
        if (end == std::string::npos) return std::nullopt;
        std::string l = text_.substr(at_, end - at_);
        at_ = end + 1;
        return l;
    }
    std::optional<unsigned long long> Number() {
        const auto l = Line();
        if (!l || l->empty() || l->size() > 19 || l->find_first_not_of("0123456789") != std::string::npos)
            return std::nullopt;
        return std::stoull(*l);
    }
    std::optional<std::string> Text() {
        const auto size = Number();
        if (!size || *size > text_.size() - at_) return std::nullopt;
        std::string t = text_.substr(at_, static_cast<std::size_t>(*size));
        at_ += static_cast<std::size_t>(*size);
        if (Line() != std::optional<std::string>("")) return std::nullopt;
        return t;
    }
    std::size_t At() const { return at_; }

private:
    const std::string& text_;
    std::size_t at_ = 0;
};

using Reason = NoteSettlement::Reason;

struct Decoded {
    Reason Why = Reason::None;  // None: read whole
    Note Value;
};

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

// ---- Names of a step's own files ----

int WriteAll(int fd, const char* data, std::size_t size) {
    std::size_t done = 0;
    while (done < size) {
        const ssize_t n = ::write(fd, data + done, size - done);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) return errno;
        if (n == 0) return ENOSPC;
        done += static_cast<std::size_t>(n);
    }
    return 0;
}

mode_t ModeFor(const std::string& target) {
    struct stat st {};
    return ::stat(target.c_str(), &st) == 0 && S_ISREG(st.st_mode) ? (st.st_mode & 07777) : disk::NewFileMode();
}

// Syncs each folder once.
void SyncFolders(const std::vector<std::string>& folders) {
    std::vector<std::string> done;
    for (const std::string& folder : folders) {
        if (std::find(done.begin(), done.end(), folder) != done.end()) continue;
        done.push_back(folder);
        disk::SyncFolder(folder);
    }
}


bool StepRuns(int process, unsigned long long started) {
    return process != static_cast<int>(::getpid()) && ProcessRuns(process) &&
           (started == 0 || ProcessStartTime(process) == started);
}

// A note's maker holds a lock on its first byte from the moment the note stands until it is
// gone: whoever finds a note asks the system whether that byte is held, whatever computer or
// process table the maker runs in, and ends with the maker however it ends. Settlers take turns
// on the second byte. Locks of an open file, not of a process: two in one process exclude each
// other as two programs do.
constexpr off_t kMakerByte = 0;
constexpr off_t kTurnByte = 1;

// 0, or the errno value that stopped it.
int LockByte(int fd, off_t at, bool wait, short type = F_WRLCK) {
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

// Whether the note at `path` is there and its maker still holds it.
struct MakerLook {
    bool There = false;
    bool Held = false;
};
MakerLook LookAtMaker(const std::string& path) {
    const int fd = OpenNote(path);
    if (fd < 0) return {errno != ENOENT && errno != ENOTDIR, false};
    const MakerLook look{true, ByteHeld(fd, kMakerByte)};
    ::close(fd);
    return look;
}

// The copies of a note, each file once however it is spelled, locked for a settler's turn in one
// order for every settler, so that two take turns on one step whichever copy each found.
// Released when it goes.
class NoteTurn {
public:
    ~NoteTurn() {
        for (const int fd : fds_) ::close(fd);
    }
    // False where `found` no longer holds the note it held (settled meanwhile).
    bool Take(const std::vector<std::string>& copies, const std::string& found) {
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

    void Release() {
        for (const int fd : fds_) ::close(fd);
        fds_.clear();
    }

private:
    std::vector<int> fds_;
};

// The content of `from` into the new file `to` (made here, never over another), synced where it
// must be, with `mode`; `named` is the file the user is told of when it fails. Its mark.
Result<ContentMark> CopyInto(const std::string& from, const std::string& to, mode_t mode, bool synced,
                             const std::string& named) {
    const int in = ::open(from.c_str(), O_RDONLY | O_CLOEXEC);
    if (in < 0) return Status::SystemFailure(from, "cannot be read", errno);
    const int out = ::open(to.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (out < 0) {
        const int cause = errno;
        ::close(in);
        return Status::SystemFailure(named, "cannot be written", cause);
    }
    std::vector<char> buffer(kBuffer);
    ContentHasher hasher;
    int cause = 0;
    Status readFailure;
    while (cause == 0) {
        const ssize_t n = ::read(in, buffer.data(), buffer.size());
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) {
            readFailure = Status::SystemFailure(from, "cannot be read", errno);
            break;
        }
        if (n == 0) break;
        cause = WriteAll(out, buffer.data(), static_cast<std::size_t>(n));
        hasher.Add(buffer.data(), static_cast<std::size_t>(n));
    }
    ::close(in);
    if (cause == 0 && readFailure.Ok && synced && disk::TimedSync(out) != 0) cause = errno;
    if (cause == 0 && readFailure.Ok && ::fchmod(out, mode) != 0) cause = errno;
    if (::close(out) != 0 && cause == 0) cause = errno;
    if (!readFailure.Ok || cause != 0) ::unlink(to.c_str());
    if (!readFailure.Ok) return readFailure;
    if (cause != 0) return Status::SystemFailure(named, "cannot be written", cause);
    return hasher.Finish();
}

// The target's present content under the name `kept` beside it: the same file where the disk
// gives a file a second name (nothing is copied), else a copy, synced, so that it can be put
// back even after the computer went down.
Status KeepAside(const std::string& target, const std::string& kept) {
    const int linked = LinkFile(target, kept);
    if (linked == 0) return Status::Success();
    if (linked == EEXIST) return Status::SystemFailure(kept, "cannot be written", EEXIST);
    const auto copied = CopyInto(target, kept, ModeFor(target), true, target);
    return copied ? Status::Success() : copied.Failure();
}

}  // namespace

// ---- Names ----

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

// ---- Making a step ----

struct FileStep::Planned {
    Change What = Change::Replace;
    std::string Target;
    std::optional<std::string> Bytes;
    std::string Source;
    AtomicFile* Adopted = nullptr;
    std::vector<std::string> Sources;
    bool Synced = true;
    bool Skipped = false;  // a delete of a file that is not there
    // Named before the step makes anything, so that its note names all it will make.
    std::string Staged;  // the new content, waiting beside the target
    std::string Kept;    // the old content, kept aside (a delete puts the target itself there)
    bool StagedMade = false;
    bool KeptMade = false;
    int Unnamed = -1;  // the new content, written whole before the note, where it has no name yet
    std::optional<ContentMark> Before;
    std::optional<ContentMark> After;
    bool Done = false;  // put in place
};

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

namespace {

bool IsRegular(const std::string& path) {
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

}  // namespace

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
    if (p.What == Change::Delete && IsFolder(p.Target)) return Status::SystemFailure(p.Target, "cannot be deleted", EISDIR);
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

namespace {

// Puts a planned file in place: the one change of the step that others see. A delete of the
// form before this one (whose old content was kept as a second name of the file) removes it.
Status PutInPlace(const FileStep::Planned& p, bool olderForm = false) {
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

// The process that makes a step, as the user is told of it: on another computer, that computer.
std::string MakerText(const NoteSettlement& s) {
    std::string text = "process " + std::to_string(s.Process);
    if (!IsThisComputer(s.Computer)) text += " on " + s.Computer;
    return text;
}

std::string UnderWayText(const NoteSettlement& s) { return "notes a step that " + MakerText(s) + " is still making"; }

}  // namespace

StepOutcome FileStep::Commit() {
    StepOutcome out;
    HeldNotes held;
    std::vector<std::string> written;      // note copies this step made
    std::vector<std::string> temporaries;  // where each copy's taken note is made
    // Once the step is over, done or undone, its notes go first, then what they named: a note
    // that stood without what it named would be settled as a step still to do.
    const auto cleanUp = [&] {
        for (const std::string& copy : written) ::unlink(copy.c_str());
        for (Planned& p : plan_) {
            if (p.Adopted) p.Adopted->Discard();
            if (p.Unnamed >= 0) ::close(p.Unnamed);
            p.Unnamed = -1;
            if (p.StagedMade && !p.Done) RemoveLeftover(p.Staged);
            if (p.KeptMade) ::unlink(p.Kept.c_str());
        }
        for (const std::string& temporary : temporaries) ::unlink(temporary.c_str());
    };
    const auto fail = [&](Status failure) {
        cleanUp();
        plan_.clear();
        out.Failure = std::move(failure);
        return out;
    };
    if (!error_) return fail(error_);
    if (plan_.empty()) return out;

    // Where the notes go: beside the first target (or where the caller said), and a copy in
    // every other folder that the step changes. Work files alone are not synced, nor their notes.
    std::vector<std::string> folders;
    bool synced = false;
    for (const Planned& p : plan_) {
        const std::string folder = FolderOf(p.Target);
        if (std::none_of(folders.begin(), folders.end(), [&](const std::string& f) { return SameFile(f, folder); }))
            folders.push_back(folder);
        synced = synced || p.Synced;
    }
    std::vector<std::string> copies;
    const std::string home = note_.empty()
                                 ? JoinPath(FolderOf(plan_.front().Target), "~" + BaseName(plan_.front().Target) + ".jnl")
                                 : StepNotePath(disk::ReplacedFile(note_, false));
    copies.push_back(home);
    for (const std::string& folder : folders) {
        const std::string copy = JoinPath(folder, BaseName(home));
        if (!SameFile(FolderOf(home), folder) &&
            std::none_of(copies.begin(), copies.end(), [&](const std::string& c) { return SameFile(c, copy); }))
            copies.push_back(copy);
    }
    // What an earlier step of this name left is settled first.
    for (const std::string& copy : copies) {
        if (!Exists(copy)) continue;
        const NoteSettlement earlier = SettleNote(copy);
        if (earlier.What == NoteSettlement::Outcome::UnderWay) return fail(Status::Failure(copy, UnderWayText(earlier)));
        if (!earlier) return fail(earlier.Failure);
    }

    // Every name the step will make, each new content's written beside it.
    Note note;
    note.Step = what_;
    const ProcessIdentity self = OwnIdentity();
    note.Computer = self.Computer;
    note.Process = self.Process;
    note.Started = self.Started;
    note.Taken = false;
    note.Token = StepToken();
    note.Copies = copies;
    std::erase_if(plan_, [](const Planned& p) { return p.Skipped; });
    if (plan_.empty()) return out;
    for (std::size_t i = 0; i < plan_.size(); ++i) {
        Planned& p = plan_[i];
        // Named beside the target as its folder's copy of the note names that folder.
        std::size_t k = 0;
        while (k + 1 < copies.size() && !SameFile(FolderOf(copies[k]), FolderOf(p.Target))) ++k;
        const std::string beside = JoinPath(FolderOf(copies[k]), BaseName(p.Target));
        const bool adopted = p.Adopted && !p.Adopted->temporary_.empty();
        if (p.What != Change::Delete) p.Staged = adopted ? p.Adopted->temporary_ : MadeName(beside, "new", note, i);
        if (p.What != Change::NewFolder) p.Kept = MadeName(beside, "old", note, i);
    }

    // Every new content whole on the disk first, where it needs no name yet; the writes of the
    // rewrites taken over started together so that their syncs wait for the disk together.
    for (Planned& p : plan_) {
        if (p.Adopted && p.Synced && p.Adopted->IsOpen() && !p.Adopted->failed_) {
            if (std::fflush(p.Adopted->Stream()) != 0) {
                p.Adopted->Fail(p.Adopted->Target(), "cannot be written", errno);
                continue;
            }
            disk::StartWriteBack(::fileno(p.Adopted->Stream()));
        }
    }
    for (Planned& p : plan_)
        if (Status prepared = Prepare(p); !prepared) return fail(prepared);
    std::erase_if(plan_, [](const Planned& p) { return p.Skipped; });
    if (plan_.empty()) return out;

    // The note that names all the step will make stands before any of it has a name: whatever a
    // kill leaves, the note names.
    for (std::size_t i = 0; i < plan_.size(); ++i) {
        const Planned& p = plan_[i];
        NoteFile f{p.What, p.Target, p.Staged, p.Kept, std::nullopt, std::nullopt};
        f.Adopted = p.Adopted != nullptr;
        note.Files.push_back(std::move(f));
    }
    {
        const std::string text = EncodeNote(note);
        for (std::size_t i = 0; i < copies.size(); ++i) {
            int fd = -1;
            if (Status made = WriteStagingNote(copies[i], text, synced, fd); !made) {
                // A disk that takes nothing more is told of the user's file, not of the note.
                if (made.SystemCause.empty()) return fail(made);
                std::string file = plan_.front().Target;
                for (const Planned& p : plan_)
                    if (SameFile(FolderOf(p.Target), FolderOf(copies[i]))) {
                        file = p.Target;
                        break;
                    }
                return fail(Status::SystemFailure(file, "cannot be written", made.SystemError));
            }
            held.Hold(i, fd);
            written.push_back(copies[i]);
        }
    }
    for (Planned& p : plan_)
        if (Status staged = Stage(p); !staged) return fail(staged);

    // The step is taken: its note, with what each file holds now and what it will hold, goes in
    // place of the staging note in every folder, and reaches the disk before the first rename.
    note.Taken = true;
    note.Files.clear();
    for (const Planned& p : plan_) note.Files.push_back({p.What, p.Target, p.Staged, p.Kept, p.Before, p.After});
    {
        const std::string text = EncodeNote(note);
        for (std::size_t i = 0; i < copies.size(); ++i) {
            int fd = -1;
            temporaries.push_back(CopyTemporary(note, i));
            if (Status made = WriteTakenNote(copies[i], temporaries.back(), text, synced, fd); !made) return fail(made);
            temporaries.pop_back();
            held.Hold(i, fd);
        }
    }
    if (synced) {
        std::vector<std::string> noteFolders = folders;
        for (const std::string& copy : copies) noteFolders.push_back(FolderOf(copy));
        SyncFolders(noteFolders);
    }

    std::size_t done = 0;
    Status failure;
    for (; done < plan_.size(); ++done) {
        if (Status placed = PutInPlace(plan_[done]); !placed) {
            failure = placed;
            break;
        }
        plan_[done].Done = true;
        if (plan_[done].Adopted) plan_[done].Adopted = nullptr;
    }
    if (failure.Ok) {
        if (synced) SyncFolders(folders);
        RemoveNoteCopies(written);
        for (Planned& p : plan_)
            if (!p.Kept.empty()) ::unlink(p.Kept.c_str());
        plan_.clear();
        return out;
    }

    // A change that failed: this process undoes its own at once.
    out.Failure = failure;
    for (std::size_t k = done; k-- > 0;) {
        Planned& p = plan_[k];
        if (Status back = PutBack(p); !back) {
            if (out.PutBack.Ok) out.PutBack = back;
            out.LeftReplaced.insert(out.LeftReplaced.begin(), p.Target);
        } else {
            p.Done = false;
        }
    }
    if (synced) SyncFolders(folders);
    if (out.LeftReplaced.empty()) {
        cleanUp();
    } else {
        // The note stays, naming what is left changed; so does what it names.
        for (Planned& p : plan_)
            if (p.Adopted) p.Adopted->Discard();
    }
    plan_.clear();
    return out;
}

// ---- Settling ----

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

// What a note names that the step made beside its files, and is there now.
std::vector<std::string> LeftoversNamed(const Note& note) {
    std::vector<std::string> named;
    for (const NoteFile& f : note.Files)
        for (const std::string* leftover : {&f.Staged, &f.Kept})
            if (!leftover->empty() && Exists(*leftover)) named.push_back(*leftover);
    for (std::size_t k = 0; !note.OlderForm && k < note.Copies.size(); ++k)
        if (const std::string temporary = CopyTemporary(note, k); Exists(temporary)) named.push_back(temporary);
    return named;
}

bool SameStep(const Note& a, const Note& b) {
    return a.Step == b.Step && a.Computer == b.Computer && a.Process == b.Process && a.Started == b.Started;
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

NoteSettlement SettleNote(const std::string& notePath) {
    NoteSettlement s;
    const std::string found = ResolveExisting(notePath);
    if (found.empty()) return s;
    s.Note = found;
    const auto unsettled = [&](Reason why, Status failure) {
        s.What = Outcome::Unsettled;
        s.Why = why;
        s.Failure = std::move(failure);
        return s;
    };
    const auto underWay = [&](const Note& note) {
        s.Step = note.Step;
        s.Process = note.Process;
        s.Started = note.Started;
        s.Computer = note.Computer;
        s.What = Outcome::UnderWay;
        return s;
    };
    for (int look = 0; look < 10; ++look) {
        const MakerLook maker = LookAtMaker(found);
        if (!maker.There) return NoteSettlement{};
        auto bytes = ReadFileBytes(found);
        if (!bytes) {
            if (!Exists(found)) return NoteSettlement{};
            return unsettled(Reason::Failed, bytes.Failure());
        }
        s.NoteBytes = *bytes;
        const Decoded decoded = DecodeNote(*bytes);
        // Its maker holds it: the note is its maker's. While it only names what the step is
        // making (or is still being written), nothing of the user's has changed: nothing stands.
        if (maker.Held) {
            if (decoded.Why != Reason::None || !decoded.Value.Taken) return NoteSettlement{};
            return underWay(decoded.Value);
        }
        if (decoded.Why != Reason::None) {
            // A step over two folders is settled from the copy of its note that reads whole.
            if (decoded.Why == Reason::Damaged)
                if (const auto whole = WholeCopyOf(found, *bytes)) return SettleNote(*whole);
            // What it noted cannot be told, nor what it made: nothing is named for removal
            // with it (a copy of it elsewhere that reads may name those).
            s.Notes = {found};
            return unsettled(decoded.Why, Status::Failure(found, ReasonText(decoded.Why)));
        }
        const Note& note = decoded.Value;
        s.Step = note.Step;
        s.Process = note.Process;
        s.Started = note.Started;
        s.Computer = note.Computer;
        // The copies as the note names them, and the one found where it was reached another way.
        s.Notes = EachFileOnce(note.Copies);
        if (std::none_of(s.Notes.begin(), s.Notes.end(), [&](const std::string& c) { return SameFile(c, found); }))
            s.Notes.insert(s.Notes.begin(), found);
        // A maker on another computer is never taken for dead: its own computer settles its
        // note. On this one, a note of the form before (whose maker holds no lock) is its
        // maker's while that process runs.
        if (!IsThisComputer(note.Computer) || StepRuns(note.Process, note.Started)) return underWay(note);
        NoteTurn turn;
        if (!turn.Take(s.Notes, found)) {
            if (!Exists(found)) return NoteSettlement{};  // settled by another meanwhile
            continue;
        }
        auto again = ReadFileBytes(found);
        if (!again || *again != *bytes) continue;  // another step's note by now: read it again
        if (LookAtMaker(found).Held) return note.Taken ? underWay(note) : NoteSettlement{};

        // The other copies, as they stand: a step is taken once every copy says so.
        bool allTaken = note.Taken;
        std::string takenElsewhere;
        for (const std::string& copy : s.Notes) {
            if (SameFile(copy, found)) continue;
            const auto other = ReadFileBytes(copy);
            const Decoded read = other ? DecodeNote(*other) : Decoded{Reason::Damaged, {}};
            const bool same = read.Why == Reason::None && SameStep(read.Value, note);
            if (!same || !read.Value.Taken) allTaken = false;
            if (same && read.Value.Taken && takenElsewhere.empty()) takenElsewhere = copy;
        }
        s.Files.clear();
        if (!note.Taken) {
            // The step was making what it would need when it was cut off: nothing of the user's
            // was changed. Where another copy says it was taken, that one settles it.
            if (!takenElsewhere.empty()) {
                turn.Release();
                return SettleNote(takenElsewhere);
            }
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
        for (const NoteFile& f : note.Files) {
            auto file = Classify(f, note.OlderForm);
            if (!file) return unsettled(Reason::Failed, file.Failure());
            s.Files.push_back(std::move(*file));
        }
        const auto all = [&](auto test) { return std::all_of(s.Files.begin(), s.Files.end(), test); };
        const bool forward = all([](const StepFile& f) { return f.Now != State::ChangedSince; });
        // A copy of the note that never stood means the step was never taken: nothing it noted
        // was changed, and only what it left aside goes.
        const bool notTaken = !forward && !allTaken && all([](const StepFile& f) { return f.HoldsBefore; });
        s.Leftovers = LeftoversNamed(note);
        if (!forward && !notTaken) return unsettled(Reason::ChangedSince, Status::Failure(found, ReasonText(Reason::ChangedSince)));

        std::vector<std::string> folders;
        if (forward) {
            for (std::size_t i = 0; i < note.Files.size(); ++i) {
                StepFile& file = s.Files[i];
                if (file.Now == State::Done) continue;
                FileStep::Planned p;
                p.What = note.Files[i].What;
                p.Target = note.Files[i].Target;
                p.Staged = note.Files[i].Staged;
                p.Kept = note.Files[i].Kept;
                if (Status placed = PutInPlace(p, note.OlderForm); !placed) return unsettled(Reason::Failed, placed);
                file.Now = State::Done;
                file.HoldsBefore = false;
                file.Staged.clear();
                s.PutInPlace.push_back(file.Target);
                folders.push_back(FolderOf(file.Target));
            }
            SyncFolders(folders);
        }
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
    return unsettled(Reason::Failed, Status::Failure(found, "keeps changing while it is read"));
}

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

std::string SettlementText(const NoteSettlement& s) {
    std::string text;
    switch (s.What) {
        case Outcome::NoNote: return text;
        case Outcome::UnderWay:
            if (s.Step.empty()) return s.Note + " notes a step that another program is still making.";
            if (!IsThisComputer(s.Computer))
                return s.Note + " notes a step (" + s.Step + ") that " + MakerText(s) +
                       " is making, or was making when it was cut off: the programs on " + s.Computer +
                       " settle it when they next start there.";
            return s.Note + " notes a step (" + s.Step + ") that " + MakerText(s) + " is still making.";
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
    for (const StepFile& f : s.Files) {
        text += f.Target + " : ";
        switch (f.Now) {
            case State::Done:
                text += f.What == StepFile::Change::Delete ? "deleted, as the step leaves it" : "holds the step's new content";
                break;
            case State::ToDo:
                text += "holds what it held before; the step's new content is in " + f.Staged;
                break;
            case State::ChangedSince:
                text += f.HoldsBefore ? "holds what it held before" : "changed since the step";
                text += f.Staged.empty() ? "; the step's new content is gone" : "; the step's new content is in " + f.Staged;
                break;
        }
        text += "\n";
    }
    if (s.Files.empty() && !s.Leftovers.empty()) {
        text += "Left by programs that have ended, perhaps by this step:\n";
        for (const std::string& leftover : s.Leftovers) text += leftover + "\n";
    }
    const bool waiting = std::any_of(s.Files.begin(), s.Files.end(), [](const StepFile& f) { return !f.Staged.empty(); });
    text += "Keep the files you want";
    if (waiting) text += " (a new content named above may be renamed over its file)";
    text += ", then let the note be removed";
    if (!s.Leftovers.empty()) text += " with what the step left";
    text += ": every file stays as it is then.";
    return text;
}

Status ClearNote(const NoteSettlement& s) {
    if (s.What != Outcome::Unsettled) return Status::Success();
    NoteTurn turn;
    if (!turn.Take(s.Notes, s.Note)) {
        if (!Exists(s.Note)) return Status::Success();
        return Status::Failure(s.Note, "cannot be locked");
    }
    auto bytes = ReadFileBytes(s.Note);
    if (!bytes) return bytes.Failure();
    if (*bytes != s.NoteBytes) return Status::Failure(s.Note, "has changed since it was read: settle it again");
    // A whole note of another step under the same name in another folder stays with what it names.
    const Decoded decoded = DecodeNote(*bytes);
    const std::vector<std::string> copies =
        decoded.Why == Reason::None ? ThisStepsCopies(s.Notes, s.Note, decoded.Value) : std::vector<std::string>{s.Note};
    std::vector<std::string> folders;
    for (const std::string& leftover : s.Leftovers) {
        if (!Exists(leftover)) continue;
        if (!RemoveLeftover(leftover)) return Status::SystemFailure(leftover, "cannot be deleted", errno);
        folders.push_back(FolderOf(leftover));
    }
    for (const std::string& copy : copies) {
        if (!Exists(copy)) continue;
        disk::Observe(CommitPoint::BeforeNoteRemoved, copy);
        if (::unlink(copy.c_str()) != 0 && errno != ENOENT) return Status::SystemFailure(copy, "cannot be deleted", errno);
        folders.push_back(FolderOf(copy));
    }
    SyncFolders(folders);
    return Status::Success();
}

bool CanPutOldBack(const NoteSettlement& s) {
    if (s.What != Outcome::Unsettled || s.Files.empty()) return false;
    if (s.Why != Reason::ChangedSince && s.Why != Reason::Failed) return false;
    return std::all_of(s.Files.begin(), s.Files.end(), OldContentToBeHad);
}

Status PutOldBack(const NoteSettlement& s) {
    if (s.What != Outcome::Unsettled) return Status::Failure(s.Note, "notes no step to put back: settle it again");
    NoteTurn turn;
    if (!turn.Take(s.Notes, s.Note)) {
        if (!Exists(s.Note)) return Status::Failure(s.Note, "is gone: settle it again");
        return Status::Failure(s.Note, "cannot be locked");
    }
    auto bytes = ReadFileBytes(s.Note);
    if (!bytes) return bytes.Failure();
    if (*bytes != s.NoteBytes) return Status::Failure(s.Note, "has changed since it was read: settle it again");
    if (LookAtMaker(s.Note).Held) return Status::Failure(s.Note, "notes a step that another program is still making");
    const Decoded decoded = DecodeNote(*bytes);
    if (decoded.Why != Reason::None || !decoded.Value.Taken)
        return Status::Failure(s.Note, "does not say what its files held before");
    const Note& note = decoded.Value;
    // Every file as it stands now, under the note's turn: nothing is done unless all can be.
    std::vector<StepFile> now;
    for (const NoteFile& f : note.Files) {
        auto file = Classify(f, note.OlderForm);
        if (!file) return file.Failure();
        if (!OldContentToBeHad(*file)) {
            if (file->Now == State::Done) return Status::Failure(f.Target, "cannot be put back: what it held before is gone");
            return Status::Failure(f.Target, "has changed since the step: it is not put back over that");
        }
        now.push_back(std::move(*file));
    }
    std::vector<std::string> folders;
    // The new contents still waiting go first: from then on a file holds its old content with
    // none waiting, and a kill leaves a note that the next settlement names, never completes.
    for (const NoteFile& f : note.Files) {
        if (f.Staged.empty() || !Exists(f.Staged)) continue;
        // One that the step put in place is its file now.
        if (f.What == Change::NewFolder && SameFile(f.Staged, f.Target)) continue;
        if (!RemoveLeftover(f.Staged)) return Status::SystemFailure(f.Staged, "cannot be deleted", errno);
        folders.push_back(FolderOf(f.Staged));
    }
    SyncFolders(folders);
    for (std::size_t i = 0; i < note.Files.size(); ++i) {
        const NoteFile& f = note.Files[i];
        const StepFile& file = now[i];
        if (file.HoldsBefore) continue;
        disk::Observe(CommitPoint::BeforeRename, f.Target);
        switch (f.What) {
            case Change::Replace:
                if (!f.Before) {
                    if (::unlink(f.Target.c_str()) != 0 && errno != ENOENT)
                        return Status::SystemFailure(f.Target, "cannot be put back as it was (deleted)", errno);
                } else if (::rename(f.Kept.c_str(), f.Target.c_str()) != 0) {
                    return Status::SystemFailure(f.Target, "cannot be put back as it was", errno);
                }
                break;
            case Change::Delete: {
                // Back as a second name of what was kept aside (a copy where the disk gives
                // none), so that the kept one stands until the note goes: a kill before that
                // leaves a file the note cannot delete again.
                if (Status back = KeepAside(f.Kept, f.Target); !back)
                    return Status::SystemFailure(f.Target, "cannot be put back as it was", back.SystemError);
                break;
            }
            case Change::NewFolder: {
                // Out of the way whole first, then removed.
                if (::rename(f.Target.c_str(), f.Staged.c_str()) != 0)
                    return Status::SystemFailure(f.Target, "cannot be put back as it was (removed)", errno);
                if (!RemoveLeftover(f.Staged)) return Status::SystemFailure(f.Staged, "cannot be deleted", errno);
                break;
            }
        }
        disk::Observe(CommitPoint::AfterRename, f.Target);
        folders.push_back(FolderOf(f.Target));
    }
    SyncFolders(folders);
    // Every file holds its old content: the note goes, then what it kept aside.
    RemoveNoteCopies(ThisStepsCopies(s.Notes, s.Note, note));
    for (const std::string& leftover : LeftoversNamed(note)) {
        RemoveLeftover(leftover);
        folders.push_back(FolderOf(leftover));
    }
    SyncFolders(folders);
    return Status::Success();
}

std::string RemedyQuestion(const NoteSettlement& s, const std::string& keepQuestion) {
    if (!CanPutOldBack(s)) return keepQuestion.empty() ? "Remove The Note Now, Keeping Every File As It Is ?" : keepQuestion;
    return "Put Back What Every File Of The Step Held Before It ?\n\n"
           "Yes: every file named above gets what it held before the step; what the step made is removed.\n"
           "No: every file stays as it is now, and what the files held before the step, kept aside, is removed.\n"
           "Cancel: nothing is changed; the note stays, and the step stays stopped until it is settled.";
}

RemedyOutcome OfferRemedy(Ui& ui, const std::string& text, const NoteSettlement& s, const std::string& keepQuestion) {
    RemedyOutcome out;
    Message m;
    m.title = "Tarnivex";
    m.text = text + "\n\n" + RemedyQuestion(s, keepQuestion);
    if (CanPutOldBack(s)) {
        m.buttons = MessageButtons::YesNoCancel;
        m.defaultButton = MessageAnswer::Cancel;
        switch (ui.ShowMessage(m)) {
            case MessageAnswer::Yes: out.Chosen = RemedyChoice::PutOldBack; break;
            case MessageAnswer::No: out.Chosen = RemedyChoice::KeepAsNow; break;
            default: return out;
        }
    } else {
        m.buttons = MessageButtons::YesNo;
        m.defaultButton = MessageAnswer::No;
        if (ui.ShowMessage(m) != MessageAnswer::Yes) return out;
        out.Chosen = RemedyChoice::KeepAsNow;
    }
    out.Done = out.Chosen == RemedyChoice::PutOldBack ? PutOldBack(s) : ClearNote(s);
    return out;
}

// ---- The folders' locks ----

namespace {

std::mutex heldGuard;
// The folders whose locks this process holds, each by the folder itself (however it is
// spelled): the lock, shared by every FolderLock of the one thread that took it, and let go with
// the last of them. Another thread of the process waits for it as another program does: the
// background receive files on a thread of its own while the windows make their steps.
struct FolderHold {
    int Count = 0;
    std::shared_ptr<OwnerLock> Lock;
    std::thread::id Thread;
    std::string Holder;  // what its lock's file tells the others
};
std::map<std::string, FolderHold>& HeldFolders() {
    static std::map<std::string, FolderHold> held;
    static int holder = 0;
    // A child forked from a holder holds nothing of its own: the locks stay its parent's (their
    // files are neither removed nor let go here).
    if (const int self = static_cast<int>(::getpid()); holder != self) {
        static std::vector<std::shared_ptr<OwnerLock>> parents;
        for (auto& [key, hold] : held) parents.push_back(std::move(hold.Lock));
        held.clear();
        holder = self;
    }
    return held;
}

// A folder as it is found on the disk, and the key of its lock: the folder itself, so that a
// symbolic link or a second mount point meets the same lock (one that is not there: its path).
struct LockedFolder {
    std::string Path;
    std::string Key;
};
LockedFolder LockKey(const std::string& folder) {
    std::string plain = folder;
    while (plain.size() > 1 && plain.back() == '/') plain.pop_back();
    const std::string found = ResolveExisting(plain);
    LockedFolder locked{found.empty() ? plain : found, {}};
    if (const auto id = Identity(locked.Path))
        locked.Key = "folder " + std::to_string(id->first) + " " + std::to_string(id->second);
    else
        locked.Key = "~" + locked.Path;  // after every folder that is there
    return locked;
}

// Quiet looks before the user is told, and the pause between two looks (milliseconds).
constexpr int kQuietLooks = 5;
constexpr int kLookPause = 100;

}  // namespace

FolderLock::~FolderLock() { Release(); }

void FolderLock::Release() {
    std::vector<std::shared_ptr<OwnerLock>> letGo;
    {
        const std::lock_guard<std::mutex> guard(heldGuard);
        auto& map = HeldFolders();
        for (const std::string& key : held_) {
            const auto it = map.find(key);
            if (it == map.end() || --it->second.Count > 0) continue;
            letGo.push_back(std::move(it->second.Lock));
            map.erase(it);
        }
    }
    held_.clear();
    // Removed and released outside the guard.
    letGo.clear();
}

bool HoldsFolderLock(const std::string& folder) {
    const std::lock_guard<std::mutex> guard(heldGuard);
    const auto& map = HeldFolders();
    const auto it = map.find(LockKey(folder).Key);
    return it != map.end() && it->second.Thread == std::this_thread::get_id();
}

FolderLock::Outcome FolderLock::TryTake(const std::vector<std::string>& folders, const std::string& holder) {
    Release();
    status_ = Status::Success();
    holder_.reset();
    heldFolder_.clear();
    std::vector<LockedFolder> keys;
    for (const std::string& folder : folders) keys.push_back(LockKey(folder));
    // One order, each folder once however it is spelled.
    std::sort(keys.begin(), keys.end(), [](const LockedFolder& a, const LockedFolder& b) { return a.Key < b.Key; });
    keys.erase(std::unique(keys.begin(), keys.end(), [](const LockedFolder& a, const LockedFolder& b) { return a.Key == b.Key; }),
               keys.end());
    for (const auto& [folder, key] : keys) {
        std::optional<LockOwner> sibling;  // another thread of this process holds it
        {
            const std::lock_guard<std::mutex> guard(heldGuard);
            auto& map = HeldFolders();
            if (const auto it = map.find(key); it != map.end()) {
                if (it->second.Thread == std::this_thread::get_id()) {
                    ++it->second.Count;
                    held_.push_back(key);
                    continue;
                }
                const ProcessIdentity self = OwnIdentity();
                sibling = LockOwner{self.Process, self.Started, it->second.Holder, self.Computer};
            }
        }
        if (sibling) {
            holder_ = std::move(sibling);
            heldFolder_ = folder;
            Release();
            return Outcome::HeldByAnother;
        }
        auto lock = std::make_shared<OwnerLock>();
        const OwnerLock::Outcome outcome = lock->TryLock(JoinPath(folder, kFolderLockName), holder);
        if (outcome != OwnerLock::Outcome::Taken) {
            if (outcome == OwnerLock::Outcome::Failed) {
                // Told by the folder, which the user knows; its lock's file is the suite's own.
                status_ = lock->Failure();
                status_.File = folder;
                if (status_.SystemError != 0) status_.Cause = "cannot be written";
            } else {
                holder_ = ReadLockOwner(JoinPath(folder, kFolderLockName));
                heldFolder_ = folder;
            }
            Release();
            return outcome == OwnerLock::Outcome::Failed ? Outcome::Failed : Outcome::HeldByAnother;
        }
        {
            const std::lock_guard<std::mutex> guard(heldGuard);
            HeldFolders()[key] = FolderHold{1, std::move(lock), std::this_thread::get_id(), holder};
        }
        held_.push_back(key);
    }
    return Outcome::Taken;
}

std::string FolderWaitText(const std::optional<LockOwner>& holder, const std::string& folder) {
    const std::string who = holder ? HolderText(holder->Note, holder->Process, holder->Computer) : HolderText({}, 0);
    return "Waiting For " + who + " To Finish In " + folder;
}

FolderLock::Outcome FolderLock::Take(const std::vector<std::string>& folders, const std::string& holder, Ui& ui) {
    for (int look = 0;; ++look) {
        const Outcome outcome = TryTake(folders, holder);
        if (outcome != Outcome::HeldByAnother) return outcome;
        if (look >= kQuietLooks) break;
        ui.WaitForEvents(kLookPause);
    }
    WaitWindow* const window = WaitWindowOf(ui);
    if (!window) {
        // Nobody may be there to watch a window: the question's default gives up.
        for (;;) {
            Message question;
            question.text = FolderWaitText(holder_, heldFolder_) + " ?\n\nRetry When It Has Finished ?";
            question.buttons = MessageButtons::RetryCancel;
            question.defaultButton = MessageAnswer::Cancel;
            if (ui.ShowMessage(question) != MessageAnswer::Retry) return Outcome::GaveUp;
            const Outcome outcome = TryTake(folders, holder);
            if (outcome != Outcome::HeldByAnother) return outcome;
        }
    }
    std::string caption = FolderWaitText(holder_, heldFolder_);
    window->ShowWaiting(caption);
    for (;;) {
        ui.WaitForEvents(kLookPause);
        if (window->WaitCancelled()) {
            window->HideWaiting();
            return Outcome::GaveUp;
        }
        const Outcome outcome = TryTake(folders, holder);
        if (outcome != Outcome::HeldByAnother) {
            window->HideWaiting();
            return outcome;
        }
        // Another program may hold it by now.
        if (const std::string now = FolderWaitText(holder_, heldFolder_); now != caption) {
            caption = now;
            window->ShowWaiting(caption);
        }
    }
}

}  // namespace tarnivex

// ---- The steps of atomic_file.h on the journal ----

namespace tarnivex {

namespace {

// The note of a journal path as callers give it; where none stands there but a file holds the
// path itself (a note of an older form), that one, which is named and never read.
NoteSettlement SettleGiven(const std::string& journal) {
    NoteSettlement s = SettleNote(StepNotePath(journal));
    if (s.What == NoteSettlement::Outcome::NoNote && StepNotePath(journal) != journal && !ResolveExisting(journal).empty())
        s = SettleNote(journal);
    return s;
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
        case NoteSettlement::Outcome::Unsettled: c.What = CommitSettlement::Outcome::Unsettled; break;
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
        return Status::Failure(earlier.Note, "notes a step that process " + std::to_string(earlier.Process) +
                                                 " is still making");
    if (!earlier) return earlier.Failure;
    if (earlier.What == NoteSettlement::Outcome::Completed && DirectoryExists(folder)) return Status::Success();
    FileStep step(Named("Copy Into", {folder}), journal);
    step.NewFolder(folder, sources);
    return step.Commit().Failure;
}

Status FinishFolderCopy(const std::string&, const std::string& journal) { return FinishedOrLeft(SettleGiven(journal)); }

}  // namespace tarnivex
