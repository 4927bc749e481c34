#include "program/reposition/clamp_search.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstddef>
#include <limits>

#include "common/numbers.h"
#include "common/text_format.h"

namespace tarnivex {
namespace {

constexpr double kNoPlace = -9999;
constexpr double kNoGap = 10000;        // a free stretch this long is not taken as a window
constexpr double kAbandoned = 10000;    // the cost of a candidate given up
constexpr int kMostSimulatedMoves = 600;
constexpr int kMostStoredMoves = 60;    // what RepositionMoves holds

double Int(double value) { return std::floor(value); }
bool MultipleOfFive(double value) { return std::fmod(value, 5.0) == 0; }
double Limit(double value, double least, double most) {
    if (value < least) value = least;
    if (value > most) value = most;
    return value;
}
// The first multiple of 5 above the hits.
double FiveAbove(double value) { return Int((value + 5) / 5) * 5; }

using Places = std::array<double, 5>;  // clamps 1..4

// The grid range of window j for a clamp: its multiples of 5 within the window and the clamp's
// range.
struct GridRange {
    double lo = 0;
    double hi = 0;
    bool Usable() const { return hi > lo; }
};

class Search {
public:
    Search(RepositionContext& c, int clamps, const std::vector<HitPoint>& hits, ClampSearchResult& result,
           ClampSearchStats* stats)
        : c_(c), run_(c.run), n_(clamps), hits_(hits), result_(result), stats_(stats) {
        step_ = std::max(1, run_.ClampStep);
        gap_ = MinimumClampGap(c.suite);
        stroke_ = RepositionStroke(c.suite);
        for (int i = 1; i <= n_; ++i) {
            const RunClamp& clamp = run_.MachineClamps[static_cast<std::size_t>(i)];
            p_[I(i)] = clamp.Position;
            min_[I(i)] = clamp.MinPosition;
            max_[I(i)] = clamp.MaxPosition;
        }
    }

    void Run() {
        result_.Found = false;
        result_.NeededLength = kNoPlace;
        double upper = run_.ClampHalfWidth;
        if (run_.RepositionCount == 0 && run_.SheetX - run_.ClampHalfWidth > max_[I(n_)]) upper = run_.SheetX - max_[I(n_)];
        windows_ = FreeWindows::Between(hits_, min_[1], run_.SheetX, upper);
        maxHitEnd_ = MaxHitEnd(hits_);

        if (windows_.Count() == 0 || windows_.Start(1) > max_[1]) return BeyondTheHits();
        if (run_.RepositionCount == 0) {
            if (n_ == 2) return PlaceTwoInWindows();
            if (n_ == 3) return PlaceThreeInWindows();
            return PlaceFourInWindows();
        }
        if (PlaceAtTheExtremes()) return;
        SteppedSearch();
    }

private:
    static std::size_t I(int i) { return static_cast<std::size_t>(i); }
    bool Free(double x) const { return windows_.Contains(x); }
    bool AllFree(const Places& x) const {
        for (int i = 1; i <= n_; ++i)
            if (!Free(x[I(i)])) return false;
        return true;
    }
    void Store(const Places& x) {
        for (int i = 1; i <= n_; ++i) run_.MachineClamps[I(i)].Position = static_cast<float>(x[I(i)]);
        result_.Found = true;
        result_.NeededLength = kNoPlace;
    }

    // The clamps past the last hit, each a least gap after the one before; nothing is moved.
    void BeyondTheHits() {
        double x = Limit(FiveAbove(maxHitEnd_), min_[1], max_[1]);
        for (int i = 2; i <= n_; ++i) x = Limit(x + gap_, min_[I(i)], max_[I(i)]);
        result_.Found = false;
        result_.NeededLength = x + run_.ClampHalfWidth + 5;
    }

    // ---- Without repositions: every clamp in a window ----

    GridRange Grid(int window, int clamp, bool endOnFive) const {
        const double start = windows_.Start(window);
        const double end = windows_.End(window);
        GridRange g;
        g.lo = MultipleOfFive(start) ? start : FiveAbove(start);
        g.hi = endOnFive && MultipleOfFive(end) ? end : Int(end / 5) * 5;
        g.lo = std::max(g.lo, min_[I(clamp)]);
        g.hi = std::min(g.hi, max_[I(clamp)]);
        return g;
    }

    void PlaceTwoInWindows() {
        double a = p_[1];
        double b = p_[2];
        if (!(Free(a) && Free(b))) {
            a = kNoPlace;
            for (int j = 1; j <= windows_.Count() && a == kNoPlace; ++j) {
                const double start = windows_.Start(j);
                if (MultipleOfFive(start)) a = start;
                else if (FiveAbove(start) <= windows_.End(j)) a = FiveAbove(start);
            }
            b = kNoPlace;
            for (int j = windows_.Count(); j >= 1 && b == kNoPlace; --j) {
                const double end = windows_.End(j);
                if (MultipleOfFive(end)) b = end;
                else if (Int(end / 5) * 5 >= windows_.Start(j)) b = Int(end / 5) * 5;
            }
            if (a == kNoPlace || b == kNoPlace) return BeyondTheHits();
        }
        if (b - a >= gap_) return Store({0, a, b});
        // Only the second clamp is carried past the hits; the first stays where the windows put it.
        b = FiveAbove(maxHitEnd_);
        if (b - a < gap_) b = a + gap_;
        b = Limit(b, min_[2], max_[2]);
        result_.Found = false;
        result_.NeededLength = b + run_.ClampHalfWidth + 5;
    }

    void PlaceThreeInWindows() {
        double a = p_[1];
        double b = p_[2];
        double c = p_[3];
        if (!(Free(a) && Free(b) && Free(c))) {
            a = kNoPlace;
            for (int j = 1; j <= windows_.Count() && a == kNoPlace; ++j)
                if (const GridRange g = Grid(j, 1, true); g.Usable()) a = g.lo;
            c = kNoPlace;
            for (int j = windows_.Count(); j >= 1 && c == kNoPlace; --j)
                if (const GridRange g = Grid(j, 3, true); g.Usable()) c = g.hi;
            if (a == kNoPlace || c == kNoPlace) return BeyondTheHits();

            b = Limit(NearestWhole(a + (c - a) / 2), min_[2], max_[2]);
            if (!Free(b)) b = kNoPlace;
            const double distances[] = {std::max(NearestWhole((c - a) / 3), gap_),
                                        std::max(NearestWhole((c - a) / 4), gap_), gap_};
            for (const double m : distances) {
                if (b != kNoPlace) break;
                b = FirstOnGrid(2, true, true, [&](double x) { return x - a > m && c - x > m; });
            }
            if (b == kNoPlace) return BeyondTheHits();
        }
        if (c - b < gap_ || b - a < gap_) return BeyondTheHits();
        Store({0, a, b, c});
    }

    void PlaceFourInWindows() {
        Places x = p_;
        if (!AllFree(x)) {
            x[1] = kNoPlace;
            for (int j = 1; j <= windows_.Count() && x[1] == kNoPlace; ++j)
                if (const GridRange g = Grid(j, 1, false); g.Usable()) x[1] = g.lo;
            x[4] = kNoPlace;
            for (int j = windows_.Count(); j >= 1 && x[4] == kNoPlace; --j)
                if (const GridRange g = Grid(j, 4, false); g.Usable()) x[4] = g.hi;
            if (x[1] == kNoPlace || x[4] == kNoPlace) return BeyondTheHits();

            const double first = x[1];
            const double last = x[4];
            const double spacings[] = {std::max(NearestWhole((last - first) / 4), gap_),
                                       std::max(NearestWhole((last - first) / 6), gap_), gap_};
            x[2] = Limit(NearestWhole(first + (last - first) / 3), min_[2], max_[2]);
            if (!Free(x[2])) x[2] = kNoPlace;
            for (const double sp : spacings) {
                if (x[2] != kNoPlace) break;
                x[2] = FirstOnGrid(2, true, false, [&](double t) { return t - first > sp && last - t > 2 * sp; });
            }
            if (x[2] == kNoPlace) return BeyondTheHits();

            const double second = x[2];
            x[3] = Limit(NearestWhole(last - (last - first) / 3), min_[3], max_[3]);
            if (!Free(x[3])) x[3] = kNoPlace;
            for (const double sp : spacings) {
                if (x[3] != kNoPlace) break;
                x[3] = FirstOnGrid(3, false, false, [&](double t) { return t - second > sp && last - t > sp; });
            }
            if (x[3] == kNoPlace) return BeyondTheHits();
        }
        for (int i = 1; i < 4; ++i)
            if (x[I(i + 1)] - x[I(i)] < gap_) return BeyondTheHits();
        Store(x);
    }

    // The first grid place of the clamp, window after window (ascending or from the last), each
    // from lo upward by the clamp step with hi itself tried last, that `fits`.
    template <typename Fits>
    double FirstOnGrid(int clamp, bool ascending, bool endOnFive, Fits fits) const {
        const int count = windows_.Count();
        for (int k = 1; k <= count; ++k) {
            const int j = ascending ? k : count + 1 - k;
            const GridRange g = Grid(j, clamp, endOnFive);
            if (!g.Usable()) continue;
            for (double x = g.lo;; x += step_) {
                if (x > g.hi) x = g.hi;
                if (fits(x)) return x;
                if (x == g.hi) break;
            }
        }
        return kNoPlace;
    }

    // ---- With repositions ----

    // The number of planned moves after which some clamp is neither in a window nor on ground
    // the zones before have reached; with `first`, stops at the first.
    int PlannedFailures(const Places& start, bool first) const {
        Places x = start;
        double reach = run_.ZoneEnd;
        int failures = 0;
        for (int r = 1; r <= run_.RepositionCount; ++r) {
            const double move = run_.RepositionMoves[I(r)];
            bool failed = false;
            for (int i = 1; i <= n_; ++i) {
                x[I(i)] += move;
                if (!Free(x[I(i)]) && x[I(i)] > reach) failed = true;
            }
            if (failed) {
                ++failures;
                if (first) return failures;
            }
            reach += move;
        }
        return failures;
    }

    bool PlaceAtTheExtremes() {
        Places x{};
        x[1] = min_[1] <= 100 ? 100 : min_[1];
        x[I(n_)] = max_[I(n_)];
        if (n_ == 3) x[2] = x[1] + (x[3] - x[1]) / 2;
        if (n_ == 4) {
            x[2] = x[1] + (x[4] - x[1]) / 3;
            x[3] = x[4] - (x[4] - x[1]) / 3;
        }
        if (!AllFree(x) || PlannedFailures(x, true) > 0) return false;
        Store(x);
        return true;
    }

    // A place the scan may stop at: in a window, or with wide defaults on the near side of the
    // first (or, for the last clamp's start, of the last) default.
    bool Settled(double x, bool againstLast) const {
        if (Free(x)) return true;
        return wide_ && (againstLast ? x <= p_[I(n_)] : x >= p_[1]);
    }
    // Scans from x in `direction` to a settled place; false once it leaves the clamp's range.
    bool Scan(double& x, int direction, int clamp, bool againstLast = false) const {
        for (;;) {
            if (direction > 0 ? x > max_[I(clamp)] : x < min_[I(clamp)]) return false;
            if (Settled(x, againstLast)) return true;
            x += direction * step_;
        }
    }
    // One clamp step, then the scan.
    bool Step(double& x, int direction, int clamp) const {
        x += direction * step_;
        return Scan(x, direction, clamp);
    }

    void SteppedSearch() {
        const int planned = run_.RepositionCount;
        bestCost_ = planned + (AllFree(p_) ? 0 : 1) + PlannedFailures(p_, false);
        best_ = p_;
        bestMoveCount_ = planned;
        for (int r = 1; r <= planned; ++r) bestMoves_[I(r)] = run_.RepositionMoves[I(r)];
        if (bestCost_ == planned) return Store(p_);

        wide_ = true;
        for (int i = 1; i < n_; ++i)
            if (p_[I(i + 1)] - p_[I(i)] < run_.ClampClearance) wide_ = false;
        if (!wide_) {
            bestCost_ = kAbandoned;
            if (windows_.Start(1) > max_[I(n_)]) return;
        }

        double s1 = min_[1];
        const bool haveFirst = Scan(s1, +1, 1);
        double sN = max_[I(n_)];
        const double e = run_.PartMaxX - windows_.End(windows_.Count());
        if (e > run_.ZoneEnd - max_[I(n_)]) {
            sN = run_.ZoneEnd - e;
            if (wide_ && sN < p_[I(n_)]) sN = p_[I(n_)];
            if (sN > max_[I(n_)]) sN = max_[I(n_)];
        }
        sN = Int(sN / step_) * step_;
        const bool haveLast = Scan(sN, -1, n_, true);

        c_.status.SetFrameVisible(n_, true);
        c_.status.Repaint();

        if (haveFirst && haveLast) {
            if (n_ == 2) TwoClampCandidates(s1, sN);
            else if (n_ == 3) ThreeClampCandidates(s1, sN);
            else FourClampCandidates(s1, sN);
        }

        if (bestCost_ == kAbandoned || bestMoveCount_ > kMostStoredMoves) return;
        Store(best_);
        run_.RepositionCount = static_cast<std::int16_t>(bestMoveCount_);
        for (int r = 1; r <= bestMoveCount_; ++r) run_.RepositionMoves[I(r)] = bestMoves_[I(r)];
    }

    // Larger t2 first, then the next t1 up.
    void TwoClampCandidates(double s1, double s2) {
        for (double t1 = s1; !complete_ && s2 - t1 >= gap_;) {
            double t2 = s2;
            do {
                Evaluate({0, t1, t2});
            } while (Step(t2, -1, 2) && !complete_ && t2 - t1 >= gap_);
            if (!Step(t1, +1, 1)) break;
        }
    }

    // Spacings from half the span down; for each, t1 up, t3 down, the middle clamp up.
    void ThreeClampCandidates(double s1, double s3) {
        for (double d = std::max((s3 - s1) / 2, gap_); d >= gap_; d -= step_) {
            for (double t1 = s1;;) {
                double t3 = s3;
                if (complete_ || t3 - t1 < 2 * d) break;
                do {
                    double t2 = t1 + d;
                    do {
                        Evaluate({0, t1, t2, t3});
                    } while (Step(t2, +1, 2) && !(complete_ || t2 - t1 < d || t3 - t2 < d));
                } while (Step(t3, -1, 3) && !(complete_ || t3 - t1 < 2 * d));
                if (!Step(t1, +1, 1)) break;
            }
            if (complete_) break;
        }
    }

    // Spans from a third of the range down; for each, a1 up, a4 down, a3 down, a2 a span after a1.
    void FourClampCandidates(double s1, double s4) {
        for (double span = std::max((s4 - s1) / 3, gap_); span >= gap_; span -= step_) {
            for (double a1 = s1;;) {
                double a4 = s4;
                if (complete_ || a4 - a1 < 2 * span) break;
                do {
                    // Clamp 2 stands a span after clamp 1; only candidates whose neighbours all
                    // keep the span apart are tried, so no two clamps come closer than the gap.
                    const double a2 = a1 + span;
                    double a3 = a4 - span;
                    while (!complete_ && a3 - a2 >= span && a4 - a3 >= span) {
                        Evaluate({0, a1, a2, a3, a4});
                        if (!Step(a3, -1, 3)) break;
                    }
                } while (Step(a4, -1, 4) && !(complete_ || a4 - a1 < 2 * span));
                if (!Step(a1, +1, 1)) break;
            }
            if (complete_) break;
        }
    }

    // The candidate's cost: one per move it needs, one more when a clamp starts outside the
    // windows, one per move that cannot keep every clamp clear; given up when that happens to a
    // candidate narrower than the clearance allows or outside the defaults' span.
    void Evaluate(const Places& t) {
        if (stats_) ++stats_->Evaluations;
        // A box already showing the place keeps its text: most candidates move one clamp.
        for (int i = 1; i <= n_; ++i) {
            if (shownValid_ && shown_[I(i)] == t[I(i)]) continue;
            c_.status.SetBox(n_, i, FormatDecimal(t[I(i)], 0));
            shown_[I(i)] = t[I(i)];
        }
        shownValid_ = true;
        c_.status.Repaint();

        double cost = AllFree(t) ? 0 : 1;
        int moves = 0;
        Places p = t;
        double reach = run_.ZoneEnd;
        bool failed = false;
        const double cap = Int((run_.SheetX - run_.ClampHalfWidth) / 5) * 5;
        const double last = p_[I(n_)];
        while (run_.PartMaxX > reach) {
            // Moves that no longer advance the sheet end here too.
            if (moves == kMostSimulatedMoves) {
                cost = kAbandoned;
                break;
            }
            ++moves;
            cost += 1;
            const double full = p[I(n_)] + stroke_ > cap ? cap - p[I(n_)] : stroke_;
            double q = full;
            for (int blocked = Blocked(p, q, reach); blocked != 0; blocked = Blocked(p, q, reach)) {
                if (q < run_.DodgeMove) {
                    failed = true;
                    q = full;
                    cost += 1;
                    break;
                }
                q -= 5 * SureSteps(p[I(blocked)] + q, q, reach);
            }
            if (failed && (t[I(n_)] - t[1] < (n_ - 1) * run_.ClampClearance || t[1] < p_[1] || t[I(n_)] > last)) {
                cost = kAbandoned;
                break;
            }
            moves_[I(moves)] = q;
            for (int i = 1; i <= n_; ++i) p[I(i)] += q;
            reach += q;
        }
        if (cost < bestCost_) {
            best_ = t;
            bestCost_ = cost;
            bestMoveCount_ = moves;
            std::copy(moves_.begin() + 1, moves_.begin() + 1 + moves, bestMoves_.begin() + 1);
            if (bestCost_ == run_.RepositionCount) complete_ = true;
        }
    }

    // The first clamp that, moved by q, lies outside the windows beyond the reach; 0 for none.
    int Blocked(const Places& p, double q, double reach) const {
        for (int i = 1; i <= n_; ++i) {
            const double x = p[I(i)] + q;
            if (x > reach && !Free(x)) return i;
        }
        return 0;
    }

    // How many steps of 5 the move may be shortened at once: the blocked clamp at x stays
    // blocked until it comes down to a window or the reach, and no step passes below the dodge
    // move, where the shortening ends. Kept one step short of both bounds, so the result is
    // that of shortening by 5 each time.
    int SureSteps(double x, double q, double reach) const {
        const double floor = std::max(windows_.ReachAt(x), reach);
        const double blocked = std::floor((x - floor) / 5) - 1;
        const double aboveDodge = std::floor((q - run_.DodgeMove) / 5);
        const double steps = std::min(blocked, aboveDodge);
        return steps > 1 ? static_cast<int>(std::min(steps, 1e6)) : 1;
    }

    RepositionContext& c_;
    RepositionRun& run_;
    const int n_;
    const std::vector<HitPoint>& hits_;
    ClampSearchResult& result_;
    ClampSearchStats* stats_;

    int step_ = 1;
    double gap_ = 0;
    double stroke_ = 0;
    Places p_{};  // the defaults
    Places min_{};
    Places max_{};
    FreeWindows windows_;
    double maxHitEnd_ = 0;

    bool wide_ = false;
    bool complete_ = false;
    Places shown_{};  // the places the status boxes show
    bool shownValid_ = false;
    Places best_{};
    double bestCost_ = kAbandoned;
    int bestMoveCount_ = 0;
    std::array<double, kMostSimulatedMoves + 1> moves_{};
    std::array<double, kMostSimulatedMoves + 1> bestMoves_{};
};

}  // namespace

FreeWindows FreeWindows::Between(const std::vector<HitPoint>& hits, double firstClampMin, double sheetX,
                                 double upperHalfWidth) {
    struct Blocked {
        double start, end;
    };
    // Every blocked stretch but the lower guard, by end, with the least start from each on: the
    // nearest start beyond s among those ending after s.
    std::vector<Blocked> beyond;
    beyond.reserve(hits.size() + 1);
    for (const HitPoint& hit : hits) {
        const double c = hit.X;
        const double h = hit.HalfWidth;
        beyond.push_back({c - h, c + h});
    }
    beyond.push_back({sheetX - upperHalfWidth, sheetX + upperHalfWidth});
    std::sort(beyond.begin(), beyond.end(), [](const Blocked& l, const Blocked& r) { return l.end < r.end; });
    std::vector<double> leastStart(beyond.size());
    double least = kNoGap * 10;
    for (std::size_t k = beyond.size(); k-- > 0;) {
        least = std::min(least, beyond[k].start);
        leastStart[k] = least;
    }

    FreeWindows w;
    auto add = [&](double s) {
        if (s < firstClampMin) s = firstClampMin;
        const auto after = std::upper_bound(beyond.begin(), beyond.end(), s,
                                            [](double value, const Blocked& b) { return value < b.end; });
        double g = kNoGap;
        if (after != beyond.end()) {
            const double t = leastStart[static_cast<std::size_t>(after - beyond.begin())] - s;
            if (t < g) g = t;
        }
        if (g >= 0 && g < kNoGap) {
            w.start_.push_back(s);
            w.end_.push_back(s + g);
        }
    };
    add(0.0 + firstClampMin);
    for (const HitPoint& hit : hits) add(static_cast<double>(hit.X) + static_cast<double>(hit.HalfWidth));

    // By start; windows of one start are the same window.
    std::vector<std::size_t> order(w.start_.size());
    for (std::size_t i = 0; i < order.size(); ++i) order[i] = i;
    std::sort(order.begin(), order.end(), [&](std::size_t l, std::size_t r) { return w.start_[l] < w.start_[r]; });
    FreeWindows sorted;
    for (const std::size_t i : order) {
        if (!sorted.start_.empty() && sorted.start_.back() == w.start_[i]) continue;
        sorted.start_.push_back(w.start_[i]);
        sorted.end_.push_back(w.end_[i]);
        const double reach = sorted.reach_.empty() ? w.end_[i] : std::max(sorted.reach_.back(), w.end_[i]);
        sorted.reach_.push_back(reach);
    }
    return sorted;
}

bool FreeWindows::Contains(double x) const {
    const auto after = std::upper_bound(start_.begin(), start_.end(), x);
    if (after == start_.begin()) return false;
    return reach_[static_cast<std::size_t>(after - start_.begin()) - 1] >= x;
}

double FreeWindows::ReachAt(double x) const {
    const auto after = std::upper_bound(start_.begin(), start_.end(), x);
    if (after == start_.begin()) return -std::numeric_limits<double>::infinity();
    return reach_[static_cast<std::size_t>(after - start_.begin()) - 1];
}

double MaxHitEnd(const std::vector<HitPoint>& hits) {
    double most = 0;
    for (const HitPoint& hit : hits) most = std::max(most, static_cast<double>(hit.X) + static_cast<double>(hit.HalfWidth));
    return most;
}

void SearchClampPositions(RepositionContext& c, int clamps, const std::vector<HitPoint>& hits,
                          ClampSearchResult& result, ClampSearchStats* stats) {
    Search(c, clamps, hits, result, stats).Run();
}

Status ReadHitPoints(RepositionContext& c, std::vector<HitPoint>& hits) {
    HitPointFile file;
    if (!file.Open(c.run.Files.RepositionWork(5))) return file.Failure();
    hits.assign(static_cast<std::size_t>(std::max<std::int32_t>(c.run.HitPointCount, 0)), HitPoint{});
    for (std::int32_t i = 1; i <= c.run.HitPointCount; ++i)
        if (!file.Read(i, hits[static_cast<std::size_t>(i - 1)])) return file.Failure();
    if (!file.Close()) return file.Failure();
    return Status::Success();
}

namespace {
Status SearchFromFile(RepositionContext& c, int clamps, ClampSearchResult& result) {
    std::vector<HitPoint> hits;
    if (Status st = ReadHitPoints(c, hits); !st) return st;
    SearchClampPositions(c, clamps, hits, result);
    return Status::Success();
}
}  // namespace

Status SearchTwoClampPositions(RepositionContext& c, ClampSearchResult& result) { return SearchFromFile(c, 2, result); }
Status SearchThreeClampPositions(RepositionContext& c, ClampSearchResult& result) { return SearchFromFile(c, 3, result); }
Status SearchFourClampPositions(RepositionContext& c, ClampSearchResult& result) { return SearchFromFile(c, 4, result); }

ClampSearch ClampSearchFor(int clamps) {
    if (clamps == 3) return SearchThreeClampPositions;
    if (clamps == 4) return SearchFourClampPositions;
    return SearchTwoClampPositions;
}

}  // namespace tarnivex
