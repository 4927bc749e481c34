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
    // Eight bytes at a time, the last eight overlapping the ones before; shorter texts by four or
    // by the byte.
    auto word8 = [](const char* p) {
        std::uint64_t w;
        std::memcpy(&w, p, sizeof w);
        return w;
    };
    if (n == StationRecord::kDescriptionWidth) {
        std::uint64_t diff = 0;
        for (std::size_t i = 0; i < StationRecord::kDescriptionWidth; i += 8) diff |= word8(x + i) ^ word8(y + i);
        return diff == 0;
    }
    if (n >= 8) {
        std::uint64_t diff = 0;
        for (std::size_t i = 0; i + 8 < n; i += 8) diff |= word8(x + i) ^ word8(y + i);
        return (diff | (word8(x + n - 8) ^ word8(y + n - 8))) == 0;
    }
    if (n >= 4) {
        std::uint32_t u, v, s, t;
        std::memcpy(&u, x, 4);
        std::memcpy(&v, y, 4);
        std::memcpy(&s, x + n - 4, 4);
        std::memcpy(&t, y + n - 4, 4);
        return ((u ^ v) | (s ^ t)) == 0;
    }
    for (std::size_t i = 0; i < n; ++i)
        if (x[i] != y[i]) return false;
    return true;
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
