#include "frontend/front_end_settings.h"

#include "common/last_file.h"
#include "common/machine_list.h"
#include "common/suite_config.h"
#include "common/files/program_files.h"
#include "frontend/receive_filer.h"
#include "material/material_load.h"
#include "platform/atomic_file.h"
#include "platform/ui.h"

namespace tarnivex {

namespace {
// Configuration, machine and default material: what a launched program may have changed.
Status LoadSuite(Suite& suite, Ui& ui, bool start, std::vector<std::string>* found = nullptr) {
    if (Status s = ReadSystemConfig(suite); !s) return s;
    // What a receive that died left half stored is completed before anything else settles the
    // program folder, and told by its programs' names.
    if (start && found) *found = SettleWhatAStartFinds({suite.ProgramDirectory}, suite.ProgramDirectory);
    // At the start, what a dead process left among the data and settings files (a restore of
    // the defaults cut off) is settled, and told, before the machine's files are read.
    FolderLock held;  // the suite's folders, while the machine's files are read
    if (start)
        if (Status settled = SettleSuiteFolders(suite, ui, held); !settled) return settled;
    if (Status machine = LoadMachine(suite, suite.MachineNumber, suite.JobDirectoryName); !machine) return machine;
    held.Release();
    LoadDefaultMaterial(suite, ui);
    return Status::Success();
}
}  // namespace

void LoadDefaultMaterial(Suite& suite, Ui& ui) { LoadMaterialAndLibrary(suite, ui, "Default"); }

Status LoadSettings(Suite& suite, Ui& ui, const std::function<void()>& openBackgroundReceive) {
    return LoadSettings(suite, ui, openBackgroundReceive, nullptr);
}

Status LoadSettings(Suite& suite, Ui& ui, const std::function<void()>& openBackgroundReceive,
                    const std::function<void(const std::vector<std::string>&)>& tellInNotice) {
    std::vector<std::string> found;
    if (Status s = LoadSuite(suite, ui, true, &found); !s) return s;
    // A step on parts that a kill cut short is settled, and told, before the job folder's files
    // are listed.
    if (!suite.JobDirectory.empty()) {
        for (std::string& text : SettleWhatAStartFinds({suite.JobDirectory}, suite.ProgramDirectory)) found.push_back(std::move(text));
        (void)SettleFoldersAndTell(ui, {suite.JobDirectory});
    }
    ClearLastFile(suite);
    if (openBackgroundReceive) openBackgroundReceive();
    // Told once the receive listens, never waited for before.
    if (tellInNotice) {
        if (!found.empty()) tellInNotice(found);
    } else {
        for (const std::string& text : found) Tell(ui, text);
    }
    return Status::Success();
}

Status ReloadSettings(Suite& suite, Ui& ui, const std::function<void()>& openBackgroundReceive) {
    const std::int16_t before = suite.MachineNumber;
    const std::string folder = suite.JobDirectory;
    if (Status s = LoadSuite(suite, ui, false); !s) return s;
    // A launched program chose another job folder: it is settled as any change of job folder.
    if (suite.JobDirectory != folder && !suite.JobDirectory.empty()) (void)SettleFoldersAndTell(ui, {suite.JobDirectory});
    if (suite.MachineNumber == before) return Status::Success();
    ClearLastFile(suite);
    if (openBackgroundReceive) openBackgroundReceive();
    return Status::Success();
}

}  // namespace tarnivex
