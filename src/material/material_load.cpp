#include "material/material_load.h"

#include <optional>

#include "common/limits.h"
#include "common/numbers.h"
#include "common/text_format.h"
#include "common/tool_records.h"
#include "material/material_file.h"
#include "material/material_lists.h"
#include "material/turret_index_file.h"
#include "platform/atomic_file.h"
#include "platform/files.h"
#include "platform/ui.h"

namespace tarnivex {
namespace {

bool LibraryExists(const Suite& suite, const std::string& library) {
    return IsPlainName(library) && FileExists(ToolBasePath(suite.DataDirectory, suite.MachineStem, library) + "lkp");
}

// The first library (a ".lkp" file) of the machine's tool folder, by name ignoring case.
std::string FirstLibrary(const Suite& suite) {
    for (const auto& e : ListDirectory(ToolLibraryFolder(suite.DataDirectory, suite.MachineStem))) {
        if (e.isDirectory) continue;
        if (EqualsIgnoreCase(FileExtension(e.name), "lkp") && e.name.size() > 4) return StripExtension(e.name);
    }
    return "";
}

// Failures here are skipped: later readers find the file missing and say so.
void CreateWhenMissing(const std::string& path, const std::vector<std::string>& lines) {
    if (!PathExists(path)) (void)WriteTextLines(path, lines);
}

void SetBases(Suite& suite) {
    MaterialState& m = suite.Material;
    m.ToolBase = ToolBasePath(suite.DataDirectory, suite.MachineStem, m.ToolLibraryName);
    m.TurretBase = TurretBasePath(suite.DataDirectory, suite.MachineStem, m.ToolLibraryName);
    m.FullToolBase = ToolBasePath(suite.DataDirectory, suite.MachineStem, std::string(kFullLibraryName));
    m.FullTurretBase = TurretBasePath(suite.DataDirectory, suite.MachineStem, std::string(kFullLibraryName));
}

}  // namespace

std::vector<std::string> BlankTurretLines(int stationCount) {
    std::vector<std::string> lines;
    for (int n = 1; n <= stationCount; ++n) lines.push_back(std::to_string(n) + ", , , 0, 0, 0, 0, , 0");
    lines.push_back("******");
    return lines;
}

bool MaterialExists(const Suite& suite, const std::string& name) {
    const std::string trimmed = TrimBlanks(name);
    return IsPlainName(trimmed) && FileExists(MaterialFilePath(suite, trimmed));
}

std::int16_t CountIndexEntries(const Suite& suite, const std::string& base) {
    if (!suite.Punching) return 0;
    return CountTurretIndexLines(base + "lkp");
}

std::int16_t FirstUnusedNumber(const std::string& base) {
    const auto free = FirstFreeFileNumber([&](int n) { return PathExists(base + std::to_string(n)); });
    return static_cast<std::int16_t>(free.value_or(0));
}

void LoadMaterialAndLibrary(Suite& suite, Ui& ui, const std::string& name) {
    if (!suite.DrawInstalled) return;
    MaterialState& m = suite.Material;
    // Whoever comes first settles what a program that died in a step on a library or a turret
    // left, before any library is looked for or read, and tells what it did or could not do.
    if (!suite.MachineStem.empty()) (void)SettleToolingFoldersTold(suite.DataDirectory, suite.MachineStem, ui);

    // One reading serves the four fields; a short file leaves the fields it lacks unchanged.
    const MaterialFields fields = ReadMaterialFields(suite, name);
    if (!fields.Fault) Tell(ui, SkippedFileText(fields.Fault), true);
    m.MaterialName = fields.Name;
    const auto value = [&](int field) -> const MaterialValue* {
        const auto it = fields.Values.find(field);
        return it == fields.Values.end() ? nullptr : &it->second;
    };
    const auto lacking = [&](int field) { return fields.Lacking.count(field) != 0; };
    if (const auto* v = value(2)) m.MaterialThickness = static_cast<float>(MaterialNumber(*v));
    else if (!lacking(2)) m.MaterialThickness = 0.0f;
    if (const auto* v = value(11)) m.ToolLibraryName = TrimBlanks(MaterialText(*v));
    else if (!lacking(11)) m.ToolLibraryName.clear();
    if (const auto* v = value(13)) m.DefaultNibbleIncrement = static_cast<float>(MaterialNumber(*v));
    else if (!lacking(13)) m.DefaultNibbleIncrement = 0.0f;
    if (const auto* v = value(23)) m.ProfileValue[23] = static_cast<std::int16_t>(MaterialNumber(*v));
    else if (!lacking(23)) m.ProfileValue[23] = 0;

    // A routing machine keeps its tools in a library too: without the fallback its empty name
    // would store them as hidden files ".A", ".dft" in the machine's tool folder.
    if (!LibraryExists(suite, m.ToolLibraryName)) {
        m.ToolLibraryName = std::string(kFullLibraryName);
        if (!LibraryExists(suite, m.ToolLibraryName)) {
            const std::string first = FirstLibrary(suite);
            m.ToolLibraryName = first.empty() ? std::string(kFullLibraryName) : first;
        }
    }
    SetBases(suite);

    if (!suite.Punching) {
        m.TurretCount = CountIndexEntries(suite, m.TurretBase);
        return;
    }

    const std::vector<std::string> emptyIndex = {"******"};
    const auto blank = BlankTurretLines(suite.TurretStationCount);
    CreateWhenMissing(m.FullToolBase + "lkp", emptyIndex);
    CreateWhenMissing(m.ToolBase + "lkp", emptyIndex);
    // A turret index is made only where it never was: one lost beside its turrets is named.
    for (const std::string* base : {&m.TurretBase, &m.FullTurretBase}) {
        if (Status lost = LostTurretIndex(*base); !lost) {
            if (base == &m.TurretBase || m.FullTurretBase != m.TurretBase) Tell(ui, lost.Text(), true);
        } else {
            CreateWhenMissing(*base + "lkp", emptyIndex);
        }
        CreateWhenMissing(*base + "0", blank);
    }

    const std::string dft = m.ToolBase + "dft";
    // Something that is not a file (or a file that cannot be made) cannot be read either.
    Status made = TouchRecordFile(dft);
    auto tools = made ? LoadDefaultTools(dft) : Result<std::array<DefaultToolRecord, 4>>(made);
    if (tools) {
        m.DefaultTools = *tools;
    } else {
        // The file is kept for the user to look at; nothing is shearing, clearing or nibbling.
        m.DefaultTools.fill(DefaultToolRecord{});
        Tell(ui, "Unable To Read Default Tools " + dft + "\n" + tools.Failure().Text(), true);
    }

    m.TurretCount = CountIndexEntries(suite, m.TurretBase);
}

}  // namespace tarnivex
