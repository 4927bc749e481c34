/*
 * These tests fix the one-line result file that tells how a program run ended, and the names of
 * the work files used in repositioning. Flags are written, compared byte by byte and read back.
 * Unlike the writer, the reader accepts lines with blanks, fewer items and a bare line feed.
 */
#include <gtest/gtest.h>

#include "fixtures/status_check.h"
#include "fixtures/temp_dir.h"
#include "program/job/job_files.h"
#include "program/job/work_files.h"

namespace tarnivex {
namespace {

using test::TempDir;

// Whole values are written without a decimal point, so 2400 stays 2400, and -999 is carried
// through like any other number.
TEST(FinishedFlagFile, EachResultLineAsItsExactBytes) {
    struct Case {
        const char* name;
        FinishedFlag flag;
        const char* bytes;
    } cases[] = {
        {"written", {-1, -999, -999}, "-1,-999,-999\r\n"},
        {"punches off the sheet", {0, -999, -999}, "0,-999,-999\r\n"},
        {"strip only", {0, -999, 25.5}, "0,-999,25.5\r\n"},
        {"size or strip", {0, 2400, 0}, "0,2400,0\r\n"},
        {"fractions keep a zero before the point", {0, 1234.125, 0.75}, "0,1234.125,0.75\r\n"},
    };
    TempDir dir;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(Succeeded(WriteFinishedFlag(dir / "Finished.flg", c.flag)));
        EXPECT_EQ(dir.Read("Finished.flg"), c.bytes);
        const auto read = ReadFinishedFlag(dir / "Finished.flg");
        ASSERT_TRUE(read);
        EXPECT_EQ(read.Value, c.flag);
    }
}

TEST(FinishedFlagFile, ReaderTakesOtherWritersLinesAndSaysWhenThereIsNone) {
    TempDir dir;
    // A reverse processor's flag, written by another program: LF only, blanks, fewer items.
    dir.Write("finished.FLG", " 1 , 5\n");
    const auto read = ReadFinishedFlag(dir / "Finished.flg");
    ASSERT_TRUE(read);
    // The line has two items, so the third is read as 0 and not refused.
    EXPECT_EQ(read.Value, (FinishedFlag{1, 5, 0}));

    EXPECT_TRUE(ReadFinishedFlag(dir / "None.flg").Outcome.Absent());
    dir.Write("Empty.flg", "");
    const auto empty = ReadFinishedFlag(dir / "Empty.flg");
    // An empty file is told apart from an absent one: it exists but ends before its first line.
    EXPECT_EQ(empty.Outcome.Cause, kJobFileEndsEarly);
    EXPECT_EQ(empty.Outcome.Line, 1);
}

TEST(WorkFiles, AutoRepositionNames) {
    // The folder already ends in a slash, and the names are expected right behind it. For the
    // numbered work files the number takes the place of the extension.
    const WorkFiles work("/prog/");
    EXPECT_EQ(work.FinishedFlag(), "/prog/Finished.flg");
    EXPECT_EQ(work.RepositionSource(), "/prog/RepoSrc.drw");
    EXPECT_EQ(work.RepositionOutput(), "/prog/Repotemp.drw");
    EXPECT_EQ(work.RepositionWork(2), "/prog/Repotemp.2");
    EXPECT_EQ(work.RepositionWork(5), "/prog/Repotemp.5");
}

}  // namespace
}  // namespace tarnivex
