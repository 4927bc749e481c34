// The zone pass: zone after zone, every waiting entity goes to the output drawing, to the clamp
// file (punched after a short dodge move) or back to wait for a later zone; entities crossing a
// zone end are split; the reposition records go between the zones.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include "program/reposition/reposition_run.h"

namespace tarnivex {

// Where the last piece of an entity went (RepositionRun::EntityState).
inline constexpr std::int16_t kPieceToOutput = 1;
inline constexpr std::int16_t kPieceDeferred = 2;
inline constexpr std::int16_t kPieceOnClamp = 3;

// How an entity lies against the zone: inside, across ZoneStart, across ZoneEnd.
inline constexpr int kSplitInside = 0;
inline constexpr int kSplitAtStart = -1;
inline constexpr int kSplitAtEnd = 1;

// A splitter: writes the pieces of the record for the current zone and sets the state.
using ZoneSplitter = std::function<Status(RepositionContext&, RepositionWorkRecord&, int mode, std::int16_t& state)>;

// The splitters the pass takes from elsewhere (profiles, arc patterns, grids at a zone bound);
// BuiltZoneSplitters() in zone_splitters.h gives the program's.
struct ZoneSplitters {
    ZoneSplitter LineProfile;
    ZoneSplitter ArcPattern;
    ZoneSplitter ArcProfile;
    ZoneSplitter GridPattern;
};

// ---- Shared by the splitters ----

// ZoneStart <= x <= ZoneEnd.
bool InZone(const RepositionRun& run, double x);
// y below the depth and x strictly within the half width of a clamp in use.
bool HitOnClamp(const RepositionRun& run, double x, double y, double halfWidth, double depth);
// The piece gets the entity's tool and clamp zone.
void CopyToolAndClampZone(const RepositionWorkRecord& entity, RepositionWorkRecord& piece);
// A "Punch" at (x, y) for one hit, else a "Linear Pattern" of `hits` from (x, y); only these
// fields of the piece are written.
void MakeHitRun(RepositionWorkRecord& piece, double x, double y, int hits, double pitch, double angle,
                PolarForm polar);
// The piece goes to "Repotemp.3" (state 3; the zone now has clamp hits).
Status ToClampFile(RepositionContext& c, RepositionWorkRecord& piece, std::int16_t& state);
// The piece waits in "Repotemp.2" (state 2).
Status ToDeferred(RepositionContext& c, RepositionWorkRecord& piece, std::int16_t& state);
// A run of `hits` hits made by MakeHitRun, punched in this zone: one hit alone, more split at
// the clamps.
Status PunchNow(RepositionContext& c, RepositionWorkRecord& piece, int hits, std::int16_t& state);

// ---- Splitters of hits and patterns ----

Status ZoneSplitSingleHit(RepositionContext& c, RepositionWorkRecord& record, std::int16_t& state);
Status ClampSplitLinearPattern(RepositionContext& c, RepositionWorkRecord& record, std::int16_t& state);
Status ZoneSplitLinearPattern(RepositionContext& c, RepositionWorkRecord& record, int mode, std::int16_t& state);
Status ClampSplitGridPattern(RepositionContext& c, RepositionWorkRecord& record, std::int16_t& state);

// ---- The pass ----

// The X at which a reposition by `move` is made from the current zone, held inside the sheet.
// `intermediate` chooses the dodge move's table.
double RepositionX(const RepositionContext& c, double move, bool intermediate);
// The reposition record for a move to the current (already moved) zone.
void MakeRepositionRecord(const RepositionRun& run, double x, double move, DrawingEntity& record);

Status ZoneSplitEntity(RepositionContext& c, const ZoneSplitters& splitters, RepositionWorkRecord& record, int mode,
                       std::int16_t& state);
Status ProcessEntities(RepositionContext& c, const ZoneSplitters& splitters, RepositionWorkRecord& record);
// The reposition at the end of the current zone (nothing for a move of 0 or less).
Status WriteReposition(RepositionContext& c, bool dodgeBackward);
// The dodge move and the pieces that lay on a clamp.
Status WriteZoneReposition(RepositionContext& c, bool dodgeBackward);

// Zones 1 to RepositionCount + 1, with "Repotemp.4" and the output open. An entity still waiting
// after the last zone stops the run.
Status RunZonePass(RepositionContext& c, const ZoneSplitters& splitters);

}  // namespace tarnivex
