// The window's waits for a port's thread are bounded on the session's clock: a thread that does
// not take up a request, or does not end, fails the wait, named with what it waited for, and
// never hangs the window. Here the port's thread is jammed on purpose (a turn, or a job, that
// serves nothing until the test lets it go) and the test moves the session's clock until the
// window has its answer.
#include <poll.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <string>
#include <thread>

#include <gtest/gtest.h>

#include "fixtures/sim_control.h"
#include "fixtures/temp_dir.h"
#include "frontend/serial/port_engine.h"
#include "frontend/serial/port_thread.h"
#include "platform/serial_termios.h"

namespace tarnivex {
namespace {

using namespace std::chrono_literals;

// The session's clock, moved by the test alone.
class HandClock : public TransferClock {
public:
    time_point Now() override { return time_point(std::chrono::nanoseconds(ns_.load())); }
    void Skip(std::chrono::milliseconds ms) { ns_ += std::chrono::nanoseconds(ms).count(); }

private:
    std::atomic<std::int64_t> ns_{1'000'000'000};
};

// Holds whatever waits on it until let go.
class Jam {
public:
    void Hold() {
        std::unique_lock lock(mutex_);
        held_ = true;
        changed_.notify_all();
        changed_.wait(lock, [this] { return !jammed_; });
    }
    // The holder is in Hold.
    bool Holding() {
        std::lock_guard lock(mutex_);
        return held_;
    }
    void Release() {
        {
            std::lock_guard lock(mutex_);
            jammed_ = false;
        }
        changed_.notify_all();
    }
    bool Jammed() {
        std::lock_guard lock(mutex_);
        return jammed_;
    }

private:
    std::mutex mutex_;
    std::condition_variable changed_;
    bool jammed_ = true;
    bool held_ = false;
};

// Runs `wait` on a window's thread of its own and moves the session's clock on until it has
// returned: however fast the machine, the wait ends by the clock or not at all.
template <typename Wait>
void UntilAnswered(HandClock& clock, Wait wait) {
    std::atomic<bool> returned{false};
    std::thread window([&] {
        wait();
        returned = true;
    });
    while (!returned) {
        clock.Skip(1s);
        std::this_thread::sleep_for(1ms);
    }
    window.join();
}

std::string NotAnswered(const std::string& what) {
    return "the port's thread did not answer for 60 seconds while the window waited for it " + what;
}

TEST(PortWaitTest, ARequestOrAStopTheThreadDoesNotTakeUpFailsNamedAndTheRequestNeverRuns) {
    HandClock clock;
    PortThread thread(false, clock);
    Jam first;
    Jam second;
    std::atomic<Jam*> jam{&first};
    thread.Start([&] {
        if (jam.load()->Jammed()) jam.load()->Hold();
        thread.Serve();
        pollfd p{thread.WakeDescriptor(), POLLIN, 0};
        (void)::poll(&p, 1, 1000);
        thread.DrainWake();
    });
    bool answered = true;
    bool ran = false;
    UntilAnswered(clock, [&] { answered = thread.Call([&] { ran = true; }, "to look at the line"); });
    EXPECT_FALSE(answered);
    EXPECT_EQ(thread.Unanswered(), NotAnswered("to look at the line"));
    // Let go, the thread serves again: the withdrawn request never runs, the next one does.
    first.Release();
    bool later = false;
    while (!thread.Call([&] { later = true; }, "to look again")) std::this_thread::yield();
    EXPECT_TRUE(later);
    EXPECT_FALSE(ran) << "a request withdrawn ran after its caller had gone on";
    // A stop that the jammed thread does not reach fails likewise, and the thread is left be.
    jam = &second;
    thread.Wake();
    while (!second.Holding()) std::this_thread::yield();
    bool stopped = true;
    UntilAnswered(clock, [&] { stopped = thread.Stop(); });
    EXPECT_FALSE(stopped);
    EXPECT_EQ(thread.Unanswered(), NotAnswered("to stop"));
    EXPECT_TRUE(thread.Running());
    second.Release();
    EXPECT_TRUE(thread.Stop());
    EXPECT_FALSE(thread.Running());
}

TEST(PortWaitTest, AClaimOrReopenThePortsThreadDoesNotAnswerFailsNamingTheWait) {
    test::TempDir dir;
    test::SimControl control;
    TermiosSerialLine line;
    HandClock clock;
    PortEngine engine(line, clock, nullptr);
    SerialOptions options;
    options.lineSettings = "9600,E,7,2";
    FramerSettings framing;
    framing.EndMark = "%";
    framing.TimeOutMs = 1000;
    ASSERT_TRUE(engine.Open(1, control.DevicePath(), options, framing, dir / "Receive.tmp"));
    // A job that serves nothing until let go: the window's requests wait.
    Jam jam;
    engine.Run([&](SerialLine&) { jam.Hold(); }, false);
    while (!jam.Holding()) std::this_thread::yield();
    ClaimRequest request;
    request.Name = "PART1";
    request.WorkFile = dir / "Work.tmp";
    request.Framing = framing;
    request.Options = options;
    std::uint64_t claim = 0;
    UntilAnswered(clock, [&] { claim = engine.Claim(request); });
    ASSERT_NE(claim, 0u);
    const ClaimStatus status = engine.Progress(claim);
    EXPECT_EQ(status.stage, ClaimStatus::Stage::Done);
    EXPECT_EQ(status.LineFailure, NotAnswered("to take the claim of the next program"));
    // Asked again while the thread still serves nothing: refused at once, named.
    const Status reopened = engine.Reopen();
    EXPECT_FALSE(reopened.Ok);
    EXPECT_NE(reopened.Text().find(control.DevicePath()), std::string::npos) << reopened.Text();
    EXPECT_NE(reopened.Text().find(NotAnswered("to open the port again")), std::string::npos) << reopened.Text();
    engine.EndClaim(claim);
    EXPECT_EQ(engine.OpenClaim(), 0u) << "the dialog done with its claim leaves none behind";
    jam.Release();
    // The job over, the port answers and closes as ever.
    while (!engine.JobDone()) engine.WaitForNews(10);
    while (!engine.Reopen().Ok) std::this_thread::yield();
    engine.Close();
    EXPECT_FALSE(engine.IsOpen());
}

}  // namespace
}  // namespace tarnivex
