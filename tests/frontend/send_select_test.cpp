#include "frontend/send_select.h"

#include <filesystem>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "common/suite.h"
#include "fixtures/temp_dir.h"
#include "platform/files.h"

namespace tarnivex {
namespace {

// Machine PUNCH1 with programs of 10, 20 and 30 characters in two job directories.
struct SelectFixture {
    test::TempDir dir;
    Suite suite;
    SendSelection selection;

    SelectFixture() {
        suite.JobRoot = dir.Path() + "jobs/";
        dir.Write("jobs/PUNCH1/Tarnivex/A.prg", std::string(10, 'a'));
        dir.Write("jobs/PUNCH1/Tarnivex/B.prg", std::string(20, 'b'));
        dir.Write("jobs/PUNCH1/Other/C.prg", std::string(30, 'c'));
    }
    void Add(const std::string& directory, const std::string& name) {
        const Status added = AddJobProgram(selection, suite, "PUNCH1", directory, name);
        ASSERT_TRUE(added.Ok) << added.Text();
    }
};

TEST(SendSelectionTest, AddingKeepsOrderDirectoriesAndTheTotal) {
    SelectFixture f;
    f.Add("Tarnivex", "  A ");
    f.Add("Other", "C");
    f.Add("Tarnivex", "A");  // the same program twice is sent twice and counts twice
    EXPECT_EQ(f.selection.SelectList(), (std::vector<std::string>{"A", "C", "A"}));
    EXPECT_EQ(f.selection.SelectedSize, 10 + 30 + 10);
    const SelectedProgram& c = f.selection.SelectedPrograms[1];
    EXPECT_EQ(c.Name, "C");
    EXPECT_EQ(c.Extension, "prg");
    EXPECT_EQ(c.Directory, "Other");
    EXPECT_EQ(c.Path, f.dir.Path() + "jobs/PUNCH1/Other/C.prg");
    EXPECT_EQ(f.selection.SelectedPrograms[0].Path, f.dir.Path() + "jobs/PUNCH1/Tarnivex/A.prg");
}

TEST(SendSelectionTest, RemovingRebuildsTheListAndSumsTheFilesAgain) {
    struct Case {
        const char* what;
        int remove;
        std::vector<std::string> left;
        std::int64_t total;
    };
    // A.prg grows to 15 characters after it was added: the total is summed afresh.
    const Case cases[] = {
        {"the first", 0, {"B", "C"}, 20 + 30},
        {"the middle", 1, {"A", "C"}, 15 + 30},
        {"the last", 2, {"A", "B"}, 15 + 20},
        {"no such row leaves every row", 7, {"A", "B", "C"}, 15 + 20 + 30},
    };
    for (const Case& c : cases) {
        SelectFixture f;
        f.Add("Tarnivex", "A");
        f.Add("Tarnivex", "B");
        f.Add("Other", "C");
        f.dir.Write("jobs/PUNCH1/Tarnivex/A.prg", std::string(15, 'a'));
        FillSelectList(f.selection, c.remove);
        EXPECT_EQ(f.selection.SelectList(), c.left) << c.what;
        EXPECT_EQ(f.selection.SelectedSize, c.total) << c.what;
        EXPECT_EQ(f.selection.SelectedPrograms.back().Directory, c.left.back() == "C" ? "Other" : "Tarnivex")
            << c.what;
    }
}

TEST(SendSelectionTest, RemovingTheOnlyEntryEmptiesTheListAndTheTotal) {
    SelectFixture f;
    f.Add("Tarnivex", "B");
    // Whichever row is named: with one entry the list is emptied.
    FillSelectList(f.selection, 3);
    EXPECT_TRUE(f.selection.Empty());
    EXPECT_TRUE(f.selection.SelectList().empty());
    EXPECT_EQ(f.selection.SelectedSize, 0);
    FillSelectList(f.selection, 0);  // an empty list stays empty
    EXPECT_TRUE(f.selection.Empty());
    EXPECT_EQ(f.selection.SelectedSize, 0);
}

TEST(SendSelectionTest, AProgramGoneSinceListingIsNotAddedAndSaysWhy) {
    SelectFixture f;
    f.Add("Tarnivex", "A");
    ASSERT_TRUE(RemoveFile(f.dir.Path() + "jobs/PUNCH1/Tarnivex/B.prg"));
    const Status added = AddJobProgram(f.selection, f.suite, "PUNCH1", "Tarnivex", "B");
    EXPECT_FALSE(added.Ok);
    EXPECT_EQ(MissingProgramText("B", added),
              "\"B\" Cannot Be Read !\n\n" + f.dir.Path() +
                  "jobs/PUNCH1/Tarnivex/B.prg: cannot be read (No such file or directory)");
    EXPECT_EQ(f.selection.SelectList(), std::vector<std::string>{"A"});
    EXPECT_EQ(f.selection.SelectedSize, 10);
    // A removal after the file of a remaining row went counts that row 0.
    f.Add("Other", "C");
    f.Add("Tarnivex", "A");
    ASSERT_TRUE(RemoveFile(f.dir.Path() + "jobs/PUNCH1/Other/C.prg"));
    FillSelectList(f.selection, 0);
    EXPECT_EQ(f.selection.SelectList(), (std::vector<std::string>{"C", "A"}));
    EXPECT_EQ(f.selection.SelectedSize, 10);
    // A directory that names no job directory adds nothing.
    EXPECT_FALSE(AddJobProgram(f.selection, f.suite, "PUNCH1", "../Other", "C").Ok);
    EXPECT_EQ(f.selection.SelectedPrograms.size(), 2u);
}

TEST(SendSelectionTest, BrowsedFilesKeepTheirExtensionAndHaveNoDirectory) {
    struct Case {
        const char* file;
        const char* name;
        const char* extension;
    };
    const Case cases[] = {
        {"PART1.TAP", "PART1", "TAP"},
        {"README", "README", ""},
        {"Long.name.nc", "Long.name", "nc"},
        {"page.html", "page", ""},  // four characters after the dot are no extension
    };
    for (const Case& c : cases) {
        SelectFixture f;
        const std::string folder = f.dir.Path() + "D";
        f.dir.Write(std::string("D/") + c.file, "12345");
        const Status added = AddBrowsedFile(f.selection, folder, c.file);
        ASSERT_TRUE(added.Ok) << added.Text();
        ASSERT_EQ(f.selection.SelectedPrograms.size(), 1u);
        const SelectedProgram& row = f.selection.SelectedPrograms[0];
        EXPECT_EQ(row.Name, c.name) << c.file;
        EXPECT_EQ(row.Extension, c.extension) << c.file;
        EXPECT_EQ(row.Directory, "") << c.file;
        EXPECT_EQ(row.Path, folder + "/" + c.file) << c.file;
        EXPECT_EQ(f.selection.SelectedSize, 5) << c.file;
    }
    // The same file twice: two entries, its size twice.
    SelectFixture f;
    f.dir.Write("D/PART1.TAP", "12345");
    ASSERT_TRUE(AddBrowsedFile(f.selection, f.dir.Path() + "D/", "PART1.TAP").Ok);
    ASSERT_TRUE(AddBrowsedFile(f.selection, f.dir.Path() + "D/", "PART1.TAP").Ok);
    EXPECT_EQ(f.selection.SelectList(), (std::vector<std::string>{"PART1", "PART1"}));
    EXPECT_EQ(f.selection.SelectedSize, 10);
    EXPECT_EQ(f.selection.SelectedPrograms[1].Path, f.dir.Path() + "D/PART1.TAP");
}

TEST(SendSelectionTest, TheTotalDoesNotWrapPastTwoGigabytes) {
    SelectFixture f;
    // A sparse file of 3 GB takes no room on the disc.
    const std::string big = f.dir.Write("D/BIG.TAP", "");
    std::filesystem::resize_file(big, 3'000'000'000ULL);
    ASSERT_TRUE(AddBrowsedFile(f.selection, f.dir.Path() + "D", "BIG.TAP").Ok);
    ASSERT_TRUE(AddBrowsedFile(f.selection, f.dir.Path() + "D", "BIG.TAP").Ok);
    EXPECT_EQ(f.selection.SelectedSize, 6'000'000'000LL);
    EXPECT_EQ(SizeText(f.selection.SelectedSize), "6000000000");
    FillSelectList(f.selection, 0);
    EXPECT_EQ(f.selection.SelectedSize, 3'000'000'000LL);
}

}  // namespace
}  // namespace tarnivex
