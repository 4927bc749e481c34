/*
 * Builds the list of distinct tools a drawing uses and ties each punching tool to a record of the
 * tool library. CollectDrawingTools clears the list and walks the drawing's records, counting
 * cutting tools into entry 0 and passing punching tools to AddElementTools. That raises the count
 * of a matching entry or opens the next free one, for which FindLibraryRecord searches the shape
 * file. A use count of 0 marks an entry as free, so entries must be filled without gaps. Tools
 * without a library record or without room end up as lines in Reports.
 */
#include "program/hits/tool_list.h"

#include <algorithm>
#include <cctype>
#include <optional>

#include "common/limits.h"
#include "common/text_format.h"
#include "common/tool_records.h"
#include "drawing/entity_helpers.h"

namespace tarnivex {

namespace {

std::string PaddedDescription(const std::string& description) {
    // The resize also cuts a description longer than the field.
    std::string text = TrimBlanks(description);
    text.resize(StationRecord::kDescriptionWidth, ' ');
    return text;
}

// Leaves LibraryRecord and UseCount alone; the callers set them.
void FillEntry(ToolListEntry& entry, const StationRecord& tool) {
    entry.ShapeCode = tool.ShapeCode;
    entry.Description = PaddedDescription(tool.Description);
    entry.Dims = tool.Dims;
    entry.TypeNumber = tool.Station.TypeNumber;
    entry.TypeClass = tool.Station.TypeClass;
    entry.StationAngle = tool.AngleOffset;
}

// Every entry in use counts at least its first use.
bool IsFree(const ToolListEntry& entry) { return entry.UseCount == 0; }

// A drawing's tool letter reaches a file name only when it is one letter or digit.
bool IsLetterOfShapeFile(const std::string& code) {
    // The cast matters because isalnum is undefined for negative char values. Letters and digits
    // only also keeps path separators out of the file name.
    return code.size() == 1 && std::isalnum(static_cast<unsigned char>(code[0])) != 0;
}

// All four dimensions and the trimmed name must agree, and one of the record's stations must have
// the tool's type number. Dimensions count from 0 in the record but from 1 in the tool.
bool RecordFits(const ToolRecord& record, const StationRecord& tool) {
    for (int i = 0; i < 4; ++i)
        if (record.Dims[static_cast<std::size_t>(i)] != tool.Dims(i + 1)) return false;
    if (TrimBlanks(record.ShapeName) != TrimBlanks(tool.Description)) return false;
    if (std::none_of(record.Stations.begin(), record.Stations.end(), [&](const StationPair& s) {
            return s.TypeNumber == tool.Station.TypeNumber;
        }))
        return false;
    // A round tool has no orientation: any angle will do.
    if (tool.ShapeCode == "A") return true;
    // Angles are compared exactly, without tolerance.
    return std::find(record.Angles.begin(), record.Angles.end(), tool.AngleOffset) !=
           record.Angles.end();
}

// The first record of the tool's shape file that fits it and that no entry before `free`
// already stands for; 0 when there is none.
std::int16_t FindLibraryRecord(const ToolList& list, int free, const StationRecord& tool,
                               const std::string& toolBase, ShapeFileCache* shapeFiles,
                               std::string& problem) {
    if (!IsLetterOfShapeFile(tool.ShapeCode)) return 0;
    const std::string path = toolBase + tool.ShapeCode;
    std::optional<std::vector<ToolRecord>> read;
    // Points at either the local read or the cached one, so that a cached file's records are not
    // copied for each tool.
    const std::optional<std::vector<ToolRecord>>* found = &read;
    if (shapeFiles) {
        auto known = shapeFiles->find(path);
        // A failed read is cached too, so an unreadable file is not tried again while the cache
        // lives.
        if (known == shapeFiles->end()) known = shapeFiles->emplace(path, ReadToolFile(path)).first;
        found = &known->second;
    } else {
        read = ReadToolFile(path);
    }
    const std::optional<std::vector<ToolRecord>>& records = *found;
    if (!records) {
        problem = "cannot be read";
        return 0;
    }
    const std::size_t last = std::min(records->size(), kMostListEntries);
    for (std::size_t i = 0; i < last; ++i) {
        // Records are numbered from 1, which leaves 0 free to mean none.
        const auto k = static_cast<std::int16_t>(i + 1);
        if (!RecordFits((*records)[i], tool)) continue;
        bool taken = false;
        // Two entries can fit the same record: a round tool at angles 0 and 45 makes two entries,
        // though its angle is ignored in the library. If the first holds record 3, the second must
        // find another fitting record or gets 0. Entry 0, the cutting tool, is not compared.
        for (int e = 1; e < free && !taken; ++e) {
            const ToolListEntry& entry = list.Entries[static_cast<std::size_t>(e)];
            taken = entry.LibraryRecord == k && entry.ShapeCode == tool.ShapeCode;
        }
        if (!taken) return k;
    }
    return 0;
}

}  // namespace

std::string ToolText(const StationRecord& tool) {
    return "\"" + TrimBlanks(tool.Description) + "\" (" + tool.ShapeCode + ", station type " +
           IntegerText(tool.Station.TypeNumber) + ", angle " +
           FormatDecimal(tool.AngleOffset, -1) + ")";
}

// The angle counts here even for round tools, unlike in RecordFits.
bool ToolMatchesEntry(const ToolListEntry& entry, const StationRecord& tool) {
    return entry.ShapeCode == tool.ShapeCode &&
           TrimBlanks(entry.Description) == TrimBlanks(tool.Description) &&
           entry.Dims == tool.Dims && entry.StationAngle == tool.AngleOffset &&
           entry.TypeNumber == tool.Station.TypeNumber;
}

StationRecord MakeDefaultCuttingTool(const Suite& suite) {
    StationRecord tool;
    ClearStationRecord(tool);
    if (!suite.Profiling) return tool;
    const std::int16_t type = suite.Stations.CuttingHeadType;
    tool.Defined = -1;
    tool.ShapeCode = "P";
    tool.Description = PaddedDescription(suite.Stations.CuttingHeadName);
    tool.Station.TypeNumber = type;
    // A type number outside the station table leaves the class as cleared instead of reading past
    // the table.
    if (type >= 0 && type < static_cast<std::int16_t>(suite.Stations.StationTypes.size()))
        tool.Station.TypeClass = suite.Stations.StationTypes[static_cast<std::size_t>(type)].TypeClass;
    tool.SettingsIndex = 1;
    return tool;
}

ToolListSources ToolListSourcesOf(const Suite& suite) {
    // ShapeFiles stays null, so shape files are read anew for each new tool unless the caller sets
    // a cache.
    return {suite.Material.ToolBase, MakeDefaultCuttingTool(suite)};
}

void ClearToolList(ToolList& list) {
    list.Entries.fill(ToolListEntry{});
    list.Reports.clear();
}

int ToolListLength(const ToolList& list) {
    // The count is tested first, so index n + 1 never exceeds the last entry. Counting stops at
    // the first free entry, and anything after a gap would go unseen.
    int n = 0;
    while (n < kToolListPunchingTools && !IsFree(list.Entries[static_cast<std::size_t>(n + 1)])) ++n;
    return n;
}

void AddElementTools(ToolList& list, const StationRecord& tool, const std::string& toolBase,
                     ShapeFileCache* shapeFiles) {
    const int used = ToolListLength(list);
    int match = 0;
    for (int e = 1; e <= used; ++e)
        if (ToolMatchesEntry(list.Entries[static_cast<std::size_t>(e)], tool)) match = e;
    if (match != 0) {
        ++list.Entries[static_cast<std::size_t>(match)].UseCount;
        return;
    }
    // A full list still counts further uses of the tools it holds; only a new tool is turned away,
    // with a report.
    if (used == kToolListPunchingTools) {
        list.Reports.push_back("No room in the tool list for tool " + ToolText(tool));
        return;
    }
    const int free = used + 1;
    ToolListEntry& entry = list.Entries[static_cast<std::size_t>(free)];
    std::string problem;
    // The search looks only at entries before this one, so the entry being filled cannot block its
    // own record.
    entry.LibraryRecord = FindLibraryRecord(list, free, tool, toolBase, shapeFiles, problem);
    FillEntry(entry, tool);
    entry.UseCount = 1;
    if (entry.LibraryRecord == 0) {
        std::string text = "Tool " + ToolText(tool) + " is not in the tool library";
        // The reason is added only when the shape file could not be read, not when it merely lacks
        // a fitting record.
        if (!problem.empty()) text += ": its shape file " + problem;
        list.Reports.push_back(text);
    }
}

bool CollectDrawingTools(DrawingFile& file, std::int32_t lastRecord, ToolList& list,
                         const ToolListSources& sources) {
    ClearToolList(list);
    DrawingEntity record;
    for (std::int32_t r = 2; r <= lastRecord; ++r) {
        // Past the end of the file a record reads as empty: no tool.
        if (r > file.RecordsOnFile()) break;
        // On failure the list keeps the tools entered so far.
        if (!file.Read(r, record)) return false;
        const StationRecord& tool = record.Tool;
        // Skipping here passes over the record's second tool as well.
        if (tool.Defined == 0 || tool.Station.TypeClass <= 0) continue;
        if (tool.Station.TypeClass < 10) {
            ToolListEntry& cutting = list.Entries[0];
            const std::int32_t uses = cutting.UseCount;
            // Entry 0 takes the machine's default cutting tool, not the one in the record, so
            // different cutting tools share a single count.
            FillEntry(cutting, sources.DefaultCuttingTool);
            cutting.UseCount = uses + 1;
            continue;
        }
        AddElementTools(list, tool, sources.ToolBase, sources.ShapeFiles);
        // Reached only when the first tool punches. A class above 9 is the same border as the test
        // for below 10.
        if (record.Tool2.Defined != 0 && record.Tool2.Station.TypeClass > 9)
            AddElementTools(list, record.Tool2, sources.ToolBase, sources.ShapeFiles);
    }
    return true;
}

}  // namespace tarnivex
