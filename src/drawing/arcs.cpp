/*
 * Works out the derived fields of circles, arc profiles and arc patterns: their points, the
 * working arc the tool follows, the hits along it and two extent boxes. BindArc chooses the
 * routine by entity code and by whether a punching tool is set. ThreePoints runs before the boxes
 * are made, since the box helpers read the ends it stores. Start and end adjustments pass through
 * AdjustmentAngle, which turns a length into an angle or refuses it. Results go back into the
 * entity itself, so binding it again starts from the changed fields.
 */
#include "drawing/arcs.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>

#include "common/angles.h"
#include "common/numbers.h"
#include "drawing/entity_fields.h"
#include "drawing/entity_helpers.h"
#include "drawing/leads.h"

namespace tarnivex {

using namespace bindmath;

namespace {

// Stricter than ==, as 0.0 and -0.0 differ here. It tells whether a value was left exactly as it
// was.
bool SameBits(double a, double b) {
    return std::bit_cast<std::uint64_t>(a) == std::bit_cast<std::uint64_t>(b);
}

// A tool without a shape code gives a blank, which matches none of the letters tested here.
char LetterOf(const StationRecord& tool) {
    return tool.ShapeCode.empty() ? ' ' : tool.ShapeCode[0];
}

// The sign of the sweep is dropped: radius 10 and sweep -90 give about 15.708.
double ArcLength(const Arithmetic& m, double radius, double sweep) {
    return 2 * radius * m.Pi() * std::fabs(sweep) / 360;
}

// Start, middle and end of the arc.
void ThreePoints(DrawingEntity& e, const Arithmetic& m) {
    const ArcFields arc(e);
    const double cx = arc.Centre().X, cy = arc.Centre().Y;
    const double r = arc.Radius(), a = arc.StartAngle(), s = arc.Sweep();
    // The sweep is signed, so half of it leads to the middle in either direction. Start 350 with
    // sweep 40 gives 350, 10 and 30.
    const double angles[3] = {a, NormaliseAngle(a + s / 2), NormaliseAngle(a + s)};
    Point* const points[3] = {&arc.Start(), &arc.Middle(), &arc.End()};
    for (int i = 0; i < 3; ++i) {
        const PlanePoint d = m.Polar(r, angles[i]);
        *points[i] = m.RoundedPoint(cx + d.X, cy + d.Y);
    }
    // The working ends begin as the arc's own; a routine that shifts or shortens the path
    // overwrites them later.
    arc.WorkStart() = arc.Start();
    arc.WorkEnd() = arc.End();
}

ExtentBox BoxOfEnds(const DrawingEntity& e) {
    const ArcFields arc(e);
    return ExtentBox::Of(arc.Start(), arc.End());
}

// Box of the ends and the positions at every whole degree of the arc, at radius r.
ExtentBox DegreeWalk(const DrawingEntity& e, double r, const Arithmetic& m) {
    const ArcFields arc(e);
    // These ends lie at the arc's own radius whatever r is, and they are the stored ones, so
    // ThreePoints must have run.
    ExtentBox box = BoxOfEnds(e);
    WalkDegrees(m, box, arc.Centre().X, arc.Centre().Y, r, arc.StartAngle(), arc.Sweep());
    return box;
}

// The angle a start or end adjustment (a length along the arc) takes at radius r, or false when
// the adjustment cannot be used: it would use up more than the arc, or the radius is 0.
bool AdjustmentAngle(const Arithmetic& m, double adjustment, double r, double sweep, double length,
                     double& angle) {
    if (r == 0) return false;
    // The circumference divided by the adjustment says how often it fits in a full turn. At radius
    // 10 a length of 5 fits 12.566 times, giving 28.65 degrees. The sign is turned over for a
    // negative sweep, so a positive adjustment shortens the arc in both directions.
    angle = std::fabs(360 / (2 * m.Pi() * r / adjustment)) * SignOf(adjustment);
    if (sweep < 0) angle = -angle;
    // Only an adjustment that shortens the arc can be too long; one that lengthens it is accepted
    // at any size.
    return !(SignOf(angle) == SignOf(sweep) && std::fabs(adjustment) > std::fabs(length));
}

// Rounded to 3 decimals because MeasureToolAgainstArc compares the result for exact equality with
// angles rounded the same way.
double ToolAngle(const StationRecord& tool, const Arithmetic& m) {
    const double angle = m.Round(NormaliseAngle(static_cast<double>(tool.Angle)), 3);
    return m.Round(NormaliseAngle(angle + NormaliseAngle(static_cast<double>(tool.AngleOffset))), 3);
}

// Takes the step's share of the sweep as a length: step 15 of sweep 90 on a length of 157.08 gives
// 26.18. A pitch already set is kept. WorkSweep, WorkLength and AngleStep must be stored before
// the call.
void StorePitchAlongArc(DrawingEntity& e) {
    const ArcFields arc(e);
    if (arc.Pitch() == 0 && arc.WorkSweep() != 0) {
        arc.Pitch() = static_cast<float>(static_cast<double>(arc.AngleStep()) / arc.WorkSweep() *
                                         arc.WorkLength());
    }
}

void BindArcPattern(DrawingEntity& e, bool punching, const BindContext& context) {
    const ArcFields arc(e);
    const Arithmetic m(context);
    ThreePoints(e, m);
    ToolAgainstArc tool;
    if (punching) tool = MeasureToolAgainstArc(e.Tool, arc.StartAngle(), context);
    arc.ArcLength() = static_cast<float>(ArcLength(m, arc.Radius(), arc.Sweep()));
    arc.WorkRadius() = arc.Radius();
    arc.WorkLength() = arc.ArcLength();
    arc.WorkStartAngle() = arc.StartAngle();
    arc.WorkSweep() = arc.Sweep();
    if (punching) arc.HitToolAngle() = e.Tool.Angle;
    StorePitchAlongArc(e);

    const double cx = arc.Centre().X, cy = arc.Centre().Y;
    // Starting from the ends keeps the box filled even when the walk adds no hit.
    ExtentBox hits = BoxOfEnds(e);
    WalkHits(m, hits, cx, cy, arc.Radius(), arc.StartAngle(), arc.Sweep(), arc.AngleStep());
    StoreExtent1(e, hits);

    ExtentBox pick;
    if (punching) {
        pick = DegreeWalk(e, arc.Radius(), m);
        const double reach = std::max(tool.Along, tool.Across);
        pick.Widen(reach, reach);
    } else {
        // Without a tool there is no reach to widen by, so the walk runs 5 outside the arc
        // instead.
        pick = DegreeWalk(e, static_cast<double>(arc.Radius()) + 5, m);
    }
    pick.WidenToFive();
    StoreExtent2(e, pick);
}

void BindCircle(DrawingEntity& e, bool punching, const BindContext& context) {
    const CircleFields circle(e);
    const Arithmetic m(context);
    // The radius grows before any point is worked out, so the fields below describe the hole the
    // tool makes: radius 4 with a round tool of 10 becomes 5. With Side above 0 the radius stays
    // as drawn.
    if (punching && LetterOf(e.Tool) == 'A' && e.Side <= 0 &&
        static_cast<float>(2 * circle.Radius()) <= e.Tool.Dims(1)) {
        // The round tool punches the hole in one hit.
        circle.Radius() = e.Tool.Dims(1) / 2;
    }
    ThreePoints(e, m);
    const double r = circle.Radius();
    circle.ArcLength() = static_cast<float>(2 * r * m.Pi());
    circle.WorkRadius() = circle.Radius();
    const double cx = circle.Centre().X, cy = circle.Centre().Y;
    ExtentBox own = ExtentBox::At(cx - r, cy - r);
    own.Include(cx + r, cy + r);
    StoreExtent1(e, own);

    if (punching) {
        circle.HitToolAngle() = e.Tool.Angle;
        const double size = std::max(e.Tool.Dims(1), e.Tool.Dims(2));
        // With Side 1 the tool stands outside the circle, so the box needs more room than half the
        // tool's size.
        const double by = e.Side == 1 ? 1.5 * size : size / 2;
        own.Widen(by, by);
        own.WidenToFive();
        StoreExtent2(e, own);
        // A punched circle ends here; its leads are not bound.
        return;
    }

    ExtentBox pick = ExtentBox::At(cx - 1.01 * r, cy - 1.01 * r);
    pick.Include(cx + 1.01 * r, cy + 1.01 * r);
    pick.WidenToFive();
    StoreExtent2(e, pick);
    // Straight leads of a circle run along the radius: from outside, or from the centre side
    // and no longer than the radius.
    for (EntityLead* lead : {&e.LeadIn, &e.LeadOut}) {
        // Leads of other kinds keep their own angle and length.
        if (std::abs(lead->Kind) != 1) continue;
        if (e.Side > 0) {
            lead->Angle =
                static_cast<float>(NormaliseAngle(static_cast<double>(circle.StartAngle())));
        } else {
            // A longer lead would start beyond the centre: at radius 8 a lead of 12 is cut to 8.
            if (lead->Length > circle.Radius()) lead->Length = circle.Radius();
            lead->Angle =
                static_cast<float>(NormaliseAngle(static_cast<double>(circle.StartAngle()) + 180));
        }
    }
    BindLeads(e, context);
}

// The capitals hold the arc as drawn, while a, s and L hold what the adjustments leave. With R 10,
// A 0 and S 90, a start adjustment of 5 moves a to 28.65 and leaves s at 61.35 and L at 10.708.
void BindCutArc(DrawingEntity& e, const BindContext& context) {
    const ArcFields arc(e);
    const Arithmetic m(context);
    ThreePoints(e, m);
    const double R = arc.Radius();
    const double A = arc.StartAngle();
    const double S = arc.Sweep();
    const double L0 = ArcLength(m, R, S);
    arc.ArcLength() = static_cast<float>(L0);
    arc.WorkRadius() = arc.Radius();

    double a = A, s = S, L = L0;
    if (arc.StartAdjust() != 0) {
        double d1 = 0;
        if (AdjustmentAngle(m, arc.StartAdjust(), R, s, L, d1)) {
            a += d1;
            s -= d1;
            L -= arc.StartAdjust();
        } else {
            // A refused adjustment is stored as 0, so the entity shows only what was applied.
            arc.StartAdjust() = 0;
        }
    }
    if (arc.EndAdjust() != 0) {
        double d2 = 0;
        // Measured against what the start adjustment left, not the whole arc. Of a length of
        // 15.708, a start of 10 leaves 5.708, so an end of 8 is refused while the start stays.
        if (AdjustmentAngle(m, arc.EndAdjust(), R, s, L, d2)) {
            s -= d2;
            L -= arc.EndAdjust();
        } else {
            arc.EndAdjust() = 0;
        }
    }
    // Both adjustments are undone together with the angles, so the working arc is again the whole
    // one.
    if (L < 0) {
        arc.StartAdjust() = 0;
        arc.EndAdjust() = 0;
        a = A;
        s = S;
        L = L0;
    }
    arc.WorkLength() = static_cast<float>(L);
    arc.WorkStartAngle() = static_cast<float>(a);
    arc.WorkSweep() = static_cast<float>(s);
    const double cx = arc.Centre().X, cy = arc.Centre().Y;
    // An end that no adjustment moved is worked out as the arc's own end was, from the same
    // values: the working end that ThreePoints left there already is that very point.
    const bool startKept = SameBits(a, A);
    if (!startKept) {
        const PlanePoint p5 = m.Polar(R, a);
        arc.WorkStart() = m.RoundedPoint(cx + p5.X, cy + p5.Y);
    }
    // A moved start also forces the end to be worked out again, since the end comes from a + s.
    if (!startKept || !SameBits(s, S)) {
        const PlanePoint p6 = m.Polar(R, NormaliseAngle(a + s));
        arc.WorkEnd() = m.RoundedPoint(cx + p6.X, cy + p6.Y);
    }

    // Both boxes cover the arc as drawn, because DegreeWalk reads StartAngle and Sweep and not the
    // working values.
    StoreExtent1(e, DegreeWalk(e, R, m));
    ExtentBox pick = DegreeWalk(e, 1.01 * R, m);
    pick.WidenToFive();
    StoreExtent2(e, pick);
    BindLeads(e, context);
}

// A stroke whose splitter counted its hits over the whole arc: the step, to 3 decimals, shares
// the sweep out among the hits. Counting again from the step read back, or keeping the tool's
// ends inside, would lose hits the splitter chose. An arc bound here before carries such a step
// only when nothing shortened its sweep, and then counting again gives the same hits.
bool CarriesItsOwnCount(const DrawingEntity& e, const Arithmetic& m) {
    const ArcFields arc(e);
    const double n = arc.HitCount();
    const double step = std::fabs(arc.AngleStep());
    // Fewer than 2 hits have no gap between them, and n - 1 would be 0 in the division below.
    if (n < 2 || step == 0 || arc.StartAdjust() != 0 || arc.EndAdjust() != 0) return false;
    // Sweep 90 shared among 8 hits is 90 / 7, so a stored step of 12.857 matches.
    return m.Round(std::fabs(arc.Sweep()) / (n - 1), 3) == m.Round(step, 3);
}

// Handles three cases: a quarter arc made by one cruciform hit, a plain arc whose stored values
// become the working ones, and an arc whose path is shifted or shortened and whose hits are
// counted anew. The last two share the boxes at the end, which is why workR, a, s and step live
// outside the branches.
void BindNibbledArc(DrawingEntity& e, const BindContext& context) {
    const ArcFields arc(e);
    const Arithmetic m(context);
    ThreePoints(e, m);
    const double cx = arc.Centre().X, cy = arc.Centre().Y;
    const double R = arc.Radius();
    const double A = arc.StartAngle();
    const double S = arc.Sweep();
    arc.ArcLength() = static_cast<float>(ArcLength(m, R, S));
    const char letter = LetterOf(e.Tool);

    // The post processor has no cruciform hit: its "M" tool nibbles like any other.
    if (!m.PostForm() && letter == 'M' && e.Side == 1 && std::fabs(arc.Sweep()) == 90.0f) {
        // A cruciform tool makes a quarter arc with one hit on its bisector.
        const double half = R + e.Tool.Dims(3) / 2;
        // The hit lies half along both sides of the quarter, so its distance from the centre is
        // the diagonal. R 20 and Dims(3) 10 give half 25 and k 35.36, set off at the bisector.
        const double k = std::sqrt(2 * half * half);
        const PlanePoint d = m.Polar(k, NormaliseAngle(A + S / 2));
        const Point h{static_cast<float>(cx + d.X), static_cast<float>(cy + d.Y)};
        arc.WorkStart() = arc.WorkEnd() = h;
        arc.WorkRadius() = static_cast<float>(k);
        arc.WorkLength() = arc.ArcLength();
        arc.AngleStep() = 0;
        arc.WorkStartAngle() = arc.StartAngle();
        arc.WorkSweep() = arc.Sweep();
        arc.HitToolAngle() = e.Tool.Angle;
        ExtentBox own = ExtentBox::At(h.X, h.Y);
        StoreExtent1(e, own);
        own.Widen(e.Tool.Dims(2) / 2, e.Tool.Dims(2) / 2);
        StoreExtent2(e, own);
        return;
    }

    const ToolAgainstArc tool = MeasureToolAgainstArc(e.Tool, A, context);
    // The stored step may have either sign; it must follow the sweep, or the walk would leave the
    // arc.
    double step = S == 0 ? 0 : std::fabs(arc.AngleStep()) * SignOf(S);
    double T = m.Round(NormaliseAngle(static_cast<double>(e.Tool.Angle)), 3);
    // Only a turning tool in a large station has its angle T moved along with the start of the
    // path.
    const bool turning = arc.ToolTurns() != 0 && m.LargeStation(e.Tool.Station.TypeClass);
    double workR = R, a = A, s = S;

    // Nothing moves or shortens this path, so the step is kept apart from its sign and HitCount is
    // left as stored.
    const bool plain =
        e.Side == 0 && arc.StartAdjust() == 0 && arc.EndAdjust() == 0 && e.EndsInside == 0;
    if (plain) {
        arc.WorkStart() = arc.Start();
        arc.WorkEnd() = arc.End();
        arc.WorkRadius() = arc.Radius();
        arc.WorkLength() = arc.ArcLength();
        arc.AngleStep() = static_cast<float>(step);
        arc.WorkStartAngle() = arc.StartAngle();
        arc.WorkSweep() = arc.Sweep();
        arc.HitToolAngle() = e.Tool.Angle;
    } else {
        // The tool's centre runs half its width inside or outside the arc: R 50 and Across 10 give
        // 45 or 55.
        workR = e.Side < 0 ? R - tool.Across / 2 : (e.Side > 0 ? R + tool.Across / 2 : R);
        workR = m.Round(workR, 4);
        if (workR < 0) {
            // The tool is too large to run inside this arc.
            ClearStationRecord(e.Tool);
            return;
        }
        // Measured at the working radius, where the tool's centre runs, and not at the arc's own.
        double L = m.TwoPi() * workR / 360 * std::fabs(s);
        const bool counted = CarriesItsOwnCount(e, m);
        if (e.EndsInside != 0 && !counted) {
            double f = 0, g = 0;
            bool fits = workR > 0;
            if (fits && tool.Along != 0) {
                // f is the angle the tool's length takes up on the path, and g is the same as a
                // length. At workR 50 a tool of 10 gives 11.459 degrees.
                f = std::fabs(360 / (m.TwoPi() * workR / tool.Along));
                g = m.TwoPi() * workR / (360 / f);
            }
            // A tool longer than the arc cannot keep its ends inside, so the setting is cleared
            // and the path keeps its full sweep.
            if (!fits || std::fabs(g) > std::fabs(arc.ArcLength()) || f > std::fabs(S)) {
                e.EndsInside = 0;
            } else {
                if (s < 0) f = -f;
                // Half the tool is taken off at each end, so its edges, not its centre, stop at
                // the ends of the arc.
                a += f / 2;
                s -= f;
                L -= g;
                if (turning) T += f / 2;
            }
        }
        if (arc.StartAdjust() != 0) {
            double d1 = 0;
            // Works at the radius of the tool's path and on what the inset above has left.
            if (AdjustmentAngle(m, arc.StartAdjust(), workR, s, L, d1)) {
                a += d1;
                s -= d1;
                L -= arc.StartAdjust();
                if (turning) T += d1;
            } else {
                arc.StartAdjust() = 0;
            }
        }
        if (arc.EndAdjust() != 0) {
            double d2 = 0;
            // T stays as it is, because it belongs to the start of the path, which an end
            // adjustment does not move.
            if (AdjustmentAngle(m, arc.EndAdjust(), workR, s, L, d2)) {
                s -= d2;
                L -= arc.EndAdjust();
            } else {
                arc.EndAdjust() = 0;
            }
        }
        if (L < 0) {
            e.EndsInside = 0;
            arc.StartAdjust() = 0;
            arc.EndAdjust() = 0;
            L = m.TwoPi() * workR / 360 * std::fabs(s);
        }

        double n = 1;
        PlanePoint first{cx, cy}, last{cx, cy};
        // Only n = 1 and the centre set above are used then, with no step or pitch.
        if (e.Side < 0 && workR == 0) {
            // The tool fills the arc's circle: one hit at the centre.
            step = 0;
            arc.Pitch() = 0;
        } else {
            if (step == 0 && !counted) {
                double p;
                // The order of the limits matters, as the tool's size has the last word. With no
                // increment a tool of 20 wants 5 and gets 4; with an increment of 3 a tool of 3
                // gets 2.
                if (letter == 'A') {
                    p = context.NibbleIncrement > 0 ? static_cast<double>(context.NibbleIncrement)
                                                    : e.Tool.Dims(1) / 4.0;
                    p = std::max(p, 0.1);
                    p = std::min(p, 4.0);
                    p = std::min(p, e.Tool.Dims(1) / 1.5);
                } else {
                    p = std::max(e.Tool.Dims(1) / 4.0, 0.1);
                }
                // Never longer than the path, so the count below is at least 2 and count - 1 is
                // not 0.
                p = std::min(p, L);
                // No length to step along: the next test lets one step cover the arc.
                if (p > 0) {
                    // The whole part makes the real spacing equal to p or wider. A length of 50
                    // with p 4 gives 13 hits, and a sweep of 90 then has a step of 7.5.
                    const double count = std::min(WholePartOf(L / p) + 1, kMostHits);
                    step = s / (count - 1);
                }
            }
            if (counted) {
                n = arc.HitCount();
                // A step shared out by an earlier binding is shared out again in full precision.
                if (static_cast<float>(s / (n - 1)) == static_cast<float>(step)) step = s / (n - 1);
            } else if (m.Round(std::fabs(s), 4) <= m.Round(std::fabs(step), 4) ||
                       step == 0) {
                // One step reaches the end or passes it, so only the two ends are hit.
                step = s;
                n = 2;
            } else {
                // The step is widened to put the last hit on the end: sweep 90 with step 25 gives
                // 4 hits and a step of 30.
                n = std::min(WholePartOf(std::fabs(s) / std::fabs(step)) + 1, kMostHits);
                step = s / (n - 1);
            }
            const PlanePoint d5 = m.Polar(workR, a);
            const PlanePoint d6 = m.Polar(workR, a + s);
            first = {cx + d5.X, cy + d5.Y};
            last = {cx + d6.X, cy + d6.Y};
        }
        arc.WorkStart() = Point{static_cast<float>(first.X), static_cast<float>(first.Y)};
        arc.WorkEnd() = Point{static_cast<float>(last.X), static_cast<float>(last.Y)};
        arc.WorkRadius() = static_cast<float>(workR);
        arc.WorkLength() =
            s == 0 ? 0.0f : static_cast<float>(2 * workR * m.Pi() / (360 / std::fabs(s)));
        arc.AngleStep() = static_cast<float>(step);
        arc.WorkStartAngle() = static_cast<float>(a);
        arc.WorkSweep() = static_cast<float>(s);
        arc.HitToolAngle() = static_cast<float>(T);
        arc.HitCount() = static_cast<std::int16_t>(n);
    }

    // The tool that fills its circle leaves a count of 1, and its one hit is at the centre.
    if (arc.HitCount() == 1) {
        StoreExtent1(e, ExtentBox::At(cx, cy));
    } else {
        StorePitchAlongArc(e);
        ExtentBox hits;
        if (!WalkHits(m, hits, cx, cy, workR, a, s, step)) {
            // No step to walk by: the working ends stand for the hits.
            hits = ExtentBox::Of(arc.WorkStart(), arc.WorkEnd());
        }
        StoreExtent1(e, hits);
    }
    ExtentBox pick = DegreeWalk(e, workR, m);
    const double reach = std::max(tool.Along, tool.Across);
    pick.Widen(reach, reach);
    pick.WidenToFive();
    StoreExtent2(e, pick);
}

}  // namespace

// Measures with a default context, for callers that have none of their own.
ToolAgainstArc MeasureToolAgainstArc(const StationRecord& tool, double startAngle) {
    return MeasureToolAgainstArc(tool, startAngle, BindContext{});
}

// Gives the tool's size along the path and across it, judged at the start of the arc only. With
// start angle 0, a tool at 90 or 270 gives Dims(1) and Dims(2), and one at 0 or 180 gives them
// swapped. At a slanted angle such as 45, Dims(1) serves for both.
ToolAgainstArc MeasureToolAgainstArc(const StationRecord& tool, double startAngle,
                                     const BindContext& context) {
    const Arithmetic m(context);
    const char letter = LetterOf(tool);
    if (letter == 'A') return {tool.Dims(1), tool.Dims(1)};
    if (letter == 'S') return {10, 10};
    const double t = ToolAngle(tool, m);
    // Normalised before comparing, so that start 270 plus 90 matches a tool at 0.
    auto same = [t, &m](double angle) { return t == m.Round(NormaliseAngle(angle), 3); };
    if (same(startAngle + 90) || same(startAngle + 270)) return {tool.Dims(1), tool.Dims(2)};
    if (same(startAngle) || same(startAngle + 180)) return {tool.Dims(2), tool.Dims(1)};
    return {tool.Dims(1), tool.Dims(1)};
}

// The tool is tested once, before any routine can clear or change it. An entity with another code
// is left untouched.
void BindArc(DrawingEntity& entity, const BindContext& context) {
    const bool punching = HasPunchingTool(entity);
    switch (entity.EntityCode) {
        case kCodeArcPattern:
            BindArcPattern(entity, punching, context);
            return;
        case kCodeCircle:
            BindCircle(entity, punching, context);
            return;
        case kCodeArcProfile:
            if (punching) {
                BindNibbledArc(entity, context);
            } else {
                BindCutArc(entity, context);
            }
            return;
        default:
            return;
    }
}

}  // namespace tarnivex
