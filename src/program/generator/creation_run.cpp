#include "program/generator/creation_run.h"

#include <cmath>

#include "drawing/drawing_file.h"
#include "material/material_request.h"
#include "platform/files.h"
#include "platform/process.h"
#include "platform/ui.h"
#include "program/hits/hits_run.h"
#include "program/hits/passes.h"
#include "program/job/job_files.h"
#include "program/job/work_files.h"

namespace tarnivex {

namespace {

constexpr const char* kRepositionProgram = "Rodexil.exe";
constexpr const char* kAborted = "\n\nProgram Creation Aborted";

// The executable of a machine-list program stem, "" when there is none. A stem that is not a
// plain name would reach outside the program directory: it counts as missing.
std::string MachineProgram(const Suite& suite, const std::string& stem) {
    const std::string name = TrimSpace(stem);
    if (!IsPlainName(name)) return {};
    return ProgramPath(suite.ProgramDirectory, name + ".exe");
}

void TellMissing(Ui& ui, const std::string& what) {
    Tell(ui, what + " is Missing" + kAborted, true);
}

// First line of the machine's header definition says whether the dialog has fields to show.
Status HeaderHasFields(const Suite& suite, bool& hasFields) {
    const std::string path = suite.DataPrefix + "usr";
    const auto lines = ReadTextLines(path);
    if (!lines) return Status::Failure(path, "Header Definition Not Found");
    const std::string first = lines->empty() ? std::string() : TrimSpace(lines->front());
    hasFields = !first.empty() && first.find("******") == std::string::npos;
    return Status::Success();
}

// The stages after the passes; the flags say how they ended.
Status RunStages(Suite& suite, Generator& generator, Ui& ui, GeneratorDialogs& dialogs, const CreationSeams& seams) {
    const WorkFiles work(suite.ProgramDirectory);

    // Header and turret stages; Back in the turret dialog asks for the header again.
    for (;;) {
        if (Status s = WriteProgramHeaderValues(work.ProgramHeaderValues(), {}); !s) return s;
        bool hasFields = false;
        if (Status s = HeaderHasFields(suite, hasFields); !s) return s;
        if (hasFields) {
            if (Status s = dialogs.ShowHeaderDialog(suite, generator, ui); !s) return s;
            if (generator.Back) return Status::Success();
        }
        if (generator.Cancel) return Status::Success();

        if (Status s = dialogs.ShowTurretDialog(suite, generator, ui); !s) return s;
        if (generator.Back) {
            generator.Back = false;
            continue;
        }
        if (generator.Cancel) return Status::Success();
        break;
    }

    if (generator.AutoReposition) {
        const std::string rodexil = ProgramPath(suite.ProgramDirectory, kRepositionProgram);
        if (!rodexil.empty()) {
            seams.Shell(ui, rodexil, suite.ProgramDirectory);
        } else {
            TellMissing(ui, "Auto-Reposition");
            ui.ProcessEvents();
            generator.Cancel = true;
        }
        // Auto-reposition has said why it stopped; the generator adds nothing.
        const auto flag = ReadFinishedFlag(work.FinishedFlag());
        if (!flag || std::nearbyint(flag.Value.Success) == 0) generator.Cancel = true;
        if (generator.Cancel) return Status::Success();
    }

    // The material program exports the punching settings the drawing uses.
    if (Status s = WriteRequestValues(suite, {std::to_string(kRequestExport), generator.MaterialName}); !s) return s;
    const std::string materialProgram = MachineProgram(suite, suite.MaterialProgram);
    if (!materialProgram.empty()) seams.Shell(ui, materialProgram, suite.ProgramDirectory);
    const std::string request = RequestFilePath(suite);
    if (FileExists(request) && !RemoveFile(request)) return Status::Failure(request, "Cannot Delete File");

    if (suite.QuartzRhodesModel == 1) {
        for (const std::string& drawing : {work.MainDrawing(), work.SplitDrawing()}) {
            if (Status s = CorrectDrawingClamps(drawing); !s) return s;
        }
    }

    const std::string post = MachineProgram(suite, suite.PostProgram);
    if (!post.empty()) {
        seams.Shell(ui, post, suite.ProgramDirectory);
    } else {
        TellMissing(ui, "Post Processor");
    }
    return Status::Success();
}

}  // namespace

CreationSeams DefaultCreationSeams() {
    CreationSeams seams;
    seams.Passes = [](HitsRun& run) { return RunBreakdownPasses(run); };
    seams.Shell = [](Ui& ui, const std::string& program, const std::string& directory) {
        return ShellAndWait(ui, program, {}, directory);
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
    const double shift = ClampCorrectionShift(header.Params(kHeaderSheetX));
    for (int clamp = kHeaderFirstClamp; clamp < kHeaderFirstClamp + 4; ++clamp) {
        float& position = header.Params(clamp);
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
        return Status::Failure(work.FinishedFlag(), "Cannot Delete File");
    }

    HitsRun run(suite, ui);
    Status outcome = seams.Passes(run);
    if (!outcome) {
        // The pass has shown why; the job ends as after a Cancel.
        generator.Cancel = true;
        outcome = Status::Success();
    } else {
        outcome = RunStages(suite, generator, ui, dialogs, seams);
    }
    ShowCreationWarnings(ui, run.Warnings);
    return outcome;
}

Status RunProgramCreation(Suite& suite, Generator& generator, Ui& ui, GeneratorDialogs& dialogs) {
    return RunProgramCreation(suite, generator, ui, dialogs, DefaultCreationSeams());
}

}  // namespace tarnivex
