// The working drawing's records read from the file in pieces are the records the drawing file
// reads.
#include "program/post/state/drawing_records.h"

#include <gtest/gtest.h>

#include <string>

#include "fixtures/drawing_builder.h"
#include "fixtures/temp_dir.h"

namespace tarnivex::test {
namespace {

// More records than one piece holds.
std::string ManyRecords(const TempDir& dir, int count) {
    DrawingBuilder b;
    const StationRecord tool = MakeTool("A", 10, 0, 1);
    for (int i = 0; i < count; ++i) {
        DrawingEntity e = MakePunch(static_cast<float>(i % 97), static_cast<float>(i / 97), tool);
        e.Tag = static_cast<std::int16_t>(i);
        b.Add(e);
    }
    return b.Save(dir / "Progmain.drw");
}

TEST(DrawingRecordsTest, EveryRecordIsTheOneTheDrawingFileReads) {
    TempDir dir;
    const int count = 3 * DrawingRecords::kPieceRecords + 7;  // the last piece a short one
    const std::string path = ManyRecords(dir, count);
    DrawingFile reference, drawing;
    ASSERT_TRUE(reference.Open(path, DrawingFile::Mode::Read));
    ASSERT_TRUE(drawing.Open(path, DrawingFile::Mode::Read));
    DrawingRecords records(drawing);
    EXPECT_TRUE(records.InPieces());
    for (std::int32_t r = 1; r <= reference.RecordsOnFile(); ++r) {
        const char* expected = reference.ReadBytes(r);
        ASSERT_NE(expected, nullptr);
        const std::string want(expected, DrawingEntity::kSize);
        const char* got = records.Bytes(r);
        ASSERT_NE(got, nullptr) << r;
        ASSERT_EQ(std::string(got, DrawingEntity::kSize), want) << "record " << r;
    }
    DrawingEntity e;
    ASSERT_TRUE(records.Read(count + 1, e));  // the last entity, decoded
    EXPECT_EQ(e.Tag, count - 1);
    // Back to a record of an earlier piece, and on from it.
    for (const std::int32_t r : {2, DrawingRecords::kPieceRecords + 3, DrawingRecords::kPieceRecords + 4}) {
        ASSERT_TRUE(records.Read(r, e));
        EXPECT_EQ(e.Tag, r - 2) << "record " << r;
    }
}

// A record not on the file fails as the drawing file fails it, read in pieces or not.
TEST(DrawingRecordsTest, ARecordNotOnTheFileFailsWithTheDrawingFilesMessage) {
    TempDir dir;
    const std::string path = ManyRecords(dir, 3);
    DrawingFile reference;
    ASSERT_TRUE(reference.Open(path, DrawingFile::Mode::Read));
    ASSERT_EQ(reference.ReadBytes(5), nullptr);
    DrawingFile drawing;
    ASSERT_TRUE(drawing.Open(path, DrawingFile::Mode::Read));
    DrawingRecords records(drawing);
    EXPECT_EQ(records.Bytes(5), nullptr);
    EXPECT_EQ(drawing.Error(), reference.Error());
    DrawingEntity e;
    EXPECT_FALSE(records.Read(0, e));
}

// A file that no longer has the size the drawing file measured is read through the drawing
// file, which reads what it can.
TEST(DrawingRecordsTest, AFileChangedSinceItWasOpenedIsReadAsBefore) {
    TempDir dir;
    const std::string path = ManyRecords(dir, 4);
    DrawingFile drawing;
    ASSERT_TRUE(drawing.Open(path, DrawingFile::Mode::Read));
    const std::string bytes = dir.Read("Progmain.drw");
    dir.Write("Progmain.drw", bytes + std::string(DrawingEntity::kSize, 'x'));
    DrawingRecords records(drawing);
    EXPECT_FALSE(records.InPieces());
    const char* third = records.Bytes(3);
    ASSERT_NE(third, nullptr);
    EXPECT_EQ(std::string(third, DrawingEntity::kSize), bytes.substr(2 * DrawingEntity::kSize, DrawingEntity::kSize));

    DrawingFile closed;
    DrawingRecords none(closed);
    EXPECT_FALSE(none.InPieces());
    EXPECT_EQ(none.Bytes(1), nullptr);
}

}  // namespace
}  // namespace tarnivex::test
