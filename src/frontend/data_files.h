// The "&Setup" menu's direct access to the suite's set-up: the data files opened in the text
// editor, the machine's defaults restored, the system set-up exported to the floppy, and the
// front end's manual.
#pragma once

#include <string>
#include <vector>

#include "common/suite.h"
#include "platform/status.h"

namespace tarnivex {

class Ui;

// One data-file entry of the menu: a machine data file (`DataPrefix` + extension) or a
// settings file of the program folder.
struct DataFileEntry {
    const char* Key;        // menu key, "DataFileProgram(6)"
    bool MachineFile;       // true: `Name` is the extension of a machine data file
    const char* Name;       // "pst", or "Editor.cfg"
};

// Every data-file entry of the menu, in menu order.
const std::vector<DataFileEntry>& DataFileTable();

// The file an entry opens in the editor; "" for a key that is no data-file entry.
std::string DataFilePath(const Suite& suite, const std::string& key);

// A default and the live file it restores.
struct DefaultCopy {
    std::string From;
    std::string To;
};

// Every default that "Restore Defaults" copies back, in order, whether it exists or not: the
// machine's communications settings, the background receive's, and, when the drawing package
// is installed, the machine's other data files.
std::vector<DefaultCopy> DefaultRestoreList(const Suite& suite);

// "Any Changes To The Data Files For ... Will be Lost ! " answered with OK.
bool AskRestoreDefaults(const Suite& suite, Ui& ui);

// Copies every default that exists over its live file, all of them as one step: each default
// is checked first (not empty, no zero bytes, read as the start-up reads the machine's files,
// and the station types, turret layout, communications settings and tool layouts whole as
// their formats say: no control characters, their end mark and nothing after it, the settings'
// lines all there), and a damaged one replaces nothing, the failure naming it. The failures come back in
// order, each naming its file and cause, and so does each live file that stays as it is
// because its default is missing (or is no file); those alone do not stop the others. A default
// missing for a file that is not there either is nothing to restore.
// The files go in place as one step in the data and program folders (MakePartStep): a kill on
// the way leaves a note that the next start settles. A step that could not begin has been told:
// its failure is marked shown.
std::vector<Status> RestoreDefaultFiles(const Suite& suite, Ui& ui);
// Every failure has been told already.
bool RestoreFailuresShown(const std::vector<Status>& failures);

// The message for the defaults that could not be restored, or, where every failure is a live
// file kept because its default is missing, that the defaults were restored and which were kept.
std::string RestoreFailureMessage(const std::vector<Status>& failures);

// "Export System Setup Files to Floppy Disk ?" answered with Yes.
bool AskExportSystem(Ui& ui);

// Drive A's folder where it is ready now, or once the user has put a floppy in; "" otherwise, the
// user told "Disc Not Ready !" with the folder, where it comes from ("Devices.cfg") and why it
// cannot be listed. Devices.cfg is read at each look: a change made since the start counts.
std::string ExportFloppyFolder(const Suite& suite, Ui& ui);

// Copies the configuration and the current machine's data, defaults, materials, tools and
// turrets into `floppy` (drive A's folder). Existing files are overwritten, nothing is deleted.
// Every folder it copies from is held (part_steps.h), with the turns the libraries' steps take
// (the tools folder's, a tool library's files, a turret library's index), and settled, from its
// listing to its last copy: every set of files is all from before a step or all from after it,
// a step another program is making is waited for, and one that was cut off is completed first;
// the temporaries, journals and notes of steps are never exported. A source folder whose disk
// takes no lock file is read without one.
// The export arrives whole or not at all: it is one step of the step journal on the floppy's
// folders, which it holds too. A file that cannot be written leaves the floppy as it was, and the
// failure says which; a kill on the way leaves a note there that the next export, or anyone who
// settles the floppy's folders (FinishExport), completes.
// What a dead process left in those folders is settled first, and told; a failure already told
// (a note that stands, a wait given up) is marked shown.
Status ExportSystemFiles(const Suite& suite, Ui& ui, const std::string& floppy);
// Settles what an export cut off left on the floppy (every folder an export of any machine
// writes): completed forward, or, where it had not yet begun, what it made removed. A note that
// cannot be settled comes back, named with what to do.
Status FinishExport(const std::string& floppy);

// The message for an export stopped by a failure.
std::string ExportFailureMessage(const Status& failure);

// Opens "Frontend.pdf" of the manuals folder in the PDF reader without waiting, the manual
// being the reader's own argument; says why when it cannot.
void OpenFrontEndManual(const Suite& suite, Ui& ui);

}  // namespace tarnivex
