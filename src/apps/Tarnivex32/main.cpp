// Tarnivex32, the front end: the suite's main menu, started by the user in the program folder.
// Its job is a window: without a display it says so and ends.
#include <QApplication>

#include "common/suite.h"
#include "common/suite_config.h"
#include "frontend/forms/front_end.h"
#include "platform/qt/program_main.h"
#include "platform/qt/qt_ui.h"

int main(int argc, char** argv) {
    using namespace tarnivex;
    return RunProgram(argc, argv, {"Tarnivex32", ProgramKind::Window, "Tarnivex"},
                      [](Ui&, QtUi* ui) {
                          Suite suite;
                          suite.Variant = ProgramVariant::Tarnivex32;
                          FrontEnd window(suite, *ui);
                          ui->SetParent(&window);
                          const Status status = window.Form_Load();
                          if (!status) return ReportStartupFailure(*ui, status);
                          window.show();
                          return QApplication::exec();
                      },
                      ReportProgramFailure);
}
