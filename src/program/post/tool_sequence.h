// The frame of the NC program (its start, end and report blocks) and the tool-sequence step of
// a tool change: the new tool is found in the job's "Program.seq", its station taken from the
// machine's turret, and the tool registers and texts filled for the blocks that print them.
#pragma once

#include <cstring>
#include <string>
#include <string_view>

#include "drawing/entity.h"
#include "program/post/emitters.h"

namespace tarnivex {

// The blocks of "PROGRAM_START", "PROGRAM_END" and, into the report, "PROGRAM_REPORT"; each
// only when enabled.
void ProgramStart(PostInterpreter& post);
void ProgramEnd(PostInterpreter& post);
void ProgramReport(PostInterpreter& post);

// Equal texts, compared in place: the texts a tool change compares (a tool's letter and
// description, a station's texts) are short or of their field's width, and mostly equal.
inline bool SameText(const std::string& a, const std::string& b) {
    const std::size_t n = a.size();
    if (n != b.size()) return false;
    const char* x = a.data();
    const char* y = b.data();
    if (n == StationRecord::kDescriptionWidth) return std::memcmp(x, y, StationRecord::kDescriptionWidth) == 0;
    for (std::size_t i = 0; i < n; ++i)
        if (x[i] != y[i]) return false;
    return true;
}

// `to` made equal to `from`, its bytes left alone when they are equal already.
inline void SetText(std::string& to, const std::string& from) {
    if (!SameText(to, from)) to = from;
}

// Makes `tool` the current tool (its description is trimmed in place). A station number of
// "Program.seq" outside the turret table stops the run.
void ReadToolSequence(PostContext& c, StationRecord& tool);

// The station's tool code that P(9) = 5 controls print: text B, a type digit and the sizes.
std::string ToolCode(const StationRecord& tool, const std::string& stationTextB);

// Index of the per-tool table row for a station register value (nearest whole, halves to
// even); a value outside the table stops the run naming `what`.
std::size_t PerToolRow(const PostRun& run, float station, std::string_view what);

}  // namespace tarnivex
