// Obround shapes (154) in the post processor: split into profiles and hits by the preparation
// passes, and decomposed into the shape drawing when the post definition has no canned cycle
// for them. The split and decomposed workers of a pair share one outline, worked out once per
// shape: the profile outline (flat, end arc, flat, end arc from the corner behind the centre)
// serves the profile and the punching workers, the cut-path outline (from the far tip: quarter
// arc, flat, half arc, flat, quarter arc) the two cut paths.
//
// A cut path is travelled counter-clockwise when the length and the width have the same sign,
// and starts at the tip where the straight leads meet it; a slot shorter than it is wide has no
// such outline and is left out. A punching worker that cannot count its hits (no pitch, a stretch
// of one hit, a tool wider than the slot, more hits than a record holds) writes nothing for the
// shape. Either way a warning names the record, and nothing is written before that is decided.
#pragma once

#include "drawing/entity.h"
#include "program/hits/hits_run.h"

namespace tarnivex {

// Splitting workers (split_output.h contract), for an obround without a tool, on a cutting head
// and on a punching station.
void ObroundProfile(PassOutput& output, DrawingEntity& shape);
void ObroundCutPath(PassOutput& output, DrawingEntity& shape);
void ObroundNibble(PassOutput& output, DrawingEntity& shape);

// Decomposition workers (the shape drawing's frame), for a shape cut by a head or without a
// punching tool, and for one on a punching station. They differ from the splitting workers only
// where noted: the cut worker marks its lead records (Counts(8) 1 and 2).
void ShapeObroundCut(PassOutput& output, DrawingEntity& shape);
void ShapeObroundPunched(PassOutput& output, DrawingEntity& shape);

}  // namespace tarnivex
