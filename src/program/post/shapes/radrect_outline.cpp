/*
 * Lays out a rounded rectangle as straight flats and quarter corners, then turns that chain into
 * drawing records. RadRectOutlineOf places the points around the centre with signed half sizes,
 * and only afterwards turns and rounds them. RadRectOutlineRecords takes the finished outline and
 * alternates flat and corner, working out nothing new except the middle of each arc. The side
 * value of the flats is passed in separately, as RadRectLineSide gives it.
 */
#include "program/post/shapes/radrect_outline.h"

#include "common/angles.h"
#include "drawing/entity_fields.h"

namespace tarnivex {

namespace {

// Start angles of corners 1 to 4 before the turn, by the tests W > 0 and H > 0 (a size of 0
// counts as not above 0 here, while the corner offsets below take 0 as positive).
constexpr double kProfileStarts[2][2][4] = {
    // W <= 0: H <= 0, H > 0
    {{90, 180, 270, 0}, {270, 180, 90, 0}},
    // W > 0
    {{90, 0, 270, 180}, {270, 0, 90, 180}},
};
// Indexed [W > 0][H > 0] like the profile table. With both sizes positive the first corner met
// from the middle of the side at +W/2 is the one at (+, +), so corner 1 starts at 0 here and at
// 270 on the profile chain.
constexpr double kCutStarts[2][2][4] = {
    {{180, 270, 0, 90}, {180, 90, 0, 270}},
    {{0, 270, 180, 90}, {0, 90, 180, 270}},
};

SplitPoint Turned(SplitPoint centre, SplitPoint p, double angle) {
    double x = p.X, y = p.Y;
    RotatePoint(centre.X, centre.Y, x, y, angle, PolarForm::Raw);
    return {RoundLength(x), RoundLength(y)};
}

}  // namespace

RadRectOutline RadRectOutlineOf(const DrawingEntity& shape, RadRectChain chain) {
    const RadRectFields radrect(shape);
    const SplitPoint c = PointOf(radrect.Centre());
    const double W = radrect.Length(), H = radrect.Width(), R = radrect.CornerRadius(), A = radrect.Angle();
    const double a = W / 2, b = H / 2;
    // The radius takes the sign of its size, so each offset steps inwards from the side. With W =
    // -100 and R = 5, a is -50 and rx is -5, and a - rx gives -45.
    const double rx = W < 0 ? -R : R;
    const double ry = H < 0 ? -R : R;
    auto at = [&](double dx, double dy) { return SplitPoint{c.X + dx, c.Y + dy}; };

    RadRectOutline o;
    o.Radius = R;
    o.Sweep = (W > 0) == (H > 0) ? 90 : -90;
    const double(&starts)[4] = (chain == RadRectChain::Profile ? kProfileStarts : kCutStarts)[W > 0][H > 0];
    if (chain == RadRectChain::Profile) {
        o.Flats = 4;
        // With W = 100, H = 40 and R = 5 flat 1 runs from (-45, -20) to (45, -20) about the
        // centre; corner 1 turns about (45, -15) from 270 and meets flat 2 at (50, -15).
        o.FlatStart = {at(-a + rx, -b), at(a, -b + ry), at(a - rx, b), at(-a, b - ry)};
        o.FlatEnd = {at(a - rx, -b), at(a, b - ry), at(-a + rx, b), at(-a, -b + ry)};
        o.Centre = {at(a - rx, -b + ry), at(a - rx, b - ry), at(-a + rx, b - ry), at(-a + rx, -b + ry)};
    } else {
        // The count also steers CornerEnd: with 5 flats corner 4 ends at the start of flat 5, with
        // 4 it wraps round to flat 1.
        o.Flats = 5;
        o.FlatStart = {at(a, 0), at(a - rx, b), at(-a, b - ry), at(-a + rx, -b), at(a, -b + ry)};
        o.FlatEnd = {at(a, b - ry), at(-a + rx, b), at(-a, -b + ry), at(a - rx, -b), at(a, 0)};
        o.Centre = {at(a - rx, b - ry), at(-a + rx, b - ry), at(-a + rx, -b + ry), at(a - rx, -b + ry)};
    }
    // Every point goes through the turn and the rounding, also at an angle of 0.
    for (int i = 0; i < o.Flats; ++i) {
        const auto k = static_cast<std::size_t>(i);
        o.FlatStart[k] = Turned(c, o.FlatStart[k], A);
        o.FlatEnd[k] = Turned(c, o.FlatEnd[k], A);
    }
    for (std::size_t k = 0; k < 4; ++k) {
        o.Centre[k] = Turned(c, o.Centre[k], A);
        // The table angles belong to the unturned shape, so they take the same turn as the points:
        // 270 on a shape turned by 120 becomes 30.
        o.StartAngle[k] = AddAngles(starts[k], A);
    }
    return o;
}

std::int16_t RadRectLineSide(const DrawingEntity& shape, std::int16_t directionOption) {
    // The chain turns clockwise exactly when the shape is mirrored: the rule of the rectangles.
    return DirectionRule(shape, DirectionForm::Side, directionOption);
}

std::vector<DrawingEntity> RadRectOutlineRecords(const SplitOutput& out, const RadRectOutline& o,
                                                 std::int16_t lineSide) {
    std::vector<DrawingEntity> records;
    for (int i = 0; i < o.Flats; ++i) {
        const auto k = static_cast<std::size_t>(i);
        DrawingEntity flat = ShapeOutputRecord(out, kCodeLineProfile);
        SetLine(flat, o.FlatStart[k], o.FlatEnd[k]);
        flat.Side = lineSide;
        records.push_back(flat);
        // Flat 5 of the cut chain closes the path and has no corner after it; the corner arrays
        // hold only four.
        if (i >= 4) break;

        DrawingEntity e = ShapeOutputRecord(out, kCodeArcProfile);
        const ArcFields corner(e);
        const SplitPoint halfway = Plus(o.Centre[k], o.Radius, NormaliseAngle(o.StartAngle[k] + o.Sweep / 2), PolarForm::Raw);
        // The ends are taken from the neighbouring flats, not worked out again from centre and
        // radius, so the pieces join on identical stored coordinates.
        corner.Start() = Stored(o.FlatEnd[k]);
        corner.Middle() = Stored({RoundLength(halfway.X), RoundLength(halfway.Y)});
        corner.End() = Stored(o.CornerEnd(i));
        corner.Centre() = Stored(o.Centre[k]);
        corner.Radius() = static_cast<float>(o.Radius);
        corner.StartAngle() = static_cast<float>(o.StartAngle[k]);
        corner.Sweep() = static_cast<float>(o.Sweep);
        e.Side = out.Source.Side;
        records.push_back(e);
    }
    return records;
}

}  // namespace tarnivex
