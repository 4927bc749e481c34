// Suite configuration and start-up: "Tarnivex.cfg", the installed-program checks, the shared
// folders, the nesting switch, the manuals and PDF reader, and the settings-line, drive and
// job-path helpers every program uses.
#pragma once

#include <string>

#include "common/suite.h"
#include "common/text_format.h"
#include "platform/step_journal.h"

namespace tarnivex {

class Ui;

// Reads "Tarnivex.cfg" from the start folder and sets the suite settings, reads the machine
// and reverse-processor lists, makes the shared folders (and the one-time "Data/Default"
// copy) and reads the manuals configuration. Lines 1 to 3 must name folders that exist and
// line 4 must begin with a number; otherwise the failure names the file and the line.
Status ReadSystemConfig(Suite& suite);

// Validates the wanted job directory name against the current machine's job folder, stores
// it in JobDirectoryName and sets JobDirectory; nothing is written.
void ChooseJobDirectory(Suite& suite, const std::string& wantedName);

// ChooseJobDirectory, then rewrites "Tarnivex.cfg". The rewrite reads the file again under a
// lock and changes only the lines whose value this program changed since it last read or wrote
// them: the machine when this program selected another one, the job directory when it chose
// another one for the machine the file names. A choice another program made meanwhile stays.
Status SaveSystemConfig(Suite& suite, const std::string& wantedName);

// Sets NestingState; makes the machine's nesting switch file and the "Nesting" folder where
// needed.
Status ReadNestingConfig(Suite& suite);

// Sets PdfReaderPath, ManualsDirectory and ManualsAvailable; any failure switches the
// manuals off without a message.
void ReadManualConfig(Suite& suite);

// Full path of an installed PDF viewer (the desktop's opener first), or "".
std::string FindPdfReader();

// Value of a settings line: the text after the first ":", blanks trimmed; a line without ":"
// comes back trimmed.
std::string ConfigValue(const std::string& line);

// True for a drive-qualified name.
bool HasColon(const std::string& text);

// The drive ("A:") can be read. The post processor's form tests the program's own drive for
// an empty text.
bool DriveReady(const Suite& suite, const std::string& drive);

// Path of a job directory, ending in "/": JobRoot group "/" name "/", or the root of the drive
// when the name is drive-qualified. Empty when the group or the name is not one plain name
// component (empty, "..", a "/" ...) or the drive is not mapped: such a name names no job
// directory, and callers find nothing there.
std::string ProgramDirectoryPath(const Suite& suite, const std::string& group, const std::string& name);

// The number form of text files: a blank (or "-"), the digits, a blank.
std::string NumberText(long value);

// What a dead process left among the suite's own files (a restore of a machine's defaults cut
// off between its renames) settled before any of them is read: "Data", "Data/Default" and the
// program folder, every note there completed forward where it can be, the user told what was
// put in place, and a note that cannot be settled named with the offer of its remedy; one of
// another computer that may still be making it named with the offer to settle it here. A step
// that another program is making there is waited for first (the folders' lock, or the step's
// note where it holds no lock there; its maker named after a few quiet looks, Cancel possible):
// given up, the start fails, having read nothing.
// Tells the start-up's notes first (StartNotes). Shows boxes: called while no folder's lock is
// held. On success `held` holds those folders (where a lock can be made there), so that no step
// begins among the machine's files while the start reads them: the caller lets it go once read,
// before any box.
Status SettleSuiteFolders(Suite& suite, Ui& ui, FolderLock& held);

// Program start: ReadSystemConfig, the suite's folders settled (SettleSuiteFolders), then
// LoadMachine with the configured machine and job directory, under the folders' lock. The
// material step follows in the programs that load one.
Status StartSuite(Suite& suite, Ui& ui);
// The same for what shows nothing (the fuzzers, the tests of what follows a start): the suite's
// folders are not settled.
Status StartSuite(Suite& suite);

// Text of the message that reports a failed start: the cause, then the file with the line or
// record where the status gives one.
std::string StartupMessage(const Status& status);
// A file the start-up could not read, in its words: "File Not Found" when it is absent, else
// "Cannot Read File" with the system's reason.
Status StartupReadFailure(const Status& lower);
// A folder it could not make: "Cannot Create Folder" with the system's reason for `error`.
Status StartupFolderFailure(const std::string& folder, int error);
// Shows that message in one "Tarnivex" box; returns the exit status the program ends with.
int ReportStartupFailure(Ui& ui, const Status& status);
// The same message for what stopped a program outside its start-up checks (out of memory, ...):
// the cause, and the program's name where a file would be. A FailureReport for RunGuarded.
int ReportProgramFailure(Ui& ui, const std::string& program, const std::string& cause);

}  // namespace tarnivex
