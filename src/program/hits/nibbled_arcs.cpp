/*
 * Breaks nibbled arcs into runs of hits that each stay within one quadrant. SelectNibbledArc picks
 * out the arcs with a punching tool, and SplitNibbledArc walks their hits one at a time, asking
 * CrossesQuadrant whether the next still fits. WritePiece turns each finished run into a record,
 * so pieces reach the output in hit order.
 */
#include "program/hits/nibbled_arcs.h"

#include "common/angles.h"
#include "common/numbers.h"
#include "drawing/bind.h"
#include "drawing/entity_fields.h"
#include "drawing/entity_helpers.h"
#include "drawing/leads.h"
#include "program/hits/passes.h"
#include "program/hits/split.h"

namespace tarnivex {

namespace {

using bindmath::Polar;
using bindmath::RoundedPoint;

// Writes the piece of `hits` hits that starts at angle `start`.
void WritePiece(PassOutput& output, const DrawingEntity& e, double start, int hits, bool last) {
    const ArcFields arc(e);
    const double cx = arc.Centre().X;
    const double cy = arc.Centre().Y;
    const double radius = arc.WorkRadius();
    const double pitch = arc.AngleStep();
    auto at = [&](double angle) {
        const bindmath::PlanePoint d = Polar(radius, angle);
        return RoundedPoint(cx + d.X, cy + d.Y);
    };

    DrawingEntity piece;
    ClearEntity(piece);
    piece.Tag = e.Tag;
    CopyStationRecord(e.Tool, piece.Tool);
    if (last) CopyEndAction(e.EndAction, piece.EndAction);
    if (hits >= 2) {
        // The hits at both ends count, so three hits at a pitch of 5 degrees span 10; a negative
        // pitch gives a negative span.
        const double span = (hits - 1) * pitch;
        piece.EntityCode = kCodeArcPattern;
        SetEntityName(piece, "Arc Pattern");
        const ArcFields pattern(piece);
        pattern.Start() = at(start);
        pattern.Middle() = at(start + span / 2);
        pattern.End() = at(start + span);
        pattern.Centre() = arc.Centre();
        pattern.Radius() = arc.WorkRadius();
        pattern.StartAngle() = pattern.WorkStartAngle() = static_cast<float>(start);
        pattern.Sweep() = pattern.WorkSweep() = static_cast<float>(span);
        pattern.AngleStep() = arc.AngleStep();
        pattern.HitCount() = static_cast<std::int16_t>(hits);
    } else {
        piece.EntityCode = kCodePunch;
        SetEntityName(piece, "Punch");
        const Point hit = at(start);
        for (int i = 1; i <= 4; ++i) piece.Points(i) = hit;
    }
    BindEntity(piece, output.Run.Bind);
    AppendOutputRecord(output, piece);
}

}  // namespace

bool CrossesQuadrant(double start, double span) {
    // An infinite angle would keep the loops below from ending, since adding or subtracting 90
    // leaves it unchanged.
    if (!IsFinite(start)) return false;
    double boundary = start;
    // Whole quadrants are added until 360 stands for the nearest boundary at or below the start.
    // From 100 this gives 370: a span of -10 ends on 360 and does not cross, -11 does.
    if (span < 0) {
        while (boundary < 360) boundary += 90;
        return boundary + span < 360;
    }
    while (boundary > 0) boundary -= 90;
    return boundary + span > 0;
}

void SelectNibbledArc(PassOutput& output, DrawingEntity& entity) {
    if (HasArcFields(entity.EntityCode) && HasPunchingTool(entity)) {
        DrawingEntity copy;
        CopyEntity(entity, copy);
        SplitNibbledArc(output, copy);
        return;
    }
    // Arcs and circles without a punching tool are cut, not nibbled: they stay as they are.
    AppendOutputRecord(output, entity);
}

void SplitNibbledArc(PassOutput& output, DrawingEntity& e) {
    const ArcFields arc(e);
    const double first = NormaliseAngle(static_cast<double>(arc.WorkStartAngle()));
    const double pitch = arc.AngleStep();
    const int n = arc.HitCount();
    if (!CrossesQuadrant(first, arc.WorkSweep())) {
        AppendOutputRecord(output, e);
        return;
    }
    // A crossing arc without hits leaves no record.
    if (n <= 0) return;
    double start = first;
    int inPiece = 1;
    for (int hit = 2; hit <= n; ++hit) {
        // The product reaches from the piece's first hit to the hit being tried. Hits at 80, 85,
        // 90, 95 and 100 give a piece of three, as 90 only touches the boundary, then one of two
        // starting at 95.
        if (CrossesQuadrant(start, inPiece * pitch)) {
            WritePiece(output, e, start, inPiece, false);
            start = NormaliseAngle(start + inPiece * pitch);
            inPiece = 1;
        } else {
            ++inPiece;
        }
    }
    // The loop writes a piece only once a hit falls outside it, so the final run is still pending
    // here.
    WritePiece(output, e, start, inPiece, true);
}

Status ProcessNibbledArcs(HitsRun& run, const std::string& drawingPath) {
    RewritingFrame frame;
    frame.MayAct = [](const EntityView& e) { return HasArcFields(e.EntityCode()); };
    return RunRewritingPass(run, drawingPath, "Processing Nibbled Arcs", SelectNibbledArc, frame);
}

}  // namespace tarnivex
