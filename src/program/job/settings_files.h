// The settings files that the post processor loads into its registers (names: work_files.h,
// format: FORMAT.md): the cutting stages "MtrlStg.0" to "MtrlStg.3", the profile settings
// "PrflStg.<n>" and the punching settings "PnchStg.<n>". One line reader serves them all.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "platform/status.h"

namespace tarnivex {

// One register assignment: letter, index, ",", value.
struct SettingsLine {
    char Letter = 'P';      // 'V' (V numbers), 'S' (S texts), 'P' or 'M'
    std::string IndexText;  // as written between the letter and the first comma
    double Index = 0;       // IndexText read as a whole number (nearest, halves to even)
    std::string Text;       // everything after the first comma: the value of an S line
    double Number = 0;      // Text read as a number (V, P and M lines)
    std::string Line;       // the line as read
    std::size_t LineNumber = 0;  // from 1
    bool operator==(const SettingsLine&) const = default;
};

// The cause of a line without a comma (an empty line too) before "******". A file that could
// not be read at all carries the system's reason instead.
inline constexpr const char* kSettingsLineWithoutComma = "a line without a comma";

// The register lines of a file in order, up to "******", the end of the file, or the first line
// without a comma; lines of other letters are left out. On a line without a comma the lines
// before it are kept, so that a reader that stops early never meets the fault.
struct SettingsFile {
    std::vector<SettingsLine> Lines;
    Status Outcome;         // why the file could not be read whole, with the line at fault
    std::string FaultLine;  // that line as read
};

// One line taken apart: false for a line without a comma; `taken` false for a letter other
// than V, S, P and M.
bool ParseSettingsLine(const std::string& line, SettingsLine& out, bool& taken);

// Reads the file, found whatever the letter case of its name; CR LF or LF.
SettingsFile ReadSettingsFile(const std::string& path);

// The lines of a file: letter, index text, ",", text for each line, then "******".
std::vector<std::string> SettingsFileLines(const std::vector<SettingsLine>& lines);
Status WriteSettingsFile(const std::string& path, const std::vector<SettingsLine>& lines);

// A register line as a writer makes it (letter, index, the value's text), LineNumber left 0.
SettingsLine MakeSettingsLine(char letter, int index, const std::string& text);

}  // namespace tarnivex
