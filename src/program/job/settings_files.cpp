/*
 * Turns lines such as "V12,3.5" into SettingsLine values and back. Reading keeps the lines of the
 * four known letters in file order; a line without a comma ends it as a failure, with the lines
 * before it kept. Writing rebuilds each line from its texts and adds the end marker.
 */
#include "program/job/settings_files.h"

#include "common/numbers.h"
#include "platform/files.h"

namespace tarnivex {

bool ParseSettingsLine(const std::string& line, SettingsLine& out, bool& taken) {
    const auto comma = line.find(',');
    taken = false;
    if (comma == std::string::npos) return false;
    // The comma found above means the line is not empty. A line such as "X1,2" returns true with
    // taken false, so only a missing comma counts as a fault.
    const char letter = line[0];
    if (letter != 'V' && letter != 'S' && letter != 'P' && letter != 'M') return true;
    taken = true;
    out.Letter = letter;
    out.IndexText = comma > 1 ? line.substr(1, comma - 1) : std::string();
    out.Index = NearestWhole(LeadingNumber(out.IndexText));
    out.Text = line.substr(comma + 1);
    out.Number = letter == 'S' ? 0.0 : LeadingNumber(out.Text);
    out.Line = line;
    return true;
}

SettingsFile ReadSettingsFile(const std::string& path) {
    SettingsFile file;
    const auto lines = ReadTextLines(path);
    if (!lines) {
        file.Outcome = lines.Failure();
        return file;
    }
    for (std::size_t i = 0; i < lines->size(); ++i) {
        const std::string& text = (*lines)[i];
        // Tested before parsing, as the marker has no comma and would count as a fault.
        if (text == "******") break;
        SettingsLine line;
        bool taken = false;
        if (!ParseSettingsLine(text, line, taken)) {
            file.Outcome = Status::Failure(path, kSettingsLineWithoutComma).AtLine(static_cast<std::int64_t>(i) + 1);
            file.FaultLine = text;
            break;
        }
        if (!taken) continue;
        line.LineNumber = i + 1;
        file.Lines.push_back(std::move(line));
    }
    return file;
}

std::vector<std::string> SettingsFileLines(const std::vector<SettingsLine>& lines) {
    std::vector<std::string> out;
    out.reserve(lines.size() + 1);
    // Index, Number and Line are not written; a change must be made in IndexText or Text to reach
    // the file.
    for (const SettingsLine& l : lines) out.push_back(std::string(1, l.Letter) + l.IndexText + "," + l.Text);
    out.push_back("******");
    return out;
}

Status WriteSettingsFile(const std::string& path, const std::vector<SettingsLine>& lines) {
    return WriteTextLines(path, SettingsFileLines(lines));
}

SettingsLine MakeSettingsLine(char letter, int index, const std::string& text) {
    SettingsLine line;
    line.Letter = letter;
    line.IndexText = std::to_string(index);
    line.Index = index;
    line.Text = text;
    line.Number = letter == 'S' ? 0.0 : LeadingNumber(text);
    line.Line = std::string(1, letter) + line.IndexText + "," + text;
    return line;
}

}  // namespace tarnivex
