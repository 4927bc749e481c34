/*
 * Checks how a Rainer program index is encoded, searched, changed and listed. The first tests pin
 * the 64-byte record, a 60-byte name field and four bytes behind it, and the rules that tell a
 * free entry from a used one. The RainerIndex tests then lay slots over those records, where the
 * mode decides which record holds slot 1. The listing tests run FillRainerList on a temporary
 * folder mapped as drive A:, joining the index found there with the program files beside it. They
 * share one Suite, whose RainerMode and drive mapping must be set before Listed is called.
 */
#include "frontend/rainer_index.h"

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "common/suite.h"
#include "fixtures/temp_dir.h"
#include "platform/files.h"

namespace tarnivex {
namespace {

using test::TempDir;

// Takes ints because values such as 0xDF do not fit a signed char in a braced list, and appends
// one char at a time so that zero bytes stay in the string.
std::string Bytes(std::initializer_list<int> values) {
    std::string out;
    for (int v : values) out += static_cast<char>(v);
    return out;
}

std::string Dollars() { return std::string(60, '$'); }

// A used name is padded with blanks to 50 and followed by ten zero bytes; "Bracket 7" is 9
// characters, so 41 blanks follow. The four bytes at the end differ between the two versions.
TEST(RainerIndexRecord, FreeAndUsedEntriesByteForByte) {
    struct Case {
        const char* name;
        RainerIndexRecord record;
        std::string bytes;
    };
    // With "XYZ" added it has 56 characters, so the last six must be cut off and the stored name
    // ends in "In".
    const std::string longName = "A Program Name Of Fifty-Five Characters For The Index";  // 53
    const std::vector<Case> cases = {
        {"free", FreeRainerRecord(), Dollars() + Bytes({0, 0, 0, 0})},
        {"used, first version", LiveRainerRecord("Bracket 7", 1),
         "Bracket 7" + std::string(41, ' ') + std::string(10, '\0') + Bytes({0xDF, 0x01, 0xD7, 0x02})},
        {"used, second version", LiveRainerRecord("Bracket 7", 2),
         "Bracket 7" + std::string(41, ' ') + std::string(10, '\0') + Bytes({0xA1, 0x68, 0x7E, 0x5A})},
        {"a name of 50 fills the name", LiveRainerRecord(std::string(50, 'N'), 1),
         std::string(50, 'N') + std::string(10, '\0') + Bytes({0xDF, 0x01, 0xD7, 0x02})},
        {"a longer name keeps its first 50", LiveRainerRecord(longName + "XYZ", 1),
         (longName + "XYZ").substr(0, 50) + std::string(10, '\0') + Bytes({0xDF, 0x01, 0xD7, 0x02})},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string written = WriteRainerRecord(c.record);
        ASSERT_EQ(written.size(), kRainerRecordLength);
        EXPECT_EQ(written, c.bytes);
        RainerIndexRecord back;
        ASSERT_TRUE(ReadRainerRecord(written, back));
        // Writing the record read back and comparing bytes shows that reading loses nothing, the
        // bytes behind the name included.
        EXPECT_EQ(WriteRainerRecord(back), written);
    }
    // One byte short of a record must be refused, not padded.
    RainerIndexRecord shortRecord;
    EXPECT_FALSE(ReadRainerRecord(std::string(63, '$'), shortRecord));
}

TEST(RainerIndexRecord, NewIndexHoldsThreeHundredFreeRecords) {
    const std::string index = NewRainerIndex();
    ASSERT_EQ(index.size(), 19200u);
    const std::string free = Dollars() + Bytes({0, 0, 0, 0});
    // 19200 bytes in steps of 64 are the 300 records.
    for (std::size_t at = 0; at < index.size(); at += 64) ASSERT_EQ(index.substr(at, 64), free) << "at " << at;
}

TEST(RainerIndexRecord, ProgramFileNames) {
    const std::vector<std::pair<int, std::string>> cases = {
        {1, "P001---.PRG"}, {7, "P007---.PRG"}, {42, "P042---.PRG"}, {299, "P299---.PRG"}, {300, "P300---.PRG"}};
    for (const auto& [slot, name] : cases) EXPECT_EQ(RainerProgramFileName(slot), name);
}

// An entry is free by its first byte, a dollar or a zero, or when its first 32 characters are
// blank. The name shown comes from those 32 characters alone, blanks trimmed at both ends, and a
// free entry still gives its text.
TEST(RainerIndexRecord, ReadingRules) {
    struct Case {
        const char* name;
        std::string field;  // the 60-byte Name, padded with blanks below
        bool free;
        std::string entry;
    };
    const std::vector<Case> cases = {
        {"dollar mark", "$", true, "$"},
        {"dollar before a name", "$Bracket", true, "$Bracket"},
        {"byte 0 first, as another system writes it", std::string("\0Bracket", 8), true, std::string("\0Bracket", 8)},
        {"all blank", "", true, ""},
        {"blank in the first 32, a name behind", std::string(32, ' ') + "Hidden", true, ""},
        {"used, trimmed", "  Bracket 7  ", false, "Bracket 7"},
        {"used, only the first 32 count", std::string(32, 'L') + "tail", false, std::string(32, 'L')},
        {"zeros behind a used name stay out of the first 32", "Plate" + std::string(45, ' ') + std::string(10, '\0'),
         false, "Plate"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        RainerIndexRecord record;
        record.Name = c.field;
        // Fills short fields up to the full width; the last row is already 5 + 45 + 10 = 60 long
        // and keeps its zeros.
        record.Name.resize(60, ' ');
        EXPECT_EQ(RainerSlotFree(record), c.free);
        EXPECT_EQ(RainerEntryName(record), c.entry);
    }
}

TEST(RainerIndex, SlotToRecordOnBothVersions) {
    struct Case {
        const char* name;
        int mode;
        int records;
        int lastSlot;
        std::size_t slotOneAt;  // byte offset of slot 1's record
    };
    // The last slot is the record count less the records before slot 1, at most 300: 300 - 2 = 298
    // in the second version, 302 - 2 = 300, and 2 - 2 leaves none.
    const std::vector<Case> cases = {
        {"first version", 1, 300, 300, 0},
        {"second version: slot 1 is record 3", 2, 300, 298, 128},
        {"second version with room for slots 299 and 300", 2, 302, 300, 128},
        {"a longer index is read up to slot 300", 1, 310, 300, 0},
        {"a short index", 1, 5, 5, 0},
        {"a second-version index of two records has no slot", 2, 2, 0, 128},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::string bytes;
        for (int i = 0; i < c.records; ++i) bytes += WriteRainerRecord(FreeRainerRecord());
        RainerIndex index(bytes, c.mode);
        EXPECT_EQ(index.LastSlot(), c.lastSlot);
        // With no slot at all even slot 1 is refused, and the checks below need a first and a last
        // slot.
        if (c.lastSlot == 0) {
            EXPECT_FALSE(index.SetSlot(1, LiveRainerRecord("X", c.mode)));
            continue;
        }
        ASSERT_TRUE(index.SetSlot(1, LiveRainerRecord("First", c.mode)));
        ASSERT_TRUE(index.SetSlot(c.lastSlot, LiveRainerRecord("Last", c.mode)));
        EXPECT_FALSE(index.SetSlot(c.lastSlot + 1, LiveRainerRecord("Beyond", c.mode))) << "the index never grows";
        EXPECT_EQ(index.Bytes().size(), bytes.size());
        EXPECT_EQ(index.Bytes().substr(c.slotOneAt, 5), "First");
        // Slot 298 of the second version starts at 297 * 64 + 128 = 19136, which is record 300,
        // the last one in the index.
        EXPECT_EQ(index.Bytes().substr((c.lastSlot - 1) * 64 + c.slotOneAt, 4), "Last");
        // Every other record is as it was (records 1 and 2 of the second version included).
        for (int r = 0; r < c.records; ++r) {
            const std::size_t at = static_cast<std::size_t>(r) * 64;
            if (at == c.slotOneAt || at == (c.lastSlot - 1) * 64 + c.slotOneAt) continue;
            ASSERT_EQ(index.Bytes().substr(at, 64), bytes.substr(at, 64)) << "record " << r + 1;
        }
        EXPECT_EQ(index.FindName("FIRST"), 1) << "names compare without regard to case";
        // Slots 1 and the last are taken by now, so the lowest free one is 2.
        EXPECT_EQ(index.FirstFree(), c.lastSlot > 2 ? 2 : 0);
    }
    // A record cut short at the end is not one.
    EXPECT_EQ(RainerIndex(NewRainerIndex() + std::string(63, '$'), 1).LastSlot(), 300);
    EXPECT_EQ(RainerIndex(std::string(5 * 64 + 10, '$'), 1).LastSlot(), 5);
}

TEST(RainerIndex, FindNameSkipsFreeEntriesAndFirstFreeTakesTheLowest) {
    RainerIndex index(NewRainerIndex(), 1);
    ASSERT_TRUE(index.SetSlot(1, LiveRainerRecord("Plate", 1)));
    ASSERT_TRUE(index.SetSlot(2, LiveRainerRecord("Bracket", 1)));
    // A free mark that reads like a name is still free.
    RainerIndexRecord marked = FreeRainerRecord();
    // Replacing from position 1 leaves the dollar at position 0, which alone keeps slot 3 free.
    // The search must therefore give slot 2, and the first free slot is 3, not 4.
    marked.Name.replace(1, 7, "Bracket");
    ASSERT_TRUE(index.SetSlot(3, marked));
    EXPECT_EQ(index.FindName("bracket"), 2);
    EXPECT_EQ(index.FindName("$Bracket"), 0);
    EXPECT_EQ(index.FindName("Missing"), 0);
    EXPECT_EQ(index.FirstFree(), 3);

    RainerIndex full(NewRainerIndex(), 1);
    // Fills every slot, so that no free one is left and the search has to reach the very last
    // entry.
    for (int slot = 1; slot <= 300; ++slot) ASSERT_TRUE(full.SetSlot(slot, LiveRainerRecord("P" + std::to_string(slot), 1)));
    EXPECT_EQ(full.FirstFree(), 0);
    EXPECT_EQ(full.FindName("p300"), 300);
}

// ---- Listing ------------------------------------------------------------------------------

class RainerListing : public ::testing::Test {
protected:
    // Uses EXPECT because gtest's ASSERT macros return from the function and cannot be used in a
    // constructor.
    RainerListing() {
        EXPECT_TRUE(MakeDirectories(dir / "floppy"));
        suite.Devices.SetDrive("A:", dir / "floppy");
    }
    // Pads with free records up to totalRecords: five records and a total of 300 add 295. A total
    // below the number given cuts nothing off.
    void Index(const std::vector<RainerIndexRecord>& records, int totalRecords) {
        std::string bytes;
        for (const auto& r : records) bytes += WriteRainerRecord(r);
        while (bytes.size() < static_cast<std::size_t>(totalRecords) * 64) bytes += WriteRainerRecord(FreeRainerRecord());
        dir.Write("floppy/INDICE--.PRG", bytes);
    }
    void Program(const std::string& name) { dir.Write("floppy/" + name, "N10 G00\r\n"); }
    // Lists afresh at each call, so a changed mode, index or drive shows in the next result; name
    // and slot suffice to compare.
    std::vector<std::pair<std::string, int>> Listed() const {
        std::vector<std::pair<std::string, int>> out;
        for (const auto& e : FillRainerList(suite)) out.emplace_back(e.Name, e.Slot);
        return out;
    }
    using Listing = std::vector<std::pair<std::string, int>>;

    TempDir dir;
    Suite suite;
};

// Slot 2 has a file but is free, slot 3 is used but has no file, and slot 4 has a file but a name
// starting with byte 0. Only slots 1 and 5 meet both conditions.
TEST_F(RainerListing, UsedSlotsWithTheirFilesInSlotOrder) {
    suite.RainerMode = 1;
    RainerIndexRecord zeroFirst = LiveRainerRecord("Zero", 1);
    zeroFirst.Name[0] = '\0';
    Index({LiveRainerRecord("Plate", 1), FreeRainerRecord(), LiveRainerRecord("No File", 1), zeroFirst,
           LiveRainerRecord("Bracket", 1)},
          300);
    for (const char* name : {"P001---.PRG", "P002---.PRG", "P004---.PRG"}) Program(name);
    Program("p005---.prg");  // a floppy mounted here may show lower-case names
    EXPECT_EQ(Listed(), (Listing{{"Plate", 1}, {"Bracket", 5}}));
}

TEST_F(RainerListing, SecondVersionSlotsStartAtRecordThree) {
    suite.RainerMode = 2;
    // Records 1 and 2 look used but belong to no slot.
    Index({LiveRainerRecord("Header A", 2), LiveRainerRecord("Header B", 2), LiveRainerRecord("Plate", 2)}, 300);
    // Files for slots 1 to 3 exist, so counting slots from record 1 would list both headers and
    // put Plate at slot 3.
    for (const char* name : {"P001---.PRG", "P002---.PRG", "P003---.PRG"}) Program(name);
    EXPECT_EQ(Listed(), (Listing{{"Plate", 1}}));
}

TEST_F(RainerListing, TheScanStopsAtTheEndOfTheIndex) {
    struct Case {
        const char* name;
        int mode;
        int records;
        Listing listed;
    };
    const std::vector<Case> cases = {
        {"an index of three records", 1, 3, {{"Third", 3}}},
        {"second version, 300 records: slots 299 and 300 lie beyond", 2, 300, {{"Slot 298", 298}}},
        {"second version, 302 records offers them", 2, 302, {{"Slot 298", 298}, {"Slot 299", 299}, {"Slot 300", 300}}},
    };
    for (const char* name : {"P003---.PRG", "P298---.PRG", "P299---.PRG", "P300---.PRG"}) Program(name);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        suite.RainerMode = c.mode;
        std::string bytes;
        for (int r = 1; r <= c.records; ++r) {
            // In the second version records 1 and 2 come out as slots -1 and 0, which the test for
            // used slots below leaves free.
            const int slot = r - RainerRecordOffset(c.mode);
            const std::string name = slot == 3 ? "Third" : "Slot " + std::to_string(slot);
            // The three-record index uses slot 3 alone; the long ones use 298 and up, so
            // P003---.PRG stays unlisted there although the file exists.
            const bool used = c.records == 3 ? slot == 3 : slot >= 298;
            bytes += WriteRainerRecord(used ? LiveRainerRecord(name, c.mode) : FreeRainerRecord());
        }
        dir.Write("floppy/INDICE--.PRG", bytes);
        EXPECT_EQ(Listed(), c.listed);
    }
}

TEST_F(RainerListing, NothingWithoutIndexOrDrive) {
    suite.RainerMode = 1;
    Program("P001---.PRG");
    EXPECT_TRUE(Listed().empty()) << "no index";
    Index({LiveRainerRecord("Plate", 1)}, 300);
    // This listing succeeds first, so the empty ones after it can only come from the changed drive
    // mapping.
    EXPECT_EQ(Listed(), (Listing{{"Plate", 1}}));
    suite.Devices.SetDrive("A:", dir / "gone");
    EXPECT_TRUE(Listed().empty()) << "drive not ready";
    suite.Devices.SetDrive("A:", "floppy");
    EXPECT_TRUE(Listed().empty()) << "a relative mapping is no drive";
}

}  // namespace
}  // namespace tarnivex
