// Tarnitol, the tool library program: the tool libraries, default tools and standard turrets of
// the current machine. Started by the front end in the program folder. Its job is a window:
// without a display it says so and ends.
#include <QApplication>
#include <iostream>

#include "common/suite.h"
#include "common/suite_config.h"
#include "platform/qt/program_main.h"
#include "platform/qt/qt_ui.h"
#include "tooling/forms/tool_library.h"
#include "tooling/missing_programs.h"
#include "tooling/tool_library_state.h"

int main(int argc, char** argv) {
    using namespace tarnivex;
    return RunProgram(argc, argv, {"Tarnitol", ProgramKind::Window, "Tarnivex"},
                      [](Ui&, QtUi* ui) {
                          Suite suite;
                          suite.Variant = ProgramVariant::Tarnitol;
                          ToolLibraryState state;
                          ToolLibrary window(suite, state, *ui);
                          ui->SetParent(&window);
                          const ToolingStart start = window.Form_Load();
                          switch (start.Outcome) {
                              case ToolingStartOutcome::Failed: return ReportStartupFailure(*ui, start.Failure);
                              case ToolingStartOutcome::NotInstalled:
                                  // The beep has sounded; a user who started it from a shell learns why.
                                  std::cerr << MissingDrawingProgramsLine(suite.ProgramDirectory) << std::endl;
                                  return 1;
                              case ToolingStartOutcome::Started: break;
                          }
                          window.show();
                          return QApplication::exec();
                      },
                      ReportProgramFailure);
}
