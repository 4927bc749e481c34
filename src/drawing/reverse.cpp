#include "drawing/reverse.h"

#include <cstdlib>
#include <utility>

#include "common/angles.h"
#include "drawing/entity_helpers.h"

namespace tarnivex {

namespace {

void SwapEnds(DrawingEntity& e) {
    std::swap(e.Points(1), e.Points(3));
    std::swap(e.Points(5), e.Points(6));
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
    SwapEnds(e);
    e.Params(10) = NormaliseAngle(e.Params(10) + 180.0f);
    std::swap(e.Params(3), e.Params(4));
    e.Side = static_cast<std::int16_t>(-e.Side);
    FinishReversal(e, context);
}

void ReverseArcEntity(DrawingEntity& e, const BindContext& context) {
    const bool defined = e.Tool.Defined != 0;
    // Single arithmetic throughout, as the fields are stored.
    float d1 = 0, d2 = 0;
    if (defined && IsStation20To99(e.Tool.Station.TypeClass)) {
        d1 = e.Tool.Angle - e.Params(10);
        d2 = e.Counts(2) != 0 ? e.Params(15) - e.Params(13) : 0.0f;
    }
    SwapEnds(e);
    e.Params(10) = NormaliseAngle(e.Params(10) + e.Params(11));
    e.Params(13) = NormaliseAngle(e.Params(13) + e.Params(14));
    for (int i : {11, 12, 14}) e.Params(i) = -e.Params(i);
    if (defined && IsTenOrMore(e.Tool.Station.TypeClass)) {
        e.Params(15) = e.Params(13) + d2;
        e.Tool.Angle = e.Params(10) + d1;
    }
    FinishReversal(e, context);
}

}  // namespace tarnivex
