#include "program/post/state/tool_lookup.h"

#include <algorithm>

#include "common/numbers.h"
#include "common/suite.h"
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
    StationRecord taken = tool;
    if (taken.ShapeCode == "A") taken.AngleOffset = 0;  // as the element loop prepares a round tool
    return SequenceLineOf(run, SequenceSearchCount(run), taken, TrimBlanks(taken.Description),
                          SequenceAngleText(taken)) >= 0;
}

void CheckToolsAgainstSequence(HitsRun& hits, const PostRun& run) {
    hits.ToolHeld = [&run](const StationRecord& tool) { return SequenceHoldsTool(run, tool); };
    hits.SequenceFile = run.Files.SequenceFile;
}

}  // namespace tarnivex
