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
        if (errno == 0 && *end == '\0') {
            const auto fixed = static_cast<std::time_t>(seconds);
            if (gmtime_r(&fixed, &out)) return out;
        }
    }
    localtime_r(&now, &out);
    return out;
}

std::tm OutputTime() { return OutputTimeFrom(std::getenv("SOURCE_DATE_EPOCH"), std::time(nullptr)); }

}  // namespace tarnivex
