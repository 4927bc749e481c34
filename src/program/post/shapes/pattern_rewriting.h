// Workers of the post's split dispatch that turn pattern-like elements into simpler ones: the
// hits of arc patterns, punched arcs and linear patterns, the rows of a grid, and a circle that a
// punching station nibbles. They keep the worker contract (split_output.h), with pi as 3.14159265
// and nothing rounded.
#pragma once

#include "drawing/entity.h"
#include "program/hits/hits_run.h"

namespace tarnivex {

// One "Punch" per hit of an arc pattern (230) or of an arc profile on a punching station, from
// the centre at its working radius, the first hit at its working start angle, its angle step
// apart; when the tool turns with the arc it turns with the hits. The last hit takes the end
// action.
void ArcToHits(PassOutput& output, DrawingEntity& arc);

// One "Punch" per hit of a linear pattern (220), the position summed hit by hit; at least one.
void LinearPatternToHits(PassOutput& output, DrawingEntity& pattern);

// One "Linear Pattern" per row of a grid pattern (225), in serpentine order; a grid marked as
// turned is rowed along its other axis. The last row takes the end action.
void GridToLines(PassOutput& output, DrawingEntity& grid);

// A circle (151) on a punching station: one centre "Punch" when the tool fills the hole or the
// pitch leaves fewer than two hits; otherwise, inside with clearing, a centre punch and rings of
// "Arc Pattern", then the nibbled rim as one "Arc Profile". A rim or ring that cannot be counted
// (one hit, a pitch of 0 or less outside, a count past 16 bits, a clearing tool of no size)
// writes nothing for the circle and leaves a warning.
void CircleToHits(PassOutput& output, DrawingEntity& circle);

}  // namespace tarnivex
