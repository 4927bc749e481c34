#include "program/post/run/job_input.h"

#include <ctime>

#include "common/nc_text.h"
#include "common/numbers.h"
#include "common/text_format.h"
#include "drawing/entity_fields.h"
#include "material/material_file.h"
#include "material/settings_export.h"
#include "platform/clock.h"
#include "platform/files.h"
#include "program/job/job_files.h"
#include "program/job/work_files.h"
#include "program/post/language/expressions.h"
#include "program/post/state/post_abort.h"
#include "program/post/state/post_numbers.h"

namespace tarnivex {

namespace {

std::vector<std::string> LinesOrStop(const std::string& path) {
    auto lines = ReadTextLines(path);
    if (!lines) AbortNotRead(path, lines.Failure());
    return std::move(*lines);
}

// The file ends before a line it must have (its end mark, or a line of the job's).
[[noreturn]] void EndedEarly(const std::string& path, const Status& failure) {
    AbortPost("Input past end of file : " + path, failure);
}

// A job file that could not be read whole stops the run with the reader's cause: a missing
// file, one that cannot be read (with the system's reason), one cut short or overfull (with the
// line).
template <typename T>
const T& ValueOrStop(const JobFileRead<T>& read, const std::string& path, const std::string& tooMany) {
    if (read) return read.Value;
    if (read.Outcome.Cause == kJobFileEndsEarly) EndedEarly(path, read.Outcome);
    if (read.Outcome.Cause == kJobFileTooMany) AbortPost(read.FaultLine + tooMany + path, read.Outcome);
    AbortNotRead(path, read.Outcome);
}

std::string LengthText(const Suite& suite, float millimetres) {
    if (suite.Imperial) {
        return FormatDecimal(RoundDecimals(static_cast<double>(millimetres) / 25.4, 2), -1);
    }
    return SingleText(millimetres);
}

std::string NumberAgain(const std::string& text) { return FormatDecimal(LeadingNumber(text), -1); }

// A text from a job or data file as the program may carry it, each character that would break
// a comment, the program or the block replaced; the run's warnings say where it came from.
std::string OutputText(PostRun& run, std::string text, const std::string& file, std::int64_t line,
                       const std::string& what) {
    if (!IsNcText(text)) {
        // The file as it is spelt on the disk ("program.usr" is found as "Program.usr").
        const std::string found = ResolveExisting(file);
        run.Warnings.push_back(NcTextWarning(found.empty() ? file : found, line, what, text));
        MakeNcText(text);
    }
    return text;
}

}  // namespace

void CheckPunchingSettingsExports(const Suite& suite) {
    const std::string program = TrimBlanks(suite.MaterialProgram);
    if (program.empty()) return;
    for (const std::int32_t set : ExportedSettingsNumbers(suite)) {
        if (set <= 0) continue;  // the post loads no settings for a tool without a set
        const std::string path = WorkFiles(suite.ProgramDirectory).PunchSettings(LongText(set));
        const std::string which = "The Punching Settings Of Set " + std::to_string(set);
        if (DirectoryExists(path))
            AbortPost(which + " Exported By " + program + " Cannot Be Read : " + path + " is a folder, not a file");
        if (!FileExists(path)) AbortPost(which + " Were Not Exported By " + program + " : " + path + " is missing");
    }
}

void ReadSequenceFile(const Suite& suite, PostRun& run) {
    const auto read = ReadProgramSequence(run.Files.SequenceFile, INT16_MAX);
    const ProgramSequence& sequence = ValueOrStop(read, run.Files.SequenceFile, " : too many tools in ");
    run.ToolCount = static_cast<std::int16_t>(sequence.Tools.size());
    run.Sequence = sequence;
    // Trimmed once here: the tool changes compare them as trimmed texts.
    for (std::size_t i = 0; i < run.Sequence.Tools.size(); ++i) {
        SequenceTool& tool = run.Sequence.Tools[i];
        tool.ShapeCode = TrimBlanks(tool.ShapeCode);
        tool.Description = TrimBlanks(tool.Description);
        tool.AngleText = TrimBlanks(tool.AngleText);
        // The name is kept as the drawing's tools have it, which it is compared with; where it
        // is written, it is written as said here (tool line i is line i + 2 of the file).
        (void)OutputText(run, tool.Description, run.Files.SequenceFile, static_cast<std::int64_t>(i) + 2, "tool name");
    }
    (void)suite;
}

void ReadProgramPaths(const Suite& suite, PostRun& run) {
    (void)suite;
    const auto read = ReadProgramPaths(run.Files.PathsFile);
    const ProgramPaths& paths = ValueOrStop(read, run.Files.PathsFile, "");
    run.JobStem = paths.JobStem;
    run.ProgramName = paths.ProgramName;
    run.JobDirectoryName = paths.JobDirectoryName;
    run.JobMachine = paths.MachineDescription;
}

void ReadProgramHeader(Suite& suite, PostRun& run, DrawingHeader& header) {
    run.DrawingRecordCount = header.RecordCount;
    header.Text = TrimBlanks(header.Text);
    suite.Material.MaterialName = header.Text;
    if (run.Services.ReadMaterial) suite.Material.ToolLibraryName = run.Services.ReadMaterial(suite, header.Text, 11);
    const HeaderFields fields(header);
    run.HeaderNibbleIncrement = fields.NibbleIncrement();
    run.SheetX = fields.SheetX();
    run.SheetY = fields.SheetY();
    run.SheetValue3 = fields.Thickness();
    for (int k = 1; k <= 4; ++k) run.ClampTable[static_cast<std::size_t>(k)] = fields.Clamp(k);
}

void ReadTimingFile(Suite& suite, PostRun& run) {
    RegisterBanks& r = run.Banks;
    const int stations = suite.TurretStationCount > 0 ? suite.TurretStationCount : 0;
    run.PerToolTable.assign(static_cast<std::size_t>(stations) + 1, std::array<float, 5>{});
    r.M[100] = r.MMemory[100] = r.M[101] = r.MMemory[101] = 100;

    const std::string& paths = run.Files.PathsFile;
    r.S[1] = OutputText(run, TrimBlanks(run.JobDirectoryName), paths, 3, "job directory name");
    r.S[2] = OutputText(run, TrimBlanks(run.ProgramName), paths, 2, "program name");
    r.S[22] = OutputText(run, TrimBlanks(suite.MachineDescription), suite.ProgramDirectory + "Machine.lst", 0,
                         "machine description");
    r.S[24] = run.Services.ReadMaterial ? NumberAgain(run.Services.ReadMaterial(suite, suite.Material.MaterialName, 1)) : "0";
    r.S[5] = OutputText(run, TrimBlanks(suite.Material.MaterialName), run.JobStem + ".drw", 0, "material name");
    r.S[23] = OutputText(run, TrimBlanks(suite.Material.ToolLibraryName),
                         MaterialFilePath(suite, suite.Material.MaterialName), 0, "tool library name");

    run.TurretName = OutputText(run, run.Sequence.TurretName, run.Files.SequenceFile, 1, "turret name");
    r.S[13] = run.TurretName;

    // The station texts of the turret layout stand in the tool lines of the program.
    const std::string layout = suite.DataPrefix + "trt";
    for (TurretStation& station : suite.Stations.TurretLayout) {
        const std::string where = "station text of station " + std::to_string(station.StationNumber);
        station.Label = OutputText(run, station.Label, layout, 0, where);
        station.Text2 = OutputText(run, station.Text2, layout, 0, where);
    }

    const std::tm local = OutputTime();
    char date[32], time[16];
    std::strftime(date, sizeof date, "%d-%m-%Y", &local);
    std::strftime(time, sizeof time, "%H:%M", &local);
    r.S[14] = date;
    r.S[15] = time;

    const std::string& tme = run.Files.TimingFile;
    bool ended = false;
    const std::vector<std::string> lines = LinesOrStop(tme);
    for (const std::string& line : lines) {
        if (line == "******") {
            ended = true;
            break;
        }
        const auto comma = line.find(',');
        if (comma == std::string::npos) AbortPost("'ILLEGAL FORMAT IN TIMING FILE'");
        const auto colon = line.find(':');
        if (colon == std::string::npos) AbortPost("'ILLEGAL FORMAT IN TIMING FILE'");
        const char bank = line[0];
        if (bank != 'P' && bank != 'M' && bank != 'V') continue;
        const std::string where = line + " in file " + tme;
        const int last = bank == 'P' ? RegisterBanks::kLastP : RegisterBanks::kLastM;
        const int index = RegisterIndex(line.substr(1, comma - 1), bank, last, where);
        const float value = static_cast<float>(LeadingNumber(line.substr(colon + 1)));
        if (bank == 'P') r.P[static_cast<std::size_t>(index)] = value;
        else if (bank == 'M') r.M[static_cast<std::size_t>(index)] = value;
        else r.VNumber[static_cast<std::size_t>(index)] = value;
    }
    if (!ended) {
        EndedEarly(tme, Status::Failure(tme, kJobFileEndsEarly).AtLine(static_cast<std::int64_t>(lines.size()) + 1));
    }

    const auto header = ReadProgramHeaderValues(run.Files.HeaderFile, RegisterBanks::kLastVText);
    const auto& values = ValueOrStop(header, run.Files.HeaderFile, " : too many header values in file ");
    for (std::size_t i = 0; i < values.size(); ++i) {
        r.VText[i + 1] = OutputText(run, values[i].Value, run.Files.HeaderFile, static_cast<std::int64_t>(i) + 1,
                                    "header value");
    }

    r.S[3] = LengthText(suite, run.SheetX);
    r.S[4] = LengthText(suite, run.SheetY);
    r.S[18] = LengthText(suite, run.SheetValue3);
    for (int k = 1; k <= 4; ++k) r.S[static_cast<std::size_t>(5 + k)] = LengthText(suite, run.ClampTable[static_cast<std::size_t>(k)]);

    r.VText[103] = NumberAgain(r.S[3]);
    r.VText[104] = NumberAgain(r.S[4]);
    r.VText[106] = NumberAgain(r.S[6]);
    r.VText[107] = NumberAgain(r.S[7]);
    r.VText[108] = NumberAgain(r.S[8]);
    r.VText[109] = NumberAgain(r.S[9]);
    r.VText[118] = NumberAgain(r.S[18]);
}

}  // namespace tarnivex
