// What the tool library's choice dialogs read: a shape file's records and a station type's
// name.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "common/suite.h"
#include "common/tool_records.h"
#include "platform/ui.h"

namespace tarnivex {

// Every record of a shape file. A missing file is made empty, as opening it for record access
// does; a file that cannot be made or read is named in a message and reads as empty.
std::vector<ToolRecord> ReadShapeFileForChoice(const std::string& path, Ui& ui);
// The same for the default-tools dialog, with one difference: a file that ends before a record a
// default tool points at is named (with `tellCut`) and its tools still listed, so that the
// default can be chosen again.
std::vector<ToolRecord> ReadShapeFileForDefaults(const std::string& path, Ui& ui, bool tellCut);

// The station type's name without its blanks; "" for a number outside the table.
std::string StationTypeName(const StationState& stations, std::int16_t typeNumber);

}  // namespace tarnivex
