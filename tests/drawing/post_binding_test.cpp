// The post processor binds in its own form; every other program binds as the generator does.
// Each case binds the same record both ways and shows the one difference.
#include <gtest/gtest.h>

#include <string>

#include "drawing/bind.h"
#include "drawing/entity_helpers.h"
#include "drawing/lead_records.h"
#include "drawing/leads.h"

namespace tarnivex {
namespace {

const BindContext kGenerator{1, 0, ProgramVariant::Tarniprg};
const BindContext kPost{1, 0, ProgramVariant::Brevlon};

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

DrawingEntity Cleared(std::int16_t code) {
    DrawingEntity e;
    ClearEntity(e);
    e.EntityCode = code;
    return e;
}

struct BothForms {
    DrawingEntity generator, post;
};

BothForms BindBoth(const DrawingEntity& e) {
    BothForms out{e, e};
    BindEntity(out.generator, kGenerator);
    BindEntity(out.post, kPost);
    return out;
}

TEST(PostBindingTest, ALineLikeEntityIsOnlyTidiedInThePost) {
    DrawingEntity e = Cleared(kCodeLineLike);
    e.Points(1) = {0, 0};
    e.Points(3) = {100, 0};
    e.Params(1) = 100;
    const BothForms bound = BindBoth(e);
    EXPECT_FLOAT_EQ(bound.generator.Points(2).X, 50);
    EXPECT_FLOAT_EQ(bound.generator.Extent2(2).Y, 10);
    EXPECT_FLOAT_EQ(bound.post.Points(2).X, 0);
    EXPECT_FLOAT_EQ(bound.post.Extent2(2).Y, 0);
}

TEST(PostBindingTest, ALinearPatternKeepsTheSignOfItsPitchInThePost) {
    DrawingEntity e = Cleared(kCodeLinearPattern);
    e.Points(5) = {0, 0};
    e.Points(6) = {30, 0};
    e.Params(2) = -10;
    e.Counts(1) = 4;
    const BothForms bound = BindBoth(e);
    EXPECT_FLOAT_EQ(bound.generator.Params(2), 10);
    EXPECT_FLOAT_EQ(bound.post.Params(2), -10);
    EXPECT_FLOAT_EQ(bound.post.Params(1), 30);
}

TEST(PostBindingTest, ACruciformToolNibblesAQuarterArcInThePost) {
    DrawingEntity e = Cleared(kCodeArcProfile);
    e.Params(1) = 10;
    e.Params(11) = 90;
    e.Side = 1;
    e.Tool = Tool('M', 20, 6, 10, 4);
    const BothForms bound = BindBoth(e);
    // The generator places one hit on the bisector; the post runs the tool along the arc.
    EXPECT_FLOAT_EQ(bound.generator.Params(12), 0);
    EXPECT_NEAR(bound.generator.Points(5).X, 12, 1e-4);
    EXPECT_GT(bound.post.Counts(1), 1);
    EXPECT_NE(bound.post.Params(12), 0);
    EXPECT_NEAR(bound.post.Params(5), 20, 1e-4);  // R + across / 2 outside, the tool 20 across
}

TEST(PostBindingTest, AToolTurnsWithTheArcOnEveryStationOfTwentyOrMoreInThePost) {
    // Keeping the tool's ends inside turns it by half its span at the start; a turning tool on a
    // station of class 100 turns only in the post.
    for (const std::int16_t typeClass : {std::int16_t{20}, std::int16_t{99}, std::int16_t{100}}) {
        SCOPED_TRACE(typeClass);
        DrawingEntity e = Cleared(kCodeArcProfile);
        e.Params(1) = 50;
        e.Params(11) = 90;
        e.EndsInside = -1;
        e.Counts(2) = -1;
        e.Tool = Tool('B', 10, 10, typeClass);
        const BothForms bound = BindBoth(e);
        EXPECT_GT(bound.post.Params(15), 0);
        if (typeClass < 100) {
            EXPECT_FLOAT_EQ(bound.generator.Params(15), bound.post.Params(15));
        } else {
            EXPECT_FLOAT_EQ(bound.generator.Params(15), 0);
        }
    }
}

TEST(PostBindingTest, EndAdjustmentsKeepSixDecimalsInThePost) {
    DrawingEntity e = Cleared(kCodeLineProfile);
    e.Points(3) = {100, 0};
    e.Params(1) = 10;
    e.Params(3) = 1.0f / 3.0f;
    e.Params(10) = 30;
    DrawingEntity generator = e, post = e;
    ApplyEndAdjustments(generator, kGenerator);
    ApplyEndAdjustments(post, kPost);
    // cos 30 x 1/3 = 0.28867513...; 10 - 1/3 = 9.6666666...
    EXPECT_FLOAT_EQ(post.Points(1).X, 0.288675f);
    EXPECT_FLOAT_EQ(post.Params(1), 9.666667f);
    EXPECT_FLOAT_EQ(generator.Points(1).X, 0.28867513f);
    EXPECT_FLOAT_EQ(generator.Params(1), 9.6666666f);
    EXPECT_FLOAT_EQ(post.Params(3), 0);
}

}  // namespace
}  // namespace tarnivex
