// Round entities: arc profiles cut or nibbled, circles and arc patterns.
#pragma once

#include "drawing/bind_math.h"

namespace tarnivex {

// Binding of arc profiles, circles and arc patterns (codes 130, 151, 230).
void BindArc(DrawingEntity& entity, const BindContext& context);

// A punching tool's size along an arc at its start and across it (radially).
struct ToolAgainstArc {
    double Along = 0;
    double Across = 0;
};
ToolAgainstArc MeasureToolAgainstArc(const StationRecord& tool, double startAngle);
// The same in the running program's form of rounding.
ToolAgainstArc MeasureToolAgainstArc(const StationRecord& tool, double startAngle,
                                     const BindContext& context);

}  // namespace tarnivex
