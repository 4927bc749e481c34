// Rectangle shapes (156): a cut outline, the area punched out, or the four sides nibbled.
// SplitRectangleShape (split.h) picks one worker; every worker writes its records in the order
// they are machined and leaves the shape as it is.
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
std::optional<std::int16_t> RectangleTravelSense(std::int16_t side, std::int16_t materialField23,
                                                 std::int16_t directionOption);

// The eleven workers, and None for a shape that is left out.
enum class RectangleWorker {
    None,
    Profile,
    ProfileFromLead,
    PunchArea,
    NibbleInside,
    NibbleInsideTurned,
    NibbleInsideTwoTools,
    NibbleInsideRound,
    NibbleInsideRoundTwoTools,
    NibbleOutside,
    NibbleOutsideTurned,
    NibbleOutsideTwoTools,
};

struct RectangleChoice {
    RectangleWorker Worker = RectangleWorker::None;
    std::int16_t Sense = 0;  // of the profile workers
};

// The worker by the shape's tools, side and area flag, and the machine and material settings.
RectangleChoice ChooseRectangleWorker(const DrawingEntity& shape, const Suite& settings);

// The outline from the first corner, four strokes; the shape's leads, second tool and end action
// ride on the first and last of them.
void ProfileRectangle(PassOutput& output, const DrawingEntity& shape, std::int16_t sense);
// The outline from the middle of the side at the +L end, where the leads meet it; the leads
// become strokes of their own and the end action goes on the last stroke written.
void ProfileRectangleFromLead(PassOutput& output, const DrawingEntity& shape,
                              std::int16_t sense);

// The whole area with the first tool: one punch, one stroke through the centre or a grid. A tool
// that lies along no side of the rectangle, or a grid past 16-bit counts, writes nothing and
// leaves a warning.
void PunchRectangleArea(PassOutput& output, const DrawingEntity& shape);

// The nibbling members: one family of four strokes, sides 1 to 4 from the first corner.
enum class RectangleNibbling {
    Inside,               // one tool, strokes stop short of the next side
    InsideTurned,         // turnable station: the tool turns to each side
    InsideTwoTools,       // Tool on sides 1 and 3, Tool2 on sides 2 and 4
    InsideRound,          // a round tool, full sides
    InsideRoundTwoTools,  // two tools, one of them round, full sides
    Outside,
    OutsideTurned,
    OutsideTwoTools,
};

// How the side directions and the tool orientations are taken: rounded to 3 decimals (the
// shapes pass), or as computed (the double-rectangle pass, which also walks every corner with
// the normalised directions).
enum class RectangleDirections { Rounded, Unrounded };

// Appends the four strokes of the member; the fourth carries the shape's end action.
void NibbleRectangleSides(PassOutput& output, const DrawingEntity& shape,
                          RectangleNibbling member,
                          RectangleDirections directions = RectangleDirections::Rounded);

void NibbleRectangleInside(PassOutput& output, const DrawingEntity& shape);
void NibbleRectangleInsideTurned(PassOutput& output, const DrawingEntity& shape);
void NibbleRectangleInsideTwoTools(PassOutput& output, const DrawingEntity& shape);
void NibbleRectangleInsideRound(PassOutput& output, const DrawingEntity& shape);
void NibbleRectangleInsideRoundTwoTools(PassOutput& output, const DrawingEntity& shape);
void NibbleRectangleOutside(PassOutput& output, const DrawingEntity& shape);
void NibbleRectangleOutsideTurned(PassOutput& output, const DrawingEntity& shape);
void NibbleRectangleOutsideTwoTools(PassOutput& output, const DrawingEntity& shape);

}  // namespace tarnivex
