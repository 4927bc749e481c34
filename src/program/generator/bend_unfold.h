// The bend unfolding pass: a drawing drawn folded becomes the flat blank. Every record moves by
// the allowances of the bends that carry it, line profiles across a bend line stretch, the
// sheet grows by the bends with sheet flags, and the bend lines and bend files go.
#pragma once

#include <cstdint>
#include <string>

#include "drawing/drawing_file.h"
#include "platform/status.h"
#include "program/generator/bend_data.h"

namespace tarnivex {

struct BendPassResult {
    Status Outcome;        // Success when unfolded, or when there was nothing to unfold
    bool Refused = false;  // the drawing cannot be unfolded: nothing was written or deleted
};

// Unfolds source ".drw" into target ".drw" (the stems may be equal), leaving the bend lines out
// when asked. A missing source changes nothing. The drawing, its bend files and the table are
// read once; the target is replaced only when complete, and its bend files go afterwards.
// Refused: a bend file whose size is not a whole number of entries, or a drawing that cannot be
// read. Linear and grid patterns across bend lines are cut (program/generator/bend_patterns.h).
BendPassResult ProcessBends(const BendContext& context, const std::string& source, const std::string& target,
                            bool dropBendLines);

// One line profile (record `record` of the source): each end beyond an axis-parallel bend line
// that lists it moves across, an oblique one moves the whole line; appended once.
Status UnfoldLineProfile(const BendData& data, std::int32_t record, DrawingEntity& entity, DrawingFile& output,
                         std::int32_t& counter, const BindContext& bind);
// The same for a bend line kept in the drawing; its own bend moves it by half the allowance plus
// the position constant.
Status UnfoldBendLine(const BendData& data, std::int32_t record, DrawingEntity& entity, DrawingFile& output,
                      std::int32_t& counter, const BindContext& bind);

// Deletes the files stem ".b01", ".B7", ...: an extension of at most three characters after
// the B whose number is above 0. "bmp", "bak", "b00" and "b123" stay.
Status DeleteBendFiles(const std::string& stem);

}  // namespace tarnivex
