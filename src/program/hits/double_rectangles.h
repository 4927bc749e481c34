// Double rectangles: a rectangle (156) punched with two tools, the first nibbling sides 1 and 3,
// the second sides 2 and 4. Before a part drawing is turned and placed by the multipart passes,
// each is replaced by its four nibbling strokes.
#pragma once

#include <string>

#include "drawing/entity.h"
#include "platform/status.h"
#include "program/hits/hits_run.h"

namespace tarnivex {

// Both tools defined, both at punching stations.
bool IsDoubleRectangle(const DrawingEntity& entity);

// Rewrites the drawing at `drawingPath`: every rectangle normalised, every double rectangle
// replaced by its four strokes, repositions and sheet manipulations given their clamp positions
// afresh. No progress is shown. The drawing is replaced only when its new form is complete.
Status SplitDoubleRectangles(HitsRun& run, const std::string& drawingPath);

}  // namespace tarnivex
