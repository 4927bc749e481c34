/*
 * Runs MaterialProgramMain and turns the action it gives into one window, or into none when the
 * start-up failed or the work is already done. Each window lives on the stack of
 * RunMaterialProgram and is handed to ShowUntilClosed, which loads it, shows it and blocks in an
 * event loop until its closing signal.
 */
#include "material/forms/material_program.h"

#include <QEventLoop>
#include <iostream>

#include "material/forms/material_database.h"
#include "material/forms/material_settings.h"
#include "material/forms/settings_manager.h"
#include "material/forms/tool_settings.h"
#include "platform/display.h"
#include "platform/qt/qt_ui.h"

namespace tarnivex {
namespace {

std::string ProgramName(ProgramVariant variant) {
    return variant == ProgramVariant::Persolde ? "Persolde" : "Kalvonis";
}

// With no screen the line comes from the screen check; with one, the cause given is that Qt draws
// offscreen.
std::string WindowlessLine(ProgramVariant variant) {
    const ScreenCheck check = FindScreen();
    if (check.screen == Screen::None) return NoDisplayLine(ProgramName(variant), check);
    // Room made first: GCC 12 takes a sum on the short name for an overrun.
    std::string line;
    line.reserve(64);
    return line.append(ProgramName(variant)).append(" needs a graphical display: Qt draws offscreen");
}

// Message boxes open over the window while it is shown; the request ends when it closes.
template <typename Window, typename Closed>
int ShowUntilClosed(Window& window, Closed closed, QtUi* qtUi) {
    QEventLoop loop;
    if (qtUi) qtUi->SetParent(&window);
    // The signal is a parameter because the main windows announce their end with Unloaded and the
    // dialogs with finished.
    QObject::connect(&window, closed, &loop, &QEventLoop::quit);
    window.Form_Load();
    window.show();
    loop.exec();
    // Cleared before the caller destroys the window, so qtUi keeps no pointer to it.
    if (qtUi) qtUi->SetParent(nullptr);
    return 0;
}

}  // namespace

int RunMaterialProgram(Suite& suite, Ui& ui, MaterialProgramState& state, bool windows, QtUi* qtUi) {
    const MaterialStart start = MaterialProgramMain(suite, ui, state);
    if (start.ExitStatus != 0) return start.ExitStatus;
    // Tested before windows, so these actions also succeed without a display.
    if (start.Action == MaterialAction::EndProgram || start.Action == MaterialAction::Export) return 0;
    if (!windows) {
        std::cerr << WindowlessLine(suite.Variant) << std::endl;
        return 1;
    }

    if (start.Action == MaterialAction::MaterialDatabase) {
        MaterialDatabase window(suite, state, ui);
        return ShowUntilClosed(window, &MaterialDatabase::Unloaded, qtUi);
    }
    if (start.Action == MaterialAction::MaterialEditor) {
        MaterialSettings window(suite, state, ui);
        return ShowUntilClosed(window, &QDialog::finished, qtUi);
    }
    if (start.Action == MaterialAction::SettingsManager) {
        SettingsManager window(suite, state, ui);
        return ShowUntilClosed(window, &SettingsManager::Unloaded, qtUi);
    }
    // An action not matched above ends up here.
    ToolSettings window(suite, state, ui, ToolSettingsLayoutOf(suite.Variant));
    return ShowUntilClosed(window, &QDialog::finished, qtUi);
}

}  // namespace tarnivex
