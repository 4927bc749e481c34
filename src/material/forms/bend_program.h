// What Tarnibnd's main runs: the start-up and the request, then the bend-allowance window until it
// closes.
#pragma once

#include "common/suite.h"
#include "material/bend_module.h"

namespace tarnivex {

class QtUi;
class Ui;

// The exit status. `qtUi`, when given, puts its message boxes over the window shown.
int RunBendProgram(Suite& suite, Ui& ui, BendModule& module, QtUi* qtUi = nullptr);

}  // namespace tarnivex
