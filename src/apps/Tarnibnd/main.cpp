// Tarnibnd, the bend-allowance program: started without arguments by a material program, it
// edits the bend table of the material that "Bends.cfg" names, on the machine it names, until
// its window closes. Without a display it says so in one line and ends with status 1.
#include "common/suite.h"
#include "common/suite_config.h"
#include "material/forms/bend_program.h"
#include "platform/qt/program_main.h"

int main(int argc, char** argv) {
    using namespace tarnivex;
    return RunProgram(argc, argv, {"Tarnibnd", ProgramKind::Window, {}},
                      [](Ui& ui, QtUi* qtUi) {
                          Suite suite;
                          suite.Variant = ProgramVariant::Tarnibnd;
                          BendModule module;
                          return RunBendProgram(suite, ui, module, qtUi);
                      },
                      ReportProgramFailure);
}
