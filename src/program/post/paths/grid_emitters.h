// Grid patterns: one canned cycle for the whole grid when the post definition has one (the
// general cycle at any angle, the axis cycles at multiples of 90 degrees), otherwise row by row
// as linear patterns that run alternately forwards and backwards.
#pragma once

#include "drawing/entity.h"
#include "program/post/emitters/emitters.h"

namespace tarnivex {

// A grid marked as turned by 90 degrees, put into its unturned form (the generator's own turn).
void RotateGridRecord(DrawingEntity& grid);

void CannedGrid(PostContext& c, DrawingEntity& grid);

// The grid's rows as linear patterns, in a serpentine.
void LinearPatternRow(PostContext& c, const DrawingEntity& grid);

}  // namespace tarnivex
