#include "tooling/turret_actions.h"

#include <cerrno>

#include "common/nc_text.h"
#include "common/text_format.h"
#include "platform/files.h"

namespace tarnivex {

namespace {

std::string Quoted(const std::string& text) { return "\"" + text + "\""; }

}  // namespace

CopyNameOutcome NameTurretCopy(const Suite& suite, Ui& ui, const TurretIndexEntry& source, const std::string& name) {
    // Checked whole as well as key by key: a pasted comma or line end would break the index.
    if (!IsTurretName(name)) {
        Tell(ui, "Invalid Turret Description !", true);
        return CopyNameOutcome::AskAgain;
    }
    // The turret's name stands in the programs made with it.
    if (!IsNcText(name)) {
        Tell(ui, NcTextRefusal("Invalid Turret Description !"), true);
        return CopyNameOutcome::AskAgain;
    }
    const std::string prefix = suite.Material.TurretBase;
    const std::string indexPath = prefix + "lkp";
    const auto entries = ReadTurretEntries(indexPath);
    if (!entries) {
        Tell(ui, entries.Failure().Text());
        return CopyNameOutcome::Done;
    }
    std::int16_t target = FindTurretNumber(*entries, name, true);
    const bool overwrite = target != 0;
    if (overwrite) {
        if (!AskYesNo(ui, Quoted(name) + " Already Exists !\n\nOverwrite it ?")) return CopyNameOutcome::AskAgain;
    } else {
        const auto number = NewTurretNumber(prefix);
        if (!number) {
            Tell(ui, number.Failure().Text());
            return CopyNameOutcome::Done;
        }
        target = *number;
    }
    // Onto its own number the copy is the source already: making the target anew would lose it.
    if (target != source.Number) {
        if (const Status copied = CopyTurretFile(prefix, source.Number, target); !copied) {
            Tell(ui, copied.Text());
            return CopyNameOutcome::Done;
        }
    }
    if (!overwrite) {
        if (const Status added = AddTurretIndexEntry(indexPath, {name, target}, source.Name); !added) {
            // No file without its entry.
            RemoveFile(TurretFilePath(prefix, target));
            Tell(ui, added.Text());
            return CopyNameOutcome::Done;
        }
    }
    Tell(ui, "Turret " + Quoted(TrimBlanks(source.Name)) + "\n\nHas Been Duplicated as\n\n" + Quoted(name));
    return CopyNameOutcome::Done;
}

void DeleteTurrets(const Suite& suite, Ui& ui, const std::vector<TurretIndexEntry>& selected) {
    if (selected.empty()) {
        Tell(ui, "No Turrets Selected !", true);
        return;
    }
    const std::string count = std::to_string(selected.size());
    const std::string question = selected.size() == 1 ? "Delete " + Quoted(TrimBlanks(selected.back().Name)) + " ?"
                                                      : "Delete " + count + " Turrets ?";
    if (!AskYesNo(ui, question)) return;
    const std::string prefix = suite.Material.TurretBase;
    int deleted = 0;
    std::string deletedName;
    for (const TurretIndexEntry& turret : selected) {
        // The index first: should it fail, the turret is still whole.
        if (const Status dropped = DropTurretIndexEntries(prefix + "lkp", turret.Number); !dropped) {
            Tell(ui, dropped.Text());
            continue;
        }
        const std::string path = TurretFilePath(prefix, turret.Number);
        if (PathExists(path) && !RemoveFile(path)) {
            Tell(ui, Status::SystemFailure(path, "Cannot Delete File", errno).Text());
            continue;
        }
        ++deleted;
        deletedName = TrimBlanks(turret.Name);
    }
    // Only what was deleted counts; a turret left whole has been told already.
    if (deleted == 1) Tell(ui, "Turret " + Quoted(deletedName) + "\nHas Been Deleted !");
    else if (deleted > 1) Tell(ui, std::to_string(deleted) + " Turrets Have Been Deleted !");
}

}  // namespace tarnivex
