// The frame of the NC program (its start, end and report blocks) and the tool-sequence step of
// a tool change: the new tool is found in the job's "Program.seq", its station taken from the
// machine's turret, and the tool registers and texts filled for the blocks that print them.
#pragma once

#include <string_view>

#include "drawing/entity.h"
#include "program/post/emitters.h"

namespace tarnivex {

// The blocks of "PROGRAM_START", "PROGRAM_END" and, into the report, "PROGRAM_REPORT"; each
// only when enabled.
void ProgramStart(PostInterpreter& post);
void ProgramEnd(PostInterpreter& post);
void ProgramReport(PostInterpreter& post);

// Makes `tool` the current tool (its description is trimmed in place). A station number of
// "Program.seq" outside the turret table stops the run.
void ReadToolSequence(PostContext& c, StationRecord& tool);

// The station's tool code that P(9) = 5 controls print: text B, a type digit and the sizes.
std::string ToolCode(const StationRecord& tool, const std::string& stationTextB);

// Index of the per-tool table row for a station register value (nearest whole, halves to
// even); a value outside the table stops the run naming `what`.
std::size_t PerToolRow(const PostRun& run, float station, std::string_view what);

}  // namespace tarnivex
