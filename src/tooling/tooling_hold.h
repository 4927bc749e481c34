// Tarnitol's steps hold the tools and turrets folders as the front end's steps hold theirs: a
// step of another program there (a library made, a turret deleted, a tool library saved) is
// waited for, its maker named, and the user may give up; never a refusal because another step
// runs. What a dead process left there is settled and told first, with its remedy offered.
#pragma once

#include <string>
#include <vector>

#include "common/part_steps.h"
#include "platform/status.h"

namespace tarnivex {

class Ui;

class ToolingHold {
public:
    // Holds `folders` with the turns of `turns` (part_steps.h), `what` naming the step to whoever
    // waits. What a dead process left there, older notes too, is settled and told before; a note
    // another program's step still makes is waited for. False where the user gave up or kept a note
    // that stands (nothing more to tell), or a lock cannot be made (told).
    bool Take(Ui& ui, const std::string& what, const std::vector<std::string>& folders,
              const std::vector<std::string>& turns);
    void Release() { held_.Release(); }
    // Take stopped because the user gave up waiting for another program.
    bool GaveUp() const { return gaveUp_; }

private:
    HeldFolders held_;
    bool gaveUp_ = false;
};

// The turret library's index of `turretPrefix`, made where it is missing and not lost beside its
// turrets (never over one another program made meanwhile), so that its turn can be held; false
// where the user gave up waiting for it.
bool MakeMissingTurretIndex(Ui& ui, const std::string& turretPrefix);

}  // namespace tarnivex
