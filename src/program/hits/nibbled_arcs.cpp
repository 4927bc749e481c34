#include "program/hits/nibbled_arcs.h"

#include "common/angles.h"
#include "common/numbers.h"
#include "drawing/bind.h"
#include "drawing/entity_helpers.h"
#include "drawing/leads.h"
#include "program/hits/passes.h"
#include "program/hits/split.h"

namespace tarnivex {

namespace {

using bindmath::Polar;
using bindmath::RoundedPoint;

bool IsNibbledArcCode(std::int16_t code) {
    return code == kCodeArcProfile || code == kCodeCircle || code == kCodeArcPattern;
}

// Writes the piece of `hits` hits that starts at angle `start`.
void WritePiece(PassOutput& output, const DrawingEntity& arc, double start, int hits, bool last) {
    const double cx = arc.Points(4).X;
    const double cy = arc.Points(4).Y;
    const double radius = arc.Params(5);
    const double pitch = arc.Params(12);
    auto at = [&](double angle) {
        const bindmath::PlanePoint d = Polar(radius, angle);
        return RoundedPoint(cx + d.X, cy + d.Y);
    };

    DrawingEntity piece;
    ClearEntity(piece);
    piece.Tag = arc.Tag;
    CopyStationRecord(arc.Tool, piece.Tool);
    if (last) CopyEndAction(arc.EndAction, piece.EndAction);
    if (hits >= 2) {
        const double span = (hits - 1) * pitch;
        piece.EntityCode = kCodeArcPattern;
        SetEntityName(piece, "Arc Pattern");
        piece.Points(1) = at(start);
        piece.Points(2) = at(start + span / 2);
        piece.Points(3) = at(start + span);
        piece.Points(4) = arc.Points(4);
        piece.Params(1) = arc.Params(5);
        piece.Params(10) = piece.Params(13) = static_cast<float>(start);
        piece.Params(11) = piece.Params(14) = static_cast<float>(span);
        piece.Params(12) = arc.Params(12);
        piece.Counts(1) = static_cast<std::int16_t>(hits);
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
    if (!IsFinite(start)) return false;
    double boundary = start;
    if (span < 0) {
        while (boundary < 360) boundary += 90;
        return boundary + span < 360;
    }
    while (boundary > 0) boundary -= 90;
    return boundary + span > 0;
}

void SelectNibbledArc(PassOutput& output, DrawingEntity& entity) {
    if (IsNibbledArcCode(entity.EntityCode) && HasPunchingTool(entity)) {
        DrawingEntity copy;
        CopyEntity(entity, copy);
        SplitNibbledArc(output, copy);
        return;
    }
    // Arcs and circles without a punching tool are cut, not nibbled: they stay as they are.
    AppendOutputRecord(output, entity);
}

void SplitNibbledArc(PassOutput& output, DrawingEntity& arc) {
    const double first = NormaliseAngle(static_cast<double>(arc.Params(13)));
    const double pitch = arc.Params(12);
    const int n = arc.Counts(1);
    if (!CrossesQuadrant(first, arc.Params(14))) {
        AppendOutputRecord(output, arc);
        return;
    }
    if (n <= 0) return;
    double start = first;
    int inPiece = 1;
    for (int hit = 2; hit <= n; ++hit) {
        if (CrossesQuadrant(start, inPiece * pitch)) {
            WritePiece(output, arc, start, inPiece, false);
            start = NormaliseAngle(start + inPiece * pitch);
            inPiece = 1;
        } else {
            ++inPiece;
        }
    }
    WritePiece(output, arc, start, inPiece, true);
}

Status ProcessNibbledArcs(HitsRun& run, const std::string& drawingPath) {
    RewritingFrame frame;
    frame.MayAct = [](const EntityView& e) { return IsNibbledArcCode(e.EntityCode()); };
    return RunRewritingPass(run, drawingPath, "Processing Nibbled Arcs", SelectNibbledArc, frame);
}

}  // namespace tarnivex
