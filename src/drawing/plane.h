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
