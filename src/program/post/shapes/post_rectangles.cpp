#include "program/post/shapes/post_rectangles.h"

#include <cmath>
#include <string>

#include "common/angles.h"
#include "common/limits.h"
#include "drawing/entity_fields.h"
#include "drawing/entity_helpers.h"
#include "drawing/leads.h"
#include "program/post/shapes/post_rectangle_nibble.h"
#include "program/post/shapes/split_conventions.h"
#include "program/post/shapes/split_output.h"
#include "program/post/state/post_numbers.h"

namespace tarnivex {

namespace {

bool IsRoundTool(const StationRecord& tool) { return tool.ShapeCode == "A"; }

bool PunchingTool(const StationRecord& tool) { return tool.Defined != 0 && tool.Station.TypeClass >= 10; }

std::int16_t DirectionOptionOf(const PassOutput& output) { return output.Run.Bind.DirectionOption; }

// Indexed by row - 1.
constexpr PostSplitWorker kRows[] = {
    RectangleProfile,
    RectangleCutPath,
    RectangleOutsideTwoToolNibble,
    RectangleOutsideIndexedNibble,
    RectangleOutsideNibble,
    RectangleGridHits,
    RectangleInsideRoundTwoToolNibble,
    RectangleInsideTwoToolNibble,
    RectangleInsideIndexedNibble,
    RectangleInsideRoundNibble,
    RectangleInsideNibble,
};

}  // namespace

int RectangleRow(const DrawingEntity& s) {
    if (s.Tool.Defined == 0) return 1;
    if (s.Tool.Station.TypeClass < 10) return 2;
    const bool second = PunchingTool(s.Tool2);
    const bool large = IsTwentyOrMore(s.Tool.Station.TypeClass);
    if (s.Side >= 1) return second ? 3 : large ? 4 : 5;
    if (RectangleFields(s).AreaPunched() != 0) return 6;
    if (second) return IsRoundTool(s.Tool) || IsRoundTool(s.Tool2) ? 7 : 8;
    if (large) return 9;
    return IsRoundTool(s.Tool) ? 10 : 11;
}

namespace {

// A line of the outline or the cut path: the shape's tool and tags, and the side value.
DrawingEntity OutlineLine(const SplitOutput& out, SplitPoint start, SplitPoint end, std::int16_t side) {
    DrawingEntity r = ShapeOutputRecord(out, kCodeLineProfile);
    SetLine(r, start, end);
    r.Side = side;
    return r;
}

// Hits along a side: |side| / |tool| rounded up; empty past 16 bits.
double HitCount(double side, double tool) {
    const double q = std::fabs(side) / std::fabs(tool);
    double n = std::floor(q) + 1;
    if (q == std::floor(q)) n -= 1;
    return n;
}

}  // namespace

void SplitRectangle(PassOutput& output, DrawingEntity& shape) {
    // A damaged record: every worker would make an outline of no length or count no hits.
    const RectangleFields rect(shape);
    for (const float v : {rect.Centre().X, rect.Centre().Y, rect.Length(), rect.Width(), rect.Angle()}) {
        if (!std::isfinite(v)) return output.Warn("rectangle left out: its size or place is not a number");
    }
    kRows[RectangleRow(shape) - 1](output, shape);
}

void RectangleProfile(PassOutput& output, DrawingEntity& shape) {
    SplitOutput out(output, shape, SourceLeads::Keep);
    const RectangleCorners c = CornersOf(shape, CornerAngles::Sums);
    const std::int16_t side = DirectionRule(shape, DirectionForm::Side, DirectionOptionOf(output));
    for (int k = 1; k <= 4 && out.Writing(); ++k) {
        DrawingEntity r = OutlineLine(out, c(k), c(k + 1), side);
        if (k == 1) CopyStationRecord(shape.Tool2, r.Tool2);
        out.Write(r, k == 1 ? SplitPlace::First : k == 4 ? SplitPlace::Last : SplitPlace::Middle);
    }
}

void RectangleCutPath(PassOutput& output, DrawingEntity& shape) {
    SplitOutput out(output, shape, SourceLeads::AsElements);
    const BindContext& bind = output.Run.Bind;
    const RectangleFields rect(shape);
    const double L1 = rect.Length(), L2 = rect.Width(), a = rect.Angle();
    const StraightLead in = ShapeLeadPoints(kLeadIn, shape, bind);
    SplitPoint q[6];
    q[0] = {in.X2, in.Y2};
    q[1] = StepFrom(q[0], L2 / 2, a + 90);
    q[2] = StepFrom(q[1], L1, a + 180);
    q[3] = StepFrom(q[2], L2, a + 270);
    q[4] = StepFrom(q[3], L1, a);
    q[5] = q[0];
    const std::int16_t side = DirectionRule(shape, DirectionForm::Side, DirectionOptionOf(output));

    // A lead line keeps the lead's own length and direction, not those of its rounded points.
    if (shape.LeadIn.Kind == 1) {
        DrawingEntity r = OutlineLine(out, {in.X1, in.Y1}, q[0], side);
        const LineFields line(r);
        line.Length() = static_cast<float>(in.Length);
        line.Direction() = static_cast<float>(in.Angle);
        out.Write(r, SplitPlace::First);
    }
    // Only a lead-out of kind 1 is written; without one the last side carries the end action,
    // which would otherwise be lost with a lead-out of another kind.
    const bool leadOut = shape.LeadOut.Kind == 1;
    for (int k = 0; k < 5 && out.Writing(); ++k) {
        DrawingEntity r = OutlineLine(out, q[k], q[k + 1], side);
        out.Write(r, k == 4 && !leadOut ? SplitPlace::Last : SplitPlace::Middle);
    }
    if (leadOut && out.Writing()) {
        const StraightLead lead = ShapeLeadPoints(kLeadOut, shape, bind);
        DrawingEntity r = OutlineLine(out, {lead.X1, lead.Y1}, {lead.X2, lead.Y2}, side);
        const LineFields line(r);
        line.Length() = static_cast<float>(lead.Length);
        // The direction of travel out to the lead's end is the lead-out's own angle.
        line.Direction() = static_cast<float>(RoundAngle(shape.LeadOut.Angle));
        out.Write(r, SplitPlace::Last);
    }
}

void RectangleGridHits(PassOutput& output, DrawingEntity& shape) {
    SplitOutput out(output, shape, SourceLeads::Drop);
    const RectangleFields rect(shape);
    const SplitPoint c = PointOf(rect.Centre());
    const double L1 = rect.Length(), L2 = rect.Width(), a = rect.Angle();
    const SideExtents t = ToolExtentsAlongSides(shape, shape.Tool, ToolAngleFrom::BothAnglesRounded);
    const double W = t.W, H = t.H;

    DrawingEntity r;
    if (std::fabs(W) >= std::fabs(L1) && std::fabs(H) >= std::fabs(L2)) {
        r = ShapeOutputRecord(out, kCodePunch);
        PunchFields(r).Hit() = Stored(c);
    } else if (std::fabs(W) >= std::fabs(L1) || std::fabs(H) >= std::fabs(L2)) {
        // The tool spans one side: one stroke through the centre along the other.
        const bool alongSecond = std::fabs(W) >= std::fabs(L1);
        double L = alongSecond ? L2 : L1;
        double b = a;
        if (L < 0) {
            L = -L;
            b = NormaliseAngle(a + 180);
        }
        const double direction = alongSecond ? NormaliseAngle(b + 90) : b;
        r = ShapeOutputRecord(out, kCodeLineProfile);
        SetStrokeThrough(r, c, L, direction, PolarForm::Raw);
        r.EndsInside = -1;
    } else {
        // Decided before anything is written: the shape is whole or absent.
        if (W == 0 || H == 0) {
            output.Warn("rectangle left out: its tool has no size along one of its sides");
            return;
        }
        const double k1 = HitCount(L1, W), k2 = HitCount(L2, H);
        if (!(k1 <= kMostHits && k2 <= kMostHits)) {
            output.Warn("rectangle left out: more hits than a record holds");
            return;
        }
        r = ShapeOutputRecord(out, kCodeGridPattern);
        SetAreaGrid(r, c, L1, L2, W, H, rect.Angle(), k1, k2);
    }
    out.Write(r, SplitPlace::Only);
}

}  // namespace tarnivex
