#include "frontend/serial/port_thread.h"

#include <sys/eventfd.h>
#include <unistd.h>

#include <future>

namespace tarnivex {

Waiter& ThreadWaiter() {
    static Waiter waiter;
    return waiter;
}

PortThread::PortThread(bool stepped) : stepped_(stepped) { wake_ = ::eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC); }

PortThread::~PortThread() {
    Stop();
    if (wake_ >= 0) ::close(wake_);
}

void PortThread::Start(std::function<void()> turn) {
    Stop();
    turn_ = std::move(turn);
    {
        std::lock_guard lock(mutex_);
        stop_ = false;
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
    });
}

void PortThread::Stop() {
    if (!running_) return;
    {
        std::lock_guard lock(mutex_);
        stop_ = true;
    }
    Wake();
    if (thread_.joinable()) thread_.join();
    running_ = false;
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

void PortThread::Call(std::function<void()> command) {
    if (stepped_ || !thread_.joinable() || std::this_thread::get_id() == thread_.get_id()) {
        command();
        return;
    }
    std::promise<void> done;
    std::future<void> finished = done.get_future();
    Post([&] {
        command();
        done.set_value();
    });
    finished.wait();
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
