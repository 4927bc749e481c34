// What a material program's main runs: the start-up and the request, and for the requests that
// are served by a window, that window until it closes.
#pragma once

#include "common/suite.h"
#include "material/material_request.h"

namespace tarnivex {

class QtUi;
class Ui;

// The exit status. `windows` false: nobody can see a window, so a window request prints the
// one line naming the missing display to standard error and gives 1, leaving the request as it
// was sent. `qtUi`, when given, puts its message boxes over the window shown.
int RunMaterialProgram(Suite& suite, Ui& ui, MaterialProgramState& state, bool windows, QtUi* qtUi = nullptr);

}  // namespace tarnivex
