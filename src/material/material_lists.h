// The materials of a machine, the finishes, and the string sort: procedures shared by the
// material programs, the bend-allowance program, reverse engineering, the shape library and the
// stock manager. The fillers compute the entries and the selection; the window copies them into
// its list or combo box.
#pragma once

#include <string>
#include <vector>

#include "common/file_lists.h"
#include "common/suite.h"

namespace tarnivex {

inline constexpr const char* kFinishListEnd = "******";

// The folder of a machine's materials: the current machine's MaterialDirectory, or the folder
// named after `machineStem` under the data directory's "Material"; "" for a stem that is not a
// plain name.
std::string MaterialDirectoryOf(const Suite& suite, const std::string& machineStem);

// Selection modes: 0 nothing selected; 1 the first entry when there is one; 2 the entry of the
// selected name, when it was added.
//
// The materials (the "*.mtl" files, extension in any letter case) of the machine in listing
// order, by name without the last extension. A name the list already holds in another letter
// case is left out. With includeDefault, "Default" comes first (never a file's spelling of it).
// The selected name (case ignored) is listed only with includeSelected. A folder without
// material files gives an empty list, "Default" or not.
ListFill FillMaterialList(const Suite& suite, const std::string& machineStem, const std::string& selectedName,
                          bool includeSelected, bool includeDefault, int selectionMode);

// Why a list of names that is there cannot be used ("Finish.lst", or the bend-allowance
// program's "Bend.eqn"): it cannot be read, a line holds a control character, or it has no end
// line "******" (cut short). Success for a list that is not there, and for a sound one.
Status NameListFault(const std::string& file);

// What a program says at its start of a file it skips: the file, where and why, and that it is
// left as it is.
std::string SkippedFileText(const Status& fault);

// The finishes of a finish file ("Finish.lst"; the bend-allowance program passes "Bend.eqn") in
// file order, lines trimmed; empty lines, every "******" and a finish already listed in another
// letter case are left out. The selected name as above. No file, or one that NameListFault
// refuses, gives an empty list.
ListFill FillFinishList(const std::string& file, const std::string& selectedName, bool includeSelected,
                        int selectionMode);

// Mode 3 deletes the finish (its exact spelling), any other mode adds it unless the list holds it
// in any letter case. The file is rewritten sorted by character codes, without empty lines,
// "******" last, through a temporary file; a missing file is created. A file that NameListFault
// refuses is left as it is and the fault comes back.
inline constexpr int kDeleteFinish = 3;
Status UpdateFinishList(const std::string& file, const std::string& finish, int mode);

// The halving gaps of SortStrings for n elements: n/2, then halves, each rounded to the nearest
// whole number with halves to the even one, while at least 1 (n = 7: 4, 2, 1; n = 3: 2, 1).
std::vector<int> SortGaps(int n);
// Sorts the first n elements ascending by character codes (upper case before lower case) with
// those gaps; the others stay untouched. n below 2 changes nothing.
void SortStrings(std::vector<std::string>& strings, int n);

}  // namespace tarnivex
