// What binding shares below its dispatcher: the settings it reads, the test for a punching
// tool, the pick box, and the box and count arithmetic of the line, arc and shape families.
#pragma once

#include <cstdint>

#include "common/limits.h"
#include "common/suite.h"
#include "drawing/entity.h"
#include "drawing/plane.h"

namespace tarnivex {

// The settings of the running program that binding reads.
struct BindContext {
    std::int16_t DirectionOption = 1;  // the machine's turning sense
    float NibbleIncrement = 0;         // default nibble increment of the material loaded last
    // The post processor binds in its own form (its rounding, short pi and unrounded polar
    // conversion, no code 105, linear patterns keep the sign of their pitch, no cruciform hit on
    // arcs, turning tools on every station class of 20 or more); every other program alike.
    ProgramVariant Variant = ProgramVariant::Tarniprg;

    bool PostForm() const { return Variant == ProgramVariant::Brevlon; }
};

// True when the entity's tool is defined and sits on a punching station (class 10 or more).
bool HasPunchingTool(const DrawingEntity& entity);

// Widens the box (lower-left, upper-right) about its centre so that it is at least a fifth of
// `referenceLength` and at least 5 mm in each direction, and stores it as the pick box.
void SetPickBoxWithMinimum(DrawingEntity& entity, double minX, double minY, double maxX,
                           double maxY, double referenceLength);

// ---- shared by the binding families -------------------------------------------------------

namespace bindmath {

using ::tarnivex::PlanePoint;

// (length, angle) as an offset, rounded as PolarToCartesian rounds.
PlanePoint Polar(double length, double angle);
// A point stored in a record, rounded to 4 decimals (halves to even).
Point RoundedPoint(double x, double y);

// The arithmetic of binding in the running program's form. The post processor rounds with its
// own rounding, takes pi as 3.14159265 and leaves polar offsets unrounded; the other programs
// round halves to even and take the longer pi with offsets rounded to 6 decimals.
class Arithmetic {
public:
    explicit Arithmetic(const BindContext& context);

    bool PostForm() const { return post_; }
    double Pi() const;
    double TwoPi() const;
    double Round(double value, int decimals) const;
    PlanePoint Polar(double length, double angle) const;
    Point RoundedPoint(double x, double y) const;
    void ToPolar(double dx, double dy, double& length, double& angle) const;
    void Rotate(double cx, double cy, double& x, double& y, double angle) const;
    // Tools that turn with an arc, and the rectangle's large-station rules: stations of class 20
    // to 99, or in the post processor every class of 20 or more.
    bool LargeStation(std::int16_t typeClass) const;

private:
    bool post_;
};

// -1, 0 or +1.
int SignOf(double value);

// A box of the plane. An empty box takes its first point whole.
struct ExtentBox {
    double MinX = 0, MinY = 0, MaxX = 0, MaxY = 0;
    bool Empty = true;

    static ExtentBox At(double x, double y);
    static ExtentBox Of(const Point& a, const Point& b);
    void Include(double x, double y);
    void Include(const ExtentBox& other);
    void Widen(double dx, double dy);
    // Five-millimetre minimum: a side shorter than 5 grows to 5 about its middle.
    void WidenToFive();
};

void StoreExtent1(DrawingEntity& entity, const ExtentBox& box);
void StoreExtent2(DrawingEntity& entity, const ExtentBox& box);

// Adds the point at radius r for every whole degree from Round(start) to Round(start + sweep),
// downwards for a negative sweep. A sweep past a full turn visits each degree once only.
void WalkDegrees(ExtentBox& box, double cx, double cy, double r, double start, double sweep);
void WalkDegrees(const Arithmetic& m, ExtentBox& box, double cx, double cy, double r, double start,
                 double sweep);

// Adds the hit positions from a0 over the sweep in steps of `step`, each placed from the centre
// at a0 + i * step. A step of 0, or one that runs away from the sweep, visits nothing: false.
bool WalkHits(const Arithmetic& m, ExtentBox& box, double cx, double cy, double r, double a0,
              double sweep, double step);

// Whole part of a quotient of stored (single-precision) values: a quotient that is whole but for
// the rounding of its operands counts as whole. `isWhole` tells which.
double WholePartOf(double quotient, bool* isWhole = nullptr);

}  // namespace bindmath

}  // namespace tarnivex
