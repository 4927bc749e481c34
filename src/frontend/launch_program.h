// Starting the suite's interactive programs from the front end's menu and waiting for them to
// end while the front end stays usable.
#pragma once

#include <functional>
#include <string>

#include "frontend/front_end_menus.h"

namespace tarnivex {

class Ui;
struct Suite;

// What one menu entry starts and what follows the run.
struct LaunchDefinition {
    LaunchEntry Entry = LaunchEntry::CreateProgram;
    std::string ProgramFile;     // in the program folder, "Tarniprg.exe"
    std::string MissingMessage;  // shown when that file is not there
    std::string RequestMode;     // "Settings.cfg" mode for the material program, else ""
    bool Reload = false;         // the configuration is read again after the run
};

// The definition of an entry; the material entries start the current machine's material
// program.
LaunchDefinition LaunchDefinitionFor(LaunchEntry entry, const Suite& suite);

struct LaunchHooks {
    std::function<void()> MenusChanged;  // the entry was disabled or enabled: redraw the menus
    std::function<void()> Reload;        // ReloadSettings, ShowMenus, ShowStatus
};

enum class LaunchOutcome { Missing, NotStarted, Ended };

// Starts the entry's program with no arguments in the program folder and waits for its end
// while window events keep flowing (other entries can be launched meanwhile). The entry is
// disabled while its program runs. A missing program beeps and shows the entry's message (with
// the file's name when it is there but cannot be run); a program that cannot be started is
// reported. The material program's request is written
// before the start and deleted afterwards in every case.
LaunchOutcome LaunchProgram(Suite& suite, Ui& ui, FrontEndMenus& menus, const LaunchDefinition& definition,
                            const LaunchHooks& hooks);

}  // namespace tarnivex
