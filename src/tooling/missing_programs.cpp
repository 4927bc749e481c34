#include "tooling/missing_programs.h"

#include "platform/process.h"

namespace tarnivex {

std::string MissingDrawingProgramsLine(const std::string& programDirectory) {
    std::string missing;
    const auto name = [&](const char* what, const char* program) {
        if (ProgramExists(programDirectory, std::string(program) + ".exe")) return;
        if (!missing.empty()) missing += " and ";
        missing += std::string(what) + " \"" + program + "\"";
    };
    name("the drawing package", "Tarnidrw");
    name("the program generator", "Tarniprg");
    if (missing.empty()) missing = "the drawing package \"Tarnidrw\"";
    const bool both = missing.find(" and ") != std::string::npos;
    return "Tarnitol: " + missing + (both ? " are" : " is") + " not installed in " + programDirectory;
}

}  // namespace tarnivex
