/*
 * Drives the file dialog's logic without a window: CheckFileChoice judges a filled-in choice and
 * names the message and the field to focus, and RunFileChoice asks, does the work and reports
 * through a scripted user interface. The fixture builds a suite tree in a temporary directory and
 * loads the configured machine, so results are read back from real files. Answers are queued in ui
 * before the call that needs them, in the order the questions will come. For the test of a wait
 * given up, a forked child holds the lock of the job folder while the parent tries to work in it.
 */
#include "common/files/file_dialog.h"

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "common/machine_list.h"
#include "common/nc_text.h"
#include "common/suite.h"
#include "common/suite_config.h"
#include "fixtures/choice_check.h"
#include "fixtures/forked_child.h"
#include "fixtures/scripted_ui.h"
#include "fixtures/suite_tree.h"
#include "fixtures/temp_dir.h"
#include "platform/files.h"
#include "platform/step_journal.h"

namespace tarnivex {
namespace {

// The file dialog on machine 1 (PUNCH1) in job directory "Tarnivex", which holds the job
// "Part" (drawing and program); machine 2 (COMBI1) has a job directory "Tarnivex" too.
class FileDialogTest : public ::testing::Test {
protected:
    // The order matters: the tree has to be on disk before the configuration is read from it, and
    // LoadMachine is given the machine number and directory name the suite holds after that
    // reading.
    void SetUp() override {
        tree.Standard();
        // "PUNCH1/Other" is the target on the same machine and the second directory to list;
        // "COMBI1/Tarnivex" receives the move to machine 2.
        for (const char* folder : {"PUNCH1/Tarnivex", "PUNCH1/Other", "COMBI1/Tarnivex"})
            ASSERT_TRUE(MakeDirectories(tree.JobRoot() + folder));
        // Both halves of the job are needed: the tests tell a job handled as a whole from one
        // where only the programs are taken.
        dir.Write("jobs/PUNCH1/Tarnivex/Part.drw", "drawing");
        dir.Write("jobs/PUNCH1/Tarnivex/Part.prg", "%\r\n");
        // ReadSystemConfig gets nothing but the suite, so the start directory must be set before
        // the call.
        suite.StartDirectory = tree.ProgramDirectory();
        ASSERT_TRUE(ReadSystemConfig(suite).Ok);
        ASSERT_TRUE(LoadMachine(suite, suite.MachineNumber, suite.JobDirectoryName).Ok);
        // No test here makes the "floppy" folder, and they rely on that: drive A: has to answer as
        // not ready.
        suite.Devices.SetDrive("A:", dir / "floppy");
    }
    // Takes a path below the job root, machine folder first, such as "PUNCH1/Other/Part.drw".
    bool Has(const std::string& file) const { return FileExists(tree.JobRoot() + file); }

    // dir must stay declared before tree: members are built in this order, and tree is constructed
    // from dir.
    test::TempDir dir;
    test::SuiteTree tree{dir};
    Suite suite;
    test::ScriptedUi ui;
};

// Expected in two places: from the check of a typed name, and from the work itself when the name
// of an existing part breaks the rule.
const std::string kPathRefused = "Invalid File Name !\n\"..\", \"/\", \"\\\" And \":\" Are Not Allowed In A Name.";

TEST_F(FileDialogTest, EachModeChecksWhatItNeedsInTurn) {
    // A passing case still carries a focus, FileList, because ExpectChoice is handed message and
    // focus for each row alike.
    struct Case {
        const char* name;
        FileChoice choice;
        std::string message;  // "" passes
        FileField focus;
    };
    // A choice lists the action, the selected names, the typed name, the target directory, whether
    // a machine has to be chosen, the machine number and the kinds. Kinds are 1 for drawings, 2
    // for programs and 3 for both. They decide how strict the name rule is: "Part (2)" passes for
    // a program alone (2) but is refused as soon as a drawing is included (3). Likewise machine 0
    // is refused with true before it and passes with false.
    const Case cases[] = {
        {"delete nothing", {FileAction::Delete, {}, "", "", false, 0, 3}, "No Files Selected !", FileField::FileList},
        {"delete", {FileAction::Delete, {"Part"}, "", "", false, 0, 3}, "", FileField::FileList},
        {"rename nothing", {FileAction::Rename, {}, "New", "", false, 0, 3}, "No File Selected !", FileField::FileList},
        {"rename to nothing", {FileAction::Rename, {"Part"}, "", "", false, 0, 3}, "Invalid File Name !", FileField::NameBox},
        // A path is refused with the rule, whether its "/" was typed (the box drops it) or pasted.
        {"copy to a path", {FileAction::CopyAs, {"Part"}, "../PLATE2", "", false, 0, 3}, kPathRefused, FileField::NameBox},
        {"copy to a path whose / was dropped", {FileAction::CopyAs, {"Part"}, "..PLATE2", "", false, 0, 2}, kPathRefused,
         FileField::NameBox},
        {"rename to a long name", {FileAction::Rename, {"Part"}, std::string(33, 'x'), "", false, 0, 3},
         "Invalid File Name !\nA Name Has At Most 32 Characters.", FileField::NameBox},
        {"copy a drawing as non-ASCII", {FileAction::CopyAs, {"Part"}, "Teil\xC2\xA9", "", false, 0, 1},
         NcTextRefusal("Invalid File Name !"), FileField::NameBox},
        {"copy a program only as non-ASCII", {FileAction::CopyAs, {"Part"}, "Teil\xC2\xA9", "", false, 0, 2},
         "Invalid File Name !\n" + TypedNameRule(false), FileField::NameBox},
        // "?" is what a letter outside Latin-1 becomes in the box's text.
        {"copy as a name a letter outside Latin-1 left as ?", {FileAction::CopyAs, {"Part"}, "Teil?", "", false, 0, 3},
         "Invalid File Name !\n" + TypedNameRule(true), FileField::NameBox},
        {"copy a program only as Job*", {FileAction::CopyAs, {"Part"}, "Job*", "", false, 0, 2},
         "Invalid File Name !\nA Name Holds Only Letters A To Z, Digits, Blanks And \"&\", \"(\", \")\", \"+\", \"-\", "
         "\".\", \"_\".", FileField::NameBox},
        {"copy as", {FileAction::CopyAs, {"Part"}, "Part 2", "", false, 0, 3}, "", FileField::FileList},
        {"rename a drawing to a comment's end", {FileAction::Rename, {"Part"}, "X) M30 (Y", "", false, 0, 1},
         NcTextRefusal("Invalid File Name !"), FileField::NameBox},
        {"copy a drawing and its program as Part (2)", {FileAction::CopyAs, {"Part"}, "Part (2)", "", false, 0, 3},
         NcTextRefusal("Invalid File Name !"), FileField::NameBox},
        {"rename a program only, brackets kept", {FileAction::Rename, {"Part"}, "Part (2)", "", false, 0, 2}, "", FileField::FileList},
        {"move nothing", {FileAction::Move, {}, "", "Other", false, 0, 3}, "No Files Selected !", FileField::FileList},
        {"move nowhere", {FileAction::Move, {"Part"}, "", "", false, 0, 3}, "No Directory Selected !", FileField::DirectoryList},
        {"copy to no machine", {FileAction::CopyTo, {"Part"}, "", "Tarnivex", true, 0, 3}, "No Machine Selected !",
         FileField::MachineList},
        {"copy to a machine", {FileAction::CopyTo, {"Part"}, "", "Tarnivex", true, 2, 3}, "", FileField::FileList},
        {"move with one machine", {FileAction::Move, {"Part"}, "", "Other", false, 0, 3}, "", FileField::FileList},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Only the check runs here, so no answers are queued and the files on disk play no part in
        // the result.
        test::ExpectChoice(CheckFileChoice(c.choice), c.message, c.focus);
    }
}

// The steps build on each other: the copy made in the second is moved with "Part" in the third,
// and the drawings that remain are deleted in the last. Reordering them changes the expected
// counts and files.
TEST_F(FileDialogTest, TheWorkAsksFirstAndSaysHowManyFilesIt) {
    // Declined: nothing changes and the dialog closes as cancelled.
    ui.Answer(MessageAnswer::No);
    // After No, Declined is set and Stay is empty: the dialog closes, and no field is named to go
    // back to.
    FileWorkEnd end = RunFileChoice(suite, ui, {FileAction::CopyAs, {"Part"}, "Copy", "", false, 0, 3});
    EXPECT_TRUE(end.Declined);
    EXPECT_FALSE(end.Stay.has_value());
    EXPECT_FALSE(Has("PUNCH1/Tarnivex/Copy.drw"));

    // Yes answers the question and Ok closes the report that follows; the later steps queue their
    // pairs for the same reason.
    ui.Answer(MessageAnswer::Yes);
    ui.Answer(MessageAnswer::Ok);
    end = RunFileChoice(suite, ui, {FileAction::CopyAs, {"Part"}, "Copy", "", false, 0, 3});
    EXPECT_FALSE(end.Declined);
    EXPECT_TRUE(Has("PUNCH1/Tarnivex/Copy.drw"));
    EXPECT_TRUE(Has("PUNCH1/Tarnivex/Copy.prg"));
    // The count is of parts, not of files on disk: "Copy.drw" and "Copy.prg" were both written,
    // yet the report says 1.
    EXPECT_EQ(ui.messages.back().text, "1 File Copied !");

    // To the other machine's job directory of the same name.
    ui.Answer(MessageAnswer::Yes);
    ui.Answer(MessageAnswer::Ok);
    // Machine 2 with kinds 2 sends only the programs of the two parts to COMBI1.
    end = RunFileChoice(suite, ui, {FileAction::Move, {"Part", "Copy"}, "", "Tarnivex", true, 2, 2});
    // The question is the last message but one, since the report comes after it; earlier steps
    // have left their own messages in the same list.
    EXPECT_EQ(ui.messages[ui.messages.size() - 2].text, "Move 2 Files\nTo \"Tarnivex\" ?");
    EXPECT_EQ(ui.messages.back().text, "2 Files Moved !");
    EXPECT_TRUE(Has("COMBI1/Tarnivex/Part.prg"));
    EXPECT_FALSE(Has("PUNCH1/Tarnivex/Part.prg"));
    EXPECT_TRUE(Has("PUNCH1/Tarnivex/Part.drw"));  // programs only

    // A floppy that stays not ready keeps the dialog on the target list.
    ui.Answer(MessageAnswer::Yes);
    ui.Answer(MessageAnswer::Ok);
    end = RunFileChoice(suite, ui, {FileAction::CopyTo, {"Part"}, "", "A: [Floppy Disk]", false, 0, 3});
    // Here the Ok closes the drive's message instead of a count, and Stay names the target list so
    // that another directory can be picked.
    EXPECT_EQ(end.Stay, FileField::DirectoryList);
    EXPECT_EQ(ui.messages.back().text, "Disc Not Ready !");

    ui.Answer(MessageAnswer::Yes);
    ui.Answer(MessageAnswer::Ok);
    // After the move each part has only its drawing left. Kinds 3 still deletes it and counts it,
    // so a missing half neither fails nor lowers the count of 2.
    end = RunFileChoice(suite, ui, {FileAction::Delete, {"Part", "Copy"}, "", "", false, 0, 3});
    EXPECT_EQ(ui.messages[ui.messages.size() - 2].text, "Delete 2 Files ?");
    EXPECT_EQ(ui.messages.back().text, "2 Files Deleted !");
    EXPECT_FALSE(Has("PUNCH1/Tarnivex/Part.drw"));
    EXPECT_FALSE(Has("PUNCH1/Tarnivex/Copy.drw"));
}

// A part whose name no step takes ("PLATE..2", made outside the suite): each mode says why and
// counts none, and the part stays; Delete no longer says it deleted what is still there.
TEST_F(FileDialogTest, APartWhoseNameIsRefusedIsToldWithItsRuleAndNeverCounted) {
    // Written straight to disk, because the dialog's own name check would refuse to make a part
    // with ".." in its name.
    dir.Write("jobs/PUNCH1/Tarnivex/PLATE..2.drw", "drawing");
    dir.Write("jobs/PUNCH1/Tarnivex/PLATE..2.prg", "%\r\n");
    // The refusal is the path rule followed by a line naming the part that was kept, so one string
    // serves all four actions.
    const std::string refused = kPathRefused + "\n\n\"PLATE..2\" Is Kept As It Was !";
    struct Case {
        FileChoice choice;
        std::string question, count;
    };
    const Case cases[] = {
        {{FileAction::Delete, {"PLATE..2"}, "", "", false, 0, 3}, "Delete \"PLATE..2\" ?", "No Files Deleted !"},
        {{FileAction::Rename, {"PLATE..2"}, "PLATE2", "", false, 0, 3}, "Rename \"PLATE..2\"\nAs \"PLATE2\" ?", "No Files Renamed !"},
        {{FileAction::CopyAs, {"PLATE..2"}, "PLATE2", "", false, 0, 3}, "Copy \"PLATE..2\"\nAs \"PLATE2\" ?", "No Files Copied !"},
        {{FileAction::Move, {"PLATE..2"}, "", "Other", false, 0, 3}, "Move \"PLATE..2\"\nTo \"Other\" ?", "No Files Moved !"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.question);
        // Texts() is compared as a whole list below, so messages of the previous case must not
        // remain in it.
        ui.messages.clear();
        // Three answers for three messages: Yes to the question, Ok to the refusal and Ok to the
        // count of none.
        ui.Answer(MessageAnswer::Yes);
        ui.Answer(MessageAnswer::Ok);
        ui.Answer(MessageAnswer::Ok);
        (void)RunFileChoice(suite, ui, c.choice);
        EXPECT_EQ(ui.Texts(), (std::vector<std::string>{c.question, refused, c.count}));
        // The cases share this one part, so each also depends on the one before having left both
        // halves in place.
        EXPECT_TRUE(Has("PUNCH1/Tarnivex/PLATE..2.drw"));
        EXPECT_TRUE(Has("PUNCH1/Tarnivex/PLATE..2.prg"));
        EXPECT_FALSE(Has("PUNCH1/Tarnivex/PLATE2.drw"));
        // Looks for the result of the Move case; the line before covers Rename and Copy As, whose
        // new name is "PLATE2".
        EXPECT_FALSE(Has("PUNCH1/Other/PLATE..2.drw"));
    }
}

TEST_F(FileDialogTest, TheListedDirectoryBecomesCurrentUnlessItsDriveIsNotReady) {
    std::string source = "Other";
    EXPECT_TRUE(TakeSourceDirectory(suite, ui, source));
    EXPECT_EQ(suite.JobDirectoryName, "Other");
    source = "A: [Floppy Disk]";
    // No answer is queued: a drive that is not ready is told by a beep, and the directory taken
    // before stays current.
    EXPECT_FALSE(TakeSourceDirectory(suite, ui, source));
    EXPECT_EQ(ui.beeps, 1);
    EXPECT_EQ(suite.JobDirectoryName, "Other");
}

// While another program held the job folder, Cancel in the wait of Copy File As closed the
// dialog and lost the typed name ("No Files Copied !"), and a Delete of three parts asked three
// times. A wait given up now returns to the dialog as it was, after one question, for every part.
TEST_F(FileDialogTest, AWaitGivenUpReturnsToTheDialogAsItWasAfterOneQuestion) {
    // With "Part" these make the three parts of the delete case, enough to show a wait being asked
    // once per part.
    dir.Write("jobs/PUNCH1/Tarnivex/Plate.drw", "plate");
    dir.Write("jobs/PUNCH1/Tarnivex/Hook.drw", "hook");
    const std::string job = tree.JobRoot() + "PUNCH1/Tarnivex";
    // The holder is another process because a lock taken again by the thread that has it succeeds,
    // and then nothing would have to wait.
    test::ForkedChild holder([&] {
        FolderLock lock;
        // The text given with the lock is what the waiting side shows: "Move PLATE" is looked for
        // in its message below. A lock not taken ends the child with 1, which the parent then
        // sees.
        if (lock.TryTake({job}, "Tarnivex32: Move PLATE") != FolderLock::Outcome::Taken) return 1;
        // The lock lives in this function's scope, so the child must stay here until Resume;
        // returning would release the folder.
        test::ForkedChild::Pause();
        return 0;
    });
    // Without this wait the first case could run before the child has the lock, and would then
    // really copy the part.
    ASSERT_TRUE(holder.WaitPaused());
    struct Case {
        const char* name;
        FileChoice choice;
        FileField stay;
    };
    const Case cases[] = {
        {"copy as", {FileAction::CopyAs, {"Part"}, "Part 2", "", false, 0, 3}, FileField::NameBox},
        {"rename", {FileAction::Rename, {"Part"}, "Part 2", "", false, 0, 3}, FileField::NameBox},
        {"delete three", {FileAction::Delete, {"Part", "Plate", "Hook"}, "", "", false, 0, 3}, FileField::FileList},
        {"copy two to another folder", {FileAction::CopyTo, {"Part", "Plate"}, "", "Other", false, 0, 3},
         FileField::DirectoryList},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ui.messages.clear();
        ui.Answer(MessageAnswer::Yes);     // the dialog's question
        ui.Answer(MessageAnswer::Cancel);  // no window to wait in: whether to wait on
        const FileWorkEnd end = RunFileChoice(suite, ui, c.choice);
        // The field to return to depends on the action: the name box where a name was typed,
        // otherwise the list that was used.
        EXPECT_EQ(end.Stay, std::optional<FileField>(c.stay));
        EXPECT_FALSE(end.Declined);
        // Exactly two messages: the question and one wait. "delete three" would have more if each
        // part waited on its own. It is an ASSERT because messages[1] is read next.
        ASSERT_EQ(ui.messages.size(), 2u) << (ui.messages.empty() ? "" : ui.messages.back().text);
        EXPECT_EQ(ui.messages[1].buttons, MessageButtons::RetryCancel);
        EXPECT_NE(ui.messages[1].text.find("Move PLATE"), std::string::npos) << ui.messages[1].text;
    }
    // The child must be let go before it is waited for; it then leaves its function with 0, which
    // equals a default ProcessEnd.
    holder.Resume();
    EXPECT_EQ(holder.Wait(), ProcessEnd{});
    for (const char* file : {"PUNCH1/Tarnivex/Part.drw", "PUNCH1/Tarnivex/Plate.drw", "PUNCH1/Tarnivex/Hook.drw"})
        EXPECT_TRUE(Has(file)) << file;
    EXPECT_FALSE(Has("PUNCH1/Tarnivex/Part 2.drw"));
    EXPECT_FALSE(Has("PUNCH1/Other/Part.drw"));
}

// Only 1 takes the singular "File", and 0 is written as "No" rather than as a number.
TEST(FileCountReportTest, NoneOneAndMany) {
    EXPECT_EQ(FileCountReport(0, "Copied"), "No Files Copied !");
    EXPECT_EQ(FileCountReport(1, "Moved"), "1 File Moved !");
    EXPECT_EQ(FileCountReport(12, "Deleted"), "12 Files Deleted !");
}

}  // namespace
}  // namespace tarnivex
