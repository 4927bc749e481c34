// The undo copy of the last modified drawing ("Undo/Restore.drw" and its bend files
// "Restore.b*" in the program folder) copied back into a job directory under a chosen name.
#pragma once

#include <string>

#include "common/suite.h"

namespace tarnivex {

// A name the drawing may be restored as: a typed name (IsTypedName) other than
// "Auto-Reposition", which the generator's work files use (compared letter case included).
bool ValidRestoreName(const std::string& name);

enum class RestoreOutcome { Restored, NoUndoDrawing, Failed };

struct RestoreResult {
    RestoreOutcome Outcome = RestoreOutcome::Failed;
    Status Failure;  // what failed, for Failed
};

// Copies the undo drawing to `targetFolder` name ".drw" (replacing one of any letter case,
// which keeps its spelling) and each undo file whose extension starts with "b" (letter case
// aside) to name "." its extension. Each file is replaced whole or not at all; a failure stops
// at that file and says why. The undo copy is never changed.
RestoreResult RestoreUndoDrawing(const Suite& suite, const std::string& targetFolder, const std::string& name);

}  // namespace tarnivex
