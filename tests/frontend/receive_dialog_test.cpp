#include "frontend/receive/receive_dialog.h"

#include <signal.h>
#include <unistd.h>

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "common/suite.h"
#include "fixtures/forked_child.h"
#include "fixtures/scripted_ui.h"
#include "fixtures/suite_tree.h"
#include "fixtures/temp_dir.h"
#include "frontend/front_end_settings.h"
#include "platform/atomic_file.h"
#include "platform/files.h"
#include "platform/step_journal.h"

namespace tarnivex {
namespace {

// The receive dialog of machine 1 (PUNCH1) on its job directory "Tarnivex"; the received data
// waits in the work file of the program directory.
class ReceiveDialogTest : public ::testing::Test {
protected:
    void SetUp() override {
        tree.Standard();
        ASSERT_TRUE(MakeDirectories(Job()));
        suite.StartDirectory = tree.ProgramDirectory();
        ASSERT_TRUE(LoadSettings(suite, ui, nullptr).Ok);
        comms.CommsMode = CommsDialog::ReceiveProgram;
        comms.DialogGroup = "PUNCH1";
        comms.DialogDirectory = "Tarnivex";
    }
    std::string Job() const { return tree.JobRoot() + "PUNCH1/Tarnivex/"; }
    std::string Work() const { return tree.ProgramDirectory() + "Commstmp.prg"; }
    std::vector<std::string> LastFile() const {
        return ReadTextLines(tree.ProgramDirectory() + "Lastfile.lst").value_or(std::vector<std::string>{});
    }

    test::TempDir dir;
    test::SuiteTree tree{dir};
    Suite suite;
    test::ScriptedUi ui;
    CommsDialogState comms;
};

TEST_F(ReceiveDialogTest, OkTakesOnlyANameOfTheNameKeys) {
    struct Case {
        std::string name;
        bool taken;
    };
    for (const Case& c : {Case{"P100", true}, Case{"Part (2)-a_b.c&d", true}, Case{std::string(32, 'x'), true},
                          Case{std::string(33, 'x'), false}, Case{"", false}, Case{"..", false},
                          Case{"a/b", false}, Case{"a*b", false}}) {
        SCOPED_TRACE(c.name);
        const auto refused = CheckReceiveName(c.name);
        EXPECT_EQ(refused.has_value(), !c.taken);
        if (refused) {
            // The Part's words, then what a name may hold.
            EXPECT_EQ(refused->Message,
                      "Invalid File Name !\n\nA Name Has 1 To 32 Characters: Letters, Digits, Blanks And & ( ) + - . _");
            EXPECT_EQ(refused->Focus, ReceiveField::NameBox);
        }
    }
}

TEST_F(ReceiveDialogTest, AProgramOfThatNameIsReplacedOnlyAfterYes) {
    const auto fresh = ConfirmReceiveTarget(suite, ui, comms, "P100");
    ASSERT_TRUE(fresh.has_value());
    EXPECT_EQ(fresh->DirectoryPath, Job());
    EXPECT_EQ(fresh->Path, Job() + "P100.prg");
    EXPECT_TRUE(ui.messages.empty());

    dir.Write("jobs/PUNCH1/Tarnivex/P100.prg", "old");
    ui.Answer(MessageAnswer::No);
    EXPECT_FALSE(ConfirmReceiveTarget(suite, ui, comms, "P100").has_value());
    ASSERT_EQ(ui.messages.size(), 1u);
    EXPECT_EQ(ui.messages[0].text, "\"P100\" Already Exists !\n\nOverwrite It ?");
    EXPECT_EQ(ui.messages[0].defaultButton, MessageAnswer::No);
    EXPECT_TRUE(ui.messages[0].beep);
    ui.Answer(MessageAnswer::Yes);
    EXPECT_TRUE(ConfirmReceiveTarget(suite, ui, comms, "P100").has_value());
}

TEST_F(ReceiveDialogTest, TheEndStoresWhatCameAndNamesTheLastFileOfTheMachinesOwnPrograms) {
    struct Case {
        const char* name;
        bool data;
        bool aborted;
        bool executive;
        std::string group;
        std::string message;
        bool stored;
        bool lastFile;
        std::string log;  // the receive log after it
    };
    const Case cases[] = {
        {"a program", true, false, false, "PUNCH1", "\"P100\" Received !", true, true,
         "P100 in Tarnivex for Punch One 20 Station\r\n"},
        {"an executive", true, false, true, "PUNCH1", "\"P100\" Received !", true, false,
         "P100 in Tarnivex for Punch One 20 Station\r\n"},
        {"another machine's group", true, false, false, "COMBI1", "\"P100\" Received !", true, false,
         "P100 in Tarnivex for Combi One Punch And Laser\r\n"},
        {"aborted", true, true, false, "PUNCH1", "Nothing Received !", false, false, ""},
        {"nothing came", false, false, false, "PUNCH1", "Nothing Received !", false, false, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SetUp();
        comms.DialogGroup = c.group;
        ASSERT_TRUE(MakeDirectories(tree.JobRoot() + c.group + "/Tarnivex"));
        ASSERT_TRUE(WriteTextLines(tree.ProgramDirectory() + "Lastfile.lst", {"******"}).Ok);
        const std::string job = tree.JobRoot() + c.group + "/Tarnivex/";
        (void)RemoveFile(job + "P100.prg");
        (void)RemoveFile(tree.ProgramDirectory() + "Receive.lst");
        if (c.data) dir.Write("program/Commstmp.prg", "%\r\nG90\r\n%\r\n");
        else (void)RemoveFile(Work());
        const ReceiveTarget target{job, job + "P100.prg"};
        EXPECT_EQ(EndReceive(suite, ui, comms, c.executive, c.aborted, Work(), target, "P100").Message, c.message);
        EXPECT_EQ(FileExists(job + "P100.prg"), c.stored);
        EXPECT_FALSE(FileExists(Work()));  // taken or thrown away
        const std::vector<std::string> last =
            c.lastFile ? std::vector<std::string>{"Tarnivex", "P100", "******"} : std::vector<std::string>{"******"};
        EXPECT_EQ(LastFile(), last);
        EXPECT_EQ(ReadFileBytes(tree.ProgramDirectory() + "Receive.lst").value_or(""), c.log);
        EXPECT_FALSE(FileExists(tree.ProgramDirectory() + "Receive.add"));
    }
}

// The job's road posts PLATE, holding the job folder from the drawing it reads to the program it
// writes, while PLATE comes whole on the dialog's transfer: the store waits for the road, then
// replaces the road's program with the one received, as the message says, and logs it.
TEST_F(ReceiveDialogTest, TheStoreWaitsForAPostHoldingTheJobFolderAndReplacesItsProgram) {
    dir.Write("jobs/PUNCH1/Tarnivex/PLATE.prg", "old\r\n");
    const std::string job = Job().substr(0, Job().size() - 1);
    test::ForkedChild post([&] {
        FolderLock lock;
        if (lock.TryTake({job}, "Brevlon: Post PLATE") != FolderLock::Outcome::Taken) return 1;
        test::ForkedChild::Pause();
        FileStep step("Post PLATE");
        step.Replace(Job() + "PLATE.prg", "posted\r\n");
        return step.Commit() ? 0 : 2;
    });
    ASSERT_TRUE(post.WaitPaused());
    dir.Write("program/Commstmp.prg", "%\r\nN1 X9\r\n%\r\n");
    // The dialog's wait lets the road go on at its first pass.
    bool resumed = false;
    ui.longestPause = 0;
    ui.beforeWait = [&] {
        if (resumed) return;
        resumed = true;
        post.Resume();
        EXPECT_EQ(post.Wait(), (ProcessEnd{0, 0}));
    };
    const ReceiveStoreResult result = EndReceive(suite, ui, comms, false, false, Work(), {Job(), Job() + "PLATE.prg"}, "PLATE");
    ui.beforeWait = nullptr;
    if (!resumed) {
        post.Resume();
        post.Wait();
    }
    EXPECT_TRUE(resumed) << "the store never waited for the road";
    EXPECT_EQ(result.Message, "\"PLATE\" Received !");
    EXPECT_EQ(ReadFileBytes(Job() + "PLATE.prg").value_or("<missing>"), "%\r\nN1 X9\r\n%\r\n");
    EXPECT_EQ(ReadFileBytes(tree.ProgramDirectory() + "Receive.lst").value_or(""), "PLATE in Tarnivex for Punch One 20 Station\r\n");
}

// A dead post left a note that cannot be settled (its program changed since): the received
// program is not put beside it, the note and the folder stay as they are for the road to settle,
// and the program is kept in the program folder, named in the message.
TEST_F(ReceiveDialogTest, AStoreBesideANoteThatStandsKeepsTheProgramInTheProgramFolder) {
    dir.Write("jobs/PUNCH1/Tarnivex/PLATE.prg", "old\r\n");
    test::ForkedChild post([&] {
        SetCommitObserver([](CommitPoint point, const std::string& target) {
            if (point == CommitPoint::BeforeRename && BaseName(target) == "PLATE.prg") ::kill(::getpid(), SIGKILL);
        });
        FileStep step("Post PLATE");
        step.Replace(Job() + "PLATE.prg", "posted\r\n");
        return step.Commit() ? 0 : 2;
    });
    ASSERT_EQ(post.Wait().Signal, SIGKILL);
    dir.Write("jobs/PUNCH1/Tarnivex/PLATE.prg", "edited\r\n");
    dir.Write("program/Commstmp.prg", "%\r\nN1 X9\r\n%\r\n");
    // The note is named with what the user can do (keep every file as it is now, or leave it):
    // the user leaves it.
    ui.Answer(MessageAnswer::No);
    const ReceiveStoreResult result = EndReceive(suite, ui, comms, false, false, Work(), {Job(), Job() + "PLATE.prg"}, "PLATE");
    EXPECT_FALSE(result.Stored);
    ASSERT_FALSE(ui.messages.empty());
    EXPECT_NE(ui.messages[0].text.find("~PLATE.prg.jnl"), std::string::npos) << ui.messages[0].text;
    EXPECT_EQ(ui.messages[0].buttons, MessageButtons::YesNo);
    EXPECT_EQ(ReadFileBytes(Job() + "PLATE.prg").value_or("<missing>"), "edited\r\n");
    EXPECT_TRUE(FileExists(StepNotePath(Job() + "~PLATE.prg.jnl")));
    const std::string kept = tree.ProgramDirectory() + "Commstmp 1.tmp";
    EXPECT_EQ(ReadFileBytes(kept).value_or("<missing>"), "%\r\nN1 X9\r\n%\r\n");
    EXPECT_NE(result.Message.find("Received Data Kept As " + kept), std::string::npos) << result.Message;
    EXPECT_EQ(ReadFileBytes(tree.ProgramDirectory() + "Receive.lst").value_or(""), "");
}

}  // namespace
}  // namespace tarnivex
