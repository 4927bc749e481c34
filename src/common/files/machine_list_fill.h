// The machines of "Machine.lst" as the entries of a list or combo box: the rule that decides
// what is offered and selected lives here, the form copies the result into its widget.
#pragma once

#include <string>
#include <vector>

#include "common/list_selection.h"

namespace tarnivex {

struct ListBoxEntry {
    std::string Text;  // the machine's description
    int ItemData = 0;  // its machine number
};

struct ListBoxFill {
    std::vector<ListBoxEntry> Entries;
    int Selected = -1;  // index into Entries, -1 for none
};

// Reads "Machine.lst" in the program folder (up to its end marker, an empty number, a number
// below 1 or the end of the file; a missing list gives no entries). Every machine but the
// current one is offered; the current one only with `includeCurrent`. Selection `mode`:
// kSelectFirst the only entry when there is exactly one, else none; kSelectCurrent the current
// machine's entry when it was offered; any other none.
ListBoxFill FillMachineList(const std::string& programDirectory, int currentMachine, bool includeCurrent, int mode);

}  // namespace tarnivex
