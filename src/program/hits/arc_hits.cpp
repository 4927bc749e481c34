/*
 * Turns a punched arc into single punch records appended to the output, and rewrites grids marked
 * as turned in place within a drawing.
 */
#include "program/hits/arc_hits.h"

#include <utility>

#include "common/angles.h"
#include "common/tool_records.h"
#include "drawing/bind.h"
#include "drawing/entity_fields.h"
#include "drawing/entity_helpers.h"
#include "program/hits/passes.h"
#include "program/hits/split.h"

namespace tarnivex {

void SplitArc(PassOutput& output, DrawingEntity& e) {
    const ArcFields arc(e);
    const int n = arc.HitCount();
    const double pitch = arc.AngleStep();
    // EndsInside decides whether the arc's own hit angle or the tool's angle is the starting
    // value.
    const double toolAngle = e.EndsInside != 0 ? arc.HitToolAngle() : e.Tool.Angle;
    DrawingEntity hit;
    for (int i = 0; i < n; ++i) {
        // Each hit from the centre, so rounding does not pile up along the arc.
        double dx = 0, dy = 0;
        // With a start angle of 0 and a step of 30, hit 3 lies at 90.
        PolarToCartesian(arc.WorkRadius(), arc.WorkStartAngle() + i * pitch, dx, dy);
        ClearEntity(hit);
        hit.EntityCode = kCodePunch;
        SetEntityName(hit, "Punch");
        PunchFields(hit).Hit() = {static_cast<float>(arc.Centre().X + dx),
                                  static_cast<float>(arc.Centre().Y + dy)};
        hit.Tag = e.Tag;
        CopyStationRecord(e.Tool, hit.Tool);
        hit.Tool.Angle =
            static_cast<float>(arc.ToolTurns() != 0 ? toolAngle + i * pitch : toolAngle);
        // The end action belongs after the whole arc, so only the last hit carries it.
        if (i == n - 1) CopyEndAction(e.EndAction, hit.EndAction);
        BindEntity(hit, output.Run.Bind);
        AppendOutputRecord(output, hit);
    }
}

bool TurnedGridToPlain(DrawingEntity& g) {
    const GridFields grid(g);
    if (g.EntityCode != kCodeGridPattern || (grid.Turned() & g.Tool.Defined) == 0) return false;
    // Saved before it is overwritten. Pitches 10 and 20 become -20 and 10, direction 90 becomes 0,
    // and 5 hits in 3 rows become 3 in 5.
    const float along = grid.Pitch();
    grid.Pitch() = -grid.RowPitch();
    grid.RowPitch() = along;
    grid.RowDirection() =
        static_cast<float>(NormaliseAngle(static_cast<double>(grid.RowDirection()) - 90));
    std::swap(grid.HitsPerRow(), grid.Rows());
    // Clearing the mark keeps a second pass from turning the grid again.
    grid.Turned() = 0;
    return true;
}

Status ProcessGrids(HitsRun& run, const std::string& drawingPath) {
    return RunInPlacePass(run, drawingPath, "Processing Grids", 1, TurnedGridToPlain,
                          [](const EntityView& e) { return e.EntityCode() == kCodeGridPattern; });
}

}  // namespace tarnivex
