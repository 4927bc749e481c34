// The rectangle (and square), the one shape that may be made by two tools. BindRectangle is
// declared with the other families in bind.h.
#pragma once

#include "drawing/bind.h"

namespace tarnivex {

// How a tool lies against a shape at angle A: along it (tool at A or A + 180), across it (A + 90
// or A + 270), or neither; its extents along and across the shape (both 0 when it lies neither
// way).
struct ToolAgainstShape {
    bool Lies = false;
    double Along = 0;
    double Across = 0;
};
ToolAgainstShape MeasureToolAgainstShape(const StationRecord& tool, double shapeAngle);

}  // namespace tarnivex
