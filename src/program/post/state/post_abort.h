// How a post run stops: the cause travels up as an exception to the run, which shows it above
// "Program Aborted" and writes nothing more to the job. A stop on a file keeps the failure's
// cause to the message: the file, the line or record, and the system's reason.
#pragma once

#include <stdexcept>
#include <string>

#include "platform/status.h"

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

// Ends the post on a failure in its own words: the file, the line or record, the cause and the
// system's reason (nothing more when it has been shown already).
[[noreturn]] void AbortPost(const Status& failure);

// Ends the post with the message and, on the line after it, the failure behind it. A failure
// about the file that the message names does not name it again.
[[noreturn]] void AbortPost(const std::string& message, const Status& failure);

// A file the run must read and could not: "File Not Found : " and its path when it is not
// there; a file that is there but cannot be read (a folder in its place, no right to read it,
// a damaged drawing) gives "Cannot Read File : " and its path, with the failure on the line after.
[[noreturn]] void AbortNotRead(const std::string& path, const Status& failure);

// A file the run could not write: "Unable to write file : " and its path, with the failure on
// the line after.
[[noreturn]] void AbortNotWritten(const std::string& path, const Status& failure);

// The line under a stop's message that gives the failure: without its file when the message
// names it already.
std::string CauseLine(const std::string& message, const Status& failure);

}  // namespace tarnivex
