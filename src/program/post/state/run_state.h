// The state of a post run that every stage shares: the run's files, the job's state as the
// stages find and change it, the register banks, and the services the run calls.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "common/suite.h"
#include "common/warning_list.h"
#include "drawing/drawing_file.h"
#include "drawing/entity.h"
#include "program/hits/shape_library.h"
#include "program/job/job_files.h"
#include "program/post/state/registers.h"

namespace tarnivex {

class Ui;

// Full paths of the run's files.
struct PostFileNames {
    std::string DefinitionFile;  // reserved words: the machine's pst (the formatting pass reads FormatFile)
    std::string WordFile, LayoutFile, TimingFile;
    std::array<std::string, 3> NestingFile;  // "Program.sb1" .. "Program.sb3"
    std::string PathsFile, SequenceFile, HeaderFile, DrawingFile;
    std::string ProgramFile, ReportFile, StageFile, SubroutineFile, FormatFile;
};

// The element loop's multipart state; it lives for the whole run.
struct MultipartPosting {
    struct Part {
        std::string Key;            // name, "A", placement angle
        std::int16_t Number = 0;    // subroutine number
    };
    std::vector<Part> PartTable;
    bool LastFound = false;         // the last layout record's part was in the table
    bool CallLinePending = true;    // no "[CALL SUBROUTINES]" line written yet
    DrawingEntity Layout;           // the last layout record
    // The body being written (the run's subroutine-output flag is the interpreter's).
    DrawingFile PartDrawing;
    std::int32_t BodyRecord = 1;
    std::int32_t BodyRecordCount = 0;
    bool LastBelonged = false;      // the judgement of the record read before
};

// Common-library services the run calls (the program wires the suite's own; tests may wire
// their own): load a material and its library (the name becomes "Default" when the material
// has no file), and read one field of a material file as text.
struct PostServices {
    std::function<void(Suite&, Ui&, std::string& name)> LoadMaterialAndLibrary;
    std::function<std::string(const Suite&, const std::string& material, int field)> ReadMaterial;
};

// A tool-sequence line that a tool change found, so that the elements of one tool match
// "Program.seq" once, not each time: valid while the tool, the sequence and the count are the
// ones it was found for.
struct SequenceMatch {
    bool Valid = false;
    // What the line was found for.
    std::string ShapeCode, Description;  // the description as the tool carries it, padded
    std::array<float, 4> Dims{};
    std::int16_t TypeNumber = 0;
    float AngleOffset = 0;
    bool Indexed = false;  // the station turns the tool: the "idx" line
    const SequenceTool* Tools = nullptr;
    std::size_t ToolLines = 0, Count = 0;
    // What it found (no line: station 0).
    bool Found = false;
    std::int16_t Station = 0;
    std::size_t Line = 0;
    // That line's description as the program writes it (no character a program cannot carry):
    // made once, not for every element that asks again.
    std::string LineDescription;
    // The station's text B read last and its leading number.
    bool StationTextRead = false;
    std::string StationText;
    double StationNumber = 0;
};

// What the profiled-path emitters remember from one element to the next.
struct ProfileMemory {
    double SettingsNumber = 0;   // stage or punch settings loaded last
    std::string LoadingLetter;   // tool letter of the settings being loaded
    std::string LoadedLetter;    // tool letter of the settings loaded last
    double Direction = 0;        // direction of travel at the end of the last path; -9999 after a gap
    double Turn = 0;             // change of direction at the start of the last element
};

struct PostRun {
    // Run state.
    std::string JobStem, ProgramName, JobDirectoryName;
    std::string JobMachine;  // the description of the machine the job was made for (may be empty)
    std::int32_t DrawingRecordCount = 0;
    float SheetX = 0, SheetY = 0, SheetValue3 = 0;
    float HeaderNibbleIncrement = 0;       // the header's default nibble increment
    std::array<float, 5> ClampTable{};     // clamp positions 1..4 from the header
    StationRecord CurrentTool;
    // The job's tool sequence gives the current tool a station (a cutting head's tool needs none).
    bool CurrentToolInSequence = true;
    bool ToolAngleSupport = false;  // the current tool's station turns the tool (class 20 or more)
    std::int16_t ToolCount = 0;
    std::string TurretName;
    ProgramSequence Sequence;       // "Program.seq", read once per run
    // The lines found last: a few, since elements without a tool come between those of one tool.
    std::array<SequenceMatch, 4> SequenceMatches;
    std::size_t NextSequenceMatch = 0;  // the one to replace next
    std::size_t LastSequenceMatch = 0;  // the one used last
    // The match whose letter and description the current tool holds; none after it is cleared.
    std::size_t CurrentToolMatch = SIZE_MAX;
    // Work drawings ("Shape.drw", "AssTool.drw") that an emitter fills for the loop to read
    // before the next element: the emitter writes them, sets the flag and the record to 0, and
    // the loop reads from record 1 until a record of code 0 or the end (the shape drawing from
    // ShapeRecords, the tooling drawing from its file).
    bool ShapeStreamOpen = false, ToolingStreamOpen = false;
    std::int32_t ShapeStreamRecord = 0, ToolingStreamRecord = 0;
    // The shape drawing of the element being posted; the run's last one is left in "Shape.drw"
    // when the loop ends (no file is written per element).
    std::vector<DrawingEntity> ShapeRecords;
    ShapeLibraryCache ToolingLibrary;  // the library tooling read for the tooling stream, once each
    MultipartPosting Multiparts;       // multipart parts posted as subroutines
    bool ShapeDrawingWritten = false;
    // End of the last move or profiled path.
    double LastPathX = 0, LastPathY = 0;
    ProfileMemory Profile;
    // Settings files found missing once (they do not appear during a run).
    std::vector<std::string> MissingSettingsFiles;
    // "Record n: what was left out", shown once, in one message, at the end of the run.
    WarningList Warnings;
    // Per-tool totals for the report: [station][k], k = 0..4, station 0..the station count.
    std::vector<std::array<float, 5>> PerToolTable;
    PostFileNames Files;
    RegisterBanks Banks;
    PostServices Services;
};

}  // namespace tarnivex
