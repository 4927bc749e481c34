#include "program/post/shapes/canned_shapes.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "drawing/drawing_file.h"
#include "drawing/entity_helpers.h"
#include "emitter_fixture.h"
#include "fixtures/drawing_builder.h"
#include "fixtures/record_compare.h"
#include "fixtures/record_listing.h"
#include "fixtures/scripted_ui.h"
#include "fixtures/temp_dir.h"
#include "platform/ui.h"
#include "program/hits/circles.h"
#include "program/post/shapes/shape_drawing.h"

namespace tarnivex {
namespace {

using test::Emitting;
using Lines = std::vector<std::string>;

const char* const kShapeWords[] = {
    "SHAPE_DIAMETER_CUT",   "SHAPE_DIAMETER_PUNCHED",   "SHAPE_OBROUND_CUT",         "SHAPE_OBROUND_PUNCHED",
    "SHAPE_SQUARE_CUT",     "SHAPE_SQUARE_PUNCHED",     "SHAPE_RECTANGLE_CUT",       "SHAPE_RECTANGLE_PUNCHED",
    "SHAPE_RADSQUARE_CUT",  "SHAPE_RADSQUARE_PUNCHED",  "SHAPE_RADRECTANGLE_CUT",    "SHAPE_RADRECTANGLE_PUNCHED",
    "SHAPE_SINGLED_CUT",    "SHAPE_SINGLED_PUNCHED",    "SHAPE_DOUBLED_CUT",         "SHAPE_DOUBLED_PUNCHED",
    "CANNED_PUNCH",         "CANNED_NIBBLED_ARC",       "CANNED_PUNCHED_ARC",        "CANNED_PROFILED_ARC",
    "CANNED_PROFILED_LINE", "CANNED_PROFILED_MOVE",     "CANNED_DWELL",              "CANNED_STOP",
    "CANNED_PARTCHUTE",     "CANNED_NIBBLED_LINE",      "CANNED_PUNCHED_LINE",       "LEADIN_SETTINGS",
    "CANNED_CUTSUB_CALL",   "CANNED_RAMP_CALL"};

// Every word declared, the enabled ones writing a line that names them; a shape word's line
// also shows the shape registers.
std::vector<std::string> Words(std::initializer_list<std::string> enabled) {
    std::vector<std::string> pst;
    for (const std::string w : kShapeWords) {
        const bool on = std::find(enabled.begin(), enabled.end(), w) != enabled.end();
        pst.push_back(on ? w + "=TRUE" : w);
        if (on) pst.push_back(w.rfind("SHAPE_", 0) == 0 ? w + " [P15] [P16] [P30]" : w);
        pst.push_back("******");
    }
    pst.push_back("END");
    return pst;
}

const StationRecord kLaser = test::LaserHead();
const StationRecord kSquare = test::MakeTool("B", 10, 10, 20);
const StationRecord kRound10 = test::MakeTool("A", 10, 0, 20);

DrawingEntity Shape(std::int16_t code, float size1, float size2, const StationRecord& tool, std::int16_t side = 1) {
    DrawingEntity e = test::MakeShape(code, 100, 50, size1, size2, 0, tool);
    e.EntityName = FixedName("Shape");
    e.Side = side;
    return e;
}

void PostShape(Emitting& t, DrawingEntity e) {
    t.run.CurrentTool = e.Tool;  // no tool change
    t.Post(e, 4);
}

// The shape registers and the lead value: held at P(109) but for the circle, negated unless the
// side value is -1; the square words when both sizes are equal.
TEST(CannedShapes, RegistersWordsAndTheLeadValue) {
    const struct {
        const char* name;
        std::int16_t code;
        float p1, p2, limit;
        std::int16_t side;
        const char* word;
        float p100, p101, p104;
    } cases[] = {
        {"square, lead held at the limit", kCodeRectangle, 20, 20, 5, 1, "SHAPE_SQUARE_CUT", 20, 20, -5},
        {"square inside the limit", kCodeRectangle, 20, 20, 50, -1, "SHAPE_SQUARE_CUT", 20, 20, 10},
        {"rectangle", kCodeRectangle, 30, 20, 50, -1, "SHAPE_RECTANGLE_CUT", 30, 20, 15},
        {"circle, never limited", kCodeCircle, 8, 0, 2, -1, "SHAPE_DIAMETER_CUT", 16, 16, 8},
        {"obround", kCodeObround, 40, 10, 5, 0, "SHAPE_OBROUND_CUT", 40, 10, -5},
        {"rad-square", kCodeRadRect, 20, 20, 50, 1, "SHAPE_RADSQUARE_CUT", 20, 20, -10},
        {"single-D", kCodeSingleD, 10, 16, 50, -1, "SHAPE_SINGLED_CUT", 20, 16, 6},
        {"double-D", kCodeDoubleD, 10, 12, 1, -1, "SHAPE_DOUBLED_CUT", 20, 12, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Emitting t(Words({c.word}));
        t.run.Banks.P[109] = c.limit;
        DrawingEntity e = Shape(c.code, c.p1, c.p2, kLaser, c.side);
        e.Params(3) = 4;  // the third value of every family: only a rad-rect's (its corner radius) is posted
        ShapeFields(e).Angle() = 30;
        PostShape(t, e);
        EXPECT_EQ(t.Lines(), (Lines{std::string(c.word) + ": " + c.word + " 100.000 50.000 0.000"}));
        const RegisterBanks& r = t.run.Banks;
        EXPECT_FLOAT_EQ(r.P[100], c.p100);
        EXPECT_FLOAT_EQ(r.P[101], c.p101);
        EXPECT_FLOAT_EQ(r.P[102], 30);
        EXPECT_FLOAT_EQ(r.P[103], c.code == kCodeRadRect ? 4 : 0);
        EXPECT_FLOAT_EQ(r.P[104], c.p104);
        EXPECT_FLOAT_EQ(r.P[106], c.side);
    }
}

// The punched words take no lead value, and the values are millimetres on an inch machine too,
// unlike every other emitter's.
TEST(CannedShapes, PunchedShapesKeepMillimetresOnAnInchMachine) {
    Emitting t(Words({"SHAPE_RECTANGLE_PUNCHED", "CANNED_DWELL"}));
    t.suite.Imperial = true;
    t.run.Banks.P[104] = 77;
    DrawingEntity e = Shape(kCodeRectangle, 30, 20, kSquare);
    e.EndAction = {kActionDwell, 1};
    PostShape(t, e);
    EXPECT_EQ(t.Lines(), (Lines{"SHAPE_RECTANGLE_PUNCHED: SHAPE_RECTANGLE_PUNCHED 100.000 50.000 0.000",
                                "CANNED_DWELL: CANNED_DWELL"}));
    EXPECT_FLOAT_EQ(t.run.Banks.P[100], 30);
    EXPECT_FLOAT_EQ(t.run.Banks.P[104], 77);
}

// A shape whose word is false is not written itself: its pieces come next from the shape
// drawing, with the shape's end action on the last, then the drawing goes on.
TEST(CannedShapes, AFalseWordPostsThePiecesThenTheNextElement) {
    test::TempDir dir;
    Emitting t(Words({"CANNED_NIBBLED_ARC", "CANNED_PUNCH", "CANNED_DWELL"}));
    t.suite.ProgramDirectory = dir.Path();
    t.run.Sequence.Tools = {};
    t.run.CurrentTool = kRound10;
    DrawingEntity circle = test::MakeArc(kCodeCircle, 100, 50, 10, 0, 360, kRound10);
    CircleFields(circle).Pitch() = 3;
    CircleFields(circle).ClearInside() = 1;
    circle.Side = 0;
    circle.EndAction = {kActionDwell, 2};
    DrawingEntity after = test::MakePunch(200, 50, kRound10);
    test::DrawingBuilder builder(BindContext{1, 0, ProgramVariant::Brevlon});
    builder.Kind(0);
    builder.Add(circle);
    builder.Add(after);
    const std::string path = dir / "Progmain.drw";
    ASSERT_TRUE(SaveDrawing(path, builder.Build()).Ok);
    DrawingFile file;
    ASSERT_TRUE(file.Open(path, DrawingFile::Mode::Read));
    t.run.DrawingRecordCount = file.RecordsOnFile();
    test::ScriptedUi ui;
    PostElements(t.c, ui, file);
    // The centre hit, then the circle nibbled with 11 hits (no ring fits), its dwell, the punch.
    EXPECT_EQ(t.Lines(), (Lines{"CANNED_PUNCH: CANNED_PUNCH", "CANNED_NIBBLED_ARC: CANNED_NIBBLED_ARC",
                                "CANNED_DWELL: CANNED_DWELL", "CANNED_PUNCH: CANNED_PUNCH"}));
    EXPECT_EQ(test::ListFile(dir / "Shape.drw").size(), 2u);
}

// A circle's word missing from the definition stops the run in the word lookup.
TEST(CannedShapes, AMissingShapeWordStopsTheRunInTheWordLookup) {
    Emitting t({"CANNED_PUNCH", "******", "END"});
    EXPECT_EQ(t.StopOf([&] { PostShape(t, Shape(kCodeCircle, 10, 0, kLaser)); }).rfind("Reserved Word - SHAPE_DIAMETER_CUT", 0),
              0u);
}

// The dispatcher: a defined tool of class 10 or more punches, any other tool or none cuts; the
// caller's record is left as it was.
TEST(ShapeCircle, TheToolChoosesTheWorkerAndTheShapeIsLeftAsItWas) {
    const struct {
        std::int16_t defined, typeClass;
        std::int16_t firstCode;
    } cases[] = {{1, 10, kCodePunch}, {1, 9, kCodeArcProfile}, {0, 20, kCodeArcProfile}};
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "defined " << c.defined << " class " << c.typeClass);
        Emitting t;
        DrawingEntity circle = test::MakeArc(kCodeCircle, 0, 0, 10, 0, 360, test::MakeTool("A", 20, 0, c.typeClass));
        circle.Tool.Defined = c.defined;
        BindEntity(circle, PostBinding(t.suite));
        const DrawingEntity before = circle;
        WriteShapeDrawing(t.c, [&](PassOutput& out) { ShapeCircle(out, circle); });
        ASSERT_FALSE(t.run.ShapeRecords.empty());
        EXPECT_EQ(t.run.ShapeRecords[0].EntityCode, c.firstCode);
        EXPECT_EQ(test::ListRecord(1, circle), test::ListRecord(1, before));
    }
}

// The D shapes' dispatchers choose the same way: a D punch working inside makes one hit, any
// other tool or none cuts the outline (a single-D from its flat, a double-D from arc 1).
TEST(ShapeDShapes, TheToolChoosesTheWorkerAndTheShapeIsLeftAsItWas) {
    const struct {
        std::int16_t code;
        const char* letter;
        std::int16_t defined, typeClass;
        std::int16_t firstCode;
        std::size_t records;
    } cases[] = {{kCodeSingleD, "G", 1, 10, kCodePunch, 1},      {kCodeSingleD, "G", 1, 9, kCodeLineProfile, 2},
                 {kCodeSingleD, "G", 0, 20, kCodeLineProfile, 2}, {kCodeDoubleD, "H", 1, 10, kCodePunch, 1},
                 {kCodeDoubleD, "H", 1, 9, kCodeArcProfile, 4},   {kCodeDoubleD, "H", 0, 20, kCodeArcProfile, 4}};
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.code << " defined " << c.defined << " class " << c.typeClass);
        Emitting t;
        DrawingEntity shape = test::MakeAt(c.code, 0, 0, test::MakeTool(c.letter, 20, 20, c.typeClass));
        shape.Tool.Defined = c.defined;
        const DShapeFields dshape(shape);
        dshape.Radius() = 10;
        dshape.AcrossFlat() = 12;
        dshape.Pitch() = 2;
        shape.Side = 0;
        BindEntity(shape, PostBinding(t.suite));
        const DrawingEntity before = shape;
        WriteShapeDrawing(t.c, [&](PassOutput& out) { (c.code == kCodeSingleD ? ShapeSingleD : ShapeDoubleD)(out, shape); });
        ASSERT_EQ(t.run.ShapeRecords.size(), c.records);
        EXPECT_EQ(t.run.ShapeRecords[0].EntityCode, c.firstCode);
        EXPECT_TRUE(test::SameRecord(shape, before));
        EXPECT_TRUE(t.run.Warnings.empty());
    }
}

// A D shape that cannot be formed leaves an empty shape drawing and a warning under its record.
TEST(ShapeDShapes, ADegenerateShapeLeavesTheDrawingEmptyAndAWarning) {
    Emitting t;
    t.c.record = 9;
    DrawingEntity shape = test::MakeAt(kCodeDoubleD, 0, 0, kLaser);
    DShapeFields(shape).Radius() = 10;
    DShapeFields(shape).AcrossFlat() = 30;
    t.run.ShapeRecords = {DrawingEntity{}};  // an earlier decomposition
    WriteShapeDrawing(t.c, [&](PassOutput& out) { ShapeDoubleD(out, shape); });
    EXPECT_TRUE(t.run.ShapeRecords.empty());
    EXPECT_EQ(t.run.Warnings, Lines{"Record 9: double-D left out: wider across its flats than its circle"});
}

Lines Decompose(Emitting& t, const DrawingEntity& circle) {
    WriteShapeDrawing(t.c, [&](PassOutput& out) { ShapeCircle(out, circle); });
    return test::ListRecords(t.run.ShapeRecords);
}

// A punched circle of radius R at (0, 0), pitch p, a round tool of diameter d, side 0 (inside)
// unless given, with its tags and a stop after it.
DrawingEntity Punched(float R, float p, float d, std::int16_t side = 0, std::int16_t clearing = 0) {
    DrawingEntity circle = test::MakeArc(kCodeCircle, 0, 0, R, 0, 360, test::MakeTool("A", d, 0, 20));
    CircleFields(circle).Pitch() = p;
    circle.Side = side;
    CircleFields(circle).ClearInside() = clearing;
    circle.Tag = 3;
    circle.Tag2 = 4;
    circle.EndAction = {kActionStop, 0};
    return circle;
}

TEST(ShapeCirclePunched, HitsRingsAndTheNibbledCircle) {
    const struct {
        const char* name;
        DrawingEntity circle;
        std::size_t records;
        Lines first, last;
    } cases[] = {
        {"tool as large as the hole: one centre punch whatever the clearing", Punched(5, 3, 10, 0, 1), 1,
         {"1: 210 'Punch' tags=3,4 tool=A/0.000/0.000 end=1:0.0000"},
         {}},
        {"pitch 0: one centre punch", Punched(10, 0, 5), 1,
         {"1: 210 'Punch' tags=3,4 tool=A/0.000/0.000 end=1:0.0000"},
         {}},
        {"inside: 11 hits 36 degrees apart on the circle's own radius", Punched(10, 3, 10), 1,
         {"1: 130 'Arc Profile' tags=3,4 pt1=10.0000,0.0000 pt2=-10.0000,0.0000 pt3=10.0000,0.0000 "
          "pt5=10.0000,0.0000 pt6=10.0000,0.0000 par1=10.0000 par2=62.8319 par3=3.0000 par5=10.0000 par6=62.8319 "
          "par11=360.0000 par12=36.0000 par14=360.0000 c1=11 tool=A/0.000/0.000 end=1:0.0000"},
         {}},
        {"clearing where no ring fits: the centre punch, then the circle", Punched(10, 3, 10, 0, 1), 2,
         {"1: 210 'Punch' tags=3,4 tool=A/0.000/0.000"},
         {"2: 130 'Arc Profile' tags=3,4"}},
        {"outside: 32 hits on the path of the tool's centre, no clearing", Punched(10, 3, 10, 1, 1), 1,
         {"1: 130 'Arc Profile' tags=3,4"},
         {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Emitting t;
        const Lines records = Decompose(t, c.circle);
        ASSERT_EQ(records.size(), c.records) << testing::PrintToString(records);
        EXPECT_EQ(records[0].rfind(c.first[0], 0), 0u) << records[0];
        if (!c.last.empty()) {
            EXPECT_EQ(records.back().rfind(c.last[0], 0), 0u) << records.back();
        }
        EXPECT_EQ(t.run.ShapeRecords.back().EndAction.Action, kActionStop);
        EXPECT_TRUE(t.run.Warnings.empty());
    }
}

TEST(ShapeCirclePunched, TheCountsOfTheNibbledCircleAndTheRings) {
    Emitting t;
    // Outside: 32 hits on the tool path 2 pi (10 + 5) long at a pitch of 3.
    Decompose(t, Punched(10, 3, 10, 1));
    ASSERT_EQ(t.run.ShapeRecords.size(), 1u);
    EXPECT_EQ(ArcFields(t.run.ShapeRecords[0]).HitCount(), 32);
    EXPECT_EQ(t.run.ShapeRecords[0].Side, 1);
    EXPECT_FLOAT_EQ(ArcFields(t.run.ShapeRecords[0]).Radius(), 10);
    // Radius 50, a tool of 10, clearing: rings at 7.5 to 37.5 (the next, 45, is not below 42.5),
    // the first of 10 hits 40 degrees apart; the circle of 95 hits carries the stop.
    Decompose(t, Punched(50, 3, 10, 0, 1));
    const std::vector<DrawingEntity>& r = t.run.ShapeRecords;
    ASSERT_EQ(r.size(), 7u);
    EXPECT_EQ(r[0].EntityCode, kCodePunch);
    const float rings[] = {7.5f, 15, 22.5f, 30, 37.5f};
    for (int k = 0; k < 5; ++k) {
        EXPECT_EQ(r[1 + k].EntityCode, kCodeArcPattern);
        EXPECT_FLOAT_EQ(ArcFields(r[1 + k]).Radius(), rings[k]);
        EXPECT_EQ(r[1 + k].Side, 0);
        EXPECT_EQ(r[1 + k].EndAction.Action, 0);
        EXPECT_EQ(r[1 + k].Tag2, 4);
    }
    EXPECT_EQ(ArcFields(r[1]).HitCount(), 10);
    EXPECT_FLOAT_EQ(ArcFields(r[1]).AngleStep(), 40);
    EXPECT_EQ(ArcFields(r[6]).HitCount(), 95);
    EXPECT_EQ(r[6].EndAction.Action, kActionStop);
}

// Degenerate circles are left out whole, with a warning naming the record: "Shape.drw" is empty
// and nothing is posted for them.
TEST(ShapeCirclePunched, CirclesWithoutCountableHitsAreLeftOutWithAWarning) {
    const struct {
        const char* name;
        DrawingEntity circle;
        const char* why;
    } cases[] = {
        {"outside with pitch 0", Punched(10, 0, 10, 1), "no pitch to nibble it from outside"},
        {"outside with a pitch longer than its tool path", Punched(10, 200, 10, 1),
         "its pitch gives fewer than two hits"},
        {"a clearing tool of no size", Punched(10, 3, 0, 0, 1), "a tool of no size cannot clear it"},
        {"a ring past 16 bits", Punched(1e6f, 1e3f, 0.01f, 0, 1), "more hits than a record holds"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Emitting t;
        t.c.record = 9;
        EXPECT_TRUE(Decompose(t, c.circle).empty());
        ASSERT_EQ(t.run.Warnings.size(), 1u);
        EXPECT_EQ(t.run.Warnings[0], std::string("Record 9: circle left out: ") + c.why);
    }
}

// The cut circle is one "Arc Profile" of the circle's own sweep between its leads, built from
// that profile; it carries both tags (the leads none). The end action goes on the lead-out, or,
// a change from the cut circle that drops it without a lead-out, on the profile itself.
TEST(ShapeCircleCut, TheProfileBetweenItsLeadsAndTheEndActionOnTheLastRecord) {
    auto cut = [](std::int16_t in, std::int16_t out) {
        DrawingEntity circle = test::MakeArc(kCodeCircle, 0, 0, 10, 90, 360, kLaser);
        circle.Side = 1;
        circle.Tag = 3;
        circle.Tag2 = 4;
        circle.LeadIn = {in, 5, 0, 0};
        circle.LeadOut = {out, 5, 0, 0};
        circle.EndAction = {kActionStop, 0};
        BindEntity(circle, BindContext{1, 0, ProgramVariant::Brevlon});
        Emitting t;
        return Decompose(t, circle);
    };
    EXPECT_EQ(cut(0, 0), (Lines{"1: 130 'Arc Profile' tags=3,4 pt1=0.0000,10.0000 pt2=0.0000,-10.0000 pt3=0.0000,10.0000 "
                                "pt5=0.0000,10.0000 pt6=0.0000,10.0000 par1=10.0000 par2=62.8319 "
                                "par5=10.0000 par6=62.8319 par10=90.0000 par11=360.0000 par13=90.0000 par14=360.0000 "
                                "side=1 tool=P/0.000/0.000 end=1:0.0000"}));
    // Arc leads meet the circle at its start, (0, 10), tangent to it.
    const Lines both = cut(2, 2);
    ASSERT_EQ(both.size(), 3u);
    EXPECT_EQ(both[0].rfind("1: 130 'Arc Profile' pt1=", 0), 0u) << both[0];
    EXPECT_NE(both[0].find("c8=1"), std::string::npos) << both[0];
    EXPECT_EQ(both[0].find("end="), std::string::npos) << both[0];
    EXPECT_NE(both[0].find("pt3=0.0000,10.0000"), std::string::npos) << both[0];
    EXPECT_EQ(both[1].find("end="), std::string::npos) << both[1];
    EXPECT_NE(both[2].find("c8=2"), std::string::npos) << both[2];
    EXPECT_NE(both[2].find("pt1=0.0000,10.0000"), std::string::npos) << both[2];
    EXPECT_NE(both[2].find("end=1:0.0000"), std::string::npos) << both[2];
    const Lines leadIn = cut(1, 0);
    ASSERT_EQ(leadIn.size(), 2u);
    EXPECT_NE(leadIn[1].find("end=1:0.0000"), std::string::npos) << leadIn[1];
}

// The generator's split of the same circle takes the material's turning sense for its sweep; the
// post keeps the circle's own.
TEST(ShapeCircleCut, DiffersFromTheGeneratorsSplit) {
    DrawingEntity circle = test::MakeArc(kCodeCircle, 0, 0, 10, 0, 90, kLaser);
    circle.Side = 1;
    circle.Tag = 3;
    circle.Tag2 = 4;
    Suite suite;
    suite.DirectionOption = 1;
    suite.Material.ProfileValue[23] = -1;
    SilentUi quiet;
    HitsRun generator(suite, quiet);
    std::vector<DrawingEntity> split;
    PassOutput out(generator, split);
    DrawingEntity copy = circle;
    SplitCircleShape(out, copy);
    ASSERT_EQ(split.size(), 1u);
    EXPECT_FLOAT_EQ(ArcFields(split[0]).Sweep(), -360);
    Emitting t;
    Decompose(t, circle);
    ASSERT_EQ(t.run.ShapeRecords.size(), 1u);
    EXPECT_FLOAT_EQ(ArcFields(t.run.ShapeRecords[0]).Sweep(), 90);
}

}  // namespace
}  // namespace tarnivex
