/*
 * Binds four closed shapes from their centre, sizes and angle. Each binder first settles the
 * sizes, taking them from the tool where its letter calls for that, then derives the stored
 * points, and last writes two boxes: Extent1 for the outline or the path of the tool's centre,
 * Extent2 for picking. Both D shapes share BindDShape, while obround and rad-rect finish through
 * StoreToolBoxes. The points and boxes are computed from the sizes, so a size must not change
 * after them.
 */
#include "drawing/shapes.h"

#include <algorithm>
#include <cmath>

#include "common/angles.h"
#include "common/numbers.h"
#include "drawing/bind_math.h"
#include "drawing/entity_fields.h"

namespace tarnivex {

using namespace bindmath;

namespace {

char LetterOf(const StationRecord& tool) {
    return tool.ShapeCode.empty() ? ' ' : tool.ShapeCode[0];
}

PlanePoint Offset(const Arithmetic& m, const PlanePoint& from, double length, double angle) {
    const PlanePoint d = m.Polar(length, angle);
    return {from.X + d.X, from.Y + d.Y};
}
PlanePoint Offset(const Arithmetic& m, const Point& from, double length, double angle) {
    return Offset(m, PointOf(from), length, angle);
}

// A punching tool's `Side` 0 means inside.
void SettleSide(DrawingEntity& e) {
    if (e.Side == 0) e.Side = -1;
}

// Two opposite corners are enough, as the square lies parallel to the axes.
ExtentBox SquareAbout(double cx, double cy, double half) {
    ExtentBox box = ExtentBox::At(cx - half, cy - half);
    box.Include(cx + half, cy + half);
    return box;
}

void BindDShape(DrawingEntity& e, bool doubleD, const Arithmetic& m) {
    const DShapeFields shape(e);
    shape.Radius() = std::fabs(shape.Radius());
    shape.AcrossFlat() = std::fabs(shape.AcrossFlat());
    shape.Diameter() = 2 * shape.Radius();
    const bool punching = HasPunchingTool(e);
    const char letter = LetterOf(e.Tool);
    // The letter must belong to this very shape, H for the double-D and G for the single-D; with
    // another letter the entered sizes stand.
    if (punching && letter == (doubleD ? 'H' : 'G') &&
        (e.Tool.Dims(1) != shape.Diameter() || e.Tool.Dims(2) != shape.AcrossFlat())) {
        // The shape takes the size of the tool that punches it.
        shape.Radius() = e.Tool.Dims(1) / 2;
        shape.AcrossFlat() = e.Tool.Dims(2);
        shape.Diameter() = e.Tool.Dims(1);
    }
    const std::int16_t noted = shape.SingleHit();
    if (punching) SettleSide(e);

    const double X = shape.Centre().X, Y = shape.Centre().Y;
    const double R = shape.Radius(), W = shape.AcrossFlat();
    if (doubleD) {
        // Each flat lies half the width across from the centre. Radius 5 and width 6 give a half
        // flat of 4, so the stored ends are (X - 4, Y - 3) and (X + 4, Y + 3).
        const double h = HalfFlat(R, W / 2);
        const DoubleDFields doubleDShape(e);
        doubleDShape.LowerFlatStart() = m.RoundedPoint(X - h, Y - W / 2);
        doubleDShape.UpperFlatEnd() = m.RoundedPoint(X + h, Y + W / 2);
    } else {
        // The width runs from the flat to the far side of the circle, so the flat stands at W - R:
        // 3 above the centre for radius 5 and width 8. A width below the radius puts it under the
        // centre.
        const double rise = W - R;
        const double h = HalfFlat(R, rise);
        double length, a1, a2;
        m.ToPolar(-h, rise, length, a1);
        m.ToPolar(h, rise, length, a2);
        // Makes the arc run from the flat's left end round the side away from the flat. In the
        // same example the ends stand at about 143 and 37 degrees; 37 becomes 397, and the middle
        // is 270, straight below the centre. Without the turn added the middle would be 90, on the
        // flat's own side.
        if (a2 <= a1) a2 += 360;
        const SingleDFields singleD(e);
        singleD.FlatMiddle() = m.RoundedPoint(X, Y + rise);
        const PlanePoint far = m.Polar(R, NormaliseAngle(a1 + (a2 - a1) / 2));
        singleD.OppositeFlat() = m.RoundedPoint(X + far.X, Y + far.Y);
    }
    ShapeFields(e).FillSpares();

    if (!punching) {
        StoreExtent1(e, SquareAbout(X, Y, R));
        ExtentBox pick = SquareAbout(X, Y, R + R / 100);
        pick.WidenToFive();
        StoreExtent2(e, pick);
        return;
    }
    shape.ClearInside() = letter == 'A' ? 0 : -1;
    const double d = e.Tool.Dims(2);
    const bool inside = e.Side <= 0;
    // The path of the tool's centre, then the reach of its far edge.
    const double path = inside ? R - d / 2 : R + d / 2;
    StoreExtent1(e, noted == 1 ? ExtentBox::At(X, Y) : SquareAbout(X, Y, path));
    ExtentBox pick = SquareAbout(X, Y, inside ? R : R + d);
    pick.WidenToFive();
    StoreExtent2(e, pick);
}

// Outline box of a shape made with a tool: outside, the tool's width widens it once for the
// path of the tool's centre and once more for the pick box.
void StoreToolBoxes(DrawingEntity& e, ExtentBox box, bool punching, bool oneHit) {
    const ShapeFields shape(e);
    if (!punching) {
        StoreExtent1(e, box);
        box.WidenToFive();
        StoreExtent2(e, box);
        return;
    }
    const bool outside = e.Side > 0;
    const double half = e.Tool.Dims(2) / 2;
    if (outside) box.Widen(half, half);
    // A shape made in one hit has no path, so Extent1 shrinks to the centre. The box itself is
    // kept, because Extent2 still needs the whole outline.
    StoreExtent1(e, oneHit ? ExtentBox::At(shape.Centre().X, shape.Centre().Y) : box);
    if (outside) box.Widen(half, half);
    box.WidenToFive();
    StoreExtent2(e, box);
}

}  // namespace

// The floor of 0 keeps the root real: r 5 and rise 7 would give the root of -24, and yield 0
// instead.
double HalfFlat(double r, double rise) { return std::sqrt(std::max(0.0, r * r - rise * rise)); }

void BindSingleD(DrawingEntity& entity, const BindContext& context) {
    BindDShape(entity, false, Arithmetic(context));
}

void BindDoubleD(DrawingEntity& entity, const BindContext& context) {
    BindDShape(entity, true, Arithmetic(context));
}

void BindObround(DrawingEntity& entity, const BindContext& context) {
    const Arithmetic m(context);
    DrawingEntity& e = entity;
    const ObroundFields obround(e);
    obround.Width() = std::fabs(obround.Width());
    const bool punching = HasPunchingTool(e);
    const char letter = LetterOf(e.Tool);
    const bool inside = e.Side <= 0;
    std::int16_t hits = obround.HitCount();
    if (punching) {
        obround.Length() = std::fabs(obround.Length());
        // A tool of letter A can only widen the slot, whereas letter F below sets the width to the
        // tool's exactly and lengthens the slot if the tool is longer. Both apply to inside work
        // only.
        if (letter == 'A' && inside && e.Tool.Dims(1) >= obround.Width()) {
            obround.Width() = e.Tool.Dims(1);
        } else if (letter == 'F') {
            if (inside && e.Tool.Dims(1) >= obround.Length()) obround.Length() = e.Tool.Dims(1);
            if (inside && e.Tool.Dims(2) != obround.Width()) obround.Width() = e.Tool.Dims(2);
        }
        SettleSide(e);
    }
    const double p1 = obround.Length(), p2 = obround.Width();
    // The straight part is the length less the width, taken towards zero when the length is
    // negative: 50 by 10 gives 40, and -50 by 10 gives -40.
    const double L = m.Round(SignOf(p1) == SignOf(p2) ? p1 - p2 : p1 + p2, 4);

    if (punching && letter == 'F' && inside) {
        double pitch = 0;
        double count = 1;
        if (e.Tool.Dims(1) < p1) {
            // One hit advances by the tool's length less its width. A 100 by 10 slot has 90
            // straight; a 40 by 10 tool steps 30, so 90 / 30 is whole and gives 3 hits, while a
            // remainder would add one more.
            pitch = static_cast<double>(e.Tool.Dims(1)) - e.Tool.Dims(2);
            // A tool no longer than it is wide cannot step along the slot: one hit.
            const double quotient = pitch > 0 ? L / pitch : -1;
            if (quotient > kMostHits) {
                count = kMostHits;
            } else if (quotient >= 0) {
                bool whole = false;
                count = WholePartOf(quotient, &whole) + 1;
                if (whole) count -= 1;
                // A slot with no straight part gives a quotient of 0 and would otherwise count no
                // hits.
                count = std::max(count, 1.0);
            } else {
                pitch = 0;
            }
        }
        obround.Pitch() = static_cast<float>(pitch);
        obround.HitCount() = static_cast<std::int16_t>(count);
        // The box below must go by the new count, not the one the entity came in with.
        hits = obround.HitCount();
    }

    const double A = obround.Angle();
    const double X = obround.Centre().X, Y = obround.Centre().Y;
    double length, direction;
    m.ToPolar(-L / 2, -p2 / 2, length, direction);
    const PlanePoint d = m.Polar(length, direction + A);
    obround.Corner() = m.RoundedPoint(X + d.X, Y + d.Y);
    obround.OppositeCorner() = m.RoundedPoint(X - d.X, Y - d.Y);
    obround.FillSpares();

    if (punching) {
        if (letter == 'A') {
            obround.ClearInside() = (!inside || e.Tool.Dims(2) <= std::fabs(p2) / 3) ? 0 : -1;
        } else {
            obround.ClearInside() = -1;
        }
    }
    obround.StraightLength() = static_cast<float>(L);

    ExtentBox box = ExtentBox::At(X, Y);
    // The four ends of the straight sides, and the tips of the two round ends, each half the
    // straight length plus half the width from the centre.
    const PlanePoint corners[6] = {PointOf(obround.Corner()),
                                   Offset(m, obround.Corner(), L, A),
                                   Offset(m, obround.Centre(), L / 2 + p2 / 2, A),
                                   PointOf(obround.OppositeCorner()),
                                   Offset(m, obround.OppositeCorner(), L, A + 180),
                                   Offset(m, obround.Centre(), L / 2 + p2 / 2, A + 180)};
    for (const PlanePoint& p : corners) box.Include(p.X, p.Y);
    StoreToolBoxes(e, box, punching, hits == 1);
}

void BindRadRect(DrawingEntity& entity, const BindContext& context) {
    const Arithmetic m(context);
    DrawingEntity& e = entity;
    const RadRectFields radrect(e);
    radrect.CornerRadius() = std::fabs(radrect.CornerRadius());
    const bool punching = HasPunchingTool(e);
    const std::int16_t noted = radrect.AreaPunched();
    if (punching) {
        radrect.Length() = std::fabs(radrect.Length());
        radrect.Width() = std::fabs(radrect.Width());
        SettleSide(e);
        if (LetterOf(e.Tool) == 'A') radrect.ClearInside() = 0;
    }
    radrect.FillSpares();

    const double L = radrect.Length(), H = radrect.CornerRadius(), A = radrect.Angle();
    ExtentBox box = ExtentBox::At(radrect.Centre().X, radrect.Centre().Y);
    // The stored corners are read here, not computed, so they must already be in place. Each is
    // moved out by the corner radius to the full length's end: with angle 0, radius 3 and length
    // 100, a corner at (3, 0) gives (0, 0) and (100, 0).
    const PlanePoint q1 = Offset(m, radrect.Corner(), H, A + 180);
    const PlanePoint q1End = Offset(m, q1, L, A);
    const PlanePoint q2 = Offset(m, radrect.OppositeCorner(), H, A);
    const PlanePoint q2End = Offset(m, q2, L, A + 180);
    for (const PlanePoint& p : {q1, q1End, q2, q2End}) box.Include(p.X, p.Y);
    StoreToolBoxes(e, box, punching, noted == 1);
}

}  // namespace tarnivex
