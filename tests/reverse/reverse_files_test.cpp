// The exchange files with a reverse processor, read as the processor may write them.
#include <gtest/gtest.h>

#include "fixtures/temp_dir.h"
#include "program/job/reverse_files.h"

namespace tarnivex::test {
namespace {

// A flag file that is absent and one that is empty both count as failure, so silence from a
// processor is not success. Only the first value is judged: "  0 , 5" passes on its 0, blanks
// around it ignored.
TEST(ReverseFinishedFlag, OnlyANumberOfZeroOrLessIsSuccess) {
    struct Case {
        const char* name;
        const char* bytes;  // nullptr: no file
        bool ok;
    } cases[] = {
        {"minus one", "-1,0,0\r\n", true},
        {"zero", "0\r\n", true},
        {"zero with blanks", "  0 , 5\n", true},
        {"one", "1,0,0\r\n", false},
        {"large", "40000\r\n", false},
        {"no file", nullptr, false},
        {"empty file", "", false},
        {"not a number", "abc,0\r\n", false},
        {"empty first value", ",0\r\n", false},
    };
    for (const Case& c : cases) {
        // A new folder for each case keeps the flag of one case from answering for the next; "no
        // file" depends on that.
        TempDir dir;
        const std::string path = dir / "Finished.flg";
        if (c.bytes != nullptr) dir.Write("Finished.flg", c.bytes);
        EXPECT_EQ(ReverseFinishedOk(path), c.ok) << c.name;
    }
}

TEST(ReverseSheet, FourValuesAcrossLinesOrAFault) {
    TempDir dir;
    // A line break separates values just as a comma does: "1250" ends the first line and "100"
    // opens the second, as the third value.
    const auto whole = ReadReverseSheet(dir.Write("a.sht", "2500, 1250\r\n100,1800\r\n"));
    ASSERT_TRUE(whole);
    EXPECT_EQ(whole.Value, (ReverseSheet{2500, 1250, 100, 1800}));

    // Three values are a fault of their own, told apart from a sheet that is not there, which
    // reports Absent.
    EXPECT_EQ(ReadReverseSheet(dir.Write("b.sht", "2500,1250,100")).Outcome.Cause, kJobFileEndsEarly);
    EXPECT_TRUE(ReadReverseSheet(dir / "none.sht").Outcome.Absent());
    EXPECT_EQ(ReverseSheetLine({2500, 1250.5, 0, -3}), "2500,1250.5,0,-3");
}

// Of the five records, 3 is taken, 130 is skipped as beyond the table, 7 is taken and 0 ends the
// reading, so 9 is not reached and two tools remain.
TEST(ReverseTooling, RecordsEndAtAReferenceOfZeroAndSkipReferencesBeyondTheTable) {
    TempDir dir;
    const auto read = ReadReverseTooling(dir.Write("a.trt",
                                                   " 3 , a , round 10 ,10,0,0,0, 12 , 90 , 0\r\n"
                                                   "130,B,SQUARE,5,0,0,0,0,0,0\r\n"
                                                   "7,\"k\",KEY,10,5,-2,0,45,0,30\r\n"
                                                   "0,A,AFTER,1,1,1,1,0,0,0\r\n"
                                                   "9,A,NEVER,1,1,1,1,0,0,0\r\n"));
    ASSERT_TRUE(read);
    ASSERT_EQ(read.Value.size(), 2u);
    // Blanks around a field and quotes around a letter are dropped, but the letter case stays as
    // written: "a" is not raised to "A" here.
    EXPECT_EQ(read.Value[0], (ReverseTool{3, "a", "round 10", {10, 0, 0, 0}, 12, 90, 0}));
    EXPECT_EQ(read.Value[1], (ReverseTool{7, "k", "KEY", {10, 5, -2, 0}, 45, 0, 30}));
}

TEST(ReverseTooling, AShortRecordIsAFaultAndNothingIsTaken) {
    TempDir dir;
    // The second record stops after five of its ten values. The first one is complete, yet it is
    // dropped too, so a caller does not get half a tool list.
    const auto read = ReadReverseTooling(dir.Write("a.trt", "1,A,ROUND,10,0,0,0,0,0,0\r\n2,B,SQUARE,5,0\r\n"));
    EXPECT_EQ(read.Outcome.Cause, kJobFileEndsEarly);
    EXPECT_TRUE(read.Value.empty());
    EXPECT_TRUE(ReadReverseTooling(dir / "none.trt").Outcome.Absent());
}

TEST(ReverseTooling, ReadingStopsAfter121Tools) {
    TempDir dir;
    std::string bytes;
    // References run from 1 to 120 and then start again, so no record is skipped or ends the
    // reading early and only the limit can stop it. Duplicates are kept.
    for (int i = 0; i < 130; ++i) bytes += ReverseToolLine({static_cast<std::int16_t>(i % 120 + 1), "A", "R", {}, 0, 0, 0}) + "\r\n";
    const auto read = ReadReverseTooling(dir.Write("a.trt", bytes));
    ASSERT_TRUE(read);
    ASSERT_EQ(read.Value.size(), kReverseMaxTools);
    EXPECT_EQ(read.Value.back().Reference, 1);  // the 121st record names reference 1 again
}

TEST(ReversePathsFile, FourLinesWithoutEndMarker) {
    TempDir dir;
    const ReversePaths paths{"/jobs/PUNCH1/Tarnivex/PART1", "PART1", "Tarnivex", "Punch One"};
    ASSERT_TRUE(WriteReversePaths(dir / "Reverse.pth", paths));
    EXPECT_EQ(dir.Read("Reverse.pth"), "/jobs/PUNCH1/Tarnivex/PART1\r\nPART1\r\nTarnivex\r\nPunch One\r\n");
    // Written as "Reverse.pth" and read as "reverse.PTH": the file is found in any letter case.
    const auto read = ReadReversePaths(dir / "reverse.PTH");
    ASSERT_TRUE(read);
    EXPECT_EQ(read.Value, paths);
}

TEST(ReverseLines, RecordsAreEightyCharacters) {
    EXPECT_EQ(ReverseLineRecord("G00X1"), "G00X1" + std::string(75, ' '));
    EXPECT_EQ(ReverseLineRecord(std::string(100, 'N')), std::string(80, 'N'));
    TempDir dir;
    dir.Write("r.rnd", ReverseLineRecord("ONE") + ReverseLineRecord("TWO"));
    // Records count from 1 and have no separator, so record 2 starts at byte 80. A number past the
    // end gives an empty string.
    EXPECT_EQ(ReadReverseLineRecord(dir / "r.rnd", 2), ReverseLineRecord("TWO"));
    EXPECT_EQ(ReadReverseLineRecord(dir / "r.rnd", 3), "");
}

}  // namespace
}  // namespace tarnivex::test
