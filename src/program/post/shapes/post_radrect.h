// The post's rounded rectangle (155): split during its preparation passes, or decomposed into the
// shape drawing when the post definition has no canned cycle for it. SplitRadRect chooses one
// worker by the shape's tool, side flag and first count; each worker appends its records to the
// pass output (split_output.h contract). The outline workers write the shape's outline for any
// size, radius or sign; the punching workers work with a radiused tool's straight parts and
// leave the corners to the tool's own.
#pragma once

#include "drawing/entity.h"
#include "program/hits/hits_run.h"

namespace tarnivex {

// The choice of worker, the first that holds:
//   no tool: RadRectProfile;  a cutting head: RadRectCutPath;
//   side flag above 0: a round tool ("A") RadRectRoundToolNibble, any other tool is cleared
//     from the shape and RadRectProfile writes it untooled;
//   side flag 0 or less: "A" RadRectRoundToolNibble; "C" RadRectSideNibble without a first
//     count, else RadRectGridHits; "E" RadRectGridHits with a first count, else
//     RadRectIndexedNibble on a station of class 20 or more, else RadRectSideNibble; any other
//     letter is cleared and RadRectProfile writes the shape untooled.
// The shape is the split's own copy: clearing its tool changes nothing in the drawing.
void SplitRadRect(PassOutput& output, DrawingEntity& shape);

// The outline without a usable tool: flat 1 (with the shape's lead-in and Tool2), corner 1, ...
// corner 4 (with its lead-out and end action).
void RadRectProfile(PassOutput& output, DrawingEntity& shape);

// A cutting head's path: a straight lead-in of kind 1, round from the middle of the side at
// +width/2 and back, a straight lead-out of kind 1. The end action goes on the last record.
void RadRectCutPath(PassOutput& output, DrawingEntity& shape);

// The outline's eight records carrying the round tool, without leads or Tool2; the end action
// on the fourth corner. Serves outside shapes and inside ones alike.
void RadRectRoundToolNibble(PassOutput& output, DrawingEntity& shape);

// One record that punches the hole with a radiused tool: a hit, a stroke through the centre or
// a grid over the straight parts. A tool without a straight width or height along the sides,
// or a grid past 16-bit counts, writes nothing and leaves a warning.
void RadRectGridHits(PassOutput& output, DrawingEntity& shape);

// Four strokes, one on each side, the ones on the first and third sides inset by the tool's
// straight part along them.
void RadRectSideNibble(PassOutput& output, DrawingEntity& shape);

// The same four strokes for a station that turns its tool: the inset from the tool's width, and
// each stroke's tool turned to the stroke's direction.
void RadRectIndexedNibble(PassOutput& output, DrawingEntity& shape);

// Decomposition workers (the shape drawing's frame), chosen by ShapeRadRect (canned_shapes.h):
//   no tool or a cutting head: ShapeRadRectProfile;  side flag above 0, any letter, or a round
//     tool ("A"): ShapeRadRectNibbleOutline;  inside, "C" and "E" as the splitting chooses;
//   inside with any other letter: nothing is written, and a warning names the record.
// Each writes the records of its splitting twin; only the profile differs from its twin, the
// cut path, by marking its lead lines (1 in, 2 out), and it also serves a shape without a tool.

// The cut path from the middle of the side at +length/2: lead-in, five flats and four corners,
// lead-out (straight leads only). The end action on the last record written.
void ShapeRadRectProfile(PassOutput& output, DrawingEntity& shape);
// RadRectRoundToolNibble's eight records, whatever the tool's letter.
void ShapeRadRectNibbleOutline(PassOutput& output, DrawingEntity& shape);
void ShapeRadRectGridHits(PassOutput& output, DrawingEntity& shape);
void ShapeRadRectSideNibble(PassOutput& output, DrawingEntity& shape);
void ShapeRadRectIndexedNibble(PassOutput& output, DrawingEntity& shape);

}  // namespace tarnivex
