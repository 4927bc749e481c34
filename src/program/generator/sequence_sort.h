// Sorting the working drawing by the program sequence: tool by tool, piece by piece between
// the reposition and sheet-manipulation records.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/status.h"
#include "program/job/job_files.h"

namespace tarnivex {

// Reorders the records of a drawing file in place. Each segment between two break records
// (code 350 or 355) becomes: the records before its first tooled record, then for each tool
// line in turn the records whose tool matches it, each followed by the untooled records that
// came right after it; then the records whose tool matches no line, in file order; then the
// break record. The header stays first. A tooled record's description is stored left-aligned.
// The file is read twice, once to classify and once to write, and replaced whole; the write
// holds at most windowRecords records at once (it reads a longer segment once per window).
inline constexpr std::int32_t kSortWindowRecords = 16384;
Status SortDrawingBySequence(const std::string& drawingPath, const std::vector<SequenceTool>& tools,
                             std::int32_t windowRecords = kSortWindowRecords);

}  // namespace tarnivex
