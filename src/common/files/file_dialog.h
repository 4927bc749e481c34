// The rules of the suite's file dialog's Ok: delete files, rename or copy one under a new name,
// move or copy files to another job directory (of this or another machine). The form reads its
// controls into a choice, shows a refusal and puts the focus on its field.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "common/suite.h"
#include "common/files/dialog_choice.h"

namespace tarnivex {

class Ui;

// The count of a finished operation: "No Files Deleted !", "1 File Deleted !", "3 Files ...".
std::string FileCountReport(int count, const std::string& done);

enum class FileField { FileList, NameBox, DirectoryList, MachineList };

// The dialog's modes, numbered as the File menu's items.
enum class FileAction { Delete = 1, Rename, CopyAs, Move, CopyTo };
// Where a mode sends the chosen files: nowhere (deleted), under the new name typed in the name
// box (one file), or to a job directory (of a machine chosen where there are several).
enum class FileTarget { None, NewName, Directory };

// What each mode differs in, one row a mode.
struct FileActionRow {
    FileAction Action;
    const char* Caption;  // the window's title and the list's heading
    FileTarget Target;
    bool Moves;           // the files leave their place (renamed, moved); else they are copied
};
const FileActionRow& RowOf(FileAction action);
// The mode of a File menu item (1 to 5); none for another number.
std::optional<FileAction> FileActionOfItem(int item);

struct FileChoice {
    FileAction Action = FileAction::Delete;
    std::vector<std::string> Names;  // the selected entries, trimmed, in list order
    std::string NewName;             // the name box, trimmed (to a new name)
    std::string Target;              // the target job directory, "" for none (to a directory)
    bool MachineShown = false;       // the target machine is chosen in the dialog
    int Machine = 0;                 // the target machine's number, 0 for none
    int FileKinds = 3;               // 1 drawings, 2 programs, 3 both
};

// Ok's first step where the dialog lists another job directory's files: that directory becomes
// the current one (a drive that is not ready leaves none). False when none is left (a beep).
bool TakeSourceDirectory(Suite& suite, Ui& ui, std::string& sourceDirectory);

// The choice's checks by its mode's target: the selection, the new name, the target directory and machine.
ChoiceCheck<FileField> CheckFileChoice(const FileChoice& choice);

// How the work ended: the dialog stays with the focus on a field (a target drive still not
// ready), or closes, done or declined at its question.
struct FileWorkEnd {
    std::optional<FileField> Stay;
    bool Declined = false;
};

// The work once the choice passed: the question, then the files of the current job directory
// deleted, renamed, copied or moved, each failure shown, the count said.
FileWorkEnd RunFileChoice(Suite& suite, Ui& ui, const FileChoice& choice);

}  // namespace tarnivex
