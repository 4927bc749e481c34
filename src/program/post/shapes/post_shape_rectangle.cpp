#include "program/post/shapes/post_shape_rectangle.h"

#include <cstdint>

#include "drawing/entity_fields.h"
#include "drawing/leads.h"
#include "program/post/shapes/post_rectangle_nibble.h"
#include "program/post/shapes/post_rectangles.h"
#include "program/post/shapes/split_conventions.h"

namespace tarnivex {

namespace {

// Indexed by row - 1.
constexpr PostSplitWorker kRows[] = {
    ShapeRectangleCut,
    ShapeRectangleOutsideTwoToolNibble,
    ShapeRectangleOutsideIndexedNibble,
    ShapeRectangleOutsideNibble,
    ShapeRectangleGridHits,
    ShapeRectangleInsideRoundTwoToolNibble,
    ShapeRectangleInsideTwoToolNibble,
    ShapeRectangleInsideIndexedNibble,
    ShapeRectangleInsideRoundNibble,
    ShapeRectangleInsideNibble,
};

// A line of the cut path, its lead lines included: the shape's tags and tool, and the side value.
DrawingEntity CutLine(const SplitOutput& out, SplitPoint start, SplitPoint end, std::int16_t side) {
    DrawingEntity r = ShapeOutputRecord(out, kCodeLineProfile);
    SetLine(r, start, end);
    r.Side = side;
    return r;
}

}  // namespace

// The splitting's rows 1 and 2 (no tool, a cutting head) are one row here; the others follow in
// the same order.
int ShapeRectangleRow(const DrawingEntity& shape) {
    const int row = RectangleRow(shape);
    return row <= 2 ? 1 : row - 1;
}

PostSplitWorker ShapeRectangleWorker(const DrawingEntity& shape) { return kRows[ShapeRectangleRow(shape) - 1]; }

void ShapeRectangleCut(PassOutput& output, DrawingEntity& shape) {
    // The leads become lines of their own below; no line carries the shape's.
    SplitOutput out(output, shape, SourceLeads::Drop);
    const BindContext& bind = output.Run.Bind;
    const RectangleFields rect(shape);
    const double L = rect.Length(), W = rect.Width(), a = rect.Angle();
    const StraightLead in = ShapeLeadPoints(kLeadIn, shape, bind);
    SplitPoint q[6];
    q[0] = {in.X2, in.Y2};
    q[1] = StepFrom(q[0], W / 2, a + 90);
    q[2] = StepFrom(q[1], L, a + 180);
    q[3] = StepFrom(q[2], W, a + 270);
    q[4] = StepFrom(q[3], L, a);
    q[5] = q[0];
    const std::int16_t side = DirectionRule(shape, DirectionForm::Side, bind.DirectionOption);

    // A lead line keeps the lead's own length and direction, not those of its rounded points.
    if (shape.LeadIn.Kind == 1) {
        DrawingEntity r = CutLine(out, {in.X1, in.Y1}, q[0], side);
        const LineFields line(r);
        line.Length() = static_cast<float>(in.Length);
        line.Direction() = static_cast<float>(in.Angle);
        line.LeadWhich() = 1;
        out.Write(r, SplitPlace::First);
    }
    const bool leadOut = shape.LeadOut.Kind == 1;
    for (int k = 0; k < 5 && out.Writing(); ++k) {
        DrawingEntity r = CutLine(out, q[k], q[k + 1], side);
        out.Write(r, k == 4 && !leadOut ? SplitPlace::Last : SplitPlace::Middle);
    }
    if (leadOut && out.Writing()) {
        const StraightLead lead = ShapeLeadPoints(kLeadOut, shape, bind);
        DrawingEntity r = CutLine(out, {lead.X1, lead.Y1}, {lead.X2, lead.Y2}, side);
        const LineFields line(r);
        line.Length() = static_cast<float>(lead.Length);
        line.Direction() = static_cast<float>(lead.Angle);
        line.LeadWhich() = 2;
        out.Write(r, SplitPlace::Last);
    }
}

void ShapeRectangleGridHits(PassOutput& output, DrawingEntity& shape) { RectangleGridHits(output, shape); }

}  // namespace tarnivex
