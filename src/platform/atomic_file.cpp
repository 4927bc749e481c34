/*
 * Writes new content to a temporary beside the target and renames it over, and locks files that
 * are rewritten in place. A rewrite runs Open, Write or CopyFrom, then Commit, which goes through
 * Seal (flush, sync, permissions, close), Name and Replace. The members file_, unnamed_, named_
 * and temporary_ together say what exists at the moment, and Discard reads them to undo whatever
 * stage was reached. The first failure sticks in status_ and makes the later steps refuse. Sync
 * figures and the observer are process-wide atomics, fed from the disk helpers that AtomicFile
 * calls.
 */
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
#include <random>
#include <sys/file.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

#include <vector>

#include "platform/disk_sync.h"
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

std::atomic<CommitObserver> commitObserver{nullptr};

// Kept as whole nanoseconds so that threads can add to them with fetch_add; SyncTotals turns them
// into seconds.
std::atomic<long> syncCount{0};
std::atomic<long long> syncNanoseconds{0};
std::atomic<long long> syncProcessorNanoseconds{0};

// The clock belongs to the calling thread, so two readings can be subtracted only when taken on
// the same thread. A reading of 2 s and 5 ns gives 2000000005.
long long ThreadProcessorNanoseconds() {
    timespec t{};
    ::clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return static_cast<long long>(t.tv_sec) * 1000000000LL + t.tv_nsec;
}

// A step of a sync, its time added to the figures.
template <typename Step>
int Timed(Step step) {
    // Seal reads errno after the step it timed, so nothing that may change errno should be added
    // between the step and the return.
    const auto start = std::chrono::steady_clock::now();
    const long long processor = ThreadProcessorNanoseconds();
    const int result = step();
    syncProcessorNanoseconds.fetch_add(ThreadProcessorNanoseconds() - processor);
    syncNanoseconds.fetch_add(
        std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now() - start).count());
    return result;
}

}  // namespace

namespace disk {

std::string ReplacedFile(const std::string& path, bool asSpelled) {
    std::string target = asSpelled ? path : ResolveExisting(path);
    // Nothing stands at the path yet: the folder alone is resolved and the new file's name keeps
    // its spelling. With no resolvable folder the path stays as given, and opening the temporary
    // reports the trouble.
    if (target.empty()) {
        const std::string parent = ParentPath(path);
        const std::string rp = parent.empty() ? std::string() : ResolveExisting(parent);
        target = rp.empty() ? path : JoinPath(rp, BaseName(path));
    }
    // Each hop replaces the link by what it points to, and a relative link counts from the link's
    // own folder: /a/b pointing to c/d gives /a/c/d. A link to a missing file ends at that missing
    // name, so the file is created there and the link stays.
    for (int hop = 0; hop < kMaxLinks; ++hop) {
        struct stat st {};
        if (::lstat(target.c_str(), &st) != 0 || !S_ISLNK(st.st_mode)) break;
        std::string link(PATH_MAX, '\0');
        const ssize_t n = ::readlink(target.c_str(), link.data(), link.size());
        if (n <= 0) break;
        // readlink writes no terminating zero, so its count sets the length.
        link.resize(static_cast<std::size_t>(n));
        target = link[0] == '/' ? link : JoinPath(ParentPath(target), link);
    }
    return target;
}

// Read without changing the umask: setting it to read it back would race with other threads
// creating files.
mode_t NewFileMode() {
    if (const auto status = ReadTextLines("/proc/self/status")) {
        for (const std::string& line : *status) {
            if (line.rfind("Umask:", 0) != 0) continue;
            // The number is octal: a mask of 0022 gives 0666 & ~0022 = 0644.
            return static_cast<mode_t>(0666 & ~std::strtoul(line.c_str() + 6, nullptr, 8));
        }
    }
    // Reached when the status file cannot be read or has no such line. umask can only swap the
    // mask, so the old one is put back at once.
    const mode_t mask = ::umask(0);
    ::umask(mask);
    return 0666 & ~mask;
}

void Observe(CommitPoint point, const std::string& target) {
    // Loaded once into a local, so an observer cleared by another thread between the test and the
    // call cannot turn it into a null call.
    if (const CommitObserver observer = commitObserver.load()) observer(point, target);
}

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
    // Told even when the folder could not be opened or synced.
    Observe(CommitPoint::FolderSynced, folder);
}

std::string RandomLetters(std::size_t count) {
    static std::mutex guard;
    static std::mt19937_64 random;
    static int seededIn = 0;  // a child forked from this process draws letters of its own
    static const char letters[] = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
    const std::lock_guard<std::mutex> lock(guard);
    if (const int self = static_cast<int>(::getpid()); seededIn != self) {
        random.seed(std::random_device{}() ^ static_cast<unsigned>(self));
        seededIn = self;
    }
    std::string text;
    // The size of the array counts its terminating zero, hence the minus one: indexes run from 0
    // to 61.
    for (std::size_t i = 0; i < count; ++i) text += letters[random() % (sizeof letters - 1)];
    return text;
}

std::string LeftoverName(const std::string& target, const char* kind) {
    std::string stem = BaseName(target);
    // Cutting the stem leaves room for the suffix: mark 1, kind 3, process up to 10 digits, dash 1
    // and letters 6 make 21, so 221 bytes at most, under the usual limit of 255.
    if (stem.size() > kLongestStem) stem.resize(kLongestStem);
    stem = JoinPath(ParentPath(target), stem) + kLeftoverMark + kind + std::to_string(OwnIdentity().Process) + "-";
    std::string name;
    for (int attempt = 0; attempt < 100; ++attempt) {
        name = stem + RandomLetters(6);
        struct stat st {};
        // lstat, so that a dangling link counts as a taken name. The answer can be out of date at
        // once, and after 100 tries the last name is returned as it is, so the caller has to
        // create the file exclusively.
        if (::lstat(name.c_str(), &st) != 0) break;
    }
    return name;
}

void StartWriteBack(int fd) {
    // Offset 0 and length 0 mean the whole file. This starts the writing without waiting for it to
    // finish and is no substitute for TimedSync; its time goes into the figures, but it is not
    // counted as a sync.
    Timed([fd] { return ::sync_file_range(fd, 0, 0, SYNC_FILE_RANGE_WRITE); });
}

}  // namespace disk

SyncFigures SyncTotals() {
    return {syncCount.load(), static_cast<double>(syncNanoseconds.load()) * 1e-9,
            static_cast<double>(syncProcessorNanoseconds.load()) * 1e-9};
}

// For a.txt, the mark and tmp42-Ab3dE9, the mark is at 5, the tag at 6 to 8, the digits start at 9
// and six characters follow the dash. The last mark counts, and one at the very start is refused
// since no file name precedes it. The outputs are written only on success.
bool IsMarkedLeftover(const std::string& name, std::string* kind, int* process) {
    const auto at = name.rfind(kLeftoverMark);
    if (at == std::string::npos || at == 0 || name.size() < at + 4) return false;
    const std::string tag = name.substr(at + 1, 3);
    if (tag != "new" && tag != "old" && tag != "tmp") return false;
    std::size_t i = at + 4;
    const std::size_t digits = i;
    long number = 0;
    while (i < name.size() && name[i] >= '0' && name[i] <= '9' && i - digits < 10) number = number * 10 + (name[i++] - '0');
    // The loop stops after ten digits, which a 64-bit long holds, so the range check sees the true
    // number; an eleventh digit stands where the dash must be and fails.
    if (i == digits || i >= name.size() || name[i] != '-' || number <= 0 || number > INT_MAX) return false;
    // Six letters or digits of its own, or a step's token and the file's number (eight).
    const std::string tail = name.substr(i + 1);
    if (tail.size() != 6 && tail.size() != 8) return false;
    for (const char c : tail) {
        if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'))) return false;
    }
    if (kind) *kind = tag;
    if (process) *process = static_cast<int>(number);
    return true;
}

bool IsRewriteTemporary(const std::string& name, int* process) {
    std::string kind;
    int made = 0;
    if (!IsMarkedLeftover(name, &kind, &made) || kind != "tmp") return false;
    if (process) *process = made;
    return true;
}

void SetCommitObserver(CommitObserver observer) { commitObserver.store(observer); }

AtomicFile::~AtomicFile() { Discard(); }

bool AtomicFile::Fail(const std::string& path, const std::string& what, int cause) {
    // The first failure is kept, since later ones tend to follow from it. The result is false in
    // each case, so callers can return it directly.
    if (!failed_) status_ = Status::SystemFailure(path, what, cause);
    failed_ = true;
    return false;
}

bool AtomicFile::Open(const std::string& path, Durability durability) { return OpenTarget(path, durability, false); }

bool AtomicFile::OpenAsSpelled(const std::string& path, Durability durability) {
    return OpenTarget(path, durability, true);
}

bool AtomicFile::OpenTarget(const std::string& path, Durability durability, bool asSpelled) {
    // An object can be opened again: an unfinished rewrite is dropped before its target and status
    // are overwritten.
    Discard();
    status_ = Status::Success();
    failed_ = false;
    durability_ = durability;
    target_ = disk::ReplacedFile(path, asSpelled);
    // Without a name where the disk allows (a process that ends while it writes leaves nothing),
    // else under its own name now.
    int fd = OpenUnnamedFile(ParentPath(target_));
    named_ = fd < 0;
    for (int attempt = 0; attempt < 100; ++attempt) {
        temporary_ = disk::LeftoverName(target_, "tmp");
        // An unnamed file needs just a name chosen for later, so one pass is enough.
        if (!named_) break;
        // O_EXCL makes the name this rewrite's own, and a clash draws another. Mode 0600 keeps
        // other users out until Seal sets the final permissions.
        fd = ::open(temporary_.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
        if (fd >= 0 || errno != EEXIST) break;
    }
    if (fd < 0) {
        const int cause = errno;
        // The last name tried may be another's file; clearing it keeps Discard from unlinking that
        // one.
        temporary_.clear();
        return Fail(target_, "cannot be written", cause);
    }
    file_ = ::fdopen(fd, "w+b");
    if (!file_) {
        const int cause = errno;
        ::close(fd);
        // The stream never took over the descriptor, so it was closed by hand; Discard then
        // removes the file if it has a name.
        Discard();
        return Fail(target_, "cannot be written", cause);
    }
    if (!buffer_) buffer_ = std::make_unique_for_overwrite<char[]>(kBuffer);
    // Must come before any transfer on the stream, and the buffer must outlive it: the destructor
    // closes the stream through Discard before buffer_ is freed.
    std::setvbuf(file_, buffer_.get(), _IOFBF, kBuffer);
    return true;
}

bool AtomicFile::Write(std::string_view bytes) {
    if (!file_) return Fail(target_, "not open for writing", EBADF);
    if (failed_) return false;
    errno = 0;
    // Success may mean just that the bytes are in the buffer; a full disk can show up as late as
    // the flush in Seal.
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
    // fread gives 0 both at the end and on an error, so the two are told apart here. An empty
    // source appends nothing and succeeds.
    if (ok && std::ferror(in)) ok = Fail(source, "cannot be read", errno);
    std::fclose(in);
    return ok;
}

bool AtomicFile::Seal() {
    if (!file_) return Fail(target_, "not open for writing", EBADF);
    const int fd = ::fileno(file_);
    errno = 0;
    // The buffer has to reach the system before the sync, which knows nothing of it. ferror also
    // catches failed writes that callers made through Stream().
    if (!failed_ && (std::fflush(file_) != 0 || std::ferror(file_)))
        Fail(target_, "cannot be written", errno);
    if (!failed_ && durability_ == Durability::Synced && disk::TimedSync(fd) != 0)
        Fail(target_, "cannot be written to disk", errno);
    if (!failed_) {
        struct stat old {};
        // An existing target passes on all its bits, set-user-ID and the like included; a new one
        // gets what the umask leaves.
        const mode_t mode = ::stat(target_.c_str(), &old) == 0 ? (old.st_mode & 07777) : disk::NewFileMode();
        if (::fchmod(fd, mode) != 0) Fail(target_, "cannot be given its permissions", errno);
    }
    // Closing the last descriptor of a file without a name would free its content, so a duplicate
    // is kept in unnamed_ across the fclose below.
    if (!failed_ && !named_ && (unnamed_ = ::fcntl(fd, F_DUPFD_CLOEXEC, 0)) < 0) Fail(target_, "cannot be written", errno);
    // Closed after a failure as well, and file_ is cleared, so a further Write or Commit without a
    // new Open fails with EBADF.
    const bool closed = std::fclose(file_) == 0;
    file_ = nullptr;
    if (!failed_ && !closed) Fail(target_, "cannot be written", errno);
    if (failed_) Discard();
    return !failed_;
}

bool AtomicFile::Name() {
    if (named_) return true;
    // Needs a sealed content: unnamed_ is the duplicate that Seal kept.
    if (const int cause = NameOpenFile(unnamed_, temporary_); cause != 0) {
        Fail(target_, "cannot be written", cause);
        Discard();
        return false;
    }
    named_ = true;
    ::close(unnamed_);
    unnamed_ = -1;
    return true;
}

bool AtomicFile::Replace() {
    disk::Observe(CommitPoint::BeforeRename, target_);
    if (!Name()) return false;
    if (::rename(temporary_.c_str(), target_.c_str()) != 0) {
        Fail(target_, "cannot be replaced", errno);
        Discard();
        return false;
    }
    // The name is gone from the folder; forgetting it keeps a later Discard from unlinking a file
    // that has since taken it.
    temporary_.clear();
    disk::Observe(CommitPoint::AfterRename, target_);
    return true;
}

bool AtomicFile::Commit() {
    if (!Seal() || !Replace()) return false;
    if (durability_ == Durability::Synced) disk::SyncFolder(ParentPath(target_));
    return true;
}

bool AtomicFile::CommitWithoutReplacing() {
    if (!Seal()) return false;
    disk::Observe(CommitPoint::BeforeRename, target_);
    // A content without a name gets the target's at once, which a link never takes from another.
    const int cause = named_ ? RenameWithoutReplacing(temporary_, target_) : NameOpenFile(unnamed_, target_);
    if (cause != 0) {
        Fail(target_, cause == EEXIST ? "is there already" : "cannot be created", cause);
        Discard();
        return false;
    }
    if (!named_) {
        ::close(unnamed_);
        unnamed_ = -1;
        // The content now stands under the target's name, so the object returns to its resting
        // state; temporary_ was merely planned here and is cleared below.
        named_ = true;
    }
    temporary_.clear();
    disk::Observe(CommitPoint::AfterRename, target_);
    if (durability_ == Durability::Synced) disk::SyncFolder(ParentPath(target_));
    return true;
}

// May be called at any stage and repeatedly. The status and target are left alone, so Failure()
// still tells what went wrong after a failed commit.
void AtomicFile::Discard() {
    if (file_) std::fclose(file_);
    file_ = nullptr;
    if (unnamed_ >= 0) ::close(unnamed_);
    unnamed_ = -1;
    // Without named_, temporary_ is just a planned name, and a file found there would not be this
    // rewrite's.
    if (named_ && !temporary_.empty()) ::unlink(temporary_.c_str());
    temporary_.clear();
    named_ = true;
}

// ---- Rewrite lock ----

RewriteLock::~RewriteLock() { Unlock(); }

void RewriteLock::Unlock() {
    if (fd_ >= 0) ::close(fd_);  // closing releases the lock
    fd_ = -1;
}

bool RewriteLock::Lock(const std::string& path) { return Take(path, true) == Attempt::Taken; }

RewriteLock::Attempt RewriteLock::TryLock(const std::string& path) { return Take(path, false); }

// Releases any lock held before, so one object holds at most one. Missing also stands for a file
// that cannot be opened or locked.
RewriteLock::Attempt RewriteLock::Take(const std::string& path, bool wait) {
    Unlock();
    // A rewrite that replaced the file while this one waited leaves the lock on the old file:
    // then it is taken again on the new one.
    for (int attempt = 0; attempt < 1000; ++attempt) {
        const std::string found = ResolveExisting(path);
        if (found.empty()) return Attempt::Missing;
        // Write access is tried first because an exclusive flock over NFS needs it; a read-only
        // file can still be locked on a local disk.
        int fd = ::open(found.c_str(), O_RDWR | O_CLOEXEC);
        if (fd < 0) fd = ::open(found.c_str(), O_RDONLY | O_CLOEXEC);
        if (fd < 0) return Attempt::Missing;
        int locked;
        do {
            locked = ::flock(fd, wait ? LOCK_EX : LOCK_EX | LOCK_NB);
        } while (locked != 0 && errno == EINTR);
        // Comes up without waiting, when another open of the file holds the lock.
        if (locked != 0 && errno == EWOULDBLOCK) {
            ::close(fd);
            return Attempt::Held;
        }
        struct stat held {}, named {};
        // Device and inode tell whether the name still leads to the locked file. If the waiter
        // locked inode 10 while the holder renamed inode 11 over it, the two differ, the lock on
        // 10 is dropped and the next round opens 11.
        if (locked == 0 && ::fstat(fd, &held) == 0 && ::stat(found.c_str(), &named) == 0 &&
            held.st_dev == named.st_dev && held.st_ino == named.st_ino) {
            fd_ = fd;
            return Attempt::Taken;
        }
        ::close(fd);
        if (locked != 0) return Attempt::Missing;
    }
    return Attempt::Missing;
}

}  // namespace tarnivex

