// The emitters of lines and arcs: a profiling tool ("P") cuts the path (the profiled path
// blocks, a path with leads split into its pieces first); a punching tool nibbles it in one
// canned cycle, punches it as a pattern in one canned cycle, or, when the post definition has
// neither, punches every hit on its own.
#pragma once

#include "drawing/entity.h"
#include "program/post/emitters/emitters.h"

namespace tarnivex {

// A machine of type 40 to 49 routes: every line and arc on it is cut.
bool RouterMachine(const Suite& suite);

void CannedProfiledLine(PostContext& c, DrawingEntity& e);
void CannedProfiledArc(PostContext& c, DrawingEntity& e);
void CannedNibbledLine(PostContext& c, DrawingEntity& e);
void CannedNibbledArc(PostContext& c, DrawingEntity& e);

// Every hit of the line or arc as a punch of its own.
void PunchHitOnLine(PostContext& c, const DrawingEntity& e);
void PunchHitOnArc(PostContext& c, const DrawingEntity& e);

}  // namespace tarnivex
