/*
 * Puts the undo copy of the last modified drawing back into a job directory, through refused
 * names, overwrite questions, failed writes and a process killed between renames, and checks what
 * is left on disk. The fixtures build a suite tree in a temporary directory, and a scripted user
 * interface supplies the message box answers, queued before the call that asks for them, and
 * records the texts. The tests that kill the restore run it in a forked child; the parent then
 * settles the folder, or has a second child start the front end, and compares the files byte for
 * byte.
 */
#include "frontend/restore_drawing.h"

#include <csignal>
#include <map>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <unistd.h>

#include "common/nc_text.h"
#include "common/suite.h"
#include "common/files/program_files.h"
#include "fixtures/choice_check.h"
#include "fixtures/file_size_limit.h"
#include "fixtures/forked_child.h"
#include "fixtures/scripted_ui.h"
#include "fixtures/suite_tree.h"
#include "fixtures/temp_dir.h"
#include "frontend/front_end_settings.h"
#include "platform/atomic_file.h"
#include "platform/files.h"

namespace tarnivex {
namespace {

// Machine 1 (PUNCH1) in job directory "Tarnivex", the undo copy of a drawing waiting.
class RestoreDrawingTest : public ::testing::Test {
protected:
    // The order matters: StartDirectory has to be set before LoadSettings, and UndoStem is used
    // only after it. The stem ends in a dot, so adding an extension such as "drw" gives a whole
    // file name.
    void SetUp() override {
        tree.Standard();
        ASSERT_TRUE(MakeDirectories(Job("Tarnivex")));
        ASSERT_TRUE(MakeDirectories(Job("Other")));
        suite.StartDirectory = tree.ProgramDirectory();
        ASSERT_TRUE(LoadSettings(suite, ui, nullptr).Ok);
        ASSERT_TRUE(MakeDirectories(ParentPath(suite.UndoStem + "drw")));
        ASSERT_TRUE(ReplaceFile(suite.UndoStem + "drw", "undo drawing"));
    }
    std::string Job(const std::string& name) const { return tree.JobRoot() + "PUNCH1/" + name + "/"; }
    // A missing or unreadable list comes back empty, so a comparison with it fails instead of
    // crashing the test.
    std::vector<std::string> LastFile() const {
        return ReadTextLines(tree.ProgramDirectory() + "Lastfile.lst").value_or(std::vector<std::string>{});
    }

    // The tree is built from dir, so dir has to be declared first.
    test::TempDir dir;
    test::SuiteTree tree{dir};
    Suite suite;
    test::ScriptedUi ui;
};

TEST_F(RestoreDrawingTest, TheNameIsCheckedBeforeTheDirectory) {
    struct Case {
        std::string name;
        std::string directory;
        std::string message;  // "" passes
        RestoreField focus;
    };
    // The first row leaves both fields empty and expects the message about the name, which shows
    // that the name is tested first. A row that passes still expects the focus on the name box.
    const Case cases[] = {
        {"", "", "Invalid Drawing Name !", RestoreField::NameBox},
        {"Auto-Reposition", "Tarnivex", "Invalid Drawing Name !", RestoreField::NameBox},
        {"a/b", "Tarnivex", "Invalid Drawing Name !\n\"..\", \"/\", \"\\\" And \":\" Are Not Allowed In A Name.",
         RestoreField::NameBox},
        {"Teil\xC2\xA9", "Tarnivex", NcTextRefusal("Invalid Drawing Name !"), RestoreField::NameBox},
        {"BRACKET (LEFT)", "Tarnivex", NcTextRefusal("Invalid Drawing Name !"), RestoreField::NameBox},
        {"Bracket", "", "No Directory Selected !", RestoreField::DirectoryList},
        {"Bracket", "Tarnivex", "", RestoreField::NameBox},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name + " in " + c.directory);
        test::ExpectChoice(CheckRestoreChoice(c.name, c.directory), c.message, c.focus);
    }
}

TEST_F(RestoreDrawingTest, ADrawingOfThatNameIsReplacedOnlyAfterYesAndItsDirectoryBecomesCurrent) {
    dir.Write("jobs/PUNCH1/Other/Bracket.drw", "old");
    // No keeps the dialog open (Stay) and the old bytes in place.
    ui.Answer(MessageAnswer::No);
    RestoreEnd end = RestoreChosenDrawing(suite, ui, "Bracket", "Other");
    EXPECT_TRUE(end.Stay);
    EXPECT_EQ(ReadFileBytes(Job("Other") + "Bracket.drw").value_or(""), "old");
    EXPECT_EQ(ui.Texts(), std::vector<std::string>{"Drawing \"Bracket\"\n\nAlready Exists!  Overwrite it ?"});

    ui.messages.clear();
    ui.Answer(MessageAnswer::Yes);
    // The second answer is for the message that reports the restored drawing.
    ui.Answer(MessageAnswer::Ok);
    end = RestoreChosenDrawing(suite, ui, "Bracket", "Other");
    EXPECT_FALSE(end.Stay);
    EXPECT_TRUE(end.Restored);
    EXPECT_TRUE(end.DirectoryChanged);
    EXPECT_EQ(ReadFileBytes(Job("Other") + "Bracket.drw").value_or(""), "undo drawing");
    EXPECT_EQ(ui.messages.back().text, "Last Modified Drawing Restored As\n\n\"Bracket\"");
    EXPECT_EQ(suite.JobDirectoryName, "Other");
    EXPECT_EQ(LastFile(), (std::vector<std::string>{"Other", "Bracket", "******"}));

    // Without an undo copy nothing is restored and nothing changes.
    ASSERT_TRUE(RemoveFile(suite.UndoStem + "drw"));
    ui.messages.clear();
    ui.Answer(MessageAnswer::Ok);
    // "Plate" does not exist in that directory, so no overwrite question comes and one answer is
    // enough. The current directory stays "Other", set by the restore before.
    end = RestoreChosenDrawing(suite, ui, "Plate", "Tarnivex");
    EXPECT_FALSE(end.Restored);
    EXPECT_FALSE(end.DirectoryChanged);
    EXPECT_EQ(ui.Texts(), std::vector<std::string>{"No Drawing Restored !"});
    EXPECT_EQ(suite.JobDirectoryName, "Other");
}

using Contents = std::map<std::string, std::string>;

// Folders and unreadable files get a marker as their content, so a stray entry of any kind makes
// two snapshots differ. The map is ordered by name, so the order of the listing does not matter.
Contents ContentsOf(const std::string& folder) {
    Contents out;
    for (const auto& e : ListDirectory(folder))
        out[e.name] = e.isDirectory ? "<folder>" : ReadFileBytes(JoinPath(folder, e.name)).value_or("<unreadable>");
    return out;
}

// A drawing with its preview and bend file in the job, and an undo copy with both of its own.
class RestoreTogetherTest : public RestoreDrawingTest {
protected:
    void SetUp() override {
        RestoreDrawingTest::SetUp();
        dir.Write("jobs/PUNCH1/Tarnivex/Bracket.drw", "old drawing");
        dir.Write("jobs/PUNCH1/Tarnivex/Bracket.bmp", "old preview");
        dir.Write("jobs/PUNCH1/Tarnivex/Bracket.b01", "old bends");
        ASSERT_TRUE(ReplaceFile(suite.UndoStem + "bmp", "undo preview"));
        ASSERT_TRUE(ReplaceFile(suite.UndoStem + "b01", "undo bends"));
        before = ContentsOf(Job("Tarnivex"));
        // Starting from a copy of the old snapshot means that a finished restore may change these
        // three files and nothing else, and may leave no extra file behind.
        after = before;
        after["Bracket.drw"] = "undo drawing";
        after["Bracket.bmp"] = "undo preview";
        after["Bracket.b01"] = "undo bends";
    }
    Contents before, after;
};

TEST_F(RestoreTogetherTest, NothingIsReplacedUnlessEveryFileCanBe) {
    // The undo preview is larger than what the disk still takes.
    ASSERT_TRUE(ReplaceFile(suite.UndoStem + "bmp", std::string(300 * 1024, 'p')));
    ui.Answer(MessageAnswer::Yes);
    ui.Answer(MessageAnswer::Ok);
    // Declared outside the block so that the limit is gone before the results are checked.
    RestoreEnd end;
    {
        const test::FileSizeLimit full(128 * 1024);
        end = RestoreChosenDrawing(suite, ui, "Bracket", "Tarnivex");
    }
    EXPECT_FALSE(end.Restored);
    EXPECT_EQ(ContentsOf(Job("Tarnivex")), before);
    ASSERT_EQ(ui.messages.size(), 2u);
    // rfind with position 0 tests whether the text starts with these words. Message 0 is the
    // overwrite question.
    EXPECT_EQ(ui.messages[1].text.rfind("Unable To Restore Drawing \"Bracket\" !\n\n", 0), 0u) << ui.messages[1].text;
    EXPECT_TRUE(ui.messages[1].beep);

    // A bend file of the undo copy that cannot be read.
    ASSERT_TRUE(ReplaceFile(suite.UndoStem + "bmp", "undo preview"));
    ASSERT_TRUE(RemoveFile(suite.UndoStem + "b01"));
    // A link to a name that does not exist: the folder lists the bend file, but opening it fails.
    ASSERT_EQ(::symlink("gone", (suite.UndoStem + "b01").c_str()), 0);
    ui.messages.clear();
    ui.Answer(MessageAnswer::Yes);
    ui.Answer(MessageAnswer::Ok);
    end = RestoreChosenDrawing(suite, ui, "Bracket", "Tarnivex");
    EXPECT_FALSE(end.Restored);
    EXPECT_EQ(ContentsOf(Job("Tarnivex")), before);
    ASSERT_EQ(ui.messages.size(), 2u);
    EXPECT_NE(ui.messages[1].text.find("Restore.b01"), std::string::npos) << ui.messages[1].text;
}

// The parent sets both counters before the fork and the child inherits them; what the child counts
// never comes back.
int killAt = 0;
int moments = 0;
// Counting starts at 1: with killAt 3 two moments pass and the third kills. SIGKILL cannot be
// caught, so no destructor or cleanup runs.
void KillAtMoment(CommitPoint, const std::string&) {
    if (++moments == killAt) ::kill(::getpid(), SIGKILL);
}

TEST_F(RestoreTogetherTest, AKillAnywhereLeavesTheOldDrawingOrTheRestoredOneOnceTheFolderIsSettled) {
    int killed = 0;
    // Each round kills one moment later, until n exceeds the number of moments and the child runs
    // to its end. The limit of 60 stops a loop that would never get there.
    for (int n = 1;; ++n) {
        SCOPED_TRACE("killed at rename moment " + std::to_string(n));
        ASSERT_LT(n, 60) << "the restore never ran to its end";
        // Puts the old bytes back, as the round before may have ended with the restored ones.
        // Nothing else is removed, so a leftover that settling missed would show in the
        // comparison.
        for (const auto& [name, bytes] : before) dir.Write("jobs/PUNCH1/Tarnivex/" + name, bytes);
        killAt = n;
        moments = 0;
        test::ForkedChild child([&] {
            // Set inside the child, so that the settling in the parent is not killed.
            SetCommitObserver(KillAtMoment);
            test::ScriptedUi quiet;
            quiet.AllowUnexpected();
            return RestoreUndoDrawing(suite, quiet, Job("Tarnivex"), "Bracket").Outcome == RestoreOutcome::Restored ? 0 : 1;
        });
        const ProcessEnd end = child.Wait();
        // The front end's next start.
        test::ScriptedUi next;
        next.AllowUnexpected();
        ASSERT_TRUE(SettleFoldersAndTell(next, {Job("Tarnivex")}));
        const Contents now = ContentsOf(Job("Tarnivex"));
        if (end.Signal != SIGKILL) {
            EXPECT_EQ(end, ProcessEnd{});
            EXPECT_EQ(now, after);
            break;
        }
        ++killed;
        // Both whole states are allowed, depending on how far the restore got; a mixture of old
        // and new files matches neither.
        if (now != after) {
            EXPECT_EQ(now, before);
        }
    }
    // Keeps the test from passing when the observer is hardly called or not at all.
    EXPECT_GE(killed, 3);
}

// Stops at the worst point for the part: the new drawing is in place under its own name while its
// preview is still the old one.
void KillAfterTheDrawing(CommitPoint point, const std::string& target) {
    if (point == CommitPoint::AfterRename && BaseName(target) == "Bracket.drw") ::kill(::getpid(), SIGKILL);
}

TEST_F(RestoreTogetherTest, TheFrontEndsStartCompletesARestoreKilledHalfWaySaysSoAndSweepsItsLeftovers) {
    // The start below is not told which folder to settle, so the restore has to go into the
    // suite's current job directory.
    ASSERT_EQ(suite.JobDirectory, Job("Tarnivex"));
    test::ForkedChild restore([&] {
        SetCommitObserver(KillAfterTheDrawing);
        test::ScriptedUi quiet;
        quiet.AllowUnexpected();
        return RestoreUndoDrawing(suite, quiet, Job("Tarnivex"), "Bracket").Outcome == RestoreOutcome::Restored ? 0 : 1;
    });
    ASSERT_EQ(restore.Wait().Signal, SIGKILL);
    // The restored drawing beside the old preview, and the rest of the step's leftovers.
    const Contents killed = ContentsOf(Job("Tarnivex"));
    EXPECT_EQ(killed.at("Bracket.drw"), "undo drawing");
    EXPECT_EQ(killed.at("Bracket.bmp"), "old preview");
    // More entries than a finished restore leaves, so there is something to sweep.
    EXPECT_GT(killed.size(), after.size());

    // The next start runs in a process of its own, as it does for the user.
    test::ForkedChild start([&] {
        Suite started;
        started.StartDirectory = tree.ProgramDirectory();
        test::ScriptedUi told;
        told.AllowUnexpected();
        // The start says what it put in place.
        return LoadSettings(started, told, nullptr).Ok && told.messages.size() == 1 &&
                       told.messages[0].text.find("Bracket.bmp") != std::string::npos
                   ? 0
                   : 1;
    });
    EXPECT_EQ(start.Wait(), ProcessEnd{});
    EXPECT_EQ(ContentsOf(Job("Tarnivex")), after);
}

}  // namespace
}  // namespace tarnivex
