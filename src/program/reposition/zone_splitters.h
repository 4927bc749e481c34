// The splitters of grids at a zone bound, of arc patterns and of profiles. Pieces punched now go
// to the output (or to "Repotemp.3" when they lie on a clamp), pieces for a later zone wait in
// "Repotemp.2"; the state says where the entity's last piece went.
#pragma once

#include <cstdint>

#include "program/reposition/zone_pass.h"

namespace tarnivex {

// The splitters the program's zone pass runs with.
ZoneSplitters BuiltZoneSplitters();

// A grid across a zone bound: cut between columns (rows along X), between rows (rows along Y),
// or row by row (a turned grid).
Status ZoneSplitGridPattern(RepositionContext& c, RepositionWorkRecord& record, int mode, std::int16_t& state);

// An arc punch pattern across a zone bound, cut into runs of hits in and out of the zone.
Status ZoneSplitArcPattern(RepositionContext& c, RepositionWorkRecord& record, int mode, std::int16_t& state);
// An arc punch pattern in the zone, cut into runs of hits on and off the clamps.
Status WalkArcPatternHits(RepositionContext& c, RepositionWorkRecord& record, std::int16_t& state);

// Profiles cut on the line X = ZoneEnd - 2; the deferred piece overlaps the piece cut now.
Status ZoneSplitArcProfile(RepositionContext& c, RepositionWorkRecord& record, int mode, std::int16_t& state);
Status ZoneSplitLineProfile(RepositionContext& c, RepositionWorkRecord& record, int mode, std::int16_t& state);

// The end action of a split entity onto the last piece written where `where` says (a piece
// state: the output, "Repotemp.2" or "Repotemp.3"): read back, given the action, bound again and
// rewritten in place.
Status GiveEndActionToLastPiece(RepositionContext& c, std::int16_t where, const EndAction& action);

}  // namespace tarnivex
