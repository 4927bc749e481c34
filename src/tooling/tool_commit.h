// What the tool library window's list panel offers and asks: the special tools that can still
// be added, and the question before listed tools are deleted (DeleteTools).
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
// The names of index toolBase + "lkp", in its order, that are too long to be added (more than
// a record's 18 characters); none where the index cannot be read.
std::vector<std::string> SpecialToolNamesTooLong(const std::string& toolBase);
// What the add list says of them: each name, how long it is, and the rule.
std::string SpecialToolNamesTooLongText(const std::vector<std::string>& names);

// "Delete3 Tool(s) ?": the count follows the word without a blank.
std::string DeleteToolsQuestion(int count);

}  // namespace tarnivex
