/*
 * Checks the angle helpers against tables and recomputed formulas: folding angles into a range,
 * converting between polar and Cartesian form, rotating points and classifying integer codes. By
 * default PolarToCartesian rounds to six decimals, while its raw form keeps unrounded values
 * worked out with a shorter pi. Many comparisons are exact, so a reordered formula in a helper can
 * fail a test even when it is mathematically equal.
 */
#include "common/angles.h"
#include "common/numbers.h"

#include <bit>
#include <cmath>
#include <cstdint>
#include <limits>

#include <gtest/gtest.h>

namespace tarnivex {
namespace {

TEST(Angles, NormaliseAtTheBoundaries) {
    // 3.6e12 is ten billion whole turns and a double holds 3.6e12 + 30 exactly, so the remainder
    // must be exactly 30; subtracting 360 at a time would hardly finish.
    struct Case {
        double angle;
        double expected360;
    } cases[] = {
        {0, 0}, {360, 0}, {720.5, 0.5}, {-0.5, 359.5}, {-720, 0}, {-90, 270}, {359.75, 359.75},
        {3.6e12 + 30, 30}, {-3.6e12 - 30, 330}, {-1e-20, 0},  // the last one: -1e-20 + 360 rounds to 360, which must not stay
    };
    for (const auto& c : cases) EXPECT_EQ(NormaliseAngle(c.angle), c.expected360) << c.angle;
    // The upper bound itself folds to 0: 190 becomes 10, 180 becomes 0 and -10 becomes 170.
    EXPECT_EQ(NormaliseAngle180(190.0), 10.0);
    EXPECT_EQ(NormaliseAngle180(180.0), 0.0);
    EXPECT_EQ(NormaliseAngle180(-10.0), 170.0);
    EXPECT_EQ(NormaliseAngle90(-30.0), 60.0);
    EXPECT_EQ(NormaliseAngle90(90.0), 0.0);
    // NaN and infinity have no remainder, so they must come back as plain 0 instead of spreading
    // through later sums.
    EXPECT_EQ(NormaliseAngle(std::numeric_limits<double>::quiet_NaN()), 0.0);
    EXPECT_EQ(NormaliseAngle(std::numeric_limits<double>::infinity()), 0.0);
}

TEST(Angles, SingleStaysSingle) {
    // -1e-6f + 360 rounds to 360 in single precision and must still come back below 360.
    const float f = NormaliseAngle(-1e-6f);
    EXPECT_LT(f, 360.0f);
    EXPECT_GE(f, 0.0f);
    EXPECT_EQ(NormaliseAngle(370.25f), 10.25f);
    EXPECT_EQ(AddAngles(350, 20), 10.0f);
    EXPECT_EQ(AddAngles(-10, 5), 355.0f);
    // A double sum just below 360 narrows to 360.0f and is then brought back to 0.
    EXPECT_EQ(AddAngles(359.99999999, 0), 0.0f);
    EXPECT_EQ(AddAngles(0.1, 0.2), static_cast<float>(0.1 + 0.2));
}

TEST(Angles, PolarToCartesianRoundsToSixDecimals) {
    struct Case {
        double length, angle, x, y;
    } cases[] = {
        {10, 90, 0, 10},   {10, -90, 0, -10}, {2, 30, 1.732051, 1}, {10, 180, -10, 0},
        {10, 270, 0, -10}, {10, 360, 10, 0},  {0, 45, 0, 0},         {1, 45, 0.707107, 0.707107},
    };
    for (const auto& c : cases) {
        // No case expects -1, so an output the call leaves unwritten fails the comparison.
        double x = -1, y = -1;
        PolarToCartesian(c.length, c.angle, x, y);
        EXPECT_EQ(x, c.x) << c.length << " at " << c.angle;
        EXPECT_EQ(y, c.y) << c.length << " at " << c.angle;
        // EXPECT_EQ takes -0.0 and 0.0 as equal, so the sign bit needs a check of its own.
        EXPECT_FALSE(std::signbit(x) && x == 0) << "negative zero at " << c.angle;
    }
}

TEST(Angles, WholeDegreesGiveTheDefinitionsValuesBitForBit) {
    // x = length * cos(angle / 180 * pi), rounded to 6 decimals in the suite's form; whole
    // degrees are looked up, so every one of them, and the angles beside them, are checked.
    for (double length : {1.0, -3.5, 250.0, 1234.5678, 2.5e6}) {
        for (int d = -360; d < 720; ++d) {
            // The angle 1e-9 above a whole degree catches a lookup that accepts nearly whole
            // angles: at length 2.5e6 the difference can survive rounding to six decimals.
            for (double angle : {static_cast<double>(d), d + 0.5, d + 1e-9}) {
                // The expected values start from the normalised angle too, since the cosine of 370
                // degrees can differ from that of 10 in its last bits.
                const double a = NormaliseAngle(angle);
                double x = 0, y = 0;
                PolarToCartesian(length, angle, x, y);
                double ex = RoundHalfEven(length * std::cos(a / 180.0 * kSuitePi), 6);
                double ey = RoundHalfEven(length * std::sin(a / 180.0 * kSuitePi), 6);
                // A negative zero also equals 0.0, so this replaces it with positive zero; the bit
                // comparison below would tell the two apart.
                if (ex == 0.0) ex = 0.0;
                if (ey == 0.0) ey = 0.0;
                ASSERT_EQ(std::bit_cast<std::uint64_t>(x), std::bit_cast<std::uint64_t>(ex)) << length << " at " << angle;
                ASSERT_EQ(std::bit_cast<std::uint64_t>(y), std::bit_cast<std::uint64_t>(ey)) << length << " at " << angle;
                PolarToCartesian(length, angle, x, y, PolarForm::Raw);
                ASSERT_EQ(x, length * std::cos(a / 180.0 * kShortPi)) << length << " at " << angle;
                ASSERT_EQ(y, length * std::sin(a / 180.0 * kShortPi)) << length << " at " << angle;
            }
        }
    }
}

TEST(Angles, RawPolarFormKeepsTheUnroundedValue) {
    double x = 0, y = 0;
    PolarToCartesian(10, 90, x, y, PolarForm::Raw);
    EXPECT_NE(x, 0.0);  // cos of the short pi's right angle is not 0
    // With 3.14159265 as pi the cosine is about 1.8e-9, so x is about 1.8e-8, which six-decimal
    // rounding would turn into 0.
    EXPECT_NEAR(x, 10 * std::cos(90.0 / 180.0 * kShortPi), 1e-15);
    EXPECT_NEAR(y, 10.0, 1e-9);
}

TEST(Angles, CartesianToPolarByQuadrantAndAxis) {
    struct Case {
        double dx, dy, length, angle;
    } cases[] = {
        {0, 0, 0, 0},       {0, -5, 5, 270},    {5, 0, 5, 0},          {-5, 0, 5, 180},
        {0, 5, 5, 90},      {3, 4, 5, 53.130102354156}, {-3, 4, 5, 126.869897645844},
        {-3, -3, 4.242640687119, 225}, {3, -4, 5, 306.869897645844},
    };
    for (const auto& c : cases) {
        double length = -1, angle = -1;
        CartesianToPolar(c.dx, c.dy, length, angle);
        EXPECT_NEAR(length, c.length, 1e-9) << c.dx << "," << c.dy;
        EXPECT_NEAR(angle, c.angle, 1e-9) << c.dx << "," << c.dy;
    }
    // Axis directions are exact, with no arctangent.
    double length = 0, angle = 0;
    CartesianToPolar(0, -5, length, angle);
    EXPECT_EQ(angle, 270.0);
    // The square of 1e-300 underflows to zero, so the direction has to come from the offset
    // itself, not from a squared length.
    CartesianToPolar(-1e-300, 0, length, angle);
    EXPECT_EQ(angle, 180.0);
}

TEST(Angles, RadiansToDegreesShortMultipliesFirstByTheShortPi) {
    // Multiplying first and dividing by 180 / pi afterwards differ in the last digit here.
    for (double r : {1.1, 2.5, 3.0}) {
        EXPECT_EQ(RadiansToDegreesShort(r), r * 180.0 / 3.14159265) << r;
        EXPECT_NE(RadiansToDegreesShort(r), r * (180.0 / 3.14159265)) << r;
    }
    EXPECT_EQ(RadiansToDegreesShort(0), 0.0);
    EXPECT_NEAR(RadiansToDegreesShort(3.14159265), 180.0, 1e-12);
}

TEST(Angles, CartesianToPolarRawConvertsWithTheShortPi) {
    double length = 0, angle = 0;
    CartesianToPolar(1, 1, length, angle, PolarForm::Raw);
    EXPECT_EQ(angle, std::atan(1.0) * 180.0 / 3.14159265);
    // The excess is 45 * (pi / 3.14159265 - 1), about 5.1e-8, well above the bound.
    EXPECT_GT(angle - 45, 1e-8);  // the short pi shows
    CartesianToPolar(1, 1, length, angle);
    EXPECT_NEAR(angle, 45, 1e-12);
    // Quadrants and axes as in the rounded form.
    CartesianToPolar(-3, -3, length, angle, PolarForm::Raw);
    // Only the arctangent is converted with the short pi; the half turn for this quadrant is added
    // as an exact 180.
    EXPECT_EQ(angle, 180 + std::atan(1.0) * 180.0 / 3.14159265);
    EXPECT_DOUBLE_EQ(length, std::sqrt(18.0));
    CartesianToPolar(0, -5, length, angle, PolarForm::Raw);
    EXPECT_EQ(angle, 270.0);
    CartesianToPolar(0, 0, length, angle, PolarForm::Raw);
    EXPECT_EQ(angle, 0.0);
    EXPECT_EQ(length, 0.0);
}

TEST(Angles, RotatePoint) {
    double x = 10, y = 0;
    RotatePoint(0, 0, x, y, 90);
    EXPECT_EQ(x, 0.0);
    EXPECT_EQ(y, 10.0);
    // A point on the centre has zero offsets, so it must stay put exactly at whatever angle,
    // negative ones included.
    for (double a : {0.0, 33.3, 90.0, 271.0, -45.0}) {
        x = 5, y = 5;
        RotatePoint(5, 5, x, y, a);
        EXPECT_EQ(x, 5.0) << a;
        EXPECT_EQ(y, 5.0) << a;
    }
    // About an offset centre: (12, 3) around (10, 3) by 180 lands on (8, 3).
    x = 12, y = 3;
    RotatePoint(10, 3, x, y, 180);
    EXPECT_EQ(x, 8.0);
    EXPECT_EQ(y, 3.0);
    // The offsets are rounded to 6 decimals, the sums are not rounded again.
    x = 1.1234567, y = 0;
    RotatePoint(0.0000001, 0, x, y, 0);
    // The offset 1.1234566 rounds to 1.123457, and adding the centre back gives 1.1234571;
    // rounding the sum as well would lose the last digit.
    EXPECT_EQ(x, 0.0000001 + 1.123457);
}

TEST(Angles, StationAndMachineTypeTests) {
    struct Case {
        std::int16_t code;
        bool tenOrMore, notMultipleOfTen, singleDigit, from20To99;
    } cases[] = {
        {0, false, false, false, false},  {1, false, true, true, false},
        {9, false, true, true, false},    {10, true, false, false, false},
        {11, true, true, false, false},   {19, true, true, false, false},
        {20, true, false, false, true},   {99, true, true, false, true},
        {100, true, false, false, false}, {-15, false, true, false, false},
        {-20, false, false, false, false},
    };
    // Zero is neither a single-digit station nor a non-multiple of ten, and 100 falls outside 20
    // to 99. Negative codes follow the remainder: -15 is not a multiple of ten, -20 is, and
    // neither counts as a single digit.
    for (const auto& c : cases) {
        EXPECT_EQ(IsTenOrMore(c.code), c.tenOrMore) << c.code;
        EXPECT_EQ(IsNotMultipleOfTen(c.code), c.notMultipleOfTen) << c.code;
        EXPECT_EQ(IsSingleDigitStation(c.code), c.singleDigit) << c.code;
        EXPECT_EQ(IsStation20To99(c.code), c.from20To99) << c.code;
    }
}

}  // namespace
}  // namespace tarnivex
