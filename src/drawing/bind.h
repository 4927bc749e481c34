// Binding: after any change to an entity, its derived points and values and its two boxes
// (Extent1, the geometry; Extent2, the pick box) are brought up to date by BindEntity.
#pragma once

#include "drawing/bind_math.h"
#include "drawing/entity.h"

namespace tarnivex {

// Tidies the tool slots, then hands the entity by its code to its family's procedure.
// Codes without a family keep every field but the tool slots.
void BindEntity(DrawingEntity& entity, const BindContext& context);

// Punches and grid patterns (210, 225); the other families are declared in their own headers,
// which binding includes: lines.h, arcs.h, shapes.h, rectangles.h, special_extents.h.
void BindGridPattern(DrawingEntity& entity, const BindContext& context);

}  // namespace tarnivex
