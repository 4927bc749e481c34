// A library's text files and the list of a machine's libraries: the special-tool index
// (base "lkp": "name, n " lines, then "******"), the initial files of a new library, and which
// files of a folder belong to a library.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/status.h"

namespace tarnivex {

struct SpecialToolEntry {
    std::string Name;         // trimmed
    std::int16_t Number = 0;  // the drawing is base + Number
};

// Entries up to the first line holding "*"; a missing file has none. A drawing number that does
// not fit 16 bits reads as 0. An index that is there but cannot be read, is empty, is cut short
// (no line holding "*"), holds a control character before its end line or a name without a
// drawing number fails, naming the file and the line.
Result<std::vector<SpecialToolEntry>> ReadSpecialToolIndex(const std::string& path);
// The index's text: the entries ("Hook, 3 ") and "******".
std::string SpecialToolIndexText(const std::vector<SpecialToolEntry>& entries);
// Writes SpecialToolIndexText through a temporary file.
Status WriteSpecialToolIndex(const std::string& path, const std::vector<SpecialToolEntry>& entries);
// The drawing number of the special tool of that name in index toolBase + "lkp" (names compared
// exactly after trimming), or -1 (also for a missing or damaged index).
std::int16_t FindSpecialTool(const std::string& toolBase, const std::string& name);
// Takes the entry of that name out of the index and deletes its drawing, toolBase + number.
// The read's or the rewrite's failure when the index is damaged or cannot be rewritten (the
// drawing is then kept).
Status RemoveSpecialTool(const std::string& toolBase, const std::string& name);

// A new library's files: tools index and turret index holding "******", blank turret
// turretBase + "0" ("1, , , 0, 0, 0, 0, , 0" for each station, then "******"). onlyMissing keeps
// files that exist, and a turret index lost beside its turrets' files (LostTurretIndex) is not
// made: that failure comes back once the other files are written. False when one cannot be
// written.
Status WriteInitialLibraryFiles(const std::string& toolBase, const std::string& turretBase, int stationCount,
                              bool onlyMissing);

// Names of the files of `folder` that belong to the library: exactly the library's name, a "."
// and an extension without a further "." (letter case ignored). No pattern is built from the
// name, so a name holding "*" or "?" matches only itself.
std::vector<std::string> LibraryFileNames(const std::string& folder, const std::string& libraryName);

// The entries of a list of the machine's tool libraries (the "*.lkp" files of dataDirectory
// "Tools/" stem "/"), in listing order, and the entry chosen (-1: none).
struct ToolLibraryList {
    std::vector<std::string> Items;
    int Selected = -1;
};
// selectionMode, a ListSelection: none, the first entry or the current library (when listed);
// other values leave the new list without a selection. With addExtra the trimmed extraItem comes first and
// hides a library of the same name. A missing folder gives an empty list, extra item or not.
ToolLibraryList FillToolLibraryList(const std::string& dataDirectory, const std::string& machineStem,
                                    const std::string& currentLibrary, bool includeCurrent, int selectionMode,
                                    bool addExtra, const std::string& extraItem);

}  // namespace tarnivex
