/*
 * Runs one job through the post processor in two passes. The first interprets the definition over
 * the drawing and writes program, report and subroutine files through PostFileOutput; the second
 * reads that program back as its own definition and writes the final text. Both interpreters share
 * run.Banks, so register values carry over from pass to pass. Failures anywhere go through
 * AbortPost to the one handler in RunPost, and the job's folder receives its files only after both
 * passes have succeeded.
 */
#include "program/post/post_run.h"

#include <cmath>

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
#include "platform/ui.h"
#include "program/job/job_machine.h"
#include "program/job/work_files.h"
#include "program/post/auto_kerf.h"
#include "program/post/control_output.h"
#include "program/post/cutting_stage.h"
#include "program/post/element_loop.h"
#include "program/post/job_input.h"
#include "program/post/layout_output.h"
#include "program/post/multipart_explosion.h"
#include "program/post/post_abort.h"
#include "program/post/preparation_passes.h"
#include "program/post/tool_sequence.h"

namespace tarnivex {

namespace {

std::string Resolved(const std::string& path) {
    const std::string r = ResolveExisting(path);
    return r.empty() ? path : r;
}

// Runs after CheckJob, which may switch the suite to another machine, because the file names are
// built from the suite's DataPrefix. SubroutineFile must already be set by the caller.
void SetPostFileNames(const Suite& suite, PostRun& run, PostInterpreter& interpreter) {
    PostFileNames& f = run.Files;
    const std::string& stem = suite.DataPrefix;
    f.DefinitionFile = stem + "pst";
    f.WordFile = stem + "wrd";
    f.LayoutFile = stem + "lyt";
    f.TimingFile = stem + "tme";
    const WorkFiles work(suite.ProgramDirectory);
    for (int i = 0; i < 3; ++i) f.NestingFile[static_cast<std::size_t>(i)] = work.PostNestingCopy(i + 1);

    const auto definition = DefinitionText::Load(f.DefinitionFile);
    if (!definition) AbortPost("File Not Found : " + f.DefinitionFile);
    const auto words = WordFile::Load(f.WordFile);
    if (!words) AbortPost("File Not Found : " + f.WordFile);
    for (const auto& copy : f.NestingFile) {
        // Work files of the run, made again by the next one: not synced.
        if (!CopyFileBytes(Resolved(f.DefinitionFile), copy, Durability::WorkFile)) AbortPost("Unable to write file : " + copy);
    }
    // One loaded text serves level 0 and the nesting levels alike; the copies made above are
    // handed over by name.
    interpreter.SetDefinition(std::make_unique<MemoryDefinition>(definition, f.DefinitionFile));
    interpreter.SetNestingCopies(definition, f.NestingFile.data());
    interpreter.SetWordFile(words);
    interpreter.SetSubroutineFile(f.SubroutineFile);
}

// The header of the working drawing, with the material it names loaded.
DrawingHeader ReadWorkingHeader(Suite& suite, Ui& ui, PostRun& run, DrawingFile& drawing) {
    // On return the drawing is still open for the caller, who must close it before the file is
    // rewritten or opened again.
    if (!drawing.Open(run.Files.DrawingFile, DrawingFile::Mode::Read)) {
        AbortPost(FileExists(run.Files.DrawingFile) ? drawing.Error() : "File Not Found : " + run.Files.DrawingFile);
    }
    DrawingHeader header;
    if (!drawing.ReadHeader(header)) AbortPost(drawing.Error());
    run.DrawingRecordCount = header.RecordCount;
    std::string name = TrimBlanks(header.Text);
    // The service may write to the name: the standard one puts in the name of the material now in
    // the suite, so header.Text ends as that and not as the drawing's own text.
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
    if (!changed) AbortPost(changed.Failure().Text());
    // A changed machine needs its material and library loaded again. "Default" is enough here, as
    // ReadWorkingHeader later loads the material named in the drawing.
    if (*changed && run.Services.LoadMaterialAndLibrary) {
        std::string material = "Default";
        run.Services.LoadMaterialAndLibrary(suite, ui, material);
    }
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
    // The buffer is made once for each slot and used again when that file is reopened, as happens
    // with the stage file.
    if (!buffer) buffer = std::make_unique<char[]>(kBufferSize);
    file.pubsetbuf(buffer.get(), kBufferSize);
    // A successful open also clears a failure mark left from the file's earlier use.
    file.failed = file.open(path, mode | std::ios::out) == nullptr;
}

void PostFileOutput::OpenProgram() {
    // Binary mode keeps the "\r\n" that WriteLine adds as it is; text mode on Windows would turn
    // it into "\r\r\n".
    Open(program_, 0, names_.ProgramFile, std::ios::binary | std::ios::trunc);
    if (program_.failed) AbortPost("Unable to write file : " + names_.ProgramFile);
}

void PostFileOutput::OpenMain() {
    OpenProgram();
    Open(report_, 1, names_.ReportFile, std::ios::binary | std::ios::trunc);
    if (report_.failed) AbortPost("Unable to write file : " + names_.ReportFile);
}

void PostFileOutput::OpenSubroutines() {
    Open(subroutines_, 2, names_.SubroutineFile, std::ios::binary | std::ios::trunc);
    if (subroutines_.failed) AbortPost("Unable to write file : " + names_.SubroutineFile);
}

void PostFileOutput::OpenStage() {
    Open(secondary_, 3, names_.StageFile, std::ios::binary | std::ios::trunc);
    if (secondary_.failed) AbortPost("Unable to write file : " + names_.StageFile);
}

// The stage file is checked here and not left to CloseAll, which skips closed files; a later
// append would also overwrite the failure mark.
void PostFileOutput::CloseStage() {
    if (!secondary_.close()) secondary_.failed = true;
    if (secondary_.failed) AbortPost("Unable to write file : " + names_.StageFile);
}

// Goes on after a failure so that the remaining files are closed too. Files that are not open are
// skipped, so a run without subroutines does not fail, and a second call does nothing.
bool PostFileOutput::CloseAll() {
    bool ok = true;
    for (File* f : {&program_, &report_, &subroutines_, &secondary_}) {
        if (!f->is_open()) continue;
        if (!f->close()) f->failed = true;
        if (f->failed) ok = false;
    }
    return ok;
}

PostFileOutput::File& PostFileOutput::Stream(OutputChannel channel) {
    switch (channel) {
        case OutputChannel::Program: return program_;
        case OutputChannel::Report: return report_;
        case OutputChannel::Subroutines: return subroutines_;
        case OutputChannel::Secondary:
            // A secondary line after CloseStage opens the file again. Append mode keeps the stage
            // text already written, which truncating would lose.
            if (!secondary_.is_open()) Open(secondary_, 3, names_.StageFile, std::ios::binary | std::ios::app);
            return secondary_;
    }
    return program_;
}

void PostFileOutput::WriteLine(OutputChannel channel, const std::string& line) {
    File& f = Stream(channel);
    // Only the secondary file opens on demand. In the formatting pass just the program is opened,
    // so a line for the report or the subroutines ends the run here.
    if (!f.is_open()) AbortPost("Unable to write the NC program files");
    // Straight into the file's buffer: a line is only bytes, nothing to format. A short write
    // marks the file failed, which closing it reports.
    if (!f.Put(line.data(), line.size()) || !f.Put("\r\n", 2)) f.failed = true;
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

// Returns 0 once program and report are copied to the job, and 1 after an abort or when
// RunAutoKerf returns false. Only PostAborted is caught; other exceptions pass to the caller.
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
    PostContext context{suite, run, interpreter, 0, {}};
    LayoutOutput layout(suite, run);
    interpreter.SetLayoutReader(&layout);
    RegisterBanks& r = run.Banks;
    try {
        ReadSequenceFile(suite, run);                       // 1
        ReadProgramPaths(suite, run);                       // 2
        CheckJob(suite, ui, run);
        SetPostFileNames(suite, run, interpreter);          // 3
        // The text may stand anywhere in the description, but upper and lower case must match.
        // Stopping here leaves before output has opened a file.
        if (suite.MachineDescription.find("Pacer") != std::string::npos) {  // 4
            PrepareForKerf(suite, ui, run);
            if (!RunAutoKerf(suite, ui, run)) return 1;
        }

        DrawingFile drawing;                                // 5
        // This header is replaced by the second reading below; what lasts is the loaded material
        // and the record count. The preparation passes then find the drawing closed.
        DrawingHeader header = ReadWorkingHeader(suite, ui, run, drawing);
        drawing.Close();
        PreparePunchingDrawing(suite, ui, run);             // 6

        output.OpenMain();                                  // 7
        header = ReadWorkingHeader(suite, ui, run, drawing);
        // Tag 499 gives 0 and 500 gives -1. The value is not set again here after the drawing is
        // exploded.
        r.P[83] = header.Tag >= 500 ? -1.0f : 0.0f;         // 8
        // A definition with MULTIPART_START enabled handles the multipart drawing itself.
        // Otherwise the drawing is exploded, for which it must be closed, and its header is read
        // anew so that the steps below use the new one.
        if (header.Tag > 499 && !interpreter.ReservedWordEnabled("MULTIPART_START")) {  // 9
            drawing.Close();
            ExplodeWorkingDrawing(suite, ui, run);
            header = ReadWorkingHeader(suite, ui, run, drawing);
        }
        ReadProgramHeader(suite, run, header);              // 10
        ReadTimingFile(suite, run);

        ui.ShowProgress(run.ProgramName);                   // 11
        ui.SetProgress(0);
        // The first-pass program is itself a definition block: this line is the reserved word the
        // formatter looks for, and the "******" written at the end closes it. Without it the
        // second pass aborts.
        output.WriteLine(OutputChannel::Program, "PROGRAM_FORMAT=TRUE");  // 12
        for (const char* stage : {"2", "1", "0"}) ReadMaterialStage(context, stage);  // 13: stage 0 in force
        ProgramStart(interpreter);
        if (r.P[9] == 10.0f) {                              // 14
            output.OpenStage();
            StageSubroutines(context);
            output.CloseStage();
        }
        // With 1 there is no subroutine file; other values open it, and 2 also adds the call line
        // at the end. The register is tested again after the elements, so it must not leave 1 in
        // between: the closing line would then meet a file that is not open.
        if (r.P[80] != 1.0f) {                              // 15
            output.OpenSubroutines();
            output.WriteLine(OutputChannel::Subroutines, "SUBROUTINES=TRUE");
        }
        ClearStationRecord(run.CurrentTool);                // 16
        PostElements(context, ui, drawing);                 // 17
        drawing.Close();

        double length = 0, angle = 0;                       // 18
        // Distance between the point in P[55], P[56] and the one in MMemory[15], MMemory[16]:
        // differences of 30 and 40 put 50 in P[173]. The angle is not kept. Set before ProgramEnd
        // so that its words can use the result.
        CartesianToPolar(static_cast<double>(r.P[55]) - r.MMemory[15], static_cast<double>(r.P[56]) - r.MMemory[16],
                         length, angle);
        r.P[173] = static_cast<float>(length);
        r.P[174] = 0;
        ProgramEnd(interpreter);                            // 19
        const std::size_t t = PerToolRow(run, r.M[0], "the last tool");  // 20
        // Adds P[204] to P[207] to columns 1 to 4 of the tool's row, on top of what the row holds,
        // so the sums are complete before ProgramReport.
        for (int k = 1; k <= 4; ++k) run.PerToolTable[t][static_cast<std::size_t>(k)] += r.P[static_cast<std::size_t>(203 + k)];
        if (r.P[80] != 1.0f) output.WriteLine(OutputChannel::Subroutines, "******");  // 21
        // Written before the closing stars so that the line belongs to the block the formatter
        // reads.
        if (r.P[80] == 2.0f) output.WriteLine(OutputChannel::Program, "[CALL SUBROUTINES]");  // 22
        output.WriteLine(OutputChannel::Program, "******");  // 23
        ProgramReport(interpreter);
        // Closing writes out the buffered text, so it must come before the program file is renamed
        // or copied.
        if (!output.CloseAll()) AbortPost("Unable to write file : " + f.ProgramFile);

        // 24: the first pass's text becomes the formatting pass's input; the program is written anew.
        if (!RenameFile(f.ProgramFile, f.FormatFile) && !CopyFileBytes(f.ProgramFile, f.FormatFile, Durability::WorkFile)) {
            AbortPost("Unable to write file : " + f.FormatFile);
        }
        {
            PostFileOutput second(f);
            // Works after either way of handing over the first pass: the file is created if it was
            // renamed away, and truncated if it was only copied.
            second.OpenProgram();
            PostInterpreter formatter(run.Banks, second);
            formatter.SetDefinition(std::make_unique<FileDefinition>(f.FormatFile));
            // Level 0 is now the first-pass text, while the nesting levels still read the post
            // definition, so calls from that text reach its blocks.
            formatter.SetNestingCopies(DefinitionText::Load(f.DefinitionFile), f.NestingFile.data());
            formatter.SetWordFile(WordFile::Load(f.WordFile));
            formatter.SetSubroutineFile(f.SubroutineFile);
            formatter.SetLayoutReader(&layout);
            if (!formatter.ReservedWordEnabled("PROGRAM_FORMAT")) {
                AbortPost("'PROGRAM_FORMAT' not found in Post-Processor");
            }
            // Makes this the pass in which BLOCK_NUMBER names are expanded. The word test above
            // must come first, as it places the source at the block that OutputReservedWord
            // writes.
            formatter.numberingPass = true;
            formatter.OutputReservedWord();
            if (!second.CloseAll()) AbortPost("Unable to write file : " + f.ProgramFile);
        }
        // Works on the closed program file, before the copy, so that the job receives the
        // rewritten text.
        ControlRewrites(run, work);                         // 25
        // The report is copied only if the program was; should the report fail, the new program is
        // already in the job's folder.
        if (!CopyFileBytes(f.ProgramFile, run.JobStem + ".prg") ||  // 26
            !CopyFileBytes(f.ReportFile, run.JobStem + ".rpt")) {
            AbortPost("Unable to copy the NC program to " + run.JobStem);
        }
        ui.HideProgress();
        ShowWarnings(ui, run.Warnings);
        return 0;
    } catch (const PostAborted& stop) {
        // The result is ignored because the run has already failed and its cause is reported
        // below.
        output.CloseAll();
        // A cause the user has already seen is not shown twice; only the progress display is taken
        // down.
        if (stop.Shown())
            ui.HideProgress();
        else
            ShowPostAbort(ui, stop.what());
        return 1;
    }
}

}  // namespace tarnivex

namespace tarnivex {

// The post reaches the material code through these functions, so a caller can supply others. An
// empty LoadMaterialAndLibrary is allowed: the load is then skipped.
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
    // Set before StartSuite so that the start already sees the variant. A failed start returns its
    // own code and no post is run.
    suite.Variant = ProgramVariant::Brevlon;
    if (const Status status = StartSuite(suite); !status) return ReportStartupFailure(ui, status);
    LoadMaterialAndLibrary(suite, ui, "Default");
    PostRun run;
    run.Services = StandardPostServices();
    return RunPost(suite, ui, run);
}

}  // namespace tarnivex
