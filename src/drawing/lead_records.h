// A lead as a profile record of its own, and the end adjustments made part of a profile's
// geometry: both bind the record they make, so they stand above binding.
#pragma once

#include "drawing/bind.h"
#include "drawing/entity.h"

namespace tarnivex {

// One lead of the entity as a profile record of its own ("Line Profile" or "Arc Profile"), bound.
void BuildLeadRecord(int which, const DrawingEntity& entity, DrawingEntity& record,
                     const BindContext& context);

// Makes a line's or arc's start and end adjustments part of its geometry, then binds it again.
// The post processor rounds the moved ends and the shortened length to 6 decimals.
void ApplyEndAdjustments(DrawingEntity& entity, const BindContext& context);

}  // namespace tarnivex
