#include "common/files/job_directories.h"

#include <string>

#include <gtest/gtest.h>
#include <sys/stat.h>

#include "common/last_file.h"
#include "common/machine_list.h"
#include "common/suite.h"
#include "common/suite_config.h"
#include "fixtures/choice_check.h"
#include "fixtures/scripted_ui.h"
#include "fixtures/suite_tree.h"
#include "fixtures/temp_dir.h"
#include "platform/files.h"

namespace tarnivex {
namespace {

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

// The configuration and its machine, as every program's start-up reads them.
void LoadConfiguredMachine(Suite& suite, const test::SuiteTree& tree) {
    suite.StartDirectory = tree.ProgramDirectory();
    ASSERT_TRUE(ReadSystemConfig(suite).Ok);
    ASSERT_TRUE(LoadMachine(suite, suite.MachineNumber, suite.JobDirectoryName).Ok);
}

// The program's steps run in the order of the machine dialog's Ok: the material belongs to the
// new machine, the last-file list is emptied after it and before the background receive opens.
TEST(JobDirectoriesTest, ChangeMachineRunsTheProgramsStepsInTurn) {
    test::TempDir dir;
    test::SuiteTree tree(dir);
    tree.Standard();
    Suite suite;
    ASSERT_NO_FATAL_FAILURE(LoadConfiguredMachine(suite, tree));
    const std::string lastFile = tree.ProgramDirectory() + "Lastfile.lst";
    auto lastFileLines = [&] { return ReadTextLines(lastFile).value_or(std::vector<std::string>{}); };
    const std::vector<std::string> emptied = {"******"};

    SaveLastFile(suite, "Tarnivex", "Part");
    std::vector<std::string> steps;
    const MachineChangeSteps frontEnd{
        [&] {
            steps.push_back("material of " + suite.MachineStem);
            EXPECT_NE(lastFileLines(), emptied) << "the last-file list is emptied after the material";
        },
        [&] {
            steps.push_back("receive");
            EXPECT_EQ(lastFileLines(), emptied);
        }};
    ASSERT_TRUE(ChangeMachine(suite, 2, frontEnd).Ok);
    EXPECT_EQ(suite.MachineNumber, 2);
    EXPECT_EQ(suite.MachineStem, "COMBI1");
    EXPECT_EQ(steps, (std::vector<std::string>{"material of COMBI1", "receive"}));
    EXPECT_EQ(lastFileLines(), emptied);

    // Reverse engineering has no steps of its own: the machine and the list change alone.
    SaveLastFile(suite, "Tarnivex", "Part");
    ASSERT_TRUE(ChangeMachine(suite, 1, {}).Ok);
    EXPECT_EQ(suite.MachineStem, "PUNCH1");
    EXPECT_EQ(lastFileLines(), emptied);
}

// A machine whose data files do not load changes nothing: no step runs, the list stays.
TEST(JobDirectoriesTest, AMachineThatDoesNotLoadRunsNoStep) {
    test::TempDir dir;
    test::SuiteTree tree(dir);
    tree.Standard();
    Suite suite;
    ASSERT_NO_FATAL_FAILURE(LoadConfiguredMachine(suite, tree));
    ASSERT_TRUE(RemoveFile(tree.DataFile("COMBI1.mch")));
    SaveLastFile(suite, "Tarnivex", "Part");
    int steps = 0;
    const Status failed = ChangeMachine(suite, 2, {[&] { ++steps; }, [&] { ++steps; }});
    EXPECT_FALSE(failed.Ok);
    EXPECT_NE(failed.File.find("COMBI1.mch"), std::string::npos) << failed.Text();
    EXPECT_EQ(steps, 0);
    EXPECT_EQ(ReadTextLines(tree.ProgramDirectory() + "Lastfile.lst").value_or(std::vector<std::string>{}),
              (std::vector<std::string>{"Tarnivex", "Part", "******"}));
}

// The directory dialog on machine 1 (PUNCH1), job directories "Tarnivex" and "Other".
class DirectoryDialogTest : public ::testing::Test {
protected:
    void SetUp() override {
        tree.Standard();
        ASSERT_TRUE(MakeDirectories(Job("Tarnivex")));
        ASSERT_TRUE(MakeDirectories(Job("Other")));
        ASSERT_NO_FATAL_FAILURE(LoadConfiguredMachine(suite, tree));
        suite.Devices.SetDrive("A:", dir / "floppy");
    }
    std::string Job(const std::string& name) const { return tree.JobRoot() + "PUNCH1/" + name; }

    test::TempDir dir;
    test::SuiteTree tree{dir};
    Suite suite;
    test::ScriptedUi ui;
};

const std::string kBracketsRefused =
    "Invalid Directory Name !\n\"(\", \")\", \"%\", Control Characters And Non-ASCII Characters (Such As Accented "
    "Letters) Are Not Allowed.";
const std::string kPathRefused = "Invalid Directory Name !\n\"..\", \"/\", \"\\\" And \":\" Are Not Allowed In A Name.";

TEST_F(DirectoryDialogTest, EachModeChecksItsListAndItsBoxInTurn) {
    struct Case {
        int mode;
        std::string selected;
        std::string typed;
        std::string message;  // "" passes
        DirectoryField focus;
    };
    const Case cases[] = {
        {1, "", "", "No Directory Selected !", DirectoryField::List},
        {1, "Other", "", "", DirectoryField::List},
        {2, "", "", "Invalid Directory Name !", DirectoryField::Box},
        {2, "", "a/b", kPathRefused, DirectoryField::Box},
        {2, "", "..b", kPathRefused, DirectoryField::Box},
        {2, "", std::string(33, 'x'), "Invalid Directory Name !\nA Name Has At Most 32 Characters.", DirectoryField::Box},
        {2, "", "Jobs +-&_.", "", DirectoryField::Box},
        {2, "", "other", "Directory \"other\" Already Exists !", DirectoryField::Box},
        {2, "", "New Job", "", DirectoryField::Box},
        // The name stands in the comments of the programs made there.
        {2, "", "Jobs (old)", kBracketsRefused, DirectoryField::Box},
        {2, "", "X) M30 (Y", kBracketsRefused, DirectoryField::Box},
        // Pasted past the key filter: bytes a 7-bit line turns into other characters.
        {2, "", "J\xF6" "bs", kBracketsRefused, DirectoryField::Box},
        {2, "", "Teil\xC2\xA9", kBracketsRefused, DirectoryField::Box},
        // Rename: the entry first, then the new name.
        {3, "", "", "No Directory Selected !", DirectoryField::List},
        {3, "Other", "", "Invalid Directory Name !", DirectoryField::Box},
        {3, "Other", "Tarnivex", "Directory \"Tarnivex\" Already Exists !", DirectoryField::Box},
        {3, "Other", "Renamed", "", DirectoryField::Box},
        {3, "Other", "Other (2)", kBracketsRefused, DirectoryField::Box},
        {4, "", "", "No Directory Selected !", DirectoryField::List},
        {4, "Other", "", "", DirectoryField::List},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.mode) + " " + c.selected + " / " + c.typed);
        test::ExpectChoice(CheckDirectoryChoice(suite, DirectoryChoice{c.mode, c.selected, c.typed}), c.message,
                           c.focus);
    }
}

TEST_F(DirectoryDialogTest, TheWorkOfEachModeAndItsQuestions) {
    // Change: the directory becomes current; a drive that stays not ready keeps the dialog.
    EXPECT_FALSE(RunDirectoryChoice(suite, ui, {1, "Other", ""}).has_value());
    EXPECT_EQ(suite.JobDirectoryName, "Other");
    ui.Answer(MessageAnswer::Ok);
    EXPECT_EQ(RunDirectoryChoice(suite, ui, {1, "A: [Floppy Disk]", ""}), DirectoryField::List);
    EXPECT_EQ(ui.Texts(), std::vector<std::string>{"Disc Not Ready !"});
    EXPECT_EQ(suite.JobDirectoryName, "Other");

    // Create, then rename after Yes only.
    ui.messages.clear();
    EXPECT_FALSE(RunDirectoryChoice(suite, ui, {2, "", "New Job"}).has_value());
    EXPECT_TRUE(DirectoryExists(Job("New Job")));
    ui.Answer(MessageAnswer::No);
    EXPECT_FALSE(RunDirectoryChoice(suite, ui, {3, "New Job", "Renamed"}).has_value());
    EXPECT_TRUE(DirectoryExists(Job("New Job")));
    ui.Answer(MessageAnswer::Yes);
    EXPECT_FALSE(RunDirectoryChoice(suite, ui, {3, "New Job", "Renamed"}).has_value());
    EXPECT_TRUE(DirectoryExists(Job("Renamed")));
    EXPECT_EQ(ui.Texts(), (std::vector<std::string>{"Rename \"New Job\"\nAs \"Renamed\" ?",
                                                    "Rename \"New Job\"\nAs \"Renamed\" ?"}));

    // Delete: a folder with files asks a second time, and No to it keeps the folder.
    ui.messages.clear();
    dir.Write("jobs/PUNCH1/Renamed/Part.drw", "x");
    ui.Answer(MessageAnswer::Yes);
    ui.Answer(MessageAnswer::No);
    EXPECT_FALSE(RunDirectoryChoice(suite, ui, {4, "Renamed", ""}).has_value());
    EXPECT_TRUE(DirectoryExists(Job("Renamed")));
    ui.Answer(MessageAnswer::Yes);
    ui.Answer(MessageAnswer::Yes);
    EXPECT_FALSE(RunDirectoryChoice(suite, ui, {4, "Renamed", ""}).has_value());
    EXPECT_FALSE(PathExists(Job("Renamed")));
    EXPECT_EQ(ui.messages[1].text, "Directory \"Renamed\" Is Not Empty !\n\nDelete it Anyway ?");
    EXPECT_EQ(ui.messages[1].defaultButton, MessageAnswer::No);
}

}  // namespace
}  // namespace tarnivex
