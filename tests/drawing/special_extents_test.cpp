/*
 * Checks the points and boxes that binding gives to specials, library shapes, point entities and
 * multipart placements. The first three get their points from one position and their boxes from
 * fixed rules about it. A multipart is different: binding turns its stored corners in place, so
 * the record also keeps the angle already turned and a later binding applies only the difference.
 * The tests therefore bind the same record repeatedly and compare it with a freshly placed one.
 */
#include "drawing/special_extents.h"

#include <gtest/gtest.h>

#include "drawing/bind.h"
#include "drawing/entity_fields.h"

namespace tarnivex {
namespace {

const BindContext kContext{1, 0};

// The corners are compared in stored order, so a box whose first corner lies beyond its second can
// be expected too.
void ExpectBox(const Array1<Point, 2>& box, double x1, double y1, double x2, double y2) {
    EXPECT_NEAR(box(1).X, x1, 1e-5);
    EXPECT_NEAR(box(1).Y, y1, 1e-5);
    EXPECT_NEAR(box(2).X, x2, 1e-5);
    EXPECT_NEAR(box(2).Y, y2, 1e-5);
}

TEST(BindSpecial, LiesAcrossOnlyNearNinetyAndTwoSeventy) {
    struct Case {
        float angle;
        bool across;
    };
    // The limits are 15 degrees either side of 90 and 270, both included. The angle is taken as it
    // stands, so -90 and 450 do not count as across although they point the same way as 270 and
    // 90.
    const Case cases[] = {
        {90, true},   {75, true},   {105, true},  {255, true},  {285, true},
        {74.9f, false}, {105.1f, false}, {45, false}, {0, false},  {180, false},
        {360, false}, {-90, false}, {450, false}, {254.9f, false},
    };
    for (std::int16_t code : {kCodeSpecial, kCodeLibraryShape}) {
        for (const Case& c : cases) {
            SCOPED_TRACE(testing::Message() << code << " at " << c.angle);
            DrawingEntity e;
            e.EntityCode = code;
            SpecialFields(e).Position() = {0, 0};
            SpecialFields(e).Length() = 20;
            SpecialFields(e).Width() = 10;
            SpecialFields(e).Angle() = c.angle;
            BindEntity(e, kContext);
            if (c.across) {
                // Lying across swaps the half sizes 10 and 5. The second box adds 2 on each side,
                // and a slanted angle such as 45 still gets the plain lengthwise box.
                ExpectBox(e.Extent1, -5, -10, 5, 10);
                ExpectBox(e.Extent2, -7, -12, 7, 12);
            } else {
                ExpectBox(e.Extent1, -10, -5, 10, 5);
                ExpectBox(e.Extent2, -12, -7, 12, 7);
            }
            EXPECT_EQ(SpecialFields(e).Angle(), c.angle);  // not normalised
        }
    }
}

TEST(BindSpecial, PointsFollowThePositionAndSignedSizesStay) {
    DrawingEntity e;
    e.EntityCode = kCodeSpecial;
    SpecialFields(e).Position() = {50, 20};
    SpecialFields(e).Length() = -20;
    SpecialFields(e).Width() = 6;
    BindEntity(e, kContext);
    for (int i = 1; i <= 6; ++i) EXPECT_EQ(e.Points(i), (Point{50, 20})) << i;
    // A negative length turns the box inside out in X.
    ExpectBox(e.Extent1, 60, 17, 40, 23);
    // The margin of 2 is applied by corner number, not by size: 60 - 2 = 58 and 40 + 2 = 42, so in
    // X the reversed box gets narrower, while in Y it grows as usual.
    ExpectBox(e.Extent2, 58, 15, 42, 25);
}

TEST(BindPoint, EveryPointEntityGetsATenByTenPickBox) {
    for (std::int16_t code : {kCodeDwell, kCodePartChute, kCodeStop, kCodeReposition,
                              kCodeSheetManipulation}) {
        SCOPED_TRACE(code);
        DrawingEntity e;
        e.EntityCode = code;
        PointEntityFields(e).Position() = {100, 50};
        // These two points are given other values to show that binding overwrites them with the
        // position.
        e.Points(1) = {1, 1};
        e.Points(6) = {9, 9};
        BindEntity(e, kContext);
        for (int i = 1; i <= 6; ++i) EXPECT_EQ(e.Points(i), (Point{100, 50})) << i;
        ExpectBox(e.Extent1, 100, 50, 100, 50);
        ExpectBox(e.Extent2, 95, 45, 105, 55);
    }
}

// One copy in one row is the arrangement that binding turns. The part is 100 by 50 with the
// reference point at its lower left corner, and point 4 is its middle.
DrawingEntity Placement(float angle) {
    DrawingEntity e;
    e.EntityCode = kCodeMultipart;
    e.Text = "BRACKET";
    MultipartFields(e).CopiesPerRow() = 1;
    MultipartFields(e).Rows() = 1;
    MultipartFields(e).Angle() = angle;
    MultipartFields(e).Origin() = {0, 0};
    e.Points(2) = {100, 0};
    e.Points(3) = {100, 50};
    e.Points(4) = {50, 25};
    e.Points(5) = {0, 50};
    e.Points(6) = {100, 0};
    // Turning has to replace these boxes, while a placement that is left alone must keep them.
    e.Extent1(2) = {1, 1};  // stale boxes
    e.Extent2(2) = {2, 2};
    return e;
}

// A quarter turn takes (x, y) to (-y, x), so (100, 50) goes to (-50, 100). Both boxes enclose the
// turned corners with no margin between them.
TEST(BindMultipart, TurnsThePlacedCornersAboutTheReferencePoint) {
    for (std::int16_t code : {kCodeMultipart, kCodeMultipart2}) {
        DrawingEntity e = Placement(90);
        e.EntityCode = code;
        BindEntity(e, kContext);
        EXPECT_EQ(MultipartFields(e).Origin(), (Point{0, 0}));
        EXPECT_EQ(e.Points(2), (Point{0, 100}));
        EXPECT_EQ(e.Points(3), (Point{-50, 100}));
        EXPECT_EQ(e.Points(4), (Point{-25, 50}));
        EXPECT_EQ(e.Points(5), (Point{-50, 0}));
        EXPECT_EQ(MultipartFields(e).Angle(), 90);
        ExpectBox(e.Extent1, -50, 0, 0, 100);
        ExpectBox(e.Extent2, -50, 0, 0, 100);
    }
}

TEST(BindMultipart, BoxStartsFromItsOwnSentinels) {
    // Every point beyond -10000 in X: the maximum keeps its starting value.
    DrawingEntity e = Placement(180);
    // All points share one X, the reference point included, so the half turn leaves X at -20000.
    // The angle must not be 0, since an unturned placement keeps its old boxes.
    for (int i = 1; i <= 6; ++i) e.Points(i) = {-20000, static_cast<float>(i)};
    BindEntity(e, kContext);
    EXPECT_EQ(e.Extent1(2).X, -10000);
    EXPECT_EQ(e.Extent1(1).X, -20000);
}

TEST(BindMultipart, BindingAgainDoesNotTurnAgain) {
    DrawingEntity e = Placement(30);
    BindEntity(e, kContext);
    const DrawingEntity once = e;
    BindEntity(e, kContext);
    EXPECT_EQ(e, once);
    // The byte form is compared as well, so binding twice also leaves what is stored unchanged.
    EXPECT_EQ(EntityBytes(e), EntityBytes(once));
    EXPECT_EQ(MultipartTurnedAngle(e), 30);

    // A changed angle turns by the difference only: 30 then 90 ends as a plain 90.
    MultipartFields(e).Angle() = 90;
    // The record has already been turned by 30, so this binding turns it by 90 - 30 = 60.
    BindEntity(e, kContext);
    DrawingEntity direct = Placement(90);
    BindEntity(direct, kContext);
    for (int i = 1; i <= 6; ++i) {
        EXPECT_NEAR(e.Points(i).X, direct.Points(i).X, 1e-4) << i;
        EXPECT_NEAR(e.Points(i).Y, direct.Points(i).Y, 1e-4) << i;
    }
    // Back to 0: the corners return to where they were placed.
    MultipartFields(e).Angle() = 0;
    // Although the angle is now 0, the record still counts as turned by 90, so this binding turns
    // it by -90.
    BindEntity(e, kContext);
    // This placement is not bound, so it holds the corners exactly as they were placed.
    const DrawingEntity plain = Placement(0);
    for (int i = 1; i <= 6; ++i) {
        EXPECT_NEAR(e.Points(i).X, plain.Points(i).X, 1e-4) << i;
        EXPECT_NEAR(e.Points(i).Y, plain.Points(i).Y, 1e-4) << i;
    }
    EXPECT_EQ(MultipartTurnedAngle(e), 0);
}

TEST(BindMultipart, LeftAloneUnlessOneByOneAndTurned) {
    struct Case {
        const char* name;
        std::int16_t count1, count2;
        float angle;
        // Binding sets the angle to 0 where the arrangement is not one by one, since no turn was
        // applied to the corners.
        float angleAfter;
    };
    const Case cases[] = {
        {"several across", 2, 1, 90, 0},
        {"no rows", 1, 0, 90, 0},
        {"one by one, not turned", 1, 1, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        DrawingEntity e = Placement(c.angle);
        MultipartFields(e).CopiesPerRow() = c.count1;
        MultipartFields(e).Rows() = c.count2;
        // The copy is taken before binding and differs only in the angle, so equality shows that
        // points and old boxes were not touched.
        DrawingEntity expected = e;
        MultipartFields(expected).Angle() = c.angleAfter;
        BindEntity(e, kContext);
        EXPECT_EQ(e, expected);
    }
}

}  // namespace
}  // namespace tarnivex
