// Keeping a library's shape files and its default-tool file consistent: a shape file is kept in
// size order (file "S" in name order) with no empty records, and every default tool that points
// into a rebuilt file follows its tool to the new record number in the same operation.
//
// A shape file is rewritten whole into a temporary file that replaces it only once complete, so
// a failure leaves the old file as it was; with the default-tool file it is replaced as one step
// that the next start completes when a crash cut it short (FinishLibraryStep).
#pragma once

#include <array>
#include <set>
#include <string>
#include <vector>

#include "common/tool_records.h"
#include "platform/status.h"

namespace tarnivex {

// Whether a default record points into the shape file of this letter (routers, "R", live in "A").
bool DefaultPointsInto(const DefaultToolRecord& d, char shapeLetter);

// A tool the user chose from a list that a window read before: where it was then, what it held
// and how the list showed it. A step finds it again in the file as it reads it under its turns,
// never by its place alone: another program may have changed the library since.
struct ChosenTool {
    int RecordNumber = 0;
    ToolRecord Record;
    std::string Shown;  // "12.7", a special tool's name
};

// Where each chosen tool is in `records` (of the shape file `path`): at its old place where that
// still holds it, else at the one place that does (a default tool's mark aside). A tool that is
// no longer there as listed, or is there more than once, is a failure naming it and saying that
// the library changed, that nothing was `done` ("Deleted") and that the list is to be read again.
Result<std::set<int>> FindChosenTools(const std::string& path, const std::vector<ToolRecord>& records,
                                      const std::vector<ChosenTool>& chosen, const std::string& done);

// Where a new record goes in its shape file.
enum class ToolInsertionRule {
    FirstDimension,  // after every kept tool whose Dims(1) is equal or smaller
    // Before the first kept tool that is longer, or as long and at least as wide: a new tool
    // goes ahead of its equals (rectangles, rad-rects, obrounds).
    LengthThenWidth,
    Name,            // file "S": after every kept tool whose 18-character name is equal or smaller
};

// Puts `tool` at its sorted place in file toolBase + letter, keeping only present tools.
// `edited` is replaced (its old place disappears), found as FindChosenTools finds it; nullptr
// adds (a special tool only while the index toolBase + "lkp" names it and no record of file "S"
// carries its name yet, else the library changed since the add list was read: told so). The new record's
// DefaultRole is 0. With renumberDefaults the default records of that letter are read from
// toolBase + "dft", renumbered, the changed ones written back, and `defaultTools` takes the
// file's four records. The shape file and the default-tool file are replaced together: on any
// failure both stay as they were and `defaultTools` is unchanged.
// The result is the record number of the inserted or replaced tool.
Result<int> InsertOrReplaceTool(const std::string& toolBase, char shapeLetter, ToolRecord tool,
                                const ChosenTool* edited, ToolInsertionRule rule, bool renumberDefaults,
                                std::array<DefaultToolRecord, 4>& defaultTools);

// Rebuilds file toolBase + letter without the chosen tools, found as FindChosenTools finds them
// (and without empty records; in file "S" a record without a name counts as empty), then
// renumbers the default records read from toolBase + "dft": a default on a deleted tool becomes
// empty, one behind deleted tools moves up. For file "S" the index toolBase + "lkp" loses the
// lines of the deleted tools' names (the others keep their numbers) and their drawings go (one
// already missing is left out); a damaged index stops it. Everything is read under the turns of
// the files it changes and replaced or deleted as one step, or nothing is.
Status DeleteTools(const std::string& toolBase, char shapeLetter, const std::vector<ChosenTool>& chosen,
                   std::array<DefaultToolRecord, 4>& defaultTools);

// New numbers of a default tool after a rebuild (0 = no longer a default tool).
int RenumberAfterInsert(int toolNumber, int editRecord, int position);
int RenumberAfterDelete(int toolNumber, const std::set<int>& deleted);

// Makes the chosen tool of file toolBase + letter (found as FindChosenTools finds it) default
// tool `slot` (1 X shearing, 2 Y shearing, 3 clearing, 4 nibbling) used in `station`: the
// previous default, as the default-tool file names it then, loses its mark (keeping the other
// shearing role), the new one gains it (X and Y together give 5), both in place; then record
// `slot` of the default-tool file is written and `defaultTools` takes the file's four records.
Status SetDefaultTool(const std::string& toolBase, char shapeLetter, const ChosenTool& tool, int slot,
                      StationPair station, std::array<DefaultToolRecord, 4>& defaultTools);

// The angle a default tool is used at: 90 for the Y shearing tool unless it is a square or sits
// in an indexable station (class 20 to 39); 0 otherwise.
float DefaultToolAngle(int slot, char shapeLetter, std::int16_t stationClass);

}  // namespace tarnivex
