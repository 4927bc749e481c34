// The outcome of a procedure that can fail, the same shape everywhere: which file, where in it
// (a line of a text file or a record of a binary one), and the cause, with the system's own
// reason where there is one. A caller up the chain that finds the failure already shown to the
// user adds no second message.
#pragma once

#include <cerrno>
#include <cstdint>
#include <optional>
#include <string>
#include <type_traits>
#include <utility>

namespace tarnivex {

struct [[nodiscard]] Status {
    bool Ok = true;
    std::string File;        // empty when the failure is not about a file
    std::string Cause;       // what went wrong
    std::string SystemCause; // the system's reason ("No space left on device"), where there is one
    int SystemError = 0;     // the errno value behind SystemCause; 0 when there is none
    std::int64_t Line = 0;   // where in a text file, from 1; 0: not about one line
    std::int64_t Record = 0; // where in a binary file, from 1; 0: not about one record
    bool AlreadyShown = false;

    static Status Success() { return {}; }
    static Status Failure(std::string file, std::string cause);
    // A failed system call: `what` ("cannot be opened"), with the system's reason for `error`
    // (an errno value).
    static Status SystemFailure(std::string file, std::string what, int error);
    // A file that `lower` could not read, in the program's words: `what` and " Not Found" when
    // it is absent, `what` and " Cannot Be Read" when it is there; with the system's reason.
    static Status NotRead(std::string file, const std::string& what, const Status& lower);

    // Takes the system's reason from a lower-level failure, so that a message in the program's
    // own words ("Cannot Write File") still says why.
    Status& Because(const Status& lower) & {
        SystemCause = lower.SystemCause;
        SystemError = lower.SystemError;
        return *this;
    }
    Status&& Because(const Status& lower) && { return std::move(Because(lower)); }
    // The same for a failed system call of its own: the reason for `error` (an errno value).
    Status& Because(int error) &;
    Status&& Because(int error) && { return std::move(Because(error)); }

    // The file, or a folder on its way, does not exist. A failure for any other system reason
    // (a folder where the file should be, no right to read it) is of a file that is there but
    // cannot be used.
    bool Absent() const { return !Ok && (SystemError == ENOENT || SystemError == ENOTDIR); }

    Status& AtLine(std::int64_t line) & { Line = line; return *this; }
    Status&& AtLine(std::int64_t line) && { Line = line; return std::move(*this); }
    Status& AtRecord(std::int64_t record) & { Record = record; return *this; }
    Status&& AtRecord(std::int64_t record) && { Record = record; return std::move(*this); }
    // The failure has been shown to the user; callers up the chain show nothing more.
    Status& MarkShown() & { AlreadyShown = true; return *this; }
    Status&& MarkShown() && { AlreadyShown = true; return std::move(*this); }

    explicit operator bool() const { return Ok; }

    // The cause, then the system's reason in brackets where there is one.
    std::string FullCause() const;
    // "<file>, record 7: <full cause>" (or ", line 7"), "<file>: <full cause>", or the full
    // cause alone.
    std::string Text() const;
};

// A value, or the status that says why there is none.
template <typename T>
class [[nodiscard]] Result {
public:
    Result(T value) : value_(std::move(value)) {}  // NOLINT: a value is a success
    Result(Status failure) : status_(std::move(failure)) {}  // NOLINT: a failure has no value

    bool Ok() const { return value_.has_value(); }
    explicit operator bool() const { return value_.has_value(); }
    // Why there is no value (a success when there is one).
    const Status& Failure() const { return status_; }

    T& operator*() { return *value_; }
    const T& operator*() const { return *value_; }
    T* operator->() { return &*value_; }
    const T* operator->() const { return &*value_; }

    // The forms of std::optional, so that a reader that gave an optional before can say why.
    bool has_value() const { return value_.has_value(); }
    T& value() & { return value_.value(); }
    const T& value() const& { return value_.value(); }
    T&& value() && { return std::move(value_).value(); }
    template <typename U>
    T value_or(U&& fallback) const& { return value_.value_or(std::forward<U>(fallback)); }
    template <typename U>
    T value_or(U&& fallback) && { return std::move(value_).value_or(std::forward<U>(fallback)); }
    // Equal to a value when it holds one equal to it, as an optional compares.
    template <typename U>
        requires(!std::is_same_v<std::remove_cvref_t<U>, Result>)
    friend bool operator==(const Result& result, const U& value) {
        return result.value_.has_value() && *result.value_ == value;
    }
    // Two results compare their values, as optionals do (two failures are equal).
    friend bool operator==(const Result& a, const Result& b) { return a.value_ == b.value_; }

private:
    std::optional<T> value_;
    Status status_;
};

}  // namespace tarnivex
