// Persolde, the simple material program (nibbling and feed rate only, 38-byte settings
// records): started without arguments, it learns its task from "Settings.cfg". It serves the
// job export (mode 10) without a window, and the material database (mode 1), the material
// editor (mode 2), the settings manager (mode 4) and a tool's punching settings (mode 5) in
// their windows, running until the window closes. The export needs no display; a window
// request without one says so in one line and ends with status 1.
#include "common/suite.h"
#include "common/suite_config.h"
#include "material/forms/material_program.h"
#include "platform/qt/program_main.h"

int main(int argc, char** argv) {
    using namespace tarnivex;
    return RunProgram(argc, argv, {"Persolde", ProgramKind::Unattended, {}},
                      [](Ui& ui, QtUi* qtUi) {
                          Suite suite;
                          suite.Variant = ProgramVariant::Persolde;
                          MaterialProgramState state;
                          return RunMaterialProgram(suite, ui, state, qtUi != nullptr, qtUi);
                      },
                      ReportProgramFailure);
}
