// Leads of profiles (straight, quarter and half circle), the lead records the splitting passes
// write, and the box and count arithmetic that the line, arc and shape bindings share.
#pragma once

#include <cstdint>

#include "drawing/bind.h"
#include "drawing/entity.h"

namespace tarnivex {

// ---- shared by the binding families -------------------------------------------------------

namespace bindmath {

struct PlanePoint {
    double X = 0;
    double Y = 0;
};

// (length, angle) as an offset, rounded as PolarToCartesian rounds.
PlanePoint Polar(double length, double angle);
// A point stored in a record, rounded to 4 decimals (halves to even).
Point RoundedPoint(double x, double y);
inline PlanePoint AsPlane(const Point& p) { return {p.X, p.Y}; }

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

// Whole part of a quotient of stored (single-precision) values: a quotient that is whole but for
// the rounding of its operands counts as whole. `isWhole` tells which.
double WholePartOf(double quotient, bool* isWhole = nullptr);

// Hit counts live in a 16-bit field.
inline constexpr double kMostHits = 32767;

}  // namespace bindmath

// ---- leads --------------------------------------------------------------------------------

inline constexpr int kLeadIn = 1;
inline constexpr int kLeadOut = 2;  // any value other than kLeadIn

// A straight lead: (X1, Y1) its first point in the direction of travel, (X2, Y2) its last.
struct StraightLead {
    double X1 = 0, Y1 = 0, X2 = 0, Y2 = 0;
    double Length = 0;
    double Angle = 0;
};

// An arc lead as seen from its centre, with its first and last point in the direction of travel.
struct ArcLead {
    double CentreX = 0, CentreY = 0;
    double Radius = 0;
    double StartAngle = 0;
    double Sweep = 0;
    double X1 = 0, Y1 = 0, X2 = 0, Y2 = 0;
};

// Turns the side flag of an arc (positive: away from the centre) into that of a line running the
// same way, and back: used twice with the same sweep it gives the flag again.
std::int16_t LeadArcDirection(std::int16_t flag, double sweep, std::int16_t directionOption);

// Working start and end of a line or arc profile as the leads see them; (0, 0) for other codes.
void LeadWorkingEnds(const DrawingEntity& entity, bindmath::PlanePoint& start,
                     bindmath::PlanePoint& end, const BindContext& context);

StraightLead LineArcLeadPoints(int which, const DrawingEntity& entity, const BindContext& context);
ArcLead LeadArcPoints(int which, const DrawingEntity& entity, const BindContext& context);
// Straight lead of a closed shape, whose profile starts and ends at one point. In the post
// processor's form a double-D starts on its lower flat and a lead-out keeps its own angle.
StraightLead ShapeLeadPoints(int which, const DrawingEntity& entity, const BindContext& context);
// The program generator's forms.
StraightLead LineArcLeadPoints(int which, const DrawingEntity& entity);
StraightLead ShapeLeadPoints(int which, const DrawingEntity& entity);

// Moves the working ends out to the leads' outer ends and widens both boxes by the leads.
void BindLeads(DrawingEntity& entity, const BindContext& context);

// One lead of the entity as a profile record of its own ("Line Profile" or "Arc Profile"), bound.
void BuildLeadRecord(int which, const DrawingEntity& entity, DrawingEntity& record,
                     const BindContext& context);

// Makes a line's or arc's start and end adjustments part of its geometry, then binds it again.
// The post processor rounds the moved ends and the shortened length to 6 decimals.
void ApplyEndAdjustments(DrawingEntity& entity, const BindContext& context);

}  // namespace tarnivex
