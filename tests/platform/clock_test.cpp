#include <gtest/gtest.h>

#include <cstdlib>

#include "platform/clock.h"

namespace tarnivex {
namespace {

std::string Stamp(const std::tm& t) {
    char text[32];
    std::strftime(text, sizeof text, "%d-%m-%Y %H:%M:%S", &t);
    return text;
}

TEST(OutputClock, SourceDateEpochIsTakenInUtcWhateverTheTimeZone) {
    const char* zone = std::getenv("TZ");
    const std::string saved = zone ? zone : "";
    setenv("TZ", "XYZ-12", 1);  // twelve hours east of UTC
    tzset();
    EXPECT_EQ(Stamp(OutputTimeFrom("1797197100", 0)), "13-12-2026 21:25:00");
    EXPECT_EQ(Stamp(OutputTimeFrom("0", 12345)), "01-01-1970 00:00:00");
    // Not a plain number of seconds: the system clock, in local time.
    std::tm local{};
    const std::time_t now = 1797197100;
    localtime_r(&now, &local);
    for (const char* bad : {"", "abc", "-5", "12x", " 12", "99999999999999999999999"}) {
        SCOPED_TRACE(bad);
        EXPECT_EQ(Stamp(OutputTimeFrom(bad, now)), Stamp(local));
    }
    EXPECT_EQ(Stamp(OutputTimeFrom(nullptr, now)), Stamp(local));
    EXPECT_NE(Stamp(local), "13-12-2026 21:25:00");  // the zone really moved the local time
    if (zone) setenv("TZ", saved.c_str(), 1);
    else unsetenv("TZ");
    tzset();
}

}  // namespace
}  // namespace tarnivex
