// Tarnivex32, the front end: the suite's main menu, started by the user in the program folder.
#include <QApplication>

#include "common/suite.h"
#include "common/suite_config.h"
#include "frontend/forms/front_end.h"
#include "platform/qt/qt_ui.h"

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    QApplication::setApplicationName("Tarnivex");
    tarnivex::QtUi ui;
    tarnivex::Suite suite;
    suite.Variant = tarnivex::ProgramVariant::Tarnivex32;
    tarnivex::FrontEnd window(suite, ui);
    ui.SetParent(&window);
    const tarnivex::StartupStatus status = window.Form_Load();
    if (!status) return tarnivex::ReportStartupFailure(ui, status);
    window.show();
    return app.exec();
}
