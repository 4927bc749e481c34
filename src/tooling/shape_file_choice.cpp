#include "tooling/shape_file_choice.h"

#include <cerrno>

#include "common/text_format.h"

namespace tarnivex {

std::vector<ToolRecord> ReadShapeFileForChoice(const std::string& path, Ui& ui) {
    if (Status made = TouchRecordFile(path); !made) {
        Tell(ui, made.Text());
        return {};
    }
    errno = 0;
    auto records = ReadToolFile(path);
    if (!records) {
        Tell(ui, Status::SystemFailure(path, "cannot be read", errno).Text());
        return {};
    }
    return *records;
}

std::string StationTypeName(const StationState& stations, std::int16_t typeNumber) {
    if (typeNumber < 0 || typeNumber >= static_cast<std::int16_t>(stations.StationTypes.size())) return "";
    return TrimBlanks(stations.StationTypes[static_cast<std::size_t>(typeNumber)].Name);
}

}  // namespace tarnivex
