// Reading a whole small file into a buffer that the caller keeps: a pass that reads many small
// files (a multipart drawing's parts, once per call) allocates nothing after the first. Reading
// a large file in order through a window of it mapped into memory.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "platform/status.h"

namespace tarnivex {

// Replaces `bytes` with the content of the regular file at `path`, a path as the system spells
// it (not looked up by letter case); a read that comes back short is taken as the file's end.
// On failure `bytes` is emptied.
Status ReadFileInto(const std::string& path, std::string& bytes);

// A regular file read through a window of it mapped into memory: a pass that reads a large
// file once, in order, takes its bytes where they stand instead of copying them through
// buffers, and never holds more of it than the window. The file must not be cut short while it
// is read: the pages past its new end would be gone (a work file is only ever replaced whole,
// which leaves the file being read as it was).
class MappedFile {
public:
    static constexpr std::size_t kWindow = std::size_t{1} << 20;

    MappedFile() = default;
    ~MappedFile();
    MappedFile(const MappedFile&) = delete;
    MappedFile& operator=(const MappedFile&) = delete;

    // `path` as the system spells it (not looked up by letter case). False when it cannot be
    // opened or is not a regular file; the caller then reads it as before.
    bool Open(const std::string& path);
    void Close();
    bool IsOpen() const { return fd_ >= 0; }
    // The file's size when it was opened.
    std::uint64_t Size() const { return size_; }
    // `length` bytes from `offset`, valid until the next call; null when they do not lie within
    // the file, when `length` is more than a quarter of the window, or when they cannot be
    // mapped (the caller reads them as before).
    const char* At(std::uint64_t offset, std::size_t length);
    // The same bytes where they lie in the window now mapped, without moving it; null when
    // they lie outside it.
    const char* Mapped(std::uint64_t offset, std::size_t length) const {
        return window_ && offset >= windowStart_ && offset - windowStart_ + length <= windowLength_
                   ? window_ + (offset - windowStart_)
                   : nullptr;
    }

private:
    int fd_ = -1;
    std::uint64_t size_ = 0;
    char* window_ = nullptr;
    std::uint64_t windowStart_ = 0;
    std::size_t windowLength_ = 0;
};

}  // namespace tarnivex
