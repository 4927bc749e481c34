// Binding: after any change to an entity, its derived points and values and its two boxes
// (Extent1, the geometry; Extent2, the pick box) are brought up to date by BindEntity.
#pragma once

#include <cstdint>

#include "common/suite.h"
#include "drawing/entity.h"

namespace tarnivex {

// The settings of the running program that binding reads.
struct BindContext {
    std::int16_t DirectionOption = 1;  // the machine's turning sense
    float NibbleIncrement = 0;         // default nibble increment of the material loaded last
    // The post processor binds in its own form (its rounding, short pi and unrounded polar
    // conversion, no code 105, linear patterns keep the sign of their pitch, no cruciform hit on
    // arcs, turning tools on every station class of 20 or more); every other program alike.
    ProgramVariant Variant = ProgramVariant::Tarniprg;

    bool PostForm() const { return Variant == ProgramVariant::Brevlon; }
};

// Tidies the tool slots, then hands the entity by its code to its family's procedure.
// Codes without a family keep every field but the tool slots.
void BindEntity(DrawingEntity& entity, const BindContext& context);

// True when the entity's tool is defined and sits on a punching station (class 10 or more).
bool HasPunchingTool(const DrawingEntity& entity);

// Widens the box (lower-left, upper-right) about its centre so that it is at least a fifth of
// `referenceLength` and at least 5 mm in each direction, and stores it as the pick box.
void SetPickBoxWithMinimum(DrawingEntity& entity, double minX, double minY, double maxX,
                           double maxY, double referenceLength);

// Families, called only by BindEntity.
void BindGridPattern(DrawingEntity& entity, const BindContext& context);  // 210, 225
void BindSpecial(DrawingEntity& entity);                                // 171, 175
void BindPoint(DrawingEntity& entity);                                  // 311 .. 355
void BindMultipart(DrawingEntity& entity);                              // 500, 510
void BindLine(DrawingEntity& entity, const BindContext& context);       // 105, 110, 120, 220, 521, 522
void BindArc(DrawingEntity& entity, const BindContext& context);        // 130, 151, 230
void BindSingleD(DrawingEntity& entity, const BindContext& context);    // 152
void BindDoubleD(DrawingEntity& entity, const BindContext& context);    // 153
void BindObround(DrawingEntity& entity, const BindContext& context);    // 154
void BindRadRect(DrawingEntity& entity, const BindContext& context);    // 155
void BindRectangle(DrawingEntity& entity, const BindContext& context);  // 156

}  // namespace tarnivex
