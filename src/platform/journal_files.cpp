// The disk moves of the step journal: what a file holds (its mark), and copies and second names
// made whole and synced before anything names them. None of these ever goes over a file that is
// there: a step's own files are made under names of their own.
#include <algorithm>
#include <cerrno>
#include <cinttypes>
#include <cstdio>
#include <fcntl.h>
#include <filesystem>
#include <sys/stat.h>
#include <system_error>
#include <unistd.h>

#include "platform/disk_sync.h"
#include "platform/files.h"
#include "platform/journal_internal.h"
#include "platform/step_note.h"

namespace tarnivex::journal {

namespace {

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

}  // namespace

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

// What `path` holds: none where nothing is there; a folder by its names and their contents, but
// the journal's own files.
Result<std::optional<ContentMark>> MarkOf(const std::string& path, int depth) {
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0) {
        if (errno == ENOENT || errno == ENOTDIR) return std::optional<ContentMark>();
        return Status::SystemFailure(path, "cannot be read", errno);
    }
    if (S_ISDIR(st.st_mode)) {
        std::vector<std::string> names;
        // The journal's own files (a lock, a note, what a step leaves) are not what the folder holds:
        // a lock taken or let go since changes nothing.
        for (const DirEntry& e : ListDirectory(path))
            if (!IsJournalFile(e.name)) names.push_back(e.name);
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

bool IsRegular(const std::string& path) {
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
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

}  // namespace tarnivex::journal
