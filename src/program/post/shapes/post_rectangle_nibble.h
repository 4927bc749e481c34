// Squares and rectangles (156) nibbled along their sides with punching tools: four strokes, one
// "Line Profile" a side, written by the splitting workers behind the pass output's counter and by
// their decomposition twins into the shape drawing from its first record. A twin writes the same
// four records as its splitting worker, field for field.
//
// Two families:
// - outline strokes, each from one corner to the next (outside the shape, or inside with a round
//   tool);
// - corner-fitted strokes, each from its corner short of the next by the strip the next side's
//   tool nibbles, but never shorter than its own tool (inside: one tool as it stands, two tools,
//   or one tool turned to each stroke). They differ in how a tool's stand is told: the plain
//   worker compares the angle after Station alone, as stored; the two-tool worker each tool's two
//   angles added and rounded; the turned tool's is not compared at all.
// Every stroke keeps the tool inside its ends but an outside stroke of a round tool that is not
// turned; the fourth alone carries the shape's end action; the strokes carry no leads. Binding counts the hits along
// each stroke from its tool and, for a round tool, from the pitch the stroke asks in Params(2).
// Any shape gives four records, sides of no length included; nothing is divided.
#pragma once

#include "drawing/entity.h"
#include "program/hits/hits_run.h"
#include "program/post/shapes/split_output.h"

namespace tarnivex {

// Splitting workers (split_output.h contract), one for each nibbling row of SplitRectangle.
// Outside: Tool on sides 1 and 3 and Tool2 on 2 and 4; Tool turned to each stroke; Tool alone.
void RectangleOutsideTwoToolNibble(PassOutput& output, DrawingEntity& shape);
void RectangleOutsideIndexedNibble(PassOutput& output, DrawingEntity& shape);
void RectangleOutsideNibble(PassOutput& output, DrawingEntity& shape);
// Inside with a round tool: two tools, one of them round; one round tool.
void RectangleInsideRoundTwoToolNibble(PassOutput& output, DrawingEntity& shape);
void RectangleInsideRoundNibble(PassOutput& output, DrawingEntity& shape);
// Inside, corner-fitted: two tools as they stand; one tool turned to each stroke; one tool as it
// stands.
void RectangleInsideTwoToolNibble(PassOutput& output, DrawingEntity& shape);
void RectangleInsideIndexedNibble(PassOutput& output, DrawingEntity& shape);
void RectangleInsideNibble(PassOutput& output, DrawingEntity& shape);

// Decomposition twins of the outline strokes.
void ShapeRectangleOutsideNibble(PassOutput& output, DrawingEntity& shape);
void ShapeRectangleOutsideIndexedNibble(PassOutput& output, DrawingEntity& shape);
void ShapeRectangleInsideRoundNibble(PassOutput& output, DrawingEntity& shape);
void ShapeRectangleOutsideTwoToolNibble(PassOutput& output, DrawingEntity& shape);
void ShapeRectangleInsideRoundTwoToolNibble(PassOutput& output, DrawingEntity& shape);
// Decomposition twins of the corner-fitted strokes.
void ShapeRectangleInsideNibble(PassOutput& output, DrawingEntity& shape);
void ShapeRectangleInsideIndexedNibble(PassOutput& output, DrawingEntity& shape);
void ShapeRectangleInsideTwoToolNibble(PassOutput& output, DrawingEntity& shape);

}  // namespace tarnivex
