/*
 * Turns what the import/export dialog holds into file transfers to and from the current job
 * directory. TakeImportChoice has to pass before ImportChosenFiles, and TakeExportDirectory and
 * CheckExportChoice before ExportChosenJobs, because the later steps do not repeat those checks.
 * The chosen directory reaches the transfers through the suite: saving the configuration makes it
 * current, and they then read suite.JobDirectory. A transfer step returns a field only when the
 * drive stays not ready; a No to its question still closes the dialog.
 */
#include "frontend/transfer_dialog.h"

#include "common/drive_list.h"
#include "common/suite_config.h"
#include "common/files/program_files.h"
#include "common/text_format.h"
#include "common/files/job_transfer.h"
#include "platform/files.h"
#include "platform/ui.h"

namespace tarnivex {

namespace {

// The count is the sum of what ImportFile or ExportFile returned, not the number of files chosen:
// 0, 1 and 3 give "No Files Imported !", "1 File Imported !" and "3 Files Imported !".
std::string CountText(int count, const char* what) {
    if (count == 0) return std::string("No Files ") + what + " !";
    if (count == 1) return std::string("1 File ") + what + " !";
    return std::to_string(count) + " Files " + what + " !";
}

// The drive that holds the folder is ready, asked once more after "Disc Not Ready !".
bool FolderReady(const Suite& suite, Ui& ui, const std::string& folder) {
    // The drive is asked first, so the folder is not looked up on a drive that is not ready. Being
    // a lambda, the test runs afresh after the message.
    const auto ready = [&] { return PathDriveReady(suite, folder) && DirectoryExists(folder); };
    if (ready()) return true;
    Tell(ui, "Disc Not Ready !", true);
    return ready();
}

// One name is quoted, several are only counted: two names give "Export 2 Files" and then the
// target. Callers have already refused an empty list.
std::string Question(const char* verb, const std::vector<std::string>& names, const std::string& to) {
    const std::string tail = "\nTo \"" + to + "\" ?";
    return names.size() == 1 ? std::string(verb) + " \"" + names[0] + "\"" + tail
                             : std::string(verb) + " " + std::to_string(names.size()) + " Files" + tail;
}

}  // namespace

ChoiceCheck<ImportField> TakeImportChoice(Suite& suite, const ImportChoice& choice) {
    // An unchanged directory is neither probed nor saved again; an empty one falls through to its
    // own refusal below.
    if (choice.Directory != suite.JobDirectoryName && !choice.Directory.empty()) {
        if (HasColon(choice.Directory) && !DriveReady(suite, choice.Directory))
            return Refusal<ImportField>{"Target Disk Not Ready !", ImportField::DirectoryList};
        // Saved before the files are checked, so the new directory stays current even when "No
        // Files Selected !" follows.
        if (const Status saved = SaveSystemConfig(suite, choice.Directory); !saved)
            return Refusal<ImportField>{saved.Text(), ImportField::DirectoryList};
    }
    if (choice.Directory.empty())
        return Refusal<ImportField>{"No Target Directory Selected !", ImportField::DirectoryList};
    if (choice.Files.empty()) return Refusal<ImportField>{"No Files Selected !", ImportField::FileList};
    return std::nullopt;
}

std::optional<ImportField> ImportChosenFiles(Suite& suite, Ui& ui, const ImportChoice& choice) {
    if (AskYesNo(ui, Question("Import", choice.Files, choice.Directory))) {
        // Leaving here keeps the old ProgramDrive, since the dialog stays open.
        if (!FolderReady(suite, ui, choice.SourceFolder)) return ImportField::DriveList;
        int count = 0;
        for (const std::string& file : choice.Files) count += ImportFile(ui, choice.SourceFolder, suite.JobDirectory, file);
        Tell(ui, CountText(count, "Imported"));
    }
    // Reached after No as well: the source folder is remembered whether or not anything was
    // imported.
    suite.ProgramDrive = choice.SourceFolder;
    return std::nullopt;
}

bool TakeExportDirectory(Suite& suite, Ui& ui, std::string& selectedDirectory) {
    if (selectedDirectory != suite.JobDirectoryName) {
        // The caller's string itself is cleared, so the dialog sees that no directory is left; the
        // test further down then beeps and refuses.
        if (HasColon(selectedDirectory) && !DriveReady(suite, selectedDirectory)) selectedDirectory.clear();
        if (!selectedDirectory.empty()) {
            if (const Status saved = SaveSystemConfig(suite, selectedDirectory); !saved) {
                Tell(ui, saved.Text(), true);
                return false;
            }
            // What a dead process left in the folder the export reads is settled first.
            (void)SettleFoldersAndTell(ui, {suite.JobDirectory});
        }
    }
    if (selectedDirectory.empty()) {
        ui.Beep();
        return false;
    }
    return true;
}

ChoiceCheck<ExportField> CheckExportChoice(const ExportChoice& choice) {
    if (choice.ListStyle == TransferListStyle::Several) {
        if (choice.Names.empty()) return Refusal<ExportField>{"No Files Selected !", ExportField::FileList};
    } else {
        if (choice.Names.empty()) return Refusal<ExportField>{"No File Selected !", ExportField::FileList};
        // A nine-character name passes in the other formats but is refused for EightCharacter. In
        // the Several style the jobs keep their own names, so NewName is not looked at.
        const std::size_t longest = choice.OutputFormat == ExportFormat::EightCharacter ? 8 : 64;
        if (choice.NewName.empty() || choice.NewName.size() > longest || !IsPlainName(choice.NewName))
            return Refusal<ExportField>{"Invalid Filename !", ExportField::NameBox};
    }
    // The extension becomes part of a file name only when programs are written under it.
    if (choice.ExtensionEnabled && !choice.Extension.empty() && !IsPlainName(choice.Extension))
        return Refusal<ExportField>{"Invalid Filename !", ExportField::ExtensionBox};
    return std::nullopt;
}

// Needs a choice that CheckExportChoice accepted: outside the Several style Names[0] is read
// without a test for an empty list.
std::optional<ExportField> ExportChosenJobs(Suite& suite, Ui& ui, const ExportChoice& choice) {
    // One job under a new name is asked for by its old one.
    const std::vector<std::string> asked =
        choice.ListStyle == TransferListStyle::Several ? choice.Names : std::vector<std::string>{choice.Names[0]};
    if (AskYesNo(ui, Question("Export", asked, choice.TargetFolder))) {
        if (!FolderReady(suite, ui, choice.TargetFolder)) return ExportField::DriveList;
        int count = 0;
        for (const std::string& name : asked)
            count += ExportFile(ui, suite.MachineStem, suite.JobDirectory, name, choice.TargetFolder,
                                choice.ListStyle == TransferListStyle::OneUnderNewName ? choice.NewName : name,
                                choice.FileKinds, choice.OutputFormat == ExportFormat::Lookup,
                                choice.OutputFormat == ExportFormat::EightCharacter, choice.Extension);
        Tell(ui, CountText(count, "Exported"));
    }
    // The settings are written after No too, but not when the drive was not ready. A failed write
    // is told and does not keep the dialog open.
    ExportSettings settings;
    settings.OutputFormat = choice.OutputFormat;
    settings.Extension = choice.Extension;
    settings.FileKinds = choice.FileKinds;
    settings.ListStyle = choice.ListStyle;
    settings.TargetFolder = choice.TargetFolder;
    if (const Status saved = WriteExportSettings(suite, settings); !saved) Tell(ui, saved.Text(), true);
    suite.ProgramDrive = choice.TargetFolder;
    return std::nullopt;
}

}  // namespace tarnivex
