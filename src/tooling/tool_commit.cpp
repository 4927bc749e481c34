#include "tooling/tool_commit.h"

#include <algorithm>
#include <cerrno>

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
    if (!entries) return entries.Failure();
    for (const SpecialToolEntry& entry : *entries) {
        if (entry.Name.empty() || entry.Name.size() > kShapeNameLength) continue;
        const bool present = std::any_of(records->begin(), records->end(), [&](const ToolRecord& r) {
            return TrimBlanks(r.ShapeName) == entry.Name;
        });
        if (!present) names.push_back(entry.Name);
    }
    return names;
}

std::string DeleteToolsQuestion(int count) { return "Delete" + std::to_string(count) + " Tool(s) ?"; }

Status DeleteListedTools(const std::string& toolBase, char letter, const std::vector<ChosenTool>& chosen,
                         std::array<DefaultToolRecord, 4>& defaultTools) {
    std::set<std::string> names;
    const std::string indexPath = toolBase + "lkp";
    std::vector<SpecialToolEntry> index;
    if (letter == 'S') {
        // A damaged index stops the deletion before anything changes.
        auto entries = ReadSpecialToolIndex(indexPath);
        if (!entries) return entries.Failure();
        index = std::move(*entries);
        // The names of the tools as they were chosen: the deletion finds them so, or deletes none.
        for (const ChosenTool& c : chosen) {
            const std::string name = TrimBlanks(c.Record.ShapeName);
            if (!name.empty()) names.insert(name);
        }
    }
    if (Status deleted = DeleteTools(toolBase, letter, chosen, defaultTools); !deleted) return deleted;
    if (names.empty()) return Status::Success();

    std::vector<SpecialToolEntry> kept;
    std::vector<std::int16_t> drawings;
    for (const SpecialToolEntry& entry : index) {
        if (names.count(entry.Name)) drawings.push_back(entry.Number);
        else kept.push_back(entry);
    }
    if (drawings.empty()) return Status::Success();
    if (Status written = WriteSpecialToolIndex(indexPath, kept); !written) return written;

    Status result = Status::Success();
    for (std::int16_t number : drawings) {
        // Only a number that names a drawing of this library.
        if (number <= 0) continue;
        const std::string drawing = toolBase + IntegerText(number);
        if (!PathExists(drawing)) continue;
        if (!RemoveFile(drawing) && result) result = Status::SystemFailure(drawing, "cannot be deleted", errno);
    }
    return result;
}

}  // namespace tarnivex
