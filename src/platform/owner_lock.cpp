#include "platform/owner_lock.h"

#include <cerrno>
#include <cstdlib>
#include <fcntl.h>
#include <sstream>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <sys/sysmacros.h>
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

bool NoRoom(int cause) { return cause == ENOSPC || cause == EDQUOT; }

// Below this much room a lock that may name nobody does: its name would take a block from
// what the holder is about to write (a first start on a nearly full disk).
constexpr unsigned long long kRoomToSpare = 1024 * 1024;

bool RoomToSpare(int fd) {
    struct statvfs disk {};
    if (::fstatvfs(fd, &disk) != 0) return true;
    return static_cast<unsigned long long>(disk.f_bavail) * disk.f_frsize >= kRoomToSpare;
}

// The file as its holders name it: its folder found whatever its letter case, the file by the
// name given, as every holder names it: no look through the folder's names, which would make
// each lock cost more the more the folder holds.
std::string LockFilePath(const std::string& path) {
    struct stat there {};
    if (const std::string folder = ParentPath(path); !folder.empty() && ::stat(folder.c_str(), &there) != 0) {
        const std::string found = ResolveExisting(folder);
        if (!found.empty()) return JoinPath(found, BaseName(path));
    }
    return path;
}

// What the file says, whoever it names.
std::optional<LockOwner> LockFileSays(const std::string& path) {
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
    return owner;
}

bool RunsHere(const LockOwner& owner) {
    if (!ProcessRuns(owner.Process)) return false;
    return owner.Started == 0 || ProcessStartTime(owner.Process) == owner.Started;
}

}  // namespace

OwnerLock::~OwnerLock() { Unlock(); }

OwnerLock::Outcome OwnerLock::TryLock(const std::string& path, const std::string& note, bool unnamed) {
    Unlock();
    status_ = Status::Success();
    // A holder removes the file when it lets go: a lock granted on a file that no longer holds
    // the name is taken again on the one that does.
    for (int attempt = 0; attempt < 1000; ++attempt) {
        const std::string file = LockFilePath(path);
        // Not inherited by the programs this one starts: the lock ends with its holder.
        bool writable = true;
        int fd = ::open(file.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0666);
        if (fd < 0 && (errno == EACCES || errno == EPERM || errno == EROFS)) {
            // A file another user left, which this one may not write, is locked all the same.
            const int cause = errno;
            writable = false;
            fd = ::open(file.c_str(), O_RDONLY | O_CLOEXEC);
            if (fd < 0) errno = cause;
        }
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
        if (!writable) {
            // Made anew as this user's, so that it names its holder: removed while held, as a
            // holder that lets go removes it, and taken again.
            if (::unlink(file.c_str()) == 0) {
                ::close(fd);
                continue;
            }
            // One this user may not remove either (a read-only disk) is held as it is.
            if (!unnamed) {
                ::close(fd);
                status_ = Status::SystemFailure(file, "cannot be written", EACCES);
                return Outcome::Failed;
            }
            fd_ = fd;
            file_ = file;
            named_ = false;
            return Outcome::Taken;
        }
        if (held.st_uid == ::geteuid()) ShareWithFolder(fd, ParentPath(file).empty() ? "." : ParentPath(file));
        fd_ = fd;
        file_ = file;
        // The process, its start and the note as before, then its computer (its mark): an older
        // version reads the first three lines.
        const ProcessIdentity self = OwnIdentity();
        const std::string text = std::to_string(self.Process) + "\n" + std::to_string(self.Started) + "\n" + note +
                                 "\n" + ComputerMark(self) + "\n";
        // A lock whose note says no holder would look to the holder's own children like another's:
        // they would wait for their own starter. Not written whole, it is not taken; but where
        // the caller says so, a disk without room to spare for the name still gives the lock,
        // naming nobody.
        if (unnamed && !RoomToSpare(fd_) && ::ftruncate(fd_, 0) == 0) {
            named_ = false;
            return Outcome::Taken;
        }
        if (const int cause = WriteNote(fd_, text); cause != 0) {
            if (unnamed && NoRoom(cause) && ::ftruncate(fd_, 0) == 0) {
                named_ = false;
                return Outcome::Taken;
            }
            Unlock();
            status_ = Status::SystemFailure(file, "cannot be written", cause);
            return Outcome::Failed;
        }
        named_ = true;
        return Outcome::Taken;
    }
    status_ = Status::Failure(path, "keeps being replaced");
    return Outcome::Failed;
}

void OwnerLock::Unlock() {
    if (fd_ < 0) return;
    // Removed while still held, so that nobody takes a lock on a file about to go; only while the
    // name is still this file's: a folder deleted whole took it along, and the name may be
    // another's lock by now.
    struct stat held {}, named {};
    if (::fstat(fd_, &held) == 0 && ::stat(file_.c_str(), &named) == 0 && held.st_dev == named.st_dev &&
        held.st_ino == named.st_ino)
        ::unlink(file_.c_str());
    ::close(fd_);  // closing releases the lock
    fd_ = -1;
    named_ = false;
    file_.clear();
}

std::optional<LockOwner> ReadLockOwner(const std::string& path) {
    auto owner = LockFileSays(path);
    if (!owner || !owner->OnThisComputer()) return owner;
    if (!RunsHere(*owner)) return std::nullopt;
    return owner;
}

std::optional<LockOwner> HeldLockOwner(const std::string& path) {
    const std::string file = LockFilePath(path);
    auto owner = LockFileSays(file);
    if (owner && (!owner->OnThisComputer() || RunsHere(*owner))) return owner;
    struct stat st {};
    if (::stat(file.c_str(), &st) == 0) {
        if (const int holder = FileLockHolder(st.st_dev, st.st_ino); holder > 0) {
            const std::string name = ProcessName(holder);
            if (!name.empty()) return LockOwner{holder, ProcessStartTime(holder), name, {}};
        }
    }
    // Held by a process that this process's table does not show: named as its file says.
    return owner;
}

int FileLockHolder(dev_t device, ino_t inode) {
    const auto table = ReadTextLines("/proc/locks");
    if (!table) return 0;
    // "1: FLOCK  ADVISORY  WRITE 4242 08:01:123456 0 EOF"; a waiter's line has "->" after the
    // number. The device's numbers are in hexadecimal. A holder that this process's table of
    // processes does not show is not listed.
    for (const std::string& line : *table) {
        std::istringstream fields(line);
        std::string number, kind, advisory, mode, process, file;
        if (!(fields >> number >> kind >> advisory >> mode >> process >> file) || kind != "FLOCK") continue;
        const auto first = file.find(':'), second = file.find(':', first + 1);
        if (first == std::string::npos || second == std::string::npos) continue;
        const unsigned long major = std::strtoul(file.substr(0, first).c_str(), nullptr, 16);
        const unsigned long minor = std::strtoul(file.substr(first + 1, second - first - 1).c_str(), nullptr, 16);
        const unsigned long long node = std::strtoull(file.substr(second + 1).c_str(), nullptr, 10);
        if (major != ::major(device) || minor != ::minor(device) || node != inode) continue;
        if (const int holder = std::atoi(process.c_str()); holder > 0) return holder;
    }
    return 0;
}

void ShareWithFolder(int fd, const std::string& folder) {
    struct stat dir {}, made {};
    if (::stat(folder.c_str(), &dir) != 0 || ::fstat(fd, &made) != 0) return;
    // The folder's group where this user may give it (a member of it); else the file keeps its own.
    if (made.st_gid != dir.st_gid) (void)::fchown(fd, static_cast<uid_t>(-1), dir.st_gid);
    (void)::fchmod(fd, static_cast<mode_t>((dir.st_mode & 0666) | 0600));
}

}  // namespace tarnivex
