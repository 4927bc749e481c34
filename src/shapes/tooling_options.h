// The tooling options of one library shape for one material or tool library: the rows of the
// tooling list, deleting an option and copying one into another folder of the same size. The
// index goes through the shared reader and writer (common/tooling_index.h), so a rewrite
// replaces it whole or not at all.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "common/suite.h"
#include "platform/status.h"

namespace tarnivex {

class Ui;

// One row of the tooling list: the option's name, its number as the row's item data.
struct ToolingRow {
    std::string Name;
    std::int16_t Number = 0;
    bool operator==(const ToolingRow&) const = default;
};

// The tooling folder: the shape folder + the material (or tool-library) folder name as given,
// ending in "/". Empty when a name is not one plain folder name.
std::string ToolingFolderPath(const Suite& suite, const std::string& stem, const std::string& type,
                              const std::string& compensation, const std::string& size,
                              const std::string& material);

// The options of the folder's index, in descending SortKey order. No index (or no such folder)
// gives no rows; a damaged or unreadable index fails, naming it and the line. What a dead
// process left in the folder is settled first, and told; a note that stands fails, told already.
Result<std::vector<ToolingRow>> FillToolingList(const Suite& suite, Ui& ui, const std::string& stem, const std::string& type,
                                                const std::string& compensation, const std::string& size,
                                                const std::string& material);

// An option chosen from a list read before is the one the index lists under its number and name
// as the list showed them (another program may have deleted it since and given its number to a
// new option): where the folder's index no longer lists it so, nothing is done and the failure
// names it and says the options changed.
//
// Deletes the chosen option's files (every plain file named number "." extension, found by
// listing) and its index lines; every other line is written back normalised, in its order. True
// when a file or a line was removed. The index and the files change as one step (MakePartStep). A damaged
// index fails before anything is deleted; an index that cannot be written fails and stays as it
// was.
Result<bool> DeleteToolingOption(const Suite& suite, Ui& ui, const std::string& stem, const std::string& type,
                                 const std::string& compensation, const std::string& size,
                                 const std::string& material, const ToolingRow& chosen);

// Copies the chosen option (found as above) into the folder `destination` of the same shape folder (made when missing,
// with copies of the shape's "0.drw" and "0.bmp" and an empty index): its drawing, its picture
// and its index entry under a new number (1 stays 1 when the destination has no option 1, else
// the first number from 2 without a drawing there). True when copied; false, changing nothing,
// when the source has no drawing or no index entry of that number. A damaged index fails before
// anything is made; a file or index that cannot be written fails, the index staying as it was.
Result<bool> CopyToolingOption(const Suite& suite, Ui& ui, const std::string& stem, const std::string& type,
                               const std::string& compensation, const std::string& size,
                               const std::string& material, const ToolingRow& chosen, const std::string& destination);

}  // namespace tarnivex
