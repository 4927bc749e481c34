#include "frontend/restore_drawing.h"

#include <utility>

#include "common/file_lists.h"
#include "common/last_file.h"
#include "common/nc_text.h"
#include "common/suite_config.h"
#include "common/text_format.h"
#include "common/files/program_files.h"
#include "platform/files.h"
#include "platform/ui.h"

namespace tarnivex {

bool ValidRestoreName(const std::string& name) { return IsTypedName(name) && name != "Auto-Reposition"; }

RestoreResult RestoreUndoDrawing(const Suite& suite, Ui& ui, const std::string& targetFolder, const std::string& name) {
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
    // The drawing and its bend files are read whole first and replace the old ones together:
    // a file that cannot be read or written leaves the old drawing as it was.
    PartStep step;
    step.What = "Restore Drawing As " + JoinPath(targetFolder, name);
    auto drawing = ReadFileBytes(undoDrawing);
    if (!drawing) {
        result.Failure = drawing.Failure();
        return result;
    }
    const auto inTarget = [&](const std::string& file) {
        const std::string path = JoinPath(targetFolder, file);
        const std::string found = ResolveExisting(path);
        return found.empty() ? path : found;
    };
    step.Files.push_back({inTarget(name + ".drw"), std::move(*drawing)});
    // The bend files: the undo stem, then "b" and the rest of their extension.
    const std::string undoFolder = ParentPath(undoDrawing);
    const std::string stem = BaseName(suite.UndoStem);  // "Restore."
    for (const DirEntry& entry : ListDirectory(undoFolder)) {
        if (entry.isDirectory || entry.name.size() <= stem.size()) continue;
        if (!EqualsIgnoreCase(entry.name.substr(0, stem.size() + 1), stem + "b")) continue;
        auto bytes = ReadFileBytes(JoinPath(undoFolder, entry.name));
        if (!bytes) {
            result.Failure = bytes.Failure();
            return result;
        }
        step.Files.push_back({inTarget(name + "." + FileExtension(entry.name)), std::move(*bytes)});
    }
    if (const PartStepEnd end = MakePartStep(ui, step); !end) {
        result.Failure = end.Told ? Status::Failure(targetFolder, "not restored").MarkShown() : end.Failure;
        return result;
    }
    result.Outcome = RestoreOutcome::Restored;
    return result;
}

ChoiceCheck<RestoreField> CheckRestoreChoice(const std::string& name, const std::string& directory) {
    // The drawing's name stands in the comments of the programs made from it.
    if (std::string why = TypedNameRefusal("Invalid Drawing Name !", name, true); !why.empty())
        return Refusal<RestoreField>{std::move(why), RestoreField::NameBox};
    if (!ValidRestoreName(name)) return Refusal<RestoreField>{"Invalid Drawing Name !", RestoreField::NameBox};
    if (directory.empty()) return Refusal<RestoreField>{"No Directory Selected !", RestoreField::DirectoryList};
    return std::nullopt;
}

RestoreEnd RestoreChosenDrawing(Suite& suite, Ui& ui, const std::string& name, const std::string& directory) {
    RestoreEnd end;
    const std::string folder = ProgramDirectoryPath(suite, suite.MachineStem, directory);
    // What a dead process left there is settled, and told, before the question.
    if (!folder.empty() && !SettleFoldersAndTell(ui, {folder})) {
        end.Stay = true;
        return end;
    }
    if (!folder.empty() && FileExists(folder + name + ".drw") &&
        !AskYesNo(ui, "Drawing \"" + name + "\"\n\nAlready Exists!  Overwrite it ?")) {
        end.Stay = true;
        return end;
    }
    const RestoreResult result = RestoreUndoDrawing(suite, ui, folder, name);
    switch (result.Outcome) {
        case RestoreOutcome::Restored:
            end.Restored = true;
            Tell(ui, "Last Modified Drawing Restored As\n\n\"" + name + "\"");
            if (directory != suite.JobDirectoryName) {
                ChangeJobFolder(suite, ui, directory);
                end.DirectoryChanged = true;
            }
            SaveLastFile(suite, suite.JobDirectoryName, name);
            break;
        case RestoreOutcome::NoUndoDrawing: Tell(ui, "No Drawing Restored !", true); break;
        case RestoreOutcome::Failed:
            if (!result.Failure.AlreadyShown)
                Tell(ui, "Unable To Restore Drawing \"" + name + "\" !\n\n" + result.Failure.Text(), true);
            break;
    }
    return end;
}

}  // namespace tarnivex
