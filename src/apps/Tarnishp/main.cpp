// Tarnishp, the shape library program: the custom shapes and associative tooling of the shape
// library, one machine at a time. The front end starts it in the program folder without a
// request and waits for it. Its job is a window: without a display it says so and ends.
#include <QApplication>

#include "common/suite.h"
#include "common/suite_config.h"
#include "platform/qt/program_main.h"
#include "platform/qt/qt_ui.h"
#include "shapes/forms/shape_form.h"
#include "shapes/shape_store.h"

int main(int argc, char** argv) {
    using namespace tarnivex;
    return RunProgram(argc, argv, {"Tarnishp", ProgramKind::Window, "Tarnivex"},
                      [](Ui& ui, QtUi* qtUi) {
                          Suite suite;
                          suite.Variant = ProgramVariant::Tarnishp;
                          ShapeLibraryState state;
                          ShapeForm window(suite, state, ui);
                          if (qtUi != nullptr) qtUi->SetParent(&window);
                          if (Status start = window.Form_Load(); !start) return ReportStartupFailure(ui, start);
                          window.show();
                          return QApplication::exec();
                      },
                      ReportProgramFailure);
}
