// The user at the virtual display, and the test's bounded wait for the programs it drives.
// Keys go to a window only once it is mapped, visible and has the keyboard focus, and the screen
// has settled; each key goes only once the one before it has shown its effect on the screen;
// keys that close a window are sent again until it is gone. No step waits a fixed time: each
// polls for what it waits for, and every wait has a bound, so that a lost key fails the test
// with a message instead of hanging it.
#pragma once

#include <atomic>
#include <cstdint>
#include <chrono>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "platform/process.h"
#include "platform/ui.h"

struct xcb_connection_t;

namespace tarnivex::test {

// How long a window may take to come up, and a program (with everything the user does in it) to
// end, on a loaded machine; both well inside ctest's limit for one test.
inline constexpr std::chrono::seconds kWindowLimit{90};
inline constexpr std::chrono::seconds kProgramLimit{210};

// Kills `pid` and every process below it.
void KillProcessTree(int pid);

// Waits for `child` at most `limit`. Past it the child and everything it started are killed and
// the test fails naming `what`: nullopt. Otherwise the exit code.
std::optional<int> WaitAtMost(ChildProcess& child, const std::string& what, std::chrono::seconds limit = kProgramLimit);

// Installs the sample site with the built programs in `site`: false, with the test failed,
// when the script did not end well.
bool InstallSample(const std::string& site, const std::string& workingDirectory);

class DisplayUser;

// The screen as the user sees it: looked at whole, and compared from one look to the next. A
// text cursor's blink is too small a difference to count as a change.
class ScreenWatch {
public:
    ScreenWatch();  // on the display DISPLAY names
    ~ScreenWatch();
    ScreenWatch(const ScreenWatch&) = delete;
    ScreenWatch& operator=(const ScreenWatch&) = delete;

    bool Connected() const { return connection_ != nullptr; }
    // The screen's pixels now; empty when they cannot be read.
    std::string Look();
    // True once the screen differs from `before`, within `limit`.
    bool ChangedFrom(const std::string& before, std::chrono::milliseconds limit);
    // True once two looks in a row are alike (what the programs draw is drawn), within `limit`.
    bool Settled(std::chrono::milliseconds limit);

private:
    xcb_connection_t* connection_ = nullptr;
    std::uint32_t root_ = 0;
    std::uint16_t width_ = 0;
    std::uint16_t height_ = 0;
};

// The Ui the test waits on while a program runs (RunAndPoll, LaunchProgram). Once the limit has
// passed, or at once when the user's steps failed, every process started below the test is
// killed, which ends the wait, and the test fails naming `what`.
class BoundedWait : public SilentUi {
public:
    explicit BoundedWait(std::string what, const DisplayUser* user = nullptr, std::chrono::seconds limit = kProgramLimit)
        : what_(std::move(what)), user_(user), limit_(limit) {}
    void WaitForEvents(int milliseconds) override;
    bool Killed() const { return killed_; }

private:
    std::string what_;
    const DisplayUser* user_;
    std::chrono::seconds limit_;
    std::optional<std::chrono::steady_clock::time_point> deadline_;
    bool killed_ = false;
};

// What the user does on the display while the test waits for the program: `steps` run at once on
// a thread of their own and chain the step functions below with &&. A step that fails records
// why; the later ones are then not taken.
class DisplayUser {
public:
    using Steps = std::function<bool(DisplayUser&)>;
    // `program` names the program driven, for the messages. DISPLAY must be set already.
    DisplayUser(const std::string& program, Steps steps);
    ~DisplayUser();
    DisplayUser(const DisplayUser&) = delete;
    DisplayUser& operator=(const DisplayUser&) = delete;

    // The Ui to wait on for the program: bounded, and ended when the steps fail.
    Ui& Waiting() { return waiting_; }
    // Once the program ended: steps still waiting for a window or an effect give up. "" when
    // every step was taken, else what failed.
    std::string Finish();
    bool Failed() const { return failed_; }

    // Sends `keys` (key names for xdotool, blank separated) once to the window titled `title`
    // once it is there. They are never repeated: the step after them checks what they did.
    bool Keys(const std::string& title, const std::string& keys);
    // Sends `keys`, which close the window titled `title`, again until it is gone.
    bool Close(const std::string& title, const std::string& keys);
    // Waits for the window titled `title` to be mapped and visible.
    bool Shown(const std::string& title);
    // Waits until `done` holds; `what` says what was awaited.
    bool Until(const std::string& what, const std::function<bool()>& done, std::chrono::seconds limit = kWindowLimit);
    // Any other action of the user's (a file copied, say); `what` names it.
    bool Do(const std::string& what, const std::function<bool()>& action);

private:
    struct ToolRun {
        bool Ended = false;
        int ExitCode = -1;
        std::string Output;
    };
    ToolRun Tool(const std::vector<std::string>& arguments);
    std::vector<long> VisibleWindows(const std::string& title);
    long FocusedWindow();
    // The window mapped, visible and holding the keyboard focus; 0 (after Fail) when it does
    // not come within the limit; -1 when `closing` and no such window is left.
    long Ready(const std::string& title, bool closing);
    // Sends `keys` one by one, each once the one before it changed the screen within `limit`.
    // A key without an effect fails the user when `mustShow`; otherwise the rest are not sent.
    bool Send(long window, const std::string& keys, std::chrono::milliseconds limit, bool mustShow);
    bool Fail(const std::string& why);
    bool Stopping() const { return stop_; }

    std::string program_;
    std::string xdotool_;
    std::unique_ptr<ScreenWatch> screen_;
    BoundedWait waiting_;
    std::atomic<bool> stop_{false};
    std::atomic<bool> failed_{false};
    std::mutex mutex_;
    std::string failure_;
    std::thread thread_;
};

}  // namespace tarnivex::test
