#include "tooling/tooling_start.h"

#include <cerrno>

#include "common/machine_list.h"
#include "common/suite_config.h"
#include "common/tool_records.h"
#include "material/material_load.h"
#include "platform/files.h"
#include "platform/ui.h"
#include "tooling/library_dialog.h"
#include "tooling/turret_index.h"
#include "tooling/tool_procedures.h"

namespace tarnivex {

bool ApplyToolingMachineClasses(Suite& suite) {
    const std::int16_t code = suite.MachineTypeCode;
    suite.Punching = IsStation10To39(code);
    suite.Profiling = IsSubStationBelow40(code);
    suite.PunchAndProfile = suite.Punching && suite.Profiling;
    return IsStation40To49(code);
}

ToolingStart StartTooling(Suite& suite, Ui& ui) {
    ToolingStart start;
    suite.Variant = ProgramVariant::Tarnitol;
    if (auto st = ReadSystemConfig(suite); !st) {
        start.Outcome = ToolingStartOutcome::Failed;
        start.Failure = st;
        return start;
    }
    if (!suite.DrawInstalled) {
        ui.Beep();
        start.Outcome = ToolingStartOutcome::NotInstalled;
        return start;
    }
    // What a dead process left among the machine's files (a restore of its defaults cut off) is
    // settled, and told, before they are read, and no step begins among them meanwhile.
    FolderLock held;
    if (Status settled = SettleSuiteFolders(suite, ui, held); !settled) {
        start.Outcome = ToolingStartOutcome::Failed;
        start.Failure = settled;
        return start;
    }
    if (auto st = LoadMachine(suite, suite.MachineNumber, suite.JobDirectoryName); !st) {
        start.Outcome = ToolingStartOutcome::Failed;
        start.Failure = st;
        return start;
    }
    held.Release();
    start.RouterMachine = ApplyToolingMachineClasses(suite);
    if (suite.Punching || start.RouterMachine) {
        const std::string& d = suite.DataDirectory;
        const std::string profiles = d + "Profiles/" + suite.MachineStem + "/";
        for (const std::string& library :
             {ToolLibraryFolder(d, suite.MachineStem), TurretLibraryFolder(d, suite.MachineStem), profiles}) {
            for (const std::string& folder : {ParentPath(library), library.substr(0, library.size() - 1)}) {
                if (DirectoryExists(folder)) continue;
                if (!MakeDirectory(folder)) {
                    start.Outcome = ToolingStartOutcome::Failed;
                    start.Failure = StartupFolderFailure(folder, errno);
                    return start;
                }
            }
        }
    }
    // Loading settles the Tools and Turrets folders first (what a program that died in a step
    // left), telling what it put in place and naming what it cannot settle.
    LoadMaterialAndLibrary(suite, ui, "Default");
    return start;
}

}  // namespace tarnivex
