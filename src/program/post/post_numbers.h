// The post processor's own small numeric helpers: its decimal rounding (which falls back to
// cutting the text when the scaled value leaves the 32-bit range), zero-padded Long texts,
// the point-in-box test and the station-class test.
#pragma once

#include <cstdint>
#include <string>

namespace tarnivex {

// Rounds to `decimals` places (more than 6 count as 6; 0 or fewer: a whole number), halves to
// the even neighbour through a 32-bit whole number. When the scaled value does not fit in 32
// bits the shortest text of the value is cut after the decimals instead (digits dropped, not
// rounded). `single` says the value is a stored Single (its text has 7 significant digits).
double RoundDecimals(double value, int decimals, bool single = false);

// Decimal text of n left-padded with "0" to width; never cut ("00-5" for -5 at width 4).
std::string ZeroPadLong(std::int32_t n, int width);

// True when the point lies inside the box spanned by the two corners, edges included.
bool PointInBox(float x1, float y1, float x2, float y2, double px, double py);

// True for a station type code or class of 20 or more (no upper bound).
inline bool IsTwentyOrMore(std::int16_t stationClass) { return stationClass >= 20; }

}  // namespace tarnivex
