/*
 * Fixes the byte layout of the tool and default-tool records and the behaviour of the files made
 * of them. The helpers I16, I32 and F32 build the expected bytes without the encoder, so an error
 * shared by encoder and decoder cannot cancel out. SampleTool supplies one filled record that the
 * format tests encode and decode and the file tests write and read back. Record numbers count from
 * 1 throughout, while the vectors and arrays that hold the records count from 0.
 */
#include "common/tool_records.h"

#include <cstring>
#include <ostream>

#include <gtest/gtest.h>

#include "fixtures/temp_dir.h"

namespace tarnivex {

// Readable failure output.
void PrintTo(const ToolRecord& t, std::ostream* os) {
    *os << "'" << t.ShapeCode << "' '" << t.ShapeName << "' " << t.Dims[0] << "," << t.Dims[1] << ","
        << t.Dims[2] << "," << t.Dims[3] << " role " << t.DefaultRole;
}

namespace {

// Little-endian bytes of a value, built independently of the record writer.
std::string I16(int v) {
    std::string s(2, '\0');
    s[0] = static_cast<char>(v & 0xFF);
    s[1] = static_cast<char>((v >> 8) & 0xFF);
    return s;
}
std::string I32(std::int32_t v) {
    std::string s(4, '\0');
    // Shifting the unsigned copy keeps negative values well defined. 70000 is 0x00011170 and gives
    // the bytes 70 11 01 00.
    for (int i = 0; i < 4; ++i) s[static_cast<std::size_t>(i)] = static_cast<char>((static_cast<std::uint32_t>(v) >> (8 * i)) & 0xFF);
    return s;
}
std::string F32(float v) {
    std::uint32_t u;
    // Copies the bit pattern; a cast of the value would convert 2.5 to the whole number 2.
    std::memcpy(&u, &v, 4);
    return I32(static_cast<std::int32_t>(u));
}

// Sets two of the six stations and two of the six angles, so the layout test also sees the
// defaults of the rest.
ToolRecord SampleTool() {
    ToolRecord t;
    t.ShapeCode = "E";
    // Padded to the field's 18 characters, because decoding returns the name with its blanks and
    // the round trip must compare equal.
    t.ShapeName = FixedName("Rad-Rect");
    t.Dims = {20.0f, 10.0f, 0.0f, 2.5f};
    t.Stations[0] = {3, 21};
    t.Stations[1] = {7, 10};
    t.Angles[0] = 0.0f;
    t.Angles[1] = 90.0f;
    t.DefaultRole = 5;
    // Too large for 16 bits, so a field written too narrow would show.
    t.SettingsIndex = 70000;
    return t;
}

// The parts add up to 89 bytes: letter at 0, name at 1, four dimensions at 19, six station pairs
// at 35, six angles at 59, role at 83 and settings index at 85. The offsets used in the tests
// below follow from this.
TEST(ToolRecordFormat, ByteLayoutAtEachOffset) {
    std::string expected = "E" + std::string("Rad-Rect") + std::string(10, ' ');
    expected += F32(20) + F32(10) + F32(0) + F32(2.5f);
    expected += I16(3) + I16(21) + I16(7) + I16(10);
    for (int i = 0; i < 4; ++i) expected += I16(0) + I16(0);
    expected += F32(0) + F32(90);
    // Angles that were not set are stored as -999, distinct from the real angle 0 written just
    // before.
    for (int i = 0; i < 4; ++i) expected += F32(-999);
    expected += I16(5) + I32(70000);
    ASSERT_EQ(expected.size(), kToolRecordLength);

    const std::string bytes = EncodeToolRecord(SampleTool());
    EXPECT_EQ(bytes, expected);
    EXPECT_EQ(DecodeToolRecord(bytes), SampleTool());
    // Name longer than the field is cut, never spilling into the dimensions.
    ToolRecord longName = SampleTool();
    longName.ShapeName = "A very long special tool name";
    const std::string cut = EncodeToolRecord(longName);
    EXPECT_EQ(cut.substr(1, 18), "A very long specia");
    // The dimensions still begin at byte 19 after an overlong name.
    EXPECT_EQ(cut.substr(19, 4), F32(20));
}

// This record is 47 bytes and, unlike a tool record, begins with a 16-bit tool number. It has one
// station pair and one angle.
TEST(ToolRecordFormat, DefaultRecordByteLayout) {
    DefaultToolRecord d;
    d.ToolNumber = 3;
    d.ShapeCode = "D";
    d.ShapeName = FixedName("Rectangle");
    d.Dims = {50.0f, 5.0f, 0.0f, 0.0f};
    d.Station = {4, 12};
    d.Angle = 90.0f;
    d.Reserved = 0;
    std::string expected = I16(3) + "D" + "Rectangle" + std::string(9, ' ');
    expected += F32(50) + F32(5) + F32(0) + F32(0) + I16(4) + I16(12) + F32(90) + I16(0);
    ASSERT_EQ(expected.size(), kDefaultToolRecordLength);
    EXPECT_EQ(EncodeDefaultToolRecord(d), expected);
    EXPECT_EQ(DecodeDefaultToolRecord(expected), d);
}

TEST(ToolRecordFormat, EmptyRecordAndRecordBeyondEnd) {
    const std::string empty = EncodeToolRecord(ToolRecord{});
    EXPECT_EQ(empty.substr(0, 19), std::string(19, ' '));
    // Bytes 59 and 79 are the first and last of the six angles.
    EXPECT_EQ(empty.substr(59, 4), F32(-999));
    EXPECT_EQ(empty.substr(79, 4), F32(-999));
    EXPECT_EQ(empty.substr(83), I16(0) + I32(0));

    // Beyond the end: numbers 0 (angles too), texts blank.
    const std::string file = EncodeToolRecord(SampleTool());
    // The file holds one record, so number 2 is the first beyond its end. Its angles read 0, not
    // the -999 of an empty record that was really written.
    const ToolRecord beyond = ToolRecordAt(file, 2);
    EXPECT_EQ(beyond.ShapeCode, " ");
    EXPECT_EQ(beyond.ShapeName, std::string(18, ' '));
    EXPECT_EQ(beyond.Angles[0], 0.0f);
    EXPECT_EQ(beyond.SettingsIndex, 0);
    EXPECT_EQ(ToolRecordAt(file, 1), SampleTool());
    // A cut-off last record keeps what it has and reads the rest as zeros.
    const ToolRecord partial = ToolRecordAt(file.substr(0, 30), 1);
    // Thirty bytes hold the 19 of text, two whole dimensions and three bytes of the third; the
    // fourth is missing altogether.
    EXPECT_EQ(partial.ShapeName, SampleTool().ShapeName);
    EXPECT_EQ(partial.Dims[0], 20.0f);
    EXPECT_EQ(partial.Dims[3], 0.0f);
}

// For ordinary shapes the first dimension must lie strictly between 0.1 and 1000. For 'S' the size
// is ignored, and a name and a first station number are both required. The record's own ShapeCode
// stays unset here: the letter passed in selects the rule.
TEST(ToolRecordFormat, WhichRecordsCountAsTools) {
    struct Case {
        const char* what;
        char letter;
        float dim1;
        const char* name;
        std::int16_t station1;
        bool present;
    } cases[] = {
        {"just above 0.1", 'A', 0.1001f, "Diameter", 0, true},
        {"0.1 itself", 'A', 0.1f, "Diameter", 0, false},
        {"1000 itself", 'B', 1000.0f, "Square", 0, false},
        {"just below 1000", 'B', 999.99f, "Square", 0, true},
        {"cleared", 'D', 0.0f, "", 0, false},
        {"negative", 'D', -5.0f, "Rectangle", 0, false},
        {"special with name and station", 'S', 0.0f, "Hook", 2, true},
        {"special without station", 'S', 12.0f, "Hook", 0, false},
        {"special without name", 'S', 12.0f, "", 2, false},
    };
    for (const Case& c : cases) {
        ToolRecord t;
        t.Dims[0] = c.dim1;
        t.ShapeName = c.name;
        t.Stations[0].TypeNumber = c.station1;
        EXPECT_EQ(IsPresentTool(t, c.letter), c.present) << c.what;
    }
}

TEST(ToolRecordFormat, ShapeNamesAndLetters) {
    EXPECT_EQ(ShapeNameOf('A'), "Diameter");
    EXPECT_EQ(ShapeNameOf('C'), "Rad-Square");
    EXPECT_EQ(ShapeNameOf('J'), "Hexagon");
    EXPECT_EQ(ShapeNameOf('M'), "Cruciform");
    EXPECT_EQ(ShapeNameOf('S'), "");
    EXPECT_EQ(ShapeLetterOf(1), 'A');
    EXPECT_EQ(ShapeLetterOf(13), 'M');
    EXPECT_EQ(ShapeLetterOf(14), 'S');
    // Number 21 gives 'A' just as 1 does, so a letter does not lead back to a single number.
    EXPECT_EQ(ShapeLetterOf(21), 'A');
    EXPECT_EQ(ShapeLetterOf(15), ' ');
}

TEST(ToolRecordFiles, ShapeFileReadWriteAndInPlaceRecord) {
    test::TempDir dir;
    const std::string path = dir / "Lib.E";
    EXPECT_TRUE(ReadToolFile(path)->empty());  // missing file: no records
    ToolRecord small = SampleTool();
    small.Dims[0] = 5.0f;
    ToolRecord cleared;
    ASSERT_TRUE(WriteToolFile(path, {small, cleared, SampleTool()}));
    EXPECT_EQ(dir.Read("Lib.E").size(), 3 * kToolRecordLength);

    const auto present = ReadPresentTools(path, 'E');
    ASSERT_EQ(present.size(), 2u);
    // The cleared second record is skipped, but the others keep their places in the file, the
    // numbers WriteToolRecord takes.
    EXPECT_EQ(present[0].RecordNumber, 1);
    EXPECT_EQ(present[1].RecordNumber, 3);
    EXPECT_EQ(present[1].Tool, SampleTool());

    // In place: only record 2 changes.
    const std::string before = dir.Read("Lib.E");
    ASSERT_TRUE(WriteToolRecord(path, 2, SampleTool()));
    const std::string after = dir.Read("Lib.E");
    EXPECT_EQ(after.substr(0, kToolRecordLength), before.substr(0, kToolRecordLength));
    EXPECT_EQ(after.substr(kToolRecordLength, kToolRecordLength), EncodeToolRecord(SampleTool()));
    EXPECT_EQ(after.substr(2 * kToolRecordLength), before.substr(2 * kToolRecordLength));

    // Writing past the end grows the file.
    ASSERT_TRUE(WriteToolRecord(path, 5, small));
    // The file had three records, so writing number 5 also creates a fourth to fill the gap.
    EXPECT_EQ(dir.Read("Lib.E").size(), 5 * kToolRecordLength);
    EXPECT_EQ(ReadToolFile(path)->at(4), small);
}

TEST(ToolRecordFiles, DefaultToolFileShortOrMissing) {
    test::TempDir dir;
    const std::string path = dir / "Lib.dft";
    auto none = ReadDefaultTools(path);
    ASSERT_TRUE(none);
    // A missing file is not an error: its records read with tool number 0.
    for (const auto& d : *none) EXPECT_EQ(d.ToolNumber, 0);

    DefaultToolRecord nib;
    nib.ToolNumber = 2;
    nib.ShapeCode = "A";
    nib.ShapeName = "Diameter";
    ASSERT_TRUE(WriteDefaultToolRecord(path, 2, nib));
    // Writing number 2 first also makes room for number 1, which then reads as blank with tool
    // number 0.
    EXPECT_EQ(dir.Read("Lib.dft").size(), 2 * kDefaultToolRecordLength);
    auto two = ReadDefaultTools(path);
    ASSERT_TRUE(two);
    EXPECT_EQ((*two)[0].ToolNumber, 0);
    EXPECT_EQ((*two)[0].ShapeCode, " ");
    EXPECT_EQ((*two)[1].ShapeName, "Diameter" + std::string(10, ' '));
    EXPECT_EQ((*two)[1].ToolNumber, 2);
    EXPECT_EQ((*two)[2].ToolNumber, 0);
    EXPECT_EQ((*two)[3].ToolNumber, 0);
    // There are four places, so number 5 is refused.
    EXPECT_FALSE(WriteDefaultToolRecord(path, 5, nib));
}

TEST(ToolRecordFiles, LibraryBasePaths) {
    // The folder may come with or without its closing slash. The base path ends in the point,
    // ready for the file's extension.
    EXPECT_EQ(ToolBasePath("/data/", "Mach1", "Full Library"), "/data/Tools/Mach1/Full Library.");
    EXPECT_EQ(TurretBasePath("/data", "Mach1", "Shop"), "/data/Turrets/Mach1/Shop.");
    EXPECT_EQ(ToolLibraryFolder("/data", "Mach1"), "/data/Tools/Mach1/");
    EXPECT_EQ(TurretLibraryFolder("/data/", "Mach1"), "/data/Turrets/Mach1/");
}

}  // namespace
}  // namespace tarnivex
