#include "tooling/tooling_hold.h"

#include "common/text_format.h"
#include "common/tool_records.h"
#include "platform/atomic_file.h"
#include "platform/files.h"
#include "platform/rewrite_turn.h"
#include "platform/ui.h"
#include "material/turret_index_file.h"
#include "tooling/turret_index.h"

namespace tarnivex {

bool ToolingHold::Take(Ui& ui, const std::string& what, const std::vector<std::string>& folders,
                       const std::vector<std::string>& turns) {
    held_.Release();
    gaveUp_ = false;
    // Settled and told with nothing held; a step under way is waited for under the locks below.
    for (const std::string& folder : folders) {
        ToolingSettlement settled = SettleToolingFolder(folder);
        std::erase_if(settled.Standing,
                      [](const NoteSettlement& n) { return n.What == NoteSettlement::Outcome::UnderWay; });
        if (!TellToolingSettlement(settled, ui)) return false;
    }
    // A disk too full for a lock file is held by the turns alone: what the step cannot write
    // there is told by the step, naming its file.
    const PartStepEnd taken = held_.Take(ui, what, folders, turns);
    if (taken) return true;
    gaveUp_ = taken.GaveUp;
    if (!taken.Told) Tell(ui, taken.Failure.Text(), true);
    return false;
}

bool MakeMissingTurretIndex(Ui& ui, const std::string& turretPrefix) {
    const std::string index = turretPrefix + "lkp";
    if (PathExists(index) || !LostTurretIndex(turretPrefix)) return true;
    RewriteLock made;
    return TakeRewriteTurn(made, index, ui, JoinTextLines({"******"})) != RewriteTurn::GaveUp;
}

}  // namespace tarnivex
