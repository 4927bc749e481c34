// The split dispatch: the one entry through which the rewriting passes hand an entity to the
// splitter that replaces it, and the splitters it calls. Every splitter takes the pass output
// and its own copy of the entity and writes only through AppendOutputRecord; one that writes
// nothing removes the entity from the drawing.
#pragma once

#include <cstdint>
#include <string_view>

#include "drawing/entity.h"
#include "program/hits/hits_run.h"

namespace tarnivex {

// Replaces the entity by what its tool makes of it. The caller's record changes only for a
// cut profile (its end adjustments are applied before its leads are built).
void SplitEntity(PassOutput& output, DrawingEntity& entity);

// An arc profile that stands for one cruciform hit: tool "M", SideFlag 1 and a sweep of
// exactly +90 or -90 degrees as stored.
bool IsCruciformArc(const DrawingEntity& arc);

// A record made from a shape: cleared, with the shape's kind and tool, as every record that a
// splitter derives from its entity carries them.
DrawingEntity DerivedRecord(const DrawingEntity& shape, std::int16_t code, const char* name);

// Gives a record its name, padded with blanks to the field's width, in the storage its name
// already has (FixedName would make a new text for every record).
void SetEntityName(DrawingEntity& record, std::string_view name);

// The machine's turning sense for outlines: 1 counter-clockwise (direction option 1), else -1.
int Turning(const PassOutput& output);

// The width that makes a shape's outline run the way the sense asks; a length of 0 counts as
// positive.
double WidthForSense(double length, double width, std::int16_t sense);

// Side code of an outline's straight sides: the shape's side and the machine's turning sense,
// negated on a clockwise outline (length and width of opposite signs); a side outside -1..1
// gives 0.
std::int16_t OutlineSide(const PassOutput& output, const DrawingEntity& shape, double length, double width);

// Splitters by family.
void SplitArc(PassOutput& output, DrawingEntity& arc);                // punched arc profile
void SplitCircleShape(PassOutput& output, DrawingEntity& circle);     // 151
void SplitSingleDShape(PassOutput& output, DrawingEntity& shape);     // 152
void SplitDoubleDShape(PassOutput& output, DrawingEntity& shape);     // 153
void SplitObroundShape(PassOutput& output, DrawingEntity& shape);     // 154
void SplitRadRectShape(PassOutput& output, DrawingEntity& shape);     // 155
void SplitRectangleShape(PassOutput& output, DrawingEntity& shape);   // 156
void SplitSpecialShape(PassOutput& output, DrawingEntity& shape);     // tooled "U", and 175

// Turns a cruciform arc into one "Punch" at its WorkStart, in place.
void CruciformToPunch(DrawingEntity& entity, const BindContext& context);

}  // namespace tarnivex
