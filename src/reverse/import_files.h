// Bringing NC programs, drawings and sub-routines into reverse engineering from another folder:
// one file with the companions its extension calls for, under the name it will be known by.
//
// Nothing of the destination is lost on the way: the files of one import are copied whole
// into temporaries first, and only when all of them have arrived are the old files deleted and
// the copies put in place. A file that is its own target (an import from the destination
// itself) is left alone.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include <optional>

#include "common/suite.h"
#include "common/files/dialog_choice.h"

namespace tarnivex {
class Ui;
}

namespace tarnivex::reverse {

// What the import dialog brings in.
enum ImportKind : std::int16_t { ImportPrograms = 1, ImportSubRoutines = 3 };
// What the import dialog shows for each kind, one row a kind.
struct ImportKindRow {
    ImportKind Kind;
    const char* Caption;                     // the window's title and the list's heading
    std::span<const char* const> Patterns;   // the pattern list, the first chosen
};
// The row of a kind; nullptr for a mode that is no kind of import.
const ImportKindRow* ImportKindOf(std::int16_t mode);

// The folder the import dialog opens on, ending in "/": the remembered one (empty: none yet);
// on a drive that is not ready, the program's own drive; a folder that is gone, its drive's
// root, else "/".
std::string ImportStartFolder(const Suite& suite, const std::string& remembered);

// A name that is one plain name stays as it is; otherwise each character that a plain name may
// not hold ("\", ":", wildcards, control characters, the first dot of "..") becomes "_".
std::string SafeFileName(const std::string& name);

// Imports `fileName` of `sourceDirectory` into the job directory. Its extension (letter case
// aside) chooses what travels with it and under which name:
//  - "drw": the drawing and every file of its name except the program half ("prg", "inf",
//    "rpt", "stp", compared as listed) and files without an extension; the job's drawing
//    files of that name are replaced;
//  - "prg": the program with its "inf", "rpt" and "stp"; the job's program files of that name
//    are replaced;
//  - "drg", "dxf", "usr", "seq", "inf", "rpt", "stp": the file alone;
//  - any other or none: the file becomes the program "<fileName>.prg".
// Asks before an existing drawing, program or file is replaced. 1 when the file arrived; 0 when
// the overwrite was declined, the file is its own target, or a copy or delete failed (shown).
std::int16_t ImportJobFile(Ui& ui, const std::string& sourceDirectory, const std::string& jobDirectory,
                           const std::string& fileName);

// Copies `fileName` unchanged into the sub-routine library, asking before an existing one is
// replaced. 1 when it arrived, 0 otherwise (as above).
std::int16_t ImportSubRoutine(Ui& ui, const std::string& sourceDirectory, const std::string& libraryFolder,
                              const std::string& fileName);

// The question before an import of these names (at least one).
std::string ImportQuestion(std::int16_t kind, const std::vector<std::string>& names,
                           const std::string& jobDirectoryName);
// The closing notice for the number of files that arrived.
std::string ImportedNotice(std::int16_t kind, int count);

// Imports the names one after the other into the job directory (programs) or the library
// (sub-routines); the number that arrived.
int ImportFiles(Ui& ui, std::int16_t kind, const std::string& sourceDirectory, const std::string& destination,
                const std::vector<std::string>& names);

// ---- The import dialog's Ok ----------------------------------------------------------------

enum class ImportDialogField { FileList, DriveList };

// The choice's check: at least one file selected.
ChoiceCheck<ImportDialogField> CheckImportSelection(std::int16_t kind, const std::vector<std::string>& names);

// The work once the choice passed: the question; on Yes the source's drive (asked once more
// after "Disc Not Ready !"), the files imported, the notice. The field to focus when the dialog
// stays open; nothing when it closes, the source then remembered as the import folder.
std::optional<ImportDialogField> ImportSelection(const Suite& suite, Ui& ui, std::int16_t kind,
                                                 const std::string& sourceDirectory,
                                                 const std::vector<std::string>& names,
                                                 std::string& rememberedFolder);

}  // namespace tarnivex::reverse
