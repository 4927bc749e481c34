/*
 * Runs the explosion of multiparts on the post run's working drawing, lending it the
 * double-rectangle split as a callback, then carries its warnings and any failure into the run
 * before the drawing is prepared.
 */
#include "program/post/multipart_explosion.h"

#include <utility>

#include "program/hits/double_rectangles.h"
#include "program/hits/multiparts.h"
#include "program/post/post_abort.h"
#include "program/post/post_run.h"
#include "program/post/preparation_passes.h"
#include "program/post/shape_drawing.h"

namespace tarnivex {

Status SplitDoubleRect(HitsRun& run, const std::string& drawingPath) {
    return SplitDoubleRectanglesTagged(run, drawingPath, DoubleRectangleTags::TagAndTag2);
}

void ExplodeWorkingDrawing(const Suite& suite, Ui& ui, PostRun& run) {
    HitsRun hits(suite, ui);
    hits.Bind = PostBinding(suite);
    MultipartExplosion explosion;
    explosion.SplitDoubleRectangles = SplitDoubleRect;
    Status exploded = ExplodeMultiparts(hits, run.Files.DrawingFile, explosion);
    // Moved over before the status is checked, so warnings gathered ahead of a failure still reach
    // the run.
    run.Warnings.Append(std::move(hits.Warnings));
    if (!exploded) {
        if (exploded.AlreadyShown) AbortPostShown();
        AbortPost(exploded.Text());
    }
    PrepareExplodedDrawing(suite, ui, run);
}

}  // namespace tarnivex
