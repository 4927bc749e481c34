// Library tooling: the shape library's ready-made tooling drawing of a shape, drawn about the
// origin for the direction its tooling option gives, copied, turned by the shape's direction
// less the option's and moved onto the shape's reference point. The program generator's
// associative-tooling splitter and the post processor's two insertions share these steps and
// differ only in what they do with the result.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "common/suite.h"
#include "drawing/bind.h"
#include "drawing/entity.h"
#include "program/hits/hits_run.h"
#include "program/hits/shape_library.h"

namespace tarnivex {

// What the library holds for a shape: its tooling drawing (records 1 to RecordCount, header
// first) and the angle its option was drawn for (0 when the index has no such option).
struct LibraryTooling {
    std::string Drawing;                                  // the tooling drawing's path, "" for none
    const std::vector<DrawingEntity>* Records = nullptr;  // null: no drawing, or it cannot be read
    float OptionAngle = 0.0f;
    std::string Warning;    // why the shape has no place in the library, when it should have one
    Status ReadFailure;     // the drawing, and why it could not be read, when it exists
};

// Looks the shape's tooling up through the cache: each drawing and index is read once.
LibraryTooling FindLibraryTooling(ShapeLibraryCache& cache, const Suite& suite, const DrawingEntity& shape);

// The shape's tooling, as a splitter starts on it (Records set). A shape the library has no
// tooling for is written as it is with both tools cleared, its reason left as a warning, and
// nothing comes back. The first call of a run removes a tooling work drawing an earlier run left.
std::optional<LibraryTooling> ToolingForSplit(PassOutput& output, DrawingEntity& shape);

// The turn of the tooling: the shape's direction less the option's for the shapes 152 to 156,
// 171 and 175; 0 for a circle and every other code.
double LibraryToolingTurn(const DrawingEntity& shape, float optionAngle);

// Cruciform arcs among records 2 to n become punches, as the cruciform pass makes them.
void PunchLibraryCruciforms(std::vector<DrawingEntity>& records, const BindContext& bind);

// Turns records 1 to n (the header too) about the origin; nothing for a turn of exactly 0.
void TurnLibraryTooling(std::vector<DrawingEntity>& records, double turn, ProgramVariant variant,
                        const BindContext& bind);

// A move, or a tooled profile, shape, hit or pattern: a record that may carry the shape's end action.
bool TakesEndAction(const DrawingEntity& record);

// The shape's end action on the last of records 2 to n that may take it, re-bound; dropped
// when none may. Nothing when the shape has none.
void GiveEndActionToLastTaker(std::vector<DrawingEntity>& records, const DrawingEntity& shape,
                              const BindContext& bind);

// Adds the shape's reference point to the six points and both extents of a record.
void MoveOntoShape(DrawingEntity& record, const DrawingEntity& shape);

}  // namespace tarnivex
