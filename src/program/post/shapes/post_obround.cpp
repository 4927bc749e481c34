#include "program/post/shapes/post_obround.h"

#include <cmath>
#include <string>
#include <vector>

#include "common/angles.h"
#include "common/limits.h"
#include "common/numbers.h"
#include "drawing/entity_fields.h"
#include "drawing/leads.h"
#include "drawing/plane.h"
#include "program/post/shapes/split_output.h"

namespace tarnivex {

namespace {

using Xy = PlanePoint;

double Round4(double v) { return RoundDecimals(v, 4); }
double Round3(double v) { return RoundDecimals(v, 3); }
Xy Round4(Xy p) { return {Round4(p.X), Round4(p.Y)}; }

int Sign(double v) { return v > 0 ? 1 : (v < 0 ? -1 : 0); }

// The slot as the workers read it.
struct Slot {
    Xy C;
    double L = 0;  // overall length, signed
    double W = 0;  // width, signed
    double A = 0;  // turn of the axis
};

Slot SlotOf(const DrawingEntity& e) {
    const ObroundFields shape(e);
    return {{shape.Centre().X, shape.Centre().Y}, shape.Length(), shape.Width(), shape.Angle()};
}

// The straight length the cut and profile workers work out from the sizes: |L| - |W| with the
// sign of L when the slot is longer than wide.
double FlatFromSizes(const Slot& s) { return Round4(Sign(s.L) == Sign(s.W) ? s.L - s.W : s.L + s.W); }

// ---- the two outlines ---------------------------------------------------------------------

// From the corner at (-F/2, -W/2) of the slot's own frame: flat K1-K2, the end about M1 from K2
// through H1 to K3, flat K3-K4, the end about M2 from K4 through H2 to K1. Each corner is built
// from the one before, already rounded.
struct ProfileOutline {
    Xy K1, K2, K3, K4, M1, M2, H1, H2;
    double Radius = 0;
    double Start1 = 0, Start2 = 0;
    double Sweep = 0;  // both ends, +180 counter-clockwise
};

ProfileOutline MakeProfileOutline(const Slot& s, double F) {
    ProfileOutline o;
    double d0 = 0, a0 = 0;
    CartesianToPolar(F / 2, s.W / 2, d0, a0, PolarForm::Raw);
    o.K1 = Round4(Plus(s.C, d0, a0 + 180 + s.A, PolarForm::Raw));
    o.K2 = Round4(Plus(o.K1, F, s.A, PolarForm::Raw));
    o.K3 = Round4(Plus(o.K2, s.W, s.A + 90, PolarForm::Raw));
    o.K4 = Round4(Plus(o.K3, F, s.A + 180, PolarForm::Raw));
    o.Radius = std::fabs(s.W / 2);
    o.M1 = Round4(Half(o.K2, o.K3));
    o.M2 = Round4(Half(o.K1, o.K4));
    o.Start1 = Round3(Direction(o.M1, o.K2, PolarForm::Raw));
    o.Start2 = Round3(Direction(o.M2, o.K4, PolarForm::Raw));
    o.Sweep = (F > 0) == (s.W > 0) ? 180 : -180;
    o.H1 = Round4(Plus(o.M1, o.Radius, NormaliseAngle(o.Sweep / 2 + o.Start1), PolarForm::Raw));
    o.H2 = Round4(Plus(o.M2, o.Radius, NormaliseAngle(o.Sweep / 2 + o.Start2), PolarForm::Raw));
    return o;
}

// From the far tip, where the straight leads meet the slot: the quarter about N1 from the tip to
// Q1, flat Q1-Q2, the half about N2 from Q2 to Q3, flat Q3-Q4, the quarter about N1 back to the
// tip. Counter-clockwise when L and W have the same sign; with a negative L the far tip lies
// behind N1, at the axis turned half round.
struct CutOutline {
    Xy Q1, Q2, Q3, Q4, N1, N2;
    double Radius = 0;
    double Start1 = 0, Start2 = 0, Start3 = 0;
    double Quarter = 0, HalfTurn = 0;
};

// False for a slot shorter than it is wide, whose flats would run backwards.
bool MakeCutOutline(const Slot& s, CutOutline& o) {
    if (std::fabs(s.L) < std::fabs(s.W)) return false;
    const double F = FlatFromSizes(s);
    double d0 = 0, a0 = 0;
    CartesianToPolar(F / 2, s.W / 2, d0, a0, PolarForm::Raw);
    o.Q1 = Round4(Plus(s.C, d0, s.A + a0, PolarForm::Raw));
    o.Q2 = Round4(Plus(o.Q1, F, s.A + 180, PolarForm::Raw));
    o.Q3 = Round4(Plus(o.Q2, s.W, s.A - 90, PolarForm::Raw));
    o.Q4 = Round4(Plus(o.Q3, F, s.A, PolarForm::Raw));
    o.Radius = std::fabs(s.W / 2);
    o.N1 = Round4(Half(o.Q1, o.Q4));
    o.N2 = Round4(Half(o.Q2, o.Q3));
    o.Start1 = s.L < 0 ? NormaliseAngle(s.A + 180) : s.A;
    o.Start2 = Round3(Direction(o.N2, o.Q2, PolarForm::Raw));
    o.Start3 = Round3(Direction(o.N1, o.Q4, PolarForm::Raw));
    const int d = (s.L > 0) == (s.W > 0) ? 1 : -1;
    o.Quarter = 90.0 * d;
    o.HalfTurn = 180.0 * d;
    return true;
}

// ---- records ------------------------------------------------------------------------------

int Turning(const PassOutput& output) { return output.Run.Bind.DirectionOption == 1 ? 1 : -1; }

// Side flag of the straight pieces: the side, the outline's sense and the machine's turning
// sense; a side other than -1 or 1 gives 0.
std::int16_t LineSide(std::int16_t side, double sweep, const PassOutput& output) {
    if (side != -1 && side != 1) return 0;
    return static_cast<std::int16_t>(side * Sign(sweep) * Turning(output));
}

DrawingEntity Flat(const SplitOutput& out, Xy from, Xy to, std::int16_t side, bool midpoint) {
    DrawingEntity e = out.Element(kCodeLineProfile);
    SetLineBetween(e, from, to, PolarForm::Raw, midpoint ? LineMiddle::Half : LineMiddle::None);
    e.Side = side;
    return e;
}

// An arc of the cut path: binding finds its points from centre, radius, start and sweep.
DrawingEntity CutArc(const SplitOutput& out, Xy centre, double radius, double start, double sweep,
                     std::int16_t side) {
    DrawingEntity e = out.Element(kCodeArcProfile);
    const ArcFields arc(e);
    arc.Centre() = Stored(centre);
    arc.Radius() = static_cast<float>(radius);
    arc.StartAngle() = static_cast<float>(start);
    arc.Sweep() = static_cast<float>(sweep);
    e.Side = side;
    return e;
}

DrawingEntity EndArc(const SplitOutput& out, const ProfileOutline& o, int which, std::int16_t side) {
    const bool first = which == 1;
    DrawingEntity e = out.Element(kCodeArcProfile);
    const ArcFields arc(e);
    arc.Start() = Stored(first ? o.K2 : o.K4);
    arc.Middle() = Stored(first ? o.H1 : o.H2);
    arc.End() = Stored(first ? o.K3 : o.K1);
    arc.Centre() = Stored(first ? o.M1 : o.M2);
    arc.Radius() = static_cast<float>(o.Radius);
    arc.StartAngle() = static_cast<float>(first ? o.Start1 : o.Start2);
    arc.Sweep() = static_cast<float>(o.Sweep);
    e.Side = side;
    return e;
}

// A straight lead of the cut path, from its outer point to the tip or from the tip out. The
// lead-out runs along the lead's own angle.
DrawingEntity LeadLine(const SplitOutput& out, const DrawingEntity& shape, int which, std::int16_t side,
                       bool marked) {
    StraightLead lead = ShapeLeadPoints(which, shape, out.Output.Run.Bind);
    if (which == kLeadOut) lead.Angle = Round3(shape.LeadOut.Angle);
    DrawingEntity e = out.Element(kCodeLineProfile);
    SetLineBetween(e, {lead.X1, lead.Y1}, {lead.X2, lead.Y2}, PolarForm::Raw, LineMiddle::Half);
    const LineFields line(e);
    line.Length() = static_cast<float>(lead.Length);
    line.Direction() = static_cast<float>(lead.Angle);
    e.Side = side;
    if (marked) line.LeadWhich() = static_cast<std::int16_t>(which);
    return e;
}

bool IsNumber(const DrawingEntity& e, bool punched) {
    const ObroundFields shape(e);
    std::vector<double> values{shape.Centre().X, shape.Centre().Y, shape.Length(), shape.Width(), shape.Angle()};
    if (punched) {
        values.push_back(shape.Pitch());
        values.push_back(shape.StraightLength());
        values.push_back(e.Tool.Dims(2));
    }
    for (const double v : values) {
        if (!std::isfinite(v)) return false;
    }
    return true;
}

void LeaveOut(PassOutput& output, const std::string& why) { output.Warn("obround left out: " + why); }

// Writes the records in order; the last takes the end action (and a profile's lead-out).
void WriteAll(SplitOutput& out, std::vector<DrawingEntity>& records) {
    for (std::size_t i = 0; i < records.size() && out.Writing(); ++i) {
        SplitPlace place = SplitPlace::Middle;
        if (records.size() == 1) {
            place = SplitPlace::Only;
        } else if (i == 0) {
            place = SplitPlace::First;
        } else if (i + 1 == records.size()) {
            place = SplitPlace::Last;
        }
        out.Write(records[i], place);
    }
}

// ---- the shared workers -------------------------------------------------------------------

// The cut path from the far tip, between its straight leads (leads of other kinds are not
// written). The end action goes on the lead-out when there is a straight one, else on the last
// arc.
void CutPath(PassOutput& output, const DrawingEntity& shape, bool markLeads) {
    SplitOutput out(output, shape, SourceLeads::AsElements);
    const Slot s = SlotOf(shape);
    CutOutline o;
    if (!IsNumber(shape, false)) return LeaveOut(output, "its size or place is not a number");
    if (!MakeCutOutline(s, o)) return LeaveOut(output, "it is shorter than it is wide, so it has no outline to cut");
    const std::int16_t f = shape.Side;
    const std::int16_t line = LineSide(f, o.Quarter, output);

    std::vector<DrawingEntity> records;
    if (shape.LeadIn.Kind == 1) records.push_back(LeadLine(out, shape, kLeadIn, line, markLeads));
    records.push_back(CutArc(out, o.N1, o.Radius, o.Start1, o.Quarter, f));
    records.push_back(Flat(out, o.Q1, o.Q2, line, true));
    records.push_back(CutArc(out, o.N2, o.Radius, o.Start2, o.HalfTurn, f));
    records.push_back(Flat(out, o.Q3, o.Q4, line, true));
    records.push_back(CutArc(out, o.N1, o.Radius, o.Start3, o.Quarter, f));
    if (shape.LeadOut.Kind == 1) records.push_back(LeadLine(out, shape, kLeadOut, line, markLeads));
    WriteAll(out, records);
}

// A punching tool: one hit of an obround tool as long as the slot, one row along the axis for
// another obround tool or a tool as wide as the slot (inside only), otherwise the outline
// nibbled inside or outside, inside after a row along the middle when the tool is wider than a
// third and narrower than half the slot. Sizes are compared without their signs, which only set
// the direction of travel.
void Punched(PassOutput& output, const DrawingEntity& shape) {
    SplitOutput out(output, shape, SourceLeads::Drop);
    const Slot s = SlotOf(shape);
    if (!IsNumber(shape, true)) return LeaveOut(output, "its size or place is not a number");
    const ObroundFields slot(shape);
    const double F = slot.StraightLength();
    const double p = slot.Pitch();
    const double T = shape.Tool.Dims(2);
    const double L = std::fabs(s.L);
    const double W = std::fabs(s.W);
    const std::int16_t side = shape.Side <= 0 ? -1 : 1;
    const bool obroundTool = shape.Tool.ShapeCode == "F";

    std::vector<DrawingEntity> records;
    if (side < 0 && obroundTool && static_cast<float>(L) == shape.Tool.Dims(1)) {
        DrawingEntity punch = out.Element(kCodePunch);
        PunchFields(punch).Hit() = slot.Centre();
        records.push_back(punch);
        return WriteAll(out, records);
    }
    if (side < 0 && (obroundTool || static_cast<float>(W) == shape.Tool.Dims(2))) {
        DrawingEntity e = out.Element(kCodeLineProfile);
        SetStrokeThrough(e, s.C, s.L, s.A, PolarForm::Raw);  // the slot's own length and angle
        const LineFields row(e);
        row.Pitch() = slot.Pitch();
        row.WorkLength() = slot.StraightLength();
        row.HitCount() = slot.HitCount();
        e.Side = 0;
        e.EndsInside = -1;
        records.push_back(e);
        return WriteAll(out, records);
    }

    // Counted before anything is written, so the slot is whole or absent.
    const ProfileOutline o = MakeProfileOutline(s, F);
    const double r = o.Radius;
    const double rt = side > 0 ? r + T / 2 : r - T / 2;
    if (!(p > 0)) return LeaveOut(output, "no pitch to nibble it at");
    if (rt < 0) return LeaveOut(output, "the tool is wider than the slot");
    const double k = std::trunc(F / p) + 1;
    const double pathLength = (2 * rt * kShortPi) / (360 / std::fabs(o.Sweep));
    const double n = std::floor(pathLength / p) + 1;
    if (!(k >= 2)) return LeaveOut(output, "its flat is shorter than the pitch");
    if (!(n >= 2)) return LeaveOut(output, "the path around its ends is shorter than the pitch");
    if (k > kMostHits || n > kMostHits) return LeaveOut(output, "more hits than a record holds");
    const double spacing = F / (k - 1);
    const double step = Round3(o.Sweep / (n - 1));
    const std::int16_t line = LineSide(side, o.Sweep, output);

    if (side < 0 && T > W / 3 && T < W / 2) {
        // Runs back against the axis; SetStrokeThrough would turn its start by 360 more degrees.
        DrawingEntity e = out.Element(kCodeLineProfile);
        const LineFields middle(e);
        middle.Start() = Stored(Plus(s.C, F / 2, s.A, PolarForm::Raw));
        middle.End() = Stored(Plus(s.C, F / 2, s.A + 180, PolarForm::Raw));
        middle.Length() = static_cast<float>(F);
        middle.Pitch() = static_cast<float>(spacing);
        middle.WorkLength() = static_cast<float>(F);
        middle.Direction() = static_cast<float>(NormaliseAngle(s.A + 180));
        middle.HitCount() = static_cast<std::int16_t>(k);
        records.push_back(e);
    }
    // The flat's hits share out its whole length, so binding keeps them. A turned slot's corners,
    // rounded, can leave the flat a ten-thousandth off F: the flat's own length is the one they
    // share out, or binding would count again with the tool as it stands.
    auto flat = [&](Xy from, Xy to) {
        DrawingEntity e = Flat(out, from, to, line, false);
        const LineFields flatLine(e);
        flatLine.Pitch() = static_cast<float>(spacing);
        flatLine.WorkLength() = flatLine.Length();
        flatLine.HitCount() = static_cast<std::int16_t>(k);
        return e;
    };
    auto end = [&](int which) {
        DrawingEntity e = EndArc(out, o, which, side);
        const ArcFields arc(e);
        arc.AngleStep() = static_cast<float>(step);
        arc.HitCount() = static_cast<std::int16_t>(n);
        return e;
    };
    records.push_back(flat(o.K1, o.K2));
    records.push_back(end(1));
    records.push_back(flat(o.K3, o.K4));
    records.push_back(end(2));
    WriteAll(out, records);
}

}  // namespace

void ObroundProfile(PassOutput& output, DrawingEntity& shape) {
    SplitOutput out(output, shape, SourceLeads::Keep);
    if (!IsNumber(shape, false)) return LeaveOut(output, "its size or place is not a number");
    const ProfileOutline o = MakeProfileOutline(SlotOf(shape), FlatFromSizes(SlotOf(shape)));
    const std::int16_t line = LineSide(shape.Side, o.Sweep, output);
    std::vector<DrawingEntity> records{Flat(out, o.K1, o.K2, line, true), EndArc(out, o, 1, shape.Side),
                                       Flat(out, o.K3, o.K4, line, true), EndArc(out, o, 2, shape.Side)};
    WriteAll(out, records);
}

void ObroundCutPath(PassOutput& output, DrawingEntity& shape) { CutPath(output, shape, false); }
void ObroundNibble(PassOutput& output, DrawingEntity& shape) { Punched(output, shape); }
void ShapeObroundCut(PassOutput& output, DrawingEntity& shape) { CutPath(output, shape, true); }
void ShapeObroundPunched(PassOutput& output, DrawingEntity& shape) { Punched(output, shape); }

}  // namespace tarnivex
