/*
 * Runs BendProgramMain, which can end the program with its exit status, and otherwise blocks in a
 * local event loop until the window emits Unloaded, then takes that window back out of qtUi.
 */
#include "material/forms/bend_program.h"

#include <QEventLoop>

#include "material/forms/bend_form.h"
#include "platform/qt/qt_ui.h"

namespace tarnivex {

int RunBendProgram(Suite& suite, Ui& ui, BendModule& module, QtUi* qtUi) {
    const BendStart start = BendProgramMain(suite, ui, module);
    if (start.ExitStatus != 0 || !start.ShowWindow) return start.ExitStatus;
    BendForm window(suite, module, ui);
    QEventLoop loop;
    if (qtUi) qtUi->SetParent(&window);
    QObject::connect(&window, &BendForm::Unloaded, &loop, &QEventLoop::quit);
    window.Form_Load();
    window.show();
    loop.exec();
    if (qtUi) qtUi->SetParent(nullptr);
    return 0;
}

}  // namespace tarnivex
