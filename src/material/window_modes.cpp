/*
 * Turns the mode number an editor is opened with into a row of flags, from one table for materials
 * and one for settings. The rows are constants that last as long as the program, so a returned
 * reference stays valid.
 */
#include "material/window_modes.h"

namespace tarnivex {
namespace {

constexpr MaterialEditorMode kMaterialEditorModes[] = {
    //  mode              new    request database
    {kAddMaterial,       true,  false,  true},
    {kEditMaterial,      false, false,  true},
    {kRequestMaterial,   false, true,   false},
};
// Returned for a mode the table lacks: all its flags are false, and its Mode is this constant, not
// the number asked for.
constexpr MaterialEditorMode kOtherMaterialMode{kNoMaterialAction, false, false, false};

constexpr SettingsEditorMode kSettingsEditorModes[] = {
    //  mode                  new    request manager
    {kAddSettings,           true,  false,  true},
    {kEditSettings,          false, false,  true},
    {kToolSettingsRequest,   false, true,   false},
};
constexpr SettingsEditorMode kOtherSettingsMode{kNoSettingsAction, false, false, false};

}  // namespace

const MaterialEditorMode& MaterialEditorModeOf(std::int16_t mode) {
    for (const MaterialEditorMode& row : kMaterialEditorModes)
        if (row.Mode == mode) return row;
    return kOtherMaterialMode;
}

const SettingsEditorMode& SettingsEditorModeOf(std::int16_t mode) {
    for (const SettingsEditorMode& row : kSettingsEditorModes)
        if (row.Mode == mode) return row;
    return kOtherSettingsMode;
}

}  // namespace tarnivex
