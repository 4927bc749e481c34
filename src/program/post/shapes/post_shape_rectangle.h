// Squares and rectangles (156) decomposed into the shape drawing when the post definition has no
// canned cycle for them: ShapeRectangle (canned_shapes.h) hands its copy of the shape to the one
// worker its tools, side flag and first count choose. The choice is the splitting's, but a shape
// without a tool and one on a cutting head both go to the cut worker. Each worker recreates the
// drawing from its first record.
#pragma once

#include "drawing/entity.h"
#include "program/hits/hits_run.h"
#include "program/post/shapes/split_output.h"

namespace tarnivex {

// The row of the choice, 1 to 10 (the first that holds):
//   1 no tool or a cutting head: ShapeRectangleCut;
//   2-4 SideFlag 1 or more: the outside strokes (with a second punching tool, on a station of
//       class 20 or more, or plain);
//   5 Counts(1) not 0: ShapeRectangleGridHits;
//   6-9 the inside strokes (two tools, one of them round; two tools; class 20 or more; a round
//       tool);  10 otherwise: ShapeRectangleInsideNibble.
int ShapeRectangleRow(const DrawingEntity& shape);
PostSplitWorker ShapeRectangleWorker(const DrawingEntity& shape);

// The path of a cutting head or of a shape without a tool: an optional straight lead-in (kind 1)
// to the middle of side 2, once round as five lines back to that point, an optional straight
// lead-out (kind 1). The lead records are marked (Counts(8) 1 and 2) and carry the shape's tags.
// The end action goes on the lead-out, or on the last line when no lead-out is written: a
// lead-out of another kind does not lose it.
void ShapeRectangleCut(PassOutput& output, DrawingEntity& shape);

// One record that punches the hole out: the splitting's RectangleGridHits, written as record 1.
// A tool with no size along a side that is not of length 0 (no hit count) or a grid past 16-bit
// counts writes nothing, and the run's warning names the shape's record.
void ShapeRectangleGridHits(PassOutput& output, DrawingEntity& shape);

}  // namespace tarnivex
