// The frame of the NC program (its start, end and report blocks) and the tool-sequence step of
// a tool change: the new tool is found in the job's "Program.seq", its station taken from the
// machine's turret, and the tool registers and texts filled for the blocks that print them.
#pragma once

#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>

#include "drawing/entity.h"
#include "program/post/emitters/emitters.h"
#include "program/post/language/definition.h"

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
    if (n == StationRecord::kDescriptionWidth) {
        // A description of its field's width, the text compared most: its words at once.
        static_assert(StationRecord::kDescriptionWidth % 8 == 0);
        std::uint64_t diff = 0;
        for (std::size_t i = 0; i < StationRecord::kDescriptionWidth; i += 8) {
            std::uint64_t u, v;
            std::memcpy(&u, a.data() + i, 8);
            std::memcpy(&v, b.data() + i, 8);
            diff |= u ^ v;
        }
        return diff == 0;
    }
    return SameBytes(a.data(), b.data(), n);
}

// `to` made equal to `from`, its bytes left alone when they are equal already.
inline void SetText(std::string& to, const std::string& from) {
    if (!SameText(to, from)) to = from;
}

// Makes `tool` the current tool (its description is trimmed in place). A station number of
// "Program.seq" outside the turret table stops the run. `textsCurrent`: the tool's letter and
// description are known equal, byte for byte, to the current tool's.
void ReadToolSequence(PostContext& c, StationRecord& tool, bool textsCurrent = false);

// The station's tool code that P(9) = 5 controls print: text B, a type digit and the sizes.
std::string ToolCode(const StationRecord& tool, const std::string& stationTextB);

// Index of the per-tool table row for a station register value (nearest whole, halves to
// even); a value outside the table stops the run naming `what`.
std::size_t PerToolRow(const PostRun& run, float station, std::string_view what);

}  // namespace tarnivex
