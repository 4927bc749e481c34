// The standard closed shapes bound around their centre: single-D, double-D, obround and rad-rect.
// The rectangle has its own file.
#pragma once

#include "drawing/bind_math.h"

namespace tarnivex {

void BindSingleD(DrawingEntity& entity, const BindContext& context);  // 152
void BindDoubleD(DrawingEntity& entity, const BindContext& context);  // 153
void BindObround(DrawingEntity& entity, const BindContext& context);  // 154
void BindRadRect(DrawingEntity& entity, const BindContext& context);  // 155

// Half the length of a D shape's flat at height `rise` above the centre of a circle of radius r.
// A flat that lies beyond the circle has no real ends; it is taken as the point on the axis.
double HalfFlat(double r, double rise);

}  // namespace tarnivex
