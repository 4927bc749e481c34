#include "drawing/bind_math.h"

#include <algorithm>
#include <cmath>

#include "common/angles.h"
#include "common/numbers.h"

namespace tarnivex {

bool HasPunchingTool(const DrawingEntity& e) {
    return e.Tool.Defined != 0 && e.Tool.Station.TypeClass >= 10;
}

void SetPickBoxWithMinimum(DrawingEntity& e, double minX, double minY, double maxX, double maxY,
                           double referenceLength) {
    auto atLeast = [](double& lo, double& hi, double size) {
        const double w = hi - lo;
        if (w < size) {
            lo -= (size - w) / 2;
            hi += (size - w) / 2;
        }
    };
    atLeast(minX, maxX, referenceLength / 5);
    atLeast(minY, maxY, referenceLength / 5);
    atLeast(minX, maxX, 5);
    atLeast(minY, maxY, 5);
    e.Extent2(1) = Point{static_cast<float>(minX), static_cast<float>(minY)};
    e.Extent2(2) = Point{static_cast<float>(maxX), static_cast<float>(maxY)};
}

// ---- shared by the binding families -------------------------------------------------------

namespace bindmath {

PlanePoint Polar(double length, double angle) { return PolarOffset(length, angle, PolarForm::Rounded); }

Point RoundedPoint(double x, double y) {
    return Point{static_cast<float>(RoundHalfEven(x, 4)), static_cast<float>(RoundHalfEven(y, 4))};
}

Arithmetic::Arithmetic(const BindContext& context) : post_(context.PostForm()) {}

double Arithmetic::Pi() const { return post_ ? kShortPi : kSuitePi; }
double Arithmetic::TwoPi() const { return post_ ? 6.2831853 : 6.28318530717958; }

double Arithmetic::Round(double value, int decimals) const {
    return post_ ? RoundDecimals(value, decimals) : RoundHalfEven(value, decimals);
}

PlanePoint Arithmetic::Polar(double length, double angle) const {
    return PolarOffset(length, angle, post_ ? PolarForm::Raw : PolarForm::Rounded);
}

Point Arithmetic::RoundedPoint(double x, double y) const {
    return Point{static_cast<float>(Round(x, 4)), static_cast<float>(Round(y, 4))};
}

void Arithmetic::ToPolar(double dx, double dy, double& length, double& angle) const {
    CartesianToPolar(dx, dy, length, angle, post_ ? PolarForm::Raw : PolarForm::Rounded);
}

void Arithmetic::Rotate(double cx, double cy, double& x, double& y, double angle) const {
    RotatePoint(cx, cy, x, y, angle, post_ ? PolarForm::Raw : PolarForm::Rounded);
}

bool Arithmetic::LargeStation(std::int16_t typeClass) const {
    return post_ ? typeClass >= 20 : IsStation20To99(typeClass);
}

int SignOf(double value) { return value > 0 ? 1 : (value < 0 ? -1 : 0); }

ExtentBox ExtentBox::At(double x, double y) {
    ExtentBox box;
    box.Include(x, y);
    return box;
}

ExtentBox ExtentBox::Of(const Point& a, const Point& b) {
    ExtentBox box = At(a.X, a.Y);
    box.Include(b.X, b.Y);
    return box;
}

void ExtentBox::Include(double x, double y) {
    if (Empty) {
        MinX = MaxX = x;
        MinY = MaxY = y;
        Empty = false;
        return;
    }
    MinX = std::min(MinX, x);
    MaxX = std::max(MaxX, x);
    MinY = std::min(MinY, y);
    MaxY = std::max(MaxY, y);
}

void ExtentBox::Include(const ExtentBox& other) {
    if (other.Empty) return;
    Include(other.MinX, other.MinY);
    Include(other.MaxX, other.MaxY);
}

void ExtentBox::Widen(double dx, double dy) {
    MinX -= dx;
    MaxX += dx;
    MinY -= dy;
    MaxY += dy;
}

void ExtentBox::WidenToFive() {
    const double w = MaxX - MinX;
    if (w < 5) {
        MinX -= (5 - w) / 2;
        MaxX += (5 - w) / 2;
    }
    const double h = MaxY - MinY;
    if (h < 5) {
        MinY -= (5 - h) / 2;
        MaxY += (5 - h) / 2;
    }
}

namespace {

void StoreBox(Array1<Point, 2>& extent, const ExtentBox& box) {
    extent(1) = Point{static_cast<float>(box.MinX), static_cast<float>(box.MinY)};
    extent(2) = Point{static_cast<float>(box.MaxX), static_cast<float>(box.MaxY)};
}

}  // namespace

void StoreExtent1(DrawingEntity& entity, const ExtentBox& box) { StoreBox(entity.Extent1, box); }
void StoreExtent2(DrawingEntity& entity, const ExtentBox& box) { StoreBox(entity.Extent2, box); }

namespace {
// Whole degrees up to this far from 0 are added and reduced to a turn exactly.
constexpr double kWholeDegreesExact = 1e6;
}  // namespace

void WalkDegrees(ExtentBox& box, double cx, double cy, double r, double start, double sweep) {
    WalkDegrees(Arithmetic(BindContext{}), box, cx, cy, r, start, sweep);
}

void WalkDegrees(const Arithmetic& m, ExtentBox& box, double cx, double cy, double r, double start,
                 double sweep) {
    if (!IsFinite(start) || !IsFinite(sweep) || !IsFinite(r)) return;
    const double first = NearestWhole(start);
    const double last = NearestWhole(start + sweep);
    const double step = sweep < 0 ? -1 : 1;
    const double span = (last - first) * step;  // whole degrees still to walk
    if (span < 0) return;
    // Past a full turn the positions repeat.
    const long count = static_cast<long>(std::min(span, 360.0)) + 1;
    auto visit = [&](long i) {
        const PlanePoint p = m.Polar(r, first + step * static_cast<double>(i));
        box.Include(cx + p.X, cy + p.Y);
    };
    if (std::fabs(first) > kWholeDegreesExact) {
        // So far out the degrees are no longer whole steps apart: every one is visited.
        for (long i = 0; i < count; ++i) visit(i);
        return;
    }
    // Between two quarter points (0, 90, 180, 270 degrees) x and y each run one way only, and
    // whole degrees lie far enough apart for their rounded positions to keep that order. The
    // box of the walk is then the box of its ends and of the quarter points it passes, visited
    // in the walk's order.
    const long past = (static_cast<long>(std::fmod(first, 90.0)) + 90) % 90;
    const long toQuarter = step > 0 ? (90 - past) % 90 : past;
    visit(0);
    for (long i = toQuarter; i < count; i += 90) visit(i);
    visit(count - 1);
}

double WholePartOf(double quotient, bool* isWhole) {
    const double nearest = std::round(quotient);
    const bool whole = std::fabs(quotient - nearest) <= 4e-7 * std::max(1.0, std::fabs(quotient));
    if (isWhole) *isWhole = whole;
    return whole ? nearest : std::floor(quotient);
}

}  // namespace bindmath

}  // namespace tarnivex
