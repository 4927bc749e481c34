// Straight entities: moves, profile lines nibbled or cut, and linear patterns.
#pragma once

#include "drawing/bind_math.h"

namespace tarnivex {

// Binding of moves, profile lines and linear patterns (codes 105, 110, 120, 220, 521, 522).
void BindLine(DrawingEntity& entity, const BindContext& context);

// How a punching tool stands against a line: its length along the line, its width across it and
// its corner radius. A tool turned neither along nor across counts as 10 by 10.
struct ToolAgainstLine {
    double Along = 10;
    double Across = 10;
    double CornerRadius = 0;
};
ToolAgainstLine MeasureToolAgainstLine(const StationRecord& tool, double lineAngle);
// The same in the running program's form of rounding.
ToolAgainstLine MeasureToolAgainstLine(const StationRecord& tool, double lineAngle,
                                       const BindContext& context);

}  // namespace tarnivex
