#include "program/post/passes/multipart_explosion.h"

#include <utility>

#include "program/hits/double_rectangles.h"
#include "program/hits/multiparts.h"
#include "program/post/passes/preparation_passes.h"
#include "program/post/shapes/shape_drawing.h"
#include "program/post/state/post_abort.h"
#include "program/post/state/run_state.h"
#include "program/post/state/tool_lookup.h"

namespace tarnivex {

namespace {
// Punching 10 to 39, as the post's other passes take it.
bool PunchingMachine(const Suite& suite) { return suite.MachineTypeCode >= 10 && suite.MachineTypeCode <= 39; }
}  // namespace

Status SplitDoubleRect(HitsRun& run, const std::string& drawingPath) {
    return SplitDoubleRectanglesTagged(run, drawingPath, DoubleRectangleTags::TagAndTag2);
}

void ExplodeWorkingDrawing(const Suite& suite, Ui& ui, PostRun& run) {
    HitsRun hits(suite, ui);
    hits.Bind = PostBinding(suite);
    CheckToolsAgainstSequence(hits, run);
    MultipartExplosion explosion;
    explosion.SplitDoubleRectangles = SplitDoubleRect;
    // The working drawing's placements name their part's tools after its library tooling (the
    // generator's modify pass), so the part is tooled before they take their entities.
    if (PunchingMachine(suite)) explosion.AssociativeTooling = AssociativeToolingPass;
    Status exploded = ExplodeMultiparts(hits, run.Files.DrawingFile, explosion);
    JoinPassWarnings(run, std::move(hits.Warnings));
    if (!exploded) AbortPost(exploded);
    PrepareExplodedDrawing(suite, ui, run);
}

}  // namespace tarnivex
