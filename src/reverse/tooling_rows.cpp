/*
 * Writes a chosen tool into the station table of the reverse state and gives the texts its row
 * then shows. ApplyToolChoice checks the choice and the row, copies the tool, and hands the copied
 * entry to ChosenToolRow, which may still mark it undefined. ShapeSizeText holds the pattern of
 * sizes and leaves the number format to its caller, so the size lists of the tool choice share it.
 */
#include "reverse/tooling_rows.h"

#include <cmath>

#include "common/angles.h"
#include "common/numbers.h"
#include "common/text_format.h"
#include "drawing/entity_helpers.h"

namespace tarnivex::reverse {

bool StationDefined(const Suite& suite, std::int16_t n) {
    if (n < 1 || n > 60) return false;
    return suite.Stations.StationTypes[static_cast<std::size_t>(n)].StationCount >= 1;
}

// With dimensions 20, 10, 0 and 2 written as plain numbers, 'E' gives "20x10r2" and 'D' gives
// "20x10".
std::string ShapeSizeText(char letter, const std::array<float, 4>& dims, const std::string& specialName,
                          const std::function<std::string(double)>& dimension) {
    const auto d = [&](int n) { return dimension(dims[static_cast<std::size_t>(n - 1)]); };
    switch (letter) {
        case 'A': case 'B': case 'J': return d(1);
        case 'C': return d(1) + "r" + d(4);
        case 'D': case 'F': case 'G': case 'H': case 'I': case 'L': return d(1) + "x" + d(2);
        case 'E': return d(1) + "x" + d(2) + "r" + d(4);
        case 'K': return d(1) + "x" + d(2) + "w" + dimension(std::abs(dims[2]));
        case 'M': return d(1) + "w" + d(3) + "r" + d(4);
        case 'S': return TrimBlanks(specialName);
        default: return {};
    }
}

// The same rounding as ToolDimensionText uses for SizeRounding::Opening.
std::string ChosenDimensionText(double millimetres, bool inchDisplay) {
    const double shown = inchDisplay ? RoundHalfEven(millimetres / 25.4, 4) : RoundHalfEven(millimetres, 3);
    return FormatDecimal(shown, -1);
}

ToolRowTexts ChosenToolRow(StationRecord& entry, std::int16_t reference, bool inchDisplay) {
    const char letter = entry.ShapeCode.empty() ? ' ' : entry.ShapeCode[0];
    const bool known = (letter >= 'A' && letter <= 'M') || letter == 'S';
    ToolRowTexts row;
    row.Station = IntegerText(reference);
    if (!known) {
        entry.Defined = 0;
        entry.ShapeCode = "U";
        // The literal is 12 characters long, so the blanks fill the description to its exact
        // width.
        entry.Description = std::string("Undefined   ").append(StationRecord::kDescriptionWidth - 12, ' ');
        row.Shape = "Undefined   ";
    } else {
        // The run's table gives the name; the entry itself keeps its library description.
        StationRecord copy = entry;
        row.Shape = ShapeRow(copy, reference).Shape;
        std::array<float, 4> dims{};
        for (int d = 1; d <= 4; ++d) dims[static_cast<std::size_t>(d - 1)] = entry.Dims(d);
        row.Size = ShapeSizeText(letter, dims, entry.Description,
                                 [&](double v) { return ChosenDimensionText(v, inchDisplay); });
    }
    // These type classes show the index angle, 45 as "idx 45"; the others show the fixed angle
    // with no prefix.
    row.Angle = IsStation20To99(entry.Station.TypeClass) ? "idx " + FormatDecimal(entry.Angle, -1)
                                                          : FormatDecimal(entry.AngleOffset, -1);
    return row;
}

bool ApplyToolChoice(ReverseState& state, const StationRecord& chosen, int row, bool inchDisplay,
                     ToolRowTexts& texts) {
    // The empty test must stay first, since the next one reads the first character.
    if (chosen.ShapeCode.empty() || chosen.ShapeCode[0] == ' ' || chosen.Defined == 0) return false;
    if (row < 0 || row >= state.RowCount) return false;
    // A row holds just a number into StationTable, so rows with the same number share the entry
    // changed here.
    const std::int16_t reference = state.RowStation[static_cast<std::size_t>(row)];
    if (reference < 0 || reference >= static_cast<std::int16_t>(kStationTableSize)) return false;
    StationRecord& entry = state.StationTable[static_cast<std::size_t>(reference)];
    // Copy first: ChosenToolRow reads the entry and may rewrite it, and the chosen record stays as
    // it was.
    CopyStationRecord(chosen, entry);
    texts = ChosenToolRow(entry, reference, inchDisplay);
    return true;
}

}  // namespace tarnivex::reverse
