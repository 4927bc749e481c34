// One step at a time in a folder: a folder's lock is a file naming its holder, held while the
// holder lives and gone however it ends; every thread of a process waits for it as another
// program does.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "platform/owner_lock.h"
#include "platform/status.h"

namespace tarnivex {

class Ui;

// The file of a folder's lock (FolderLock).
inline constexpr const char* kFolderLockName = "~Folder.lck";

// The lock of the steps on parts in a folder: the file kFolderLockName naming its holder. A holder
// that ends, however it ends, leaves none. Taken again by its thread, held once; others wait.
class FolderLock {
public:
    // NoLockFile: a folder where no lock file can be made (a read-only disk or folder, a disk with
    // no room for a name or for a file's first bytes) is not held, the others are: Unlocked()
    // says which, Failure() why. A step may read such a folder, which nobody can change meanwhile
    // through the suite, but not change it.
    enum class Outcome { Taken, HeldByAnother, GaveUp, Failed, NoLockFile };
    FolderLock() = default;
    ~FolderLock();  // released
    FolderLock(const FolderLock&) = delete;
    FolderLock& operator=(const FolderLock&) = delete;

    // Takes the locks of every folder, or none, without waiting; `holder` is what others are
    // told ("Tarnirvs: Import KEYPLATE"). HeldByAnother: Holder() says who, HeldFolder() where.
    Outcome TryTake(const std::vector<std::string>& folders, const std::string& holder);
    // As TryTake, waiting while another program holds one: after a few quiet looks the user is
    // told which program holds it and may give up (Cancel in the waiting window; without one, a
    // question whose default gives up, for a program nobody watches). No lock is held while the
    // user is asked. Failed: a lock that cannot be taken (Failure()). A lock file that has no
    // room for its holder's name, or lies on a disk nearly full, still gives the lock, naming
    // nobody: whoever waits learns the holder from the system's table of locks.
    Outcome Take(const std::vector<std::string>& folders, const std::string& holder, Ui& ui);
    void Release();
    bool Held() const { return !held_.empty(); }
    const Status& Failure() const { return status_; }
    const std::optional<LockOwner>& Holder() const { return holder_; }
    const std::string& HeldFolder() const { return heldFolder_; }
    const std::vector<std::string>& Unlocked() const { return unlocked_; }

private:
    std::vector<std::string> held_;  // the folders, as this process's table of held locks names them
    Status status_;
    std::optional<LockOwner> holder_;
    std::string heldFolder_;
    std::vector<std::string> unlocked_;
};

// Whether this thread holds the lock of `folder`.
bool HoldsFolderLock(const std::string& folder);
// What the waiting window says while another program holds a folder's lock.
std::string FolderWaitText(const std::optional<LockOwner>& holder, const std::string& folder);

}  // namespace tarnivex
