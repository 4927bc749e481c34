/*
 * Turns the records of one shape file into list rows. ComposeToolList finds the shape's letter,
 * loads the file, filters the records with IsListedTool and has ComposeToolListRow write the three
 * column texts. Lengths pass through ToolListLength, so a list is wholly in millimetres or wholly
 * in inches.
 */
#include "tooling/tool_list_rows.h"

#include <cerrno>
#include <cmath>

#include "common/limits.h"
#include "common/numbers.h"
#include "common/text_format.h"
#include "tooling/tool_procedures.h"

namespace tarnivex {
namespace {

// Expects each item to end in ", ". Trimming removes the last blank and pop_back the last comma,
// so "A, B, " becomes "A, B"; empty text is left alone.
std::string JoinedList(const std::string& items) {
    std::string text = TrimBlanks(items);
    if (!text.empty()) text.pop_back();
    return text;
}

}  // namespace

std::optional<ToolListShape> ToolListShapeOf(int shapeNumber) {
    static const char* const names[] = {"Diameter", "Square",   "Rad-Square", "Rectangle", "Rad-Rect",
                                        "Obround",  "Single-D", "Double-D",   "Cannon-D",  "Hexagon",
                                        "Keyway",   "Louvre",   "Cruciform",  "Special"};
    std::string name;
    if (shapeNumber >= 1 && shapeNumber <= 14) name = names[shapeNumber - 1];
    else if (shapeNumber == 21) name = "Router";
    else return std::nullopt;
    return ToolListShape{"Edit " + name, "Delete " + name, ShapeLetterOf(shapeNumber)};
}

std::string ToolListLength(float millimetres, bool inchMode) {
    if (!inchMode) return WithLeadingZero(FormatDecimal(millimetres, -1));
    // The division is done in double and rounded before formatting: 12.7 mm gives 0.5 inches,
    // shown as "0.5".
    return WithLeadingZero(FormatDecimal(RoundHalfEven(static_cast<double>(millimetres) / 25.4, 3), -1));
}

bool IsListedTool(const ToolRecord& record, int shapeNumber) {
    // Special tools are judged by their presence under the letter S, the other shapes by having a
    // size.
    if (shapeNumber == 14) return IsPresentTool(record, 'S');
    return HasToolSize(record);
}

ToolListRow ComposeToolListRow(const ToolRecord& record, int shapeNumber, bool inchMode,
                               const std::array<StationType, 65>& stationTypes) {
    ToolListRow row;
    // Takes dimension numbers from 1, so d(1) reads Dims[0].
    const auto d = [&](int n) { return ToolListLength(record.Dims[static_cast<std::size_t>(n - 1)], inchMode); };
    switch (shapeNumber) {
        case 1: case 2: case 10: case 21: row.Size = d(1); break;
        case 3: row.Size = d(1) + "r" + d(4); break;
        case 4: case 6: case 7: case 8: case 9: case 12: row.Size = d(1) + "x" + d(2); break;
        case 5: row.Size = d(1) + "x" + d(2) + "r" + d(4); break;
        case 11:
            // A rounded key's width is stored negative.
            row.Size = d(1) + "x" + d(2) + "w" + ToolListLength(std::fabs(record.Dims[2]), inchMode);
            break;
        case 13: row.Size = d(1) + "w" + d(3) + "r" + d(4); break;
        case 14: row.Size = TrimBlanks(record.ShapeName); break;
        default: break;
    }

    std::string stations;
    bool indexable = false;
    for (const StationPair& s : record.Stations) {
        // Type numbers of 0 or less are skipped, so element 0 of the table is not read.
        if (s.TypeNumber <= 0) continue;
        // A type number past the table names no station type.
        if (s.TypeNumber <= 64) stations += TrimBlanks(stationTypes[static_cast<std::size_t>(s.TypeNumber)].Name);
        stations += ", ";
        // One auto-index station is enough to put "idx" before the angles.
        if (IsStation20To39(s.TypeClass)) indexable = true;
    }
    row.Stations = JoinedList(stations);

    // Shapes 1 and 21 show no angles. For the others a negative angle is left out while 0 counts:
    // an indexable tool with 45, 90 and -1 shows "idx, 45, 90".
    if (shapeNumber != 1 && shapeNumber != 21) {
        std::string angles = indexable ? "idx, " : "";
        for (float a : record.Angles)
            if (a >= 0.0f) angles += WithLeadingZero(FormatDecimal(a, -1)) + ", ";
        row.Angles = JoinedList(angles);
    }
    return row;
}

Result<std::vector<ToolListRow>> ComposeToolList(int shapeNumber, const std::string& toolBase, bool inchMode,
                                                 const std::array<StationType, 65>& stationTypes) {
    std::vector<ToolListRow> rows;
    const auto shape = ToolListShapeOf(shapeNumber);
    if (!shape) return rows;
    const std::string path = toolBase + shape->Letter;
    // Creates a missing file first, so that a shape without tools loads as an empty list.
    if (Status made = TouchRecordFile(path); !made) return made;
    const auto records = LoadToolFile(path);
    if (!records) return records.Failure();
    for (std::size_t i = 0; i < records->size(); ++i) {
        const ToolRecord& record = (*records)[i];
        if (!IsListedTool(record, shapeNumber)) continue;
        // Record numbers and row counts are 16-bit in the file's world.
        if (i + 1 > kMostListEntries) break;
        ToolListRow row = ComposeToolListRow(record, shapeNumber, inchMode, stationTypes);
        // This is the position in the file, counted from 1, not the row number. If only records 1
        // and 3 are listed, rows 0 and 1 carry 1 and 3.
        row.RecordNumber = static_cast<int>(i + 1);
        row.Record = record;
        rows.push_back(std::move(row));
    }
    return rows;
}

// With 30 rows and 18 visible the top row can go up to 12, which brings the last row into view; a
// list that fits gives 0.
int ToolListScrollMaximum(int rows, int visibleRows) { return rows > visibleRows ? rows - visibleRows : 0; }

}  // namespace tarnivex
