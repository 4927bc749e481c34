// The post processor binds in its own form; every other program binds as the generator does.
// Each case binds the same record both ways and shows the one difference.
#include <gtest/gtest.h>

#include <string>

#include "drawing/bind.h"
#include "drawing/entity_fields.h"
#include "drawing/entity_helpers.h"
#include "drawing/lead_records.h"
#include "drawing/leads.h"

namespace tarnivex {
namespace {

// The two contexts agree in their first two values and differ in ProgramVariant alone, so a result
// that differs between them comes from the variant.
const BindContext kGenerator{1, 0, ProgramVariant::Tarniprg};
const BindContext kPost{1, 0, ProgramVariant::Brevlon};

// The class goes into both TypeNumber and TypeClass, so the two agree whichever of them binding
// reads. d3 stays 0 except in the cruciform case.
StationRecord Tool(char letter, float d1, float d2, std::int16_t typeClass, float d3 = 0) {
    StationRecord tool;
    tool.Defined = 1;
    tool.ShapeCode = std::string(1, letter);
    tool.Dims(1) = d1;
    tool.Dims(2) = d2;
    tool.Dims(3) = d3;
    tool.Station.TypeNumber = typeClass;
    tool.Station.TypeClass = typeClass;
    return tool;
}

// Clears before it sets the code, so a field that a case does not set starts from the cleared
// state.
DrawingEntity Cleared(std::int16_t code) {
    DrawingEntity e;
    ClearEntity(e);
    e.EntityCode = code;
    return e;
}

struct BothForms {
    DrawingEntity generator, post;
};

// Copies the record twice before either bind, because binding rewrites its argument; the post's
// bind thus never sees what the generator's bind wrote.
BothForms BindBoth(const DrawingEntity& e) {
    BothForms out{e, e};
    BindEntity(out.generator, kGenerator);
    BindEntity(out.post, kPost);
    return out;
}

// The generator puts Middle halfway along, at (0 + 100) / 2 = 50, and widens Extent2 to Y 10 for a
// line lying on Y 0. In the post both keep the 0 from clearing.
TEST(PostBindingTest, ALineLikeEntityIsOnlyTidiedInThePost) {
    DrawingEntity e = Cleared(kCodeLineLike);
    LineFields(e).Start() = {0, 0};
    LineFields(e).End() = {100, 0};
    LineFields(e).Length() = 100;
    const BothForms bound = BindBoth(e);
    EXPECT_FLOAT_EQ(LineFields(bound.generator).Middle().X, 50);
    EXPECT_FLOAT_EQ(bound.generator.Extent2(2).Y, 10);
    EXPECT_FLOAT_EQ(LineFields(bound.post).Middle().X, 0);
    EXPECT_FLOAT_EQ(bound.post.Extent2(2).Y, 0);
}

// Four hits leave three gaps, 3 x 10 = 30, which is also the distance between the work points.
// Length must come out as a positive 30 in the post although the pitch stays -10.
TEST(PostBindingTest, ALinearPatternKeepsTheSignOfItsPitchInThePost) {
    DrawingEntity e = Cleared(kCodeLinearPattern);
    LinearPatternFields(e).WorkStart() = {0, 0};
    LinearPatternFields(e).WorkEnd() = {30, 0};
    LinearPatternFields(e).Pitch() = -10;
    LinearPatternFields(e).HitCount() = 4;
    const BothForms bound = BindBoth(e);
    EXPECT_FLOAT_EQ(LinearPatternFields(bound.generator).Pitch(), 10);
    EXPECT_FLOAT_EQ(LinearPatternFields(bound.post).Pitch(), -10);
    EXPECT_FLOAT_EQ(LinearPatternFields(bound.post).Length(), 30);
}

TEST(PostBindingTest, ACruciformToolNibblesAQuarterArcInThePost) {
    DrawingEntity e = Cleared(kCodeArcProfile);
    ArcFields(e).Radius() = 10;
    ArcFields(e).Sweep() = 90;
    e.Side = 1;
    e.Tool = Tool('M', 20, 6, 10, 4);
    const BothForms bound = BindBoth(e);
    // The generator places one hit on the bisector; the post runs the tool along the arc.
    EXPECT_FLOAT_EQ(ArcFields(bound.generator).AngleStep(), 0);
    // Centre and start angle stay cleared at 0, so the bisector of the 90 degree sweep lies at 45
    // degrees; a hit there with X 12 sits about 16.97 from the centre.
    EXPECT_NEAR(ArcFields(bound.generator).WorkStart().X, 12, 1e-4);
    // The exact count is left open: more than one hit and a step other than 0 are enough to mark a
    // nibbled arc.
    EXPECT_GT(ArcFields(bound.post).HitCount(), 1);
    EXPECT_NE(ArcFields(bound.post).AngleStep(), 0);
    EXPECT_NEAR(ArcFields(bound.post).WorkRadius(), 20, 1e-4);  // R + across / 2 outside, the tool 20 across
}

TEST(PostBindingTest, AToolTurnsWithTheArcOnEveryStationOfTwentyOrMoreInThePost) {
    // Keeping the tool's ends inside turns it by half its span at the start; a turning tool on a
    // station of class 100 turns only in the post.
    for (const std::int16_t typeClass : {std::int16_t{20}, std::int16_t{99}, std::int16_t{100}}) {
        SCOPED_TRACE(typeClass);
        DrawingEntity e = Cleared(kCodeArcProfile);
        ArcFields(e).Radius() = 50;
        ArcFields(e).Sweep() = 90;
        e.EndsInside = -1;
        ArcFields(e).ToolTurns() = -1;
        e.Tool = Tool('B', 10, 10, typeClass);
        const BothForms bound = BindBoth(e);
        EXPECT_GT(ArcFields(bound.post).HitToolAngle(), 0);
        // The classes sit on the limits: 20 and 99 turn the tool in both forms, 100 in the post
        // alone. The post's angle is already known to be above 0, so equality also proves that the
        // generator turned the tool.
        if (typeClass < 100) {
            EXPECT_FLOAT_EQ(ArcFields(bound.generator).HitToolAngle(), ArcFields(bound.post).HitToolAngle());
        } else {
            EXPECT_FLOAT_EQ(ArcFields(bound.generator).HitToolAngle(), 0);
        }
    }
}

TEST(PostBindingTest, EndAdjustmentsKeepSixDecimalsInThePost) {
    DrawingEntity e = Cleared(kCodeLineProfile);
    // The ends lie 100 apart along X, while the stored Length is 10 and the stored Direction 30.
    // The expected values therefore show that the adjustment works from the stored pair and does
    // not measure the ends.
    LineFields(e).End() = {100, 0};
    LineFields(e).Length() = 10;
    LineFields(e).StartAdjust() = 1.0f / 3.0f;
    LineFields(e).Direction() = 30;
    DrawingEntity generator = e, post = e;
    ApplyEndAdjustments(generator, kGenerator);
    ApplyEndAdjustments(post, kPost);
    // cos 30 x 1/3 = 0.28867513...; 10 - 1/3 = 9.6666666...
    EXPECT_FLOAT_EQ(LineFields(post).Start().X, 0.288675f);
    EXPECT_FLOAT_EQ(LineFields(post).Length(), 9.666667f);
    EXPECT_FLOAT_EQ(LineFields(generator).Start().X, 0.28867513f);
    EXPECT_FLOAT_EQ(LineFields(generator).Length(), 9.6666666f);
    // The adjustment is used up once applied, so applying it again would not move the start a
    // second time.
    EXPECT_FLOAT_EQ(LineFields(post).StartAdjust(), 0);
}

}  // namespace
}  // namespace tarnivex
