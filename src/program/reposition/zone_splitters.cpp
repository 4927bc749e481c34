/*
 * Names the splitters the zone pass runs with, and gives a split entity's end action to its last
 * piece by reading that record back, changing it and writing it in place.
 */
#include "program/reposition/zone_splitters.h"

#include "drawing/entity_helpers.h"

namespace tarnivex {

ZoneSplitters BuiltZoneSplitters() {
    ZoneSplitters splitters;
    splitters.LineProfile = ZoneSplitLineProfile;
    splitters.ArcPattern = ZoneSplitArcPattern;
    splitters.ArcProfile = ZoneSplitArcProfile;
    splitters.GridPattern = ZoneSplitGridPattern;
    return splitters;
}

namespace {

Status GiveToWorkRecord(RepositionContext& c, WorkRecordFile& file, std::int32_t number, const EndAction& action) {
    RepositionWorkRecord piece;
    if (!file.Read(number, piece)) return file.Failure();
    CopyEndAction(action, piece.Entity.EndAction);
    BindEntity(piece.Entity, c.run.Bind);
    if (!file.Write(number, piece)) return file.Failure();
    return Status::Success();
}

}  // namespace

// Each count is the number of the record written last, so call this before anything else is
// written to the same file. Any state other than deferred or on a clamp is taken as the output.
Status GiveEndActionToLastPiece(RepositionContext& c, std::int16_t where, const EndAction& action) {
    RepositionRun& run = c.run;
    if (where == kPieceDeferred) return GiveToWorkRecord(c, run.Deferred, run.DeferredCount, action);
    if (where == kPieceOnClamp) return GiveToWorkRecord(c, run.ClampHits, run.ClampHitCount, action);
    DrawingEntity piece;
    if (!run.Output.Read(run.OutputCount, piece)) return run.Output.Failure();
    CopyEndAction(action, piece.EndAction);
    BindEntity(piece, run.Bind);
    if (!run.Output.Write(run.OutputCount, piece)) return run.Output.Failure();
    return Status::Success();
}

}  // namespace tarnivex
