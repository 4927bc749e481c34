#include "tooling/turret_index.h"

#include "common/numbers.h"
#include "common/text_format.h"
#include "platform/files.h"
#include "common/machine_list.h"

namespace tarnivex {

Result<std::vector<TurretIndexEntry>> ReadTurretIndex(const std::string& path, IndexLastLine lastLine) {
    auto lines = ReadTurretIndexLines(path, lastLine);
    if (!lines) return lines.Failure();
    std::vector<TurretIndexEntry> entries;
    for (TurretIndexLine& line : *lines) entries.push_back(std::move(line.Entry));
    return entries;
}

Result<std::vector<TurretIndexLine>> ReadTurretIndexLines(const std::string& path, IndexLastLine lastLine) {
    const auto lines = ReadTextLines(path);
    if (!lines) return Status::Failure(path, "Turret Index Not Found");
    std::vector<TurretIndexLine> entries;
    std::size_t end = lines->size();
    if (lastLine == IndexLastLine::NotCompared && end > 0) --end;
    for (std::size_t i = 0; i < end; ++i) {
        const std::string line = TrimSpace((*lines)[i]);
        if (line.empty() || line == "******") break;
        const auto comma = line.find(',');
        if (comma == std::string::npos) break;
        const auto number = ToInteger16(LeadingNumber(line.substr(comma + 1)));
        if (!number) return Status::Failure(path, "Turret Number Out Of Range").AtLine(static_cast<std::int64_t>(i) + 1);
        entries.push_back({line, {TrimSpace(line.substr(0, comma)), *number}});
    }
    return entries;
}

namespace {

std::string PrintInteger(std::int16_t n) { return (n < 0 ? "" : " ") + IntegerText(n) + " "; }

}  // namespace

std::vector<std::string> IndexLinesWithEntry(const std::vector<TurretIndexLine>& lines,
                                             const TurretIndexEntry& entry) {
    const std::string name = TrimSpace(entry.Name);
    const std::string key = ToUpper(name);
    const std::string own = name + "," + PrintInteger(entry.Number);
    std::vector<std::string> out;
    bool written = false;
    for (const TurretIndexLine& line : lines) {
        if (line.Entry.Number == entry.Number) continue;
        // Plain byte order of the upper-cased names.
        if (!written && ToUpper(line.Entry.Name) > key) {
            out.push_back(own);
            written = true;
        }
        out.push_back(line.Text);
    }
    if (!written) out.push_back(own);
    out.push_back("******");
    return out;
}

std::string TurretLineText(const TurretFileStation& s) {
    std::string text = TrimSpace(s.ShapeCode) + "," + TrimSpace(s.Description);
    for (float d : s.Dims) text += "," + FormatDecimal(d, -1);
    return text + "," + TrimSpace(s.AngleText) + "," + IntegerText(s.TypeNumber);
}

std::string TurretFileLine(std::int16_t station, const std::string& text) { return PrintInteger(station) + "," + text; }

Status WriteTurretFile(const std::string& path, const std::vector<std::string>& stationLines) {
    std::vector<std::string> lines = stationLines;
    lines.push_back("******");
    return WriteTextLines(path, lines);
}

Status WriteTurretIndex(const std::string& path, const std::vector<std::string>& lines) {
    return WriteTextLines(path, lines);
}

Result<std::vector<TurretFileStation>> ReadTurretFile(const std::string& path) {
    const auto lines = ReadTextLines(path);
    if (!lines) return Status::Failure(path, "Turret File Not Found");
    std::vector<TurretFileStation> stations;
    for (std::size_t i = 0; i < lines->size(); ++i) {
        const std::string line = TrimSpace((*lines)[i]);
        if (line.empty() || line == "******") break;
        const auto items = SplitListFields(line);
        auto item = [&](std::size_t k) { return k < items.size() ? items[k] : std::string(); };
        const auto lineNumber = static_cast<std::int64_t>(i) + 1;
        TurretFileStation s;
        const auto station = ToInteger16(LeadingNumber(item(0)));
        const auto type = ToInteger16(LeadingNumber(item(8)));
        if (!station || !type) return Status::Failure(path, "Number Out Of Range").AtLine(lineNumber);
        s.Station = *station;
        s.ShapeCode = item(1);
        s.Description = item(2);
        for (std::size_t d = 0; d < 4; ++d) s.Dims[d] = static_cast<float>(LeadingNumber(item(3 + d)));
        s.AngleText = item(7);
        s.TypeNumber = *type;
        stations.push_back(std::move(s));
    }
    return stations;
}

std::string TurretFilePath(const std::string& turretPrefix, std::int16_t number) {
    return turretPrefix + IntegerText(number);
}

}  // namespace tarnivex
