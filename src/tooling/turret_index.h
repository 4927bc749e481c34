// The standard turrets of a tool library: the turret index (prefix "lkp") that names them and
// the turret files (prefix and number) that give each station's tool, with their writers.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "material/turret_index_file.h"
#include "platform/atomic_file.h"
#include "platform/status.h"

namespace tarnivex {

// The index itself is read by material/turret_index_file.h, for every program.

// The index lines with `entry` put in: a line numbered as the entry is left out, and the entry
// ("name, n ") goes before the first line whose upper-cased name sorts after the entry's
// upper-cased name, else last. The other lines are kept as read; "******" ends them.
std::vector<std::string> IndexLinesWithEntry(const std::vector<TurretIndexLine>& lines,
                                             const TurretIndexEntry& entry);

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

// Station lines up to "******" (or an empty line). Missing fields read as empty or 0; a number
// that does not fit 16 bits fails, naming its line, and so does a file without its end line
// "******" (cut short: its last stations would read as empty ones).
Result<std::vector<TurretFileStation>> ReadTurretFile(const std::string& path);

// Fields 2 to 9 of a station line, as lines are compared with a tool's sequence key and
// written: shape code, description, the four dimensions as plain decimals, angle text and
// station type, joined by commas (",,0,0,0,0,,0" for an empty station).
std::string TurretLineText(const TurretFileStation& station);
// A station line as written: the station number in print form (" 3 "), "," and the text.
std::string TurretFileLine(std::int16_t station, const std::string& text);
// The station lines and "******", replacing the file only once it is complete.
Status WriteTurretFile(const std::string& path, const std::vector<std::string>& stationLines);
// The index lines (as IndexLinesWithEntry gives them), replacing the file once complete.
Status WriteTurretIndex(const std::string& path, const std::vector<std::string>& lines);

// The turret file of a number: prefix & the number's decimal text.
std::string TurretFilePath(const std::string& turretPrefix, std::int16_t number);

// ---- The tool library window's turret files ----------------------------------------------

// Every entry of an index as ReadTurretIndex gives them; a missing index has none, a damaged
// one (IndexDamage::Refused) or one lost beside saved turrets' files (LostTurretIndex) fails
// naming it, the line and the cause.
Result<std::vector<TurretIndexEntry>> ReadTurretEntries(const std::string& indexPath);
// The saved turrets of an index: its entries numbered above 0, in index order. A missing index
// lists none; an index that cannot be read fails.
Result<std::vector<TurretIndexEntry>> ReadSavedTurrets(const std::string& indexPath);
// The number of the first entry whose name equals `name` (trimmed) ignoring case; entries
// numbered below 1 are passed over when `savedOnly`. 0 when none matches.
std::int16_t FindTurretNumber(const std::vector<TurretIndexEntry>& entries, const std::string& name,
                              bool savedOnly);
// The index lines with the entry added ("name, n "): before the first line whose upper-cased
// name sorts after the upper-cased `placeBy`, else last; every old line kept as read.
std::vector<std::string> IndexLinesAdding(const std::vector<TurretIndexLine>& lines, const TurretIndexEntry& entry,
                                          const std::string& placeBy);
// The index lines without every line numbered `number`.
std::vector<std::string> IndexLinesDropping(const std::vector<TurretIndexLine>& lines, std::int16_t number);
// Rewrites the index with the entry added (a missing index counts as empty). An index that is
// there but damaged (IndexDamage::Refused) is left as it is and the failure names it.
Status AddTurretIndexEntry(const std::string& indexPath, const TurretIndexEntry& entry, const std::string& placeBy);
// Rewrites the index without the entries numbered `number`; a damaged index is left as it is.
Status DropTurretIndexEntries(const std::string& indexPath, std::int16_t number);

// Exactly `stationCount` stations, one a line from the top of the file: blanks around a field
// skipped, missing fields empty or 0, shape code, description and angle trimmed. A missing file,
// the lines from its end line on and the lines it lacks read as the blank turret's line of their
// row, and so does a line whose position is not one of the layout's (1 to `layoutStations`). A
// file without its end line is cut short and fails, naming it.
Result<std::vector<TurretFileStation>> ReadTurretStations(const std::string& path, int stationCount,
                                                          int layoutStations);
// A station line as the tool library window writes it: the nine fields joined by commas, the
// position and the type in decimal, dimensions as plain decimals with a "0" before a point.
std::string TurretWindowLine(const TurretFileStation& station);
// Copies a station file, replacing the target once the copy is complete.
Status CopyTurretFile(const std::string& turretPrefix, std::int16_t from, std::int16_t to);
// The number a new turret or copy gets: the first without a station file. Fails when every
// number up to 32767 has one.
Result<std::int16_t> NewTurretNumber(const std::string& turretPrefix);
// ---- Steps on a turret and the index together ----

// The turn on a library's turret index, held by every step that numbers a turret or changes the
// index with its station files, so that two programs doing so take turns. A missing index is
// first made empty, unless it was lost beside saved turrets' files (LostTurretIndex): those
// steps' reads of the index then fail naming it. Without an index, nothing is taken. A program
// that holds it past the wait's bound stops the step: the failure names it.
Status TakeTurretIndexTurn(RewriteLock& lock, const std::string& turretPrefix);

// Settles the turrets folder before a step on a turret and the index: what a program that died
// in such a step (or any other) left is completed forward; a note that cannot be settled stands,
// and the failure names it with what to do (SettleToolingFolderOf). The caller holds the index turn.
Status SettleTurretSteps(const std::string& turretPrefix);
// The same, for a caller that does not hold the index turn.
Status FinishTurretSteps(const std::string& turretPrefix);

// Makes turret `to` a copy of turret `from`'s station file and, with `entry`, adds its index
// entry (placed by `placeBy`, see IndexLinesAdding) in the same step: both stand, or neither.
// The caller holds the index turn and numbered `to` under it.
Status CopyTurretStep(const std::string& turretPrefix, std::int16_t from, std::int16_t to,
                      const TurretIndexEntry* entry, const std::string& placeBy);
// Writes a new turret's station file (the station lines and "******") and adds its index entry
// (placed by its own name) in the same step: both stand, or neither. The caller holds the index
// turn and numbered the entry under it.
Status NewTurretStep(const std::string& turretPrefix, const TurretIndexEntry& entry,
                     const std::vector<std::string>& stationLines);
// Deletes turret `number`: its index lines and its station file (when there is one), as one step
// of the step journal. The caller holds the index turn. Where either cannot be changed, both
// stay as they were and the failure names the file.
Status DeleteTurretStep(const std::string& turretPrefix, std::int16_t number);

// A turret name (trimmed): 1 to 32 letters, digits, blanks and "&()+-._", no blank first.
bool IsTurretName(const std::string& name);
// The refusal of a typed turret name, trimmed: `message` and the rule it breaks (it stands in the
// programs made with it), "" when it is a turret name that a program can carry.
std::string TurretNameRefusal(std::string_view message, const std::string& name);

}  // namespace tarnivex
