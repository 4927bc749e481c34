// The suite's one way of reading, rounding and bounding numbers.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>

namespace tarnivex {

// Numeric value of a text's leading part: blanks skipped, optional sign, digits, ".", digits,
// an exponent (E or D, with sign and digits); reading stops at the first other character.
// Empty or no digits gives 0. "&H" hexadecimal prefixes are read too.
double LeadingNumber(const std::string& text);
// Whether LeadingNumber finds digits at all: false for an empty text or one such as "x2", whose
// 0 stands for no number rather than for zero.
bool StartsWithNumber(const std::string& text);

// The text, blanks and tabs skipped, begins with a number as LeadingNumber reads it (a sign,
// digits before or after a point; or "&H" and a hexadecimal digit). What follows the number is
// not looked at: "2500 mm" begins with one, "mm", "x1" and an empty text do not.
bool BeginsWithNumber(const std::string& text);

// Rounds to `decimals` places, a value exactly half-way going to the even digit. The decision
// is made on the decimal value that the double stands for, so 0.125 -> 0.12 and 0.375 -> 0.38.
double RoundHalfEven(double value, int decimals);

// The post processor's rounding. Rounds to `decimals` places (more than 6 count as 6; 0 or fewer: a whole number), halves to
// the even neighbour through a 32-bit whole number. When the scaled value does not fit in 32
// bits the shortest text of the value is cut after the decimals instead (digits dropped, not
// rounded). `single` says the value is a stored Single (its text has 7 significant digits).
double RoundDecimals(double value, int decimals, bool single = false);

// Nearest whole number, halves to the even neighbour (2.5 -> 2, 3.5 -> 4, -2.5 -> -2).
double NearestWhole(double value);

// NearestWhole into 16 or 32 bits; nullopt when outside the range or not finite.
std::optional<std::int16_t> ToInteger16(double value);
std::optional<std::int32_t> ToLong32(double value);

// Integer part (towards zero), as list numbers are read; clamped and 0 for non-finite values.
std::int32_t IntegerPart(double value);

// Value stored in a Single field, back in double (the comparison form of stored values).
inline double AsSingle(double value) { return static_cast<double>(static_cast<float>(value)); }

// True for a finite number (not NaN, not infinite).
bool IsFinite(double value);

// The first number from `first` to `last`, upwards, that is not taken; nullopt when every one
// is. How a number is taken (a file of that name, an entry of a list) is the caller's.
std::optional<int> FirstFreeNumber(int first, int last, const std::function<bool(int)>& taken);

// The first free number of a numbered file, from 1 to kLargestFileNumber (common/limits.h).
std::optional<int> FirstFreeFileNumber(const std::function<bool(int)>& taken);

}  // namespace tarnivex
