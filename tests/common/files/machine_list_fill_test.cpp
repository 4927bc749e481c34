/*
 * Checks which machines FillMachineList offers from a folder's Machine.lst and which entry it
 * selects. Each table row writes its list into a fresh folder, makes one call, then compares the
 * entries, in order, and the selected index. A second test makes the call with no list in the
 * folder and expects no entries and no selection.
 */
#include "common/files/machine_list_fill.h"

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "fixtures/temp_dir.h"

namespace tarnivex {
namespace {

// A machine takes five fields, split by line ends or commas alike. The blanks around the first
// name must go, and the quotes keep the comma of "Combi, Laser" inside one field.
const char* const kThreeMachines =
    "1\r\n Punch One \r\nPUNCH1\r\nKalvonis\r\nBrevlon\r\n"
    "2,\"Combi, Laser\",COMBI1,Kalvonis,Brevlon\r\n"
    "3\r\nRouter\r\nROUT1\r\nKalvonis\r\nBrevlon\r\n"
    "******\r\n";
const char* const kTwoMachines =
    "1\r\nPunch One\r\nPUNCH1\r\nKalvonis\r\nBrevlon\r\n"
    "2\r\nCombi\r\nCOMBI1\r\nKalvonis\r\nBrevlon\r\n"
    "******\r\n";

struct Entry {
    std::string text;
    int data;
    bool operator==(const Entry&) const = default;
};

std::vector<Entry> EntriesOf(const ListBoxFill& fill) {
    std::vector<Entry> out;
    for (const auto& e : fill.Entries) out.push_back({e.Text, e.ItemData});
    return out;
}

TEST(FillMachineListTest, OfferedEntriesAndSelection) {
    struct Case {
        const char* name;
        const char* list;
        int current;
        // When false, the machine numbered current is left out of the entries.
        bool includeCurrent;
        // 1 selects a sole entry, 2 selects the current machine if it is offered; 0 and the
        // unknown 7 select nothing.
        int mode;
        std::vector<Entry> entries;
        // An index into entries, not a machine number: current 2 among machines 1, 2 and 3 gives
        // 1. With no selection it is -1.
        int selected;
    };
    const Entry one{"Punch One", 1}, combi{"Combi, Laser", 2}, router{"Router", 3};
    const Entry two{"Combi", 2};
    // A number of 0 or an empty one ends the list as the asterisks do, so machine 3 after the 0 is
    // not offered.
    const std::vector<Case> cases = {
        {"machine dialog, three machines", kThreeMachines, 2, false, 1, {one, router}, -1},
        {"machine dialog, two machines", kTwoMachines, 1, false, 1, {two}, 0},
        {"file dialog selects the current", kThreeMachines, 2, true, 2, {one, combi, router}, 1},
        {"current first", kThreeMachines, 1, true, 2, {one, combi, router}, 0},
        {"mode 0 selects nothing", kThreeMachines, 1, true, 0, {one, combi, router}, -1},
        {"mode 1 with several entries", kThreeMachines, 1, true, 1, {one, combi, router}, -1},
        {"current not in the list", kTwoMachines, 9, true, 2, {{"Punch One", 1}, two}, -1},
        {"current left out, mode 2", kTwoMachines, 1, false, 2, {two}, -1},
        {"unknown mode", kTwoMachines, 1, true, 7, {{"Punch One", 1}, two}, -1},
        {"ends at a number below 1",
         "1\r\nA\r\nSA\r\nM\r\nP\r\n2\r\nB\r\nSB\r\nM\r\nP\r\n0\r\nC\r\nSC\r\nM\r\nP\r\n3\r\nD\r\nSD\r\nM\r\nP\r\n******\r\n",
         1, true, 2, {{"A", 1}, {"B", 2}}, 0},
        {"ends at an empty number", "1\r\nA\r\nSA\r\nM\r\nP\r\n\r\n2\r\nB\r\nSB\r\nM\r\nP\r\n******\r\n", 2, true, 2,
         {{"A", 1}}, -1},
        {"no end marker", "1\r\nA\r\nSA\r\nM\r\nP\r\n2\r\nB\r\nSB\r\nM\r\nP\r\n", 2, true, 2, {{"A", 1}, {"B", 2}}, 1},
        {"empty list, mode 1", "******\r\n", 1, false, 1, {}, -1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        test::TempDir dir;
        dir.Write("Machine.lst", c.list);
        const ListBoxFill fill = FillMachineList(dir.Path(), c.current, c.includeCurrent, c.mode);
        EXPECT_EQ(EntriesOf(fill), c.entries);
        EXPECT_EQ(fill.Selected, c.selected);
    }
}

TEST(FillMachineListTest, MissingListOffersNothing) {
    test::TempDir dir;
    for (const int mode : {0, 1, 2}) {
        const ListBoxFill fill = FillMachineList(dir.Path(), 1, true, mode);
        EXPECT_TRUE(fill.Entries.empty());
        EXPECT_EQ(fill.Selected, -1);
    }
}

}  // namespace
}  // namespace tarnivex
