// The spool alone: bytes on disk as they come, spans taken out of its front into files of
// their own, and a disk that fills up at any point: what is kept is said, and what came after a
// span is never lost nor moved into the next one.
#include "frontend/serial/spool.h"

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "fixtures/temp_dir.h"
#include "platform/files.h"

namespace tarnivex {
namespace {

using test::TempDir;

std::string Bytes(char from, std::size_t count) {
    std::string s;
    for (std::size_t i = 0; i < count; ++i) s += static_cast<char>(from + static_cast<char>(i % 26));
    return s;
}

TEST(SpoolTest, WhatComesIsOnDiskAtOnceAndASpanTakenLeavesWhatFollowsIt) {
    TempDir dir;
    Spool spool;
    spool.Reset(dir / "Receive.tmp");
    spool.Append("%\r\nN1X1\r\n");
    EXPECT_EQ(dir.Read("Receive.tmp"), "%\r\nN1X1\r\n") << "a front end dying now leaves what came";
    spool.Append("%\r\nNEXT");
    std::string error;
    const std::string file = spool.TakeFront(12, dir / "PLATE.prg", error);
    EXPECT_EQ(error, "");
    EXPECT_EQ(file, dir / "PLATE.prg");
    EXPECT_EQ(dir.Read("PLATE.prg"), "%\r\nN1X1\r\n%\r\n");
    EXPECT_EQ(dir.Read("Receive.tmp"), "NEXT");
    EXPECT_EQ(spool.Size(), 4u);
    spool.DropFront(2);
    EXPECT_EQ(dir.Read("Receive.tmp"), "XT");
    const std::string own = spool.TakeFront(2, spool.NewUnitFile(), error);
    EXPECT_EQ(own, dir / "Receive 1.tmp");
    EXPECT_EQ(dir.Read("Receive 1.tmp"), "XT");
    EXPECT_EQ(spool.Size(), 0u);
    spool.NoteName("PLATE");
    EXPECT_TRUE(FileExists(dir / "Receive.nam"));
    spool.Close();
    EXPECT_FALSE(FileExists(dir / "Receive.tmp")) << "an empty spool goes with the close";
    EXPECT_FALSE(FileExists(dir / "Receive.nam"));
}

TEST(SpoolTest, AClosedSpoolThatHoldsBytesIsKeptForTheNextStart) {
    TempDir dir;
    Spool spool;
    spool.Reset(dir / "Receive.tmp");
    spool.Append("N1X1");
    spool.Close();
    EXPECT_EQ(dir.Read("Receive.tmp"), "N1X1");
}

// A span of 100 bytes and 20 after it, the disk with room for so many bytes: what reaches the
// span's file, what the error says, and that the 20 come whole as the next span once the disk
// has room again.
TEST(SpoolTest, AFullDiskKeepsWhatItTookSaysWhatItDidNotAndNeverShiftsTheRest) {
    struct Case {
        std::int64_t room;
        std::size_t kept;  // of the span, in its file
    };
    const std::string span = Bytes('A', 100);
    const std::string rest = Bytes('a', 20);
    for (const Case& c : std::vector<Case>{{-1, 100}, {0, 0}, {1, 1}, {50, 50}, {100, 100}, {110, 100}, {130, 100}}) {
        SCOPED_TRACE("room " + std::to_string(c.room));
        TempDir dir;
        Spool spool;
        spool.Reset(dir / "Receive.tmp");
        spool.SetDiskRoom(c.room);
        spool.Append(span.substr(0, 60));
        spool.Append(span.substr(60) + rest);
        EXPECT_EQ(spool.Size(), 120u) << "what the disk did not take waits in memory";
        std::string error;
        const std::string file = spool.TakeFront(100, dir / "PLATE.prg", error);
        if (c.kept == 100) {
            EXPECT_EQ(error, "");
            EXPECT_EQ(dir.Read("PLATE.prg"), span);
        } else if (c.kept == 0) {
            EXPECT_EQ(file, "") << "nothing of it on disk: no file at all";
            EXPECT_FALSE(FileExists(dir / "PLATE.prg"));
            EXPECT_NE(error.find("Only 0 Of The 100 Characters Received Could Be Written"), std::string::npos) << error;
        } else {
            EXPECT_EQ(file, dir / "PLATE.prg");
            EXPECT_EQ(dir.Read("PLATE.prg"), span.substr(0, c.kept));
            EXPECT_NE(error.find("Only " + std::to_string(c.kept) + " Of The 100 Characters"), std::string::npos)
                << error;
            EXPECT_NE(error.find("No space left on device"), std::string::npos) << error;
        }
        EXPECT_EQ(spool.Size(), 20u);
        spool.SetDiskRoom(-1);
        error.clear();
        EXPECT_EQ(spool.TakeFront(20, dir / "NEXT.prg", error), dir / "NEXT.prg");
        EXPECT_EQ(error, "");
        EXPECT_EQ(dir.Read("NEXT.prg"), rest) << "the next span begins where the last ended";
    }
}

TEST(SpoolTest, ASpanWhoseFileCannotBeMadeGoesBesideTheSpoolAndIsSaid) {
    TempDir dir;
    Spool spool;
    spool.Reset(dir / "Receive.tmp");
    spool.Append("N1X1\r\nN2");
    std::string error;
    const std::string file = spool.TakeFront(6, dir / "no such folder/PLATE.prg", error);
    EXPECT_EQ(file, dir / "Receive 1.tmp");
    EXPECT_EQ(dir.Read("Receive 1.tmp"), "N1X1\r\n");
    EXPECT_NE(error.find("Cannot Write File " + dir / "no such folder/PLATE.prg"), std::string::npos) << error;
    EXPECT_EQ(dir.Read("Receive.tmp"), "N2");
}

}  // namespace
}  // namespace tarnivex
