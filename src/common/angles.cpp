#include "common/angles.h"

#include <cmath>

#include "common/numbers.h"

namespace tarnivex {
namespace {

// Repeated addition or subtraction of the period, as the suite always did. Far from the range
// the exact remainder is taken first, which gives the same result without an endless loop.
template <typename T>
T Reduce(T angle, T period) {
    if (!std::isfinite(angle)) return T(0);
    if (std::fabs(angle) > T(1e6) * period) angle = std::fmod(angle, period);
    while (angle < T(0)) angle += period;
    while (angle >= period) angle -= period;
    return angle;
}

}  // namespace

double NormaliseAngle(double angle) { return Reduce(angle, 360.0); }
float NormaliseAngle(float angle) { return Reduce(angle, 360.0f); }
double NormaliseAngle180(double angle) { return Reduce(angle, 180.0); }
float NormaliseAngle180(float angle) { return Reduce(angle, 180.0f); }
double NormaliseAngle90(double angle) { return Reduce(angle, 90.0); }
float NormaliseAngle90(float angle) { return Reduce(angle, 90.0f); }

double RadiansToDegrees(double radians) { return radians * (180.0 / kSuitePi); }

double RadiansToDegreesShort(double radians) { return radians * 180.0 / kShortPi; }

float AddAngles(double a, double b) {
    // Normalised after the narrowing, so that 359.99999999 cannot come back as 360.
    return NormaliseAngle(static_cast<float>(a + b));
}

namespace {

// Cosine and sine of an angle in degrees, with the suite's pi or the short one. Both the
// table below and every other angle go through this one computation (kept out of line, so the
// compiler makes one body of it for both).
[[gnu::noinline]] void CosSin(double angle, double pi, double& c, double& s) {
    c = std::cos(angle / 180.0 * pi);
    s = std::sin(angle / 180.0 * pi);
}

// Most angles a drawing holds are whole degrees: their cosines and sines are worked out once,
// by the same computation, so a table entry is the very value it stands for.
struct WholeDegrees {
    double Cos[360];
    double Sin[360];
    explicit WholeDegrees(double pi) {
        for (int d = 0; d < 360; ++d) CosSin(d, pi, Cos[d], Sin[d]);
    }
};

void CosSinOf(double angle, PolarForm form, double& c, double& s) {
    const double pi = form == PolarForm::Rounded ? kSuitePi : kShortPi;
    // angle is normalised: 0 <= angle < 360.
    const int whole = static_cast<int>(angle);
    if (whole == angle) {
        static const WholeDegrees suite(kSuitePi);
        static const WholeDegrees shortPi(kShortPi);
        const WholeDegrees& table = form == PolarForm::Rounded ? suite : shortPi;
        c = table.Cos[whole];
        s = table.Sin[whole];
        return;
    }
    CosSin(angle, pi, c, s);
}

}  // namespace

void PolarToCartesian(double length, double angle, double& x, double& y, PolarForm form) {
    angle = NormaliseAngle(angle);
    double c = 0, s = 0;
    CosSinOf(angle, form, c, s);
    x = length * c;
    y = length * s;
    if (form == PolarForm::Rounded) {
        x = RoundHalfEven(x, 6);
        y = RoundHalfEven(y, 6);
        if (x == 0.0) x = 0.0;  // no negative zero
        if (y == 0.0) y = 0.0;
    }
}

void CartesianToPolar(double dx, double dy, double& length, double& angle, PolarForm form) {
    const int sx = dx < 0 ? -1 : (dx > 0 ? 1 : 0);
    const int sy = dy < 0 ? -1 : (dy > 0 ? 1 : 0);
    const double ax = std::fabs(dx);
    const double ay = std::fabs(dy);
    double a = 0;
    if (sx != 0 && sy != 0) {
        const double radians = std::atan(ay / ax);
        const double t = form == PolarForm::Rounded ? RadiansToDegrees(radians) : RadiansToDegreesShort(radians);
        if (sx > 0 && sy > 0) a = t;
        else if (sx < 0 && sy > 0) a = 180 - t;
        else if (sx < 0 && sy < 0) a = 180 + t;
        else a = 360 - t;
    } else if (sx == 0 && sy > 0) {
        a = 90;
    } else if (sx < 0 && sy == 0) {
        a = 180;
    } else if (sx == 0 && sy < 0) {
        a = 270;
    }
    length = std::sqrt(ax * ax + ay * ay);
    angle = NormaliseAngle(a);
}

void RotatePoint(double cx, double cy, double& x, double& y, double angle, PolarForm form) {
    double length = 0;
    double direction = 0;
    CartesianToPolar(x - cx, y - cy, length, direction);
    double dx = 0;
    double dy = 0;
    PolarToCartesian(length, direction + angle, dx, dy, form);
    x = cx + dx;
    y = cy + dy;
}

}  // namespace tarnivex
