#include "material/material_file.h"

#include <optional>
#include <set>
#include <vector>

#include "common/numbers.h"
#include "common/suite_config.h"
#include "common/text_format.h"
#include "platform/files.h"

namespace tarnivex {
namespace {

bool IsTextField(int field) { return field == 0 || field == 5 || field == 11; }
bool IsKnownField(int field) { return (field >= 0 && field <= 5) || (field >= 11 && field <= 13) || (field >= 21 && field <= 23); }

double NumberOf(const std::string& value) { return LeadingNumber(ToUpper(value)); }

double WholeNumberOf(const std::string& value) {
    const auto n = ToInteger16(NumberOf(value));
    return n ? *n : 0;  // outside 16 bits: no value
}

// A line of the material programs' own layout (7 to 22), recognised by its label.
bool IsMaterialProgramLine(const std::string& line) {
    const auto colon = line.find(':');
    if (colon == std::string::npos) return false;
    const std::string label = TrimBlanks(line.substr(0, colon));
    for (std::size_t i = 6; i < kMaterialLabels.size(); ++i)
        if (EqualsIgnoreCase(label, std::string(kMaterialLabels[i]))) return true;
    return false;
}

}  // namespace

double MaterialNumber(const MaterialValue& value) {
    if (const auto* d = std::get_if<double>(&value)) return *d;
    return LeadingNumber(std::get<std::string>(value));
}

std::string MaterialText(const MaterialValue& value) {
    if (const auto* s = std::get_if<std::string>(&value)) return *s;
    return FormatDecimal(std::get<double>(value), -1);
}

std::string MaterialFilePath(const Suite& suite, const std::string& name) {
    return suite.MaterialDirectory + TrimBlanks(name) + ".mtl";
}

MaterialFields ReadMaterialFields(const Suite& suite, const std::string& name, MaterialReadForm form) {
    MaterialFields out;
    out.Name = TrimBlanks(name);
    std::string file = IsPlainName(out.Name) ? ResolveExisting(MaterialFilePath(suite, out.Name)) : "";
    if (file.empty() || !FileExists(file)) {
        out.Name = "Default";
        file = ResolveExisting(MaterialFilePath(suite, out.Name));
        if (!file.empty() && !FileExists(file)) file.clear();
    }
    out.File = file;
    if (file.empty()) return out;
    // An unreadable file reads like an empty one: every field it should give is lacking.
    const auto lines = ReadTextLines(file).value_or(std::vector<std::string>{});

    std::size_t next = 0;  // index of the next line to consume
    auto take = [&](int field) -> std::optional<std::string> {
        if (next >= lines.size()) {
            out.Short = true;
            out.Lacking.insert(field);
            return std::nullopt;
        }
        return lines[next++];
    };
    auto number = [&](int field) {
        if (auto line = take(field)) out.Values[field] = NumberOf(ConfigValue(*line));
    };
    auto whole = [&](int field) {
        if (auto line = take(field)) out.Values[field] = WholeNumberOf(ConfigValue(*line));
    };
    // A profiling value comes only from a line that is not a line of the material programs.
    auto profiling = [&](int field, bool wholeNumber) {
        if (auto line = take(field)) {
            if (IsMaterialProgramLine(*line)) out.Values[field] = 0.0;
            else out.Values[field] = wholeNumber ? WholeNumberOf(ConfigValue(*line)) : NumberOf(ConfigValue(*line));
        }
    };

    (void)take(-1);  // line 1, not used
    whole(1);
    number(2);
    number(3);
    number(4);
    if (auto line = take(5)) out.Values[5] = ToUpper(TrimBlanks(ConfigValue(*line)));

    if (form == MaterialReadForm::ToolLibraryAndPost && suite.Profiling) {
        if (auto line = take(11)) out.Values[11] = ConfigValue(*line);
        number(13);
        profiling(23, true);
        return out;
    }
    if (suite.Punching) {
        if (auto line = take(11)) out.Values[11] = ConfigValue(*line);
        number(12);
        number(13);
    }
    if (suite.Profiling) {
        profiling(21, false);
        profiling(22, false);
        profiling(23, true);
    }
    return out;
}

MaterialValue ReadMaterial(const Suite& suite, const std::string& name, int field, MaterialReadForm form) {
    if (!IsKnownField(field)) return std::string();
    const MaterialFields fields = ReadMaterialFields(suite, name, form);
    if (field == 0) return fields.Name;
    const auto it = fields.Values.find(field);
    if (it != fields.Values.end()) return it->second;
    if (IsTextField(field)) return std::string();
    return 0.0;
}

}  // namespace tarnivex
