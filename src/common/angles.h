// Plane geometry in degrees (counter-clockwise from +X, kept in 0 <= a < 360) and the tests on
// station and machine type codes that every program shares.
#pragma once

#include <cstdint>
#include <string>
#include <utility>

namespace tarnivex {

// The suite's value of pi, shorter than the double's own.
inline constexpr double kSuitePi = 3.14159265358979;
// The post processor and auto-reposition use a shorter one still and do not round.
inline constexpr double kShortPi = 3.14159265;

// Degrees with the short pi, the multiplication first: radians * 180 / 3.14159265.
double RadiansToDegreesShort(double radians);

// Brings an angle into [0, P) by adding or subtracting P (360, 180, 90). A Single stays a
// Single. Values that are not finite give 0.
double NormaliseAngle(double angle);
float NormaliseAngle(float angle);
double NormaliseAngle180(double angle);
float NormaliseAngle180(float angle);
double NormaliseAngle90(double angle);
float NormaliseAngle90(float angle);

double RadiansToDegrees(double radians);

// NormaliseAngle(a + b) in single precision.
float AddAngles(double a, double b);

// Rounded: pi = kSuitePi and x, y rounded to 6 decimals (halves to even).
// Raw: pi = kShortPi and no rounding (the post processor and auto-reposition).
// CartesianToPolar: Rounded converts with kSuitePi, Raw with RadiansToDegreesShort.
enum class PolarForm { Rounded, Raw };

void PolarToCartesian(double length, double angle, double& x, double& y,
                      PolarForm form = PolarForm::Rounded);

// Length and direction of (dx, dy); the axis directions come out exactly 0, 90, 180 or 270 and
// (0, 0) gives length 0 at angle 0.
void CartesianToPolar(double dx, double dy, double& length, double& angle,
                      PolarForm form = PolarForm::Rounded);

// Turns (x, y) counter-clockwise about (cx, cy) by angle degrees.
void RotatePoint(double cx, double cy, double& x, double& y, double angle,
                 PolarForm form = PolarForm::Rounded);

inline void SwapStrings(std::string& a, std::string& b) { a.swap(b); }
inline void SwapIntegers(std::int16_t& a, std::int16_t& b) { std::swap(a, b); }
// Exchanges two values that may hold a number or a text (any one value type).
template <typename T>
void SwapVariants(T& a, T& b) {
    std::swap(a, b);
}

// Machine type code >= 10 punches; a station class >= 10 is a punching station.
inline bool IsTenOrMore(std::int16_t code) { return code >= 10; }
// Last digit other than 0 (the remainder keeps the sign: -15 gives -5).
inline bool IsNotMultipleOfTen(std::int16_t code) { return code % 10 != 0; }
inline bool IsSingleDigitStation(std::int16_t code) { return code >= 1 && code < 10; }
inline bool IsStation20To99(std::int16_t code) { return code >= 20 && code < 100; }

}  // namespace tarnivex
