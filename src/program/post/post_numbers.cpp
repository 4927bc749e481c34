/*
 * Turns register values into rounded numbers and padded texts, and tests points against boxes. The
 * functions keep no state and do not call each other.
 */
#include "program/post/post_numbers.h"

#include <cmath>

#include "common/numbers.h"
#include "common/text_format.h"

namespace tarnivex {

double RoundDecimals(double value, int decimals, bool single) {
    if (!IsFinite(value)) return 0.0;
    int d = decimals > 6 ? 6 : decimals;
    if (d < 0) d = 0;
    static constexpr double kScale[7] = {1, 10, 100, 1e3, 1e4, 1e5, 1e6};
    const double scale = kScale[d];
    if (const auto n = ToLong32(d >= 1 ? value * scale : value)) {
        return d >= 1 ? static_cast<double>(*n) / scale : static_cast<double>(*n);
    }
    // Beyond the Long range: cut the shortest text after d decimals.
    std::string s = single ? FormatDecimal(static_cast<float>(value), -1) : FormatDecimal(value, -1);
    // Reached when the scaled value leaves 32 bits: 30000000.126 at 2 decimals scales to
    // 3000000012.6, so its text is cut to "30000000.12".
    const auto point = s.find('.');
    if (point != std::string::npos) {
        // The zeros make up for a text with fewer than d decimals and do not change the number
        // read back.
        s = s.substr(0, point + 1 + static_cast<std::size_t>(d)) + std::string(static_cast<std::size_t>(d), '0');
    }
    return LeadingNumber(s);
}

std::string ZeroPadLong(std::int32_t n, int width) {
    const std::string t = std::to_string(n);
    if (width <= static_cast<int>(t.size())) return t;
    return std::string(static_cast<std::size_t>(width) - t.size(), '0') + t;
}

bool PointInBox(float x1, float y1, float x2, float y2, double px, double py) {
    if (x1 > x2) std::swap(x1, x2);
    if (y1 > y2) std::swap(y1, y2);
    return x1 <= px && px <= x2 && y1 <= py && py <= y2;
}

}  // namespace tarnivex
