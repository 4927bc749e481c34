// Shapes (circle, single-D, double-D, obround, rounded rectangle, rectangle): the shape's canned
// cycle when the post definition enables its word, otherwise the shape broken into plain
// elements in the shape drawing, which the loop posts in the shape's place. A shape cut by the
// profiling head ("P") takes the _CUT word, any other the _PUNCHED word.
#pragma once

#include "drawing/entity.h"
#include "program/hits/hits_run.h"
#include "program/post/emitters/emitters.h"

namespace tarnivex {

// The twelve emitters, chosen by the shape's code and tool letter.
void PostCannedShape(PostContext& c, DrawingEntity& shape);

void ShapeDiameterCut(PostContext& c, DrawingEntity& shape);
void ShapeDiameterPunched(PostContext& c, DrawingEntity& shape);
void ShapeObroundCut(PostContext& c, DrawingEntity& shape);
void ShapeObroundPunched(PostContext& c, DrawingEntity& shape);
void ShapeRectangleCut(PostContext& c, DrawingEntity& shape);
void ShapeRectanglePunched(PostContext& c, DrawingEntity& shape);
void ShapeRadRectangleCut(PostContext& c, DrawingEntity& shape);
void ShapeRadRectanglePunched(PostContext& c, DrawingEntity& shape);
void ShapeSingleDCut(PostContext& c, DrawingEntity& shape);
void ShapeSingleDPunched(PostContext& c, DrawingEntity& shape);
void ShapeDoubleDCut(PostContext& c, DrawingEntity& shape);
void ShapeDoubleDPunched(PostContext& c, DrawingEntity& shape);

// Dispatchers of the decomposition: each works on a copy of the shape and writes its pieces
// through the pass output; a shape with a punching tool goes to the punched worker, any other to
// the cut worker. The caller's record is not changed. Shapes whose workers this post processor
// does not have yet stop the run naming the shape, before anything is written.
void ShapeCircle(PassOutput& out, const DrawingEntity& shape);
void ShapeSingleD(PassOutput& out, const DrawingEntity& shape);
void ShapeDoubleD(PassOutput& out, const DrawingEntity& shape);
void ShapeObround(PassOutput& out, const DrawingEntity& shape);
void ShapeRadRect(PassOutput& out, const DrawingEntity& shape);
void ShapeRectangle(PassOutput& out, const DrawingEntity& shape);

// The circle's workers.
void ShapeCircleCut(PassOutput& out, DrawingEntity& circle);
void ShapeCirclePunched(PassOutput& out, DrawingEntity& circle);

}  // namespace tarnivex
