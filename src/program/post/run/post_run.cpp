#include "program/post/run/post_run.h"

#include <cerrno>
#include <cmath>
#include <utility>

#include "common/angles.h"
#include "common/numbers.h"
#include "common/suite_config.h"
#include "common/text_format.h"
#include "drawing/drawing_file.h"
#include "drawing/entity_helpers.h"
#include "material/material_file.h"
#include "material/material_load.h"
#include "platform/atomic_file.h"
#include "platform/files.h"
#include "platform/step_journal.h"
#include "platform/ui.h"
#include "program/job/job_copy.h"
#include "program/job/job_lock.h"
#include "program/job/job_machine.h"
#include "program/job/work_files.h"
#include "program/post/emitters/control_output.h"
#include "program/post/emitters/cutting_stage.h"
#include "program/post/emitters/layout_output.h"
#include "program/post/emitters/tool_sequence.h"
#include "program/post/loop/element_loop.h"
#include "program/post/passes/auto_kerf.h"
#include "program/post/passes/multipart_explosion.h"
#include "program/post/passes/preparation_passes.h"
#include "program/post/run/job_input.h"
#include "program/post/state/post_abort.h"

namespace tarnivex {

namespace {


std::string Resolved(const std::string& path) {
    const std::string r = ResolveExisting(path);
    return r.empty() ? path : r;
}

std::shared_ptr<const DefinitionText> LoadDefinition(const std::string& path) {
    auto text = DefinitionText::Load(path);
    if (!text) AbortNotRead(path, text.Failure());
    return *text;
}

std::shared_ptr<WordFile> LoadWords(const std::string& path) {
    auto words = WordFile::Load(path);
    if (!words) AbortNotRead(path, words.Failure());
    return *words;
}

// Whether the file at `path` holds exactly `bytes`.
bool HoldsBytes(const std::string& path, const std::string& bytes) {
    const std::string found = ResolveExisting(path);
    if (found.empty()) return false;
    const auto held = ReadFileBytes(found);
    return held && *held == bytes;
}

void SetPostFileNames(const Suite& suite, PostRun& run, PostInterpreter& interpreter) {
    PostFileNames& f = run.Files;
    const std::string& stem = suite.DataPrefix;
    f.DefinitionFile = stem + "pst";
    f.WordFile = stem + "wrd";
    f.LayoutFile = stem + "lyt";
    f.TimingFile = stem + "tme";
    const WorkFiles work(suite.ProgramDirectory);
    for (int i = 0; i < 3; ++i) f.NestingFile[static_cast<std::size_t>(i)] = work.PostNestingCopy(i + 1);

    const auto definition = LoadDefinition(f.DefinitionFile);
    const auto words = LoadWords(f.WordFile);
    // The copies mostly hold the definition already, from the run before: only one that
    // differs (or cannot be read) is written again.
    const std::string source = Resolved(f.DefinitionFile);
    const auto bytes = ReadFileBytes(source);
    for (const auto& copy : f.NestingFile) {
        if (bytes && HoldsBytes(copy, *bytes)) continue;
        // Work files of the run, made again by the next one: not synced.
        if (Status copied = CopyFileBytes(source, copy, Durability::WorkFile); !copied) AbortNotWritten(copy, copied);
    }
    interpreter.SetDefinition(std::make_unique<MemoryDefinition>(definition, f.DefinitionFile));
    interpreter.SetNestingCopies(definition, f.NestingFile.data());
    interpreter.SetWordFile(words);
    interpreter.SetSubroutineFile(f.SubroutineFile);
}

// The header of the working drawing, with the material it names loaded.
DrawingHeader ReadWorkingHeader(Suite& suite, Ui& ui, PostRun& run, DrawingFile& drawing) {
    const std::string& path = run.Files.DrawingFile;
    if (!drawing.Open(path, DrawingFile::Mode::Read)) AbortNotRead(path, drawing.Failure());
    DrawingHeader header;
    if (!drawing.ReadHeader(header)) AbortNotRead(path, drawing.Failure());
    run.DrawingRecordCount = header.RecordCount;
    std::string name = TrimBlanks(header.Text);
    if (run.Services.LoadMaterialAndLibrary) run.Services.LoadMaterialAndLibrary(suite, ui, name);
    header.Text = name;
    return header;
}

// The job's folder and machine. The program goes beside the job's drawing, into a folder that
// must still be there (one deleted meanwhile is not made again: its drawing is gone), and it is
// posted for the machine the job was made for, whichever the user has made current since.
void CheckJob(Suite& suite, Ui& ui, PostRun& run) {
    const std::string folder = ParentPath(run.JobStem);
    if (folder.empty() || !DirectoryExists(folder)) AbortPost("Job Directory Not Found : " + folder);
    const Result<bool> changed = SelectJobMachine(suite, run.JobMachine, run.JobDirectoryName);
    if (!changed) AbortPost(changed.Failure());
    if (*changed && run.Services.LoadMaterialAndLibrary) {
        std::string material = "Default";
        run.Services.LoadMaterialAndLibrary(suite, ui, material);
    }
}

constexpr const char* kJobFolderNotCopied = "Unable to copy the NC program to ";
constexpr const char* kJobPairLeft = "\nThe program and the report in the job folder were left as they were.";

// What a step cut off left in the job folder (an earlier road of this job that ended between
// replacing the job's program and its report, a step on a part's files) is completed (forward
// only) before the job folder is read, and told; one on this job's files that cannot be stops
// this job, saying what the folder holds and what to do.
void FinishEarlierJobCopy(Ui& ui, const PostRun& run) {
    // Under the job folder's lock: a post of another installation that is replacing this job's
    // pair there right now is waited for, its holder named, never met half-way; so is a step on
    // the job's files under way elsewhere. A folder whose lock cannot be made (read-only, full)
    // is settled as it is: the copy into it says why it fails. The lock goes before any message.
    JobSettlement found;
    const Status settled = SettleJobCopyWaiting(run.JobStem, "Brevlon: Program " + run.ProgramName, ui, &found, true);
    if (WaitGivenUp(settled)) AbortPost(kJobFolderNotCopied + run.JobStem + kJobPairLeft);
    if (!settled) AbortPost(settled.Cause);
    if (const std::string text = CutOffRoadText(found); !text.empty()) {
        Message m;
        m.title = "Post Processor";
        m.text = text;
        m.icon = MessageIcon::Exclamation;
        ui.ShowMessage(m);
    }
}

// The program and its report beside the job's drawing, replaced together: both reach the disk
// whole before either replaces its copy there, and one that cannot be replaced leaves the other
// as it was, so that the job never holds a program beside the report of another. The folder is
// synced once for the two.
void CopyToJob(Ui& ui, const PostRun& run, const WorkFiles& work) {
    const PostFileNames& f = run.Files;
    // Under the job folder's lock: never between the files of a copy or move of the part that
    // another program makes. The lock goes with the post, before any message.
    FolderLock lock;
    switch (lock.Take({ParentPath(run.JobStem)}, "Brevlon: Program " + run.ProgramName, ui)) {
        case FolderLock::Outcome::Taken: break;
        case FolderLock::Outcome::Failed:
        case FolderLock::Outcome::NoLockFile:
            AbortPost(kJobFolderNotCopied + run.JobStem + "\n" + lock.Failure().Text() + kJobPairLeft);
        default: AbortPost(kJobFolderNotCopied + run.JobStem + kJobPairLeft);
    }
    // The pair goes only beside the drawing it was made from: a part moved, renamed or deleted
    // (or its drawing replaced) since its road read it gets nothing at its old name.
    if (Status stands = JobDrawingStands(run.JobStem, work.JobDrawingRead()); !stands) {
        if (!JobDrawingLost(stands)) AbortPost(kJobFolderNotCopied + run.JobStem + "\n" + stands.Text() + kJobPairLeft);
        AbortPost(kJobFolderNotCopied + run.JobStem + "\n" + stands.Cause);
    }
    AtomicFile program, report;
    const auto copy = [](AtomicFile& file, const std::string& from, const std::string& to) {
        return file.Open(to) && file.CopyFrom(from);
    };
    const std::string message = kJobFolderNotCopied + run.JobStem;
    if (!copy(program, f.ProgramFile, run.JobStem + ".prg")) AbortPost(message, program.Failure());
    if (!copy(report, f.ReportFile, run.JobStem + ".rpt")) AbortPost(message, report.Failure());
    // Named in the note as whoever completes it tells it: the job's pair, by its post.
    FileStep pair("Brevlon: New Program And Report Of Job \"" + BaseName(run.JobStem) + "\"", JobCopyJournal(run.JobStem));
    pair.Adopt(program);
    pair.Adopt(report);
    const StepOutcome joint = pair.Commit();
    if (joint) return;
    const std::string cause = message + "\n" + CauseLine(message, joint.Failure);
    if (joint.LeftReplaced.empty()) AbortPost(cause + kJobPairLeft);
    AbortPost(cause + "\nThe new program has replaced " + joint.LeftReplaced.front() +
              ", but the report beside it is still the old one, as the old program could not be put back: " +
              joint.PutBack.Text());
}

// The run's warnings, once, in one message.
void ShowWarnings(Ui& ui, const WarningList& warnings) {
    if (warnings.empty()) return;
    Message m;
    m.title = "Post Processor";
    m.text = warnings.Text();
    m.icon = MessageIcon::Exclamation;
    ui.ShowMessage(m);
}

}  // namespace

// ---- Output files ----

void PostFileOutput::Open(File& file, std::size_t which, const std::string& path, std::ios::openmode mode) {
    // A buffer of its own, larger than the library's: a program is written in few system calls.
    // It must be given before the file is opened, and it stays with the file.
    auto& buffer = buffers_[which];
    if (!buffer) buffer = std::make_unique<char[]>(kBufferSize);
    file.pubsetbuf(buffer.get(), kBufferSize);
    file.failed = false;
    file.error = 0;
    file.inPlace = false;
    if (file.open(path, mode | std::ios::out) == nullptr) file.Fail(errno);
}

// The last run's files are about as large as this run's: writing over their pages costs a
// fraction of freeing them and taking new ones, which on a program of many thousand lines is
// more than a whole pass's work on its lines.
void PostFileOutput::OpenInPlace(File& file, std::size_t which, const std::string& path) {
    Open(file, which, path, std::ios::binary | std::ios::in);
    if (!file.failed) {
        file.inPlace = true;
        file.sizeBefore = FileSize(path);
        return;
    }
    // Not there yet, or not readable: made anew.
    Open(file, which, path, std::ios::binary | std::ios::trunc);
}

void PostFileOutput::Close(File& file, const std::string& path) {
    if (!file.is_open()) return;
    // What was written ends the file: nothing of the last run's text may follow it. A file that
    // failed is cut to nothing.
    const std::streamoff end =
        file.inPlace && !file.failed ? static_cast<std::streamoff>(file.pubseekoff(0, std::ios::cur, std::ios::out)) : 0;
    if (!file.close()) file.Fail(errno);
    if (file.inPlace) {
        if (end < 0) file.Fail(errno);
        const std::int64_t keep = file.failed ? 0 : end;
        if ((keep < file.sizeBefore || file.sizeBefore < 0) && !TruncateFile(path, static_cast<std::uint64_t>(keep)))
            file.Fail(errno);
    }
    file.inPlace = false;
}

void PostFileOutput::Stop(const File& file, const std::string& path) { AbortNotWritten(path, file.Failure(path)); }

void PostFileOutput::OpenProgram() {
    OpenInPlace(program_, 0, names_.ProgramFile);
    if (program_.failed) Stop(program_, names_.ProgramFile);
}

void PostFileOutput::OpenMain() {
    OpenProgram();
    OpenInPlace(report_, 1, names_.ReportFile);
    if (report_.failed) Stop(report_, names_.ReportFile);
}

void PostFileOutput::OpenSubroutines() {
    OpenInPlace(subroutines_, 2, names_.SubroutineFile);
    if (subroutines_.failed) Stop(subroutines_, names_.SubroutineFile);
}

void PostFileOutput::OpenStage() {
    OpenInPlace(secondary_, 3, names_.StageFile);
    if (secondary_.failed) Stop(secondary_, names_.StageFile);
}

void PostFileOutput::CloseStage() {
    Close(secondary_, names_.StageFile);
    if (secondary_.failed) Stop(secondary_, names_.StageFile);
}

Status PostFileOutput::CloseAll() {
    Status first;
    const std::pair<File*, const std::string*> files[] = {{&program_, &names_.ProgramFile},
                                                          {&report_, &names_.ReportFile},
                                                          {&subroutines_, &names_.SubroutineFile},
                                                          {&secondary_, &names_.StageFile}};
    for (const auto& [f, path] : files) {
        if (!f->is_open()) continue;
        Close(*f, *path);
        if (f->failed && first) first = f->Failure(*path);
    }
    return first;
}

PostFileOutput::File& PostFileOutput::Stream(OutputChannel channel) {
    switch (channel) {
        case OutputChannel::Program: return program_;
        case OutputChannel::Report: return report_;
        case OutputChannel::Subroutines: return subroutines_;
        case OutputChannel::Secondary:
            if (!secondary_.is_open()) Open(secondary_, 3, names_.StageFile, std::ios::binary | std::ios::app);
            return secondary_;
    }
    return program_;
}

void PostFileOutput::WriteLine(OutputChannel channel, const std::string& line) {
    File& f = Stream(channel);
    if (f.PutLine(line.data(), line.size())) return;
    if (!f.is_open()) AbortPost("Unable to write the NC program files");
    // Straight into the file's buffer: a line is only bytes, nothing to format. A short write
    // marks the file failed, which closing it reports.
    if (!f.Put(line.data(), line.size()) || !f.Put("\r\n", 2)) f.Fail(errno);
}

// ---- The run ----

void ShowPostAbort(Ui& ui, const std::string& cause) {
    ui.HideProgress();
    Message m;
    m.title = "Post Processor";
    m.text = cause + "\n\nProgram Aborted";
    m.icon = MessageIcon::Exclamation;
    ui.ShowMessage(m);
}

int RunPost(Suite& suite, Ui& ui, PostRun& run) {
    PostFileNames& f = run.Files;
    const WorkFiles work(suite.ProgramDirectory);
    f.PathsFile = work.ProgramPaths();
    f.SequenceFile = work.ProgramSequence();
    f.HeaderFile = work.PostHeaderValues();
    f.DrawingFile = work.MainDrawing();
    f.ProgramFile = work.Main("prg");
    f.ReportFile = work.Main("rpt");
    f.StageFile = work.In(kPostStageProgramName);
    f.SubroutineFile = work.In(kPostSubroutinesName);
    f.FormatFile = work.In(kPostFormatName);

    PostFileOutput output(f);
    PostInterpreter interpreter(run.Banks, output);
    interpreter.handOver = true;  // the formatting pass reads what this one writes
    PostContext context{suite, run, interpreter, 0, {}};
    LayoutOutput layout(suite, run);
    interpreter.SetLayoutReader(&layout);
    RegisterBanks& r = run.Banks;
    try {
        ReadSequenceFile(suite, run);                       // 1
        ReadProgramPaths(suite, run);                       // 2
        CheckJob(suite, ui, run);
        FinishEarlierJobCopy(ui, run);
        CheckPunchingSettingsExports(suite);
        SetPostFileNames(suite, run, interpreter);          // 3
        if (suite.MachineDescription.find("Pacer") != std::string::npos) {  // 4
            PrepareForKerf(suite, ui, run);
            if (!RunAutoKerf(suite, ui, run)) return 1;
        }

        DrawingFile drawing;                                // 5
        DrawingHeader header = ReadWorkingHeader(suite, ui, run, drawing);
        drawing.Close();
        PreparePunchingDrawing(suite, ui, run);             // 6

        output.OpenMain();                                  // 7
        header = ReadWorkingHeader(suite, ui, run, drawing);
        r.P[83] = header.Tag >= 500 ? -1.0f : 0.0f;         // 8
        if (header.Tag > 499 && !interpreter.ReservedWordEnabled("MULTIPART_START")) {  // 9
            drawing.Close();
            ExplodeWorkingDrawing(suite, ui, run);
            header = ReadWorkingHeader(suite, ui, run, drawing);
        }
        ReadProgramHeader(suite, run, header);              // 10
        ReadTimingFile(suite, run);

        ui.ShowProgress(run.ProgramName);                   // 11
        ui.SetProgress(0);
        output.WriteLine(OutputChannel::Program, "PROGRAM_FORMAT=TRUE");  // 12
        for (const char* stage : {"2", "1", "0"}) ReadMaterialStage(context, stage);  // 13: stage 0 in force
        ProgramStart(interpreter);
        if (r.P[9] == 10.0f) {                              // 14
            output.OpenStage();
            StageSubroutines(context);
            output.CloseStage();
        }
        if (r.P[80] != 1.0f) {                              // 15
            output.OpenSubroutines();
            output.WriteLine(OutputChannel::Subroutines, "SUBROUTINES=TRUE");
        }
        ClearStationRecord(run.CurrentTool);                // 16
        run.CurrentToolMatch = SIZE_MAX;
        PostElements(context, ui, drawing);                 // 17
        drawing.Close();

        double length = 0, angle = 0;                       // 18
        CartesianToPolar(static_cast<double>(r.P[55]) - r.MMemory[15], static_cast<double>(r.P[56]) - r.MMemory[16],
                         length, angle);
        r.P[173] = static_cast<float>(length);
        r.P[174] = 0;
        ProgramEnd(interpreter);                            // 19
        const std::size_t t = PerToolRow(run, r.M[0], "the last tool");  // 20
        for (int k = 1; k <= 4; ++k) run.PerToolTable[t][static_cast<std::size_t>(k)] += r.P[static_cast<std::size_t>(203 + k)];
        if (r.P[80] != 1.0f) output.WriteLine(OutputChannel::Subroutines, "******");  // 21
        if (r.P[80] == 2.0f) output.WriteLine(OutputChannel::Program, "[CALL SUBROUTINES]");  // 22
        output.WriteLine(OutputChannel::Program, "******");  // 23
        ProgramReport(interpreter);
        if (Status closed = output.CloseAll(); !closed) AbortNotWritten(closed.File, closed);

        // 24: the first pass's text becomes the formatting pass's input; the program is written anew.
        // The two names exchange their files: the formatting pass writes over the last run's
        // first-pass text, and no file is freed or made.
        if (!ExchangeFiles(f.ProgramFile, f.FormatFile)) {
            // Else the last run's input goes first: a rename over it would have the file system
            // write the new one out at once, to keep the file it replaces safe, which a work file
            // needs not.
            RemoveFile(f.FormatFile);
            if (!RenameFile(f.ProgramFile, f.FormatFile)) {
                if (Status copied = CopyFileBytes(f.ProgramFile, f.FormatFile, Durability::WorkFile); !copied)
                    AbortNotWritten(f.FormatFile, copied);
            }
        }
        {
            // The first pass's files are closed: their buffers, already in memory, serve the second.
            PostFileOutput& second = output;
            second.OpenProgram();
            PostInterpreter formatter(run.Banks, second);
            formatter.SetDefinition(std::make_unique<FileDefinition>(f.FormatFile));
            formatter.SetNestingCopies(LoadDefinition(f.DefinitionFile), f.NestingFile.data());
            formatter.SetWordFile(LoadWords(f.WordFile));
            formatter.SetSubroutineFile(f.SubroutineFile);
            formatter.SetLayoutReader(&layout);
            if (!formatter.ReservedWordEnabled("PROGRAM_FORMAT")) {
                AbortPost("'PROGRAM_FORMAT' not found in Post-Processor");
            }
            formatter.numberingPass = true;
            formatter.OutputReservedWord();
            if (Status closed = second.CloseAll(); !closed) AbortNotWritten(closed.File, closed);
        }
        ControlRewrites(run, work);                         // 25
        CopyToJob(ui, run, work);                           // 26
        ui.HideProgress();
        ShowWarnings(ui, run.Warnings);
        return 0;
    } catch (const PostAborted& stop) {
        (void)output.CloseAll();  // the stop's own cause is the one shown
        if (stop.Shown())
            ui.HideProgress();
        else
            ShowPostAbort(ui, stop.what());
        return 1;
    }
}

}  // namespace tarnivex

namespace tarnivex {

PostServices StandardPostServices() {
    PostServices services;
    services.LoadMaterialAndLibrary = [](Suite& suite, Ui& ui, std::string& name) {
        LoadMaterialAndLibrary(suite, ui, name);
        name = suite.Material.MaterialName;
    };
    services.ReadMaterial = [](const Suite& suite, const std::string& material, int field) {
        return MaterialText(ReadMaterial(suite, material, field, MaterialReadForm::ToolLibraryAndPost));
    };
    return services;
}

int BrevlonMain(Suite& suite, Ui& ui) {
    suite.Variant = ProgramVariant::Brevlon;
    JobLock job;
    if (const Status status = StartForJob(suite, ui, job); !status) {
        if (status.AlreadyShown) return 1;
        if (status.Cause != kJobDirectoryNotFound) return ReportStartupFailure(ui, status);
        ShowPostAbort(ui, std::string(kJobDirectoryNotFound) + " : " + status.File);
        return 1;
    }
    LoadMaterialAndLibrary(suite, ui, "Default");
    PostRun run;
    run.Services = StandardPostServices();
    return RunPost(suite, ui, run);
}

}  // namespace tarnivex
