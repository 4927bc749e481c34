// What the tool choice dialog reads and builds: the shape list, the size list of a shape file
// of the current tool library, the stations a size may sit on, its angles, and the tool that a
// confirmed choice gives. Shape files are only read: a missing or unreadable one has no sizes.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "common/suite.h"
#include "common/tool_records.h"
#include "drawing/entity.h"

namespace tarnivex::reverse {

struct ToolShape {
    const char* Text;
    char Letter;
};
// The shape list in its order: "Diameter" (A) to "Cruciform" (M), then "Special" (S).
extern const std::array<ToolShape, 14> kToolShapes;

// How a size list writes its dimensions: on a shape choice millimetres as stored and inches
// rounded to 3 decimals; in the list filled on opening millimetres rounded to 3 decimals and
// inches to 4.
enum class SizeRounding { ShapeChoice, Opening };
std::string ToolDimensionText(float millimetres, SizeRounding rounding, bool inchDisplay);

// The listed sizes of the shape file `toolBase` + letter, each with its record number (from 1).
// A shape other than "S" lists records whose first dimension lies strictly between 0.1 and
// 1000; "S" lists records with a name.
// A shape file that is there but damaged lists nothing and comes back as the failure that names
// it (never as a shape without tools); a missing one lists nothing.
struct SizeListFill {
    std::vector<std::string> Items;
    std::vector<std::int32_t> RecordNumbers;
    Status Failure;
};
SizeListFill FillSizeList(const std::string& toolBase, char letter, SizeRounding rounding, bool inchDisplay);

// Record r of the shape file; a record that is not there reads empty.
ToolRecord ReadShapeRecord(const std::string& toolBase, char letter, std::int32_t r);

// The stations of a size that the machine has, in slot order (a type in two slots twice): the
// station type's trimmed name and the slot's pair.
struct StationListFill {
    std::vector<std::string> Items;
    std::vector<StationPair> Pairs;
};
StationListFill FillStationList(const Suite& suite, const ToolRecord& record);

// The fixed angles of a size: every angle of 0 or more, in slot order.
std::vector<std::string> AngleEntries(const ToolRecord& record);

// A typed index angle: the expression's value rounded to 3 decimals; no value counts as 0.
double IndexAngleValue(const std::string& text);

// The tool of a confirmed choice: defined, the record's letter, name (as a 64-character
// description) and dimensions, the station pair, fixed angle and index angle.
StationRecord ChosenTool(const ToolRecord& record, StationPair station, double fixedAngle, double indexAngle);

}  // namespace tarnivex::reverse
