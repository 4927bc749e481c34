#include "frontend/restore_drawing.h"

#include "common/text_format.h"
#include "platform/files.h"

namespace tarnivex {

bool ValidRestoreName(const std::string& name) { return IsTypedName(name) && name != "Auto-Reposition"; }

RestoreResult RestoreUndoDrawing(const Suite& suite, const std::string& targetFolder, const std::string& name) {
    RestoreResult result;
    const std::string undoDrawing = ResolveExisting(suite.UndoStem + "drw");
    if (undoDrawing.empty() || !FileExists(undoDrawing)) {
        result.Outcome = RestoreOutcome::NoUndoDrawing;
        return result;
    }
    if (targetFolder.empty() || !IsPlainName(name)) {
        result.Failure = Status::Failure(JoinPath(targetFolder, name + ".drw"), "is not a job directory file");
        return result;
    }
    if (Status copied = CopyFileBytes(undoDrawing, JoinPath(targetFolder, name + ".drw")); !copied) {
        result.Failure = copied;
        return result;
    }
    // The bend files: the undo stem, then "b" and the rest of their extension.
    const std::string undoFolder = ParentPath(undoDrawing);
    const std::string stem = BaseName(suite.UndoStem);  // "Restore."
    for (const DirEntry& entry : ListDirectory(undoFolder)) {
        if (entry.isDirectory || entry.name.size() <= stem.size()) continue;
        if (!EqualsIgnoreCase(entry.name.substr(0, stem.size() + 1), stem + "b")) continue;
        const std::string copy = JoinPath(targetFolder, name + "." + FileExtension(entry.name));
        if (Status copied = CopyFileBytes(JoinPath(undoFolder, entry.name), copy); !copied) {
            result.Failure = copied;
            return result;
        }
    }
    result.Outcome = RestoreOutcome::Restored;
    return result;
}

}  // namespace tarnivex
