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

constexpr const char* kMark = "TARNIVEX STEP 3";
// Whole notes of the forms before this one: named, never read.
constexpr const char* kOlderMarks[] = {"TARNIVEX GROUP 1", "TARNIVEX COMMIT 2"};
constexpr unsigned long long kFilesAtMost = 100000;
constexpr unsigned long long kCopiesAtMost = 64;
constexpr std::size_t kBuffer = 1 << 16;
// Room left in a name component for a leftover's suffix.
constexpr std::size_t kLongestStem = 200;

bool EndsWithIgnoreCase(const std::string& text, const std::string& end) {
    return text.size() >= end.size() && EqualsIgnoreCase(text.substr(text.size() - end.size()), end);
}

// ".new", ".old" or ".tmp", the process, "-" and six letters or digits, at the end of the name.
bool ParseLeftover(const std::string& name, int* process) {
    for (const char* tag : {".new", ".old", ".tmp"}) {
        const auto at = name.rfind(tag);
        if (at == std::string::npos || at == 0) continue;
        std::size_t i = at + 4;
        const std::size_t digits = i;
        long long number = 0;
        while (i < name.size() && name[i] >= '0' && name[i] <= '9' && i - digits < 10) number = number * 10 + (name[i++] - '0');
        if (i == digits || i >= name.size() || name[i] != '-' || number <= 0 || number > INT_MAX) continue;
        if (name.size() - i - 1 != 6) continue;
        bool plain = true;
        for (std::size_t k = i + 1; k < name.size(); ++k) {
            const char c = name[k];
            plain = plain && ((c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'));
        }
        if (!plain) continue;
        if (process) *process = static_cast<int>(number);
        return true;
    }
    return false;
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
};

struct Note {
    std::string Step;
    int Process = 0;
    unsigned long long Started = 0;
    std::vector<std::string> Copies;
    std::vector<NoteFile> Files;
};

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
    body += std::to_string(note.Process) + "\n" + std::to_string(note.Started) + "\n";
    body += std::to_string(note.Copies.size()) + "\n";
    for (const std::string& copy : note.Copies) PutText(body, copy);
    body += std::to_string(note.Files.size()) + "\n";
    for (const NoteFile& f : note.Files) {
        body += std::string(1, static_cast<char>(f.What)) + "\n";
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
    if (!mark || *mark != kMark) {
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
    const auto step = in.Text();
    const auto process = in.Number();
    const auto started = in.Number();
    const auto copies = in.Number();
    if (!step || !process || !started || !copies || *process == 0 || *process > INT_MAX || *copies == 0 ||
        *copies > kCopiesAtMost)
        return out;
    note.Step = *step;
    note.Process = static_cast<int>(*process);
    note.Started = *started;
    for (unsigned long long i = 0; i < *copies; ++i) {
        const auto copy = in.Text();
        if (!copy || copy->empty()) return out;
        note.Copies.push_back(*copy);
    }
    const auto count = in.Number();
    if (!count || *count == 0 || *count > kFilesAtMost) return out;
    for (unsigned long long i = 0; i < *count; ++i) {
        const auto what = in.Line();
        const auto target = in.Text();
        const auto staged = in.Text();
        const auto kept = in.Text();
        const auto before = ParseMark(in.Line());
        const auto after = ParseMark(in.Line());
        if (!what || what->size() != 1 || !target || target->empty() || !staged || !kept || !before || !after) return out;
        NoteFile f{static_cast<Change>((*what)[0]), *target, *staged, *kept, *before, *after};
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
            default: return out;
        }
        note.Files.push_back(std::move(f));
    }
    if (in.Line() != std::optional<std::string>("END") || in.At() != text.size()) return out;
    out.Why = Reason::None;
    return out;
}

// ---- Names of a step's own files ----

std::string StemOf(const std::string& target) {
    std::string stem = BaseName(target);
    if (stem.size() > kLongestStem) stem.resize(kLongestStem);
    return JoinPath(ParentPath(target), stem);
}

std::string RandomTail() {
    static std::mutex guard;
    static std::mt19937_64 random{std::random_device{}()};
    static const char letters[] = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
    const std::lock_guard<std::mutex> lock(guard);
    std::string tail;
    for (int i = 0; i < 6; ++i) tail += letters[random() % (sizeof letters - 1)];
    return tail;
}

std::string LeftoverPattern(const std::string& target, const char* tag) {
    return StemOf(target) + tag + std::to_string(::getpid()) + "-XXXXXX";
}

// A new file of its own name beside `target`, open for writing; -1 with errno set.
int MakeStagedFile(const std::string& target, std::string& name) {
    const std::string pattern = LeftoverPattern(target, ".new");
    std::vector<char> buffer(pattern.begin(), pattern.end());
    buffer.push_back('\0');
    const int fd = ::mkostemp(buffer.data(), O_CLOEXEC);
    if (fd >= 0) name = buffer.data();
    return fd;
}

// The target's present content under a second name beside it: the same file where the file
// system gives one (nothing is copied), else a copy.
Result<std::string> KeepAside(const std::string& target) {
    for (int attempt = 0; attempt < 100; ++attempt) {
        const std::string kept = StemOf(target) + ".old" + std::to_string(::getpid()) + "-" + RandomTail();
        if (::link(target.c_str(), kept.c_str()) == 0) return kept;
        if (errno == EEXIST) continue;
        auto bytes = ReadFileBytes(target);
        if (!bytes) return bytes.Failure();
        const int fd = ::open(kept.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
        if (fd < 0) {
            if (errno == EEXIST) continue;
            return Status::SystemFailure(kept, "cannot be written", errno);
        }
        std::size_t done = 0;
        int cause = 0;
        while (done < bytes->size() && cause == 0) {
            const ssize_t n = ::write(fd, bytes->data() + done, bytes->size() - done);
            if (n < 0 && errno == EINTR) continue;
            if (n <= 0) cause = n < 0 ? errno : ENOSPC;
            else done += static_cast<std::size_t>(n);
        }
        if (::close(fd) != 0 && cause == 0) cause = errno;
        if (cause != 0) {
            ::unlink(kept.c_str());
            return Status::SystemFailure(kept, "cannot be written", cause);
        }
        return kept;
    }
    return Status::SystemFailure(target, "cannot be kept aside", EEXIST);
}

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

std::string FolderOf(const std::string& path) {
    const std::string parent = ParentPath(path);
    return parent.empty() ? std::string(".") : parent;
}

bool StepRuns(int process, unsigned long long started) {
    return process != static_cast<int>(::getpid()) && ProcessRuns(process) &&
           (started == 0 || ProcessStartTime(process) == started);
}

// The copies of a note locked in their order, so that two settlers take turns on one step,
// whichever copy each found. Released when it goes.
class NoteTurn {
public:
    ~NoteTurn() {
        for (const int fd : fds_) ::close(fd);
    }
    // False where `found` no longer holds the note it held (settled meanwhile). A copy reached
    // through two spellings is one file, locked once: a second open of it would wait on the first.
    bool Take(const std::vector<std::string>& copies, const std::string& found) {
        std::vector<std::pair<dev_t, ino_t>> held;
        for (const std::string& copy : copies) {
            const int fd = ::open(copy.c_str(), O_RDONLY | O_CLOEXEC);
            if (fd < 0) continue;
            struct stat opened {};
            if (::fstat(fd, &opened) != 0 ||
                std::find(held.begin(), held.end(), std::make_pair(opened.st_dev, opened.st_ino)) != held.end()) {
                ::close(fd);
                continue;
            }
            int locked;
            do {
                locked = ::flock(fd, LOCK_EX);
            } while (locked != 0 && errno == EINTR);
            if (locked != 0 || Identity(copy) != std::make_pair(opened.st_dev, opened.st_ino)) {
                ::close(fd);
                continue;
            }
            fds_.push_back(fd);
            held.emplace_back(opened.st_dev, opened.st_ino);
        }
        const auto foundNow = Identity(found);
        return foundNow && std::find(held.begin(), held.end(), *foundNow) != held.end();
    }

private:
    std::vector<int> fds_;
};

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

bool IsStepLeftover(const std::string& name, int* process) { return ParseLeftover(name, process); }

bool IsJournalFile(const std::string& name) {
    return IsStepNote(name) || IsStepLeftover(name) || EqualsIgnoreCase(name, kFolderLockName);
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
    // Made by Commit.
    std::string Staged;
    std::string Kept;
    std::optional<ContentMark> Before;
    std::optional<ContentMark> After;
    bool Done = false;  // renamed into place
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

// The new content of a planned file written whole beside its target under a name of its own
// (synced where it must be), and its mark.
Status FileStep::Stage(Planned& p) {
    if (p.What == Change::Delete) {
        if (IsFolder(p.Target)) return Status::SystemFailure(p.Target, "cannot be deleted", EISDIR);
        auto before = MarkOf(p.Target);
        if (!before) return before.Failure();
        if (!*before) {
            p.Skipped = true;
            return Status::Success();
        }
        p.Before = *before;
        auto kept = KeepAside(p.Target);
        if (!kept) return kept.Failure();
        p.Kept = *kept;
        return Status::Success();
    }
    if (p.What == Change::NewFolder) {
        if (Exists(p.Target)) return Status::SystemFailure(p.Target, "cannot be created", EEXIST);
        const std::string pattern = LeftoverPattern(p.Target, ".new");
        std::vector<char> name(pattern.begin(), pattern.end());
        name.push_back('\0');
        if (!::mkdtemp(name.data())) return Status::SystemFailure(p.Target, "cannot be created", errno);
        p.Staged = name.data();
        const mode_t mask = 0666 & ~disk::NewFileMode();
        ::chmod(p.Staged.c_str(), 0777 & ~mask);
        for (const std::string& source : p.Sources) {
            const std::string found = ResolveExisting(source);
            auto bytes = ReadFileBytes(found.empty() ? source : found);
            if (!bytes) return bytes.Failure();
            const std::string copy = JoinPath(p.Staged, BaseName(source));
            const int fd = ::open(copy.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, disk::NewFileMode());
            if (fd < 0) return Status::SystemFailure(JoinPath(p.Target, BaseName(source)), "cannot be written", errno);
            int cause = WriteAll(fd, bytes->data(), bytes->size());
            if (cause == 0 && disk::TimedSync(fd) != 0) cause = errno;
            if (::close(fd) != 0 && cause == 0) cause = errno;
            if (cause != 0) return Status::SystemFailure(JoinPath(p.Target, BaseName(source)), "cannot be written", cause);
        }
        disk::SyncFolder(p.Staged);
        auto after = MarkOf(p.Staged);
        if (!after) return after.Failure();
        p.After = *after;
        return Status::Success();
    }

    auto before = MarkOf(p.Target);
    if (!before) return before.Failure();
    p.Before = *before;
    if (p.Adopted) {
        AtomicFile& file = *p.Adopted;
        if (!file.Seal()) return file.Failure();
        int fd = MakeStagedFile(p.Target, p.Staged);
        if (fd < 0) {
            const int cause = errno;
            file.Discard();
            return Status::SystemFailure(p.Target, "cannot be written", cause);
        }
        ::close(fd);
        if (::rename(file.temporary_.c_str(), p.Staged.c_str()) != 0) {
            const int cause = errno;
            ::unlink(p.Staged.c_str());
            p.Staged.clear();
            file.Discard();
            return Status::SystemFailure(p.Target, "cannot be written", cause);
        }
        file.temporary_.clear();
        auto after = MarkOf(p.Staged);
        if (!after) return after.Failure();
        if (!*after) return Status::SystemFailure(p.Staged, "cannot be read", ENOENT);
        p.After = *after;
    } else {
        const int fd = MakeStagedFile(p.Target, p.Staged);
        if (fd < 0) return Status::SystemFailure(p.Target, "cannot be written", errno);
        int cause = 0;
        ContentHasher hasher;
        if (p.Bytes) {
            cause = WriteAll(fd, p.Bytes->data(), p.Bytes->size());
            hasher.Add(*p.Bytes);
        } else {
            const std::string found = ResolveExisting(p.Source);
            const int in = found.empty() ? -1 : ::open(found.c_str(), O_RDONLY | O_CLOEXEC);
            if (in < 0) {
                const int why = found.empty() ? ENOENT : errno;
                ::close(fd);
                return Status::SystemFailure(p.Source, "cannot be read", why);
            }
            std::vector<char> buffer(kBuffer);
            while (cause == 0) {
                const ssize_t n = ::read(in, buffer.data(), buffer.size());
                if (n < 0 && errno == EINTR) continue;
                if (n < 0) {
                    const int why = errno;
                    ::close(in);
                    ::close(fd);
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
        if (::close(fd) != 0 && cause == 0) cause = errno;
        if (cause != 0) return Status::SystemFailure(p.Target, "cannot be written", cause);
        p.After = hasher.Finish();
    }
    // Kept aside so that a later rename that fails can put it back at once.
    if (p.Before && IsRegular(p.Target)) {
        auto kept = KeepAside(p.Target);
        if (!kept) return kept.Failure();
        p.Kept = *kept;
    }
    return Status::Success();
}

namespace {

// Puts a planned file in place: the one change of the step that others see.
Status PutInPlace(const FileStep::Planned& p) {
    disk::Observe(CommitPoint::BeforeRename, p.Target);
    switch (p.What) {
        case Change::Replace:
            if (::rename(p.Staged.c_str(), p.Target.c_str()) != 0)
                return Status::SystemFailure(p.Target, "cannot be replaced", errno);
            break;
        case Change::Delete:
            if (::unlink(p.Target.c_str()) != 0 && errno != ENOENT)
                return Status::SystemFailure(p.Target, "cannot be deleted", errno);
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
            p.Kept.clear();
            return Status::Success();
        case Change::Delete:
            if (::link(p.Kept.c_str(), p.Target.c_str()) != 0 && ::rename(p.Kept.c_str(), p.Target.c_str()) != 0)
                return Status::SystemFailure(p.Target, "cannot be put back as it was", errno);
            return Status::Success();
        case Change::NewFolder:
            if (::rename(p.Target.c_str(), p.Staged.c_str()) != 0)
                return Status::SystemFailure(p.Target, "cannot be put back as it was (removed)", errno);
            return Status::Success();
    }
    return Status::Success();
}

// The note written whole under a name of its own, synced, then linked in: a link never replaces,
// so a note another step made meanwhile stays its own.
Status WriteNoteCopy(const std::string& path, const std::string& text) {
    const std::string pattern = path + ".tmp" + std::to_string(::getpid()) + "-XXXXXX";
    std::vector<char> name(pattern.begin(), pattern.end());
    name.push_back('\0');
    const int fd = ::mkostemp(name.data(), O_CLOEXEC);
    if (fd < 0) return Status::SystemFailure(path, "cannot be written", errno);
    int cause = WriteAll(fd, text.data(), text.size());
    if (cause == 0 && disk::TimedSync(fd) != 0) cause = errno;
    if (cause == 0 && ::fchmod(fd, disk::NewFileMode()) != 0) cause = errno;
    if (::close(fd) != 0 && cause == 0) cause = errno;
    if (cause != 0) {
        ::unlink(name.data());
        return Status::SystemFailure(path, "cannot be written", cause);
    }
    disk::Observe(CommitPoint::BeforeRename, path);
    const int linked = ::link(name.data(), path.c_str());
    const int why = errno;
    ::unlink(name.data());
    if (linked != 0) {
        if (why == EEXIST) return Status::Failure(path, "belongs to a step another program is making: try again");
        return Status::SystemFailure(path, "cannot be written", why);
    }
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

}  // namespace

StepOutcome FileStep::Commit() {
    StepOutcome out;
    std::vector<std::string> written;  // note copies this step made
    const auto cleanUp = [&] {
        for (Planned& p : plan_) {
            if (p.Adopted) p.Adopted->Discard();
            if (!p.Staged.empty() && !p.Done) RemoveLeftover(p.Staged);
            if (!p.Kept.empty()) ::unlink(p.Kept.c_str());
        }
        for (const std::string& copy : written) ::unlink(copy.c_str());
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
    // every other folder that the step changes.
    std::vector<std::string> folders;
    bool synced = false;
    for (const Planned& p : plan_) {
        const std::string folder = FolderOf(p.Target);
        if (std::none_of(folders.begin(), folders.end(), [&](const std::string& f) { return SameFile(f, folder); }))
            folders.push_back(folder);
        synced = synced || p.Synced;
    }
    const bool noted = noted_ || synced;
    std::vector<std::string> copies;
    if (noted) {
        const std::string home =
            note_.empty() ? JoinPath(FolderOf(plan_.front().Target), "~" + BaseName(plan_.front().Target) + ".jnl")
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
            if (earlier.What == NoteSettlement::Outcome::UnderWay)
                return fail(Status::Failure(copy, "notes a step that process " + std::to_string(earlier.Process) +
                                                      " is still making"));
            if (!earlier) return fail(earlier.Failure);
        }
    }

    // Every new content whole on the disk first, its writes started together so that their
    // syncs wait for the disk together.
    for (Planned& p : plan_) {
        if (p.Adopted && p.Synced && p.Adopted->IsOpen() && !p.Adopted->failed_) {
            if (std::fflush(p.Adopted->Stream()) != 0) {
                p.Adopted->Fail(p.Adopted->Target(), "cannot be written", errno);
                continue;
            }
            disk::StartWriteBack(::fileno(p.Adopted->Stream()));
        }
    }
    for (Planned& p : plan_) {
        if (p.Skipped) continue;
        if (Status staged = Stage(p); !staged) return fail(staged);
    }
    std::erase_if(plan_, [](const Planned& p) { return p.Skipped; });
    if (plan_.empty()) return out;

    if (noted) {
        Note note;
        note.Step = what_;
        note.Process = static_cast<int>(::getpid());
        note.Started = ProcessStartTime(note.Process);
        note.Copies = copies;
        for (const Planned& p : plan_) note.Files.push_back({p.What, p.Target, p.Staged, p.Kept, p.Before, p.After});
        const std::string text = EncodeNote(note);
        for (const std::string& copy : copies) {
            if (Status made = WriteNoteCopy(copy, text); !made) return fail(made);
            written.push_back(copy);
        }
        // The note and the waiting contents' names reach the disk before the first rename.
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
        for (Planned& p : plan_)
            if (!p.Kept.empty()) ::unlink(p.Kept.c_str());
        RemoveNoteCopies(written);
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

// How one file of the step stands now.
Result<StepFile> Classify(const NoteFile& f) {
    StepFile file;
    file.What = ChangeOf(f.What);
    file.Target = f.Target;
    auto now = MarkOf(f.Target);
    if (!now) return now.Failure();
    file.HoldsBefore = *now == f.Before;
    std::optional<ContentMark> staged;
    if (!f.Staged.empty()) {
        auto s = MarkOf(f.Staged);
        if (!s) return s.Failure();
        staged = *s;
    }
    if (staged && staged == f.After) file.Staged = f.Staged;
    if (*now == f.After) {
        file.Now = State::Done;
    } else if (file.HoldsBefore) {
        if (f.What == Change::Delete) {
            // Not yet deleted only while the target is still the very file kept aside: one made
            // again with the old content after the delete is the user's.
            struct stat target {}, kept {};
            const bool same = ::stat(f.Target.c_str(), &target) == 0 && ::stat(f.Kept.c_str(), &kept) == 0 &&
                              target.st_dev == kept.st_dev && target.st_ino == kept.st_ino;
            file.Now = same ? State::ToDo : State::ChangedSince;
        } else {
            file.Now = file.Staged.empty() ? State::ChangedSince : State::ToDo;
        }
    }
    return file;
}

// The leftovers of processes that have ended in a folder, but those named in `keep`.
std::vector<std::string> DeadLeftovers(const std::string& folder, const std::vector<std::string>& keep = {}) {
    std::vector<std::string> found;
    const int self = static_cast<int>(::getpid());
    for (const DirEntry& e : ListDirectory(folder)) {
        int process = 0;
        if (!IsStepLeftover(e.name, &process) || process == self || ProcessRuns(process)) continue;
        const std::string path = JoinPath(folder, e.name);
        if (std::find(keep.begin(), keep.end(), path) == keep.end()) found.push_back(path);
    }
    return found;
}

// What the notes in `folder` that read name, but `except`.
std::vector<std::string> NamedByOtherNotes(const std::string& folder, const std::string& except) {
    std::vector<std::string> named;
    for (const DirEntry& e : ListDirectory(folder)) {
        const std::string path = JoinPath(folder, e.name);
        if (e.isDirectory || !IsStepNote(e.name) || path == except) continue;
        auto bytes = ReadFileBytes(path);
        if (!bytes) continue;
        const Decoded other = DecodeNote(*bytes);
        if (other.Why != Reason::None) continue;
        for (const NoteFile& f : other.Value.Files) {
            if (!f.Staged.empty()) named.push_back(f.Staged);
            if (!f.Kept.empty()) named.push_back(f.Kept);
        }
    }
    return named;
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
    for (int look = 0; look < 10; ++look) {
        auto bytes = ReadFileBytes(found);
        if (!bytes) {
            if (!Exists(found)) return NoteSettlement{};
            return unsettled(Reason::Failed, bytes.Failure());
        }
        s.NoteBytes = *bytes;
        const Decoded decoded = DecodeNote(*bytes);
        if (decoded.Why != Reason::None) {
            // What it noted cannot be told: the leftovers of processes that have ended beside it
            // may be its step's new contents, and are named, not removed; but not those another
            // note there names.
            s.Notes = {found};
            s.Leftovers = DeadLeftovers(FolderOf(found), NamedByOtherNotes(FolderOf(found), found));
            return unsettled(decoded.Why, Status::Failure(found, ReasonText(decoded.Why)));
        }
        const Note& note = decoded.Value;
        s.Step = note.Step;
        s.Process = note.Process;
        s.Started = note.Started;
        // The copies as the note names them, and the one found where it was reached another way.
        s.Notes = EachFileOnce(note.Copies);
        if (std::none_of(s.Notes.begin(), s.Notes.end(), [&](const std::string& c) { return SameFile(c, found); }))
            s.Notes.insert(s.Notes.begin(), found);
        if (StepRuns(note.Process, note.Started)) {
            s.What = Outcome::UnderWay;
            return s;
        }
        NoteTurn turn;
        if (!turn.Take(s.Notes, found)) {
            if (!Exists(found)) return NoteSettlement{};  // settled by another meanwhile
            continue;
        }
        auto again = ReadFileBytes(found);
        if (!again || *again != *bytes) continue;  // another step's note by now: read it again

        s.Files.clear();
        for (const NoteFile& f : note.Files) {
            auto file = Classify(f);
            if (!file) return unsettled(Reason::Failed, file.Failure());
            s.Files.push_back(std::move(*file));
        }
        const auto all = [&](auto test) { return std::all_of(s.Files.begin(), s.Files.end(), test); };
        const bool forward = all([](const StepFile& f) { return f.Now != State::ChangedSince; });
        const bool copyMissing =
            std::any_of(note.Copies.begin(), note.Copies.end(), [](const std::string& c) { return !Exists(c); });
        // A copy of the note that never stood means the step was never taken: nothing it noted
        // was changed, and only what it left aside goes.
        const bool notTaken = !forward && copyMissing && all([](const StepFile& f) { return f.HoldsBefore; });
        for (const NoteFile& f : note.Files) {
            for (const std::string* leftover : {&f.Staged, &f.Kept})
                if (!leftover->empty() && Exists(*leftover)) s.Leftovers.push_back(*leftover);
        }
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
                if (Status placed = PutInPlace(p); !placed) return unsettled(Reason::Failed, placed);
                file.Now = State::Done;
                file.HoldsBefore = false;
                file.Staged.clear();
                s.PutInPlace.push_back(file.Target);
                folders.push_back(FolderOf(file.Target));
            }
            SyncFolders(folders);
        }
        for (const std::string& leftover : s.Leftovers) RemoveLeftover(leftover);
        s.Leftovers.clear();
        for (StepFile& file : s.Files) file.Staged.clear();
        RemoveNoteCopies(s.Notes);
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

    for (const DirEntry& e : ListDirectory(dir)) {
        if (e.isDirectory || !IsStepNote(e.name)) continue;
        NoteSettlement settled = SettleNote(JoinPath(dir, e.name));
        if (settled.What != Outcome::NoNote) fs.Notes.push_back(std::move(settled));
    }
    // What processes that have ended left goes, but what a note that stands names, and nothing
    // while a note that does not read stands: it may be that note's new content.
    std::vector<std::string> keep;
    for (const NoteSettlement& n : fs.Notes) {
        if (n.What != Outcome::Unsettled) continue;
        if (n.Files.empty()) return fs;
        keep.insert(keep.end(), n.Leftovers.begin(), n.Leftovers.end());
    }
    for (const std::string& leftover : DeadLeftovers(dir, keep))
        if (RemoveLeftover(leftover)) fs.Swept.push_back(leftover);
    return fs;
}

std::string SettlementText(const NoteSettlement& s) {
    std::string text;
    switch (s.What) {
        case Outcome::NoNote: return text;
        case Outcome::UnderWay:
            return s.Note + " notes a step (" + s.Step + ") that process " + std::to_string(s.Process) +
                   " is still making.";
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
    std::vector<std::string> folders;
    for (const std::string& leftover : s.Leftovers) {
        if (!IsStepLeftover(BaseName(leftover)) || !Exists(leftover)) continue;
        if (!RemoveLeftover(leftover)) return Status::SystemFailure(leftover, "cannot be deleted", errno);
        folders.push_back(FolderOf(leftover));
    }
    for (const std::string& copy : s.Notes) {
        if (!Exists(copy)) continue;
        disk::Observe(CommitPoint::BeforeNoteRemoved, copy);
        if (::unlink(copy.c_str()) != 0 && errno != ENOENT) return Status::SystemFailure(copy, "cannot be deleted", errno);
        folders.push_back(FolderOf(copy));
    }
    SyncFolders(folders);
    return Status::Success();
}

// ---- The folders' locks ----

namespace {

std::mutex heldGuard;
// The folders whose locks this process holds, each by the folder itself (however it is
// spelled): the lock, shared by every FolderLock that took it, and let go with the last of them.
struct FolderHold {
    int Count = 0;
    std::shared_ptr<OwnerLock> Lock;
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
    return HeldFolders().count(LockKey(folder).Key) != 0;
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
        {
            const std::lock_guard<std::mutex> guard(heldGuard);
            auto& map = HeldFolders();
            if (const auto it = map.find(key); it != map.end()) {
                ++it->second.Count;
                held_.push_back(key);
                continue;
            }
        }
        auto lock = std::make_shared<OwnerLock>();
        const OwnerLock::Outcome outcome = lock->TryLock(JoinPath(folder, kFolderLockName), holder);
        if (outcome != OwnerLock::Outcome::Taken) {
            if (outcome == OwnerLock::Outcome::Failed) {
                status_ = lock->Failure();
            } else {
                holder_ = ReadLockOwner(JoinPath(folder, kFolderLockName));
                heldFolder_ = folder;
            }
            Release();
            return outcome == OwnerLock::Outcome::Failed ? Outcome::Failed : Outcome::HeldByAnother;
        }
        {
            const std::lock_guard<std::mutex> guard(heldGuard);
            HeldFolders()[key] = FolderHold{1, std::move(lock)};
        }
        held_.push_back(key);
    }
    return Outcome::Taken;
}

std::string FolderWaitText(const std::optional<LockOwner>& holder, const std::string& folder) {
    const std::string who = holder ? HolderText(holder->Note, holder->Process) : HolderText({}, 0);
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
    if (journal.empty()) step.WithoutNote();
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
