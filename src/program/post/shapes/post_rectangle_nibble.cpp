#include "program/post/shapes/post_rectangle_nibble.h"

#include <cmath>
#include <cstddef>

#include "common/angles.h"
#include "drawing/entity_fields.h"
#include "drawing/entity_helpers.h"
#include "program/post/shapes/split_conventions.h"

namespace tarnivex {

namespace {

bool IsRoundTool(const StationRecord& tool) { return tool.ShapeCode == "A"; }

// How one worker fills its strokes.
struct StrokeForm {
    CornerAngles corners = CornerAngles::Sums;
    bool outside = false;    // the outside side value, the shape's end adjustment at both ends
    bool twoTools = false;   // Tool2 on sides 2 and 4
    bool indexed = false;    // the tool turned to each stroke
    bool fitted = false;     // corner-fitted: short of the next corner
    // Which of its angles tells how a corner-fitted tool that is not turned stands.
    ToolAngleFrom toolAngle = ToolAngleFrom::BothAnglesRounded;
};

bool Odd(int side) { return side % 2 == 1; }

// Each stroke from its corner by its length along its side's rounded direction.
struct FittedLengths {
    double Side13 = 0;
    double Side24 = 0;
};

// A side less the strip of the next side's tool, but at least the own tool's extent along it.
double FittedLength(double side, double next, double own) {
    return std::fabs(side - next) < std::fabs(own) ? own : side - next;
}

FittedLengths FittedOf(const DrawingEntity& shape, const StrokeForm& form) {
    const RectangleFields rect(shape);
    const double L1 = rect.Length(), L2 = rect.Width();
    double P1 = 0, N1 = 0, P2 = 0, N2 = 0;
    if (form.indexed) {
        // Turned to every stroke: its length along it, its width across.
        const double length = shape.Tool.Dims(1), width = shape.Tool.Dims(2);
        P1 = L1 < 0 ? -length : length;
        N1 = L1 < 0 ? -width : width;
        P2 = L2 < 0 ? -length : length;
        N2 = L2 < 0 ? -width : width;
    } else {
        // With one tool the neighbouring strip is the same tool's: N1 = P1 and N2 = P2.
        const SideExtents first = ToolExtentsAlongSides(shape, shape.Tool, form.toolAngle);
        const SideExtents second =
            form.twoTools ? ToolExtentsAlongSides(shape, shape.Tool2, form.toolAngle) : first;
        P1 = first.W;
        N2 = first.H;
        P2 = second.H;
        N1 = second.W;
    }
    return {FittedLength(L1, N1, P1), FittedLength(L2, N2, P2)};
}

void WriteStrokes(PassOutput& output, const DrawingEntity& shape, const StrokeForm& form) {
    SplitOutput out(output, shape, SourceLeads::Drop);
    const RectangleCorners c = CornersOf(shape, form.corners);
    const RectangleFields rect(shape);
    const SideDirections a = SideDirectionsOf(rect.Angle());
    const FittedLengths fitted = form.fitted ? FittedOf(shape, form) : FittedLengths{};
    const std::int16_t side = DirectionRule(shape, form.outside ? DirectionForm::Outside : DirectionForm::Inside,
                                            output.Run.Bind.DirectionOption);
    for (int k = 1; k <= 4 && out.Writing(); ++k) {
        const bool second = form.twoTools && !Odd(k);
        DrawingEntity r = ShapeOutputRecord(out, kCodeLineProfile, second ? MakingTool::Second : MakingTool::First);
        const SplitPoint from = c(k);
        const SplitPoint to =
            form.fitted ? StepFrom(from, Odd(k) ? fitted.Side13 : fitted.Side24, a[static_cast<std::size_t>(k - 1)])
                        : c(k + 1);
        SetLine(r, from, to);
        const LineFields line(r);
        const bool round = IsRoundTool(r.Tool);
        if (form.fitted || form.indexed) {
            line.Pitch() = 0;
        } else if (form.twoTools) {
            line.Pitch() = round ? (Odd(k) ? rect.RoundToolValue() : rect.RoundToolValue2()) : 0.0f;
        } else {
            line.Pitch() = rect.RoundToolValue();
        }
        if (form.outside) {
            line.StartAdjust() = rect.EndAdjust();
            line.EndAdjust() = rect.EndAdjust();
        } else if (form.fitted) {
            line.EndAdjust() = rect.EndAdjust();
        }
        r.Side = side;
        // Only an outside stroke of a round tool that is not turned nibbles out to its ends.
        r.EndsInside = form.outside && !form.indexed && round ? 0 : -1;
        if (form.indexed) r.Tool.Angle = static_cast<float>(NormaliseAngle(static_cast<double>(line.Direction()) - r.Tool.AngleOffset));
        out.Write(r, k == 4 ? SplitPlace::Last : SplitPlace::Middle);
    }
}

constexpr StrokeForm kOutside{CornerAngles::Sums, true, false, false, false};
constexpr StrokeForm kOutsideIndexed{CornerAngles::Sums, true, false, true, false};
constexpr StrokeForm kOutsideTwoTools{CornerAngles::RoundedSides, true, true, false, false};
constexpr StrokeForm kInsideRound{CornerAngles::Sums, false, false, false, false};
constexpr StrokeForm kInsideRoundTwoTools{CornerAngles::RoundedSides, false, true, false, false};
constexpr StrokeForm kInsideTwoTools{CornerAngles::RoundedSides, false, true, false, true};
constexpr StrokeForm kInsideIndexed{CornerAngles::RoundedSides, false, false, true, true};
// The one tool as it stands, told by the angle after Station alone.
constexpr StrokeForm kInside{CornerAngles::RoundedSides, false, false, false, true, ToolAngleFrom::StationAngleAsStored};

}  // namespace

void RectangleOutsideTwoToolNibble(PassOutput& output, DrawingEntity& shape) { WriteStrokes(output, shape, kOutsideTwoTools); }
void RectangleOutsideIndexedNibble(PassOutput& output, DrawingEntity& shape) { WriteStrokes(output, shape, kOutsideIndexed); }
void RectangleOutsideNibble(PassOutput& output, DrawingEntity& shape) { WriteStrokes(output, shape, kOutside); }
void RectangleInsideRoundTwoToolNibble(PassOutput& output, DrawingEntity& shape) {
    WriteStrokes(output, shape, kInsideRoundTwoTools);
}
void RectangleInsideRoundNibble(PassOutput& output, DrawingEntity& shape) { WriteStrokes(output, shape, kInsideRound); }
void RectangleInsideTwoToolNibble(PassOutput& output, DrawingEntity& shape) { WriteStrokes(output, shape, kInsideTwoTools); }
void RectangleInsideIndexedNibble(PassOutput& output, DrawingEntity& shape) { WriteStrokes(output, shape, kInsideIndexed); }
void RectangleInsideNibble(PassOutput& output, DrawingEntity& shape) { WriteStrokes(output, shape, kInside); }

void ShapeRectangleOutsideNibble(PassOutput& output, DrawingEntity& shape) { WriteStrokes(output, shape, kOutside); }
void ShapeRectangleOutsideIndexedNibble(PassOutput& output, DrawingEntity& shape) {
    WriteStrokes(output, shape, kOutsideIndexed);
}
void ShapeRectangleInsideRoundNibble(PassOutput& output, DrawingEntity& shape) { WriteStrokes(output, shape, kInsideRound); }
void ShapeRectangleOutsideTwoToolNibble(PassOutput& output, DrawingEntity& shape) {
    WriteStrokes(output, shape, kOutsideTwoTools);
}
void ShapeRectangleInsideRoundTwoToolNibble(PassOutput& output, DrawingEntity& shape) {
    WriteStrokes(output, shape, kInsideRoundTwoTools);
}
void ShapeRectangleInsideNibble(PassOutput& output, DrawingEntity& shape) { WriteStrokes(output, shape, kInside); }
void ShapeRectangleInsideIndexedNibble(PassOutput& output, DrawingEntity& shape) {
    WriteStrokes(output, shape, kInsideIndexed);
}
void ShapeRectangleInsideTwoToolNibble(PassOutput& output, DrawingEntity& shape) {
    WriteStrokes(output, shape, kInsideTwoTools);
}

}  // namespace tarnivex
