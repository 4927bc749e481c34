// A lock that one process holds at a time, through a file that says who holds it. The system
// takes the lock back the moment its holder ends, however it ends, so a killed program leaves
// no lock behind and nobody has to judge whether a holder is still alive. The holder removes the
// file when it lets go; one that a killed holder left is taken over as it is.
#pragma once

#include <optional>
#include <string>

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
    // Failure() set.
    Outcome TryLock(const std::string& path, const std::string& note);
    // Removes the file and releases the lock; nothing when it is not held.
    void Unlock();
    bool Locked() const { return fd_ >= 0; }
    const Status& Failure() const { return status_; }

private:
    int fd_ = -1;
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

}  // namespace tarnivex
