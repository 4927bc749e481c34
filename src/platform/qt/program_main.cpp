#include "platform/qt/program_main.h"

#include <QApplication>
#include <csignal>
#include <exception>
#include <iostream>

#include "platform/qt/qt_ui.h"

namespace tarnivex {

namespace {
// The body with the Ui the switch chose, or with its boxes going to the test log when one is
// named; windows, progress and events stay as they are.
int RunWith(Ui& ui, QtUi* qtUi, const ProgramIdentity& start, const ProgramBody& body, const FailureReport& report) {
    const std::string log = UiLogFile();
    if (log.empty()) return RunGuarded(ui, start.name, [&] { return body(ui, qtUi); }, report);
    LoggedUi logged(ui, start.name, log);
    return RunGuarded(logged, start.name, [&] { return body(logged, qtUi); }, report);
}
}  // namespace

int RunProgram(int argc, char** argv, const ProgramIdentity& start, const ProgramBody& body, const FailureReport& report) {
    // A file-size limit ("ulimit -f") would kill the program at the write that passes it, with
    // no word and the file half-written; ignored, the write fails with "File too large" and the
    // program says where, as for a full disk.
    std::signal(SIGXFSZ, SIG_IGN);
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
                return RunWith(ui, nullptr, start, body, report);
            }
            case UiMode::Windows: {
                QApplication app(argc, argv);
                if (!start.applicationName.empty()) QApplication::setApplicationName(QString::fromStdString(start.applicationName));
                QtUi ui;
                return RunWith(ui, &ui, start, body, report);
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
