/*
 * Turns a material's text file into values and back, going by line position; labels matter only
 * for telling the material programs' lines from profiling lines. ReadMaterialFields serves callers
 * that want numbered fields and falls back to the "Default" material, while ReadMaterialRecord
 * fills a whole record and falls back to built-in values. ReadMaterialFields reports damage in its
 * result, but ReadMaterialRecord stays silent, so a caller that will rewrite the file goes through
 * LoadMaterialRecord, which runs MaterialRecordFault first. Nothing is kept between calls: the
 * file is read afresh, and the Suite supplies the directory, the machine type and the layout.
 */
#include "material/material_file.h"

#include <algorithm>
#include <optional>
#include <set>
#include <vector>

#include "common/numbers.h"
#include "common/suite_config.h"
#include "common/text_format.h"
#include "platform/files.h"

namespace tarnivex {
namespace {

// Decides whether an absent field reads as an empty text or as 0 in ReadMaterial, so a new text
// field has to be entered here as well as in IsKnownField.
bool IsTextField(int field) { return field == 0 || field == 5 || field == 11; }
bool IsKnownField(int field) { return (field >= 0 && field <= 5) || (field >= 11 && field <= 13) || (field >= 21 && field <= 23); }

double NumberOf(const std::string& value) { return LeadingNumber(ToUpper(value)); }

// Returns a double although the value is whole, so that it lands in the number alternative of
// MaterialValue.
double WholeNumberOf(const std::string& value) {
    const auto n = ToInteger16(NumberOf(value));
    return n ? *n : 0;  // outside 16 bits: no value
}

// A line of the material programs' own layout (7 to 22), recognised by its label.
bool IsMaterialProgramLine(const std::string& line) {
    const auto colon = line.find(':');
    if (colon == std::string::npos) return false;
    // MaterialLine pads labels with blanks before the colon, so an untrimmed label would not match
    // the table.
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

Status MaterialFileFault(const std::string& path) {
    const std::string found = ResolveExisting(path);
    // A missing file counts as no fault, so callers that need the file must test for it
    // themselves.
    if (found.empty()) return Status::Success();
    const auto lines = ReadTextLines(found);
    if (!lines) return Status::NotRead(found, "Material", lines.Failure());
    for (std::size_t i = 0; i < lines->size(); ++i) {
        const std::string& line = (*lines)[i];
        if (TrimBlanks(line) == "******") break;
        const auto number = static_cast<std::int64_t>(i) + 1;
        if (HoldsControlCharacter(line)) return Status::Failure(found, "Not A Material Line: It Holds A Control Character").AtLine(number);
        const bool numberLine = (number >= 2 && number <= 5) || number >= 8;
        const std::string value = ConfigValue(line);
        if (numberLine && !TrimSpace(value).empty() && !BeginsWithNumber(value))
            return Status::Failure(found, "Value Is Not A Number").AtLine(number);
    }
    return Status::Success();
}

std::string MaterialFilePath(const Suite& suite, const std::string& name) {
    return suite.MaterialDirectory + TrimBlanks(name) + ".mtl";
}

// Lines are consumed strictly in order, so the sequence of calls below is the file layout; moving
// or dropping one shifts every later field.
MaterialFields ReadMaterialFields(const Suite& suite, const std::string& name, MaterialReadForm form) {
    MaterialFields out;
    out.Name = TrimBlanks(name);
    // A name that is not plain is never looked up as a path; it takes the same route to "Default"
    // as a material without a file.
    std::string file = IsPlainName(out.Name) ? ResolveExisting(MaterialFilePath(suite, out.Name)) : "";
    if (file.empty() || !FileExists(file)) {
        out.Name = "Default";
        file = ResolveExisting(MaterialFilePath(suite, out.Name));
        // "Default.mtl" that is there but is no file (a folder) cannot be read: it is skipped.
        if (!file.empty() && !FileExists(file)) {
            // The fault is recorded before the path is cleared. The early return below leaves
            // Short false and Lacking empty, so Fault alone tells this case from having no default
            // at all.
            out.Fault = MaterialFileFault(file);
            file.clear();
        }
    }
    out.File = file;
    if (file.empty()) return out;
    // An unreadable or damaged file reads like an empty one: every field it should give is
    // lacking, and the fault says why.
    out.Fault = MaterialFileFault(file);
    // Fault converts to true when there is no fault. With a fault the list stays empty, and the
    // calls below then mark their fields as lacking without a separate error path.
    const auto lines = out.Fault ? ReadTextLines(file).value_or(std::vector<std::string>{}) : std::vector<std::string>{};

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

    // Without profiling this form falls through to the common order. With it, the return keeps the
    // groups below from consuming further lines, even on a machine that also punches.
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

// Reads the whole file for one field. Field 0 answers with the material really used, so asking for
// a missing "Brass" returns "Default".
MaterialValue ReadMaterial(const Suite& suite, const std::string& name, int field, MaterialReadForm form) {
    if (!IsKnownField(field)) return std::string();
    const MaterialFields fields = ReadMaterialFields(suite, name, form);
    if (field == 0) return fields.Name;
    const auto it = fields.Values.find(field);
    if (it != fields.Values.end()) return it->second;
    if (IsTextField(field)) return std::string();
    return 0.0;
}

// ---- The material programs' record -------------------------------------------------------

namespace {

// The one test that separates the short layout from the full one; line counts, defaults, reading
// and writing all depend on it.
bool SimpleProgram(ProgramVariant variant) { return variant == ProgramVariant::Persolde; }

// A whole number of a value; one outside an Integer reads as no number (0).
std::int16_t RecordWhole(const std::string& value) { return ToInteger16(NumberOf(value)).value_or(0); }

}  // namespace

std::size_t MaterialLineCount(ProgramVariant variant) { return SimpleProgram(variant) ? 10 : kMaterialLabels.size(); }

// Lines count from 1, and a number outside the label table throws. The longest labels are exactly
// 29 characters, so the colons line up; a longer one would be kept whole and push its colon right.
std::string MaterialLine(std::size_t line, const std::string& value) {
    std::string label(kMaterialLabels.at(line - 1));
    label.resize(std::max<std::size_t>(label.size(), 29), ' ');
    return label + " : " + value;
}

MaterialRecord DefaultMaterialRecord(ProgramVariant variant) {
    MaterialRecord record;
    if (SimpleProgram(variant)) record.MaxNibble = 6.0f;
    return record;
}

// These texts repeat the starting values of MaterialRecord and DefaultMaterialRecord, so a changed
// default must be changed in both places. The list always has 22 entries in label order, and the
// simple program stops after 10.
std::vector<std::string> DefaultMaterialLines(ProgramVariant variant) {
    const std::vector<std::string> values = {"Default", "0", "1.5", "1", "1", "", "Full Library",
                                             SimpleProgram(variant) ? "6" : "8", "2", "100", "6", "1",
                                             "1", "1", "1", "1", "1", "1", "0", "0", "0", "0"};
    std::vector<std::string> lines;
    for (std::size_t i = 1; i <= MaterialLineCount(variant); ++i) lines.push_back(MaterialLine(i, values[i - 1]));
    lines.push_back("******");
    return lines;
}

// The order of the values must match kMaterialLabels, since MaterialLine picks the label by
// position alone. The number of values, not MaterialLineCount, sets how many lines are written.
std::vector<std::string> MaterialFileLines(const MaterialRecord& r, ProgramVariant variant) {
    const bool simple = SimpleProgram(variant);
    std::vector<std::string> values = {
        r.Description,
        IntegerText(simple ? std::int16_t{0} : r.TypeCode),
        FormatDecimal(r.Thickness, 2),
        FormatDecimal(r.Weight, -1),
        FormatDecimal(r.TensileStrength, -1),
        r.Finish,
        r.ToolLibrary,
        FormatDecimal(r.MaxNibble, 2),
        FormatDecimal(r.DefaultNibble, 2),
        IntegerText(r.DefaultFeed),
    };
    if (!simple) {
        values.push_back(IntegerText(r.RamSpeed));
        values.push_back(IntegerText(r.Function));
        for (auto m : r.MCode) values.push_back(IntegerText(m));
        for (auto s : {r.FullStroke, r.IgnorePressure, r.PostPunchDelay, r.AirBlow}) values.push_back(IntegerText(s));
    }
    std::vector<std::string> lines;
    for (std::size_t i = 0; i < values.size(); ++i) lines.push_back(MaterialLine(i + 1, values[i]));
    lines.push_back("******");
    return lines;
}

MaterialRecord ReadMaterialRecord(const Suite& suite, const std::string& name) {
    const ProgramVariant variant = suite.Variant;
    const bool simple = SimpleProgram(variant);
    // Starting from the defaults is what gives a short file its remaining values. Description
    // stays empty until a file is found, which lets a caller recognise a material without one.
    MaterialRecord r = DefaultMaterialRecord(variant);
    const std::string trimmed = TrimBlanks(name);
    const std::string file = IsPlainName(trimmed) ? ResolveExisting(MaterialFilePath(suite, trimmed)) : "";
    if (file.empty() || !FileExists(file)) return r;
    r.Description = trimmed;
    const auto lines = ReadTextLines(file).value_or(std::vector<std::string>{});
    // Lines beyond the layout are ignored: a complete full file has 23 lines with its end line, of
    // which 22 are considered, or 10 by the simple program.
    const std::size_t count = std::min(lines.size(), MaterialLineCount(variant));
    auto in = [](int v, int low, int high) { return v >= low && v <= high; };
    for (std::size_t i = 1; i < count; ++i) {  // line 1 is not used
        const std::string v = ConfigValue(lines[i]);
        const auto whole = RecordWhole(v);
        const float number = static_cast<float>(NumberOf(v));
        switch (i + 1) {
            // The simple program accepts any type code here because MaterialFileLines writes 0 for
            // it anyway; the full one turns a code such as 7 into 0.
            case 2: r.TypeCode = simple || in(whole, 0, 2) ? whole : 0; break;
            case 3: r.Thickness = number; break;
            case 4: r.Weight = number; break;
            case 5: r.TensileStrength = number; break;
            case 6: r.Finish = v; break;
            case 7: r.ToolLibrary = v; break;
            case 8: r.MaxNibble = number; break;
            case 9: r.DefaultNibble = number; break;
            case 10: r.DefaultFeed = whole; break;
            // An outside value goes back to the default and is not moved to the nearest limit: 0
            // gives 6, not 1.
            case 11: r.RamSpeed = in(whole, 1, 6) ? whole : 6; break;
            case 12: r.Function = in(whole, 1, 7) ? whole : 1; break;
            case 13: case 14: case 15: case 16: case 17: case 18: r.MCode[i - 12] = whole; break;
            // Any nonzero number means on and is normalised to -1, so a file holding 1 is written
            // back with -1.
            case 19: r.FullStroke = whole != 0 ? -1 : 0; break;
            case 20: r.IgnorePressure = whole != 0 ? -1 : 0; break;
            case 21: r.PostPunchDelay = whole != 0 ? -1 : 0; break;
            case 22: r.AirBlow = whole != 0 ? -1 : 0; break;
            default: break;
        }
    }
    return r;
}

Status MaterialRecordFault(const Suite& suite, const std::string& name) {
    const std::string trimmed = TrimBlanks(name);
    // Such a name leads to no file, so there is nothing to be damaged; WriteMaterialRecord is
    // where it gets refused.
    if (!IsPlainName(trimmed)) return Status::Success();
    const std::string path = MaterialFilePath(suite, trimmed);
    const std::string found = ResolveExisting(path);
    if (found.empty()) return Status::Success();
    // Checked before the end line, so a bad value is reported at its own line even when the file
    // is also cut short.
    if (Status fault = MaterialFileFault(found); !fault) return fault;
    const auto lines = ReadTextLines(found);
    if (!lines) return Status::NotRead(found, "Material", lines.Failure());
    for (const std::string& line : *lines)
        if (TrimBlanks(line) == "******") return Status::Success();
    // Handled apart because the message below points at the last line, and an empty file has none.
    if (lines->empty()) return Status::Failure(found, "Material File Is Empty");
    return Status::Failure(found, "Material File Is Cut Short: It Has No End Line \"******\"")
        .AtLine(static_cast<std::int64_t>(lines->size()));
}

// Success does not mean that the file exists: a missing one gives the defaults with an empty
// Description.
Result<MaterialRecord> LoadMaterialRecord(const Suite& suite, const std::string& name) {
    if (Status fault = MaterialRecordFault(suite, name); !fault) return fault;
    return ReadMaterialRecord(suite, name);
}

Status WriteMaterialRecord(const Suite& suite, const MaterialRecord& record) {
    const std::string name = TrimBlanks(record.Description);
    if (!IsPlainName(name)) return Status::Failure(MaterialFilePath(suite, name), "is not a plain name");
    const std::string existing = ResolveExisting(MaterialFilePath(suite, name));
    // A name that differs only in letter case is the same file on the original system: replace it.
    const std::string path = existing.empty() ? MaterialFilePath(suite, name) : existing;
    return WriteTextLines(path, MaterialFileLines(record, suite.Variant));
}

}  // namespace tarnivex
