// Single-D (152) and double-D (153) shapes: a circle with one flat, or with two parallel flats.
// Without a punching tool they become a cut profile of flats and arcs between the shape's leads;
// on a punching station, one hit of a D punch working inside, or nibbling strokes along the
// outline. SplitSingleDShape and SplitDoubleDShape (split.h) choose the worker.
#pragma once

#include <cstdint>

#include "drawing/entity.h"
#include "program/hits/hits_run.h"
#include "program/hits/split.h"

namespace tarnivex {

// How a cut D shape is travelled.
enum class DShapeTravel { CounterClockwise, Clockwise, Nothing };

// Clockwise exactly when the shape's side and material field 23 are each -1 or 1 and their
// product with the turning sense (+1 for direction option 1, -1 otherwise) is -1; nothing when
// the side is -1 or 1 while field 23 is outside -1 to 1.
DShapeTravel DShapeTravelSense(std::int16_t side, std::int16_t materialField23,
                               std::int16_t directionOption);

// Workers. Each writes the whole shape or, for a shape whose geometry or hits cannot be worked
// out, nothing but a warning.
void ProfileSingleDCounterClockwise(PassOutput& output, DrawingEntity& shape);
void ProfileSingleDClockwise(PassOutput& output, DrawingEntity& shape);
void NibbleSingleD(PassOutput& output, DrawingEntity& shape);
void ProfileDoubleDCounterClockwise(PassOutput& output, DrawingEntity& shape);
void ProfileDoubleDClockwise(PassOutput& output, DrawingEntity& shape);
void NibbleDoubleD(PassOutput& output, DrawingEntity& shape);

}  // namespace tarnivex
