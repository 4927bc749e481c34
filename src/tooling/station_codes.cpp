/*
 * Builds the text blocks in which station codes are later filled in for one tool shape.
 * CheckStationCodes decides whether to write at all and passes on to WriteStationCodes, which
 * loads the shape file, reduces it to distinct sizes and formats them through
 * StationCodeDimension. The lines are gathered first, so a failed load leaves an existing codes
 * file untouched.
 */
#include "tooling/station_codes.h"

#include <array>
#include <cerrno>
#include <vector>

#include "common/record_io.h"
#include "common/text_format.h"
#include "common/tool_records.h"
#include "platform/files.h"

namespace tarnivex {

std::string StationCodeDimension(float value) {
    std::string text = FormatDecimal(value, -1);
    // The prefix is tested at position 0 only, so 0.5 becomes " .5 " while 10.5 keeps its zero.
    if (text.rfind("0.", 0) == 0) text.erase(0, 1);
    else if (text.rfind("-0.", 0) == 0) text.erase(1, 1);
    if (text.empty() || text[0] != '-') text.insert(0, " ");
    return text + " ";
}

Status WriteStationCodes(const std::string& toolBase, char shapeLetter) {
    const std::string shapePath = toolBase + shapeLetter;
    if (Status made = TouchRecordFile(shapePath); !made) return made;
    const auto records = LoadToolFile(shapePath);
    if (!records) return records.Failure();
    std::vector<std::array<float, 4>> written;
    std::vector<std::string> lines;
    for (const ToolRecord& r : *records) {
        if (!HasToolSize(r)) continue;
        bool seen = false;
        // Sizes match only when the four values are exactly equal; the first record's name stands
        // for later duplicates.
        for (const auto& dims : written)
            if (dims == r.Dims) seen = true;
        if (seen) continue;
        written.push_back(r.Dims);
        std::string first = TrimBlanks(TrimFixedText(r.ShapeName));
        for (float d : r.Dims) first += "," + StationCodeDimension(d);
        lines.push_back(first);
        lines.push_back("Codes for Station Selection   :");
        lines.push_back("Codes for Station Deselection :");
        lines.push_back("******");
    }
    const std::string path = toolBase + shapeLetter + "MC";
    const std::string resolved = ResolveExisting(path);
    return WriteTextLines(resolved.empty() ? path : resolved, lines);
}

Status CheckStationCodes(bool zizizoMachine, const std::string& toolBase, char shapeLetter) {
    if (!zizizoMachine || FileExists(toolBase + shapeLetter + "MC")) return Status::Success();
    return WriteStationCodes(toolBase, shapeLetter);
}

}  // namespace tarnivex
