// The folder's lock: one step at a time in a folder, whichever program or thread makes it. Taken
// for every folder of a step or for none, in one order for every program; held by one thread of
// a process, taken again by it without waiting, let go with the last of its holders.
#include <algorithm>
#include <cerrno>
#include <map>
#include <memory>
#include <mutex>
#include <thread>
#include <unistd.h>

#include "platform/files.h"
#include "platform/folder_lock.h"
#include "platform/journal_internal.h"
#include "platform/process.h"
#include "platform/turn_wait.h"

namespace tarnivex {

using journal::Identity;

namespace {

std::mutex heldGuard;
// The folders whose locks this process holds, each by the folder itself (however it is
// spelled): the lock, shared by every FolderLock of the one thread that took it, and let go with
// the last of them. Another thread of the process waits for it as another program does: the
// background receive files on a thread of its own while the windows make their steps.
struct FolderHold {
    int Count = 0;
    std::shared_ptr<OwnerLock> Lock;
    std::thread::id Thread;
    std::string Holder;  // what its lock's file tells the others
};
std::map<std::string, FolderHold>& HeldFolders() {
    static std::map<std::string, FolderHold> held;
    static int holder = 0;
    // A child forked from a holder holds nothing of its own: the locks stay its parent's (their
    // files are neither removed nor let go here).
    if (const int self = static_cast<int>(::getpid()); holder != self) {
        static std::vector<std::shared_ptr<OwnerLock>> parents;
        for (auto& [key, hold] : held) parents.push_back(std::move(hold.Lock));
        held.clear();
        holder = self;
    }
    return held;
}

// A folder as it is found on the disk, and the key of its lock: the folder itself, so that a
// symbolic link or a second mount point meets the same lock (one that is not there: its path).
struct LockedFolder {
    std::string Path;
    std::string Key;
};
LockedFolder LockKey(const std::string& folder) {
    std::string plain = folder;
    while (plain.size() > 1 && plain.back() == '/') plain.pop_back();
    const std::string found = ResolveExisting(plain);
    LockedFolder locked{found.empty() ? plain : found, {}};
    if (const auto id = Identity(locked.Path))
        locked.Key = "folder " + std::to_string(id->first) + " " + std::to_string(id->second);
    else
        locked.Key = "~" + locked.Path;  // after every folder that is there
    return locked;
}

// Whether a lock file could not be made for a cause that no wait mends: a read-only disk or
// folder, a disk with no room for a new name, or none for a file's first bytes (a size limit).
bool NoFileCanBeMade(const Status& failure) {
    switch (failure.SystemError) {
        case EROFS:
        case EACCES:
        case EPERM:
        case ENOSPC:
        case EDQUOT:
        case EFBIG: return true;
        default: return false;
    }
}

}  // namespace

FolderLock::~FolderLock() { Release(); }

void FolderLock::Release() {
    std::vector<std::shared_ptr<OwnerLock>> letGo;
    {
        const std::lock_guard<std::mutex> guard(heldGuard);
        auto& map = HeldFolders();
        for (const std::string& key : held_) {
            const auto it = map.find(key);
            if (it == map.end() || --it->second.Count > 0) continue;
            letGo.push_back(std::move(it->second.Lock));
            map.erase(it);
        }
    }
    held_.clear();
    // Removed and released outside the guard.
    letGo.clear();
}

bool HoldsFolderLock(const std::string& folder) {
    const std::lock_guard<std::mutex> guard(heldGuard);
    const auto& map = HeldFolders();
    const auto it = map.find(LockKey(folder).Key);
    return it != map.end() && it->second.Thread == std::this_thread::get_id();
}

FolderLock::Outcome FolderLock::TryTake(const std::vector<std::string>& folders, const std::string& holder) {
    Release();
    status_ = Status::Success();
    holder_.reset();
    heldFolder_.clear();
    unlocked_.clear();
    std::vector<LockedFolder> keys;
    for (const std::string& folder : folders) keys.push_back(LockKey(folder));
    // One order, each folder once however it is spelled.
    std::sort(keys.begin(), keys.end(), [](const LockedFolder& a, const LockedFolder& b) { return a.Key < b.Key; });
    keys.erase(std::unique(keys.begin(), keys.end(), [](const LockedFolder& a, const LockedFolder& b) { return a.Key == b.Key; }),
               keys.end());
    for (const auto& [folder, key] : keys) {
        std::optional<LockOwner> sibling;  // another thread of this process holds it
        {
            const std::lock_guard<std::mutex> guard(heldGuard);
            auto& map = HeldFolders();
            if (const auto it = map.find(key); it != map.end()) {
                if (it->second.Thread == std::this_thread::get_id()) {
                    ++it->second.Count;
                    held_.push_back(key);
                    continue;
                }
                const ProcessIdentity self = OwnIdentity();
                sibling = LockOwner{self.Process, self.Started, it->second.Holder, ComputerMark(self)};
            }
        }
        if (sibling) {
            holder_ = std::move(sibling);
            heldFolder_ = folder;
            Release();
            return Outcome::HeldByAnother;
        }
        auto lock = std::make_shared<OwnerLock>();
        const std::string file = JoinPath(folder, kFolderLockName);
        const OwnerLock::Outcome outcome = lock->TryLock(file, holder, true);
        if (outcome == OwnerLock::Outcome::HeldByAnother) {
            holder_ = HeldLockOwner(file);
            heldFolder_ = folder;
            Release();
            return Outcome::HeldByAnother;
        }
        if (outcome == OwnerLock::Outcome::Failed) {
            // Told by the folder, which the user knows; its lock's file is the suite's own.
            Status failure = lock->Failure();
            failure.File = folder;
            if (failure.SystemError != 0) failure.Cause = "cannot be written";
            if (!NoFileCanBeMade(failure)) {
                status_ = std::move(failure);
                Release();
                unlocked_.clear();
                return Outcome::Failed;
            }
            if (unlocked_.empty()) status_ = std::move(failure);
            unlocked_.push_back(folder);
            continue;
        }
        {
            const std::lock_guard<std::mutex> guard(heldGuard);
            HeldFolders()[key] = FolderHold{1, std::move(lock), std::this_thread::get_id(), holder};
        }
        held_.push_back(key);
    }
    return unlocked_.empty() ? Outcome::Taken : Outcome::NoLockFile;
}

std::string FolderWaitText(const std::optional<LockOwner>& holder, const std::string& folder) {
    const std::string who = holder ? HolderText(holder->Note, holder->Process, holder->Computer) : HolderText({}, 0);
    return "Waiting For " + who + " To Finish In " + folder;
}

FolderLock::Outcome FolderLock::Take(const std::vector<std::string>& folders, const std::string& holder, Ui& ui) {
    Outcome last = Outcome::HeldByAnother;
    const TurnWaited waited = WaitForTurn(
        ui,
        [&] {
            last = TryTake(folders, holder);
            if (last == Outcome::HeldByAnother) return TurnLook::Held;
            return last == Outcome::Taken ? TurnLook::Taken : TurnLook::Other;
        },
        [&] { return FolderWaitText(holder_, heldFolder_); });
    return waited.How == TurnWaited::End::GaveUp ? Outcome::GaveUp : last;
}

}  // namespace tarnivex
