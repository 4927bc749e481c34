/*
 * Turns an epoch text or the current time into calendar fields, and waits against a deadline
 * instead of adding up sleeps. Pause asks MillisecondsTo, and through it the virtual Now, before
 * each turn, so a turn that returns early is followed by another with the time still left.
 */
#include "platform/clock.h"

#include <cerrno>
#include <cstdlib>

namespace tarnivex {

std::tm OutputTimeFrom(const char* sourceDateEpoch, std::time_t now) {
    std::tm out{};
    if (sourceDateEpoch && *sourceDateEpoch >= '0' && *sourceDateEpoch <= '9') {
        errno = 0;
        char* end = nullptr;
        const long long seconds = std::strtoll(sourceDateEpoch, &end, 10);
        // "12x" stops at the x and an out-of-range number sets errno; both fall through to local
        // time.
        if (errno == 0 && *end == '\0') {
            const auto fixed = static_cast<std::time_t>(seconds);
            if (gmtime_r(&fixed, &out)) return out;
        }
    }
    localtime_r(&now, &out);
    return out;
}

std::tm OutputTime() { return OutputTimeFrom(std::getenv("SOURCE_DATE_EPOCH"), std::time(nullptr)); }

namespace {

class SteadyClock : public TransferClock {
public:
    time_point Now() override { return std::chrono::steady_clock::now(); }
};

}  // namespace

void TransferClock::Pause(int milliseconds, const std::function<void(int limit)>& turn) {
    const auto deadline = Now() + std::chrono::milliseconds(milliseconds < 0 ? 0 : milliseconds);
    for (int left = MillisecondsTo(deadline); left > 0; left = MillisecondsTo(deadline)) turn(left);
}

int TransferClock::MillisecondsTo(time_point deadline) {
    // Rounding up turns 0.3 ms left into 1, so Pause does not end early.
    const auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - Now()).count();
    if (left <= 0) return 0;
    return left > 0x7fffffff ? 0x7fffffff : static_cast<int>(left);
}

TransferClock& SteadyTransferClock() {
    static SteadyClock clock;
    return clock;
}

}  // namespace tarnivex
