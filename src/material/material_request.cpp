/*
 * Reads, writes and answers the request file through which programs hand work to the material
 * program, and starts that program. The file holds the values, an end line "******" and a line
 * with the writer's process number and start time; that writer decides whether a request may be
 * overwritten, served or removed. MaterialProgramMain goes from the start under the job lock to
 * the owner check, the default files, the loading of the material and the dispatch, and carries
 * out an export itself. MaterialProgramState carries the mode and the requester from the dispatch
 * to the later reply.
 */
#include "material/material_request.h"

#include <cmath>
#include <cstdlib>

#include "common/numbers.h"
#include "common/suite_config.h"
#include "common/text_format.h"
#include "material/material_file.h"
#include "material/material_lists.h"
#include "material/material_load.h"
#include "material/punch_settings.h"
#include "material/settings_export.h"
#include "platform/files.h"
#include "platform/owner_lock.h"
#include "platform/process.h"
#include "platform/ui.h"
#include "program/job/job_files.h"
#include "program/job/job_lock.h"
#include "program/job/job_machine.h"
#include "program/job/work_files.h"

namespace tarnivex {
namespace {

// A request with too few values reads as empty fields instead of reaching past the end.
std::string RequestValue(const std::vector<std::string>& values, std::size_t index) {
    return index < values.size() ? values[index] : std::string();
}

}  // namespace

std::string RequestFilePath(const Suite& suite) { return suite.ProgramDirectory + kRequestFileName; }

// The start time goes along because the system can give a process number out again after its
// process has ended.
RequestWriter ThisRequestWriter() {
    const int self = CurrentProcess();
    return {self, ProcessStartTime(self)};
}

// A start time of 0 skips the comparison, so any running process with that number counts as the
// writer.
bool RequestWriterRuns(const RequestWriter& writer) {
    return ProcessRuns(writer.Process) && (writer.Started == 0 || ProcessStartTime(writer.Process) == writer.Started);
}

// Looks at the line after the first "******", such as "412 98765", and splits it at its first
// blank. Whatever does not fit that form gives no writer, which the callers treat as a request
// that names none.
std::optional<RequestWriter> RequestWriterOf(const std::string& text) {
    // Lines as the values are separated: CR LF, LF or CR.
    std::vector<std::string> lines;
    std::string line;
    // Runs one step past the last character so that a final line without a line end is stored too.
    // A text that does end with one gets an extra empty line.
    for (std::size_t i = 0; i <= text.size(); ++i) {
        if (i == text.size() || text[i] == '\n' || text[i] == '\r') {
            lines.push_back(TrimBlanks(line));
            line.clear();
            if (i + 1 < text.size() && text[i] == '\r' && text[i + 1] == '\n') ++i;
        } else {
            line += text[i];
        }
    }
    std::size_t at = 0;
    while (at < lines.size() && lines[at] != "******") ++at;
    // Covers both a text without an end line, where at equals the size, and an end line with
    // nothing after it.
    if (at + 1 >= lines.size()) return std::nullopt;
    const std::string& named = lines[at + 1];
    const std::size_t blank = named.find(' ');
    if (blank == std::string::npos) return std::nullopt;
    const auto digits = [](const std::string& t) {
        // Digits only, so no sign gets through. The process number is further held to 9 digits
        // below, so at most 999999999, which fits the int that atoi returns.
        return !t.empty() && t.size() <= 20 && t.find_first_not_of("0123456789") == std::string::npos;
    };
    const std::string process = named.substr(0, blank);
    const std::string started = TrimBlanks(named.substr(blank + 1));
    if (!digits(process) || !digits(started) || process.size() > 9) return std::nullopt;
    RequestWriter writer{std::atoi(process.c_str()), std::strtoull(started.c_str(), nullptr, 10)};
    // "0" passes the digit check but names no process.
    if (writer.Process <= 0) return std::nullopt;
    return writer;
}

// Commas and line ends separate alike, and quotes keep a comma inside a value: 3,"A, B" x, then a
// new line with C, gives 3 / A, B / C. An empty line between two others gives an empty value,
// while a separator at the very end adds none. The end line and the writer line come out as values
// as well.
std::vector<std::string> SplitRequestValues(const std::string& text) {
    std::vector<std::string> values;
    std::size_t i = 0;
    const std::size_t n = text.size();
    auto isEnd = [](char c) { return c == ',' || c == '\r' || c == '\n'; };
    while (i < n) {
        while (i < n && text[i] == ' ') ++i;
        std::string value;
        if (i < n && text[i] == '"') {
            const std::size_t close = text.find('"', i + 1);
            // Without a closing quote the value takes the rest of the text, line ends included.
            const std::size_t stop = close == std::string::npos ? n : close;
            value = text.substr(i + 1, stop - i - 1);
            i = stop == n ? n : stop + 1;
            while (i < n && !isEnd(text[i])) ++i;  // anything after the closing quote is dropped
        } else {
            const std::size_t start = i;
            while (i < n && !isEnd(text[i])) ++i;
            value = TrimBlanks(text.substr(start, i - start));
        }
        values.push_back(value);
        if (i < n) {
            // One separator: a comma, or a line end (CR LF counting once).
            if (text[i] == '\r' && i + 1 < n && text[i + 1] == '\n') ++i;
            ++i;
        }
    }
    return values;
}

std::optional<RequestFile> ReadRequest(const Suite& suite) {
    const std::string path = ResolveExisting(RequestFilePath(suite));
    if (path.empty() || !FileExists(path)) return std::nullopt;
    const auto bytes = ReadFileBytes(path);
    if (!bytes) return std::nullopt;
    // Values and writer come from the same bytes, so they cannot belong to two different requests
    // if the file is replaced in between.
    return RequestFile{SplitRequestValues(*bytes), RequestWriterOf(*bytes)};
}

std::optional<std::vector<std::string>> ReadRequestValues(const Suite& suite) {
    auto request = ReadRequest(suite);
    if (!request) return std::nullopt;
    return std::move(request->Values);
}

// The whole text is checked before it is converted, so a number with something behind it, such as
// "5x", is refused instead of being cut to 5. One sign and one point are allowed, at least one
// digit is needed, and a fraction other than zero is refused.
std::optional<std::int16_t> RequestModeValue(const std::string& value) {
    const std::string text = TrimBlanks(value);
    std::size_t i = 0;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) ++i;
    bool digits = false, point = false;
    for (; i < text.size(); ++i) {
        if (text[i] >= '0' && text[i] <= '9') digits = true;
        else if (text[i] == '.' && !point) point = true;
        else return std::nullopt;
    }
    if (!digits) return std::nullopt;
    const double number = LeadingNumber(text);
    if (number != std::trunc(number)) return std::nullopt;
    return ToInteger16(number);
}

MaterialAction DispatchRequest(const Suite& suite, MaterialProgramState& state) {
    // Reset first, so that a missing or empty request does not leave the mode of an earlier one
    // behind.
    state.RequestMode = 0;
    const auto request = ReadRequest(suite);
    // Kept for WriteSettingsReply, which names this writer in the answer.
    state.Requester = request ? request->Writer : std::nullopt;
    const auto* values = request ? &request->Values : nullptr;
    if (!values || values->empty()) return MaterialAction::EndProgram;
    // A mode that is not a whole number counts as 0.
    state.RequestMode = RequestModeValue(values->front()).value_or(0);
    switch (state.RequestMode) {
        case kRequestMaterialDatabase: return MaterialAction::MaterialDatabase;
        case kRequestMaterialEditor: state.MaterialMode = kRequestMaterial; return MaterialAction::MaterialEditor;
        case kRequestSettingsManager: return MaterialAction::SettingsManager;
        case kRequestToolSettings: state.SettingsMode = kToolSettingsRequest; return MaterialAction::SettingsEditor;
        case kRequestExport: return MaterialAction::Export;
        default: return MaterialAction::EndProgram;
    }
}

void ReadMaterialRequest(const Suite& suite, MaterialProgramState& state) {
    const auto values = ReadRequestValues(suite).value_or(std::vector<std::string>{});
    state.CurrentMaterial = TrimBlanks(RequestValue(values, 1));
}

void ReadSettingsRequest(const Suite& suite, MaterialProgramState& state) {
    const auto values = ReadRequestValues(suite).value_or(std::vector<std::string>{});
    state.CurrentMaterial = TrimBlanks(RequestValue(values, 1));
    const auto number = ToLong32(LeadingNumber(RequestValue(values, 2)));
    std::int32_t index = number.value_or(0);
    // Records count from 1. With four sets, a request for 9 or for 0 opens set 1. The name is read
    // after this correction, so index and name belong together.
    if (index < 1 || index > SettingsCount(suite, suite.MachineStem, true)) index = 1;
    state.CurrentSettingsIndex = index;
    state.CurrentSettingsName = SettingsName(suite, index);
}

// RequestWriterOf reads this form back; the single blank between the numbers is where it splits.
std::string RequestWriterLine(const RequestWriter& writer) {
    return std::to_string(writer.Process) + " " + std::to_string(writer.Started);
}

namespace {

// Without a writer the file stops at its end line, and RequestWriterOf then finds none. The values
// are written as they are, without quotes, so one that holds a comma is read back as two.
Status WriteRequestLines(const Suite& suite, const std::vector<std::string>& values,
                         const std::optional<RequestWriter>& writer) {
    const std::string existing = ResolveExisting(RequestFilePath(suite));
    std::vector<std::string> lines = values;
    lines.push_back("******");
    if (writer) lines.push_back(RequestWriterLine(*writer));
    return WriteTextLines(existing.empty() ? RequestFilePath(suite) : existing, lines);
}

}  // namespace

Status WriteRequestValues(const Suite& suite, const std::vector<std::string>& values) {
    return WriteRequestLines(suite, values, ThisRequestWriter());
}

Status WriteRequestValues(const Suite& suite, const std::vector<std::string>& values, const RequestWriter& writer) {
    return WriteRequestLines(suite, values, writer);
}

// The job lock object stays in scope across both the check of the present request and the writing
// of the new one.
Status PlaceRequest(const Suite& suite, Ui& ui, const std::vector<std::string>& values) {
    JobLock job;
    const auto entry = job.Enter(suite.ProgramDirectory, TrimBlanks(suite.MachineDescription), ui);
    if (!entry) return Status::Failure(entry.Failure().File, "Cannot Lock File").Because(entry.Failure());
    if (*entry == JobEntry::Stopped)
        return Status::Failure(suite.ProgramDirectory + std::string(kJobLockName), kJobRunningCause).MarkShown();
    // Refused only when the present request names a writer, that writer is not this process, and
    // it still runs. A request left by a program that has ended, or one without a writer, is
    // overwritten.
    if (const auto found = ReadRequest(suite); found && found->Writer && !(*found->Writer == ThisRequestWriter()) &&
                                               RequestWriterRuns(*found->Writer)) {
        const std::string name = ProcessName(found->Writer->Process);
        // The cause has to begin with kRequestInUse: RequestNotPlacedText knows this case by that
        // beginning.
        return Status::Failure(RequestFilePath(suite), kRequestInUse + (name.empty() ? std::string("Another Program") : name) +
                                                           " (Process " + std::to_string(found->Writer->Process) + ")");
    }
    return WriteRequestValues(suite, values);
}

std::string RequestNotPlacedText(const Status& placed) {
    // rfind from position 0 can match only at the start, so this is a test for the prefix.
    if (placed.Cause.rfind(kRequestInUse, 0) != 0) return placed.Text();
    return placed.Cause + " :\n\n" + placed.File;
}

// True means that nothing of this writer's is left to remove, also when the file is missing or
// another's; false comes only from a failed removal. Two empty writers compare equal, so passing
// none removes a request that names none.
bool RemoveRequestOf(const Suite& suite, const std::optional<RequestWriter>& writer) {
    const std::string path = ResolveExisting(RequestFilePath(suite));
    if (path.empty() || !FileExists(path)) return true;
    const auto bytes = ReadFileBytes(path);
    // One that cannot be read cannot be told to be this writer's.
    if (!bytes || RequestWriterOf(*bytes) != writer) return true;
    return RemoveFile(path);
}

// The reply replaces the request in the same file and carries the requester as its writer, not
// this process. The requester can therefore still recognise and remove it as its own.
Status WriteSettingsReply(const Suite& suite, const MaterialProgramState& state, std::int32_t record) {
    return WriteRequestLines(suite, {NumberText(state.RequestMode), state.CurrentMaterial, NumberText(record)},
                             state.Requester);
}

// Makes sure of what the later loading asks for: a "Default" material file and a first settings
// record named "Default". An existing first record under another name keeps its other values and
// is only renamed.
Status CreateDefaultFiles(const Suite& suite) {
    const std::string material = suite.MaterialDirectory + "Default.mtl";
    if (!FileExists(material)) {
        if (Status done = WriteTextLines(material, DefaultMaterialLines(suite.Variant)); !done)
            return Status::Failure(material, "Cannot Write File").Because(done);
    }

    // Only a store that is not there is made; one that cannot be used stops the program
    // before anything is written into it.
    const auto store = ReadSettingsStore(suite, suite.MachineStem);
    if (!store) return store.Failure();
    PunchSettings first;
    if (!store->Exists) {
        first.Flag = -1;
        first.AllowNibbling = -1;
        first.FeedPercent = kMaterialDefaultFeed;
    } else {
        first = store->Records.front();
        // A damaged first record keeps its bytes: the export refuses it and the editor can
        // store a set over it.
        if (!SettingsRecordFault(first).empty()) return Status::Success();
        if (TrimBlanks(first.Name) == "Default") return Status::Success();
    }
    first.Name = "Default";
    // Names fill a fixed width with blanks, which is why the comparison above trims before it
    // looks for "Default".
    first.Name.resize(kSettingsNameWidth, ' ');
    if (Status done = WriteSettingsRecord(suite, 1, first); !done)
        return Status::Failure(store->Path, "Cannot Write File").Because(done);
    return Status::Success();
}

namespace {

// The files come first, because the loading names the "Default" material.
Status FinishMaterialStart(Suite& suite, Ui& ui) {
    if (auto status = CreateDefaultFiles(suite); !status) return status;
    LoadMaterialAndLibrary(suite, ui, "Default");
    return Status::Success();
}

// The export rewrites the job's settings files in the program folder.
bool ExportRequested(const Suite& suite) {
    // DispatchRequest writes into the state it is given; a throwaway one leaves the program's own
    // state untouched by this question.
    MaterialProgramState probe;
    return DispatchRequest(suite, probe) == MaterialAction::Export;
}

// The request is this program's to serve. Started by a job road (the road that holds the job
// lock started it), it serves that road's export only: a request missing, of another mode or
// written by another program would leave the road's post without the job's settings, so the
// program fails and the road stops naming it. Started otherwise, it leaves alone the request of
// another program that still runs.
Status CheckRequestOwner(const Suite& suite) {
    const std::string path = RequestFilePath(suite);
    const auto request = ReadRequest(suite);
    const auto writerText = [](const RequestWriter& writer) {
        const std::string name = ProcessName(writer.Process);
        return (name.empty() ? std::string("Another Program") : name) + " (Process " + std::to_string(writer.Process) + ")";
    };
    const auto road = ReadLockOwner(suite.ProgramDirectory + std::string(kJobLockName));
    // This process is ruled out first, because MaterialProgramMain may hold the lock itself and
    // would otherwise be taken for its own job road. The start time keeps a reused process number
    // from passing as an ancestor.
    if (road && road->Process != CurrentProcess() && IsThisProcessOrAncestor(road->Process, road->Started)) {
        if (!request) return Status::Failure(path, "The Job's Material Request Is Missing");
        const RequestWriter holder{road->Process, road->Started};
        if (!request->Writer) return Status::Failure(path, "The Material Request Is Not The Job's: It Names No Writer");
        if (!(*request->Writer == holder))
            return Status::Failure(path, "The Material Request Is Not The Job's: It Was Written By " + writerText(*request->Writer));
        // An empty or unreadable mode stays without a value, which differs from kRequestExport and
        // so fails below as well.
        const auto mode = request->Values.empty() ? std::nullopt : RequestModeValue(request->Values.front());
        if (mode != kRequestExport)
            return Status::Failure(path, "The Job's Material Request Is Not An Export: Its Mode Is \"" +
                                             (request->Values.empty() ? std::string() : request->Values.front()) + "\"");
        return Status::Success();
    }
    // Refuses only a writer that runs and is neither this process nor one of its ancestors. No
    // request, no named writer, an ended writer and the program that started this one all pass.
    if (request && request->Writer && RequestWriterRuns(*request->Writer) &&
        !IsThisProcessOrAncestor(request->Writer->Process, request->Writer->Started))
        return Status::Failure(path, "The Material Request Is Not For This Program: It Was Written By " +
                                         writerText(*request->Writer));
    return Status::Success();
}

}  // namespace

// The plain start, without the job lock and the owner check that MaterialProgramMain adds.
Status InitialiseMaterialProgram(Suite& suite, Ui& ui) {
    if (auto status = StartSuite(suite, ui); !status) return status;
    return FinishMaterialStart(suite, ui);
}

// Gives back the window to open with code 0, or EndProgram with the exit code. An export is
// finished in here, so the caller sees EndProgram for it too.
MaterialStart MaterialProgramMain(Suite& suite, Ui& ui, MaterialProgramState& state) {
    // The export starts as the job's other programs do: under the job lock, in the job's folder.
    JobLock job;
    // Each step below runs only if the one before it succeeded, so a request that is not this
    // program's stops the start before default files are written or a material is loaded.
    Status started = StartForJob(suite, ui, job, ExportRequested);
    if (started) started = CheckRequestOwner(suite);
    if (started) started = FinishMaterialStart(suite, ui);
    // A failure the user has already seen ends with code 1 and no second message.
    if (!started) return {MaterialAction::EndProgram, started.AlreadyShown ? 1 : ReportStartupFailure(ui, started)};
    const MaterialAction action = DispatchRequest(suite, state);
    // The windows that offer the finishes say so of a finish list they cannot use.
    if (action == MaterialAction::MaterialDatabase || action == MaterialAction::MaterialEditor) {
        // Told but not fatal: the window still opens, and FillFinishList gives it an empty list.
        if (Status fault = NameListFault(suite.FinishListPath); !fault) Tell(ui, SkippedFileText(fault), true);
    }
    if (action != MaterialAction::Export) return {action, 0};
    // The export serves the job: the machine it was made for, whichever the user has made
    // current since it began ("Tarnivex.cfg" stays as the user left it). Without a job file it
    // serves the current machine; a job file that is there but cannot be read stops it.
    const std::string pathsFile = WorkFiles(suite.ProgramDirectory).ProgramPaths();
    const auto paths = ReadProgramPaths(pathsFile);
    if (!paths && !paths.Outcome.Absent())
        return {MaterialAction::EndProgram, ReportStartupFailure(ui, StartupJobFileFailure(paths.Outcome))};
    if (paths) {
        const Result<bool> changed = SelectJobMachine(suite, paths.Value.MachineDescription, paths.Value.JobDirectoryName);
        if (!changed) return {MaterialAction::EndProgram, ReportStartupFailure(ui, changed.Failure())};
        // The default files and the material loaded at the start belong to the former machine, so
        // both steps are repeated for the job's machine before the export reads them.
        if (*changed) {
            if (auto status = CreateDefaultFiles(suite); !status) return {MaterialAction::EndProgram, ReportStartupFailure(ui, status)};
            LoadMaterialAndLibrary(suite, ui, "Default");
        }
    }
    // A failed export stops the job: the post processor must not run without the settings.
    if (Status exported = UpdateDrawingSettings(suite, state); !exported)
        return {MaterialAction::EndProgram, ReportStartupFailure(ui, exported)};
    return {MaterialAction::EndProgram, 0};
}

}  // namespace tarnivex
