#include "program/hits/arc_hits.h"

#include <utility>

#include "common/angles.h"
#include "common/tool_records.h"
#include "drawing/bind.h"
#include "drawing/entity_helpers.h"
#include "program/hits/passes.h"
#include "program/hits/split.h"

namespace tarnivex {

void SplitArc(PassOutput& output, DrawingEntity& arc) {
    const int n = arc.Counts(1);
    const double pitch = arc.Params(12);
    const double toolAngle = arc.EndsInside != 0 ? arc.Params(15) : arc.Tool.Angle;
    DrawingEntity hit;
    for (int i = 0; i < n; ++i) {
        // Each hit from the centre, so rounding does not pile up along the arc.
        double dx = 0, dy = 0;
        PolarToCartesian(arc.Params(5), arc.Params(13) + i * pitch, dx, dy);
        ClearEntity(hit);
        hit.EntityCode = kCodePunch;
        SetEntityName(hit, "Punch");
        hit.Points(4) = {static_cast<float>(arc.Points(4).X + dx),
                         static_cast<float>(arc.Points(4).Y + dy)};
        hit.Tag = arc.Tag;
        CopyStationRecord(arc.Tool, hit.Tool);
        hit.Tool.Angle = static_cast<float>(arc.Counts(2) != 0 ? toolAngle + i * pitch : toolAngle);
        if (i == n - 1) CopyEndAction(arc.EndAction, hit.EndAction);
        BindEntity(hit, output.Run.Bind);
        AppendOutputRecord(output, hit);
    }
}

bool TurnedGridToPlain(DrawingEntity& g) {
    if (g.EntityCode != kCodeGridPattern || (g.Counts(3) & g.Tool.Defined) == 0) return false;
    const float along = g.Params(2);
    g.Params(2) = -g.Params(4);
    g.Params(4) = along;
    g.Params(10) = static_cast<float>(NormaliseAngle(static_cast<double>(g.Params(10)) - 90));
    std::swap(g.Counts(1), g.Counts(2));
    g.Counts(3) = 0;
    return true;
}

Status ProcessGrids(HitsRun& run, const std::string& drawingPath) {
    return RunInPlacePass(run, drawingPath, "Processing Grids", 1, TurnedGridToPlain,
                          [](const EntityView& e) { return e.EntityCode() == kCodeGridPattern; });
}

}  // namespace tarnivex
