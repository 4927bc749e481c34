#include "platform/rewrite_turn.h"

#include <atomic>
#include <cerrno>
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include "platform/files.h"

namespace tarnivex {

namespace {

std::atomic<RewriteWaitObserver> waitObserver{nullptr};

// Whether another open description holds the lock of the file now.
bool HeldByAnother(const std::string& path) {
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return false;
    bool held = false;
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0) held = errno == EWOULDBLOCK;
    ::close(fd);  // releases what this probe took
    return held;
}

// Makes `path` with `bytes` unless a file holds the name: the content is made whole under a
// name of its own and linked in, and a link never replaces.
void MakeIfMissing(const std::string& path, std::string_view bytes) {
    const std::string staging = path + ".new" + std::to_string(::getpid());
    {
        AtomicFile file;
        if (!file.Open(staging) || !file.Write(bytes) || !file.Commit()) return;
    }
    (void)::link(staging.c_str(), path.c_str());
    ::unlink(staging.c_str());
}

}  // namespace

bool TakeRewriteTurn(RewriteLock& lock, const std::string& path, std::optional<std::string_view> initial) {
    if (initial && ResolveExisting(path).empty()) MakeIfMissing(path, *initial);
    const std::string found = ResolveExisting(path);
    if (found.empty()) return false;
    if (const RewriteWaitObserver observer = waitObserver.load(); observer && HeldByAnother(found)) observer(found);
    return lock.Lock(path);
}

void SetRewriteWaitObserver(RewriteWaitObserver observer) { waitObserver.store(observer); }

}  // namespace tarnivex
