// Associative tooling: a shape replaced by the ready-made tooling of its library size, turned
// by the shape's direction less the direction the tooling was drawn for and moved onto the
// shape's reference point.
//
// The tooling drawing is turned and moved as a working copy held in memory, read once per pass
// (the fixed-name work file the copy once went through is no longer made; a leftover of it is
// still removed).
#include <algorithm>

#include "common/angles.h"
#include "common/limits.h"
#include "drawing/bind.h"
#include "drawing/entity_helpers.h"
#include "program/hits/library_tooling.h"
#include "platform/files.h"
#include "program/hits/rotation.h"
#include "program/hits/shape_library.h"
#include "program/hits/split.h"
#include "program/job/work_files.h"

namespace tarnivex {

void SplitSpecialShape(PassOutput& output, DrawingEntity& shape) {
    HitsRun& run = output.Run;
    const Suite& suite = run.Settings;
    const auto tooling = ToolingForSplit(output, shape);
    if (!tooling) return;
    const double turn = LibraryToolingTurn(shape, tooling->OptionAngle);
    std::string key = tooling->Drawing;
    key.append(reinterpret_cast<const char*>(&turn), sizeof turn);
    auto turned = run.TurnedTooling.find(key);
    if (turned == run.TurnedTooling.end()) {
        // Shapes at ever new angles would otherwise keep a turned copy each.
        if (run.TurnedTooling.size() >= kMostTurnedToolings) run.TurnedTooling.clear();
        std::vector<DrawingEntity> drawn = *tooling->Records;
        TurnLibraryTooling(drawn, turn, suite.Variant, run.Bind);
        turned = run.TurnedTooling.emplace(std::move(key), std::move(drawn)).first;
    }
    std::vector<DrawingEntity>& records = run.ToolingCopy;
    records.resize(turned->second.size());
    std::copy(turned->second.begin(), turned->second.end(), records.begin());
    if (records.size() < 2) return;
    GiveEndActionToLastTaker(records, shape, run.Bind);
    for (std::size_t i = 1; i < records.size(); ++i) {
        DrawingEntity& record = records[i];
        if (record.EntityCode == kCodeReposition || record.EntityCode == kCodeSheetManipulation)
            continue;
        MoveOntoShape(record, shape);
        BindEntity(record, run.Bind);
        AppendOutputRecord(output, record);
    }
}

}  // namespace tarnivex
