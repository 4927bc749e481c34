// The date and time that programs write into their outputs. SOURCE_DATE_EPOCH (seconds since
// 1970, the reproducible-builds convention) fixes them, taken in UTC, so that a test's outputs
// are the same in any time zone; without it the system clock gives local time.
#pragma once

#include <ctime>

namespace tarnivex {

// The calendar time for the outputs: from `sourceDateEpoch` (null or not a plain number of
// seconds: not set) in UTC, otherwise `now` in local time.
std::tm OutputTimeFrom(const char* sourceDateEpoch, std::time_t now);

// The same from this process's SOURCE_DATE_EPOCH and the system clock.
std::tm OutputTime();

}  // namespace tarnivex
