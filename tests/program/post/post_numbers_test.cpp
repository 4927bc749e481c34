#include <gtest/gtest.h>

#include <cmath>

#include "program/post/state/post_numbers.h"

namespace tarnivex {
namespace {

TEST(PostNumbers, RoundDecimalsEdgeCases) {
    const struct {
        double value;
        int decimals;
        double expected;
        const char* why;
    } cases[] = {
        {-2.5, 0, -2, "halves to even on both sides of zero"},
        {3.5, 0, 4, "halves to even upwards"},
        {0.25, 1, 0.2, "a half at one decimal goes to the even digit"},
        {-1.23456789, 8, -1.234568, "more than 6 decimals count as 6"},
        {7.6, -3, 8, "decimals below 0 count as 0"},
        {2147.483647, 6, 2147.483647, "the largest value that still fits 32 bits at 6 decimals"},
        {2147.4836475, 6, 2147.483647, "one step beyond: the text is cut, not rounded"},
        {-5000.1234567, 6, -5000.123456, "the text path keeps the sign"},
        {3000000000.7, 0, 3000000000, "a whole number beyond 32 bits is cut at its point"},
        {12345678.123456789, 6, 12345678.123456, "a Double's text has 15 significant digits"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.why);
        EXPECT_DOUBLE_EQ(RoundDecimals(c.value, c.decimals), c.expected);
    }
}

TEST(PostNumbers, TheTextPathCutsASingleWrittenInFull) {
    // A Single of 10^7 or more has 7 significant digits; its text is written without an
    // exponent ("12345680", never "1.234568E+07"), so cutting it after the point keeps the
    // whole number instead of leaving 1.234.
    EXPECT_DOUBLE_EQ(RoundDecimals(12345679.0f, 3, true), 12345680.0);
    EXPECT_DOUBLE_EQ(RoundDecimals(10000000.0f, 3, true), 10000000.0);
    EXPECT_DOUBLE_EQ(RoundDecimals(-98765432.0f, 2, true), -98765430.0);
    // 2500000.25 * 10^6 overflows; the Single's text has 7 significant digits, so the quarter
    // is gone before the cut.
    EXPECT_DOUBLE_EQ(RoundDecimals(2500000.25f, 6, true), 2500000.0);
    EXPECT_DOUBLE_EQ(RoundDecimals(2500000.25, 6, false), 2500000.25);
}

TEST(PostNumbers, RoundDecimalsOfWhatIsNotANumberIsZero) {
    EXPECT_EQ(RoundDecimals(std::nan(""), 3), 0.0);
    EXPECT_EQ(RoundDecimals(HUGE_VAL, 3), 0.0);
}

TEST(PostNumbers, ZeroPadLongNeverCuts) {
    EXPECT_EQ(ZeroPadLong(0, 3), "000");
    EXPECT_EQ(ZeroPadLong(12346, 5), "12346");
    EXPECT_EQ(ZeroPadLong(2147483647, 12), "002147483647");
    EXPECT_EQ(ZeroPadLong(-2147483647 - 1, 2), "-2147483648");
    EXPECT_EQ(ZeroPadLong(7, 0), "7");
    EXPECT_EQ(ZeroPadLong(7, -4), "7");
}

TEST(PostNumbers, PointInBoxTakesTheEdgesAndReordersTheCorners) {
    const struct {
        float x1, y1, x2, y2;
        double px, py;
        bool inside;
    } cases[] = {
        {0, 0, 10, 10, 0, 0, true},       {10, 10, 0, 0, 10, 10, true},     {0, 10, 10, 0, 5, 5, true},
        {0, 0, 10, 10, -0.001, 5, false}, {0, 0, 10, 10, 10.001, 5, false}, {0, 0, 10, 10, 5, -0.001, false},
        {0, 0, 10, 10, 5, 10.001, false}, {5, 5, 5, 5, 5, 5, true},         {-3, -3, -1, -1, -2, -2, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.px << ", " << c.py);
        EXPECT_EQ(PointInBox(c.x1, c.y1, c.x2, c.y2, c.px, c.py), c.inside);
    }
    // The comparison is made in double: a point just past a Single edge is outside.
    EXPECT_FALSE(PointInBox(0, 0, 0.1f, 1, 0.1000000015, 0.5));
}

TEST(PostNumbers, IsTwentyOrMoreHasNoUpperBound) {
    EXPECT_FALSE(IsTwentyOrMore(-20));
    EXPECT_FALSE(IsTwentyOrMore(19));
    EXPECT_TRUE(IsTwentyOrMore(20));
    EXPECT_TRUE(IsTwentyOrMore(32767));
}

}  // namespace
}  // namespace tarnivex
