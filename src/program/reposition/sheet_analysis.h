// The sheet analysis of auto-reposition: one read of the reposition source that writes every
// entity the run handles to "Repotemp.2", the hits that lie in the clamp band to "Repotemp.5",
// and sets the part's extents, the clamp-band figures and the clamps in use.
#pragma once

#include <cstdint>
#include <functional>

#include "common/angles.h"
#include "common/suite.h"
#include "program/reposition/reposition_run.h"

namespace tarnivex {

// The clamp zone of a station type: 0 and 0 below type 1, else the type's half width and
// depth. Types above 64 are not in the table: the caller refuses them first.
void StationClampZone(const Suite& suite, std::int16_t typeNumber, float& halfWidth, float& depth);

// The entity copied into the record, with no clamp zone and extents not yet set.
void MakeWorkRecord(const DrawingEntity& entity, RepositionWorkRecord& record);

// Kept by the analysis: a move, or a tooled profile, hit, pattern, dwell, part chute or stop.
bool KeptForReposition(const DrawingEntity& entity);

// Every hit position of the entity that the clamp-band test looks at, in the order the
// analysis walks them. Moves and profiles cut with the letter "P" have none.
void ForEachClampBandHit(const DrawingEntity& entity, PolarForm polar,
                         const std::function<void(double x, double y)>& hit);

// Reads "RepoSrc.drw", writes "Repotemp.2" and "Repotemp.5" and sets the analysis' results.
// Punches off the sheet, or a kept record whose station type lies beyond the table, stop the
// run (StopReposition).
Status AnalyseSheet(RepositionContext& c);

}  // namespace tarnivex
