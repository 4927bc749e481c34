#include "drawing/reverse.h"

#include <cstdlib>
#include <utility>

#include "common/angles.h"
#include "drawing/entity_fields.h"
#include "drawing/entity_helpers.h"

namespace tarnivex {

namespace {

// Lines and arcs keep their ends and working ends at the same places.
void SwapEnds(DrawingEntity& e) {
    const LineFields ends(e);
    std::swap(ends.Start(), ends.End());
    std::swap(ends.WorkStart(), ends.WorkEnd());
}

// Lead kinds beyond 1 carry a turning sense that flips with the direction of travel.
void TurnLeadKind(EntityLead& lead) {
    if (std::abs(static_cast<int>(lead.Kind)) > 1) lead.Kind = static_cast<std::int16_t>(-lead.Kind);
}

void FinishReversal(DrawingEntity& e, const BindContext& context) {
    TurnLeadKind(e.LeadIn);
    TurnLeadKind(e.LeadOut);
    SwapLeads(e);
    BindEntity(e, context);
}

}  // namespace

void ReverseLineEntity(DrawingEntity& e, const BindContext& context) {
    const LineFields line(e);
    SwapEnds(e);
    line.Direction() = NormaliseAngle(line.Direction() + 180.0f);
    std::swap(line.StartAdjust(), line.EndAdjust());
    e.Side = static_cast<std::int16_t>(-e.Side);
    FinishReversal(e, context);
}

void ReverseArcEntity(DrawingEntity& e, const BindContext& context) {
    const ArcFields arc(e);
    const bool defined = e.Tool.Defined != 0;
    // Single arithmetic throughout, as the fields are stored.
    float d1 = 0, d2 = 0;
    if (defined && IsStation20To99(e.Tool.Station.TypeClass)) {
        d1 = e.Tool.Angle - arc.StartAngle();
        d2 = arc.ToolTurns() != 0 ? arc.HitToolAngle() - arc.WorkStartAngle() : 0.0f;
    }
    SwapEnds(e);
    arc.StartAngle() = NormaliseAngle(arc.StartAngle() + arc.Sweep());
    arc.WorkStartAngle() = NormaliseAngle(arc.WorkStartAngle() + arc.WorkSweep());
    // The sweeps run the other way.
    arc.Sweep() = -arc.Sweep();
    arc.AngleStep() = -arc.AngleStep();
    arc.WorkSweep() = -arc.WorkSweep();
    if (defined && IsTenOrMore(e.Tool.Station.TypeClass)) {
        arc.HitToolAngle() = arc.WorkStartAngle() + d2;
        e.Tool.Angle = arc.StartAngle() + d1;
    }
    FinishReversal(e, context);
}

}  // namespace tarnivex
