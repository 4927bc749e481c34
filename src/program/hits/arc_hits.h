// Arcs punched hit by hit, and grids stored turned by 90 degrees put into their plain form.
#pragma once

#include <string>

#include "drawing/entity.h"
#include "program/hits/hits_run.h"

namespace tarnivex {

// SplitArc (declared in split.h) writes one "Punch" per hit of a punched arc profile.

// The plain form of a grid pattern (225) marked as turned (Turned And Tool.Defined not 0):
// rows and columns exchanged, the row direction turned back by 90 degrees. False, and the
// grid untouched, for any other record.
bool TurnedGridToPlain(DrawingEntity& grid);

// In-place pass over a drawing: every turned grid put into its plain form.
Status ProcessGrids(HitsRun& run, const std::string& drawingPath);

}  // namespace tarnivex
