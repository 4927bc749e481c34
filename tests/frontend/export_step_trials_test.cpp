// Export System Setup while another program makes a step on the tool library, the turrets or the
// machine's data (held at each of its seams, or killed there): the floppy gets every set of files
// as a whole step left it, never a station file's index without it or half a library.
#include <gtest/gtest.h>

#include <array>
#include <set>
#include <string>

#include "common/suite.h"
#include "common/tool_records.h"
#include "fixtures/scripted_ui.h"
#include "fixtures/step_trials.h"
#include "frontend/data_files.h"
#include "platform/files.h"
#include "platform/rewrite_turn.h"
#include "tooling/library_dialog.h"
#include "tooling/tool_library.h"
#include "tooling/turret_index.h"

namespace tarnivex {
namespace {

// name is relative to root and may hold folders, which are made first. A failed ASSERT leaves only
// this helper: the test is marked failed, but the caller goes on with its next line.
void Put(const std::string& root, const std::string& name, const std::string& bytes) {
    ASSERT_TRUE(MakeDirectories(ParentPath(root + name)));
    ASSERT_TRUE(ReplaceFile(root + name, bytes));
}

// root is joined without a separator, so it must end in a slash. DataPrefix ends in the stem and a
// dot, so an extension completes it: with mch it names the data/Data/M1.mch that SetUp writes.
Suite MachineOf(const std::string& root) {
    Suite suite;
    suite.ProgramDirectory = root + "program/";
    suite.DataDirectory = root + "data/";
    suite.DataPrefix = root + "data/Data/M1.";
    suite.MachineStem = "M1";
    suite.Punching = true;
    suite.TurretStationCount = 1;
    return suite;
}

// The second dimension is half the first, so Tool(10) gives 10, 5, 0, 0. The tools SetUp makes
// differ in size alone.
ToolRecord Tool(float size) {
    ToolRecord t;
    t.ShapeCode = "A";
    t.ShapeName = FixedName(ShapeNameOf('A'));
    t.Dims = {size, size / 2, 0, 0};
    t.Stations[0] = {1, 10};
    t.SettingsIndex = 1;
    return t;
}

// Machine M1's set-up: its data, a default, and library "Shop" with round tools (two of them
// defaults), its special-tool index, two turrets and their index; an empty floppy.
void SetUp(const std::string& root) {
    Put(root, "program/Tarnivex.cfg", "configuration");
    Put(root, "program/Machine.lst", "machine list");
    Put(root, "data/Data/M1.mch", "machine");
    Put(root, "data/Data/Default/M1.mch", "factory machine");
    Put(root, "data/Material/M1/Steel.mtl", "steel");
    ASSERT_TRUE(MakeDirectories(root + "data/Tools/M1"));
    // The order counts: DeleteToolRow takes the second record, the 10.
    ASSERT_TRUE(WriteToolFile(root + "data/Tools/M1/Shop.A", {Tool(5), Tool(10), Tool(12.7f), Tool(20)}));
    // Slots 1 and 2 name tools 3 and 4 (slot + 2). Slots 3 and 4 are written too, as records left
    // at their initial values.
    for (int slot = 1; slot <= 4; ++slot) {
        DefaultToolRecord d;
        if (slot <= 2) {
            d.ToolNumber = static_cast<std::int16_t>(slot + 2);
            d.ShapeCode = "A";
            d.ShapeName = FixedName(ShapeNameOf('A'));
        }
        ASSERT_TRUE(WriteDefaultToolRecord(root + "data/Tools/M1/Shop.dft", slot, d));
    }
    Put(root, "data/Tools/M1/Shop.lkp", "Hook, 1 \r\n******\r\n");
    Put(root, "data/Turrets/M1/Shop.0", "1, , , 0, 0, 0, 0, , 0\r\n******\r\n");
    Put(root, "data/Turrets/M1/Shop.1", "Shop turret 1\r\n******\r\n");
    Put(root, "data/Turrets/M1/Shop.2", "Shop turret 2\r\n******\r\n");
    // The numbers match the files Shop.1 and Shop.2 above. 3 stays unused, so the steps that add a
    // turret can take it.
    Put(root, "data/Turrets/M1/Shop.lkp", "Alpha, 1 \r\nGamma, 2 \r\n******\r\n");
    ASSERT_TRUE(MakeDirectories(root + "floppy"));
}

std::string Turrets(const std::string& root) { return root + "data/Turrets/M1/Shop."; }

// A turret step as the tool library and the generator make it: under the turn of the index.
bool UnderIndexTurn(const std::string& root, const std::function<Status(const std::string& prefix)>& step) {
    // The turn is a local, so it lasts over both the settling and the step, until this function
    // returns.
    RewriteLock turn;
    (void)TakeTurretIndexTurn(turn, Turrets(root));
    // Settling comes before the step; if it fails, the step is not run and false is returned.
    if (!SettleTurretSteps(Turrets(root))) return false;
    return static_cast<bool>(step(Turrets(root)));
}

bool Exported(const std::string& root, Ui& ui) { return ExportSystemFiles(MachineOf(root), ui, root + "floppy").Ok; }

test::TwoStepRow DeleteToolRow() {
    return {"Delete Tool (a default among them), then Export System Setup", SetUp,
            [](const std::string& root) {
                std::array<DefaultToolRecord, 4> defaults{};
                const std::string base = root + "data/Tools/M1/Shop.";
                // The 10 as the tool list shows it.
                const auto records = LoadToolFile(base + "A");
                // The second record is read below, so a file that fails to load or holds fewer
                // than two ends the step as failed.
                if (!records || records->size() < 2) return false;
                // The 2 goes with records[1]: the number counts from 1, the vector from 0.
                return static_cast<bool>(DeleteTools(base, 'A', {{2, (*records)[1], "10"}}, defaults));
            },
            Exported};
}

test::TwoStepRow DeleteTurretRow() {
    return {"Delete Turret, then Export System Setup", SetUp,
            [](const std::string& root) { return UnderIndexTurn(root, [](const std::string& p) { return DeleteTurretStep(p, 1); }); },
            Exported};
}

test::TwoStepRow DuplicateTurretRow() {
    return {"Duplicate Turret, then Export System Setup", SetUp,
            [](const std::string& root) {
                return UnderIndexTurn(root, [](const std::string& p) {
                    // Number 3 is free in the index SetUp writes. The entry is passed by address
                    // and lives until the call returns.
                    const TurretIndexEntry entry{"Beta", 3};
                    return CopyTurretStep(p, 1, 3, &entry, "Alpha");
                });
            },
            Exported};
}

test::TwoStepRow SaveTurretRow() {
    return {"the generator's Save Turret, then Export System Setup", SetUp,
            [](const std::string& root) {
                return UnderIndexTurn(root, [](const std::string& p) {
                    return NewTurretStep(p, {"Delta", 3}, {"1,A,ROUND,10,5,0,0,0,0"});
                });
            },
            Exported};
}

test::TwoStepRow CreateLibraryRow() {
    // An empty result from CreateLibrary counts as success here.
    return {"Create Library as a copy of Shop, then Export System Setup", SetUp,
            [](const std::string& root) { return CreateLibrary(MachineOf(root), "New", "Shop").empty(); }, Exported};
}

// The parameter is a function that builds the row, so a row is made only when its test runs.
class ExportTwoProgramTrials : public testing::TestWithParam<test::TwoStepRow (*)()> {};

TEST_P(ExportTwoProgramTrials, TheExportStartedAtEverySeamOfTheStepTakesItsFilesWholeAfterIt) {
    test::RunTwoStepTrials(GetParam()());
}

std::string KindName(const testing::TestParamInfo<test::TwoStepRow (*)()>& info) {
    // The order must follow testing::Values below, since names are picked by index: 1 gives
    // DeleteTurret for DeleteTurretRow. A row added there needs a name here, or the index runs
    // past the array.
    static const char* const names[] = {"DeleteTool", "DeleteTurret", "DuplicateTurret", "SaveTurret", "CreateLibrary"};
    return names[info.index];
}

INSTANTIATE_TEST_SUITE_P(Steps, ExportTwoProgramTrials,
                         testing::Values(DeleteToolRow, DeleteTurretRow, DuplicateTurretRow, SaveTurretRow,
                                         CreateLibraryRow),
                         KindName);

}  // namespace
}  // namespace tarnivex
