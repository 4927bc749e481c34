// How a post run stops: the cause travels up as an exception to the run, which shows it above
// "Program Aborted" and writes nothing more to the job.
#pragma once

#include <stdexcept>
#include <string>

namespace tarnivex {

class PostAborted : public std::runtime_error {
public:
    explicit PostAborted(const std::string& message, bool shown = false)
        : std::runtime_error(message), shown_(shown) {}
    // The cause has been shown already, by the pass that failed.
    bool Shown() const { return shown_; }

private:
    bool shown_;
};

// Ends the post with the message; never returns.
[[noreturn]] inline void AbortPost(const std::string& message) { throw PostAborted(message); }

// Ends the post after a failure whose message has been shown: nothing more is shown.
[[noreturn]] inline void AbortPostShown() { throw PostAborted("", true); }

}  // namespace tarnivex
