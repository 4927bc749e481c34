// The completion of a processor's drawing: the header's sheet, clamps, material and side
// convention, the chosen tools by tool reference, the dropped kinds, and the exchange files.
#include <gtest/gtest.h>

#include <set>

#include "drawing/drawing_file.h"
#include "drawing/entity_helpers.h"
#include "fixtures/temp_dir.h"
#include "platform/files.h"
#include "reverse/completion.h"

namespace tarnivex::test {
namespace {

using reverse::CompleteDrawing;
using reverse::ReadSheetAndClamps;

// The tool given here (shape A, first dimension 3) differs from what Chosen builds, so comparing
// whole records shows whether completion replaced it. Station.TypeNumber carries the tool
// reference. The first point repeats the code, so an entity can still be recognised after others
// have been dropped around it.
DrawingEntity Entity(std::int16_t code, std::int16_t reference = 0, float angle = 0, std::int16_t side = 0) {
    DrawingEntity e;
    ClearEntity(e);
    e.EntityCode = code;
    e.Tool.Station.TypeNumber = reference;
    e.Tool.Angle = angle;
    e.Tool.ShapeCode = "A";
    e.Tool.Dims(1) = 3;
    e.Side = side;
    e.Points(1) = {static_cast<float>(code), 1};
    return e;
}

// A tool as it sits in the station table. The type class decides how its angle is treated: in
// these tests 25 acts as an indexed station and 12 as a fixed one. The description is padded to 64
// characters (6 + 58).
StationRecord Chosen(char letter, std::int16_t typeClass, float fixed) {
    StationRecord t;
    ClearStationRecord(t);
    t.Defined = -1;
    t.ShapeCode = std::string(1, letter);
    t.Description = "CHOSEN" + std::string(58, ' ');
    t.Dims(1) = 20;
    t.Station = {4, typeClass};
    t.AngleOffset = fixed;
    t.Angle = 7;  // a chosen index angle; the drawing's own angle wins on an indexed station
    return t;
}

class CompletionTest : public ::testing::Test {
protected:
    // Sets up a machine with a 3000 x 1500 sheet, clamp ranges 50 to 400 and 300 to 1200, and a
    // job directory with its exchange files. The checks use EXPECT because a fatal ASSERT returns
    // from the function, which a constructor does not allow.
    CompletionTest() {
        suite.ProgramDirectory = dir.Path();
        suite.SpecValue[7] = 3000;
        suite.SpecValue[8] = 1500;
        suite.ClampCount = 2;
        suite.ClampPositions[1] = {50, 400};
        suite.ClampPositions[2] = {300, 1200};
        suite.DirectionOption = 0;
        suite.Material = {};
        suite.Material.MaterialName = "Steel";
        suite.Material.MaterialThickness = 1.5f;
        suite.Material.DefaultNibbleIncrement = 2.5f;
        drawing = dir / "job/PART1.drw";
        EXPECT_TRUE(MakeDirectories(dir / "job"));
        // The first line names the drawing without its extension and carries a blank, a comma and
        // further text. Completion has to cut that tail to arrive at job/PART1.drw.
        dir.Write("Reverse.pth", dir / "job/PART1 , extra\r\nPART1\r\njob\r\nPunch\r\n");
        for (const char* name : {"Reverse.rnd", "Reverse.sht", "Reverse.trt", "Rvrsmain.drw", "RVRSMAIN.tmp"})
            dir.Write(name, "x");
        // Slots 1 and 2 are the sheet's X and Y, slots 3 and 4 the two clamps; slot 0 is empty in
        // each set used here. These values pass all the checks, so tests of other matters can use
        // them unchanged.
        texts = {"", "2500", "1250", "100", "500"};
    }
    // The drawing as the processor leaves it: its header's count as given.
    void PutDrawing(const DrawingHeader& header, const std::vector<DrawingEntity>& entities) {
        // The bytes are joined as they are, without correcting the header's count, so a test can
        // write a count that disagrees with the entities. A failed ASSERT leaves only this helper;
        // the calling test goes on.
        std::string bytes = EntityBytes(header);
        for (const auto& e : entities) bytes += EntityBytes(e);
        ASSERT_TRUE(ReplaceFile(drawing, bytes));
    }
    // The count includes the header's own record: two entities need 3. The defaults describe a
    // current header (tag 1000); tag 900 is used for the older kind.
    DrawingHeader Header(std::int32_t count, std::int16_t tag = 1000, std::int16_t endsInside = 1,
                         std::int16_t side = 0) {
        DrawingHeader h;
        ClearEntity(h);
        h.RecordCount = count;
        h.Tag = tag;
        h.EndsInside = endsInside;
        h.Side = side;
        return h;
    }
    bool ExchangeFilesStay() const {
        for (const char* name : {"Reverse.pth", "Reverse.rnd", "Reverse.sht", "Reverse.trt"})
            if (!FileExists(dir / name)) return false;
        return true;
    }

    TempDir dir;
    Suite suite;
    // The index in StationTable is the tool reference an entity carries. Tests fill just the slots
    // they need, and an entity whose slot was left alone ends up with a cleared tool.
    reverse::ReverseState state;
    std::string drawing;
    std::array<std::string, 5> texts;
};

TEST_F(CompletionTest, SheetAndClampsDefaultAndSurviveOnlyAsAValidPair) {
    // Each row gives the texts and the expected millimetres. A sheet value of 10 or less falls
    // back to the machine's, and texts are calculated: 2^2*100 gives 400, so the power comes
    // before the product. One clamp out of range clears both, as with 450 against 50 to 400,
    // although 500 suits the second clamp.
    struct Case {
        const char* name;
        std::array<std::string, 5> texts;
        bool inch;
        float x, y, c1, c2;
    } cases[] = {
        {"sheet up to 10 is the machine's", {"", "0", "10", "100", "500"}, false, 3000, 1500, 100, 500},
        {"10.5 stays", {"", "10.5", "2*600", "100", "500"}, false, 10.5f, 1200, 100, 500},
        {"no value counts as 0", {"", "abc", "", "100", "500"}, false, 3000, 1500, 100, 500},
        {"power", {"", "2^2*100", "1250", "100", "500"}, false, 400, 1250, 100, 500},
        {"first clamp 0", {"", "2500", "1250", "0", "500"}, false, 2500, 1250, 0, 0},
        {"first clamp above its range", {"", "2500", "1250", "450", "500"}, false, 2500, 1250, 0, 0},
        {"first clamp below its range", {"", "2500", "1250", "49", "500"}, false, 2500, 1250, 0, 0},
        {"second clamp outside the last clamp", {"", "2500", "1250", "100", "1201"}, false, 2500, 1250, 0, 0},
        {"second clamp below its range", {"", "2500", "1250", "100", "299"}, false, 2500, 1250, 0, 0},
        {"inch", {"", "39.3701", "0", "3.937", "19.685"}, true, static_cast<float>(39.3701 * 25.4), 1500, 99.9998f, 499.999f},
    };
    for (const Case& c : cases) {
        // Set for each row because the suite is shared by the whole loop.
        suite.InchDisplay = c.inch;
        const auto s = ReadSheetAndClamps(suite, c.texts);
        EXPECT_EQ(static_cast<float>(s.SheetX), c.x) << c.name;
        EXPECT_EQ(static_cast<float>(s.SheetY), c.y) << c.name;
        EXPECT_FLOAT_EQ(static_cast<float>(s.FirstClamp), c.c1) << c.name;
        EXPECT_FLOAT_EQ(static_cast<float>(s.SecondClamp), c.c2) << c.name;
    }
    // Stored from the product, not rounded to the millimetre.
    suite.InchDisplay = true;
    // Row 9 is the inch case, so a row added before it shifts this index. 39.3701 * 25.4 is
    // 1000.00054, which a float still tells apart from 1000; rounding to the millimetre would give
    // exactly 1000 and fail here.
    EXPECT_GT(static_cast<float>(ReadSheetAndClamps(suite, cases[9].texts).SheetX), 1000.0f);
}

TEST_F(CompletionTest, TheDrawingTakesTheToolsTheHeaderAndTheConventionAndDropsOtherKinds) {
    state.StationTable[3] = Chosen('B', 25, 0);   // indexed station: the drawing's angle stays
    state.StationTable[4] = Chosen('D', 12, 90);  // fixed station: angle 0, fixed angle kept
    state.StationTable[120] = Chosen('A', 12, 0);
    // Reference 5 was never given a tool.
    const std::vector<DrawingEntity> entities = {
        Entity(210, 3, 45),      Entity(210, 4, 45),  Entity(210, 5, 45),  Entity(210, 200, 45),
        Entity(210, -1, 45),     Entity(0),           Entity(120, 120, 0, 1), Entity(220, 3, 30, -1),
        Entity(130, 4, 0, 1),    Entity(105),         Entity(110, 3),      Entity(171, 3),
        Entity(175, 3),          Entity(151, 120, 5), Entity(156, 120, 5), Entity(225, 4, 0),
        Entity(230, 3, 15),      Entity(311, 3),      Entity(312, 3),      Entity(321, 3),
        Entity(350, 3),          Entity(355, 3),      Entity(500),         Entity(510),
        Entity(521, 3, 0, 1),    Entity(522, 3, 0, 1),
    };
    // An older header under the other convention.
    DrawingHeader header = Header(static_cast<std::int32_t>(entities.size()) + 1, 900, 0, 1);
    // A marker in a slot that completion does not fill; it has to come back unchanged.
    header.Params(4) = 77;
    PutDrawing(header, entities);

    ASSERT_TRUE(CompleteDrawing(suite, state, texts).Ok);

    Drawing done;
    const Status loaded = LoadDrawing(drawing, done);
    ASSERT_TRUE(loaded.Ok) << loaded.Text();
    const DrawingHeader& h = done.Header;
    // The material name is padded to 72 characters (5 + 67).
    EXPECT_EQ(h.Text, "Steel" + std::string(67, ' '));
    EXPECT_EQ(h.Params(1), 2500.0f);
    EXPECT_EQ(h.Params(2), 1250.0f);
    EXPECT_EQ(h.Params(3), 1.5f);
    EXPECT_EQ(h.Params(4), 77.0f);
    EXPECT_EQ(h.Params(7), 100.0f);
    EXPECT_EQ(h.Params(8), 500.0f);
    EXPECT_EQ(h.Params(16), 2.5f);
    // Old header brought to 1, then to the machine's 0: the side flags were negated.
    EXPECT_EQ(h.EndsInside, 0);
    EXPECT_EQ(h.Side, 0);
    EXPECT_EQ(h.Tag, 900);

    std::vector<std::int16_t> codes;
    for (const auto& e : done.Entities) codes.push_back(e.EntityCode);
    EXPECT_EQ(codes, (std::vector<std::int16_t>{210, 210, 210, 210, 210, 120, 220, 130, 110, 151, 156, 225, 230, 311,
                                                312, 321, 350, 355}));
    // The count is rewritten for what remains: 26 entities went in with a count of 27, 8 are
    // dropped, and 18 plus the header make 19.
    EXPECT_EQ(h.RecordCount, static_cast<std::int32_t>(codes.size()) + 1);

    StationRecord cleared;
    ClearStationRecord(cleared);
    // Indexes count the kept entities, not the input. Entity(0) is dropped, so the 120 that stood
    // at index 6 is found at 5.
    const auto& e = done.Entities;
    // Indexed station: the chosen tool with the drawing's index angle.
    StationRecord indexed = state.StationTable[3];
    // The drawing's 45 replaces the 7 that Chosen put in; the rest of the record comes from the
    // table.
    indexed.Angle = 45;
    EXPECT_EQ(e[0].Tool, indexed);
    StationRecord fixed = state.StationTable[4];
    fixed.Angle = 0;
    EXPECT_EQ(e[1].Tool, fixed);
    EXPECT_EQ(e[1].Tool.AngleOffset, 90.0f);
    EXPECT_EQ(e[2].Tool, cleared);  // reference without a tool
    EXPECT_EQ(e[3].Tool, cleared);  // reference past the table
    EXPECT_EQ(e[4].Tool, cleared);  // negative reference
    EXPECT_EQ(e[5].Side, -1);       // line profile negated
    EXPECT_EQ(e[6].Side, 1);        // linear pattern negated
    EXPECT_EQ(e[7].Side, 1);        // arcs keep theirs
    EXPECT_EQ(e[8].Tool, cleared);  // a move carries no tool
    // These entities carry reference 3, which does have a tool, yet come out cleared: their kind
    // decides, not the reference.
    for (std::size_t i = 13; i < e.size(); ++i) EXPECT_EQ(e[i].Tool, cleared) << e[i].EntityCode;
    EXPECT_EQ(e[9].Tool.Angle, 0.0f);  // 151 on a fixed station
    StationRecord pattern = state.StationTable[3];
    pattern.Angle = 15;
    EXPECT_EQ(e[12].Tool, pattern);
    // Everything but the tool and the side travels as it was.
    EXPECT_EQ(e[7].Points(1), (Point{130, 1}));

    for (const char* name : {"Reverse.pth", "Reverse.rnd", "Reverse.sht", "Reverse.trt", "Rvrsmain.drw", "RVRSMAIN.tmp"})
        EXPECT_FALSE(FileExists(dir / name)) << name;
    // Only the drawing is left in the job directory, so rewriting it leaves no temporary file
    // behind.
    EXPECT_EQ(ListDirectory(dir / "job").size(), 1u);
}

TEST_F(CompletionTest, EachCodeIsKeptOrDroppedTooledOrNotAndSidedByItsKind) {
    // Every code the drawing knows, and a few it does not.
    const std::int16_t codes[] = {0,   100, 105, 110, 120, 130, 150, 151, 152, 153, 154, 155, 156, 157, 171,
                                  175, 210, 220, 225, 230, 311, 312, 321, 350, 355, 360, 365, 500, 510, 521, 522};
    // The three sets do not overlap and together hold the 18 codes that survive; the other 13 in
    // the list must disappear.
    const std::set<int> tooled = {130, 151, 152, 153, 154, 155, 156, 210, 225, 230};
    // These also receive the chosen tool; what sets them apart is that their side is negated.
    const std::set<int> sided = {120, 220};
    const std::set<int> untooled = {110, 311, 312, 321, 350, 355};
    state.StationTable[3] = Chosen('B', 25, 0);
    std::vector<DrawingEntity> entities;
    // Reference, angle and side are the same for every code, so any difference in the result comes
    // from the code alone.
    for (const std::int16_t code : codes) entities.push_back(Entity(code, 3, 45, 1));
    // An older header under the other convention: the sides are negated.
    PutDrawing(Header(static_cast<std::int32_t>(entities.size()) + 1, 900, 0, 1), entities);
    ASSERT_TRUE(CompleteDrawing(suite, state, texts).Ok);
    Drawing done;
    ASSERT_TRUE(LoadDrawing(drawing, done).Ok);

    StationRecord chosen = state.StationTable[3];
    chosen.Angle = 45;
    StationRecord cleared;
    ClearStationRecord(cleared);
    // Walks the completed entities in step with the kept codes, which also proves that their order
    // is preserved. The ASSERT in the loop stops before reading past the end, and the check after
    // it catches entities that should have been dropped.
    std::size_t at = 0;
    for (const std::int16_t code : codes) {
        const bool kept = tooled.count(code) || sided.count(code) || untooled.count(code);
        if (!kept) continue;
        ASSERT_LT(at, done.Entities.size()) << code;
        const DrawingEntity& e = done.Entities[at++];
        EXPECT_EQ(e.EntityCode, code);
        EXPECT_EQ(e.Tool, untooled.count(code) ? cleared : chosen) << code;
        EXPECT_EQ(e.Side, sided.count(code) ? -1 : 1) << code;
    }
    EXPECT_EQ(at, done.Entities.size());
}

TEST_F(CompletionTest, TheSameConventionLeavesTheSideFlags) {
    // Equal to the header's EndsInside, so there is nothing to convert and both signs stay.
    suite.DirectionOption = 1;
    PutDrawing(Header(3, 1000, 1, 0), {Entity(120, 0, 0, 1), Entity(220, 0, 0, -1)});
    ASSERT_TRUE(CompleteDrawing(suite, state, texts).Ok);
    Drawing done;
    ASSERT_TRUE(LoadDrawing(drawing, done).Ok);
    EXPECT_EQ(done.Header.EndsInside, 1);
    EXPECT_EQ(done.Entities[0].Side, 1);
    EXPECT_EQ(done.Entities[1].Side, -1);

    // A current header with EndsInside 0 and Side 1 is not an old one.
    PutDrawing(Header(2, 1000, 0, 1), {Entity(120, 0, 0, 1)});
    // The completion above removed the path file, so the second one needs a new one. This one has
    // no comma tail.
    dir.Write("Reverse.pth", dir / "job/PART1\r\n");
    ASSERT_TRUE(CompleteDrawing(suite, state, texts).Ok);
    ASSERT_TRUE(LoadDrawing(drawing, done).Ok);
    EXPECT_EQ(done.Header.EndsInside, 1);
    EXPECT_EQ(done.Header.Side, 1);
    // This sign separates the two readings. Taken as an old header, it would first be brought to
    // EndsInside 1, match the machine and leave the side at 1. Taken as current, its 0 differs
    // from the machine's 1 and the side is negated.
    EXPECT_EQ(done.Entities[0].Side, -1);
}

TEST_F(CompletionTest, AMissingOrDamagedDrawingStopsWithNothingWrittenOrRemoved) {
    // The header announces 3 records but only 2 follow in the bytes, itself included.
    const std::string whole = EntityBytes(Header(3)) + EntityBytes(Entity(210, 3));
    struct Case {
        const char* name;
        std::string bytes;  // "" for no drawing
    } cases[] = {
        {"missing", ""},
        {"shorter than its count", whole},
        {"shorter than its header", whole.substr(0, 300)},
        {"not whole records", whole + "abc"},
    };
    for (const Case& c : cases) {
        // Clears the previous round's bytes, so that the row with empty bytes really runs without
        // a drawing.
        RemoveFile(drawing);
        if (!c.bytes.empty()) {
            ASSERT_TRUE(ReplaceFile(drawing, c.bytes));
        }
        const Status done = CompleteDrawing(suite, state, texts);
        EXPECT_FALSE(done.Ok) << c.name;
        EXPECT_NE(done.Text().find("PART1.drw"), std::string::npos) << c.name << ": " << done.Text();
        // An absent file reads as an empty string here, so one comparison covers both the row
        // without a drawing and the rows whose bytes must be untouched.
        EXPECT_EQ(ReadFileBytes(drawing).value_or(""), c.bytes) << c.name;
        EXPECT_TRUE(ExchangeFilesStay()) << c.name;
        EXPECT_EQ(ListDirectory(dir / "job").size(), c.bytes.empty() ? 0u : 1u) << c.name;
    }

    RemoveFile(dir / "Reverse.pth");
    // A header alone with count 1 agrees with its own length, which leaves the absent path file as
    // the reason for the failure.
    PutDrawing(Header(1), {});
    EXPECT_FALSE(CompleteDrawing(suite, state, texts).Ok);
    EXPECT_TRUE(FileExists(dir / "Reverse.rnd"));
}

}  // namespace
}  // namespace tarnivex::test
