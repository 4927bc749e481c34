/*
 * Checks how turret index files and turret files are read: where reading ends, how fields become
 * numbers, and what a failure tells the caller. Small texts go into a temporary directory and come
 * back through the readers as entries or stations, which are compared whole. Where a read has to
 * fail, the tests look at the Failure's file, line or text instead.
 */
#include <gtest/gtest.h>

#include <functional>

#include "fixtures/temp_dir.h"
#include "platform/files.h"
#include "tooling/turret_index.h"

namespace tarnivex {
namespace {

// With Read, "A, 1" and "B, 2" without a marker give both entries; with NotCompared the last line
// is dropped unseen, so only A is left. Names are trimmed, a number ends at the next comma ("7,
// extra" is 7), and halves go to the even neighbour: 2.5 becomes 2 and 3.5 becomes 4. An entry
// numbered 0 is kept here.
TEST(TurretIndex, ReadsUpToItsEndAndOnlyTheGeneratorSkipsTheLastLine) {
    test::TempDir dir;
    struct Case {
        const char* name;
        const char* text;
        IndexLastLine lastLine;
        std::vector<TurretIndexEntry> entries;
    } cases[] = {
        {"ended by the marker", " Std , 3\r\nWide,2\r\n******\r\nAfter, 9\r\n", IndexLastLine::Read, {{"Std", 3}, {"Wide", 2}}},
        {"halves to even", "A, 2.5\r\nB, 3.5\r\nC, 0\r\n******\r\n", IndexLastLine::Read, {{"A", 2}, {"B", 4}, {"C", 0}}},
        {"empty line ends it", "A, 1\r\n\r\nB, 2\r\n******\r\n", IndexLastLine::Read, {{"A", 1}}},
        {"line without a comma ends it", "A, 1\nBroken\nB, 2\n", IndexLastLine::Read, {{"A", 1}}},
        {"the end of the file ends it", "A, 1\r\nB, 2", IndexLastLine::Read, {{"A", 1}, {"B", 2}}},
        {"last line not compared", "A, 1\r\nB, 2", IndexLastLine::NotCompared, {{"A", 1}}},
        {"last line not compared, marker first", "A, 1\r\n******", IndexLastLine::NotCompared, {{"A", 1}}},
        {"name keeps its commas after the first", "A B, 7, extra\r\n******\r\n", IndexLastLine::Read, {{"A B", 7}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto index = ReadTurretIndex(dir.Write("Lib.lkp", c.text), c.lastLine);
        ASSERT_TRUE(index) << index.Failure().Text();
        EXPECT_EQ(*index, c.entries);
    }
}

TEST(TurretIndex, MissingIndexAndHugeNumberFailNamingTheFile) {
    test::TempDir dir;
    const auto missing = ReadTurretIndex(dir / "None.lkp");
    ASSERT_FALSE(missing);
    EXPECT_EQ(missing.Failure().File, dir / "None.lkp");
    // 99999 does not fit in 16 bits. The whole read fails, without handing back the good entry A,
    // and the failure counts lines from 1.
    const auto huge = ReadTurretIndex(dir.Write("Lib.lkp", "A, 1\r\nB, 99999\r\n******\r\n"));
    ASSERT_FALSE(huge);
    EXPECT_EQ(huge.Failure().Line, 2);
}

// An index or turret file that is not there is "Not Found"; one that is there but cannot be
// read says so with the system's reason.
TEST(TurretIndex, AnAbsentFileIsNotFoundAndAnUnreadableOneSaysWhy) {
    struct Case {
        const char* name;
        // The readers return different result types, so each lambda passes on only the Status from
        // Failure(), which lets one loop check them all.
        std::function<Status(const std::string&)> read;
        const char* what;
    };
    const Case cases[] = {
        {"index", [](const std::string& p) { return ReadTurretIndex(p).Failure(); }, "Turret Index"},
        {"index lines", [](const std::string& p) { return ReadTurretIndexLines(p, IndexLastLine::Read).Failure(); },
         "Turret Index"},
        {"turret file", [](const std::string& p) { return ReadTurretFile(p).Failure(); }, "Turret File"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Needs to be new for each case: the directory "Lib.7" made below would otherwise still be
        // there when the next reader expects it absent.
        test::TempDir dir;
        const Status absent = c.read(dir / "Lib.7");
        EXPECT_EQ(absent.Text(), dir / "Lib.7: " + c.what + " Not Found (No such file or directory)");
        // A directory under the file's name exists but cannot be read as a file, whatever the
        // user's permissions are.
        ASSERT_TRUE(MakeDirectory(dir / "Lib.7"));
        const Status unreadable = c.read(dir / "Lib.7");
        EXPECT_EQ(unreadable.Text(), dir / "Lib.7: " + c.what + " Cannot Be Read (Is a directory)");
    }
}

TEST(TurretFile, ReadsStationsUpToTheMarker) {
    test::TempDir dir;
    const auto stations = ReadTurretFile(dir.Write("Lib.3", " 1 ,A,ROUND 5,5,0,0,0,0,3\r\n"
                                                             " 2 ,,,0,0,0,0,,0\r\n"
                                                             "******\r\n"
                                                             " 3 ,B,SQ,1,1,0,0,45,2\r\n"));
    ASSERT_TRUE(stations) << stations.Failure().Text();
    // Two stations, because the third stands after the marker. The size is asserted before the
    // vector is indexed.
    ASSERT_EQ(stations->size(), 2u);
    EXPECT_EQ((*stations)[0], (TurretFileStation{1, "A", "ROUND 5", {5, 0, 0, 0}, "0", 3}));
    EXPECT_EQ((*stations)[1], (TurretFileStation{2, "", "", {0, 0, 0, 0}, "", 0}));
    EXPECT_EQ(TurretFilePath("/t/Lib.", 3), "/t/Lib.3");
    const auto bad = ReadTurretFile(dir.Write("Lib.4", " 1 ,A,X,1,0,0,0,0,70000\r\n******\r\n"));
    ASSERT_FALSE(bad);
    EXPECT_EQ(bad.Failure().Line, 1);
}

}  // namespace
}  // namespace tarnivex
