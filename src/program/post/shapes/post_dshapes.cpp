#include "program/post/shapes/post_dshapes.h"

#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

#include "common/angles.h"
#include "common/limits.h"
#include "drawing/entity_fields.h"
#include "drawing/leads.h"
#include "drawing/plane.h"
#include "program/post/shapes/split_output.h"
#include "program/post/state/post_numbers.h"

namespace tarnivex {

namespace {

// Whose rules a worker keeps: the preparation passes' splitting or the shape drawing's.
enum class Family { Split, Decomposition };

using At = PlanePoint;

double Round4(double v) { return RoundDecimals(v, 4); }
double Round3(double v) { return RoundDecimals(v, 3); }

At CentreOf(const DrawingEntity& shape) {
    const DShapeFields d(shape);
    return {d.Centre().X, d.Centre().Y};
}

double AngleAbout(At c, double x, double y) { return Direction(c, {x, y}, PolarForm::Raw); }

// A corner before the turn, turned with the shape about its centre and kept to 4 decimals.
At Turned(const DrawingEntity& shape, double x, double y) {
    const At c = CentreOf(shape);
    RotatePoint(c.X, c.Y, x, y, DShapeFields(shape).Angle(), PolarForm::Raw);
    return {Round4(x), Round4(y)};
}

// An arc of the outline, run counter-clockwise from `From` to `To`.
struct ArcPiece {
    At From, To, Half;
    double Start = 0;
    double Sweep = 0;
};

// A flat of the outline, from `From` to `To`.
struct FlatPiece {
    At From, To;
    double Length = 0;
};

// The arc between two angles about the centre taken before the turn: equal angles make a whole
// turn, so the arc always runs counter-clockwise.
ArcPiece MakeArc(const DrawingEntity& shape, double a0, double a1, At from, At to) {
    ArcPiece arc;
    arc.From = from;
    arc.To = to;
    if (a1 <= a0) a1 += 360;
    arc.Sweep = Round3(a1 - a0);
    const DShapeFields dshape(shape);
    arc.Start = Round3(AddAngles(a0, dshape.Angle()));
    const At half = Plus(CentreOf(shape), dshape.Radius(), NormaliseAngle(arc.Start + arc.Sweep / 2), PolarForm::Raw);
    arc.Half = {Round4(half.X), Round4(half.Y)};
    return arc;
}

// The length comes from the corners as the records hold them, as the flat's record measures it.
FlatPiece MakeFlat(At from, At to) { return {from, to, Round4(Distance(from, to, PolarForm::Raw))}; }

// Single-D: the flat from its right end P1 to its left end P2 (before the turn), the arc from P2
// round the far side of the circle back to P1.
struct SingleDOutline {
    FlatPiece Flat;
    ArcPiece Arc;
};

SingleDOutline SingleDOf(const DrawingEntity& shape) {
    const At c = CentreOf(shape);
    const DShapeFields dshape(shape);
    const double r = dshape.Radius();
    const double d = static_cast<double>(dshape.AcrossFlat()) - r;
    const double half = std::sqrt(r * r - d * d);
    const double a1 = AngleAbout(c, c.X + half, c.Y + d);
    const double a2 = AngleAbout(c, c.X - half, c.Y + d);
    const At p1 = Turned(shape, c.X + half, c.Y + d);
    const At p2 = Turned(shape, c.X - half, c.Y + d);
    return {MakeFlat(p1, p2), MakeArc(shape, a2, a1, p2, p1)};
}

// Double-D: flat 1 along the lower side from S1 to E1, arc 1 from E1 round through angle 0 to
// S2, flat 2 along the upper side from S2 to E2, arc 2 from E2 round through 180 to S1.
struct DoubleDOutline {
    FlatPiece Flat1, Flat2;
    ArcPiece Arc1, Arc2;
};

DoubleDOutline DoubleDOf(const DrawingEntity& shape) {
    const At c = CentreOf(shape);
    const DShapeFields dshape(shape);
    const double r = dshape.Radius();
    const double w = static_cast<double>(dshape.AcrossFlat()) / 2;
    const double s = std::sqrt(r * r - w * w);
    const At s1{c.X - s, c.Y - w}, e1{c.X + s, c.Y - w}, s2{c.X + s, c.Y + w}, e2{c.X - s, c.Y + w};
    const double aE1 = AngleAbout(c, e1.X, e1.Y), aS2 = AngleAbout(c, s2.X, s2.Y);
    const double aE2 = AngleAbout(c, e2.X, e2.Y), aS1 = AngleAbout(c, s1.X, s1.Y);
    const At ts1 = Turned(shape, s1.X, s1.Y), te1 = Turned(shape, e1.X, e1.Y);
    const At ts2 = Turned(shape, s2.X, s2.Y), te2 = Turned(shape, e2.X, e2.Y);
    DoubleDOutline o;
    o.Flat1 = MakeFlat(ts1, te1);
    o.Arc1 = MakeArc(shape, aE1, aS2, te1, ts2);
    o.Flat2 = MakeFlat(ts2, te2);
    o.Arc2 = MakeArc(shape, aE2, aS1, te2, ts1);
    return o;
}

const char* FamilyName(const DrawingEntity& shape) {
    return shape.EntityCode == kCodeDoubleD ? "double-D" : "single-D";
}

// Why the shape has no outline: the square root of the half flat has no real value.
std::string OutlineFault(const DrawingEntity& shape) {
    const DShapeFields dshape(shape);
    const double r = dshape.Radius();
    const double p2 = dshape.AcrossFlat();
    if (!std::isfinite(r) || !std::isfinite(p2) || !std::isfinite(dshape.Angle()) ||
        !std::isfinite(dshape.Centre().X) || !std::isfinite(dshape.Centre().Y)) {
        return "its size or place is not a number";
    }
    if (shape.EntityCode == kCodeDoubleD) {
        const double w = p2 / 2;
        if (r * r - w * w < 0) return "wider across its flats than its circle";
    } else {
        const double d = p2 - r;
        if (r * r - d * d < 0) return "its height does not fit its circle";
    }
    return {};
}

// Records the warning; true when there is one.
bool LeftOut(PassOutput& output, const DrawingEntity& shape, const std::string& fault) {
    if (fault.empty()) return false;
    output.Warn(std::string(FamilyName(shape)) + " left out: " + fault);
    return true;
}

// Side flag of a line of the outline, a flat or a lead, from the shape's. The splitting of a
// single-D negates any flag; the others keep only -1, 0 and +1 and give 0 for anything else.
std::int16_t LineSide(std::int16_t flag, std::int16_t directionOption, bool anyFlag) {
    if (!anyFlag && (flag < -1 || flag > 1)) return 0;
    return directionOption == 1 ? flag : static_cast<std::int16_t>(-flag);
}

// The records of one shape, gathered before any is written and then written in order, the first
// taking the lead-in and the last the lead-out (when the worker keeps them) and the end action.
class ShapeRecords {
public:
    ShapeRecords(PassOutput& output, const DrawingEntity& shape, SourceLeads leads, Family family)
        : out_(output, shape, leads), shape_(shape), family_(family) {}

    DrawingEntity& Flat(const FlatPiece& f, std::int16_t side) {
        DrawingEntity& e = Add(kCodeLineProfile);
        SetLineBetween(e, f.From, f.To, PolarForm::Raw, LineMiddle::Half);
        e.Side = side;
        return e;
    }

    DrawingEntity& Arc(const ArcPiece& a, std::int16_t side) {
        DrawingEntity& e = Add(kCodeArcProfile);
        const ArcFields arc(e);
        const DShapeFields shape(shape_);
        arc.Start() = Stored(a.From);
        arc.Middle() = Stored(a.Half);
        arc.End() = Stored(a.To);
        arc.Centre() = shape.Centre();
        arc.Radius() = shape.Radius();
        arc.StartAngle() = static_cast<float>(a.Start);
        arc.Sweep() = static_cast<float>(a.Sweep);
        e.Side = side;
        return e;
    }

    // A straight lead as a line of its own, where the shape's lead points put it; in the shape
    // drawing it is marked as a lead-in or lead-out.
    void Lead(int which, std::int16_t side) {
        BindContext post = out_.Output.Run.Bind;
        post.Variant = ProgramVariant::Brevlon;
        const StraightLead lead = ShapeLeadPoints(which, shape_, post);
        DrawingEntity& e = Add(kCodeLineProfile);
        const At from{lead.X1, lead.Y1}, to{lead.X2, lead.Y2};
        SetLineBetween(e, from, to, PolarForm::Raw, LineMiddle::Half);
        const LineFields line(e);
        line.Length() = static_cast<float>(lead.Length);
        line.Direction() = static_cast<float>(lead.Angle);
        e.Side = side;
        if (family_ == Family::Decomposition) line.LeadWhich() = static_cast<std::int16_t>(which == kLeadIn ? 1 : 2);
    }

    void CentrePunch() { PunchFields(Add(kCodePunch)).Hit() = DShapeFields(shape_).Centre(); }

    void WriteAll() {
        for (std::size_t i = 0; i < records_.size(); ++i) {
            unsigned place = 0;
            if (i == 0) place |= static_cast<unsigned>(SplitPlace::First);
            if (i + 1 == records_.size()) place |= static_cast<unsigned>(SplitPlace::Last);
            out_.Write(records_[i], static_cast<SplitPlace>(place));
        }
    }

private:
    DrawingEntity& Add(std::int16_t code) {
        records_.push_back(out_.Element(code));
        return records_.back();
    }

    SplitOutput out_;
    const DrawingEntity& shape_;
    Family family_;
    std::vector<DrawingEntity> records_;
};

std::int16_t DirectionOptionOf(const PassOutput& output) { return output.Run.Bind.DirectionOption; }

// ---- cut outlines ---------------------------------------------------------------------------

// Straight leads of kind 1 only, as lines of their own; the outline starts and ends at the
// flat's right end. The end action goes on the last record written, the lead-out or, without one
// (also for a lead-out of another kind), the arc.
void SingleDCut(PassOutput& output, DrawingEntity& shape, Family family) {
    if (LeftOut(output, shape, OutlineFault(shape))) return;
    const SingleDOutline o = SingleDOf(shape);
    const std::int16_t line = LineSide(shape.Side, DirectionOptionOf(output), family == Family::Split);
    ShapeRecords records(output, shape, SourceLeads::AsElements, family);
    if (shape.LeadIn.Kind == 1) records.Lead(kLeadIn, line);
    records.Flat(o.Flat, line);
    records.Arc(o.Arc, shape.Side);
    if (shape.LeadOut.Kind == 1) records.Lead(kLeadOut, line);
    records.WriteAll();
}

// The outline from E1 (the right end of the lower flat) round to E1; leads as for the single-D.
void DoubleDCut(PassOutput& output, DrawingEntity& shape, Family family) {
    if (LeftOut(output, shape, OutlineFault(shape))) return;
    const DoubleDOutline o = DoubleDOf(shape);
    const std::int16_t line = LineSide(shape.Side, DirectionOptionOf(output), false);
    ShapeRecords records(output, shape, SourceLeads::AsElements, family);
    if (shape.LeadIn.Kind == 1) records.Lead(kLeadIn, line);
    records.Arc(o.Arc1, shape.Side);
    records.Flat(o.Flat2, line);
    records.Arc(o.Arc2, shape.Side);
    records.Flat(o.Flat1, line);
    if (shape.LeadOut.Kind == 1) records.Lead(kLeadOut, line);
    records.WriteAll();
}

// ---- nibbled outlines -------------------------------------------------------------------------

bool Inside(const DrawingEntity& shape) { return shape.Side <= 0; }

// Radius of the tool centre's path: inside or outside the outline by half the tool.
double PathRadius(const DrawingEntity& shape) {
    const double half = static_cast<double>(shape.Tool.Dims(2)) / 2;
    const double r = DShapeFields(shape).Radius();
    return Inside(shape) ? r - half : r + half;
}

// Hits and steps of the arcs and the flats, in each family's own arithmetic.
struct Strokes {
    double ArcHits = 0, ArcStep = 0;
    double FlatHits = 0, FlatStep = 0;
};

Strokes CountStrokes(const DrawingEntity& shape, double sweep, double flatLength, Family family) {
    const double p = DShapeFields(shape).Pitch();
    const double rt = PathRadius(shape);
    Strokes s;
    if (family == Family::Split) {
        const double path = 2 * kShortPi * rt * std::fabs(sweep) / 360;
        s.ArcHits = std::floor(path / p) + 1;
        s.FlatHits = std::trunc(flatLength / p) + 1;
    } else if (shape.EntityCode == kCodeSingleD) {
        const double path = 2 * rt * kShortPi / (360 / sweep);
        s.ArcHits = std::floor(path / p) + 1;
        s.FlatHits = std::trunc(flatLength / p) + 1;
    } else {
        s.ArcHits = std::floor((rt * 2 * kShortPi) / (360 / std::fabs(sweep)) / p) + 1;
        s.FlatHits = std::trunc(flatLength / p) + 1;
    }
    // A stretch of one hit has no step; such a shape is left out before it is written.
    if (s.ArcHits >= 2) s.ArcStep = Round3(sweep / (s.ArcHits - 1));
    if (s.FlatHits >= 2) s.FlatStep = flatLength / (s.FlatHits - 1);
    return s;
}

std::string StrokeFault(const DrawingEntity& shape, const Strokes& s) {
    const double p = DShapeFields(shape).Pitch();
    if (!(p > 0) || !std::isfinite(p)) return "no pitch to nibble it at";
    if (!(PathRadius(shape) >= 0)) return "its tool is too wide to nibble inside it";
    if (!(s.ArcHits >= 2)) return "an arc shorter than the pitch";
    if (!(s.FlatHits >= 2)) return "a flat shorter than the pitch";
    if (s.ArcHits > kMostHits || s.FlatHits > kMostHits) return "more hits than a record holds";
    return {};
}

void ArcStroke(DrawingEntity& e, const Strokes& s, std::int16_t mark) {
    const ArcFields arc(e);
    arc.AngleStep() = static_cast<float>(s.ArcStep);
    arc.HitCount() = static_cast<std::int16_t>(s.ArcHits);
    e.EndsInside = mark;
}

void FlatStroke(DrawingEntity& e, const FlatPiece& f, const Strokes& s, std::int16_t mark) {
    const LineFields flat(e);
    flat.Pitch() = static_cast<float>(s.FlatStep);
    flat.WorkLength() = static_cast<float>(f.Length);
    flat.HitCount() = static_cast<std::int16_t>(s.FlatHits);
    e.EndsInside = mark;
}

// One hit of a D punch at the centre when it works inside; otherwise the arc, then the flat.
void SingleDNibbled(PassOutput& output, DrawingEntity& shape, Family family) {
    if (LeftOut(output, shape, OutlineFault(shape))) return;
    const SingleDOutline o = SingleDOf(shape);
    ShapeRecords records(output, shape, SourceLeads::Drop, family);
    if (Inside(shape) && shape.Tool.ShapeCode == "G") {
        records.CentrePunch();
        records.WriteAll();
        return;
    }
    const Strokes s = CountStrokes(shape, o.Arc.Sweep, o.Flat.Length, family);
    if (LeftOut(output, shape, StrokeFault(shape, s))) return;
    const std::int16_t side = Inside(shape) ? -1 : 1;
    const std::int16_t mark = Inside(shape) ? -1 : 0;
    ArcStroke(records.Arc(o.Arc, side), s, mark);
    FlatStroke(records.Flat(o.Flat, LineSide(side, DirectionOptionOf(output), false)), o.Flat, s, mark);
    records.WriteAll();
}

// Counts and steps from flat 1 and arc 1 serve all four strokes: flat 1, arc 1, flat 2, arc 2.
void DoubleDNibbled(PassOutput& output, DrawingEntity& shape, Family family) {
    if (LeftOut(output, shape, OutlineFault(shape))) return;
    const DoubleDOutline o = DoubleDOf(shape);
    ShapeRecords records(output, shape, SourceLeads::Drop, family);
    if (Inside(shape) && shape.Tool.ShapeCode == "H") {
        records.CentrePunch();
        records.WriteAll();
        return;
    }
    const Strokes s = CountStrokes(shape, o.Arc1.Sweep, o.Flat1.Length, family);
    if (LeftOut(output, shape, StrokeFault(shape, s))) return;
    const std::int16_t side = Inside(shape) ? -1 : 1;
    const std::int16_t line = LineSide(side, DirectionOptionOf(output), false);
    const std::int16_t mark = Inside(shape) ? -1 : 0;
    FlatStroke(records.Flat(o.Flat1, line), o.Flat1, s, mark);
    ArcStroke(records.Arc(o.Arc1, side), s, mark);
    FlatStroke(records.Flat(o.Flat2, line), o.Flat2, s, mark);
    ArcStroke(records.Arc(o.Arc2, side), s, mark);
    records.WriteAll();
}

}  // namespace

// The profile keeps the shape's leads: the lead-in on the arc, the lead-out and end action on
// the flat.
void SingleDProfile(PassOutput& output, DrawingEntity& shape) {
    if (LeftOut(output, shape, OutlineFault(shape))) return;
    const SingleDOutline o = SingleDOf(shape);
    ShapeRecords records(output, shape, SourceLeads::Keep, Family::Split);
    records.Arc(o.Arc, shape.Side);
    records.Flat(o.Flat, LineSide(shape.Side, DirectionOptionOf(output), true));
    records.WriteAll();
}

void SingleDCutPath(PassOutput& output, DrawingEntity& shape) { SingleDCut(output, shape, Family::Split); }
void SingleDNibble(PassOutput& output, DrawingEntity& shape) { SingleDNibbled(output, shape, Family::Split); }

// The profile starts at S1 with the lead-in on flat 1; the lead-out and end action on arc 2.
void DoubleDProfile(PassOutput& output, DrawingEntity& shape) {
    if (LeftOut(output, shape, OutlineFault(shape))) return;
    const DoubleDOutline o = DoubleDOf(shape);
    const std::int16_t line = LineSide(shape.Side, DirectionOptionOf(output), false);
    ShapeRecords records(output, shape, SourceLeads::Keep, Family::Split);
    records.Flat(o.Flat1, line);
    records.Arc(o.Arc1, shape.Side);
    records.Flat(o.Flat2, line);
    records.Arc(o.Arc2, shape.Side);
    records.WriteAll();
}

void DoubleDCutPath(PassOutput& output, DrawingEntity& shape) { DoubleDCut(output, shape, Family::Split); }
void DoubleDNibble(PassOutput& output, DrawingEntity& shape) { DoubleDNibbled(output, shape, Family::Split); }

void ShapeSingleDCut(PassOutput& output, DrawingEntity& shape) { SingleDCut(output, shape, Family::Decomposition); }
void ShapeSingleDPunched(PassOutput& output, DrawingEntity& shape) {
    SingleDNibbled(output, shape, Family::Decomposition);
}
void ShapeDoubleDCut(PassOutput& output, DrawingEntity& shape) { DoubleDCut(output, shape, Family::Decomposition); }
void ShapeDoubleDPunched(PassOutput& output, DrawingEntity& shape) {
    DoubleDNibbled(output, shape, Family::Decomposition);
}

}  // namespace tarnivex
