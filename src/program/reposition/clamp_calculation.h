// Where the clamps stand and how far the sheet moves at each reposition: the default layout, the
// moves, the reposition Y, then (with hits in the clamp band) the clamp search; a layout that
// cannot be made is reported with the sheet length or clamp strip that would do.
#pragma once

#include <functional>
#include <string>

#include "program/reposition/reposition_run.h"

namespace tarnivex {

// What a clamp search gives: Found when it placed the clamps; NeededLength -9999, or the sheet
// length that would let the clamps stand beyond the last hit.
struct ClampSearchResult {
    bool Found = false;
    double NeededLength = -9999;
};

// A clamp search over "Repotemp.5". It may move the clamps and change the moves, their count and
// ZoneIndex. A failure ends the run.
using ClampSearch = std::function<Status(RepositionContext&, ClampSearchResult&)>;

// The outcome of a preparation: FailKind 0 placed, 1 the sheet must be RequiredLength long (or a
// strip be added), 2 only a clamp strip helps.
struct ClampLayout {
    int FailKind = 0;
    double RequiredLength = 0;
};

// The preparation for 2, 3 or 4 clamps: layout, moves, RepositionY, the search. Too many moves
// (more than RepositionMoves holds) or no X travel stop the run.
Status PrepareClampSearch(RepositionContext& c, int clamps, const ClampSearch& search, ClampLayout& layout);

// The report of a failed layout: its message and its flag line (always in mm).
std::string ClampFailureText(const RepositionRun& run, bool imperial, int clamps, const ClampLayout& layout);
FinishedFlag ClampFailureFlag(const RepositionRun& run, const ClampLayout& layout);

// One calculation member: status window, preparation, and the report of a failed layout.
Status CalculateClampPositions(RepositionContext& c, int clamps, const ClampSearch& search);

inline Status CalculateTwoClampPositions(RepositionContext& c, const ClampSearch& search) {
    return CalculateClampPositions(c, 2, search);
}
inline Status CalculateThreeClampPositions(RepositionContext& c, const ClampSearch& search) {
    return CalculateClampPositions(c, 3, search);
}
inline Status CalculateFourClampPositions(RepositionContext& c, const ClampSearch& search) {
    return CalculateClampPositions(c, 4, search);
}

// The message of a stop the clamp calculation or the zone pass finds: the first line of the
// clamp report, two line feeds, the cause.
std::string RepositionNotPossibleText(const std::string& cause);

}  // namespace tarnivex
