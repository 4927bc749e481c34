// Plane geometry of the shape families: a point is worked out in double precision and stored in
// a record in single precision. Polar conversions take the form of the program that makes them
// (the post processor converts raw, the others round), so the same call keeps either arithmetic.
#pragma once

#include "common/angles.h"
#include "common/numbers.h"
#include "drawing/entity.h"
#include "drawing/entity_fields.h"

namespace tarnivex {

struct PlanePoint {
    double X = 0;
    double Y = 0;
};

inline PlanePoint PointOf(const Point& stored) { return {stored.X, stored.Y}; }

// Each coordinate to single precision, as a record holds it.
inline Point Stored(double x, double y) { return {static_cast<float>(x), static_cast<float>(y)}; }
inline Point Stored(PlanePoint p) { return Stored(p.X, p.Y); }

// Each coordinate to 4 decimals, halves to even.
inline PlanePoint Rounded(PlanePoint p) { return {RoundHalfEven(p.X, 4), RoundHalfEven(p.Y, 4)}; }

// The midpoint, not rounded.
inline PlanePoint Half(PlanePoint a, PlanePoint b) { return {(a.X + b.X) / 2, (a.Y + b.Y) / 2}; }

// The offset of `length` at `angle` degrees.
inline PlanePoint PolarOffset(double length, double angle, PolarForm form) {
    PlanePoint d;
    PolarToCartesian(length, angle, d.X, d.Y, form);
    return d;
}

// `p` moved by `length` at `angle`: the offset first, then each coordinate added.
inline PlanePoint Plus(PlanePoint p, double length, double angle, PolarForm form) {
    const PlanePoint d = PolarOffset(length, angle, form);
    return {p.X + d.X, p.Y + d.Y};
}

// A stored point moved by `length` at `angle` and stored again.
inline Point Moved(const Point& p, double length, double angle, PolarForm form) {
    return Stored(Plus(PointOf(p), length, angle, form));
}

// Length and direction from one point to the other.
inline void PolarBetween(PlanePoint from, PlanePoint to, double& length, double& angle, PolarForm form) {
    CartesianToPolar(to.X - from.X, to.Y - from.Y, length, angle, form);
}

inline double Direction(PlanePoint from, PlanePoint to, PolarForm form) {
    double length = 0, angle = 0;
    PolarBetween(from, to, length, angle, form);
    return angle;
}

inline double Distance(PlanePoint from, PlanePoint to, PolarForm form) {
    double length = 0, angle = 0;
    PolarBetween(from, to, length, angle, form);
    return length;
}

// Where a line record's middle comes from: not written, the midpoint of its ends, or that
// midpoint rounded to 4 decimals.
enum class LineMiddle { None, Half, RoundedHalf };

// A line record from `from` to `to`: its ends, its middle, and its length (to 4 decimals) and
// direction (to 3) measured between `measuredFrom` and `measuredTo`, which are the ends unless
// the ends are stored rounded and the line runs between the exact points. The polar form is the
// program's, and so is the rounding: the post processor's (Raw) rounds as it rounds everywhere,
// the others round halves to even.
inline void SetLineBetween(DrawingEntity& e, PlanePoint from, PlanePoint to, PolarForm form, LineMiddle middle,
                           PlanePoint measuredFrom, PlanePoint measuredTo) {
    const auto round = [form](double v, int decimals) {
        return form == PolarForm::Raw ? RoundDecimals(v, decimals) : RoundHalfEven(v, decimals);
    };
    const LineFields line(e);
    line.Start() = Stored(from);
    line.End() = Stored(to);
    const PlanePoint half = Half(from, to);
    if (middle == LineMiddle::Half) line.Middle() = Stored(half);
    if (middle == LineMiddle::RoundedHalf) line.Middle() = Stored(round(half.X, 4), round(half.Y, 4));
    double length = 0, direction = 0;
    PolarBetween(measuredFrom, measuredTo, length, direction, form);
    line.Length() = static_cast<float>(round(length, 4));
    line.Direction() = static_cast<float>(round(direction, 3));
}

inline void SetLineBetween(DrawingEntity& e, PlanePoint from, PlanePoint to, PolarForm form, LineMiddle middle) {
    SetLineBetween(e, from, to, form, middle, from, to);
}

// The stroke of a tool that spans a shape one way: a line of `length` through `centre` along
// `direction`, its ends not rounded; its length and direction as given.
inline void SetStrokeThrough(DrawingEntity& e, PlanePoint centre, double length, double direction, PolarForm form) {
    const LineFields line(e);
    line.Start() = Stored(Plus(centre, length / 2, direction + 180, form));
    line.End() = Stored(Plus(centre, length / 2, direction, form));
    line.Length() = static_cast<float>(length);
    line.Direction() = static_cast<float>(direction);
}

}  // namespace tarnivex
