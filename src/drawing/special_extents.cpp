#include "drawing/special_extents.h"

#include <bit>

#include "common/angles.h"
#include "drawing/bind_math.h"

namespace tarnivex {

namespace {

constexpr int kTurnedMark = 2;  // SpareLongs index

void SetTurnedAngle(DrawingEntity& e, float angle) {
    e.SpareLongs(kTurnedMark) = std::bit_cast<std::int32_t>(angle);
}

Point StoredPoint(double x, double y) {
    return {static_cast<float>(x), static_cast<float>(y)};
}

void AllPointsAtPosition(DrawingEntity& e) {
    const Point at = e.Points(4);
    for (int i : {1, 2, 3, 5, 6}) e.Points(i) = at;
}

}  // namespace

float MultipartTurnedAngle(const DrawingEntity& e) {
    return std::bit_cast<float>(e.SpareLongs(kTurnedMark));
}

void BindSpecial(DrawingEntity& e) {
    AllPointsAtPosition(e);
    const double x = e.Points(4).X, y = e.Points(4).Y;
    const float a = e.Params(10);
    const bool across = (a >= 75 && a <= 105) || (a >= 255 && a <= 285);
    const double length = e.Params(1) / 2.0, width = e.Params(2) / 2.0;
    const double hx = across ? width : length;
    const double hy = across ? length : width;
    e.Extent1(1) = StoredPoint(x - hx, y - hy);
    e.Extent1(2) = StoredPoint(x + hx, y + hy);
    e.Extent2(1) = StoredPoint(x - hx - 2, y - hy - 2);
    e.Extent2(2) = StoredPoint(x + hx + 2, y + hy + 2);
}

void BindPoint(DrawingEntity& e) {
    AllPointsAtPosition(e);
    const Point at = e.Points(4);
    e.Extent1(1) = at;
    e.Extent1(2) = at;
    e.Extent2(1) = StoredPoint(at.X - 5.0, at.Y - 5.0);
    e.Extent2(2) = StoredPoint(at.X + 5.0, at.Y + 5.0);
}

void BindMultipart(DrawingEntity& e) {
    if (e.Counts(2) != 1 || e.Counts(1) != 1) {
        e.Params(10) = 0;
        return;
    }
    const float turned = MultipartTurnedAngle(e);
    if (e.Params(10) == 0 && turned == 0) return;

    // Turn only by what is not yet applied: the placed points are turned once.
    if (e.Params(10) != turned) {
        const double by = static_cast<double>(e.Params(10)) - static_cast<double>(turned);
        const double cx = e.Points(1).X, cy = e.Points(1).Y;
        for (int i = 2; i <= 6; ++i) {
            double x = e.Points(i).X, y = e.Points(i).Y;
            RotatePoint(cx, cy, x, y, by);
            e.Points(i) = StoredPoint(x, y);
        }
        SetTurnedAngle(e, e.Params(10));
    }

    Point lo{100000, 100000}, hi{-10000, -10000};
    for (const Point& p : e.Points) {
        if (p.X < lo.X) lo.X = p.X;
        if (p.Y < lo.Y) lo.Y = p.Y;
        if (p.X > hi.X) hi.X = p.X;
        if (p.Y > hi.Y) hi.Y = p.Y;
    }
    e.Extent1(1) = lo;
    e.Extent1(2) = hi;
    e.Extent2(1) = lo;
    e.Extent2(2) = hi;
}

}  // namespace tarnivex
