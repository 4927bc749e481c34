// The undo copy of the last modified drawing ("Undo/Restore.drw" and its bend files
// "Restore.b*" in the program folder) copied back into a job directory under a chosen name.
#pragma once

#include <string>

#include "common/suite.h"
#include "common/files/dialog_choice.h"

namespace tarnivex {

// A name the drawing may be restored as: a typed name (IsTypedName) other than
// "Auto-Reposition", which the generator's work files use (compared letter case included).
bool ValidRestoreName(const std::string& name);

enum class RestoreOutcome {
    Restored,
    NoUndoDrawing,
    Failed,
    Exists,  // a drawing of that name is there, and the user did not agree to replace it
};

struct RestoreResult {
    RestoreOutcome Outcome = RestoreOutcome::Failed;
    Status Failure;  // what failed, for Failed
};

// Copies the undo drawing to `targetFolder` name ".drw" (replacing one of any letter case,
// which keeps its spelling) and each undo file whose extension starts with "b" (letter case
// aside) to name "." its extension. The files are replaced together or not at all: a failure
// (or a kill) on the way leaves the old drawing and its bend files as they were, and says why.
// The undo copy is never changed. The files are read, and the target looked at, once the undo
// folder and the target folder are held (part_steps.h): never beside another program's step
// there. A drawing of that name is replaced only where `replaceAgreed`. A step that cannot be
// made yet (a note of a dead process that stands, a wait given up) has been told: its failure is
// marked shown.
class Ui;
RestoreResult RestoreUndoDrawing(const Suite& suite, Ui& ui, const std::string& targetFolder, const std::string& name,
                                 bool replaceAgreed = true);

// ---- The restore dialog's Ok ---------------------------------------------------------------

enum class RestoreField { NameBox, DirectoryList };

// The choice's checks: the name to restore as, then the job directory (`directory` "" when
// none is chosen).
ChoiceCheck<RestoreField> CheckRestoreChoice(const std::string& name, const std::string& directory);

struct RestoreEnd {
    bool Stay = false;              // the overwrite was refused: the dialog stays on the name
    bool Restored = false;
    bool DirectoryChanged = false;  // the drawing's directory became the current one
};

// The work once the choice passed: a drawing of that name is replaced only after Yes; the
// undo drawing is copied back and its outcome said; a restored drawing's directory becomes the
// current job directory and the drawing the last file.
RestoreEnd RestoreChosenDrawing(Suite& suite, Ui& ui, const std::string& name, const std::string& directory);

}  // namespace tarnivex
