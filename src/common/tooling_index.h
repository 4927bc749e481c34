// The tooling index "Tooling.lkp" of a shape-library folder: one line per tooling option,
// "Name,Number,Angle,AngleStep,SortKey", commas only, ended by "******". Tool-hit generation
// reads it to place library tooling; the shape library program lists, deletes and copies the
// options. Both go through this one reader and writer, so they normalise and write alike.
#pragma once

#include <cstdint>
#include <string>
#include <variant>
#include <vector>

#include "platform/status.h"

namespace tarnivex {

inline constexpr const char* kToolingIndexName = "Tooling.lkp";
// The shape's own drawing and picture, in its size folder and copied into each library folder.
inline constexpr const char* kBaseDrawingName = "0.drw";
inline constexpr const char* kBasePreviewName = "0.bmp";

struct ToolingOption {
    std::string Name;
    std::int16_t Number = 0;
    float Angle = 0.0f;
    float AngleStep = 0.5f;
    std::string SortKey;
    bool operator==(const ToolingOption&) const = default;
};

// The option returned when none matches: Number 0, Angle 0, AngleStep 0.5.
ToolingOption DefaultToolingOption();

// The index's entries in file order, up to "******", an empty Name or the end of the file, each
// normalised: Name and SortKey trimmed, Angle to 0 <= a < 360, AngleStep made positive, 360 for
// 0 and at least 0.1. Fails, naming the file and the line, on a damaged line (not five fields,
// a number field that is not wholly a number, a Number beyond 16 bits), or when the file cannot
// be read. A missing file is a failure too: callers that allow one test for it first.
Result<std::vector<ToolingOption>> ReadToolingEntries(const std::string& indexPath);

// Fields of ReadToolingOptions.
inline constexpr std::int16_t kOptionName = 1;
inline constexpr std::int16_t kOptionNumber = 2;
inline constexpr std::int16_t kOptionAngle = 3;
inline constexpr std::int16_t kOptionAngleStep = 4;
inline constexpr std::int16_t kOptionSortKey = 5;

// Empty (monostate) for a field number outside 1 to 5.
using ToolingOptionField = std::variant<std::monostate, std::string, std::int16_t, float>;

// The index's options as read, normalised, then sorted by SortToolingOptions. An index that is
// missing is created holding only "******". Failure: `Ok` false and no options when the index
// cannot be made or read, or a line is damaged (the end of the file before "******" is fine).
struct ToolingIndex {
    bool Ok = false;
    std::vector<ToolingOption> Options;  // sorted
};
ToolingIndex ReadToolingIndex(const std::string& indexPath);

// The option of the sorted table with that Number, the last one in sorted order; the default
// option when none matches or the index failed.
ToolingOption FindToolingOption(const ToolingIndex& index, std::int16_t optionNumber);

// One field of one option of the index ("" path creates nothing and gives the default option).
ToolingOptionField ReadToolingOptions(const std::string& indexPath, std::int16_t optionNumber,
                                      std::int16_t field);
float ReadToolingOptionsSingle(const std::string& indexPath, std::int16_t optionNumber,
                               std::int16_t field);

// The shape library's own Shell sort by SortKey (character codes, case-sensitive). The order
// of equal keys is what these exact steps give, and it decides which option wins.
void SortToolingOptions(std::vector<ToolingOption>& options);

// Writes an index as the shape-library program does: one line "Name,Number,Angle,AngleStep,
// SortKey" per option (angles in their shortest decimal form), then "******", CR LF, replacing
// the file whole: on failure the old index is left as it was. Fails when it cannot be written
// or a Name or SortKey holds a comma or a line end.
Status WriteToolingIndex(const std::string& indexPath, const std::vector<ToolingOption>& options);
// The bytes WriteToolingIndex writes, for a step that replaces the index together with other
// files; the same failure for a Name or SortKey it cannot store (naming `indexPath`).
Result<std::string> ToolingIndexBytes(const std::string& indexPath, const std::vector<ToolingOption>& options);

}  // namespace tarnivex
