// What the turret dialog's station and turret buttons do to its rows, without the dialog: the
// station choice of one row, loading and saving a named turret of the machine, and the
// read-only view of the program turret's file. The form shows a `TurretModel` and calls these.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "common/suite.h"
#include "platform/status.h"
#include "program/generator/turret_model.h"
#include "tooling/turret_index.h"

namespace tarnivex {

// ---- Station choice ----

struct StationChoice {
    bool Acts = false;   // false: no row selected, or the cutting tool's row
    bool Opens = false;  // the row's station type lies in 0 to 64: the station view opens
    std::string TypeName;                // trimmed name of the row's station type
    std::vector<std::int16_t> Stations;  // free stations of the row's type, in station order
};
// The stations offered to the selected row. The row's own station is not free, so not offered.
StationChoice StationChoiceFor(const Suite& suite, const TurretModel& model, std::int16_t cuttingToolType);

// The selected row takes the station; its old station (if any) becomes free again.
void GiveSelectedRowStation(Suite& suite, TurretModel& model, std::int16_t station);

// The selected row's station is freed and the row shows "0". Nothing without a selected row or
// on the cutting tool's row; false when nothing changed.
bool TakeSelectedRowStationAway(Suite& suite, TurretModel& model, std::int16_t cuttingToolType);

// ---- Saved turrets ----

inline constexpr const char* kNoSavedTurretsMessage = "No Saved Turrets";
inline constexpr const char* kInvalidTurretNameMessage = "Invalid Turret Description";
inline constexpr const char* kNoTurretNumberMessage = "No Free Turret Number: The Turret Is Not Saved !";
inline constexpr const char* kUntooledTurretTitle = "Untooled Turret Layout";
inline constexpr int kTurretNameLength = 32;
inline constexpr int kTurretViewRows = 21;

// Entries of the machine's turret index numbered above 0, in file order, up to its first empty,
// "******" or comma-less line; the file's last line is never taken. No index: none. An index
// that is not what its format says fails naming its line (IndexDamage::Refused), here and
// where the dialog saves a turret into it.
Result<std::vector<ProgramTurret>> SavedTurretEntries(const Suite& suite);

// Each row takes the station in which the turret holds its tool (the last line whose text is
// the row's key), or 0; the rows' stations leave the free set, freed ones return to it. The
// turret becomes the program turret. A missing or short turret file, or a line naming a
// station outside the station table, gives the rows concerned station 0. The turret is the one
// the list showed: read under the index's turn while the index still lists its number and name;
// one another program deleted since (its number perhaps gone to another) is not loaded, and the
// failure names it.
Status LoadSavedTurret(Suite& suite, TurretModel& model, const ProgramTurret& turret);

// Every row, the cutting tool's too, has a station above 0 and no two rows share one.
bool RowsReadyToSave(const TurretModel& model);

// Names are checked by TurretNameRefusal (tooling/turret_index.h), as the tool library checks them.

struct SaveTarget {
    std::int16_t Number = 0;  // 0: no number left for a new turret
    bool Exists = false;      // an index entry of that name (any letter case)
    bool Ask = false;         // it is not the program turret's own name: ask before overwriting
};
// The number a turret of this name (trimmed, checked) is saved under: that of the first index
// entry of the name, else the lowest number without a turret file.
Result<SaveTarget> SaveTargetFor(const Suite& suite, const TurretModel& model, const std::string& name);

// "Turret \"name\"\n\nAlready Exists!  Overwrite it ?"
std::string OverwriteTurretQuestion(const std::string& name);

// The rows' stations into the program turret's file (a new file starts from the untooled
// turret; an existing one first loses every tool of the rows, then the rows' stations take
// their tools), and its entry into the index, sorted by upper-cased name: both replaced as one
// step, under the index's turn that every program numbering or listing a turret takes. Under
// that turn the number is decided again: a new turret whose number another program took
// meanwhile takes the first free one; a name that another program saved meanwhile is refused
// (it is overwritten only after the question). A turret file or index that is there but
// damaged is never written over. The saved-turret count and "Load Turret" follow the index.
Status WriteSavedTurret(Suite& suite, TurretModel& model);

// ---- The turret view ----

// One row per station line of the program turret's file: STN, TYPE, SHAPE, SIZE, ANGLE.
std::vector<std::array<std::string, 5>> TurretViewRows(const Suite& suite, std::int16_t turretNumber);
// The trimmed turret name, or "Untooled Turret Layout".
std::string TurretViewTitle(const ProgramTurret& turret);

}  // namespace tarnivex
