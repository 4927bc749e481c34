// The Rainer floppy exchange: the menu's readiness test and Format, and the floppy dialog's
// export, import and delete with their questions and reports. The dialog only gathers what
// is selected and closes or stays open as these say.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "frontend/rainer_index.h"
#include "platform/status.h"

namespace tarnivex {

class Ui;
struct Suite;

// The floppy dialog's actions, numbered as the menu's items.
enum RainerActionValue : int { kNoRainerAction = 0, kRainerExport = 1, kRainerImport = 2, kRainerDelete = 3 };

// What each action differs in, one row an action.
struct RainerActionRow {
    int Action;
    const char* Caption;    // the window's title
    const char* ListLabel;
    const char* Directory;  // the directory frame's heading; nullptr: no directory frame
    bool FromJob;           // the list holds the job directory's programs (found by Search too);
                            // else the floppy's
};
// The row of an action; nullptr for a number that is none.
const RainerActionRow* RainerActionOf(int action);

// Drive "A:" before a Rainer menu entry runs: when it is not ready, "Floppy Disk Not Ready !"
// and a second look after the OK; still not ready, a beep and false.
bool RainerFloppyReady(const Suite& suite, Ui& ui);

// The menu's Format: asks first when any "*.PRG" file lies in the floppy's root (the index
// counts), deletes those files (never a folder, never below the root) and writes an index of
// 300 free entries. The index is replaced in one step rather than deleted and made anew. A file
// that cannot be deleted or an index that cannot be written is reported and ends the Format.
void FormatRainerFloppy(const Suite& suite, Ui& ui);

// "1 Program Has Been Exported", "3 Programs Have Been Exported", "No Programs Have Been
// Exported" for `done` "Exported".
std::string RainerCountReport(int count, const std::string& done);

// Shows or hides the hourglass while an operation runs.
using Hourglass = std::function<void(bool on)>;

// The dialog's Ok in each mode, on the selected entries in list order. Each returns true when
// the dialog closes (false only for an export with nothing selected). Every program that
// cannot be written, read or deleted is reported with its file and cause and is not counted;
// the others go on.
bool RainerExport(Suite& suite, Ui& ui, const std::vector<std::string>& names, const Hourglass& hourglass);
bool RainerImport(Suite& suite, Ui& ui, const std::vector<RainerEntry>& selected, const Hourglass& hourglass);
bool RainerDelete(Suite& suite, Ui& ui, const std::vector<RainerEntry>& selected, const Hourglass& hourglass);

// Copies one floppy program into `directory` as name ".prg", asking before an existing program
// is replaced: 1 when imported, 0 when the user declined. The floppy file is copied whole
// beside the target first; only then are the old program's ".inf", ".rpt" and ".stp" removed
// and the copy put in its place, so a floppy file that is missing or unreadable leaves the
// local program as it was (the failure comes back).
Result<int> ImportRainerProgram(Ui& ui, const std::string& floppyFile, const std::string& directory,
                                const std::string& name);

}  // namespace tarnivex
