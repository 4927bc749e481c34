// The work records of auto-reposition at their byte offsets, and the files that hold them.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include "fixtures/drawing_builder.h"
#include "fixtures/temp_dir.h"
#include "platform/files.h"
#include "program/reposition/reposition_run.h"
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

// A settled mark lets the zone pass leave out a binding, so a mark that outlives its bytes
// would change the output: it goes with any rewrite of the record and with any change of the
// file behind the object's back.
TEST(WorkRecordFiles, SettledMarksHoldOnlyForTheBytesWrittenWithThem) {
    TempDir dir;
    const std::string path = dir / "Repotemp.2";
    std::string bytes(RepositionWorkRecord::kSize, '\0');
    RepositionWorkRecord::Encode(Sample(), bytes.data());
    WorkRecordFile file;
    ASSERT_TRUE(file.Create(path));
    ASSERT_TRUE(file.WriteBytes(1, bytes.data(), true));
    ASSERT_TRUE(file.WriteBytes(2, bytes.data(), true));
    ASSERT_TRUE(file.WriteBytes(3, bytes.data()));
    EXPECT_TRUE(file.Settled(1));
    EXPECT_TRUE(file.Settled(2));
    EXPECT_FALSE(file.Settled(3));
    EXPECT_FALSE(file.Settled(4));
    ASSERT_TRUE(file.Write(2, Sample()));  // a rewrite by record carries no mark
    EXPECT_FALSE(file.Settled(2));
    ASSERT_TRUE(file.Close());

    // Reopened unchanged and asked to: the marks stay; otherwise they go.
    ASSERT_TRUE(file.Open(path, true));
    EXPECT_TRUE(file.Settled(1));
    ASSERT_TRUE(file.Close());
    ASSERT_TRUE(file.Open(path));
    EXPECT_FALSE(file.Settled(1));
    ASSERT_TRUE(file.WriteBytes(1, bytes.data(), true));
    ASSERT_TRUE(file.Close());

    // Rewritten by another hand, at the same size but later.
    {
        WorkRecordFile other;
        ASSERT_TRUE(other.Open(path));
        ASSERT_TRUE(other.Write(1, Sample()));
        ASSERT_TRUE(other.Close());
        struct stat now {};
        ASSERT_EQ(::stat(path.c_str(), &now), 0);
        const timespec later[2] = {now.st_atim, {now.st_mtim.tv_sec + 1, now.st_mtim.tv_nsec}};
        ASSERT_EQ(::utimensat(AT_FDCWD, path.c_str(), later, 0), 0);
    }
    ASSERT_TRUE(file.Open(path, true));
    EXPECT_FALSE(file.Settled(1));
    ASSERT_TRUE(file.WriteBytes(1, bytes.data(), true));
    ASSERT_TRUE(file.Close());

    // Grown by another hand.
    {
        WorkRecordFile other;
        ASSERT_TRUE(other.Open(path));
        ASSERT_TRUE(other.Write(4, Sample()));
        ASSERT_TRUE(other.Close());
    }
    ASSERT_TRUE(file.Open(path, true));
    EXPECT_FALSE(file.Settled(1));

    ASSERT_TRUE(file.Create(path));
    EXPECT_FALSE(file.Settled(1));
}

// Binding for a write is left out only where it would change nothing: the entity comes out as
// BindEntity makes it, and only an entity that binding left as it was counts as settled.
TEST(WorkRecordFiles, BindingForAWriteGivesWhatBindingGives) {
    RepositionRun run;
    run.Bind.DirectionOption = 1;
    DrawingEntity raw = MakePunch(12.5f, 40, MakeTool("A", 10, 0, 20));
    raw.Extent1(1) = {999, 999};  // stale: binding sets it again
    DrawingEntity expected = raw;
    BindEntity(expected, run.Bind);
    ASSERT_NE(EntityBytes(expected), EntityBytes(raw));

    std::string bytes(DrawingEntity::kSize, '\0');
    DrawingEntity e = raw;
    EXPECT_FALSE(BindWorkEntity(run, e, bytes.data()));
    EXPECT_EQ(EntityBytes(e), EntityBytes(expected));
    EXPECT_EQ(bytes, EntityBytes(expected));
    // Bound again it stays as it is, and is known so from then on.
    EXPECT_TRUE(BindWorkEntity(run, e, bytes.data()));
    EXPECT_EQ(EntityBytes(e), EntityBytes(expected));
    DrawingEntity same = expected;
    EXPECT_TRUE(BindWorkEntity(run, same, bytes.data()));
    EXPECT_EQ(bytes, EntityBytes(expected));
    // A changed entity is bound, whatever was known before.
    DrawingEntity moved = expected;
    moved.Points(4) = {30, 40};
    DrawingEntity movedBound = moved;
    BindEntity(movedBound, run.Bind);
    BindWorkEntity(run, moved, bytes.data());
    EXPECT_EQ(EntityBytes(moved), EntityBytes(movedBound));
}

}  // namespace
}  // namespace tarnivex::test
