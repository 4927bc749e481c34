// What the tool library program says on standard error when it ends because the drawing
// package or the program generator is not installed.
#pragma once

#include <string>

namespace tarnivex {

// "Tarnitol: the drawing package "Tarnidrw" is not installed in /opt/site/program/", naming
// each of the two programs that is missing from the program folder; one whose file is there but
// cannot be run is named with its file ("... is there but cannot be run: /opt/.../Tarniprg").
std::string MissingDrawingProgramsLine(const std::string& programDirectory);

}  // namespace tarnivex
