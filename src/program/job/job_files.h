// Readers and writers of the job's text hand-over files (layouts: FORMAT.md): the job paths
// "Program.pth", the program sequence "Program.seq" and the header values "Program.usr".
// Writers give the lines (and write them with CR LF through a temporary file); readers find a
// file whatever the letter case of its name and read CR LF or LF.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "common/limits.h"
#include "platform/status.h"

namespace tarnivex {

// The causes a job file reader gives of its own. A file that could not be read at all carries
// the system's reason instead (Status::Absent tells a missing file from an unreadable one).
inline constexpr const char* kJobFileEndsEarly = "ends before a line it must have";
inline constexpr const char* kJobFileTooMany = "holds more entries than are taken";

// What a reader took of a job file, and how the reading went: a success, or why the file could
// not be read whole, with the line where the reader stopped. Readers stop at the first fault.
template <typename T>
struct JobFileRead {
    T Value{};
    Status Outcome;
    std::string FaultLine;  // too many entries: the first line beyond the limit
    explicit operator bool() const { return Outcome.Ok; }
};

// A job file's failure in the words of a program's start-up: "File Not Found", "Cannot Read
// File" with the system's reason, or "File Is Too Short"; any other cause as it is.
Status StartupJobFileFailure(const Status& outcome);

// The comma-separated items of a line as the suite's free-format reads take them: blanks
// around an item dropped; an item in double quotes is the text between them.
std::vector<std::string> JobLineItems(const std::string& line);

// Print form of a number in a text file: a blank before it when not negative, one after it.
std::string PrintForm(float value);
std::string PrintForm(std::int16_t value);

// ---- "Program.pth" ----------------------------------------------------------------------

struct ProgramPaths {
    std::string JobStem;             // job directory and program name, without extension
    std::string ProgramName;
    std::string JobDirectoryName;
    std::string MachineDescription;  // read by no program of the suite
    bool operator==(const ProgramPaths&) const = default;
};

// Five lines: the four values, then "******".
std::vector<std::string> ProgramPathsLines(const ProgramPaths& paths);
Status WriteProgramPaths(const std::string& path, const ProgramPaths& paths);
// The first three lines trimmed (kJobFileEndsEarly without them); the fourth when present.
JobFileRead<ProgramPaths> ReadProgramPaths(const std::string& path);

// ---- "Program.seq" ----------------------------------------------------------------------

struct SequenceTool {
    std::string ShapeCode;         // "A" to "M", "S", or "P" for the cutting tool
    std::string Description;
    std::array<float, 4> Dims{};   // mm
    std::string AngleText;         // plain number text, "idx", or empty (provisional "P" line)
    std::int16_t TypeNumber = 0;   // station type the tool needs
    std::int16_t Station = 0;      // turret station; 0 none
    bool operator==(const SequenceTool&) const = default;
};

struct ProgramSequence {
    std::string TurretName;
    std::int16_t TurretNumber = 0;
    std::vector<SequenceTool> Tools;  // in sequence order
    bool operator==(const ProgramSequence&) const = default;
};

// Provisional: every number in print form. Final: the tool's fields as plain texts (dimensions
// as general decimals, the "P" line with dimensions and angle 0) and the station in print form.
enum class SequenceForm { Provisional, Final };

// Fields 1 to 8 of a final tool line, the tool's identity: plain texts, no blanks; the "P" line
// as "P," description ",0,0,0,0,0," type number.
std::string SequenceToolKey(const SequenceTool& tool);
// A final tool line: the identity, "," and the station in print form.
std::string FinalSequenceLine(const std::string& key, std::int16_t station);
// Line 1: turret name "," turret number in print form.
std::string SequenceTurretLine(const std::string& turretName, std::int16_t turretNumber);

std::vector<std::string> ProgramSequenceLines(const ProgramSequence& sequence, SequenceForm form);
Status WriteProgramSequence(const std::string& path, const ProgramSequence& sequence, SequenceForm form);
// Line 1, then tool lines up to the first whose first item is "******" or empty, or the end of
// the file. Missing fields read as empty or 0. More than maxTools tool lines: kJobFileTooMany.
JobFileRead<ProgramSequence> ReadProgramSequence(const std::string& path, std::size_t maxTools = kMostListEntries);

// One tool line read strictly, for matching a saved sequence against the tools of a drawing:
// false when the line has fewer than nine items or an item of fields 3 to 6, 8 or 9 is not
// wholly a number (or the two whole numbers do not fit 16 bits).
bool ReadSequenceToolLine(const std::string& line, SequenceTool& tool);

// ---- "Program.usr" ----------------------------------------------------------------------

struct HeaderValue {
    std::string Key;    // the header field's key
    std::string Value;  // the text after the line's first comma
    bool operator==(const HeaderValue&) const = default;
};

// One line a value, key "," trimmed value, then "******".
std::vector<std::string> ProgramHeaderLines(const std::vector<HeaderValue>& values);
Status WriteProgramHeaderValues(const std::string& path, const std::vector<HeaderValue>& values);
// Lines up to the first that contains "******" (kJobFileEndsEarly without one). A line without a
// comma gives an empty key and the whole line as value. More than maxValues lines: kJobFileTooMany.
JobFileRead<std::vector<HeaderValue>> ReadProgramHeaderValues(const std::string& path,
                                                              std::size_t maxValues = kMostListEntries);

// ---- "Finished.flg" ------------------------------------------------------------------------

// The result of auto-reposition (and of a reverse processor): success, size and strip. Each
// reader keeps its own rule on the first value.
struct FinishedFlag {
    static constexpr double kSuccess = -1;
    static constexpr double kFailure = 0;
    static constexpr double kNoValue = -999;

    double Success = kFailure;
    double Size = kNoValue;   // mm: the sheet length that would do
    double Strip = kNoValue;  // mm: the clamp strip that would do
    bool operator==(const FinishedFlag&) const = default;
};

// "-1,-999,-999": the first value whole, size and strip as plain decimals.
std::string FinishedFlagLine(const FinishedFlag& flag);
// The one line with CR LF, replacing the file whole.
Status WriteFinishedFlag(const std::string& path, const FinishedFlag& flag);
// The first three items of line 1 (a missing item reads as 0). kJobFileEndsEarly when the file
// is empty.
JobFileRead<FinishedFlag> ReadFinishedFlag(const std::string& path);

}  // namespace tarnivex
