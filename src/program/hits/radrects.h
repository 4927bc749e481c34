// Rad-rect shapes (155): a rectangle with rounded corners, also a rad-square. Without a usable
// tool a cut outline of four sides and four corner arcs, on a cutting head the same outline from
// the middle of a side with its leads, with a round punch that outline nibbled, with a rad-square
// or rad-rect punch the whole area punched out or the four sides nibbled. SplitRadRectShape
// (split.h) picks one worker; no worker changes the shape it is given.
#pragma once

#include <cstdint>
#include <optional>

#include "common/suite.h"
#include "drawing/entity.h"
#include "program/hits/hits_run.h"
#include "program/hits/split.h"

namespace tarnivex {

// Travel sense of a cut outline: 1 counter-clockwise, -1 clockwise, 0 as the signs of length and
// width run. Empty when the side is -1 or 1 and material field 23 lies outside -1..1: such a
// shape is left out.
std::optional<std::int16_t> RadRectTravelSense(std::int16_t side, std::int16_t materialField23,
                                               std::int16_t directionOption);

// The six workers, and None for a shape that is left out.
enum class RadRectWorker {
    None,
    Profile,
    ProfileFromLead,
    NibbleRound,
    PunchArea,
    NibbleSides,
    NibbleSidesTurned,
};

struct RadRectChoice {
    RadRectWorker Worker = RadRectWorker::None;
    std::int16_t Sense = 0;  // of the profile workers
    // A punching tool that cannot make the shape: it is taken off and the outline is cut.
    bool ClearsTool = false;
};

// The worker by the shape's tool, side and area flag, and the machine and material settings.
RadRectChoice ChooseRadRectWorker(const DrawingEntity& shape, const Suite& settings);

// The outline from the corner at the start of the first side: side, corner arc, four times. The
// shape's lead-in and second tool ride on the first side, its lead-out and end action on the
// last arc.
void ProfileRadRect(PassOutput& output, const DrawingEntity& shape, std::int16_t sense);
// The outline from the middle of the side at the +L end, where the leads meet it, in five sides
// and four arcs; the leads become strokes of their own and the end action goes on the last
// stroke written.
void ProfileRadRectFromLead(PassOutput& output, const DrawingEntity& shape, std::int16_t sense);
// The outline of ProfileRadRect in the sense it is drawn, nibbled with a round punch; no leads,
// no second tool.
void NibbleRadRectRound(PassOutput& output, const DrawingEntity& shape);

// The whole area in one record: one punch, one stroke through the centre, or a grid. A tool that
// lies along no side of the shape, a grid the tool's corners leave no pitch for, or one past
// 16-bit counts writes nothing and leaves a warning.
void PunchRadRectArea(PassOutput& output, const DrawingEntity& shape);

// Four strokes along the sides of the shape's bounding rectangle; those along the length stop
// short by the tool's size along it less its corners. The fixed tool must lie along a side, or
// nothing is written but a warning; the turned tool is turned to each stroke.
void NibbleRadRectSides(PassOutput& output, const DrawingEntity& shape);
void NibbleRadRectSidesTurned(PassOutput& output, const DrawingEntity& shape);

// The n-th shape (n from 0) of a mix that reaches all six workers: cut outlines with and without
// leads, a cutting head, a round punch, the area as one hit, a stroke and a grid, sides with the
// fixed and the turned tool; placed on a 1000-wide raster and turned by n degrees. As a working
// drawing holds it, not bound. For benches and tests of whole passes.
DrawingEntity RadRectMixShape(long n);

}  // namespace tarnivex
