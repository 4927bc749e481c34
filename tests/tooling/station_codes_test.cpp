/*
 * Checks how a size is printed for station codes and what text is written beside a tool library's
 * shape file. The file tests first write a shape file at the base path plus a letter, then call
 * the writer or the check, and compare the text found at that path with MC appended. kCodes is the
 * fixed tail expected after each size line.
 */
#include "tooling/station_codes.h"

#include <gtest/gtest.h>

#include "common/tool_records.h"
#include "fixtures/temp_dir.h"
#include "platform/files.h"

namespace tarnivex {
namespace {

ToolRecord Sized(const char* name, float d1, float d2 = 0, float d3 = 0, float d4 = 0) {
    ToolRecord t;
    t.ShapeName = FixedName(name);
    t.Dims = {d1, d2, d3, d4};
    return t;
}

const std::string kCodes = "Codes for Station Selection   :\r\nCodes for Station Deselection :\r\n******\r\n";

TEST(StationCodes, DimensionPrintForm) {
    struct Case {
        float value;
        // A value of 0 or more has a blank where a negative one has its minus, a blank follows the
        // number, and the zero before the decimal point is dropped: 0.5 gives " .5 " and -0.25
        // gives "-.25 ".
        const char* text;
    } cases[] = {{20, " 20 "}, {0, " 0 "}, {2.5f, " 2.5 "}, {0.5f, " .5 "}, {-0.25f, "-.25 "},
                 {-3, "-3 "},  {12.34567f, " 12.34567 "}, {0.1f, " .1 "}};
    for (const Case& c : cases) EXPECT_EQ(StationCodeDimension(c.value), c.text) << c.value;
}

TEST(StationCodes, OneBlockPerDistinctSizeInFileOrder) {
    test::TempDir dir;
    const std::string base = dir / "Lib.";
    // Eight records give four blocks. The blank name, 1000 and 0.1 get none, and "Other" gets none
    // either, as its four sizes repeat those of the first record; 10 by 1 differs from 10 by 0 and
    // gets its own.
    ASSERT_TRUE(WriteToolFile(base + "A", {Sized("Diameter", 10), Sized("Diameter", 12), Sized("", 0),
                                           Sized("Other", 10), Sized("Diameter", 10, 1), Sized("Diameter", 1000),
                                           Sized("Diameter", 0.1f), Sized("Diameter", 0.5f)}));
    ASSERT_TRUE(WriteStationCodes(base, 'A'));
    EXPECT_EQ(dir.Read("Lib.AMC"), "Diameter, 10 , 0 , 0 , 0 \r\n" + kCodes +
                                       "Diameter, 12 , 0 , 0 , 0 \r\n" + kCodes +
                                       "Diameter, 10 , 1 , 0 , 0 \r\n" + kCodes +
                                       "Diameter, .5 , 0 , 0 , 0 \r\n" + kCodes);

    ASSERT_TRUE(WriteToolFile(base + "E", {Sized("Rad-Rect", 20, 10, 0, 2.5f)}));
    ASSERT_TRUE(WriteStationCodes(base, 'E'));
    EXPECT_EQ(dir.Read("Lib.EMC"), "Rad-Rect, 20 , 10 , 0 , 2.5 \r\n" + kCodes);
}

TEST(StationCodes, MissingShapeFileGivesEmptyFiles) {
    test::TempDir dir;
    dir.Write("Lib.GMC", "old content");
    ASSERT_TRUE(WriteStationCodes(dir / "Lib.", 'G'));
    EXPECT_TRUE(FileExists(dir / "Lib.G"));
    EXPECT_EQ(FileSize(dir / "Lib.G"), 0);
    EXPECT_EQ(FileSize(dir / "Lib.GMC"), 0);
}

TEST(StationCodes, CheckWritesOnlyForZizizoAndOnlyOnce) {
    test::TempDir dir;
    const std::string base = dir / "Lib.";
    ASSERT_TRUE(WriteToolFile(base + "B", {Sized("Square", 5, 5)}));
    ASSERT_TRUE(CheckStationCodes(false, base, 'B'));
    EXPECT_FALSE(FileExists(base + "BMC"));
    ASSERT_TRUE(CheckStationCodes(true, base, 'B'));
    EXPECT_EQ(dir.Read("Lib.BMC"), "Square, 5 , 5 , 0 , 0 \r\n" + kCodes);
    // Codes entered by hand must survive a later check, so an existing file is left as it is.
    dir.Write("Lib.BMC", "typed codes");
    ASSERT_TRUE(CheckStationCodes(true, base, 'B'));
    EXPECT_EQ(dir.Read("Lib.BMC"), "typed codes");
}

}  // namespace
}  // namespace tarnivex
