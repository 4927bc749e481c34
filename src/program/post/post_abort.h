// How a post run stops: the cause travels up as an exception to the run, which shows it above
// "Program Aborted" and writes nothing more to the job.
#pragma once

#include <stdexcept>
#include <string>

namespace tarnivex {

class PostAborted : public std::runtime_error {
public:
    explicit PostAborted(const std::string& message) : std::runtime_error(message) {}
};

// Ends the post with the message; never returns.
[[noreturn]] inline void AbortPost(const std::string& message) { throw PostAborted(message); }

}  // namespace tarnivex
