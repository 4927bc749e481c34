/*
 * Checks how a placement record lays out copies of a part drawing in a grid: their order,
 * position, reversal, side flags, tool selection and failure cases. Most tests save a small
 * drawing, build a placement record, and compare what PlacePartCopies appends to a record list
 * through a PassOutput. The part reaches the call as a file, so it has to be saved first, and
 * settings such as the program variant or direction option have to be in place before the call.
 * Tool matching is also tested directly, without a drawing.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "common/angles.h"
#include "drawing/entity_helpers.h"
#include "hits_fixture.h"
#include "program/hits/multiparts.h"

namespace tarnivex::test {
namespace {

// The two tools differ in shape code and dimensions, so a placement made with one does not pick up
// entities made with the other.
StationRecord T1() { return MakeTool("B", 10, 10, 15); }
StationRecord T2() { return MakeTool("A", 6, 0, 15); }

// Builds the placement record that drives a grid. MultipartFields is a view onto e, so assigning
// through the const view fills the entity that is returned. n1 and p1 give the count and step
// along a row, n2 and p2 the count and step between rows. columnsFirst changes which of the two
// runs as the inner loop, not what the fields mean.
DrawingEntity PlacementRecord(float x, float y, float angle, std::int16_t n1, float p1, std::int16_t n2,
                        float p2, bool columnsFirst, const StationRecord& tool) {
    DrawingEntity e;
    ClearEntity(e);
    e.EntityCode = kCodeMultipart2;
    const MultipartFields placement(e);
    placement.Origin() = {x, y};
    placement.Angle() = angle;
    placement.CopiesPerRow() = n1;
    placement.Pitch() = p1;
    placement.Rows() = n2;
    placement.RowPitch() = p2;
    placement.ColumnsFirst() = columnsFirst ? 1 : 0;
    CopyStationRecord(tool, e.Tool);
    return e;
}

class Placement : public HitsTest {
protected:
    std::string PartPath() const { return dir.Path() + "Progpart.drw"; }
    void SavePart(const DrawingBuilder& builder) { builder.Save(PartPath()); }

    // Runs one placement into a fresh list and a fresh output, so nothing carries over between
    // calls. The check is an EXPECT because ASSERT macros cannot be used in a function that
    // returns a value. After a failure the records gathered so far are still returned, which is
    // why callers assert the size before indexing.
    std::vector<DrawingEntity> Place(const DrawingEntity& placement, bool reverse = false) {
        std::vector<DrawingEntity> records;
        PassOutput output(run, records);
        EXPECT_TRUE(Succeeded(PlacePartCopies(output, placement, reverse, PartPath())));
        return records;
    }
};

// Reads each record as a punch without looking at its code, so use it only where the result should
// hold nothing but punches.
std::vector<std::pair<float, float>> HitPoints(const std::vector<DrawingEntity>& records) {
    std::vector<std::pair<float, float>> out;
    for (const DrawingEntity& e : records) out.emplace_back(PunchFields(e).Hit().X, PunchFields(e).Hit().Y);
    return out;
}

TEST_F(Placement, CopiesGoInSerpentineOrderRowsOrColumnsFirst) {
    SavePart(Builder().Add(MakePunch(0, 0, T1())));
    using Points = std::vector<std::pair<float, float>>;
    // The first row runs X 10, 110, 210 at Y 20. The second starts where that one ended, at X 210
    // and Y 70, and runs back.
    EXPECT_EQ(HitPoints(Place(PlacementRecord(10, 20, 0, 3, 100, 2, 50, false, T1()))),
              (Points{{10, 20}, {110, 20}, {210, 20}, {210, 70}, {110, 70}, {10, 70}}));
    // The same six points taken by column: up at X 10, down at X 110, up again at X 210.
    EXPECT_EQ(HitPoints(Place(PlacementRecord(10, 20, 0, 3, 100, 2, 50, true, T1()))),
              (Points{{10, 20}, {10, 70}, {110, 70}, {110, 20}, {210, 20}, {210, 70}}));
}

TEST_F(Placement, CountsBelowOneGiveOneCopyPerRowOrNone) {
    SavePart(Builder().Add(MakePunch(0, 0, T1())));
    struct Case {
        const char* name;
        std::int16_t n1, n2;
        bool columnsFirst;
        std::size_t copies;
    };
    // The inner count is raised to one, while an outer count below one leaves no copies. Rows
    // first, n1 is the inner count, so 0 by 2 gives 2 copies. Columns first, n2 is the inner
    // count, so 3 by -1 gives 3, while 0 by 2 gives none.
    const Case cases[] = {
        {"rows first, no copies along a row: one a row", 0, 2, false, 2},
        {"rows first, no rows", 3, 0, false, 0},
        {"columns first, no columns", 0, 2, true, 0},
        {"columns first, no copies down a column: one a column", 3, -1, true, 3},
        {"both at least one", 2, 3, false, 6},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(Place(PlacementRecord(0, 0, 0, c.n1, 10, c.n2, 10, c.columnsFirst, T1())).size(),
                  c.copies);
    }
}

TEST_F(Placement, AGridTurnedBy90StepsExactly) {
    SavePart(Builder().Add(MakePunch(0, 0, T1())));
    // Turned by 90 degrees, the step of 100 along the row goes wholly into Y: (10, 20) becomes
    // (10, 120). The comparisons below are exact, so a rounding residue in X would fail the test.
    const auto records = Place(PlacementRecord(10, 20, 90, 2, 100, 1, 0, false, T1()));
    ASSERT_EQ(records.size(), 2u);
    EXPECT_EQ(PunchFields(records[1]).Hit().X, 10.0f);
    EXPECT_EQ(PunchFields(records[1]).Hit().Y, 120.0f);
}

TEST_F(Placement, MovedRecordsKeepTheirFieldsAndAreNotBoundAgain) {
    DrawingEntity punch = MakePunch(1.5f, 2.5f, T1());
    SavePart(Builder().Add(punch));
    // The expected record starts from the drawing as read back from disk, which is the form the
    // placement itself reads, and not from the punch as first made.
    const DrawingEntity drawn = Load(PartPath()).Entities[0];
    const auto records = Place(PlacementRecord(1000.25f, -3, 0, 1, 0, 1, 0, false, T1()));
    ASSERT_EQ(records.size(), 1u);
    DrawingEntity expected = drawn;
    // All six points and both extent pairs are shifted, whether or not a punch uses them, because
    // the whole record is compared at the end.
    for (Point* p : {&expected.Points(1), &expected.Points(2), &expected.Points(3), &expected.Points(4),
                     &expected.Points(5), &expected.Points(6), &expected.Extent1(1), &expected.Extent1(2),
                     &expected.Extent2(1), &expected.Extent2(2)}) {
        // The sum is formed in double and rounded to float once. Adding in float could differ in
        // the last bit and break the exact comparison.
        p->X = static_cast<float>(static_cast<double>(p->X) + 1000.25);
        p->Y = static_cast<float>(static_cast<double>(p->Y) - 3);
    }
    EXPECT_EQ(records[0], expected);
}

// An untooled move, then a line (five hits) and an arc made with the placement's tool.
class ReturnRows : public Placement {
protected:
    void SetUp() override {
        DrawingEntity line = MakeLine(kCodeLineProfile, 0, 0, 50, 0, T1());
        // The count is set by hand and the line added raw, so that it stays at lineHits. The arc
        // then starts at 270 degrees on a radius of 10 around (50, 10), which is the line's end at
        // (50, 0).
        LineFields(line).HitCount() = lineHits;
        SavePart(Builder()
                     .Add(MakeLine(kCodeMove, -10, 0, 0, 0))
                     .AddRaw(line)
                     .Add(MakeArc(kCodeArcProfile, 50, 10, 10, 270, 90, T1())));
    }
    // One copy a row and two rows 100 apart, so the second copy is the whole return row.
    std::vector<DrawingEntity> TwoRows(bool reverse) {
        return Place(PlacementRecord(0, 0, 0, 1, 0, 2, 100, false, T1()), reverse);
    }
    // Must stay above one for the return row to swap the line's ends; a line with a single hit
    // keeps its direction.
    std::int16_t lineHits = 5;
};

TEST_F(ReturnRows, RunThePartBackwardsWhenTheCallAsksForIt) {
    const auto records = TwoRows(true);
    // Two records come from the forward row and three from the return row. Run backwards, the move
    // follows the tooled entities instead of leading them, so it is kept.
    ASSERT_EQ(Codes(records), (std::vector<int>{kCodeLineProfile, kCodeArcProfile, kCodeArcProfile,
                                                kCodeLineProfile, kCodeMove}));
    // Forward row: as drawn (the move before any tooled entity is dropped).
    EXPECT_EQ(LineFields(records[0]).Start(), (Point{0, 0}));
    EXPECT_EQ(ArcFields(records[1]).Sweep(), 90.0f);
    // Return row: arc, line, move, each reversed.
    EXPECT_EQ(ArcFields(records[2]).Sweep(), -90.0f);
    // The reversed arc starts where the drawn one ended: 270 + 90 = 360, stored as 0.
    EXPECT_EQ(ArcFields(records[2]).StartAngle(), 0.0f);
    EXPECT_EQ(LineFields(records[3]).Start(), (Point{50, 100}));
    EXPECT_EQ(LineFields(records[3]).End(), (Point{0, 100}));
    EXPECT_EQ(LineFields(records[4]).Start(), (Point{0, 100}));
    EXPECT_EQ(LineFields(records[4]).End(), (Point{-10, 100}));
}

TEST_F(ReturnRows, KeepRecordOrderWithoutTheCallsFlag) {
    const auto records = TwoRows(false);
    // Without the flag both rows run forward, and the leading move is dropped from the second copy
    // too, although tooled records from the first copy already precede it in the output.
    ASSERT_EQ(Codes(records), (std::vector<int>{kCodeLineProfile, kCodeArcProfile, kCodeLineProfile,
                                                kCodeArcProfile}));
    EXPECT_EQ(LineFields(records[2]).Start(), (Point{0, 100}));
    EXPECT_EQ(ArcFields(records[3]).Sweep(), 90.0f);
}

TEST_F(Placement, ALinesHitCountDecidesItsReversal) {
    for (std::int16_t hits : {1, 2}) {
        SCOPED_TRACE(hits);
        DrawingEntity line = MakeLine(kCodeLineProfile, 0, 0, 50, 0, T1());
        LineFields(line).HitCount() = hits;
        SavePart(Builder().AddRaw(line));  // binding would count the hits afresh
        const auto records = Place(PlacementRecord(0, 0, 0, 1, 0, 2, 100, false, T1()), true);
        ASSERT_EQ(records.size(), 2u);
        // With one hit the return row keeps the drawn start, (0, 0) moved up by 100. With two hits
        // the ends swap and it starts from (50, 100).
        EXPECT_EQ(LineFields(records[1]).Start(), hits == 1 ? (Point{0, 100}) : (Point{50, 100}));
    }
}

TEST_F(Placement, SideFlagsFlipWhenThePartWasDrawnForTheOtherDirection) {
    struct Case {
        const char* name;
        std::int16_t tag, marker, side, option;
        bool flipped;
    };
    // The side flips when the part's marker differs from the direction option. With tag 900 a
    // header side of 1 stands in for a marker of 1, so option 1 agrees and option 0 flips. With
    // tag 1000 the marker alone decides.
    const Case cases[] = {
        {"marker agrees", 1000, 1, 0, 1, false},
        {"marker differs", 1000, 0, 0, 1, true},
        {"older form counts side 1 as marker 1", 900, 0, 1, 1, false},
        {"older form under option 0", 900, 0, 1, 0, true},
        {"current form ignores the header side", 1000, 0, 1, 1, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        DrawingEntity line = MakeLine(kCodeLineProfile, 0, 0, 50, 0, T1());
        line.Side = 1;
        Drawing d = Builder().Add(line).Add(MakePunch(5, 5, T1())).Build();
        // The header is changed after Build and saved directly, since SavePart takes a builder and
        // would leave no chance to set these fields.
        d.Header.Tag = c.tag;
        d.Header.EndsInside = c.marker;
        d.Header.Side = c.side;
        ASSERT_TRUE(Succeeded(SaveDrawing(PartPath(), d)));
        run.Bind.DirectionOption = c.option;
        const auto records = Place(PlacementRecord(0, 0, 0, 1, 0, 1, 0, false, T1()));
        ASSERT_EQ(records.size(), 2u);
        EXPECT_EQ(records[0].Side, c.flipped ? -1 : 1);
        EXPECT_EQ(records[1].Side, d.Entities[1].Side);  // punches keep theirs
    }
}

TEST_F(Placement, ToolMatchTable) {
    const StationRecord placed = MakeTool("B", 10, 10, 15, 0);
    // Takes the record by value, so each row changes its own copy and the shared tool stays as
    // made.
    auto with = [](StationRecord t, auto change) {
        change(t);
        return t;
    };
    struct Case {
        const char* name;
        StationRecord part;
        StationRecord placement;
        ProgramVariant variant;
        bool matches;
    };
    // Most rows change one thing against the same placed tool. An added fourth dimension of 0.001
    // is enough to refuse a match. The changed station class 16 still matches by itself, but the
    // class also decides whether a station angle of 90 counts: it is ignored at class 25, and at
    // class 100 only for the Brevlon variant.
    const Case cases[] = {
        {"the same tool", placed, placed, ProgramVariant::Tarniprg, true},
        {"Z takes any tool", MakeTool("D", 3, 4, 30), with(placed, [](auto& t) { t.ShapeCode = "Z"; }),
         ProgramVariant::Tarniprg, true},
        {"U is a letter like any other", placed, with(placed, [](auto& t) { t.ShapeCode = "U"; }),
         ProgramVariant::Tarniprg, false},
        {"leading blanks of a description",
         with(placed, [](auto& t) { t.Description = "   " + t.Description.substr(0, 61); }), placed,
         ProgramVariant::Tarniprg, true},
        {"description case counts", with(placed, [](auto& t) { t.Description[0] = 'b'; }), placed,
         ProgramVariant::Tarniprg, false},
        {"another station type", with(placed, [](auto& t) { t.Station.TypeNumber = 2; }), placed,
         ProgramVariant::Tarniprg, false},
        {"another station class", with(placed, [](auto& t) { t.Station.TypeClass = 16; }), placed,
         ProgramVariant::Tarniprg, true},
        {"a fourth dimension", with(placed, [](auto& t) { t.Dims(4) = 0.001f; }), placed,
         ProgramVariant::Tarniprg, false},
        {"tool angle and settings are not compared",
         with(placed, [](auto& t) { t.Angle = 45; t.SettingsIndex = 9; }), placed, ProgramVariant::Tarniprg, true},
        {"station angle at a fixed station", with(placed, [](auto& t) { t.AngleOffset = 90; }), placed,
         ProgramVariant::Tarniprg, false},
        {"station angle at class 25",
         with(placed, [](auto& t) { t.AngleOffset = 90; t.Station.TypeClass = 25; }), placed,
         ProgramVariant::Tarniprg, true},
        {"station angle at class 100",
         with(placed, [](auto& t) { t.AngleOffset = 90; t.Station.TypeClass = 100; }), placed,
         ProgramVariant::Tarniprg, false},
        {"post processor: station angle at class 100",
         with(placed, [](auto& t) { t.AngleOffset = 90; t.Station.TypeClass = 100; }), placed,
         ProgramVariant::Brevlon, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A separate copy is handed over, so the const table row cannot be altered by the call.
        StationRecord part = c.part;
        EXPECT_EQ(PartToolMatches(part, c.placement, c.variant), c.matches);
    }
}

TEST_F(Placement, WrittenEntitiesCarryTheirDescriptionLeftAligned) {
    StationRecord tool = T1();
    // Two blanks plus 62 characters keep the text at 64, so the tool still matches T1 but its text
    // is shifted. The written record must carry the text moved back to the left, not the bytes as
    // drawn.
    tool.Description = "  " + tool.Description.substr(0, 62);
    SavePart(Builder().Add(MakePunch(0, 0, tool)));
    const auto records = Place(PlacementRecord(0, 0, 0, 1, 0, 1, 0, false, T1()));
    ASSERT_EQ(records.size(), 1u);
    EXPECT_EQ(records[0].Tool.Description, T1().Description);
}

TEST_F(Placement, OnlyThePlacementsToolIsTakenAndZTakesEveryTooledEntity) {
    SavePart(Builder()
                 .Add(MakePunch(0, 0, T1()))
                 .Add(MakeAt(kCodeDwell, 0, 0))
                 .Add(MakePunch(1, 1, T2()))
                 .Add(MakeLine(kCodeLineProfile, 0, 0, 5, 0)));
    // The dwell has no tool and comes along because it follows a punch that was taken. In the T2
    // run below it stands before the first matching punch and is left out.
    EXPECT_EQ(Codes(Place(PlacementRecord(0, 0, 0, 1, 0, 1, 0, false, T1()))),
              (std::vector<int>{kCodePunch, kCodeDwell}));
    EXPECT_EQ(HitPoints(Place(PlacementRecord(0, 0, 0, 1, 0, 1, 0, false, T2()))),
              (std::vector<std::pair<float, float>>{{1, 1}}));
    StationRecord z = T1();
    z.ShapeCode = "Z";
    // Z adds the T2 punch, but the line profile without a tool is still not written.
    EXPECT_EQ(Codes(Place(PlacementRecord(0, 0, 0, 1, 0, 1, 0, false, z))),
              (std::vector<int>{kCodePunch, kCodeDwell, kCodePunch}));
}

TEST_F(Placement, CodesThatAreNeverWritten) {
    SavePart(Builder()
                 .Add(MakeAt(kCodeSpecial, 0, 0, T1()))
                 .Add(MakeAt(kCodeReposition, 0, 0, T1()))
                 .Add(MakeMultipart("Other", 0, 0))
                 .AddRaw([] {
                     // Carries the placement's own tool, so it is the entity code and not a tool
                     // mismatch that keeps it out.
                     DrawingEntity e = MakeAt(kCodeMultipart2, 0, 0, T1());
                     return e;
                 }())
                 .Add(MakePunch(0, 0, T1())));
    EXPECT_EQ(Codes(Place(PlacementRecord(0, 0, 0, 1, 0, 1, 0, false, T1()))),
              (std::vector<int>{kCodePunch}));
    // The same part under the other variant: the special entity is now written, while the
    // reposition and both multipart entities stay out.
    suite.Variant = ProgramVariant::Brevlon;
    EXPECT_EQ(Codes(Place(PlacementRecord(0, 0, 0, 1, 0, 1, 0, false, T1()))),
              (std::vector<int>{kCodeSpecial, kCodePunch}));
}

TEST_F(Placement, PostProcessorStepsByItsOwnPolarConversion) {
    SavePart(Builder().Add(MakePunch(0, 0, T1())));
    for (ProgramVariant variant : {ProgramVariant::Tarniprg, ProgramVariant::Brevlon}) {
        suite.Variant = variant;
        // Part and placement both sit at the origin, so the second hit is the bare step, about
        // 0.000866 in X. A larger coordinate could swallow the small difference between the two
        // conversions.
        const auto records = Place(PlacementRecord(0, 0, 30, 2, 0.001f, 1, 0, false, T1()));
        ASSERT_EQ(records.size(), 2u);
        double x = 0, y = 0;
        PolarToCartesian(0.001f, 30, x, y,
                         variant == ProgramVariant::Brevlon ? PolarForm::Raw : PolarForm::Rounded);
        EXPECT_EQ(PunchFields(records[1]).Hit().X, static_cast<float>(x));
        EXPECT_EQ(PunchFields(records[1]).Hit().Y, static_cast<float>(y));
    }
    double rounded = 0, raw = 0, y = 0;
    PolarToCartesian(0.001f, 30, rounded, y, PolarForm::Rounded);
    PolarToCartesian(0.001f, 30, raw, y, PolarForm::Raw);
    EXPECT_NE(static_cast<float>(rounded), static_cast<float>(raw));  // the case tells them apart
}

TEST_F(Placement, AHeaderOnlyPartGivesNothing) {
    SavePart(Builder());
    // Place also expects success, so a part without entities is a valid, empty result even under Z
    // and a 5 by 5 grid.
    EXPECT_TRUE(Place(PlacementRecord(0, 0, 0, 5, 10, 5, 10, false, MakeTool("Z", 0, 0, 0))).empty());
}

TEST_F(Placement, TwoPlacementsLayThePartOutToolByTool) {
    SavePart(Builder().Add(MakePunch(0, 0, T1())).Add(MakePunch(1, 0, T2())));
    std::vector<DrawingEntity> records;
    // Both calls share one output, so the records and the record number run on from the first
    // placement to the second. The first tool's whole grid is laid out before the second tool
    // starts.
    PassOutput output(run, records);
    for (const StationRecord& tool : {T1(), T2()})
        ASSERT_TRUE(Succeeded(PlacePartCopies(output, PlacementRecord(0, 0, 0, 2, 100, 1, 0, false, tool),
                                              false, PartPath())));
    EXPECT_EQ(HitPoints(records),
              (std::vector<std::pair<float, float>>{{0, 0}, {100, 0}, {1, 0}, {101, 0}}));
    EXPECT_EQ(output.OutputRecordNumber, 4);
}

TEST_F(Placement, CopiesPastTheLastRecordNumberFailBeforeAnyIsWritten) {
    SavePart(Builder().Add(MakePunch(0, 0, T1())).Add(MakePunch(1, 0, T1())).Add(MakePunch(2, 0, T1())));
    std::vector<DrawingEntity> records;
    PassOutput output(run, records);
    const Status status =
        PlacePartCopies(output, PlacementRecord(0, 0, 0, 32767, 1, 32767, 1, false, T1()), false, PartPath());
    EXPECT_FALSE(status.Ok);
    EXPECT_TRUE(records.empty());
    EXPECT_EQ(output.OutputRecordNumber, 0);
}

TEST_F(Placement, AMissingPartDrawingIsAFailure) {
    std::vector<DrawingEntity> records;
    PassOutput output(run, records);
    // Called directly because Place expects success. No part was saved here, which is an error,
    // unlike a saved part with no entities.
    EXPECT_FALSE(PlacePartCopies(output, PlacementRecord(0, 0, 0, 1, 0, 1, 0, false, T1()), false, PartPath()).Ok);
}

}  // namespace
}  // namespace tarnivex::test
