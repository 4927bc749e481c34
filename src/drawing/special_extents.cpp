/*
 * Sets the points and boxes of special shapes, point entities and multipart calls. The first two
 * are boxed about their position with a fixed margin for Extent2; a multipart call has its placed
 * points turned about its origin and is then boxed round them. The angle already applied is kept
 * in the entity, so binding again does not add up turns.
 */
#include "drawing/special_extents.h"

#include <bit>

#include "common/angles.h"
#include "drawing/bind_math.h"
#include "drawing/entity_fields.h"
#include "drawing/plane.h"

namespace tarnivex {

namespace {

constexpr int kTurnedMark = 2;  // SpareLongs index

void SetTurnedAngle(DrawingEntity& e, float angle) {
    e.SpareLongs(kTurnedMark) = std::bit_cast<std::int32_t>(angle);
}

void AllPointsAt(DrawingEntity& e, const Point at) {
    for (int i : {1, 2, 3, 5, 6}) e.Points(i) = at;
}

}  // namespace

float MultipartTurnedAngle(const DrawingEntity& e) {
    return std::bit_cast<float>(e.SpareLongs(kTurnedMark));
}

void BindSpecial(DrawingEntity& e) {
    const SpecialFields special(e);
    AllPointsAt(e, special.Position());
    const double x = special.Position().X, y = special.Position().Y;
    const float a = special.Angle();
    // Within 15 degrees of upright the length counts vertically: 40 by 10 at 80 degrees has half
    // sizes 5 and 20. Other angles are boxed as if unturned.
    const bool across = (a >= 75 && a <= 105) || (a >= 255 && a <= 285);
    const double length = special.Length() / 2.0, width = special.Width() / 2.0;
    const double hx = across ? width : length;
    const double hy = across ? length : width;
    e.Extent1(1) = Stored(x - hx, y - hy);
    e.Extent1(2) = Stored(x + hx, y + hy);
    e.Extent2(1) = Stored(x - hx - 2, y - hy - 2);
    e.Extent2(2) = Stored(x + hx + 2, y + hy + 2);
}

void BindPoint(DrawingEntity& e) {
    const Point at = PointEntityFields(e).Position();
    AllPointsAt(e, at);
    e.Extent1(1) = at;
    e.Extent1(2) = at;
    e.Extent2(1) = Stored(at.X - 5.0, at.Y - 5.0);
    e.Extent2(2) = Stored(at.X + 5.0, at.Y + 5.0);
}

void BindMultipart(DrawingEntity& e) {
    const MultipartFields call(e);
    // A call with several rows or copies is not turned; its points and boxes stay as they are.
    if (call.Rows() != 1 || call.CopiesPerRow() != 1) {
        call.Angle() = 0;
        return;
    }
    const float turned = MultipartTurnedAngle(e);
    if (call.Angle() == 0 && turned == 0) return;

    // Turn only by what is not yet applied: the placed points are turned once.
    if (call.Angle() != turned) {
        // With 30 already applied and 90 wanted, the points turn by 60; going back to 0 turns them
        // by the negative of what was applied.
        const double by = static_cast<double>(call.Angle()) - static_cast<double>(turned);
        const double cx = call.Origin().X, cy = call.Origin().Y;
        for (int i = 2; i <= 6; ++i) {
            double x = e.Points(i).X, y = e.Points(i).Y;
            RotatePoint(cx, cy, x, y, by);
            e.Points(i) = Stored(x, y);
        }
        SetTurnedAngle(e, call.Angle());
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
