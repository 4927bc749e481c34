#include "program/hits/radrects.h"

#include <array>
#include <cmath>
#include <string>

#include "common/angles.h"
#include "common/limits.h"
#include "common/numbers.h"
#include "common/tool_records.h"
#include "drawing/bind.h"
#include "drawing/entity_fields.h"
#include "drawing/entity_helpers.h"
#include "drawing/leads.h"
#include "drawing/plane.h"
#include "program/hits/rectangles.h"
#include "program/hits/split.h"

namespace tarnivex {

namespace {

using Xy = PlanePoint;

Xy CentreOf(const DrawingEntity& shape) { return PointOf(RadRectFields(shape).Centre()); }

// A point of the shape's own frame (centre at the origin, x along the length) in the drawing:
// moved onto the centre and turned about it by the shape's angle.
Xy Placed(const DrawingEntity& shape, Xy local) {
    const RadRectFields radRect(shape);
    const Xy c = CentreOf(shape);
    double x = c.X + local.X, y = c.Y + local.Y;
    RotatePoint(c.X, c.Y, x, y, radRect.Angle());
    return {x, y};
}

// The machine's turning sense: +1 for direction option 1.

// An outline is travelled counter-clockwise when length and width are both above 0 or neither is.
bool CounterClockwise(double length, double width) { return (length > 0) == (width > 0); }

void LeaveOut(PassOutput& output, const std::string& why) {
    output.Warn("rad-rect left out: " + why);
}

// Place, size and angle are numbers; the corner radius too where the outline is followed.
bool IsNumber(const DrawingEntity& shape, bool outline) {
    const RadRectFields radRect(shape);
    for (const float v : {radRect.Centre().X, radRect.Centre().Y, radRect.Length(), radRect.Width(),
                          radRect.Angle()}) {
        if (!std::isfinite(v)) return false;
    }
    return !outline || std::isfinite(radRect.CornerRadius());
}

constexpr bool kOutline = true;
constexpr bool kBoundingRectangle = false;

void Put(PassOutput& output, DrawingEntity& record) {
    BindEntity(record, output.Run.Bind);
    AppendOutputRecord(output, record);
}

// A "Line Profile" from one point to the other, its length and direction taken from the points.
DrawingEntity LineStroke(const DrawingEntity& shape, Xy from, Xy to, std::int16_t side) {
    DrawingEntity e = DerivedRecord(shape, kCodeLineProfile, "Line Profile");
    SetLineBetween(e, from, to, PolarForm::Rounded, LineMiddle::Half);
    e.Side = side;
    return e;
}

// ---- outlines --------------------------------------------------------------------------------

// Where the outline starts: at the corner before the first side along the length, or in the
// middle of the side at the +L end, where the shape's leads meet it.
enum class OutlineStart { Corner, MiddleOfSide };

struct CornerArc {
    Xy Centre;
    float Start = 0;
};

// The sides (five from the middle of a side, the first and last halves of one side) and the
// corner arcs between them, in drawing coordinates and in the order travelled.
struct Outline {
    int Sides = 4;
    std::array<Xy, 5> S{}, E{};
    std::array<CornerArc, 4> Arcs{};
    double Sweep = 90;
};

Outline OutlineOf(const DrawingEntity& shape, double L, double W, OutlineStart from) {
    const RadRectFields radRect(shape);
    const double R = radRect.CornerRadius();
    const double RX = L < 0 ? -R : R;
    const double RY = W < 0 ? -R : R;
    const double l = L / 2, w = W / 2;
    const bool alongPositive = L > 0, acrossPositive = W > 0;

    Outline o;
    std::array<Xy, 4> centres{};
    std::array<double, 4> starts{};
    if (from == OutlineStart::Corner) {
        o.Sides = 4;
        o.S = {Xy{-l + RX, -w}, Xy{l, -w + RY}, Xy{l - RX, w}, Xy{-l, w - RY}, Xy{}};
        o.E = {Xy{l - RX, -w}, Xy{l, w - RY}, Xy{-l + RX, w}, Xy{-l, -w + RY}, Xy{}};
        centres = {Xy{l - RX, -w + RY}, Xy{l - RX, w - RY}, Xy{-l + RX, w - RY},
                   Xy{-l + RX, -w + RY}};
        if (alongPositive)
            starts = acrossPositive ? std::array<double, 4>{270, 0, 90, 180}
                                    : std::array<double, 4>{90, 0, 270, 180};
        else
            starts = acrossPositive ? std::array<double, 4>{270, 180, 90, 0}
                                    : std::array<double, 4>{90, 180, 270, 0};
    } else {
        o.Sides = 5;
        o.S = {Xy{l, 0}, Xy{l - RX, w}, Xy{-l, w - RY}, Xy{-l + RX, -w}, Xy{l, -w + RY}};
        o.E = {Xy{l, w - RY}, Xy{-l + RX, w}, Xy{-l, -w + RY}, Xy{l - RX, -w}, Xy{l, 0}};
        centres = {Xy{l - RX, w - RY}, Xy{-l + RX, w - RY}, Xy{-l + RX, -w + RY},
                   Xy{l - RX, -w + RY}};
        if (alongPositive)
            starts = acrossPositive ? std::array<double, 4>{0, 90, 180, 270}
                                    : std::array<double, 4>{0, 270, 180, 90};
        else
            starts = acrossPositive ? std::array<double, 4>{180, 90, 0, 270}
                                    : std::array<double, 4>{180, 270, 0, 90};
    }
    o.Sweep = CounterClockwise(L, W) ? 90 : -90;
    for (int k = 0; k < o.Sides; ++k) {
        o.S[k] = Rounded(Placed(shape, o.S[k]));
        o.E[k] = Rounded(Placed(shape, o.E[k]));
    }
    for (int k = 0; k < 4; ++k) {
        o.Arcs[k].Centre = Rounded(Placed(shape, centres[k]));
        o.Arcs[k].Start = AddAngles(starts[k], radRect.Angle());
    }
    return o;
}

// Corner arc k of the outline, from the end of side k to the start of the side after it.
DrawingEntity ArcStroke(const DrawingEntity& shape, const Outline& o, int k) {
    const RadRectFields radRect(shape);
    const CornerArc& arc = o.Arcs[k];
    const Xy to = o.S[(k + 1) % o.Sides];
    DrawingEntity e = DerivedRecord(shape, kCodeArcProfile, "Arc Profile");
    const ArcFields stroke(e);
    stroke.Start() = Stored(o.E[k]);
    stroke.Middle() = Stored(Rounded(Plus(arc.Centre, radRect.CornerRadius(),
                                      NormaliseAngle(arc.Start + o.Sweep / 2), PolarForm::Rounded)));
    stroke.End() = Stored(to);
    stroke.Centre() = Stored(arc.Centre);
    stroke.Radius() = radRect.CornerRadius();
    stroke.StartAngle() = arc.Start;
    stroke.Sweep() = static_cast<float>(o.Sweep);
    e.Side = shape.Side;
    return e;
}

// The four sides and four arcs from the first corner. A cut outline carries the shape's leads
// and second tool; a nibbled one only the end action.
void WriteCornerOutline(PassOutput& output, const DrawingEntity& shape, double W, bool cut) {
    const RadRectFields radRect(shape);
    const double L = radRect.Length();
    const Outline o = OutlineOf(shape, L, W, OutlineStart::Corner);
    const std::int16_t side = OutlineSide(output, shape, L, W);
    for (int k = 0; k < 4; ++k) {
        DrawingEntity line = LineStroke(shape, o.S[k], o.E[k], side);
        if (k == 0 && cut) {
            CopyStationRecord(shape.Tool2, line.Tool2);
            CopyLead(shape.LeadIn, line.LeadIn);
        }
        Put(output, line);
        DrawingEntity arc = ArcStroke(shape, o, k);
        if (k == 3) {
            if (cut) CopyLead(shape.LeadOut, arc.LeadOut);
            CopyEndAction(shape.EndAction, arc.EndAction);
        }
        Put(output, arc);
    }
}

// A lead of the shape as a stroke of its own, with the lead's own length and direction. The
// shape lead reports a lead-out's angle back towards the shape; the stroke runs from the outline
// out, along the lead-out's own angle.
DrawingEntity LeadStroke(const DrawingEntity& shape, int which, std::int16_t side) {
    StraightLead lead = ShapeLeadPoints(which, shape);
    if (which == kLeadOut)
        lead.Angle = RoundHalfEven(NormaliseAngle(static_cast<double>(shape.LeadOut.Angle)), 3);
    DrawingEntity e = LineStroke(shape, {lead.X1, lead.Y1}, {lead.X2, lead.Y2}, side);
    const LineFields line(e);
    line.Length() = static_cast<float>(lead.Length);
    line.Direction() = static_cast<float>(lead.Angle);
    return e;
}

// ---- tool extents ----------------------------------------------------------------------------

// The tool's extents along the shape's length (TL) and width (TW), as the tool stands in the
// turret; false when it lies along none of the shape's four side directions.
bool ToolExtents(const DrawingEntity& shape, double& TL, double& TW) {
    const RadRectFields radRect(shape);
    const StationRecord& tool = shape.Tool;
    std::array<double, 4> a{};
    for (int k = 0; k < 4; ++k)
        a[k] = RoundHalfEven(NormaliseAngle(static_cast<double>(radRect.Angle()) + 90.0 * k), 3);
    const double orientation = RoundHalfEven(
        NormaliseAngle(static_cast<double>(tool.Angle) + tool.AngleOffset), 3);
    if (orientation == a[0] || orientation == a[2]) {
        TL = tool.Dims(1);
        TW = tool.Dims(2);
        return true;
    }
    if (orientation == a[1] || orientation == a[3]) {
        TL = tool.Dims(2);
        TW = tool.Dims(1);
        return true;
    }
    TL = TW = 0;
    return false;
}

constexpr const char* kToolAlongNoSide = "its tool lies along none of its sides";

// Hits in a row of the grid: the smallest whole number not below the quotient; a quotient that
// is whole but for the rounding of its single-precision operands counts as whole. The quotient
// is above 1 (the shape is longer than the tool), so a row always reaches both ends with two.
double GridCount(double quotient) {
    bool whole = false;
    double n = bindmath::WholePartOf(quotient, &whole);
    if (!whole) n += 1;
    return n < 2 ? 2.0 : n;
}

// Four strokes along the sides of the bounding rectangle, those along the length shortened by F
// at both ends; a turned tool points along each stroke.
void WriteSides(PassOutput& output, const DrawingEntity& shape, double F, bool turned) {
    const RadRectFields radRect(shape);
    const double L = radRect.Length(), W = radRect.Width();
    if (L < 0) F = -F;
    const double l = L / 2, w = W / 2;
    const std::array<Xy, 4> from = {Xy{-l + F, -w}, Xy{l, -w}, Xy{l - F, w}, Xy{-l, w}};
    const std::array<Xy, 4> to = {Xy{l - F, -w}, Xy{l, w}, Xy{-l + F, w}, Xy{-l, -w}};
    // The side of a hole: -m on a counter-clockwise outline.
    const auto side =
        static_cast<std::int16_t>(CounterClockwise(L, W) ? -Turning(output) : Turning(output));
    for (int k = 0; k < 4; ++k) {
        DrawingEntity e = LineStroke(shape, Placed(shape, from[k]), Placed(shape, to[k]), side);
        e.EndsInside = -1;
        if (turned) {
            e.Tool.Angle = static_cast<float>(NormaliseAngle(
                static_cast<double>(LineFields(e).Direction()) - e.Tool.AngleOffset));
        }
        if (k == 3) CopyEndAction(shape.EndAction, e.EndAction);
        Put(output, e);
    }
}

StationRecord MixTool(const char* letter, float d1, float d2, float corner, std::int16_t typeClass,
                      float angle) {
    StationRecord t;
    ClearStationRecord(t);
    t.Defined = -1;
    t.ShapeCode = letter;
    t.Description = FixedName(letter);
    t.Dims(1) = d1;
    t.Dims(2) = d2;
    t.Dims(4) = corner;
    t.Station = {1, typeClass};
    t.Angle = angle;
    t.SettingsIndex = 1;
    return t;
}

}  // namespace

// ---- dispatch --------------------------------------------------------------------------------

// The same rule as a rectangle's.
std::optional<std::int16_t> RadRectTravelSense(std::int16_t side, std::int16_t materialField23,
                                               std::int16_t directionOption) {
    return RectangleTravelSense(side, materialField23, directionOption);
}

RadRectChoice ChooseRadRectWorker(const DrawingEntity& shape, const Suite& settings) {
    const RadRectFields radRect(shape);
    using W = RadRectWorker;
    const StationRecord& tool = shape.Tool;
    // Only the rows that hand the sense on read it, and only they can leave a shape out.
    auto withSense = [&](W worker) -> RadRectChoice {
        const std::optional<std::int16_t> sense = RadRectTravelSense(
            shape.Side, settings.Material.ProfileValue[23], settings.DirectionOption);
        if (!sense) return {W::None, 0, false};
        return {worker, *sense, false};
    };
    if (tool.Defined == 0) {
        if (!settings.Profiling) return {W::Profile};
        return withSense(W::Profile);
    }
    if (tool.Station.TypeClass < 10) return withSense(W::ProfileFromLead);

    const std::string& letter = tool.ShapeCode;
    const RadRectChoice untooled{W::Profile, 0, true};
    if (letter == "A") return {W::NibbleRound};
    if (shape.Side > 0) return untooled;
    const bool area = radRect.AreaPunched() != 0;
    if (letter == "C") return {area ? W::PunchArea : W::NibbleSides};
    if (letter == "E") {
        if (area) return {W::PunchArea};
        return {IsStation20To99(tool.Station.TypeClass) ? W::NibbleSidesTurned : W::NibbleSides};
    }
    return untooled;
}

void SplitRadRectShape(PassOutput& output, DrawingEntity& shape) {
    using W = RadRectWorker;
    const RadRectChoice choice = ChooseRadRectWorker(shape, output.Run.Settings);
    if (choice.ClearsTool) ClearStationRecord(shape.Tool);
    switch (choice.Worker) {
    case W::None: return;
    case W::Profile: ProfileRadRect(output, shape, choice.Sense); return;
    case W::ProfileFromLead: ProfileRadRectFromLead(output, shape, choice.Sense); return;
    case W::NibbleRound: NibbleRadRectRound(output, shape); return;
    case W::PunchArea: PunchRadRectArea(output, shape); return;
    case W::NibbleSides: NibbleRadRectSides(output, shape); return;
    case W::NibbleSidesTurned: NibbleRadRectSidesTurned(output, shape); return;
    }
}

// ---- outlines --------------------------------------------------------------------------------

void ProfileRadRect(PassOutput& output, const DrawingEntity& shape, std::int16_t sense) {
    const RadRectFields radRect(shape);
    if (!IsNumber(shape, kOutline)) {
        LeaveOut(output, "its size or place is not a number");
        return;
    }
    WriteCornerOutline(output, shape, WidthForSense(radRect.Length(), radRect.Width(), sense),
                       true);
}

void NibbleRadRectRound(PassOutput& output, const DrawingEntity& shape) {
    const RadRectFields radRect(shape);
    if (!IsNumber(shape, kOutline)) {
        LeaveOut(output, "its size or place is not a number");
        return;
    }
    WriteCornerOutline(output, shape, radRect.Width(), false);
}

void ProfileRadRectFromLead(PassOutput& output, const DrawingEntity& shape, std::int16_t sense) {
    const RadRectFields radRect(shape);
    if (!IsNumber(shape, kOutline)) {
        LeaveOut(output, "its size or place is not a number");
        return;
    }
    const double L = radRect.Length();
    const double W = WidthForSense(L, radRect.Width(), sense);
    const Outline o = OutlineOf(shape, L, W, OutlineStart::MiddleOfSide);
    const std::int16_t side = OutlineSide(output, shape, L, W);
    // Leads of other kinds are not written; without a lead-out stroke the last side is the last
    // record and keeps the end action, whatever the lead-out's kind.
    const bool leadOut = shape.LeadOut.Kind == 1;

    if (shape.LeadIn.Kind == 1) {
        DrawingEntity in = LeadStroke(shape, kLeadIn, side);
        Put(output, in);
    }
    for (int k = 0; k < 5; ++k) {
        DrawingEntity line = LineStroke(shape, o.S[k], o.E[k], side);
        if (k == 4 && !leadOut) CopyEndAction(shape.EndAction, line.EndAction);
        Put(output, line);
        if (k < 4) {
            DrawingEntity arc = ArcStroke(shape, o, k);
            Put(output, arc);
        }
    }
    if (leadOut) {
        DrawingEntity out = LeadStroke(shape, kLeadOut, side);
        CopyEndAction(shape.EndAction, out.EndAction);
        Put(output, out);
    }
}

// ---- punched-out area ------------------------------------------------------------------------

void PunchRadRectArea(PassOutput& output, const DrawingEntity& shape) {
    const RadRectFields radRect(shape);
    if (!IsNumber(shape, kBoundingRectangle)) {
        LeaveOut(output, "its size or place is not a number");
        return;
    }
    double L = radRect.Length(), W = radRect.Width(), A = radRect.Angle();
    const double AL = std::fabs(L), AW = std::fabs(W);
    const double T4 = shape.Tool.Dims(4);
    double TL = 0, TW = 0;
    if (!ToolExtents(shape, TL, TW)) {
        LeaveOut(output, kToolAlongNoSide);
        return;
    }
    const double TL0 = TL, TW0 = TW;
    const double QL = TL0 - 2 * T4, QW = TW0 - 2 * T4;
    if (L < 0) TL = -TL;
    if (W < 0) TW = -TW;
    const Xy centre = CentreOf(shape);

    DrawingEntity r;
    if (TL0 >= AL && TW0 >= AW) {
        r = DerivedRecord(shape, kCodePunch, "Punch");
        PunchFields(r).Hit() = Stored(centre);
    } else if (TL0 >= AL || TW0 >= AW) {
        // One stroke through the centre: across the shape when the tool spans its length, along
        // it when the tool spans its width.
        const bool across = TL0 >= AL;
        double& span = across ? W : L;
        if (span < 0) {
            span = -span;
            A = NormaliseAngle(A + 180);
        }
        const double direction = across ? NormaliseAngle(A + 90) : A;
        r = DerivedRecord(shape, kCodeLineProfile, "Line Profile");
        SetStrokeThrough(r, centre, span, direction, PolarForm::Rounded);
        r.EndsInside = -1;
    } else {
        if (!(QL > 0) || !(QW > 0)) {
            LeaveOut(output, "its tool's corner radius is half the tool's size or more");
            return;
        }
        const double nL = GridCount((AL - 2 * T4) / QL);
        const double nW = GridCount((AW - 2 * T4) / QW);
        if (!(nL <= kMostHits && nW <= kMostHits)) {
            LeaveOut(output, "more hits than a record holds");
            return;
        }
        const double pL = (L - TL) / (nL - 1);
        const double pW = (W - TW) / (nW - 1);
        const Xy first = Plus(Plus(centre, L / 2 - TL / 2, A + 180, PolarForm::Rounded), W / 2 - TW / 2, A - 90, PolarForm::Rounded);
        r = DerivedRecord(shape, kCodeGridPattern, "Grid Pattern");
        const GridFields grid(r);
        grid.FirstHit() = Stored(first);
        grid.RowLength() = static_cast<float>((nL - 1) * pL);
        grid.Pitch() = static_cast<float>(pL);
        grid.ColumnLength() = static_cast<float>((nW - 1) * pW);
        grid.RowPitch() = static_cast<float>(pW);
        grid.RowDirection() = radRect.Angle();
        grid.HitsPerRow() = static_cast<std::int16_t>(nL);
        grid.Rows() = static_cast<std::int16_t>(nW);
    }
    CopyEndAction(shape.EndAction, r.EndAction);
    Put(output, r);
}

// ---- nibbled sides ---------------------------------------------------------------------------

void NibbleRadRectSides(PassOutput& output, const DrawingEntity& shape) {
    if (!IsNumber(shape, kBoundingRectangle)) {
        LeaveOut(output, "its size or place is not a number");
        return;
    }
    double TL = 0, TW = 0;
    if (!ToolExtents(shape, TL, TW)) {
        LeaveOut(output, kToolAlongNoSide);
        return;
    }
    WriteSides(output, shape, TL - 2.0 * shape.Tool.Dims(4), false);
}

void NibbleRadRectSidesTurned(PassOutput& output, const DrawingEntity& shape) {
    if (!IsNumber(shape, kBoundingRectangle)) {
        LeaveOut(output, "its size or place is not a number");
        return;
    }
    WriteSides(output, shape, static_cast<double>(shape.Tool.Dims(2)) - 2.0 * shape.Tool.Dims(4),
               true);
}

// ---- a mix for whole passes ------------------------------------------------------------------

DrawingEntity RadRectMixShape(long n) {
    DrawingEntity e;
    ClearEntity(e);
    e.EntityCode = kCodeRadRect;
    const RadRectFields radRect(e);
    const float A = static_cast<float>(n % 360);
    radRect.Centre() = {static_cast<float>(n % 1000 * 50), static_cast<float>(n / 1000 * 50)};
    // Every other round of the mix is mirrored along its length.
    radRect.Length() = n / 12 % 2 == 0 ? 40.0f : -40.0f;
    radRect.Width() = 20;
    radRect.CornerRadius() = 5;
    radRect.Angle() = A;
    e.Side = -1;
    e.Tag = static_cast<std::int16_t>(n % 7);
    e.EndAction = {kActionPartChute, 0};
    switch (n % 12) {
    case 0: break;  // a cut outline
    case 1:
        e.Side = 1;
        e.LeadIn = {1, 5, 270, 0};
        e.LeadOut = {1, 5, 0, 0};
        break;
    case 2:
        e.Tool = MixTool("P", 0, 0, 0, 1, 0);
        e.LeadIn = {1, 5, 0, 0};
        e.LeadOut = {1, 5, 90, 0};
        break;
    case 3:
        e.Tool = MixTool("P", 0, 0, 0, 1, 0);
        e.Side = 1;
        break;
    case 4: e.Tool = MixTool("A", 6, 6, 0, 10, 0); break;
    case 5:
        e.Tool = MixTool("A", 6, 6, 0, 10, 0);
        e.Side = 1;
        break;
    case 6:  // one hit
        e.Tool = MixTool("C", 40, 20, 5, 10, A);
        radRect.AreaPunched() = 1;
        break;
    case 7:  // one stroke across
        e.Tool = MixTool("E", 60, 10, 2, 10, A);
        radRect.AreaPunched() = 1;
        break;
    case 8:  // a grid
        e.Tool = MixTool("C", 10, 10, 2, 10, A);
        radRect.AreaPunched() = 1;
        break;
    case 9: e.Tool = MixTool("C", 10, 10, 2, 10, A + 90); break;
    case 10: e.Tool = MixTool("E", 10, 5, 1, 25, 0); break;
    default: e.Tool = MixTool("B", 10, 10, 0, 10, A); break;  // not the shape's: cut instead
    }
    return e;
}

}  // namespace tarnivex
