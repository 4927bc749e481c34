// The post's splitting of a square or rectangle shape (156) during its preparation passes:
// SplitRectangle chooses one worker by the shape's tools, side flag and first count; each worker
// appends its records to the pass output and never changes the shape it is given.
#pragma once

#include "drawing/entity.h"
#include "program/hits/hits_run.h"

namespace tarnivex {

// The choice of worker, in this order (the first row that holds):
//   1 no tool: RectangleProfile;  2 a cutting head: RectangleCutPath;
//   3-5 SideFlag 1 or more: the outside strokes (with a second punching tool, on a station of
//       class 20 or more, or plain);
//   6 Counts(1) not 0: RectangleGridHits;
//   7-10 the inside strokes (two tools, one of them round; two tools; class 20 or more; a round
//       tool);  11 otherwise: RectangleInsideNibble.
// The strokes of rows 3 to 5 and 7 to 11 are in post_rectangle_nibble.h.
int RectangleRow(const DrawingEntity& shape);
void SplitRectangle(PassOutput& output, DrawingEntity& shape);

// The outline as four lines from the first corner; the lead-in and Tool2 ride on the first line,
// the lead-out and end action on the last.
void RectangleProfile(PassOutput& output, DrawingEntity& shape);

// A cutting head's path: an optional straight lead-in to the middle of the side at the +length
// end, once round and back to that point, an optional straight lead-out. The end action goes on
// the last record written.
void RectangleCutPath(PassOutput& output, DrawingEntity& shape);

// One record that punches the hole: a hit, a stroke through the centre or a grid of hits. A tool
// that stands along no side (no extents) or a grid past 16-bit counts writes nothing and leaves
// a warning.
void RectangleGridHits(PassOutput& output, DrawingEntity& shape);

}  // namespace tarnivex
