/*
 * Gives the rectangle workers their common record making, rounding, corner construction, side rule
 * and tool fitting. Angles pass through SideDirectionsOf and lengths through RoundLength, so that
 * workers comparing or joining results get the same values. CornersOf, IsMirrored and
 * ToolExtentsAlongSides read the same signed lengths, which is how a negative size carries through
 * from the corners to the side value and the tool extents.
 */
#include "program/post/shapes/split_conventions.h"

#include "common/angles.h"
#include "common/numbers.h"
#include "drawing/entity_fields.h"
#include "drawing/entity_helpers.h"
#include "drawing/plane.h"

namespace tarnivex {

DrawingEntity ShapeOutputRecord(const SplitOutput& out, std::int16_t code, MakingTool tool,
                                CopiedTags tags) {
    DrawingEntity e = out.Element(code);
    // Element has already copied both tags, so the choice is made by zeroing the unwanted ones.
    if (tags == CopiedTags::SecondOnly || tags == CopiedTags::Neither) e.Tag = 0;
    if (tags == CopiedTags::FirstOnly || tags == CopiedTags::Neither) e.Tag2 = 0;
    if (tool == MakingTool::Second) CopyStationRecord(out.Source.Tool2, e.Tool);
    return e;
}

double RoundLength(double value) { return RoundDecimals(value, 4); }
double RoundAngle(double value) { return RoundDecimals(value, 3); }

SplitPoint StepFrom(SplitPoint p, double length, double angle) {
    const SplitPoint q = Plus(p, length, angle, PolarForm::Raw);
    return {RoundLength(q.X), RoundLength(q.Y)};
}

void SetLine(DrawingEntity& e, SplitPoint start, SplitPoint end) {
    SetLineBetween(e, start, end, PolarForm::Raw, LineMiddle::RoundedHalf);
}

// Both k1 and k2 must be whole numbers above 1, since each pitch divides by k - 1. With L1 = 100,
// W = 20, k1 = 5 and L2 = 60, H = 10, k2 = 6 the pitches are 20 and 10, and at angle 0 the first
// hit lies at (-40, -25) from c.
void SetAreaGrid(DrawingEntity& e, SplitPoint c, double L1, double L2, double W, double H, float angle,
                 double k1, double k2) {
    const double a = angle;
    const double p1 = (L1 - W) / (k1 - 1), p2 = (L2 - H) / (k2 - 1);
    const GridFields grid(e);
    grid.FirstHit() = Stored(Plus(Plus(c, (L1 - W) / 2, a + 180, PolarForm::Raw), (L2 - H) / 2, a - 90, PolarForm::Raw));
    grid.RowLength() = static_cast<float>((k1 - 1) * p1);
    grid.Pitch() = static_cast<float>(p1);
    grid.ColumnLength() = static_cast<float>((k2 - 1) * p2);
    grid.RowPitch() = static_cast<float>(p2);
    grid.RowDirection() = angle;
    grid.HitsPerRow() = static_cast<std::int16_t>(k1);
    grid.Rows() = static_cast<std::int16_t>(k2);
}

SideDirections SideDirectionsOf(double angle) {
    SideDirections a{};
    // Normalised before rounding: an angle of 300 gives 300, 30, 120 and 210.
    for (std::size_t k = 0; k < a.size(); ++k) a[k] = RoundAngle(NormaliseAngle(angle + 90.0 * static_cast<double>(k)));
    return a;
}

RectangleCorners CornersOf(const DrawingEntity& shape, CornerAngles angles) {
    const RectangularFields rect(shape);
    const double a = rect.Angle(), L1 = rect.Length(), L2 = rect.Width();
    const SideDirections rounded = SideDirectionsOf(a);
    const bool sums = angles == CornerAngles::Sums;
    RectangleCorners r;
    r.C[0] = PointOf(rect.Corner());
    // Each corner steps from the rounded one before it. From (10, 10) at angle 0 with lengths 100
    // and 40 the corners are (110, 10), (110, 50) and (10, 50); the fourth side is not stepped, so
    // it closes on C1 exactly.
    r.C[1] = StepFrom(r.C[0], L1, sums ? a : rounded[0]);
    r.C[2] = StepFrom(r.C[1], L2, sums ? a + 90 : rounded[1]);
    r.C[3] = StepFrom(r.C[2], L1, sums ? a + 180 : rounded[2]);
    return r;
}

bool IsMirrored(const DrawingEntity& shape) {
    const RectangularFields rect(shape);
    // Two negative lengths do not mirror: together they amount to a half turn, and the corners
    // still run anticlockwise.
    return (rect.Length() > 0) != (rect.Width() > 0);
}

std::int16_t DirectionRule(const DrawingEntity& shape, DirectionForm form, std::int16_t directionOption) {
    int s = 0;
    switch (form) {
        case DirectionForm::Side: s = shape.Side >= -1 && shape.Side <= 1 ? shape.Side : 0; break;
        case DirectionForm::Inside: s = -1; break;
        case DirectionForm::Outside: s = 1; break;
    }
    const int m = directionOption == 1 ? 1 : -1;
    // A side of 0 stays 0 whatever the other factors. Side 1 with option 2 on a mirrored shape
    // gives 1 x -1 x -1 = 1.
    const int d = s * m * (IsMirrored(shape) ? -1 : 1);
    return static_cast<std::int16_t>(d);
}

SideExtents ToolExtentsAlongSides(const DrawingEntity& shape, const StationRecord& tool, ToolAngleFrom angle) {
    const RectangularFields rect(shape);
    const SideDirections a = SideDirectionsOf(rect.Angle());
    bool along = false, across = false;
    if (angle == ToolAngleFrom::BothAnglesRounded) {
        // The match is exact, with no tolerance, so the tool angle gets the same normalising and
        // rounding as the directions. A tool at 90 with an offset of 30 gives 120, which lies
        // across a shape turned by 30.
        const double t = RoundAngle(NormaliseAngle(static_cast<double>(tool.Angle) + static_cast<double>(tool.AngleOffset)));
        along = t == a[0] || t == a[2];
        across = t == a[1] || t == a[3];
    } else {
        const float t = tool.AngleOffset;
        // The direction is narrowed to a Single because the stored angle is one: 30.1 as a Single
        // differs from 30.1 as a double and would never match.
        auto is = [t](double direction) { return t == static_cast<float>(direction); };
        along = is(a[0]) || is(a[2]);
        across = is(a[1]) || is(a[3]);
    }
    SideExtents x;
    if (along) {
        x = {tool.Dims(1), tool.Dims(2), true};
    } else if (across) {
        x = {tool.Dims(2), tool.Dims(1), true};
    }
    // The sign keeps differences such as L1 - W in SetAreaGrid working inwards: with L1 = -100 and
    // an extent of 20, W is -20 and the difference -80, not -120.
    if (rect.Length() < 0) x.W = -x.W;
    if (rect.Width() < 0) x.H = -x.H;
    return x;
}

}  // namespace tarnivex
