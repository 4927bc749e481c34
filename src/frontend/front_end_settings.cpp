#include "frontend/front_end_settings.h"

#include "common/last_file.h"
#include "common/machine_list.h"
#include "common/part_steps.h"
#include "common/suite_config.h"
#include "common/files/job_transfer.h"
#include "common/files/program_files.h"
#include "frontend/receive/receive_filer.h"
#include "material/material_load.h"
#include "platform/atomic_file.h"
#include "platform/ui.h"

namespace tarnivex {

namespace {
// Configuration, machine and default material: what a launched program may have changed.
Status LoadSuite(Suite& suite, Ui& ui) {
    if (Status s = ReadSystemConfig(suite); !s) return s;
    if (Status machine = LoadMachine(suite, suite.MachineNumber, suite.JobDirectoryName); !machine) return machine;
    LoadDefaultMaterial(suite, ui);
    return Status::Success();
}

// A note the start tells, or offers a remedy for, after the receive listens: a receive's step by
// its programs (one that changed the receive's own files alone is the receive's to tell).
NoteText StartNoteText(const std::string& programDirectory) {
    return [programDirectory](const NoteSettlement& note) {
        if (note.What != NoteSettlement::Outcome::Completed) return StandingStepText(note, programDirectory);
        const std::vector<std::string> texts = StartSettlementTexts({note}, programDirectory);
        return texts.empty() ? std::string() : texts.front();
    };
}

// The machine read again under the suite's folders' locks, once a remedy chosen at the start may
// have changed its files; what that settles is told at once.
Status ReadMachineAgain(Suite& suite, Ui& ui) {
    FolderLock held;
    QuietSettlement found;
    if (Status taken = TakeSuiteFoldersQuietly(suite, ui, held, found); !taken) return taken;
    if (Status machine = LoadMachine(suite, suite.MachineNumber, suite.JobDirectoryName); !machine) return machine;
    held.Release();
    for (const std::string& text : found.Texts) Tell(ui, text);
    for (const std::string& text : StartSettlementTexts(found.Completed, suite.ProgramDirectory)) Tell(ui, text);
    return Status::Success();
}
}  // namespace

void LoadDefaultMaterial(Suite& suite, Ui& ui) { LoadMaterialAndLibrary(suite, ui, "Default"); }

Status LoadSettings(Suite& suite, Ui& ui, const std::function<void()>& openBackgroundReceive) {
    return LoadSettings(suite, ui, openBackgroundReceive, nullptr);
}

Status LoadSettings(Suite& suite, Ui& ui, const std::function<void()>& openBackgroundReceive,
                    const std::function<void(const std::vector<std::string>&)>& tellInNotice) {
    // Nothing before the background receive listens waits for an answer: what a dead process
    // left is completed where it can be and told once the port listens; a remedy the user
    // chooses is asked for after that, the receive filing meanwhile.
    if (Status s = ReadSystemConfig(suite); !s) return s;
    // What a receive that died left half stored is completed before anything else settles the
    // program folder, and told by its programs' names.
    std::vector<std::string> found = SettleWhatAStartFinds({suite.ProgramDirectory}, suite.ProgramDirectory);
    QuietSettlement suiteFolders;
    {
        // What a dead process left among the data and settings files (a restore of the defaults
        // cut off) is settled before the machine's files are read, under the folders' locks.
        FolderLock held;
        if (Status settled = TakeSuiteFoldersQuietly(suite, ui, held, suiteFolders); !settled) return settled;
        if (Status machine = LoadMachine(suite, suite.MachineNumber, suite.JobDirectoryName); !machine) return machine;
    }
    found.insert(found.begin(), suiteFolders.Texts.begin(), suiteFolders.Texts.end());
    for (std::string& text : StartSettlementTexts(suiteFolders.Completed, suite.ProgramDirectory)) found.push_back(std::move(text));
    // A step on parts that a kill cut short is settled before the job folder's files are listed.
    if (!suite.JobDirectory.empty())
        for (std::string& text : SettleWhatAStartFinds({suite.JobDirectory}, suite.ProgramDirectory)) found.push_back(std::move(text));
    ClearLastFile(suite);
    if (openBackgroundReceive) openBackgroundReceive();
    if (tellInNotice) {
        if (!found.empty()) tellInNotice(found);
    } else {
        for (const std::string& text : found) Tell(ui, text);
    }
    // And in the folders an export or a restore changes outside the job tree (a floppy), after
    // what was completed is told.
    SettleTransferFolders(suite, ui);
    // The notes that stand are offered their remedies now, each once (a step of two folders has a
    // note in each), the machine read again after them; then the default material.
    std::vector<std::string> folders = SuiteFolders(suite);
    if (!suite.JobDirectory.empty()) folders.push_back(suite.JobDirectory);
    if (!SettleFoldersAndTell(ui, folders, StartNoteText(suite.ProgramDirectory)))
        if (Status again = ReadMachineAgain(suite, ui); !again) return again;
    LoadDefaultMaterial(suite, ui);
    return Status::Success();
}

Status ReloadSettings(Suite& suite, Ui& ui, const std::function<void()>& openBackgroundReceive) {
    const std::int16_t before = suite.MachineNumber;
    const std::string folder = suite.JobDirectory;
    if (Status s = LoadSuite(suite, ui); !s) return s;
    // A launched program chose another job folder: it is settled as any change of job folder.
    if (suite.JobDirectory != folder && !suite.JobDirectory.empty()) (void)SettleFoldersAndTell(ui, {suite.JobDirectory});
    if (suite.MachineNumber == before) return Status::Success();
    ClearLastFile(suite);
    if (openBackgroundReceive) openBackgroundReceive();
    return Status::Success();
}

}  // namespace tarnivex
