// The emitters of point features and the frame that every emitter follows: the element's
// values go into the registers (lengths in inches on an imperial machine), the feature's
// reserved word is tested and its block written, then the element's end action.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "common/suite.h"
#include "drawing/entity.h"
#include "program/post/language/post_language.h"
#include "program/post/state/run_state.h"

namespace tarnivex {

// What an emitter works with: the machine, the run's state and registers, the interpreter.
struct PostContext {
    const Suite& suite;
    PostRun& run;
    PostInterpreter& post;
    // The element being posted: its record, in the work drawing `stream` (empty: the main
    // drawing). Texts are made only for messages.
    std::int32_t record = 0;
    std::string_view stream;
    // "Record 7" or "Record 2 of Shape.drw"; lower-case r with `lower`.
    std::string Where(bool lower = false) const;
};

// A length of the drawing as the registers take it: inches on an imperial machine, rounded
// to 6 decimals.
double PostLength(const PostContext& c, double millimetres);

// The travel register: from the last output position to the feature's first point.
float Travel(const RegisterBanks& r);
// The tool's turn since the last block.
float ToolTurn(const RegisterBanks& r);

// The tool angle of a point feature: the element's own when the current tool can be turned,
// otherwise -999.
float PointToolAngle(const PostContext& c, const DrawingEntity& e);

void CannedPunch(PostContext& c, const DrawingEntity& e);
void CannedMove(PostContext& c, const DrawingEntity& e);
void CannedDwell(PostContext& c, const DrawingEntity& e);
void CannedStop(PostContext& c, const DrawingEntity& e);
void CannedPartChute(PostContext& c, const DrawingEntity& e);
void CannedReposition(PostContext& c, const DrawingEntity& e);
void CannedSheetManipulation(PostContext& c, const DrawingEntity& e);

// Writes the block of the element's end action (stop, dwell, part chute), when enabled.
void OutputEndAction(PostContext& c, const DrawingEntity& e);

// Follows the direction of travel from one path element to the next: corner or tangent
// (M22), the turn (M23), the gap before the element (P111).
void LeadInDirection(PostContext& c);

}  // namespace tarnivex
