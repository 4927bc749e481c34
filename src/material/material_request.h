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

// Who wrote a request: its process and that process's start (as ProcessStartTime gives it). The
// writer names itself on one line after "******", which no reader of the values reaches, so
// that a request is read, replaced and removed only by the program it was made for and the one
// that made it: "Settings.cfg" has a fixed name, and programs of several roads share it.
struct RequestWriter {
    int Process = 0;
    unsigned long long Started = 0;
    bool operator==(const RequestWriter&) const = default;
};
RequestWriter ThisRequestWriter();
// The line after "******" that names the writer.
std::string RequestWriterLine(const RequestWriter& writer);
// The writer still runs (the same process, not another that got its number).
bool RequestWriterRuns(const RequestWriter& writer);

// Shared by the windows of one run of a material program.
struct MaterialProgramState {
    std::int16_t RequestMode = 0;   // 0 when there is no request
    std::optional<RequestWriter> Requester;  // who wrote the request served; none named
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
// The request file's values and the writer it names (none for a request that names none, as an
// older program wrote it); nullopt when there is no request.
struct RequestFile {
    std::vector<std::string> Values;
    std::optional<RequestWriter> Writer;
};
std::optional<RequestFile> ReadRequest(const Suite& suite);
// The writer named by a request's text: the line after the first "******".
std::optional<RequestWriter> RequestWriterOf(const std::string& text);
// Writes the request file anew: one value a line, "******", then the writer (this program when
// none is given). An existing file whose name differs only in letter case is the one replaced.
Status WriteRequestValues(const Suite& suite, const std::vector<std::string>& values);
Status WriteRequestValues(const Suite& suite, const std::vector<std::string>& values, const RequestWriter& writer);

// A program's own request for the material program it is about to start: written under the job
// lock (the user is told of a job that runs and chooses to wait or not; a road's programs hold
// it already), never over the request of another program that still runs, which fails
// naming it (kRequestInUse). A failure already shown is marked so.
inline constexpr const char* kRequestInUse = "Material Request In Use By ";
Status PlaceRequest(const Suite& suite, Ui& ui, const std::vector<std::string>& values);
// What the user is told of a request not placed: the program whose request is there, then the
// file; any other failure as it reads.
std::string RequestNotPlacedText(const Status& placed);
// Removes the request when it is still the one `writer` wrote (for none: one that names none);
// another's stays. False when it cannot be removed.
bool RemoveRequestOf(const Suite& suite, const std::optional<RequestWriter>& writer);
inline bool RemoveOwnRequest(const Suite& suite) { return RemoveRequestOf(suite, ThisRequestWriter()); }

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
// unchanged, "******", the request's writer; through a temporary file.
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
