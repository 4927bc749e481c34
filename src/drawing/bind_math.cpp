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
    // first is whole and within kWholeDegreesExact: the remainder is taken exactly in integers.
    const long past = (static_cast<long>(first) % 90 + 90) % 90;
    const long toQuarter = step > 0 ? (90 - past) % 90 : past;
    // A degree placed twice changes no side of the box: each is placed once only.
    visit(0);
    long placed = 0;  // the last degree placed
    for (long i = toQuarter == 0 ? 90 : toQuarter; i < count; i += 90) {
        visit(i);
        placed = i;
    }
    if (placed != count - 1) visit(count - 1);
}

namespace {
// Past this many hits the walk over an arc's hits takes finer, evenly spread steps instead.
constexpr double kMostWalkSteps = 65535;
// Hits closer together than this (degrees) are all placed when their box is taken.
constexpr double kLeastShortcutStep = 1e-3;
// Within this many degrees of 0 neighbouring hits' angles keep their order and their distance.
constexpr double kHitAnglesResolved = 1e6;

int QuadrantOf(double normalised) {
    return normalised < 90 ? 0 : (normalised < 180 ? 1 : (normalised < 270 ? 2 : 3));
}
}  // namespace

bool WalkHits(const Arithmetic& m, ExtentBox& box, double cx, double cy, double r, double a0,
              double sweep, double step) {
    if (step == 0 || !IsFinite(step) || !IsFinite(a0) || !IsFinite(sweep) || !IsFinite(r)) {
        return false;
    }
    const double steps = WholePartOf(sweep / step);
    if (steps < 0) return false;
    double visits = steps + 1;
    double used = step;
    if (steps > kMostWalkSteps) {
        visits = kMostWalkSteps + 1;
        used = sweep / kMostWalkSteps;
    }
    auto visit = [&](double i) {
        const PlanePoint p = m.Polar(r, a0 + i * used);
        box.Include(cx + p.X, cy + p.Y);
    };
    if (std::fabs(used) < kLeastShortcutStep || std::fabs(used) > 90) {
        for (double i = 0; i < visits; ++i) visit(i);
        return true;
    }
    // Within a quadrant of the turn x and y each run one way only, and hits at least
    // kLeastShortcutStep apart lie far enough apart for their positions, as computed and
    // rounded, to keep that order: the box of a quadrant's hits is the box of its first and
    // last. So only the ends and the hits on either side of a quadrant boundary are placed.
    auto angleOf = [&](double i) { return NormaliseAngle(a0 + i * used); };
    visit(0);
    double angle = angleOf(0);
    int quadrant = QuadrantOf(angle);
    if (std::fabs(a0) + visits * std::fabs(used) > kHitAnglesResolved) {
        // So far out the angles of neighbouring hits may coincide: every hit is tested.
        for (double i = 1; i < visits; ++i) {
            const int q = QuadrantOf(angleOf(i));
            if (q != quadrant) {
                visit(i - 1);
                visit(i);
                quadrant = q;
            }
        }
        visit(visits - 1);
        return true;
    }
    // The hits' angles run one way and a quadrant's hits follow one another: the first hit past
    // a boundary is sought from where the step would reach it, testing hits as above. The hits
    // placed are those testing every hit places, in the same order, less a hit just placed
    // (placed again it would change no side of the box).
    double at = 0;  // the last hit whose quadrant is known, and the last placed
    for (;;) {
        const double toEdge = used > 0 ? 90.0 * (quadrant + 1) - angle : angle - 90.0 * quadrant;
        double next = std::min(at + std::max(1.0, std::floor(toEdge / std::fabs(used))), visits);
        while (next - 1 > at && QuadrantOf(angleOf(next - 1)) != quadrant) --next;
        int q = quadrant;
        for (; next < visits; ++next) {
            angle = angleOf(next);
            q = QuadrantOf(angle);
            if (q != quadrant) break;
        }
        if (next >= visits) break;
        if (next - 1 != at) visit(next - 1);
        visit(next);
        at = next;
        quadrant = q;
    }
    if (at != visits - 1) visit(visits - 1);
    return true;
}

double WholePartOf(double quotient, bool* isWhole) {
    const double nearest = std::round(quotient);
    const bool whole = std::fabs(quotient - nearest) <= 4e-7 * std::max(1.0, std::fabs(quotient));
    if (isWhole) *isWhole = whole;
    return whole ? nearest : std::floor(quotient);
}

}  // namespace bindmath

}  // namespace tarnivex
