// The export of a job's punching settings: for every settings record that a tool of the working
// drawing "Progsplt.drw" uses, a file "PnchStg.<n>" in the program directory holding that set's
// values resolved against the drawing's material, under the machine's post-parameter names.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "common/suite.h"
#include "material/material_file.h"
#include "material/material_request.h"
#include "material/punch_settings.h"
#include "program/job/work_files.h"

namespace tarnivex {

inline constexpr std::string_view kWorkingDrawingName = kSplitDrawingName;

// The exports are named this stem with the settings record number as extension.
inline constexpr std::string_view kPunchSettingsExportStem = kPunchSettingsStem;

// "PnchStg.<n>" in the program directory.
std::string PunchSettingsExportPath(const Suite& suite, std::int32_t record);

// The press function code of a set on a material: 10 x (function - 1) + (M-code - 1) for the
// functions nibbling to forming with a choice inside the function's group, else 0.
std::int16_t PressFunctionCode(const PunchSettings& settings, const MaterialRecord& material);

// The lines of one export: "name,value" for each value whose parameter line (lines 3 to 10 of
// the post-parameter file, given whole) names a parameter, then "******". The simple program
// exports the nibble increment and the feed rate only.
std::vector<std::string> PunchSettingsExportLines(const PunchSettings& settings, const MaterialRecord& material,
                                                  const std::vector<std::string>& parameterLines,
                                                  ProgramVariant variant);

// Writes the export of one record unless its file exists. A record number below 1 (a tool
// without a set) exports record 1, both as "PnchStg.1" and under the number itself, where the
// post processor looks for it. A store that cannot be used, a record beyond the store, a deleted
// set (IsDeletedSet), a record that holds no set, a post-parameter file that is not what its
// format says, a folder where the export goes, or an export that cannot be written fails naming
// the file and the record or line: no export is better than one with another set's values.
Status WritePunchSettings(const Suite& suite, std::int32_t record, const MaterialRecord& material);

// The settings record numbers whose exports request mode 10 writes for the working drawing:
// those of its tools, each once, in order. Empty without a readable working drawing.
std::vector<std::int32_t> ExportedSettingsNumbers(const Suite& suite);

// Request mode 10: the material from the drawing's header (CurrentMaterial), then every defined
// tool and second tool of records 2 to the header's count, in order, up to the first export
// that fails. Nothing happens without a readable working drawing.
Status UpdateDrawingSettings(const Suite& suite, MaterialProgramState& state);

}  // namespace tarnivex
