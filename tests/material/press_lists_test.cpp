/*
 * Checks how two press editors turn stored numbers into list entries, captions and texts, and turn
 * a selection or a typed text back into a number. The material editor counts its entries from 1,
 * while the settings editor puts a Default entry in front, so one stored value sits at a different
 * index in each. Small helpers build the expected lists, then values are followed both ways: from
 * value to index to shown text, and from index back to value.
 */
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "material/press_lists.h"

namespace tarnivex {
namespace {

using E = PressListEntry;
constexpr PressEditor kMaterial = PressEditor::Material;
constexpr PressEditor kSettings = PressEditor::Settings;

// Default takes value 0 and goes in front, so in a settings list built from positions the index
// and the value are equal. The vector is taken by value, so ram and knockout stay unchanged and
// serve both editors' cases.
std::vector<E> WithDefault(std::vector<E> entries) {
    entries.insert(entries.begin(), E{"Default", 0});
    return entries;
}

// Numbers the texts from 1 in the order given, so the six ram speed codes get values 1 to 6. The
// value is the place in the list, not a number taken from the code itself.
std::vector<E> Positions(const std::vector<std::string>& texts) {
    std::vector<E> entries;
    std::int16_t n = 1;
    for (const auto& t : texts) entries.push_back({t, n++});
    return entries;
}

TEST(PressLists, EveryListHoldsItsEntriesInOrderWithTheValueStored) {
    const std::vector<E> ram = Positions({"M681", "M682", "M683", "M684", "M685", "M686"});
    // The codes jump from M505 to M570 while the positions run on, so position 4 is M505 and
    // position 5 is M570. Adding an offset to the first code would go wrong from there.
    const std::vector<E> knockout =
        Positions({"M502", "M503", "M504", "M505", "M570", "M571", "M572", "M573", "M574", "M575"});
    struct Case {
        const char* what;
        std::vector<E> got;
        std::vector<E> expected;
    } cases[] = {
        {"ram speeds", RamSpeedEntries(kMaterial), ram},
        {"nibbling", MCodeEntries(kMaterial, 2), Positions({"M12"})},
        {"punching", MCodeEntries(kMaterial, 3), Positions({"M500", "M501"})},
        {"slitting", MCodeEntries(kMaterial, 4), Positions({"M506", "M507", "M508", "M509"})},
        {"knockout", MCodeEntries(kMaterial, 5), knockout},
        {"marking", MCodeEntries(kMaterial, 6),
         Positions({"M560", "M561", "M562", "M563", "M564", "M565", "M566", "M567", "M568", "M569"})},
        {"settings ram speeds", RamSpeedEntries(kSettings), WithDefault(ram)},
        {"settings nibbling", MCodeEntries(kSettings, 2), WithDefault(Positions({"M12"}))},
        {"settings knockout", MCodeEntries(kSettings, 5), WithDefault(knockout)},
        {"switches", SwitchEntries(), {{"Default", 0}, {"No", -1}, {"Yes", 1}}},
        {"no list for None", MCodeEntries(kSettings, 1), {}},
    };
    for (const auto& c : cases) EXPECT_EQ(c.got, c.expected) << c.what;

    // Forming: M510 to M529 at positions 1 to 20.
    const auto forming = MCodeEntries(kMaterial, 7);
    // Stops the test on a wrong size, because index 9 below would read outside a shorter list.
    ASSERT_EQ(forming.size(), 20u);
    EXPECT_EQ(forming.front(), (E{"M510", 1}));
    EXPECT_EQ(forming[9], (E{"M519", 10}));
    EXPECT_EQ(forming.back(), (E{"M529", 20}));
    EXPECT_EQ(MCodeEntries(kSettings, 7).size(), 21u);
}

TEST(PressLists, CaptionsAndFeedEntriesOfEachEditor) {
    EXPECT_EQ(FeedRateEntries(kMaterial),
              (std::vector<std::string>{"10", "20", "30", "40", "50", "60", "70", "80", "90", "100"}));
    EXPECT_EQ(FeedRateEntries(kSettings),
              (std::vector<std::string>{"Default", "10", "20", "30", "40", "50", "60", "70", "80", "90", "100"}));
    EXPECT_EQ(PressFunctionCaptions(kSettings), (std::vector<std::string>{"Default", "None", "Nibbling", "Punching",
                                                                          "Slitting", "Knockout", "Marking", "Forming"}));
    EXPECT_EQ(PressFunctionCaptions(kMaterial)[0], "");
    EXPECT_EQ(SwitchCaptions(kSettings), (std::vector<std::string>{"", "Full Stroke : ", "Ignore Punch Pressure : ",
                                                                   "Post Punch Delay : ", "Press Air Blow : "}));
    EXPECT_EQ(SwitchCaptions(kMaterial), (std::vector<std::string>{"", "Full Stroke :", "Ignore Punch Pressure :",
                                                                   "Post Punch Delay :", "Press Air Blow :"}));
}

// The text an editor's list shows for a stored value ("" for no selection).
std::string Shown(PressEditor editor, const std::vector<E>& entries, std::int16_t value) {
    // The list size goes in so that a value past the end can come back as a negative index. Value
    // 3 gives index 2 in the material editor and index 3 in the settings editor, and both hold
    // M683.
    const int index = ListIndexOfValue(editor, value, entries.size());
    return index < 0 ? "" : entries[static_cast<std::size_t>(index)].Text;
}

TEST(PressLists, StoredValuesShowTheirEntryAndNothingOutsideTheList) {
    struct Case {
        const char* what;
        PressEditor editor;
        std::vector<E> entries;
        std::int16_t value;
        const char* shown;
    } cases[] = {
        {"material ram speed 3", kMaterial, RamSpeedEntries(kMaterial), 3, "M683"},
        {"settings ram speed 3", kSettings, RamSpeedEntries(kSettings), 3, "M683"},
        {"settings ram speed 0", kSettings, RamSpeedEntries(kSettings), 0, "Default"},
        {"material ram speed 0 selects nothing", kMaterial, RamSpeedEntries(kMaterial), 0, ""},
        {"settings ram speed 7", kSettings, RamSpeedEntries(kSettings), 7, ""},
        {"settings ram speed -1", kSettings, RamSpeedEntries(kSettings), -1, ""},
        {"knockout position 5", kMaterial, MCodeEntries(kMaterial, 5), 5, "M570"},
        {"knockout position 4", kMaterial, MCodeEntries(kMaterial, 5), 4, "M505"},
        {"knockout position 10", kSettings, MCodeEntries(kSettings, 5), 10, "M575"},
        {"knockout position 11", kMaterial, MCodeEntries(kMaterial, 5), 11, ""},
        {"forming position 20", kSettings, MCodeEntries(kSettings, 7), 20, "M529"},
        {"nibbling position 2", kSettings, MCodeEntries(kSettings, 2), 2, ""},
    };
    for (const auto& c : cases) EXPECT_EQ(Shown(c.editor, c.entries, c.value), c.shown) << c.what;
}

TEST(PressLists, EveryListedValueReadsBackAsStoredAndNoSelectionKeepsTheHeldValue) {
    for (PressEditor editor : {kMaterial, kSettings}) {
        std::vector<std::vector<E>> lists{RamSpeedEntries(editor)};
        for (int f = 2; f <= 7; ++f) lists.push_back(MCodeEntries(editor, f));
        if (editor == kSettings) lists.push_back(SwitchEntries());
        for (const auto& entries : lists) {
            for (const auto& e : entries) {
                // Switch values are not positions: Default, No and Yes hold 0, -1 and 1 at indexes
                // 0, 1 and 2. They need their own look-up, and comparing the whole list is what
                // picks it.
                const int index = entries == SwitchEntries() ? SwitchIndexOfValue(e.ItemData)
                                                             : ListIndexOfValue(editor, e.ItemData, entries.size());
                // The fallback 99 is no entry's value, the highest being 20, so a read that falls
                // back to the held value by mistake can't pass.
                EXPECT_EQ(ReadListValue(entries, index, 99), e.ItemData) << e.Text;
            }
            EXPECT_EQ(ReadListValue(entries, -1, 42), 42);
        }
    }
}

TEST(PressLists, SwitchesShowAndReadBackInEachEditor) {
    struct Case {
        std::int16_t stored;
        const char* listShows;
        bool ticked;
    } cases[] = {{-1, "No", true}, {1, "Yes", true}, {0, "Default", false}, {-7, "No", true}, {5, "Yes", true}};
    // In the list the sign decides, so -7 shows No and 5 shows Yes; as a tick box both count as
    // ticked, and only 0 does not.
    for (const auto& c : cases) {
        EXPECT_EQ(SwitchEntries()[static_cast<std::size_t>(SwitchIndexOfValue(c.stored))].Text, c.listShows) << c.stored;
        EXPECT_EQ(SwitchTicked(c.stored), c.ticked) << c.stored;
    }
    EXPECT_EQ(SwitchCheckValue(true), -1);
    EXPECT_EQ(SwitchCheckValue(false), 0);
}

TEST(PressLists, PressFunctionOptionsShownAndReadBack) {
    // Option 0 exists in the settings editor only. A result of -1 means no option is set, as for
    // 8, which lies past the last option 7.
    EXPECT_EQ(PressFunctionOption(kSettings, 0), 0);
    EXPECT_EQ(PressFunctionOption(kMaterial, 0), -1);
    EXPECT_EQ(PressFunctionOption(kMaterial, 7), 7);
    EXPECT_EQ(PressFunctionOption(kSettings, 8), -1);
    EXPECT_EQ(PressFunctionOption(kSettings, -1), -1);

    EXPECT_EQ(ReadPressFunction(kSettings, 0, 5), 0);
    EXPECT_EQ(ReadPressFunction(kSettings, 3, 9), 3);
    // None set: the value read with the set stays, but the settings editor keeps 0 to 7 only.
    EXPECT_EQ(ReadPressFunction(kSettings, -1, 5), 5);
    EXPECT_EQ(ReadPressFunction(kSettings, -1, 9), 0);
    EXPECT_EQ(ReadPressFunction(kSettings, -1, -2), 0);
    EXPECT_EQ(ReadPressFunction(kMaterial, -1, 4), 4);
    EXPECT_EQ(ReadPressFunction(kMaterial, 0, 4), 4);  // the material editor has no option 0
}

TEST(PressLists, FeedTextsShownAndReadBack) {
    EXPECT_EQ(FeedRateText(kSettings, -999), "Default");
    EXPECT_EQ(FeedRateText(kSettings, -5), "Default");
    EXPECT_EQ(FeedRateText(kSettings, 250), "250");
    EXPECT_EQ(FeedRateText(kSettings, 0), "0");
    EXPECT_EQ(FeedRateText(kMaterial, -5), "-5");

    // Only the exact word Default in the settings editor gives -999; its other spellings are read
    // as numbers and give 0. A leading number is enough, so 75abc gives 75. Halves round to the
    // even neighbour: 12.5 gives 12 and 13.5 gives 14. The range counts after rounding, so
    // -32768.4 fits as -32768, while 32767.5 becomes 32768 and gives no value.
    struct Case {
        PressEditor editor;
        const char* text;
        std::optional<std::int16_t> stored;
    } cases[] = {
        {kSettings, "Default", -999},  {kSettings, "default", 0}, {kSettings, "DEFAULT", 0},
        {kMaterial, "Default", 0},     {kSettings, "55", 55},     {kSettings, "12.5", 12},
        {kSettings, "13.5", 14},       {kMaterial, "12.5", 12},   {kSettings, "", 0},
        {kSettings, "75abc", 75},      {kSettings, "  75", 75},   {kSettings, "abc", 0},
        {kSettings, "-5", -5},         {kSettings, "32767", 32767}, {kSettings, "-32768.4", -32768},
        {kSettings, "32767.5", std::nullopt}, {kSettings, "40000", std::nullopt}, {kMaterial, "1e6", std::nullopt},
    };
    for (const auto& c : cases) EXPECT_EQ(ReadFeedRate(c.editor, c.text), c.stored) << c.text;
}

}  // namespace
}  // namespace tarnivex
