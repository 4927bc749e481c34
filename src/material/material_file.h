// The machine's material files ("<MaterialDirectory><name>.mtl"): settings lines "label : value"
// ending with "******". The material programs write 22 lines (description, type code,
// thickness, weight, tensile strength, finish, tool library, maximum and default nibble
// increment, then feed rate, ram speed, function, six M-codes and four switches). The common
// library reads the first lines by field number.
#pragma once

#include <array>
#include <cstdint>
#include <map>
#include <set>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "common/suite.h"

namespace tarnivex {

// Labels of the material programs' layout, line 1 first.
inline constexpr std::array<std::string_view, 22> kMaterialLabels = {
    "Description",
    "Type Code",
    "Thickness (mm)",
    "Weight (kg/m2)",
    "Tensile Strength (N/mm2)",
    "Finish",
    "Tool Library",
    "Maximum Nibble Increment (mm)",
    "Default Nibble Increment (mm)",
    "Default Feed Rate (%)",
    "Default Ram Speed",
    "Default Function (1-7)",
    "Default Nibbling M-Code",
    "Default Punching M-Code",
    "Default Slitting M-Code",
    "Default Knockout M-Code",
    "Default Marking M-Code",
    "Default Forming M-Code",
    "Full Stroke as Default",
    "Ignore Pressure as Default",
    "Post Punch Delay as Default",
    "Air Blow as Default",
};

// A field's value: a number or a text.
using MaterialValue = std::variant<double, std::string>;

// Number of a MaterialValue (a text reads as its numeric prefix) and text of one.
double MaterialNumber(const MaterialValue& value);
std::string MaterialText(const MaterialValue& value);

// How the lines after the sixth are taken. Common: lines 7-9 are the punching group (fields
// 11-13) on a punching machine, then three profiling lines (fields 21-23) on a profiling one.
// ToolLibraryAndPost (the tool library and the post processor): on a profiling machine line 7
// gives field 11, line 8 field 13 and line 9 field 23; fields 12, 21 and 22 stay 0.
enum class MaterialReadForm { Common, ToolLibraryAndPost };

struct MaterialFields {
    std::string Name;     // field 0: the material actually read (requested, or "Default")
    std::string File;     // its path; empty when not even "Default.mtl" exists
    // Fields read from the file, by field number. A field the machine does not read is absent
    // (it reads as 0 or empty); so is a field whose line lies beyond a short file's end.
    std::map<int, MaterialValue> Values;
    // The file ended before every line that the machine type asks for (or could not be read):
    // the fields whose lines it lacks.
    bool Short = false;
    std::set<int> Lacking;
    // The file is there but MaterialFileFault refuses it: it is skipped, every field lacking.
    Status Fault;
};

// Why a material file that is there cannot be used: it cannot be read, a line before "******"
// holds a control character, or a line whose value is a number in every layout (lines 2 to 5,
// and 8 on) holds other text. Success for a sound file and for one that is not there.
Status MaterialFileFault(const std::string& path);

// Path of a material's file: MaterialDirectory, the trimmed name, ".mtl".
std::string MaterialFilePath(const Suite& suite, const std::string& name);

// Reads a material: the trimmed name, or "Default" when that material has no file (or the name
// is not a plain file name). Profiling values are taken only from lines that are not lines of
// the material programs' layout: a file those programs wrote holds no profiling values, and
// its feed rate, ram speed or nibble lines are never read as profiling values.
MaterialFields ReadMaterialFields(const Suite& suite, const std::string& name,
                                  MaterialReadForm form = MaterialReadForm::Common);

// One field of a material: 0 (or empty for the texts) for a field that was not read, an empty
// text for a field number that does not exist. Callers that must tell a short file apart use
// ReadMaterialFields.
MaterialValue ReadMaterial(const Suite& suite, const std::string& name, int field,
                           MaterialReadForm form = MaterialReadForm::Common);

// ---- The material programs' record -------------------------------------------------------
// The full material program reads and writes all 22 lines; the simple one the first 10 (its
// type code is always 0). Each line is the label filled with blanks to 29 characters, " : "
// and the value.

struct MaterialRecord {
    std::string Description;
    std::int16_t TypeCode = 0;  // 0 mild steel, 1 stainless, 2 aluminium
    float Thickness = 1.5f;
    float Weight = 1.0f;
    float TensileStrength = 1.0f;
    std::string Finish;
    std::string ToolLibrary = "Full Library";
    float MaxNibble = 8.0f;
    float DefaultNibble = 2.0f;
    std::int16_t DefaultFeed = 100;
    std::int16_t RamSpeed = 6;  // 1..6
    std::int16_t Function = 1;  // 1 none, 2 nibbling .. 7 forming
    std::array<std::int16_t, 6> MCode = {1, 1, 1, 1, 1, 1};
    std::int16_t FullStroke = 0;  // the four switches: -1 on, 0 off
    std::int16_t IgnorePressure = 0;
    std::int16_t PostPunchDelay = 0;
    std::int16_t AirBlow = 0;
    bool operator==(const MaterialRecord&) const = default;
};

// Lines a material program keeps before "******": 10 (simple program) or 22.
std::size_t MaterialLineCount(ProgramVariant variant);
// One line: label `line` (1..22) filled to 29, " : ", value.
std::string MaterialLine(std::size_t line, const std::string& value);
// The values of a material without a file (Description empty).
MaterialRecord DefaultMaterialRecord(ProgramVariant variant);
// The program's "Default.mtl", line by line, "******" last.
std::vector<std::string> DefaultMaterialLines(ProgramVariant variant);
// The lines the material editor writes for a record, "******" last.
std::vector<std::string> MaterialFileLines(const MaterialRecord& record, ProgramVariant variant);

// Reads the named material of the current machine in the running program's layout. Description
// is the trimmed name. No file (or a name that is not a plain file name) gives the defaults; a
// short file the defaults for the lines it lacks. Whole numbers are rounded halves to even;
// the full layout brings type code, ram speed, function and switches into their ranges.
MaterialRecord ReadMaterialRecord(const Suite& suite, const std::string& name);
// ReadMaterialRecord for the editor and the export, which rewrite or pass on every line: a file
// that is there but damaged fails, naming it, the line and the cause, where MaterialFileFault
// does and where it does not end with its end line "******" (it was cut: the editor's values
// would be made up).
Result<MaterialRecord> LoadMaterialRecord(const Suite& suite, const std::string& name);
// The damage of the file that a material of this name is written over (success when there is
// no file or it is sound), as LoadMaterialRecord finds it.
Status MaterialRecordFault(const Suite& suite, const std::string& name);
// Creates or replaces "<Description>.mtl" through a temporary file. False, writing nothing,
// when the description is not a plain file name or the file cannot be written.
Status WriteMaterialRecord(const Suite& suite, const MaterialRecord& record);

}  // namespace tarnivex
