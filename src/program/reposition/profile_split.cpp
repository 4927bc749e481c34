// Profiles cut by the cutting tool, cut on the line X = ZoneEnd - 2: the part on the zone's side
// is cut now, the rest waits, and the two overlap (1 mm of arc, 2 mm of line) so that the cut is
// closed. A profile whose path the line does not cross, or one reaching below ZoneStart, is not
// cut: it is written whole, now when its whole path lies in the zone, else later.
#include <algorithm>
#include <cmath>

#include "common/angles.h"
#include "common/tool_records.h"
#include "drawing/entity_fields.h"
#include "drawing/entity_helpers.h"
#include "program/reposition/zone_splitters.h"

namespace tarnivex {
namespace {

// The cut is made 2 mm inside the zone end.
constexpr double kCutBack = 2;
constexpr double kLineOverlap = 2;

Status WriteWhole(RepositionContext& c, RepositionWorkRecord& record, double lowX, double highX,
                  std::int16_t& state) {
    if (InZone(c.run, lowX) && InZone(c.run, highX)) {
        if (Status st = WriteOutputRecord(c, record.Entity); !st) return st;
        state = kPieceToOutput;
        return Status::Success();
    }
    return ToDeferred(c, record, state);
}

// Whether the arc from `start` over `sweep` passes the direction `angle`.
bool SweepPasses(double start, double sweep, double angle) {
    if (std::fabs(sweep) >= 360) return true;
    if (sweep >= 0) return NormaliseAngle(angle - start) <= sweep;
    return NormaliseAngle(start - angle) <= -sweep;
}

struct Arc {
    double cx = 0;
    double cy = 0;
    double radius = 0;
    PolarForm polar = PolarForm::Raw;

    double XAt(double angle) const {
        double dx = 0;
        double dy = 0;
        PolarToCartesian(radius, angle, dx, dy, polar);
        return cx + dx;
    }
};

void MakeArcPiece(const RepositionWorkRecord& profile, const Arc& arc, double start, double sweep,
                  RepositionWorkRecord& piece) {
    ClearEntity(piece.Entity);
    CopyToolAndClampZone(profile, piece);
    DrawingEntity& e = piece.Entity;
    e.EntityCode = kCodeArcProfile;
    e.EntityName = FixedName("Arc Profile");
    const ArcFields fields(e);
    fields.Centre() = Point{static_cast<float>(arc.cx), static_cast<float>(arc.cy)};
    fields.Radius() = static_cast<float>(arc.radius);
    fields.StartAngle() = static_cast<float>(NormaliseAngle(start));
    fields.Sweep() = static_cast<float>(sweep);
    e.Side = profile.Entity.Side;
}

void MakeLinePiece(const RepositionWorkRecord& profile, double x1, double y1, double x2, double y2, double length,
                   double direction, RepositionWorkRecord& piece) {
    ClearEntity(piece.Entity);
    CopyToolAndClampZone(profile, piece);
    DrawingEntity& e = piece.Entity;
    e.EntityCode = kCodeLineProfile;
    e.EntityName = FixedName("Line Profile");
    const LineFields line(e);
    line.Start() = Point{static_cast<float>(x1), static_cast<float>(y1)};
    line.End() = Point{static_cast<float>(x2), static_cast<float>(y2)};
    line.Length() = static_cast<float>(length);
    line.Direction() = static_cast<float>(direction);
    e.Side = profile.Entity.Side;
}

Status ToOutput(RepositionContext& c, RepositionWorkRecord& piece, std::int16_t& state) {
    if (Status st = WriteOutputRecord(c, piece.Entity); !st) return st;
    state = kPieceToOutput;
    return Status::Success();
}

}  // namespace

Status ZoneSplitArcProfile(RepositionContext& c, RepositionWorkRecord& record, int mode, std::int16_t& state) {
    RepositionRun& run = c.run;
    if (mode == kSplitInside) return ToOutput(c, record, state);
    BindWorkEntity(run, record.Entity);
    const DrawingEntity& e = record.Entity;
    const ArcFields profile(e);
    Arc arc;
    arc.cx = profile.Centre().X;
    arc.cy = profile.Centre().Y;
    arc.radius = profile.WorkRadius();
    arc.polar = run.Polar;
    const double a = NormaliseAngle(static_cast<double>(profile.WorkStartAngle()));
    const double sweep = std::clamp(static_cast<double>(profile.WorkSweep()), -360.0, 360.0);
    const EndAction action = e.EndAction;

    // Where the line crosses the circle, and how far along the sweep from its start.
    const double cutX = run.ZoneEnd - kCutBack;
    const double dx = cutX - arc.cx;
    const double r = arc.radius;
    const double dy = std::sqrt(std::fabs(r * r - dx * dx));
    double alpha1 = 0;
    double alpha2 = 0;
    double length = 0;
    CartesianToPolar(dx, dy, length, alpha1, run.Polar);
    CartesianToPolar(dx, -dy, length, alpha2, run.Polar);
    const auto along = [&](double alpha) {
        double d = alpha - a;
        if (sweep > 0) {
            if (alpha < a) d += 360;
            if (d == 0) d = 360;
        } else {
            if (alpha > a) d -= 360;
            if (d == 0) d = -360;
        }
        return d;
    };
    double delta1 = along(alpha1);
    double delta2 = along(alpha2);
    if (std::fabs(delta2) < std::fabs(delta1)) {
        SwapVariants(alpha1, alpha2);
        SwapVariants(delta1, delta2);
    }

    const bool crosses = mode == kSplitAtEnd && r > 0 && dx * dx < r * r && std::fabs(delta1) < std::fabs(sweep);
    if (!crosses) {
        double low = std::min(arc.XAt(a), arc.XAt(a + sweep));
        double high = std::max(arc.XAt(a), arc.XAt(a + sweep));
        if (SweepPasses(a, sweep, 0)) high = arc.cx + r;
        if (SweepPasses(a, sweep, 180)) low = arc.cx - r;
        return WriteWhole(c, record, low, high, state);
    }

    // 1 mm of arc, signed like the sweep; on a circle shorter than that, at most one turn.
    const double sign = sweep > 0 ? 1.0 : -1.0;
    double overlap = 360 / (2 * kShortPi * r);
    if (!(overlap <= 360)) overlap = 360;
    const double u = sign * overlap;

    // The first stretch, up to the first crossing, lies wholly on one side of the line.
    const bool startsNear = arc.XAt(a + delta1 / 2) < cutX;
    const bool twoCrossings = std::fabs(sweep) > std::fabs(delta2);
    RepositionWorkRecord piece;
    std::int16_t inner = state;
    if (startsNear) {
        MakeArcPiece(record, arc, a, delta1, piece);
        if (Status st = ToOutput(c, piece, inner); !st) return st;
        MakeArcPiece(record, arc, alpha1 - u, (twoCrossings ? delta2 : sweep) - delta1 + u, piece);
        if (Status st = ToDeferred(c, piece, inner); !st) return st;
        if (twoCrossings) {
            MakeArcPiece(record, arc, alpha2, sweep - delta2, piece);
            if (Status st = ToOutput(c, piece, inner); !st) return st;
        }
    } else {
        MakeArcPiece(record, arc, a, delta1, piece);
        if (Status st = ToDeferred(c, piece, inner); !st) return st;
        MakeArcPiece(record, arc, alpha1, (twoCrossings ? delta2 : sweep) - delta1, piece);
        if (Status st = ToOutput(c, piece, inner); !st) return st;
        if (twoCrossings) {
            MakeArcPiece(record, arc, alpha2 - u, sweep - delta2 + u, piece);
            if (Status st = ToDeferred(c, piece, inner); !st) return st;
        }
    }
    if (Status st = GiveEndActionToLastPiece(c, kPieceDeferred, action); !st) return st;
    state = kPieceDeferred;
    return Status::Success();
}

Status ZoneSplitLineProfile(RepositionContext& c, RepositionWorkRecord& record, int mode, std::int16_t& state) {
    RepositionRun& run = c.run;
    if (mode == kSplitInside) return ToOutput(c, record, state);
    BindWorkEntity(run, record.Entity);
    const DrawingEntity& e = record.Entity;
    const LineFields line(e);
    const double px = line.Start().X;
    const double py = line.Start().Y;
    const double qx = line.End().X;
    const double qy = line.End().Y;
    const EndAction action = e.EndAction;

    const double cutX = run.ZoneEnd - kCutBack;
    // Only a line with its ends on either side of the cut line is cut; a line along Y never is.
    const bool crosses = mode == kSplitAtEnd && ((px < cutX && qx > cutX) || (px > cutX && qx < cutX));
    if (!crosses) return WriteWhole(c, record, std::min(px, qx), std::max(px, qx), state);

    const double kx = cutX;
    const double ky = py + (cutX - px) * (qy - py) / (qx - px);
    RepositionWorkRecord piece;
    std::int16_t inner = state;
    double length = 0;
    double direction = 0;
    double ox = 0;
    double oy = 0;
    if (px < cutX) {
        CartesianToPolar(kx - px, ky - py, length, direction, run.Polar);
        MakeLinePiece(record, px, py, kx, ky, length, direction, piece);
        if (Status st = ToOutput(c, piece, inner); !st) return st;
        // From 2 before the cut to the end.
        CartesianToPolar(qx - kx, qy - ky, length, direction, run.Polar);
        PolarToCartesian(length + kLineOverlap, direction + 180, ox, oy, run.Polar);
        MakeLinePiece(record, qx + ox, qy + oy, qx, qy, length + kLineOverlap, direction, piece);
        CopyEndAction(action, piece.Entity.EndAction);
        if (Status st = ToDeferred(c, piece, inner); !st) return st;
    } else {
        // From the start to 2 beyond the cut.
        CartesianToPolar(kx - px, ky - py, length, direction, run.Polar);
        PolarToCartesian(length + kLineOverlap, direction, ox, oy, run.Polar);
        MakeLinePiece(record, px, py, px + ox, py + oy, length + kLineOverlap, direction, piece);
        CopyEndAction(action, piece.Entity.EndAction);
        if (Status st = ToDeferred(c, piece, inner); !st) return st;
        CartesianToPolar(qx - kx, qy - ky, length, direction, run.Polar);
        MakeLinePiece(record, kx, ky, qx, qy, length, direction, piece);
        if (Status st = ToOutput(c, piece, inner); !st) return st;
    }
    state = kPieceDeferred;
    return Status::Success();
}

}  // namespace tarnivex
