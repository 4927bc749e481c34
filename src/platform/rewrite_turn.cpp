/*
 * Takes a file's rewrite lock by repeated looks until it is taken, the file proves missing or the
 * wait gives up. Both forms of TakeRewriteTurn first make a missing file when initial content is
 * given, then hand WaitForTurn a TurnLooker, whose Last keeps what the final look found. They
 * differ in how the wait is bounded and told: one takes a TurnBound and returns a Status naming
 * the holder, the other waits through the Ui.
 */
#include "platform/rewrite_turn.h"

#include <atomic>
#include <sys/stat.h>

#include "platform/files.h"
#include "platform/owner_lock.h"
#include "platform/process.h"
#include "platform/ui.h"

namespace tarnivex {

namespace {

// Atomic, so it can be set on one thread while another waits; null means nobody is told.
std::atomic<RewriteWaitObserver> waitObserver{nullptr};

// Makes `path` with `bytes` unless a file holds the name: the content is made whole under its
// rewrite's own name and put in place only where the name is free, on any disk.
void MakeIfMissing(const std::string& path, std::string_view bytes) {
    // A failure is not reported here: the name is then still missing, and the look at the lock
    // that follows tells the caller so.
    AtomicFile file;
    if (file.Open(path) && file.Write(bytes)) (void)file.CommitWithoutReplacing();
}

// One look at the turn for the one wait: the observer is told at the first look that finds it
// held.
struct TurnLooker {
    // References to the caller's arguments, so a looker must not outlive the call that made it.
    RewriteLock& Lock;
    const std::string& Path;
    RewriteTurn Last = RewriteTurn::GaveUp;
    bool Told = false;
    TurnLook operator()() {
        switch (Lock.TryLock(Path)) {
            case RewriteLock::Attempt::Taken: Last = RewriteTurn::Taken; return TurnLook::Taken;
            case RewriteLock::Attempt::Missing: Last = RewriteTurn::NoFile; return TurnLook::Other;
            case RewriteLock::Attempt::Held: break;
        }
        if (!Told) {
            Told = true;
            TellRewriteWait(Path);
        }
        return TurnLook::Held;
    }
};

// Names the file by its resolved path, or as given when it does not resolve. The holder is looked
// up anew at each call.
std::string WaitText(const std::string& path) {
    const std::string found = ResolveExisting(path);
    const std::string file = found.empty() ? path : found;
    return RewriteWaitText(RewriteTurnHolder(file), file);
}

}  // namespace

RewriteTurnEnd TakeRewriteTurn(RewriteLock& lock, const std::string& path, std::optional<std::string_view> initial,
                               const TurnBound& bound) {
    if (initial && ResolveExisting(path).empty()) MakeIfMissing(path, *initial);
    TurnLooker looker{lock, path};
    // Passed by reference so that the looks write to this looker; with a copy, Last would still
    // read GaveUp below.
    const TurnWaited waited = WaitForTurn(std::ref(looker), [&] { return WaitText(path); }, bound);
    RewriteTurnEnd end;
    if (waited.How != TurnWaited::End::GaveUp) {
        end.What = looker.Last;
        return end;
    }
    end.What = RewriteTurn::GaveUp;
    const std::string found = ResolveExisting(path);
    // Asked after the wait is over, so the holder may have gone by now; the message then uses
    // HolderText's wording for an unknown one.
    const std::optional<TurnHolder> holder = RewriteTurnHolder(found.empty() ? path : found);
    const std::string who = holder ? HolderText(holder->Program, holder->Process) : HolderText({}, 0);
    end.Failure = Status::Failure(found.empty() ? path : found, "is held by " + who +
                                                                   ", which has not finished saving it: nothing has "
                                                                   "been changed; try again when it has finished");
    return end;
}

void SetRewriteWaitObserver(RewriteWaitObserver observer) { waitObserver.store(observer); }

void TellRewriteWait(const std::string& path) {
    // Loaded once into a local, so a change to null between the test and the call does no harm.
    if (const RewriteWaitObserver observer = waitObserver.load()) observer(ResolveExisting(path));
}

std::optional<TurnHolder> RewriteTurnHolder(const std::string& path) {
    struct stat st {};
    const std::string found = ResolveExisting(path);
    if (found.empty() || ::stat(found.c_str(), &st) != 0) return std::nullopt;
    // The lock is looked up by device and inode, not by name, so any path to the same file finds
    // the same holder.
    const int holder = FileLockHolder(st.st_dev, st.st_ino);
    if (holder <= 0) return std::nullopt;
    return TurnHolder{holder, ProcessName(holder)};
}

std::string RewriteWaitText(const std::optional<TurnHolder>& holder, const std::string& path) {
    const std::string who = holder ? HolderText(holder->Program, holder->Process) : HolderText({}, 0);
    return "Waiting For " + who + " To Finish Saving " + path;
}

RewriteTurn TakeRewriteTurn(RewriteLock& lock, const std::string& path, Ui& ui, std::optional<std::string_view> initial) {
    if (initial && ResolveExisting(path).empty()) MakeIfMissing(path, *initial);
    TurnLooker looker{lock, path};
    const TurnWaited waited = WaitForTurn(ui, std::ref(looker), [&] { return WaitText(path); });
    // Last counts only when the wait did not give up; otherwise it may still hold its starting
    // value.
    return waited.How == TurnWaited::End::GaveUp ? RewriteTurn::GaveUp : looker.Last;
}

}  // namespace tarnivex
