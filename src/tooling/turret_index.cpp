#include "tooling/turret_index.h"

#include "common/numbers.h"
#include "common/text_format.h"
#include "platform/files.h"
#include "common/machine_list.h"

namespace tarnivex {

Result<std::vector<TurretIndexEntry>> ReadTurretIndex(const std::string& path, IndexLastLine lastLine) {
    const auto lines = ReadTextLines(path);
    if (!lines) return Status::Failure(path, "Turret Index Not Found");
    std::vector<TurretIndexEntry> entries;
    std::size_t end = lines->size();
    if (lastLine == IndexLastLine::NotCompared && end > 0) --end;
    for (std::size_t i = 0; i < end; ++i) {
        const std::string line = TrimSpace((*lines)[i]);
        if (line.empty() || line == "******") break;
        const auto comma = line.find(',');
        if (comma == std::string::npos) break;
        const auto number = ToInteger16(LeadingNumber(line.substr(comma + 1)));
        if (!number) return Status::Failure(path, "Turret Number Out Of Range").AtLine(static_cast<std::int64_t>(i) + 1);
        entries.push_back({TrimSpace(line.substr(0, comma)), *number});
    }
    return entries;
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
