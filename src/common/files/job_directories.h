// The folder operations of the directory dialog on a job directory, each reporting what failed
// and why, and the machine change of the machine dialog.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>

#include "common/suite.h"
#include "common/files/dialog_choice.h"

namespace tarnivex {

class Ui;

// Makes the folder (not its parents).
Status CreateJobDirectory(const std::string& path);
// Gives the folder another name in the same place; an existing target is never replaced.
Status RenameJobDirectory(const std::string& from, const std::string& to);
// The folder holds at least one plain file (hidden ones too; sub-folders do not count).
bool JobDirectoryHoldsFiles(const std::string& path);
// Deletes every plain file of the folder, then the folder. A file that cannot be deleted or a
// folder that still holds sub-folders leaves the folder in place: the failure names it and
// says why.
Status DeleteJobDirectory(const std::string& path);

// The message of a failed folder operation: what was tried on which folder, and the cause.
std::string FolderFailureMessage(const std::string& action, const std::string& name, const Status& status);

// What a program does around a machine change beyond the machine itself: the front end loads
// the new machine's default material and reopens its background receive; reverse engineering
// does neither and leaves both empty.
struct MachineChangeSteps {
    std::function<void()> LoadDefaultMaterial;
    std::function<void()> OpenBackgroundReceive;
};

// OK of the machine dialog: the machine with a job directory of the current name where it has
// one, the program's default material, an empty last-file list, then the program's background
// receive reopened. A machine whose data files do not load comes back as a failure before
// anything else changes.
Status ChangeMachine(Suite& suite, std::int16_t machineNumber, const MachineChangeSteps& steps);

// ---- The directory dialog's Ok, by its mode -----------------------------------------------

// The dialog's modes, numbered as the Directory menu's items.
enum DirectoryModeValue : int {
    kNoDirectoryAction = 0,
    kChangeDirectory = 1,
    kCreateDirectory = 2,
    kRenameDirectory = 3,
    kDeleteDirectory = 4,
};

// What each mode differs in, one row a mode.
struct DirectoryModeRow {
    int Mode;
    const char* Caption;    // the window's title
    const char* ListLabel;  // the list's heading; nullptr: no list
    const char* BoxLabel;   // the name box's heading; nullptr: no name box
    bool WithDrives;        // the list holds the drives too, its first entry selected
};
// The row of a mode; nullptr for a number that is no mode.
const DirectoryModeRow* DirectoryModeOf(int mode);

enum class DirectoryField { List, Box };

struct DirectoryChoice {
    int Mode = kNoDirectoryAction;
    std::string Selected;  // the list's selected entry, trimmed; "" for none
    std::string Typed;     // the name box, trimmed
};

// The choice's checks: a mode with a list needs its entry, a mode with a box a typed name that
// is valid and not already a job directory of the machine.
ChoiceCheck<DirectoryField> CheckDirectoryChoice(const Suite& suite, const DirectoryChoice& choice);

// The folder of a job directory of the current machine, beside the others as they are spelled
// on disk.
std::string JobDirectoryPath(const Suite& suite, const std::string& name);

// The work once the choice passed: the change (a drive asked once more after "Disc Not Ready
// !"; the suite configuration rewritten), the creation, or the rename and deletion after their
// questions; a failure is shown with its cause. The field to focus when the dialog stays open
// (a drive still not ready); nothing when it closes.
std::optional<DirectoryField> RunDirectoryChoice(Suite& suite, Ui& ui, const DirectoryChoice& choice);

}  // namespace tarnivex
