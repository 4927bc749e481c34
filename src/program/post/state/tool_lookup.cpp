#include "program/post/state/tool_lookup.h"

#include <algorithm>

#include "common/text_format.h"
#include "program/post/state/post_numbers.h"

namespace tarnivex {

std::size_t SequenceSearchCount(const PostRun& run) {
    return std::min<std::size_t>(run.Sequence.Tools.size(), run.ToolCount > 0 ? static_cast<std::size_t>(run.ToolCount) : 0);
}

std::string SequenceAngleText(const StationRecord& tool) {
    return IsTwentyOrMore(tool.Station.TypeClass) ? "idx" : FormatDecimal(tool.AngleOffset, -1);
}

long SequenceLineOf(const PostRun& run, std::size_t count, const StationRecord& tool, std::string_view description,
                    std::string_view angleText) {
    // Numbers first: they tell most tools apart without comparing texts.
    for (std::size_t i = 0; i < count; ++i) {
        const SequenceTool& s = run.Sequence.Tools[i];
        if (s.TypeNumber == tool.Station.TypeNumber && s.Dims[0] == tool.Dims(1) && s.Dims[1] == tool.Dims(2) &&
            s.Dims[2] == tool.Dims(3) && s.Dims[3] == tool.Dims(4) && s.ShapeCode == tool.ShapeCode &&
            s.Description == description && s.AngleText == angleText) {
            return static_cast<long>(i);
        }
    }
    return -1;
}

bool SequenceHoldsTool(const PostRun& run, const StationRecord& tool) {
    if (tool.Station.TypeClass < 10) return true;
    // A round tool is taken at angle 0, as the element loop prepares it.
    const std::string angle = IsTwentyOrMore(tool.Station.TypeClass) ? "idx"
                              : tool.ShapeCode == "A"                  ? "0"
                                                                       : FormatDecimal(tool.AngleOffset, -1);
    std::string_view description = tool.Description;
    const auto first = description.find_first_not_of(' ');
    description = first == std::string_view::npos
                      ? std::string_view{}
                      : description.substr(first, description.find_last_not_of(' ') - first + 1);
    return SequenceLineOf(run, SequenceSearchCount(run), tool, description, angle) >= 0;
}

void CheckToolsAgainstSequence(HitsRun& hits, const PostRun& run) {
    hits.ToolHeld = [&run](const StationRecord& tool) { return SequenceHoldsTool(run, tool); };
    hits.SequenceFile = run.Files.SequenceFile;
}

}  // namespace tarnivex
