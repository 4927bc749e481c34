#include "frontend/receive_dialog.h"

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "common/suite.h"
#include "fixtures/scripted_ui.h"
#include "fixtures/suite_tree.h"
#include "fixtures/temp_dir.h"
#include "frontend/front_end_settings.h"
#include "platform/files.h"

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
    };
    const Case cases[] = {
        {"a program", true, false, false, "PUNCH1", "\"P100\" Received !", true, true},
        {"an executive", true, false, true, "PUNCH1", "\"P100\" Received !", true, false},
        {"another machine's group", true, false, false, "COMBI1", "\"P100\" Received !", true, false},
        {"aborted", true, true, false, "PUNCH1", "Nothing Received !", false, false},
        {"nothing came", false, false, false, "PUNCH1", "Nothing Received !", false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SetUp();
        comms.DialogGroup = c.group;
        ASSERT_TRUE(MakeDirectories(tree.JobRoot() + c.group + "/Tarnivex"));
        ASSERT_TRUE(WriteTextLines(tree.ProgramDirectory() + "Lastfile.lst", {"******"}).Ok);
        const std::string job = tree.JobRoot() + c.group + "/Tarnivex/";
        (void)RemoveFile(job + "P100.prg");
        if (c.data) dir.Write("program/Commstmp.prg", "%\r\nG90\r\n%\r\n");
        else (void)RemoveFile(Work());
        const ReceiveTarget target{job, job + "P100.prg"};
        EXPECT_EQ(EndReceive(suite, comms, c.executive, c.aborted, Work(), target, "P100").Message, c.message);
        EXPECT_EQ(FileExists(job + "P100.prg"), c.stored);
        EXPECT_FALSE(FileExists(Work()));  // taken or thrown away
        const std::vector<std::string> last =
            c.lastFile ? std::vector<std::string>{"Tarnivex", "P100", "******"} : std::vector<std::string>{"******"};
        EXPECT_EQ(LastFile(), last);
    }
}

}  // namespace
}  // namespace tarnivex
