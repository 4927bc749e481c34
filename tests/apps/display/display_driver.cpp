/*
 * Plays a user at the X display on a separate thread while the test's own thread waits for the
 * program. Window queries and keys go through xdotool, one process per request, and a key's effect
 * is read from the screen's pixels over an xcb connection. The two threads share the atomic flags
 * stop_ and failed_ and, under mutex_, the failure text. A failed step sets failed_, which
 * BoundedWait sees on its next round and answers by killing the processes below the test. Finish
 * sets stop_ and joins, so it belongs after the wait for the program.
 */
#include "display_driver.h"

#include <gtest/gtest.h>

#include <dirent.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>
#include <xcb/xcb.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <map>
#include <sstream>
#include <string_view>

namespace tarnivex::test {
namespace {

using Clock = std::chrono::steady_clock;

// Each call of xdotool ends well within this, however loaded the machine.
constexpr std::chrono::seconds kToolLimit{20};
// A key or the focus shows its effect on the screen well within this, however loaded the machine.
constexpr std::chrono::milliseconds kShown{30000};
// Pause between polls for a window or for a condition of Until. One round may start several
// xdotool processes, so it is much longer than kLook, which paces plain screen reads.
constexpr std::chrono::milliseconds kPoll{200};
// How long each sending of closing keys waits for the window to go before they are sent again.
const std::chrono::seconds kCloseWaits[] = {std::chrono::seconds(5), std::chrono::seconds(10), std::chrono::seconds(20),
                                            std::chrono::seconds(30)};

// Parent of every process there is, from /proc.
std::map<int, int> Parents() {
    std::map<int, int> parents;
    DIR* proc = ::opendir("/proc");
    // With an empty map Below finds nothing, and KillProcessTree is left with the one process it
    // was given.
    if (proc == nullptr) return parents;
    while (const dirent* entry = ::readdir(proc)) {
        const std::string name = entry->d_name;
        if (name.empty() || name.find_first_not_of("0123456789") != std::string::npos) continue;
        std::ifstream stat("/proc/" + name + "/stat");
        std::string line;
        // A process may end between the directory read and this one; it is then left out.
        if (!std::getline(stat, line)) continue;
        // "pid (command) state ppid ...": the command may hold blanks and parentheses.
        const auto close = line.rfind(')');
        if (close == std::string::npos) continue;
        // Reading starts after the last parenthesis: "812 (my (x) sh) S 640 ..." leaves " S 640
        // ...", so parents[812] becomes 640.
        std::istringstream rest(line.substr(close + 1));
        char state = 0;
        int parent = 0;
        if (rest >> state >> parent) parents[std::stoi(name)] = parent;
    }
    ::closedir(proc);
    return parents;
}

// Walks one snapshot of the process table from `pid` down; `pid` itself is not in the result. With
// 20 and 40 started by 10, and 30 by 20, Below(10) gives 20, 40, 30. A process whose parent has
// ended is listed under whichever process adopted it, so it may no longer be found here.
std::vector<int> Below(int pid) {
    const std::map<int, int> parents = Parents();
    std::vector<int> found;
    std::vector<int> open{pid};
    while (!open.empty()) {
        const int p = open.back();
        open.pop_back();
        for (const auto& [child, parent] : parents) {
            if (parent == p) {
                found.push_back(child);
                open.push_back(child);
            }
        }
    }
    return found;
}

// Makes a title match literally in xdotool's pattern: "Size (1.5)" becomes "Size \(1\.5\)".
std::string RegexOf(const std::string& text) {
    std::string out;
    for (char c : text) {
        if (std::string_view(".[]()*+?{}|^$\\").find(c) != std::string_view::npos) out += '\\';
        out += c;
    }
    return out;
}

std::vector<std::string> Words(const std::string& text) {
    std::istringstream in(text);
    std::vector<std::string> words;
    for (std::string w; in >> w;) words.push_back(w);
    return words;
}

// Whole seconds, cut off rather than rounded: 30000 ms gives "30 s", 1500 ms gives "1 s".
std::string Seconds(Clock::duration d) {
    return std::to_string(std::chrono::duration_cast<std::chrono::seconds>(d).count()) + " s";
}

}  // namespace

ScreenWatch::ScreenWatch() {
    xcb_connection_t* c = xcb_connect(nullptr, nullptr);
    // xcb_connect returns an object even on failure, and that object must be disconnected too.
    // connection_ then stays null, which Connected and Look test for.
    if (xcb_connection_has_error(c)) {
        xcb_disconnect(c);
        return;
    }
    connection_ = c;
    const xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(c)).data;
    root_ = screen->root;
    width_ = screen->width_in_pixels;
    height_ = screen->height_in_pixels;
}

ScreenWatch::~ScreenWatch() {
    if (connection_) xcb_disconnect(connection_);
}

std::string ScreenWatch::Look() {
    if (!connection_) return {};
    // Asks for the root window's whole area and waits for the reply. The error pointer is null, so
    // a failure shows only as a null image.
    xcb_get_image_reply_t* image = xcb_get_image_reply(
        connection_, xcb_get_image(connection_, XCB_IMAGE_FORMAT_Z_PIXMAP, root_, 0, 0, width_, height_, ~0u), nullptr);
    if (image == nullptr) return {};
    std::string pixels(reinterpret_cast<const char*>(xcb_get_image_data(image)),
                       static_cast<std::size_t>(xcb_get_image_data_length(image)));
    std::free(image);
    return pixels;
}

namespace {
// More pixels than a blinking text cursor covers (one pixel wide, a line high, in two places
// when it moves) differ.
bool Differ(const std::string& a, const std::string& b) {
    // An unreadable, empty look therefore differs from a readable one, which keeps Settled from
    // taking a lost screen for a quiet one.
    if (a.size() != b.size()) return true;
    constexpr int kBlink = 40;
    // Counts pixels of four bytes each: 40 differing ones still pass as the same screen, the 41st
    // makes it a change. A cursor 18 pixels high that moves touches 36.
    int differing = 0;
    for (std::size_t i = 0; i + 4 <= a.size(); i += 4)
        if (std::memcmp(a.data() + i, b.data() + i, 4) != 0 && ++differing > kBlink) return true;
    return false;
}
constexpr std::chrono::milliseconds kLook{20};
}  // namespace

// False means either that the time ran out or that the screen could not be read; the latter
// returns at once. `before` must be taken ahead of the action whose effect is awaited.
bool ScreenWatch::ChangedFrom(const std::string& before, std::chrono::milliseconds limit) {
    const auto deadline = Clock::now() + limit;
    while (Clock::now() < deadline) {
        const std::string now = Look();
        if (now.empty()) return false;
        if (Differ(before, now)) return true;
        std::this_thread::sleep_for(kLook);
    }
    return false;
}

// Each look is compared with the one just before it, not with the first, so the earliest success
// comes after one kLook pause.
bool ScreenWatch::Settled(std::chrono::milliseconds limit) {
    const auto deadline = Clock::now() + limit;
    std::string last = Look();
    while (Clock::now() < deadline && !last.empty()) {
        std::this_thread::sleep_for(kLook);
        std::string now = Look();
        if (!Differ(last, now)) return true;
        last = std::move(now);
    }
    return false;
}

void KillProcessTree(int pid) {
    // kill() takes 0 and negative numbers as process groups, and 0 would hit the test's own group.
    if (pid <= 0) return;
    // Stopped first, so that none of them starts another while the tree is walked.
    ::kill(pid, SIGSTOP);
    // Collected while the root still exists: once it died, its children would be adopted elsewhere
    // and not be found below it.
    const std::vector<int> below = Below(pid);
    for (int p : below) ::kill(p, SIGKILL);
    ::kill(pid, SIGKILL);
}

// Polls every 20 ms. ADD_FAILURE only records the failure and does not leave the function, hence
// the explicit nullopt.
std::optional<int> WaitAtMost(ChildProcess& child, const std::string& what, std::chrono::seconds limit) {
    const auto deadline = Clock::now() + limit;
    while (child.Running()) {
        if (Clock::now() >= deadline) {
            KillProcessTree(child.Pid());
            child.Wait();
            ADD_FAILURE() << what << " did not end within " << Seconds(limit) << ": it was killed";
            return std::nullopt;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return child.ExitCode();
}

bool InstallSample(const std::string& site, const std::string& workingDirectory) {
    auto install = StartProcess(std::string(TARNIVEX_SOURCE_DIR) + "/scripts/install-sample", {site, TARNIVEX_PROGRAM_DIR},
                                workingDirectory);
    if (!install) {
        ADD_FAILURE() << install.Failure().Text();
        return false;
    }
    const std::optional<int> ended = WaitAtMost(*install, "scripts/install-sample", std::chrono::seconds(120));
    // When the script was killed, `ended` is empty and WaitAtMost has already recorded the
    // failure; only a bad exit code is reported here.
    if (ended && *ended != 0) ADD_FAILURE() << "scripts/install-sample ended with " << *ended;
    return ended == 0;
}

void BoundedWait::WaitForEvents(int milliseconds) {
    // The clock starts with the first wait, not with construction, so setup done in between does
    // not use up the limit.
    if (!deadline_) deadline_ = Clock::now() + limit_;
    SilentUi::WaitForEvents(milliseconds);
    if (killed_) return;
    const bool late = Clock::now() >= *deadline_;
    const bool given = user_ != nullptr && user_->Failed();
    if (!late && !given) return;
    // Set before the kill and tested above, so later rounds only wait and the failure is recorded
    // once.
    killed_ = true;
    // The program runs below this process, with whatever it started; the display goes as well.
    for (int p : Below(static_cast<int>(::getpid()))) ::kill(p, SIGKILL);
    if (late) ADD_FAILURE() << what_ << " did not end within " << Seconds(limit_) << ": it was killed";
    else ADD_FAILURE() << what_ << " was killed: the user could not go on (see the user's failure)";
}

// `waiting_` merely stores `this` here, as members declared after it are not yet built. If xdotool
// or the display is missing, no thread starts; failed_ is set and the first round of Waiting()
// ends the program.
DisplayUser::DisplayUser(const std::string& program, Steps steps)
    : program_(program), xdotool_(FindExecutable({"xdotool"})), screen_(std::make_unique<ScreenWatch>()), waiting_(program, this) {
    if (xdotool_.empty()) {
        Fail("xdotool is not installed (scripts/setup installs it)");
        return;
    }
    if (!screen_->Connected()) {
        Fail("the display " + std::string(std::getenv("DISPLAY") ? std::getenv("DISPLAY") : "(none)") + " cannot be reached");
        return;
    }
    // Started last, when all members exist. The result of `steps` is dropped: a failure reaches
    // the test only through Fail.
    thread_ = std::thread([this, steps = std::move(steps)] { steps(*this); });
}

DisplayUser::~DisplayUser() { Finish(); }

// May be called again, as the destructor does: the second call finds nothing to join. It must not
// be called from the steps, whose thread it joins.
std::string DisplayUser::Finish() {
    // Set before the join; otherwise a step waiting for a window that never comes would hold the
    // join until its own limit.
    stop_ = true;
    if (thread_.joinable()) thread_.join();
    std::lock_guard<std::mutex> lock(mutex_);
    return failure_;
}

bool DisplayUser::Fail(const std::string& why) {
    std::lock_guard<std::mutex> lock(mutex_);
    // The first reason is kept, since later failures tend to follow from it; Do, for one, adds a
    // general message after an action that may have recorded its own.
    if (failure_.empty()) failure_ = why;
    failed_ = true;
    return false;
}

// Runs xdotool once and gathers its standard output and error through one pipe. End of file on the
// pipe marks the end of the output; after that the exit status is collected.
DisplayUser::ToolRun DisplayUser::Tool(const std::vector<std::string>& arguments) {
    ToolRun run;
    int fds[2];
    // Close-on-exec keeps the write end out of programs the other thread starts meanwhile; a copy
    // held there would delay end of file. The dup2 copies in the child do not carry the flag.
    if (::pipe2(fds, O_CLOEXEC) != 0) return run;
    // Everything the child needs is built before fork: another thread runs meanwhile.
    std::vector<char*> argv{const_cast<char*>(xdotool_.c_str())};
    for (const std::string& a : arguments) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    const pid_t pid = ::fork();
    if (pid < 0) {
        ::close(fds[0]);
        ::close(fds[1]);
        return run;
    }
    if (pid == 0) {
        ::dup2(fds[1], 1);
        ::dup2(fds[1], 2);
        ::execv(argv[0], argv.data());
        ::_exit(127);
    }
    ::close(fds[1]);
    const auto deadline = Clock::now() + kToolLimit;
    bool open = true;
    while (open && Clock::now() < deadline) {
        pollfd p{fds[0], POLLIN, 0};
        // Wakes at least every 100 ms, so the deadline is checked even when xdotool prints
        // nothing.
        if (::poll(&p, 1, 100) <= 0) continue;
        char buffer[512];
        const ssize_t n = ::read(fds[0], buffer, sizeof buffer);
        if (n > 0) run.Output.append(buffer, static_cast<std::size_t>(n));
        else if (n == 0 || errno != EINTR) open = false;
    }
    ::close(fds[0]);
    int status = 0;
    // Still open means the limit passed; without the kill, waitpid could block for good.
    if (open) ::kill(pid, SIGKILL);
    while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    // A run that was cut off or ended by a signal has Ended false and ExitCode -1. A failed exec
    // counts as ended, with 127.
    run.Ended = !open && WIFEXITED(status);
    run.ExitCode = run.Ended ? WEXITSTATUS(status) : -1;
    return run;
}

std::vector<long> DisplayUser::VisibleWindows(const std::string& title) {
    // Only viewable windows: a window gets its title before it is mapped, and one not yet
    // mapped cannot take the focus.
    const ToolRun run = Tool({"search", "--onlyvisible", "--name", "^" + RegexOf(title) + "$"});
    std::vector<long> windows;
    for (const std::string& w : Words(run.Output)) {
        // Error text arrives in the same output, so words that are not plain numbers are skipped.
        if (w.find_first_not_of("0123456789") == std::string::npos) windows.push_back(std::stol(w));
    }
    return windows;
}

// Takes only a single number from a run that exited with 0; anything else gives 0, which X uses
// for no window.
long DisplayUser::FocusedWindow() {
    const ToolRun run = Tool({"getwindowfocus", "-f"});
    const std::vector<std::string> words = Words(run.Output);
    if (!run.Ended || run.ExitCode != 0 || words.size() != 1 ||
        words[0].find_first_not_of("0123456789") != std::string::npos)
        return 0;
    return std::stol(words[0]);
}

long DisplayUser::Ready(const std::string& title, bool closing) {
    const auto start = Clock::now();
    while (Clock::now() - start < kWindowLimit) {
        const std::vector<long> windows = VisibleWindows(title);
        if (windows.empty()) {
            // Tested before Stopping: for a closing step a vanished window is success, even when
            // the program has ended with it.
            if (closing) return -1;
            if (Stopping()) {
                Fail(program_ + " ended before its window \"" + title + "\" was shown");
                return 0;
            }
        } else {
            const long focused = FocusedWindow();
            if (std::find(windows.begin(), windows.end(), focused) != windows.end()) return focused;
            // The focus is asked for again after settling, because another window may have taken
            // it meanwhile; if so, the next round starts over.
            const long w = windows.front();
            Tool({"windowfocus", "--sync", std::to_string(w)});
            // The program has taken the focus in once it has drawn the window as focused.
            if (FocusedWindow() == w && screen_->Settled(kShown) && FocusedWindow() == w) return w;
        }
        std::this_thread::sleep_for(kPoll);
    }
    Fail("the window \"" + title + "\" of " + program_ + " did not get the focus within " + Seconds(kWindowLimit));
    return 0;
}

// The key goes to whichever window has the focus, so Ready must come first; `window` serves only
// the message. For "alt+f x", alt+f must change the screen and let it settle before x is sent, and
// nothing is awaited after x.
bool DisplayUser::Send(long window, const std::string& keys, std::chrono::milliseconds limit, bool mustShow) {
    const std::vector<std::string> words = Words(keys);
    for (std::size_t i = 0; i < words.size(); ++i) {
        // Taken before the key is sent, or a quick effect would already be in it and go unnoticed.
        const std::string before = screen_->Look();
        const ToolRun run = Tool({"key", words[i]});
        if (!run.Ended || run.ExitCode != 0)
            return Fail("xdotool could not send \"" + words[i] + "\" to window " + std::to_string(window) + ": " + run.Output);
        // The next key waits for this one's effect (the last may close the window: the next step
        // waits for what it did).
        if (i + 1 == words.size()) break;
        if (!screen_->ChangedFrom(before, limit)) {
            // Reported as sent, so that Close waits out its round and starts again with the first
            // key.
            if (!mustShow) return true;
            return Fail("the key \"" + words[i] + "\" of \"" + keys + "\" showed no effect within " + Seconds(limit));
        }
        screen_->Settled(limit);
    }
    return true;
}

bool DisplayUser::Keys(const std::string& title, const std::string& keys) {
    if (failed_) return false;
    const long w = Ready(title, false);
    return w > 0 && Send(w, keys, kShown, true);
}

bool DisplayUser::Shown(const std::string& title) {
    if (failed_) return false;
    const auto start = Clock::now();
    while (Clock::now() - start < kWindowLimit) {
        // Looked for before Stopping, so a window that is up counts even if Finish has been
        // called.
        if (!VisibleWindows(title).empty()) return true;
        if (Stopping()) return Fail(program_ + " ended before its window \"" + title + "\" was shown");
        std::this_thread::sleep_for(kPoll);
    }
    return Fail("the window \"" + title + "\" of " + program_ + " was not shown within " + Seconds(kWindowLimit));
}

bool DisplayUser::Close(const std::string& title, const std::string& keys) {
    // Ready takes a missing window for a closed one here, so the window must have been seen first.
    if (!Shown(title)) return false;
    // Up to four rounds, of 5, 10, 20 and 30 s; the same time also bounds the wait for each key's
    // effect within the round.
    for (const auto wait : kCloseWaits) {
        const long w = Ready(title, true);
        if (w < 0) return true;
        // A window busy with something else takes no keys: the keys are sent again.
        if (w == 0 || !Send(w, keys, std::chrono::duration_cast<std::chrono::milliseconds>(wait), false)) return false;
        const auto sent = Clock::now();
        while (Clock::now() - sent < wait) {
            if (VisibleWindows(title).empty()) return true;
            std::this_thread::sleep_for(kPoll);
        }
    }
    return Fail("the window \"" + title + "\" of " + program_ + " was still there after \"" + keys + "\" was sent " +
                std::to_string(std::size(kCloseWaits)) + " times");
}

bool DisplayUser::Until(const std::string& what, const std::function<bool()>& done, std::chrono::seconds limit) {
    if (failed_) return false;
    const auto start = Clock::now();
    while (Clock::now() - start < limit) {
        // Runs on the user's thread, and is tested before Stopping, so a condition met just as the
        // program ended still counts.
        if (done()) return true;
        if (Stopping()) return Fail(program_ + " ended before " + what);
        std::this_thread::sleep_for(kPoll);
    }
    return Fail(what + " did not happen within " + Seconds(limit));
}

// Runs `action` once, without retry or time limit, on the user's thread.
bool DisplayUser::Do(const std::string& what, const std::function<bool()>& action) {
    if (failed_) return false;
    return action() || Fail(what + " failed");
}

}  // namespace tarnivex::test
