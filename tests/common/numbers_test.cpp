/*
 * Checks the number helpers for rounding, conversion to integers, reading a number from text,
 * single precision and the search for a free number. Most tests run a table of inputs and expected
 * results. Rounding is tested twice: against hand-picked rows, then against RoundByDecimalText, a
 * slower reference kept here that works on decimal digits. That second test feeds both functions
 * the same generated values and compares the results through Bits, so even the sign of a zero
 * counts.
 */
#include "common/numbers.h"

#include <charconv>
#include <cstdint>
#include <cstring>
#include <cmath>
#include <cstdlib>
#include <functional>
#include <limits>
#include <optional>
#include <random>
#include <set>
#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace tarnivex {
namespace {

TEST(Numbers, RoundHalfEvenTable) {
    // The decimal text decides a tie, not the stored binary value: the double for 2.675 lies
    // slightly below it, yet the row expects 2.68, because 7 is odd and the tie goes up to 8.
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
        // The comparison above takes -0.0 and 0.0 as equal, so a row such as -0.00001 to 3 places
        // needs this look at the sign.
        EXPECT_FALSE(r == 0.0 && std::signbit(r)) << c.value << " rounds to a negative zero";
    }
}

// Rounding as it was first written: the shortest decimal text that reads back as the double
// decides, and values clearly away from a half take a quicker road that never gives a negative
// zero. Rounding without the text must give the same double, bit for bit, for every value.
double RoundByDecimalText(double value, int decimals) {
    if (!std::isfinite(value) || value == 0.0) return value;
    if (decimals >= 0 && decimals <= 15) {
        const double scale = std::pow(10.0, decimals);
        const double scaled = value * scale;
        if (std::fabs(scaled) < 1e15) {
            const double frac = scaled - std::floor(scaled);
            // The margin grows with the value because the error of the multiplication does. From a
            // scaled size of 5e8 on it is at least 0.5, which no distance from a half exceeds, so
            // such values always go through the text.
            const double margin = 1e-9 * (std::fabs(scaled) > 1.0 ? std::fabs(scaled) : 1.0);
            if (std::fabs(frac - 0.5) > margin) {
                const double r = std::nearbyint(scaled) / scale;
                // A small negative value comes out of nearbyint as -0.0, which equals 0.0 and is
                // replaced here.
                return r == 0.0 ? 0.0 : r;
            }
        }
    }
    char buf[64];
    const auto res = std::to_chars(buf, buf + sizeof buf, value, std::chars_format::scientific);
    const std::string text(buf, res.ptr);
    const bool negative = text[0] == '-';
    const auto epos = text.find('e');
    const int exp10 = std::atoi(text.c_str() + epos + 1);
    std::string digits;
    for (std::size_t k = 0; k < epos; ++k)
        if (text[k] >= '0' && text[k] <= '9') digits += text[k];
    // Counts the leading digits that survive. For 2.675 to 2 places the digits are 2675 and the
    // exponent 0, so 3 are kept: 267, with 5 dropped.
    const long keep = static_cast<long>(exp10) + 1 + decimals;
    // Nothing to drop, so the value is already short enough; past this line `dropped` holds at
    // least one digit.
    if (keep >= static_cast<long>(digits.size())) return value;
    // Below zero the value is under a tenth of the last kept place. Exactly zero must go on, since
    // the first dropped digit can still round up to 1.
    if (keep < 0) return 0.0;
    std::string kept = digits.substr(0, static_cast<std::size_t>(keep));
    const std::string dropped = digits.substr(static_cast<std::size_t>(keep));
    bool up;
    if (dropped[0] != '5') {
        up = dropped[0] > '5';
    } else if (dropped.find_first_not_of('0', 1) != std::string::npos) {
        up = true;
    } else {
        // An exact tie: the last kept digit decides, and no kept digit counts as an even 0.
        up = ((kept.empty() ? 0 : kept.back() - '0') % 2) == 1;
    }
    if (kept.empty()) kept = "0";
    if (up) {
        // Carries through trailing nines: 9.9995 to 3 places keeps 9999, which turns to 0000 and
        // gets a 1 in front, giving 10000e-3, or 10.
        int i = static_cast<int>(kept.size()) - 1;
        while (i >= 0 && kept[static_cast<std::size_t>(i)] == '9') kept[static_cast<std::size_t>(i--)] = '0';
        if (i < 0) kept.insert(kept.begin(), '1');
        else ++kept[static_cast<std::size_t>(i)];
    }
    // The sign stays even when only 0 is kept: -0.0005 to 3 places becomes "-0e-3", which reads
    // back as negative zero.
    const std::string out = (negative ? "-" : "") + kept + "e" + std::to_string(-decimals);
    return std::strtod(out.c_str(), nullptr);
}

std::uint64_t Bits(double v) {
    std::uint64_t b;
    std::memcpy(&b, &v, sizeof b);
    return b;
}

TEST(Numbers, RoundHalfEvenGivesTheDecimalTextsRoundingBitForBit) {
    std::vector<double> values = {0.125, 0.375, 2.675, 2.5, 3.5, -2.5, -0.0005, 0.0005, 1e-7,
                                  1234.56785, 999.99995, 0.30000000000000004, 4.35, 1.005,
                                  2147483647.5, 123456789.1234565, -987654.3210005};
    // Exact halves of every kept place and the doubles on either side of them, small and large.
    std::mt19937_64 random(20261213);
    std::uniform_int_distribution<long long> wholes(-3000000000LL, 3000000000LL);
    for (int i = 0; i < 4000; ++i) {
        const int place = static_cast<int>(random() % 8);
        // A whole number and a half, moved down by `place` digits: 12 with place 2 gives 0.125, a
        // tie when rounded to 2 decimals.
        const double half = (static_cast<double>(wholes(random)) + 0.5) /
                            std::pow(10.0, static_cast<double>(place));
        for (double v = half, k = 0; k < 3; ++k, v = std::nextafter(v, 1e300)) values.push_back(v);
        for (double v = half, k = 0; k < 3; ++k, v = std::nextafter(v, -1e300)) values.push_back(v);
        // Values typed with a few decimals, as drawings hold them.
        values.push_back(static_cast<double>(wholes(random) % 30000000) / 10000.0);
        // A single widened to a double usually has a long decimal text, unlike the typed values
        // above.
        values.push_back(static_cast<double>(static_cast<float>(half)));
    }
    std::uniform_real_distribution<double> anywhere(-5000.0, 5000.0);
    for (int i = 0; i < 20000; ++i) values.push_back(anywhere(random));
    for (const double v : values) {
        for (int decimals = 0; decimals <= 8; ++decimals) {
            const double expected = RoundByDecimalText(v, decimals);
            const double actual = RoundHalfEven(v, decimals);
            // Stops at the first difference, as one mistake could otherwise report many thousands
            // of values.
            ASSERT_EQ(Bits(actual), Bits(expected))
                << v << " to " << decimals << ": " << actual << " instead of " << expected;
        }
    }
}

TEST(Numbers, NearestWholeAndRanges) {
    EXPECT_EQ(NearestWhole(2.5), 2);
    EXPECT_EQ(NearestWhole(2.51), 3);
    EXPECT_EQ(NearestWhole(-3.5), -4);
    // Rounding comes before the range check: 32767.4 becomes 32767 and fits, while 32767.6 becomes
    // 32768 and is refused.
    EXPECT_EQ(*ToInteger16(32767.4), 32767);
    EXPECT_FALSE(ToInteger16(32767.6));
    EXPECT_FALSE(ToInteger16(-32769));
    EXPECT_FALSE(ToInteger16(std::numeric_limits<double>::quiet_NaN()));
    EXPECT_EQ(*ToLong32(-2147483648.0), std::numeric_limits<std::int32_t>::min());
    EXPECT_FALSE(ToLong32(3e9));
    EXPECT_EQ(IntegerPart(-3.9), -3);
    // IntegerPart has no refusal to give: too large a value is held at the limit, but infinity
    // gives 0.
    EXPECT_EQ(IntegerPart(1e20), std::numeric_limits<std::int32_t>::max());
    EXPECT_EQ(IntegerPart(std::numeric_limits<double>::infinity()), 0);
}

TEST(Numbers, LeadingNumberTable) {
    // Reading stops at the first character that cannot continue the number, so "3,4" gives 3 and
    // an exponent without digits is ignored. D works as an exponent letter, four hex digits are
    // taken as a signed 16-bit value (&HFFFF is -1), and a number too large for a double gives 0.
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
    // 0.1 has no exact binary form, so its single differs from its double; 2.5 is exact in both.
    EXPECT_NE(AsSingle(0.1), 0.1);
    EXPECT_EQ(AsSingle(0.1), static_cast<double>(0.1f));
    EXPECT_EQ(AsSingle(2.5), 2.5);
}

TEST(Numbers, FirstFreeNumberKeepsItsStartAndBound) {
    struct Case {
        const char* name;
        int first;
        int last;
        std::set<int> taken;
        std::optional<int> free;
    };
    // Both ends are included in the search. The last row ends at the largest int, where a counter
    // stepped once more would overflow instead of ending the loop.
    const Case cases[] = {
        {"nothing taken", 1, 32767, {}, 1},
        {"a gap is reused", 1, 32767, {1, 2, 4}, 3},
        {"its own start", 2, 32766, {1}, 2},
        {"numbers below the start do not count", 2, 32766, {2, 3}, 4},
        {"the bound is free", 1, 3, {1, 2}, 3},
        {"every one taken", 1, 3, {1, 2, 3}, std::nullopt},
        {"a bound at the top of int ends", 2147483646, 2147483647, {2147483646, 2147483647}, std::nullopt},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(FirstFreeNumber(c.first, c.last, [&](int n) { return c.taken.contains(n); }), c.free) << c.name;
    }
}

// Every numbered file (turrets, programs on a floppy, received programs) stops at the same number.
TEST(Numbers, FirstFreeFileNumberEndsAtTheLargestFileNumber) {
    struct Case {
        const char* name;
        std::function<bool(int)> taken;
        std::optional<int> free;
    };
    // Predicates stand in for sets here, so a row can say what holds for every number: in the last
    // one 32768 and up are free, yet none may be given.
    const Case cases[] = {
        {"nothing taken", [](int) { return false; }, 1},
        {"a gap is reused", [](int n) { return n != 300; }, 300},
        {"the largest is the last given", [](int n) { return n < 32767; }, 32767},
        {"every one taken, however many lie past it", [](int n) { return n <= 32767; }, std::nullopt},
    };
    for (const Case& c : cases) EXPECT_EQ(FirstFreeFileNumber(c.taken), c.free) << c.name;
}

}  // namespace
}  // namespace tarnivex
