#include "program/generator/creation_run.h"

#include <algorithm>
#include <cerrno>
#include <cmath>

#include "drawing/drawing_file.h"
#include "drawing/entity_fields.h"
#include "material/material_request.h"
#include "platform/atomic_file.h"
#include "platform/files.h"
#include "platform/process.h"
#include "platform/ui.h"
#include "platform/visible_text.h"
#include "program/generator/settings_sets.h"
#include "program/hits/hits_run.h"
#include "program/hits/passes.h"
#include "program/job/job_copy.h"
#include "program/job/job_files.h"
#include "program/job/work_files.h"

namespace tarnivex {

namespace {

constexpr const char* kRepositionProgram = "Rodexil.exe";
constexpr const char* kAborted = "\n\nProgram Creation Aborted";

// The file of a machine-list program stem. A stem that is not a plain name would reach outside
// the program directory: it counts as missing.
FoundProgram MachineProgram(const Suite& suite, const std::string& stem) {
    const std::string name = TrimSpace(stem);
    if (!IsPlainName(name)) return {};
    return FindProgram(suite.ProgramDirectory, name + ".exe");
}

void TellMissing(Ui& ui, const std::string& what) {
    Tell(ui, what + " is Missing" + kAborted, true);
}

// The job stops: the message has been shown.
Status Stopped(const std::string& file, const std::string& why) { return Status::Failure(file, why).MarkShown(); }

Status CannotRun(Ui& ui, const std::string& what, const std::string& path) {
    Tell(ui, what + " Cannot Be Run :\n" + path + "\nThe file is there, but it is not a program that can be started." +
                 kAborted,
         true);
    return Stopped(path, "cannot be run");
}

// Starts a child and waits for it. One that ends by a signal or with a failing status stops
// the job, so that no later stage works on what it left half done; `orderly` may accept a
// failing status as the child's own, reported stop. One that cannot be started at all has
// done nothing of its stage: the job stops too.
Status RunChild(Ui& ui, const CreationSeams& seams, const std::string& what, const std::string& path,
                const std::string& directory, const std::function<bool()>& orderly = {}) {
    const std::optional<ProcessEnd> end = seams.Shell(ui, path, directory);
    if (!end) {
        Tell(ui, what + " Cannot Be Started :\n" + path + kAborted, true);
        return Stopped(path, "cannot be started");
    }
    if (!end->Failed()) return Status::Success();
    if (end->Signal == 0 && orderly && orderly()) return Status::Success();
    Tell(ui, what + " " + end->Text() + " :\n" + path + kAborted, true);
    return Stopped(path, end->Text());
}

std::string Resolved(const std::string& path) {
    const std::string found = ResolveExisting(path);
    return found.empty() ? path : found;
}

// Whether the job's program and report are, byte for byte, the post's "Progmain.prg" and
// "Progmain.rpt" of this road, which it copies there as its last step.
bool JobHoldsPostsPair(const WorkFiles& work, const std::string& jobStem) {
    for (const char* extension : {"prg", "rpt"}) {
        const auto made = ReadFileBytes(work.Main(extension));
        const std::string job = ResolveExisting(jobStem + "." + extension);
        if (!made || job.empty()) return false;
        const auto held = ReadFileBytes(job);
        if (!held || *held != *made) return false;
    }
    return true;
}

// A save beside the job's drawing that found it moved, renamed, deleted or changed since the
// road read it wrote nothing: the job stops, told. Any other failure ends the run as it is.
Status StopIfDrawingLost(Ui& ui, Generator& generator, const Status& failure) {
    if (!JobDrawingLost(failure)) return failure;
    Tell(ui, failure.Cause + kAborted, true);
    generator.Cancel = generator.Aborted = true;
    return Status::Success();
}

// First line of the machine's header definition says whether the dialog has fields to show.
// One that is empty there is skipped: no field is asked for, and `skipped` says so for the run's
// closing warnings, since the program's header then carries no values.
Status HeaderHasFields(const Suite& suite, bool& hasFields, std::string& skipped) {
    const std::string path = suite.DataPrefix + "usr";
    const auto lines = ReadTextLines(path);
    if (!lines) return Status::NotRead(path, "Header Definition", lines.Failure());
    const std::string first = lines->empty() ? std::string() : TrimSpace(lines->front());
    hasFields = !first.empty() && first.find("******") == std::string::npos;
    skipped.clear();
    if (first.empty()) {
        const bool blank = std::all_of(lines->begin(), lines->end(), [](const std::string& l) { return TrimSpace(l).empty(); });
        const std::string found = ResolveExisting(path);
        skipped = Status::Failure(found.empty() ? path : found,
                                  std::string("header definition skipped: ") +
                                      (blank ? "the file is empty" : "its first line is empty") +
                                      ", so the program gets no header values")
                      .Text();
    }
    return Status::Success();
}

// A tool whose punching-settings set the store lacks (or holds deleted) has no values of its
// own: the user says before the dialogs whether it takes set 1's; no one there (the default
// answer) means it does not. Yes makes the tool name set 1 in the working drawings.
Status AcceptLackingSets(const Suite& suite, const Generator& generator, Ui& ui, bool& accepted) {
    accepted = true;
    if (TrimSpace(suite.MaterialProgram).empty()) return Status::Success();
    const LackingSets lacking = FindLackingSets(suite);
    if (lacking.Tools.empty()) return Status::Success();
    accepted = AskYesNo(ui, LackingSetsQuestion(generator.ProgramName, lacking));
    return accepted ? UseSetOneForLackingSets(suite, lacking) : Status::Success();
}

// The stages after the passes; the flags say how they ended.
Status RunStages(Suite& suite, Generator& generator, Ui& ui, GeneratorDialogs& dialogs, const CreationSeams& seams,
                 WarningList& warnings) {
    const WorkFiles work(suite.ProgramDirectory);

    // Header and turret stages; Back in the turret dialog asks for the header again.
    bool skipTold = false;
    for (;;) {
        if (Status s = WriteProgramHeaderValues(work.ProgramHeaderValues(), {}); !s) return s;
        bool hasFields = false;
        std::string skipped;
        if (Status s = HeaderHasFields(suite, hasFields, skipped); !s) return s;
        if (!skipped.empty() && !skipTold) {
            warnings.push_back(skipped);
            skipTold = true;
        }
        if (hasFields) {
            if (Status s = dialogs.ShowHeaderDialog(suite, generator, ui); !s) return StopIfDrawingLost(ui, generator, s);
            if (generator.Back) return Status::Success();
        }
        if (generator.Cancel) return Status::Success();

        if (Status s = dialogs.ShowTurretDialog(suite, generator, ui); !s) return StopIfDrawingLost(ui, generator, s);
        if (generator.Back) {
            generator.Back = false;
            continue;
        }
        if (generator.Cancel) return Status::Success();
        break;
    }

    if (generator.AutoReposition) {
        const FoundProgram rodexil = FindProgram(suite.ProgramDirectory, kRepositionProgram);
        if (rodexil.Runnable) {
            // Auto-reposition that stops on its own says why and leaves its flag at 0: the run
            // ends silently then, as for any flag of 0.
            const auto stoppedItself = [&] {
                const auto flag = ReadFinishedFlag(work.FinishedFlag());
                return flag && std::nearbyint(flag.Value.Success) == 0;
            };
            if (Status ran = RunChild(ui, seams, "Auto-Reposition", rodexil.Path, suite.ProgramDirectory, stoppedItself);
                !ran)
                return ran;
        } else if (!rodexil.Missing()) {
            return CannotRun(ui, "Auto-Reposition", rodexil.Path);
        } else {
            TellMissing(ui, "Auto-Reposition");
            ui.ProcessEvents();
            generator.Cancel = generator.Aborted = true;
            return Status::Success();
        }
        // Auto-reposition that stopped has said why; the generator adds nothing. One that ended
        // well without its result has said nothing.
        const auto flag = ReadFinishedFlag(work.FinishedFlag());
        if (!flag) {
            Tell(ui, "Auto-Reposition Left No Result :\n" + flag.Outcome.Text() + kAborted, true);
            generator.Cancel = generator.Aborted = true;
        } else if (std::nearbyint(flag.Value.Success) == 0) {
            generator.Cancel = generator.Aborted = true;
        }
        if (generator.Cancel) return Status::Success();
    }

    // The material program exports the punching settings the drawing uses. One that the machine
    // names but that is not there would leave every tool without its feed: the job stops. A
    // machine that names none has no exports, and the closing message says so.
    const std::string materialName = TrimSpace(suite.MaterialProgram);
    if (materialName.empty()) {
        if (const std::string none = NoMaterialProgramWarning(suite); !none.empty()) warnings.push_back(none);
    } else {
        const FoundProgram materialProgram = MachineProgram(suite, materialName);
        if (materialProgram.Missing()) {
            const std::string looked = IsPlainName(materialName)
                                           ? suite.ProgramDirectory + materialName
                                           : "\"" + VisibleText(materialName) + "\" in Machine.lst is no file name of " +
                                                 suite.ProgramDirectory;
            Tell(ui, "Material Program is Missing :\n" + looked + kAborted, true);
            generator.Cancel = generator.Aborted = true;
            return Status::Success();
        }
        // The request of a program that still runs (a material database the front end opened
        // before this job) is left to it: the job stops naming it.
        if (Status s = PlaceRequest(suite, ui, {std::to_string(kRequestExport), generator.MaterialName}); !s) {
            if (s.Cause.rfind(kRequestInUse, 0) != 0) return s;
            Tell(ui, s.Cause + " :\n" + s.File + kAborted, true);
            return s.MarkShown();
        }
        const Status material =
            materialProgram.Runnable
                ? RunChild(ui, seams, "Material Program", materialProgram.Path, suite.ProgramDirectory)
                : CannotRun(ui, "Material Program", materialProgram.Path);
        // This job's request goes in every case; then a stopped material program stops the job.
        if (!RemoveOwnRequest(suite)) return Status::Failure(RequestFilePath(suite), "Cannot Delete File").Because(errno);
        if (!material) return material;
    }

    if (suite.QuartzRhodesModel == kQuartzRhodesMk1) {
        for (const std::string& drawing : {work.MainDrawing(), work.SplitDrawing()}) {
            if (Status s = CorrectDrawingClamps(drawing); !s) return s;
        }
    }

    const FoundProgram post = MachineProgram(suite, suite.PostProgram);
    if (post.Runnable) {
        const std::optional<ProcessEnd> end = seams.Shell(ui, post.Path, suite.ProgramDirectory);
        // A post that ended while replacing the job's program and its report left its note:
        // the step is completed now if it can be, and the message says what the job folder holds.
        JobSettlement found;
        Status settled = SettleJobCopy(generator.JobStem, &found);
        if (!end) {
            Tell(ui, "Post Processor Cannot Be Started :\n" + post.Path + kAborted, true);
            return Stopped(post.Path, "cannot be started");
        }
        if (!end->Failed() && settled) {
            generator.Made = true;
            return Status::Success();
        }
        std::string text;
        if (end->Failed()) text = "Post Processor " + end->Text() + " :\n" + post.Path + "\n\n";
        if (!settled) {
            Tell(ui, text + settled.Cause + kAborted, true);
            return settled.MarkShown();
        }
        // A post stopped from outside once its program and report stood whole in the job folder
        // (or put there now) has made them: the job ends as made, saying how the post ended.
        if (end->Signal != 0 && JobHoldsPostsPair(work, generator.JobStem)) {
            Tell(ui, text + "The New Program And Its Report Are In The Job Folder :\n" + Resolved(generator.JobStem + ".prg") +
                         "\n" + Resolved(generator.JobStem + ".rpt"),
                 true);
            generator.Made = true;
            return Status::Success();
        }
        const std::string folder = JobFolderAfterPost(found);
        Tell(ui, text + (folder.empty() ? std::string("Program Creation Aborted") : folder), true);
        return Stopped(post.Path, end->Text());
    }
    if (!post.Missing()) return CannotRun(ui, "Post Processor", post.Path);
    TellMissing(ui, "Post Processor");
    generator.Aborted = true;
    return Status::Success();
}

}  // namespace

CreationSeams DefaultCreationSeams() {
    CreationSeams seams;
    seams.Passes = [](HitsRun& run) { return RunBreakdownPasses(run); };
    seams.Shell = [](Ui& ui, const std::string& program, const std::string& directory) {
        // The road's children work under its lock: none outlives it.
        return ShellAndWait(ui, program, {}, directory, ChildLifetime::EndsWithStarter);
    };
    return seams;
}

double ClampCorrectionShift(double sheetX) {
    if (sheetX <= 800) return 0;
    if (sheetX <= 2000) return (800 - sheetX) / 2;
    return -600;
}

Status CorrectDrawingClamps(const std::string& drawingPath) {
    if (!FileExists(drawingPath)) return Status::Success();
    DrawingFile drawing;
    DrawingHeader header;
    if (!drawing.Open(drawingPath, DrawingFile::Mode::ReadWrite) || !drawing.ReadHeader(header)) {
        return drawing.Failure();
    }
    const HeaderFields fields(header);
    const double shift = ClampCorrectionShift(fields.SheetX());
    for (int clamp = 1; clamp <= 4; ++clamp) {
        float& position = fields.Clamp(clamp);
        if (position > 0) position = static_cast<float>(position + shift);
    }
    if (!drawing.Write(1, header) || !drawing.Close()) return drawing.Failure();
    return Status::Success();
}

void ShowCreationWarnings(Ui& ui, const WarningList& warnings) {
    if (warnings.empty()) return;
    Tell(ui, warnings.Text());
}

Status RunProgramCreation(Suite& suite, Generator& generator, Ui& ui, GeneratorDialogs& dialogs,
                          const CreationSeams& seams) {
    generator.Cancel = false;
    generator.AutoReposition = false;
    const WorkFiles work(suite.ProgramDirectory);
    if (FileExists(work.FinishedFlag()) && !RemoveFile(work.FinishedFlag())) {
        return Status::Failure(work.FinishedFlag(), "Cannot Delete File").Because(errno);
    }

    HitsRun run(suite, ui);
    Status outcome = seams.Passes(run);
    if (!outcome) {
        // The pass has shown why; the job ends as after a Cancel, but made no program.
        generator.Cancel = generator.Aborted = true;
        outcome = Status::Success();
    } else if (bool accepted = true; !(outcome = AcceptLackingSets(suite, generator, ui, accepted)) || !accepted) {
        if (outcome) generator.Cancel = generator.Aborted = true;
    } else {
        outcome = RunStages(suite, generator, ui, dialogs, seams, run.Warnings);
    }
    ShowCreationWarnings(ui, run.Warnings);
    return outcome;
}

Status RunProgramCreation(Suite& suite, Generator& generator, Ui& ui, GeneratorDialogs& dialogs) {
    return RunProgramCreation(suite, generator, ui, dialogs, DefaultCreationSeams());
}

}  // namespace tarnivex
