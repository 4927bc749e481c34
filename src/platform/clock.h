// The date and time that programs write into their outputs, and the clock that transfers over
// the serial line take their pauses and deadlines from.
//
// SOURCE_DATE_EPOCH (seconds since 1970, the reproducible-builds convention) fixes the output
// time, taken in UTC, so that a test's outputs are the same in any time zone; without it the
// system clock gives local time.
#pragma once

#include <chrono>
#include <ctime>
#include <functional>

namespace tarnivex {

// The calendar time for the outputs: from `sourceDateEpoch` (null or not a plain number of
// seconds: not set) in UTC, otherwise `now` in local time.
std::tm OutputTimeFrom(const char* sourceDateEpoch, std::time_t now);

// The same from this process's SOURCE_DATE_EPOCH and the system clock.
std::tm OutputTime();

// Where a transfer takes its time from: every pause and every deadline of a send or receive.
// Tests give one that records the pauses and moves on by them, or that they move by hand.
class TransferClock {
public:
    using time_point = std::chrono::steady_clock::time_point;
    virtual ~TransferClock() = default;

    virtual time_point Now() = 0;
    // Lets the milliseconds pass. `turn(limit)` is one turn of the caller's wait (the window's
    // events, the line), blocking at most `limit` milliseconds; this clock turns it until the
    // time is up. A test clock may record the pause and move on by it, turning once with 0.
    virtual void Pause(int milliseconds, const std::function<void(int limit)>& turn);

    // Milliseconds from now to the deadline, rounded up; 0 once it has passed.
    int MillisecondsTo(time_point deadline);
};

// The system's monotonic clock.
TransferClock& SteadyTransferClock();

}  // namespace tarnivex
