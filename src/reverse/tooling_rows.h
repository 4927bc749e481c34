// The tooling rows after a tool choice: which station types the machine has, the size text of a
// tool in the shape table's pattern, and the row that a chosen tool gives.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <string>

#include "common/suite.h"
#include "drawing/entity.h"
#include "reverse/reverse_run.h"
#include "reverse/reverse_state.h"

namespace tarnivex::reverse {

// True when n is a station type 1 to 60 of which the machine has at least one station.
bool StationDefined(const Suite& suite, std::int16_t n);

// The size text of a tool of this shape letter: its dimensions (mm, as stored) each written by
// `dimension`, joined by the letter's separators ("x", "r", "w"; a keyway's width taken
// positive); a special tool's trimmed name; "" for a letter the table does not know.
std::string ShapeSizeText(char letter, const std::array<float, 4>& dims, const std::string& specialName,
                          const std::function<std::string(double)>& dimension);

// One dimension as a row shows it after a choice: rounded to 3 decimals in millimetres, or to
// 4 decimals in inches on an inch display.
std::string ChosenDimensionText(double millimetres, bool inchDisplay);

// The row texts of entry `entry` after a choice. A letter outside the shape table makes it
// undefined ("U", "Undefined   ", no size). The STATION text is the reference as decimal text.
ToolRowTexts ChosenToolRow(StationRecord& entry, std::int16_t reference, bool inchDisplay);

// A confirmed choice for row `row`: copies `chosen` into the row's StationTable entry and
// gives the row's new texts. False, with nothing changed, when `chosen` carries no tool or
// the row does not exist.
bool ApplyToolChoice(ReverseState& state, const StationRecord& chosen, int row, bool inchDisplay,
                     ToolRowTexts& texts);

}  // namespace tarnivex::reverse
