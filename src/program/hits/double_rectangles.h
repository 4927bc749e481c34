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

// What the strokes take from the rectangle besides its tools and end action: the generator's
// pass its Tag alone, the post processor's its Tag2 as well.
enum class DoubleRectangleTags { Tag, TagAndTag2 };

// The pass with the strokes tagged as `tags` says; SplitDoubleRectangles is the Tag form.
Status SplitDoubleRectanglesTagged(HitsRun& run, const std::string& drawingPath, DoubleRectangleTags tags);

}  // namespace tarnivex
