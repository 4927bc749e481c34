/*
 * Gives callers a file's bytes either copied whole into a string or mapped one window at a time.
 * The mapped reader holds one descriptor and at most one window: a request inside that window is
 * answered from it, any other unmaps it and maps a new one. Open has to succeed first, and Close
 * brings back the unopened state.
 */
#include "platform/file_bytes.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstddef>

namespace tarnivex {

Status ReadFileInto(const std::string& path, std::string& bytes) {
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        bytes.clear();
        return Status::SystemFailure(path, "cannot be opened", errno);
    }
    // Room for a file the size of the last one and a byte more: one read then takes it whole
    // and, coming back short, shows its end.
    bytes.resize(std::max<std::size_t>(bytes.size() + 1, 1 << 12));
    std::size_t got = 0;
    for (;;) {
        const ssize_t n = ::read(fd, bytes.data() + got, bytes.size() - got);
        if (n < 0) {
            if (errno == EINTR) continue;
            // Saved first because close may overwrite errno.
            const int cause = errno;
            ::close(fd);
            bytes.clear();
            return Status::SystemFailure(path, "cannot be read", cause);
        }
        got += static_cast<std::size_t>(n);
        if (got < bytes.size()) break;
        // A full buffer doesn't show the end: a 4096-byte file fills 4096 bytes, the buffer
        // doubles to 8192, and the next read returns 0.
        bytes.resize(2 * bytes.size());
    }
    ::close(fd);
    bytes.resize(got);
    return Status::Success();
}

MappedFile::~MappedFile() { Close(); }

bool MappedFile::Open(const std::string& path) {
    Close();
    fd_ = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd_ < 0) return false;
    struct stat st {};
    if (::fstat(fd_, &st) != 0 || !S_ISREG(st.st_mode)) {
        Close();
        return false;
    }
    size_ = static_cast<std::uint64_t>(st.st_size);
    return true;
}

void MappedFile::Close() {
    if (window_) ::munmap(window_, windowLength_);
    window_ = nullptr;
    windowStart_ = 0;
    windowLength_ = 0;
    if (fd_ >= 0) ::close(fd_);
    fd_ = -1;
    size_ = 0;
}

const char* MappedFile::At(std::uint64_t offset, std::size_t length) {
    // Checking `offset` against the size first keeps the subtraction from wrapping.
    if (fd_ < 0 || length > kWindow / 4 || offset > size_ || length > size_ - offset) return nullptr;
    if (window_ && offset >= windowStart_ && offset + length <= windowStart_ + windowLength_) {
        return window_ + (offset - windowStart_);
    }
    if (window_) ::munmap(window_, windowLength_);
    // Cleared before mapping, so that after a failed mmap Close doesn't unmap the old window
    // again.
    window_ = nullptr;
    // The window starts at the page that holds `offset` and so always holds the bytes asked for.
    static const std::uint64_t page = static_cast<std::uint64_t>(::sysconf(_SC_PAGESIZE));
    // mmap takes only page-aligned offsets: with 4096-byte pages, offset 10000 gives start 8192
    // and a pointer 1808 bytes into the window.
    const std::uint64_t start = offset / page * page;
    const std::size_t span = static_cast<std::size_t>(std::min<std::uint64_t>(kWindow, size_ - start));
    void* mapped = ::mmap(nullptr, span, PROT_READ, MAP_PRIVATE | MAP_POPULATE, fd_, static_cast<off_t>(start));
    if (mapped == MAP_FAILED) return nullptr;
    window_ = static_cast<char*>(mapped);
    windowStart_ = start;
    windowLength_ = span;
    return window_ + (offset - start);
}

}  // namespace tarnivex
