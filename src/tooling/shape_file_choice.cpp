/*
 * Loads shape files for dialogs and looks up station type names. Both loaders create a missing
 * file before reading, and turn a failure into a message and an empty list, so callers need no
 * error path of their own.
 */
#include "tooling/shape_file_choice.h"

#include <cerrno>

#include "common/text_format.h"

namespace tarnivex {

std::vector<ToolRecord> ReadShapeFileForChoice(const std::string& path, Ui& ui) {
    if (Status made = TouchRecordFile(path); !made) {
        Tell(ui, made.Text());
        return {};
    }
    auto records = LoadToolFile(path);
    if (!records) {
        Tell(ui, records.Failure().Text());
        return {};
    }
    return *records;
}

std::vector<ToolRecord> ReadShapeFileForDefaults(const std::string& path, Ui& ui, bool tellCut) {
    if (Status made = TouchRecordFile(path); !made) {
        Tell(ui, made.Text());
        return {};
    }
    auto records = LoadToolFileAlone(path);
    if (!records) {
        Tell(ui, records.Failure().Text());
        return {};
    }
    // Needs the count of records just loaded, so it follows the load; its failure is only told and
    // the records are returned regardless.
    if (Status cut = CutBeforeADefaultTool(path, records->size()); !cut && tellCut) Tell(ui, cut.Text());
    return *records;
}

std::string StationTypeName(const StationState& stations, std::int16_t typeNumber) {
    // Tested before the cast below, which would turn a negative number into a huge index. A table
    // of 20 types accepts 0 to 19.
    if (typeNumber < 0 || typeNumber >= static_cast<std::int16_t>(stations.StationTypes.size())) return "";
    return TrimBlanks(stations.StationTypes[static_cast<std::size_t>(typeNumber)].Name);
}

}  // namespace tarnivex
