#include "platform/atomic_file.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <cinttypes>
#include <climits>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <mutex>
#include <optional>
#include <set>
#include <sys/file.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

#include <vector>

#include "platform/files.h"
#include "platform/process.h"

namespace tarnivex {

namespace {

// Whole files go through in few, large transfers.
constexpr std::size_t kBuffer = 1 << 16;
// Symbolic links followed before giving up on a loop, as the system itself does.
constexpr int kMaxLinks = 40;
// Room left in a name component for the temporary's suffix.
constexpr std::size_t kLongestStem = 200;

// The file a rewrite of `path` replaces: the existing spelling of the name, and for a symbolic
// link the file it points to, so the link survives the rename.
std::string ReplacedFile(const std::string& path, bool asSpelled) {
    std::string target = asSpelled ? path : ResolveExisting(path);
    if (target.empty()) {
        const std::string parent = ParentPath(path);
        const std::string rp = parent.empty() ? std::string() : ResolveExisting(parent);
        target = rp.empty() ? path : JoinPath(rp, BaseName(path));
    }
    for (int hop = 0; hop < kMaxLinks; ++hop) {
        struct stat st {};
        if (::lstat(target.c_str(), &st) != 0 || !S_ISLNK(st.st_mode)) break;
        std::string link(PATH_MAX, '\0');
        const ssize_t n = ::readlink(target.c_str(), link.data(), link.size());
        if (n <= 0) break;
        link.resize(static_cast<std::size_t>(n));
        target = link[0] == '/' ? link : JoinPath(ParentPath(target), link);
    }
    return target;
}

// Permission bits for a new file: 0666 less the process's umask, read without changing it
// (setting it to read it back would race with other threads creating files).
mode_t NewFileMode() {
    if (const auto status = ReadTextLines("/proc/self/status")) {
        for (const std::string& line : *status) {
            if (line.rfind("Umask:", 0) != 0) continue;
            return static_cast<mode_t>(0666 & ~std::strtoul(line.c_str() + 6, nullptr, 8));
        }
    }
    const mode_t mask = ::umask(0);
    ::umask(mask);
    return 0666 & ~mask;
}

std::atomic<CommitObserver> commitObserver{nullptr};

void Observe(CommitPoint point, const std::string& target) {
    if (const CommitObserver observer = commitObserver.load()) observer(point, target);
}

// Temporaries of rewrites that a killed process left in the folder; each folder once a process.
void RemoveStaleTemporaries(const std::string& folder) {
    static std::mutex guard;
    static std::set<std::string> swept;
    {
        const std::lock_guard<std::mutex> lock(guard);
        if (!swept.insert(folder).second) return;
    }
    const int self = static_cast<int>(::getpid());
    for (const DirEntry& entry : ListDirectory(folder.empty() ? "." : folder)) {
        int process = 0;
        if (entry.isDirectory || !IsRewriteTemporary(entry.name, &process)) continue;
        if (process == self || ProcessRuns(process)) continue;
        ::unlink(JoinPath(folder, entry.name).c_str());
    }
}

std::atomic<long> syncCount{0};
std::atomic<long long> syncNanoseconds{0};
std::atomic<long long> syncProcessorNanoseconds{0};

long long ThreadProcessorNanoseconds() {
    timespec t{};
    ::clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return static_cast<long long>(t.tv_sec) * 1000000000LL + t.tv_nsec;
}

// A step of a sync, its time added to the figures.
template <typename Step>
int Timed(Step step) {
    const auto start = std::chrono::steady_clock::now();
    const long long processor = ThreadProcessorNanoseconds();
    const int result = step();
    syncProcessorNanoseconds.fetch_add(ThreadProcessorNanoseconds() - processor);
    syncNanoseconds.fetch_add(
        std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now() - start).count());
    return result;
}

// fsync, counted with its time.
int TimedSync(int fd) {
    syncCount.fetch_add(1);
    return Timed([fd] { return ::fsync(fd); });
}

void SyncFolder(const std::string& folder) {
    // The rename itself reaches the disk with the folder; a failure here loses nothing written.
    const int dir = ::open(folder.empty() ? "." : folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dir >= 0) {
        TimedSync(dir);
        ::close(dir);
    }
}

}  // namespace

SyncFigures SyncTotals() {
    return {syncCount.load(), static_cast<double>(syncNanoseconds.load()) * 1e-9,
            static_cast<double>(syncProcessorNanoseconds.load()) * 1e-9};
}

bool IsRewriteTemporary(const std::string& name, int* process) {
    const auto at = name.rfind(".tmp");
    if (at == std::string::npos || at == 0) return false;
    std::size_t i = at + 4;
    const std::size_t digits = i;
    long number = 0;
    while (i < name.size() && name[i] >= '0' && name[i] <= '9' && i - digits < 10) number = number * 10 + (name[i++] - '0');
    if (i == digits || i >= name.size() || name[i] != '-' || number <= 0 || number > INT_MAX) return false;
    const std::string tail = name.substr(i + 1);
    if (tail.size() != 6) return false;
    for (const char c : tail) {
        if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'))) return false;
    }
    if (process) *process = static_cast<int>(number);
    return true;
}

void SetCommitObserver(CommitObserver observer) { commitObserver.store(observer); }

AtomicFile::~AtomicFile() { Discard(); }

bool AtomicFile::Fail(const std::string& path, const std::string& what, int cause) {
    if (!failed_) status_ = Status::SystemFailure(path, what, cause);
    failed_ = true;
    return false;
}

bool AtomicFile::Open(const std::string& path, Durability durability) { return OpenTarget(path, durability, false); }

bool AtomicFile::OpenAsSpelled(const std::string& path, Durability durability) {
    return OpenTarget(path, durability, true);
}

bool AtomicFile::OpenTarget(const std::string& path, Durability durability, bool asSpelled) {
    Discard();
    status_ = Status::Success();
    failed_ = false;
    durability_ = durability;
    target_ = ReplacedFile(path, asSpelled);
    std::string stem = BaseName(target_);
    if (stem.size() > kLongestStem) stem.resize(kLongestStem);
    RemoveStaleTemporaries(ParentPath(target_));
    const std::string pattern =
        JoinPath(ParentPath(target_), stem + ".tmp" + std::to_string(::getpid()) + "-XXXXXX");
    std::vector<char> name(pattern.begin(), pattern.end());
    name.push_back('\0');
    const int fd = ::mkostemp(name.data(), O_CLOEXEC);
    if (fd < 0) return Fail(target_, "cannot be written", errno);
    temporary_ = name.data();
    file_ = ::fdopen(fd, "w+b");
    if (!file_) {
        const int cause = errno;
        ::close(fd);
        Discard();
        return Fail(target_, "cannot be written", cause);
    }
    if (!buffer_) buffer_ = std::make_unique_for_overwrite<char[]>(kBuffer);
    std::setvbuf(file_, buffer_.get(), _IOFBF, kBuffer);
    return true;
}

bool AtomicFile::Write(std::string_view bytes) {
    if (!file_) return Fail(target_, "not open for writing", EBADF);
    if (failed_) return false;
    errno = 0;
    if (std::fwrite(bytes.data(), 1, bytes.size(), file_) != bytes.size())
        return Fail(target_, "cannot be written", errno);
    return true;
}

bool AtomicFile::CopyFrom(const std::string& source) {
    if (!file_) return Fail(target_, "not open for writing", EBADF);
    if (failed_) return false;
    const std::string found = ResolveExisting(source);
    std::FILE* in = found.empty() ? nullptr : std::fopen(found.c_str(), "rb");
    if (!in) return Fail(source, "cannot be read", found.empty() ? ENOENT : errno);
    std::vector<char> buffer(kBuffer);
    bool ok = true;
    std::size_t n = 0;
    errno = 0;
    while (ok && (n = std::fread(buffer.data(), 1, buffer.size(), in)) > 0) ok = Write({buffer.data(), n});
    if (ok && std::ferror(in)) ok = Fail(source, "cannot be read", errno);
    std::fclose(in);
    return ok;
}

bool AtomicFile::Seal() {
    if (!file_) return Fail(target_, "not open for writing", EBADF);
    const int fd = ::fileno(file_);
    errno = 0;
    if (!failed_ && (std::fflush(file_) != 0 || std::ferror(file_)))
        Fail(target_, "cannot be written", errno);
    if (!failed_ && durability_ == Durability::Synced && TimedSync(fd) != 0)
        Fail(target_, "cannot be written to disk", errno);
    if (!failed_) {
        struct stat old {};
        const mode_t mode = ::stat(target_.c_str(), &old) == 0 ? (old.st_mode & 07777) : NewFileMode();
        if (::fchmod(fd, mode) != 0) Fail(target_, "cannot be given its permissions", errno);
    }
    const bool closed = std::fclose(file_) == 0;
    file_ = nullptr;
    if (!failed_ && !closed) Fail(target_, "cannot be written", errno);
    if (failed_) Discard();
    return !failed_;
}

bool AtomicFile::Replace() {
    Observe(CommitPoint::BeforeRename, target_);
    if (::rename(temporary_.c_str(), target_.c_str()) != 0) {
        Fail(target_, "cannot be replaced", errno);
        Discard();
        return false;
    }
    temporary_.clear();
    Observe(CommitPoint::AfterRename, target_);
    return true;
}

bool AtomicFile::Commit() {
    if (!Seal() || !Replace()) return false;
    if (durability_ == Durability::Synced) SyncFolder(ParentPath(target_));
    return true;
}

void AtomicFile::Discard() {
    if (file_) std::fclose(file_);
    file_ = nullptr;
    if (!temporary_.empty()) ::unlink(temporary_.c_str());
    temporary_.clear();
}

// ---- Rewrite lock ----

RewriteLock::~RewriteLock() { Unlock(); }

void RewriteLock::Unlock() {
    if (fd_ >= 0) ::close(fd_);  // closing releases the lock
    fd_ = -1;
}

bool RewriteLock::Lock(const std::string& path) {
    Unlock();
    // A rewrite that replaced the file while this one waited leaves the lock on the old file:
    // then it is taken again on the new one.
    for (int attempt = 0; attempt < 1000; ++attempt) {
        const std::string found = ResolveExisting(path);
        if (found.empty()) return false;
        int fd = ::open(found.c_str(), O_RDWR | O_CLOEXEC);
        if (fd < 0) fd = ::open(found.c_str(), O_RDONLY | O_CLOEXEC);
        if (fd < 0) return false;
        int locked;
        do {
            locked = ::flock(fd, LOCK_EX);
        } while (locked != 0 && errno == EINTR);
        struct stat held {}, named {};
        if (locked == 0 && ::fstat(fd, &held) == 0 && ::stat(found.c_str(), &named) == 0 &&
            held.st_dev == named.st_dev && held.st_ino == named.st_ino) {
            fd_ = fd;
            return true;
        }
        ::close(fd);
        if (locked != 0) return false;
    }
    return false;
}

// ---- Files replaced as a group ----

namespace {

constexpr const char* kJournalMark = "TARNIVEX GROUP 1";
// A group is a few files of one library; a folder copy holds every data file of the suite.
constexpr unsigned long long kGroupFilesAtMost = 64;
constexpr unsigned long long kFolderFilesAtMost = 100000;

std::uint64_t Hash(const std::string& bytes) {
    std::uint64_t h = 14695981039346656037ull;
    for (const unsigned char c : bytes) {
        h ^= c;
        h *= 1099511628211ull;
    }
    return h;
}

// What a file holds, as the journal notes it: "-" for no file, else its size and hash.
std::string StateOf(const std::optional<std::string>& bytes) {
    if (!bytes) return "-";
    char hash[17];
    std::snprintf(hash, sizeof hash, "%016" PRIx64, Hash(*bytes));
    return std::to_string(bytes->size()) + " " + hash;
}

// The file's content, nullopt when there is none; a file that cannot be read fails.
Result<std::optional<std::string>> Content(const std::string& path) {
    const std::string found = ResolveExisting(path);
    if (found.empty()) return std::optional<std::string>();
    auto bytes = ReadFileBytes(found);
    if (!bytes) return bytes.Failure();
    return std::optional<std::string>(std::move(*bytes));
}

// A journal read in turn: lines, decimal numbers and texts given as their length, a line feed,
// the bytes and a line feed. Each gives nullopt where the text is not whole.
class JournalReader {
public:
    explicit JournalReader(const std::string& text) : text_(text) {}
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
    bool Line(std::string_view expected) { return Line() == std::optional<std::string>(expected); }
    // The journal's mark, then its writer (process and start) and how many files it holds.
    struct Head {
        int Process = 0;
        unsigned long long Started = 0;
        unsigned long long Count = 0;
    };
    std::optional<Head> Opening(std::string_view mark, unsigned long long maxCount) {
        if (!Line(mark)) return std::nullopt;
        const auto process = Number();
        const auto started = Number();
        const auto count = Number();
        if (!process || !started || !count || *process > INT_MAX || *count > maxCount) return std::nullopt;
        return Head{static_cast<int>(*process), *started, *count};
    }
    // The closing line, and nothing after it.
    bool Ends() { return Line("END") && at_ == text_.size(); }

private:
    const std::string& text_;
    std::size_t at_ = 0;
};

struct JournalEntry {
    std::string Suffix;
    std::string Before;  // StateOf the file before the step
    std::string After;   // its new content
};

struct Journal {
    int Process = 0;
    unsigned long long Started = 0;  // ProcessStart of it
    std::vector<JournalEntry> Files;
};

std::string EncodeJournal(const Journal& journal) {
    std::string text = std::string(kJournalMark) + "\n" + std::to_string(journal.Process) + "\n" +
                       std::to_string(journal.Started) + "\n" + std::to_string(journal.Files.size()) + "\n";
    for (const JournalEntry& f : journal.Files)
        text += f.Suffix + "\n" + f.Before + "\n" + std::to_string(f.After.size()) + "\n" + f.After + "\n";
    return text + "END\n";
}

// nullopt for anything that is not a whole journal of at most `maxFiles` files.
std::optional<Journal> DecodeJournal(const std::string& text, unsigned long long maxFiles) {
    JournalReader in(text);
    const auto head = in.Opening(kJournalMark, maxFiles);
    if (!head) return std::nullopt;
    Journal journal;
    journal.Process = head->Process;
    journal.Started = head->Started;
    for (unsigned long long i = 0; i < head->Count; ++i) {
        const auto suffix = in.Line();
        const auto before = in.Line();
        if (!suffix || !before || suffix->empty() || suffix->find('/') != std::string::npos) return std::nullopt;
        auto after = in.Text();
        if (!after) return std::nullopt;
        journal.Files.push_back({*suffix, *before, std::move(*after)});
    }
    if (!in.Ends()) return std::nullopt;
    return journal;
}

Status WriteWhole(const std::string& path, const std::string& bytes) {
    AtomicFile file;
    if (!file.Open(path) || !file.Write(bytes) || !file.Commit()) return file.Failure();
    return Status::Success();
}

}  // namespace

Status ReplaceGroup(const std::string& stem, const std::string& journalSuffix, const std::vector<GroupFile>& files) {
    // One file alone is replaced whole by its rewrite: nothing to keep in step with it.
    if (files.size() == 1) return WriteWhole(stem + files[0].Suffix, files[0].Bytes);
    Journal journal;
    journal.Process = static_cast<int>(::getpid());
    journal.Started = ProcessStartTime(journal.Process);
    std::vector<std::optional<std::string>> old;
    for (const GroupFile& f : files) {
        auto content = Content(stem + f.Suffix);
        if (!content) return content.Failure();
        journal.Files.push_back({f.Suffix, StateOf(*content), f.Bytes});
        old.push_back(std::move(*content));
    }
    // Every new content is written out first, so that a full disk or a size limit shows while
    // all the files are still as they were.
    std::vector<std::unique_ptr<AtomicFile>> replacements;
    for (const GroupFile& f : files) {
        auto file = std::make_unique<AtomicFile>();
        if (!file->Open(stem + f.Suffix) || !file->Write(f.Bytes)) return file->Failure();
        if (std::fflush(file->Stream()) != 0) return Status::SystemFailure(file->Target(), "cannot be written", errno);
        replacements.push_back(std::move(file));
    }
    const std::string journalPath = stem + journalSuffix;
    if (Status written = WriteWhole(journalPath, EncodeJournal(journal)); !written) return written;

    for (std::size_t i = 0; i < replacements.size(); ++i) {
        if (replacements[i]->Commit()) continue;
        const Status failure = replacements[i]->Failure();
        // The files replaced so far get their old content back; should that fail too, the
        // journal stays and completes the step at the next start, so the group agrees again.
        bool restored = true;
        for (std::size_t k = 0; k < i; ++k) {
            const std::string target = replacements[k]->Target();
            restored = restored && (old[k] ? static_cast<bool>(WriteWhole(target, *old[k])) : RemoveFile(target));
        }
        if (restored) RemoveFile(ResolveExisting(journalPath));
        return failure;
    }
    RemoveFile(ResolveExisting(journalPath));
    return Status::Success();
}

Status FinishGroupReplace(const std::string& stem, const std::string& journalSuffix) {
    const std::string journalPath = ResolveExisting(stem + journalSuffix);
    if (journalPath.empty()) return Status::Success();
    auto text = ReadFileBytes(journalPath);
    if (!text) return text.Failure();
    const std::optional<Journal> journal = DecodeJournal(*text, kGroupFilesAtMost);
    if (journal && journal->Process != static_cast<int>(::getpid()) && ProcessRuns(journal->Process) &&
        (journal->Started == 0 || ProcessStartTime(journal->Process) == journal->Started))
        return Status::Success();  // its step is still under way
    std::vector<const JournalEntry*> due;
    bool stale = !journal;
    if (journal) {
        for (const JournalEntry& f : journal->Files) {
            auto content = Content(stem + f.Suffix);
            if (!content) return content.Failure();
            if (*content && **content == f.After) continue;
            if (StateOf(*content) == f.Before) {
                due.push_back(&f);
            } else {
                stale = true;
                break;
            }
        }
    }
    if (!stale) {
        for (const JournalEntry* f : due)
            if (Status written = WriteWhole(stem + f->Suffix, f->After); !written) return written;
    }
    if (!RemoveFile(journalPath)) return Status::SystemFailure(journalPath, "cannot be deleted", errno);
    return Status::Success();
}

// ---- A new folder filled as one step ----

Status CopyIntoNewFolder(const std::vector<std::string>& sources, const std::string& folder, const std::string& journal) {
    Journal notes;
    notes.Process = static_cast<int>(::getpid());
    notes.Started = ProcessStartTime(notes.Process);
    for (const std::string& source : sources) {
        auto bytes = ReadFileBytes(source);
        if (!bytes) return bytes.Failure();
        notes.Files.push_back({BaseName(source), "-", std::move(*bytes)});
    }
    if (Status written = WriteWhole(journal, EncodeJournal(notes)); !written) return written;
    return FinishFolderCopy(folder, journal);
}

Status FinishFolderCopy(const std::string& folder, const std::string& journal) {
    const std::string journalPath = ResolveExisting(journal);
    if (journalPath.empty()) return Status::Success();
    auto text = ReadFileBytes(journalPath);
    if (!text) return text.Failure();
    const std::optional<Journal> notes = DecodeJournal(*text, kFolderFilesAtMost);
    // A journal is written whole or not at all: one that does not read is damaged, and the copy
    // it stands for cannot be told.
    if (!notes) return Status::Failure(journalPath, "is damaged");
    if (!DirectoryExists(folder) && !MakeDirectory(folder)) return Status::SystemFailure(folder, "cannot be created", errno);
    for (const JournalEntry& f : notes->Files) {
        // Only what is missing is written: a file the folder holds is kept as it is.
        const std::string target = JoinPath(folder, f.Suffix);
        if (PathExists(target)) continue;
        if (Status written = WriteWhole(target, f.After); !written) return written;
    }
    if (!RemoveFile(journalPath)) return Status::SystemFailure(journalPath, "cannot be deleted", errno);
    return Status::Success();
}

// ---- Files committed together ----

namespace {

constexpr const char* kCommitMark = "TARNIVEX COMMIT 2";
constexpr unsigned long long kCommitFilesAtMost = 64;

// What a file holds, as a joint commit's journal notes it: its size and a hash of its bytes. A
// file is told by its content, not by where it lies on the disk: a file made anew may get the
// number of one deleted since, and a write in place keeps the number.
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

// The mark of the file at `path`, nullopt when there is none; a file that cannot be read fails.
Result<std::optional<ContentMark>> MarkOf(const std::string& path) {
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        if (errno == ENOENT) return std::optional<ContentMark>();
        return Status::SystemFailure(path, "cannot be read", errno);
    }
    struct stat st {};
    if (::fstat(fd, &st) == 0 && !S_ISREG(st.st_mode)) {
        // No content to compare (a folder in the file's place): a mark no file has.
        ::close(fd);
        return std::optional<ContentMark>(ContentMark{0, ~std::uint64_t{0}});
    }
    std::vector<char> buffer(kBuffer);
    ContentMark mark;
    std::uint64_t h = 0x243F6A8885A308D3ull;
    for (;;) {
        std::size_t filled = 0;
        while (filled < buffer.size()) {
            const ssize_t n = ::read(fd, buffer.data() + filled, buffer.size() - filled);
            if (n < 0 && errno == EINTR) continue;
            if (n < 0) {
                const int cause = errno;
                ::close(fd);
                return Status::SystemFailure(path, "cannot be read", cause);
            }
            if (n == 0) break;
            filled += static_cast<std::size_t>(n);
        }
        std::size_t at = 0;
        for (; at + 8 <= filled; at += 8) {
            std::uint64_t word = 0;
            std::memcpy(&word, buffer.data() + at, 8);
            h = Mix(h, word);
        }
        if (at < filled) {
            std::uint64_t word = 0;
            std::memcpy(&word, buffer.data() + at, filled - at);
            h = Mix(h, word);
        }
        mark.Size += filled;
        if (filled < buffer.size()) break;
    }
    ::close(fd);
    mark.Hash = Mix(h, mark.Size);
    return std::optional<ContentMark>(mark);
}

// One target of a joint commit, as its journal notes it.
struct CommitEntry {
    std::string Target;
    std::string Temporary;
    ContentMark New;                    // the new content, in the temporary until renamed
    std::optional<ContentMark> Before;  // the target's before the step; none where there was none
    std::string Backup;                 // the old content kept under a second name; "" for none
};

struct CommitJournal {
    int Process = 0;
    unsigned long long Started = 0;
    std::vector<CommitEntry> Files;
};

// Texts as their length, a line feed, the bytes and a line feed: a path may hold anything.
void PutText(std::string& out, const std::string& text) { out += std::to_string(text.size()) + "\n" + text + "\n"; }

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

std::string EncodeCommit(const CommitJournal& journal) {
    std::string out = std::string(kCommitMark) + "\n" + std::to_string(journal.Process) + "\n" +
                      std::to_string(journal.Started) + "\n" + std::to_string(journal.Files.size()) + "\n";
    for (const CommitEntry& f : journal.Files) {
        PutText(out, f.Target);
        PutText(out, f.Temporary);
        out += MarkLine(f.New) + "\n" + MarkLine(f.Before) + "\n";
        PutText(out, f.Backup);
    }
    return out + "END\n";
}

std::optional<CommitJournal> DecodeCommit(const std::string& text) {
    JournalReader in(text);
    const auto head = in.Opening(kCommitMark, kCommitFilesAtMost);
    if (!head || head->Count == 0) return std::nullopt;
    CommitJournal journal;
    journal.Process = head->Process;
    journal.Started = head->Started;
    for (unsigned long long i = 0; i < head->Count; ++i) {
        const auto target = in.Text();
        const auto temporary = in.Text();
        const auto made = ParseMark(in.Line());
        const auto before = ParseMark(in.Line());
        const auto backup = in.Text();
        if (!target || !temporary || !made || !*made || !before || !backup || target->empty()) return std::nullopt;
        journal.Files.push_back({*target, *temporary, **made, *before, *backup});
    }
    if (!in.Ends()) return std::nullopt;
    return journal;
}

bool IsRegularFile(const std::string& path) {
    struct stat st {};
    return ::lstat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

// The target's present content kept under `backup`: a second name for the same file where the
// file system gives one (nothing is copied), else a copy.
Status KeepAside(const std::string& target, const std::string& backup) {
    ::unlink(backup.c_str());  // one a process of this number left
    if (::link(target.c_str(), backup.c_str()) == 0) return Status::Success();
    auto bytes = ReadFileBytes(target);
    if (!bytes) return bytes.Failure();
    const int fd = ::open(backup.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (fd < 0) return Status::SystemFailure(backup, "cannot be written", errno);
    std::size_t done = 0;
    while (done < bytes->size()) {
        const ssize_t n = ::write(fd, bytes->data() + done, bytes->size() - done);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            const int cause = n < 0 ? errno : ENOSPC;
            ::close(fd);
            ::unlink(backup.c_str());
            return Status::SystemFailure(backup, "cannot be written", cause);
        }
        done += static_cast<std::size_t>(n);
    }
    if (::close(fd) != 0) {
        const int cause = errno;
        ::unlink(backup.c_str());
        return Status::SystemFailure(backup, "cannot be written", cause);
    }
    return Status::Success();
}

// A target this process has just replaced back as it was before the step: its old content, or
// no file where there was none.
Status PutBack(const CommitEntry& f) {
    if (f.Backup.empty()) {
        if (::unlink(f.Target.c_str()) != 0 && errno != ENOENT)
            return Status::SystemFailure(f.Target, "cannot be put back as it was (deleted)", errno);
        return Status::Success();
    }
    if (::rename(f.Backup.c_str(), f.Target.c_str()) != 0)
        return Status::SystemFailure(f.Target, "cannot be put back as it was", errno);
    return Status::Success();
}

void SyncFoldersOf(const std::vector<std::string>& paths, const std::string& except = {}) {
    std::vector<std::string> folders;
    for (const std::string& path : paths) {
        const std::string folder = ParentPath(path);
        if (folder != except && std::find(folders.begin(), folders.end(), folder) == folders.end())
            folders.push_back(folder);
    }
    for (const std::string& folder : folders) SyncFolder(folder);
}

bool StepRuns(int process, unsigned long long started) {
    return process != static_cast<int>(::getpid()) && ProcessRuns(process) &&
           (started == 0 || ProcessStartTime(process) == started);
}

}  // namespace

AtomicFile::Joint AtomicFile::CommitTogether(std::initializer_list<AtomicFile*> files, const std::string& journal) {
    Joint joint;
    const auto fail = [&](Status failure) {
        for (AtomicFile* f : files) f->Discard();
        joint.Failure = std::move(failure);
        return joint;
    };
    // The writes of all the files are started first, so that their syncs wait for the disk
    // together rather than one after the other.
    for (AtomicFile* f : files) {
        if (f->file_ && !f->failed_ && f->durability_ == Durability::Synced) {
            // A full disk shows here first; the stream keeps only its error flag, not the cause.
            if (std::fflush(f->file_) != 0) {
                f->Fail(f->target_, "cannot be written", errno);
                continue;
            }
            const int fd = ::fileno(f->file_);
            Timed([fd] { return ::sync_file_range(fd, 0, 0, SYNC_FILE_RANGE_WRITE); });
        }
    }
    const AtomicFile* failed = nullptr;
    for (AtomicFile* f : files) {
        if (!f->Seal() && !failed) failed = f;
    }
    if (failed) return fail(failed->status_);

    // What the step does: each target's new file, and where the old content of every target
    // but the last is kept, so that a rename that fails can be undone at once.
    std::vector<CommitEntry> entries;
    const int self = static_cast<int>(::getpid());
    std::size_t index = 0;
    for (AtomicFile* f : files) {
        CommitEntry entry{f->target_, f->temporary_, {}, std::nullopt, ""};
        if (++index < files.size() && IsRegularFile(f->target_)) entry.Backup = f->target_ + ".old" + std::to_string(self);
        entries.push_back(std::move(entry));
    }
    std::string noted;
    if (!journal.empty()) {
        // A step that a process left unfinished is settled first. One that cannot be, or that
        // its process is still making, keeps its journal, and this step is not made.
        const CommitSettlement earlier = FinishCommitTogether(journal);
        if (earlier.What == CommitSettlement::Outcome::UnderWay)
            return fail(Status::Failure(earlier.Journal, "notes a step that process " + std::to_string(earlier.Process) +
                                                             " is still making"));
        if (!earlier) return fail(earlier.Failure);
        // The journal notes what each target holds before and after, so that a process that
        // dies on the way leaves a step that can be completed, and only where nothing else has
        // changed the files since.
        CommitJournal notes{self, ProcessStartTime(self), {}};
        // The new contents take names of their own first: the sweep of a later rewrite in the
        // folder removes the temporaries of a process that died, and these must stay for the
        // step to be completed.
        index = 0;
        for (AtomicFile* f : files) {
            CommitEntry& entry = entries[index++];
            const std::string kept = f->target_ + ".new" + std::to_string(self);
            ::unlink(kept.c_str());  // one a process of this number left
            if (::rename(f->temporary_.c_str(), kept.c_str()) != 0)
                return fail(Status::SystemFailure(kept, "cannot be written", errno));
            f->temporary_ = entry.Temporary = kept;
        }
        for (CommitEntry& entry : entries) {
            auto made = MarkOf(entry.Temporary);
            if (!made) return fail(made.Failure());
            if (!*made) return fail(Status::SystemFailure(entry.Temporary, "cannot be read", ENOENT));
            entry.New = **made;
            auto before = MarkOf(entry.Target);
            if (!before) return fail(before.Failure());
            entry.Before = *before;
        }
        notes.Files = entries;
        AtomicFile note;
        if (!note.Open(journal, Durability::Synced) || !note.Write(EncodeCommit(notes)) || !note.Commit())
            return fail(note.Failure());
        noted = note.Target();
        // The temporaries' names reach the disk with their folders before the first rename: a
        // step completed after a crash finds them.
        std::vector<std::string> temporaries;
        for (const CommitEntry& entry : entries) temporaries.push_back(entry.Temporary);
        SyncFoldersOf(temporaries, ParentPath(noted));
    }
    const auto dropJournal = [&] {
        if (!noted.empty()) ::unlink(noted.c_str());
    };
    const auto dropBackups = [&] {
        for (const CommitEntry& entry : entries)
            if (!entry.Backup.empty()) ::unlink(entry.Backup.c_str());
    };
    for (const CommitEntry& entry : entries) {
        if (entry.Backup.empty()) continue;
        if (Status kept = KeepAside(entry.Target, entry.Backup); !kept) {
            dropBackups();
            dropJournal();
            return fail(kept);
        }
    }

    std::vector<std::string> replaced;
    index = 0;
    for (AtomicFile* f : files) {
        if (!f->Replace()) {
            failed = f;
            break;
        }
        if (f->durability_ == Durability::Synced) replaced.push_back(f->target_);
        ++index;
    }
    if (failed) {
        for (AtomicFile* rest : files) rest->Discard();
        joint.Failure = failed->status_;
        for (std::size_t k = 0; k < index; ++k) {
            if (Status back = PutBack(entries[k]); !back) {
                if (joint.PutBack.Ok) joint.PutBack = back;
                joint.LeftReplaced.push_back(entries[k].Target);
            }
        }
    }
    dropBackups();
    dropJournal();
    // The folders of the files replaced are synced also after a failure: what was put back
    // stays so.
    SyncFoldersOf(replaced);
    return joint;
}

CommitSettlement FinishCommitTogether(const std::string& journal) {
    using Outcome = CommitSettlement::Outcome;
    using Held = CommitSettlement::Held;
    CommitSettlement settled;
    const std::string journalPath = ResolveExisting(journal);
    if (journalPath.empty()) return settled;
    settled.Journal = journalPath;
    const auto unsettled = [&](Status why) {
        settled.What = Outcome::Unsettled;
        settled.Failure = std::move(why);
        return settled;
    };
    auto text = ReadFileBytes(journalPath);
    if (!text) return unsettled(text.Failure());
    const std::optional<CommitJournal> notes = DecodeCommit(*text);
    // A journal is written whole or not at all: one that does not read is damaged, and what
    // its step changed cannot be told.
    if (!notes) return unsettled(Status::Failure(journalPath, "is damaged"));
    settled.Process = notes->Process;
    if (StepRuns(notes->Process, notes->Started)) {
        settled.What = Outcome::UnderWay;
        return settled;
    }
    const std::vector<CommitEntry>& files = notes->Files;
    for (const CommitEntry& f : files) {
        auto now = MarkOf(f.Target);
        if (!now) return unsettled(now.Failure());
        CommitSettlement::Target target{f.Target, Held::Other, ""};
        if (*now && **now == f.New)
            target.Holds = Held::New;
        else if (*now == f.Before)
            target.Holds = Held::Old;
        if (target.Holds != Held::New && !f.Temporary.empty()) {
            auto temporary = MarkOf(f.Temporary);
            if (!temporary) return unsettled(temporary.Failure());
            if (*temporary && **temporary == f.New) target.NewContent = f.Temporary;
        }
        settled.Targets.push_back(std::move(target));
    }
    auto& targets = settled.Targets;
    const auto all = [&](auto test) { return std::all_of(targets.begin(), targets.end(), test); };
    // Every new content was whole on the disk before the first rename: where each target is
    // still what the step left, those not replaced yet get theirs, and the step is done.
    const bool forward = all([](const CommitSettlement::Target& t) {
        return t.Holds == Held::New || (t.Holds == Held::Old && !t.NewContent.empty());
    });
    // The targets are replaced in order: the last one new means the step went through, and a
    // target changed since is what someone made of it afterwards.
    const bool through = targets.back().Holds == Held::New &&
                         all([](const CommitSettlement::Target& t) { return t.Holds != Held::Old; });
    const bool untouched = all([](const CommitSettlement::Target& t) { return t.Holds == Held::Old; });
    if (forward || through) {
        settled.What = Outcome::Completed;
    } else if (untouched) {
        settled.What = Outcome::LeftAsBefore;
    } else {
        return unsettled(Status::Failure(journalPath, "notes a step whose files have changed since"));
    }
    std::vector<std::string> changed;
    if (forward) {
        for (CommitSettlement::Target& t : targets) {
            if (t.Holds == Held::New) continue;
            if (::rename(t.NewContent.c_str(), t.Path.c_str()) != 0)
                return unsettled(Status::SystemFailure(t.Path, "cannot be replaced", errno));
            t.Holds = Held::New;
            t.NewContent.clear();
            changed.push_back(t.Path);
        }
    }
    // What the step kept aside goes, but only while it still holds what the step put there.
    for (std::size_t i = 0; i < files.size(); ++i) {
        if (!targets[i].NewContent.empty()) ::unlink(targets[i].NewContent.c_str());
        targets[i].NewContent.clear();
        if (files[i].Backup.empty()) continue;
        const auto kept = MarkOf(files[i].Backup);
        if (kept && *kept && **kept == files[i].Before) ::unlink(files[i].Backup.c_str());
    }
    SyncFoldersOf(changed);
    if (!RemoveFile(journalPath)) return unsettled(Status::SystemFailure(journalPath, "cannot be deleted", errno));
    return settled;
}

}  // namespace tarnivex

namespace tarnivex {

void SweepDeadTemporaries(const std::string& folder) {
    std::string plain = folder;
    while (plain.size() > 1 && plain.back() == '/') plain.pop_back();
    const std::string found = ResolveExisting(plain);
    const std::string dir = found.empty() ? plain : found;
    // Spares the first rewrite its own sweep...
    RemoveStaleTemporaries(dir);
    // ...and sweeps even where the once-a-process sweep ran before (in the process this one was
    // forked from, or before a temporary was left).
    const int self = static_cast<int>(::getpid());
    for (const DirEntry& entry : ListDirectory(dir)) {
        int process = 0;
        if (entry.isDirectory || !IsRewriteTemporary(entry.name, &process)) continue;
        if (process == self || ProcessRuns(process)) continue;
        ::unlink(JoinPath(dir, entry.name).c_str());
    }
}

}  // namespace tarnivex
