// What the tool library window's list panel commits: the special tools that can still be
// added, and the deletion of listed tools with the special tools' index entries and drawings.
#pragma once

#include <array>
#include <set>
#include <string>
#include <vector>

#include "common/tool_records.h"
#include "platform/status.h"
#include "tooling/tool_library.h"

namespace tarnivex {

// The names of index toolBase + "lkp", in its order, that no record of the special shape file
// toolBase + "S" carries yet. Empty names are left out, and so are names longer than a record's
// 18 characters: cut to fit they would never match their entry again. A shape file that cannot
// be read fails, naming it.
Result<std::vector<std::string>> SpecialToolsToAdd(const std::string& toolBase);

// "Delete3 Tool(s) ?": the count follows the word without a blank.
std::string DeleteToolsQuestion(int count);

// Deletes the chosen tools of the shape file toolBase + letter with its default tools
// (DeleteTools: found by what they held when listed). For file "S", once the new shape file stands, the index entries of the deleted tools' names
// go (the others keep their numbers), and once the new index stands, their drawings: a drawing
// already missing is no error, one that cannot be deleted is. Nothing is deleted before the
// files that name it have been replaced.
Status DeleteListedTools(const std::string& toolBase, char shapeLetter, const std::vector<ChosenTool>& chosen,
                         std::array<DefaultToolRecord, 4>& defaultTools);

}  // namespace tarnivex
