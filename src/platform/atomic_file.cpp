#include "platform/atomic_file.h"

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <vector>

#include "platform/files.h"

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
std::string ReplacedFile(const std::string& path) {
    std::string target = ResolveExisting(path);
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

}  // namespace

AtomicFile::~AtomicFile() { Discard(); }

bool AtomicFile::Fail(const std::string& path, const std::string& what, int cause) {
    if (!failed_) status_ = Status::SystemFailure(path, what, cause);
    failed_ = true;
    return false;
}

bool AtomicFile::Open(const std::string& path, Durability durability) {
    Discard();
    status_ = Status::Success();
    failed_ = false;
    durability_ = durability;
    target_ = ReplacedFile(path);
    std::string stem = BaseName(target_);
    if (stem.size() > kLongestStem) stem.resize(kLongestStem);
    const std::string pattern = JoinPath(ParentPath(target_), stem + ".tmpXXXXXX");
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

bool AtomicFile::Commit() {
    if (!file_) return Fail(target_, "not open for writing", EBADF);
    const int fd = ::fileno(file_);
    errno = 0;
    if (!failed_ && (std::fflush(file_) != 0 || std::ferror(file_)))
        Fail(target_, "cannot be written", errno);
    if (!failed_ && durability_ == Durability::Synced && ::fsync(fd) != 0)
        Fail(target_, "cannot be written to disk", errno);
    if (!failed_) {
        struct stat old {};
        const mode_t mode = ::stat(target_.c_str(), &old) == 0 ? (old.st_mode & 07777) : NewFileMode();
        if (::fchmod(fd, mode) != 0) Fail(target_, "cannot be given its permissions", errno);
    }
    const bool closed = std::fclose(file_) == 0;
    file_ = nullptr;
    if (!failed_ && !closed) Fail(target_, "cannot be written", errno);
    if (!failed_ && ::rename(temporary_.c_str(), target_.c_str()) != 0)
        Fail(target_, "cannot be replaced", errno);
    if (failed_) {
        Discard();
        return false;
    }
    temporary_.clear();
    if (durability_ == Durability::WorkFile) return true;
    // The rename itself reaches the disk with the folder; a failure here loses nothing written.
    const std::string folder = ParentPath(target_);
    const int dir = ::open(folder.empty() ? "." : folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dir >= 0) {
        ::fsync(dir);
        ::close(dir);
    }
    return true;
}

void AtomicFile::Discard() {
    if (file_) std::fclose(file_);
    file_ = nullptr;
    if (!temporary_.empty()) ::unlink(temporary_.c_str());
    temporary_.clear();
}

}  // namespace tarnivex
