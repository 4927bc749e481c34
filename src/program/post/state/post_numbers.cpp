#include "program/post/state/post_numbers.h"

#include <cmath>

#include "common/numbers.h"

namespace tarnivex {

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
