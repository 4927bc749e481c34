// Taking turns on a file that several programs read, change and rewrite: the lock of
// atomic_file.h taken the way every such save takes it, with a seam that tells a test when a
// save has to wait for another one.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "platform/atomic_file.h"

namespace tarnivex {

// Takes `lock` on `path` (see RewriteLock), waiting while another program holds it. With
// `initial`, a missing file is first made with that content, never over one that another
// program made meanwhile, so that two first saves take turns too. False when the file is
// missing (and could not be made): the caller goes on without a turn, as alone.
bool TakeRewriteTurn(RewriteLock& lock, const std::string& path,
                     std::optional<std::string_view> initial = std::nullopt);

// Test seam: told, with the file, when a turn has to wait because another program holds it.
using RewriteWaitObserver = void (*)(const std::string& path);
void SetRewriteWaitObserver(RewriteWaitObserver observer);

}  // namespace tarnivex
