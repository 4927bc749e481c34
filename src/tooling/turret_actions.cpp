#include "tooling/turret_actions.h"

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
    for (;;) {
        const auto entries = ReadTurretEntries(indexPath);
        if (!entries) {
            Tell(ui, entries.Failure().Text());
            return CopyNameOutcome::Done;
        }
        const std::int16_t existing = FindTurretNumber(*entries, name, true);
        if (existing != 0 && !AskYesNo(ui, Quoted(name) + " Already Exists !\n\nOverwrite it ?"))
            return CopyNameOutcome::AskAgain;
        // The number is taken and the copy made in one turn on the index, so that another
        // program's copy or new turret can neither take the same number nor lose its entry.
        RewriteLock turn;
        (void)TakeTurretIndexTurn(turn, prefix);
        if (const Status settled = SettleTurretSteps(prefix); !settled) {
            Tell(ui, settled.Text());
            return CopyNameOutcome::Done;
        }
        const auto now = ReadTurretEntries(indexPath);
        if (!now) {
            Tell(ui, now.Failure().Text());
            return CopyNameOutcome::Done;
        }
        // Another program added or deleted that name while the question was open: decide again.
        if (FindTurretNumber(*now, name, true) != existing) continue;
        std::int16_t target = existing;
        if (existing == 0) {
            const auto number = NewTurretNumber(prefix);
            if (!number) {
                Tell(ui, number.Failure().Text());
                return CopyNameOutcome::Done;
            }
            target = *number;
        }
        // Onto its own number the copy is the source already: making the target anew would lose it.
        if (target != source.Number) {
            const TurretIndexEntry entry{name, target};
            if (const Status copied = CopyTurretStep(prefix, source.Number, target, existing == 0 ? &entry : nullptr,
                                                     source.Name);
                !copied) {
                Tell(ui, copied.Text());
                return CopyNameOutcome::Done;
            }
        }
        break;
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
    RewriteLock turn;
    (void)TakeTurretIndexTurn(turn, prefix);
    if (const Status settled = SettleTurretSteps(prefix); !settled) Tell(ui, settled.Text());
    int deleted = 0;
    std::string deletedName;
    for (const TurretIndexEntry& turret : selected) {
        if (const Status dropped = DeleteTurretStep(prefix, turret.Number); !dropped) {
            Tell(ui, dropped.Text());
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
