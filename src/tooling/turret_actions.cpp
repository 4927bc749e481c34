#include "tooling/turret_actions.h"

#include "common/text_format.h"
#include "common/tool_records.h"
#include "platform/files.h"
#include "tooling/tooling_hold.h"

namespace tarnivex {

namespace {

std::string Quoted(const std::string& text) { return "\"" + text + "\""; }

}  // namespace

Status TurretStillListed(const std::string& indexPath, const std::vector<TurretIndexEntry>& now, const TurretIndexEntry& chosen,
                   const std::string& done) {
    for (const TurretIndexEntry& e : now)
        if (e.Number == chosen.Number && EqualsIgnoreCase(TrimBlanks(e.Name), TrimBlanks(chosen.Name))) return Status::Success();
    return Status::Failure(indexPath, "The Turrets Have Changed Since Their List Was Read: Turret " +
                                          Quoted(TrimBlanks(chosen.Name)) + " Is No Longer There As Listed.\n\nIt Was Not " +
                                          done + ". Open The List Again To See The Turrets As They Are Now.");
}

namespace {

// The turrets folder and the index's turn, held for one step on a turret: another program's step
// there is waited for, naming it (the user may give up: false, nothing more to tell).
bool HoldTurrets(Ui& ui, ToolingHold& hold, const std::string& prefix, const std::string& what) {
    if (!MakeMissingTurretIndex(ui, prefix)) return false;
    return hold.Take(ui, what, {ParentPath(prefix)}, {prefix + "lkp"});
}

// The copy numbered and made under one hold of the index, so that another program's copy or new
// turret can neither take the same number nor lose its entry. `again` when another program
// added or deleted that name since the question: the user decides again. `told`: the user gave up
// waiting (`gaveUp`), or kept a note that stands.
Status CopyUnderTurn(Ui& ui, const std::string& prefix, const TurretIndexEntry& source, const std::string& name,
                     std::int16_t existing, bool& again, bool& told, bool& gaveUp) {
    ToolingHold hold;
    if (!HoldTurrets(ui, hold, prefix, "Duplicate Turret " + Quoted(TrimBlanks(source.Name)))) {
        told = true;
        gaveUp = hold.GaveUp();
        return Status::Success();
    }
    const auto now = ReadTurretEntries(prefix + "lkp");
    if (!now) return now.Failure();
    // The working turret (number 0) is no index entry.
    if (source.Number > 0)
        if (Status listed = TurretStillListed(prefix + "lkp", *now, source, "Duplicated"); !listed) return listed;
    if (FindTurretNumber(*now, name, true) != existing) {
        again = true;
        return Status::Success();
    }
    std::int16_t target = existing;
    if (existing == 0) {
        const auto number = NewTurretNumber(prefix);
        if (!number) return number.Failure();
        target = *number;
    }
    // Onto its own number the copy is the source already: making the target anew would lose it.
    if (target == source.Number) return Status::Success();
    const TurretIndexEntry entry{name, target};
    return CopyTurretStep(prefix, source.Number, target, existing == 0 ? &entry : nullptr, source.Name);
}

}  // namespace

CopyNameOutcome NameTurretCopy(const Suite& suite, Ui& ui, const TurretIndexEntry& source, const std::string& name) {
    // Checked whole, with the rule it breaks: a pasted comma or line end would break the index,
    // and the name stands in the programs made with it.
    if (const std::string why = TurretNameRefusal("Invalid Turret Description !", name); !why.empty()) {
        Tell(ui, why, true);
        return CopyNameOutcome::AskAgain;
    }
    const std::string prefix = suite.Material.TurretBase;
    for (;;) {
        const auto entries = ReadTurretEntries(prefix + "lkp");
        if (!entries) {
            Tell(ui, entries.Failure().Text());
            return CopyNameOutcome::Done;
        }
        const std::int16_t existing = FindTurretNumber(*entries, name, true);
        if (existing != 0 && !AskYesNo(ui, Quoted(name) + " Already Exists !\n\nOverwrite it ?"))
            return CopyNameOutcome::AskAgain;
        // Boxes only once the turn is given back: another program waiting for it is not held
        // up by a message left open.
        bool again = false, told = false, gaveUp = false;
        const Status copied = CopyUnderTurn(ui, prefix, source, name, existing, again, told, gaveUp);
        // A wait given up returns to the name entry with the name as typed.
        if (told) return gaveUp ? CopyNameOutcome::AskAgain : CopyNameOutcome::Done;
        if (again) continue;
        if (!copied) {
            Tell(ui, copied.Text());
            return CopyNameOutcome::Done;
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
    std::vector<Status> failures;
    int deleted = 0;
    std::string deletedName;
    for (const TurretIndexEntry& turret : selected) {
        // A hold for each turret: a turn stays on the index it was taken on, and the step
        // replaces that index. Given up, nothing more is deleted or told.
        ToolingHold hold;
        if (!HoldTurrets(ui, hold, prefix, "Delete Turret " + Quoted(TrimBlanks(turret.Name)))) break;
        const auto now = ReadTurretEntries(prefix + "lkp");
        if (!now) {
            failures.push_back(now.Failure());
            break;
        }
        if (Status listed = TurretStillListed(prefix + "lkp", *now, turret, "Deleted"); !listed) {
            failures.push_back(listed);
            continue;
        }
        if (Status dropped = DeleteTurretStep(prefix, turret.Number); !dropped) {
            failures.push_back(dropped);
            continue;
        }
        ++deleted;
        deletedName = TrimBlanks(turret.Name);
    }
    // Told once the turn is given back.
    for (const Status& failure : failures) Tell(ui, failure.Text());
    // Only what was deleted counts; a turret left whole has been told already.
    if (deleted == 1) Tell(ui, "Turret " + Quoted(deletedName) + "\nHas Been Deleted !");
    else if (deleted > 1) Tell(ui, std::to_string(deleted) + " Turrets Have Been Deleted !");
}

}  // namespace tarnivex
