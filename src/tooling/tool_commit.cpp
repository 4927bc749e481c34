/*
 * Compares the special tools named in the index with those already in the special shape file, and
 * words the messages around adding and deleting. SpecialToolsToAdd and SpecialToolNamesTooLong
 * read the same index and split it by name length, so an overlong name is reported instead of
 * offered. Deletion is handed straight to DeleteTools.
 */
#include "tooling/tool_commit.h"

#include <algorithm>

#include "common/text_format.h"
#include "platform/files.h"
#include "tooling/library_files.h"
#include "tooling/tool_library.h"

namespace tarnivex {

Result<std::vector<std::string>> SpecialToolsToAdd(const std::string& toolBase) {
    const std::string shapePath = toolBase + "S";
    const auto records = LoadToolFile(shapePath);
    if (!records) return records.Failure();
    std::vector<std::string> names;
    const auto entries = ReadSpecialToolIndex(toolBase + "lkp");
    // An unreadable index is a failure here, whereas SpecialToolNamesTooLong returns an empty list
    // for it.
    if (!entries) return entries.Failure();
    for (const SpecialToolEntry& entry : *entries) {
        if (entry.Name.empty() || entry.Name.size() > kShapeNameLength) continue;
        const bool present = std::any_of(records->begin(), records->end(), [&](const ToolRecord& r) {
            // Record names are compared without their surrounding blanks, because index names
            // carry no padding to match.
            return TrimBlanks(r.ShapeName) == entry.Name;
        });
        if (!present) names.push_back(entry.Name);
    }
    return names;
}

std::vector<std::string> SpecialToolNamesTooLong(const std::string& toolBase) {
    std::vector<std::string> names;
    const auto entries = ReadSpecialToolIndex(toolBase + "lkp");
    if (!entries) return names;
    for (const SpecialToolEntry& entry : *entries)
        if (entry.Name.size() > kShapeNameLength) names.push_back(entry.Name);
    return names;
}

std::string SpecialToolNamesTooLongText(const std::vector<std::string>& names) {
    std::string text;
    for (const std::string& name : names)
        text += "\"" + name + "\" Cannot Be Added: Its Name Has " + std::to_string(name.size()) + " Characters !\n";
    // The rule closes the text once, after one line per name; an empty list would give the rule
    // alone.
    return text + "A Special Tool's Name Has At Most " + std::to_string(kShapeNameLength) +
           " Characters: Draw It Again Under A Shorter Name.";
}

std::string DeleteToolsQuestion(int count) { return "Delete" + std::to_string(count) + " Tool(s) ?"; }

Status DeleteListedTools(const std::string& toolBase, char letter, const std::vector<ChosenTool>& chosen,
                         std::array<DefaultToolRecord, 4>& defaultTools) {
    return DeleteTools(toolBase, letter, chosen, defaultTools);
}

}  // namespace tarnivex}  // namespace tarnivex
