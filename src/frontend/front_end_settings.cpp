#include "frontend/front_end_settings.h"

#include "common/last_file.h"
#include "common/machine_list.h"
#include "common/suite_config.h"
#include "common/files/program_files.h"
#include "frontend/data_files.h"
#include "material/material_load.h"
#include "platform/atomic_file.h"
#include "platform/ui.h"

namespace tarnivex {

namespace {
// Configuration, machine and default material: what a launched program may have changed.
Status LoadSuite(Suite& suite, Ui& ui) {
    if (Status s = ReadSystemConfig(suite); !s) return s;
    Status machine = LoadMachine(suite, suite.MachineNumber, suite.JobDirectoryName);
    // A restore of the machine's defaults that a dead process left half done is completed
    // before the machine's files are taken as they are.
    if (RestoreLeftUnfinished(suite)) {
        if (Status finished = FinishRestoreDefaults(suite); !finished) return finished;
        machine = LoadMachine(suite, suite.MachineNumber, suite.JobDirectoryName);
    }
    if (!machine) return machine;
    LoadDefaultMaterial(suite, ui);
    return Status::Success();
}
}  // namespace

void LoadDefaultMaterial(Suite& suite, Ui& ui) { LoadMaterialAndLibrary(suite, ui, "Default"); }

Status LoadSettings(Suite& suite, Ui& ui, const std::function<void()>& openBackgroundReceive) {
    if (Status s = LoadSuite(suite, ui); !s) return s;
    // What rewrites of killed processes left among the data files and the settings goes: nobody
    // else looks there for it.
    for (const std::string& folder : {suite.DataDirectory + "Data", suite.DataDirectory + "Data/Default",
                                      suite.ProgramDirectory})
        if (!folder.empty()) SweepDeadTemporaries(folder);
    // A copy, move, restore or import that a kill cut short is completed, and what killed
    // rewrites left in the job folder goes, before its files are listed.
    if (!suite.JobDirectory.empty()) {
        if (Status settled = SettlePartSteps(suite.JobDirectory); !settled)
            Tell(ui, "Unable To Complete The Last Change Of \"" + settled.File + "\" !\n\n" + settled.FullCause(), true);
    }
    ClearLastFile(suite);
    if (openBackgroundReceive) openBackgroundReceive();
    return Status::Success();
}

Status ReloadSettings(Suite& suite, Ui& ui, const std::function<void()>& openBackgroundReceive) {
    const std::int16_t before = suite.MachineNumber;
    if (Status s = LoadSuite(suite, ui); !s) return s;
    if (suite.MachineNumber == before) return Status::Success();
    ClearLastFile(suite);
    if (openBackgroundReceive) openBackgroundReceive();
    return Status::Success();
}

}  // namespace tarnivex
