// Tarnistk, the sheet stock manager: the stock list of the current machine in one window.
// Started by the front end in the program folder, without a request. Its job is a window:
// without a display it says so and ends.
#include <QApplication>

#include "common/suite.h"
#include "common/suite_config.h"
#include "material/forms/stock_manager.h"
#include "platform/qt/program_main.h"
#include "platform/qt/qt_ui.h"

int main(int argc, char** argv) {
    using namespace tarnivex;
    return RunProgram(argc, argv, {"Tarnistk", ProgramKind::Window, "Tarnivex"},
                      [](Ui& ui, QtUi* qtUi) {
                          Suite suite;
                          suite.Variant = ProgramVariant::Tarnistk;
                          StockManager window(suite, ui);
                          if (qtUi) qtUi->SetParent(&window);
                          if (Status started = window.Form_Load(); !started) return ReportStartupFailure(ui, started);
                          window.show();
                          return QApplication::exec();
                      },
                      ReportProgramFailure);
}
