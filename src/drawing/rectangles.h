// The rectangle (and square), the one shape that may be made by two tools.
#pragma once

#include "drawing/bind_math.h"

namespace tarnivex {

void BindRectangle(DrawingEntity& entity, const BindContext& context);  // 156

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
