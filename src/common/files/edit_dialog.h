// The rules of the suite's edit dialog's Ok: open a program, a set-up sheet or a report in the
// text editor, create a new program, or renumber, strip or remove the blanks of programs. The
// form reads its controls into a choice, shows a refusal and puts the focus on its field.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "common/suite.h"
#include "common/files/dialog_choice.h"
#include "common/files/editor_launch.h"

namespace tarnivex {

class Ui;

// The dialog's modes, numbered as the program's menus number them.
enum class EditAction { EditProgram = 1, NewProgram, ViewSetupSheet, ViewReport, Renumber, StripNumbers, RemoveSpaces };
// What a mode lists: nothing (a new name is typed), one file to open, or programs to change.
enum class EditSelection { None, One, Several };

// What each mode differs in, one row a mode.
struct EditActionRow {
    EditAction Action;
    const char* Caption;       // the window's title and the list's heading
    EditSelection List;
    const char* Extension;     // of the files opened or changed
    bool Views;                // lists and opens only files that were written (set-up sheets, reports)
    const char* NoneSelected;  // Ok with nothing chosen
    const char* Verb;          // the question before programs are changed ("" for the others)
};
const EditActionRow& RowOf(EditAction action);
// The mode of a number (1 to 7); none for another number.
std::optional<EditAction> EditActionOfMode(int mode);
// The mode's caption in the running program: reverse engineering's reports are time studies.
std::string EditCaption(const Suite& suite, EditAction action);
// Caption of a mode number (1 to 7) in the running program, "" for another number.
std::string EditModeCaption(const Suite& suite, int editMode);

// The numbering a renumber dialog asks for: start and increment from the two boxes (whole-number
// part of each value), the width from a start typed with leading zeros ("0010": 4).
struct Renumbering {
    int Start = 0;
    int Increment = 0;
    int Width = 0;
    bool Valid = false;  // start 0 to 32767, increment 1 to 32767
};
Renumbering ReadRenumbering(const std::string& startText, const std::string& incrementText);

// Opens the file in the configured text editor without waiting, creating it empty first when
// it is missing. A desktop opener still at work goes to `keep`, to be watched.
bool EditFile(Ui& ui, const Suite& suite, const std::string& file, const KeepOpener& keep = {});

enum class EditField { List, NameBox, StartBox };

struct EditChoice {
    EditAction Action = EditAction::EditProgram;
    std::vector<std::string> Names;  // the selected entries, trimmed, in list order
    std::string NewName;             // the name box, trimmed (a new program)
    std::string Start;               // the renumber boxes as typed
    std::string Increment;
};

// The choice's checks by its mode: the selection, the file to view in the current job
// directory, the new name, the numbering.
ChoiceCheck<EditField> CheckEditChoice(const Suite& suite, const EditChoice& choice);

// The work once the choice passed: the file opened in the editor and remembered as the last one
// (an opener still at work goes to `keep`), or the question, then each chosen program of the
// current job directory changed.
void RunEditChoice(const Suite& suite, Ui& ui, const EditChoice& choice, const KeepOpener& keep = {});

}  // namespace tarnivex
