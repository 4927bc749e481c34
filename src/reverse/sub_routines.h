// The sub-routine library of reverse engineering: every file of the library folder is one
// sub-routine, named by its file name. Deleting, renaming and copying them, and the names a
// user may give them.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "common/suite.h"
#include "common/files/dialog_choice.h"
#include "common/files/editor_launch.h"

namespace tarnivex {
class Ui;
}

namespace tarnivex::reverse {

inline constexpr std::size_t kSubRoutineNameLength = 36;

// A new name as typed or pasted, trimmed: 1 to 36 letters, digits, blanks and "&()+-._", with
// no "..": a name that stays inside the library folder.
bool IsSubRoutineName(const std::string& name);
// The refusal of such a name, "" when it is one: "Invalid Sub-Routine Name !", then on its next
// line the rule it breaks (nothing more for an empty name or a blank first).
std::string SubRoutineNameRefusal(const std::string& name);

// "Delete "O1000" ?" for one name, "Delete 3 Sub-Routines ?" for more.
std::string DeleteSubRoutinesQuestion(const std::vector<std::string>& names);
// "No Sub-Routines Deleted !", "1 Sub-Routine Deleted !", "3 Sub-Routines Deleted !".
std::string DeletedSubRoutinesNotice(int count);

// Deletes the named files of the library; one that cannot be deleted is named in a message and
// not counted. The number deleted.
int DeleteSubRoutines(Ui& ui, const std::string& libraryFolder, const std::vector<std::string>& names);

// Copies the sub-routine `oldName` to `newName` in the library, replacing a file of that name;
// with `rename` the old file is deleted once the copy is complete. A new name equal to the old
// one, letter case aside, names the same file: it is renamed in place (or left as it is), never
// lost. False, after a message naming the file, when a copy, rename or delete failed.
bool CopySubRoutine(Ui& ui, const std::string& libraryFolder, const std::string& oldName,
                    const std::string& newName, bool rename);

// Opens the file (made empty when missing) in the text editor of "Editor.cfg" in the program
// folder, or the desktop's, without waiting; the path is the editor's own argument, never
// part of a command line. An opener still at work after its first moment goes to `keep`.
void OpenSubRoutineInEditor(Ui& ui, const std::string& programDirectory, const std::string& path,
                            const KeepOpener& keep = {});

// ---- The sub-routine dialog's Ok, by its mode ----------------------------------------------

// The dialog's modes, numbered as the state's SubMode holds them.
enum SubModeValue : std::int16_t {
    kNoSubAction = 0,
    kDeleteSubRoutines = 1,
    kRenameSubRoutine = 2,
    kCopySubRoutine = 3,
    kEditSubRoutine = 4,
};

// What each mode differs in, one row a mode.
struct SubModeRow {
    std::int16_t Mode;
    const char* Caption;  // the window's title and the list's heading
    bool Several;         // the list takes several entries; else one
    bool NewName;         // a new name is typed in the name box
};
// The row of a mode; nullptr for a number that is no mode.
const SubModeRow* SubModeOf(std::int16_t mode);

enum class SubField { List, NameBox };

struct SubChoice {
    std::int16_t Mode = kNoSubAction;
    std::vector<std::string> Names;  // the selected entries (one where the mode takes one), trimmed
    std::string NewName;             // the name box, trimmed (where the mode has one)
};

// The choice's checks: the selection, then where the mode has one the new name.
ChoiceCheck<SubField> CheckSubChoice(const SubChoice& choice);

// The work once the choice passed: the question and its notice, the deletions, the rename or
// copy, or the sub-routine opened in the text editor.
void RunSubChoice(const Suite& suite, Ui& ui, const SubChoice& choice);

}  // namespace tarnivex::reverse
