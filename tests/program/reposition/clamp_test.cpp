// The clamp layout: default clamps, short gaps, the moves, the layout before the search, the
// kinds of failure, and the report with its flag line.
#include <gtest/gtest.h>

#include <vector>

#include "program/reposition/clamp_calculation.h"
#include "program/reposition/clamp_search.h"
#include "reposition_fixture.h"

namespace tarnivex::test {
namespace {

// The fixture machine: X -20..2520 (travel 2500), clamps of width 80 at [100 c, 100 c + 1100],
// gap 200, reposition Y 50..1200. Each test changes what its case needs.
class ClampTest : public RepositionTest {
protected:
    // The base SetUp goes first because it builds the suite tree and the run state that LoadSetup
    // then fills. The part end of 1400 lies inside the first zone, which ends at 2520, so a test
    // that changes nothing gets no moves. The tests that pass their own search raise the hit point
    // count above zero.
    void SetUp() override {
        RepositionTest::SetUp();
        LoadSetup();
        run().SheetX = 1500;
        run().SheetY = 1000;
        run().PartMaxX = 1400;
        run().HitPointCount = 0;
    }
    // Clamps are numbered from 1 and entry 0 stays untouched; the array has five entries, so n may
    // be at most 4. A range list shorter than n replaces only the first clamps' limits: without
    // one, clamp 2 gets 200 to 1300.
    void Clamps(int n, std::vector<std::pair<float, float>> ranges = {}) {
        run().ClampsInUse = static_cast<std::int16_t>(n);
        for (int i = 1; i <= n; ++i) {
            RunClamp& clamp = run().MachineClamps[static_cast<std::size_t>(i)];
            clamp.MinPosition = static_cast<float>(100 * i);
            clamp.MaxPosition = static_cast<float>(100 * i + 1100);
            if (static_cast<std::size_t>(i) <= ranges.size()) {
                clamp.MinPosition = ranges[static_cast<std::size_t>(i - 1)].first;
                clamp.MaxPosition = ranges[static_cast<std::size_t>(i - 1)].second;
            }
        }
    }
    std::vector<float> Positions(int n) {
        std::vector<float> p;
        for (int i = 1; i <= n; ++i) p.push_back(run().MachineClamps[static_cast<std::size_t>(i)].Position);
        return p;
    }
    // Only the moves up to RepositionCount belong to the current layout, and they too are numbered
    // from 1.
    std::vector<double> Moves() {
        std::vector<double> m;
        for (int i = 1; i <= run().RepositionCount; ++i) m.push_back(run().RepositionMoves[static_cast<std::size_t>(i)]);
        return m;
    }
    // A layout that does not work out still returns a success status and carries its reason in
    // FailKind, so the check here covers only the preparation itself. The context refers to the
    // current run state, which is why Positions and Moves can read the results through run()
    // afterwards.
    ClampLayout Prepare(int n, const ClampSearch& search = ClampSearchFor(2)) {
        ClampLayout layout;
        RepositionContext c = Context();
        EXPECT_TRUE(Succeeded(PrepareClampSearch(c, n, search, layout)));
        return layout;
    }
    // A search that finds nothing, or places the clamps, and notes where they stood when called.
    ClampSearch Search(bool found, double needed = -9999) {
        // The closure writes to this test's seen, so it must not outlive the test. The positions
        // are taken before the result is filled in, and each call replaces those of the call
        // before.
        return [this, found, needed](RepositionContext& c, ClampSearchResult& result) {
            seen = Positions(c.run.ClampsInUse);
            result.Found = found;
            result.NeededLength = needed;
            return Status::Success();
        };
    }
    std::vector<float> seen;
};

TEST_F(ClampTest, TheDefaultLayoutFollowsTheSheetEndInsideTheFirstZoneAndTheZoneEndBeyondIt) {
    struct Case {
        int clamps;
        float sheetX;
        double travelOffset, zoneEnd;
        std::vector<std::pair<float, float>> ranges;
        std::vector<float> expected;
        int failKind;
    };
    // The default places are 100 from the sheet start and 100 short of the sheet end: 1500 gives
    // 1400, and 1505 comes down to the same 1400. Inner clamps divide the span evenly, so 100 and
    // 1400 put a third clamp at 750, and two inner ones 1300 / 3 from either end. For a sheet of
    // 300 the last clamp goes to 300 - 40 = 260, only 160 from the first and under the gap of 200,
    // hence kind 1.
    const std::vector<Case> cases = {
        {2, 1500, 0, 2000, {{100, 1200}, {200, 1500}}, {100, 1400}, 0},
        {2, 1505, 0, 2000, {{100, 1200}, {200, 1500}}, {100, 1400}, 0},
        // Ends beyond the zone: the zone end decides, then the limit.
        {2, 3000, 20, 2520, {}, {100, 1300}, 0},
        {2, 2500, 20, 2520, {{100, 1200}, {200, 3000}}, {100, 2400}, 0},
        // Limits: the first clamp raised to its least place.
        {2, 1500, 0, 2000, {{150, 1200}, {200, 1500}}, {150, 1400}, 0},
        {3, 1500, 0, 2000, {{100, 1200}, {200, 1300}, {300, 1400}}, {100, 750, 1400}, 0},
        {4, 1500, 0, 2000, {{100, 1200}, {200, 1300}, {300, 1400}, {400, 1500}},
         {100, static_cast<float>(100 + 1300.0 / 3), static_cast<float>(1400 - 1300.0 / 3), 1400}, 0},
        // Too close: pulled to the first clamp's least place and the sheet end less a half clamp.
        {2, 300, 20, 2520, {}, {100, 260}, 1},
        {2, 700, 20, 2520, {}, {100, 600}, 0},
        // A short zone: the last clamp goes to the sheet end, held at its most before the inner
        // clamp is set between.
        {3, 3000, 0, 500, {{100, 1200}, {200, 1300}, {300, 1400}}, {100, 750, 1400}, 0},
        {2, 3000, 0, 300, {{100, 1200}, {200, 1300}}, {100, 1300}, 0},
        {4, 3000, 0, 500, {{100, 1200}, {200, 1300}, {300, 1400}, {400, 1500}},
         {100, static_cast<float>(100 + 1400.0 / 3), static_cast<float>(1500 - 1400.0 / 3), 1500}, 0},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(std::to_string(k.clamps) + " clamps, sheet " + std::to_string(k.sheetX));
        Clamps(k.clamps, k.ranges);
        run().SheetX = k.sheetX;
        // Keeping the part end 1 mm inside the zone rules out moves, so every case shows the
        // default layout alone, even where the sheet itself runs past the zone.
        run().PartMaxX = k.zoneEnd - 1;
        run().TravelOffset = k.travelOffset;
        run().ZoneEnd = k.zoneEnd;
        run().TravelLength = k.zoneEnd - k.travelOffset;
        const ClampLayout layout = Prepare(k.clamps);
        // The comparison is exact, which is why the thirds in the table are worked out in double
        // and cast to float just as the positions are stored.
        EXPECT_EQ(Positions(k.clamps), k.expected);
        EXPECT_EQ(layout.FailKind, k.failKind);
        EXPECT_EQ(run().RepositionCount, 0);
    }
}

TEST_F(ClampTest, TheGapTooShortNamesTheSheetLengthOfTheLastClampsLeastPlace) {
    Clamps(2);
    run().SheetX = 300;
    const ClampLayout layout = Prepare(2);
    EXPECT_EQ(layout.FailKind, 1);
    // Least place 200 of the last clamp, 40 for half its width of 80, and 5 on top.
    EXPECT_EQ(layout.RequiredLength, 200 + 40 + 5);
}

TEST_F(ClampTest, RepositionYIsHalfTheSheetWidthWithinTheMachineBounds) {
    Clamps(2);
    // Half of 60 is 30, raised to the lower bound 50; half of 3000 is 1500, cut to 1200. Half of
    // 101 stays 50.5, so the value is not rounded to whole millimetres.
    for (const auto& [sheetY, y] : std::vector<std::pair<float, double>>{{1000, 500}, {60, 50}, {3000, 1200}, {101, 50.5}}) {
        run().SheetY = sheetY;
        Prepare(2);
        EXPECT_EQ(run().RepositionY, y) << sheetY;
    }
}

// The moves stop as soon as the part end is inside the zone, even if sheet is left over: a part
// end of 2521 needs one move of 1000 although the sheet reaches 4000. Otherwise they add up to the
// sheet length less 2500, so 5220 gives 2720 as 1000, 1000 and 720.
TEST_F(ClampTest, MovesAreWholeTravelsButTheLastWhichBringsTheSheetEndIn) {
    struct Case {
        float sheetX;
        double partMaxX;
        std::vector<double> moves;
    };
    // Last clamp at most 1300: K = 2520 - 1300, R = sheet + 20 - K.
    const std::vector<Case> cases = {
        {2500, 2520, {}},
        {4000, 2521, {1000}},
        {4000, 3990, {1000, 500}},
        {2600, 2590, {100}},
        {6000, 5990, {1000, 1000, 1000, 500}},
        {5500, 5490, {1000, 1000, 1000}},  // R - C equals the travel: a whole one
        {5220, 5200, {1000, 1000, 720}},
    };
    Clamps(2);
    run().TravelLength = 1000;
    for (const Case& k : cases) {
        SCOPED_TRACE(k.partMaxX);
        run().SheetX = k.sheetX;
        run().PartMaxX = k.partMaxX;
        Prepare(2);
        EXPECT_EQ(Moves(), k.moves);
        // After the preparation the zone index stands at the last zone, which has the same number
        // as the count of moves.
        EXPECT_EQ(run().ZoneIndex, run().RepositionCount);
    }
}

// With the zone from 200 to 2040, an inset of 27 puts the first clamp at 200 + 20 + 10 = 230 and
// the last at 2040 - 27 = 2013, lowered to 2010. For 29.6 the tens come from the unrounded value
// and the units from the rounded 30, which adds nothing: 200 + 20 = 220.
TEST_F(ClampTest, BeforeTheSearchTheClampsStandInsetFromTheZone) {
    struct Case {
        double inset;
        float first;
        float last;
    };
    // The first clamp's offset from the zone start: the tens of the inset, then 5 or 10 more by
    // the units of its rounded value; the last clamp on the 5 mm grid below the zone end.
    const std::vector<Case> cases = {
        {20, 220, 2020}, {23.4, 225, 2015}, {25, 225, 2015}, {27, 230, 2010}, {29.6, 220, 2010}, {24.5, 225, 2015},
    };
    Clamps(2, {{0, 3000}, {0, 3000}});
    run().ZoneStart = 200;
    run().ZoneEnd = 2040;
    run().SheetX = 3000;
    // The part end of 2900 is past the zone end of 2040, which makes this a layout of more than
    // one zone; the inset places apply only then.
    run().PartMaxX = 2900;
    run().TravelLength = 1000;
    run().HitPointCount = 3;
    for (const Case& k : cases) {
        SCOPED_TRACE(k.inset);
        run().ClampInset = k.inset;
        Prepare(2, Search(true));
        EXPECT_EQ(seen, (std::vector<float>{k.first, k.last}));
    }
    // One zone: the default layout goes to the search as it is.
    run().PartMaxX = 2000;
    run().ClampInset = 27;
    run().SheetX = 1500;
    Prepare(2, Search(true));
    // The least place is 0 here, so the 100 is the default place itself and not a limit, and the
    // inset of 27 leaves no trace.
    EXPECT_EQ(seen, (std::vector<float>{100, 1400}));
}

// When the search finds nothing, the clamps are set anew and judged by their gap. In one zone the
// last stands half a clamp inside the sheet end: 1000 gives 960, far enough from 160, while 300
// gives 260 and kind 1. If the last clamp's limit is 300, it cannot reach 160 + 200 = 360 on any
// sheet, which is kind 2.
TEST_F(ClampTest, ASearchThatFindsNothingGivesTheKindOfFailure) {
    struct Case {
        const char* what;
        float sheetX;
        double partMaxX;
        float lastMax;
        // A needed length from the search turns kind 2 into kind 1, and under kind 1 the smaller
        // length wins: 380 beats 405, 2400 does not. The -9999 has to count as no length, or it
        // would win that comparison.
        double needed;
        int failKind;
        double requiredLength;
        std::vector<float> clamps;
    };
    // Least places 100 and 200; dodge 60, clearance 200, inset 60: one zone needs 405.
    const std::vector<Case> cases = {
        {"one zone, room enough", 1000, 900, 1300, -9999, 0, 405, {160, 960}},
        {"one zone, sheet too short", 300, 250, 1300, -9999, 1, 405, {160, 260}},
        {"one zone, past the last clamp", 300, 250, 300, -9999, 2, 10000, {160, 260}},
        {"kind 2 with a needed length", 300, 250, 300, 2400, 1, 2400, {160, 260}},
        {"kind 1, the needed length larger", 300, 250, 1300, 2400, 1, 405, {160, 260}},
        {"kind 1, the needed length smaller", 300, 250, 1300, 380, 1, 380, {160, 260}},
        {"placed, a needed length ignored", 1000, 900, 1300, 2400, 0, 405, {160, 960}},
        // Two zones: the first clamp dodges when the sheet barely leaves the zone.
        {"zones, dodge", 2600, 2590, 1300, -9999, 0, 245, {160, 1300}},
        {"zones, no dodge", 3000, 2990, 1300, -9999, 0, 245, {100, 1300}},
        {"zones, clamps too close", 2600, 2590, 300, -9999, 2, 10000, {160, 300}},
        {"zones, too close, needed", 2600, 2590, 300, 2400, 1, 2400, {160, 300}},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.what);
        Clamps(2, {{100, 1200}, {200, k.lastMax}});
        run().SheetX = k.sheetX;
        run().PartMaxX = k.partMaxX;
        run().TravelLength = 1000;
        run().DodgeMove = 60;
        run().ClampClearance = 200;
        run().ClampInset = 60;
        run().HitPointCount = 1;
        const ClampLayout layout = Prepare(2, Search(false, k.needed));
        EXPECT_EQ(layout.FailKind, k.failKind);
        EXPECT_EQ(layout.RequiredLength, k.requiredLength);
        EXPECT_EQ(Positions(2), k.clamps);
    }
}

// The message rounds to three decimals in millimetres and four in inches, without trailing zeros:
// 405 / 25.4 shows as 15.9449. The flag keeps millimetres and full precision in both units. Kind 2
// has no helpful sheet size, so the text leaves it out and the flag holds -999. A depth of 0 drops
// the clamp strip line.
TEST_F(ClampTest, AFailedLayoutIsReportedWithItsFlagLineInMillimetres) {
    struct Case {
        int clamps;
        bool imperial;
        int failKind;
        double requiredLength;
        double depth;
        std::string text;
        std::string flag;
    };
    const std::vector<Case> cases = {
        {2, false, 1, 245, 0, "Auto-Reposition Not Possible\n\nIncrease Sheet Size to 245mm", "0,245,0\r\n"},
        {2, false, 1, 405.12345, 25, "Auto-Reposition Not Possible\n\nIncrease Sheet Size to 405.123mm\nor\nAdd Clamp Strip of 25mm",
         "0,405.12345,25\r\n"},
        {3, false, 2, 10000, 40.5, "Auto-Reposition Not Possible\n\nAdd Clamp Strip of 40.5mm", "0,-999,40.5\r\n"},
        {4, false, 2, 10000, 40, "Auto-Reposition Not Possible\n\nInsure Clamp Strip of 40mm", "0,-999,40\r\n"},
        {4, true, 1, 405, 25,
         "Auto-Reposition Not Possible\n\nIncrease Sheet Size to 15.9449\"\nor\nInsure Clamp Strip of 0.9843\"",
         "0,405,25\r\n"},
        {2, true, 2, 10000, 50.8, "Auto-Reposition Not Possible\n\nAdd Clamp Strip of 2\"", "0,-999,50.8\r\n"},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.text);
        ClampLayout layout{k.failKind, k.requiredLength};
        run().MaxZoneDepth = k.depth;
        EXPECT_EQ(ClampFailureText(run(), k.imperial, k.clamps, layout), k.text);
        EXPECT_EQ(FinishedFlagLine(ClampFailureFlag(run(), layout)) + "\r\n", k.flag);
    }
}

// The two planted work files prove the clean-up, since the calculation has to delete them on its
// way out. AlreadyShown tells the caller that the user has seen the message, so it must not be
// shown again.
TEST_F(ClampTest, TheCalculationReportsAFailureDeletesItsFilesAndWritesTheFlag) {
    Clamps(2);
    run().SheetX = 300;
    run().PartMaxX = 250;
    SuiteTree::WriteLines(Program("Repotemp.2"), {"x"});
    SuiteTree::WriteLines(Program("Repotemp.5"), {"x"});
    ui.Answer(MessageAnswer::Ok);
    RepositionContext c = Context();
    const Status st = CalculateTwoClampPositions(c, ClampSearchFor(2));
    EXPECT_FALSE(st.Ok);
    EXPECT_TRUE(st.AlreadyShown);
    EXPECT_EQ(ui.Texts(), (std::vector<std::string>{"Auto-Reposition Not Possible\n\nIncrease Sheet Size to 245mm"}));
    EXPECT_EQ(Bytes(Program("Finished.flg")), "0,245,0\r\n");
    EXPECT_FALSE(FileExists(Program("Repotemp.2")));
    EXPECT_FALSE(FileExists(Program("Repotemp.5")));
    EXPECT_EQ(status.events, (std::vector<std::string>{"phase Calculating Clamp Positions", "repaint", "phase ",
                                                       "frame 1 hidden", "frame 2 hidden", "frame 3 hidden",
                                                       "frame 4 hidden", "repaint"}));
}

TEST_F(ClampTest, TheCalculationStopsWhereTheMovesCannotBeMade) {
    struct Case {
        const char* what;
        double travel;
        float sheetX;
        double partMaxX;
        int hits;
        std::string cause;
    };
    // A travel of zero or less has to be refused before moves are counted, as no number of them
    // would bring the part in. With a travel of 100 the 8600 sheet needs (8600 - 2500) / 100 = 61
    // moves, one above the limit of 60.
    const std::vector<Case> cases = {
        {"no travel", 0, 4000, 3990, 0, "X Travel Too Short"},
        {"travel below zero", -5, 4000, 3990, 0, "X Travel Too Short"},
        {"61 moves", 100, 8600, 8590, 0, "Too Many Repositions"},
        {"the part beyond the sheet", 1000, 2000, 3000, 0, "Too Many Repositions"},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.what);
        // Install replaces the run state, so the set-up, the clamps and the context must all be
        // made again after it. The scripted answers object stays the same and collects texts over
        // all cases, hence the look at the last text only.
        Install(RepositionMachine{});
        LoadSetup();
        Clamps(2);
        run().SheetX = k.sheetX;
        run().PartMaxX = k.partMaxX;
        run().TravelLength = k.travel;
        run().HitPointCount = k.hits;
        SuiteTree::WriteLines(Program("Repotemp.2"), {"x"});
        ui.Answer(MessageAnswer::Ok);
        RepositionContext c = Context();
        const Status st = CalculateTwoClampPositions(c, ClampSearchFor(2));
        EXPECT_TRUE(st.AlreadyShown);
        ASSERT_FALSE(ui.Texts().empty());
        EXPECT_EQ(ui.Texts().back(), "Auto-Reposition Not Possible\n\n" + k.cause);
        EXPECT_EQ(Bytes(Program("Finished.flg")), "0,-999,-999\r\n");
        EXPECT_FALSE(FileExists(Program("Repotemp.2")));
    }
    // Exactly 60 moves are made.
    Install(RepositionMachine{});
    LoadSetup();
    Clamps(2);
    run().TravelLength = 100;
    run().SheetX = 8500;
    run().PartMaxX = 8490;
    Prepare(2);
    // (8500 - 2500) / 100 = 60, the largest count accepted.
    EXPECT_EQ(run().RepositionCount, 60);
}

}  // namespace
}  // namespace tarnivex::test
