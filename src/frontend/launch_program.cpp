#include "frontend/launch_program.h"

#include "common/suite.h"
#include "common/text_format.h"
#include "material/material_request.h"
#include "platform/files.h"
#include "platform/process.h"
#include "platform/ui.h"

namespace tarnivex {

namespace {
// How long the wait loop lets events flow between two looks at the child.
constexpr int kPollMilliseconds = 50;
}  // namespace

LaunchDefinition LaunchDefinitionFor(LaunchEntry entry, const Suite& suite) {
    const std::string material = TrimBlanks(suite.MaterialProgram) + ".exe";
    switch (entry) {
        case LaunchEntry::DrawingPackage:
            return {entry, "Tarnidrw.exe", "Drawing Package is Unavailable !", "", true};
        case LaunchEntry::NestingPackage:
            return {entry, "Tarninst.exe", "Nesting Package is Unavailable !", "", true};
        case LaunchEntry::CreateProgram:
            return {entry, "Tarniprg.exe", "Program Creation is Unavailable !", "", true};
        case LaunchEntry::ReverseEngineering:
            return {entry, "Tarnirvs.exe", "Reverse Engineering is Unavailable !", "", true};
        case LaunchEntry::ShapeManager:
            return {entry, "Tarnishp.exe", "Shapes & Tooling is Unavailable !", "", true};
        case LaunchEntry::StockManager:
            return {entry, "Tarnistk.exe", "Stock Manager is Unavailable !", "", false};
        case LaunchEntry::ToolLibrary:
            return {entry, "Tarnitol.exe", "Tool Library is Unavailable !", "", false};
        case LaunchEntry::MaterialDatabase:
            return {entry, material, "Material Database Unavailable !", "1", false};
        case LaunchEntry::ProfileSettings:
            return {entry, material, "Settings Manager Unavailable !", "7", false};
    }
    return {};
}

LaunchOutcome LaunchProgram(Suite& suite, Ui& ui, FrontEndMenus& menus, const LaunchDefinition& definition,
                            const LaunchHooks& hooks) {
    // The machine list names the material program: it must stay a name inside the program folder.
    const FoundProgram found = IsPlainName(definition.ProgramFile)
                                   ? FindProgram(suite.ProgramDirectory, definition.ProgramFile)
                                   : FoundProgram{};
    if (!found.Runnable) {
        // A file that is there but cannot be run is named, so that it can be put right.
        Tell(ui, found.Missing() ? definition.MissingMessage
                                 : definition.MissingMessage + "\n\n" + found.Path + "\nis there, but it cannot be run.",
             true);
        return LaunchOutcome::Missing;
    }
    const std::string& path = found.Path;

    // The request is written under the job lock, never over another program's that still runs.
    const bool withRequest = !definition.RequestMode.empty();
    if (withRequest) {
        if (Status placed = PlaceRequest(suite, ui, {definition.RequestMode}); !placed) {
            if (!placed.AlreadyShown) Tell(ui, RequestNotPlacedText(placed), true);
            return LaunchOutcome::NotStarted;
        }
    }

    auto child = StartProcess(path, {}, suite.ProgramDirectory);
    LaunchOutcome outcome = LaunchOutcome::NotStarted;
    if (!child) {
        Tell(ui, definition.ProgramFile + " Could Not Be Started !\n\n" + child.Failure().SystemCause, true);
    } else {
        menus.SetRunning(definition.Entry, true);
        if (hooks.MenusChanged) hooks.MenusChanged();
        // A launch from another entry during this wait runs to its end inside it.
        while (child->Running()) ui.WaitForEvents(kPollMilliseconds);
        if (definition.Reload && hooks.Reload) hooks.Reload();
        menus.SetRunning(definition.Entry, false);
        if (hooks.MenusChanged) hooks.MenusChanged();
        outcome = LaunchOutcome::Ended;
    }
    if (withRequest) (void)RemoveOwnRequest(suite);
    return outcome;
}

}  // namespace tarnivex
