// The tool library window's side of the standard turret files: the saved turrets of an index,
// name look-up, adding and dropping entries, station files read by rows and written, numbers.
#include <fcntl.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include "fixtures/temp_dir.h"
#include "material/material_load.h"
#include "platform/files.h"
#include "tooling/turret_index.h"
#include "tooling/turret_rows.h"

namespace tarnivex {
namespace {

TEST(TurretWindowIndex, ListsSavedTurretsOnlyAndAMissingIndexNone) {
    test::TempDir dir;
    const auto saved = ReadSavedTurrets(dir.Write("Lib.lkp", "Blank, 0\r\n Std , 3\r\nOld, -2\r\nWide, 1\r\n"
                                                             "******\r\nAfter, 9\r\n"));
    ASSERT_TRUE(saved) << saved.Failure().Text();
    EXPECT_EQ(*saved, (std::vector<TurretIndexEntry>{{"Std", 3}, {"Wide", 1}}));

    const auto none = ReadSavedTurrets(dir / "None.lkp");
    ASSERT_TRUE(none);
    EXPECT_TRUE(none->empty());
    EXPECT_TRUE(ReadSavedTurrets(dir.Write("Only.lkp", "******\r\n"))->empty());
    // Something there that cannot be read is not taken for an empty index.
    ASSERT_TRUE(MakeDirectories(dir / "Dir.lkp"));
    EXPECT_FALSE(ReadSavedTurrets(dir / "Dir.lkp"));
}

TEST(TurretWindowIndex, NamesAreLookedUpIgnoringCase) {
    const std::vector<TurretIndexEntry> entries = {{"Blank", 0}, {"Alpha", 3}, {"ALPHA", 5}, {"Beta", 4}};
    EXPECT_EQ(FindTurretNumber(entries, "alpha", false), 3);
    EXPECT_EQ(FindTurretNumber(entries, " BETA ", false), 4);
    EXPECT_EQ(FindTurretNumber(entries, "Gamma", false), 0);
    // Create takes the first match whatever its number; the copy's look-up passes 0 by.
    EXPECT_EQ(FindTurretNumber(entries, "blank", false), 0);
    EXPECT_EQ(FindTurretNumber({{"Two", 0}, {"two", 7}}, "TWO", false), 0);
    EXPECT_EQ(FindTurretNumber({{"Two", 0}, {"two", 7}}, "TWO", true), 7);
}

TEST(TurretWindowIndex, ANewEntryGoesBeforeTheFirstNameSortingAfterItInUpperCase) {
    test::TempDir dir;
    struct Case {
        const char* name;
        const char* placeBy;
        std::string expected;
    } cases[] = {
        {"Zeta", "Zeta", "Alpha, 1\r\nOmega, 2\r\nNull, 0\r\nZeta, 3 \r\n******\r\n"},
        {"Beta", "Beta", "Alpha, 1\r\nBeta, 3 \r\nOmega, 2\r\nNull, 0\r\n******\r\n"},
        {"alpha2", "alpha2", "Alpha, 1\r\nalpha2, 3 \r\nOmega, 2\r\nNull, 0\r\n******\r\n"},
        {"AAA", "AAA", "AAA, 3 \r\nAlpha, 1\r\nOmega, 2\r\nNull, 0\r\n******\r\n"},
        // A copy is placed by its source's name.
        {"Zeta", "Alpha", "Alpha, 1\r\nZeta, 3 \r\nOmega, 2\r\nNull, 0\r\n******\r\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Old lines come back trimmed; the "Null" line (number 0) is kept as it was; the lines
        // after the end line are not part of the index.
        const std::string index = dir.Write("Lib.lkp", "  Alpha, 1  \r\nOmega, 2\r\nNull, 0\r\n******\r\nLost, 8\r\n");
        ASSERT_TRUE(AddTurretIndexEntry(index, {c.name, 3}, c.placeBy));
        EXPECT_EQ(dir.Read("Lib.lkp"), c.expected);
    }
    // Into a missing index, and under a number the index already lists (its file has gone).
    ASSERT_TRUE(AddTurretIndexEntry(dir / "New.lkp", {" Std ", 1}, "Std"));
    EXPECT_EQ(dir.Read("New.lkp"), "Std, 1 \r\n******\r\n");
    ASSERT_TRUE(AddTurretIndexEntry(dir / "New.lkp", {"Again", 1}, "Again"));
    EXPECT_EQ(dir.Read("New.lkp"), "Again, 1 \r\nStd, 1\r\n******\r\n");
}

TEST(TurretWindowIndex, DroppingTakesEveryLineOfTheNumber) {
    test::TempDir dir;
    const std::string index = dir.Write("Lib.lkp", "A, 2\r\nB, 0\r\n C , 2 \r\nD, 3\r\n******\r\n");
    ASSERT_TRUE(DropTurretIndexEntries(index, 2));
    EXPECT_EQ(dir.Read("Lib.lkp"), "B, 0\r\nD, 3\r\n******\r\n");
}

TEST(TurretWindowIndex, NamesAreCheckedWhole) {
    const std::string longest(32, 'N');
    for (const std::string& name : {std::string("Std"), std::string("A-1 (wide) & _x+.y"), longest, std::string(".")})
        EXPECT_TRUE(IsTurretName(name)) << name;
    for (const std::string& name : {std::string(""), longest + "N", std::string("A,B"), std::string(" A"),
                                    std::string("A\r\nB"), std::string("A/B"), std::string("A\tB"), std::string("\xE9t\xE9")})
        EXPECT_FALSE(IsTurretName(name)) << name;
}

// Three stations in the layout, four in the turret (a machine whose turret grew, in the layout's
// reading of its trt file).
TEST(TurretWindowStations, ReadsOneStationPerRowAndBlanksWhatTheFileCannotGive) {
    test::TempDir dir;
    const auto blank = BlankTurretLines(4);
    const auto read = [&](const std::string& text, int count = 4, int layout = 4) {
        auto stations = ReadTurretStations(dir.Write("Lib.5", text), count, layout);
        EXPECT_TRUE(stations) << stations.Failure().Text();
        return stations ? *stations : std::vector<TurretFileStation>{};
    };
    const TurretFileStation empty1{1, "", "", {}, "", 0};
    const TurretFileStation empty2{2, "", "", {}, "", 0};
    const TurretFileStation empty3{3, "", "", {}, "", 0};
    const TurretFileStation empty4{4, "", "", {}, "", 0};

    // The blank turret's lines and the same lines written without blanks read alike.
    EXPECT_EQ(read(JoinTextLines(blank)), (std::vector<TurretFileStation>{empty1, empty2, empty3, empty4}));
    EXPECT_EQ(read("1,,,0,0,0,0,,0\r\n2,,,0,0,0,0,,0\r\n3,,,0,0,0,0,,0\r\n4,,,0,0,0,0,,0\r\n******\r\n"),
              (std::vector<TurretFileStation>{empty1, empty2, empty3, empty4}));

    // Fields trimmed, missing fields empty or 0, an unused station type read as given.
    const auto tools = read(" 2 , A , ROUND 10 , 10 , 0, 0, 0 , idx , 1 \r\n1,B,SQ 5,5\r\n"
                            "3,K,KEY,10,3,-1.5,0,90,2\r\n4,,,0,0,0,0,,0\r\n******\r\nafter\r\n");
    ASSERT_EQ(tools.size(), 4u);
    EXPECT_EQ(tools[0], (TurretFileStation{2, "A", "ROUND 10", {10, 0, 0, 0}, "idx", 1}));
    EXPECT_EQ(tools[1], (TurretFileStation{1, "B", "SQ 5", {5, 0, 0, 0}, "", 0}));
    EXPECT_EQ(tools[2], (TurretFileStation{3, "K", "KEY", {10, 3, -1.5f, 0}, "90", 2}));

    // A short file (a turret saved before the machine's turret grew), the end line early, a
    // missing file: the rows left get blank stations.
    EXPECT_EQ(read("1,A,R,5,0,0,0,0,1\r\n2,A,R,6,0,0,0,0,1\r\n******\r\n"),
              (std::vector<TurretFileStation>{{1, "A", "R", {5, 0, 0, 0}, "0", 1},
                                              {2, "A", "R", {6, 0, 0, 0}, "0", 1}, empty3, empty4}));
    EXPECT_EQ(read("1,A,R,5,0,0,0,0,1\r\n******\r\n3,A,R,6,0,0,0,0,1\r\n"),
              (std::vector<TurretFileStation>{{1, "A", "R", {5, 0, 0, 0}, "0", 1}, empty2, empty3, empty4}));
    const auto missing = ReadTurretStations(dir / "Lib.9", 2, 2);
    ASSERT_TRUE(missing);
    EXPECT_EQ(*missing, (std::vector<TurretFileStation>{empty1, empty2}));

    // Positions outside the layout (0, beyond it, not a number, beyond 16 bits) and an empty
    // line read as the blank station of their row.
    EXPECT_EQ(read("0,A,R,5,0,0,0,0,1\r\n4,A,R,5,0,0,0,0,1\r\nX,A,R,5,0,0,0,0,1\r\n99999,A,R,5,0,0,0,0,1\r\n******\r\n",
                   4, 3),
              (std::vector<TurretFileStation>{empty1, empty2, empty3, empty4}));
    EXPECT_EQ(read("1,A,R,5,0,0,0,0,1\r\n\r\n3,A,R,5,0,0,0,0,1\r\n4,A,R,5,0,0,0,0,1\r\n******\r\n", 4, 4)[1],
              empty2);

    // Something there that cannot be read fails and names it.
    ASSERT_TRUE(MakeDirectories(dir / "Lib.7"));
    const auto unreadable = ReadTurretStations(dir / "Lib.7", 2, 2);
    ASSERT_FALSE(unreadable);
    EXPECT_EQ(unreadable.Failure().File, dir / "Lib.7");
}

TEST(TurretWindowStations, WindowLinesJoinTheNineFieldsAsHeld) {
    EXPECT_EQ(TurretWindowLine({3, "A", "ROUND 10", {10, 0.5f, -0.25f, 0}, "idx", 1}), "3,A,ROUND 10,10,0.5,-0.25,0,idx,1");
    // A station emptied by Remove Tool keeps its blanks.
    EXPECT_EQ(TurretWindowLine({12, " ", std::string(12, ' '), {}, "0", 2}), "12, ,            ,0,0,0,0,0,2");
    EXPECT_EQ(TurretWindowLine({1, "", "", {0.00001f, 0, 0, 0}, "", 0}), "1,,,0,0,0,0,,0");
}

TEST(TurretWindowNumbers, ANewTurretTakesTheFirstNumberWithoutAFileWhateverTheIndexLists) {
    test::TempDir dir;
    const std::string prefix = dir / "Lib.";
    dir.Write("Lib.lkp", "Three, 3\r\n******\r\n");
    EXPECT_EQ(*NewTurretNumber(prefix), 1);
    for (const char* n : {"0", "1", "2", "4"}) dir.Write(std::string("Lib.") + n, "******\r\n");
    EXPECT_EQ(*NewTurretNumber(prefix), 3);

    dir.Write("Lib.3", "1,A,R,5,0,0,0,0,1\r\n******\r\n");
    ASSERT_TRUE(CopyTurretFile(prefix, 3, 5));
    EXPECT_EQ(dir.Read("Lib.5"), dir.Read("Lib.3"));
}

TEST(TurretWindowNumbers, NoNumberIsGivenPast32767) {
    test::TempDir dir;
    const std::string prefix = dir / "Lib.";
    for (int n = 1; n <= 32766; ++n) {
        const int fd = ::open((prefix + std::to_string(n)).c_str(), O_CREAT | O_WRONLY, 0644);
        ASSERT_GE(fd, 0) << n;
        ::close(fd);
    }
    EXPECT_EQ(*NewTurretNumber(prefix), 32767);
    dir.Write("Lib.32767", "");
    const auto none = NewTurretNumber(prefix);
    ASSERT_FALSE(none);
    EXPECT_EQ(none.Failure().Text(), "All Turret Numbers Are In Use !");
}

// Nineteen rows stay in sight: the scroll range covers the rest.
TEST(TurretWindowRows, TheScrollRangeLeavesNineteenRowsInSight) {
    struct Case {
        int rows;
        int maximum;
        int current;
    } cases[] = {{0, 0, -1}, {12, 0, 0}, {19, 0, 0}, {20, 1, 0}, {25, 6, 0}};
    for (const Case& c : cases) {
        TurretListModel list;
        list.SetRows(std::vector<TurretRow>(static_cast<std::size_t>(c.rows)));
        EXPECT_EQ(list.ScrollMaximum(), c.maximum) << c.rows;
        EXPECT_EQ(list.CurrentRow(), c.current) << c.rows;
        list.SetTopRow(9);
        EXPECT_EQ(list.TopRow(), c.maximum) << c.rows;
    }
}

}  // namespace
}  // namespace tarnivex
