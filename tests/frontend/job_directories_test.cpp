/*
 * Checks the handling of job directories on a real temporary folder, and what a change of machine
 * does to the suite. The first test takes folders through creation, renaming and deletion in one
 * sequence, so its later steps rely on the folders left by the earlier ones. The second runs the
 * same machine change for two program variants, each on its own folder tree.
 */
#include "frontend/job_directories.h"

#include <string>

#include <gtest/gtest.h>
#include <sys/stat.h>

#include "common/last_file.h"
#include "common/suite.h"
#include "fixtures/scripted_ui.h"
#include "fixtures/suite_tree.h"
#include "fixtures/temp_dir.h"
#include "frontend/front_end_settings.h"
#include "platform/files.h"

namespace tarnivex {
namespace {

// Paths may be given with a closing slash, but a failure reports the folder without it, together
// with the system's cause. Creating a folder that exists is a failure, not a silent success.
TEST(JobDirectoriesTest, CreateRenameAndDeleteSayWhyTheyFailed) {
    test::TempDir dir;
    EXPECT_TRUE(CreateJobDirectory(dir / "Job A/").Ok);
    EXPECT_TRUE(DirectoryExists(dir / "Job A"));
    const Status again = CreateJobDirectory(dir / "Job A");
    EXPECT_FALSE(again.Ok);
    EXPECT_EQ(again.File, dir / "Job A");
    EXPECT_FALSE(again.SystemCause.empty());

    // A rename never replaces another folder, not even an empty one.
    ASSERT_TRUE(MakeDirectory(dir / "Job B"));
    EXPECT_FALSE(RenameJobDirectory(dir / "Job A", dir / "Job B").Ok);
    EXPECT_TRUE(DirectoryExists(dir / "Job A"));
    EXPECT_TRUE(RenameJobDirectory(dir / "Job A", dir / "Job C").Ok);
    EXPECT_TRUE(DirectoryExists(dir / "Job C"));
    EXPECT_FALSE(DirectoryExists(dir / "Job A"));

    // Every file goes, hidden ones and files without a dot included; a sub-folder keeps the
    // folder in place and the failure names the folder.
    dir.Write("Job C/Part.drw", "x");
    dir.Write("Job C/.hidden", "x");
    dir.Write("Job C/NOEXT", "x");
    EXPECT_TRUE(JobDirectoryHoldsFiles(dir / "Job C"));
    EXPECT_FALSE(JobDirectoryHoldsFiles(dir / "Job B"));
    ASSERT_TRUE(MakeDirectory(dir / "Job C/Sub"));
    // A failed deletion is not undone: the three files are gone afterwards, and only the
    // sub-folder still holds the directory in place. Once that is removed, the same call succeeds.
    const Status held = DeleteJobDirectory(dir / "Job C/");
    EXPECT_FALSE(held.Ok);
    EXPECT_EQ(held.File, dir / "Job C");
    EXPECT_FALSE(held.SystemCause.empty());
    EXPECT_EQ(ListDirectory(dir / "Job C").size(), 1u);  // the sub-folder only
    ASSERT_TRUE(::rmdir((dir / "Job C/Sub").c_str()) == 0);
    EXPECT_TRUE(DeleteJobDirectory(dir / "Job C").Ok);
    EXPECT_FALSE(PathExists(dir / "Job C"));
    EXPECT_EQ(FolderFailureMessage("Delete", "Job C", held),
              "Unable To Delete Directory \"Job C\" !\n\n" + held.Text());
}

// The machine number and its stem change for both variants, and the last file is forgotten. The
// callback runs once for the front end and not at all for reverse engineering.
TEST(JobDirectoriesTest, ChangeMachineByProgram) {
    struct Case {
        const char* name;
        ProgramVariant variant;
        bool reopens;
    };
    for (const Case c : {Case{"front end", ProgramVariant::Tarnivex32, true},
                         Case{"reverse engineering", ProgramVariant::Tarnirvs, false}}) {
        SCOPED_TRACE(c.name);
        test::TempDir dir;
        test::SuiteTree tree(dir);
        tree.Standard();
        Suite suite;
        suite.Variant = c.variant;
        suite.StartDirectory = tree.ProgramDirectory();
        test::ScriptedUi ui;
        ASSERT_TRUE(LoadSettings(suite, ui, nullptr).Ok);
        // Gives the list a remembered file first, so that the single line of asterisks expected at
        // the end must come from the machine change.
        SaveLastFile(suite, "Tarnivex", "Part");
        int reopened = 0;
        ASSERT_TRUE(ChangeMachine(suite, ui, 2, [&] { ++reopened; }).Ok);
        EXPECT_EQ(suite.MachineNumber, 2);
        EXPECT_EQ(suite.MachineStem, "COMBI1");
        EXPECT_EQ(reopened, c.reopens ? 1 : 0);
        // Only the front end loads the new machine's default material with its library.
        EXPECT_EQ(suite.Material.ToolBase.find("COMBI1") != std::string::npos, c.reopens) << suite.Material.ToolBase;
        EXPECT_EQ(ReadTextLines(tree.ProgramDirectory() + "Lastfile.lst").value_or(std::vector<std::string>{}),
                  (std::vector<std::string>{"******"}));
    }
}

}  // namespace
}  // namespace tarnivex
