// Start-up of the tool library program.
#pragma once

#include "common/suite.h"

namespace tarnivex {

class Ui;

enum class ToolingStartOutcome {
    Started,
    NotInstalled,  // the drawing programs are missing: a beep, then the program ends quietly
    Failed,        // a start-up step failed: the program reports `Failure` and ends
};

struct ToolingStart {
    ToolingStartOutcome Outcome = ToolingStartOutcome::Started;
    Status Failure;
    bool RouterMachine = false;  // machine type code 40 to 49: its tools are routers in file "A"
};

// The tool library program's machine classes: punching 10 to 39, routing 40 to 49, a cutting
// head when the code is no multiple of ten and below 40. Sets Punching, Profiling and
// PunchAndProfile; returns whether the machine routes.
bool ApplyToolingMachineClasses(Suite& suite);

// Reads the suite configuration; without the drawing programs beeps and gives NotInstalled;
// otherwise loads the configured machine (with the classes above, making its "Tools",
// "Turrets" and "Profiles" folders for a punching or routing machine) and the material
// "Default" with its tool library.
ToolingStart StartTooling(Suite& suite, Ui& ui);

}  // namespace tarnivex
