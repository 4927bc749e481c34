#include "frontend/front_end_settings.h"

#include "common/last_file.h"
#include "common/machine_list.h"
#include "common/suite_config.h"
#include "material/material_load.h"

namespace tarnivex {

namespace {
// Configuration, machine and default material: what a launched program may have changed.
StartupStatus LoadSuite(Suite& suite, Ui& ui) {
    if (StartupStatus s = ReadSystemConfig(suite); !s) return s;
    if (StartupStatus s = LoadMachine(suite, suite.MachineNumber, suite.JobDirectoryName); !s) return s;
    LoadMaterialAndLibrary(suite, ui, "Default");
    return StartupStatus::Success();
}
}  // namespace

StartupStatus LoadSettings(Suite& suite, Ui& ui, const std::function<void()>& openBackgroundReceive) {
    if (StartupStatus s = LoadSuite(suite, ui); !s) return s;
    ClearLastFile(suite);
    if (openBackgroundReceive) openBackgroundReceive();
    return StartupStatus::Success();
}

StartupStatus ReloadSettings(Suite& suite, Ui& ui, const std::function<void()>& openBackgroundReceive) {
    const std::int16_t before = suite.MachineNumber;
    if (StartupStatus s = LoadSuite(suite, ui); !s) return s;
    if (suite.MachineNumber == before) return StartupStatus::Success();
    ClearLastFile(suite);
    if (openBackgroundReceive) openBackgroundReceive();
    return StartupStatus::Success();
}

}  // namespace tarnivex
