#include "platform/rewrite_turn.h"

#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <fcntl.h>
#include <sstream>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include "platform/files.h"
#include "platform/process.h"
#include "platform/ui.h"
#include "platform/wait_window.h"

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

// Makes `path` with `bytes` unless a file holds the name: the content is made whole under its
// rewrite's own name and put in place only where the name is free, on any disk.
void MakeIfMissing(const std::string& path, std::string_view bytes) {
    AtomicFile file;
    if (file.Open(path) && file.Write(bytes)) (void)file.CommitWithoutReplacing();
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

std::optional<TurnHolder> RewriteTurnHolder(const std::string& path) {
    struct stat st {};
    const std::string found = ResolveExisting(path);
    if (found.empty() || ::stat(found.c_str(), &st) != 0) return std::nullopt;
    const auto table = ReadTextLines("/proc/locks");
    if (!table) return std::nullopt;
    // "1: FLOCK  ADVISORY  WRITE 4242 08:01:123456 0 EOF"; a waiter's line has "->" after the
    // number. The device's numbers are in hexadecimal.
    for (const std::string& line : *table) {
        std::istringstream fields(line);
        std::string number, kind, advisory, mode, process, file;
        if (!(fields >> number >> kind >> advisory >> mode >> process >> file) || kind != "FLOCK") continue;
        const auto first = file.find(':'), second = file.find(':', first + 1);
        if (first == std::string::npos || second == std::string::npos) continue;
        const unsigned long major = std::strtoul(file.substr(0, first).c_str(), nullptr, 16);
        const unsigned long minor = std::strtoul(file.substr(first + 1, second - first - 1).c_str(), nullptr, 16);
        const unsigned long long inode = std::strtoull(file.substr(second + 1).c_str(), nullptr, 10);
        if (major != ::major(st.st_dev) || minor != ::minor(st.st_dev) || inode != st.st_ino) continue;
        const int holder = std::atoi(process.c_str());
        if (holder <= 0) continue;
        return TurnHolder{holder, ProcessName(holder)};
    }
    return std::nullopt;
}

std::string RewriteWaitText(const std::optional<TurnHolder>& holder, const std::string& path) {
    const std::string who = holder ? HolderText(holder->Program, holder->Process) : HolderText({}, 0);
    return "Waiting For " + who + " To Finish Saving " + path;
}

namespace {

// Quiet looks before the user is told, and the pause between two looks (milliseconds).
constexpr int kQuietLooks = 5;
constexpr int kLookPause = 100;

}  // namespace

RewriteTurn TakeRewriteTurn(RewriteLock& lock, const std::string& path, Ui& ui, std::optional<std::string_view> initial) {
    if (initial && ResolveExisting(path).empty()) MakeIfMissing(path, *initial);
    const auto attempt = [&] {
        switch (lock.TryLock(path)) {
            case RewriteLock::Attempt::Taken: return RewriteTurn::Taken;
            case RewriteLock::Attempt::Missing: return RewriteTurn::NoFile;
            case RewriteLock::Attempt::Held: break;
        }
        return RewriteTurn::GaveUp;  // held: looked at again
    };
    RewriteTurn outcome = attempt();
    if (outcome != RewriteTurn::GaveUp) return outcome;
    if (const RewriteWaitObserver observer = waitObserver.load()) observer(ResolveExisting(path));
    for (int look = 0; look < kQuietLooks; ++look) {
        ui.WaitForEvents(kLookPause);
        if ((outcome = attempt()) != RewriteTurn::GaveUp) return outcome;
    }
    const std::string file = ResolveExisting(path).empty() ? path : ResolveExisting(path);
    WaitWindow* const window = WaitWindowOf(ui);
    if (!window) {
        // Nobody may be there to watch a window: the question's default gives up.
        for (;;) {
            Message question;
            question.text = RewriteWaitText(RewriteTurnHolder(file), file) + " ?\n\nRetry When It Has Finished ?";
            question.buttons = MessageButtons::RetryCancel;
            question.defaultButton = MessageAnswer::Cancel;
            if (ui.ShowMessage(question) != MessageAnswer::Retry) return RewriteTurn::GaveUp;
            if ((outcome = attempt()) != RewriteTurn::GaveUp) return outcome;
        }
    }
    std::string caption = RewriteWaitText(RewriteTurnHolder(file), file);
    window->ShowWaiting(caption);
    for (;;) {
        ui.WaitForEvents(kLookPause);
        if (window->WaitCancelled()) {
            window->HideWaiting();
            return RewriteTurn::GaveUp;
        }
        if ((outcome = attempt()) != RewriteTurn::GaveUp) {
            window->HideWaiting();
            return outcome;
        }
        if (const std::string now = RewriteWaitText(RewriteTurnHolder(file), file); now != caption) {
            caption = now;
            window->ShowWaiting(caption);
        }
    }
}

}  // namespace tarnivex
