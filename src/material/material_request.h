// The material programs' start request "Settings.cfg" (in the program directory), the state
// their windows share, the dispatch of a request's mode and the reply of a tool's request.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "common/suite.h"
#include "material/window_modes.h"

namespace tarnivex {

class Ui;

inline constexpr const char* kRequestFileName = "Settings.cfg";

// Request modes.
inline constexpr std::int16_t kRequestMaterialDatabase = 1;
inline constexpr std::int16_t kRequestMaterialEditor = 2;
inline constexpr std::int16_t kRequestSettingsManager = 4;
inline constexpr std::int16_t kRequestToolSettings = 5;
inline constexpr std::int16_t kRequestExport = 10;

// Shared by the windows of one run of a material program.
struct MaterialProgramState {
    std::int16_t RequestMode = 0;   // 0 when there is no request
    std::int16_t MaterialMode = kNoMaterialAction;  // a MaterialModeValue
    std::int16_t SettingsMode = kNoSettingsAction;  // a SettingsModeValue
    std::string CurrentMaterial;
    std::int32_t CurrentSettingsIndex = 0;
    std::string CurrentSettingsName;
    bool ShowingSettings = false;   // a set is being put into the editor's controls
};

// Path of the request file.
std::string RequestFilePath(const Suite& suite);

// Values of a request text: separated by commas or line ends, blanks around dropped, a value in
// double quotes taken without them (a comma inside the quotes stays).
std::vector<std::string> SplitRequestValues(const std::string& text);
// The values of the request file; nullopt when there is none.
std::optional<std::vector<std::string>> ReadRequestValues(const Suite& suite);
// Writes the request file anew: one value a line, then "******". An existing file whose name
// differs only in letter case is the one replaced.
Status WriteRequestValues(const Suite& suite, const std::vector<std::string>& values);

// The mode a value names: a whole number that fits an Integer; nullopt otherwise.
std::optional<std::int16_t> RequestModeValue(const std::string& value);

// What the program does for its request.
enum class MaterialAction {
    EndProgram,        // no request, or a mode this program does not serve
    MaterialDatabase,  // mode 1
    MaterialEditor,    // mode 2, kRequestMaterial
    SettingsManager,   // mode 4
    SettingsEditor,    // mode 5, kToolSettingsRequest
    Export,            // mode 10: export the job's settings, then end
};

// Reads the request's mode into RequestMode (0 without a request, or for a first value that is
// not a whole number) and gives the action, setting the editor modes the action needs. Nothing
// is written.
MaterialAction DispatchRequest(const Suite& suite, MaterialProgramState& state);

// Mode 2: CurrentMaterial from the request's second value, trimmed.
void ReadMaterialRequest(const Suite& suite, MaterialProgramState& state);
// Mode 5: CurrentMaterial, CurrentSettingsIndex (1 when below 1 or beyond the store) and
// CurrentSettingsName.
void ReadSettingsRequest(const Suite& suite, MaterialProgramState& state);

// The reply of mode 5 after OK: the mode and the record number as " n ", the material
// unchanged, "******"; through a temporary file.
Status WriteSettingsReply(const Suite& suite, const MaterialProgramState& state, std::int32_t record);

// Makes sure the current machine has "Default.mtl" and record 1 "Default" of "Punch.stg" in the
// running program's layouts; record 1 gets its name back when it carries another one, its
// values kept. A store that is there but cannot be used (ReadSettingsStore) fails untouched.
Status CreateDefaultFiles(const Suite& suite);

// The program's start-up: the suite and the current machine, the default files, then the
// material "Default" with its tool library.
Status InitialiseMaterialProgram(Suite& suite, Ui& ui);

// A material program's start: the start-up (a failure is shown and gives a non-zero exit
// status), the request's action, and for mode 10 the export, which starts as the job's other
// programs do (the job lock, the job's folder still there: program/job/job_lock.h). Action is
// what is left to serve: one of the windows, or EndProgram.
struct MaterialStart {
    MaterialAction Action = MaterialAction::EndProgram;
    int ExitStatus = 0;
};
MaterialStart MaterialProgramMain(Suite& suite, Ui& ui, MaterialProgramState& state);

}  // namespace tarnivex
