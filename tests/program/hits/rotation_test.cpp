/*
 * Checks how turning a drawing changes its records: points, directions, cutting leads and, above
 * all, whether each tool survives the turn. The first tests turn single records in memory, then a
 * saved drawing that is loaded back for inspection. A table then pins which angles belong to a
 * series of base plus steps. The last tests use a fixture with a shape library in a temporary
 * directory, because a part turn also weighs the tooling option stored there, while the plain turn
 * leaves "U" tooling alone.
 */
#include "program/hits/rotation.h"

#include <gtest/gtest.h>

#include "drawing/entity_helpers.h"
#include "fixtures/drawing_builder.h"
#include "fixtures/temp_dir.h"
#include "platform/files.h"
#include "program/hits/shape_library.h"
#include "fixtures/status_check.h"

namespace tarnivex::test {
namespace {

// Gives a record with a 10 by 5 tool in the wanted station class. A rectangle or rad-rect is 30 by
// 10, so it is not square and a quarter turn does not map it onto itself.
DrawingEntity Tooled(std::int16_t code, const std::string& letter, std::int16_t typeClass,
                     float toolAngle = 0) {
    DrawingEntity e = code == kCodeLineProfile ? MakeLine(code, 0, 0, 10, 0) : MakeAt(code, 10, 0);
    if (code == kCodeRectangle || code == kCodeRadRect) {
        RectangularFields(e).Length() = 30;
        RectangularFields(e).Width() = 10;
    }
    e.Tool = MakeTool(letter, 10, 5, typeClass, toolAngle);
    return e;
}

TEST(RotateDrawingTest, ToolsFollowTheirGroupAndStation) {
    // In a class 10 or 15 station a profile or shape keeps its tool only if the turned tool would
    // punch the same outline: a square after 90, a rectangle after 180, a single-D after 360.
    // Single hits and patterns keep theirs unchanged at 90. An indexing station turns the tool
    // instead, so 30 + 90 gives 120.
    struct Case {
        const char* what;
        std::int16_t code;
        const char* letter;
        std::int16_t typeClass;
        double angle;
        ProgramVariant variant;
        // Where this is false, toolAngle is not checked and its 0 is only a filler.
        bool keepsTool;
        float toolAngle;  // after the turn, starting from 30
    } cases[] = {
        {"square on a line turned 90", kCodeLineProfile, "B", 15, 90, ProgramVariant::Tarniprg, true, 30},
        {"square on a line turned -270", kCodeLineProfile, "C", 15, -270, ProgramVariant::Tarniprg, true, 30},
        {"cruciform on a shape turned 45", kCodeRectangle, "M", 15, 45, ProgramVariant::Tarniprg, false, 0},
        {"rectangle on a line turned 90", kCodeLineProfile, "D", 10, 90, ProgramVariant::Tarniprg, false, 0},
        {"rectangle on a line turned 180", kCodeLineProfile, "D", 10, 180, ProgramVariant::Tarniprg, true, 30},
        {"single-D on a line turned 180", kCodeLineProfile, "G", 10, 180, ProgramVariant::Tarniprg, false, 0},
        {"special on an arc turned 360", kCodeArcProfile, "S", 10, 360, ProgramVariant::Tarniprg, true, 30},
        {"rectangle on a hit turned 90", kCodePunch, "D", 10, 90, ProgramVariant::Tarniprg, true, 30},
        {"rectangle on a pattern turned 90", kCodeLinearPattern, "J", 10, 90, ProgramVariant::Tarniprg, true, 30},
        {"indexable station turns the tool", kCodeLineProfile, "D", 25, 90, ProgramVariant::Tarniprg, true, 120},
        {"indexable hit turns too", kCodePunch, "G", 25, 45, ProgramVariant::Tarniprg, true, 75},
        {"class 120 is fixed here", kCodeLineProfile, "D", 120, 90, ProgramVariant::Tarniprg, false, 0},
        {"class 120 indexes in the post", kCodeLineProfile, "D", 120, 90, ProgramVariant::Brevlon, true, 120},
        {"round tool never changes", kCodeLineProfile, "A", 15, 45, ProgramVariant::Tarniprg, true, 0},
        {"library tool never changes", kCodeRectangle, "U", 15, 45, ProgramVariant::Tarniprg, true, 30},
    };
    for (const Case& c : cases) {
        DrawingEntity e = Tooled(c.code, c.letter, c.typeClass, 30);
        RotateToolingRecord(e, c.angle, c.variant, {});
        EXPECT_EQ(e.Tool.Defined != 0, c.keepsTool) << c.what;
        // The round tool's angle is left unchecked, so the 0 in its row is no expectation.
        if (c.keepsTool && std::string(c.letter) != "A") {
            EXPECT_FLOAT_EQ(e.Tool.Angle, c.toolAngle) << c.what;
        }
    }
    // A wrapped tool angle: 350 + 20 = 10.
    DrawingEntity e = Tooled(kCodeLineProfile, "D", 25, 350);
    RotateToolingRecord(e, 20, ProgramVariant::Tarniprg, {});
    EXPECT_FLOAT_EQ(e.Tool.Angle, 10);
}

TEST(RotateDrawingTest, PointsDirectionsAndCuttingLeadsTurn) {
    // Turning by 90 about the origin takes (10, 0) to (0, 10) and (20, 0) to (0, 20).
    DrawingEntity line = MakeLine(kCodeLineProfile, 10, 0, 20, 0, MakeTool("P", 0, 0, 1));
    line.LeadIn = {-1, 5, 10, 0};
    line.LeadOut = {2, 5, 10, 0};
    RotateToolingRecord(line, 90, ProgramVariant::Tarniprg, {});
    // This comparison allows only four units in the last place around zero, so a residue such as
    // 10 * cos(90 degrees), about 6e-16, would fail.
    EXPECT_FLOAT_EQ(LineFields(line).Start().X, 0);
    EXPECT_FLOAT_EQ(LineFields(line).Start().Y, 10);
    EXPECT_FLOAT_EQ(LineFields(line).End().Y, 20);
    EXPECT_FLOAT_EQ(LineFields(line).Direction(), 90);
    EXPECT_FLOAT_EQ(line.LeadIn.Angle, 100);
    EXPECT_FLOAT_EQ(line.LeadOut.Angle, 10);  // kind 2 stays
    EXPECT_EQ(line.Tool.ShapeCode, "P");

    DrawingEntity hit = MakePunch(10, 0, MakeTool("D", 10, 5, 10));
    // A non-zero start value makes an unwanted turn visible as 105.
    AngleOf(hit) = 15;
    RotateToolingRecord(hit, 90, ProgramVariant::Tarniprg, {});
    EXPECT_FLOAT_EQ(AngleOf(hit), 15);  // a hit has no direction
    EXPECT_NEAR(PunchFields(hit).Hit().Y, 10, 1e-6);
}

TEST(RotateDrawingTest, TheFileIsRewrittenWholeHeaderIncluded) {
    TempDir dir;
    DrawingBuilder b;
    // At 90 the line loses its single-D tool but stays in the drawing, and the hit moves from (5,
    // 0) to (0, 5).
    b.Add(Tooled(kCodeLineProfile, "G", 10)).Add(MakePunch(5, 0));
    const std::string path = b.Save(dir / "T.drw");
    ASSERT_TRUE(Succeeded(RotateDrawing(path, 90, ProgramVariant::Tarniprg, {})));
    Drawing d;
    ASSERT_TRUE(Succeeded(LoadDrawing(path, d)));
    ASSERT_EQ(d.Entities.size(), 2u);
    EXPECT_EQ(d.Entities[0].Tool.Defined, 0);
    EXPECT_NEAR(PunchFields(d.Entities[1]).Hit().Y, 5, 1e-6);
    // A failed load must come back as a failed status that names the file concerned.
    const Status missing = RotateDrawing(dir / "missing.drw", 90, ProgramVariant::Tarniprg, {});
    EXPECT_FALSE(missing);
    EXPECT_EQ(missing.File, dir / "missing.drw");
}

// A base of 370 counts as 10, which is why 100 and 370 belong to its series but 460, more than a
// full turn above 10, does not. A step of 0 leaves the base and the base plus 360, and a negative
// step may run below zero: 30 - 90 = -60.
TEST(IsAngleInSeriesTest, BasesAndStepsAreNormalised) {
    struct Case {
        float angle, base, step;
        bool in;
    } cases[] = {
        {10, 370, 90, true},     {100, 370, 90, true},  {370, 370, 90, true},  {460, 370, 90, false},
        {30, 30, 0, true},       {390, 30, 0, true},    {31, 30, 0, false},
        {30, 30, -90, true},     {120, 30, -90, true},  {210, 30, -90, true},
        {300, 30, -90, true},    {390, 30, -90, true},  {-60, 30, -90, true},
        {45, 30, -90, false},    {0.1f, 0, 0.05f, true}, {0.05f, 0, 0.05f, false},
        {360, 0, 180, true},     {-180, 0, 180, true},  {540, 0, 180, false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(IsAngleInSeries(c.angle, c.base, c.step), c.in)
            << c.angle << " base " << c.base << " step " << c.step;
}

class RotatePartTest : public ::testing::Test {
protected:
    RotatePartTest() {
        suite.Variant = ProgramVariant::Tarniprg;
        suite.Punching = true;
        suite.ShapesDirectory = dir.Path() + "Shapes/M1/";
        MakeDirectories(suite.ShapesDirectory);
        // Library() passes these same two names when it looks up the index, so both must change
        // together.
        suite.Material.MaterialName = "Steel";
        suite.Material.ToolLibraryName = "Lib";
    }
    // A "U" shape of two sizes (a D shape's radius and width across, the others' length and
    // width) with option 1 of base `base` and step `step` in its library folder.
    DrawingEntity Library(std::int16_t code, float size1, float size2, float base, float step) {
        DrawingEntity e = MakeShape(code, 0, 0, size1, size2);
        e.Tool = MakeTool("U", 0, 0, 15);
        // Selects option 1, the number written to the index below.
        e.Tool.Station.TypeNumber = 1;
        e.Tool2 = MakeTool("D", 1, 1, 15);
        const std::string index = FindLibraryShape(suite, e, kRequestToolingIndex, "Steel", "Lib");
        EXPECT_TRUE(Succeeded(WriteToolingIndex(index, {{"opt", 1, base, step, "k"}})));
        return e;
    }
    // Takes the record by value, so the caller's stays unturned. Library tooling must be kept or
    // dropped as a pair, hence the comparison of both tools.
    bool KeepsTooling(DrawingEntity e, double angle) {
        WarningList warnings;
        RotatePartRecord(suite, e, angle, {}, warnings);
        EXPECT_EQ(e.Tool.Defined != 0, e.Tool2.Defined != 0);
        return e.Tool.Defined != 0;
    }
    TempDir dir;
    Suite suite;
};

// No two cases share a shape code and sizes, so none can pick up another's option.
TEST_F(RotatePartTest, LibraryToolingStaysOnlyWhereTheShapeOrItsOptionAllows) {
    // 450 is a quarter turn past a full one. The option's steps of 180 do not reach it, so the
    // square shape alone keeps the tooling.
    EXPECT_TRUE(KeepsTooling(Library(kCodeRadRect, 20, 20, 0, 180), 450)) << "square rad-rect";
    EXPECT_TRUE(KeepsTooling(Library(kCodeRadRect, 30, 20, 0, 90), 90)) << "option allows 90";
    EXPECT_FALSE(KeepsTooling(Library(kCodeRadRect, 31, 20, 0, 180), 90)) << "option forbids 90";
    EXPECT_TRUE(KeepsTooling(Library(kCodeRadRect, 32, 20, 0, 180), 180)) << "half turn";
    // Sizes are compared with their signs: 20 and -20 do not make a square, so the option decides
    // and refuses 90.
    EXPECT_FALSE(KeepsTooling(Library(kCodeRectangle, 20, -20, 0, 180), 90)) << "signed square test";
    EXPECT_TRUE(KeepsTooling(Library(kCodeRectangle, 20, 20, 0, 180), 90)) << "true square";
    EXPECT_FALSE(KeepsTooling(Library(kCodeSingleD, 5, 8, 0, 360), 180)) << "single-D half turn";
    // The series 90, 450 holds no whole turn, so the tooling stays because 720 brings the shape
    // back onto itself.
    EXPECT_TRUE(KeepsTooling(Library(kCodeSingleD, 6, 8, 90, 360), 720)) << "single-D two turns";
    EXPECT_TRUE(KeepsTooling(Library(kCodeObround, 20, 8, 0, 180), -540)) << "obround";
    EXPECT_FALSE(KeepsTooling(Library(kCodeDoubleD, 5, 8, 0, 180), 90)) << "double-D quarter";
    // Without punching, the kind of option that refused 90 above no longer counts.
    suite.Punching = false;
    EXPECT_TRUE(KeepsTooling(Library(kCodeRadRect, 33, 20, 0, 180), 90)) << "not punching";
}

TEST_F(RotatePartTest, TheStationRuleAndTheHeaderTurnToo) {
    DrawingEntity square = Tooled(kCodeRectangle, "B", 15);
    square.Tool2 = MakeTool("D", 1, 1, 15);
    WarningList warnings;
    DrawingEntity turned = square;
    RotatePartRecord(suite, turned, -270, {}, warnings);
    EXPECT_NE(turned.Tool.Defined, 0);
    turned = square;
    RotatePartRecord(suite, turned, 45, {}, warnings);
    EXPECT_EQ(turned.Tool.Defined, 0);
    // Unlike library tooling, an ordinary first tool is dropped on its own and the second stays.
    EXPECT_NE(turned.Tool2.Defined, 0);
    // The shape itself turns even when its tool is lost.
    EXPECT_FLOAT_EQ(RectangleFields(turned).Angle(), 45);

    DrawingEntity special = MakeAt(kCodeLibraryShape, 10, 0);
    RotatePartRecord(suite, special, 90, {}, warnings);
    EXPECT_FLOAT_EQ(SpecialFields(special).Angle(), 90);  // the part turn also turns library shapes

    DrawingBuilder b;
    const std::string path = b.Save(dir / "Part.drw");
    ASSERT_TRUE(Succeeded(RotatePartDrawing(suite, path, 90, {}, warnings)));
    Drawing d;
    ASSERT_TRUE(Succeeded(LoadDrawing(path, d)));
    EXPECT_TRUE(d.Entities.empty());
    // With no entities the count is still 1, so the header counts as a record.
    EXPECT_EQ(d.Header.RecordCount, 1);
    // The same list went through all four calls above, so this covers the single records as well
    // as the file.
    EXPECT_TRUE(warnings.empty());
}

}  // namespace
}  // namespace tarnivex::test
