// The files that reverse engineering exchanges with the machine's reverse processor, a program
// outside the suite, in the program directory (layouts: FORMAT.md). The run writes the request
// "Reverse.pth"; the processor answers with "Finished.flg", the sheet "Reverse.sht", the tools
// "Reverse.trt" and a drawing beside the NC program; the run copies the program into the fixed
// records of "Reverse.rnd" for paging; the drawing completion builds "Rvrsmain.drw".
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "program/job/job_files.h"

namespace tarnivex {

inline constexpr std::string_view kReversePathsName = "Reverse.pth";
inline constexpr std::string_view kReverseFinishedName = "Finished.flg";
inline constexpr std::string_view kReverseSheetName = "Reverse.sht";
inline constexpr std::string_view kReverseToolingName = "Reverse.trt";
inline constexpr std::string_view kReverseLinesName = "Reverse.rnd";
inline constexpr std::string_view kReverseDrawingName = "Rvrsmain.drw";

// ---- "Reverse.pth" ---------------------------------------------------------------------------

struct ReversePaths {
    std::string JobStem;  // job directory and program name, without extension
    std::string ProgramName;
    std::string JobDirectoryName;
    std::string MachineDescription;
    bool operator==(const ReversePaths&) const = default;
};

// Four lines, no end marker.
std::vector<std::string> ReversePathsLines(const ReversePaths& paths);
Status WriteReversePaths(const std::string& path, const ReversePaths& paths);
// The four lines as written (kJobFileEndsEarly with fewer than four).
JobFileRead<ReversePaths> ReadReversePaths(const std::string& path);

// ---- "Finished.flg" as a reverse processor writes it --------------------------------------

// A run succeeded only when the file is there and its first comma-separated value is a number
// of 0 or less. A missing or empty file, or one that does not begin with a number, is a failure.
bool ReverseFinishedOk(const std::string& path);

// ---- "Reverse.sht" ------------------------------------------------------------------------

// Sheet X, sheet Y, left clamp, right clamp (mm), [0] to [3].
using ReverseSheet = std::array<double, 4>;

std::string ReverseSheetLine(const ReverseSheet& sheet);
// The first four values (across lines, as comma-separated input reads them). kJobFileEndsEarly
// when the file ends before the fourth.
JobFileRead<ReverseSheet> ReadReverseSheet(const std::string& path);

// ---- "Reverse.trt" ------------------------------------------------------------------------

inline constexpr std::int16_t kReverseMaxReference = 120;
inline constexpr std::size_t kReverseMaxTools = 121;

// One tool that the processor found: ten comma-separated fields.
struct ReverseTool {
    std::int16_t Reference = 0;  // 1 to 120
    std::string Shape;           // as written, trimmed
    std::string Description;     // as written, trimmed
    std::array<float, 4> Dims{};
    std::int16_t StationType = 0;
    float FixedAngle = 0;  // the tool's own angle
    float IndexAngle = 0;
    bool operator==(const ReverseTool&) const = default;
};

std::string ReverseToolLine(const ReverseTool& tool);
// The records up to the end of the file or a reference of 0 or less. A reference outside 1 to
// 120 (or beyond 16 bits) is skipped with its record; reading stops once 121 tools are read.
// kJobFileEndsEarly when the file ends inside a record (no tool is kept then).
JobFileRead<std::vector<ReverseTool>> ReadReverseTooling(const std::string& path);

// ---- "Reverse.rnd" ------------------------------------------------------------------------

inline constexpr std::size_t kReverseLineWidth = 80;

// The record of a line: cut or padded with blanks to 80 characters.
std::string ReverseLineRecord(std::string_view line);
// Record n (from 1) as stored, blanks included; empty beyond the end or without the file.
std::string ReadReverseLineRecord(const std::string& path, std::int32_t n);

}  // namespace tarnivex
