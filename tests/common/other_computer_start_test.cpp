// A program's start on the suite's folders after a step cut off on another computer that shares
// them, or beside a step another program still makes there: the start never reads a set such a
// step left mixed without completing it, waiting for it or telling the user.
#include <gtest/gtest.h>

#include <csignal>
#include <string>
#include <vector>

#include "common/suite_config.h"
#include "fixtures/cut_off_restore.h"
#include "fixtures/forked_child.h"
#include "fixtures/scripted_ui.h"
#include "fixtures/suite_tree.h"
#include "fixtures/temp_dir.h"
#include "platform/atomic_file.h"
#include "platform/files.h"
#include "platform/shared_locks.h"
#include "platform/step_journal.h"

namespace tarnivex {
namespace {

using test::ForkedChild;
using test::SuiteTree;
using test::TempDir;

constexpr const char* kSeat2 = "fedcba9876543210fedcba9876543210";

class OtherComputerStart : public ::testing::Test {
protected:
    OtherComputerStart() : tree(dir) {
        tree.Standard();
        Suite first = Fresh(ProgramVariant::Tarnivex32);
        EXPECT_TRUE(ReadSystemConfig(first));
    }
    ~OtherComputerStart() override { SetFoldersWithoutSharedLocks({}); }

    Suite Fresh(ProgramVariant variant) const { return Fresh(tree, variant); }
    static Suite Fresh(const SuiteTree& on, ProgramVariant variant) {
        Suite s;
        s.Variant = variant;
        s.StartDirectory = on.ProgramDirectory();
        return s;
    }

    TempDir dir;
    SuiteTree tree;
};

// Restore Defaults killed between its renames on seat2: where the disk carries locks between
// computers, its maker holds nothing and has ended, and the start completes it before it reads
// the machine, and says so.
TEST_F(OtherComputerStart, ARestoreCutOffOnAnotherComputerIsCompletedWhereTheDiskCarriesLocks) {
    ASSERT_TRUE(LocksReachEveryComputer(dir.Path()));
    const test::CutOffRestore restore = test::CutOffRestoreOfDefaults(tree, "seat2", kSeat2);
    test::ScriptedUi ui;
    ui.AllowUnexpected();
    Suite s = Fresh(ProgramVariant::Tarnirvs);
    ASSERT_TRUE(StartSuite(s, ui));
    EXPECT_TRUE(test::Restored(restore));
    EXPECT_TRUE(s.Imperial);
    EXPECT_EQ(s.DirectionOption, 2);
    ASSERT_EQ(ui.Texts().size(), 1u);
    EXPECT_NE(ui.Texts()[0].find("was completed"), std::string::npos) << ui.Texts()[0];
}

// The same where the disk cannot say whether seat2 still makes the restore: the start names
// seat2, the step and each file's state, and asks. No: everything stays as it is, the start goes
// on, told. Yes (seat2 no longer makes it): the restore is completed and told, then the machine
// read as restored.
TEST_F(OtherComputerStart, WhereTheDiskCannotSayTheStartNamesTheStepAndSettlesItWhenTheUserSays) {
    const struct {
        MessageAnswer answer;
        bool restored;
        std::size_t boxes;
    } rows[] = {{MessageAnswer::No, false, 1}, {MessageAnswer::Yes, true, 2}};
    for (const auto& row : rows) {
        SCOPED_TRACE(row.restored ? "Yes" : "No");
        TempDir own;  // each row on a tree of its own, as the kill leaves it
        const SuiteTree tree(own);
        tree.Standard();
        Suite first = Fresh(tree, ProgramVariant::Tarnivex32);
        ASSERT_TRUE(ReadSystemConfig(first));
        const test::CutOffRestore restore = test::CutOffRestoreOfDefaults(tree, "seat2", kSeat2);
        SetFoldersWithoutSharedLocks({own.Path()});
        test::ScriptedUi ui;
        ui.Answer(row.answer);
        ui.AllowUnexpected();  // what was completed is told
        Suite s = Fresh(tree, ProgramVariant::Tarnishp);
        ASSERT_TRUE(StartSuite(s, ui));
        ASSERT_EQ(ui.messages.size(), row.boxes) << testing::PrintToString(ui.Texts());
        const std::string& asked = ui.messages[0].text;
        EXPECT_EQ(ui.messages[0].buttons, MessageButtons::YesNo);
        EXPECT_EQ(ui.messages[0].defaultButton, MessageAnswer::No);
        EXPECT_NE(asked.find("seat2"), std::string::npos) << asked;
        EXPECT_NE(asked.find(restore.Step), std::string::npos) << asked;
        for (const auto& [path, bytes] : restore.Files) {
            EXPECT_NE(asked.find(path + " : "), std::string::npos) << path << " and what it holds, in:\n" << asked;
        }
        EXPECT_EQ(asked.find(kLeftoverMark), std::string::npos) << asked;
        EXPECT_EQ(test::Restored(restore), row.restored);
        EXPECT_EQ(PathExists(restore.Note), !row.restored);
        if (row.restored) {
            EXPECT_NE(ui.messages[1].text.find("was completed"), std::string::npos) << ui.messages[1].text;
            EXPECT_EQ(s.DirectionOption, 2);
        }
        SetFoldersWithoutSharedLocks({});
    }
}

// A step that another program makes among the suite's files under its files' turns alone, without
// the folders' lock (a group of the machine's files replaced), held between its renames: the
// start waits for it, then reads the machine as it left it; never half of it.
TEST_F(OtherComputerStart, AStartWaitsForAStepUnderWayThatHoldsNoFolderLock) {
    test::MachineFiles factory;
    factory.imperial = true;
    factory.direction = 2;
    std::string machine;
    for (const std::string& line : SuiteTree::MchLines(factory)) machine += line + "\r\n";
    ForkedChild step([&] {
        SetCommitObserver([](CommitPoint point, const std::string& target) {
            if (point == CommitPoint::AfterRename && BaseName(target) == "PUNCH1.msr") ForkedChild::Pause();
        });
        return ReplaceGroup(tree.DataFile("PUNCH1."), "journal",
                            {{"msr", "Measurement System (Metric / Imperial)      : Imperial\r\n******\r\n"}, {"mch", machine}})
                   ? 0
                   : 1;
    });
    ASSERT_TRUE(step.WaitPaused());
    bool finished = false;
    test::ScriptedUi ui;
    ui.beforeWait = [&] {
        if (finished) return;
        finished = true;
        step.Resume();
        EXPECT_EQ(step.Wait(), ProcessEnd{});
    };
    Suite s = Fresh(ProgramVariant::Tarnitol);
    ASSERT_TRUE(StartSuite(s, ui));
    EXPECT_TRUE(finished) << "the start did not wait for the step";
    EXPECT_TRUE(s.Imperial);
    EXPECT_EQ(s.DirectionOption, 2) << "the machine file read before the step had put it in place";
    EXPECT_EQ(ui.Texts(), std::vector<std::string>{});
}

}  // namespace
}  // namespace tarnivex
