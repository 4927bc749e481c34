// Linear and grid patterns across bend lines: a pattern beyond a bend moves whole, one whose
// hits lie on both sides of an axis-parallel bend line is cut there into runs, blocks and
// single punches, and only the part beyond the line moves. The bends are taken in turn, each on
// the pieces the earlier ones left.
#pragma once

#include <cstdint>
#include <vector>

#include "drawing/bind.h"
#include "drawing/drawing_file.h"
#include "platform/status.h"
#include "program/generator/bend_data.h"

namespace tarnivex {

// v lies off the bend line (at p) on the side opposite the direction, measured along X (axis 1)
// or Y (any other axis). The directions are compared exactly, so only a direction square across
// the line has a moving side.
bool OnMovingSide(float v, float p, double direction, int axis);

// A linear pattern cut at a bend line along Y (tests X) or along X (tests Y); each appends its
// pieces to `out`, the last carrying the pattern's end action.
void AdjustLinearPattern(const DrawingEntity& piece, const BendCut& cut, std::vector<DrawingEntity>& out,
                         const BindContext& bind);
void AdjustLinearPatternY(const DrawingEntity& piece, const BendCut& cut, std::vector<DrawingEntity>& out,
                          const BindContext& bind);
// A grid pattern cut at a bend line along Y: between columns (rows along X), between rows
// (rows along Y), or row by row in serpentine order (oblique rows).
void AdjustGridPattern(const DrawingEntity& piece, const BendCut& cut, std::vector<DrawingEntity>& out,
                       const BindContext& bind);

// Record `record` of the drawing, a linear pattern (or a grid), through every bend of the list
// that lists it; the pieces are appended to the output at counter + 1 onwards.
Status AdjustAcrossBend(const BendData& data, std::int32_t record, const DrawingEntity& pattern,
                        DrawingFile& output, std::int32_t& counter, const BindContext& bind);
Status AdjustGridAcrossBend(const BendData& data, std::int32_t record, const DrawingEntity& pattern,
                            DrawingFile& output, std::int32_t& counter, const BindContext& bind);

}  // namespace tarnivex
