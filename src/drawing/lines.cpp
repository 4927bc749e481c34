#include "drawing/lines.h"

#include <algorithm>
#include <cmath>

#include "common/angles.h"
#include "common/numbers.h"
#include "drawing/entity_fields.h"
#include "drawing/leads.h"

namespace tarnivex {

using namespace bindmath;

namespace {

char LetterOf(const StationRecord& tool) {
    return tool.ShapeCode.empty() ? ' ' : tool.ShapeCode[0];
}

void MidpointStep(DrawingEntity& e, const Arithmetic& m) {
    const LineFields line(e);
    line.Middle() = m.RoundedPoint((static_cast<double>(line.Start().X) + line.End().X) / 2,
                                   (static_cast<double>(line.Start().Y) + line.End().Y) / 2);
    line.MiddleCopy() = line.Middle();
}

void SetPickBox(DrawingEntity& e, const ExtentBox& box, double referenceLength) {
    SetPickBoxWithMinimum(e, box.MinX, box.MinY, box.MaxX, box.MaxY, referenceLength);
}

// Pick-box widening for hits: 5, or the tool's size when a punching tool is larger.
double HitReach(const DrawingEntity& e, bool punching) {
    return punching && e.Tool.Dims(1) > 5 ? e.Tool.Dims(1) : 5.0;
}

void BindMove(DrawingEntity& e, const Arithmetic& m) {
    const LineFields line(e);
    MidpointStep(e, m);
    line.WorkStart() = line.Start();
    line.WorkEnd() = line.End();
    line.WorkLength() = line.Length();
    const ExtentBox box = ExtentBox::Of(line.Start(), line.End());
    StoreExtent1(e, box);
    SetPickBox(e, box, line.Length());
}

void BindLinearPattern(DrawingEntity& e, bool punching, const Arithmetic& m) {
    const LinearPatternFields line(e);
    line.Start() = line.FirstHit();
    line.End() = line.LastHit();
    MidpointStep(e, m);
    double length, direction;
    m.ToPolar(static_cast<double>(line.LastHit().X) - line.FirstHit().X,
              static_cast<double>(line.LastHit().Y) - line.FirstHit().Y, length, direction);
    line.Length() = static_cast<float>(m.Round(length, 4));
    line.Direction() = static_cast<float>(m.Round(direction, 3));
    line.WorkLength() = line.Length();
    // The post processor's pattern keeps the sign of its pitch: its rows run either way.
    if (!m.PostForm() && SignOf(line.Pitch()) != SignOf(line.Length()))
        line.Pitch() = -line.Pitch();
    ExtentBox box = ExtentBox::Of(line.FirstHit(), line.LastHit());
    StoreExtent1(e, box);
    const double r = HitReach(e, punching);
    box.Widen(r, r);
    SetPickBox(e, box, line.Length());
}

void BindCutLine(DrawingEntity& e, const BindContext& context) {
    const LineFields line(e);
    const Arithmetic m(context);
    MidpointStep(e, m);
    line.WorkStart() = line.Start();
    line.WorkEnd() = line.End();
    double working = line.Length();
    if (line.StartAdjust() != 0) {
        const PlanePoint d = m.Polar(line.StartAdjust(), line.Direction());
        line.WorkStart() = Point{static_cast<float>(line.Start().X + d.X),
                                 static_cast<float>(line.Start().Y + d.Y)};
        working -= line.StartAdjust();
    }
    if (line.EndAdjust() != 0) {
        const PlanePoint d = m.Polar(line.EndAdjust(), static_cast<double>(line.Direction()) + 180);
        line.WorkEnd() = Point{static_cast<float>(line.End().X + d.X),
                               static_cast<float>(line.End().Y + d.Y)};
        working -= line.EndAdjust();
    }
    line.WorkLength() = static_cast<float>(working);
    ExtentBox box = ExtentBox::Of(line.WorkStart(), line.WorkEnd());
    StoreExtent1(e, box);
    box.Include(line.Start().X, line.Start().Y);
    box.Include(line.End().X, line.End().Y);
    SetPickBox(e, box, line.Length());
    BindLeads(e, context);
}

// The largest pitch P that the tool allows along a working length L, and the length whose
// quotient by P gives the first count.
struct PitchRule {
    double P = 0;
    double Reach = 0;
};

PitchRule LargestPitch(const DrawingEntity& e, const BindContext& context,
                       const ToolAgainstLine& tool, double L) {
    const LineFields line(e);
    const char letter = LetterOf(e.Tool);
    const double W = tool.Along;
    const double H = tool.Across;
    const double R = tool.CornerRadius;
    double P = 0;
    double reach = L;
    switch (letter) {
        case 'A':
            if (line.Pitch() != 0) {
                P = std::fabs(line.Pitch());
            } else if (context.NibbleIncrement != 0) {
                P = std::fabs(context.NibbleIncrement);
            } else {
                P = std::min(std::clamp(W / 4, 0.1, 4.0), W / 1.5);
            }
            break;
        case 'C':
        case 'E':
            P = W - 2 * R;
            reach = L + W - 2 * R;
            break;
        case 'F':
            P = W - H;
            reach = L + W - H;
            break;
        case 'B':
        case 'D':
            P = W;
            reach = L + W;
            break;
        default:
            P = line.Pitch();
            reach = L + W;
            break;
    }
    return {P, reach};
}

// Number of hits and pitch along the working length L, by the tool's letter.
void CountHitsAlong(const DrawingEntity& e, const BindContext& context, const ToolAgainstLine& tool,
                    double L, bool adjusted, double& n, double& pitch) {
    const char letter = LetterOf(e.Tool);
    const auto [P, reach] = LargestPitch(e, context, tool, L);

    n = 1;
    pitch = 0;
    // A largest pitch of 0 or less, or a line with no length to step along, gets one hit.
    const double quotient = P > 0 ? reach / P : -1;
    if (quotient > kMostHits) {
        n = kMostHits;
    } else if (quotient >= 0) {
        bool whole = false;
        n = WholePartOf(quotient, &whole) + 1;
        if (whole) n -= 1;
        if (n < 1) n = 1;
    }
    if (n == 1) {
        if (letter == 'A' && adjusted && L > 0.1) {
            n = 2;
            pitch = L;
        }
    } else {
        const Arithmetic m(context);
        pitch = m.Round(L / (n - 1), 3);
        if (pitch > P && n < kMostHits) {
            n += 1;
            pitch = m.Round(L / (n - 1), 3);
        }
    }
}

// A stroke whose splitter counted its hits over the whole line: the count and pitch share out the
// length, which is also its working length. Counting again from the pitch or the tool, or
// keeping the tool's ends inside, would change the hits the splitter chose. A line bound here
// before has a shorter working length when its ends were kept inside, and a pitch rounded to 3
// decimals, so it looks like this only when that pitch shares out its length exactly, and then
// its tool gives it the same count and pitch again.
bool CarriesItsOwnCount(const DrawingEntity& e) {
    const LineFields line(e);
    const double n = line.HitCount();
    const double pitch = line.Pitch();
    const double length = line.Length();
    if (n < 2 || !(pitch > 0) || line.StartAdjust() != 0 || line.EndAdjust() != 0) return false;
    if (line.WorkLength() != line.Length()) return false;
    // Coordinates rounded to 4 decimals leave a stroke that shares another's pitch (the second
    // flat of a double-D) a little off.
    return std::fabs(pitch * (n - 1) - length) <= 5e-4 + 1e-6 * std::fabs(length);
}

// A stroke whose splitter gave it a count and pitch for the travel between its ends kept
// inside (the axis stroke of a slot as wide as its tool): they share out the working length
// exactly, no wider apart than the tool allows. Counting again from the tool would drop the
// pitch the shape asked for; a line bound here before looks like this only when counting again
// gives the same hits.
bool CarriesItsOwnCountWithin(const DrawingEntity& e, const BindContext& context,
                              const ToolAgainstLine& tool, double L) {
    const LineFields line(e);
    const double n = line.HitCount();
    const double pitch = line.Pitch();
    if (e.EndsInside == 0 || n < 2 || !(pitch > 0) || !(L > 0)) return false;
    if (pitch > LargestPitch(e, context, tool, L).P + 5e-4) return false;
    return std::fabs(pitch * (n - 1) - L) <= 5e-4 + 1e-6 * L;
}

void BindNibbledLine(DrawingEntity& e, const BindContext& context) {
    const LineFields line(e);
    const Arithmetic m(context);
    MidpointStep(e, m);
    line.Direction() = NormaliseAngle(line.Direction());
    const double a = line.Direction();
    const ToolAgainstLine tool = MeasureToolAgainstLine(e.Tool, a, context);
    const double W = tool.Along;
    const double H = tool.Across;

    const bool counted = CarriesItsOwnCount(e);
    const bool adjusted = e.Side != 0 || line.StartAdjust() != 0 || line.EndAdjust() != 0 ||
                          (e.EndsInside != 0 && !counted);
    PlanePoint s = PointOf(line.Start());
    PlanePoint end = PointOf(line.End());
    double L = line.Length();
    if (adjusted) {
        auto move = [&m](PlanePoint& p, double length, double angle, double sense) {
            const PlanePoint d = m.Polar(length, angle);
            p.X += sense * d.X;
            p.Y += sense * d.Y;
        };
        if (line.StartAdjust() != 0) {
            move(s, line.StartAdjust(), a, 1);
            L -= line.StartAdjust();
        }
        if (line.EndAdjust() != 0) {
            move(end, line.EndAdjust(), a, -1);
            L -= line.EndAdjust();
        }
        if (e.EndsInside != 0 && !counted) {
            move(s, W / 2, a, 1);
            move(end, W / 2, a, -1);
            L -= W;
        }
        if (e.Side != 0) {
            const bool right = (e.Side > 0 && context.DirectionOption == 1) ||
                               (e.Side < 0 && context.DirectionOption != 1);
            const double sideDirection = right ? a - 90 : a + 90;
            move(s, H / 2, sideDirection, 1);
            move(end, H / 2, sideDirection, 1);
        }
    }

    double n = line.HitCount();
    double pitch = line.Pitch();
    if (!counted && !CarriesItsOwnCountWithin(e, context, tool, L))
        CountHitsAlong(e, context, tool, L, adjusted, n, pitch);

    if (adjusted) {
        line.WorkStart() = Point{static_cast<float>(s.X), static_cast<float>(s.Y)};
        line.WorkEnd() = Point{static_cast<float>(end.X), static_cast<float>(end.Y)};
        line.WorkLength() = static_cast<float>(L);
    } else {
        line.WorkStart() = line.Start();
        line.WorkEnd() = line.End();
        line.WorkLength() = line.Length();
    }
    line.Pitch() = static_cast<float>(pitch);
    line.HitCount() = static_cast<std::int16_t>(n);

    StoreExtent1(e, ExtentBox::Of(line.WorkStart(), line.WorkEnd()));
    ExtentBox pick = ExtentBox::Of(line.Start(), line.End());
    const double r = HitReach(e, true);
    pick.Widen(r, r);
    SetPickBox(e, pick, line.Length());
}

}  // namespace

ToolAgainstLine MeasureToolAgainstLine(const StationRecord& tool, double lineAngle) {
    return MeasureToolAgainstLine(tool, lineAngle, BindContext{});
}

ToolAgainstLine MeasureToolAgainstLine(const StationRecord& tool, double lineAngle,
                                       const BindContext& context) {
    const Arithmetic m(context);
    ToolAgainstLine out;
    if (LetterOf(tool) == 'A') {
        out.Along = out.Across = tool.Dims(1);
        out.CornerRadius = 0;
        return out;
    }
    const double t = m.Round(NormaliseAngle(static_cast<double>(tool.Angle) + tool.AngleOffset), 3);
    auto same = [t, &m](double angle) { return t == m.Round(NormaliseAngle(angle), 3); };
    if (same(lineAngle) || same(lineAngle + 180)) {
        out = {tool.Dims(1), tool.Dims(2), tool.Dims(4)};
    } else if (same(lineAngle + 90) || same(lineAngle + 270)) {
        out = {tool.Dims(2), tool.Dims(1), tool.Dims(4)};
    }
    return out;
}

void BindLine(DrawingEntity& entity, const BindContext& context) {
    const bool punching = HasPunchingTool(entity);
    const Arithmetic m(context);
    switch (entity.EntityCode) {
        case kCodeLineLike:
            // The post processor has no line-like entity.
            if (m.PostForm()) return;
            [[fallthrough]];
        case kCodeMove:
            // A move that carries a punching tool keeps what it has.
            if (!punching) BindMove(entity, m);
            return;
        case kCodeLinearPattern:
            BindLinearPattern(entity, punching, m);
            return;
        case kCodeLineProfile:
        case kCodeProfile521:
        case kCodeProfile522:
            if (punching) {
                BindNibbledLine(entity, context);
            } else {
                BindCutLine(entity, context);
            }
            return;
        default:
            return;
    }
}

}  // namespace tarnivex
