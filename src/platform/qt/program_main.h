// The main of every program: the display switch (platform/display.h), the QApplication and
// the Ui it calls for, and the catch of whatever escapes the program's work.
#pragma once

#include <functional>
#include <string>

#include "platform/display.h"
#include "platform/ui.h"

namespace tarnivex {

class QtUi;

struct ProgramIdentity {
    std::string name;             // the program's own name, as users see it ("Tarnivex32")
    ProgramKind kind = ProgramKind::Window;
    std::string applicationName;  // Qt's application name, when the program sets one
};

// The program's work. `qtUi` is the Qt Ui when windows are shown, null when the message boxes
// go to standard error.
using ProgramBody = std::function<int(Ui& ui, QtUi* qtUi)>;

// Runs a program and gives its exit status. Without the display a window program needs: one
// line on standard error and status 1. Otherwise the body runs with the Ui the display allows
// (RunGuarded), so nothing that escapes it aborts the program.
int RunProgram(int argc, char** argv, const ProgramIdentity& start, const ProgramBody& body, const FailureReport& report);

}  // namespace tarnivex
