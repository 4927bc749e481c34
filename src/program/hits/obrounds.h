// Obround shapes (154): a slot of two straight sides and two half-circle ends. Without a tool it
// becomes a cut profile, on a cutting head a cut path from one tip with its leads, on a punching
// station a punch, a stroke along the slot or a nibbled ring. SplitObroundShape (split.h) picks
// the splitter; none of them changes the shape it is given.
#pragma once

#include <cstdint>

#include "common/suite.h"
#include "drawing/entity.h"
#include "program/hits/hits_run.h"
#include "program/hits/split.h"

namespace tarnivex {

enum class ObroundSplitter { None, Profile, CutPath, Hits };

struct ObroundChoice {
    ObroundSplitter Splitter = ObroundSplitter::None;
    // Travel sense of the profile splitters: 1 counter-clockwise, -1 clockwise, 0 as drawn.
    std::int16_t Sense = 0;
};

// The splitter by the shape's tool and the machine's profiling flag, with the travel sense from
// the shape's side, material field 23 and the direction option. None when the side is -1 or 1
// while field 23 lies outside -1..1 (and the sense is asked): such a shape is left out.
ObroundChoice ChooseObroundSplitter(const DrawingEntity& shape, const Suite& settings);

// Closed profile from the corner at the start of the first straight side: line, arc, line, arc;
// the shape's lead-in rides on the first record, its lead-out and end action on the last.
void SplitObroundProfile(PassOutput& output, const DrawingEntity& shape, std::int16_t sense);

// Closed cut path from the tip where the leads meet the slot: quarter arc, line, half arc, line,
// quarter arc, with straight leads as lines of their own before and after.
void SplitObroundCutPath(PassOutput& output, const DrawingEntity& shape, std::int16_t sense);

// The hits of a punching tool: one punch or one stroke along the axis for a slot the tool makes
// in one pass, otherwise the nibbled ring, inside a slot with a stroke along its middle first
// when the tool is wider than a third and narrower than half of it. A ring whose hits cannot be
// counted writes nothing for the shape and leaves a warning.
void SplitObroundHits(PassOutput& output, const DrawingEntity& shape);

}  // namespace tarnivex
