#include "material/turret_index_file.h"

#include <gtest/gtest.h>

#include "fixtures/temp_dir.h"
#include "platform/files.h"

namespace tarnivex {
namespace {

// The count of saved turrets and the entry readers take their list from one reading of the
// file: they differ only where their rules do (a line without a comma, the file's last line).
TEST(TurretIndexFile, TheCountAndTheEntriesReadOneList) {
    test::TempDir dir;
    struct Case {
        const char* name;
        const char* text;
        std::int16_t count;
        std::vector<TurretIndexEntry> read;         // every line compared
        std::vector<TurretIndexEntry> notCompared;  // the last line never
    } cases[] = {
        {"ended", "Std, 3\r\nWide, 2\r\n******\r\n", 2, {{"Std", 3}, {"Wide", 2}}, {{"Std", 3}, {"Wide", 2}}},
        {"a tab is a blank line", "Std, 3\r\n\t\r\nWide, 2\r\n******\r\n", 1, {{"Std", 3}}, {{"Std", 3}}},
        {"a line without a comma is counted but ends the entries", "Std, 3\r\nBroken\r\nWide, 2\r\n******\r\n", 3,
         {{"Std", 3}}, {{"Std", 3}}},
        {"no end line", "Std, 3\r\nWide, 2", 1, {{"Std", 3}, {"Wide", 2}}, {{"Std", 3}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string path = dir.Write("Lib.lkp", c.text);
        EXPECT_EQ(CountTurretIndexLines(path), c.count);
        EXPECT_EQ(ReadTurretIndex(path, IndexLastLine::Read).value_or(std::vector<TurretIndexEntry>{}), c.read);
        EXPECT_EQ(ReadTurretIndex(path, IndexLastLine::NotCompared).value_or(std::vector<TurretIndexEntry>{}), c.notCompared);
    }
    EXPECT_EQ(CountTurretIndexLines(dir / "None.lkp"), 0);
}

// An index that is not what its format says is refused whole, naming the line and the cause,
// where a reader must not take what is left of it for the index.
TEST(TurretIndexFile, ARefusedIndexNamesTheLineAndTheCause) {
    test::TempDir dir;
    std::string huge;
    for (int n = 1; n <= 32768; ++n) huge += "T" + std::to_string(n) + ", 1\r\n";
    struct Case {
        const char* name;
        std::string text;
        std::int64_t line;
        std::string cause;
    } cases[] = {
        {"empty", "", 0, "Turret Index Is Empty"},
        {"random bytes", "\x8f\x1b" "A, 1\r\n******\r\n", 1, "Not A Turret Index Line: It Holds A Control Character"},
        {"no comma", "A, 1\r\nBroken\r\n******\r\n", 2, "Not A Turret Index Line: It Has No Comma"},
        {"no name", "A, 1\r\n , 2\r\n******\r\n", 2, "Not A Turret Index Line: The Name Is Not 1 To 32 Characters"},
        {"a long name", std::string(33, 'N') + ", 2\r\n******\r\n", 1,
         "Not A Turret Index Line: The Name Is Not 1 To 32 Characters"},
        {"a number that is not one", "A, x1\r\n******\r\n", 1, "Not A Turret Index Line: The Turret Number Is Not A Number"},
        {"a number beyond 16 bits", "A, 99999\r\n******\r\n", 1, "Turret Number Out Of Range"},
        {"cut short", "A, 1\r\nB, 2", 3, "Turret Index Is Cut Short: It Has No End Line \"******\""},
        {"more entries than numbers", huge + "******\r\n", 32768,
         "Turret Index Holds More Entries Than There Are Turret Numbers"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string path = dir.Write("Lib.lkp", c.text);
        const auto read = ReadTurretIndexLines(path, IndexLastLine::NotCompared, IndexDamage::Refused);
        ASSERT_FALSE(read);
        EXPECT_EQ(read.Failure().File, path);
        EXPECT_EQ(read.Failure().Line, c.line);
        EXPECT_EQ(read.Failure().Cause, c.cause);
    }
    // Sound: the same entries as the readers that end the list take; nothing after the end line counts.
    const std::string sound = dir.Write("Lib.lkp", " Std , 3\r\nWide,2.5\r\nOld, -1\r\n******\r\n\x01junk\r\n");
    EXPECT_EQ(ReadTurretIndex(sound, IndexLastLine::Read, IndexDamage::Refused).value_or(std::vector<TurretIndexEntry>{}),
              (std::vector<TurretIndexEntry>{{"Std", 3}, {"Wide", 2}, {"Old", -1}}));
}

}  // namespace
}  // namespace tarnivex
