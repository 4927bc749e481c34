#include "material/settings_export.h"

#include <algorithm>

#include "common/machine_data.h"
#include "common/suite_config.h"
#include "common/text_format.h"
#include "drawing/drawing_file.h"
#include "platform/files.h"

namespace tarnivex {
namespace {

// -1 on, 0 off: the set's own choice, or the material's when the set leaves it (0).
std::int16_t ResolveSwitch(std::int16_t setValue, std::int16_t materialValue) {
    if (setValue == 0) return materialValue != 0 ? -1 : 0;
    return setValue > 0 ? -1 : 0;
}

std::int16_t ResolveRamSpeed(std::int16_t setValue, std::int16_t materialValue) {
    const std::int16_t speed = setValue == 0 ? materialValue : setValue;
    return speed >= 1 && speed <= 6 ? speed : 6;
}

std::string LackedSetCause(std::int32_t record, std::int32_t count) {
    const std::string held = count == 0 ? "No Sets" : std::to_string(count) + (count == 1 ? " Set" : " Sets");
    return "The Store Lacks Punching Settings Set " + std::to_string(record) + ": It Holds " + held;
}

}  // namespace

std::string PunchSettingsExportPath(const Suite& suite, std::int32_t record) {
    return suite.ProgramDirectory + std::string(kPunchSettingsExportStem) + std::to_string(record);
}

std::int16_t PressFunctionCode(const PunchSettings& settings, const MaterialRecord& material) {
    const bool fromMaterial = settings.Function == 0;
    const int g = fromMaterial ? material.Function : settings.Function;
    if (g < 2 || g > 7) return 0;
    const auto group = static_cast<std::size_t>(g - 2);
    int m = material.MCode[group];
    if (!fromMaterial && settings.MCode[group] > 0) m = settings.MCode[group];
    if (m < 1 || m > kMCodeGroupSizes[group]) return 0;
    return static_cast<std::int16_t>(10 * (g - 1) + (m - 1));
}

std::vector<std::string> PunchSettingsExportLines(const PunchSettings& settings, const MaterialRecord& material,
                                                  const std::vector<std::string>& parameterLines,
                                                  ProgramVariant variant) {
    // A negative feed is the editor's "Default": the material's feed rate.
    const std::int16_t feed = settings.FeedPercent < 0 ? material.DefaultFeed : settings.FeedPercent;
    std::vector<std::string> values = {
        FormatDecimal(settings.AllowNibbling != 0 ? material.MaxNibble : 0.0f, 2),
        IntegerText(feed),
    };
    if (variant != ProgramVariant::Persolde) {
        values.push_back(IntegerText(ResolveRamSpeed(settings.RamSpeed, material.RamSpeed)));
        values.push_back(IntegerText(PressFunctionCode(settings, material)));
        const std::int16_t materialSwitches[4] = {material.FullStroke, material.IgnorePressure,
                                                  material.PostPunchDelay, material.AirBlow};
        for (std::size_t i = 0; i < 4; ++i)
            values.push_back(IntegerText(ResolveSwitch(settings.Switch[i], materialSwitches[i])));
    }
    std::vector<std::string> lines;
    for (std::size_t i = 0; i < values.size(); ++i) {
        // Parameter lines 3 to 10; a missing line is a parameter the machine does not have.
        const std::size_t line = i + 2;
        const std::string name = line < parameterLines.size() ? ConfigValue(parameterLines[line]) : std::string();
        if (name.empty() || name == "******") continue;
        lines.push_back(name + "," + values[i]);
    }
    lines.push_back("******");
    return lines;
}

Status WritePunchSettings(const Suite& suite, std::int32_t record, const MaterialRecord& material) {
    const auto store = ReadSettingsStore(suite, suite.MachineStem);
    if (!store) return store.Failure();
    const auto count = static_cast<std::int32_t>(store->Records.size());
    // A tool without a set (0) gets set 1 under both numbers. A set the store lacks, or one
    // deleted, stops the export: set 1's values in its place would be posted without a word.
    if (record > count && record > 1) return Status::Failure(store->Path, LackedSetCause(record, count));
    std::vector<std::int32_t> files = {record};
    if (record < 1) files = {1, record};
    std::vector<std::string> lines;  // made at the first file that is missing
    for (std::int32_t n : files) {
        const std::string path = PunchSettingsExportPath(suite, n);
        // A folder of the export's name is no export: the post would find none.
        if (DirectoryExists(path)) return Status::Failure(path, "A Folder Stands Where The Punching Settings Export Goes");
        if (PathExists(path)) continue;  // each set once per job, at the first tool using it
        if (lines.empty()) {
            // A store that is not there exports the cleared set, as the program made it none.
            PunchSettings settings;
            const std::int32_t exported = files.front();
            if (exported <= count) settings = store->Records[static_cast<std::size_t>(exported - 1)];
            if (const std::string fault = SettingsRecordFault(settings); !fault.empty())
                return Status::Failure(store->Path, "Damaged Punching Settings: " + fault).AtRecord(exported);
            if (exported > 1 && IsDeletedSet(settings))
                return Status::Failure(store->Path, "Punching Settings Set " + std::to_string(exported) +
                                                        " Was Deleted: Its Values Are No Set Any More")
                    .AtRecord(exported);
            const auto parameterLines = ReadPostParameterLines(suite.DataPrefix + "prm");
            if (!parameterLines) return parameterLines.Failure();
            lines = PunchSettingsExportLines(settings, material, *parameterLines, suite.Variant);
        }
        if (Status written = WriteTextLines(path, lines); !written) return written;
    }
    return Status::Success();
}

namespace {

// The working drawing's material and the settings numbers of its tools, in order; false without
// a readable working drawing.
bool ReadDrawingSettings(const Suite& suite, std::string& material, std::vector<std::int32_t>& numbers) {
    DrawingFile drawing;
    if (!drawing.Open(ResolveExisting(suite.ProgramDirectory + std::string(kWorkingDrawingName)), DrawingFile::Mode::Read))
        return false;
    DrawingEntity entity;
    if (!drawing.Read(1, entity)) return false;
    material = TrimBlanks(entity.Text);
    // A header count beyond the file reads the records that are there.
    const std::int32_t last = std::min(entity.RecordCount, drawing.RecordsOnFile());
    for (std::int32_t n = 2; n <= last; ++n) {
        if (!drawing.Read(n, entity)) break;
        for (const StationRecord* tool : {&entity.Tool, &entity.Tool2}) {
            if (tool->Defined != 0) numbers.push_back(tool->SettingsIndex);
        }
    }
    return true;
}

}  // namespace

std::vector<std::int32_t> ExportedSettingsNumbers(const Suite& suite) {
    std::string material;
    std::vector<std::int32_t> numbers;
    ReadDrawingSettings(suite, material, numbers);
    std::vector<std::int32_t> once;
    for (const std::int32_t n : numbers)
        if (std::find(once.begin(), once.end(), n) == once.end()) once.push_back(n);
    return once;
}

Status UpdateDrawingSettings(const Suite& suite, MaterialProgramState& state) {
    std::vector<std::int32_t> numbers;
    if (!ReadDrawingSettings(suite, state.CurrentMaterial, numbers)) return Status::Success();
    // A material file that cannot be used would export values that are not the material's.
    const auto material = LoadMaterialRecord(suite, state.CurrentMaterial);
    if (!material) return material.Failure();
    for (const std::int32_t n : numbers) {
        if (Status s = WritePunchSettings(suite, n, *material); !s) return s;
    }
    return Status::Success();
}

}  // namespace tarnivex
