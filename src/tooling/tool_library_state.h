// The tool library program's own state, beside the `Suite` context: owned by its main, passed
// to the main window and to the dialogs and editors it opens. Nothing here is global.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>

#include "drawing/entity.h"
#include "tooling/tool_library.h"
#include "tooling/turret_state.h"

namespace tarnivex {

// Tool shape numbers: 1 to 13 the shapes "A" to "M", 14 Special, 21 Router (file "A").
inline constexpr int kSpecialShape = 14;
inline constexpr int kRouterShape = 21;
// Entries a station-type list can hold: every punching type of the machine.
inline constexpr std::size_t kStationListLimit = 64;

// Which list the tool list panel holds.
enum ToolListModeValue : std::int16_t { kNoList = 0, kAddList = 1, kEditList = 2, kDeleteList = 3 };

// The library dialog's mode, as the menu entry numbers it.
enum LibraryModeValue : std::int16_t { kNoLibraryDialog = 0, kSelectLibrary = 1, kCreateLibrary = 2, kDeleteLibrary = 3 };

struct ToolLibraryState {
    bool RouterMachine = false;     // from the start-up: the machine routes, its tools are routers
    std::int16_t ToolShapeNumber = 1;
    char ToolShapeLetter = 'A';
    std::int16_t ToolListMode = kNoList;
    std::int16_t EditRecord = 0;    // record of the tool in hand; 0 none or a new tool
    // The tool in hand as the edit list showed it: the editor finds it by what it held.
    ChosenTool EditTool;
    bool AddingTools = false;       // the add loop goes on after the editor closes
    std::int16_t DefaultToolSlot = 0;  // 1 X shearing, 2 Y shearing, 3 clearing, 4 nibbling
    std::int16_t LibraryMode = kNoLibraryDialog;  // a LibraryModeValue
    std::string SpecialToolName;
    // The folder special-tool drawings were last exported to; empty: the program's drive.
    std::string ExportPath;
    // The station-type entries the shape editors preselect, by list position.
    std::array<bool, kStationListLimit> StnLidx{};
    // True while a form fills its lists: its Click handlers then do nothing.
    bool FillingLists = false;
    // The hand-over between the turret window and the station tool chooser: only Tool counts.
    DrawingEntity ChosenToolEntity;
    // The standard-turret menu's action, turret in hand, chooser entries and working turret.
    TurretWindowState Turrets;
};

}  // namespace tarnivex
