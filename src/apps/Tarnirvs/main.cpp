// Tarnirvs, reverse engineering: runs the machine's reverse processor on an NC program and shows
// the tools it found. Started by the front end in the program folder. Its job is a window:
// without a display it says so and ends.
#include <QApplication>

#include "common/suite.h"
#include "common/suite_config.h"
#include "platform/qt/program_main.h"
#include "platform/qt/qt_ui.h"
#include "reverse/forms/reverse_form.h"
#include "reverse/reverse_state.h"

int main(int argc, char** argv) {
    using namespace tarnivex;
    return RunProgram(argc, argv, {"Tarnirvs", ProgramKind::Window, "Tarnivex"},
                      [](Ui& ui, QtUi* qtUi) {
                          Suite suite;
                          suite.Variant = ProgramVariant::Tarnirvs;
                          reverse::ReverseState state;
                          reverse::ReverseForm window(suite, ui, state);
                          if (qtUi != nullptr) qtUi->SetParent(&window);
                          if (Status started = window.Form_Load(); !started) return ReportStartupFailure(ui, started);
                          window.show();
                          return QApplication::exec();
                      },
                      ReportProgramFailure);
}
