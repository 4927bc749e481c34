/*
 * Checks how the lists of job folders and job files are filled, which entry comes out selected,
 * and how wildcard patterns match names. The fixture builds a program folder and a job root in a
 * temporary folder and passes both to the fill functions through one Suite, so a test creates its
 * folders, files and drive mappings before it fills a list. Selected is a zero-based index into
 * Items, with -1 for no selection.
 */
#include "common/file_lists.h"

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "common/suite.h"
#include "fixtures/temp_dir.h"
#include "platform/files.h"

namespace tarnivex {
namespace {

using Items = std::vector<std::string>;

// Machine group PUNCH1 under the job root; the program folder on its own mapped drive.
class FileListsTest : public ::testing::Test {
protected:
    FileListsTest() {
        suite.ProgramDirectory = dir / "prog/";
        suite.JobRoot = dir / "jobs/";
        MakeDirectories(suite.ProgramDirectory);
        MakeDirectories(suite.JobRoot);
    }
    void Job(const std::string& name) { MakeDirectories(suite.JobRoot + "PUNCH1/" + name); }
    void File(const std::string& name) { dir.Write("jobs/PUNCH1/Job/" + name, "x"); }

    test::TempDir dir;
    Suite suite;
};

TEST_F(FileListsTest, DirectoryListLeavesOutExsubsAndOrdersByNameIgnoringCase) {
    for (const char* n : {"beta", "Alpha", "exSubs", "EXSUBS2", "Current"}) Job(n);
    dir.Write("jobs/PUNCH1/plain.txt", "not a folder");
    // Selection 2 asks for the current name, matched ignoring case: "current" finds Current at
    // index 2 of the sorted list. EXSUBS2 stays in, so exSubs is left out as a whole name and not
    // as a prefix.
    const ListFill fill = FillDirectoryList(suite, "PUNCH1", "current", false, true, 2);
    EXPECT_EQ(fill.Items, (Items{"Alpha", "beta", "Current", "EXSUBS2"}));
    EXPECT_EQ(fill.Selected, 2);
}

TEST_F(FileListsTest, DirectoryListSelectionAndKeepCurrent) {
    for (const char* n : {"A1", "B1", "C1"}) Job(n);
    struct Case {
        const char* name;
        bool keepCurrent;
        int selection;
        Items items;
        int selected;
    };
    // Selection 2 takes the current entry, 1 the first and 0 none. Once B1 is left out, asking for
    // it gives -1 and not a neighbour.
    const Case cases[] = {
        {"keep, select current", true, 2, {"A1", "B1", "C1"}, 1},
        {"keep, select first", true, 1, {"A1", "B1", "C1"}, 0},
        {"keep, select none", true, 0, {"A1", "B1", "C1"}, -1},
        {"leave out current, select it", false, 2, {"A1", "C1"}, -1},
        {"leave out current, select first", false, 1, {"A1", "C1"}, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const ListFill fill = FillDirectoryList(suite, "PUNCH1", "b1", false, c.keepCurrent, c.selection);
        EXPECT_EQ(fill.Items, c.items);
        EXPECT_EQ(fill.Selected, c.selected);
    }
}

TEST_F(FileListsTest, DrivesFollowJobDirectoriesExceptTheProgramsOwnDrive) {
    Job("Job");
    suite.Devices.SetDrive("A:", dir / "floppy");
    suite.Devices.SetDrive("C:", dir / "prog");  // holds the program folder
    suite.Devices.SetDrive("E:", dir / "usb");
    ListFill fill = FillDirectoryList(suite, "PUNCH1", "Job", true, true, 1);
    EXPECT_EQ(fill.Items, (Items{"Job", "A: [Floppy Disk]", "E: [Removable Drive]"}));
    EXPECT_EQ(fill.Selected, 0);

    // A current drive-qualified name follows the keep-current rule like a job directory.
    fill = FillDirectoryList(suite, "PUNCH1", "e:\\", true, false, 2);
    // Neither the lower case nor the trailing backslash stops "e:\" from naming drive E:, so that
    // entry is dropped and selecting it gives -1.
    EXPECT_EQ(fill.Items, (Items{"Job", "A: [Floppy Disk]"}));
    EXPECT_EQ(fill.Selected, -1);
    fill = FillDirectoryList(suite, "PUNCH1", "e:", true, true, 2);
    EXPECT_EQ(fill.Selected, 2);
}

TEST_F(FileListsTest, GroupWithoutJobDirectoriesListsNoDrives) {
    suite.Devices.SetDrive("A:", dir / "floppy");
    MakeDirectories(suite.JobRoot + "PUNCH1");
    // Drive A: is mapped and asked for, yet a group that is empty and one that has no folder both
    // give an empty list.
    EXPECT_TRUE(FillDirectoryList(suite, "PUNCH1", "", true, true, 1).Items.empty());
    EXPECT_TRUE(FillDirectoryList(suite, "MISSING", "", true, true, 1).Items.empty());
}

TEST_F(FileListsTest, FileListKindsAndDuplicates) {
    for (const char* n : {"Part1.drw", "Part1.prg", "part2.PRG", "Part3.drw", "Part3.inf", "Notes.txt"}) File(n);
    MakeDirectories(suite.JobRoot + "PUNCH1/Job/Folder.prg");  // a folder never counts as a file
    struct Case {
        const char* name;
        int kind;
        const char* pattern;
        Items items;
    };
    // Kind 1 lists .drw files, 2 lists .prg files, 3 merges both, and 0 and 4 go by the pattern.
    // Names lose their extension, so Part3.* yields Part3 twice, from .drw and .inf, while a list
    // split at semicolons is merged by name.
    const Case cases[] = {
        {"drawings", 1, "", {"Part1", "Part3"}},
        {"programs, extension case aside", 2, "", {"Part1", "part2"}},
        {"both, one item per name", 3, "", {"Part1", "part2", "Part3"}},
        {"pattern list removes duplicates", 4, " *.drw;*.inf ", {"Part1", "Part3"}},
        {"single pattern keeps duplicates", 4, "Part3.*", {"Part3", "Part3"}},
        {"question mark", 0, "Part?.prg", {"Part1", "part2"}},
        {"empty pattern", 4, "  ", {}},
        {"nothing matches", 4, "*.xyz", {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(FillFileList(suite, "PUNCH1", "Job", "", 0, c.kind, c.pattern).Items, c.items);
    }
}

TEST_F(FileListsTest, FileListSelection) {
    for (const char* n : {"A.drw", "B.drw", "B.prg", "C.prg"}) File(n);
    EXPECT_EQ(FillFileList(suite, "PUNCH1", "Job", "c", 2, 3, "").Selected, 2);
    EXPECT_EQ(FillFileList(suite, "PUNCH1", "Job", "c", 1, 3, "").Selected, 0);
    EXPECT_EQ(FillFileList(suite, "PUNCH1", "Job", "c", 0, 3, "").Selected, -1);
    EXPECT_EQ(FillFileList(suite, "PUNCH1", "Job", "C", 2, 1, "").Selected, -1);  // not a drawing
    // A missing folder leaves no first entry to select.
    EXPECT_EQ(FillFileList(suite, "PUNCH1", "Missing", "", 1, 3, "").Selected, -1);
}

TEST(FilePattern, Wildcards) {
    struct Case {
        const char* name;
        const char* pattern;
        bool match;
    };
    // A pattern has to cover the whole name: *.drw fails on a.drwx, and a*b*c fails on aXbXd
    // because of the final d. A question mark takes exactly one character, while a star may take
    // none, as the empty name shows.
    const Case cases[] = {
        {"a.drw", "*.drw", true},    {"A.DRW", "*.drw", true},      {"a.drwx", "*.drw", false},
        {"a.b.drw", "*.drw", true},  {"ab.prg", "a?.prg", true},    {"a.prg", "a?.prg", false},
        {"noext", "*", true},        {"x.drw", "*.*", true},        {"aXbXc", "a*b*c", true},
        {"aXbXd", "a*b*c", false},   {"", "*", true},
    };
    for (const auto& c : cases) EXPECT_EQ(MatchesPattern(c.name, c.pattern), c.match) << c.name << " " << c.pattern;
}

TEST(SearchRecord, InitClearsEveryField) {
    SearchResult r{-1, "PUNCH1", "Job", "Part"};
    InitSearchRecord(r);
    EXPECT_EQ(r.Found, 0);
    // The joined text is empty only if all three fields are, so one comparison covers them.
    EXPECT_EQ(r.Group + r.Directory + r.Name, "");
}

}  // namespace
}  // namespace tarnivex
