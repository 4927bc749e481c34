#include "common/files/machine_list_fill.h"

#include "common/machine_list.h"

namespace tarnivex {

ListBoxFill FillMachineList(const std::string& programDirectory, int currentMachine, bool includeCurrent, int mode) {
    ListBoxFill fill;
    std::vector<MachineEntry> table;
    // A list that runs into the end of the file without its marker still offers the entries
    // read whole before it; a missing list offers none.
    (void)ReadMachineList(programDirectory, table);

    int current = -1;
    for (std::size_t i = 1; i < table.size(); ++i) {
        const MachineEntry& e = table[i];
        if (e.Number == currentMachine) {
            if (!includeCurrent) continue;
            current = static_cast<int>(fill.Entries.size());
        }
        fill.Entries.push_back({e.Description, e.Number});
    }

    switch (mode) {
        case kSelectFirst: fill.Selected = fill.Entries.size() == 1 ? 0 : -1; break;
        case kSelectCurrent: fill.Selected = current; break;
        default: fill.Selected = -1; break;
    }
    return fill;
}

}  // namespace tarnivex
