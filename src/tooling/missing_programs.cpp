/*
 * Builds one line of text from two program lookups, sorting each failure into not installed or
 * there but not runnable. Missing programs come first in the line and unrunnable ones follow after
 * a semicolon.
 */
#include "tooling/missing_programs.h"

#include "platform/process.h"

namespace tarnivex {

std::string MissingDrawingProgramsLine(const std::string& programDirectory) {
    std::string missing;
    std::string unrunnable;
    const auto name = [&](const char* what, const char* program) {
        const FoundProgram found = FindProgram(programDirectory, std::string(program) + ".exe");
        if (found.Runnable) return;
        // A file that is there but cannot be run is named: it needs its permission, not an install.
        if (!found.Missing()) {
            unrunnable += std::string(unrunnable.empty() ? "" : "; ") + what + " \"" + program + "\" is there but " +
                          "cannot be run: " + found.Path;
            return;
        }
        // Joined by " and ", which is also what later picks "are" over "is"; the wording of a
        // single program must not contain it.
        if (!missing.empty()) missing += " and ";
        missing += std::string(what) + " \"" + program + "\"";
    };
    name("the drawing package", "Tarnidrw");
    name("the program generator", "Tarniprg");
    if (missing.empty() && !unrunnable.empty()) return "Tarnitol: " + unrunnable;
    // When both lookups succeed, the line still names the drawing package.
    if (missing.empty()) missing = "the drawing package \"Tarnidrw\"";
    const bool both = missing.find(" and ") != std::string::npos;
    std::string line = "Tarnitol: " + missing + (both ? " are" : " is") + " not installed in " + programDirectory;
    if (!unrunnable.empty()) line += "; " + unrunnable;
    return line;
}

}  // namespace tarnivex
