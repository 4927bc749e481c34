// The modes of the material programs' windows, by name, and what each mode does differently:
// one row per mode, which the windows only apply.
#pragma once

#include <cstddef>
#include <cstdint>

#include "common/list_selection.h"

namespace tarnivex {

// MaterialProgramState::MaterialMode.
enum MaterialModeValue : std::int16_t {
    kNoMaterialAction = 0,
    kAddMaterial = 1,
    kEditMaterial = 2,
    kDeleteMaterials = 3,
    kRequestMaterial = 4,  // the material a request names, in the program's only window
    kMaterialBends = 6,
};

// MaterialProgramState::SettingsMode.
enum SettingsModeValue : std::int16_t {
    kNoSettingsAction = 0,
    kAddSettings = 1,
    kEditSettings = 2,
    kDeleteSettings = 3,
    kToolSettingsRequest = 4,  // a tool's set, asked for by a request
};

// The material database's finish frame.
enum FinishModeValue : std::int16_t { kNoFinishAction = 0, kDeleteFinishes = 3 };

// The stock manager's StockMode.
enum StockModeValue : std::int16_t { kNoStockAction = 0, kAddStock = 1, kEditStock = 2, kDeleteStock = 3 };

// The material editor in one mode.
struct MaterialEditorMode {
    std::int16_t Mode;
    bool NewMaterial;      // no name chosen in the list, the values of "Default"
    bool RequestMaterial;  // the request's material, its name shown in a box that is not edited
    bool FromDatabase;     // opened by the database window, which goes on: the unload ends the mode
};
// The row of a mode; a mode without one edits the current material as a request's editor does.
const MaterialEditorMode& MaterialEditorModeOf(std::int16_t mode);

// The punching-settings editor in one mode.
struct SettingsEditorMode {
    std::int16_t Mode;
    bool NewSettings;  // no name chosen in the list, the values of record 1
    bool ToolRequest;  // the request's set: read from the request, another set chosen loads it,
                       // an empty name is allowed and OK answers the request
    bool FromManager;  // opened by the settings manager, which goes on: the unload ends the mode
};
// The row of a mode; a mode without one edits the current set, as the manager's edit does.
const SettingsEditorMode& SettingsEditorModeOf(std::int16_t mode);

// A manager window's list frame for one menu command: the mode it starts, the list shown (1 one
// entry, 2 several), the frame's title and how the list is filled.
struct ManagerListMode {
    std::int16_t Mode;
    std::size_t List;
    const char* Caption;
    bool IncludeDefault;  // the filler's include flag: "Default", or the stock's marked item
    ListSelection SelectionMode;
};
inline constexpr ManagerListMode kEditMaterialList{kEditMaterial, 1, "Edit Material", true, kSelectFirst};
inline constexpr ManagerListMode kDeleteMaterialList{kDeleteMaterials, 2, "Delete Materials", false, kSelectNone};
inline constexpr ManagerListMode kMaterialBendsList{kMaterialBends, 1, "Bend Allowances", true, kSelectFirst};
inline constexpr ManagerListMode kEditSettingsList{kEditSettings, 1, "Edit Settings", true, kSelectFirst};
inline constexpr ManagerListMode kDeleteSettingsList{kDeleteSettings, 2, "Delete Settings", false, kSelectNone};
inline constexpr ManagerListMode kEditStockList{kEditStock, 1, "Edit Sheet Stock", true, kSelectFirst};
inline constexpr ManagerListMode kDeleteStockList{kDeleteStock, 2, "Delete Sheet Stock", true, kSelectNone};

}  // namespace tarnivex
