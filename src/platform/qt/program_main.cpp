#include "platform/qt/program_main.h"

#include <QApplication>
#include <exception>
#include <iostream>

#include "platform/qt/qt_ui.h"

namespace tarnivex {

int RunProgram(int argc, char** argv, const ProgramStart& start, const ProgramBody& body, const FailureReport& report) {
    try {
        const ScreenCheck check = FindScreen();
        switch (ChooseUiMode(start.kind, check)) {
            case UiMode::NoDisplay:
                std::cerr << NoDisplayLine(start.name, check) << std::endl;
                return 1;
            case UiMode::Console: {
                // No QApplication: without a display it would abort, and headless nobody
                // could answer a box.
                ConsoleUi ui(std::cerr);
                return RunGuarded(ui, start.name, [&] { return body(ui, nullptr); }, report);
            }
            case UiMode::Windows: {
                QApplication app(argc, argv);
                if (!start.applicationName.empty()) QApplication::setApplicationName(QString::fromStdString(start.applicationName));
                QtUi ui;
                return RunGuarded(ui, start.name, [&] { return body(ui, &ui); }, report);
            }
        }
    } catch (const std::exception& e) {
        // Only the start itself (the QApplication) can get here.
        std::cerr << start.name << ": " << e.what() << std::endl;
    } catch (...) {
        std::cerr << start.name << ": Unknown Error" << std::endl;
    }
    return 1;
}

}  // namespace tarnivex
