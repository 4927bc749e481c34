/*
 * Plays the machine's end of a serial link on a pseudo-terminal master. The reader thread appends
 * each chunk to received_ under mutex_, asks the responder for a reply, starts an armed hold and
 * wakes the waiters. A second thread, started when a hold is armed, lets the line settle, sits out
 * the hold and releases it. Test code waits and counts through the same mutex.
 */
#include "sim_control.h"

#include <fcntl.h>
#include <poll.h>
#include <stdlib.h>
#include <unistd.h>

#include <chrono>
#include <stdexcept>

namespace tarnivex::test {

namespace {

void Sleep(int ms) { std::this_thread::sleep_for(std::chrono::milliseconds(ms)); }

// The master is non-blocking, so a full buffer makes write fail; the loop then pauses 1 ms and
// resumes at the first unsent byte, returning only once all are taken.
void WriteAll(int fd, const std::string& bytes) {
    std::size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
        if (n > 0) done += static_cast<std::size_t>(n);
        else Sleep(1);
    }
}

}  // namespace

SimControl::SimControl() {
    master_ = ::posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
    if (master_ < 0 || ::grantpt(master_) != 0 || ::unlockpt(master_) != 0)
        throw std::runtime_error("no pseudo-terminal");
    char name[128];
    if (::ptsname_r(master_, name, sizeof name) != 0) throw std::runtime_error("no pseudo-terminal name");
    device_ = name;
    ::fcntl(master_, F_SETFL, ::fcntl(master_, F_GETFL) | O_NONBLOCK);
    reader_ = std::thread([this] { Run(); });
}

SimControl::~SimControl() {
    // Both threads use master_, so both must end before it is closed. A hold already under way
    // still runs its time; one waiting for its mark is dropped.
    stop_ = true;
    if (holder_.joinable()) holder_.join();
    reader_.join();
    ::close(master_);
}

void SimControl::Run() {
    char buffer[4096];
    while (!stop_) {
        pollfd p{master_, POLLIN, 0};
        ::poll(&p, 1, 5);
        if (!(p.revents & POLLIN)) {
            // No workstation side open: the master reports a hang-up until it opens again.
            if (p.revents & (POLLHUP | POLLERR)) Sleep(1);
            continue;
        }
        const ssize_t n = ::read(master_, buffer, sizeof buffer);
        if (n <= 0) {
            Sleep(1);
            continue;
        }
        std::string reply;
        {
            std::lock_guard lock(mutex_);
            received_.append(buffer, static_cast<std::size_t>(n));
            // Runs under mutex_, so a responder must not call Received() or the waits, which lock
            // it again.
            if (responder_) reply = responder_(received_);
            // The hold starts on the read that crosses its mark, not whenever another thread
            // next looks, so a busy machine cannot let the whole program through first.
            if (holdArmed_ && !holdStarted_ && received_.size() >= holdAfter_) {
                // With a mark of 100, a chunk that takes the count from 96 to 106 starts the hold;
                // in XOFF mode the XOFF goes out ahead of that chunk's reply.
                holdStarted_ = true;
                if (holdWithCts_) cts_ = false;
                else reply.insert(0, "\x13");
            }
        }
        changed_.notify_all();
        if (!reply.empty()) WriteAll(master_, reply);
    }
}

void SimControl::Send(const std::string& bytes) { WriteAll(master_, bytes); }

void SimControl::SetResponder(Responder responder) {
    std::lock_guard lock(mutex_);
    responder_ = std::move(responder);
}

ModemLines SimControl::Lines() const {
    ModemLines lines;
    lines.cts = cts_;
    lines.dsr = dsr_;
    lines.breaks = breaks_;
    return lines;
}

std::string SimControl::Received() const {
    std::lock_guard lock(mutex_);
    return received_;
}

std::size_t SimControl::ReceivedCount() const {
    std::lock_guard lock(mutex_);
    return received_.size();
}

bool SimControl::WaitForCount(std::size_t count, int timeoutMs) const {
    std::unique_lock lock(mutex_);
    return changed_.wait_for(lock, std::chrono::milliseconds(timeoutMs), [&] { return received_.size() >= count; });
}

std::size_t SimControl::WaitForQuiet(int quietMs) const {
    std::unique_lock lock(mutex_);
    for (;;) {
        // New bytes restart the full quietMs, so steady traffic keeps this waiting.
        const std::size_t before = received_.size();
        changed_.wait_for(lock, std::chrono::milliseconds(quietMs), [&] { return received_.size() != before; });
        if (received_.size() == before) return before;
    }
}

void SimControl::HoldWithXoff(std::size_t afterBytes, int holdMs) {
    holdAfter_ = afterBytes;
    holdMs_ = holdMs;
    holdWithCts_ = false;
    // Set after the mark and the mode, which the reader thread looks at only once it sees this
    // flag.
    holdArmed_ = true;
    holder_ = std::thread([this] { HoldLoop(); });
}

void SimControl::HoldWithCts(std::size_t afterBytes, int holdMs) {
    holdAfter_ = afterBytes;
    holdMs_ = holdMs;
    holdWithCts_ = true;
    holdArmed_ = true;
    holder_ = std::thread([this] { HoldLoop(); });
}

void SimControl::HoldLoop() {
    while (!stop_ && !holdStarted_) Sleep(1);
    if (stop_) return;
    const auto begin = std::chrono::steady_clock::now();
    // Bytes already on their way still arrive; once the line is quiet nothing more may come.
    heldAt_ = WaitForQuiet(50);
    // Settling counts toward the hold: if it took 60 of 300 ms, 240 remain. A hold shorter than
    // the settling is released at once.
    const auto left = std::chrono::milliseconds(holdMs_) -
                      std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - begin);
    if (left.count() > 0) std::this_thread::sleep_for(left);
    // Counted before the release, so bytes that the release lets through stay out.
    releasedAt_ = ReceivedCount();
    if (holdWithCts_) cts_ = true;
    else Send("\x11");
    // Set last, so both counts are final once HoldDone() is true.
    holdDone_ = true;
}

}  // namespace tarnivex::test
