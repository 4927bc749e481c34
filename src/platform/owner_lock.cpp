#include "platform/owner_lock.h"

#include <cerrno>
#include <cstdlib>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/files.h"
#include "platform/process.h"

namespace tarnivex {

namespace {

// The note as the whole content of the file; 0, or the errno value that stopped it.
int WriteNote(int fd, const std::string& text) {
    if (::ftruncate(fd, 0) != 0) return errno;
    std::size_t done = 0;
    while (done < text.size()) {
        const ssize_t n = ::pwrite(fd, text.data() + done, text.size() - done, static_cast<off_t>(done));
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) return errno;
        if (n == 0) return ENOSPC;
        done += static_cast<std::size_t>(n);
    }
    return 0;
}

}  // namespace

OwnerLock::~OwnerLock() { Unlock(); }

OwnerLock::Outcome OwnerLock::TryLock(const std::string& path, const std::string& note) {
    Unlock();
    status_ = Status::Success();
    // A holder removes the file when it lets go: a lock granted on a file that no longer holds
    // the name is taken again on the one that does.
    for (int attempt = 0; attempt < 1000; ++attempt) {
        // The folder is found whatever its letter case; the file is named as every holder names
        // it: no look through the folder's names, which would make each lock cost more the more
        // the folder holds.
        std::string file = path;
        struct stat there {};
        if (const std::string folder = ParentPath(path); !folder.empty() && ::stat(folder.c_str(), &there) != 0) {
            const std::string found = ResolveExisting(folder);
            if (!found.empty()) file = JoinPath(found, BaseName(path));
        }
        // Not inherited by the programs this one starts: the lock ends with its holder.
        const int fd = ::open(file.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0666);
        if (fd < 0) {
            status_ = Status::SystemFailure(file, "cannot be opened", errno);
            return Outcome::Failed;
        }
        int locked;
        do {
            locked = ::flock(fd, LOCK_EX | LOCK_NB);
        } while (locked != 0 && errno == EINTR);
        if (locked != 0) {
            const int cause = errno;
            ::close(fd);
            if (cause == EWOULDBLOCK) return Outcome::HeldByAnother;
            status_ = Status::SystemFailure(file, "cannot be locked", cause);
            return Outcome::Failed;
        }
        struct stat held {}, named {};
        if (::fstat(fd, &held) != 0 || ::stat(file.c_str(), &named) != 0 || held.st_dev != named.st_dev ||
            held.st_ino != named.st_ino) {
            ::close(fd);
            continue;
        }
        fd_ = fd;
        file_ = file;
        // The process, its start and the note as before, then its computer (its mark): an older
        // version reads the first three lines.
        const ProcessIdentity self = OwnIdentity();
        const std::string text = std::to_string(self.Process) + "\n" + std::to_string(self.Started) + "\n" + note +
                                 "\n" + ComputerMark(self) + "\n";
        // A lock whose note says no holder would look to the holder's own children like another's:
        // they would wait for their own starter. Not written whole (a full disk), it is not taken.
        if (const int cause = WriteNote(fd_, text); cause != 0) {
            Unlock();
            status_ = Status::SystemFailure(file, "cannot be written", cause);
            return Outcome::Failed;
        }
        return Outcome::Taken;
    }
    status_ = Status::Failure(path, "keeps being replaced");
    return Outcome::Failed;
}

void OwnerLock::Unlock() {
    if (fd_ < 0) return;
    // Removed while still held, so that nobody takes a lock on a file about to go.
    ::unlink(file_.c_str());
    ::close(fd_);  // closing releases the lock
    fd_ = -1;
    file_.clear();
}

std::optional<LockOwner> ReadLockOwner(const std::string& path) {
    const auto lines = ReadTextLines(path);
    if (!lines || lines->size() < 2) return std::nullopt;
    LockOwner owner;
    char* end = nullptr;
    const long process = std::strtol((*lines)[0].c_str(), &end, 10);
    if (end == (*lines)[0].c_str() || *end != '\0' || process <= 0 || process > 0x7fffffffL) return std::nullopt;
    owner.Process = static_cast<int>(process);
    owner.Started = std::strtoull((*lines)[1].c_str(), nullptr, 10);
    if (lines->size() > 2) owner.Note = (*lines)[2];
    if (lines->size() > 3) owner.Computer = (*lines)[3];
    if (!owner.OnThisComputer()) return owner;
    if (!ProcessRuns(owner.Process)) return std::nullopt;
    if (owner.Started != 0 && ProcessStartTime(owner.Process) != owner.Started) return std::nullopt;
    return owner;
}

}  // namespace tarnivex
