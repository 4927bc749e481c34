// Moving one job's files between a job directory of the current machine and any other folder:
// importing a chosen file with its companions, exporting a job in one of three output formats
// (Normal, 8 Character, Lookup with its "Work.lkp" index), and the machine's export settings
// that the import/export dialog remembers.
//
// A job's files in the target folder are replaced together as one step (MakePartStep): a
// failure or a kill on the way never leaves new files beside old ones. A copy or delete that
// fails is shown (file and cause) and the job counts 0.
#pragma once

#include <cstdint>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "common/suite.h"
#include "common/files/program_files.h"
#include "platform/status.h"

namespace tarnivex {

class Ui;

// One file of a job and where it goes.
struct FileCopy {
    std::string source;
    std::string target;
};

// Puts every source in its target's place and deletes the `obsolete` files that no copy
// replaces, all as one step (every target lies in one folder). A failure is shown (the file and
// its cause); false then, and a failed copy leaves the target folder as it was.
bool ReplaceJobFiles(Ui& ui, const std::vector<FileCopy>& copies, const std::vector<std::string>& obsolete);

// The first number n from 1 for which the folder holds no file n or n.<anything>. 0, after a
// message, when every number up to kLargestFileNumber is taken.
std::int16_t UniqueFileName(Ui& ui, const std::string& folder);
// Its two steps: the numbers the folder's files hold (a file n or n.<anything>, n written
// without a leading zero; folders hold none), and the first number they leave free.
std::set<long> TakenFileNumbers(const std::string& folder);
std::int16_t UniqueFileNumber(Ui& ui, const std::string& folder, const std::set<long>& taken);

// The name without blanks, cut to its first 8 characters.
std::string EightCharName(const std::string& name);

// Imports `file` (a name of the source folder, extension included) into the job directory; the
// file's extension decides which companions travel with it and under which name it is stored
// (a file whose extension is not one of the suite's becomes a program: "PART.TAP" is stored
// as "PART.TAP.prg"). Asks before replacing an existing job or file. 1 when imported; 0 when
// the user declined, the name is not a plain name, or a failure was reported.
int ImportFile(Ui& ui, const std::string& sourceFolder, const std::string& jobDirectory, const std::string& file);

// Exports the job `name` of the job directory to the target folder under `newName`.
// Normal and 8 Character (`eightCharacter`: newName without blanks, cut to 8) copy the files
// that `fileKinds` covers (1 drawings, 2 programs, 3 both; 0 exports nothing), the program
// under `extension` (empty: no extension). Lookup (`lookup`) copies the program under a
// number and records it in the target's "Work.lkp"; it ignores fileKinds and extension.
// The header, sequence and machine-specific program files go only into folders of this
// machine's job tree (a target whose path contains `machineStem`, letter case aside). Asks
// before replacing an existing job. 1 when exported; 0 when declined, nothing to do, a name is
// not a plain name, or a failure was reported.
int ExportFile(Ui& ui, const std::string& machineStem, const std::string& jobDirectory, const std::string& name,
               const std::string& targetFolder, const std::string& newName, int fileKinds, bool lookup,
               bool eightCharacter, const std::string& extension);

// ---- "Work.lkp": job names and the numbers their programs are stored under ---------------

struct LookupEntry {
    std::string Name;          // text before the first comma, trimmed
    std::int32_t Number = 0;   // whole-number part of the value after it
    std::string Line;          // the line, trimmed
};

// The entries of the index's lines. Reading stops at "******", an empty line, a line without
// a comma, and before the file's last line (which is never used).
std::vector<LookupEntry> ReadLookupIndex(const std::vector<std::string>& lines);

// The index's new lines after `newName` was stored under `number`: the entries read, the new
// entry ("name, n ") placed before the first greater name (letter case aside) unless an entry
// already has that number, then "******".
std::vector<std::string> RewriteLookupIndex(const std::vector<LookupEntry>& entries, const std::string& newName,
                                            std::int16_t number);

// ---- The machine's export settings (its data prefix and "xpt") ---------------------------

// How jobs are written out: under their names, under names cut to 8 characters, or as
// numbered programs named in "Work.lkp".
enum class ExportFormat { Normal, EightCharacter, Lookup };
// The dialog's list: one job written under a new name, or several under their own.
enum class TransferListStyle { OneUnderNewName, Several };

// The numbers "xpt" keeps them as: format 0 Normal, 1 8 Character, 2 Lookup; file kinds as
// FileKinds numbers them; list style 1 one job, 2 several (written only: the menu entry decides
// it). A number outside the list is none.
std::int16_t ExportFormatNumber(ExportFormat format);
std::optional<ExportFormat> ExportFormatOfNumber(std::int16_t number);
std::optional<tarnivex::FileKinds> FileKindsOfNumber(std::int16_t number);
std::int16_t TransferListStyleNumber(TransferListStyle style);

struct ExportSettings {
    ExportFormat OutputFormat = ExportFormat::Normal;
    std::string Extension = "prg";
    tarnivex::FileKinds FileKinds = DrawingAndProgramFiles;
    TransferListStyle ListStyle = TransferListStyle::Several;
    std::string TargetFolder;       // ends in "/"
};

std::string ExportSettingsPath(const Suite& suite);

// The settings as the export side opens with them. A missing or unreadable file, a short file
// and lines holding "*" keep the defaults; a remembered folder that no longer exists (or whose
// drive is not ready) gives ProgramDrive.
ExportSettings ReadExportSettings(const Suite& suite);

// Rewrites the file whole: the five values and "******".
Status WriteExportSettings(const Suite& suite, const ExportSettings& settings);

// The folders outside the job tree that the front end's steps change: the remembered export
// target, drive A's folder (where it is ready) and the Undo folder. Each that holds a step's note
// or a folder's lock that a killed holder left is settled, and told, as the job folder is at the
// start: an export cut off is completed (or named with what to do), and the lock's file goes.
void SettleTransferFolders(const Suite& suite, Ui& ui);

// ---- The import/export dialog's modes, numbered as the menu's items -----------------------

enum ExternalModeValue : std::int16_t {
    kNoExternalAction = 0,
    kImportFiles = 1,
    kImportFileAs = 2,
    kExportFiles = 3,
    kExportFileAs = 4,
};
enum class TransferSide { None, Import, Export };
// What each mode differs in, one row a mode.
struct ExternalModeRow {
    std::int16_t Mode;
    TransferSide Side;
    TransferListStyle ListStyle;
};
// The row of a mode; another number is on neither side and lists several.
const ExternalModeRow& ExternalModeOf(std::int16_t mode);

}  // namespace tarnivex
