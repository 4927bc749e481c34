// What the post's rectangle and rounded-rectangle workers share, whether they append to the pass
// output or to the shape drawing: how a record is made, the corners of a rectangle, the line
// record, the side value of a line and a rectangular tool's extents along the sides.
//
// Everything is worked out in double precision with the post's arithmetic (its polar conversion
// without rounding, its decimal rounding) and stored in the record's Single fields: coordinates
// and lengths rounded to 4 decimals, angles to 3, wherever a worker rounds.
#pragma once

#include <array>
#include <cstdint>

#include "drawing/entity.h"
#include "drawing/leads.h"
#include "drawing/plane.h"
#include "program/post/shapes/split_output.h"

namespace tarnivex {

using SplitPoint = PlanePoint;

// ---- making a record ------------------------------------------------------------------------

// Which of the shape's two tags (the integers after RecordCount) a worker's records take.
enum class CopiedTags { Both, FirstOnly, SecondOnly, Neither };
// The shape's tool that makes a record: its Tool, or its Tool2 on the strokes a worker gives it.
enum class MakingTool { First, Second };

// A cleared record of the code with its name, the tags the worker copies and a copy of the
// making tool in its Tool. The rest (leads, end action, the shape's Tool2) is placed by the
// worker: SplitOutput::Write gives the leads by the output's SourceLeads and the end action to
// the record written Last or Only; a record that takes the shape's Tool2 gets it by
// CopyStationRecord (binding keeps it only under a "U" or "P" tool).
DrawingEntity ShapeOutputRecord(const SplitOutput& out, std::int16_t code,
                                MakingTool tool = MakingTool::First,
                                CopiedTags tags = CopiedTags::Both);

// ---- geometry -------------------------------------------------------------------------------

// The post's rounding to 4 decimals (coordinates, lengths) and to 3 (angles).
double RoundLength(double value);
double RoundAngle(double value);

// p + (length at angle degrees) in the post's raw polar form, each coordinate rounded to 4
// decimals: one step of a corner or path construction.
SplitPoint StepFrom(SplitPoint p, double length, double angle);

// The line fields of a "Line Profile" from start to end: its start and end, its middle rounded,
// its length (of end - start) rounded to 4 decimals and its direction (0 <= angle < 360) rounded
// to 3.
void SetLine(DrawingEntity& line, SplitPoint start, SplitPoint end);

// A "Grid Pattern" over a rectangle's area: k1 hits a row p1 apart along `angle`, k2 rows p2
// apart, the first hit in the corner at (-(L1 - W)/2, -(L2 - H)/2) of the shape's frame, where
// W and H are the tool's extents along the sides.
void SetAreaGrid(DrawingEntity& grid, SplitPoint c, double L1, double L2, double W, double H, float angle,
                 double k1, double k2);

// The four side directions a0, a90, a180, a270 of a shape turned by `angle` (its Params(10)):
// angle + 90 k, normalised, rounded to 3 decimals.
using SideDirections = std::array<double, 4>;
SideDirections SideDirectionsOf(double angle);

// Which angles lay the sides: the sums Params(10) + 90 k as they are, or the rounded side
// directions; each worker says which.
enum class CornerAngles { Sums, RoundedSides };

// C1 = Points(1) as stored; C2, C3, C4 each the one before plus a side (Params(1) at the first
// angle, Params(2) at the second, Params(1) at the third), rounded to 4 decimals. Sides are
// C1-C2, C2-C3, C3-C4, C4-C1: anticlockwise when both lengths are positive.
struct RectangleCorners {
    std::array<SplitPoint, 4> C{};
    // Corner k, 1 to 5, with corner 5 the first again.
    SplitPoint operator()(int k) const { return C[static_cast<std::size_t>((k - 1) % 4)]; }
};
RectangleCorners CornersOf(const DrawingEntity& shape, CornerAngles angles);

// ---- the side value of a line --------------------------------------------------------------

// The side form takes the shape's SideFlag (-1, 0, +1; any other value as 0); the inside form
// counts it as -1 and the outside form as +1, whatever it holds.
enum class DirectionForm { Side, Inside, Outside };

// True when exactly one of Params(1) > 0 and Params(2) > 0 holds (0 counts as not above 0).
bool IsMirrored(const DrawingEntity& shape);

// s x m, negated for a mirrored shape, with m = +1 for direction option 1 and -1 otherwise.
std::int16_t DirectionRule(const DrawingEntity& shape, DirectionForm form,
                           std::int16_t directionOption);

// ---- a rectangular tool against the sides --------------------------------------------------

// The angle compared with the side directions: the tool's two angles added, normalised and
// rounded to 3 decimals and compared as doubles; or the angle after Station alone, as stored,
// compared with each direction converted to a Single.
enum class ToolAngleFrom { BothAnglesRounded, StationAngleAsStored };

// The tool's extent W along the first side and H along the second: Dims(1), Dims(2) when the
// tool stands along a0 or a180, swapped along a90 or a270, both 0 (Lies false) otherwise; W takes
// the sign of Params(1) and H that of Params(2).
struct SideExtents {
    double W = 0;
    double H = 0;
    bool Lies = false;
};
SideExtents ToolExtentsAlongSides(const DrawingEntity& shape, const StationRecord& tool,
                                  ToolAngleFrom angle);

}  // namespace tarnivex
