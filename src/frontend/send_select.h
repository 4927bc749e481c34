// The send dialog's select list apart from its window: the programs chosen for sending, one row
// per entry of the list, with their total size; and the loop that sends them one after another.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "common/suite.h"
#include "frontend/send_program.h"
#include "platform/status.h"

namespace tarnivex {

class Ui;

// One program to send. A program of a job directory has the extension "prg" and its directory;
// a browsed file has its own extension (maybe none) and no directory.
struct SelectedProgram {
    std::string Name;       // as the select list shows it: without extension
    std::string Extension;
    std::string Directory;  // job directory name, empty for a browsed file
    std::string Path;       // the file
};

// The select list: its entries are the rows' names, in order. An empty list has no rows.
struct SendSelection {
    std::vector<SelectedProgram> SelectedPrograms;
    // Sum of the rows' file lengths, in 64 bits so that no sum wraps; never below 0.
    std::int64_t SelectedSize = 0;

    std::vector<std::string> SelectList() const;
    bool Empty() const { return SelectedPrograms.empty(); }
};

// The length of a file, or why it cannot be had (the file and the system's reason).
Result<std::int64_t> ProgramLength(const std::string& path);

// A program of a job directory: the trimmed name, "prg", the directory and its path in the
// group. A program that is no longer there is not added; the failure says which and why.
Status AddJobProgram(SendSelection& selection, const Suite& suite, const std::string& group,
                     const std::string& directory, const std::string& name);

// A file picked by the browse dialog in `folder`: the name without its extension, the
// extension, no directory, the folder's path and the file name.
Status AddBrowsedFile(SendSelection& selection, const std::string& folder, const std::string& fileName);

// The list without row k; with fewer than 2 rows the list is emptied. The total is summed
// afresh from the files that remain (a file gone since counts 0).
void FillSelectList(SendSelection& selection, int k);

// What the size boxes show: the decimal length, "" for none.
std::string SizeText(std::int64_t length);

// The message for a program that cannot be added or sent: its name, then the cause.
std::string MissingProgramText(const std::string& name, const Status& why);

// Which protocol a send loop uses.
enum class SendProtocol { Standard, Westinghouse, Executive };

// Sends the rows one after another, each with Started and Aborted cleared first. Aborting one
// program does not stop the loop. A row whose file cannot be read is told (name and cause)
// and counts Failed; the loop goes on with the next. One outcome per row.
std::vector<SendOutcome> SendSelectedPrograms(SendSession& session, Ui& ui, const Suite& suite,
                                              const std::vector<SelectedProgram>& rows, SendProtocol protocol);

}  // namespace tarnivex
