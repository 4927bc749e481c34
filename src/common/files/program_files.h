// A part in a job folder is the set of files of one name: the drawing half ("drw" and what
// travels with it, "usr" and "seq" among them) and the program half ("prg", "inf", "rpt",
// "stp"); "nst" files belong to the part but are never deleted with it. These procedures copy,
// move and delete such a set as one unit, and look up the machines' job-folder groups.
#pragma once

#include <string>
#include <vector>

#include "common/part_steps.h"
#include "platform/status.h"

namespace tarnivex {

class Ui;
struct Suite;

// Which half of a part an operation covers; none when a dialog has both unticked.
enum FileKinds : int { NoFiles = 0, DrawingFiles = 1, ProgramFiles = 2, DrawingAndProgramFiles = 3 };

// Field of the machine's entry in the machine table, trimmed: 1 description, 2 file stem,
// 3 post processor. "" when no entry has the number or for another field; of several entries
// with the number the last counts.
std::string DirectoryGroupName(const Suite& suite, int machineNumber, int field);

// True when the job folder `name` of the machine group `group` exists (a plain file of that
// name counts too). False for a group or name that is not one plain name (see
// ProgramDirectoryPath): such a folder is never a job directory.
bool DirectoryGroupExists(const Suite& suite, const std::string& group, const std::string& name);

// Deletes the files of the part `name` in `directory` that `kind` covers, asking nothing, as one
// step (see MakePartStep): all of them go or none. A name that is not one plain file-name
// component (a file made outside the suite may have one) deletes nothing and is told with the
// rule it breaks. A failure is told and gives false; nothing of the part then changed.
bool DeleteProgramFiles(Ui& ui, const std::string& directory, const std::string& name, int kind);
// Deletes the parts `names` of `directory`, each as DeleteProgramFiles does, with one wait for all
// of them: the folder is held from the first to the last, and their failures told once it is let
// go. The number of parts deleted; `gaveUp` when the user gave up waiting (the rest stay).
int DeletePartsOfFolder(Ui& ui, const std::string& directory, const std::vector<std::string>& names, int kind,
                        bool& gaveUp);

// Copies (or moves) the files of a part that `kind` covers to another folder or name (both
// names trimmed of blanks first), asking
// "Already Exists !" before an existing destination part is replaced. Returns 1 when done,
// 0 when the user declined, the kind is not 1 to 3, a name is not a plain name (told with the
// rule it breaks), source and
// destination are the same part (nothing changes), or a file could not be copied or deleted
// (reported with its cause and with what was kept). The part goes over as one step (see
// MakePartStep): the old destination part, and for a move the source, stay whole until all
// of the new one is in place. A destination file that is replaced keeps the spelling it has on
// disk. "usr", "seq" and "stp" files go only into the current machine's folders (a destination
// whose path contains `machineStem`, letter case aside).
int CopyProgramFiles(Ui& ui, const std::string& machineStem, const std::string& sourceDirectory,
                     const std::string& sourceName, const std::string& destinationDirectory,
                     const std::string& destinationName, int kind);
int MoveProgramFiles(Ui& ui, const std::string& machineStem, const std::string& sourceDirectory,
                     const std::string& sourceName, const std::string& destinationDirectory,
                     const std::string& destinationName, int kind);
// Either of them (`move`), saying too whether the user gave up waiting for another program that
// held either folder (then nothing was done and nothing more told).
int TransferProgramFiles(Ui& ui, const std::string& machineStem, const std::string& sourceDirectory,
                         const std::string& sourceName, const std::string& destinationDirectory,
                         const std::string& destinationName, int kind, bool move, bool& gaveUp);

// The suite's job folder becomes `name` (SaveSystemConfig), and what a dead process left there
// is settled and told.
void ChangeJobFolder(Suite& suite, Ui& ui, const std::string& name);

}  // namespace tarnivex
