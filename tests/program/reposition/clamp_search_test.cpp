// The clamp searches: the free windows between the hits, the clamps past the last hit, the
// placement in the windows without repositions, the clamps at the ends of their ranges and the
// stepped search with repositions, for two, three and four clamps. Every expected place is
// worked out by hand from the hits of its case.
#include <gtest/gtest.h>

#include <map>
#include <random>
#include <sstream>
#include <vector>

#include "program/reposition/clamp_search.h"
#include "reposition_fixture.h"

namespace tarnivex::test {
namespace {

using Ranges = std::vector<std::pair<float, float>>;
using Places = std::vector<double>;

// The Part-literal windows: every blocked end against every blocked start, unsorted order kept
// apart, and a linear test over all of them.
struct LiteralWindows {
    std::vector<double> start, end;
    bool Contains(double x) const {
        for (std::size_t i = 0; i < start.size(); ++i)
            if (start[i] <= x && x <= end[i]) return true;
        return false;
    }
};
LiteralWindows Literal(const std::vector<HitPoint>& hits, double min1, double sheetX, double upper) {
    std::vector<std::pair<double, double>> blocked = {{0.0, min1}};
    for (const HitPoint& h : hits) blocked.emplace_back(h.X, h.HalfWidth);
    blocked.emplace_back(sheetX, upper);
    LiteralWindows w;
    for (std::size_t i = 0; i + 1 < blocked.size(); ++i) {
        double s = blocked[i].first + blocked[i].second;
        if (s < min1) s = min1;
        double g = 10000;
        for (std::size_t j = 1; j < blocked.size(); ++j) {
            if (blocked[j].first + blocked[j].second > s) {
                const double t = (blocked[j].first - blocked[j].second) - s;
                if (t < g) g = t;
            }
        }
        if (g >= 0 && g < 10000) {
            w.start.push_back(s);
            w.end.push_back(s + g);
        }
    }
    return w;
}

std::vector<std::pair<double, double>> Windows(const FreeWindows& w) {
    std::vector<std::pair<double, double>> list;
    for (int i = 1; i <= w.Count(); ++i) list.emplace_back(w.Start(i), w.End(i));
    return list;
}

TEST(FreeWindowsTest, WindowsLieBetweenBlockedStretchesEndsIncluded) {
    struct Case {
        const char* what;
        std::vector<HitPoint> hits;
        double sheetX;
        std::vector<std::pair<double, double>> windows;
    };
    const std::vector<Case> cases = {
        {"touching hits leave a window of width 0", {{500, 20}, {540, 20}}, 3000, {{100, 480}, {520, 520}, {560, 2960}}},
        {"a hit end inside the next hit gives none", {{500, 20}, {510, 20}}, 3000, {{100, 480}, {530, 2960}}},
        {"hits in any order, windows by start", {{900, 20}, {500, 20}}, 3000, {{100, 480}, {520, 880}, {920, 2960}}},
        {"a hit below the first clamp's least place", {{50, 20}}, 3000, {{100, 2960}}},
        {"a gap of 10000 is no window", {{500, 20}}, 10560, {{100, 480}}},
        {"a gap just under 10000 is one", {{500, 20}}, 10559, {{100, 480}, {520, 10519}}},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.what);
        const FreeWindows w = FreeWindows::Between(k.hits, 100, k.sheetX, 40);
        EXPECT_EQ(Windows(w), k.windows);
    }
    const FreeWindows w = FreeWindows::Between({{500, 20}, {540, 20}}, 100, 3000, 40);
    for (const auto& [x, free] : std::vector<std::pair<double, bool>>{
             {99.99, false}, {100, true}, {480, true}, {480.01, false}, {519.99, false}, {520, true},
             {520.01, false}, {560, true}, {2960, true}, {2960.01, false}}) {
        EXPECT_EQ(w.Contains(x), free) << x;
    }
    EXPECT_FALSE(FreeWindows::Between({{100, 20}}, 100, 20000, 40).Contains(5000));
    EXPECT_EQ(FreeWindows::Between({{100, 20}}, 100, 20000, 40).Count(), 0);
}

TEST(FreeWindowsTest, TheQuickTestAnswersAsEveryWindowTriedInTurn) {
    std::mt19937 random(7);
    std::uniform_real_distribution<float> place(0, 3000);
    std::uniform_int_distribution<int> halfWidth(0, 80);
    std::uniform_int_distribution<int> count(0, 40);
    for (int table = 0; table < 300; ++table) {
        std::vector<HitPoint> hits;
        const int n = count(random);
        // Whole and half millimetres make touching and equal ends common.
        for (int i = 0; i < n; ++i)
            hits.push_back({std::round(place(random) * 2) / 2, static_cast<float>(halfWidth(random)) / 2});
        const double min1 = 50 + table % 100;
        const FreeWindows quick = FreeWindows::Between(hits, min1, 3000, 40);
        const LiteralWindows literal = Literal(hits, min1, 3000, 40);
        std::vector<double> probes = {0, min1, 3000};
        for (const HitPoint& h : hits) {
            for (double d : {-0.5, 0.0, 0.25}) {
                probes.push_back(h.X - h.HalfWidth + d);
                probes.push_back(h.X + h.HalfWidth + d);
            }
        }
        for (int i = 0; i < 50; ++i) probes.push_back(place(random));
        for (double x : probes) ASSERT_EQ(quick.Contains(x), literal.Contains(x)) << "table " << table << " at " << x;
    }
}

// The fixture machine with a sheet of 3000 and a zone ending at 2000; clamp ranges, defaults, the
// plan and the hits as each case says. Gap 200, clearance 200, dodge 40, clamp step 50.
class SearchTest : public RepositionTest {
protected:
    void SetUp() override {
        RepositionTest::SetUp();
        LoadSetup();
        suite.SpecValue[23] = 200;   // least gap between clamps
        suite.SpecValue[15] = 1000;  // reposition stroke
        run().ClampHalfWidth = 40;
        run().SheetX = 3000;
        run().ZoneStart = 0;
        run().ZoneEnd = 2000;
        run().PartMaxX = 1900;
        run().ClampStep = 50;
        run().DodgeMove = 40;
        run().ClampClearance = 200;
        run().RepositionCount = 0;
    }
    void Clamps(const Ranges& ranges, const Places& defaults) {
        run().ClampsInUse = static_cast<std::int16_t>(ranges.size());
        for (std::size_t i = 0; i < ranges.size(); ++i) {
            RunClamp& clamp = run().MachineClamps[i + 1];
            clamp.MinPosition = ranges[i].first;
            clamp.MaxPosition = ranges[i].second;
            clamp.Position = static_cast<float>(defaults[i]);
        }
    }
    void Plan(std::vector<double> moves) {
        run().RepositionCount = static_cast<std::int16_t>(moves.size());
        for (std::size_t i = 0; i < moves.size(); ++i) run().RepositionMoves[i + 1] = moves[i];
    }
    ClampSearchResult Search(const std::vector<HitPoint>& hits) {
        ClampSearchResult result;
        result.Found = true;  // the search sets both
        result.NeededLength = 1;
        RepositionContext c = Context();
        stats = ClampSearchStats{};
        SearchClampPositions(c, run().ClampsInUse, hits, result, &stats);
        return result;
    }
    std::vector<float> Positions() const {
        std::vector<float> p;
        for (int i = 1; i <= run_const().ClampsInUse; ++i) p.push_back(run_const().MachineClamps[static_cast<std::size_t>(i)].Position);
        return p;
    }
    static std::vector<float> Singles(const Places& places) {
        std::vector<float> p;
        for (double x : places) p.push_back(static_cast<float>(x));
        return p;
    }
    std::vector<double> Moves() const {
        std::vector<double> m;
        for (int i = 1; i <= run_const().RepositionCount; ++i) m.push_back(run_const().RepositionMoves[static_cast<std::size_t>(i)]);
        return m;
    }
    // The candidates as the status boxes showed them at each repaint (a box keeps its text
    // until a candidate changes it), each as the texts of its boxes joined by blanks.
    std::vector<std::string> Candidates() const {
        std::vector<std::string> shown;
        std::map<int, std::string> texts;
        for (const std::string& e : status.events) {
            if (e.rfind("box ", 0) == 0) {
                const std::size_t dot = e.find('.');
                const std::size_t blank = e.find(' ', dot);
                texts[std::stoi(e.substr(dot + 1, blank - dot - 1))] = e.substr(blank + 1);
            } else if (e == "repaint" && !texts.empty()) {
                std::string joined;
                for (const auto& [box, text] : texts) joined += joined.empty() ? text : " " + text;
                shown.push_back(joined);
            }
        }
        return shown;
    }
    bool FrameShown(int frame) const {
        const std::string shown = "frame " + std::to_string(frame) + " shown";
        for (const std::string& e : status.events)
            if (e == shown) return true;
        return false;
    }
    const RepositionRun& run_const() const { return const_cast<SearchTest*>(this)->run(); }

    ClampSearchStats stats;
};

const Ranges kTwo = {{100, 1200}, {200, 1300}};
const Ranges kThree = {{100, 1200}, {200, 1300}, {300, 1400}};
const Ranges kFour = {{100, 1200}, {200, 1300}, {300, 1400}, {400, 1500}};

TEST_F(SearchTest, WithoutAWindowInReachTheClampsAreReportedPastTheLastHit) {
    struct Case {
        const char* what;
        Ranges ranges;
        float sheetX;
        std::vector<HitPoint> hits;
        double gap;
        double needed;
    };
    const std::vector<Case> cases = {
        // One window stretch of 10000 or more: no window at all.
        {"hit end 120", kTwo, 20000, {{100, 20}}, 200, 125 + 200 + 45},
        {"hit end 125", kTwo, 20000, {{105, 20}}, 200, 130 + 200 + 45},
        {"three clamps", kThree, 20000, {{105, 20}}, 200, 530 + 45},
        {"four clamps", {{1170, 5000}, {0, 5000}, {0, 5000}, {0, 5000}}, 20000, {{1183, 20}}, 300, 2105 + 45},
        // The first window starts at 1210, past clamp 1's most: 1215 held at 1200, 1400 at 1300.
        {"first window beyond clamp 1", kTwo, 3000, {{650, 560}}, 200, 1300 + 45},
    };
    // With a reposition planned the upper guard is only the clamp's half width.
    Plan({900});
    for (const Case& k : cases) {
        SCOPED_TRACE(k.what);
        suite.SpecValue[23] = static_cast<float>(k.gap);
        run().SheetX = k.sheetX;
        Places defaults;
        for (std::size_t i = 0; i < k.ranges.size(); ++i) defaults.push_back(111 + static_cast<double>(i));
        Clamps(k.ranges, defaults);
        const ClampSearchResult result = Search(k.hits);
        EXPECT_FALSE(result.Found);
        EXPECT_EQ(result.NeededLength, k.needed);
        EXPECT_EQ(Positions(), Singles(defaults));
        EXPECT_EQ(stats.Evaluations, 0);
    }
}

TEST_F(SearchTest, TwoClampsWithoutRepositionsStandAtTheWindowsOuterGridPlaces) {
    struct Case {
        const char* what;
        Ranges ranges;
        Places defaults;
        std::vector<HitPoint> hits;
        bool found;
        Places placed;  // or, not found, the defaults kept
        double needed;
    };
    // Sheet 1500: the upper guard starts at the second clamp's most.
    const std::vector<Case> cases = {
        {"free defaults kept, the last at the guard", kTwo, {100, 1300}, {{500, 20}}, true, {100, 1300}, -9999},
        {"window starts on the grid", kTwo, {100, 1300}, {{110, 20}}, true, {130, 1300}, -9999},
        {"off the grid: up for clamp 1, down for clamp 2", {{100, 1200}, {200, 1298}}, {100, 1298}, {{110, 21}}, true,
         {135, 1295}, -9999},
        {"a window without a grid place is passed", kTwo, {100, 1300}, {{110, 21}, {155, 21}}, true, {180, 1300}, -9999},
        // Windows 101..104 and 1096..1300: clamp 1 goes to 1100, past its most.
        {"clamp 1 placed past its range", {{100, 200}, {200, 1300}}, {100, 1300}, {{50, 51}, {600, 496}}, true,
         {1100, 1300}, -9999},
        {"free defaults too close", kTwo, {100, 250}, {{500, 20}}, false, {100, 250}, 525 + 45},
        // Windows 120..130 and 250..250: too close; clamp 2 past the hits (1505) held at 1300.
        {"windows too close", kTwo, {100, 1300}, {{100, 20}, {190, 60}, {875, 625}}, false, {100, 1300}, 1300 + 45},
        // Windows 100..140 and 160..250: 165 is too close, so 100 + 200, held at 250.
        {"past the hits still too close", {{100, 1200}, {200, 250}}, {100, 150}, {{150, 10}}, false, {100, 150},
         250 + 45},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.what);
        run().SheetX = 1500;
        run().PartMaxX = 1400;
        Clamps(k.ranges, k.defaults);
        const ClampSearchResult result = Search(k.hits);
        EXPECT_EQ(result.Found, k.found);
        EXPECT_EQ(result.NeededLength, k.needed);
        EXPECT_EQ(Positions(), Singles(k.placed));
        EXPECT_EQ(run().RepositionCount, 0);
    }
}

TEST_F(SearchTest, WithRepositionsTheClampsFirstTryTheEndsOfTheirRanges) {
    struct Case {
        const char* what;
        Ranges ranges;
        std::vector<HitPoint> hits;
        Places placed;
    };
    const std::vector<Case> cases = {
        {"least place below 100", {{80, 1200}, {200, 1300}}, {{500, 20}}, {100, 1300}},
        {"least place above 100", {{120, 1200}, {200, 1300}}, {{500, 20}}, {120, 1300}},
        // After the move clamp 1 stands at 1000 on a hit, but on ground the first zone reached.
        {"blocked within the reach", {{80, 1200}, {200, 1300}}, {{500, 20}, {1000, 20}}, {100, 1300}},
        // After the move clamp 2 stands at 2200 on a hit beyond the reach: the defaults, which
        // pass every test, stay.
        {"blocked beyond the reach", {{80, 1200}, {200, 1300}}, {{500, 20}, {2200, 20}}, {100, 1000}},
        {"three clamps, the middle one unrounded", {{100, 1200}, {200, 1300}, {300, 1205}}, {{2500, 20}},
         {100, 652.5, 1205}},
        {"four clamps at thirds", {{80, 1200}, {200, 1300}, {300, 1400}, {400, 1500}}, {{2600, 20}},
         {100, 100 + 1400.0 / 3, 1500 - 1400.0 / 3, 1500}},
        {"four clamps from 120", {{120, 1200}, {200, 1300}, {300, 1400}, {400, 1500}}, {{2600, 20}},
         {120, 580, 1040, 1500}},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.what);
        run().PartMaxX = 2900;
        Places defaults = {100, 1000, 1100, 1200};
        defaults.resize(k.ranges.size());
        Clamps(k.ranges, defaults);
        Plan({900});
        const ClampSearchResult result = Search(k.hits);
        EXPECT_TRUE(result.Found);
        EXPECT_EQ(result.NeededLength, -9999);
        EXPECT_EQ(Positions(), Singles(k.placed));
        EXPECT_EQ(Moves(), (std::vector<double>{900}));
        EXPECT_EQ(stats.Evaluations, 0);
        EXPECT_FALSE(FrameShown(static_cast<int>(k.ranges.size())));
    }
}

TEST_F(SearchTest, TheSteppedSearchEndsAtTheFirstCandidateThatCostsOnlyThePlannedMoves) {
    // A hit at 1300 keeps clamp 2 from its most. Stroke 1000 against a planned 900.
    run().PartMaxX = 2900;
    Plan({900});
    Clamps(kTwo, {100, 1300});
    const ClampSearchResult result = Search({{1300, 20}});
    EXPECT_TRUE(result.Found);
    // (100, 1300) costs 2 like the defaults; (100, 1250) needs one clear move of the stroke.
    EXPECT_EQ(Candidates(), (std::vector<std::string>{"100 1300", "100 1250"}));
    EXPECT_TRUE(FrameShown(2));
    EXPECT_EQ(Positions(), (std::vector<float>{100, 1250}));
    EXPECT_EQ(Moves(), (std::vector<double>{1000}));
}

TEST_F(SearchTest, DefaultsThatPassEveryPlannedMoveStayWithoutACandidate) {
    run().PartMaxX = 2900;
    Plan({900});
    Clamps(kTwo, {100, 1000});
    const ClampSearchResult result = Search({{1300, 20}});
    EXPECT_TRUE(result.Found);
    EXPECT_EQ(Positions(), (std::vector<float>{100, 1000}));
    EXPECT_EQ(Moves(), (std::vector<double>{900}));
    EXPECT_EQ(stats.Evaluations, 0);
}

TEST_F(SearchTest, OfCandidatesOfEqualCostTheEarlierStays) {
    // Stroke 600: every candidate needs two moves, so none reaches the planned cost and all
    // are tried. The defaults cost 3 (clamp 2 on a hit, then on the hit at 2200 after the move).
    suite.SpecValue[15] = 600;
    run().PartMaxX = 2900;
    Plan({900});
    Clamps(kTwo, {100, 1300});
    const ClampSearchResult result = Search({{1300, 20}, {2200, 20}});
    EXPECT_TRUE(result.Found);
    EXPECT_EQ(Positions(), (std::vector<float>{100, 1250}));
    EXPECT_EQ(Moves(), (std::vector<double>{600, 600}));
    // t1 100..1100 (wide defaults: no skipping), t2 from 1300 down to t1 + 200: 21 + 20 + ... + 1.
    EXPECT_EQ(stats.Evaluations, 231);
    const std::vector<std::string> shown = Candidates();
    ASSERT_EQ(shown.size(), 231u);
    EXPECT_EQ(shown[20], "100 300");
    EXPECT_EQ(shown[21], "150 1300");
    EXPECT_EQ(shown.back(), "1100 1300");
}

TEST_F(SearchTest, CloseDefaultsWithTheFirstWindowPastTheLastClampFailWithoutASearch) {
    run().PartMaxX = 2900;
    Plan({900});
    struct Case {
        Ranges ranges;
        Places defaults;
    };
    // One window, 1100..2960.
    for (const Case& k : std::vector<Case>{{{{100, 1200}, {200, 1000}}, {100, 250}},
                                          {{{100, 1200}, {200, 1000}, {300, 1000}}, {100, 250, 400}},
                                          {{{100, 1200}, {200, 1000}, {300, 1000}, {400, 1000}}, {100, 250, 400, 550}}}) {
        SCOPED_TRACE(k.ranges.size());
        status.events.clear();
        Clamps(k.ranges, k.defaults);
        const ClampSearchResult result = Search({{590, 510}});
        EXPECT_FALSE(result.Found);
        EXPECT_EQ(result.NeededLength, -9999);
        EXPECT_EQ(Positions(), Singles(k.defaults));
        EXPECT_EQ(Moves(), (std::vector<double>{900}));
        EXPECT_EQ(stats.Evaluations, 0);
        EXPECT_FALSE(FrameShown(static_cast<int>(k.ranges.size())));
    }
}

TEST_F(SearchTest, CloseDefaultsScanToTheFirstFreePlaceAndAnyCandidateBeatsThem) {
    // One window, 1100..2960: clamp 1 scans from 100 up to 1100; clamp 2 starts at its most.
    run().PartMaxX = 2900;
    Plan({900});
    Clamps(kTwo, {100, 250});
    const ClampSearchResult result = Search({{590, 510}});
    EXPECT_TRUE(result.Found);
    EXPECT_EQ(Candidates(), (std::vector<std::string>{"1100 1300"}));
    EXPECT_EQ(Positions(), (std::vector<float>{1100, 1300}));
    EXPECT_EQ(Moves(), (std::vector<double>{1000}));
}

TEST_F(SearchTest, TheLastClampStartsWhereTheLastWindowLetsTheSheetEndIn) {
    struct Case {
        const char* what;
        Places defaults;
        std::string first;
    };
    // The last window ends at 2140: e = 760 > 2000 - 1300, so clamp 2 starts at 1240, taken down
    // to the step (1200) when the defaults are close; wide defaults raise it to clamp 2's default
    // (1290, then 1250). A planned move of 2000 leaves both defaults on the hit past 2140.
    const std::vector<Case> cases = {
        {"close defaults", {100, 250}, "100 1200"},
        {"wide defaults", {100, 1290}, "100 1250"},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.what);
        status.events.clear();
        run().PartMaxX = 2900;
        Plan({2000});
        Clamps(kTwo, k.defaults);
        // Blocked: 2140..3060 (over the upper guard), and 1295..1305 for the extreme placement.
        Search({{2600, 460}, {1300, 5}});
        const std::vector<std::string> shown = Candidates();
        ASSERT_FALSE(shown.empty());
        EXPECT_EQ(shown.front(), k.first);
    }
}

TEST_F(SearchTest, ScansThatMeetNoFreePlaceEndAtTheClampsRange) {
    // The only window is 103..103, off the 50 grid; close defaults do not stop the scans.
    run().PartMaxX = 2900;
    Plan({900});
    Clamps(kTwo, {100, 250});
    const ClampSearchResult result = Search({{50, 53}, {1700, 1597}});
    EXPECT_FALSE(result.Found);
    EXPECT_EQ(result.NeededLength, -9999);
    EXPECT_EQ(stats.Evaluations, 0);
    EXPECT_EQ(Positions(), (std::vector<float>{100, 250}));
}

TEST_F(SearchTest, ASimulationWhoseMovesStopAdvancingIsGivenUp) {
    // Sheet 1500: the cap is 1460. Wide defaults start clamp 2 at its default, 1460, where every
    // move is 0; from 1440 the first move is 20 and then 0. Each stops at 600 moves, given up.
    // The first clamp 2 that brings the part end in with one move (1060) is taken.
    run().SheetX = 1500;
    run().ZoneEnd = 1000;
    run().PartMaxX = 1400;
    run().ClampStep = 20;
    Plan({400});
    Clamps({{100, 1200}, {200, 1460}}, {300, 1460});
    const ClampSearchResult result = Search({{100, 20}});
    EXPECT_TRUE(result.Found);
    EXPECT_EQ(Positions(), (std::vector<float>{120, 1060}));
    EXPECT_EQ(Moves(), (std::vector<double>{400}));
    EXPECT_EQ(stats.Evaluations, 21);
    ASSERT_FALSE(Candidates().empty());
    EXPECT_EQ(Candidates().front(), "120 1460");
}

TEST_F(SearchTest, ABestCandidateOfMoreMovesThanThePlanHoldsIsNotTaken) {
    // Stroke 10: from a zone end of 1000, a part to 1600 needs 60 moves, one to 1650 needs 65.
    // Close defaults, clamp 2 on the hit at 1300: a candidate whose clamp 2, ahead of the reach,
    // would cross that hit is given up; the best is the first clamp 2 that stays behind the reach.
    suite.SpecValue[15] = 10;
    run().ZoneEnd = 1000;
    struct Case {
        double partMaxX;
        bool found;
        std::vector<float> placed;
        std::vector<double> moves;
    };
    for (const Case& k : std::vector<Case>{{1600, true, {100, 950}, std::vector<double>(60, 10)},
                                           {1650, false, {1200, 1300}, {650}}}) {
        SCOPED_TRACE(k.partMaxX);
        run().PartMaxX = k.partMaxX;
        Plan({650});
        Clamps(kTwo, {1200, 1300});
        const ClampSearchResult result = Search({{1300, 20}});
        EXPECT_EQ(result.Found, k.found);
        EXPECT_EQ(result.NeededLength, -9999);
        EXPECT_EQ(Positions(), k.placed);
        EXPECT_EQ(Moves(), k.moves);
    }
}

TEST_F(SearchTest, ThreeClampsWithoutRepositionsPlaceTheMiddleClampByMidpointThenByDistance) {
    struct Case {
        const char* what;
        Ranges ranges;
        Places defaults;
        std::vector<HitPoint> hits;
        bool found;
        Places placed;
        double needed;
    };
    const std::vector<Case> cases = {
        {"free defaults kept", kThree, {100, 750, 1400}, {{500, 20}}, true, {100, 750, 1400}, -9999},
        {"midpoint 652.5 goes to 652", {{100, 1200}, {200, 1300}, {300, 1205}}, {100, 400, 1205}, {{400, 20}}, true,
         {100, 652, 1205}, -9999},
        {"midpoint 657.5 goes to 658", {{100, 1200}, {200, 1300}, {300, 1215}}, {100, 400, 1215}, {{400, 20}}, true,
         {100, 658, 1215}, -9999},
        // The midpoint 750 on a hit. Distances 433, 325 and 200 from both ends, in turn.
        {"a third apart", kThree, {100, 750, 1400}, {{750, 100}}, true, {100, 550, 1400}, -9999},
        {"a quarter apart", kThree, {100, 750, 1400}, {{735, 235}}, true, {100, 450, 1400}, -9999},
        {"the least gap apart", kThree, {100, 750, 1400}, {{740, 340}}, true, {100, 350, 1400}, -9999},
        {"the window's end tried last", kThree, {100, 750, 1400}, {{705, 375}}, true, {100, 330, 1400}, -9999},
        // Windows 100..250 and 1250..1400: no middle place; past the hit end 1250.
        {"no middle place", kThree, {100, 750, 1400}, {{750, 500}}, false, {100, 750, 1400}, 1400 + 45},
        // Windows 100..104 (one grid place: not used) and 496..1400.
        {"a window of one grid place", kThree, {100, 300, 1400}, {{300, 196}}, true, {500, 950, 1400}, -9999},
        {"free defaults too close", kThree, {100, 750, 850}, {{500, 20}}, false, {100, 750, 850}, 925 + 45},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.what);
        run().SheetX = 1500;
        run().PartMaxX = 1400;
        Clamps(k.ranges, k.defaults);
        const ClampSearchResult result = Search(k.hits);
        EXPECT_EQ(result.Found, k.found);
        EXPECT_EQ(result.NeededLength, k.needed);
        EXPECT_EQ(Positions(), Singles(k.placed));
    }
}

TEST_F(SearchTest, ThreeClampCandidatesComeBySpacingThenFirstThenLastThenMiddleClamp) {
    // Stroke 600: no candidate reaches the planned cost, and none beats the defaults' 2.
    suite.SpecValue[15] = 600;
    run().PartMaxX = 2900;
    Plan({900});
    Clamps(kThree, {100, 750, 1400});
    const ClampSearchResult result = Search({{2300, 20}});
    EXPECT_TRUE(result.Found);
    EXPECT_EQ(Positions(), (std::vector<float>{100, 750, 1400}));
    EXPECT_EQ(Moves(), (std::vector<double>{900}));
    const std::vector<std::string> shown = Candidates();
    ASSERT_GE(shown.size(), 11u);
    // Spacing 650 (half of 1300), then 600.
    EXPECT_EQ(std::vector<std::string>(shown.begin(), shown.begin() + 11),
              (std::vector<std::string>{"100 750 1400", "100 700 1400", "100 750 1400", "100 800 1400", "100 700 1350",
                                        "100 750 1350", "100 700 1300", "150 750 1400", "150 800 1400", "150 750 1350",
                                        "200 800 1400"}));
}

TEST_F(SearchTest, ThreeClampsTakeTheFirstCandidateThatNeedsOnlyThePlannedMoves) {
    run().PartMaxX = 2900;
    Plan({900});
    Clamps(kThree, {100, 750, 1400});
    const ClampSearchResult result = Search({{2300, 20}});
    EXPECT_TRUE(result.Found);
    EXPECT_EQ(Candidates(), (std::vector<std::string>{"100 750 1400"}));
    EXPECT_TRUE(FrameShown(3));
    EXPECT_EQ(Moves(), (std::vector<double>{1000}));
}

TEST_F(SearchTest, AThreeClampSpacingBelowTheLeastGapRunsOnceWithoutACandidate) {
    // s1 100, s3 450: spacing 175 raised to 300; 350 < 600, so nothing is tried.
    suite.SpecValue[23] = 300;
    run().ClampClearance = 300;
    run().PartMaxX = 2900;
    Plan({900});
    Clamps({{100, 1200}, {200, 1300}, {300, 500}}, {100, 300, 500});
    const ClampSearchResult result = Search({{500, 20}});
    EXPECT_FALSE(result.Found);
    EXPECT_EQ(result.NeededLength, -9999);
    EXPECT_TRUE(FrameShown(3));
    EXPECT_EQ(stats.Evaluations, 0);
}

TEST_F(SearchTest, FourClampsWithoutRepositionsTryEachMiddlePlaceInTurn) {
    struct Case {
        const char* what;
        Places defaults;
        std::vector<HitPoint> hits;
        bool found;
        Places placed;
        double needed;
    };
    // Sheet 1600: the upper guard starts at 1500.
    const std::vector<Case> cases = {
        {"free defaults kept", {100, 500, 1000, 1500}, {{300, 20}}, true, {100, 500, 1000, 1500}, -9999},
        {"free defaults too close", {100, 500, 600, 1500}, {{300, 20}}, false, {100, 500, 600, 1500}, 925 + 45},
        // 101..104 has no grid place; 496..1500 gives 500, then thirds 833 and 1167.
        {"a window 101 to 104", {100, 500, 1000, 1500}, {{50, 51}, {300, 196}}, true, {500, 833, 1167, 1500}, -9999},
        {"a window 100 to 105", {100, 300, 1000, 1500}, {{50, 50}, {300, 195}}, true, {100, 567, 1033, 1500}, -9999},
        // Clamp 2's third (567) on a hit: a quarter of the span (350) from clamp 1, twice that from clamp 4.
        {"clamp 2, a quarter", {100, 300, 1000, 1500}, {{50, 50}, {300, 195}, {570, 30}}, true, {100, 495, 1033, 1500},
         -9999},
        {"clamp 2, a sixth", {100, 300, 1000, 1500}, {{50, 50}, {252.5, 147.5}, {620, 180}}, true,
         {100, 400, 1033, 1500}, -9999},
        // Clamp 2 at the least gap (330, the window's end); clamp 3's third (1033) on the hit, so
        // a quarter of the span from clamp 2 and clamp 4, from the last window down.
        {"clamp 2, the least gap; clamp 3, a quarter", {100, 200, 1000, 1500}, {{50, 50}, {202.5, 97.5}, {682.5, 352.5}},
         true, {100, 330, 1035, 1500}, -9999},
        // Windows 100..105 and 1300..1500: no place for clamp 2; past the hit end 1300.
        {"no place for clamp 2", {100, 300, 1000, 1500}, {{50, 50}, {702.5, 597.5}}, false, {100, 300, 1000, 1500},
         1500 + 45},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.what);
        run().SheetX = 1600;
        run().PartMaxX = 1500;
        Clamps(kFour, k.defaults);
        const ClampSearchResult result = Search(k.hits);
        EXPECT_EQ(result.Found, k.found);
        EXPECT_EQ(result.NeededLength, k.needed);
        EXPECT_EQ(Positions(), Singles(k.placed));
    }
}

TEST_F(SearchTest, FourClampCandidatesComeBySpanThenFirstThenLastThenThirdClamp) {
    // Stroke 600: two moves for every candidate. The defaults cost 3 (910 on a hit, and 2200
    // after the planned move), so the first candidate of cost 2 is kept against all later ones.
    suite.SpecValue[15] = 600;
    run().PartMaxX = 2900;
    Plan({900});
    Clamps({{100, 1200}, {200, 1300}, {300, 1300}, {400, 1300}}, {100, 500, 910, 1300});
    const ClampSearchResult result = Search({{2200, 20}, {910, 5}});
    EXPECT_TRUE(result.Found);
    EXPECT_EQ(Positions(), (std::vector<float>{100, 500, 900, 1300}));
    EXPECT_EQ(Moves(), (std::vector<double>{600, 600}));
    const std::vector<std::string> shown = Candidates();
    ASSERT_GE(shown.size(), 12u);
    // Span 400 (a third of 1200), then 350; clamp 2 a span after clamp 1, no two clamps closer
    // than the span.
    EXPECT_EQ(std::vector<std::string>(shown.begin(), shown.begin() + 12),
              (std::vector<std::string>{"100 500 900 1300", "100 450 950 1300", "100 450 900 1300", "100 450 850 1300",
                                        "100 450 800 1300", "100 450 900 1250", "100 450 850 1250", "100 450 800 1250",
                                        "100 450 850 1200", "100 450 800 1200", "100 450 800 1150",
                                        "150 500 950 1300"}));
}

}  // namespace
}  // namespace tarnivex::test
