#include "program/generator/turret_choice.h"

#include <algorithm>
#include <cmath>

#include "common/numbers.h"
#include "common/text_format.h"
#include "common/tool_records.h"
#include "material/material_load.h"
#include "platform/atomic_file.h"
#include "platform/files.h"
#include "tooling/turret_index.h"

namespace tarnivex {
namespace {

int StationCount(const Suite& suite) { return static_cast<int>(suite.Stations.TurretLayout.size()) - 1; }

bool InTable(const Suite& suite, int station) { return station >= 1 && station <= StationCount(suite); }

void SetFree(Suite& suite, std::int16_t station, bool free) {
    if (InTable(suite, station)) suite.Stations.TurretLayout[static_cast<std::size_t>(station)].Free = free;
}

bool RowSelected(const TurretModel& m) { return m.Selected >= 0 && m.Selected < m.ToolCount; }

std::size_t Row(int k) { return static_cast<std::size_t>(k); }

void SetRowStation(const Suite& suite, TurretModel& m, int k, std::int16_t station, bool zeroText) {
    m.ToolStations[Row(k)] = station;
    m.ToolTexts[Row(k)][3] = station == 0 && zeroText ? std::string("0") : StationName(suite, station);
}

// The station lines of a turret file as far as the station table goes: line i of a missing or
// short file (or of one that cannot be read) is an empty station i.
std::vector<TurretFileStation> StationLines(const Suite& suite, const std::string& path) {
    std::vector<TurretFileStation> lines;
    if (FileExists(path)) {
        if (auto read = ReadTurretFile(path)) lines = std::move(*read);
    }
    const auto count = static_cast<std::size_t>(std::max(0, StationCount(suite)));
    if (lines.size() > count) lines.resize(count);
    for (std::size_t i = lines.size(); i < count; ++i) {
        TurretFileStation empty;
        empty.Station = static_cast<std::int16_t>(i + 1);
        lines.push_back(empty);
    }
    return lines;
}

std::string IndexPath(const Suite& suite) { return suite.Material.TurretBase + "lkp"; }

// The index as the dialog reads it; a missing index has no lines, unless it was lost beside its
// turrets. The dialog rewrites the index from what it read, so a damaged one is refused rather
// than cut down to its readable lines.
Result<std::vector<TurretIndexLine>> IndexLines(const Suite& suite) {
    if (!PathExists(IndexPath(suite))) {
        if (Status lost = LostTurretIndex(suite.Material.TurretBase); !lost) return lost;
        return std::vector<TurretIndexLine>{};
    }
    return ReadTurretIndexLines(IndexPath(suite), IndexLastLine::NotCompared, IndexDamage::Refused);
}

// The station lines of a turret file that a save starts from: a missing file gives empty
// stations, one that is there must read whole, for it is written over.
Result<std::vector<TurretFileStation>> StationLinesToRewrite(const Suite& suite, const std::string& path) {
    if (!PathExists(path)) return StationLines(suite, path);
    auto read = ReadTurretFile(path);
    if (!read) return read.Failure();
    return StationLines(suite, path);
}

// WriteSavedTurret's work, under the index's turn.
Status SaveUnderTurn(const Suite& suite, TurretModel& m) {
    const std::string& prefix = suite.Material.TurretBase;
    if (Status settled = SettleTurretSteps(prefix); !settled) return settled;
    // The index first: one that cannot take the entry leaves the turret file alone too.
    auto lines = IndexLines(suite);
    if (!lines) return lines.Failure();
    const std::string name = TrimBlanks(m.Turret.Name);
    std::int16_t listed = 0;
    bool numberListed = false;
    for (const TurretIndexLine& line : *lines) {
        if (listed == 0 && line.Entry.Number > 0 && EqualsIgnoreCase(line.Entry.Name, name)) listed = line.Entry.Number;
        if (line.Entry.Number == m.Turret.Number) numberListed = true;
    }
    // The name was free when the user chose it and names another program's turret now: it is
    // overwritten only once the user has been asked.
    if (listed > 0 && listed != m.Turret.Number)
        return Status::Failure(IndexPath(suite), "Turret \"" + name +
                                                     "\" Was Saved By Another Program Meanwhile: It Is Not "
                                                     "Overwritten Unasked. Save Again To Be Asked.");
    // A new turret's number, taken since it was chosen, gives way to the first free one.
    if (listed == 0 && (numberListed || PathExists(TurretFilePath(prefix, m.Turret.Number)))) {
        const std::int16_t free = FirstUnusedNumber(prefix);
        if (free == 0) return Status::Failure(IndexPath(suite), kNoTurretNumberMessage);
        m.Turret.Number = free;
    }
    const std::string file = TurretFilePath(prefix, m.Turret.Number);
    const std::string empty = ",,0,0,0,0,,0";
    std::vector<std::string> out;
    auto rowOfStation = [&](std::int16_t station) {
        for (int k = 0; k < m.ToolCount; ++k)
            if (m.ToolStations[Row(k)] == station) return k;
        return -1;
    };
    if (!PathExists(file)) {
        const auto untooled = StationLinesToRewrite(suite, TurretFilePath(prefix, 0));
        if (!untooled) return untooled.Failure();
        for (const TurretFileStation& line : *untooled) {
            const int k = rowOfStation(line.Station);
            out.push_back(TurretFileLine(line.Station, k >= 0 ? m.ToolKeys[Row(k)] : TurretLineText(line)));
        }
    } else {
        const auto stations = StationLinesToRewrite(suite, file);
        if (!stations) return stations.Failure();
        // First the rows' tools leave the stations the turret had them in, then each row's
        // station takes its tool; both passes are made before the file is replaced once.
        for (const TurretFileStation& line : *stations) {
            std::string text = TurretLineText(line);
            for (int k = 0; k < m.ToolCount; ++k)
                if (text == m.ToolKeys[Row(k)]) text = empty;
            const int k = rowOfStation(line.Station);
            if (k >= 0) text = m.ToolKeys[Row(k)];
            out.push_back(TurretFileLine(line.Station, text));
        }
    }
    out.push_back("******");
    // The turret file and its entry stand together, or neither does.
    return ReplaceGroup(prefix, std::string(kLibraryJournalExtension),
                        {{IntegerText(m.Turret.Number), JoinTextLines(out)},
                         {"lkp", JoinTextLines(IndexLinesWithEntry(*lines, {name, m.Turret.Number}))}});
}

std::string Dim(float value) { return FormatDecimal(value, -1); }

}  // namespace

StationChoice StationChoiceFor(const Suite& suite, const TurretModel& m, std::int16_t cuttingToolType) {
    StationChoice choice;
    if (!RowSelected(m)) return choice;
    const std::int16_t type = m.ToolTypes[Row(m.Selected)];
    if (type == cuttingToolType) return choice;
    choice.Acts = true;
    for (int s = 1; s <= StationCount(suite); ++s) {
        const TurretStation& station = suite.Stations.TurretLayout[static_cast<std::size_t>(s)];
        if (station.TypeNumber == type && station.Free) choice.Stations.push_back(static_cast<std::int16_t>(s));
    }
    if (type >= 0 && type <= 64) {
        choice.Opens = true;
        choice.TypeName = TrimBlanks(suite.Stations.StationTypes[static_cast<std::size_t>(type)].Name);
    }
    return choice;
}

void GiveSelectedRowStation(Suite& suite, TurretModel& m, std::int16_t station) {
    if (!RowSelected(m)) return;
    const std::int16_t old = m.ToolStations[Row(m.Selected)];
    if (old > 0) SetFree(suite, old, true);
    SetFree(suite, station, false);
    SetRowStation(suite, m, m.Selected, station, false);
}

bool TakeSelectedRowStationAway(Suite& suite, TurretModel& m, std::int16_t cuttingToolType) {
    if (!RowSelected(m) || m.ToolTypes[Row(m.Selected)] == cuttingToolType) return false;
    const std::int16_t old = m.ToolStations[Row(m.Selected)];
    if (old > 0) SetFree(suite, old, true);
    SetRowStation(suite, m, m.Selected, 0, true);
    return true;
}

Result<std::vector<ProgramTurret>> SavedTurretEntries(const Suite& suite) {
    auto lines = IndexLines(suite);
    if (!lines) return lines.Failure();
    std::vector<ProgramTurret> entries;
    for (const TurretIndexLine& line : *lines)
        if (line.Entry.Number > 0) entries.push_back({line.Entry.Number, line.Entry.Name});
    return entries;
}

Status LoadSavedTurret(Suite& suite, TurretModel& m, const ProgramTurret& turret) {
    std::vector<TurretFileStation> lines;
    {
        RewriteLock turn;
        if (Status turned = TakeTurretIndexTurn(turn, suite.Material.TurretBase); !turned) return turned;
        const auto index = IndexLines(suite);
        if (!index) return index.Failure();
        const bool listed = std::any_of(index->begin(), index->end(), [&](const TurretIndexLine& line) {
            return line.Entry.Number == turret.Number && EqualsIgnoreCase(TrimBlanks(line.Entry.Name), TrimBlanks(turret.Name));
        });
        if (!listed)
            return Status::Failure(IndexPath(suite), "The Turrets Have Changed Since Their List Was Read: Turret \"" +
                                                         TrimBlanks(turret.Name) +
                                                         "\" Is No Longer There As Listed.\n\nIt Was Not Loaded. Open The "
                                                         "List Again To See The Turrets As They Are Now.");
        lines = StationLines(suite, TurretFilePath(suite.Material.TurretBase, turret.Number));
    }
    m.Turret = turret;
    for (int k = 0; k < m.ToolCount; ++k) {
        std::int16_t s = 0;
        for (const TurretFileStation& line : lines)
            if (TurretLineText(line) == m.ToolKeys[Row(k)]) s = line.Station;
        // A station the machine's layout no longer has holds nothing for the program.
        if (!InTable(suite, s)) s = 0;
        const std::int16_t old = m.ToolStations[Row(k)];
        if (old > 0) SetFree(suite, old, true);
        if (s > 0) SetFree(suite, s, false);
        SetRowStation(suite, m, k, s, true);
    }
    // A station freed for one row but taken by an earlier one is taken again.
    for (int k = 0; k < m.ToolCount; ++k)
        if (m.ToolStations[Row(k)] > 0) SetFree(suite, m.ToolStations[Row(k)], false);
    return Status::Success();
}

bool RowsReadyToSave(const TurretModel& m) {
    for (int k = 0; k < m.ToolCount; ++k) {
        if (m.ToolStations[Row(k)] <= 0) return false;
        for (int j = k + 1; j < m.ToolCount; ++j)
            if (m.ToolStations[Row(j)] == m.ToolStations[Row(k)]) return false;
    }
    return true;
}

Result<SaveTarget> SaveTargetFor(const Suite& suite, const TurretModel& m, const std::string& name) {
    auto lines = IndexLines(suite);
    if (!lines) return lines.Failure();
    SaveTarget target;
    for (const TurretIndexLine& line : *lines) {
        if (line.Entry.Number > 0 && EqualsIgnoreCase(line.Entry.Name, name)) {
            target.Number = line.Entry.Number;
            target.Exists = true;
            target.Ask = !EqualsIgnoreCase(TrimBlanks(m.Turret.Name), name);
            return target;
        }
    }
    // None left: the number stays 0.
    target.Number = FirstUnusedNumber(suite.Material.TurretBase);
    return target;
}

std::string OverwriteTurretQuestion(const std::string& name) {
    return "Turret \"" + name + "\"\n\nAlready Exists!  Overwrite it ?";
}

Status WriteSavedTurret(Suite& suite, TurretModel& m) {
    const std::string prefix = suite.Material.TurretBase;
    // The number is decided again, and the turret file and its entry written, in one turn on the
    // index: the tool library or another generator may have saved or copied a turret meanwhile.
    Status saved;
    {
        RewriteLock turn;
        saved = TakeTurretIndexTurn(turn, prefix);
        if (saved) saved = SaveUnderTurn(suite, m);
    }
    if (!saved) return saved;
    m.SavedTurretCount = CountIndexEntries(suite, prefix);
    m.LoadTurretEnabled = m.SavedTurretCount >= 1;
    return Status::Success();
}

std::vector<std::array<std::string, 5>> TurretViewRows(const Suite& suite, std::int16_t turretNumber) {
    std::vector<std::array<std::string, 5>> rows;
    for (const TurretFileStation& line : StationLines(suite, TurretFilePath(suite.Material.TurretBase, turretNumber))) {
        std::array<std::string, 5> row;
        if (InTable(suite, line.Station)) {
            const TurretStation& station = suite.Stations.TurretLayout[static_cast<std::size_t>(line.Station)];
            row[0] = station.Label;
            if (station.TypeNumber >= 0 && station.TypeNumber <= 64)
                row[1] = TrimBlanks(suite.Stations.StationTypes[static_cast<std::size_t>(station.TypeNumber)].Name);
        }
        std::array<float, 4> d = line.Dims;
        if (suite.Imperial)
            for (float& x : d) x = static_cast<float>(RoundHalfEven(x / 25.4, 3));
        const std::string& s = line.ShapeCode;
        auto is = [&](const char* letters) {
            return s.size() == 1 && std::string(letters).find(s[0]) != std::string::npos;
        };
        const std::string angle = TrimBlanks(line.AngleText);
        if (is("ABJ")) row[3] = Dim(d[0]);
        else if (is("C")) row[3] = Dim(d[0]) + "r" + Dim(d[3]);
        else if (is("DFGHIL")) row[3] = Dim(d[0]) + "x" + Dim(d[1]);
        else if (is("E")) row[3] = Dim(d[0]) + "x" + Dim(d[1]) + "r" + Dim(d[3]);
        else if (is("K")) row[3] = Dim(d[0]) + "x" + Dim(d[1]) + "w" + Dim(std::fabs(d[2]));
        else if (is("M")) row[3] = Dim(d[0]) + "w" + Dim(d[2]) + "r" + Dim(d[3]);
        if (is("S")) {
            row[2] = "Special   ";
            row[3] = TrimBlanks(line.Description);
        } else if (is("ABCDEFGHIJKLM")) {
            row[2] = TrimBlanks(line.Description);
        }
        if (is("BCDEFGHIJKLMS")) row[4] = angle;
        rows.push_back(std::move(row));
    }
    return rows;
}

std::string TurretViewTitle(const ProgramTurret& turret) {
    const std::string name = TrimBlanks(turret.Name);
    return name.empty() ? std::string(kUntooledTurretTitle) : name;
}

}  // namespace tarnivex
