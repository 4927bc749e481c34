#include "program/hits/dshapes.h"

#include <cmath>
#include <string>

#include "common/angles.h"
#include "common/limits.h"
#include "common/numbers.h"
#include "drawing/bind.h"
#include "drawing/entity_fields.h"
#include "drawing/entity_helpers.h"
#include "program/hits/split.h"
#include "drawing/leads.h"
#include "drawing/plane.h"
#include "drawing/reverse.h"
#include "common/tool_records.h"

namespace tarnivex {

namespace {

bool IsUnitFlag(std::int16_t v) { return v == -1 || v == 1; }

std::int16_t TurningSense(const PassOutput& output) {
    return output.Run.Settings.DirectionOption == 1 ? 1 : -1;
}

// Side code of the flats and leads of a profile travelled counter-clockwise.
std::int16_t LineSide(std::int16_t side, std::int16_t sense) {
    return side >= -1 && side <= 1 ? static_cast<std::int16_t>(side * sense) : 0;
}

// A corner where the records put it (to 4 decimals) and where it lies: lengths and directions of
// the flats come from the latter, so that a flat of 2 x 8.660254 is 17.3205 long, not 17.3206.
struct Corner {
    double X = 0;
    double Y = 0;
    double ExactX = 0;
    double ExactY = 0;
};

// A corner of the shape at rotation 0, turned about the centre.
Corner Turned(const DrawingEntity& shape, double x, double y) {
    const DShapeFields dshape(shape);
    RotatePoint(dshape.Centre().X, dshape.Centre().Y, x, y, dshape.Angle());
    return {RoundHalfEven(x, 4), RoundHalfEven(y, 4), x, y};
}

// Length and direction from one corner to the other, to 4 and 3 decimals.
void Measure(Corner from, Corner to, double& length, double& direction) {
    CartesianToPolar(to.ExactX - from.ExactX, to.ExactY - from.ExactY, length, direction);
    length = RoundHalfEven(length, 4);
    direction = RoundHalfEven(direction, 3);
}

// Where the records put the corner; a flat's length and direction come from where it lies.
using ::tarnivex::Stored;
Point Stored(Corner c) { return Stored(c.X, c.Y); }

double AngleAbout(const DrawingEntity& shape, double x, double y) {
    return Direction(PointOf(DShapeFields(shape).Centre()), {x, y}, PolarForm::Rounded);
}

// Counter-clockwise sweep from one angle to the other, to 3 decimals; equal angles make a turn.
double SweepBetween(double start, double end) {
    if (end <= start) end += 360;
    return RoundHalfEven(end - start, 3);
}

double StartAngle(const DrawingEntity& shape, double angle) {
    const DShapeFields dshape(shape);
    return RoundHalfEven(AddAngles(angle, dshape.Angle()), 3);
}

double RoundedLength(Corner from, Corner to) {
    double length = 0, direction = 0;
    Measure(from, to, length, direction);
    return length;
}

// Why the shape has no outline to work on, or empty. A flat of length 0 (across-flat equal to
// the diameter) still has one.
std::string OutlineFault(const DrawingEntity& shape) {
    const DShapeFields dshape(shape);
    const double R = dshape.Radius();
    const double F = dshape.AcrossFlat();
    if (!std::isfinite(R) || !std::isfinite(F) || !std::isfinite(dshape.Angle()) ||
        !std::isfinite(dshape.Centre().X) || !std::isfinite(dshape.Centre().Y)) {
        return "its size or place is not a number";
    }
    if (R < 0) return "a negative radius";
    if (F < 0) return "a negative width across the flat";
    if (F > 2 * R) return "wider across the flat than the circle";
    if (shape.EntityCode == kCodeDoubleD && F == 0) return "no width between its flats";
    return {};
}

// Records a warning and answers true when there is a fault.
bool LeftOut(PassOutput& output, const DrawingEntity& shape, const std::string& fault) {
    if (fault.empty()) return false;
    const char* family = shape.EntityCode == kCodeDoubleD ? "double-D" : "single-D";
    output.Warn(std::string(family) + " left out: " + fault);
    return true;
}

struct SingleDCorners {
    Corner S, T;  // the flat's right end (where the profile starts) and its left end
    double Start = 0, Sweep = 0;  // the arc from T round to S
};

SingleDCorners SingleDGeometry(const DrawingEntity& shape) {
    const DShapeFields dshape(shape);
    const double cx = dshape.Centre().X, cy = dshape.Centre().Y;
    const double R = dshape.Radius();
    const double d = static_cast<double>(dshape.AcrossFlat()) - R;
    const double h = std::sqrt(R * R - d * d);
    SingleDCorners g;
    const double aT = AngleAbout(shape, cx - h, cy + d);
    const double aS = AngleAbout(shape, cx + h, cy + d);
    g.Sweep = SweepBetween(aT, aS);
    g.S = Turned(shape, cx + h, cy + d);
    g.T = Turned(shape, cx - h, cy + d);
    g.Start = StartAngle(shape, aT);
    return g;
}

struct DoubleDCorners {
    Corner S, U, V, Z;  // right and left ends of the lower flat (S, Z) and the upper one (U, V)
    double Start1 = 0, Sweep1 = 0;  // arc 1, S round to U
    double Start2 = 0, Sweep2 = 0;  // arc 2, V round to Z
};

DoubleDCorners DoubleDGeometry(const DrawingEntity& shape) {
    const DShapeFields dshape(shape);
    const double cx = dshape.Centre().X, cy = dshape.Centre().Y;
    const double R = dshape.Radius();
    const double half = static_cast<double>(dshape.AcrossFlat()) / 2;
    const double h = std::sqrt(R * R - half * half);
    DoubleDCorners g;
    const double a1 = AngleAbout(shape, cx + h, cy - half);
    g.Sweep1 = SweepBetween(a1, AngleAbout(shape, cx + h, cy + half));
    const double a2 = AngleAbout(shape, cx - h, cy + half);
    g.Sweep2 = SweepBetween(a2, AngleAbout(shape, cx - h, cy - half));
    g.S = Turned(shape, cx + h, cy - half);
    g.U = Turned(shape, cx + h, cy + half);
    g.V = Turned(shape, cx - h, cy + half);
    g.Z = Turned(shape, cx - h, cy - half);
    g.Start1 = StartAngle(shape, a1);
    g.Start2 = StartAngle(shape, a2);
    return g;
}

DrawingEntity LineRecord(const DrawingEntity& shape, Corner from, Corner to, std::int16_t side) {
    DrawingEntity e = DerivedRecord(shape, kCodeLineProfile, "Line Profile");
    SetLineBetween(e, {from.X, from.Y}, {to.X, to.Y}, PolarForm::Rounded, LineMiddle::Half, {from.ExactX, from.ExactY},
                   {to.ExactX, to.ExactY});
    e.Side = side;
    return e;
}

DrawingEntity ArcRecord(const DrawingEntity& shape, Corner from, Corner to, double start,
                        double sweep, std::int16_t side) {
    const DShapeFields dshape(shape);
    DrawingEntity e = DerivedRecord(shape, kCodeArcProfile, "Arc Profile");
    const ArcFields arc(e);
    const PlanePoint middle =
        Plus(PointOf(dshape.Centre()), dshape.Radius(), NormaliseAngle(start + sweep / 2), PolarForm::Rounded);
    arc.Start() = Stored(from);
    arc.Middle() = Stored(RoundHalfEven(middle.X, 4), RoundHalfEven(middle.Y, 4));
    arc.End() = Stored(to);
    arc.Centre() = dshape.Centre();
    arc.Radius() = dshape.Radius();
    arc.StartAngle() = static_cast<float>(start);
    arc.Sweep() = static_cast<float>(sweep);
    e.Side = side;
    return e;
}

// The leads meet the outline at its start corner: the right end of a single-D's flat, of a
// double-D's lower flat. The drawing model's shape lead puts a double-D's at the upper flat and
// gives a lead-out the angle back towards the shape; a lead line runs the way it is travelled.
StraightLead LeadAtStartCorner(int which, const DrawingEntity& shape) {
    const DShapeFields dshape(shape);
    DrawingEntity probe = shape;
    if (shape.EntityCode == kCodeDoubleD) DShapeFields(probe).AcrossFlat() = -dshape.AcrossFlat();
    StraightLead lead = ShapeLeadPoints(which, probe);
    if (which == kLeadOut) lead.Angle = RoundHalfEven(shape.LeadOut.Angle, 3);
    return lead;
}

DrawingEntity LeadRecord(const DrawingEntity& shape, int which, std::int16_t side) {
    const StraightLead lead = LeadAtStartCorner(which, shape);
    DrawingEntity e = DerivedRecord(shape, kCodeLineProfile, "Line Profile");
    SetLineBetween(e, {lead.X1, lead.Y1}, {lead.X2, lead.Y2}, PolarForm::Rounded, LineMiddle::Half);
    // The lead's own length and direction, not those of its rounded ends.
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

// The lead-out, when the shape has one, carries the end action; without it the last record of
// the outline does (also for a lead of a kind that is not written).
bool HasLeadOut(const DrawingEntity& shape) { return shape.LeadOut.Kind == 1; }

void PutLeadIn(PassOutput& output, const DrawingEntity& shape, std::int16_t side) {
    if (shape.LeadIn.Kind != 1) return;
    DrawingEntity lead = LeadRecord(shape, kLeadIn, side);
    Put(output, lead);
}

void PutLeadOut(PassOutput& output, const DrawingEntity& shape, std::int16_t side) {
    if (!HasLeadOut(shape)) return;
    DrawingEntity lead = LeadRecord(shape, kLeadOut, side);
    CopyEndAction(shape.EndAction, lead.EndAction);
    Put(output, lead);
}


// Hits along a nibbled stroke: the arc's counted on the tool's path and rounded down, the
// flat's truncated towards zero.
double ArcHits(double pathRadius, double sweep, double pitch) {
    return std::floor(2 * kSuitePi * pathRadius * std::fabs(sweep) / 360 / pitch) + 1;
}
double FlatHits(double length, double pitch) { return std::trunc(length / pitch) + 1; }

std::string CountFault(double pitch, double pathRadius, double arcHits, double flatHits) {
    if (!(pitch > 0) || !std::isfinite(pitch)) return "no pitch to nibble it at";
    if (!(pathRadius > 0)) return "the tool is as wide as the shape or wider";
    if (!(arcHits >= 2)) return "its arc is shorter than the pitch";
    if (!(flatHits >= 2)) return "its flat is shorter than the pitch";
    if (arcHits > kMostHits || flatHits > kMostHits) return "more hits than a record holds";
    return {};
}

// A D punch working inside makes the hole in one hit at the centre.
bool PunchedInOne(PassOutput& output, const DrawingEntity& shape, bool inside, const char* letter) {
    const DShapeFields dshape(shape);
    if (!inside || shape.Tool.ShapeCode != letter) return false;
    DrawingEntity punch = DerivedRecord(shape, kCodePunch, "Punch");
    PunchFields(punch).Hit() = dshape.Centre();
    CopyEndAction(shape.EndAction, punch.EndAction);
    Put(output, punch);
    return true;
}

double PathRadius(const DrawingEntity& shape, bool inside) {
    const DShapeFields dshape(shape);
    const double half = shape.Tool.Dims(2) / 2.0;
    return inside ? dshape.Radius() - half : dshape.Radius() + half;
}

void MakeArcStroke(DrawingEntity& e, double hits, double step, bool inside) {
    const ArcFields arc(e);
    arc.AngleStep() = static_cast<float>(step);
    arc.HitCount() = static_cast<std::int16_t>(hits);
    e.EndsInside = inside ? -1 : 0;
}

void MakeFlatStroke(DrawingEntity& e, double length, double hits, double step, bool inside) {
    const LineFields line(e);
    line.Length() = static_cast<float>(length);
    line.Pitch() = static_cast<float>(step);
    line.WorkLength() = static_cast<float>(length);
    line.HitCount() = static_cast<std::int16_t>(hits);
    e.EndsInside = inside ? -1 : 0;
}

}  // namespace

DShapeTravel DShapeTravelSense(std::int16_t side, std::int16_t materialField23,
                               std::int16_t directionOption) {
    if (!IsUnitFlag(side)) return DShapeTravel::CounterClockwise;
    if (materialField23 < -1 || materialField23 > 1) return DShapeTravel::Nothing;
    if (materialField23 == 0) return DShapeTravel::CounterClockwise;
    const int sense = directionOption == 1 ? 1 : -1;
    return side * materialField23 * sense == -1 ? DShapeTravel::Clockwise
                                                : DShapeTravel::CounterClockwise;
}

void SplitSingleDShape(PassOutput& output, DrawingEntity& shape) {
    if (HasPunchingTool(shape)) {
        NibbleSingleD(output, shape);
        return;
    }
    switch (DShapeTravelSense(shape.Side, output.Run.Settings.Material.ProfileValue[23],
                              output.Run.Settings.DirectionOption)) {
    case DShapeTravel::CounterClockwise: ProfileSingleDCounterClockwise(output, shape); return;
    case DShapeTravel::Clockwise: ProfileSingleDClockwise(output, shape); return;
    case DShapeTravel::Nothing: return;
    }
}

void SplitDoubleDShape(PassOutput& output, DrawingEntity& shape) {
    if (HasPunchingTool(shape)) {
        NibbleDoubleD(output, shape);
        return;
    }
    switch (DShapeTravelSense(shape.Side, output.Run.Settings.Material.ProfileValue[23],
                              output.Run.Settings.DirectionOption)) {
    case DShapeTravel::CounterClockwise: ProfileDoubleDCounterClockwise(output, shape); return;
    case DShapeTravel::Clockwise: ProfileDoubleDClockwise(output, shape); return;
    case DShapeTravel::Nothing: return;
    }
}

void ProfileSingleDCounterClockwise(PassOutput& output, DrawingEntity& shape) {
    if (LeftOut(output, shape, OutlineFault(shape))) return;
    const SingleDCorners g = SingleDGeometry(shape);
    const std::int16_t q = LineSide(shape.Side, TurningSense(output));

    PutLeadIn(output, shape, q);
    DrawingEntity flat = LineRecord(shape, g.S, g.T, q);
    Put(output, flat);
    DrawingEntity arc = ArcRecord(shape, g.T, g.S, g.Start, g.Sweep, shape.Side);
    if (!HasLeadOut(shape)) CopyEndAction(shape.EndAction, arc.EndAction);
    Put(output, arc);
    PutLeadOut(output, shape, q);
}

// The clockwise profiles write their outline reversed. Reversal binds a record again from its
// own fields, so binding it before or after as well would change nothing (a cut outline's arc
// has no tool angle for the reversal to carry), and the end action is no field of binding's.
void ProfileSingleDClockwise(PassOutput& output, DrawingEntity& shape) {
    if (LeftOut(output, shape, OutlineFault(shape))) return;
    const SingleDCorners g = SingleDGeometry(shape);
    const std::int16_t q = LineSide(shape.Side, TurningSense(output));

    PutLeadIn(output, shape, static_cast<std::int16_t>(-q));
    DrawingEntity arc = ArcRecord(shape, g.T, g.S, g.Start, g.Sweep, shape.Side);
    ReverseArcEntity(arc, output.Run.Bind);
    AppendOutputRecord(output, arc);
    DrawingEntity flat = LineRecord(shape, g.S, g.T, q);
    ReverseLineEntity(flat, output.Run.Bind);
    if (!HasLeadOut(shape)) CopyEndAction(shape.EndAction, flat.EndAction);
    AppendOutputRecord(output, flat);
    PutLeadOut(output, shape, static_cast<std::int16_t>(-q));
}

void NibbleSingleD(PassOutput& output, DrawingEntity& shape) {
    const DShapeFields dshape(shape);
    if (LeftOut(output, shape, OutlineFault(shape))) return;
    const bool inside = shape.Side < 1;
    const std::int16_t s = inside ? -1 : 1;
    const std::int16_t q = static_cast<std::int16_t>(s * TurningSense(output));
    const SingleDCorners g = SingleDGeometry(shape);
    if (PunchedInOne(output, shape, inside, "G")) return;

    const double p = dshape.Pitch();
    const double r = PathRadius(shape, inside);
    const double length = RoundedLength(g.S, g.T);
    const double arcHits = ArcHits(r, g.Sweep, p);
    const double flatHits = FlatHits(length, p);
    if (LeftOut(output, shape, CountFault(p, r, arcHits, flatHits))) return;

    DrawingEntity arc = ArcRecord(shape, g.T, g.S, g.Start, g.Sweep, s);
    MakeArcStroke(arc, arcHits, RoundHalfEven(g.Sweep / (arcHits - 1), 3), inside);
    Put(output, arc);
    DrawingEntity flat = LineRecord(shape, g.S, g.T, q);
    MakeFlatStroke(flat, length, flatHits, length / (flatHits - 1), inside);
    CopyEndAction(shape.EndAction, flat.EndAction);
    Put(output, flat);
}

void ProfileDoubleDCounterClockwise(PassOutput& output, DrawingEntity& shape) {
    if (LeftOut(output, shape, OutlineFault(shape))) return;
    const DoubleDCorners g = DoubleDGeometry(shape);
    const std::int16_t q = LineSide(shape.Side, TurningSense(output));

    PutLeadIn(output, shape, q);
    DrawingEntity arc1 = ArcRecord(shape, g.S, g.U, g.Start1, g.Sweep1, shape.Side);
    Put(output, arc1);
    DrawingEntity flat2 = LineRecord(shape, g.U, g.V, q);
    Put(output, flat2);
    DrawingEntity arc2 = ArcRecord(shape, g.V, g.Z, g.Start2, g.Sweep2, shape.Side);
    Put(output, arc2);
    DrawingEntity flat1 = LineRecord(shape, g.Z, g.S, q);
    if (!HasLeadOut(shape)) CopyEndAction(shape.EndAction, flat1.EndAction);
    Put(output, flat1);
    PutLeadOut(output, shape, q);
}

void ProfileDoubleDClockwise(PassOutput& output, DrawingEntity& shape) {
    if (LeftOut(output, shape, OutlineFault(shape))) return;
    const DoubleDCorners g = DoubleDGeometry(shape);
    const std::int16_t q = LineSide(shape.Side, TurningSense(output));

    PutLeadIn(output, shape, static_cast<std::int16_t>(-q));
    DrawingEntity flat1 = LineRecord(shape, g.Z, g.S, q);
    ReverseLineEntity(flat1, output.Run.Bind);
    AppendOutputRecord(output, flat1);
    DrawingEntity arc2 = ArcRecord(shape, g.V, g.Z, g.Start2, g.Sweep2, shape.Side);
    ReverseArcEntity(arc2, output.Run.Bind);
    AppendOutputRecord(output, arc2);
    DrawingEntity flat2 = LineRecord(shape, g.U, g.V, q);
    ReverseLineEntity(flat2, output.Run.Bind);
    AppendOutputRecord(output, flat2);
    DrawingEntity arc1 = ArcRecord(shape, g.S, g.U, g.Start1, g.Sweep1, shape.Side);
    ReverseArcEntity(arc1, output.Run.Bind);
    if (!HasLeadOut(shape)) CopyEndAction(shape.EndAction, arc1.EndAction);
    AppendOutputRecord(output, arc1);
    PutLeadOut(output, shape, static_cast<std::int16_t>(-q));
}

void NibbleDoubleD(PassOutput& output, DrawingEntity& shape) {
    const DShapeFields dshape(shape);
    if (LeftOut(output, shape, OutlineFault(shape))) return;
    const bool inside = shape.Side < 1;
    const std::int16_t s = inside ? -1 : 1;
    const std::int16_t q = static_cast<std::int16_t>(s * TurningSense(output));
    const DoubleDCorners g = DoubleDGeometry(shape);
    if (PunchedInOne(output, shape, inside, "H")) return;

    // One count and step each for the arcs and the flats, from arc 1 and flat 1.
    const double p = dshape.Pitch();
    const double r = PathRadius(shape, inside);
    const double length1 = RoundedLength(g.Z, g.S);
    const double arcHits = ArcHits(r, g.Sweep1, p);
    const double flatHits = FlatHits(length1, p);
    if (LeftOut(output, shape, CountFault(p, r, arcHits, flatHits))) return;
    const double arcStep = RoundHalfEven(g.Sweep1 / (arcHits - 1), 3);
    const double flatStep = length1 / (flatHits - 1);

    DrawingEntity flat1 = LineRecord(shape, g.Z, g.S, q);
    MakeFlatStroke(flat1, length1, flatHits, flatStep, inside);
    Put(output, flat1);
    DrawingEntity arc1 = ArcRecord(shape, g.S, g.U, g.Start1, g.Sweep1, s);
    MakeArcStroke(arc1, arcHits, arcStep, inside);
    Put(output, arc1);
    DrawingEntity flat2 = LineRecord(shape, g.U, g.V, q);
    MakeFlatStroke(flat2, RoundedLength(g.U, g.V), flatHits, flatStep, inside);
    Put(output, flat2);
    DrawingEntity arc2 = ArcRecord(shape, g.V, g.Z, g.Start2, g.Sweep2, s);
    MakeArcStroke(arc2, arcHits, arcStep, inside);
    CopyEndAction(shape.EndAction, arc2.EndAction);
    Put(output, arc2);
}

}  // namespace tarnivex
