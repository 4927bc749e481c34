// "Machine.lst" and "Reverse.lst", and the selection of the current machine with its paths,
// job folder, data files and folder tree.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "common/suite.h"

namespace tarnivex {

// Fields of a list file: separated by commas or line ends, leading blanks skipped, trailing
// blanks dropped, a field in double quotes loses its quotes (and may hold commas). A line end
// right after a field ends only that field; an empty line is one empty field. The reading's
// failure when the file cannot be read.
Result<std::vector<std::string>> ReadListFields(const std::string& path);
std::vector<std::string> SplitListFields(const std::string& text);

// Fills the table from "Machine.lst" in the program folder: element 0 holds the count in its
// Number, entries 1..count follow. A missing file, or a list whose last entry runs into the
// end of the file without its end marker, is a failure.
Status ReadMachineList(const std::string& programDirectory, std::vector<MachineEntry>& table);
// The same for "Reverse.lst" (number, name, key, processor stem).
Status ReadReverseList(const std::string& programDirectory, std::vector<MachineEntry>& table);

// The shape library of a machine: the data directory, "Shapes/", the machine's file stem, "/".
// LoadMachine makes it for the current machine; the shape library program names any machine's.
std::string MachineShapesDirectory(const std::string& dataDirectory, const std::string& machineStem);

// Forgets the current machine: number 0, texts empty, every value of its data files 0.
void ClearMachineSettings(Suite& suite);

// Whom selecting a machine serves: the whole suite (the user's choice, recorded in
// "Tarnivex.cfg"), or this program alone (the machine of a request or of a job, which must not
// change the machine the user has chosen).
enum class MachineScope { Suite, ThisProgram };

// Makes the machine the current machine: its entry, paths, job folder and default job
// directory, export settings, data files, folder tree, nesting switch, controller flags, and
// finally "Tarnivex.cfg" (for the suite only). A number that is not in the list is a data error.
Status LoadMachine(Suite& suite, std::int16_t machineNumber, const std::string& wantedJobDirectory,
                   MachineScope scope = MachineScope::Suite);

}  // namespace tarnivex
