// The tool library window's standard-turret state: the open action, the turret in hand, the
// chooser's entries and the working turret, one element per station position.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "tooling/turret_index.h"

namespace tarnivex {

// The open turret action: 60 plus the menu entry, 162 while a copy's name is typed.
enum TurretModeValue : std::int16_t {
    kNoTurretAction = 0,
    kCreateTurret = 61,
    kDuplicateTurret = 62,
    kEditTurret = 63,
    kDeleteTurret = 64,
    kPrintTurret = 65,
    kNameTurretCopy = 162,
};

// An entry of the standard-turret menu: the mode it starts, the title of the frame it opens,
// whether a new name is typed there (else saved turrets are chosen) and whether several turrets
// are chosen at once.
struct TurretMenuAction {
    std::int16_t Mode;
    const char* Caption;
    bool NewName;
    bool SeveralTurrets;
};
inline constexpr TurretMenuAction kTurretMenuActions[] = {
    {kCreateTurret, "Create Turret", true, false},
    {kDuplicateTurret, "Duplicate Turret", false, false},
    {kEditTurret, "Edit Turret", false, false},
    {kDeleteTurret, "Delete Turret(s)", false, true},
    {kPrintTurret, "Print Turret", false, false},
};
// The action of menu entry `index` (1 to 5, in the menu's order); nullptr for another index.
inline const TurretMenuAction* TurretMenuActionOf(int index) {
    constexpr int count = static_cast<int>(std::size(kTurretMenuActions));
    return index >= 1 && index <= count ? &kTurretMenuActions[index - 1] : nullptr;
}

// Element i is the station position of row i of the turret list.
struct WorkingTurret {
    std::vector<std::string> TurretShapeCodes;
    std::vector<std::string> TurretDescriptions;
    std::vector<std::array<float, 4>> TurretDims;  // mm
    std::vector<std::int16_t> TurretStationTypes;
};

struct TurretWindowState {
    std::int16_t TurretMode = kNoTurretAction;
    TurretIndexEntry CurrentTurret;               // Number 0: no number yet
    std::vector<TurretIndexEntry> TurretEntries;  // element k: row k of the chooser
    WorkingTurret Turret;
    // True while the program itself moves the current row of the turret list.
    bool ListUpdateFlag = false;
};

}  // namespace tarnivex
