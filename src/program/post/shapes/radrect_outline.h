// The outline of a rounded rectangle (155) as the post's workers travel it: straight flats and
// quarter corners of the shape's radius, turned about the centre and rounded once, before any
// record is made. The splitting workers append it to the pass output and the decomposition
// workers write the same records into the shape drawing.
//
// Two chains: the profile chain starts on the first side just after the fourth corner (four
// flats, four corners); the cut chain starts and ends at the middle of the side at +width/2,
// where the straight leads of a shape meet it (five flats, the side there split in two). A
// negative width or height mirrors the outline: the chain is travelled clockwise when exactly
// one of them is above 0.
#pragma once

#include <array>
#include <cstdint>
#include <vector>

#include "drawing/entity.h"
#include "program/post/shapes/split_conventions.h"

namespace tarnivex {

enum class RadRectChain { Profile, CutPath };

struct RadRectOutline {
    int Flats = 4;  // 4 on the profile chain, 5 on the cut chain
    // Flat i (0-based) runs from FlatStart[i] to FlatEnd[i]; corner i turns from FlatEnd[i] to
    // the start of the next flat (the first one after the last corner of the profile chain).
    std::array<SplitPoint, 5> FlatStart{}, FlatEnd{};
    std::array<SplitPoint, 4> Centre{};
    std::array<double, 4> StartAngle{};  // turned by the shape's angle, 0 <= a < 360
    double Sweep = 90;                    // +90 anticlockwise, -90 clockwise: every corner alike
    double Radius = 0;                    // the shape's Params(3) as stored

    SplitPoint CornerEnd(int i) const { return FlatStart[static_cast<std::size_t>((i + 1) % Flats)]; }
};

// The chain of the shape, its points turned about the centre by Params(10) and rounded to 4
// decimals, for any size, radius or sign.
RadRectOutline RadRectOutlineOf(const DrawingEntity& shape, RadRectChain chain);

// The side value of the outline's straight pieces (its flats and lead lines): the shape's side
// flag by the machine's turning sense, negated on a clockwise chain; 0 for a flag other than
// -1 and 1. The corners carry the shape's own flag.
std::int16_t RadRectLineSide(const DrawingEntity& shape, std::int16_t directionOption);

// The records of the chain, in the order travelled: flat 1, corner 1, ..., corner 4 (and flat 5
// on the cut chain). Each is made by ShapeOutputRecord (both tags, the shape's tool); nothing
// else (leads, end action, Tool2) is placed.
std::vector<DrawingEntity> RadRectOutlineRecords(const SplitOutput& out, const RadRectOutline& outline,
                                                 std::int16_t lineSide);

}  // namespace tarnivex
