#include "program/hits/obrounds.h"

#include <cmath>
#include <string>
#include <vector>

#include "common/angles.h"
#include "common/limits.h"
#include "common/numbers.h"
#include "common/tool_records.h"
#include "drawing/bind.h"
#include "drawing/entity_fields.h"
#include "drawing/entity_helpers.h"
#include "drawing/plane.h"
#include "program/hits/split.h"
#include "drawing/leads.h"

namespace tarnivex {

namespace {

using Xy = PlanePoint;

Xy Middle(Xy a, Xy b) { return Rounded(Half(a, b)); }

Xy CentreOf(const DrawingEntity& shape) { return PointOf(ObroundFields(shape).Centre()); }



// Side code of the straight sides: the shape's side, the way round it is travelled and the
// machine's turning sense; a side outside -1..1 gives 0.
std::int16_t LineSideCode(std::int16_t side, int way, int turning) {
    if (side < -1 || side > 1) return 0;
    return static_cast<std::int16_t>(side * way * turning);
}

// The outline from the corner at -l/2 along the axis and -W/2 across it, going along the axis
// first: S1 -> E1, the end about C1, S2 -> E2, the end about C2.
struct SideStartOutline {
    Xy S1, E1, S2, E2, C1, C2;
    double A1 = 0, A2 = 0;  // start angles of the two ends
};

SideStartOutline SideStart(Xy C, double l, double W, double A) {
    double R = 0, t = 0;
    CartesianToPolar(l / 2, W / 2, R, t);
    SideStartOutline o;
    o.S1 = Rounded(Plus(C, R, A + t + 180, PolarForm::Rounded));
    o.E1 = Rounded(Plus(o.S1, l, A, PolarForm::Rounded));
    o.S2 = Rounded(Plus(o.E1, W, A + 90, PolarForm::Rounded));
    o.E2 = Rounded(Plus(o.S2, l, A + 180, PolarForm::Rounded));
    o.C1 = Middle(o.E1, o.S2);
    o.C2 = Middle(o.E2, o.S1);
    o.A1 = RoundHalfEven(Direction(o.C1, o.E1, PolarForm::Rounded), 3);
    o.A2 = RoundHalfEven(Direction(o.C2, o.E2, PolarForm::Rounded), 3);
    return o;
}

// The outline from the tip on the axis at +l/2: a quarter of the end about C1 to T, T -> E1,
// the other end about C2, S2 -> E2, and the last quarter about C3 (= C1) back to the tip.
struct TipStartOutline {
    Xy T, E1, S2, E2, C1, C2, C3;
    double B1 = 0, B2 = 0, B3 = 0;  // start angles of the three arcs
    double Quarter = 0, Half = 0;    // their sweeps
};

TipStartOutline TipStart(Xy C, double l, double W, double A) {
    double R = 0, t = 0;
    CartesianToPolar(l / 2, W / 2, R, t);
    TipStartOutline o;
    o.T = Rounded(Plus(C, R, A + t, PolarForm::Rounded));
    o.E1 = Rounded(Plus(o.T, l, A + 180, PolarForm::Rounded));
    o.S2 = Rounded(Plus(o.E1, W, A - 90, PolarForm::Rounded));
    o.E2 = Rounded(Plus(o.S2, l, A, PolarForm::Rounded));
    o.C1 = Middle(o.T, o.E2);
    o.C2 = Middle(o.E1, o.S2);
    o.C3 = o.C1;
    o.B1 = l > 0 ? A : NormaliseAngle(A + 180);
    o.B2 = RoundHalfEven(Direction(o.C2, o.E1, PolarForm::Rounded), 3);
    o.B3 = RoundHalfEven(Direction(o.C3, o.E2, PolarForm::Rounded), 3);
    o.Quarter = l > 0 ? 90 : -90;
    o.Half = l > 0 ? 180 : -180;
    return o;
}

// Overall length and axis angle turned the way the sense asks, and the straight length.
struct Travel {
    double L = 0;
    double A = 0;
    double l = 0;
};

Travel Travelled(const DrawingEntity& shape, std::int16_t sense) {
    const ObroundFields obround(shape);
    Travel t{obround.Length(), obround.Angle(), 0};
    if ((sense < 0 && t.L > 0) || (sense > 0 && t.L < 0)) {
        t.L = -t.L;
        t.A = NormaliseAngle(t.A + 180);
    }
    const double W = obround.Width();
    t.l = RoundHalfEven(t.L < 0 ? t.L + W : t.L - W, 4);
    return t;
}

bool IsNumber(const DrawingEntity& shape) {
    const ObroundFields obround(shape);
    for (const double v : {static_cast<double>(obround.Centre().X),
                           static_cast<double>(obround.Centre().Y),
                           static_cast<double>(obround.Length()),
                           static_cast<double>(obround.Width()),
                           static_cast<double>(obround.Angle())}) {
        if (!std::isfinite(v)) return false;
    }
    return true;
}

void LeaveOut(PassOutput& output, const std::string& why) {
    output.Warn("obround left out: " + why);
}

DrawingEntity LineRecord(const DrawingEntity& shape, Xy from, Xy to, std::int16_t side) {
    DrawingEntity e = DerivedRecord(shape, kCodeLineProfile, "Line Profile");
    SetLineBetween(e, from, to, PolarForm::Rounded, LineMiddle::None);
    e.Side = side;
    return e;
}

DrawingEntity ArcRecord(const DrawingEntity& shape, Xy centre, double start, double sweep,
                        std::int16_t side) {
    const ObroundFields obround(shape);
    DrawingEntity e = DerivedRecord(shape, kCodeArcProfile, "Arc Profile");
    const ArcFields arc(e);
    arc.Centre() = Stored(centre);
    arc.Radius() = std::fabs(obround.Width() / 2);
    arc.StartAngle() = static_cast<float>(start);
    arc.Sweep() = static_cast<float>(sweep);
    e.Side = side;
    return e;
}

// A lead of the shape as stored, as a line of its own. The shape lead reports a lead-out's angle
// back towards the shape; the line runs from the slot out, along the lead-out's own angle.
DrawingEntity LeadLine(const DrawingEntity& shape, int which, std::int16_t side) {
    StraightLead lead = ShapeLeadPoints(which, shape);
    if (which == kLeadOut)
        lead.Angle = RoundHalfEven(NormaliseAngle(static_cast<double>(shape.LeadOut.Angle)), 3);
    DrawingEntity e = DerivedRecord(shape, kCodeLineProfile, "Line Profile");
    SetLineBetween(e, {lead.X1, lead.Y1}, {lead.X2, lead.Y2}, PolarForm::Rounded, LineMiddle::None);
    const LineFields line(e);
    line.Length() = static_cast<float>(lead.Length);
    line.Direction() = static_cast<float>(lead.Angle);
    e.Side = side;
    return e;
}

void Put(PassOutput& output, DrawingEntity& record) {
    BindEntity(record, output.Run.Bind);
    AppendOutputRecord(output, record);
}

// ---- punching ------------------------------------------------------------------------------

// Hits along each straight side (n, spaced evenly) and around each end (m, at an angular step),
// for a tool whose centre runs at pathRadius around the ends.
struct RingCounts {
    double n = 0;
    double Spacing = 0;
    double m = 0;
    double Step = 0;
};

// Why the ring cannot be nibbled; empty when it can.
std::string CountRing(double l, double p, double pathRadius, double sweep, bool inside,
                      RingCounts& c) {
    if (!(p > 0) || !std::isfinite(p)) return "no pitch to nibble it at";
    if (inside && pathRadius < 0) return "the tool is wider than the slot";
    c.n = std::trunc(l / p) + 1;
    const double lambda = 2 * kSuitePi * pathRadius / (360 / std::fabs(sweep));
    c.m = std::floor(lambda / p) + 1;
    if (!(c.n >= 2)) return "its straight side is shorter than the pitch";
    if (!(c.m >= 2)) return "the path around its end is shorter than the pitch";
    if (c.n > kMostHits || c.m > kMostHits) return "more hits than a record holds";
    c.Spacing = l / (c.n - 1);
    c.Step = RoundHalfEven(sweep / (c.m - 1), 3);
    return {};
}

// A straight side nibbled from start to end. Its hits share out the whole side, so binding keeps
// them; a rounded corner can leave the side's length a ten-thousandth off the straight length,
// and the stroke's own length is the one they share out.
DrawingEntity NibbledLine(const DrawingEntity& shape, Xy from, Xy to, const RingCounts& c,
                          std::int16_t side) {
    DrawingEntity e = LineRecord(shape, from, to, side);
    const LineFields line(e);
    line.Pitch() = static_cast<float>(c.Spacing);
    line.WorkLength() = line.Length();
    line.HitCount() = static_cast<std::int16_t>(c.n);
    e.EndsInside = 0;
    return e;
}

DrawingEntity NibbledArc(const DrawingEntity& shape, Xy centre, double start, double sweep,
                         const RingCounts& c, std::int16_t side) {
    DrawingEntity e = ArcRecord(shape, centre, start, sweep, side);
    const ArcFields arc(e);
    arc.AngleStep() = static_cast<float>(c.Step);
    arc.HitCount() = static_cast<std::int16_t>(c.m);
    e.EndsInside = 0;
    return e;
}

}  // namespace

ObroundChoice ChooseObroundSplitter(const DrawingEntity& shape, const Suite& settings) {
    using S = ObroundSplitter;
    if (shape.Tool.Defined != 0 && shape.Tool.Station.TypeClass >= 10) return {S::Hits, 0};
    const S splitter = shape.Tool.Defined != 0 ? S::CutPath : S::Profile;
    if (shape.Tool.Defined == 0 && !settings.Profiling) return {S::Profile, 0};

    const std::int16_t w = shape.Side;
    const std::int16_t m = settings.Material.ProfileValue[23];
    if (w != -1 && w != 1) return {splitter, 0};
    if (m == 0) return {splitter, 0};
    if (m != -1 && m != 1) return {S::None, 0};
    const int d = settings.DirectionOption == 1 ? 1 : -1;
    return {splitter, static_cast<std::int16_t>(w * m * d)};
}

void SplitObroundShape(PassOutput& output, DrawingEntity& shape) {
    const ObroundChoice choice = ChooseObroundSplitter(shape, output.Run.Settings);
    switch (choice.Splitter) {
    case ObroundSplitter::None: return;
    case ObroundSplitter::Profile: SplitObroundProfile(output, shape, choice.Sense); return;
    case ObroundSplitter::CutPath: SplitObroundCutPath(output, shape, choice.Sense); return;
    case ObroundSplitter::Hits: SplitObroundHits(output, shape); return;
    }
}

void SplitObroundProfile(PassOutput& output, const DrawingEntity& shape, std::int16_t sense) {
    const ObroundFields obround(shape);
    if (!IsNumber(shape)) {
        LeaveOut(output, "its size or place is not a number");
        return;
    }
    const Travel t = Travelled(shape, sense);
    const SideStartOutline o = SideStart(CentreOf(shape), t.l, obround.Width(), t.A);
    const double sweep = t.l < 0 ? -180 : 180;
    const std::int16_t v = LineSideCode(shape.Side, t.l < 0 ? -1 : 1, Turning(output));

    DrawingEntity first = LineRecord(shape, o.S1, o.E1, v);
    CopyLead(shape.LeadIn, first.LeadIn);
    Put(output, first);
    DrawingEntity end1 = ArcRecord(shape, o.C1, o.A1, sweep, shape.Side);
    Put(output, end1);
    DrawingEntity second = LineRecord(shape, o.S2, o.E2, v);
    Put(output, second);
    DrawingEntity end2 = ArcRecord(shape, o.C2, o.A2, sweep, shape.Side);
    CopyLead(shape.LeadOut, end2.LeadOut);
    CopyEndAction(shape.EndAction, end2.EndAction);
    Put(output, end2);
}

void SplitObroundCutPath(PassOutput& output, const DrawingEntity& shape, std::int16_t sense) {
    const ObroundFields obround(shape);
    if (!IsNumber(shape)) {
        LeaveOut(output, "its size or place is not a number");
        return;
    }
    const Travel t = Travelled(shape, sense);
    const TipStartOutline o = TipStart(CentreOf(shape), t.l, obround.Width(), t.A);
    const std::int16_t v = LineSideCode(shape.Side, t.l > 0 ? 1 : -1, Turning(output));
    // Leads of other kinds are not written; the end action then stays on the last arc.
    const bool leadOut = shape.LeadOut.Kind == 1;

    if (shape.LeadIn.Kind == 1) {
        DrawingEntity in = LeadLine(shape, kLeadIn, v);
        Put(output, in);
    }
    DrawingEntity quarter1 = ArcRecord(shape, o.C1, o.B1, o.Quarter, shape.Side);
    Put(output, quarter1);
    DrawingEntity side1 = LineRecord(shape, o.T, o.E1, v);
    Put(output, side1);
    DrawingEntity half = ArcRecord(shape, o.C2, o.B2, o.Half, shape.Side);
    Put(output, half);
    DrawingEntity side2 = LineRecord(shape, o.S2, o.E2, v);
    Put(output, side2);
    DrawingEntity quarter2 = ArcRecord(shape, o.C3, o.B3, o.Quarter, shape.Side);
    if (!leadOut) CopyEndAction(shape.EndAction, quarter2.EndAction);
    Put(output, quarter2);
    if (leadOut) {
        DrawingEntity out = LeadLine(shape, kLeadOut, v);
        CopyEndAction(shape.EndAction, out.EndAction);
        Put(output, out);
    }
}

void SplitObroundHits(PassOutput& output, const DrawingEntity& shape) {
    const ObroundFields obround(shape);
    const double L = obround.Length();
    const double W = obround.Width();
    const double p = obround.Pitch();
    const double l = obround.StraightLength();
    const double A = obround.Angle();
    const Xy C = CentreOf(shape);
    if (!IsNumber(shape) || !std::isfinite(l)) {
        LeaveOut(output, "its size or place is not a number");
        return;
    }
    const std::int16_t side = shape.Side <= 0 ? -1 : 1;
    const double sweep = (l > 0) == (W > 0) ? 180 : -180;
    const std::int16_t v =
        static_cast<std::int16_t>(side * (sweep > 0 ? 1 : -1) * Turning(output));
    const double r = std::fabs(W / 2);
    const double TW = shape.Tool.Dims(2);
    const bool obroundTool = shape.Tool.ShapeCode == "F";

    if (side < 0 && obroundTool && obround.Length() == shape.Tool.Dims(1)) {
        DrawingEntity punch = DerivedRecord(shape, kCodePunch, "Punch");
        PunchFields(punch).Hit() = obround.Centre();
        CopyEndAction(shape.EndAction, punch.EndAction);
        Put(output, punch);
        return;
    }
    if (side < 0 && (obroundTool || shape.Tool.Dims(2) == obround.Width())) {
        // The tool makes the slot in one pass along its axis, its ends kept inside the tips.
        DrawingEntity stroke = DerivedRecord(shape, kCodeLineProfile, "Line Profile");
        SetStrokeThrough(stroke, C, L, A, PolarForm::Rounded);  // the slot's own length and angle
        const LineFields axis(stroke);
        axis.Pitch() = obround.Pitch();
        axis.WorkLength() = obround.StraightLength();
        axis.HitCount() = obround.HitCount();
        stroke.Side = 0;
        stroke.EndsInside = -1;
        CopyEndAction(shape.EndAction, stroke.EndAction);
        Put(output, stroke);
        return;
    }

    // Everything is counted before anything is written, so a slot is either whole or absent.
    const double pathRadius = side > 0 ? r + TW / 2 : r - TW / 2;
    RingCounts c;
    if (const std::string fault = CountRing(l, p, pathRadius, sweep, side < 0, c); !fault.empty()) {
        LeaveOut(output, fault);
        return;
    }
    const SideStartOutline o = SideStart(C, l, W, A);

    if (side < 0 && TW > W / 3 && TW < W / 2) {
        // A tool too narrow to clear the middle of the slot from the ring takes it out first.
        // Runs back against the axis; SetStrokeThrough would turn its start by 360 more degrees.
        DrawingEntity middle = DerivedRecord(shape, kCodeLineProfile, "Line Profile");
        const LineFields centreStroke(middle);
        centreStroke.Start() = Stored(Plus(C, l / 2, A, PolarForm::Rounded));
        centreStroke.End() = Stored(Plus(C, l / 2, A + 180, PolarForm::Rounded));
        centreStroke.Length() = static_cast<float>(l);
        centreStroke.Pitch() = static_cast<float>(c.Spacing);
        centreStroke.WorkLength() = static_cast<float>(l);
        centreStroke.Direction() = static_cast<float>(NormaliseAngle(A + 180));
        centreStroke.HitCount() = static_cast<std::int16_t>(c.n);
        middle.Side = 0;
        middle.EndsInside = 0;
        Put(output, middle);
    }
    DrawingEntity side1 = NibbledLine(shape, o.S1, o.E1, c, v);
    Put(output, side1);
    DrawingEntity end1 = NibbledArc(shape, o.C1, o.A1, sweep, c, side);
    Put(output, end1);
    DrawingEntity side2 = NibbledLine(shape, o.S2, o.E2, c, v);
    Put(output, side2);
    DrawingEntity end2 = NibbledArc(shape, o.C2, o.A2, sweep, c, side);
    CopyEndAction(shape.EndAction, end2.EndAction);
    Put(output, end2);
}

}  // namespace tarnivex
