// The entries of a dialog's list of job directories (with drives) or of drawings and programs:
// the rule lives here, the dialog copies the entries into its list or combo box.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "common/suite.h"

namespace tarnivex {

struct ListFill {
    std::vector<std::string> Items;
    int Selected = -1;  // index into Items, -1 for none
};

// The record the search dialog fills.
struct SearchResult {
    std::int16_t Found = 0;  // -1 when the user chose a file
    std::string Group;
    std::string Directory;
    std::string Name;
};

void InitSearchRecord(SearchResult& result);

// Job directories of the machine group, in name order; "EXSUBS" (any case) is never listed.
// The current name is listed only with `keepCurrent`. With `withDrives` (and only when the
// group has a job directory) the mapped drives follow: A and B as "A: [Floppy Disk]", the
// others, except the one holding the program folder, as "E: [Removable Drive]". Selection:
// 0 none, 1 the first item, 2 the current item when listed.
ListFill FillDirectoryList(const Suite& suite, const std::string& group, const std::string& currentName,
                           bool withDrives, bool keepCurrent, int selection);

// Drawings and/or programs of a job directory by name without extension, in name order.
// Kind 1 drawings, 2 programs, 3 both (a drawing and program of one name make one item);
// another kind lists the files matching `pattern` ("*.prg;*.inf": several patterns, and then a
// name is listed once). Selection as above, 2 choosing the current name. A group or directory
// that names no job directory (ProgramDirectoryPath is empty) lists nothing.
ListFill FillFileList(const Suite& suite, const std::string& group, const std::string& directory,
                      const std::string& currentName, int selection, int kind, const std::string& pattern);

// A file name matches a pattern of "*" and "?" wildcards, letter case aside.
bool MatchesPattern(const std::string& name, const std::string& pattern);

// The name begins with `prefix` taken as it is (letter case aside): what the pattern prefix "*"
// selects when the prefix comes from a name that may hold "*" or "?" itself (a drawing's).
bool StartsWithName(const std::string& name, const std::string& prefix);

}  // namespace tarnivex
