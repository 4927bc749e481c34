// Taking turns on a file that several programs read, change and rewrite: the lock of
// atomic_file.h taken the way every such save takes it, with a seam that tells a test when a
// save has to wait for another one.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "platform/atomic_file.h"
#include "platform/status.h"
#include "platform/turn_wait.h"

namespace tarnivex {

class Ui;

enum class RewriteTurn { Taken, NoFile, GaveUp };

// How a turn taken with nobody to ask ended. GaveUp: another program held it past the bound of
// such a wait (TurnBound), and Failure names the file and that program: the caller changes
// nothing and tells it.
struct RewriteTurnEnd {
    RewriteTurn What = RewriteTurn::Taken;
    Status Failure;
    bool GaveUp() const { return What == RewriteTurn::GaveUp; }
    explicit operator bool() const { return What == RewriteTurn::Taken; }
};

// Takes `lock` on `path` (see RewriteLock), waiting while another program holds it, as long as a
// wait with nobody to ask waits (TurnBound). With `initial`, a missing file is first made with
// that content, never over one that another program made meanwhile, so that two first saves take
// turns too. NoFile: the file is missing (and could not be made): the caller goes on without a
// turn, as alone.
RewriteTurnEnd TakeRewriteTurn(RewriteLock& lock, const std::string& path,
                               std::optional<std::string_view> initial = std::nullopt, const TurnBound& bound = {});

// The program that holds the turn of a file, as the system's table of locks says.
struct TurnHolder {
    int Process = 0;
    std::string Program;  // its name, "" where the system does not say
};
std::optional<TurnHolder> RewriteTurnHolder(const std::string& path);
// What the waiting window says while another program holds the turn of `path`.
std::string RewriteWaitText(const std::optional<TurnHolder>& holder, const std::string& path);

// As above, for a program with a user, who is never left waiting without a word: while another
// program holds the turn, after a few quiet looks the user is told which program holds it and
// may give up (Cancel in the waiting window; without one, a question whose default gives up,
// for a program nobody watches). No turn is held while the user is asked. NoFile: the file is
// missing (and could not be made); the caller goes on without a turn, as alone.
RewriteTurn TakeRewriteTurn(RewriteLock& lock, const std::string& path, Ui& ui,
                            std::optional<std::string_view> initial = std::nullopt);

// Test seam: told, with the file, when a turn has to wait because another program holds it.
using RewriteWaitObserver = void (*)(const std::string& path);
void SetRewriteWaitObserver(RewriteWaitObserver observer);
// Tells the seam's observer, where set, that a wait for the turn of `path` begins: for a caller
// that looks at turns itself (RewriteLock::TryLock) within a wait of its own.
void TellRewriteWait(const std::string& path);

}  // namespace tarnivex
