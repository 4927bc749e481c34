// Tarniprg, the program generator: one NC part program per start, from the drawing picked in
// its job dialog. Started by the front end in the program folder. Its job is a window: without
// a display it says so and ends.
#include "common/suite.h"
#include "common/suite_config.h"
#include "platform/qt/program_main.h"
#include "platform/qt/qt_ui.h"
#include "program/generator/creation_run.h"
#include "program/generator/forms/name_form.h"
#include "program/generator/generator.h"

int main(int argc, char** argv) {
    using namespace tarnivex;
    return RunProgram(argc, argv, {"Tarniprg", ProgramKind::Window, "Tarnivex"},
                      [](Ui&, QtUi* ui) {
                          Suite suite;
                          suite.Variant = ProgramVariant::Tarniprg;
                          Generator generator;
                          QtGeneratorDialogs dialogs;
                          const CreationRun run = [&dialogs](Suite& s, Generator& g, Ui& u) {
                              return RunProgramCreation(s, g, u, dialogs);
                          };
                          return GeneratorMain(suite, generator, *ui, dialogs, run);
                      },
                      ReportProgramFailure);
}
