// The line record every splitter builds from two points: what each of its arguments changes.
#include "drawing/plane.h"

#include <gtest/gtest.h>

#include <cmath>

#include "drawing/entity_helpers.h"
#include "fixtures/record_compare.h"

namespace tarnivex {
namespace {

DrawingEntity Blank() {
    DrawingEntity e;
    ClearEntity(e);
    e.EntityCode = kCodeLineProfile;
    LineFields(e).Middle() = {-7, -7};  // stays where no middle is written
    return e;
}

TEST(SetLineBetween, EndsMiddleLengthAndDirection) {
    const struct {
        const char* name;
        PlanePoint from, to;
        LineMiddle middle;
        Point wantMiddle;
        float length, direction;
    } rows[] = {
        {"no middle", {0, 0}, {1, 1}, LineMiddle::None, {-7, -7}, 1.4142f, 45},
        {"the midpoint as computed", {0, 0}, {0.00005, 3}, LineMiddle::Half, {0.000025f, 1.5f}, 3, 89.999f},
        {"the midpoint to 4 decimals", {0, 0}, {0.00005, 3}, LineMiddle::RoundedHalf, {0, 1.5f}, 3, 89.999f},
        {"backwards along X", {10, 5}, {-10, 5}, LineMiddle::Half, {0, 5}, 20, 180},
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(r.name);
        for (const PolarForm form : {PolarForm::Rounded, PolarForm::Raw}) {
            DrawingEntity e = Blank();
            SetLineBetween(e, r.from, r.to, form, r.middle);
            const LineFields line(e);
            EXPECT_EQ(line.Start(), Stored(r.from));
            EXPECT_EQ(line.End(), Stored(r.to));
            EXPECT_EQ(line.Middle(), r.wantMiddle);
            EXPECT_EQ(line.Length(), r.length);
            EXPECT_EQ(line.Direction(), r.direction);
        }
    }
}

// Ends stored rounded keep their length and direction from where the line really runs.
TEST(SetLineBetween, MeasuredBetweenOtherPointsTheEndsStay) {
    DrawingEntity e = Blank();
    SetLineBetween(e, {0, 0}, {1, 0}, PolarForm::Rounded, LineMiddle::Half, {0, 0}, {0, 2});
    const LineFields line(e);
    EXPECT_EQ(line.End(), (Point{1, 0}));
    EXPECT_EQ(line.Middle(), (Point{0.5f, 0}));
    EXPECT_EQ(line.Length(), 2);
    EXPECT_EQ(line.Direction(), 90);
}

// The post processor converts with its short pi: a direction just past 89.9995 by it is just
// short of it by the suite's pi, and the two round to different thousandths.
TEST(SetLineBetween, ThePolarFormIsTheProgramsOwn) {
    const double radians = (89.9995 + 0.5e-7) * 3.14159265 / 180;
    const PlanePoint to{100 * std::cos(radians), 100 * std::sin(radians)};
    DrawingEntity post = Blank(), generator = Blank();
    SetLineBetween(post, {0, 0}, to, PolarForm::Raw, LineMiddle::None);
    SetLineBetween(generator, {0, 0}, to, PolarForm::Rounded, LineMiddle::None);
    EXPECT_EQ(LineFields(post).Direction(), 90.0f);
    EXPECT_EQ(LineFields(generator).Direction(), 89.999f);
    // Nothing else tells them apart.
    LineFields(post).Direction() = 89.999f;
    EXPECT_TRUE(test::SameRecord(post, generator));
}

}  // namespace
}  // namespace tarnivex
