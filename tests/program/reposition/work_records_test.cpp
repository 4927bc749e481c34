// The work records of auto-reposition at their byte offsets, and the files that hold them.
#include <gtest/gtest.h>

#include "fixtures/drawing_builder.h"
#include "fixtures/temp_dir.h"
#include "platform/files.h"
#include "program/reposition/work_records.h"

namespace tarnivex::test {
namespace {

std::string Hex(const std::string& bytes) {
    static const char digits[] = "0123456789ABCDEF";
    std::string out;
    for (unsigned char b : bytes) {
        if (!out.empty()) out += ' ';
        out += digits[b >> 4];
        out += digits[b & 15];
    }
    return out;
}

RepositionWorkRecord Sample() {
    RepositionWorkRecord record;
    record.Entity = MakePunch(12.5f, 40, MakeTool("A", 10, 0, 20));
    BindEntity(record.Entity, BindContext{});
    record.ClampZoneHalfWidth = 1.5f;
    record.ClampZoneDepth = 2.5f;
    record.ExtentMinX = 3.25f;
    record.ExtentMaxX = -4;
    return record;
}

TEST(RepositionWorkRecord, EntityThenFourSinglesIn534Bytes) {
    const RepositionWorkRecord record = Sample();
    std::string bytes(RepositionWorkRecord::kSize, '\xAA');
    RepositionWorkRecord::Encode(record, bytes.data());
    EXPECT_EQ(bytes.substr(0, 518), EntityBytes(record.Entity));
    EXPECT_EQ(Hex(bytes.substr(518, 4)), "00 00 C0 3F");  // ClampZoneHalfWidth 1.5
    EXPECT_EQ(Hex(bytes.substr(522, 4)), "00 00 20 40");  // ClampZoneDepth 2.5
    EXPECT_EQ(Hex(bytes.substr(526, 4)), "00 00 50 40");  // ExtentMinX 3.25
    EXPECT_EQ(Hex(bytes.substr(530, 4)), "00 00 80 C0");  // ExtentMaxX -4

    RepositionWorkRecord back;
    RepositionWorkRecord::Decode(bytes.data(), back);
    EXPECT_EQ(back.Entity, record.Entity);
    EXPECT_EQ(back.ClampZoneHalfWidth, 1.5f);
    EXPECT_EQ(back.ClampZoneDepth, 2.5f);
    EXPECT_EQ(back.ExtentMinX, 3.25f);
    EXPECT_EQ(back.ExtentMaxX, -4.0f);

    // Extents not yet set.
    EXPECT_EQ(RepositionWorkRecord{}.ExtentMinX, 10000);
    EXPECT_EQ(RepositionWorkRecord{}.ExtentMaxX, -100);
}

TEST(HitPointRecord, XThenHalfWidthIn8Bytes) {
    std::string bytes(HitPoint::kSize, '\xAA');
    HitPoint::Encode(HitPoint{12.5f, 60}, bytes.data());
    EXPECT_EQ(Hex(bytes), "00 00 48 41 00 00 70 42");
    HitPoint back;
    HitPoint::Decode(bytes.data(), back);
    EXPECT_EQ(back, (HitPoint{12.5f, 60}));
}

TEST(WorkRecordFiles, RecordsByNumberInPlaceAndRefusedWhenDamaged) {
    TempDir dir;
    RepositionWorkRecord record = Sample();
    {
        WorkRecordFile file;
        ASSERT_TRUE(file.Create(dir / "Repotemp.2"));
        for (int n = 1; n <= 3; ++n) {
            record.ExtentMinX = static_cast<float>(n);
            ASSERT_TRUE(file.Write(n, record));
        }
        // Rewritten in place, then read back before the file is closed.
        record.ExtentMinX = 22;
        ASSERT_TRUE(file.Write(2, record));
        RepositionWorkRecord back;
        ASSERT_TRUE(file.Read(3, back));
        EXPECT_EQ(back.ExtentMinX, 3);
        EXPECT_EQ(file.RecordsOnFile(), 3);
        EXPECT_FALSE(file.Read(4, back));
        EXPECT_EQ(file.Failure().Record, 4);
        ASSERT_TRUE(file.Close());
    }
    EXPECT_EQ(FileSize(dir / "Repotemp.2"), 3 * 534);
    {
        WorkRecordFile file;
        ASSERT_TRUE(file.Open(dir / "REPOTEMP.2"));
        EXPECT_EQ(file.RecordsOnFile(), 3);
        RepositionWorkRecord back;
        for (int n = 1; n <= 3; ++n) {
            ASSERT_TRUE(file.Read(n, back));
            EXPECT_EQ(back.ExtentMinX, n == 2 ? 22 : n);
            EXPECT_EQ(back.Entity, record.Entity);
        }
    }
    dir.Write("Bad.5", std::string(12, '\0'));
    HitPointFile hits;
    EXPECT_FALSE(hits.Open(dir / "Bad.5"));
    EXPECT_NE(hits.Failure().Text().find("8-byte records"), std::string::npos) << hits.Failure().Text();
    EXPECT_FALSE(hits.Open(dir / "None.5"));
}

}  // namespace
}  // namespace tarnivex::test
