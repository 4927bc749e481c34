// Leads of profiles (straight, quarter and half circle): their points, and the boxes of the
// entities that carry them.
#pragma once

#include <cstdint>

#include "drawing/bind_math.h"
#include "drawing/entity.h"

namespace tarnivex {

// ---- leads --------------------------------------------------------------------------------

inline constexpr int kLeadIn = 1;
inline constexpr int kLeadOut = 2;  // any value other than kLeadIn

// A straight lead: (X1, Y1) its first point in the direction of travel, (X2, Y2) its last.
struct StraightLead {
    double X1 = 0, Y1 = 0, X2 = 0, Y2 = 0;
    double Length = 0;
    double Angle = 0;
};

// An arc lead as seen from its centre, with its first and last point in the direction of travel.
struct ArcLead {
    double CentreX = 0, CentreY = 0;
    double Radius = 0;
    double StartAngle = 0;
    double Sweep = 0;
    double X1 = 0, Y1 = 0, X2 = 0, Y2 = 0;
};

// Turns the side flag of an arc (positive: away from the centre) into that of a line running the
// same way, and back: used twice with the same sweep it gives the flag again.
std::int16_t LeadArcDirection(std::int16_t flag, double sweep, std::int16_t directionOption);

// Working start and end of a line or arc profile as the leads see them; (0, 0) for other codes.
void LeadWorkingEnds(const DrawingEntity& entity, bindmath::PlanePoint& start,
                     bindmath::PlanePoint& end, const BindContext& context);

StraightLead LineArcLeadPoints(int which, const DrawingEntity& entity, const BindContext& context);
ArcLead LeadArcPoints(int which, const DrawingEntity& entity, const BindContext& context);
// Straight lead of a closed shape, whose profile starts and ends at one point. In the post
// processor's form a double-D starts on its lower flat and a lead-out keeps its own angle.
StraightLead ShapeLeadPoints(int which, const DrawingEntity& entity, const BindContext& context);
// The program generator's forms.
StraightLead LineArcLeadPoints(int which, const DrawingEntity& entity);
StraightLead ShapeLeadPoints(int which, const DrawingEntity& entity);

// Moves the working ends out to the leads' outer ends and widens both boxes by the leads.
void BindLeads(DrawingEntity& entity, const BindContext& context);

}  // namespace tarnivex
