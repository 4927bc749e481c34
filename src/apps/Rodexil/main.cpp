// Rodexil, auto-reposition: started by the program generator in the program directory, it
// repositions the job's working drawing, writes "Finished.flg" and ends. It asks nothing; its
// status window is shown only where there is a display, and without one its messages go to
// standard error.
#include "common/suite.h"
#include "common/suite_config.h"
#include "platform/qt/program_main.h"
#include "program/reposition/forms/rodexil_form.h"
#include "program/reposition/reposition_run.h"

int main(int argc, char** argv) {
    using namespace tarnivex;
    return RunProgram(argc, argv, {"Rodexil", ProgramKind::Unattended, "Tarnivex"},
                      [](Ui& ui, QtUi* qtUi) {
                          Suite suite;
                          suite.Variant = ProgramVariant::Rodexil;
                          if (!qtUi) {
                              NoRepositionStatus none;
                              return RodexilMain(suite, ui, none, PendingRepositionPasses());
                          }
                          RodexilForm form;
                          return RodexilMain(suite, ui, form, PendingRepositionPasses());
                      },
                      ReportProgramFailure);
}
