/*
 * Checks three independent groups of helpers: tests that sort station codes into ranges, a sort
 * that works from index 1, and the clearing of a tool record. The last is verified through the
 * encoded bytes, so it also pins down the record's layout.
 */
#include "tooling/tool_procedures.h"

#include <algorithm>
#include <random>
#include <string>

#include <gtest/gtest.h>

namespace tarnivex {
namespace {

TEST(CodeTests, Boundaries) {
    // Multiples of ten are the edge of subBelow40: 11, 19 and 39 pass while 0, 10 and 20 don't.
    // There is no lower limit, so -5 passes, but -10 is again a multiple of ten.
    struct Case {
        std::int16_t code;
        bool tenTo39, fortyTo49, subBelow40, twentyTo39;
    } cases[] = {
        {9, false, false, true, false},   {10, true, false, false, false}, {11, true, false, true, false},
        {19, true, false, true, false},   {20, true, false, false, true},  {21, true, false, true, true},
        {39, true, false, true, true},    {40, false, true, false, false}, {41, false, true, false, false},
        {49, false, true, false, false},  {50, false, false, false, false}, {-5, false, false, true, false},
        {-10, false, false, false, false}, {0, false, false, false, false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(IsStation10To39(c.code), c.tenTo39) << c.code;
        EXPECT_EQ(IsStation40To49(c.code), c.fortyTo49) << c.code;
        EXPECT_EQ(IsSubStationBelow40(c.code), c.subBelow40) << c.code;
        EXPECT_EQ(IsStation20To39(c.code), c.twentyTo39) << c.code;
    }
}

TEST(SortVariants, SortsFromIndexOneUpToCount) {
    std::vector<double> two{99, 5, 3};
    // The count covers the elements from index 1 on, so the vector needs count + 1 entries.
    SortVariants(two, 2);
    EXPECT_EQ(two, (std::vector<double>{99, 3, 5}));  // element 0 untouched
    std::vector<double> one{0, 9, 1};
    SortVariants(one, 1);
    EXPECT_EQ(one, (std::vector<double>{0, 9, 1}));
    std::vector<double> part{0, 4, 3, 2, 1};
    SortVariants(part, 3);
    EXPECT_EQ(part, (std::vector<double>{0, 2, 3, 4, 1}));  // beyond count untouched

    std::vector<std::string> texts{"", "b", "B", "a", "A"};
    SortVariants(texts, 4);
    // Capitals have lower codes than small letters, so "B" sorts before "a".
    EXPECT_EQ(texts, (std::vector<std::string>{"", "A", "B", "a", "b"}));  // character codes

    // Many sizes, with duplicates: always the sorted order.
    std::mt19937 rng(7);
    for (int count = 0; count <= 40; ++count) {
        std::vector<int> v(static_cast<std::size_t>(count) + 1);
        // Ten possible values force duplicates in the longer runs, and the fixed seed makes every
        // run repeatable.
        for (auto& x : v) x = static_cast<int>(rng() % 10);
        std::vector<int> expected = v;
        // Element 0 stays as copied, so the comparison also catches a sort that touches it.
        std::sort(expected.begin() + 1, expected.end());
        SortVariants(v, count);
        EXPECT_EQ(v, expected) << "count " << count;
    }
}

TEST(ClearToolShapeRecord, EmptiesEveryField) {
    // Fields get non-empty values first, so one that clearing misses shows up below.
    ToolRecord t;
    t.ShapeCode = "D";
    t.ShapeName = FixedName("Rectangle");
    t.Dims = {1, 2, 3, 4};
    t.Stations[5] = {2, 12};
    t.Angles[2] = 45;
    t.DefaultRole = 5;
    t.SettingsIndex = 9;
    ClearToolShapeRecord(t);
    const std::string bytes = EncodeToolRecord(t);
    // One byte of shape code and 18 of name, all blank.
    EXPECT_EQ(bytes.substr(0, 19), std::string(19, ' '));
    EXPECT_EQ(bytes.substr(19, 40), std::string(40, '\0'));
    // The angles fill bytes 59 to 82 and are compared as floats, because their empty value is -999
    // and not zero bytes.
    for (float a : t.Angles) EXPECT_EQ(a, -999.0f);
    // Taking everything from byte 83 on also fixes the record length at 89 bytes.
    EXPECT_EQ(bytes.substr(83), std::string(6, '\0'));
}

}  // namespace
}  // namespace tarnivex
