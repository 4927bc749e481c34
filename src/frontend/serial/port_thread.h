// The thread that turns a port: a loop of turns until it is stopped, the window's requests
// served between turns, a wake-up that ends the line's wait at once, and the news the window
// waits for. Every wait of a turn is bounded (the line's wait ends on the wake-up, which every
// request gives), so a request is served within one turn, a job's turns included.
//
// Stepped, there is no thread: the caller turns the port itself, and requests made on it run at
// once (a test on a simulated line and a clock it drives; the turn hook is where it acts).
//
// The window never waits for the thread without a bound: a request not taken up, or a stop not
// reached, within kAnswerMs of the session's clock is a failure named with what was waited for.
#pragma once

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <mutex>
#include <string>
#include <thread>

#include "platform/clock.h"

namespace tarnivex {

// The one place where the window waits for the threads that work for it (a port's, the
// filer's): at most the milliseconds, for the news `block` waits on. With their own threads the
// wait is that block; stepped, a test's waiter turns the engines and the filer itself on its
// clock instead, so that the windows' code runs as shipped at any speed.
class Waiter {
public:
    virtual ~Waiter() = default;
    virtual void Wait(int milliseconds, const std::function<void(int milliseconds)>& block) { block(milliseconds); }
};
// The waiter of threads: it blocks.
Waiter& ThreadWaiter();

class PortThread {
public:
    // How long the window waits for the thread to take up a request or to end, on the session's
    // clock: the thread serves requests at every turn, and no turn waits longer than a wake-up.
    static constexpr int kAnswerMs = 60000;

    // `clock`: the session's, on which the window's waits for the thread are bounded.
    explicit PortThread(bool stepped, TransferClock& clock = SteadyTransferClock());
    ~PortThread();
    PortThread(const PortThread&) = delete;
    PortThread& operator=(const PortThread&) = delete;

    bool Stepped() const { return stepped_; }
    // Becomes readable when a request is posted: the line's wait ends at once.
    int WakeDescriptor() const { return wake_; }

    // Starts turning: `turn` is called over and over until Stop (stepped: by the caller).
    void Start(std::function<void()> turn);
    // The loop ends after its turn; returns once it has (true), or false when it has not ended
    // within kAnswerMs (the thread is left running: Unanswered() says so).
    bool Stop();
    bool Running() const { return running_; }

    // A request run on the port's thread at its next serving; Call waits until it has run (at
    // once when called on that thread, or stepped), and gives true. A request the thread has not
    // taken up within kAnswerMs is withdrawn, never to run, and Call gives false: Unanswered()
    // then names `what` ("to close the port"). Until the thread serves again, a Call gives false
    // at once. Once taken up, a request runs to its end: requests do no waiting of their own.
    void Post(std::function<void()> command);
    bool Call(const std::function<void()>& command, const std::string& what);
    // Why the last Call or Stop failed: what it waited for and how long ("" when none has).
    std::string Unanswered() const;
    // The requests posted so far run now (on the port's thread); stepped, the turn hook first.
    void Serve();
    void SetTurnHook(std::function<void()> hook) { hook_ = std::move(hook); }

    void Wake();
    void DrainWake();
    // Something the window waits for happened.
    void Notify();
    // Waits up to the milliseconds for news; true when some came.
    bool WaitForNews(int milliseconds);

private:
    // Waits, the lock held, until `done` or the bound has run out on the session's clock.
    bool WaitBounded(std::unique_lock<std::mutex>& lock, const std::function<bool()>& done);

    const bool stepped_;
    TransferClock& clock_;
    int wake_ = -1;
    std::function<void()> turn_;
    std::function<void()> hook_;
    bool inHook_ = false;
    std::atomic<bool> running_{false};
    std::thread thread_;
    mutable std::mutex mutex_;
    std::condition_variable news_;
    std::condition_variable answered_;  // a call's request has run, or the loop has ended
    bool loopEnded_ = false;
    bool stuck_ = false;  // a withdrawn request waits to be reached: the thread does not serve
    std::string unanswered_;
    std::deque<std::function<void()>> commands_;
    bool stop_ = false;
    std::uint64_t newsCount_ = 0;
};

}  // namespace tarnivex
