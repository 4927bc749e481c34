// The distinct turret tools of a drawing: one entry per punching tool in the order the drawing
// first uses it, identified by its record in the current tool library, plus entry 0 for the
// machine's cutting tool. The turret dialog lists them and writes the program sequence from them.
#pragma once

#include <array>
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "common/suite.h"
#include "common/tool_records.h"
#include "drawing/drawing_file.h"
#include "drawing/entity.h"

namespace tarnivex {

struct ToolListEntry {
    std::int16_t LibraryRecord = 0;  // record in the library's shape file of its letter; 0 = none
    std::string ShapeCode = " ";
    std::string Description = std::string(StationRecord::kDescriptionWidth, ' ');  // trimmed, padded
    Array1<float, 4> Dims;
    std::int16_t TypeNumber = 0;
    std::int16_t TypeClass = 0;
    float StationAngle = 0;  // the tool's AngleOffset: its angle in a fixed station
    std::int32_t UseCount = 0;
    bool operator==(const ToolListEntry&) const = default;
};

inline constexpr int kToolListPunchingTools = 60;

// Entry 0 is the cutting tool; entries 1 to 60 the punching tools, which end at the first
// entry that counts no use (a cleared entry). An entry whose LibraryRecord is 0 holds a tool that
// the current tool library lacks: it keeps its place (so that its later uses count into it) and
// is named in Reports.
struct ToolList {
    std::array<ToolListEntry, kToolListPunchingTools + 1> Entries{};
    // One line per tool the library lacks or the list had no room for, in the order met.
    std::vector<std::string> Reports;
};

// Shape files already read, by path (nullopt: the file could not be read). A pass that collects
// many lists while nothing changes the library reads each shape file once.
using ShapeFileCache = std::map<std::string, std::optional<std::vector<ToolRecord>>>;

// What the list reads besides the drawing.
struct ToolListSources {
    std::string ToolBase;              // the current tool library: shape file = ToolBase + letter
    StationRecord DefaultCuttingTool;  // what entry 0 holds
    ShapeFileCache* ShapeFiles = nullptr;  // when set, shape files are read through it
};

// A tool as messages name it: "ROUND 10" (A, station type 1, angle 0).
std::string ToolText(const StationRecord& tool);

// The tool match of the list: letter, trimmed description, dimensions, station angle and station
// type number equal (Singles compared exactly).
bool ToolMatchesEntry(const ToolListEntry& entry, const StationRecord& tool);

// The machine's cutting tool: letter "P", the cutting-head station type's trimmed name, number
// and code, settings index 1. Cleared on a machine that does not profile.
StationRecord MakeDefaultCuttingTool(const Suite& suite);
// The current tool library and the machine's cutting tool.
ToolListSources ToolListSourcesOf(const Suite& suite);

void ClearToolList(ToolList& list);

// Number of punching entries in use (entries 1 to that number).
int ToolListLength(const ToolList& list);

// Clears the list, then enters the tool of every record 2 to lastRecord of an open drawing
// file: cutting-head tools count into entry 0, punching tools (and a punching second tool) go
// through AddElementTools. Records past the end of the file count as empty. False, with the
// file's Error(), when a record on the file cannot be read.
bool CollectDrawingTools(DrawingFile& file, std::int32_t lastRecord, ToolList& list,
                         const ToolListSources& sources);

// Counts one use of a punching tool: into the entry it matches, else into a new entry that
// takes the first library record of its letter that fits the tool and no earlier entry holds.
void AddElementTools(ToolList& list, const StationRecord& tool, const std::string& toolBase,
                     ShapeFileCache* shapeFiles = nullptr);

}  // namespace tarnivex
