// Persolde, the simple material program (nibbling and feed rate only, 38-byte settings
// records): started without arguments, it learns its task from "Settings.cfg". It serves the
// job export (mode 10) without a window; the windows of the other modes are not built yet, so
// those requests end the program as an unserved mode does. So far it shows no window, and
// runs without a display; a mode with a window will need one.
#include "common/suite.h"
#include "common/suite_config.h"
#include "material/material_request.h"
#include "platform/qt/program_main.h"

int main(int argc, char** argv) {
    using namespace tarnivex;
    return RunProgram(argc, argv, {"Persolde", ProgramKind::Unattended, {}},
                      [](Ui& ui, QtUi*) {
                          Suite suite;
                          suite.Variant = ProgramVariant::Persolde;
                          MaterialProgramState state;
                          return MaterialProgramMain(suite, ui, state).ExitStatus;
                      },
                      ReportProgramFailure);
}
