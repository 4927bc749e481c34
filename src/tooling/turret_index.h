// The standard turrets of a tool library: the turret index (prefix "lkp") that names them and
// the turret files (prefix and number) that give each station's tool. One reader of each, for
// every program that reads them.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "platform/status.h"

namespace tarnivex {

struct TurretIndexEntry {
    std::string Name;          // trimmed text before the first comma
    std::int16_t Number = 0;   // nearest whole of the text after it, halves to even
    bool operator==(const TurretIndexEntry&) const = default;
};

// The program generator's preset search never compares the index's last line (it only ends
// the search there); everyone else reads every line.
enum class IndexLastLine { Read, NotCompared };

// Lines up to the first that is, trimmed, empty or "******", or holds no comma, or the end of
// the file. Only entries numbered above 0 are saved turrets; the reader keeps the others too,
// so that callers see the index as written. A missing index fails.
Result<std::vector<TurretIndexEntry>> ReadTurretIndex(const std::string& path,
                                                      IndexLastLine lastLine = IndexLastLine::Read);

// One station of a turret file.
struct TurretFileStation {
    std::int16_t Station = 0;
    std::string ShapeCode;       // empty for an empty station
    std::string Description;
    std::array<float, 4> Dims{};  // mm
    std::string AngleText;
    std::int16_t TypeNumber = 0;
    bool operator==(const TurretFileStation&) const = default;
};

// Station lines up to "******" (or an empty line, or the end of the file). Missing fields read
// as empty or 0; a number that does not fit 16 bits fails, naming its line.
Result<std::vector<TurretFileStation>> ReadTurretFile(const std::string& path);

// The turret file of a number: prefix & the number's decimal text.
std::string TurretFilePath(const std::string& turretPrefix, std::int16_t number);

}  // namespace tarnivex
