// Where the clamps stand when hits lie in the clamp band: the free windows between the hits, and
// the searches for two, three and four clamps (a placement in the windows without repositions;
// with repositions the clamps at the ends of their ranges, else a stepped search over candidate
// layouts, each tried through simulated moves).
#pragma once

#include <cstdint>
#include <vector>

#include "program/reposition/clamp_calculation.h"

namespace tarnivex {

// The stretches of sheet X where a clamp centre may stand, both ends included, sorted by start.
class FreeWindows {
public:
    // Blocked: [0, first clamp's least place], each hit's X +- HalfWidth, and the upper guard
    // [SheetX - upperHalfWidth, SheetX + upperHalfWidth]. A window runs from the end of a blocked
    // stretch (not below the first clamp's least place) to the nearest start of one beyond it;
    // a stretch of 10000 or more is no window.
    static FreeWindows Between(const std::vector<HitPoint>& hits, double firstClampMin, double sheetX,
                               double upperHalfWidth);

    int Count() const { return static_cast<int>(start_.size()); }
    // Window i, 1..Count().
    double Start(int i) const { return start_[static_cast<std::size_t>(i - 1)]; }
    double End(int i) const { return end_[static_cast<std::size_t>(i - 1)]; }
    // In some window: logarithmic in the number of windows.
    bool Contains(double x) const;
    // The furthest end of the windows starting at or below x (-infinity without one): every
    // place above it up to x lies in no window.
    double ReachAt(double x) const;

private:
    std::vector<double> start_;
    std::vector<double> end_;
    std::vector<double> reach_;  // the largest end of windows 1..i
};

// Largest X + HalfWidth of the hits, 0 when all are smaller.
double MaxHitEnd(const std::vector<HitPoint>& hits);

// How much work a search did.
struct ClampSearchStats {
    std::int64_t Evaluations = 0;  // candidates of the stepped search
};

// The search for `clamps` (2, 3 or 4) over these hits, on the run's clamps, moves and zone.
// Shows the candidates in the status frame of the clamp count.
void SearchClampPositions(RepositionContext& c, int clamps, const std::vector<HitPoint>& hits,
                          ClampSearchResult& result, ClampSearchStats* stats = nullptr);

// The hits of "Repotemp.5", all HitPointCount of them.
Status ReadHitPoints(RepositionContext& c, std::vector<HitPoint>& hits);

// The searches as the clamp calculation calls them: "Repotemp.5" read whole, then the search.
Status SearchTwoClampPositions(RepositionContext& c, ClampSearchResult& result);
Status SearchThreeClampPositions(RepositionContext& c, ClampSearchResult& result);
Status SearchFourClampPositions(RepositionContext& c, ClampSearchResult& result);
ClampSearch ClampSearchFor(int clamps);

}  // namespace tarnivex
