// The rows of the tool list of one shape: the edit and delete lists of the tool library window
// and, later, the tool-list print compose them here. The shape file is read once.
#pragma once

#include <array>
#include <optional>
#include <string>
#include <vector>

#include "common/suite.h"
#include "common/tool_records.h"
#include "platform/status.h"

namespace tarnivex {

// One row: the three column texts and the record the row stands for, as the list read it.
struct ToolListRow {
    std::string Size;      // size text, or a special tool's name
    std::string Stations;  // station names joined by ", "
    std::string Angles;    // "idx, " and the angles, or empty
    int RecordNumber = 0;
    ToolRecord Record;
};

// What the shape table gives for one shape number: the captions and the file letter.
struct ToolListShape {
    std::string EditCaption;    // "Edit Diameter"
    std::string DeleteCaption;  // "Delete Diameter"
    char Letter = ' ';
};
// Shape numbers 1 to 14 and 21; nullopt for any other.
std::optional<ToolListShape> ToolListShapeOf(int shapeNumber);

// A length as the list shows it: millimetres, or inches rounded to 3 decimals; the shortest
// decimal text, with a "0" before a leading point.
std::string ToolListLength(float millimetres, bool inchMode);

// The texts of one record, and whether it is listed at all.
bool IsListedTool(const ToolRecord& record, int shapeNumber);
ToolListRow ComposeToolListRow(const ToolRecord& record, int shapeNumber, bool inchMode,
                               const std::array<StationType, 65>& stationTypes);

// The rows of every listed record of the shape, in record order. The shape file
// (toolBase + letter) is created empty when missing. A shape number without a table entry
// gives no rows; a file that cannot be read fails, naming it.
Result<std::vector<ToolListRow>> ComposeToolList(int shapeNumber, const std::string& toolBase, bool inchMode,
                                                 const std::array<StationType, 65>& stationTypes);

// Visible rows of a list, and the top-row range of its scroll bar: 0 to rows - 18 (rows - 15 for
// the special tools to add).
inline constexpr int kVisibleToolRows = 18;
inline constexpr int kVisibleSpecialRows = 15;
int ToolListScrollMaximum(int rows, int visibleRows = kVisibleToolRows);

}  // namespace tarnivex
