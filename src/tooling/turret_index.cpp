/*
 * Keeps a tool library's turrets as files that share one prefix: an index that ends in "lkp" and
 * one numbered station file per turret. Lists and rewrites of the index all take its lines through
 * one reader, which refuses a damaged or lost index before anything is written. Separate functions
 * build the new index lines without touching the disk; these are then written alone or in one step
 * with a station file. Nothing is held in memory between calls, so a caller takes the index turn
 * first, then picks a number, then runs the step.
 */
#include "tooling/turret_index.h"

#include <algorithm>
#include <cerrno>
#include <string_view>

#include "common/nc_text.h"
#include "common/numbers.h"
#include "common/text_format.h"
#include "platform/files.h"
#include "platform/rewrite_turn.h"
#include "platform/step_journal.h"
#include "common/tool_records.h"
#include "common/machine_list.h"
#include "material/material_load.h"
#include "tooling/tool_procedures.h"

namespace tarnivex {

namespace {

// The sign stands where a number of 0 or more gets its leading blank: 3 gives " 3 " and -3 gives
// "-3 ".
std::string PrintInteger(std::int16_t n) { return (n < 0 ? "" : " ") + IntegerText(n) + " "; }

// Every station file ends with its end line: one without it lost its last stations, which would
// read as empty ones (a station file of fewer lines before its end line is a turret made before
// the machine's turret grew).
Status TurretFileCut(const std::string& path, const std::vector<std::string>& lines) {
    // An end line anywhere in the file is enough; what follows it is not looked at.
    for (const std::string& line : lines)
        if (TrimSpace(line) == "******") return Status::Success();
    return Status::Failure(path, "Turret File Is Cut Short: It Has No End Line \"******\"")
        .AtLine(static_cast<std::int64_t>(lines.size()) + 1);
}

}  // namespace

namespace {

// The lines with the entry put before the first whose upper-cased name sorts after `placeBy`
// upper-cased (plain byte order), else last; lines numbered as the entry left out when asked.
std::vector<std::string> LinesWithEntry(const std::vector<TurretIndexLine>& lines, const TurretIndexEntry& entry,
                                        const std::string& placeBy, bool dropSameNumber) {
    // `placeBy` decides only the place, never the text written. A copy "Zeta" placed by its source
    // "Beta" in the index "Alpha", "Beta", "Delta" goes before "Delta", next to its source.
    const std::string key = ToUpper(TrimSpace(placeBy));
    const std::string own = TrimSpace(entry.Name) + "," + PrintInteger(entry.Number);
    std::vector<std::string> out;
    bool written = false;
    for (const TurretIndexLine& line : lines) {
        // Skipped before names are compared, so the line being replaced cannot mark the place for
        // its successor.
        if (dropSameNumber && line.Entry.Number == entry.Number) continue;
        // An equal name does not sort after the key, so the new entry lands behind it. `written`
        // keeps the entry to one line, since later names may sort after the key too.
        if (!written && ToUpper(line.Entry.Name) > key) {
            out.push_back(own);
            written = true;
        }
        // The text as read goes back, not one rebuilt from the entry, so a rewrite leaves the
        // other turrets' lines unchanged.
        out.push_back(line.Text);
    }
    if (!written) out.push_back(own);
    out.push_back("******");
    return out;
}

// The index's lines; a missing index has none. The lists and the rewrites take them only from
// an index that is what its format says: a damaged one is named, never shown or rewritten in part.
Result<std::vector<TurretIndexLine>> ReadIndexLinesOrNone(const std::string& indexPath) {
    // The path must end in the three letters "lkp": cutting them off gives the prefix that the
    // station files share.
    if (!PathExists(indexPath)) {
        // One lost beside its turrets is no empty index: rewritten from none, it would hide them.
        const std::string base = indexPath.substr(0, indexPath.size() - 3);
        if (Status lost = LostTurretIndex(base); !lost) return lost;
        return std::vector<TurretIndexLine>{};
    }
    return ReadTurretIndexLines(indexPath, IndexLastLine::Read, IndexDamage::Refused);
}

// Lenient reading for the tool library window: " 3 ,R,Slot,10,5,0,0,90,2" gives station 3,
// dimensions 10, 5, 0, 0, angle "90" and type 2. A position too large for 16 bits, such as 40000,
// becomes 0, which is no layout position, so ReadTurretStations puts the blank line there instead
// of failing.
TurretFileStation ParseStationLine(const std::string& line) {
    const auto items = SplitListFields(TrimSpace(line));
    auto item = [&](std::size_t k) { return k < items.size() ? TrimSpace(items[k]) : std::string(); };
    TurretFileStation s;
    const auto position = ToInteger16(LeadingNumber(item(0)));
    s.Station = position ? *position : 0;
    s.ShapeCode = item(1);
    s.Description = item(2);
    for (std::size_t d = 0; d < 4; ++d) s.Dims[d] = static_cast<float>(LeadingNumber(item(3 + d)));
    s.AngleText = item(7);
    const auto type = ToInteger16(LeadingNumber(item(8)));
    s.TypeNumber = type ? *type : 0;  // never used: the layout gives each position's type
    return s;
}

}  // namespace

// A turret saved under a new name also moves: its old line goes out by number, and the new one is
// placed by the new name.
std::vector<std::string> IndexLinesWithEntry(const std::vector<TurretIndexLine>& lines,
                                             const TurretIndexEntry& entry) {
    return LinesWithEntry(lines, entry, entry.Name, true);
}

// Lines already numbered as the entry stay, so the caller must bring a number that the index does
// not use yet.
std::vector<std::string> IndexLinesAdding(const std::vector<TurretIndexLine>& lines, const TurretIndexEntry& entry,
                                          const std::string& placeBy) {
    return LinesWithEntry(lines, entry, placeBy, false);
}

// Every line with the number goes, not just the first. The result is one longer than the lines
// kept because of the end line, which DeleteTurretStep counts on.
std::vector<std::string> IndexLinesDropping(const std::vector<TurretIndexLine>& lines, std::int16_t number) {
    std::vector<std::string> out;
    for (const TurretIndexLine& line : lines)
        if (line.Entry.Number != number) out.push_back(line.Text);
    out.push_back("******");
    return out;
}

// Includes entries numbered 0 or below, such as the working turret; ReadSavedTurrets leaves those
// out.
Result<std::vector<TurretIndexEntry>> ReadTurretEntries(const std::string& indexPath) {
    auto lines = ReadIndexLinesOrNone(indexPath);
    if (!lines) return lines.Failure();
    std::vector<TurretIndexEntry> entries;
    for (TurretIndexLine& line : *lines) entries.push_back(std::move(line.Entry));
    return entries;
}

Result<std::vector<TurretIndexEntry>> ReadSavedTurrets(const std::string& indexPath) {
    auto entries = ReadTurretEntries(indexPath);
    if (!entries) return entries.Failure();
    std::vector<TurretIndexEntry> saved;
    for (TurretIndexEntry& e : *entries)
        if (e.Number > 0) saved.push_back(std::move(e));
    return saved;
}

// With `savedOnly` a match is at least 1, so 0 can only mean that no name matched. Without it, 0
// may also be the number of the entry found.
std::int16_t FindTurretNumber(const std::vector<TurretIndexEntry>& entries, const std::string& name,
                              bool savedOnly) {
    const std::string wanted = TrimSpace(name);
    for (const TurretIndexEntry& e : entries) {
        if (savedOnly && e.Number < 1) continue;
        if (EqualsIgnoreCase(e.Name, wanted)) return e.Number;
    }
    return 0;
}

// Changes the index alone; CopyTurretStep and NewTurretStep add the entry together with its
// station file.
Status AddTurretIndexEntry(const std::string& indexPath, const TurretIndexEntry& entry, const std::string& placeBy) {
    const auto lines = ReadIndexLinesOrNone(indexPath);
    if (!lines) return lines.Failure();
    return WriteTurretIndex(indexPath, IndexLinesAdding(*lines, entry, placeBy));
}

// Writes the index even when no line has the number, unlike DeleteTurretStep, and leaves the
// station file in place.
Status DropTurretIndexEntries(const std::string& indexPath, std::int16_t number) {
    const auto lines = ReadIndexLinesOrNone(indexPath);
    if (!lines) return lines.Failure();
    return WriteTurretIndex(indexPath, IndexLinesDropping(*lines, number));
}

Result<std::vector<TurretFileStation>> ReadTurretStations(const std::string& path, int stationCount,
                                                          int layoutStations) {
    // Stays empty for a missing file, so the first row already counts as past the end and every
    // station comes from the blank turret.
    std::vector<std::string> lines;
    if (PathExists(path)) {
        auto read = ReadTextLines(path);
        if (!read) return read.Failure();
        if (Status cut = TurretFileCut(path, *read); !cut) return cut;
        lines = std::move(*read);
    }
    const std::vector<std::string> blank = BlankTurretLines(stationCount);
    std::vector<TurretFileStation> stations;
    // Once set it stays set, so nothing behind the end line is read as a station. With 20 stations
    // and a file of 16 lines before its end line, rows 0 to 15 are parsed and rows 16 to 19 are
    // blank.
    bool ended = false;
    for (int i = 0; i < stationCount; ++i) {
        const auto row = static_cast<std::size_t>(i);
        if (row >= lines.size() || TrimSpace(lines[row]) == "******") ended = true;
        TurretFileStation s;
        if (!ended) s = ParseStationLine(lines[row]);
        // An empty line within the file parses as position 0 and is replaced by its row's blank
        // line, but reading goes on; ReadTurretFile stops at such a line.
        if (ended || s.Station < 1 || s.Station > layoutStations) s = ParseStationLine(blank[row]);
        stations.push_back(std::move(s));
    }
    return stations;
}

// The position has no blanks around it here, and the text fields go out as they are;
// TurretFileLine with TurretLineText writes " 3 " and trims them.
std::string TurretWindowLine(const TurretFileStation& s) {
    std::string text = IntegerText(s.Station) + "," + s.ShapeCode + "," + s.Description;
    for (float d : s.Dims) text += "," + WithLeadingZero(FormatDecimal(d, -1));
    return text + "," + s.AngleText + "," + IntegerText(s.TypeNumber);
}

Status CopyTurretFile(const std::string& turretPrefix, std::int16_t from, std::int16_t to) {
    return CopyFileBytes(TurretFilePath(turretPrefix, from), TurretFilePath(turretPrefix, to));
}

// The number is not reserved: until a station file with it exists, another call can give the same
// one. The index turn must therefore be held from here until the step is done.
Result<std::int16_t> NewTurretNumber(const std::string& turretPrefix) {
    const std::int16_t n = FirstUnusedNumber(turretPrefix);
    if (n == 0) return Status::Failure("", "All Turret Numbers Are In Use !");
    return n;
}


Status TakeTurretIndexTurn(RewriteLock& lock, const std::string& turretPrefix) {
    if (!LostTurretIndex(turretPrefix)) return Status::Success();  // the steps' reads name it
    // The last argument is what a missing index is first made with: the end line alone, which is
    // an index without entries.
    const RewriteTurnEnd turn = TakeRewriteTurn(lock, turretPrefix + "lkp", JoinTextLines({"******"}));
    // Only a wait given up is a failure. Success therefore does not prove that the lock is held.
    return turn.GaveUp() ? turn.Failure : Status::Success();
}

Status SettleTurretSteps(const std::string& turretPrefix) { return SettleToolingFolderOf(turretPrefix).Failure(); }

Status FinishTurretSteps(const std::string& turretPrefix) { return SettleTurretSteps(turretPrefix); }

// The source and the index are both read before anything is replaced, so a failure in either
// leaves the files untouched. A null `entry` means that `to` is already listed, and only its
// station file is replaced.
Status CopyTurretStep(const std::string& turretPrefix, std::int16_t from, std::int16_t to,
                      const TurretIndexEntry* entry, const std::string& placeBy) {
    const std::string source = TurretFilePath(turretPrefix, from);
    const std::string found = ResolveExisting(source);
    if (found.empty()) return Status::SystemFailure(source, "Cannot Read File", ENOENT);
    auto bytes = ReadFileBytes(found);
    if (!bytes) return bytes.Failure();
    // Each name in the group is what follows the prefix: "5" is the station file of turret 5,
    // "lkp" the index.
    std::vector<GroupFile> files = {{IntegerText(to), std::move(*bytes)}};
    if (entry) {
        const auto lines = ReadIndexLinesOrNone(turretPrefix + "lkp");
        if (!lines) return lines.Failure();
        files.push_back({"lkp", JoinTextLines(IndexLinesAdding(*lines, *entry, placeBy))});
    }
    return ReplaceGroup(turretPrefix, std::string(kLibraryJournalExtension), files);
}

// `stationLines` come without the end line, which is added here; a file without it would be
// refused as cut short when read.
Status NewTurretStep(const std::string& turretPrefix, const TurretIndexEntry& entry,
                     const std::vector<std::string>& stationLines) {
    std::vector<std::string> station = stationLines;
    station.push_back("******");
    const auto lines = ReadIndexLinesOrNone(turretPrefix + "lkp");
    if (!lines) return lines.Failure();
    return ReplaceGroup(turretPrefix, std::string(kLibraryJournalExtension),
                        {{IntegerText(entry.Number), JoinTextLines(station)},
                         {"lkp", JoinTextLines(IndexLinesAdding(*lines, entry, entry.Name))}});
}

Status DeleteTurretStep(const std::string& turretPrefix, std::int16_t number) {
    const std::string indexPath = turretPrefix + "lkp";
    const auto lines = ReadIndexLinesOrNone(indexPath);
    if (!lines) return lines.Failure();
    // The index and the station file change in one step: a kill between them leaves no station
    // file that no entry lists, nor an entry without its file.
    FileStep step("Delete Turret " + IntegerText(number), turretPrefix + std::string(kLibraryJournalExtension));
    const std::vector<std::string> kept = IndexLinesDropping(*lines, number);
    // `kept` includes the end line: of 4 entries, none dropped gives 5 lines and the index is left
    // alone, one dropped gives 4 and it is rewritten. A missing index is likewise not created by a
    // delete.
    if (kept.size() != lines->size() + 1) step.Replace(indexPath, JoinTextLines(kept));
    step.Delete(TurretFilePath(turretPrefix, number));
    return step.Commit().Failure;
}

std::string TurretNameRefusal(std::string_view message, const std::string& name) {
    NameRules rules;
    rules.InPrograms = true;
    rules.AsPath = false;  // a line of the index: its number names the file
    return NameRefusal(message, name, rules);
}

// The length counts bytes and the letters are plain ASCII, so an accented letter is refused. A
// comma is refused as well, since it separates the name from the number in the index. A blank at
// the end passes, so the caller trims first.
bool IsTurretName(const std::string& name) {
    if (name.empty() || name.size() > 32 || name[0] == ' ') return false;
    for (const char ch : name) {
        const bool letter = (ch >= 'A' && ch <= 'Z') || (ch >= 'a' && ch <= 'z');
        const bool digit = ch >= '0' && ch <= '9';
        if (!letter && !digit && std::string_view(" &()+-._").find(ch) == std::string_view::npos) return false;
    }
    return true;
}

// The station number is left out, so the same tool gives the same text at any station. The field
// order must match what ReadTurretFile takes from items 1 to 8.
std::string TurretLineText(const TurretFileStation& s) {
    std::string text = TrimSpace(s.ShapeCode) + "," + TrimSpace(s.Description);
    for (float d : s.Dims) text += "," + FormatDecimal(d, -1);
    return text + "," + TrimSpace(s.AngleText) + "," + IntegerText(s.TypeNumber);
}

// An empty station 3 becomes " 3 ,,,0,0,0,0,,0": the number, the comma added here, then the text
// with its own two leading commas.
std::string TurretFileLine(std::int16_t station, const std::string& text) { return PrintInteger(station) + "," + text; }

Status WriteTurretFile(const std::string& path, const std::vector<std::string>& stationLines) {
    std::vector<std::string> lines = stationLines;
    lines.push_back("******");
    return WriteTextLines(path, lines);
}

// Unlike WriteTurretFile it adds no end line: `lines` must already close with "******", as the
// functions that build index lines leave them.
Status WriteTurretIndex(const std::string& path, const std::vector<std::string>& lines) {
    return WriteTextLines(path, lines);
}

// Strict where ReadTurretStations is lenient: a missing file or a number beyond 16 bits, such as
// 40000, fails. Text fields keep their blanks here, and TurretLineText trims them later.
Result<std::vector<TurretFileStation>> ReadTurretFile(const std::string& path) {
    const auto lines = ReadTextLines(path);
    if (!lines) return Status::NotRead(path, "Turret File", lines.Failure());
    if (Status cut = TurretFileCut(path, *lines); !cut) return cut;
    std::vector<TurretFileStation> stations;
    for (std::size_t i = 0; i < lines->size(); ++i) {
        const std::string line = TrimSpace((*lines)[i]);
        // An empty line ends the list too, so the result can hold fewer stations than the file has
        // lines.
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

// The prefix is joined with no separator, and number 0 gives the working turret's file, which no
// saved turret uses.
std::string TurretFilePath(const std::string& turretPrefix, std::int16_t number) {
    return turretPrefix + IntegerText(number);
}

}  // namespace tarnivex
