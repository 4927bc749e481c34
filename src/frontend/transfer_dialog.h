// The rules of the import/export dialog's Ok: which choice it refuses and why, then the work.
// The form reads its controls into a choice, shows a refusal and puts the focus on its field.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "common/suite.h"
#include "common/files/dialog_choice.h"
#include "common/files/job_transfer.h"

namespace tarnivex {

class Ui;

// ---- Import --------------------------------------------------------------------------------

enum class ImportField { DirectoryList, FileList, DriveList };

struct ImportChoice {
    std::string Directory;           // the job directory chosen, trimmed
    std::vector<std::string> Files;  // the selected files, trimmed, in list order
    std::string SourceFolder;        // the folder list's path, "/" at its end
};

// Ok's checks in their order: a job directory on a drive that is not ready ("Target Disk Not
// Ready !"), none chosen, no file selected. A chosen directory other than the current one
// becomes the current one before the files are looked at (the suite configuration is
// rewritten; a failure to write it refuses with its cause).
ChoiceCheck<ImportField> TakeImportChoice(Suite& suite, const ImportChoice& choice);

// The work once the choice is taken: the question; on Yes the source's drive (asked once more
// after "Disc Not Ready !"), each file imported, the count shown. The field to focus when the
// dialog stays open; nothing when it closes, the source then remembered as ProgramDrive.
std::optional<ImportField> ImportChosenFiles(Suite& suite, Ui& ui, const ImportChoice& choice);

// ---- Export --------------------------------------------------------------------------------

enum class ExportField { FileList, NameBox, ExtensionBox, DriveList };

struct ExportChoice {
    TransferListStyle ListStyle = TransferListStyle::Several;
    std::vector<std::string> Names;  // the selected entries, trimmed, in list order
    std::string NewName;             // the name box, trimmed (one job under a new name)
    ExportFormat OutputFormat = ExportFormat::Normal;
    bool ExtensionEnabled = false;
    std::string Extension;           // trimmed
    tarnivex::FileKinds FileKinds = NoFiles;
    std::string TargetFolder;        // the folder list's path, "/" at its end
};

// Ok's first step: the job directory whose jobs are listed becomes the current one (a drive
// that is not ready leaves none). False when the dialog stays: nothing is left (a beep) or the
// configuration could not be written (its cause shown).
bool TakeExportDirectory(Suite& suite, Ui& ui, std::string& selectedDirectory);

// The choice's checks: no job selected, a new name that is empty, too long for the format (8
// or 64) or not a plain name, an extension that is not a plain name where programs get it.
ChoiceCheck<ExportField> CheckExportChoice(const ExportChoice& choice);

// The work once the choice passed: the question; on Yes the target's drive (asked once more
// after "Disc Not Ready !"), each job exported, the count shown; then the machine's export
// settings are remembered and the target becomes ProgramDrive. The field to focus when the
// dialog stays open; nothing when it closes.
std::optional<ExportField> ExportChosenJobs(Suite& suite, Ui& ui, const ExportChoice& choice);

}  // namespace tarnivex
