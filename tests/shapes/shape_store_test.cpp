/*
 * Runs the shape library's path lookup, list fillers, drawing scan, copies and deletes on real
 * folders, and checks both their answers and what is on disk afterwards. Most tests use one
 * fixture, which builds a tree and loads machine 1 before the body runs; PUNCH1 is then the usual
 * source and COMBI1 or a new machine the destination. Tests that need a process killed or a small
 * disk mounted do that in a forked child, so the test process keeps its own state. Many tests
 * build on the files left by their earlier lines, so the order of those lines matters.
 */
#include "shapes/shape_store.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <csignal>
#include <filesystem>
#include <functional>
#include <map>
#include <unistd.h>

#include "common/machine_list.h"
#include "drawing/entity.h"
#include "fixtures/damaged_file.h"
#include "fixtures/file_size_limit.h"
#include "fixtures/forked_child.h"
#include "fixtures/own_disk.h"
#include "fixtures/scripted_ui.h"
#include "fixtures/status_check.h"
#include "fixtures/temp_dir.h"
#include "platform/atomic_file.h"
#include "platform/files.h"
#include "platform/step_journal.h"
#include "shape_tree.h"
#include "shapes/shape_start.h"

namespace tarnivex {
namespace {

using test::ScriptedUi;
using test::ShapeTree;

// Rewrites the record count of a drawing's header, leaving its records as they are.
void SetRecordCount(const std::string& path, std::int32_t count) {
    // A file that cannot be read becomes empty bytes and is stopped by the size check, before the
    // header is decoded from memory that is not there.
    std::string bytes = ReadFileBytes(path).value_or("");
    ASSERT_GE(bytes.size(), DrawingEntity::kSize);
    DrawingEntity header;
    // The header is decoded, changed and encoded over its own bytes, so its other fields and the
    // file's length stay. That is how a count that disagrees with the records present is made.
    DecodeEntity(bytes.data(), header);
    header.RecordCount = count;
    EncodeEntity(header, bytes.data());
    ASSERT_TRUE(Succeeded(ReplaceFile(path, bytes)));
}

// GoogleTest makes a new fixture for each test, so no files, messages or busy counts pass from one
// test to the next.
class ShapeStoreTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The tree comes first: it fills in the suite, which is then copied and loaded. If a load
        // fails, GoogleTest skips the test's body, so no test runs on a half-made tree.
        shapes.Start(suite);
        // The profiling machine's tree exists as its own start would make it; machine 1 stays current.
        Suite other = suite;
        ASSERT_TRUE(Succeeded(LoadMachine(other, 2, "")));
        ASSERT_TRUE(Succeeded(LoadMachine(suite, 1, "")));
    }
    std::string Data() const { return shapes.tree.DataDirectory(); }

    ShapeTree shapes;
    Suite suite;
    ScriptedUi ui;
};

TEST_F(ShapeStoreTest, TheLoadedMachineAndTheShapeLibraryNameTheSameFolder) {
    // The folder is worked out in two places, when a machine is loaded and when the library is
    // asked by stem. If they drifted apart, shapes would be listed from one folder and written to
    // another.
    EXPECT_EQ(suite.ShapesDirectory, MachineShapesDirectory(suite.DataDirectory, "PUNCH1"));
    EXPECT_EQ(MachineShapesDirectory("/d/", "M"), "/d/Shapes/M/");
    EXPECT_TRUE(DirectoryExists(suite.ShapesDirectory + "Rad-Rect/Outside"));
}

TEST_F(ShapeStoreTest, PathsOfEveryKindMakeTheFoldersIndexAndCopiesTheyName) {
    const std::string circle = Data() + "Shapes/PUNCH1/Circle/Outside/10/";
    ASSERT_TRUE(MakeDirectories(circle));
    ASSERT_TRUE(Succeeded(ReplaceFile(circle + "0.drw", "drawing")));
    ASSERT_TRUE(Succeeded(ReplaceFile(circle + "0.bmp", "picture")));

    // One row is one call. The fields from type to option are its arguments; the machine number
    // only sets the profiling flag, and the library asked is PUNCH1's in each row.
    struct Case {
        const char* name;
        int machine;
        const char* type;
        const char* compensation;
        const char* size;
        // In this table a negative kind names the shape's own file (-2 the drawing, -12 the
        // picture), and 0 or 99 the shape folder. Kinds 1 to 4, 12 and 14 go one level deeper,
        // into the tooling folder, which they make if it is missing.
        std::int16_t kind;
        const char* material;
        const char* library;
        // Only kinds 4 and 14 put the option in the file name: 4 with option 5 gives 5.drw, while
        // 14 with -3 gives 0.bmp.
        std::int16_t option;
        std::string expected;  // below the data folder
        // Paths that must exist after the call, also below the data folder. The rows share one
        // tree, so an entry may have been made by an earlier row.
        std::vector<std::string> made;
    };
    const std::string fullLibrary = "Shapes/PUNCH1/Circle/Outside/10/Full Library/";
    const std::vector<Case> cases = {
        {"shape folder", 1, "Circle", "Outside", "10", 0, "", "", 0, "Shapes/PUNCH1/Circle/Outside/10/", {}},
        {"custom in any case skips the compensation", 1, "cUsToM", "Inside", "Hook", 99, "", "", 0,
         "Shapes/PUNCH1/Custom/Hook/", {}},
        {"custom with no compensation", 1, "Custom", "", "Hook", -12, "", "", 0, "Shapes/PUNCH1/Custom/Hook/0.bmp", {}},
        {"a missing size folder is made", 1, "Obround", "Inside", "20x8", -2, "", "", 0,
         "Shapes/PUNCH1/Obround/Inside/20x8/0.drw", {"Shapes/PUNCH1/Obround/Inside/20x8"}},
        {"punch-only: empty library is Full Library", 1, "Circle", "Outside", "10", 1, "Steel", "", 0, fullLibrary,
         {fullLibrary + "Tooling.lkp", fullLibrary + "0.drw"}},
        {"sub-folder drawing", 1, "Circle", "Outside", "10", 2, "", " Lib A ", 0,
         "Shapes/PUNCH1/Circle/Outside/10/Lib A/0.drw", {"Shapes/PUNCH1/Circle/Outside/10/Lib A/0.drw"}},
        {"tooling index", 1, "Circle", "Outside", "10", 3, "", "", 0, fullLibrary + "Tooling.lkp", {}},
        {"option drawing", 1, "Circle", "Outside", "10", 4, "", "", 5, fullLibrary + "5.drw", {fullLibrary + "0.drw"}},
        {"sub-folder picture", 1, "Circle", "Outside", "10", 12, "", "", 0, fullLibrary + "0.bmp",
         {fullLibrary + "0.bmp"}},
        {"a negative option is 0", 1, "Circle", "Outside", "10", 14, "", "", -3, fullLibrary + "0.bmp",
         {fullLibrary + "0.bmp"}},
        {"option picture", 1, "Circle", "Outside", "10", 14, "", "", 7, fullLibrary + "7.bmp", {fullLibrary + "0.bmp"}},
        {"profiling: empty material is Default", 2, "Circle", "Outside", "10", 1, "", "Lib A", 0,
         "Shapes/PUNCH1/Circle/Outside/10/Default/", {"Shapes/PUNCH1/Circle/Outside/10/Default/Tooling.lkp"}},
        {"profiling: a named material", 2, "Circle", "Outside", "10", 4, " Alu ", "", 2,
         "Shapes/PUNCH1/Circle/Outside/10/Alu/2.drw", {"Shapes/PUNCH1/Circle/Outside/10/Alu/0.drw"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The flag is set on a copy, so a profiling row does not change the rows after it. It
        // decides which argument names the tooling folder: with it the material, blank meaning
        // "Default"; without it the library, blank meaning "Full Library". The other argument is
        // ignored, as "Steel" and "Lib A" show.
        Suite at = suite;
        at.Profiling = c.machine == 2;
        EXPECT_EQ(ShapeLibraryPath(at, "PUNCH1", c.type, c.compensation, c.size, c.kind, c.material, c.library, c.option),
                  Data() + c.expected);
        // A path can be returned for a file that is not there: option drawing 5 is named as 5.drw,
        // but only 0.drw has to exist.
        for (const std::string& made : c.made) EXPECT_TRUE(PathExists(Data() + made)) << made;
    }
    // A new index holds only the end line; the copies are the shape's own files.
    EXPECT_EQ(shapes.Read(Data() + fullLibrary + "Tooling.lkp"), "******\r\n");
    EXPECT_EQ(shapes.Read(Data() + fullLibrary + "0.drw"), "drawing");
    EXPECT_EQ(shapes.Read(Data() + fullLibrary + "0.bmp"), "picture");
}

TEST_F(ShapeStoreTest, PathsFindFoldersWhateverTheirCaseAndKeepExistingCopies) {
    // The folder and files are in another case than the library's own spelling, and the two
    // drawings hold different bytes, so a second folder or an overwritten copy would show.
    const std::string size = Data() + "Shapes/PUNCH1/Circle/Outside/10/";
    ASSERT_TRUE(MakeDirectories(size + "full library"));
    ASSERT_TRUE(Succeeded(ReplaceFile(size + "0.DRW", "base")));
    ASSERT_TRUE(Succeeded(ReplaceFile(size + "full library/0.drw", "kept")));
    ASSERT_TRUE(Succeeded(ReplaceFile(size + "full library/TOOLING.LKP", "A,2,0,90,k\r\n******\r\n")));
    // The arguments differ in case from the disk, and the path comes back in the disk's spelling,
    // ready to open on a file system where case counts.
    EXPECT_EQ(ShapeLibraryPath(suite, "punch1", "CIRCLE", "outside", "10", 3, "", "", 0),
              size + "full library/TOOLING.LKP");
    EXPECT_EQ(ShapeLibraryPath(suite, "PUNCH1", "Circle", "Outside", "10", -2, "", "", 0), size + "0.DRW");
    EXPECT_EQ(shapes.Read(size + "full library/0.drw"), "kept");
    EXPECT_EQ(shapes.Read(size + "full library/TOOLING.LKP"), "A,2,0,90,k\r\n******\r\n");
    // No second folder in the library's own spelling.
    std::vector<std::string> names;
    for (const DirEntry& e : ListDirectory(size)) names.push_back(e.name);
    EXPECT_EQ(names, (std::vector<std::string>{"0.DRW", "full library"}));
}

TEST_F(ShapeStoreTest, NamesThatAreNotOneFolderGiveNoPath) {
    // A size must name exactly one folder. An empty one would leave the path at "Custom" itself,
    // ".." would climb out of it, and "a/b" would reach two levels down; a colon is refused too.
    for (const char* size : {"", "..", "a/b", "x:y"}) {
        SCOPED_TRACE(size);
        EXPECT_EQ(ShapeLibraryPath(suite, "PUNCH1", "Custom", "", size, -12, "", "", 0), "");
    }
    // The compensation may be blank only for custom shapes, which have no such folder. The machine
    // stem and the library name are held to the same rule as the size.
    EXPECT_EQ(ShapeLibraryPath(suite, "PUNCH1", "Circle", "", "10", 0, "", "", 0), "");
    EXPECT_EQ(ShapeLibraryPath(suite, "../PUNCH1", "Circle", "Inside", "10", 0, "", "", 0), "");
    EXPECT_EQ(ShapeLibraryPath(suite, "PUNCH1", "Circle", "Inside", "10", 1, "", "../up", 0), "");
    // A machine without a shapes folder gets none made for it.
    EXPECT_EQ(ShapeLibraryPath(suite, "NOSUCH", "Custom", "", "Hook", 0, "", "", 0), "");
    EXPECT_FALSE(PathExists(Data() + "Shapes/NOSUCH"));
}

TEST_F(ShapeStoreTest, NextOptionNumberIsTheFirstFreeDrawingFromTwo) {
    struct Case {
        const char* name;
        std::vector<std::string> files;
        std::int16_t expected;
    };
    const std::vector<Case> cases = {
        {"empty folder", {}, 2},
        {"only option 1", {"1.drw"}, 2},
        {"options 2 and 3", {"2.drw", "3.drw"}, 4},
        {"a picture alone does not take the number", {"2.bmp"}, 2},
        {"found whatever the case", {"2.DRW"}, 3},
    };
    // Each case gets a numbered folder of its own, so the drawings of one case do not use up
    // numbers in the next.
    int folderNumber = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string folder = shapes.dir / ("options" + std::to_string(++folderNumber) + "/");
        ASSERT_TRUE(MakeDirectories(folder));
        for (const std::string& f : c.files) ASSERT_TRUE(Succeeded(ReplaceFile(folder + f, "")));
        // The search starts at 2 and stops at the first number without a drawing: with 2.drw and
        // 3.drw there it gives 4, and with only 1.drw it still gives 2.
        EXPECT_EQ(NextOptionNumber(folder), c.expected);
    }
}

TEST_F(ShapeStoreTest, ListFillersGiveTheFolderEntriesSortedIgnoringCase) {
    const std::string outside = Data() + "Shapes/PUNCH1/Rectangle/Outside/";
    for (const char* size : {"b20x10", "A30x5", "a10x5"}) ASSERT_TRUE(MakeDirectories(outside + size));
    // A plain file beside the size folders is listed as well: the filler does not ask whether an
    // entry is a folder.
    ASSERT_TRUE(Succeeded(ReplaceFile(outside + "note.txt", "")));
    // Letters are compared without case, then "a10x5" comes before "A30x5" because 1 is before 3.
    // A plain byte order would put "A30x5" first.
    EXPECT_EQ(FillSizeList(suite, "PUNCH1", "Rectangle", "Outside"),
              (std::vector<std::string>{"a10x5", "A30x5", "b20x10", "note.txt"}));
    EXPECT_TRUE(FillSizeList(suite, "PUNCH1", "Rectangle", "Inside").empty());
    shapes.AddCustomShape("PUNCH1", "Hook", false);
    shapes.AddCustomShape("PUNCH1", "bracket", false);
    // "Outside" is passed but ignored, as a custom shape has no compensation folder, and "CUSTOM"
    // finds "Custom".
    EXPECT_EQ(FillSizeList(suite, "PUNCH1", "CUSTOM", "Outside"), (std::vector<std::string>{"bracket", "Hook"}));
    // The folder's lock is no shape.
    ASSERT_TRUE(Succeeded(ReplaceFile(Data() + "Shapes/PUNCH1/Custom/~Folder.lck", "")));
    EXPECT_EQ(FillSizeList(suite, "PUNCH1", "Custom", ""), (std::vector<std::string>{"bracket", "Hook"}));
    EXPECT_EQ(FillDirectoryCombo(suite, ui, ShapeLibraryState{}, true, true, "").Items,
              (std::vector<std::string>{"bracket", "Hook"}));

    const std::string size = outside + "b20x10/";
    for (const char* sub : {"Lib B", "Full Library", "lib a"}) ASSERT_TRUE(MakeDirectories(size + sub));
    // The shape's own 0.drw and 0.BMP are left out of the tooling list whatever their case, while
    // 1.drw stays in it.
    for (const char* file : {"0.drw", "0.BMP", "1.drw"}) ASSERT_TRUE(Succeeded(ReplaceFile(size + file, "")));
    EXPECT_EQ(FillToolingFolderList(suite, "PUNCH1", "Rectangle", "Outside", "b20x10", ""),
              (std::vector<std::string>{"1.drw", "Full Library", "lib a", "Lib B"}));
    // The excluded name is compared exactly.
    EXPECT_EQ(FillToolingFolderList(suite, "PUNCH1", "Rectangle", "Outside", "b20x10", "Lib B"),
              (std::vector<std::string>{"1.drw", "Full Library", "lib a"}));
    // "LIB A" therefore takes nothing out, although a folder "lib a" is there.
    EXPECT_EQ(FillToolingFolderList(suite, "PUNCH1", "Rectangle", "Outside", "b20x10", "LIB A"),
              (std::vector<std::string>{"1.drw", "Full Library", "lib a", "Lib B"}));
}

TEST_F(ShapeStoreTest, ScanDrawingsListsEachUsedCustomShapeOnceFromEveryJobFolder) {
    // "Hook" stands twice in this drawing and "Bracket" in two drawings, to show that names are
    // kept once within a file and across folders.
    shapes.AddDrawing("PUNCH1", "Tarnivex", "a.drw", {"Hook", "Bracket", "Hook"});
    shapes.AddDrawing("PUNCH1", "Other", "B.DRW", {"Bracket", "  Clip  "});
    shapes.AddDrawing("PUNCH1", "Other", "c.txt", {"NotADrawing"});
    shapes.AddDrawing("COMBI1", "Tarnivex", "d.drw", {"OtherMachine"});
    ShapeLibraryState state;
    // A name from an earlier scan must go: the scan replaces the list and does not add to it.
    state.UsedCustomShapes = {"Stale"};
    ScanDrawings(suite, ui, state);
    // The names stand in the order they were met, not sorted: "Other" is read first and gives
    // Bracket and Clip, then "Tarnivex" adds only Hook. Blanks around "Clip" are dropped, B.DRW
    // counts as a drawing, and c.txt and the other machine's folder do not.
    EXPECT_EQ(state.UsedCustomShapes, (std::vector<std::string>{"Bracket", "Clip", "Hook"}));
    // One busy period covers the whole scan, not one for each file, and it has ended when the scan
    // returns.
    EXPECT_EQ(ui.busyTimes, 1);
    EXPECT_EQ(ui.busyDepth, 0);
}

TEST_F(ShapeStoreTest, ScanDrawingsReadsWhatADrawingHoldsAndGoesOnPastDamagedOnes) {
    const std::string job = shapes.tree.JobRoot() + "PUNCH1/Tarnivex/";
    shapes.AddDrawing("PUNCH1", "Tarnivex", "counted.drw", {"Short"});
    // The header counts only itself: its records are not read.
    SetRecordCount(job + "counted.drw", 1);
    // A header that counts past the end: the records there are read.
    shapes.AddDrawing("PUNCH1", "Tarnivex", "long.drw", {"Long"});
    // The count of 50 is far more than the file holds, so the reader must stop at the end of the
    // bytes and still keep the name found before it.
    SetRecordCount(job + "long.drw", 50);
    // Not a whole number of records, and empty: skipped without a message.
    ASSERT_TRUE(Succeeded(ReplaceFile(job + "broken.drw", "not a drawing")));
    ASSERT_TRUE(Succeeded(ReplaceFile(job + "empty.drw", "")));
    // Read after the damaged files, so its name in the result proves that the scan did not stop at
    // them.
    shapes.AddDrawing("PUNCH1", "Tarnivex", "z.drw", {"Last"});

    ShapeLibraryState state;
    ScanDrawings(suite, ui, state);
    // "Long" before "Last" is the order of the files, long.drw and then z.drw. "Short" is missing
    // because its header's count of 1 covers the header alone.
    EXPECT_EQ(state.UsedCustomShapes, (std::vector<std::string>{"Long", "Last"}));
    EXPECT_TRUE(ui.messages.empty());
    EXPECT_EQ(ui.busyDepth, 0);
}

// Killed once its note stands, before the drawing is put in place.
void DieBeforeTheNewDrawing(CommitPoint point, const std::string& target) {
    // SIGKILL cannot be caught and runs no destructors, so the step gets no chance to tidy up.
    // Checking the target keeps other renames, if the step makes them, from setting it off early.
    if (point == CommitPoint::BeforeRename && BaseName(target) == "new.drw") std::raise(SIGKILL);
}

// A copy into a job folder that a kill cut off left its drawing waiting beside it; the scan read
// the folder as it was and missed the shape the copy uses. The job folders are settled first:
// the copy is completed, and told, before its drawing is read; a note there that cannot be
// settled is named with what to do, and the scan reads the folder as it is.
TEST_F(ShapeStoreTest, ScanDrawingsSettlesEveryJobFolderBeforeItReadsIt) {
    shapes.AddDrawing("PUNCH1", "Tarnivex", "a.drw", {"Hook"});
    shapes.AddDrawing("PUNCH1", "Other", "b.drw", {"Clip"});
    shapes.AddDrawing("PUNCH1", "Other", "star.drw", {"Star"});
    const std::string job = shapes.tree.JobRoot() + "PUNCH1/Tarnivex/";
    const std::string other = shapes.tree.JobRoot() + "PUNCH1/Other/";
    // star.drw is made only to get the bytes of a real drawing that uses "Star" and is then
    // removed. From here on the cut-off copy is the only way that name can reach the list.
    const std::string star = shapes.Read(other + "star.drw");
    ASSERT_TRUE(RemoveFile(other + "star.drw"));
    // The observer is set in the child alone, so the parent's own file work in the scan is not
    // killed.
    test::ForkedChild copy([&] {
        SetCommitObserver(DieBeforeTheNewDrawing);
        FileStep step("Copy File As new", job + "~new.drw.jnl");
        step.Replace(job + "new.drw", star);
        (void)step.Commit();
        // Reached only if the kill did not happen; the check for SIGKILL below would then fail
        // instead of the test going on with a finished copy.
        return 0;
    });
    ASSERT_EQ(copy.Wait().Signal, SIGKILL);
    // Makes sure that the scan, and not the child, puts the drawing in place.
    ASSERT_FALSE(PathExists(job + "new.drw"));
    ASSERT_TRUE(Succeeded(ReplaceFile(other + "\x7f~Damaged.jnl", "not a note")));

    ui.AllowUnexpected();
    ShapeLibraryState state;
    ScanDrawings(suite, ui, state);
    EXPECT_EQ(state.UsedCustomShapes, (std::vector<std::string>{"Clip", "Hook", "Star"}));
    // Compared inside EXPECT_TRUE so that a mismatch does not print the raw bytes of two drawings.
    EXPECT_TRUE(shapes.Read(job + "new.drw") == star) << "the copied drawing is not in place";
    // The step was given the plain name of its note; StepNotePath turns that into the name the
    // note has on disk, which is the one that must be gone.
    EXPECT_FALSE(PathExists(StepNotePath(job + "~new.drw.jnl")));
    const std::vector<std::string> told = ui.Texts();
    // Exactly two texts: the completed copy, then the note that could not be settled. The job
    // folders without trouble say nothing.
    ASSERT_EQ(told.size(), 2u);
    EXPECT_NE(told[0].find("A step that was cut off (Copy File As new) was completed"), std::string::npos) << told[0];
    EXPECT_NE(told[1].find(other + "~Damaged.jnl"), std::string::npos) << told[1];  // as a list shows it
    EXPECT_TRUE(PathExists(other + "\x7f~Damaged.jnl"));  // the default answer keeps it
}

TEST_F(ShapeStoreTest, FillDirectoryComboFiltersByUseAndSelectsIgnoringCase) {
    for (const char* name : {"hook", "Bracket", "Clip", "arm"}) shapes.AddCustomShape("PUNCH1", name, false);
    ShapeLibraryState state;
    // "Missing" has no folder and so appears in no result: the entries come from the folders on
    // disk, and this list only sorts them into used and unused.
    state.UsedCustomShapes = {"Clip", "hook", "Missing"};
    struct Case {
        // The result's position counts from 0 within the filtered items, and -1 means nothing
        // selected. " bracket " is trimmed, matches "Bracket" without regard to case and gives 1
        // in {"arm", "Bracket"}; "arm" among the used ones was filtered out and gives -1.
        const char* name;
        bool used;
        bool unused;
        const char* select;
        std::vector<std::string> items;
        int selected;
    };
    const std::vector<Case> cases = {
        {"used only", true, false, "", {"Clip", "hook"}, -1},
        {"unused only", false, true, " bracket ", {"arm", "Bracket"}, 1},
        {"both", true, true, "HOOK", {"arm", "Bracket", "Clip", "hook"}, 3},
        {"neither", false, false, "Clip", {}, -1},
        {"a name that is filtered out", true, false, "arm", {"Clip", "hook"}, -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The counter runs on over the cases, so each is measured from its own start. Even the
        // case that asks for neither kind shows one busy period.
        const int times = ui.busyTimes;
        const ListFill fill = FillDirectoryCombo(suite, ui, state, c.used, c.unused, c.select);
        EXPECT_EQ(fill.Items, c.items);
        EXPECT_EQ(fill.Selected, c.selected);
        EXPECT_EQ(ui.busyTimes, times + 1);
        EXPECT_EQ(ui.busyDepth, 0);
    }
    // Case matters for the used names: "Hook" in a drawing is not the folder "hook".
    state.UsedCustomShapes = {"HOOK"};
    // The name to select is matched without case, but the filter is exact, so this "HOOK" marks no
    // folder as used and the list is empty.
    EXPECT_TRUE(FillDirectoryCombo(suite, ui, state, true, false, "").Items.empty());
}

TEST_F(ShapeStoreTest, CopyShapeToMachineCopiesTheDrawingAndPictureOnlyWhenTheDestinationHasNone) {
    shapes.AddCustomShape("PUNCH1", "Hook", true);
    // A tooling folder in the source, to show that only the drawing and the picture are copied.
    ASSERT_TRUE(MakeDirectories(shapes.Shapes("PUNCH1") + "Custom/Hook/Full Library"));
    EXPECT_TRUE(CopyShapeToMachine(suite, ui, "PUNCH1", "Custom", "", "Hook", "COMBI1"));
    const std::string copy = shapes.Shapes("COMBI1") + "Custom/Hook/";
    EXPECT_EQ(shapes.Read(copy + "0.drw"), shapes.Read(shapes.Shapes("PUNCH1") + "Custom/Hook/0.drw"));
    EXPECT_EQ(shapes.Read(copy + "0.bmp"), test::TinyBitmap(0x00ff00));
    EXPECT_FALSE(PathExists(copy + "Full Library"));

    // The destination keeps what it has: nothing is overwritten.
    ASSERT_TRUE(Succeeded(ReplaceFile(copy + "0.drw", "theirs")));
    ASSERT_TRUE(Succeeded(ReplaceFile(copy + "0.bmp", "their picture")));
    EXPECT_EQ(CopyShapeToMachine(suite, ui, "PUNCH1", "Custom", "", "Hook", "COMBI1").Text(),
              copy + "0.drw: is there already");
    EXPECT_EQ(shapes.Read(copy + "0.drw"), "theirs");
    EXPECT_EQ(shapes.Read(copy + "0.bmp"), "their picture");

    // A missing source, or one without its drawing, copies nothing and makes no folder.
    EXPECT_EQ(CopyShapeToMachine(suite, ui, "PUNCH1", "Custom", "", "Nothing", "COMBI1").Text(),
              shapes.Shapes("PUNCH1") + "Custom/Nothing: not found");
    EXPECT_FALSE(PathExists(shapes.Shapes("COMBI1") + "Custom/Nothing"));
    // A size folder with a picture but no drawing: the drawing is what makes it a shape. It has to
    // be looked for before the destination is touched, or the refusal would leave an empty NEW1
    // behind.
    ASSERT_TRUE(MakeDirectories(shapes.Shapes("PUNCH1") + "Circle/Inside/8"));
    ASSERT_TRUE(Succeeded(ReplaceFile(shapes.Shapes("PUNCH1") + "Circle/Inside/8/0.bmp", "p")));
    EXPECT_EQ(CopyShapeToMachine(suite, ui, "PUNCH1", "Circle", "Inside", "8", "NEW1").Text(),
              shapes.Shapes("PUNCH1") + "Circle/Inside/8/0.drw: not found");
    EXPECT_FALSE(PathExists(shapes.Shapes("NEW1")));

    // A standard shape with its drawing and without a picture.
    ASSERT_TRUE(Succeeded(ReplaceFile(shapes.Shapes("PUNCH1") + "Circle/Inside/8/0.DRW", test::DrawingBytes("d"))));
    ASSERT_TRUE(RemoveFile(shapes.Shapes("PUNCH1") + "Circle/Inside/8/0.bmp"));
    EXPECT_TRUE(CopyShapeToMachine(suite, ui, "PUNCH1", "Circle", "Inside", "8", "NEW1"));
    EXPECT_EQ(shapes.Read(shapes.Shapes("NEW1") + "Circle/Inside/8/0.drw"), test::DrawingBytes("d"));
    EXPECT_FALSE(PathExists(shapes.Shapes("NEW1") + "Circle/Inside/8/0.bmp"));
}

// A damaged drawing was copied to the other machine as good. It is now refused, naming it, and
// the destination gets nothing.
TEST_F(ShapeStoreTest, CopyShapeToMachineRefusesADamagedDrawing) {
    shapes.AddCustomShape("PUNCH1", "Hook", true);
    const std::string source = shapes.Shapes("PUNCH1") + "Custom/Hook/0.drw";
    // The good bytes are kept so that each kind of damage starts from the whole drawing and does
    // not pile up on the one before.
    const std::string whole = ReadFileBytes(source).value_or("");
    // There must be something after the header, as a file of the header alone would leave no
    // records to damage.
    ASSERT_GT(whole.size(), DrawingEntity::kSize);
    for (const test::DamagedVariant& v : test::AllDamage()) {
        SCOPED_TRACE(v.Name);
        ASSERT_TRUE(test::PutDamaged(source, v.Kind, whole));
        // Without this, a copy let through by one kind of damage would make the next fail for
        // another reason, that the drawing is there already.
        std::filesystem::remove_all(shapes.Shapes("COMBI1") + "Custom/Hook");
        const Status copied = CopyShapeToMachine(suite, ui, "PUNCH1", "Custom", "", "Hook", "COMBI1");
        const std::string copy = shapes.Shapes("COMBI1") + "Custom/Hook/";
        ASSERT_FALSE(copied.Ok);
        // The message must name the source file: this tells the refusal for damage from one about
        // the destination.
        EXPECT_NE(copied.Text().find(source), std::string::npos) << copied.Text();
        EXPECT_FALSE(PathExists(copy + "0.drw"));
        EXPECT_FALSE(PathExists(copy + "0.bmp"));
    }
}

// With the disk nearly full the drawing was copied and its preview not, the copy still said
// "ok", and a second try was refused because the drawing was there. Now neither arrives, the
// failure is told, and the next try copies both.
TEST_F(ShapeStoreTest, CopyShapeToMachineBringsTheDrawingAndPreviewTogetherOrNeither) {
    shapes.AddCustomShape("PUNCH1", "Hook", false);
    const std::string from = shapes.Shapes("PUNCH1") + "Custom/Hook/";
    const std::string drawing = ReadFileBytes(from + "0.drw").value_or("");
    // The preview is 4096 bytes longer than the drawing and the limit below only 16, so the
    // drawing fits and the preview is 4080 bytes too long.
    const std::string preview(drawing.size() + 4096, 'p');
    ASSERT_TRUE(Succeeded(ReplaceFile(from + "0.bmp", preview)));
    const std::string copy = shapes.Shapes("COMBI1") + "Custom/Hook/";
    {
        // Room for the drawing, not for the preview.
        test::FileSizeLimit limit(drawing.size() + 16);
        const Status copied = CopyShapeToMachine(suite, ui, "PUNCH1", "Custom", "", "Hook", "COMBI1");
        ASSERT_FALSE(copied.Ok);
        // The cause must come from the system, which shows that the write failed and not one of
        // the copy's own checks.
        EXPECT_FALSE(copied.SystemCause.empty()) << copied.Text();
    }
    EXPECT_FALSE(PathExists(copy + "0.drw"));
    EXPECT_FALSE(PathExists(copy + "0.bmp"));
    // The limit went with the block above. A drawing left over from the first try would make this
    // one be refused.
    const Status again = CopyShapeToMachine(suite, ui, "PUNCH1", "Custom", "", "Hook", "COMBI1");
    ASSERT_TRUE(again.Ok) << again.Text();
    EXPECT_EQ(shapes.Read(copy + "0.drw"), drawing);
    EXPECT_EQ(shapes.Read(copy + "0.bmp"), preview);
}

// A copy that cannot be made says why: a name that would leave its folder, or a folder of the
// destination that cannot be made (a file in its place), with the system's reason.
TEST_F(ShapeStoreTest, CopyShapeToMachineSaysWhyItCopiedNothing) {
    shapes.AddCustomShape("PUNCH1", "Hook", true);
    EXPECT_EQ(CopyShapeToMachine(suite, ui, "PUNCH1", "Custom", "", "../Hook", "COMBI1").Text(),
              "\"../Hook\" is not a plain name");
    // An empty stem would make the path name the folder that holds all the machines' libraries.
    EXPECT_EQ(CopyShapeToMachine(suite, ui, "PUNCH1", "Custom", "", "Hook", "").Text(), "\"\" is not a plain machine stem");
    ASSERT_TRUE(MakeDirectories(shapes.Shapes("NEW2")));
    // A file stands where the folder has to be made, so making it fails with the system's "File
    // exists", even for root, whom missing rights would not stop.
    ASSERT_TRUE(Succeeded(ReplaceFile(shapes.Shapes("NEW2") + "Custom", "in the way")));
    EXPECT_EQ(CopyShapeToMachine(suite, ui, "PUNCH1", "Custom", "", "Hook", "NEW2").Text(),
              shapes.Shapes("NEW2") + "Custom: cannot be made (File exists)");
    EXPECT_FALSE(PathExists(shapes.Shapes("NEW2") + "Custom/Hook"));
}

TEST_F(ShapeStoreTest, DeleteDirectoryRemovesOnlyInsideTheMachinesShapesFolder) {
    const std::string root = shapes.Shapes("PUNCH1");
    shapes.AddCustomShape("PUNCH1", "Hook", true);
    ASSERT_TRUE(MakeDirectories(root + "Custom/Hook/Full Library/deeper"));
    ASSERT_TRUE(Succeeded(ReplaceFile(root + "Custom/Hook/Full Library/deeper/1.drw", "x")));
    // A trailing separator (either kind) and blanks around the path are dropped.
    EXPECT_TRUE(DeleteDirectory("  " + root + "Custom/Hook/ ", root));
    EXPECT_FALSE(PathExists(root + "Custom/Hook"));
    // Only the named folder goes: "Custom" stays even though its last added shape was removed.
    EXPECT_TRUE(DirectoryExists(root + "Custom"));
    shapes.AddCustomShape("PUNCH1", "Clip", false);
    EXPECT_TRUE(DeleteDirectory(root + "Custom/Clip\\", root));
    EXPECT_FALSE(PathExists(root + "Custom/Clip"));

    // Short paths and paths outside the machine's folder are left alone.
    for (const std::string& path : {std::string("/"), std::string("C:\\"), std::string(" /a/ "),
                                    shapes.Shapes("COMBI1") + "Custom", root, root + "../COMBI1/Custom",
                                    shapes.tree.JobRoot()}) {
        // The path through ".." starts with the root's text but leads to COMBI1, so comparing the
        // beginnings of the two strings would not be enough. The root itself is refused too, as
        // deleting it would take the machine's whole library.
        SCOPED_TRACE(path);
        EXPECT_FALSE(DeleteDirectory(path, root));
    }
    EXPECT_TRUE(DirectoryExists(shapes.Shapes("COMBI1") + "Custom"));
    EXPECT_TRUE(DirectoryExists(root + "Circle"));
    EXPECT_TRUE(DirectoryExists(shapes.tree.JobRoot()));
}

TEST_F(ShapeStoreTest, DeleteDirectoryRemovesLinksAndNeverWhatTheyPointTo) {
    const std::string root = shapes.Shapes("PUNCH1");
    const std::string outside = shapes.dir / "precious/";
    ASSERT_TRUE(MakeDirectories(outside + "sub"));
    ASSERT_TRUE(Succeeded(ReplaceFile(outside + "sub/keep.txt", "keep")));
    ASSERT_TRUE(Succeeded(ReplaceFile(outside + "file.txt", "keep")));
    shapes.AddCustomShape("PUNCH1", "Hook", false);
    // Three links to things outside the library: a folder and a file linked from inside the shape,
    // and a link standing where a shape would. A delete that followed one of them would reach
    // keep.txt or file.txt.
    ASSERT_EQ(symlink(outside.c_str(), (root + "Custom/Hook/dirlink").c_str()), 0);
    ASSERT_EQ(symlink((outside + "file.txt").c_str(), (root + "Custom/Hook/filelink").c_str()), 0);
    ASSERT_EQ(symlink(outside.c_str(), (root + "Custom/Linked").c_str()), 0);

    EXPECT_EQ(DeleteShape(suite, ui, "PUNCH1", "Custom", "", "Hook"), true);
    EXPECT_FALSE(PathExists(root + "Custom/Hook"));
    // A shape that is itself a link: the link goes, its target stays.
    EXPECT_TRUE(DeleteDirectory(root + "Custom/Linked", root));
    EXPECT_FALSE(PathExists(root + "Custom/Linked"));
    // Through a linked folder the target lies outside the machine's folder.
    ASSERT_EQ(symlink(outside.c_str(), (root + "Custom/Via").c_str()), 0);
    // As text the path lies below the root, but its parent resolves to the linked folder outside.
    // Links on the way are followed when the place is judged, while a link that is the last part,
    // like "Linked" above, is removed as itself.
    EXPECT_FALSE(DeleteDirectory(root + "Custom/Via/sub", root));
    EXPECT_EQ(shapes.Read(outside + "sub/keep.txt"), "keep");
    EXPECT_EQ(shapes.Read(outside + "file.txt"), "keep");
}

TEST_F(ShapeStoreTest, DeleteShapeRefusesAnEmptyNameThatWouldNameTheWholeTypeFolder) {
    shapes.AddCustomShape("PUNCH1", "Hook", false);
    for (const char* size : {"", "   "}) {
        // Blanks alone count as an empty name. Joined to the path, either would name "Custom" or
        // "Circle/Inside", and the delete would take the shapes below it.
        SCOPED_TRACE(size);
        EXPECT_EQ(DeleteShape(suite, ui, "PUNCH1", "Custom", "", size), false);
        EXPECT_EQ(DeleteShape(suite, ui, "PUNCH1", "Circle", "Inside", size), false);
    }
    EXPECT_TRUE(FileExists(shapes.Shapes("PUNCH1") + "Custom/Hook/0.drw"));
    EXPECT_TRUE(DirectoryExists(shapes.Shapes("PUNCH1") + "Circle/Inside"));
    // A shape that is not there is answered with false and not with a failure. The next line finds
    // the same type and shape in another case.
    EXPECT_EQ(DeleteShape(suite, ui, "PUNCH1", "Custom", "", "Nothing"), false);
    EXPECT_EQ(DeleteShape(suite, ui, "PUNCH1", "custom", "", "HOOK"), true);
    EXPECT_FALSE(PathExists(shapes.Shapes("PUNCH1") + "Custom/Hook"));
}

// A shape goes whole from a disk with nothing or one page left: its note cannot be written, and
// a delete needs none. Nothing of it, nor of the step, is left; the shape beside it stays.
TEST(ShapeDeleteDisks, AShapeIsDeletedWholeOnAFullDisk) {
    ASSERT_EQ(::geteuid(), 0u) << "mounting a small disk needs root's rights, which the tests have";
    // With 0 bytes left nothing new can be written; with 4096 a little can, so a note may be begun
    // and not finished.
    for (const std::size_t left : {std::size_t{0}, std::size_t{4096}}) {
        SCOPED_TRACE(std::to_string(left) + " bytes left");
        test::TempDir dir;
        const std::string disk = dir / "Disk";
        test::ForkedChild child([&] {
            // The child mounts the disk in a mount table of its own, so the mount is not seen
            // outside and ends with it. Each stage returns its own number from 10 to 14, because
            // the exit code is what tells the parent where it stopped.
            if (!test::OwnMountTable() || !test::MountMemoryDisk(disk, 256 * 1024)) return 10;
            const std::string custom = disk + "/Shapes/PUNCH1/Custom/";
            for (const char* file : {"Hook/0.drw", "Hook/0.bmp", "Hook/Full Library/Tooling.lkp", "Hook/Full Library/2.drw",
                                     "Eye/0.drw"}) {
                // Five files of 9000 bytes make 45000, well within the disk's 262144, so the setup
                // cannot run out of room by itself.
                if (!MakeDirectories(ParentPath(custom + file)) || !ReplaceFile(custom + file, std::string(9000, 'x')))
                    return 11;
            }
            // The disk is filled only after the shapes are written, so that the delete is the
            // first to meet the shortage.
            if (!test::FillDisk(disk, left)) return 12;
            Suite suite;
            suite.DataDirectory = disk + "/";
            suite.MachineStem = "PUNCH1";
            ScriptedUi ui;
            const Result<bool> deleted = DeleteShape(suite, ui, "PUNCH1", "Custom", "", "Hook");
            if (!deleted.Ok() || !*deleted) return 13;
            std::vector<std::string> names;
            for (const DirEntry& e : ListDirectory(custom)) names.push_back(e.name);
            // The folder must list "Eye" and nothing else, so a note or a renamed remainder of
            // "Hook" would give 14 as well as a lost neighbour.
            return names == std::vector<std::string>{"Eye"} && FileExists(custom + "Eye/0.drw") ? 0 : 14;
        });
        // An empty ProcessEnd means exit code 0 and no signal, so a child that crashed fails here
        // too.
        EXPECT_EQ(child.Wait(), ProcessEnd{});
    }
}

TEST_F(ShapeStoreTest, MachineNameOfGivesTheDescriptionOrStemOfTheLastEntryOfThatNumber) {
    // Number 2 stands twice to show that the later entry wins, and an entry follows the line of
    // stars to show that reading stops there. The blanks around the first entry's description and
    // stem must not come back in the answer.
    shapes.tree.WriteMachineList({"1, \" Punch One \", PUNCH1 , Kalvonis, Brevlon", "2, Combi, COMBI1, K, B",
                                  "2, Combi Again, COMBI2, K, B", "******", "3, After End, LATE, K, B"});
    struct Case {
        std::int16_t machine;
        std::int16_t field;
        const char* expected;
    };
    // Field 1 is the description and field 2 the stem; 0 and 3 give nothing, although the line has
    // more columns. Machine 3 comes after the end line and 9 is not in the list, so both give an
    // empty text.
    const std::vector<Case> cases = {
        {1, 1, "Punch One"}, {1, 2, "PUNCH1"}, {2, 1, "Combi Again"}, {2, 2, "COMBI2"},
        {1, 3, ""},          {1, 0, ""},       {3, 2, ""},            {9, 1, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.machine) + "/" + std::to_string(c.field));
        EXPECT_EQ(MachineNameOf(suite.ProgramDirectory, c.machine, c.field), c.expected);
    }
    // A folder without a machine list gives the same empty text as an unknown number, so a caller
    // cannot tell the two apart.
    EXPECT_EQ(MachineNameOf(shapes.dir / "nowhere/", 1, 1), "");
}

}  // namespace
}  // namespace tarnivex
