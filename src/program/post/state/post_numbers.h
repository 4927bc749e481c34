// The post processor's own small numeric helpers: its decimal rounding (which falls back to
// cutting the text when the scaled value leaves the 32-bit range), zero-padded Long texts,
// the point-in-box test and the station-class test.
#pragma once

#include <cstdint>
#include <string>

#include "common/numbers.h"  // RoundDecimals, the post's rounding

namespace tarnivex {

// Decimal text of n left-padded with "0" to width; never cut ("00-5" for -5 at width 4).
std::string ZeroPadLong(std::int32_t n, int width);

// True when the point lies inside the box spanned by the two corners, edges included.
bool PointInBox(float x1, float y1, float x2, float y2, double px, double py);

// True for a station type code or class of 20 or more (no upper bound).
inline bool IsTwentyOrMore(std::int16_t stationClass) { return stationClass >= 20; }

}  // namespace tarnivex
