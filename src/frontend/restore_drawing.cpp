/*
 * Puts the undo copy of a drawing back into a job directory and carries the dialog's Ok through to
 * its messages. CheckRestoreChoice vets the input, then RestoreChosenDrawing settles the folder,
 * asks about an overwrite and calls RestoreUndoDrawing, which reports through its RestoreResult.
 * That function gathers the files inside a MakePartStep callback, so the existence checks that
 * count are those made there. An Exists result leads back to the question.
 */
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

RestoreResult RestoreUndoDrawing(const Suite& suite, Ui& ui, const std::string& targetFolder, const std::string& name,
                                 bool replaceAgreed) {
    RestoreResult result;
    // Looked up afresh at each call, so the check inside the step sees the folder as it is then.
    const auto undoDrawing = [&] { return ResolveExisting(suite.UndoStem + "drw"); };
    if (undoDrawing().empty() || !FileExists(undoDrawing())) {
        result.Outcome = RestoreOutcome::NoUndoDrawing;
        return result;
    }
    if (targetFolder.empty() || !IsPlainName(name)) {
        result.Failure = Status::Failure(JoinPath(targetFolder, name + ".drw"), "is not a job directory file");
        return result;
    }
    // Gives the spelling already on disk if there is one, so a file differing only in letter case
    // is replaced, not joined by a second.
    const auto inTarget = [&](const std::string& file) {
        const std::string path = JoinPath(targetFolder, file);
        const std::string found = ResolveExisting(path);
        return found.empty() ? path : found;
    };
    const std::string undoFolder = ParentPath(undoDrawing());
    // The drawing and its bend files are read whole, once both folders are held, and replace the
    // old ones together: a file that cannot be read or written leaves the old drawing as it was.
    const PartStepEnd end = MakePartStep(ui, "Restore Drawing As " + JoinPath(targetFolder, name), {undoFolder, targetFolder},
                                         [&]() -> Result<PartStep> {
        // A failure returned from here stops the step; the captured result tells a missing undo
        // drawing or an existing target from a real error.
        PartStep step;
        const std::string drawingPath = undoDrawing();
        if (drawingPath.empty() || !FileExists(drawingPath)) {
            result.Outcome = RestoreOutcome::NoUndoDrawing;
            return Status::Failure(suite.UndoStem + "drw", "is gone");
        }
        if (!replaceAgreed && FileExists(JoinPath(targetFolder, name + ".drw"))) {
            result.Outcome = RestoreOutcome::Exists;
            return Status::Failure(JoinPath(targetFolder, name + ".drw"), "is there");
        }
        auto drawing = ReadFileBytes(drawingPath);
        if (!drawing) return drawing.Failure();
        step.Files.push_back({inTarget(name + ".drw"), std::move(*drawing)});
        // The bend files: the undo stem, then "b" and the rest of their extension.
        const std::string stem = BaseName(suite.UndoStem);  // "Restore."
        // The stem ends in its dot, so nine characters are compared: "Restore.b01" matches
        // "Restore.b" and becomes name ".b01", while "Restore.drw" does not match. Names no longer
        // than the stem have no extension to test.
        for (const DirEntry& entry : ListDirectory(undoFolder)) {
            if (entry.isDirectory || entry.name.size() <= stem.size()) continue;
            if (!EqualsIgnoreCase(entry.name.substr(0, stem.size() + 1), stem + "b")) continue;
            auto bytes = ReadFileBytes(JoinPath(undoFolder, entry.name));
            if (!bytes) return bytes.Failure();
            step.Files.push_back({inTarget(name + "." + FileExtension(entry.name)), std::move(*bytes)});
        }
        return step;
    });
    // These are answers rather than errors, so Failure stays unset although the step itself
    // failed.
    if (result.Outcome == RestoreOutcome::NoUndoDrawing || result.Outcome == RestoreOutcome::Exists) return result;
    if (!end) {
        // When the user has been told already, the mark keeps RestoreChosenDrawing from showing a
        // second message.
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
    // Still needed after the refusal text above, as it turns away "Auto-Reposition".
    if (!ValidRestoreName(name)) return Refusal<RestoreField>{"Invalid Drawing Name !", RestoreField::NameBox};
    if (directory.empty()) return Refusal<RestoreField>{"No Directory Selected !", RestoreField::DirectoryList};
    return std::nullopt;
}

RestoreEnd RestoreChosenDrawing(Suite& suite, Ui& ui, const std::string& name, const std::string& directory) {
    RestoreEnd end;
    const std::string folder = ProgramDirectoryPath(suite, suite.MachineStem, directory);
    // What a dead process left there is settled, and told, before the question.
    if (!folder.empty() && !SettleFoldersAndTell(ui, {folder})) {
        // Nothing has been copied yet; the dialog stays open as it does after a refused overwrite.
        end.Stay = true;
        return end;
    }
    const auto refused = [&] { return !AskYesNo(ui, "Drawing \"" + name + "\"\n\nAlready Exists!  Overwrite it ?"); };
    // First means that the drawing exists, and past the question that its replacement was agreed.
    // With no drawing there it stays false, so one appearing later comes back as Exists. The
    // folder must end in a separator, since the name is appended directly.
    bool agreed = !folder.empty() && FileExists(folder + name + ".drw");
    if (agreed && refused()) {
        end.Stay = true;
        return end;
    }
    RestoreResult result = RestoreUndoDrawing(suite, ui, folder, name, agreed);
    // Another program made the drawing since the question: asked about it first.
    while (result.Outcome == RestoreOutcome::Exists) {
        if (refused()) {
            end.Stay = true;
            return end;
        }
        // With agreement passed, Exists cannot come back, so the loop runs at most once.
        result = RestoreUndoDrawing(suite, ui, folder, name, true);
    }
    switch (result.Outcome) {
        case RestoreOutcome::Restored:
            end.Restored = true;
            Tell(ui, "Last Modified Drawing Restored As\n\n\"" + name + "\"");
            // The folder changes before SaveLastFile, which takes the directory from the suite.
            if (directory != suite.JobDirectoryName) {
                ChangeJobFolder(suite, ui, directory);
                end.DirectoryChanged = true;
            }
            SaveLastFile(suite, suite.JobDirectoryName, name);
            break;
        case RestoreOutcome::NoUndoDrawing: Tell(ui, "No Drawing Restored !", true); break;
        // Exists is used up by the loop above.
        case RestoreOutcome::Exists:
        case RestoreOutcome::Failed:
            if (!result.Failure.AlreadyShown)
                Tell(ui, "Unable To Restore Drawing \"" + name + "\" !\n\n" + result.Failure.Text(), true);
            break;
    }
    return end;
}

}  // namespace tarnivex
