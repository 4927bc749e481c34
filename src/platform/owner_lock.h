// A lock that one process holds at a time, through a file that says who holds it. The system
// takes the lock back the moment its holder ends, however it ends, so a killed program leaves
// no lock behind and nobody has to judge whether a holder is still alive. The holder removes the
// file when it lets go; one that a killed holder left is taken over as it is. Every user who may
// write the folder may take it: the file is made with the folder's own permissions, and one that
// another user left, which this user may not write, is still locked and then made anew as its.
#pragma once

#include <optional>
#include <string>
#include <sys/types.h>

#include "platform/process.h"
#include "platform/status.h"

namespace tarnivex {

class OwnerLock {
public:
    enum class Outcome { Taken, HeldByAnother, Failed };

    OwnerLock() = default;
    ~OwnerLock();  // released
    OwnerLock(const OwnerLock&) = delete;
    OwnerLock& operator=(const OwnerLock&) = delete;

    // Takes the lock of `path` without waiting; the file is made when it is missing (its folder
    // is found whatever its letter case; the file goes by the name given, as every holder names
    // it). Taken: the file now names this process, its start, `note` (one line) and its computer.
    // Failed: the file cannot be made, locked or written (then it is let go and removed), with
    // Failure() set. With `unnamed`, a file that has no room for the name (a full disk), or on a
    // disk nearly full (under 1 MB), is held all the same, naming nobody (Named() false), so that
    // it takes none of the room its holder is about to write: whoever waits learns the holder
    // from the system's table of locks (HeldLockOwner).
    Outcome TryLock(const std::string& path, const std::string& note, bool unnamed = false);
    // Removes the file and releases the lock; nothing when it is not held.
    void Unlock();
    bool Locked() const { return fd_ >= 0; }
    bool Named() const { return named_; }
    const Status& Failure() const { return status_; }

private:
    int fd_ = -1;
    bool named_ = false;
    std::string file_;
    Status status_;
};

// The holder a lock file names.
struct LockOwner {
    int Process = 0;
    unsigned long long Started = 0;  // its start, as ProcessStartTime gives it
    std::string Note;
    std::string Computer;  // its mark (ComputerMark); "" in a lock that an older version wrote: this computer
    bool OnThisComputer() const { return IsThisComputer(Computer); }
};

// Who holds the lock, as its file says. Nullopt when the file names no process of this computer
// that runs with that start: a holder that has just taken the lock and not yet written, or a
// file that a holder which has gone left behind. A holder on another computer is named as the
// file names it: its process number says nothing here.
std::optional<LockOwner> ReadLockOwner(const std::string& path);

// Who holds the lock of `path`, known to be held by another: as its file says where that process
// runs here; else the process the system's table of locks names (a file not yet written, or that
// names nobody); else, where the table shows no holder this process can see (one in another
// process table: a container, a sandbox), as the file says. Nullopt where nothing names it.
std::optional<LockOwner> HeldLockOwner(const std::string& path);
// The process holding a whole-file lock (flock) on the file (device, inode), as this process's
// table of processes numbers it; 0 where none it can see does.
int FileLockHolder(dev_t device, ino_t inode);

// The permissions that a file the suite makes for all its users (a lock's, a note) takes from
// its folder: read and write for each class that may read and write the folder (the owner always
// both), whatever this process's umask, and the folder's group where this user belongs to it, so
// that every user of the folder can take it in turn. Given to the open file `fd`.
void ShareWithFolder(int fd, const std::string& folder);

}  // namespace tarnivex
