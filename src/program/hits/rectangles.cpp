/*
 * Turns one rectangle into the punch, line or grid records of a pass. SplitRectangleShape asks
 * ChooseRectangleWorker for a worker, by tool, side and settings, and hands it the shape. The
 * workers walk the corners from the centre, a lead or the stored corner, fill one record at a time
 * and pass it to Write, so records come out in travel order. Length and width keep their signs
 * throughout: a negative size walks backwards along its direction, and tool sizes are given the
 * same sign before they are subtracted. Workers read the shape as const and put their changes,
 * such as a turned tool, in the record.
 */
#include "program/hits/rectangles.h"

#include <array>
#include <cmath>
#include <string>

#include "common/angles.h"
#include "common/limits.h"
#include "common/numbers.h"
#include "drawing/bind.h"
#include "drawing/entity_fields.h"
#include "drawing/entity_helpers.h"
#include "drawing/leads.h"
#include "drawing/plane.h"

namespace tarnivex {

namespace {

// A point as the splitters compute it: double precision, rounded to 4 decimals at each step.
using Corner = PlanePoint;

// P + (r at angle), rounded to 4 decimals.
Corner Offset(Corner p, double r, double angle) {
    // Walks build each corner from the one before, so a rounded value is what the next step starts
    // from. Ties go to the even digit: 0.00015 becomes 0.0002. A negative r moves against the
    // angle, which is how signed lengths and widths are walked.
    const Corner q = Plus(p, r, angle, PolarForm::Rounded);
    return {RoundHalfEven(q.X, 4), RoundHalfEven(q.Y, 4)};
}

bool IsUnitFlag(std::int16_t v) { return v == -1 || v == 1; }

bool IsRound(const StationRecord& tool) { return tool.ShapeCode == "A"; }

// The same bound of 10 on the type class separates a cutting head from a punch for the first tool
// in ChooseRectangleWorker. An undefined record does not count, whatever its class.
bool Punches(const StationRecord& tool) {
    return tool.Defined != 0 && tool.Station.TypeClass >= 10;
}

// The machine's turning sense: +1 for direction option 1.

// +1 when length and width run the same way round (both above 0, or both 0 or less).
int SignsAgree(double length, double width) { return (length > 0) == (width > 0) ? 1 : -1; }

// Everything but code, name and tag starts cleared, so tools, leads and the end action reach a
// record only where a worker copies them.
DrawingEntity Cleared(const DrawingEntity& shape, std::int16_t code, const char* name) {
    DrawingEntity e;
    ClearEntity(e);
    e.EntityCode = code;
    SetEntityName(e, name);
    e.Tag = shape.Tag;
    return e;
}

// A "Line Profile" from s to e, its length and direction taken from the two points.
DrawingEntity Stroke(const DrawingEntity& shape, Corner s, Corner e, std::int16_t side,
                     const StationRecord& tool) {
    DrawingEntity r = Cleared(shape, kCodeLineProfile, "Line Profile");
    SetLineBetween(r, s, e, PolarForm::Rounded, LineMiddle::Half);
    r.Side = side;
    CopyStationRecord(tool, r.Tool);
    return r;
}

// The record must be complete when it comes here: it is bound first and appended after that, and
// the order of the calls is the order of the strokes.
void Write(PassOutput& output, DrawingEntity& record) {
    BindEntity(record, output.Run.Bind);
    AppendOutputRecord(output, record);
}

// ---- cut profiles ----------------------------------------------------------------------------

// ---- tool sizes along the axes ---------------------------------------------------------------

// The four side directions a0, a90, a180, a270.
using SideDirections = std::array<double, 4>;

SideDirections DirectionsOf(double angle, RectangleDirections how) {
    SideDirections a{};
    for (int k = 0; k < 4; ++k) {
        // The rounding comes after the normalising, as in Orientation. Both must go through the
        // same steps, because SizesAlongAxes compares their results for exact equality.
        a[k] = NormaliseAngle(angle + 90.0 * k);
        if (how == RectangleDirections::Rounded) a[k] = RoundHalfEven(a[k], 3);
    }
    return a;
}

double Orientation(double angle, RectangleDirections how) {
    const double o = NormaliseAngle(angle);
    return how == RectangleDirections::Rounded ? RoundHalfEven(o, 3) : o;
}

// The tool's own angle and its station's offset add up to the way it lies. The sum is taken in
// double before it is normalised.
double ToolOrientation(const StationRecord& tool, RectangleDirections how) {
    return Orientation(static_cast<double>(tool.Angle) + tool.AngleOffset, how);
}

// The tool's extent along the length axis (TL) and the width axis (TW), signed like L and W;
// both 0 when the tool lies along no side.
struct AxisSizes {
    double TL = 0;
    double TW = 0;
};

// The equality tests have no tolerance, so orientation and directions must be made with the same
// RectangleDirections. With a rectangle at 30 and a tool at 120 the orientation meets a[1]:
// Dims(2) then lies along the length and Dims(1) along the width. Opposite directions count alike,
// since a half turn leaves the extents as they are.
AxisSizes SizesAlongAxes(const StationRecord& tool, double orientation, const SideDirections& a,
                         double length, double width) {
    AxisSizes s;
    if (orientation == a[0] || orientation == a[2]) {
        s = {tool.Dims(1), tool.Dims(2)};
    } else if (orientation == a[1] || orientation == a[3]) {
        s = {tool.Dims(2), tool.Dims(1)};
    }
    // With equal signs, length less tool size shrinks towards 0 both ways: 100 - 30 is 70, and
    // -100 - (-30) is -70.
    if (length < 0) s.TL = -s.TL;
    if (width < 0) s.TW = -s.TW;
    return s;
}

// ---- nibbling members ------------------------------------------------------------------------

bool IsOutside(RectangleNibbling m) {
    return m == RectangleNibbling::Outside || m == RectangleNibbling::OutsideTurned ||
           m == RectangleNibbling::OutsideTwoTools;
}

bool IsTurned(RectangleNibbling m) {
    return m == RectangleNibbling::InsideTurned || m == RectangleNibbling::OutsideTurned;
}

bool HasTwoTools(RectangleNibbling m) {
    return m == RectangleNibbling::InsideTwoTools || m == RectangleNibbling::InsideRoundTwoTools ||
           m == RectangleNibbling::OutsideTwoTools;
}

// These are the members whose strokes stop before the corner. Only they need ShortenedSizes; the
// others run from corner to corner.
bool IsShortened(RectangleNibbling m) {
    return m == RectangleNibbling::Inside || m == RectangleNibbling::InsideTurned ||
           m == RectangleNibbling::InsideTwoTools;
}

// The members that walk their corners with A, A + 90, A + 180 as computed even in the shapes
// pass.
bool WalksUnrounded(RectangleNibbling m) {
    return m == RectangleNibbling::Outside || m == RectangleNibbling::OutsideTurned ||
           m == RectangleNibbling::InsideRound;
}

// The pitch, the start and end adjustments and the marker of stroke k (0 to 3) as each member
// writes them.
void SetMemberFields(DrawingEntity& r, const DrawingEntity& shape, RectangleNibbling m, int k) {
    const LineFields stroke(r);
    const RectangleFields rectangle(shape);
    const float p3 = rectangle.EndAdjust();
    const float p4 = rectangle.RoundToolValue(), p5 = rectangle.RoundToolValue2();
    // The letter is read from the record's own tool, so Stroke must have copied it already. With
    // two tools each stroke is judged by the tool that makes it, not by the shape's first tool.
    const bool round = IsRound(r.Tool);
    // Strokes 0 and 2 run along the length and take the first value, strokes 1 and 3 along the
    // width the second. Only the two-tool members use this; the single-tool ones give p4 to all
    // four strokes.
    const float roundValue = k % 2 == 0 ? p4 : p5;
    r.EndsInside = -1;
    switch (m) {
    case RectangleNibbling::Inside:
    case RectangleNibbling::InsideTurned:
    case RectangleNibbling::InsideTwoTools: stroke.EndAdjust() = p3; break;
    case RectangleNibbling::InsideRound: stroke.Pitch() = p4; break;
    case RectangleNibbling::InsideRoundTwoTools:
        if (round) stroke.Pitch() = roundValue;
        break;
    case RectangleNibbling::Outside:
        stroke.Pitch() = p4;  // whatever the tool's letter
        stroke.StartAdjust() = stroke.EndAdjust() = p3;
        if (round) r.EndsInside = 0;
        break;
    case RectangleNibbling::OutsideTurned: stroke.StartAdjust() = stroke.EndAdjust() = p3; break;
    case RectangleNibbling::OutsideTwoTools:
        if (round) {
            stroke.Pitch() = roundValue;
            r.EndsInside = 0;
        }
        stroke.StartAdjust() = stroke.EndAdjust() = p3;
        break;
    }
}

// Mk and Nk of the shortened members: the size along side k of the tool that nibbles it and of
// the one that nibbles the next side, signed like the side's length.
struct SideSizes {
    std::array<double, 4> Own{};
    std::array<double, 4> Next{};
};

// For a member that is not shortened both arrays stay 0. They also hold 0 for a tool that lies
// along no side, and the stroke then keeps the full length of its side.
SideSizes ShortenedSizes(const DrawingEntity& shape, RectangleNibbling m,
                         const SideDirections& a, RectangleDirections how) {
    const RectangleFields rectangle(shape);
    const double L = rectangle.Length(), W = rectangle.Width();
    SideSizes s;
    // Opposite sides have the same length and the same tool, so one call fills sides 0 and 2 or 1
    // and 3.
    auto set = [&s](int side, double own, double next) {
        s.Own[side] = s.Own[side + 2] = own;
        s.Next[side] = s.Next[side + 2] = next;
    };
    switch (m) {
    case RectangleNibbling::Inside: {
        // The station angle alone decides which way the tool lies.
        const AxisSizes t = SizesAlongAxes(shape.Tool, Orientation(shape.Tool.AngleOffset, how),
                                           a, L, W);
        set(0, t.TL, t.TL);
        set(1, t.TW, t.TW);
        break;
    }
    case RectangleNibbling::InsideTurned: {
        // Turned to each side, the tool's Dims(1) runs along it and Dims(2) along the one before.
        const double d1 = shape.Tool.Dims(1), d2 = shape.Tool.Dims(2);
        set(0, L < 0 ? -d1 : d1, L < 0 ? -d2 : d2);
        set(1, W < 0 ? -d1 : d1, W < 0 ? -d2 : d2);
        break;
    }
    case RectangleNibbling::InsideTwoTools: {
        // The first tool nibbles the length sides and the second the width sides. A length side
        // must therefore leave room for the second tool's extent along the length, and a width
        // side for the first tool's extent along the width. Each tool is measured by its own
        // orientation.
        const AxisSizes first =
            SizesAlongAxes(shape.Tool, ToolOrientation(shape.Tool, how), a, L, W);
        const AxisSizes second =
            SizesAlongAxes(shape.Tool2, ToolOrientation(shape.Tool2, how), a, L, W);
        set(0, first.TL, second.TL);
        set(1, second.TW, first.TW);
        break;
    }
    default: break;
    }
    return s;
}

}  // namespace

// ---- dispatch --------------------------------------------------------------------------------

std::optional<std::int16_t> RectangleTravelSense(std::int16_t side, std::int16_t materialField23,
                                                 std::int16_t directionOption) {
    // This comes before the material test, so a side other than -1 or 1 gives 0 even when the
    // material field is out of range.
    if (!IsUnitFlag(side)) return std::int16_t{0};
    if (materialField23 < -1 || materialField23 > 1) return std::nullopt;
    const int turning = directionOption == 1 ? 1 : -1;
    // Each factor is -1, 0 or 1, so the product is too. Side -1 with field 1 and direction option
    // 1 gives -1; field 0 gives 0 for either side.
    return static_cast<std::int16_t>(side * materialField23 * turning);
}

RectangleChoice ChooseRectangleWorker(const DrawingEntity& shape, const Suite& settings) {
    const RectangleFields rectangle(shape);
    using W = RectangleWorker;
    // Without a tool and without profiling the outline is cut as drawn. The material is not looked
    // at here, so its field cannot leave the shape out.
    if (shape.Tool.Defined == 0 && !settings.Profiling) return {W::Profile, 0};
    const std::optional<std::int16_t> sense = RectangleTravelSense(
        shape.Side, settings.Material.ProfileValue[23], settings.DirectionOption);
    // This holds for punching tools as well: the shape is left out although the punching workers
    // are never given the sense.
    if (!sense) return {W::None, 0};
    if (shape.Tool.Defined == 0) return {W::Profile, *sense};
    if (shape.Tool.Station.TypeClass < 10) return {W::ProfileFromLead, *sense};

    // From here the first tool is a punch. The second matters only if it punches too; a cutting
    // head there does not make a two-tool worker.
    const bool secondPunches = Punches(shape.Tool2);
    const bool turnable = IsStation20To99(shape.Tool.Station.TypeClass);
    W worker = W::NibbleInside;
    // The outside is settled first, so the area flag has no effect on a shape whose side is above
    // 0. A side of 0 goes on with the inside cases.
    if (shape.Side > 0) {
        worker = secondPunches ? W::NibbleOutsideTwoTools
                 : turnable    ? W::NibbleOutsideTurned
                               : W::NibbleOutside;
    } else if (rectangle.AreaPunched() != 0) {
        // The order of the inside cases decides the overlaps. The area flag wins over a second
        // tool, one round tool of the two is enough for the round two-tool worker, and a round
        // tool in a turnable station is treated as turned, not as round.
        worker = W::PunchArea;
    } else if (secondPunches && (IsRound(shape.Tool) || IsRound(shape.Tool2))) {
        worker = W::NibbleInsideRoundTwoTools;
    } else if (secondPunches) {
        worker = W::NibbleInsideTwoTools;
    } else if (turnable) {
        worker = W::NibbleInsideTurned;
    } else if (IsRound(shape.Tool)) {
        worker = W::NibbleInsideRound;
    }
    return {worker, *sense};
}

void SplitRectangleShape(PassOutput& output, DrawingEntity& shape) {
    const RectangleFields rectangle(shape);
    using W = RectangleWorker;
    using N = RectangleNibbling;
    const RectangleChoice choice = ChooseRectangleWorker(shape, output.Run.Settings);
    // A shape left out by the material setting goes without a warning, and before its numbers are
    // tested.
    if (choice.Worker == W::None) return;
    // A damaged record: every worker would make an outline of no length or count no hits.
    for (const float v : {rectangle.Centre().X, rectangle.Centre().Y, rectangle.Length(),
                          rectangle.Width(), rectangle.Angle()}) {
        if (!std::isfinite(v)) {
            output.Warn("rectangle left out: its size or place is not a number");
            return;
        }
    }
    switch (choice.Worker) {
    case W::None: return;
    case W::Profile: ProfileRectangle(output, shape, choice.Sense); return;
    case W::ProfileFromLead: ProfileRectangleFromLead(output, shape, choice.Sense); return;
    case W::PunchArea: PunchRectangleArea(output, shape); return;
    case W::NibbleInside: NibbleRectangleSides(output, shape, N::Inside); return;
    case W::NibbleInsideTurned: NibbleRectangleSides(output, shape, N::InsideTurned); return;
    case W::NibbleInsideTwoTools: NibbleRectangleSides(output, shape, N::InsideTwoTools); return;
    case W::NibbleInsideRound: NibbleRectangleSides(output, shape, N::InsideRound); return;
    case W::NibbleInsideRoundTwoTools:
        NibbleRectangleSides(output, shape, N::InsideRoundTwoTools);
        return;
    case W::NibbleOutside: NibbleRectangleSides(output, shape, N::Outside); return;
    case W::NibbleOutsideTurned: NibbleRectangleSides(output, shape, N::OutsideTurned); return;
    case W::NibbleOutsideTwoTools: NibbleRectangleSides(output, shape, N::OutsideTwoTools); return;
    }
}

// ---- cut profiles ----------------------------------------------------------------------------

void ProfileRectangle(PassOutput& output, const DrawingEntity& shape, std::int16_t sense) {
    const RectangleFields rectangle(shape);
    const double L = rectangle.Length(), A = rectangle.Angle();
    // The sign of W against L sets the way round. The walk goes along A and then along A + 90, so
    // with both above 0 it runs counter-clockwise, and with one of them negative clockwise.
    const double W = WidthForSense(L, rectangle.Width(), sense);
    double reach = 0, direction = 0;
    // The start corner lies half of both sizes back from the centre, turned by A. A 100 by 50
    // rectangle at angle 0 around (0, 0) gives (-50, -25), then (50, -25), (50, 25) and (-50, 25).
    CartesianToPolar(-L / 2, -W / 2, reach, direction);
    std::array<Corner, 5> P{};
    P[0] = Offset(PointOf(rectangle.Centre()), reach, direction + A);
    P[1] = Offset(P[0], L, A);
    P[2] = Offset(P[1], W, A + 90);
    P[3] = Offset(P[2], L, A + 180);
    // The start point is taken over instead of computed by a fourth step, so the accumulated
    // rounding cannot leave the outline open.
    P[4] = P[0];
    const std::int16_t side = OutlineSide(output, shape, L, W);

    for (int k = 0; k < 4; ++k) {
        DrawingEntity r = Stroke(shape, P[k], P[k + 1], side, shape.Tool);
        // The second tool and the lead-in belong to the first stroke, the lead-out and the end
        // action to the last. The two strokes between carry neither leads nor end action.
        if (k == 0) {
            CopyStationRecord(shape.Tool2, r.Tool2);
            CopyLead(shape.LeadIn, r.LeadIn);
        }
        if (k == 3) {
            CopyLead(shape.LeadOut, r.LeadOut);
            CopyEndAction(shape.EndAction, r.EndAction);
        }
        Write(output, r);
    }
}

void ProfileRectangleFromLead(PassOutput& output, const DrawingEntity& shape,
                              std::int16_t sense) {
    const RectangleFields rectangle(shape);
    const double L = rectangle.Length(), A = rectangle.Angle();
    const double W = WidthForSense(L, rectangle.Width(), sense);
    // The lead-in is computed even when no lead stroke will be written, because its inner end is
    // where the outline starts and closes.
    const StraightLead in = ShapeLeadPoints(kLeadIn, shape);
    const Corner start{in.X2, in.Y2};
    std::array<Corner, 6> X{};
    X[0] = start;
    // The side at the +L end is split at the start point, hence five strokes. With length 100,
    // width 50, angle 0 and the start at (50, 0) the corners are (50, 25), (-50, 25), (-50, -25)
    // and (50, -25), and the last stroke returns to (50, 0).
    X[1] = Offset(start, W / 2, A + 90);
    X[2] = Offset(X[1], L, A + 180);
    X[3] = Offset(X[2], W, A + 270);
    X[4] = Offset(X[3], L, A);
    X[5] = start;
    const std::int16_t side = OutlineSide(output, shape, L, W);

    // A lead stroke keeps the lead's own length and direction, not those of its rounded points.
    auto leadStroke = [&](Corner s, Corner e, const StraightLead& lead) {
        DrawingEntity r = Stroke(shape, s, e, side, shape.Tool);
        const LineFields stroke(r);
        stroke.Length() = static_cast<float>(lead.Length);
        stroke.Direction() = static_cast<float>(lead.Angle);
        return r;
    };

    if (shape.LeadIn.Kind == 1) {
        DrawingEntity r = leadStroke({in.X1, in.Y1}, start, in);
        Write(output, r);
    }
    const bool leadOut = shape.LeadOut.Kind == 1;
    for (int k = 0; k < 5; ++k) {
        DrawingEntity r = Stroke(shape, X[k], X[k + 1], side, shape.Tool);
        // Without a lead-out stroke the outline is the last record, and keeps the end action
        // whatever the lead-out's kind.
        if (k == 4 && !leadOut) CopyEndAction(shape.EndAction, r.EndAction);
        Write(output, r);
    }
    if (leadOut) {
        StraightLead out = ShapeLeadPoints(kLeadOut, shape);
        // The stroke runs from the outline out to the lead's end: its direction is the
        // lead-out's own angle, not the reverse that the shape lead reports.
        out.Angle = RoundHalfEven(NormaliseAngle(static_cast<double>(shape.LeadOut.Angle)), 3);
        DrawingEntity r = leadStroke(start, {out.X2, out.Y2}, out);
        CopyEndAction(shape.EndAction, r.EndAction);
        Write(output, r);
    }
}

// ---- punched-out area ------------------------------------------------------------------------

void PunchRectangleArea(PassOutput& output, const DrawingEntity& shape) {
    const RectangleFields rectangle(shape);
    double L = rectangle.Length(), W = rectangle.Width(), A = rectangle.Angle();
    const Corner centre = PointOf(rectangle.Centre());
    const SideDirections a = DirectionsOf(A, RectangleDirections::Rounded);
    const AxisSizes t = SizesAlongAxes(
        shape.Tool, ToolOrientation(shape.Tool, RectangleDirections::Rounded), a, L, W);
    const double TL = t.TL, TW = t.TW;

    DrawingEntity r;
    // Sizes are compared without their signs. A tool at least as large as the rectangle both ways
    // needs one hit at the centre.
    if (std::fabs(TL) >= std::fabs(L) && std::fabs(TW) >= std::fabs(W)) {
        r = Cleared(shape, kCodePunch, "Punch");
        PunchFields(r).Hit() = Stored(centre);
    } else if (std::fabs(TL) >= std::fabs(L) || std::fabs(TW) >= std::fabs(W)) {
        // One stroke through the centre, across the rectangle when the tool spans its length,
        // along it when the tool spans its width.
        const bool across = std::fabs(TL) >= std::fabs(L);
        // A reference, so that the side left to travel is made positive in place. With width -40
        // and angle 0, a stroke across becomes 40 long with A at 180, and its direction 270 is
        // where the negative width pointed.
        double& span = across ? W : L;
        if (span < 0) {
            span = -span;
            A = NormaliseAngle(A + 180);
        }
        const double direction = across ? NormaliseAngle(A + 90) : A;
        r = Cleared(shape, kCodeLineProfile, "Line Profile");
        const LineFields stroke(r);
        stroke.Start() = Stored(Offset(centre, span / 2, direction + 180));
        stroke.End() = Stored(Offset(centre, span / 2, direction));
        stroke.Length() = static_cast<float>(span);
        stroke.Direction() = static_cast<float>(direction);
        r.EndsInside = -1;
    } else {
        // Reached by a tool that lies along no side, among others. The quotients below divide by
        // these sizes.
        if (TL == 0 || TW == 0) {
            output.Warn("rectangle left out: its tool has no size along one of its sides");
            return;
        }
        // Hits per row and rows: the quotient rounded up, and never fewer than the two that
        // reach both ends.
        auto count = [](double side, double tool) {
            bool whole = false;
            // A length of 100 with a tool of 30 gives 3.33, so 4 hits with a pitch of 70 / 3 =
            // 23.33, less than the tool's size. A length of 90 divides evenly and gives 3 hits
            // with a pitch of 30.
            const double q = std::fabs(side) / std::fabs(tool);
            double n = bindmath::WholePartOf(q, &whole);
            if (!whole) n += 1;
            // The minimum of two also keeps the pitch divisors nL - 1 and nW - 1 from being 0.
            return n < 2 ? 2.0 : n;
        };
        const double nL = count(L, TL), nW = count(W, TW);
        // Written as a negation so that a count that is not a number fails as well. The casts to
        // 16 bits further down rely on this test.
        if (!(nL <= kMostHits && nW <= kMostHits)) {
            output.Warn("rectangle left out: more hits than a record holds");
            return;
        }
        // The tool's centre travels the side less one tool size, shared among the gaps between
        // hits. The pitch keeps the sign of its side, so a negative length steps backwards along
        // the same row direction.
        const double pL = (L - TL) / (nL - 1);
        const double pW = (W - TW) / (nW - 1);
        // This puts the tool flush in the start corner. For 100 by 50 at angle 0 around (0, 0) and
        // a tool of 30 by 20 the first hit is (-35, -15), covering -50 to -20 and -25 to -5. Both
        // steps are made before the rounding to 4 decimals.
        const Corner first =
            Plus(Plus(centre, (L - TL) / 2, A + 180, PolarForm::Rounded), (W - TW) / 2, A - 90, PolarForm::Rounded);
        r = Cleared(shape, kCodeGridPattern, "Grid Pattern");
        const GridFields grid(r);
        grid.FirstHit() = Stored({RoundHalfEven(first.X, 4), RoundHalfEven(first.Y, 4)});
        grid.RowLength() = static_cast<float>((nL - 1) * pL);
        grid.Pitch() = static_cast<float>(pL);
        grid.ColumnLength() = static_cast<float>((nW - 1) * pW);
        grid.RowPitch() = static_cast<float>(pW);
        grid.RowDirection() = rectangle.Angle();
        grid.HitsPerRow() = static_cast<std::int16_t>(nL);
        grid.Rows() = static_cast<std::int16_t>(nW);
    }
    CopyStationRecord(shape.Tool, r.Tool);
    CopyEndAction(shape.EndAction, r.EndAction);
    Write(output, r);
}

// ---- nibbled sides ---------------------------------------------------------------------------

void NibbleRectangleSides(PassOutput& output, const DrawingEntity& shape,
                          RectangleNibbling member, RectangleDirections directions) {
    const RectangleFields rectangle(shape);
    const double L = rectangle.Length(), W = rectangle.Width(), A = rectangle.Angle();
    const SideDirections a = DirectionsOf(A, directions);
    const bool rounded = directions == RectangleDirections::Rounded;
    // The walk places the corners, while a serves the tool sizes and the shortened ends. The two
    // differ only for the members that walk unrounded.
    const SideDirections walk =
        rounded && WalksUnrounded(member) ? SideDirections{A, A + 90, A + 180, A + 270} : a;

    std::array<Corner, 5> C{};
    C[0] = PointOf(rectangle.Corner());
    C[1] = Offset(C[0], L, walk[0]);
    C[2] = Offset(C[1], W, walk[1]);
    C[3] = Offset(C[2], L, walk[2]);
    C[4] = C[0];

    const int s = IsOutside(member) ? 1 : -1;
    // Outside and inside have opposite signs, and the side flips again when length and width
    // differ in sign, since the walk then goes the other way round. With turning sense 1 and both
    // sizes positive, outside gives 1 and inside -1.
    const auto side = static_cast<std::int16_t>(s * Turning(output) * SignsAgree(L, W));
    const SideSizes sizes =
        IsShortened(member) ? ShortenedSizes(shape, member, a, directions) : SideSizes{};

    for (int k = 0; k < 4; ++k) {
        Corner end = C[k + 1];
        if (IsShortened(member)) {
            const double length = k % 2 == 0 ? L : W;
            // The stroke leaves out what the next side's tool covers at the corner. A side of 100
            // with tool sizes of 30 steps 70.
            double step = length - sizes.Next[k];
            // A short side still gets a step of the tool's own size: a side of 40 with sizes of 30
            // would leave 10 and is given 30. The next stroke starts at the true corner in either
            // case.
            if (std::fabs(step) < std::fabs(sizes.Own[k])) step = sizes.Own[k];
            end = Offset(C[k], step, a[k]);
        }
        const StationRecord& tool = HasTwoTools(member) && k % 2 == 1 ? shape.Tool2 : shape.Tool;
        DrawingEntity r = Stroke(shape, C[k], end, side, tool);
        // Stroke comes first, as this needs the record's tool and the turning below needs its
        // direction.
        SetMemberFields(r, shape, member, k);
        if (IsTurned(member)) {
            // Angle and station offset together must equal the stroke's direction, so the offset
            // is taken off: direction 90 with offset 30 gives 60. Only the record's copy of the
            // tool is turned.
            r.Tool.Angle = static_cast<float>(NormaliseAngle(
                static_cast<double>(LineFields(r).Direction()) - r.Tool.AngleOffset));
        }
        if (k == 3) CopyEndAction(shape.EndAction, r.EndAction);
        Write(output, r);
    }
}

// This and the seven functions after it each fix one member and leave the directions at their
// default. SplitRectangleShape does not go through them but calls NibbleRectangleSides itself.
void NibbleRectangleInside(PassOutput& output, const DrawingEntity& shape) {
    NibbleRectangleSides(output, shape, RectangleNibbling::Inside);
}
void NibbleRectangleInsideTurned(PassOutput& output, const DrawingEntity& shape) {
    NibbleRectangleSides(output, shape, RectangleNibbling::InsideTurned);
}
void NibbleRectangleInsideTwoTools(PassOutput& output, const DrawingEntity& shape) {
    NibbleRectangleSides(output, shape, RectangleNibbling::InsideTwoTools);
}
void NibbleRectangleInsideRound(PassOutput& output, const DrawingEntity& shape) {
    NibbleRectangleSides(output, shape, RectangleNibbling::InsideRound);
}
void NibbleRectangleInsideRoundTwoTools(PassOutput& output, const DrawingEntity& shape) {
    NibbleRectangleSides(output, shape, RectangleNibbling::InsideRoundTwoTools);
}
void NibbleRectangleOutside(PassOutput& output, const DrawingEntity& shape) {
    NibbleRectangleSides(output, shape, RectangleNibbling::Outside);
}
void NibbleRectangleOutsideTurned(PassOutput& output, const DrawingEntity& shape) {
    NibbleRectangleSides(output, shape, RectangleNibbling::OutsideTurned);
}
void NibbleRectangleOutsideTwoTools(PassOutput& output, const DrawingEntity& shape) {
    NibbleRectangleSides(output, shape, RectangleNibbling::OutsideTwoTools);
}

}  // namespace tarnivex
