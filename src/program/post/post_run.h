// The post run: job files in, "Progmain.prg" and "Progmain.rpt" out, copied beside the part's
// drawing under the program's name. Every stop shows its cause above "Program Aborted" and
// copies nothing to the job.
#pragma once

#include <array>
#include <cstdint>
#include <cstring>
#include <fstream>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "common/suite.h"
#include "common/warning_list.h"
#include "drawing/entity.h"
#include "platform/status.h"
#include "program/hits/shape_library.h"
#include "program/job/job_files.h"
#include "program/post/multipart_subroutines.h"
#include "program/post/post_language.h"
#include "program/post/registers.h"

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

// The NC program, the report, the subroutine file and the stage-subroutine file of a run.
class PostFileOutput : public NcOutput {
public:
    explicit PostFileOutput(const PostFileNames& names) : names_(names) {}
    void OpenMain();         // creates the NC program and the report
    void OpenProgram();      // creates the NC program alone (the formatting pass)
    void OpenSubroutines();  // creates the subroutine file
    void OpenStage();        // creates the stage-subroutine file
    void CloseStage();
    // Closes every open file; the first that could not be written whole, with its cause.
    Status CloseAll();
    void WriteLine(OutputChannel channel, const std::string& line) override;

private:
    // One output file. A line that fits in the room left in the buffer is copied there
    // straight, as the file buffer itself would copy it; anything else goes through the file
    // buffer's own writing. `failed`: the opening, a write or the closing fell short, for the
    // system's reason `error` (0: none known).
    class File : public std::filebuf {
    public:
        bool Put(const char* text, std::size_t size) {
            if (size < kDirectBelow && static_cast<std::size_t>(epptr() - pptr()) > size) {
                std::memcpy(pptr(), text, size);
                pbump(static_cast<int>(size));
                return true;
            }
            return sputn(text, static_cast<std::streamsize>(size)) == static_cast<std::streamsize>(size);
        }
        // The line and its CR LF straight into the buffer when both fit there, as the two puts
        // would copy them; false, with nothing written, when not. A buffer with room is that of
        // an open file: closing it leaves no room.
        bool PutLine(const char* text, std::size_t size) {
            if (size >= kDirectBelow || static_cast<std::size_t>(epptr() - pptr()) <= size + 2) return false;
            char* const to = pptr();
            std::memcpy(to, text, size);
            to[size] = '\r';
            to[size + 1] = '\n';
            pbump(static_cast<int>(size + 2));
            return true;
        }
        // Marks the file failed; the first failure's reason is the one kept.
        void Fail(int cause) {
            if (!failed) error = cause;
            failed = true;
        }
        Status Failure(const std::string& path) const {
            return error != 0 ? Status::SystemFailure(path, "cannot be written", error)
                              : Status::Failure(path, "cannot be written");
        }
        bool failed = false;
        int error = 0;

    private:
        // From this size on, the file buffer writes a text past its buffer.
        static constexpr std::size_t kDirectBelow = 1024;
    };

    static constexpr std::streamsize kBufferSize = 1 << 16;
    File& Stream(OutputChannel channel);
    // `which`: the file's buffer, in the order of the files below.
    void Open(File& file, std::size_t which, const std::string& path, std::ios::openmode mode);
    // Stops the run on the file's failure.
    [[noreturn]] static void Stop(const File& file, const std::string& path);
    const PostFileNames& names_;
    // Declared before the files, so that they outlive them.
    std::array<std::unique_ptr<char[]>, 4> buffers_;
    File program_, report_, subroutines_, secondary_;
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
    // What it found.
    std::int16_t Station = 0;
    std::size_t Line = 0;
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

// The whole run, from the tool count to the copies in the job directory, for a suite that has
// been started with its machine and the "Default" material loaded. 0 when the program was
// written and copied; 1 after a stop (its message shown, title "Post Processor").
int RunPost(Suite& suite, Ui& ui, PostRun& run);

// The material services of the standard program: the common default-material loader and the
// material-file reader in the form the tool library and the post processor share.
PostServices StandardPostServices();

// The program: start-up of the suite, then the run. The exit status of Brevlon.
int BrevlonMain(Suite& suite, Ui& ui);

// Shows a stop: the cause, a blank line, "Program Aborted".
void ShowPostAbort(Ui& ui, const std::string& cause);

}  // namespace tarnivex
