// The standard closed shapes bound around their centre: single-D, double-D, obround and rad-rect.
// BindSingleD, BindDoubleD, BindObround and BindRadRect are declared with the other families in
// bind.h; the rectangle has its own file.
#pragma once

#include "drawing/bind.h"

namespace tarnivex {

// Half the length of a D shape's flat at height `rise` above the centre of a circle of radius r.
// A flat that lies beyond the circle has no real ends; it is taken as the point on the axis.
double HalfFlat(double r, double rise);

}  // namespace tarnivex
