#include <gtest/gtest.h>

#include <functional>

#include "common/text_format.h"
#include "drawing/entity_helpers.h"
#include "emitter_fixture.h"
#include "fixtures/drawing_builder.h"
#include "program/post/emitters/tool_sequence.h"
#include "program/post/loop/element_loop.h"
#include "program/post/state/tool_lookup.h"

namespace tarnivex {
namespace {

using test::Emitting;

SequenceTool Line(const std::string& letter, const std::string& description, float d1, float d2,
                  const std::string& angle, std::int16_t type, std::int16_t station) {
    SequenceTool t;
    t.ShapeCode = letter;
    t.Description = description;
    t.Dims = {d1, d2, 0, 0};
    t.AngleText = angle;
    t.TypeNumber = type;
    t.Station = station;
    return t;
}

StationRecord Tool(const std::string& letter, const std::string& description, float d1, float d2, std::int16_t type,
                   std::int16_t typeClass, float offset = 0) {
    StationRecord t = test::MakeTool(letter, d1, d2, typeClass);
    t.Description = "  " + description;
    t.Description.resize(StationRecord::kDescriptionWidth, ' ');
    t.Station.TypeNumber = type;
    t.AngleOffset = offset;
    return t;
}

void Sequence(Emitting& t, std::vector<SequenceTool> tools) {
    t.run.Sequence.Tools = std::move(tools);
    t.run.ToolCount = static_cast<std::int16_t>(t.run.Sequence.Tools.size());
}

TEST(ToolSequence, TheMatchingLineGivesTheStationAndItsTexts) {
    Emitting t;
    Sequence(t, {Line("A", "ROUND 10", 10, 0, "0", 1, 3), Line("D", "RECT 20X5", 20, 5, "idx", 2, 12),
                 Line("D", "RECT 20X5", 20, 5, "90", 1, 7), Line("B", "SQUARE 8", 8, 0, "0", 1, 18)});
    const RegisterBanks& r = t.run.Banks;
    StationRecord rect = Tool("D", "RECT 20X5", 20, 5, 1, 10, 90);
    ReadToolSequence(t.c, rect);
    EXPECT_EQ(r.M[0], 7);
    EXPECT_EQ(r.M[14], 7);
    EXPECT_EQ(r.S[25], "7");
    EXPECT_EQ(r.S[26], "STN7");
    EXPECT_EQ(r.S[27], "RECT 20X5");
    EXPECT_EQ(r.P[60], 20);
    EXPECT_EQ(r.P[61], 5);
    EXPECT_EQ(r.P[64], 90);
    EXPECT_EQ(r.P[67], 10);
    EXPECT_EQ(r.P[57], 7);
    EXPECT_EQ(r.S[28], "7");
    EXPECT_EQ(r.MMemory[12], -999);
    // The description is trimmed in place and the tool becomes the current one.
    EXPECT_EQ(TrimBlanks(rect.Description), "RECT 20X5");
    EXPECT_EQ(rect.Description.substr(0, 9), "RECT 20X5");
    EXPECT_EQ(t.run.CurrentTool, rect);

    // A station whose class turns the tool matches the "idx" line, whatever its angle.
    StationRecord indexed = Tool("D", "RECT 20X5", 20, 5, 2, 20, 45);
    ReadToolSequence(t.c, indexed);
    EXPECT_EQ(r.M[0], 12);
    // The second tool change leaves the first tool's station and text.
    EXPECT_EQ(r.P[57], 7);
    EXPECT_EQ(r.S[28], "7");

    // A tool the sequence does not list: station 0, empty texts; S(27) is the last line read.
    StationRecord other = Tool("B", "SQUARE 8", 8.5f, 0, 1, 10);
    t.run.Banks.MMemory[0] = 12;
    ReadToolSequence(t.c, other);
    EXPECT_EQ(r.M[0], 0);
    EXPECT_EQ(r.S[25], "");
    EXPECT_EQ(r.S[26], "");
    EXPECT_EQ(r.S[27], "SQUARE 8");
    EXPECT_EQ(r.P[184], -12 + 20);
}

TEST(ToolSequence, OnlyTheToolLinesThatTheCountCoversAreSearched) {
    Emitting t;
    Sequence(t, {Line("A", "ROUND 10", 10, 0, "0", 1, 3), Line("B", "SQUARE 8", 8, 0, "0", 1, 18)});
    t.run.ToolCount = 1;
    StationRecord square = Tool("B", "SQUARE 8", 8, 0, 1, 10);
    ReadToolSequence(t.c, square);
    EXPECT_EQ(t.run.Banks.M[0], 0);
}

TEST(ToolSequence, TurretStepsGoTheShorterWayWhenAsked) {
    const struct {
        float from;
        const char* textB;
        float p192;
        float steps;
    } cases[] = {
        {18, "3", -1, 5}, {18, "3", 0, 5},   {3, "18", -1, -5}, {3, "18", 0, 15},
        {0, "10", -1, 10}, {0, "11", -1, -9}, {5, "5", -1, 0},   {0, "", -1, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.from << " to " << c.textB << " P192 " << c.p192);
        Emitting t;
        t.suite.Stations.TurretLayout[4].Text2 = c.textB;
        Sequence(t, {Line("A", "ROUND 10", 10, 0, "0", 1, 4)});
        t.run.Banks.MMemory[0] = c.from;
        t.run.Banks.P[192] = c.p192;
        StationRecord round = Tool("A", "ROUND 10", 10, 0, 1, 10);
        ReadToolSequence(t.c, round);
        EXPECT_EQ(t.run.Banks.P[184], c.steps);
    }
}

TEST(ToolSequence, ToolCodesOfTheControlThatPrintsThem) {
    const struct {
        const char* letter;
        float d1, d2, angle;
        const char* code;
    } cases[] = {
        {"D", 10, 5, 90, "T1240050001000"},  {"D", 10, 5, 270, "T1240050001000"}, {"D", 10, 5, 0, "T1240100000500"},
        {"D", 10, 5, 360, "T1240100000500"}, {"A", 123.456f, 0, 45, "T12112346"},  {"B", 8, 0, 180, "T12300800"},
        {"B", 8, 0, 45, "T129T12"},          {"F", 20, 10, 180, "T1280200001000"}, {"F", 20, 10, 90, "T1270200001000"},
        {"F", 20, 10, 30, "T129T12"},        {"J", 20, 0, 0, "T129T12"},           {"A", 5000, 0, 0, "T121500000"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.letter << " " << c.d1 << " at " << c.angle);
        StationRecord tool = Tool(c.letter, "X", c.d1, c.d2, 1, 10, c.angle);
        EXPECT_EQ(ToolCode(tool, "T12"), c.code);
    }
    // Only a control that prints them (P9 = 5) gets the code.
    Emitting t;
    t.suite.Stations.TurretLayout[7].Text2 = "T12";
    Sequence(t, {Line("D", "RECT", 10, 5, "90", 1, 7)});
    StationRecord rect = Tool("D", "RECT", 10, 5, 1, 10, 90);
    ReadToolSequence(t.c, rect);
    EXPECT_EQ(t.run.Banks.S[17], "");
    t.run.Banks.P[9] = 5;
    ReadToolSequence(t.c, rect);
    EXPECT_EQ(t.run.Banks.S[17], "T1240050001000");
}

TEST(ToolSequence, TotalsOfTheToolLeftGoToItsStation) {
    Emitting t;
    Sequence(t, {Line("A", "ROUND 10", 10, 0, "0", 1, 3)});
    RegisterBanks& r = t.run.Banks;
    for (int k = 1; k <= 4; ++k) r.P[static_cast<std::size_t>(203 + k)] = static_cast<float>(k * 10);
    StationRecord round = Tool("A", "ROUND 10", 10, 0, 1, 10);
    ReadToolSequence(t.c, round);  // no tool before it: nothing added
    for (const auto& row : t.run.PerToolTable) EXPECT_EQ(row, (std::array<float, 5>{}));
    r.MMemory[0] = 6.5f;  // halves to even: station 6
    ReadToolSequence(t.c, round);
    EXPECT_EQ(t.run.PerToolTable[6], (std::array<float, 5>{0, 10, 20, 30, 40}));
}

TEST(ToolSequence, AStationOutsideTheTurretStopsTheRun) {
    Emitting t;
    Sequence(t, {Line("A", "ROUND 10", 10, 0, "0", 1, 3), Line("B", "SQUARE 8", 8, 0, "0", 1, 21)});
    StationRecord square = Tool("B", "SQUARE 8", 8, 0, 1, 10);
    EXPECT_EQ(t.StopOf([&] { ReadToolSequence(t.c, square); }),
              "Station 21 on line 3 of /prog/Program.seq is not in the machine's turret");
    Sequence(t, {Line("B", "SQUARE 8", 8, 0, "0", 1, -2)});
    EXPECT_EQ(t.StopOf([&] { ReadToolSequence(t.c, square); }),
              "Station -2 on line 2 of /prog/Program.seq is not in the machine's turret");
    // The tool left behind must be in the per-tool table too.
    Sequence(t, {Line("B", "SQUARE 8", 8, 0, "0", 1, 2)});
    t.run.Banks.MMemory[0] = 40;
    EXPECT_EQ(t.StopOf([&] { ReadToolSequence(t.c, square); }),
              "Station 40 of the tool in use before is outside the machine's 20 stations");
}

// The elements of one tool take the line found for its first one; the search is made again when
// anything it compares differs: the tool, the lines, the count, or the station's text B.
TEST(ToolSequence, TheLineFoundForAToolIsTakenAgainOnlyWhileNothingItComparesHasChanged) {
    Emitting t;
    Sequence(t, {Line("A", "ROUND 10", 10, 0, "0", 1, 3), Line("A", "ROUND 10", 10, 0, "90", 1, 5),
                 Line("A", "ROUND 10", 10, 0, "idx", 1, 6)});
    const RegisterBanks& r = t.run.Banks;
    StationRecord round = Tool("A", "ROUND 10", 10, 0, 1, 10);
    const struct {
        const char* what;
        std::function<void()> change;
        float station;
    } steps[] = {
        {"first", [] {}, 3},
        {"the same tool again", [] {}, 3},
        {"blanks in front of its description", [&] { round.Description = "  " + round.Description.substr(0, 62); }, 3},
        {"turned by its offset", [&] { round.AngleOffset = 90; }, 5},
        {"on a station that turns it", [&] { round.Station.TypeClass = 20; }, 6},
        {"back on a plain station", [&] { round.Station.TypeClass = 10; }, 5},
        {"its offset back", [&] { round.AngleOffset = 0; }, 3},
        {"a count that leaves its line out", [&] { t.run.ToolCount = 0; }, 0},
        {"the count back", [&] { t.run.ToolCount = 3; }, 3},
        {"other lines", [&] { Sequence(t, {Line("A", "ROUND 10", 10, 0, "0", 1, 9)}); }, 9},
        {"another size", [&] { round.Dims(1) = 10.5f; }, 0},
    };
    for (const auto& step : steps) {
        SCOPED_TRACE(step.what);
        step.change();
        ReadToolSequence(t.c, round);
        EXPECT_EQ(r.M[0], step.station);
        EXPECT_EQ(round.Description.substr(0, 9), "ROUND 10 ");
    }
    // The station's text B is read again when it changes.
    round.Dims(1) = 10;
    t.run.Banks.MMemory[0] = 2;
    ReadToolSequence(t.c, round);
    EXPECT_EQ(r.P[184], 9 - 2);
    t.suite.Stations.TurretLayout[9].Text2 = "12";
    ReadToolSequence(t.c, round);
    EXPECT_EQ(r.P[184], 12 - 2);
    EXPECT_EQ(r.S[25], "12");
    // Elements without a tool between those of one tool: each keeps its own line.
    StationRecord none;
    ClearStationRecord(none);
    for (int i = 0; i < 3; ++i) {
        ReadToolSequence(t.c, none);
        EXPECT_EQ(r.M[0], 0);
        ReadToolSequence(t.c, round);
        EXPECT_EQ(r.M[0], 9);
    }
}

// S(27) holds the line's description as a program can carry it, "(", ")" and "%" replaced:
// when the line is found, when it answers again, and after the definition changed S(27).
TEST(ToolSequence, TheDescriptionWrittenIsTheLinesMadeSafeEveryTime) {
    Emitting t;
    Sequence(t, {Line("A", "ROUND (10%)", 10, 0, "0", 1, 3), Line("B", "SQUARE 8", 8, 0, "0", 1, 18)});
    RegisterBanks& r = t.run.Banks;
    StationRecord round = Tool("A", "ROUND (10%)", 10, 0, 1, 10);
    StationRecord square = Tool("B", "SQUARE 8", 8, 0, 1, 10);
    StationRecord other = Tool("C", "OTHER", 7, 0, 1, 10);
    const struct {
        const char* what;
        StationRecord* tool;
        const char* before;  // S(27) as the definition left it, or null
        const char* written;
    } steps[] = {
        {"found", &round, nullptr, "ROUND _10__"},
        {"answering again", &round, nullptr, "ROUND _10__"},
        {"again after the definition set S(27)", &round, "(SET)", "ROUND _10__"},
        {"another line", &square, nullptr, "SQUARE 8"},
        {"back to the first", &round, "SQUARE 8", "ROUND _10__"},
        {"a tool no line lists: the last line read", &other, nullptr, "SQUARE 8"},
        {"the first once more", &round, nullptr, "ROUND _10__"},
    };
    for (const auto& step : steps) {
        SCOPED_TRACE(step.what);
        if (step.before) r.S[27] = step.before;
        ReadToolSequence(t.c, *step.tool);
        EXPECT_EQ(r.S[27], step.written);
    }
    // The line itself keeps its description for the search.
    EXPECT_EQ(t.run.Sequence.Tools[0].Description, "ROUND (10%)");
    t.run.ToolCount = 0;
    ReadToolSequence(t.c, round);
    EXPECT_EQ(r.S[27], "") << "no line searched";
}

// The current tool holds the texts of the tool made current last, also where the line found
// earlier answers again and where more tools come and go than lines are remembered.
TEST(ToolSequence, TheCurrentToolHoldsTheTextsOfTheToolMadeCurrentLast) {
    Emitting t;
    Sequence(t, {Line("A", "ROUND 10", 10, 0, "0", 1, 3), Line("B", "SQUARE 10", 10, 0, "0", 2, 5),
                 Line("D", "RECT 20X5", 20, 5, "0", 3, 6)});
    std::vector<StationRecord> tools = {Tool("A", "ROUND 10", 10, 0, 1, 10), Tool("B", "SQUARE 10", 10, 0, 2, 10),
                                        Tool("D", "RECT 20X5", 20, 5, 3, 10), Tool("A", "ROUND 12", 12, 0, 1, 10),
                                        Tool("F", "OBROUND 9", 9, 4, 4, 10), Tool("C", "OTHER", 7, 0, 5, 10)};
    StationRecord none;
    ClearStationRecord(none);
    tools.push_back(none);
    const int order[] = {0, 0, 1, 0, 1, 2, 3, 4, 5, 0, 0, 6, 0, 5, 4, 3, 2, 1, 0, 1, 1, 6, 6, 2, 0, 3, 3, 5, 0};
    for (const int i : order) {
        SCOPED_TRACE(i);
        StationRecord& tool = tools[static_cast<std::size_t>(i)];
        ReadToolSequence(t.c, tool);
        EXPECT_EQ(t.run.CurrentTool.ShapeCode, tool.ShapeCode);
        EXPECT_EQ(t.run.CurrentTool.Description, tool.Description);
        EXPECT_TRUE(t.run.CurrentTool == tool) << "every field of the tool made current";
        EXPECT_FALSE(ToolChanged(t.run, tool));
    }
}

// A tool change told that the tool's texts are the current tool's, as the element loop tells
// it, leaves everything as one that compares them: tools alike in their numbers and apart in
// their texts, descriptions equal only once trimmed, a station that turns the tool.
TEST(ToolSequence, TextsKnownCurrentChangeNothingAgainstComparingThem) {
    Emitting told, plain;
    for (Emitting* t : {&told, &plain}) {
        Sequence(*t, {Line("A", "ROUND 10", 10, 0, "0", 1, 3), Line("A", "ROUND 10B", 10, 0, "0", 1, 5),
                      Line("A", "ROUND 10", 10, 0, "idx", 1, 6), Line("B", "ROUND 10", 10, 0, "0", 1, 7)});
    }
    std::vector<StationRecord> tools = {Tool("A", "ROUND 10", 10, 0, 1, 10), Tool("A", "ROUND 10B", 10, 0, 1, 10),
                                        Tool("A", "ROUND 10", 10, 0, 1, 20), Tool("B", "ROUND 10", 10, 0, 1, 10),
                                        Tool("A", "ROUND 10", 10, 0, 1, 10), Tool("A", "ROUND 10C", 10, 0, 1, 10),
                                        Tool("A", "ROUND 10B", 10, 0, 1, 20)};
    for (std::size_t i = 0; i < 4; ++i) {  // the first four as the loop meets them again: trimmed already
        tools[i].Description = tools[i].Description.substr(2) + "  ";
    }
    StationRecord none;
    ClearStationRecord(none);
    tools.insert(tools.begin() + 6, none);
    std::vector<StationRecord> same = tools;
    const int order[] = {0, 0, 1, 1, 0, 4, 4, 0, 2, 2, 0, 3, 3, 1, 7, 6, 6, 0, 5, 5, 4, 0, 2, 1, 3, 0, 0, 6, 1, 1,
                         6, 0, 7, 0, 2, 7, 2, 0, 1, 6, 1};
    for (const int i : order) {
        SCOPED_TRACE(i);
        StationRecord& a = tools[static_cast<std::size_t>(i)];
        StationRecord& b = same[static_cast<std::size_t>(i)];
        bool sameTexts = false;
        EXPECT_EQ(ToolChanged(told.run, a, &sameTexts), ToolChanged(plain.run, b));
        ReadToolSequence(told.c, a, sameTexts);
        ReadToolSequence(plain.c, b);
        const RegisterBanks& x = told.run.Banks;
        const RegisterBanks& y = plain.run.Banks;
        EXPECT_EQ(x.M[0], y.M[0]);
        EXPECT_EQ(x.P[184], y.P[184]);
        EXPECT_EQ(x.P[67], y.P[67]);
        for (const int k : {25, 26, 27}) EXPECT_EQ(x.S[static_cast<std::size_t>(k)], y.S[static_cast<std::size_t>(k)]);
        EXPECT_EQ(a.Description, b.Description);
        EXPECT_EQ(told.run.CurrentTool.ShapeCode, plain.run.CurrentTool.ShapeCode);
        EXPECT_EQ(told.run.CurrentTool.Description, plain.run.CurrentTool.Description);
    }
}

// The word-wise comparison answers as plain equality does: every length up to past the
// description's width, equal texts and texts differing in one byte at each place.
TEST(ToolSequence, TextsComparedInPlaceAnswerAsPlainEquality) {
    for (std::size_t n = 0; n <= StationRecord::kDescriptionWidth + 9; ++n) {
        std::string a(n, ' ');
        for (std::size_t i = 0; i < n; ++i) a[i] = static_cast<char>('A' + (i * 7) % 26);
        const std::string same = a;
        EXPECT_TRUE(SameText(a, same)) << n;
        std::string longer = a + "X";
        EXPECT_EQ(SameText(a, longer), a == longer) << n;
        for (std::size_t i = 0; i < n; ++i) {
            for (const char c : {'\0', static_cast<char>(a[i] ^ 1), static_cast<char>(a[i] ^ 0x80)}) {
                std::string b = a;
                b[i] = c;
                EXPECT_EQ(SameText(a, b), a == b) << n << " at " << i;
                std::string to = a;
                SetText(to, b);
                EXPECT_EQ(to, b) << n << " at " << i;
            }
        }
    }
}

}  // namespace
}  // namespace tarnivex

namespace tarnivex {
namespace {

// Whether the sequence gives a tool a station, asked before library tooling is posted: as the
// tool change will look it up, and without a station for a cutting head's tool.
TEST(ToolSequence, ASequenceHoldsAToolAsTheToolChangeFindsIt) {
    Emitting t;
    Sequence(t, {Line("A", "ROUND 10", 10, 0, "0", 1, 3), Line("D", "RECT 20X5", 20, 5, "idx", 2, 12),
                 Line("D", "RECT 20X5", 20, 5, "90", 1, 7)});
    const struct {
        const char* what;
        StationRecord tool;
        bool held;
    } cases[] = {
        {"a listed tool, blanks around its description", Tool("A", "ROUND 10", 10, 0, 1, 10), true},
        {"a round tool at any offset", Tool("A", "ROUND 10", 10, 0, 1, 10, 45), true},
        {"another size", Tool("A", "ROUND 10", 10.5f, 0, 1, 10), false},
        {"another description", Tool("A", "ROUND 10A", 10, 0, 1, 10), false},
        {"another station type", Tool("A", "ROUND 10", 10, 0, 2, 10), false},
        {"at the offset of its line", Tool("D", "RECT 20X5", 20, 5, 1, 10, 90), true},
        {"at another offset", Tool("D", "RECT 20X5", 20, 5, 1, 10, 0), false},
        {"on a station that turns it, at any offset", Tool("D", "RECT 20X5", 20, 5, 2, 20, 30), true},
        {"a cutting head's tool", Tool("P", "LASER", 0.2f, 0, 5, 1), true},
    };
    for (const auto& c : cases) EXPECT_EQ(SequenceHoldsTool(t.run, c.tool), c.held) << c.what;
    // Only the lines the tool count covers.
    t.run.ToolCount = 2;
    EXPECT_FALSE(SequenceHoldsTool(t.run, Tool("D", "RECT 20X5", 20, 5, 1, 10, 90)));
}

}  // namespace
}  // namespace tarnivex
