#include "common/numbers.h"

#include <cmath>
#include <limits>

#include <gtest/gtest.h>

namespace tarnivex {
namespace {

TEST(Numbers, RoundHalfEvenTable) {
    struct Case {
        double value;
        int decimals;
        double expected;
    } cases[] = {
        {0.125, 2, 0.12},     {0.375, 2, 0.38},    {2.5, 0, 2},         {3.5, 0, 4},
        {-2.5, 0, -2},        {-0.125, 2, -0.12},  {1.23456, 4, 1.2346}, {1.00005, 4, 1.0},
        {1.00015, 4, 1.0002}, {2.675, 2, 2.68},    {0.0004999, 3, 0.0}, {9.9995, 3, 10.0},
        {0.5, 0, 0},          {1.5, 0, 2},         {123.4565, 3, 123.456}, {0.0, 3, 0.0},
        {12.0, 3, 12.0},      {0.0005, 3, 0.0},    {0.0015, 3, 0.002},  {45.0000001, 6, 45.0},
        // Just off a half, and values already short enough, either side of zero.
        {0.12500000001, 2, 0.13}, {0.12499999999, 2, 0.12}, {-0.12500000001, 2, -0.13},
        {1.0000000000000002, 4, 1.0}, {-3.14159, 4, -3.1416}, {123456.78915, 4, 123456.7892},
        {-0.00001, 3, 0.0},   {2.675, 2, 2.68},    {1e14 + 0.5, 0, 1e14},
    };
    for (const auto& c : cases) {
        const double r = RoundHalfEven(c.value, c.decimals);
        EXPECT_EQ(r, c.expected) << c.value << " to " << c.decimals;
        EXPECT_FALSE(r == 0.0 && std::signbit(r)) << c.value << " rounds to a negative zero";
    }
}

TEST(Numbers, NearestWholeAndRanges) {
    EXPECT_EQ(NearestWhole(2.5), 2);
    EXPECT_EQ(NearestWhole(2.51), 3);
    EXPECT_EQ(NearestWhole(-3.5), -4);
    EXPECT_EQ(*ToInteger16(32767.4), 32767);
    EXPECT_FALSE(ToInteger16(32767.6));
    EXPECT_FALSE(ToInteger16(-32769));
    EXPECT_FALSE(ToInteger16(std::numeric_limits<double>::quiet_NaN()));
    EXPECT_EQ(*ToLong32(-2147483648.0), std::numeric_limits<std::int32_t>::min());
    EXPECT_FALSE(ToLong32(3e9));
    EXPECT_EQ(IntegerPart(-3.9), -3);
    EXPECT_EQ(IntegerPart(1e20), std::numeric_limits<std::int32_t>::max());
    EXPECT_EQ(IntegerPart(std::numeric_limits<double>::infinity()), 0);
}

TEST(Numbers, LeadingNumberTable) {
    struct Case {
        const char* text;
        double expected;
    } cases[] = {
        {"", 0},          {"   ", 0},        {"42", 42},          {"  -7.5mm", -7.5},
        {"+3", 3},        {".5", 0.5},       {"5.", 5},           {"1e3", 1000},
        {"1E-2x", 0.01},  {"2D2", 200},      {"1e", 1},           {"abc", 0},
        {"-", 0},         {"3,4", 3},        {" 12 34", 12},      {"&H10", 16},
        {"&HFFFF", -1},   {"0.0001", 0.0001}, {"1e999", 0},
    };
    for (const auto& c : cases) EXPECT_DOUBLE_EQ(LeadingNumber(c.text), c.expected) << "\"" << c.text << "\"";
}

TEST(Numbers, AsSingleComparesStoredValues) {
    EXPECT_NE(AsSingle(0.1), 0.1);
    EXPECT_EQ(AsSingle(0.1), static_cast<double>(0.1f));
    EXPECT_EQ(AsSingle(2.5), 2.5);
}

}  // namespace
}  // namespace tarnivex
