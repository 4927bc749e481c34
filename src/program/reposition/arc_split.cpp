// Arc punch patterns cut into runs of hits: in and out of the zone at a zone bound, on and off
// the clamps inside the zone. A full ring's first run begins where it begins on the ring, so a
// run that wraps past the pattern's first hit stays one piece.
#include <cmath>
#include <functional>

#include "common/angles.h"
#include "common/tool_records.h"
#include "drawing/entity_fields.h"
#include "drawing/entity_helpers.h"
#include "program/reposition/zone_splitters.h"

namespace tarnivex {
namespace {

struct ArcHits {
    double cx = 0;
    double cy = 0;
    double radius = 0;
    double start = 0;  // a0
    double sweep = 0;  // held in -360..360
    double step = 0;
    int hits = 0;
    std::int16_t turning = 0;
    double toolAngle = 0;
    PolarForm polar = PolarForm::Raw;

    void At(double angle, double& x, double& y) const {
        double dx = 0;
        double dy = 0;
        PolarToCartesian(radius, angle, dx, dy, polar);
        x = cx + dx;
        y = cy + dy;
    }
    // A tool that turns with the pattern stands at the pattern's angle plus the turn to `angle`.
    double ToolAngleAt(double angle) const {
        if (turning == 0) return toolAngle;
        return NormaliseAngle(toolAngle + (angle - start));
    }
};

// The pattern as bound, with the station rule: a station outside class 20..99 cannot turn its
// tool, so the pattern neither turns nor has a tool angle.
ArcHits ReadArcHits(const RepositionWorkRecord& record, PolarForm polar) {
    const DrawingEntity& e = record.Entity;
    const ArcFields arc(e);
    ArcHits a;
    a.cx = arc.Centre().X;
    a.cy = arc.Centre().Y;
    a.radius = arc.WorkRadius();
    a.start = arc.WorkStartAngle();
    a.sweep = arc.WorkSweep();
    if (a.sweep > 360) a.sweep = 360;
    if (a.sweep < -360) a.sweep = -360;
    a.step = arc.AngleStep();
    a.hits = arc.HitCount();
    a.turning = arc.ToolTurns();
    a.toolAngle = arc.HitToolAngle();
    a.polar = polar;
    if (!IsStation20To99(e.Tool.Station.TypeClass)) {
        a.turning = 0;
        a.toolAngle = 0;
    }
    return a;
}

// One run of hits as its piece: a "Punch" for one hit, else an "Arc Pattern".
void MakeArcRun(const RepositionWorkRecord& pattern, const ArcHits& a, double from, int hits,
                RepositionWorkRecord& piece) {
    ClearEntity(piece.Entity);
    CopyToolAndClampZone(pattern, piece);
    DrawingEntity& e = piece.Entity;
    e.Tool.Angle = static_cast<float>(a.ToolAngleAt(from));
    if (hits == 1) {
        double x = 0;
        double y = 0;
        a.At(from, x, y);
        e.EntityCode = kCodePunch;
        e.EntityName = FixedName("Punch");
        PunchFields(e).Hit() = Point{static_cast<float>(x), static_cast<float>(y)};
        return;
    }
    e.EntityCode = kCodeArcPattern;
    e.EntityName = FixedName("Arc Pattern");
    const ArcFields run(e);
    run.Centre() = Point{static_cast<float>(a.cx), static_cast<float>(a.cy)};
    run.Radius() = static_cast<float>(a.radius);
    run.StartAngle() = static_cast<float>(from);
    run.Sweep() = static_cast<float>(static_cast<double>(hits - 1) * a.step);
    run.AngleStep() = static_cast<float>(a.step);
    run.Pitch() = ArcFields(pattern.Entity).Pitch();
    run.HitCount() = static_cast<std::int16_t>(hits);
    run.ToolTurns() = a.turning;
}

using HitTest = std::function<bool(double angle)>;
// A run: its first hit's angle, its number of hits and whether the test held for it.
using RunWriter = std::function<Status(double from, int hits, bool held)>;

// Walks the hits in runs of the same test value and hands each run over in order along the
// pattern. Every run is written, however many there are.
Status WalkRuns(const ArcHits& a, const HitTest& test, const RunWriter& write) {
    const bool first = test(a.start);
    double from = a.start;
    if (std::fabs(a.sweep) == 360) {
        // Back along the ring while the hits keep the first one's value.
        bool changed = false;
        double reached = a.start;
        for (int j = 1; j < a.hits && !changed; ++j) {
            const double angle = a.start - static_cast<double>(j) * a.step;
            if (test(angle) == first) {
                reached = angle;
            } else {
                changed = true;
            }
        }
        if (changed) from = reached;
    }
    from = NormaliseAngle(from);

    double runStart = from;
    bool held = first;
    int count = 1;
    for (int i = 2; i <= a.hits + 1; ++i) {
        const double angle = from + static_cast<double>(i - 1) * a.step;
        if (i <= a.hits && test(angle) == held) {
            ++count;
            continue;
        }
        if (Status st = write(runStart, count, held); !st) return st;
        runStart = NormaliseAngle(angle);
        held = !held;
        count = 1;
    }
    return Status::Success();
}

}  // namespace

Status WalkArcPatternHits(RepositionContext& c, RepositionWorkRecord& record, std::int16_t& state) {
    RepositionRun& run = c.run;
    BindWorkEntity(run, record.Entity);
    const ArcHits a = ReadArcHits(record, run.Polar);
    const HitTest onClamp = [&](double angle) {
        double x = 0;
        double y = 0;
        a.At(angle, x, y);
        return HitOnClamp(run, x, y, record.ClampZoneHalfWidth, record.ClampZoneDepth);
    };

    bool any = false;
    for (int k = 0; k < a.hits && !any; ++k) any = onClamp(a.start + static_cast<double>(k) * a.step);
    if (!any) {
        if (Status st = WriteOutputRecord(c, record.Entity); !st) return st;
        state = kPieceToOutput;
        return Status::Success();
    }

    const EndAction action = record.Entity.EndAction;
    bool firstRun = true;
    const RunWriter write = [&](double from, int hits, bool clamped) -> Status {
        if (firstRun) {
            state = clamped ? kPieceOnClamp : kPieceToOutput;
            if (clamped) run.ZoneHasClampHits = true;
            firstRun = false;
        }
        RepositionWorkRecord piece;
        MakeArcRun(record, a, from, hits, piece);
        if (clamped) return ToClampFile(c, piece, state);
        return WriteOutputRecord(c, piece.Entity);
    };
    if (Status st = WalkRuns(a, onClamp, write); !st) return st;
    // The last piece on a clamp is punched last: it takes the end action.
    return GiveEndActionToLastPiece(c, kPieceOnClamp, action);
}

Status ZoneSplitArcPattern(RepositionContext& c, RepositionWorkRecord& record, int mode, std::int16_t& state) {
    if (mode == kSplitInside) return WalkArcPatternHits(c, record, state);
    RepositionRun& run = c.run;
    BindWorkEntity(run, record.Entity);
    const ArcHits a = ReadArcHits(record, run.Polar);
    const HitTest inZone = [&](double angle) {
        double x = 0;
        double y = 0;
        a.At(angle, x, y);
        return InZone(run, x);
    };
    const EndAction action = record.Entity.EndAction;
    const std::int32_t deferredBefore = run.DeferredCount;
    std::int16_t inner = state;

    if (a.hits < 1) {
        // No hit changes side: the pattern stays whole on the side of its start.
        Status st = inZone(a.start) ? WalkArcPatternHits(c, record, inner) : ToDeferred(c, record, inner);
        if (!st) return st;
        state = kPieceDeferred;
        return Status::Success();
    }

    const RunWriter write = [&](double from, int hits, bool now) -> Status {
        RepositionWorkRecord piece;
        MakeArcRun(record, a, from, hits, piece);
        if (!now) return ToDeferred(c, piece, inner);
        if (hits == 1) return ZoneSplitSingleHit(c, piece, inner);
        return WalkArcPatternHits(c, piece, inner);
    };
    if (Status st = WalkRuns(a, inZone, write); !st) return st;
    // The end action goes with the last piece deferred; with none deferred, with the last piece
    // written where the state says.
    const std::int16_t where = run.DeferredCount > deferredBefore ? kPieceDeferred : inner;
    if (Status st = GiveEndActionToLastPiece(c, where, action); !st) return st;
    state = kPieceDeferred;
    return Status::Success();
}

}  // namespace tarnivex
