/*
 * Turns an entity's lead into a drawing record of its own, and works end adjustments into the
 * geometry of an arc or line. Both functions write through the field views and end with
 * BindEntity, so that the bound fields follow from the new values. ApplyEndAdjustments reads an
 * arc's working angles, so the arc must be bound before the call.
 */
#include "drawing/lead_records.h"

#include <cstdlib>
#include <string>

#include "common/angles.h"
#include "drawing/entity_fields.h"
#include "drawing/entity_helpers.h"
#include "drawing/leads.h"

namespace tarnivex {

using namespace bindmath;

namespace {

const EntityLead& LeadOf(int which, const DrawingEntity& entity) {
    return which == kLeadIn ? entity.LeadIn : entity.LeadOut;
}

std::string FixedName(const char* name) {
    std::string text = name;
    // The fill has to be given: by default resize would pad with zero characters, not the blanks
    // ClearEntity writes.
    text.resize(DrawingEntity::kNameWidth, ' ');
    return text;
}

}  // namespace

// The sign of Kind is dropped: 1 gives a line, 2 or 3 an arc, so -2 is an arc too. With 0 or above
// 3 the cleared record gets just the tool and is still bound. The record must not be the entity
// itself, since it is cleared before the lead is read.
void BuildLeadRecord(int which, const DrawingEntity& entity, DrawingEntity& record,
                     const BindContext& context) {
    std::int16_t flag = entity.Side;
    if (entity.EntityCode == kCodeArcProfile || entity.EntityCode == kCodeCircle) {
        flag = LeadArcDirection(entity.Side, ArcFields(entity).Sweep(), context.DirectionOption);
    }
    ClearEntity(record);
    const int magnitude = std::abs(LeadOf(which, entity).Kind);
    // Kinds above 3 name no lead.
    if (magnitude >= 1 && magnitude <= 3) {
        if (magnitude == 1) {
            const StraightLead lead = LineArcLeadPoints(which, entity, context);
            record.EntityCode = kCodeLineProfile;
            record.EntityName = FixedName("Line Profile");
            const LineFields line(record);
            line.Start() = Point{static_cast<float>(lead.X1), static_cast<float>(lead.Y1)};
            line.End() = Point{static_cast<float>(lead.X2), static_cast<float>(lead.Y2)};
            line.Length() = static_cast<float>(lead.Length);
            line.Direction() = static_cast<float>(lead.Angle);
            record.Side = flag;
        } else {
            const ArcLead lead = LeadArcPoints(which, entity, context);
            record.EntityCode = kCodeArcProfile;
            record.EntityName = FixedName("Arc Profile");
            const ArcFields arc(record);
            arc.Centre() =
                Point{static_cast<float>(lead.CentreX), static_cast<float>(lead.CentreY)};
            arc.Radius() = static_cast<float>(lead.Radius);
            arc.StartAngle() = static_cast<float>(lead.StartAngle);
            arc.Sweep() = static_cast<float>(lead.Sweep);
            // For an arc or circle, flag already comes from the entity's own sweep; here the
            // lead's sweep is applied to it.
            record.Side = LeadArcDirection(flag, lead.Sweep, context.DirectionOption);
        }
        // Lead records of lines and arcs say which lead they are in the same field.
        if (which == kLeadIn) {
            LineFields(record).LeadWhich() = 1;
        } else {
            LineFields(record).LeadWhich() = 2;
            // Only a lead-out takes over the end action; a lead-in keeps the cleared one.
            CopyEndAction(entity.EndAction, record.EndAction);
        }
    }
    CopyStationRecord(entity.Tool, record.Tool);
    BindEntity(record, context);
}

void ApplyEndAdjustments(DrawingEntity& entity, const BindContext& context) {
    DrawingEntity& e = entity;
    const Arithmetic m(context);
    // The post processor keeps the moved ends and the shortened length to 6 decimals.
    auto kept = [&m](double v) { return static_cast<float>(m.PostForm() ? m.Round(v, 6) : v); };
    if (e.EntityCode == kCodeArcProfile) {
        const ArcFields arc(e);
        const PlanePoint c = PointOf(arc.Centre());
        if (arc.StartAdjust() != 0) {
            const PlanePoint d = m.Polar(arc.Radius(), arc.WorkStartAngle());
            arc.Start() = Point{kept(c.X + d.X), kept(c.Y + d.Y)};
        }
        if (arc.EndAdjust() != 0) {
            // Working start 10 and working sweep 70 put the end at 80 degrees.
            const PlanePoint d = m.Polar(
                arc.Radius(),
                NormaliseAngle(static_cast<double>(arc.WorkSweep()) + arc.WorkStartAngle()));
            arc.End() = Point{kept(c.X + d.X), kept(c.Y + d.Y)};
        }
        arc.StartAdjust() = 0;
        arc.EndAdjust() = 0;
        arc.StartAngle() = arc.WorkStartAngle();
        arc.Sweep() = arc.WorkSweep();
    } else if (IsProfileLine(e.EntityCode)) {
        const LineFields line(e);
        if (line.StartAdjust() != 0) {
            const PlanePoint d = m.Polar(line.StartAdjust(), line.Direction());
            line.Start() = Point{kept(line.Start().X + d.X), kept(line.Start().Y + d.Y)};
        }
        if (line.EndAdjust() != 0) {
            // Adding 180 moves the end back towards the start: a line from (0,0) to (100,0) with
            // adjustments 2 and 3 becomes (2,0) to (97,0), length 95.
            const PlanePoint d =
                m.Polar(line.EndAdjust(), static_cast<double>(line.Direction()) + 180);
            line.End() = Point{kept(line.End().X + d.X), kept(line.End().Y + d.Y)};
        }
        line.Length() = kept(static_cast<double>(line.Length()) -
                             (static_cast<double>(line.EndAdjust()) + line.StartAdjust()));
        // Zeroed only after the length has used them; left in place, they would count again in the
        // binding below.
        line.StartAdjust() = 0;
        line.EndAdjust() = 0;
    }
    BindEntity(entity, context);
}

}  // namespace tarnivex
