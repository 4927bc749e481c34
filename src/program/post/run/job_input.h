// Readers of the job files that fill the post run's state before the first pass: the tool
// count of "Program.seq", the paths of "Program.pth", the drawing header, the report texts,
// the machine's timing file and the header values of "program.usr".
#pragma once

#include "common/suite.h"
#include "drawing/entity.h"
#include "program/post/state/run_state.h"

namespace tarnivex {

// The job road has the material program that the machine names export the punching settings of
// every tool before the post runs. An export missing then (the program ended without it, or was
// taken away), or a folder in its place, would post the tool without its feed and press values:
// the run stops naming the set, the file and what is there. A machine that names no material
// program has no exports: its road said so.
void CheckPunchingSettingsExports(const Suite& suite);
// Counts the tool lines of "Program.seq" into ToolCount.
void ReadSequenceFile(const Suite& suite, PostRun& run);
// JobStem, ProgramName and JobDirectoryName from "Program.pth".
void ReadProgramPaths(const Suite& suite, PostRun& run);
// Record count, material and tool-library names, sheet, clamps; trims the header's Text.
void ReadProgramHeader(Suite& suite, PostRun& run, DrawingHeader& header);
// Report texts, timing-file registers and "program.usr" header values. The texts of names and
// files that the program may carry have what would break a comment or a block replaced (the
// turret layout's station texts too), each replacement in the run's warnings.
void ReadTimingFile(Suite& suite, PostRun& run);

}  // namespace tarnivex
