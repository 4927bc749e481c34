// A workshop schedule run through the windows: the controls playing their items, and the run.
#pragma once

#include "random_schedule.h"

namespace tarnivex::random_schedule {

// ---- A control playing its items ----------------------------------------------------------

// A pause meant to be longer than the time-out begins once the port's reader has read all that
// was sent before it: a reader kept waiting by a loaded machine could otherwise stamp the last
// bytes late and see a shorter quiet than the control kept; it lasts its time on the receive's
// clock. A control that holds the clock holds it from an item's first chunk until its reader has
// read the last (but for the pauses meant to outlast the time-out): however late a loaded
// machine runs the control or the reader, no time-out falls inside an item. Shorter pauses
// (inside a program) wait for nothing.
class Player {
public:
    // `read`: the bytes the port's reader has read, counted as this control's are sent;
    // `quietMs`: the shortest time-out, from which on a pause is meant to outlast it.
    Player(std::function<test::SimControl&()> control, std::function<std::uint64_t()> read, int quietMs,
           test::ManualClock& clock, bool holdsClock)
        : control_(std::move(control)), read_(std::move(read)), quietMs_(quietMs), clock_(clock), holdsClock_(holdsClock),
          thread_([this] { Run(); }) {}
    ~Player() {
        {
            std::lock_guard lock(mutex_);
            stop_ = true;
        }
        changed_.notify_all();
        thread_.join();
    }
    void Queue(const Item* item);
    bool Idle() const {
        std::lock_guard lock(mutex_);
        return idle_;
    }
    std::uint64_t Sent() const { return sent_; }
    // On the receive's clock.
    TransferClock::time_point LastEnd() const {
        std::lock_guard lock(mutex_);
        return lastEnd_;
    }
    std::string Log() const {
        std::lock_guard lock(mutex_);
        return log_;
    }

private:
    bool Wait(std::chrono::milliseconds ms) {
        std::unique_lock lock(mutex_);
        return !changed_.wait_for(lock, ms, [this] { return stop_; });
    }
    // Waits, 3 s at most, until the reader has read all sent; the receive's time then.
    TransferClock::time_point ReadAll() {
        const auto end = Clock::now() + 3s;
        while (read_() < sent_ && Clock::now() < end && Wait(2ms)) {
        }
        return clock_.Now();
    }
    // Waits until the receive's clock shows the time; false when stopped.
    bool WaitUntil(TransferClock::time_point at);
    void Hold() {
        if (holdsClock_ && !holding_) {
            clock_.Hold();
            holding_ = true;
        }
    }
    void Release() {
        if (holding_) {
            clock_.Release();
            holding_ = false;
        }
    }
    void Run();

    std::function<test::SimControl&()> control_;
    std::function<std::uint64_t()> read_;
    int quietMs_;
    test::ManualClock& clock_;
    const bool holdsClock_;
    bool holding_ = false;  // (the player's thread's own)
    mutable std::mutex mutex_;
    std::condition_variable changed_;
    std::deque<const Item*> queue_;
    bool idle_ = true;
    bool stop_ = false;
    TransferClock::time_point lastEnd_{};
    std::string log_;
    std::atomic<std::uint64_t> sent_{0};
    std::thread thread_;
};

// ---- Running a schedule through the windows ------------------------------------------------

class Runner {
public:
    explicit Runner(Schedule& s)
        : s_(s),
          f_(s.machinePort, s.machineTimeOut, s.backgroundTimeOut, "", true),
          players_{nullptr,
                   std::make_unique<Player>([this]() -> test::SimControl& { return f_.Control(1); },
                                            [this] { return f_.background->BytesRead(); },
                                            std::min(s.backgroundTimeOut, s.machineTimeOut), f_.clock, true),
                   std::make_unique<Player>([this]() -> test::SimControl& { return f_.Control(2); },
                                            [this] { return read2_.load(); },
                                            std::min(s.backgroundTimeOut, s.machineTimeOut), f_.clock, true)} {}

    // What went wrong, empty when every byte is where it belongs.
    std::vector<std::string> Run();

private:
    void SetUp();

    void Problem(const std::string& text) { problems_.push_back(text); }
    void Stuck(const std::string& why);

    void Pass(int ms) {
        f_.background->Service(ms);
        if (!f_.background->PendingMessages.empty()) f_.background->ShowPendingMessages(f_.ui);
    }

    PortEngine* EngineOf(int port) {
        if (port == 1) return &f_.background->Engine();
        return f_.port && f_.port->Taken() ? f_.port->Engine() : nullptr;
    }
    // Bytes the port's lines have read, counted as the control's bytes sent are.
    std::uint64_t Read(int port);
    bool Settled(int port) {
        const Player& p = *players_[port];
        PortEngine* engine = EngineOf(port);
        return p.Idle() && engine && Read(port) >= p.Sent() && !engine->Collecting() &&
               f_.clock.Now() - p.LastEnd() > std::chrono::milliseconds(s_.quiet + 100);
    }
    bool SettledAll() {
        return !dialog_ && !send_ && Settled(1) && players_[2]->Idle() &&
               f_.clock.Now() - players_[2]->LastEnd() > std::chrono::milliseconds(s_.quiet + 300) && WireDrained(1) &&
               WireDrained(2);
    }
    // The control has read all that the sends put on its line: a control that reads slowly may
    // still be reading when the send has ended, and pulling it out then, or opening the port
    // again (which empties a pseudo-terminal's buffer), would lose bytes a real line had
    // delivered.
    bool WireDrained(int port);
    void Baseline(int port) {
        if (port != 2) return;
        PortEngine* engine = EngineOf(2);
        readBase2_ = engine ? engine->BytesRead() : 0;
        sentBase2_ = players_[2]->Sent();
    }

    bool Ready(const Step& step);

    // The next steps, as far as they are ready; inside a transfer only those that the
    // transfer's window can take.
    bool AbortDue() const {
        for (std::size_t i = next_; i < s_.steps.size() && i < next_ + 2; ++i)
            if (s_.steps[i].kind == Step::Kind::Abort) return true;
        return false;
    }

    void Poll();

    void Execute(const Step& step);

    void RunDialog(DialogPlan& plan);

    void RunSend(SendPlan& plan);

    // The control on COM1 is pulled out and another plugged in under the same name; the
    // background waits for the port and listens again at its next try.
    void Drop();

    void FinalSettle();

    // ---- The check ----

    void Check();
    void CheckNewPrograms(std::map<std::string, std::string>& left, const std::vector<const Place*>& newPrograms);
    void CheckKeptAside(std::map<std::string, std::string>& left, const std::vector<const Place*>& received);
    void CheckSends();
    void CheckProgramFolder();

    Schedule& s_;
    WindowsFixture f_;
    std::atomic<std::uint64_t> read2_{0};  // Read(2), for COM2's control, as last looked at
    std::unique_ptr<Player> players_[3];
    std::size_t next_ = 0;
    bool started_ = false;
    Clock::time_point since_{};
    int depth_ = 0;
    bool dialog_ = false;
    SendSession* send_ = nullptr;
    std::deque<int> holds_;
    std::uint64_t readBase2_ = 0;
    std::uint64_t sentBase2_ = 0;
    bool stuck_ = false;
    std::vector<std::string> problems_;
};

}  // namespace tarnivex::random_schedule
