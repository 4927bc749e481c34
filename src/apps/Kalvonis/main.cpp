// Kalvonis, the material program of the machines with ram speeds, press functions, M-codes and
// switches: started without arguments, it learns its task from "Settings.cfg". It serves the
// job export (mode 10) without a window; the windows of the other modes are not built yet, so
// those requests end the program as an unserved mode does.
#include <QApplication>

#include "common/suite.h"
#include "material/material_request.h"
#include "platform/qt/qt_ui.h"

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    tarnivex::QtUi ui;
    tarnivex::Suite suite;
    suite.Variant = tarnivex::ProgramVariant::Kalvonis;
    tarnivex::MaterialProgramState state;
    return tarnivex::MaterialProgramMain(suite, ui, state).ExitStatus;
}
