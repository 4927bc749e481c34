/*
 * Binds a rectangle: BindRectangle normalises the angle, then either places the corners straight
 * away or, when a punching tool is present, hands over to RectangleBinder. The binder fits the
 * sizes to the tools, lowers the end adjustment to what the sizes allow and settles the hit
 * fields. The corners and both extents come last, because they are worked out from the final
 * centre and sizes. MeasureToolAgainstShape supplies the tool extents that the sizes are compared
 * with.
 */
#include "drawing/rectangles.h"

#include <algorithm>
#include <cmath>

#include "common/angles.h"
#include "common/numbers.h"
#include "drawing/entity_fields.h"
#include "drawing/entity_helpers.h"
#include "drawing/bind_math.h"

namespace tarnivex {

using namespace bindmath;

namespace {

// An empty shape code gives a blank, which matches none of the letters tested here.
char LetterOf(const StationRecord& tool) {
    return tool.ShapeCode.empty() ? ' ' : tool.ShapeCode[0];
}

bool IsPunchingSlot(const StationRecord& tool) {
    return tool.Defined != 0 && tool.Station.TypeClass >= 10;
}

// Corner points from the centre and the signed sizes, and the box of the four corners.
ExtentBox PlaceCorners(DrawingEntity& e, const Arithmetic& m) {
    const RectangleFields rect(e);
    const double X = rect.Centre().X, Y = rect.Centre().Y;
    const double p1 = rect.Length(), p2 = rect.Width(), A = rect.Angle();
    double length, direction;
    // The signed half diagonal is turned by the shape's angle. For length 10, width 4 and angle 0
    // about (0, 0), the corner is (-5, -2) and the opposite one (5, 2); a negative size puts the
    // start corner on the other side of the centre.
    m.ToPolar(-p1 / 2, -p2 / 2, length, direction);
    const PlanePoint d = m.Polar(length, direction + A);
    rect.Corner() = m.RoundedPoint(X + d.X, Y + d.Y);
    rect.OppositeCorner() = m.RoundedPoint(X - d.X, Y - d.Y);
    rect.FillSpares();

    ExtentBox box = ExtentBox::At(X, Y);
    // The two corners that are not stored are reached by going one length forward from the corner
    // and one length back from the opposite corner, so together the four give the box of a turned
    // rectangle too.
    const PlanePoint along = m.Polar(p1, A);
    const PlanePoint back = m.Polar(p1, A + 180);
    box.Include(rect.Corner().X, rect.Corner().Y);
    box.Include(rect.Corner().X + along.X, rect.Corner().Y + along.Y);
    box.Include(rect.OppositeCorner().X, rect.OppositeCorner().Y);
    box.Include(rect.OppositeCorner().X + back.X, rect.OppositeCorner().Y + back.Y);
    return box;
}

// Made for a single Bind call. The constructor copies the angle and measures both tools, so the
// angle must be normalised beforehand, and the measurements outlast the clearing of Tool2.
class RectangleBinder {
public:
    RectangleBinder(DrawingEntity& e, const Arithmetic& m)
        : e_(e),
          shape_(e),
          m_(m),
          angle_(shape_.Angle()),
          letter_(LetterOf(e.Tool)),
          first_(MeasureToolAgainstShape(e.Tool, angle_)),
          second_(MeasureToolAgainstShape(e.Tool2, angle_)) {}

    void Bind() {
        if (e_.Side == 0) e_.Side = -1;
        // Read now because the branches below overwrite the field, while the choice between them
        // depends on the value the entity came in with.
        const std::int16_t noted = shape_.AreaPunched();
        const bool secondUsable = IsPunchingSlot(e_.Tool2);
        const bool outside = e_.Side > 0;
        const bool largeStation = m_.LargeStation(e_.Tool.Station.TypeClass);
        bool twoTools = false;

        if (outside && secondUsable) {
            twoTools = true;
            if (letter_ == 'A') {
                shape_.EndAdjust() = 0;
            } else if (letter_ == 'B' || letter_ == 'D') {
                // The first tool answers for the length and the second for the width. A tool that
                // lies neither way leaves its term 0, so the limit is then half the full size.
                double e1 = 0, e2 = 0;
                if (first_.Lies) {
                    Grow(1, first_.Along, false);
                    e1 = first_.Along;
                }
                if (second_.Lies) {
                    Grow(2, second_.Across, false);
                    e2 = second_.Across;
                }
                Hold((Size(1) - e1) / 2);
                Hold((Size(2) - e2) / 2);
                shape_.RoundToolValue() = 0;
                shape_.RoundToolValue2() = 0;
            }
            shape_.AreaPunched() = 0;
        } else if (outside) {
            const double d1 = e_.Tool.Dims(1);
            if (largeStation) {
                Grow(1, d1, false);
                Grow(2, d1, false);
                Hold((Size(1) - d1) / 2);
                Hold((Size(2) - d1) / 2);
                shape_.RoundToolValue() = 0;
            } else if (letter_ == 'A') {
                shape_.EndAdjust() = 0;
            } else if (letter_ == 'B' || letter_ == 'D') {
                if (first_.Lies) {
                    Grow(1, first_.Along, false);
                    Grow(2, first_.Across, false);
                    Hold((Size(1) - first_.Along) / 2);
                    Hold((Size(2) - first_.Across) / 2);
                }
                shape_.RoundToolValue() = 0;
            }
            ClearStationRecord(e_.Tool2);
            shape_.RoundToolValue2() = 0;
            shape_.AreaPunched() = 0;
        } else if (noted != 0) {
            // Made by one hit: the rectangle takes the tool's size.
            if (first_.Lies) {
                // The sizes only grow, so a rectangle already larger than the tool keeps its size
                // and does not count as a single hit.
                Grow(1, first_.Along, true);
                Grow(2, first_.Across, true);
                if (FitsTool()) singleHit_ = true;
            }
            shape_.EndAdjust() = shape_.RoundToolValue() = shape_.RoundToolValue2() = 0;
            ClearStationRecord(e_.Tool2);
        } else {
            shape_.AreaPunched() = 0;
            if (secondUsable) {
                twoTools = true;
                if (first_.Lies) Grow(1, first_.Along, true);
                if (second_.Lies) Grow(2, second_.Across, true);
                // With two tools the limit is the size less the extents of both: a length of 100
                // with extents 30 and 5 leaves at most 65.
                Hold(Size(1) - (first_.Along + second_.Along));
                Hold(Size(2) - (first_.Across + second_.Across));
            } else {
                if (largeStation) {
                    const double d1 = e_.Tool.Dims(1), d2 = e_.Tool.Dims(2);
                    if (Size(1) <= d1 && Size(2) <= d2) {
                        shape_.EndAdjust() = 0;
                        shape_.AreaPunched() = -1;
                        singleHit_ = true;
                    } else {
                        Grow(1, d1, true);
                        Grow(2, d1, true);
                        Hold(Size(1) - (d1 + d2));
                        Hold(Size(2) - (d1 + d2));
                    }
                } else if (first_.Lies) {
                    Grow(1, first_.Along, true);
                    Grow(2, first_.Across, true);
                    // Two tool extents covering either size are enough. With an extent of 20
                    // along, a length of 40 qualifies whatever the width is.
                    if (Size(1) <= 2 * first_.Along || Size(2) <= 2 * first_.Across) {
                        shape_.EndAdjust() = 0;
                        shape_.AreaPunched() = -1;
                    }
                    Hold(Size(1) - 2 * first_.Along);
                    Hold(Size(2) - 2 * first_.Across);
                    if (FitsTool()) singleHit_ = true;
                }
                if (letter_ == 'A') {
                    shape_.EndAdjust() = 0;
                } else {
                    shape_.RoundToolValue() = 0;
                }
                ClearStationRecord(e_.Tool2);
                shape_.RoundToolValue2() = 0;
            }
        }

        // Hold may have set a negative limit: length 30 with a tool extent of 20 gives 30 - 40 =
        // -10, which ends here as 0.
        if (shape_.EndAdjust() < 0) shape_.EndAdjust() = 0;
        shape_.Centre() = m_.RoundedPoint(shape_.Centre().X, shape_.Centre().Y);
        ExtentBox box = PlaceCorners(e_, m_);
        // The outline widens by what the tools reach beyond it; with two tools, by the larger.
        double w1 = first_.Along, w2 = first_.Across;
        if (twoTools) {
            w1 = std::max(w1, second_.Along);
            w2 = std::max(w2, second_.Across);
        }
        // Half the tool's extent is added before each store: Extent1 follows the tool's centre,
        // Extent2 its far edge. An inside tool adds nothing to the outline.
        if (outside) box.Widen(w1 / 2, w2 / 2);
        StoreExtent1(e_, singleHit_ ? ExtentBox::At(shape_.Centre().X, shape_.Centre().Y) : box);
        if (outside) box.Widen(w1 / 2, w2 / 2);
        box.WidenToFive();
        StoreExtent2(e_, box);
    }

private:
    // Size 1 is the length, size 2 the width.
    float& SizeField(int i) const { return i == 1 ? shape_.Length() : shape_.Width(); }
    double Size(int i) const { return std::fabs(static_cast<double>(SizeField(i))); }

    // Compared in single precision, because Grow stores the size as a float.
    bool FitsTool() const {
        return static_cast<float>(Size(1)) == static_cast<float>(first_.Along) &&
               static_cast<float>(Size(2)) == static_cast<float>(first_.Across);
    }

    // Size i grows to `extent` keeping its sign (0 stays 0). With the one-side rule the centre
    // first moves so that the edge through the start corner stays where it was.
    void Grow(int i, double extent, bool oneSide) {
        const double size = Size(i);
        if (!(size < extent)) return;
        const int sign = SignOf(SizeField(i));
        if (oneSide && shape_.CornerCode() != 0) {
            // The centre moves by half the growth. From length 10 to 30 it moves 10 along the
            // angle, and the start edge stays put: 5 behind the old centre is 15 behind the new
            // one. For a negative size the sign reverses the move.
            const PlanePoint d = m_.Polar(sign * (extent - size) / 2, i == 1 ? angle_ : angle_ + 90);
            shape_.Centre() = Point{static_cast<float>(shape_.Centre().X + d.X),
                                    static_cast<float>(shape_.Centre().Y + d.Y)};
        }
        SizeField(i) = static_cast<float>(sign * extent);
    }

    // Only ever lowers the end adjustment, so successive calls leave the smallest limit in force.
    void Hold(double limit) {
        if (shape_.EndAdjust() > limit) shape_.EndAdjust() = static_cast<float>(limit);
    }

    DrawingEntity& e_;
    const RectangleFields<DrawingEntity> shape_;
    const Arithmetic& m_;
    double angle_;
    char letter_;
    ToolAgainstShape first_;
    ToolAgainstShape second_;
    bool singleHit_ = false;
};

}  // namespace

ToolAgainstShape MeasureToolAgainstShape(const StationRecord& tool, double shapeAngle) {
    // Angles compared as the stored single-precision values.
    const float a = static_cast<float>(shapeAngle);
    const float t = NormaliseAngle(static_cast<float>(tool.Angle + tool.AngleOffset));
    auto at = [a, t](float turn) { return t == NormaliseAngle(static_cast<float>(a + turn)); };
    if (at(0) || at(180)) return {true, tool.Dims(1), tool.Dims(2)};
    // A tool lying across swaps its dimensions: a 20 by 5 tool at 120 on a shape at 30 gives 5
    // along and 20 across. The match is exact, so a slightly turned tool lies neither way.
    if (at(90) || at(270)) return {true, tool.Dims(2), tool.Dims(1)};
    return {};
}

void BindRectangle(DrawingEntity& entity, const BindContext& context) {
    const Arithmetic m(context);
    const RectangleFields rect(entity);
    // Must come before the binder is built, since its constructor takes a copy of the angle.
    rect.Angle() = NormaliseAngle(rect.Angle());
    if (!HasPunchingTool(entity)) {
        ExtentBox box = PlaceCorners(entity, m);
        StoreExtent1(entity, box);
        box.WidenToFive();
        StoreExtent2(entity, box);
        return;
    }
    RectangleBinder(entity, m).Bind();
}

}  // namespace tarnivex
