// The folder's lock: one step at a time in a folder, whichever program or thread makes it. Taken
// for every folder of a step or for none, in one order for every program; held by one thread of
// a process, taken again by it without waiting, let go with the last of its holders.
#include <algorithm>
#include <map>
#include <memory>
#include <mutex>
#include <thread>
#include <unistd.h>

#include "platform/files.h"
#include "platform/folder_lock.h"
#include "platform/journal_internal.h"
#include "platform/process.h"
#include "platform/ui.h"
#include "platform/wait_window.h"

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

// Quiet looks before the user is told, and the pause between two looks (milliseconds).
constexpr int kQuietLooks = 5;
constexpr int kLookPause = 100;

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
                sibling = LockOwner{self.Process, self.Started, it->second.Holder, self.Computer};
            }
        }
        if (sibling) {
            holder_ = std::move(sibling);
            heldFolder_ = folder;
            Release();
            return Outcome::HeldByAnother;
        }
        auto lock = std::make_shared<OwnerLock>();
        const OwnerLock::Outcome outcome = lock->TryLock(JoinPath(folder, kFolderLockName), holder);
        if (outcome != OwnerLock::Outcome::Taken) {
            if (outcome == OwnerLock::Outcome::Failed) {
                // Told by the folder, which the user knows; its lock's file is the suite's own.
                status_ = lock->Failure();
                status_.File = folder;
                if (status_.SystemError != 0) status_.Cause = "cannot be written";
            } else {
                holder_ = ReadLockOwner(JoinPath(folder, kFolderLockName));
                heldFolder_ = folder;
            }
            Release();
            return outcome == OwnerLock::Outcome::Failed ? Outcome::Failed : Outcome::HeldByAnother;
        }
        {
            const std::lock_guard<std::mutex> guard(heldGuard);
            HeldFolders()[key] = FolderHold{1, std::move(lock), std::this_thread::get_id(), holder};
        }
        held_.push_back(key);
    }
    return Outcome::Taken;
}

std::string FolderWaitText(const std::optional<LockOwner>& holder, const std::string& folder) {
    const std::string who = holder ? HolderText(holder->Note, holder->Process, holder->Computer) : HolderText({}, 0);
    return "Waiting For " + who + " To Finish In " + folder;
}

FolderLock::Outcome FolderLock::Take(const std::vector<std::string>& folders, const std::string& holder, Ui& ui) {
    for (int look = 0;; ++look) {
        const Outcome outcome = TryTake(folders, holder);
        if (outcome != Outcome::HeldByAnother) return outcome;
        if (look >= kQuietLooks) break;
        ui.WaitForEvents(kLookPause);
    }
    WaitWindow* const window = WaitWindowOf(ui);
    if (!window) {
        // Nobody may be there to watch a window: the question's default gives up.
        for (;;) {
            Message question;
            question.text = FolderWaitText(holder_, heldFolder_) + " ?\n\nRetry When It Has Finished ?";
            question.buttons = MessageButtons::RetryCancel;
            question.defaultButton = MessageAnswer::Cancel;
            if (ui.ShowMessage(question) != MessageAnswer::Retry) return Outcome::GaveUp;
            const Outcome outcome = TryTake(folders, holder);
            if (outcome != Outcome::HeldByAnother) return outcome;
        }
    }
    std::string caption = FolderWaitText(holder_, heldFolder_);
    window->ShowWaiting(caption);
    for (;;) {
        ui.WaitForEvents(kLookPause);
        if (window->WaitCancelled()) {
            window->HideWaiting();
            return Outcome::GaveUp;
        }
        const Outcome outcome = TryTake(folders, holder);
        if (outcome != Outcome::HeldByAnother) {
            window->HideWaiting();
            return outcome;
        }
        // Another program may hold it by now.
        if (const std::string now = FolderWaitText(holder_, heldFolder_); now != caption) {
            caption = now;
            window->ShowWaiting(caption);
        }
    }
}

}  // namespace tarnivex
