// Tarnitol's steps while another Tarnitol step runs on the same library (held at each of its
// seams, or killed there): they wait for it, naming it, as the front end's steps do, and then
// make their own step; never a refusal because another step runs, and a box at most once.
#include <gtest/gtest.h>

#include <string>

#include "common/suite.h"
#include "fixtures/forked_child.h"
#include "fixtures/scripted_ui.h"
#include "fixtures/step_trials.h"
#include "fixtures/temp_dir.h"
#include "platform/atomic_file.h"
#include "platform/files.h"
#include "platform/rewrite_turn.h"
#include "platform/step_journal.h"
#include "tooling/library_dialog.h"
#include "tooling/tool_library_state.h"
#include "tooling/turret_actions.h"
#include "tooling/turret_index.h"
#include "tooling/turret_rows.h"

namespace tarnivex {
namespace {

void Put(const std::string& root, const std::string& name, const std::string& bytes) {
    ASSERT_TRUE(MakeDirectories(ParentPath(root + name)));
    ASSERT_TRUE(ReplaceFile(root + name, bytes));
}

// Library "Shop" of machine M1: its tool files, special-tool index, three turrets and their index.
void Shop(const std::string& root) {
    Put(root, "data/Tools/M1/Shop.A", "Shop diameters\r\n");
    Put(root, "data/Tools/M1/Shop.dft", "Shop defaults");
    Put(root, "data/Tools/M1/Shop.lkp", "Hook, 1 \r\n******\r\n");
    Put(root, "data/Turrets/M1/Shop.0", "1, , , 0, 0, 0, 0, , 0\r\n******\r\n");
    Put(root, "data/Turrets/M1/Shop.1", "Shop turret 1\r\n******\r\n");
    Put(root, "data/Turrets/M1/Shop.2", "Shop turret 2\r\n******\r\n");
    Put(root, "data/Turrets/M1/Shop.3", "Shop turret 3\r\n******\r\n");
    Put(root, "data/Turrets/M1/Shop.lkp", "Alpha, 1 \r\nGamma, 2 \r\nDelta, 3 \r\n******\r\n");
}

Suite MachineOf(const std::string& root) {
    Suite suite;
    suite.DataDirectory = root + "data/";
    suite.MachineStem = "M1";
    suite.Punching = true;
    suite.TurretStationCount = 1;
    suite.Material.ToolLibraryName = "Shop";
    suite.Material.ToolBase = root + "data/Tools/M1/Shop.";
    suite.Material.TurretBase = root + "data/Turrets/M1/Shop.";
    return suite;
}

// The first program's steps: a turret step under the index's turn alone, as the generator saves
// a turret; Tarnitol's own, its questions answered Yes.
bool TurretDeletedUnderItsTurn(const std::string& root) {
    const std::string prefix = root + "data/Turrets/M1/Shop.";
    RewriteLock turn;
    (void)TakeTurretIndexTurn(turn, prefix);
    if (!SettleTurretSteps(prefix)) return false;
    return static_cast<bool>(DeleteTurretStep(prefix, 1));
}
bool LibraryMade(const std::string& root) { return CreateLibrary(MachineOf(root), "New", "Shop").empty(); }
bool TurretDeletedByTarnitol(const std::string& root) {
    test::ScriptedUi ui;
    ui.Answer(MessageAnswer::Yes);
    ui.Answer(MessageAnswer::Ok);
    DeleteTurrets(MachineOf(root), ui, {{"Alpha", 1}});
    return !PathExists(root + "data/Turrets/M1/Shop.1");
}

// The second program's steps, through the windows' procedures.
bool TurretDeleted(const std::string& root, Ui& ui) {
    DeleteTurrets(MachineOf(root), ui, {{"Gamma", 2}});
    return !PathExists(root + "data/Turrets/M1/Shop.2");
}
bool TurretSaved(const std::string& root, Ui& ui) {
    TurretWindowState turrets;
    turrets.CurrentTurret = {"Zeta", 0};
    return static_cast<bool>(SaveTurret(MachineOf(root), ui, turrets, {}));
}
bool LibraryCreated(const std::string& root, Ui& ui) {
    Suite suite = MachineOf(root);
    ToolLibraryState state;
    state.LibraryMode = kCreateLibrary;
    LibraryDialog dialog(suite, state, ui);
    dialog.Load();
    dialog.NameText = "Other";
    dialog.Combo.Selected = 0;  // "Empty"
    (void)dialog.Ok();
    return PathExists(root + "data/Tools/M1/Other.lkp");
}

test::TwoStepRow TurretThenTurretRow() {
    return {"a turret deleted under the index's turn, then Delete Turret Gamma", Shop, TurretDeletedUnderItsTurn,
            TurretDeleted};
}
test::TwoStepRow LibraryThenTurretRow() {
    return {"Create Library New, then Delete Turret Gamma", Shop, LibraryMade, TurretDeleted};
}
test::TwoStepRow TurretThenLibraryRow() {
    return {"Delete Turret Alpha, then Create Library Other", Shop, TurretDeletedByTarnitol, LibraryCreated};
}

test::TwoStepRow LibraryThenSaveRow() {
    return {"Create Library New, then Save Turret Zeta", Shop, LibraryMade, TurretSaved};
}

class TarnitolTwoStepTrials : public testing::TestWithParam<test::TwoStepRow (*)()> {};

TEST_P(TarnitolTwoStepTrials, TheSecondWaitsForTheFirstAndIsMadeAfterIt) { test::RunTwoStepTrials(GetParam()()); }

std::string RowName(const testing::TestParamInfo<test::TwoStepRow (*)()>& info) {
    static const char* const names[] = {"TurretThenTurret", "LibraryThenTurret", "TurretThenLibrary", "LibraryThenSave"};
    return names[info.index];
}

INSTANTIATE_TEST_SUITE_P(Steps, TarnitolTwoStepTrials,
                         testing::Values(TurretThenTurretRow, LibraryThenTurretRow, TurretThenLibraryRow,
                                         LibraryThenSaveRow),
                         RowName);

// The first program paused inside its step (after its first rename) on library "Shop".
void PauseAfterTheFirstRename(CommitPoint point, const std::string&) {
    if (point != CommitPoint::AfterRename) return;
    SetCommitObserver(nullptr);
    test::ForkedChild::Pause();
}

// Delete Turret during another program's library step refused, saying so twice; given up, the
// wait now says once whom it waits for and nothing else, and leaves the turret.
TEST(TarnitolWaits, AWaitGivenUpNamesTheOtherStepOnceAndLeavesEverything) {
    test::TempDir dir;
    const std::string root = dir.Path();
    Shop(root);
    test::ForkedChild other([&] {
        SetCommitObserver(PauseAfterTheFirstRename);
        return LibraryMade(root) ? 0 : 1;
    });
    ASSERT_TRUE(other.WaitPaused());
    test::ScriptedUi ui;
    ui.Answer(MessageAnswer::Yes);     // Delete "Gamma" ?
    ui.Answer(MessageAnswer::Cancel);  // no window to wait in: the question whether to wait on
    TurretDeleted(root, ui);
    other.Resume();
    EXPECT_EQ(other.Wait(), ProcessEnd{});
    ASSERT_EQ(ui.messages.size(), 2u);
    const std::string& waited = ui.messages[1].text;
    EXPECT_EQ(ui.messages[1].buttons, MessageButtons::RetryCancel) << waited;
    EXPECT_NE(waited.find("Create Library New"), std::string::npos) << waited;
    EXPECT_TRUE(PathExists(root + "data/Turrets/M1/Shop.2"));
}

// Cancel in the wait for another program's step closed the library dialog and lost the name typed
// into it; it now returns to the dialog as it was.
TEST(TarnitolWaits, CreateLibraryGivenUpReturnsToTheDialogWithTheNameTyped) {
    test::TempDir dir;
    const std::string root = dir.Path();
    Shop(root);
    test::ForkedChild other([&] {
        FolderLock lock;
        if (lock.TryTake({root + "data/Tools/M1"}, "Tarnitol: Delete Library Old") != FolderLock::Outcome::Taken) return 1;
        test::ForkedChild::Pause();
        return 0;
    });
    ASSERT_TRUE(other.WaitPaused());
    Suite suite = MachineOf(root);
    ToolLibraryState state;
    state.LibraryMode = kCreateLibrary;
    test::ScriptedUi ui;
    LibraryDialog dialog(suite, state, ui);
    dialog.Load();
    dialog.NameText = "Other";
    dialog.Combo.Selected = 0;
    ui.Answer(MessageAnswer::Cancel);  // no window to wait in: whether to wait on
    EXPECT_FALSE(dialog.Ok()) << "the dialog closed";
    EXPECT_EQ(dialog.Focus, LibraryFocus::NameBox);
    EXPECT_EQ(dialog.NameText, "Other");
    ASSERT_EQ(ui.messages.size(), 1u);
    EXPECT_NE(ui.messages[0].text.find("Delete Library Old"), std::string::npos) << ui.messages[0].text;
    other.Resume();
    EXPECT_EQ(other.Wait(), ProcessEnd{});
    EXPECT_FALSE(PathExists(root + "data/Tools/M1/Other.lkp"));
}

}  // namespace
}  // namespace tarnivex
