// Clamp positions written into reposition and sheet-manipulation records while a rewriting
// pass copies its output back: where the machine's two clamps stand after each such record.
#pragma once

#include <cstdint>

#include "common/suite.h"
#include "drawing/entity.h"

namespace tarnivex {

struct ClampZones {
    double Clamp1 = 0;  // the machine's clamp positions (SpecValue 10 and 11), mm
    double Clamp2 = 0;
    double Shift = 0;   // how far the clamps now lie from those positions along X
};

// Starts a copy-back: the clamps at the machine's positions.
void InitClampZones(ClampZones& zones, const Suite& settings);

// A reposition (350) moves the clamps by minus its MoveDistance; a sheet manipulation
// (355) puts them back. Both then record the clamps in Clamp1 and Clamp2. Other codes are
// left alone. `recordNumber` is the place the record takes in the drawing.
void AddClampZone(ClampZones& zones, std::int32_t recordNumber, DrawingEntity& entity);

}  // namespace tarnivex
