/*
 * Tests how bend allowances and bend files turn into displacements of a drawing's records. The
 * table gives an allowance by thickness and angle, the bend files say which records a bend moves,
 * and BendShift adds up the bends that apply. The same questions go to the single queries, which
 * read the files, and to BendData, which loads once; both must agree. The last tests cover writing
 * shifted entities and the errors of the record stream.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "bend_fixture.h"
#include "common/angles.h"
#include "common/numbers.h"
#include "common/record_io.h"
#include "fixtures/status_check.h"

namespace tarnivex {
namespace {

using test::BendTest;
using test::MakeBendLine;
using test::MakeBendRecord;
using test::MakePunch;

TEST_F(BendTest, AllowanceTakesTheElementOfTheFirstUsedRecordWithTheExactKey) {
    // An unused record with the right key, then the record that answers (element k = 1 + k/100,
    // element 0 = 1), a second record with the same key, and one of another thickness.
    BendRecord answers = MakeBendRecord(1.5f, 1, 0.25f);
    // An element stands for 5 degrees, so 45 / 5 = 9 and 100 / 5 = 20.
    answers.Allowance[9] = 0.1234567f;  // 45 degrees: rounded to 5 decimals
    answers.Allowance[20] = std::numeric_limits<float>::infinity();  // 100 degrees: damaged
    // The order matters: the unused record and the later one with the same key hold other values
    // (9 and 5), so taking either would show in the result.
    WriteTable({MakeBendRecord(1.5f, 9, 9, 0), answers, MakeBendRecord(1.5f, 5, 5), MakeBendRecord(2, 3, 0.5f)});

    struct Row {
        const char* what;
        float thickness;
        float angle;
        bool half;
        float expected;
    };
    // The index is angle / 5 with halves rounded to even: 7.5 gives 1.5 and 12.5 gives 2.5, both
    // element 2. The half form is 1.18 / 2 + 0.25 = 0.84; for thickness 2 it is 3.18 / 2 + 0.5 =
    // 2.09. When no allowance is found the result is 0, without the constant.
    const Row rows[] = {
        {"90 degrees, element 18", 1.5f, 90, false, 1.18f},
        {"-90 degrees, the sign ignored", 1.5f, -90, false, 1.18f},
        {"180 degrees, element 36", 1.5f, 180, false, 1.36f},
        {"above 180 degrees, nothing", 1.5f, 180.5f, false, 0},
        {"-180.5 degrees, nothing", 1.5f, -180.5f, false, 0},
        {"0 degrees, nothing", 1.5f, 0, false, 0},
        {"2 degrees, element 0", 1.5f, 2, false, 1},
        {"2.5 degrees, halves to even: element 0", 1.5f, 2.5f, false, 1},
        {"7.5 degrees, element 2", 1.5f, 7.5f, false, 1.02f},
        {"12.5 degrees, element 2", 1.5f, 12.5f, false, 1.02f},
        {"17.5 degrees, element 4", 1.5f, 17.5f, false, 1.04f},
        {"the result rounded to 5 decimals", 1.5f, 45, false, 0.12346f},
        {"half: half the element plus the position constant", 1.5f, 90, true, 0.84f},
        {"half, rounded after the constant is added", 1.5f, 45, true, 0.31173f},
        {"another key answers from its own record", 2, 90, true, 2.09f},
        {"1.50001 is not 1.5", 1.50001f, 90, false, 0},
        {"no record for the thickness: half adds no constant", 3, 90, true, 0},
        {"an angle that is no number", 1.5f, std::numeric_limits<float>::quiet_NaN(), false, 0},
        {"an allowance that is no number", 1.5f, 100, true, 0},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        EXPECT_FLOAT_EQ(ReadBendAllowance(context, "Steel", row.thickness, row.angle, row.half), row.expected);
    }
}

TEST_F(BendTest, AllowanceIsZeroWithoutATableOrForANameThatIsNoPlainName) {
    // No table has been written yet, and the answer is 0 rather than an error.
    EXPECT_EQ(ReadBendAllowance(context, "Steel", 1.5f, 90, false), 0);
    // A table one folder up is never reached through the material name.
    std::string bytes = BendRecordBytes(MakeBendRecord(1.5f, 1));
    // The table must really lie where "../Steel" leads; otherwise the 0 below would prove only
    // that a file is missing.
    ASSERT_TRUE(ReplaceFile(dir.Path() + "Steel.bnd", bytes));
    EXPECT_EQ(ReadBendAllowance(context, "../Steel", 1.5f, 90, false), 0);
    ASSERT_TRUE(ReplaceFile(context.MaterialDirectory + "Steel.bnd", bytes));
    // Blanks around the name are dropped, so this reads the Steel.bnd written just above.
    EXPECT_FLOAT_EQ(ReadBendAllowance(context, "  Steel  ", 1.5f, 90, false), 1.18f);
}

TEST_F(BendTest, BendFileNamesAndTheEntriesThatCount) {
    // The bend number is padded to two digits and grows beyond them when needed; a blank at the
    // end of the stem is dropped.
    EXPECT_EQ(BendFilePath("/jobs/Part", 1), "/jobs/Part.b01");
    EXPECT_EQ(BendFilePath("/jobs/Part ", 12), "/jobs/Part.b12");
    EXPECT_EQ(BendFilePath("/jobs/Part", 123), "/jobs/Part.b123");
    // An entry takes six bytes: the record number as four bytes, lowest first, then the flag as
    // two, where -1 becomes ff ff.
    const std::string entry = BendLineRecordBytes({0x01020304, -1});
    EXPECT_EQ(entry, std::string("\x04\x03\x02\x01\xff\xff", 6));

    // Header and zero record numbers and invalid entries never count; repeats change nothing.
    WriteBendFile("b01", {{0, -1}, {1, -1}, {5, 0}, {7, 1}, {7, 1}, {9, -1}});
    WriteBendFile("B02", {{0, -1}, {1, 1}, {5, 0}});
    WriteBendFile("b00", {{4, 1}});
    struct Row {
        std::int16_t bend;
        std::int32_t record;
        bool listed;
    };
    // Flags 1 and -1 both count and 0 does not. Records 0 and 1 are not listed even with a flag
    // set. Bend 0 still answers here from its own file, although HasBendFile below denies it.
    const Row rows[] = {{1, 7, true}, {1, 9, true}, {1, 5, false}, {1, 1, false}, {1, 0, false},
                        {2, 1, false}, {2, 5, false}, {0, 4, true},  {3, 7, false}};
    for (const Row& row : rows) {
        SCOPED_TRACE(std::to_string(row.bend) + " / " + std::to_string(row.record));
        EXPECT_EQ(ReadBendFile(Stem(), row.bend, row.record), row.listed);
    }
    EXPECT_TRUE(HasBendFile(Stem(), 1));
    EXPECT_FALSE(HasBendFile(Stem(), 2));  // only entries that do not count
    EXPECT_FALSE(HasBendFile(Stem(), 0));  // b00 lists a record, but bend 0 is no bend
    EXPECT_FALSE(HasBendFile(Stem(), 3));  // no file
}

TEST_F(BendTest, CountBendsCountsActiveBendsWithAFileOrASheetFlagBeforeTheFirstHigherCode) {
    struct Row {
        const char* what;
        std::vector<DrawingEntity> entities;
        std::int16_t expected;
    };
    // This bend shares number 1 with the file written below, so the row shows that a file does not
    // count for an inactive bend.
    DrawingEntity inactive = MakeBendLine(1, 0, 0, 0, 100, 0);
    BendLineFields(inactive).Active() = 0;
    DrawingEntity flagsOnly = MakeBendLine(5, 0, 0, 0, 100, 0);
    BendLineFields(flagsOnly).GrowsX() = 1;
    DrawingEntity flagYOnly = MakeBendLine(6, 0, 0, 0, 100, 0);
    BendLineFields(flagYOnly).GrowsY() = 1;
    const DrawingEntity profile = test::MakeLine(kCodeLineProfile, 0, 0, 10, 0);
    const Row rows[] = {
        {"an inactive bend with a full bend file", {inactive}, 0},
        {"an active bend with its bend file", {MakeBendLine(1, 0, 0, 0, 100, 0)}, 1},
        {"an active bend without file or flag", {MakeBendLine(4, 0, 0, 0, 100, 0)}, 0},
        {"sheet flags but no bend file", {flagsOnly, flagYOnly}, 2},
        {"a bend line after a line profile", {profile, MakeBendLine(1, 0, 0, 0, 100, 0)}, 0},
        {"a bend line before a line profile", {MakeBendLine(1, 0, 0, 0, 100, 0), profile}, 1},
        {"a bend line after a punch", {MakePunch(1, 1), MakeBendLine(1, 0, 0, 0, 100, 0)}, 0},
    };
    // Only bend 1 gets a file. Bends 5 and 6 can therefore count through their sheet flags alone,
    // and bend 4 has neither.
    ListIn(1, {2, 3});
    EXPECT_EQ(CountBends(Stem()), 0);  // no drawing
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        test::DrawingBuilder builder;
        builder.Material("Steel").Sheet(1000, 500);
        for (const DrawingEntity& e : row.entities) builder.Add(e);
        // Each row overwrites the same drawing, while the bend file beside it stays.
        builder.Save(Stem() + ".drw");
        EXPECT_EQ(CountBends(Stem()), row.expected);
        auto data = BendData::Load(context, Stem());
        ASSERT_TRUE(Succeeded(data.Failure()));
        // The loaded data must give the same count as the query on the files.
        EXPECT_EQ(data->CountBends(), row.expected);
    }
}

// Record numbers: 2 bend 1 (X, listed holes), 3 bend 2 (direction 90, sheet Y), 4 a hole listed
// by both, 5 a hole listed by bend 1, 6 a hole listed by neither, 7 a line profile, 8 bend 3
// after it (listed in its file: moves nothing through the displacement).
class BendShiftTest : public BendTest {
protected:
    void SetUp() override {
        BendTest::SetUp();
        // Element 18, for 90 degrees, is 2 + 0.18 = 2.18 at thickness 1.5 and 1.23456 + 0.18 =
        // 1.41456 at thickness 2; the position constants are 0.5 and 0.1.
        WriteTable({MakeBendRecord(1.5f, 2, 0.5f), MakeBendRecord(2, 1.23456f, 0.1f)});
        DrawingEntity one = MakeBendLine(1, 100, 0, 100, 500, 0);  // element 18: 2.18
        BendLineFields(one).GrowsX() = 1;
        // The move of 1.41456 along 30 degrees splits into about 1.225 in X and 0.707 in Y.
        DrawingEntity two = MakeBendLine(2, 0, 200, 1000, 200, 30, 2, 90);  // 1.41456 at 30 degrees
        BendLineFields(two).GrowsY() = 1;
        DrawingEntity three = MakeBendLine(3, 0, 400, 1000, 400, 90);
        BendLineFields(three).GrowsY() = 1;
        test::DrawingBuilder builder;
        builder.Material("Steel").Sheet(1000, 500).Add(one).Add(two);
        builder.Add(MakePunch(300, 300)).Add(MakePunch(300, 100)).Add(MakePunch(50, 50));
        builder.Add(test::MakeLine(kCodeLineProfile, 0, 0, 10, 0)).Add(three);
        builder.Save(Stem() + ".drw");
        // The lists cross: bend 1 lists record 3, which is bend 2, and bend 2 lists record 2,
        // which is bend 1. Each bend line is thus moved by the other as well as by its own half
        // form.
        ListIn(1, {4, 5, 3});
        ListIn(2, {4, 2});
        ListIn(3, {4, 5, 6});
    }
};

TEST_F(BendShiftTest, ARecordMovesByTheSumOfTheBendsThatListIt) {
    double x2 = 0, y2 = 0;
    // x2 and y2 are bend 2's full share, which the rows below add to bend 1's.
    PolarToCartesian(1.41456, 30, x2, y2);
    struct Row {
        const char* what;
        std::int32_t record;
        double x, y;
    };
    // Record 4 moves by 2.18 + 1.225 in X. Bend 1 itself takes 2.18 / 2 + 0.5 = 1.59 of its own
    // plus bend 2's share. Bend 2 takes 1.41456 / 2 + 0.1 = 0.80728 along 30 degrees plus 2.18
    // from bend 1. Record 0 asks for the sheet's growth, where the GrowsX and GrowsY flags decide
    // instead of the lists.
    const Row rows[] = {
        {"a hole listed by both bends", 4, RoundHalfEven(2.18 + x2, 4), RoundHalfEven(y2, 4)},
        {"a hole listed by one", 5, 2.18, 0},
        {"a hole listed by none (bend 3 comes after the profile)", 6, 0, 0},
        {"bend 1 itself: half its allowance and its constant, and bend 2 that lists it", 2,
         RoundHalfEven(1.09 + 0.5 + x2, 4), RoundHalfEven(y2, 4)},
        // Bend 2 is beyond bend 2 in its own file: the half form counts, once.
        {"bend 2 itself", 3, RoundHalfEven(2.18 + (1.41456 / 2 + 0.1) * std::cos(30 * kSuitePi / 180), 4),
         RoundHalfEven((1.41456 / 2 + 0.1) * 0.5, 4)},
        {"the sheet: X from bend 1, Y from bend 2, not bend 3", 0, 2.18, RoundHalfEven(y2, 4)},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        const Point p = BendShift(context, Stem(), row.record);
        EXPECT_FLOAT_EQ(p.X, static_cast<float>(row.x));
        EXPECT_FLOAT_EQ(p.Y, static_cast<float>(row.y));
    }
    // Without a drawing the shift is zero, not an error.
    EXPECT_EQ(BendShift(context, Stem("Missing"), 4), (Point{0, 0}));
}

// The pass answers from memory what the single queries read from the files: every answer is
// the same on a fixture with listed and unlisted records, bends before and after a profile,
// a bend numbered 0 and repeated bend numbers.
TEST_F(BendShiftTest, DataReadOnceAnswersAsTheQueriesThatReadTheFiles) {
    ListIn(0, {5, 6});
    ListIn(3, {4, 5, 6, 11, 40000});  // records past the drawing's end are listed too
    test::DrawingBuilder builder;
    DrawingEntity zero = MakeBendLine(0, 0, 10, 1000, 10, 270);
    BendLineFields(zero).GrowsY() = 1;
    DrawingEntity again = MakeBendLine(1, 0, 20, 1000, 20, 45, 2, -135);
    DrawingEntity off = MakeBendLine(2, 0, 30, 1000, 30, 180);
    BendLineFields(off).Active() = 0;
    BendLineFields(off).GrowsX() = 1;
    // The records become 2 bend 0, 3 bend 1, 4 the inactive bend 2 and 5 bend 3; the punches
    // follow as 6 to 8, the profile as 9 and the late bend 2 as 10.
    builder.Material(" Steel").Sheet(1000, 500).Add(zero).Add(again).Add(off).Add(MakeBendLine(3, 1, 1, 1, 9, 0));
    builder.Add(MakePunch(300, 300)).Add(MakePunch(300, 100)).Add(MakePunch(50, 50));
    builder.Add(test::MakeLine(kCodeLineProfile, 0, 0, 10, 0)).Add(MakeBendLine(2, 0, 40, 10, 40, 0));
    builder.Save(Stem() + ".drw");

    auto data = BendData::Load(context, Stem());
    ASSERT_TRUE(Succeeded(data.Failure()));
    EXPECT_EQ(data->CountBends(), CountBends(Stem()));
    // Bend 0 counts through its sheet flag, bends 1 and 3 through their files. Record 4 is
    // inactive and record 10 comes after the profile.
    EXPECT_EQ(data->CountBends(), 3);
    // The numbers reach below zero and past the drawing's end; 40000 is listed by bend 3 and 39999
    // is not.
    for (std::int32_t record : {-1, 0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 39999, 40000}) {
        SCOPED_TRACE(record);
        // The comparison is exact, so both ways have to add and round in the same order.
        EXPECT_EQ(data->Shift(record), BendShift(context, Stem(), record));
        for (std::int16_t bend = -1; bend <= 4; ++bend) {
            EXPECT_EQ(data->Lists(bend, record), ReadBendFile(Stem(), bend, record)) << "bend " << bend;
        }
    }
    for (std::int16_t bend = -1; bend <= 4; ++bend) EXPECT_EQ(data->HasBendFile(bend), HasBendFile(Stem(), bend));
    for (float thickness : {1.5f, 2.0f, 1.50001f}) {
        // Steps of 0.5 are exact in a float, so the loop hits the ties such as 2.5 and 7.5
        // exactly; the range also runs past 180 on both sides.
        for (float angle = -190; angle <= 190; angle += 0.5f) {
            for (bool half : {false, true}) {
                // ASSERT stops at the first difference, which keeps a fault from printing
                // thousands of lines.
                ASSERT_EQ(data->Allowance(thickness, angle, half),
                          ReadBendAllowance(context, "Steel", thickness, angle, half))
                    << thickness << " " << angle << " " << half;
            }
        }
    }
    // The bend list: active bends with files over the whole drawing, with their record numbers.
    std::vector<std::int32_t> listed;
    for (const DrawingEntity& b : data->BendList()) listed.push_back(b.RecordCount);
    // Unlike CountBends, the list takes record 10 after the profile, and leaves out record 2,
    // because bend 0 has no bend file even though a file for it exists.
    EXPECT_EQ(listed, (std::vector<std::int32_t>{3, 5, 10}));
}

TEST_F(BendTest, ABendFileThatIsNoWholeNumberOfEntriesCannotBeTrusted) {
    test::DrawingBuilder builder;
    builder.Material("Steel").Sheet(1000, 500).Add(MakeBendLine(1, 0, 0, 0, 100, 0)).Add(MakePunch(5, 5));
    builder.Save(Stem() + ".drw");
    // One whole entry of six bytes and a stray seventh byte.
    ASSERT_TRUE(ReplaceFile(Stem() + ".b01", BendLineRecordBytes({3, -1}) + "x"));
    auto data = BendData::Load(context, Stem());
    ASSERT_FALSE(data);
    // The failure has to name the bend file, not the drawing it belongs to.
    EXPECT_EQ(data.Failure().File, Stem() + ".b01");
    // The single query reads its whole entries.
    EXPECT_TRUE(ReadBendFile(Stem(), 1, 3));
}

TEST_F(BendTest, ShiftedEntityMovesEveryPointAndIsBoundAgainOrWrittenByteForByte) {
    DrawingEntity odd;
    odd.EntityCode = 400;  // no family: binding keeps its points
    for (int k = 1; k <= 6; ++k) odd.Points(k) = {static_cast<float>(k), static_cast<float>(10 * k)};
    odd.Extent1(1) = {-1, -2};
    odd.Extent1(2) = {7, 8};
    odd.Extent2(1) = {-3, -4};
    odd.Extent2(2) = {9, 10};
    odd.Tool.Defined = -1;
    odd.Tool.ShapeCode = "A";
    odd.Tool.Station = {3, 5};  // a cutting head with a round letter: binding would tidy the slot
    // The explicit lengths keep the zero byte inside the text, and the whole comes to 72
    // characters.
    odd.Text = std::string("t\0\x7f", 3) + std::string(69, '~');
    // A NaN is not equal to itself, so the unchanged copy is checked through its bytes.
    odd.Params(20) = std::numeric_limits<float>::quiet_NaN();
    const std::string original = EntityBytes(odd);

    DrawingFile out;
    ASSERT_TRUE(out.Open(Stem("Out") + ".drw", DrawingFile::Mode::Create));
    // The counter holds the last record used. It starts at 1 for the header, and each write moves
    // it on by one, so the two entities become records 2 and 3.
    std::int32_t counter = 1;
    DrawingEntity copy = odd;
    // With a zero shift the entity must go out untouched: binding it again would change the tool
    // slot and break the byte comparison below.
    ASSERT_TRUE(Succeeded(WriteShiftedEntity(copy, {0, 0}, out, counter, context.Bind)));
    EXPECT_EQ(counter, 2);
    DrawingEntity moved = odd;
    // Any other shift moves the points and binds the entity again, so below only its points and
    // extents are compared, not all its bytes.
    ASSERT_TRUE(Succeeded(WriteShiftedEntity(moved, {0.5f, 0}, out, counter, context.Bind)));
    EXPECT_EQ(counter, 3);
    ASSERT_TRUE(out.Close());

    const std::string bytes = ReadFileBytes(Stem("Out") + ".drw").value_or("");
    ASSERT_EQ(bytes.size(), 3 * DrawingEntity::kSize);  // record 1 left for the header
    // Record n starts at (n - 1) * kSize, which puts the unchanged copy one record in and the
    // moved one two records in.
    EXPECT_EQ(bytes.substr(DrawingEntity::kSize, DrawingEntity::kSize), original);
    DrawingEntity back;
    ASSERT_TRUE(EntityFromBytes(bytes.substr(2 * DrawingEntity::kSize), back));
    for (int k = 1; k <= 6; ++k) {
        // Adding 0.5 to these small values is exact in a float, so plain equality holds.
        EXPECT_EQ(back.Points(k).X, odd.Points(k).X + 0.5f) << k;
        EXPECT_EQ(back.Points(k).Y, odd.Points(k).Y) << k;
    }
    EXPECT_EQ(back.Extent1(1), (Point{-0.5f, -2}));
    EXPECT_EQ(back.Extent2(2), (Point{9.5f, 10}));
}

// The record stream says where and why it stopped: at the record the file ends before, or with
// the system's reason for a read that fails.
TEST(RecordStream, SaysWhereAndWhyItStopped) {
    test::TempDir dir;
    const std::string two = dir.Write("two.drw", std::string(2 * DrawingEntity::kSize, '\0'));
    RecordStream stream;
    // Reading starts at record 2, the last one in the file: the first Next succeeds and the second
    // reaches the end at record 3.
    ASSERT_TRUE(stream.Open(two, 2));
    EXPECT_NE(stream.Next(), nullptr);
    EXPECT_EQ(stream.Next(), nullptr);
    EXPECT_EQ(stream.Failure().Text(), two + ", record 3: ends before this record");

    ASSERT_TRUE(MakeDirectory(dir / "folder.drw"));
    RecordStream folder;
    // Opening a folder succeeds here; the error comes with the first read, so it is Next that
    // reports it.
    ASSERT_TRUE(folder.Open(dir / "folder.drw", 1));
    EXPECT_EQ(folder.Next(), nullptr);
    // The rest of the message is joined to the name inside the literal, so `/` builds the whole
    // expected text.
    EXPECT_EQ(folder.Failure().Text(), dir / "folder.drw, record 1: cannot be read (Is a directory)");
}

}  // namespace
}  // namespace tarnivex
