// Nibbled arcs cut at the quadrant boundaries, for the controls that cannot nibble an arc across
// a multiple of 90 degrees in one go: each piece becomes an "Arc Pattern", or a "Punch" when it
// holds one hit. ProcessNibbledArcs (passes.h) is the pass.
#pragma once

#include "drawing/entity.h"
#include "program/hits/hits_run.h"

namespace tarnivex {

// Whether the piece of arc from `start` (0 <= start < 360) over the signed `span` passes a
// multiple of 90 degrees. Ending exactly on one is not passing it; starting on one and turning
// towards the next quadrant is.
bool CrossesQuadrant(double start, double span);

// What the pass writes for one record: arc profiles, circles and arc patterns tooled on a
// punching station go to SplitNibbledArc; everything else is copied unchanged.
void SelectNibbledArc(PassOutput& output, DrawingEntity& entity);

// An arc that stays within one quadrant is copied unchanged; one that crosses is written as
// consecutive pieces, each starting one pitch after the last hit of the piece before, the last
// piece carrying the end action. The hits lie on the arc's WorkRadius.
void SplitNibbledArc(PassOutput& output, DrawingEntity& arc);

}  // namespace tarnivex
