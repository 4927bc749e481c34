// The program-creation run: the breakdown passes over the working drawings, the header and
// turret stages, then auto-reposition, the material program's settings export, the clamp
// correction and the post processor, each child waited for in turn.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "common/suite.h"
#include "common/warning_list.h"
#include "platform/process.h"
#include "program/generator/generator.h"

namespace tarnivex {

struct HitsRun;
class Ui;

// What the run reaches outside itself, replaceable in tests.
struct CreationSeams {
    // The breakdown passes on the working drawings; a failure has had its message shown.
    std::function<Status(HitsRun& run)> Passes;
    // Starts a program (no arguments, the given current folder), waits for its end and says how
    // it ended; nullopt when it could not be started.
    std::function<std::optional<ProcessEnd>(Ui& ui, const std::string& program, const std::string& directory)> Shell;
};
// The real passes and the real shell and wait.
CreationSeams DefaultCreationSeams();

// Amount added to every clamp position above 0 on a machine with the clamp correction, for a
// sheet this long in X (mm): 0 up to 800, then half the length beyond 800 taken off, at most 600.
double ClampCorrectionShift(double sheetX);

// Moves the clamp positions of the drawing's header by the shift of its sheet length. A missing
// file is left alone; one that cannot be read or written fails.
Status CorrectDrawingClamps(const std::string& drawingPath);

// The passes' warnings in one message, nothing when there are none.
void ShowCreationWarnings(Ui& ui, const WarningList& warnings);

// One run, from the passes to the post processor. Back (header dialog) and Cancel come back
// in the flags; a header definition or working drawing that cannot be read is the failure. So is
// a child that ends by a signal or with a failing status, or a child's file that is there but
// cannot be run: the job stops with a message naming it (the failure comes back as shown) and
// no later child runs on its half-done work. After the passes the user is asked about tools
// whose punching-settings set the store lacks; No stops the job. A material program that the
// machine names but that is not there stops it too; one that names none is skipped, with a
// closing warning when the tools name sets.
Status RunProgramCreation(Suite& suite, Generator& generator, Ui& ui, GeneratorDialogs& dialogs,
                          const CreationSeams& seams);
Status RunProgramCreation(Suite& suite, Generator& generator, Ui& ui, GeneratorDialogs& dialogs);

}  // namespace tarnivex
