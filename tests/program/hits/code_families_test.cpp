// Which entity codes each rule of tool-hit generation takes, code by code: the rules name their
// codes by family, and a family that takes one code too many or too few shows here.
#include <gtest/gtest.h>

#include <set>

#include "drawing/entity_fields.h"
#include "drawing/entity_helpers.h"
#include "fixtures/drawing_builder.h"
#include "program/hits/library_tooling.h"
#include "program/hits/rotation.h"

namespace tarnivex::test {
namespace {

// Every code the drawing knows, and a few it does not.
const std::int16_t kCodes[] = {0,   100, 105, 110, 120, 130, 150, 151, 152, 153, 154, 155, 156,
                               157, 171, 175, 210, 220, 225, 230, 311, 312, 321, 350, 355, 360,
                               365, 521, 522, 600};

DrawingEntity Record(std::int16_t code) {
    DrawingEntity e;
    ClearEntity(e);
    e.EntityCode = code;
    return e;
}

TEST(CodeFamiliesTest, LibraryToolingTurnsTheShapesButTheCircleAndTheSpecialShapes) {
    const std::set<int> turned = {152, 153, 154, 155, 156, 171, 175};
    for (const std::int16_t code : kCodes) {
        DrawingEntity shape = Record(code);
        AngleOf(shape) = 100;
        EXPECT_EQ(LibraryToolingTurn(shape, 30), turned.count(code) ? 70.0 : 0.0) << code;
    }
}

TEST(CodeFamiliesTest, TheEndActionGoesToAMoveOrATooledProfileShapeHitOrPattern) {
    const std::set<int> takers = {120, 130, 151, 152, 153, 154, 155, 156, 210, 220, 225, 230};
    for (const std::int16_t code : kCodes) {
        DrawingEntity tooled = Record(code);
        tooled.Tool = MakeTool("B", 10, 10, 15);
        EXPECT_EQ(TakesEndAction(tooled), code == kCodeMove || takers.count(code) == 1) << code;
        // Without a tool only a move takes it.
        EXPECT_EQ(TakesEndAction(Record(code)), code == kCodeMove) << code;
    }
}

TEST(CodeFamiliesTest, TurningARecordTurnsTheAngleOfShapesProfilesAndPatterns) {
    const std::set<int> turnedInTooling = {110, 120, 130, 151, 152, 153, 154, 155, 156, 225, 230};
    Suite suite;
    for (const std::int16_t code : kCodes) {
        // Binding takes a linear pattern's direction from its hits, whatever was turned.
        if (code == kCodeLinearPattern) continue;
        // Sizes that every family's binding keeps: a square, a circle of radius 10.
        DrawingEntity tooling = Record(code);
        tooling.Params(1) = 10;
        tooling.Params(2) = 10;
        AngleOf(tooling) = 10;
        DrawingEntity part = tooling;
        RotateToolingRecord(tooling, 90, ProgramVariant::Tarniprg, {});
        EXPECT_FLOAT_EQ(AngleOf(tooling), turnedInTooling.count(code) ? 100.0f : 10.0f) << code;

        // A part drawing turns its special shapes as well.
        WarningList warnings;
        RotatePartRecord(suite, part, 90, {}, warnings);
        const bool turned = turnedInTooling.count(code) || code == 171 || code == 175;
        EXPECT_FLOAT_EQ(AngleOf(part), turned ? 100.0f : 10.0f) << code;
    }
}

}  // namespace
}  // namespace tarnivex::test
