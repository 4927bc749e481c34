/*
 * Checks the fixed-length record that holds a punch settings set, the store file made of such
 * records, and the list an editor fills from it. Records are numbered from 1 and keep their number
 * for good: deleting blanks a record in place, and a new set goes behind the last one. The store
 * tests run once for each program variant, because the full record has 62 bytes and the simple one
 * 38, which changes the counts and the fields compared. Each test writes its own store through the
 * machine fixture, then reads it back through the functions under test.
 */
#include "material/punch_settings.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>

#include "common/record_io.h"
#include "material_fixture.h"
#include "platform/files.h"

namespace tarnivex {
namespace {

using test::MaterialMachine;

std::int16_t IntegerAt(const std::string& bytes, std::size_t offset) {
    RecordReader r(std::string_view(bytes).substr(offset, 2));
    return r.Integer();
}

// The numeric fields and M-codes mostly differ from each other, so two fields swapped in the
// record would show up. The name must already be padded to its full width here, since the decoded
// record, whose name is 32 characters long, is compared with this set directly.
PunchSettings FullSet() {
    PunchSettings s = MaterialMachine::Set("Louvre Tools", 0, 80);
    s.RamSpeed = 3;
    s.Function = 7;
    s.MCode = {1, 2, 3, 4, 5, 6};
    s.Switch = {1, -1, 0, 1};
    return s;
}

TEST(PunchSettingsRecord, FullRecordPutsEveryFieldAtItsOffset) {
    const std::string bytes = EncodeSettings(FullSet(), ProgramVariant::Kalvonis);
    // The sum of the fields: flag 2, name 32, nibbling, feed, ram speed and function 2 each, six
    // M-codes 12 and four switches 8 make 62 bytes.
    ASSERT_EQ(bytes.size(), 62u);
    EXPECT_EQ(IntegerAt(bytes, 0), -1);
    EXPECT_EQ(bytes.substr(2, 32), "Louvre Tools                    ");
    EXPECT_EQ(IntegerAt(bytes, 34), 0);
    EXPECT_EQ(IntegerAt(bytes, 36), 80);
    EXPECT_EQ(IntegerAt(bytes, 38), 3);
    EXPECT_EQ(IntegerAt(bytes, 40), 7);
    for (int i = 0; i < 6; ++i) EXPECT_EQ(IntegerAt(bytes, 42 + 2 * i), i + 1);
    EXPECT_EQ(IntegerAt(bytes, 54), 1);
    EXPECT_EQ(IntegerAt(bytes, 56), -1);
    EXPECT_EQ(IntegerAt(bytes, 58), 0);
    EXPECT_EQ(IntegerAt(bytes, 60), 1);
    EXPECT_EQ(DecodeSettings(bytes, ProgramVariant::Kalvonis), FullSet());
}

TEST(PunchSettingsRecord, SimpleRecordHoldsFlagNameNibblingAndFeedOnly) {
    const std::string bytes = EncodeSettings(FullSet(), ProgramVariant::Persolde);
    ASSERT_EQ(bytes.size(), 38u);
    // The simple record is the full one cut after the feed: 2 + 32 + 2 + 2 = 38 bytes. Whatever
    // lies beyond, from ram speed to the switches, decodes as 0.
    EXPECT_EQ(bytes.substr(0, 38), EncodeSettings(FullSet(), ProgramVariant::Kalvonis).substr(0, 38));
    const PunchSettings back = DecodeSettings(bytes, ProgramVariant::Persolde);
    EXPECT_EQ(back.Name, FullSet().Name);
    EXPECT_EQ(back.AllowNibbling, 0);
    EXPECT_EQ(back.FeedPercent, 80);
    EXPECT_EQ(back.RamSpeed, 0);
    EXPECT_EQ(back.Function, 0);
    EXPECT_EQ(back.Switch, (std::array<std::int16_t, 4>{}));
}

// Only a damaged file holds a record whose flag, name or nibbling choice the format cannot hold.
TEST(PunchSettingsRecord, ARecordThatHoldsNoSetSaysWhy) {
    struct Case {
        const char* what;
        std::function<void(PunchSettings&)> damage;
        std::string fault;
    };
    const Case cases[] = {
        {"a set", [](PunchSettings&) {}, ""},
        {"a cleared record", [](PunchSettings& s) { ClearSettings(s); }, ""},
        {"NULs pad the name", [](PunchSettings& s) { s.Name = std::string(32, '\0'); }, ""},
        {"flag", [](PunchSettings& s) { s.Flag = 1; }, "Flag Is 1, Not -1 Or 0"},
        {"name", [](PunchSettings& s) { s.Name[3] = '\x07'; }, "Name Holds A Control Character"},
        {"nibbling", [](PunchSettings& s) { s.AllowNibbling = 1; }, "Allow Nibbling Is 1, Not -1 Or 0"},
        // Values the export gives a result: a set all the same.
        {"ram speed", [](PunchSettings& s) { s.RamSpeed = 27508; }, ""},
        {"function", [](PunchSettings& s) { s.Function = -1; }, ""},
        {"nibbling M-code", [](PunchSettings& s) { s.MCode[0] = 2; }, ""},
        {"forming M-code", [](PunchSettings& s) { s.MCode[5] = 21; }, ""},
        {"switch", [](PunchSettings& s) { s.Switch[3] = 2; }, ""},
    };
    for (const Case& c : cases) {
        // Each case damages a fresh copy, so one fault can't hide or cause the next. An empty text
        // means no fault, which holds for a cleared record too.
        PunchSettings s = FullSet();
        c.damage(s);
        EXPECT_EQ(SettingsRecordFault(s), c.fault) << c.what;
    }
}

class SettingsStoreTest : public ::testing::TestWithParam<ProgramVariant> {
protected:
    // The machine must stay declared before the reference below, because members are initialised
    // in the order of their declaration and the reference binds to a part of it.
    MaterialMachine m{GetParam()};
    const Suite& suite = m.suite;
    std::size_t Length() const { return SettingsRecordLength(GetParam()); }
};

TEST_P(SettingsStoreTest, StoreHoldingOnlyDefault) {
    m.WriteStore({MaterialMachine::Set("Default")});
    EXPECT_EQ(SettingsCount(suite, "PUNCH1", true), 1);
    EXPECT_EQ(SettingsCount(suite, "PUNCH1", false), 1);
    // Mode 1 asks for the first entry to be selected, but with Default left out there is none, so
    // the selection has to be -1 and not 0.
    const SettingsList list = FillSettingsList(suite, "PUNCH1", 0, true, false, 1, false);
    EXPECT_TRUE(list.Entries.empty());
    EXPECT_EQ(list.Selected, -1);
}

TEST_P(SettingsStoreTest, UnnamedRecordsCountOnlyRawAndAreNeverListed) {
    m.WriteStore({MaterialMachine::Set("Default"), MaterialMachine::Set("Slow", 0, 40), MaterialMachine::Set("", 0, 55),
                  MaterialMachine::Set("Fast", -1, 100)});
    EXPECT_EQ(SettingsCount(suite, "PUNCH1", true), 4);
    EXPECT_EQ(SettingsCount(suite, "PUNCH1", false), 3);
    EXPECT_EQ(SettingsCount(suite, "OTHER", true), 0);  // another machine's store
    const SettingsList list = FillSettingsList(suite, "PUNCH1", 0, false, true, 0, false);
    // Each entry carries its record number, not its place in the list: Fast is the third entry but
    // record 4, because the unnamed record 3 is skipped. A caller needs that number to read the
    // right record.
    EXPECT_EQ(list.Entries, (std::vector<SettingsListEntry>{{"Default", 1}, {"Slow", 2}, {"Fast", 4}}));
    EXPECT_EQ(list.Selected, -1);
    PunchSettings unnamed;
    ReadSettings(suite, 3, unnamed);
    EXPECT_EQ(unnamed.FeedPercent, 55);
}

TEST_P(SettingsStoreTest, TornStoreCountsToTheNearestWholeRecord) {
    const std::string record = EncodeSettings(MaterialMachine::Set("Default"), GetParam());
    struct Case { std::size_t bytes; std::int32_t count; };
    const std::size_t n = Length();
    // The count is the file size divided by the record length, rounded to the nearest whole number
    // with halves going to the even one. With 62-byte records, 93 bytes are 1.5 records and count
    // as 2, 155 bytes are 2.5 and also count as 2, and one byte more gives 3. One byte less than
    // half a record counts as 0.
    for (const Case c : {Case{0, 0}, Case{n / 2 - 1, 0}, Case{n + n / 2, 2}, Case{2 * n + n / 2, 2},
                         Case{2 * n + n / 2 + 1, 3}}) {
        std::string bytes;
        while (bytes.size() < c.bytes) bytes += record;
        bytes.resize(c.bytes);
        ASSERT_TRUE(ReplaceFile(SettingsStorePath(suite), bytes));
        EXPECT_EQ(SettingsCount(suite, "PUNCH1", true), c.count) << c.bytes << " bytes";
    }
    // The partial record reads what is there; its name is cut short.
    std::string bytes = record + record.substr(0, 20);
    ASSERT_TRUE(ReplaceFile(SettingsStorePath(suite), bytes));
    const bool simple = GetParam() == ProgramVariant::Persolde;
    // The same 20 extra bytes count differently: 58 / 38 is about 1.53 and rounds to 2, while 82 /
    // 62 is about 1.32 and rounds to 1. The 20 bytes are the flag and 18 characters of the name,
    // enough to hold Default whole.
    EXPECT_EQ(SettingsCount(suite, "PUNCH1", true), simple ? 2 : 1);
    if (simple) {
        EXPECT_EQ(SettingsName(suite, 2), "Default");
    }
}

// A store that is there but cannot be read, is empty or ends in a record cut short is neither
// taken for empty nor written over: every change fails naming it and leaves its bytes alone.
TEST_P(SettingsStoreTest, AStoreThatCannotBeUsedIsNeverWrittenOver) {
    const std::string path = SettingsStorePath(suite);
    std::string three;
    for (const char* name : {"Default", "Slow", "Fast"}) three += EncodeSettings(MaterialMachine::Set(name), GetParam());
    struct Case {
        const char* name;
        std::function<void()> make;
        std::int64_t record;  // the record named, 0: none
    };
    // The record named for the cut file is the incomplete one. 100 / 62 leaves one whole record,
    // so record 2 is named; 100 / 38 leaves two, so it is record 3.
    const Case cases[] = {
        {"a folder", [&] { ASSERT_TRUE(MakeDirectory(path)); }, 0},
        {"empty", [&] { ASSERT_TRUE(ReplaceFile(path, "")); }, 0},
        {"cut at 100 bytes", [&] { ASSERT_TRUE(ReplaceFile(path, three.substr(0, 100))); },
         static_cast<std::int64_t>(100 / Length()) + 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Clears what the case before left behind. The folder of the first case would otherwise
        // still hold the store's name when the next case writes a file there.
        std::filesystem::remove_all(path);
        c.make();
        const std::string before = ReadFileBytes(path).value_or("<folder>");
        const auto store = ReadSettingsStore(suite, "PUNCH1");
        ASSERT_FALSE(store);
        EXPECT_EQ(store.Failure().File, path);
        EXPECT_EQ(store.Failure().Record, c.record);
        const Status written = StoreSettings(suite, 1, MaterialMachine::Set("Default"));
        EXPECT_FALSE(written);
        EXPECT_EQ(written.File, path);
        EXPECT_FALSE(DeleteSettings(suite, {1}));
        EXPECT_EQ(ReadFileBytes(path).value_or("<folder>"), before);
    }
    // Only a store that is not there is made.
    std::filesystem::remove_all(path);
    const auto none = ReadSettingsStore(suite, "PUNCH1");
    ASSERT_TRUE(none);
    EXPECT_FALSE(none->Exists);
    // Deleting from a store that does not exist succeeds and must not create the file; only
    // storing a set does.
    EXPECT_TRUE(DeleteSettings(suite, {1}));
    EXPECT_FALSE(FileExists(path));
    ASSERT_TRUE(StoreSettings(suite, 1, MaterialMachine::Set("Default")));
    const auto made = ReadSettingsStore(suite, "PUNCH1");
    ASSERT_TRUE(made);
    EXPECT_TRUE(made->Exists);
    ASSERT_EQ(made->Records.size(), 1u);
    EXPECT_EQ(TrimFixedText(made->Records[0].Name), "Default");
}

TEST_P(SettingsStoreTest, IndexAndNameLookUps) {
    m.WriteStore({MaterialMachine::Set("Default"), MaterialMachine::Set("Thick Plate"), MaterialMachine::Set(""),
                  MaterialMachine::Set("THICK plate"), MaterialMachine::Set(""), MaterialMachine::Set("Marking")});
    struct Case { std::string name; std::int32_t index; };
    // Names are compared trimmed and without regard to case, and the last match wins: thick plate
    // gives 4 although record 2 matches as well, and an empty name gives the last unnamed record,
    // 5. The whole name has to match, so Mark does not find Marking and gives 0.
    for (const Case& c : {Case{"  default ", 1}, Case{"DEFAULT", 1}, Case{"thick plate", 4}, Case{"", 5},
                          Case{"   ", 5}, Case{"Marking", 6}, Case{"Mark", 0}}) {
        EXPECT_EQ(SettingsIndex(suite, c.name), c.index) << "\"" << c.name << "\"";
    }
    EXPECT_EQ(SettingsName(suite, 2), "Thick Plate");
    EXPECT_EQ(SettingsName(suite, 3), "");
    EXPECT_EQ(SettingsName(suite, 0), "");
    EXPECT_EQ(SettingsName(suite, 7), "");
    EXPECT_EQ(SettingsName(suite, -4), "");
}

TEST_P(SettingsStoreTest, IndexOfEmptyNameWithoutUnnamedRecordsIsZero) {
    m.WriteStore({MaterialMachine::Set("Default"), MaterialMachine::Set("A")});
    EXPECT_EQ(SettingsIndex(suite, ""), 0);
}

TEST_P(SettingsStoreTest, ReadOutsideTheStoreGivesRecordOne) {
    m.WriteStore({MaterialMachine::Set("Default", -1, -999), MaterialMachine::Set("Two", 0, 30)});
    for (std::int32_t n : {0, -1, 3, 1000}) {
        // Starts from other values, so the test fails if the read leaves the caller's set
        // untouched instead of filling it from record 1.
        PunchSettings s = MaterialMachine::Set("junk", 0, 1);
        ReadSettings(suite, n, s);
        EXPECT_EQ(TrimFixedText(s.Name), "Default") << n;
        EXPECT_EQ(s.FeedPercent, -999) << n;
    }
    PunchSettings two;
    ReadSettings(suite, 2, two);
    EXPECT_EQ(two.FeedPercent, 30);
}

TEST_P(SettingsStoreTest, FindSameTakesTheLastEqualRecordElseAppends) {
    m.WriteStore({MaterialMachine::Set("Default"), MaterialMachine::Set("", 0, 50), MaterialMachine::Set("Same", 0, 60),
                  MaterialMachine::Set("", 0, 50), MaterialMachine::Set("Other", 0, 60), MaterialMachine::Set("", -1, 50),
                  MaterialMachine::Set("Same", 0, 60)});
    // Records 3 and 7 are equal and the later one wins. With no equal record the answer is the
    // number after the last, here 8, where the caller can store the set. Record 6 is unnamed with
    // feed 50 too, but its nibbling differs, so the unnamed search below ends at 4.
    EXPECT_EQ(FindSameSettings(suite, MaterialMachine::Set("Same", 0, 60)), 7);
    EXPECT_EQ(FindSameSettings(suite, MaterialMachine::Set("New Name", 0, 60)), 8);
    EXPECT_EQ(FindSameSettings(suite, MaterialMachine::Set("", 0, 50)), 4);  // two unnamed share a record
    EXPECT_EQ(FindSameSettings(suite, MaterialMachine::Set("same", 0, 60)), 8);  // case counts
    EXPECT_EQ(FindSameSettings(suite, MaterialMachine::Set("Same", 0, 61)), 8);
}

TEST_P(SettingsStoreTest, StoreAndDeleteKeepEveryRecordInPlace) {
    m.WriteStore({MaterialMachine::Set("Default"), MaterialMachine::Set("Slow", 0, 40)});
    PunchSettings added = MaterialMachine::Set("  Fast  ", -1, 90);
    // Storing sets the flag to -1 whatever the caller passes, and trims and pads the name: Fast
    // and 28 blanks make the 32 characters.
    added.Flag = 0;
    ASSERT_TRUE(StoreSettings(suite, 3, added));
    PunchSettings back;
    ReadSettings(suite, 3, back);
    EXPECT_EQ(back.Flag, -1);
    EXPECT_EQ(back.Name, "Fast" + std::string(28, ' '));
    EXPECT_EQ(back.FeedPercent, 90);

    ASSERT_TRUE(DeleteSettings(suite, {2, 3}));
    // The file keeps its length of three records, although two are deleted. Removing them would
    // shift the later records and make the numbers held elsewhere point at other sets.
    EXPECT_EQ(FileSize(SettingsStorePath(suite)), static_cast<std::int64_t>(3 * Length()));
    EXPECT_EQ(SettingsCount(suite, "PUNCH1", false), 1);
    ReadSettings(suite, 2, back);
    EXPECT_EQ(back.Name, std::string(32, ' '));
    EXPECT_EQ(back.FeedPercent, 40);  // its values stay on the store, no longer a set
    // A blank name alone was the mark, which a tool's unnamed set has too: the job posted a
    // deleted set's values as a set's. Its flag 0 tells them apart.
    EXPECT_EQ(back.Flag, 0);
    EXPECT_TRUE(IsDeletedSet(back));
    ASSERT_TRUE(StoreSettings(suite, 2, MaterialMachine::Set("", 0, 40)));  // a tool's unnamed set
    ReadSettings(suite, 2, back);
    EXPECT_FALSE(IsDeletedSet(back));

    // A record past the end extends the store; the gap reads as cleared, unnamed records, which
    // hold no set.
    ASSERT_TRUE(StoreSettings(suite, 6, MaterialMachine::Set("Six")));
    // The store had three records, so writing record 6 also creates 4 and 5. The raw count
    // includes them although they have no name.
    EXPECT_EQ(SettingsCount(suite, "PUNCH1", true), 6);
    EXPECT_EQ(SettingsName(suite, 5), "");
    ReadSettings(suite, 5, back);
    EXPECT_TRUE(IsDeletedSet(back));
    ReadSettings(suite, 6, back);
    EXPECT_FALSE(IsDeletedSet(back));
    EXPECT_EQ(SettingsIndex(suite, "six"), 6);
    EXPECT_FALSE(StoreSettings(suite, 0, MaterialMachine::Set("Zero")));
}

TEST_P(SettingsStoreTest, SameSettingsComparesTheFieldsTheRecordHolds) {
    const ProgramVariant v = GetParam();
    const PunchSettings a = FullSet();
    PunchSettings b = a;
    b.Flag = 0;
    // The flag takes no part in the comparison. The third argument says whether the name does, and
    // then its case counts as well.
    EXPECT_TRUE(SameSettings(a, b, true, v));
    b.Name = "louvre tools";
    EXPECT_FALSE(SameSettings(a, b, true, v));
    EXPECT_TRUE(SameSettings(a, b, false, v));
    b = a;
    b.FeedPercent = 81;
    EXPECT_FALSE(SameSettings(a, b, false, v));
    b = a;
    b.MCode[5] = 7;
    // The M-codes and switches lie beyond the 38 bytes of the simple record, so for that variant a
    // difference there does not exist and the sets are the same.
    EXPECT_EQ(SameSettings(a, b, false, v), v == ProgramVariant::Persolde);
    b = a;
    b.Switch[3] = -1;
    EXPECT_EQ(SameSettings(a, b, false, v), v == ProgramVariant::Persolde);
}

INSTANTIATE_TEST_SUITE_P(BothPrograms, SettingsStoreTest,
                         ::testing::Values(ProgramVariant::Kalvonis, ProgramVariant::Persolde),
                         [](const auto& info) { return info.param == ProgramVariant::Persolde ? "Simple" : "Full"; });

class SettingsListTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Records 2.. in store order: Zinc, Brass, (unnamed), copper, Bronze, Aluminium, Mild.
        m.WriteStore({MaterialMachine::Set("Default"), MaterialMachine::Set("Zinc"), MaterialMachine::Set("Brass"),
                      MaterialMachine::Set(""), MaterialMachine::Set("copper"), MaterialMachine::Set("Bronze"),
                      MaterialMachine::Set("Aluminium"), MaterialMachine::Set("Mild")});
    }
    // The test for a negative selection has to come first: cast to an unsigned index, -1 would
    // point far outside the entries.
    std::string SelectedText(const SettingsList& list) const {
        return list.Selected < 0 ? "(none)" : list.Entries[static_cast<std::size_t>(list.Selected)].Text;
    }
    MaterialMachine m;
};

TEST_F(SettingsListTest, DefaultGivenAndIncludedIsSelectedAtTheTop) {
    for (bool sorted : {false, true}) {
        const SettingsList list = FillSettingsList(m.suite, "PUNCH1", 1, true, true, 2, sorted);
        // Eight records less the unnamed one leave seven entries. Default stays on top even in the
        // sorted list, where Aluminium, Brass and Bronze would otherwise come before it.
        ASSERT_EQ(list.Entries.size(), 7u);
        EXPECT_EQ(list.Entries[0], (SettingsListEntry{"Default", 1}));
        EXPECT_EQ(list.Selected, 0);
    }
    // Left out when the given record is not to be included.
    const SettingsList without = FillSettingsList(m.suite, "PUNCH1", 1, false, true, 2, true);
    EXPECT_EQ(without.Entries.front().Text, "Aluminium");
    EXPECT_EQ(without.Selected, -1);
}

TEST_F(SettingsListTest, GivenRecordStaysSelectedWhileOthersAreInsertedBeforeIt) {
    // Record 5 "copper": on a sorted control Bronze arrives later and takes its place, Aluminium
    // arrives later still and lands before both.
    const SettingsList list = FillSettingsList(m.suite, "PUNCH1", 5, true, true, 2, true);
    std::vector<std::string> texts;
    for (const auto& e : list.Entries) texts.push_back(e.Text);
    // Sorting ignores case, so copper stands between Bronze and Mild; by character code its small
    // letter would put it after Zinc.
    EXPECT_EQ(texts, (std::vector<std::string>{"Default", "Aluminium", "Brass", "Bronze", "copper", "Mild", "Zinc"}));
    EXPECT_EQ(SelectedText(list), "copper");
    EXPECT_EQ(list.Entries[static_cast<std::size_t>(list.Selected)].ItemData, 5);

    const SettingsList unsorted = FillSettingsList(m.suite, "PUNCH1", 5, true, false, 2, false);
    EXPECT_EQ(SelectedText(unsorted), "copper");
    // Without Default and in store order the list starts with Zinc, Brass and copper, so record 5
    // is at index 2.
    EXPECT_EQ(unsorted.Selected, 2);
}

TEST_F(SettingsListTest, SelectionModesAndLeftOutRecord) {
    const SettingsList excluded = FillSettingsList(m.suite, "PUNCH1", 3, false, false, 2, false);
    EXPECT_EQ(excluded.Entries.size(), 5u);  // Brass left out, the unnamed record never listed
    EXPECT_EQ(excluded.Selected, -1);
    // Mode 1 selects the first entry whatever record is given, mode 0 selects nothing, and mode 2,
    // used above, selects the given record if it is listed.
    EXPECT_EQ(FillSettingsList(m.suite, "PUNCH1", 3, true, false, 1, true).Selected, 0);
    EXPECT_EQ(FillSettingsList(m.suite, "PUNCH1", 3, true, false, 0, true).Selected, -1);
    EXPECT_EQ(SelectedText(FillSettingsList(m.suite, "PUNCH1", 3, true, false, 1, true)), "Aluminium");
}

}  // namespace
}  // namespace tarnivex
