#include "frontend/serial/spool.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "platform/files.h"

namespace tarnivex {

namespace {

std::function<void(const std::string&)>& TakeObserver() {
    static std::function<void(const std::string&)> observer;
    return observer;
}

std::string Stem(const std::string& path) {
    return path.size() > 4 && path.compare(path.size() - 4, 4, ".tmp") == 0 ? path.substr(0, path.size() - 4) : path;
}

}  // namespace

void SetSpoolTakeObserver(std::function<void(const std::string& file)> observer) { TakeObserver() = std::move(observer); }

void Spool::Reset(const std::string& path) {
    CloseFile();
    path_ = path;
    nameNote_ = Stem(path) + ".nam";
    restNote_ = Stem(path) + ".rst";
    rest_ = false;
    restName_.clear();
    disk_ = 0;
    pending_.clear();
    fault_.clear();
}

std::size_t Spool::WriteOut(int fd, const char* data, std::size_t size, int& cause) {
    std::size_t done = 0;
    cause = 0;
    while (done < size) {
        std::size_t most = size - done;
        // The room a test left on the disk: past it, the disk is full.
        const std::int64_t room = room_.load();
        if (room >= 0) most = std::min<std::size_t>(most, static_cast<std::size_t>(room));
        if (most == 0) {
            cause = ENOSPC;
            return done;
        }
        const ssize_t n = ::write(fd, data + done, most);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            cause = n < 0 ? errno : ENOSPC;
            return done;
        }
        if (room >= 0) room_ -= n;
        done += static_cast<std::size_t>(n);
    }
    return done;
}

void Spool::Append(const std::string& bytes) {
    pending_ += bytes;
    Flush();
}

void Spool::Flush() {
    if (pending_.empty()) return;
    if (fd_ < 0) {
        // Made with the first byte that comes. Close-on-exec: a program launched meanwhile never
        // holds it.
        fd_ = ::open(path_.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC | (disk_ == 0 ? O_TRUNC : 0), 0666);
        if (fd_ < 0) {
            fault_ = std::strerror(errno);
            return;
        }
        // Held while it is this engine's: another front end starting on the same folder leaves
        // it alone.
        (void)::flock(fd_, LOCK_EX | LOCK_NB);
    }
    int cause = 0;
    const std::size_t written = WriteOut(fd_, pending_.data(), pending_.size(), cause);
    pending_.erase(0, written);
    disk_ += written;
    // What the disk did not take waits here and is tried again with the next bytes.
    if (!pending_.empty()) fault_ = std::strerror(cause);
}

void Spool::CloseFile() {
    if (fd_ >= 0) ::close(fd_);
    fd_ = -1;
}

void Spool::Close() {
    CloseFile();
    if (!path_.empty() && FileSize(path_) == 0) RemoveFile(path_);
    ClearName();
    NoteRest(false);
}

void Spool::NoteName(const std::string& name) { (void)ReplaceFile(nameNote_, name); }

void Spool::NoteRest(bool rest, const std::string& name) {
    if (restNote_.empty() || (rest == rest_ && (!rest || name == restName_))) return;
    if (rest) {
        if (!ReplaceFile(restNote_, name)) return;
    } else if (FileExists(restNote_) && !RemoveFile(restNote_)) {
        return;
    }
    rest_ = rest;
    restName_ = rest ? name : std::string();
}

void Spool::ClearName() {
    if (!nameNote_.empty() && FileExists(nameNote_)) RemoveFile(nameNote_);
}

std::string Spool::NewUnitFile(const std::string& kind) {
    const std::string stem = Stem(path_);
    for (;;) {
        const std::string path = stem + " " + std::to_string(++units_) + (kind.empty() ? "" : " " + kind) + ".tmp";
        if (!PathExists(path)) return path;
    }
}

void Spool::DropFront(std::uint64_t size) {
    std::string dropped;
    (void)TakeFront(size, "", dropped);
}

std::string Spool::TakeFront(std::uint64_t size, const std::string& destination, std::string& error) {
    if (size == 0) return {};
    Flush();
    // The spool is the span, then what came after it: on disk up to disk_, the rest in pending_
    // while the disk takes none of it.
    std::string rest;
    std::uint64_t restLost = 0;  // of what came after the span, on disk and unreadable
    if (disk_ > size) {
        const auto bytes = ReadFileBytes(path_);
        if (bytes && bytes->size() >= disk_) rest = bytes->substr(size, disk_ - size);
        else restLost = disk_ - size;
    }
    const std::size_t tailSize = size > disk_ ? static_cast<std::size_t>(size - disk_) : 0;
    const std::string tail = pending_.substr(0, std::min(tailSize, pending_.size()));
    rest += pending_.substr(tail.size());
    CloseFile();
    std::string file = destination;
    if (destination.empty()) {
        RemoveFile(path_);
    } else {
        // The spool becomes the span's file, so that a full disk costs it nothing; only what
        // follows the span is written again.
        bool placed = false;
        if (disk_ == 0) {
            const int fd = ::open(destination.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
            placed = fd >= 0;
            if (placed) ::close(fd);
        } else if (RenameFile(path_, destination)) {
            placed = true;
        } else if (CopyFileBytes(path_, destination, Durability::WorkFile)) {
            placed = RemoveFile(path_);
        } else {
            // Beside the spool then, named as its own file.
            error = "Cannot Write File " + destination + " (" + std::strerror(errno) + ")";
            file = NewUnitFile();
            placed = RenameFile(path_, file);
        }
        if (placed && disk_ > size && !TruncateFile(file, size) && error.empty())
            error = "Cannot Write File " + file + " (" + std::strerror(errno) + ")";
        std::size_t written = 0;
        int cause = 0;
        if (placed && !tail.empty()) {
            const int fd = ::open(file.c_str(), O_WRONLY | O_APPEND | O_CLOEXEC);
            if (fd >= 0) {
                written = WriteOut(fd, tail.data(), tail.size(), cause);
                ::close(fd);
            } else {
                cause = errno;
            }
        }
        const std::uint64_t kept = placed ? std::min(size, disk_) + written : 0;
        if (kept < size) {
            const std::string why = cause != 0 ? std::strerror(cause) : !fault_.empty() ? fault_ : std::strerror(errno);
            error = "Only " + std::to_string(kept) + " Of The " + std::to_string(size) +
                    " Characters Received Could Be Written (" + (placed ? file : path_) + ": " + why + ")";
            // Nothing of it on disk: no file at all, the loss is told.
            if (placed && kept == 0) RemoveFile(file);
            if (!placed || kept == 0) file.clear();
        }
    }
    if (restLost > 0 && !destination.empty())
        error += std::string(error.empty() ? "" : "; ") + "The " + std::to_string(restLost) +
                 " Characters That Came After It Could Not Be Read Back From " + path_;
    disk_ = 0;
    pending_ = std::move(rest);
    if (pending_.empty()) fault_.clear();
    Flush();
    if (!file.empty() && TakeObserver()) TakeObserver()(file);
    return file;
}

}  // namespace tarnivex
