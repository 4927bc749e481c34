/*
 * Checks the part library's two halves against real files in a temporary folder: finding a shape's
 * folder or file for a request code, and reading, sorting and writing the tooling index kept
 * there. `ShapeLibraryTest` runs lookups through `Find`, which keeps the returned path and the
 * warning of the latest call, and then looks at what the lookup left on disk, since a lookup also
 * makes folders, copies and an empty index. `ToolingIndexTest` works on index files alone, without
 * shapes or a suite. The paths returned by the first half feed the index reader in several tests,
 * so the two halves are also checked together.
 */
#include "program/hits/shape_library.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

#include "drawing/entity_helpers.h"
#include "fixtures/status_check.h"
#include "fixtures/drawing_builder.h"
#include "fixtures/temp_dir.h"
#include "platform/files.h"

namespace tarnivex::test {
namespace {

// What the sizes mean depends on the code. For circles and the two D shapes `size1` is half of the
// first dimension in the folder name, so a radius of 5 gives "10" and 6.25 gives "12.5";
// rectangles and obrounds are named by their sizes as given.
DrawingEntity Shape(std::int16_t code, float size1, float size2 = 0, float size3 = 0, std::int16_t side = 0) {
    DrawingEntity e = MakeShape(code, 0, 0, size1, size2, size3);
    e.Side = side;
    return e;
}

// Pads the name with blanks to the 72 characters of the text field, so the lookup has to trim it.
// The `min` keeps the unsigned subtraction from wrapping when a name is longer than 72; such a
// name gets no blanks and is not cut.
DrawingEntity Custom(const std::string& name) {
    DrawingEntity e = MakeAt(kCodeLibraryShape, 0, 0);
    e.Text = name + std::string(72 - std::min<std::size_t>(name.size(), 72), ' ');
    return e;
}

// A "U" tool ties the shape to a stored option: the station's type number is the option's number,
// which becomes the drawing's name, such as 7 for "7.drw".
DrawingEntity UTooled(DrawingEntity e, std::int16_t option) {
    e.Tool = MakeTool("U", 0, 0, 15);
    e.Tool.Station.TypeNumber = option;
    return e;
}

class ShapeLibraryTest : public ::testing::Test {
protected:
    // Only the machine's own folder is made here. "Custom" and "Undefined" stay absent, so the
    // folder trees compared below show which lookups create them.
    ShapeLibraryTest() {
        suite.Variant = ProgramVariant::Tarniprg;
        suite.ShapesDirectory = dir.Path() + "Shapes/M1/";
        suite.CustomShapesDirectory = suite.ShapesDirectory + "Custom/";
        suite.UndefinedShapesDirectory = suite.ShapesDirectory + "Undefined/";
        MakeDirectories(suite.ShapesDirectory);
    }
    std::string Find(const DrawingEntity& e, std::int16_t request, const std::string& material = "Steel",
                     const std::string& library = "Lib") {
        // Cleared before each lookup, so a warning checked afterwards belongs to that lookup and
        // not to an earlier one in the same test.
        warning.clear();
        return FindLibraryShape(suite, e, request, material, library, &warning);
    }
    std::string Root() const { return suite.ShapesDirectory; }
    // Every file and folder below the temporary folder, relative to it.
    std::vector<std::string> Tree() const {
        // Walks the folders with a stack of paths still to be listed, starting from the empty
        // path, which is the temporary folder itself. Folders carry a trailing slash, so a file
        // with a folder's name cannot pass for it.
        std::vector<std::string> out;
        std::vector<std::string> stack{""};
        while (!stack.empty()) {
            const std::string rel = stack.back();
            stack.pop_back();
            for (const DirEntry& d : ListDirectory(dir.Path() + rel)) {
                out.push_back(rel + d.name + (d.isDirectory ? "/" : ""));
                if (d.isDirectory) stack.push_back(rel + d.name + "/");
            }
        }
        // Sorted because the stack visits the last folder first and the listing order is not
        // relied on; the expected lists below are written in sorted order.
        std::sort(out.begin(), out.end());
        return out;
    }

    TempDir dir;
    Suite suite;
    std::string warning;
};

// Signs are dropped and rectangles put the larger dimension first, so 20 by 40 and 40 by -20 share
// the folder "40x20". Sides 1 and 2 both give "Outside", 0 gives "Inside". The half-to-even case
// uses 2.0625 and 1.0625 because a float holds them exactly, which makes them true ties: both go
// down to the even digit, 2.062 and 1.062.
TEST_F(ShapeLibraryTest, SizeFoldersFollowTheShapeCodeSideAndRoundedDimensions) {
    struct Case {
        const char* what;
        DrawingEntity shape;
        const char* folder;
    } cases[] = {
        {"circle of radius -5 outside", Shape(kCodeCircle, -5, 0, 0, 1), "Circle/Outside/10/"},
        {"single-D", Shape(kCodeSingleD, 6.25f, 10.5f), "Single-D/Inside/12.5x10.5/"},
        {"double-D", Shape(kCodeDoubleD, 5, 8.25f), "Double-D/Inside/10x8.25/"},
        {"obround", Shape(kCodeObround, -30, 12, 0, 2), "Obround/Outside/30x12/"},
        {"rad-rect larger first", Shape(kCodeRadRect, 20, 40, 2), "Rad-Rect/Inside/40x20r2/"},
        {"rectangle 20 by 40", Shape(kCodeRectangle, 20, 40), "Rectangle/Inside/40x20/"},
        {"rectangle 40 by 20", Shape(kCodeRectangle, 40, -20), "Rectangle/Inside/40x20/"},
        {"rounded to 3 decimals", Shape(kCodeRectangle, 12.3456f, 7), "Rectangle/Inside/12.346x7/"},
        {"half to even", Shape(kCodeRectangle, 2.0625f, 1.0625f), "Rectangle/Inside/2.062x1.062/"},
        {"tiny dimension", Shape(kCodeRectangle, 5, 0.0001f), "Rectangle/Inside/5x0/"},
        {"blank custom name", Custom(""), "Custom/"},
        {"custom name", Custom("  Bracket "), "Custom/Bracket/"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(Find(c.shape, 0), Root() + c.folder) << c.what;
        // Request 0 names the size folder and also makes it, down through type and side, so the
        // path can be used at once.
        EXPECT_TRUE(DirectoryExists(Root() + c.folder)) << c.what;
        EXPECT_EQ(warning, "") << c.what;
    }
}

TEST_F(ShapeLibraryTest, PostProcessorRoundsTheBinaryValueAndHasNoPreviews) {
    // 1.0005 as a Single lies just below the half: typed decimals round to even (1), the
    // binary value too; 0.0125 lies just above it: typed gives 0.012, binary 0.013.
    const DrawingEntity rect = Shape(kCodeRectangle, 9, 0.0125f);
    EXPECT_EQ(Find(rect, 0), Root() + "Rectangle/Inside/9x0.012/");
    suite.Variant = ProgramVariant::Brevlon;
    EXPECT_EQ(Find(rect, 0), Root() + "Rectangle/Inside/9x0.013/");

    const DrawingEntity circle = Shape(kCodeCircle, 5);
    // For this variant a preview request falls back to the size folder. The check after the loop
    // shows that even the two previews that belong to the library folder do not make one.
    for (std::int16_t preview : {kRequestSizePreview, kRequestLibraryPreview, kRequestOptionPreview})
        EXPECT_EQ(Find(circle, preview), Root() + "Circle/Inside/10/") << preview;
    EXPECT_FALSE(PathExists(Root() + "Circle/Inside/10/Lib"));
}

TEST_F(ShapeLibraryTest, RequestCodesNameTheirFileAndMakeWhatIsMissing) {
    const std::string size = Root() + "Circle/Inside/10/";
    // The base drawing and preview must be in the size folder before the first library request,
    // because that request is what copies the drawing into the new "Lib" folder.
    MakeDirectories(size);
    ASSERT_TRUE(Succeeded(ReplaceFile(size + "0.drw", "base drawing")));
    ASSERT_TRUE(Succeeded(ReplaceFile(size + "0.bmp", "base preview")));
    const DrawingEntity plain = Shape(kCodeCircle, 5);
    const DrawingEntity tooled = UTooled(plain, 7);

    EXPECT_EQ(Find(plain, kRequestSizePreview), size + "0.bmp");
    EXPECT_EQ(Find(plain, kRequestSizeDrawing), size + "0.drw");
    // A request code without a meaning of its own is answered with the size folder.
    EXPECT_EQ(Find(plain, 99), size);
    EXPECT_FALSE(PathExists(size + "Lib"));  // no library folder for these

    // The first request that needs the library folder makes it, with an index holding only the end
    // mark and a copy of the base drawing. The preview is not copied along; it follows when a
    // library preview is asked for further down.
    EXPECT_EQ(Find(plain, kRequestToolingIndex), size + "Lib/Tooling.lkp");
    EXPECT_EQ(dir.Read("Shapes/M1/Circle/Inside/10/Lib/Tooling.lkp"), "******\r\n");
    EXPECT_EQ(dir.Read("Shapes/M1/Circle/Inside/10/Lib/0.drw"), "base drawing");
    EXPECT_FALSE(PathExists(size + "Lib/0.bmp"));

    EXPECT_EQ(Find(plain, kRequestLibraryFolder), size + "Lib/");
    EXPECT_EQ(Find(plain, kRequestLibraryDrawing), size + "Lib/0.drw");
    EXPECT_EQ(Find(plain, kRequestOptionDrawing), size + "Lib/0.drw");  // no "U" tool: the base
    // The path is returned although no "7.drw" exists, so a caller has to check for the file
    // itself. A negative option number, as in the next line, is taken as 0 and gives the base
    // drawing.
    EXPECT_EQ(Find(tooled, kRequestOptionDrawing), size + "Lib/7.drw");
    EXPECT_EQ(Find(UTooled(plain, -3), kRequestOptionDrawing), size + "Lib/0.drw");
    EXPECT_EQ(Find(plain, kRequestLibraryPreview), size + "Lib/0.bmp");
    EXPECT_EQ(dir.Read("Shapes/M1/Circle/Inside/10/Lib/0.bmp"), "base preview");
    EXPECT_EQ(Find(tooled, kRequestOptionPreview), size + "Lib/7.bmp");

    // An existing copy and index are left alone.
    ASSERT_TRUE(Succeeded(ReplaceFile(size + "Lib/0.drw", "edited copy")));
    ASSERT_TRUE(Succeeded(ReplaceFile(size + "Lib/Tooling.lkp", "A,1,0,90,k\r\n******\r\n")));
    Find(plain, kRequestOptionDrawing);
    EXPECT_EQ(dir.Read("Shapes/M1/Circle/Inside/10/Lib/0.drw"), "edited copy");
    EXPECT_EQ(dir.Read("Shapes/M1/Circle/Inside/10/Lib/Tooling.lkp"), "A,1,0,90,k\r\n******\r\n");

    // The library folder is the material's on a profiling machine.
    suite.Profiling = true;
    EXPECT_EQ(Find(plain, kRequestLibraryFolder, "  ", ""), size + "Default/");
    suite.Profiling = false;
    EXPECT_EQ(Find(plain, kRequestLibraryFolder, "Steel", " "), size + "Full Library/");
}

TEST_F(ShapeLibraryTest, ASizeSeenForTheFirstTimeGetsItsFoldersAndAnEmptyIndex) {
    const std::string index = Find(Shape(kCodeRectangle, 30, 10), kRequestToolingIndex);
    EXPECT_EQ(index, Root() + "Rectangle/Inside/30x10/Lib/Tooling.lkp");
    EXPECT_EQ(dir.Read("Shapes/M1/Rectangle/Inside/30x10/Lib/Tooling.lkp"), "******\r\n");
    // The new index lists no options, so asking for option 0 yields the default step of 0.5.
    EXPECT_EQ(ReadToolingOptionsSingle(index, 0, kOptionAngleStep), 0.5f);
}

TEST_F(ShapeLibraryTest, FoldersOfAnotherLetterCaseAreFound) {
    MakeDirectories(Root() + "RECTANGLE/inside/30X10/lib");
    ASSERT_TRUE(Succeeded(ReplaceFile(Root() + "RECTANGLE/inside/30X10/lib/TOOLING.LKP", "A,1,45,90,k\r\n******\r\n")));
    // The path comes back in the spelling found on disk at every level, the index file's included,
    // so it opens the existing file where letter case matters.
    const std::string index = Find(Shape(kCodeRectangle, 30, 10), kRequestToolingIndex);
    EXPECT_EQ(index, Root() + "RECTANGLE/inside/30X10/lib/TOOLING.LKP");
    EXPECT_EQ(ReadToolingOptionsSingle(index, 1, kOptionAngle), 45.0f);
    // Nothing of the library's own spelling was made beside them.
    const auto top = ListDirectory(Root());
    // A second folder spelled "Rectangle" would make this count 2 on a file system that tells the
    // cases apart.
    ASSERT_EQ(top.size(), 1u);
    EXPECT_EQ(top[0].name, "RECTANGLE");
}

// Undefined shapes have no type, side, size or library folders: the drawing requests tried here
// all give the one numbered file. The index request gives the folder itself, and reading that as
// an index yields the default option. A negative number is taken as 0.
TEST_F(ShapeLibraryTest, UndefinedShapesUseTheirNumberedDrawings) {
    DrawingEntity u = MakeAt(kCodeSpecial, 0, 0);
    SpecialFields(u).DrawingNumber() = 3;
    EXPECT_EQ(Find(u, kRequestOptionDrawing), Root() + "Undefined/3.drw");
    EXPECT_EQ(Find(u, kRequestLibraryDrawing), Root() + "Undefined/3.drw");
    EXPECT_EQ(Find(u, kRequestSizeDrawing), Root() + "Undefined/3.drw");
    const std::string index = Find(u, kRequestToolingIndex);
    EXPECT_EQ(index, Root() + "Undefined/");
    EXPECT_EQ(ReadToolingOptionsSingle(index, 3, kOptionAngleStep), 0.5f);
    SpecialFields(u).DrawingNumber() = -4;
    EXPECT_EQ(Find(u, kRequestOptionDrawing), Root() + "Undefined/0.drw");
    // Neither "3.drw" nor an index was created, only the folder.
    EXPECT_EQ(Tree(), (std::vector<std::string>{"Shapes/", "Shapes/M1/", "Shapes/M1/Undefined/"}));
}

// Separators, "..", a drive prefix and a wildcard are refused in custom names and in library names
// alike, with an empty path and a warning that quotes or describes the name.
TEST_F(ShapeLibraryTest, NamesThatAreNotPlainMakeNothingAndSayWhy) {
    for (const char* name : {"..", "../../Escape", "a/b", "C:x", "sub\\dir", "*"}) {
        EXPECT_EQ(Find(Custom(name), kRequestOptionDrawing), "") << name;
        EXPECT_NE(warning.find("not a plain folder name"), std::string::npos) << name;
    }
    EXPECT_EQ(Find(Shape(kCodeCircle, 5), kRequestToolingIndex, "Steel", "../Lib"), "");
    EXPECT_NE(warning.find("../Lib"), std::string::npos);
    // Only the type, side and size folders of the good lookups were made.
    EXPECT_EQ(Tree(), (std::vector<std::string>{"Shapes/", "Shapes/M1/", "Shapes/M1/Circle/",
                                                "Shapes/M1/Circle/Inside/",
                                                "Shapes/M1/Circle/Inside/10/", "Shapes/M1/Custom/"}));
}

// The two empty results differ: a line simply has no library and gives no warning, while a shape
// that should have one but finds no root folder set does warn.
TEST_F(ShapeLibraryTest, NoLibraryWithoutRootsOrForOtherCodes) {
    EXPECT_EQ(Find(MakeLine(kCodeLineProfile, 0, 0, 10, 0), kRequestToolingIndex), "");
    EXPECT_EQ(warning, "");
    suite.ShapesDirectory.clear();
    EXPECT_EQ(Find(Shape(kCodeCircle, 5), kRequestToolingIndex), "");
    EXPECT_NE(warning, "");
    EXPECT_EQ(Tree(), (std::vector<std::string>{"Shapes/", "Shapes/M1/"}));
}

TEST_F(ShapeLibraryTest, AFolderThatCannotBeMadeGivesNothingAndAWarning) {
    // A plain file holding the type folder's name makes creating the folder fail, whatever the
    // user's access rights.
    ASSERT_TRUE(Succeeded(ReplaceFile(Root() + "Circle", "a file where the type folder belongs")));
    EXPECT_EQ(Find(Shape(kCodeCircle, 5), kRequestToolingIndex), "");
    EXPECT_NE(warning.find("cannot be made"), std::string::npos);
}

// ---- Tooling index -------------------------------------------------------------------------

class ToolingIndexTest : public ::testing::Test {
protected:
    // Each call writes the same file name, so an index replaces the one before it and the path
    // stays the same. The reader therefore has to look at the file anew on every call.
    std::string Index(const std::initializer_list<std::string>& lines) {
        return dir.WriteLines("Tooling.lkp", lines);
    }
    TempDir dir;
};

// Names and keys lose their outer blanks. Angles are brought into one turn, so -90 becomes 270 and
// 370 becomes 10. A step of 0 becomes 360, a negative step loses its sign, and 0.05 is raised to
// the smallest step, 0.1.
TEST_F(ToolingIndexTest, AnglesAndStepsAreNormalisedOnReading) {
    const std::string path = Index({" Zero ,1,-90,0, k1 ", "Neg,2,370,-45,k2", "Small,3,0,0.05,k3",
                                    "Exact,4,359.5,0.1,k4", "******", "Late,5,1,1,k5"});
    EXPECT_EQ(std::get<std::string>(ReadToolingOptions(path, 1, kOptionName)), "Zero");
    EXPECT_EQ(std::get<std::string>(ReadToolingOptions(path, 1, kOptionSortKey)), "k1");
    EXPECT_EQ(std::get<std::int16_t>(ReadToolingOptions(path, 2, kOptionNumber)), 2);
    EXPECT_EQ(ReadToolingOptionsSingle(path, 1, kOptionAngle), 270.0f);
    EXPECT_EQ(ReadToolingOptionsSingle(path, 1, kOptionAngleStep), 360.0f);
    EXPECT_EQ(ReadToolingOptionsSingle(path, 2, kOptionAngle), 10.0f);
    EXPECT_EQ(ReadToolingOptionsSingle(path, 2, kOptionAngleStep), 45.0f);
    EXPECT_EQ(ReadToolingOptionsSingle(path, 3, kOptionAngleStep), 0.1f);
    EXPECT_EQ(ReadToolingOptionsSingle(path, 4, kOptionAngleStep), 0.1f);
    // Nothing after the end of the list counts.
    EXPECT_EQ(ReadToolingOptionsSingle(path, 5, kOptionAngleStep), 0.5f);
    // The fields are numbered from 1 to 5; a number on either side of that range gives an empty
    // value.
    EXPECT_TRUE(std::holds_alternative<std::monostate>(ReadToolingOptions(path, 1, 6)));
    EXPECT_TRUE(std::holds_alternative<std::monostate>(ReadToolingOptions(path, 1, 0)));
}

// One damaged line spoils the whole index: in the last case option 1 is well formed, yet it reads
// as the default too, with angle 0, step 0.5 and an empty name. The number 40000 is refused
// because a signed 16-bit value ends at 32767.
TEST_F(ToolingIndexTest, DamagedOrMissingIndexesGiveTheDefaultOption) {
    struct Case {
        const char* what;
        // An `initializer_list` does not own its strings. They live as long as `cases` because the
        // array is brace-initialised in place; a `Case` handed out of this function would be left
        // pointing at nothing.
        std::initializer_list<std::string> lines;
    } cases[] = {
        {"only the end", {"******"}},
        {"four fields", {"A,1,10,90", "******"}},
        {"six fields", {"A,1,10,90,k,x", "******"}},
        {"number not wholly a number", {"A,1x,10,90,k", "******"}},
        {"angle not a number", {"A,1,ten,90,k", "******"}},
        {"empty step", {"A,1,10,,k", "******"}},
        {"number beyond 16 bits", {"A,40000,10,90,k", "******"}},
        {"good line then a damaged one", {"A,1,10,90,k", "B,2,x,90,k", "******"}},
    };
    for (const Case& c : cases) {
        const std::string path = Index(c.lines);
        EXPECT_EQ(ReadToolingOptionsSingle(path, 1, kOptionAngle), 0.0f) << c.what;
        EXPECT_EQ(ReadToolingOptionsSingle(path, 1, kOptionAngleStep), 0.5f) << c.what;
        EXPECT_EQ(std::get<std::string>(ReadToolingOptions(path, 1, kOptionName)), "") << c.what;
    }
    // A missing index is created holding the end of the list; a folder or no path creates nothing.
    EXPECT_EQ(ReadToolingOptionsSingle(dir / "New.lkp", 0, kOptionAngleStep), 0.5f);
    EXPECT_EQ(dir.Read("New.lkp"), "******\r\n");
    MakeDirectory(dir / "Folder.lkp");
    // Read as an index, an existing folder gives the default option and stays empty, as the last
    // check confirms.
    EXPECT_EQ(ReadToolingOptionsSingle(dir / "Folder.lkp", 0, kOptionAngleStep), 0.5f);
    EXPECT_FALSE(ReadToolingIndex("").Ok);
    EXPECT_TRUE(ListDirectory(dir / "Folder.lkp").empty());
}

// The reader sorts by key and lets the last entry with the wanted number win, so the angle
// returned tells which entry ended up last.
TEST_F(ToolingIndexTest, TheShellSortDecidesWhichOfTwoEqualNumbersWins) {
    // Same Number: the one whose key sorts last wins, whatever the file order.
    EXPECT_EQ(ReadToolingOptionsSingle(Index({"A,1,10,90,b", "B,1,20,90,a", "******"}), 1, kOptionAngle), 10.0f);
    EXPECT_EQ(ReadToolingOptionsSingle(Index({"A,1,10,90,a", "B,1,20,90,b", "******"}), 1, kOptionAngle), 20.0f);
    // Case-sensitive by character code: "Z" sorts before "a".
    EXPECT_EQ(ReadToolingOptionsSingle(Index({"A,1,10,90,a", "B,1,20,90,Z", "******"}), 1, kOptionAngle), 10.0f);
    // A prefix is the smaller.
    EXPECT_EQ(ReadToolingOptionsSingle(Index({"A,1,10,90,ab", "B,1,20,90,a", "******"}), 1, kOptionAngle), 10.0f);

    // Equal keys: the exact steps, not a stable sort, decide. Three entries (gap 2 then 1):
    // x(k) y(k) z(a): gap 2 swaps 1 and 3 -> z y x; gap 1 leaves it: y stays before x.
    std::vector<ToolingOption> three{{"x", 1, 0, 1, "k"}, {"y", 1, 0, 1, "k"}, {"z", 2, 0, 1, "a"}};
    SortToolingOptions(three);
    EXPECT_EQ(three[0].Name + three[1].Name + three[2].Name, "zyx");
    // After the sort the list is z, y, x, so x is the last option numbered 1 and its angle 10 is
    // returned. A stable sort would end in z, x, y and give 20, which is why the sort cannot be
    // swapped for a library one.
    EXPECT_EQ(ReadToolingOptionsSingle(Index({"x,1,10,90,k", "y,1,20,90,k", "z,2,30,90,a", "******"}), 1,
                                       kOptionAngle),
              10.0f);

    // A larger table ends in ascending order.
    std::vector<ToolingOption> many;
    for (const char* key : {"m", "c", "x", "a", "q", "b", "z"}) many.push_back({key, 0, 0, 1, key});
    SortToolingOptions(many);
    std::string keys;
    for (const auto& o : many) keys += o.SortKey;
    EXPECT_EQ(keys, "abcmqxz");
    // The empty and the one-entry table have nothing to compare; the calls only have to return
    // without reaching past the ends.
    std::vector<ToolingOption> none;
    SortToolingOptions(none);
    std::vector<ToolingOption> one{{"a", 0, 0, 1, "a"}};
    SortToolingOptions(one);
    EXPECT_EQ(one[0].Name, "a");
}

TEST_F(ToolingIndexTest, TheWriterWritesWhatTheReaderReads) {
    const std::vector<ToolingOption> options{{"Nibble", 3, 22.5f, 90, "b"}, {"Punch", -2, 0, 0.1f, "a"}};
    ASSERT_TRUE(Succeeded(WriteToolingIndex(dir / "Tooling.lkp", options)));
    // The writer keeps the order it is given, writes numbers in their shortest form and adds the
    // end mark itself.
    EXPECT_EQ(dir.Read("Tooling.lkp"), "Nibble,3,22.5,90,b\r\nPunch,-2,0,0.1,a\r\n******\r\n");
    const ToolingIndex index = ReadToolingIndex(dir / "Tooling.lkp");
    ASSERT_TRUE(index.Ok);
    // The reader returns the options sorted by key, so "Punch" with key "a" comes before "Nibble"
    // with key "b", the reverse of the file.
    EXPECT_EQ(index.Options, (std::vector<ToolingOption>{options[1], options[0]}));

    // A comma separates fields, so a name holding one would read back as six fields and damage the
    // index. The writer refuses it before touching the file, and the earlier content is still
    // there below.
    const Status comma = WriteToolingIndex(dir / "Tooling.lkp", {{"a,b", 1, 0, 1, "k"}});
    EXPECT_FALSE(comma);
    EXPECT_NE(comma.Cause.find("a,b"), std::string::npos);
    EXPECT_EQ(dir.Read("Tooling.lkp"), "Nibble,3,22.5,90,b\r\nPunch,-2,0,0.1,a\r\n******\r\n");
    // The writer does not make folders; the caller must have them in place, as an index request to
    // the library does.
    EXPECT_FALSE(WriteToolingIndex(dir / "missing/Tooling.lkp", {}));
}

}  // namespace
}  // namespace tarnivex::test
