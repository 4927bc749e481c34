/*
 * Checks how a shape tied to the part library is replaced by its stored tooling drawing, turned
 * and moved onto the shape. The tests fill a real library in the temporary folder, then either
 * split one shape with `SplitEntity` or run `ProcessAssociativeTooling` over a saved drawing,
 * which it rewrites in place. `StoreOption` finds its paths with `FindLibraryShape`, so an option
 * must be stored before the split that looks for it. Problems do not fail a split: the shape comes
 * out untooled, and `run.Warnings` tells whether anything was said about it.
 */
#include <gtest/gtest.h>

#include "drawing/entity_helpers.h"
#include "hits_fixture.h"
#include "platform/files.h"
#include "program/hits/passes.h"
#include "program/hits/shape_library.h"
#include "program/hits/split.h"
#include "program/job/work_files.h"

namespace tarnivex::test {
namespace {

class AssociativeTooling : public HitsTest {
protected:
    // The material and tool library names must stay the same as the literals "Steel" and "Lib"
    // passed to `FindLibraryShape` in these tests; otherwise options would be stored in one folder
    // and looked for in another.
    AssociativeTooling() {
        suite.Variant = ProgramVariant::Tarniprg;
        suite.Punching = true;
        suite.ShapesDirectory = dir.Path() + "Shapes/M1/";
        suite.CustomShapesDirectory = suite.ShapesDirectory + "Custom/";
        suite.UndefinedShapesDirectory = suite.ShapesDirectory + "Undefined/";
        suite.Material.MaterialName = "Steel";
        suite.Material.ToolLibraryName = "Lib";
        MakeDirectories(suite.ShapesDirectory);
    }

    // The 30 by 10 size is the same for every call, so all these rectangles share one size folder
    // whatever their direction. `option` goes into the station's type number, where the lookup
    // finds it.
    static DrawingEntity Rectangle(float x, float y, float direction, std::int16_t option) {
        DrawingEntity e = MakeAt(kCodeRectangle, x, y);
        // The fields object is a view on `e`, so assigning through it changes the record even
        // though the view itself is const.
        const RectangleFields rect(e);
        rect.Length() = 30;
        rect.Width() = 10;
        rect.Angle() = direction;
        e.Tool = MakeTool("U", 0, 0, 15);
        e.Tool.Station.TypeNumber = option;
        return e;
    }

    // Stores option `option` (drawn for `angle`) of the shape's size: its index line and its
    // tooling drawing, a hit at (10, 0) with a rectangle tool at a fixed station and a move.
    void StoreOption(const DrawingEntity& shape, std::int16_t option, float angle,
                     DrawingBuilder tooling) {
        // The index request comes first because it makes the size and library folders that both
        // writes need. The index is then replaced by one holding this option alone, so storing
        // option 3 after option 2 of the same size drops option 2 from it. A failed ASSERT leaves
        // only this helper, not the test that called it.
        const std::string index = FindLibraryShape(suite, shape, kRequestToolingIndex, "Steel", "Lib");
        ASSERT_NE(index, "");
        ASSERT_TRUE(Succeeded(WriteToolingIndex(index, {{"opt", option, angle, 90, "k"}})));
        tooling.Save(FindLibraryShape(suite, shape, kRequestOptionDrawing, "Steel", "Lib"));
    }
    // The hit lies on the x axis away from the origin, so both turn and shift show: turned by t
    // and moved to (x, y) it lands at (x + 10 cos t, y + 10 sin t). The move after it gives an end
    // action a record to land on.
    DrawingBuilder HitAndMove() {
        DrawingBuilder b = Builder();
        b.Add(MakePunch(10, 0, MakeTool("D", 5, 2, 10)));
        b.Add(MakeLine(kCodeMove, 10, 0, 20, 0));
        return b;
    }
};

// The turn is the shape's direction less the angle the option was drawn for. 10 less 350 is -340,
// the same as 20, so the hit lands 10 cos 20 = 9.396926 and 10 sin 20 = 3.420201 from the centre.
TEST_F(AssociativeTooling, TheToolingTurnsByTheShapeLessTheOptionAndMovesOntoTheShape) {
    struct Case {
        const char* what;
        float direction, optionAngle;
        float hitX, hitY;  // where the tooling's hit at (10, 0) lands
    } cases[] = {
        {"turned 90", 90, 0, 100, 60},
        {"option drawn for the shape's direction", 30, 30, 110, 50},
        {"10 less 350 is 20", 10, 350, 100 + 9.396926f, 50 + 3.420201f},
    };
    for (const Case& c : cases) {
        const DrawingEntity shape = Rectangle(100, 50, c.direction, 4);
        // Every case stores option 4 of the same size again, so the split has to pick up the new
        // angle instead of the one from the case before.
        StoreOption(shape, 4, c.optionAngle, HitAndMove());
        const auto out = Split(SplitEntity, shape);
        ASSERT_EQ(Codes(out), (std::vector<int>{kCodePunch, kCodeMove})) << c.what;
        EXPECT_NEAR(PunchFields(out[0]).Hit().X, c.hitX, 1e-4) << c.what;
        EXPECT_NEAR(PunchFields(out[0]).Hit().Y, c.hitY, 1e-4) << c.what;
        EXPECT_EQ(out[0].Tool.ShapeCode, "D") << c.what;  // a hit keeps its fixed tool
        EXPECT_FLOAT_EQ(out[0].Tool.Angle, 0) << c.what;
    }
    EXPECT_TRUE(run.Warnings.empty());
}

TEST_F(AssociativeTooling, CirclesAreNeverTurned) {
    DrawingEntity circle = MakeArc(kCodeCircle, 100, 50, 5, 0, 360, MakeTool("U", 0, 0, 15));
    circle.Tool.Station.TypeNumber = 1;
    // An angle of 75 would put the hit near (102.6, 59.7) if it counted; it stays at (110, 50).
    ShapeFields(circle).Angle() = 75;
    StoreOption(circle, 1, 0, HitAndMove());
    const auto out = Split(SplitEntity, circle);
    ASSERT_EQ(out.size(), 2u);
    EXPECT_FLOAT_EQ(PunchFields(out[0]).Hit().X, 110);
    EXPECT_FLOAT_EQ(PunchFields(out[0]).Hit().Y, 50);
}

TEST_F(AssociativeTooling, TheEndActionLandsOnTheLastMoveAndRepositionsAreLeftOut) {
    DrawingEntity shape = Rectangle(100, 50, 0, 2);
    shape.EndAction = {kActionDwell, 1.5f};
    DrawingBuilder b = HitAndMove();
    // Both records stand after the move, so the end action has to go back past them to the move,
    // and neither may appear in the result.
    b.Add(MakeAt(kCodeReposition, 0, 0)).Add(MakeAt(kCodeSheetManipulation, 0, 0));
    StoreOption(shape, 2, 0, b);
    const auto out = Split(SplitEntity, shape);
    ASSERT_EQ(Codes(out), (std::vector<int>{kCodePunch, kCodeMove}));
    EXPECT_EQ(out[1].EndAction.Action, kActionDwell);
    EXPECT_FLOAT_EQ(out[1].EndAction.Value, 1.5f);
    EXPECT_EQ(out[0].EndAction.Action, kActionNone);

    // Without a move, an untooled line does not take it; the tooled hit does.
    DrawingEntity other = Rectangle(100, 50, 0, 3);
    other.EndAction = {kActionStop, 0};
    DrawingBuilder c = Builder();
    // The line comes last but has no tool, so it is passed over and the action goes to the hit
    // before it.
    c.Add(MakePunch(10, 0, MakeTool("D", 5, 2, 10))).Add(MakeLine(kCodeLineProfile, 0, 0, 5, 0));
    StoreOption(other, 3, 0, c);
    const auto out2 = Split(SplitEntity, other);
    ASSERT_EQ(out2.size(), 2u);
    EXPECT_EQ(out2[0].EndAction.Action, kActionStop);
    EXPECT_EQ(out2[1].EndAction.Action, kActionNone);
}

// A drawing that does not exist is an ordinary case: the shape comes out as one record in its own
// place, without a tool and without a warning. Only the refused name at the end is worth one.
TEST_F(AssociativeTooling, WithoutAToolingDrawingTheShapeStaysUntooled) {
    const DrawingEntity shape = Rectangle(100, 50, 0, 9);  // option 9 has no drawing
    auto out = Split(SplitEntity, shape);
    ASSERT_EQ(out.size(), 1u);
    EXPECT_EQ(out[0].Tool.Defined, 0);
    EXPECT_EQ(RectangleFields(out[0]).Centre().X, 100);
    EXPECT_TRUE(run.Warnings.empty());

    // A line has no library folder: untooled too.
    DrawingEntity line = MakeLine(kCodeLineProfile, 0, 0, 10, 0, MakeTool("U", 0, 0, 15));
    out = Split(SplitEntity, line);
    ASSERT_EQ(out.size(), 1u);
    EXPECT_EQ(out[0].Tool.Defined, 0);

    // A custom name that would leave the library: untooled, and the run says so.
    DrawingEntity custom = MakeAt(kCodeLibraryShape, 5, 5);
    // Seven characters and 65 blanks fill the 72-character text.
    custom.Text = "../../x" + std::string(65, ' ');
    out = Split(SplitEntity, custom);
    ASSERT_EQ(out.size(), 1u);
    ASSERT_EQ(run.Warnings.size(), 1u);
    EXPECT_NE(run.Warnings[0].find("../../x"), std::string::npos);
}

// A tooling drawing that is there but damaged: the shape stays untooled and the warning names
// the drawing once, with what is wrong with it.
TEST_F(AssociativeTooling, ADamagedToolingDrawingLeavesTheShapeUntooledNamingItOnce) {
    const DrawingEntity shape = Rectangle(100, 50, 0, 1);
    StoreOption(shape, 1, 0, HitAndMove());
    const std::string drawing = FindLibraryShape(suite, shape, kRequestOptionDrawing, "Steel", "Lib");
    const auto bytes = ReadFileBytes(drawing);
    ASSERT_TRUE(bytes);
    // The stored drawing is 1554 bytes long, three records of 518; the three bytes added here
    // bring it to the 1557 named in the warning and leave a part of a record at the end.
    ASSERT_TRUE(Succeeded(ReplaceFile(drawing, *bytes + "xyz")));

    const auto out = Split(SplitEntity, shape);
    ASSERT_EQ(out.size(), 1u);
    EXPECT_EQ(out[0].Tool.Defined, 0);
    ASSERT_EQ(run.Warnings.size(), 1u);
    const std::string& warning = run.Warnings[0];
    EXPECT_EQ(warning, "Record 0: left untooled: " + drawing +
                           ": damaged drawing: its size of 1557 bytes is not a whole number of 518-byte records");
    // The first and the last place found are the same only if the path occurs once, so neither the
    // reader nor the pass may add it a second time.
    EXPECT_EQ(warning.find(drawing), warning.rfind(drawing)) << warning;
}

// A folder where the tooling drawing should be is no drawing to read: said, not passed over.
TEST_F(AssociativeTooling, AFolderInPlaceOfTheToolingDrawingIsNamed) {
    const DrawingEntity shape = Rectangle(100, 50, 0, 1);
    StoreOption(shape, 1, 0, HitAndMove());
    const std::string drawing = FindLibraryShape(suite, shape, kRequestOptionDrawing, "Steel", "Lib");
    // The file has to go first, because a folder cannot be made under a name in use. Unlike a path
    // with nothing there, which passes in silence, this gives a warning.
    ASSERT_TRUE(RemoveFile(drawing));
    ASSERT_TRUE(MakeDirectory(drawing));

    const auto out = Split(SplitEntity, shape);
    ASSERT_EQ(out.size(), 1u);
    EXPECT_EQ(out[0].Tool.Defined, 0);
    ASSERT_EQ(run.Warnings.size(), 1u);
    EXPECT_EQ(run.Warnings[0], "Record 0: left untooled: " + drawing + ": is not a file");
}

// The shape has no "U" tool, so option 0 is used. Only the custom folder's own "0.drw" is stored;
// the lookup copies it into "Lib" and the split reads that copy.
TEST_F(AssociativeTooling, ACustomShapeWithoutLibraryToolUsesTheCopyOfItsBaseDrawing) {
    DrawingEntity custom = MakeAt(kCodeLibraryShape, 100, 50);
    custom.Text = "Bracket" + std::string(65, ' ');
    MakeDirectories(suite.CustomShapesDirectory + "Bracket");
    HitAndMove().Save(suite.CustomShapesDirectory + "Bracket/0.drw");
    const auto out = Split(SplitEntity, custom);
    ASSERT_EQ(out.size(), 2u);
    EXPECT_FLOAT_EQ(PunchFields(out[0]).Hit().X, 110);
    EXPECT_TRUE(FileExists(suite.CustomShapesDirectory + "Bracket/Lib/0.drw"));
}

TEST_F(AssociativeTooling, AnUndefinedShapeTurnsByItsOwnDirection) {
    DrawingEntity special = MakeAt(kCodeSpecial, 0, 0, MakeTool("U", 0, 0, 15));
    SpecialFields(special).DrawingNumber() = 3;
    // No index is stored for undefined shapes, so the option angle is the default 0 and the whole
    // 90 is turned: the hit goes from (10, 0) to (0, 10).
    SpecialFields(special).Angle() = 90;
    MakeDirectories(suite.UndefinedShapesDirectory);
    HitAndMove().Save(suite.UndefinedShapesDirectory + "3.drw");
    const auto out = Split(SplitEntity, special);
    ASSERT_EQ(out.size(), 2u);
    EXPECT_NEAR(PunchFields(out[0]).Hit().X, 0, 1e-5);
    EXPECT_NEAR(PunchFields(out[0]).Hit().Y, 10, 1e-5);
}

TEST_F(AssociativeTooling, ShapesSharingAToolingEachGetTheirOwnTurnAndEndAction) {
    // One pass turns a tooling once per turn and hands each shape a fresh copy: shapes at the
    // same and at other turns, with and without an end action, come out as each alone would.
    const DrawingEntity base = Rectangle(0, 0, 0, 1);
    StoreOption(base, 1, 0, HitAndMove());
    std::vector<DrawingEntity> shapes;
    for (int i = 0; i < 12; ++i) {
        DrawingEntity e = base;
        // Turns repeat every three shapes and end actions every four, so the twelve shapes hold
        // each pairing once. Shapes 1, 5 and 9 carry the stop, at 45, 90 and 0 degrees.
        RectangleFields(e).Centre() = {static_cast<float>(10 * i), static_cast<float>(i)};
        RectangleFields(e).Angle() = static_cast<float>((i % 3) * 45);
        if (i % 4 == 1) e.EndAction = {kActionStop, 0};
        BindEntity(e, run.Bind);
        shapes.push_back(e);
    }
    // The same bound records are split one by one here and then saved as a drawing, so the pass
    // can be compared record by record with the single results.
    std::vector<DrawingEntity> expected;
    for (const DrawingEntity& e : shapes) {
        const auto alone = Split(SplitEntity, e);
        expected.insert(expected.end(), alone.begin(), alone.end());
    }
    DrawingBuilder b = Builder();
    for (const DrawingEntity& e : shapes) b.AddRaw(e);
    const std::string path = b.Save(WorkFiles(suite.ProgramDirectory).SplitDrawing());
    ASSERT_TRUE(ProcessAssociativeTooling(run, path));
    const Drawing d = Load(path);
    ASSERT_EQ(d.Entities.size(), expected.size());
    for (std::size_t i = 0; i < expected.size(); ++i) EXPECT_EQ(d.Entities[i], expected[i]) << i;
    // Each shape gives two records, a hit and a move: record 3 is the move of shape 1, which has
    // the stop, and record 5 that of shape 2, which has none. A stop left behind in the shared
    // tooling would show there.
    EXPECT_EQ(d.Entities[3].EndAction.Action, kActionStop);  // the second shape's move
    EXPECT_EQ(d.Entities[5].EndAction.Action, kActionNone);
}

TEST_F(AssociativeTooling, APassReadsEachIndexAndToolingDrawingOnce) {
    const DrawingEntity small = Rectangle(0, 0, 0, 1);
    DrawingEntity large = Rectangle(0, 0, 90, 1);
    RectangleFields(large).Length() = 60;
    StoreOption(small, 1, 0, HitAndMove());
    StoreOption(large, 1, 0, HitAndMove());
    // Puts an old file where the tooling drawing's work file would be; the pass has to leave none
    // behind, not even this one.
    ASSERT_TRUE(Succeeded(ReplaceFile(WorkFiles(suite.ProgramDirectory).In(kToolingDrawingName), "leftover")));

    DrawingBuilder b = Builder();
    // Odd shapes are small and even ones large, so the sizes alternate and remembering only the
    // latest size would mean a read for every shape.
    for (int i = 0; i < 1000; ++i) {
        DrawingEntity e = i % 2 ? small : large;
        RectangleFields(e).Centre() = {static_cast<float>(i), 0};
        b.Add(e);
    }
    const std::string path = b.Save(WorkFiles(suite.ProgramDirectory).SplitDrawing());
    ASSERT_TRUE(ProcessAssociativeTooling(run, path));
    // One read for each of the two size folders, however many of the 1000 shapes use them.
    EXPECT_EQ(run.LibraryCache.IndexReads, 2);
    EXPECT_EQ(run.LibraryCache.DrawingReads, 2);
    EXPECT_FALSE(PathExists(WorkFiles(suite.ProgramDirectory).In(kToolingDrawingName)));
    const Drawing d = Load(path);
    ASSERT_EQ(d.Entities.size(), 2000u);
    EXPECT_FLOAT_EQ(PunchFields(d.Entities[0]).Hit().X, 0);   // large, turned 90: hit at (0, 10)
    EXPECT_FLOAT_EQ(PunchFields(d.Entities[0]).Hit().Y, 10);
    EXPECT_FLOAT_EQ(PunchFields(d.Entities[2]).Hit().X, 11);  // small at x = 1: hit at (11, 0)
    EXPECT_TRUE(run.Warnings.empty());
}

}  // namespace
}  // namespace tarnivex::test
