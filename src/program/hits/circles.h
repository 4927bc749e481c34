// Circle shapes (151): a full-circle cut with its leads on a cutting head, or on a punching
// station a single punch, clearing rings and a nibbled contour. SplitCircleShape (split.h)
// decides.
#pragma once

#include <cstdint>

#include "drawing/entity.h"
#include "program/hits/hits_run.h"
#include "program/hits/split.h"

namespace tarnivex {

// Sweep of a cut circle, +360 or -360: clockwise exactly when the side flag and material field
// 23 are each -1 or 1 and their product with the turning sense (+1 for direction option 1, -1
// otherwise) is -1.
float CircleProfileSweep(std::int16_t sideFlag, std::int16_t materialField23,
                         std::int16_t directionOption);

// The hits of a circle whose tool sits on a punching station: one "Punch" for a hole no larger
// than the tool or too small for two hits; otherwise, for a hole with clearing, a centre punch
// and concentric "Arc Pattern" rings, then the "Arc Profile" the tool nibbles. A circle the
// hits cannot be counted for (worked from outside with fewer than two hits, a tool of no size
// clearing a hole, counts past 16 bits) writes nothing and leaves a warning.
void SplitCircleHits(PassOutput& output, DrawingEntity& circle);

}  // namespace tarnivex
