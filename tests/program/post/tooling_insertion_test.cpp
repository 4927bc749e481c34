/*
 * Checks the two ways in which tooling stored in a shape library takes the place of a shape with a
 * "U" tool. InsertPITooling writes the tooling's records into the output of a pass, while
 * PostAssociativeTooling writes them to "AssTool.drw", a stream that the element loop then reads.
 * In both cases a test first stores an option drawing in a temporary library, then hands in a
 * shape whose tool carries the same option number, and compares the listed records. The tooling is
 * drawn around its own origin: a hit at (10, 0) for a shape centred on (100, 50) comes out at
 * (110, 50) when nothing turns it.
 */
#include "program/post/shapes/tooling_insertion.h"

#include <gtest/gtest.h>

#include "common/tool_records.h"
#include "drawing/entity_helpers.h"
#include "emitter_fixture.h"
#include "fixtures/drawing_builder.h"
#include "fixtures/record_listing.h"
#include "fixtures/scripted_ui.h"
#include "fixtures/status_check.h"
#include "fixtures/temp_dir.h"
#include "platform/files.h"
#include "program/hits/shape_library.h"
#include "program/post/shapes/post_split.h"
#include "program/post/shapes/shape_drawing.h"

namespace tarnivex {
namespace {

using Lines = std::vector<std::string>;
using test::MakeAt;
using test::MakeLine;
using test::MakePunch;
using test::MakeTool;

// A shape library on a temporary program folder, as the post processor finds it.
struct Library {
    Library() {
        suite.Variant = ProgramVariant::Brevlon;
        suite.Punching = true;
        suite.DirectionOption = 1;
        suite.ProgramDirectory = dir.Path();
        // The slash at the end is needed, since the two folders below are named by appending to
        // this text.
        suite.ShapesDirectory = dir / "Shapes/M1/";
        suite.CustomShapesDirectory = suite.ShapesDirectory + "Custom/";
        suite.UndefinedShapesDirectory = suite.ShapesDirectory + "Undefined/";
        suite.Material.MaterialName = "Steel";
        suite.Material.ToolLibraryName = "Lib";
        MakeDirectories(suite.ShapesDirectory);
    }

    // Stores option `option` of the shape's size, drawn for `angle`, with these records.
    void Store(const DrawingEntity& shape, std::int16_t option, float angle, const std::vector<DrawingEntity>& records) {
        // "Steel" and "Lib" repeat the names the constructor put in suite.Material. The functions
        // under test are handed no such names, so the two places have to be changed together.
        const std::string index = FindLibraryShape(suite, shape, kRequestToolingIndex, "Steel", "Lib");
        // A failed assertion returns from Store alone; the calling test carries on without its
        // tooling.
        ASSERT_NE(index, "");
        ASSERT_TRUE(Succeeded(WriteToolingIndex(index, {{"opt", option, angle, 90, "k"}})));
        test::DrawingBuilder b(PostBinding(suite));
        for (const DrawingEntity& e : records) b.Add(e);
        b.Save(FindLibraryShape(suite, shape, kRequestOptionDrawing, "Steel", "Lib"));
    }

    // What the pass worker writes for the element.
    Lines Insert(DrawingEntity element) {
        std::vector<DrawingEntity> records;
        // Each call has a run of its own, so no drawing cached for one element can serve the next.
        // ShapesOfOnePassGetWhatEachGetsAlone relies on this for its comparison.
        HitsRun run(suite, ui);
        run.Bind = PostBinding(suite);
        PassOutput output(run, records);
        InsertPITooling(output, element);
        // The pass's own count has to keep step with the records written, also when one element
        // becomes several or none.
        EXPECT_EQ(output.OutputRecordNumber, static_cast<std::int32_t>(records.size()));
        return test::ListRecords(records);
    }

    test::TempDir dir;
    Suite suite;
    test::ScriptedUi ui;
};

StationRecord LibraryTool(std::int16_t option) {
    StationRecord t = MakeTool("U", 0, 0, 15);
    // The option number travels in the station type. It must equal the `option` given to Store, or
    // the shape asks for tooling that was not stored.
    t.Station.TypeNumber = option;
    return t;
}

DrawingEntity Shape(std::int16_t code, float direction, std::int16_t option) {
    // Centre (100, 50), with 30 and 10 as the sizes that the listing shows as par1 and par2. The
    // library is searched by size, so a shape of other sizes needs a Store of its own.
    DrawingEntity e = test::MakeShape(code, 100, 50, 30, 10, 0, LibraryTool(option));
    e.EntityName = FixedName("Shape");
    ShapeFields(e).Angle() = direction;
    // The two tags differ so that a listing shows which of them reached a record: inserted tooling
    // reads "tags=0,7", an element left in place "tags=3,7".
    e.Tag = 3;
    e.Tag2 = 7;
    return e;
}

StationRecord Rect() { return MakeTool("D", 5, 2, 10); }

// A hit at (10, 0) and a move from there to (20, 0).
std::vector<DrawingEntity> HitAndMove() { return {MakePunch(10, 0, Rect()), MakeLine(kCodeMove, 10, 0, 20, 0)}; }

// The turn is the shape's direction less the angle the option was drawn for. Single-D at 90 drawn
// for 90 turns by 0, and the hit lands on (110, 50). Drawn for 0 it turns by 90, so (10, 0)
// becomes (0, 10) and lands on (100, 60). The circle has a direction of 75 and still gives (110,
// 50).
TEST(InsertPITooling, TheToolingTurnsByTheShapeLessItsOptionExceptForACircle) {
    const struct {
        const char* what;
        std::int16_t code;
        float direction, optionAngle;
        const char* hit;
    } cases[] = {
        {"a circle is never turned", kCodeCircle, 75, 0, "pt4=110.0000,50.0000"},
        {"single-D drawn for its direction", kCodeSingleD, 90, 90, "pt4=110.0000,50.0000"},
        {"single-D drawn for 0, placed at 90", kCodeSingleD, 90, 0, "pt4=100.0000,60.0000"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Library lib;
        const DrawingEntity shape = Shape(c.code, c.direction, 4);
        lib.Store(shape, 4, c.optionAngle, HitAndMove());
        const Lines out = lib.Insert(shape);
        // An assertion rather than an expectation, because the lines below index both records.
        ASSERT_EQ(out.size(), 2u);
        // The records keep their own tools and take the shape's Tag2, not its Tag.
        EXPECT_EQ(out[0].rfind("1: 210 'Punch' tags=0,7 ", 0), 0u) << out[0];
        EXPECT_NE(out[0].find(c.hit), std::string::npos) << out[0];
        EXPECT_NE(out[0].find("tool=D/"), std::string::npos) << out[0];
        EXPECT_EQ(out[1].rfind("2: 110 '' tags=0,7 ", 0), 0u) << out[1];
    }
}

TEST(InsertPITooling, TheEndActionGoesToTheLastTakerAndSheetRecordsAreLeftOut) {
    Library lib;
    DrawingEntity shape = Shape(kCodeRectangle, 0, 2);
    shape.EndAction = {kActionDwell, 1.5f};
    // An untooled line cannot take the end action; a trailing reposition never does and is
    // never written.
    lib.Store(shape, 2, 0,
              {MakePunch(10, 0, Rect()), MakeLine(kCodeLineProfile, 0, 0, 5, 0), MakeAt(kCodeReposition, 300, 0),
               MakeAt(kCodeSheetManipulation, 0, 0)});
    const Lines out = lib.Insert(shape);
    // Of the four stored records the punch and the line are left. The dwell passes over the line
    // and lands on the punch, although the punch is not the last record written.
    ASSERT_EQ(out.size(), 2u);
    EXPECT_NE(out[0].find(" end=2:1.5000"), std::string::npos) << out[0];
    EXPECT_EQ(out[1].find(" end="), std::string::npos) << out[1];
    // The line from (0, 0) to (5, 0) moves with the shape's centre to (100, 50) and (105, 50); pt2
    // is the point halfway, 102.5.
    EXPECT_EQ(out[1].rfind("2: 120 'Line Profile' tags=0,7 pt1=100.0000,50.0000 pt2=102.5000,50.0000 pt3=105.0000,50.0000", 0), 0u)
        << out[1];
}

TEST(InsertPITooling, CruciformArcsOfTheToolingArePunched) {
    Library lib;
    const DrawingEntity shape = Shape(kCodeRectangle, 0, 3);
    // The arc has radius 30 and starts at angle 0, which is why its work start is set to (30, 0)
    // below.
    DrawingEntity arc = test::MakeArc(kCodeArcProfile, 0, 0, 30, 0, -90, MakeTool("M", 20, 5, 10));
    arc.Side = 1;
    ArcFields(arc).WorkStart() = {30, 0};
    lib.Store(shape, 3, 0, {arc});
    const Lines out = lib.Insert(shape);
    ASSERT_EQ(out.size(), 1u);
    // The arc leaves as a punch record instead of an arc record. Only the start of the line is
    // compared, so the place and angle of the punch are not checked here.
    EXPECT_EQ(out[0].rfind("1: 210 'Punch' tags=0,7 ", 0), 0u) << out[0];
}

// Within one pass a tooling drawing is made ready once per turn and copied for each shape:
// shapes of the same and of other turns, places and end actions, one after the other in a pass,
// get what each gets in a pass of its own.
TEST(InsertPITooling, ShapesOfOnePassGetWhatEachGetsAlone) {
    Library lib;
    DrawingEntity arc = test::MakeArc(kCodeArcProfile, 0, 0, 30, 0, -90, MakeTool("M", 20, 5, 10));
    arc.Side = 1;
    ArcFields(arc).WorkStart() = {30, 0};
    // Drawn for 15, so the direction 15 below gives a turn of 0 while 0, 90 and 33.5 give -15, 75
    // and 18.5. The reposition is there to be left out of every copy.
    lib.Store(Shape(kCodeRectangle, 0, 3), 3, 15,
              {MakePunch(10, 0, Rect()), arc, MakeLine(kCodeMove, 10, 0, 20, 5), MakeAt(kCodeReposition, 300, 0)});
    lib.Store(Shape(kCodeRectangle, 0, 4), 4, 0, HitAndMove());
    std::vector<DrawingEntity> shapes;
    // Directions come back after others have been used, so a prepared drawing is asked for again
    // once another turn has been made. A copy that changed the prepared records would show up on
    // the second 0 or 90.
    for (const float direction : {0.0f, 90.0f, 0.0f, 15.0f, 90.0f, 33.5f}) {
        for (const std::int16_t option : {3, 4}) {
            DrawingEntity shape = Shape(kCodeRectangle, direction, option);
            RectangleFields(shape).Centre() = {direction * 2, 50 - direction};
            // Only the shapes at 90 have an end action; one left behind in the shared drawing
            // would appear on a later shape.
            if (direction == 90.0f) shape.EndAction = {kActionDwell, 0.5f};
            shapes.push_back(shape);
        }
    }
    Lines alone;
    for (const DrawingEntity& shape : shapes) {
        // The record number before the first colon is cut off: it starts at 1 for every shape
        // alone but counts on through the shared pass.
        for (std::string& line : lib.Insert(shape)) alone.push_back(line.substr(line.find(':')));
    }
    std::vector<DrawingEntity> records;
    HitsRun run(lib.suite, lib.ui);
    run.Bind = PostBinding(lib.suite);
    PassOutput output(run, records);
    for (DrawingEntity shape : shapes) InsertPITooling(output, shape);
    Lines together;
    for (std::string& line : test::ListRecords(records)) together.push_back(line.substr(line.find(':')));
    EXPECT_EQ(together, alone);
    // Six directions with three records each from option 3 (punch, arc made a punch, move) and two
    // each from option 4. This also keeps two empty lists from passing as equal.
    EXPECT_EQ(together.size(), 3u * 6 + 2u * 6);
    // Twelve shapes, but one read for each of the two option drawings.
    EXPECT_EQ(run.LibraryCache.DrawingReads, 2);
}

TEST(InsertPITooling, WithoutToolingTheElementStaysUntooledAndEmptyToolingRemovesIt) {
    Library lib;
    DrawingEntity shape = Shape(kCodeRectangle, 0, 9);  // option 9 has no drawing
    // Set so that the exact line expected below also proves that this second tool is not listed
    // once the element is left untooled.
    shape.Tool2 = Rect();
    EXPECT_EQ(lib.Insert(shape), (Lines{"1: 156 'Shape' tags=3,7 pt4=100.0000,50.0000 par1=30.0000 par2=10.0000"}));

    // A tooling drawing of its header alone: the element leaves the drawing.
    lib.Store(shape, 9, 0, {});
    // An empty drawing differs from a missing one: the missing one kept the element as one record,
    // this one yields no record at all.
    EXPECT_EQ(lib.Insert(shape), Lines{});
    // Neither leaves a working copy behind.
    EXPECT_FALSE(FileExists(lib.dir / "PITooling.drw"));
}

TEST(InsertPITooling, ThePassHandsLibraryToolingToIt) {
    Library lib;
    const DrawingEntity shape = Shape(kCodeObround, 0, 5);
    lib.Store(shape, 5, 0, HitAndMove());
    std::vector<DrawingEntity> records;
    HitsRun run(lib.suite, lib.ui);
    PassOutput output(run, records);
    DrawingEntity element = shape;
    PostSplitEntity(output, element);
    // Two records are the hit and the move; an element left untooled would have given one.
    EXPECT_EQ(test::ListRecords(records).size(), 2u);
    EXPECT_TRUE(run.Warnings.empty());
}

// ---- the element loop's tooling stream -------------------------------------------------------

struct Stream : Library {
    Stream() : post({"CANNED_PUNCH=TRUE", "PUNCH[X][Y]", "******", "CANNED_DWELL=TRUE", "DWELL P30=[P30]", "******",
                     "END"}) {
        // The posting has a suite of its own, apart from the one Store writes through. Both must
        // name the same folders, variant and material, or the posting would look for the tooling
        // elsewhere.
        Suite& to = post.suite;
        to.Variant = suite.Variant;
        to.DirectionOption = suite.DirectionOption;
        to.ProgramDirectory = suite.ProgramDirectory;
        to.ShapesDirectory = suite.ShapesDirectory;
        to.CustomShapesDirectory = suite.CustomShapesDirectory;
        to.UndefinedShapesDirectory = suite.UndefinedShapesDirectory;
        to.Material = suite.Material;
        post.List(Rect(), 4);
    }
    // Posts the element and lists "AssTool.drw".
    Lines Posted(const DrawingEntity& element) {
        PostAssociativeTooling(post.c, element);
        // Unlike the list from Insert, this one begins with the file's header, so the first
        // tooling record is out[1].
        return test::ListFile(dir / "AssTool.drw");
    }
    test::Emitting post;
};

TEST(PostAssociativeTooling, TheStreamHoldsTheWholeDrawingMovedButItsSheetRecords) {
    Stream s;
    DrawingEntity shape = Shape(kCodeRectangle, 90, 6);
    shape.EndAction = {kActionDwell, 1.5f};
    // Drawn for the shape's own direction, so nothing turns and the hit only moves. The reposition
    // stays at (300, 0) instead of going to (400, 50).
    s.Store(shape, 6, 90, {MakePunch(10, 0, Rect()), MakeAt(kCodeReposition, 300, 0)});
    const Lines out = s.Posted(shape);
    ASSERT_EQ(out.size(), 3u);
    // The header is moved too; the reposition keeps its place and, as the last record, takes the
    // shape's end action.
    EXPECT_NE(out[0].find("pt4=100.0000,50.0000"), std::string::npos) << out[0];
    EXPECT_EQ(out[1].rfind("2: 210 'Punch' pt1=110.0000,50.0000 ", 0), 0u) << out[1];
    EXPECT_NE(out[1].find(" pt4=110.0000,50.0000 pt5=110.0000,50.0000 pt6=110.0000,50.0000 tool=D/"), std::string::npos)
        << out[1];
    EXPECT_EQ(out[1].find(" end="), std::string::npos) << out[1];
    EXPECT_EQ(out[2].rfind("3: 350 'Reposition' pt1=300.0000,0.0000 ", 0), 0u) << out[2];
    EXPECT_NE(out[2].find(" pt4=300.0000,0.0000 "), std::string::npos) << out[2];
    EXPECT_NE(out[2].find(" end=2:1.5000"), std::string::npos) << out[2];
    EXPECT_TRUE(s.post.run.ToolingStreamOpen);
    EXPECT_EQ(s.post.run.ToolingStreamRecord, 1);  // the loop reads from the first element on
}

// The rectangle at 0 drawn for 90 turns by -90, that is 270: the hit at (10, 0) becomes (0, -10)
// and lands on (100, 40).
TEST(PostAssociativeTooling, ARectangleIsTurnedByItsDirectionLessTheOptionsACircleNever) {
    const struct {
        const char* what;
        std::int16_t code;
        float direction, optionAngle;
        const char* hit;
    } cases[] = {
        {"rectangle at 90 drawn for 90", kCodeRectangle, 90, 90, "pt4=110.0000,50.0000"},
        {"rectangle at 0 drawn for 90: turned by 270", kCodeRectangle, 0, 90, "pt4=100.0000,40.0000"},
        {"circle", kCodeCircle, 45, 0, "pt4=110.0000,50.0000"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Stream s;
        DrawingEntity shape = Shape(c.code, c.direction, 1);
        s.Store(shape, 1, c.optionAngle, HitAndMove());
        const Lines out = s.Posted(shape);
        ASSERT_EQ(out.size(), 3u);
        EXPECT_EQ(out[1].rfind("2: 210 'Punch' ", 0), 0u) << out[1];
        EXPECT_NE(out[1].find(c.hit), std::string::npos) << out[1];
    }
}

TEST(PostAssociativeTooling, TheLastRecordKeepsAnEndActionOfItsOwn) {
    Stream s;
    DrawingEntity shape = Shape(kCodeRectangle, 0, 2);
    shape.EndAction = {kActionDwell, 1.5f};
    DrawingEntity hit = MakePunch(10, 0, Rect());
    hit.EndAction = {kActionStop, 0};
    s.Store(shape, 2, 0, {hit});
    const Lines out = s.Posted(shape);
    ASSERT_EQ(out.size(), 2u);
    // The listing writes a stop as 1 and a dwell as 2, so the hit's own stop is kept and the
    // shape's dwell of 1.5 is dropped.
    EXPECT_NE(out[1].find(" end=1:0.0000"), std::string::npos) << out[1];
}

TEST(PostAssociativeTooling, ALoopPostsTheToolingBeforeTheNextElementWithTheShapesEndAction) {
    Stream s;
    DrawingEntity shape = Shape(kCodeRectangle, 0, 2);
    shape.EndAction = {kActionDwell, 1.5f};
    s.Store(shape, 2, 0, {MakePunch(10, 0, Rect())});
    const std::string main = s.dir / "Progmain.drw";
    test::DrawingBuilder().Add(shape).Save(main);
    DrawingFile drawing;
    ASSERT_TRUE(drawing.Open(main, DrawingFile::Mode::Read));
    // The header counts as a record: header and shape make 2.
    s.post.run.DrawingRecordCount = 2;
    test::ScriptedUi ui;
    PostElements(s.post.c, ui, drawing);
    // The drawing holds only the shape, so both lines come from the stream: the hit at the moved
    // place, then the shape's dwell with its time in P30.
    EXPECT_EQ(s.post.Lines(), (Lines{"CANNED_PUNCH: PUNCH X110.000 Y50.000", "CANNED_DWELL: DWELL P30=1.500"}));
}

TEST(PostAssociativeTooling, WithoutToolingNothingIsPostedAndNestedToolingStopsTheRun) {
    Stream s;
    const DrawingEntity shape = Shape(kCodeRectangle, 0, 8);
    // A stream left from before, one record long. With no tooling for the shape it has to be
    // deleted, not just left unopened.
    ASSERT_TRUE(Succeeded(ReplaceFile(s.dir / "AssTool.drw", std::string(518, '\0'))));
    EXPECT_EQ(s.post.StopOf([&] { PostAssociativeTooling(s.post.c, shape); }), "<no stop>");
    EXPECT_FALSE(FileExists(s.dir / "AssTool.drw"));
    EXPECT_FALSE(s.post.run.ToolingStreamOpen);

    // A "U" shape inside the tooling would need a second stream.
    Stream nesting;
    DrawingEntity nested = Shape(kCodeCircle, 0, 1);
    // Nothing is stored for the nested circle, so the stop comes from its "U" tool being there and
    // not from a search for its tooling.
    nesting.Store(shape, 8, 0, {MakePunch(10, 0, Rect()), nested});
    const std::string drawing = FindLibraryShape(nesting.suite, shape, kRequestOptionDrawing, "Steel", "Lib");
    EXPECT_EQ(nesting.post.StopOf([&] { PostAssociativeTooling(nesting.post.c, shape); }),
              "Library tooling within library tooling : " + drawing);
    EXPECT_FALSE(nesting.post.run.ToolingStreamOpen);
}

// A tooling drawing that is there but cannot be read whole stops the run naming it, with the
// fault the library's reader found; a stream that cannot be written, with the system's reason.
TEST(PostAssociativeTooling, ToolingThatCannotBeReadOrWrittenStopsTheRunWithItsCause) {
    Stream damaged;
    const DrawingEntity shape = Shape(kCodeRectangle, 0, 8);
    damaged.Store(shape, 8, 0, HitAndMove());
    const std::string drawing = FindLibraryShape(damaged.suite, shape, kRequestOptionDrawing, "Steel", "Lib");
    // Read gets the path within the temporary folder, so the folder's own part is cut off. Header,
    // hit and move are 3 x 518 = 1554 bytes; the three added make the 1557 of the message.
    ASSERT_TRUE(Succeeded(ReplaceFile(drawing, damaged.dir.Read(drawing.substr(damaged.dir.Path().size())) + "xyz")));
    const std::string stop = damaged.post.StopOf([&] { PostAssociativeTooling(damaged.post.c, shape); });
    EXPECT_EQ(stop, "Cannot Read File : " + drawing +
                        "\ndamaged drawing: its size of 1557 bytes is not a whole number of 518-byte records");
    // The message names the file once, the cause on the line after.
    EXPECT_EQ(stop.find(drawing), stop.rfind(drawing)) << stop;
    EXPECT_FALSE(damaged.post.run.ToolingStreamOpen);

    Stream unwritable;
    unwritable.Store(shape, 8, 0, HitAndMove());
    // A folder under the stream's name makes creating the file fail whatever rights the test runs
    // with.
    ASSERT_TRUE(MakeDirectory(unwritable.dir / "AssTool.drw"));
    EXPECT_EQ(unwritable.post.StopOf([&] { PostAssociativeTooling(unwritable.post.c, shape); }),
              "Unable to write file : " + (unwritable.dir / "AssTool.drw") + "\ncannot be created (Is a directory)");
    EXPECT_FALSE(unwritable.post.run.ToolingStreamOpen);
}

}  // namespace
}  // namespace tarnivex

namespace tarnivex {
namespace {

// In a post run the pass knows which tools the job's sequence gives a station. Tooling that
// posts a tool it does not, as an element's tool or as a punching second tool, leaves the
// element untooled, as the generator left it, with a warning naming the tooling and the tool.
TEST(InsertPITooling, ToolingWithAToolTheSequenceLacksLeavesTheElementUntooled) {
    // A rectangle nibbled with two tools.
    DrawingEntity secondTool = test::MakeShape(kCodeRectangle, 10, 0, 20, 10, 0, Rect());
    // The first tool is "D", which is listed, so this second tool alone must keep the tooling out.
    secondTool.Tool2 = MakeTool("B", 3, 0, 10);
    DrawingEntity unlisted = MakePunch(10, 0, MakeTool("B", 3, 0, 10));
    DrawingEntity untooled = MakeLine(kCodeLineProfile, 0, 0, 5, 0);
    // The code "B" is unlisted, but a tool that is not defined is not posted and must not count
    // against the tooling.
    untooled.Tool.Defined = 0;
    untooled.Tool.ShapeCode = "B";
    const struct {
        const char* what;
        std::vector<DrawingEntity> records;
        bool inserted;
    } cases[] = {
        {"every tool listed", HitAndMove(), true},
        {"an unlisted tool", {MakePunch(5, 0, Rect()), unlisted}, false},
        {"an unlisted second tool", {secondTool}, false},
        {"an unlisted tool that is not defined", {MakePunch(5, 0, Rect()), untooled}, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Library lib;
        DrawingEntity shape = Shape(kCodeObround, 0, 5);
        shape.Tool2 = Rect();
        lib.Store(shape, 5, 0, c.records);
        const std::string drawing = FindLibraryShape(lib.suite, shape, kRequestOptionDrawing, "Steel", "Lib");
        std::vector<DrawingEntity> records;
        HitsRun run(lib.suite, lib.ui);
        run.Bind = PostBinding(lib.suite);
        // Stands in for the job's sequence: "D" alone has a station. Insert leaves this unset, and
        // there tooling with an "M" tool goes in unchecked.
        run.ToolHeld = [](const StationRecord& tool) { return tool.ShapeCode == "D"; };
        run.SequenceFile = "/prog/Program.seq";
        PassOutput output(run, records);
        // Gives the "Record 4" at the start of the warning; it is the element's number in the
        // source, not in the output.
        output.SourceRecord = 4;
        InsertPITooling(output, shape);
        if (c.inserted) {
            EXPECT_EQ(records.size(), c.records.size());
            EXPECT_TRUE(run.Warnings.empty());
            continue;
        }
        const Lines out = test::ListRecords(records);
        // The tooling goes in whole or not at all: in the second case the listed punch ahead of
        // the unlisted one must not remain in the output.
        ASSERT_EQ(out.size(), 1u);
        EXPECT_EQ(out[0].rfind("1: 154 'Shape' tags=3,7 ", 0), 0u) << out[0];
        EXPECT_EQ(out[0].find("tool="), std::string::npos) << out[0];
        EXPECT_EQ(run.Warnings, (Lines{"Record 4: left untooled: its tooling " + drawing +
                                       " uses the tool \"B 3.000000\" (B, station type 1, angle 0), which "
                                       "/prog/Program.seq gives no station"}));
    }
}

}  // namespace
}  // namespace tarnivex
