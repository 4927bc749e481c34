#include "frontend/serial/port_thread.h"

#include <sys/eventfd.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <memory>

namespace tarnivex {

namespace {

// A Call's request, as the port's thread and the waiting window see it.
enum class CallStage { Queued, Running, Done, Withdrawn };

std::string NotAnswered(const std::string& what) {
    return "the port's thread did not answer for " + std::to_string(PortThread::kAnswerMs / 1000) +
           " seconds while the window waited for it " + what;
}

}  // namespace

Waiter& ThreadWaiter() {
    static Waiter waiter;
    return waiter;
}

PortThread::PortThread(bool stepped, TransferClock& clock) : stepped_(stepped), clock_(clock) {
    wake_ = ::eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC);
}

PortThread::~PortThread() {
    if (!Stop()) {
        // Its thread would go on over what is freed now: the program ends, told why, and its
        // next start settles what the port's spool holds.
        std::fprintf(stderr, "Tarnivex: %s\n", Unanswered().c_str());
        std::abort();
    }
    if (wake_ >= 0) ::close(wake_);
}

void PortThread::Start(std::function<void()> turn) {
    Stop();
    turn_ = std::move(turn);
    {
        std::lock_guard lock(mutex_);
        stop_ = false;
        loopEnded_ = false;
    }
    running_ = true;
    if (stepped_) return;
    thread_ = std::thread([this] {
        for (;;) {
            {
                std::lock_guard lock(mutex_);
                if (stop_) break;
            }
            turn_();
        }
        {
            std::lock_guard lock(mutex_);
            loopEnded_ = true;
        }
        answered_.notify_all();
    });
}

bool PortThread::Stop() {
    if (!running_) return true;
    {
        std::lock_guard lock(mutex_);
        stop_ = true;
    }
    Wake();
    if (thread_.joinable()) {
        std::unique_lock lock(mutex_);
        if (!WaitBounded(lock, [this] { return loopEnded_; })) {
            unanswered_ = NotAnswered("to stop");
            return false;
        }
        lock.unlock();
        thread_.join();
    }
    running_ = false;
    return true;
}

bool PortThread::WaitBounded(std::unique_lock<std::mutex>& lock, const std::function<bool()>& done) {
    const auto deadline = clock_.Now() + std::chrono::milliseconds(kAnswerMs);
    while (!done()) {
        if (clock_.Now() >= deadline) return false;
        // The session's clock may be a test's, moved by hand: looked at again now and then.
        answered_.wait_for(lock, std::chrono::milliseconds(20));
    }
    return true;
}

std::string PortThread::Unanswered() const {
    std::lock_guard lock(mutex_);
    return unanswered_;
}

void PortThread::Wake() {
    const std::uint64_t one = 1;
    if (wake_ >= 0) (void)::write(wake_, &one, sizeof one);
}

void PortThread::DrainWake() {
    std::uint64_t count = 0;
    if (wake_ >= 0) (void)::read(wake_, &count, sizeof count);
}

void PortThread::Notify() {
    {
        std::lock_guard lock(mutex_);
        ++newsCount_;
    }
    news_.notify_all();
}

bool PortThread::WaitForNews(int milliseconds) {
    std::unique_lock lock(mutex_);
    const std::uint64_t seen = newsCount_;
    return news_.wait_for(lock, std::chrono::milliseconds(milliseconds), [&] { return newsCount_ != seen; });
}

void PortThread::Post(std::function<void()> command) {
    {
        std::lock_guard lock(mutex_);
        commands_.push_back(std::move(command));
    }
    Wake();
}

bool PortThread::Call(const std::function<void()>& command, const std::string& what) {
    if (stepped_ || !thread_.joinable() || std::this_thread::get_id() == thread_.get_id()) {
        command();
        return true;
    }
    auto stage = std::make_shared<CallStage>(CallStage::Queued);
    {
        std::unique_lock lock(mutex_);
        if (loopEnded_) {
            // Stopped at last after a stop that gave up waiting: nothing runs there any more.
            lock.unlock();
            command();
            return true;
        }
        if (stuck_) {
            unanswered_ = NotAnswered(what);
            return false;
        }
        commands_.push_back([this, stage, &command] {
            {
                std::lock_guard lock(mutex_);
                if (*stage == CallStage::Withdrawn) {
                    // Reached at last: the thread serves again.
                    stuck_ = false;
                    return;
                }
                *stage = CallStage::Running;
            }
            command();
            {
                std::lock_guard lock(mutex_);
                *stage = CallStage::Done;
            }
            answered_.notify_all();
        });
    }
    Wake();
    std::unique_lock lock(mutex_);
    if (!WaitBounded(lock, [&] { return *stage != CallStage::Queued || loopEnded_; })) {
        // Never to run: what it would touch is the caller's, who goes on.
        *stage = CallStage::Withdrawn;
        stuck_ = true;
        unanswered_ = NotAnswered(what);
        return false;
    }
    if (*stage == CallStage::Queued) {
        // The loop ended first (see above).
        *stage = CallStage::Withdrawn;
        lock.unlock();
        command();
        return true;
    }
    // Taken up: it runs to its end, waiting for nothing.
    answered_.wait(lock, [&] { return *stage == CallStage::Done; });
    return true;
}

void PortThread::Serve() {
    if (stepped_ && hook_ && !inHook_) {
        inHook_ = true;
        hook_();
        inHook_ = false;
    }
    for (;;) {
        std::function<void()> command;
        {
            std::lock_guard lock(mutex_);
            if (commands_.empty()) return;
            command = std::move(commands_.front());
            commands_.pop_front();
        }
        command();
    }
}

}  // namespace tarnivex
