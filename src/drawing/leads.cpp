/*
 * Works out where straight and arc leads run, and makes them part of a bound profile. For lines,
 * arcs and circles the points where the leads meet the profile come from LeadWorkingEnds, while
 * ShapeLeadPoints finds the single start point of a closed shape; the lead is then laid outwards
 * from that point. Points are returned in the direction of travel, so a lead-in ends on the
 * profile and a lead-out begins there. Only BindLeads changes the entity, and it needs the working
 * ends and both boxes set beforehand, as it moves and widens what it finds.
 */
#include "drawing/leads.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "common/angles.h"
#include "common/numbers.h"
#include "drawing/entity_fields.h"
#include "drawing/entity_helpers.h"
#include "drawing/shapes.h"

namespace tarnivex {


using namespace bindmath;

// ---- leads --------------------------------------------------------------------------------

std::int16_t LeadArcDirection(std::int16_t flag, double sweep, std::int16_t directionOption) {
    if (flag != 1 && flag != -1) return 0;
    const int turning = sweep < 0 ? -1 : 1;
    const int option = directionOption == 1 ? 1 : -1;
    // A product of three signs, which is why a second use with the same sweep and option undoes
    // the first. Flag 1 with sweep -90 and option 0 gives 1 * -1 * -1 = 1. A sweep of 0 counts as
    // positive.
    return static_cast<std::int16_t>(flag * turning * option);
}

namespace {

const EntityLead& LeadOf(int which, const DrawingEntity& entity) {
    return which == kLeadIn ? entity.LeadIn : entity.LeadOut;
}

// Direction of travel along the profile where the lead meets it. A circle has no working
// angles of its own, so its start angle and sweep give the tangents at its ends.
double BaseDirection(int which, const DrawingEntity& e) {
    if (IsProfileLine(e.EntityCode)) return LineFields(e).Direction();
    const ArcFields arc(e);
    double start, sweep;
    if (e.EntityCode == kCodeArcProfile) {
        start = arc.WorkStartAngle();
        sweep = arc.WorkSweep();
    } else if (e.EntityCode == kCodeCircle) {
        start = arc.StartAngle();
        sweep = arc.Sweep();
    } else {
        return 0;
    }
    // The tangent stands a quarter turn from the radius, on the side the sweep turns to. Start 0
    // and sweep 90 give 90 at the lead-in and 0 + 90 + 90 = 180 at the lead-out.
    const double quarter = sweep < 0 ? -90 : 90;
    return which == kLeadIn ? NormaliseAngle(start + quarter)
                            : NormaliseAngle(start + sweep + quarter);
}

// Both leads store their angle as seen from the profile outwards. A lead of another kind, or of
// length 0, collapses to the point on the profile. leadOutAngle only sets the angle reported for a
// lead-out, never the place of its outer end.
StraightLead StraightFrom(const Arithmetic& m, int which, const EntityLead& lead, PlanePoint start,
                          PlanePoint end, double leadOutAngle) {
    const bool drawn = std::abs(lead.Kind) == 1 && lead.Length != 0;
    StraightLead out;
    if (which == kLeadIn) {
        PlanePoint outer = start;
        if (drawn) {
            const PlanePoint d = m.Polar(lead.Length, lead.Angle);
            outer = {start.X + d.X, start.Y + d.Y};
        }
        out.X1 = outer.X;
        out.Y1 = outer.Y;
        out.X2 = start.X;
        out.Y2 = start.Y;
        // Travel on a lead-in runs inwards, against the stored angle: an outer end straight above
        // the start (angle 90) is left at 90 + 180 = 270.
        out.Angle = NormaliseAngle(static_cast<double>(lead.Angle) + 180);
    } else {
        PlanePoint outer = end;
        if (drawn) {
            const PlanePoint d = m.Polar(lead.Length, lead.Angle);
            outer = {end.X + d.X, end.Y + d.Y};
        }
        out.X1 = end.X;
        out.Y1 = end.Y;
        out.X2 = outer.X;
        out.Y2 = outer.Y;
        out.Angle = leadOutAngle;
    }
    out.Length = lead.Length;
    out.X1 = m.Round(out.X1, 4);
    out.Y1 = m.Round(out.Y1, 4);
    out.X2 = m.Round(out.X2, 4);
    out.Y2 = m.Round(out.Y2, 4);
    out.Length = m.Round(out.Length, 4);
    out.Angle = m.Round(out.Angle, 3);
    return out;
}

}  // namespace

// Works from the profile's own start and end, not from the stored working ends, which BindLeads
// moves out to the leads. The result is therefore the same before and after the leads are bound.
// Positive adjustments shorten a line: from (0, 0) to (100, 0), adjustments of 2 and 3 give (2, 0)
// and (97, 0).
void LeadWorkingEnds(const DrawingEntity& e, PlanePoint& start, PlanePoint& end,
                     const BindContext& context) {
    const Arithmetic m(context);
    start = {};
    end = {};
    if (IsProfileLine(e.EntityCode)) {
        const LineFields line(e);
        start = PointOf(line.Start());
        end = PointOf(line.End());
        if (line.StartAdjust() != 0) {
            const PlanePoint d = m.Polar(line.StartAdjust(), line.Direction());
            start = {start.X + d.X, start.Y + d.Y};
        }
        if (line.EndAdjust() != 0) {
            const PlanePoint d =
                m.Polar(line.EndAdjust(), static_cast<double>(line.Direction()) + 180);
            end = {end.X + d.X, end.Y + d.Y};
        }
    } else if (e.EntityCode == kCodeArcProfile || e.EntityCode == kCodeCircle) {
        const ArcFields arc(e);
        const PlanePoint c = PointOf(arc.Centre());
        start = PointOf(arc.Start());
        end = PointOf(arc.End());
        // The adjustment only decides whether the end is worked out again; the place itself comes
        // from the working angles, so an arc must have those bound first. Without an adjustment
        // the stored point is kept as it is.
        if (arc.StartAdjust() != 0) {
            const PlanePoint d = m.Polar(arc.Radius(), arc.WorkStartAngle());
            start = {c.X + d.X, c.Y + d.Y};
        }
        if (arc.EndAdjust() != 0) {
            const PlanePoint d = m.Polar(
                arc.Radius(),
                NormaliseAngle(static_cast<double>(arc.WorkSweep()) + arc.WorkStartAngle()));
            end = {c.X + d.X, c.Y + d.Y};
        }
    }
}

StraightLead LineArcLeadPoints(int which, const DrawingEntity& entity, const BindContext& context) {
    PlanePoint s, e;
    LeadWorkingEnds(entity, s, e, context);
    return StraightFrom(Arithmetic(context), which, LeadOf(which, entity), s, e,
                        entity.LeadOut.Angle);
}

ArcLead LeadArcPoints(int which, const DrawingEntity& entity, const BindContext& context) {
    const Arithmetic m(context);
    const std::int16_t directionOption = context.DirectionOption;
    PlanePoint s, e;
    LeadWorkingEnds(entity, s, e, context);
    const EntityLead& lead = LeadOf(which, entity);
    const PlanePoint p = which == kLeadIn ? s : e;
    const int magnitude = std::abs(lead.Kind);
    ArcLead out;
    if (magnitude != 2 && magnitude != 3) {
        // Straight leads, and kinds that name no arc, meet the profile at a point.
        out.CentreX = out.X1 = out.X2 = m.Round(p.X, 4);
        out.CentreY = out.Y1 = out.Y2 = m.Round(p.Y, 4);
        return out;
    }
    const double q = magnitude == 2 ? 90 : 180;
    // The sign of the kind and the direction option together choose the turn: a positive kind runs
    // counter-clockwise with option 0 and clockwise with any other option.
    const bool counterClockwise =
        (lead.Kind > 0 && directionOption == 0) || (lead.Kind < 0 && directionOption != 0);
    const double d = BaseDirection(which, entity);
    // An arc lead keeps its radius in the length field.
    const double r = lead.Length;
    // The centre lies square to the travel, on the left for a counter-clockwise lead and on the
    // right otherwise, so that the arc meets the profile tangentially.
    const PlanePoint toCentre = m.Polar(r, counterClockwise ? d + 90 : d - 90);
    const PlanePoint c{p.X + toCentre.X, p.Y + toCentre.Y};
    double a0;
    PlanePoint first, last;
    if (counterClockwise) {
        out.Sweep = q;
        if (which == kLeadIn) {
            // Seen from the centre, the profile point lies at d - 90. A lead-in arrives there, so
            // it starts a whole sweep earlier; a lead-out starts there. With d = 0, radius 5 and a
            // quarter circle meeting the profile at (0, 0), the centre is (0, 5) and the lead-in
            // starts at 180 degrees, at (-5, 5).
            a0 = NormaliseAngle(NormaliseAngle(d - 90) - q);
        } else {
            a0 = NormaliseAngle(d - 90);
        }
    } else {
        out.Sweep = -q;
        if (which == kLeadIn) {
            a0 = NormaliseAngle(NormaliseAngle(d + 90) + q);
        } else {
            a0 = NormaliseAngle(d + 90);
        }
    }
    // Only the outer end is calculated from the centre. The other is the working end itself, so
    // lead and profile share one point.
    if (which == kLeadIn) {
        const PlanePoint o = m.Polar(r, a0);
        first = {c.X + o.X, c.Y + o.Y};
        last = s;
    } else {
        const PlanePoint o = m.Polar(r, NormaliseAngle(a0 + out.Sweep));
        first = e;
        last = {c.X + o.X, c.Y + o.Y};
    }
    out.CentreX = m.Round(c.X, 4);
    out.CentreY = m.Round(c.Y, 4);
    out.Radius = m.Round(r, 4);
    out.StartAngle = m.Round(a0, 3);
    out.Sweep = m.Round(out.Sweep, 3);
    out.X1 = m.Round(first.X, 4);
    out.Y1 = m.Round(first.Y, 4);
    out.X2 = m.Round(last.X, 4);
    out.Y2 = m.Round(last.Y, 4);
    return out;
}

StraightLead ShapeLeadPoints(int which, const DrawingEntity& entity, const BindContext& context) {
    const Arithmetic m(context);
    const ShapeFields shape(entity);
    const double cx = shape.Centre().X;
    const double cy = shape.Centre().Y;
    const double a = shape.Angle();
    PlanePoint s;
    switch (entity.EntityCode) {
        case kCodeCircle: {
            const PlanePoint d = m.Polar(CircleFields(entity).Radius(), a);
            s = {cx + d.X, cy + d.Y};
            break;
        }
        case kCodeSingleD:
        case kCodeDoubleD: {
            const DShapeFields dShape(entity);
            const double r = dShape.Radius();
            const double across = dShape.AcrossFlat();
            // The post processor starts a double-D's profile on its lower flat, the other
            // programs on its upper flat.
            const double half = m.PostForm() ? -across / 2 : across / 2;
            // Height of the flat above the centre before the shape is turned. A single-D measures
            // across from the round side: radius 10 and 15 across put the flat at 5. A double-D
            // has its flats half the distance either side of the centre.
            const double rise = entity.EntityCode == kCodeSingleD ? across - r : half;
            s = {cx + HalfFlat(r, rise), cy + rise};
            m.Rotate(cx, cy, s.X, s.Y, a);
            break;
        }
        case kCodeObround:
        case kCodeRadRect:
        case kCodeRectangle: {
            // The three keep their length along the angle in the same field.
            const PlanePoint d = m.Polar(RectangleFields(entity).Length() / 2.0, a);
            s = {cx + d.X, cy + d.Y};
            break;
        }
        // Other codes leave the start point at (0, 0), not at the shape's centre.
        default:
            break;
    }
    // The post processor's lead-out runs the lead's own way; the other programs give the angle
    // back towards the shape.
    const double leadOutAngle = m.PostForm() ? static_cast<double>(entity.LeadOut.Angle)
                                             : static_cast<double>(entity.LeadOut.Angle) + 180;
    // The shape's one start point serves as both ends. The choice of angle above changes only what
    // is reported for a lead-out.
    return StraightFrom(m, which, LeadOf(which, entity), s, s, leadOutAngle);
}

StraightLead LineArcLeadPoints(int which, const DrawingEntity& entity) {
    return LineArcLeadPoints(which, entity, BindContext{});
}

StraightLead ShapeLeadPoints(int which, const DrawingEntity& entity) {
    return ShapeLeadPoints(which, entity, BindContext{});
}

// Run this once after the working ends and boxes have been set afresh, as BindCutLine does. A
// straight lead is added to the working end found in the record, so a second run without resetting
// would move that end out again.
void BindLeads(DrawingEntity& entity, const BindContext& context) {
    const Arithmetic m(context);
    for (const int which : {kLeadIn, kLeadOut}) {
        const EntityLead& lead = LeadOf(which, entity);
        // Lines and arcs keep their working ends in the same fields.
        const LineFields ends(entity);
        Point& end = which == kLeadIn ? ends.WorkStart() : ends.WorkEnd();
        const int magnitude = std::abs(lead.Kind);
        ExtentBox box;
        if (magnitude == 1) {
            const PlanePoint d = m.Polar(lead.Length, lead.Angle);
            const double x = end.X + d.X;
            const double y = end.Y + d.Y;
            end = Point{static_cast<float>(x), static_cast<float>(y)};
            box = ExtentBox::At(x, y);
        } else if (magnitude == 2 || magnitude == 3) {
            const ArcLead arc = LeadArcPoints(which, entity, context);
            if (which == kLeadIn) {
                end = Point{static_cast<float>(arc.X1), static_cast<float>(arc.Y1)};
            } else {
                end = Point{static_cast<float>(arc.X2), static_cast<float>(arc.Y2)};
            }
            box = ExtentBox::At(arc.X1, arc.Y1);
            box.Include(arc.X2, arc.Y2);
            // The two ends alone do not bound the arc: a half circle of radius 5 bulges 5 beyond
            // the line joining them. The box is therefore also taken along the sweep.
            WalkDegrees(m, box, arc.CentreX, arc.CentreY, arc.Radius, arc.StartAngle, arc.Sweep);
        } else {
            continue;
        }
        // The box is read from the entity on each pass, so the lead-out widens what the lead-in
        // has already widened.
        ExtentBox widened = ExtentBox::Of(entity.Extent1(1), entity.Extent1(2));
        widened.Include(box);
        StoreExtent1(entity, widened);
        widened = ExtentBox::Of(entity.Extent2(1), entity.Extent2(2));
        widened.Include(box);
        StoreExtent2(entity, widened);
    }
}

}  // namespace tarnivex
