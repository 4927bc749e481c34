// The tool library's steps on several files (a library made or deleted, a turret copied or
// deleted with its index) run through every seam under every fault of the step table.
#include <gtest/gtest.h>

#include <string>

#include "common/suite.h"
#include "fixtures/step_trials.h"
#include "platform/files.h"
#include "tooling/library_dialog.h"
#include "tooling/turret_index.h"

namespace tarnivex {
namespace {

using test::StepRow;

void Put(const std::string& root, const std::string& name, const std::string& bytes) {
    ASSERT_TRUE(MakeDirectories(ParentPath(root + name)));
    ASSERT_TRUE(ReplaceFile(root + name, bytes));
}

// Library "Shop" of machine M1: two tool files, its special-tool index, two turrets and their index.
void Shop(const std::string& root, const std::string& name = "Shop") {
    Put(root, "data/Tools/M1/" + name + ".A", name + " diameters\r\n");
    Put(root, "data/Tools/M1/" + name + ".dft", name + " defaults");
    Put(root, "data/Tools/M1/" + name + ".lkp", "Hook, 1 \r\n******\r\n");
    Put(root, "data/Turrets/M1/" + name + ".0", "1, , , 0, 0, 0, 0, , 0\r\n******\r\n");
    Put(root, "data/Turrets/M1/" + name + ".1", name + " turret 1\r\n******\r\n");
    Put(root, "data/Turrets/M1/" + name + ".2", name + " turret 2\r\n******\r\n");
    Put(root, "data/Turrets/M1/" + name + ".lkp", "Alpha, 1 \r\nGamma, 2 \r\n******\r\n");
}

Suite MachineOf(const std::string& root) {
    Suite suite;
    suite.DataDirectory = root + "data/";
    suite.MachineStem = "M1";
    suite.Punching = true;
    suite.TurretStationCount = 1;
    return suite;
}

const std::vector<std::string> kBothFolders = {"data/Tools/M1", "data/Turrets/M1"};

StepRow LibraryCopyRow() {
    return {"a library made as a copy of another",
            [](const std::string& root) {
                Shop(root);
                // Left of a library "New" that is listed no more: it goes with the step.
                Put(root, "data/Tools/M1/New.B", "left over");
            },
            [](const std::string& root) { return CreateLibrary(MachineOf(root), "New", "Shop").empty(); },
            kBothFolders,
            {}};
}

StepRow LibraryDeleteRow() {
    return {"a library deleted",
            [](const std::string& root) {
                Shop(root);
                Shop(root, "Old");
            },
            [](const std::string& root) { return DeleteLibraries(MachineOf(root), {"Old"}).empty(); },
            kBothFolders,
            {}};
}

StepRow TurretDeleteRow() {
    return {"a turret deleted with its index entry",
            [](const std::string& root) { Shop(root); },
            [](const std::string& root) {
                return static_cast<bool>(DeleteTurretStep(root + "data/Turrets/M1/Shop.", 1));
            },
            {"data/Turrets/M1"},
            {}};
}

StepRow TurretCopyRow() {
    return {"a turret copied with its new index entry",
            [](const std::string& root) { Shop(root); },
            [](const std::string& root) {
                const TurretIndexEntry entry{"Beta", 3};
                return static_cast<bool>(CopyTurretStep(root + "data/Turrets/M1/Shop.", 1, 3, &entry, "Alpha"));
            },
            {"data/Turrets/M1"},
            {}};
}

// Each slice of a kind's table is a case, and so a process, of its own; a library's many files
// make their changes since a kill the longest fault, in parts.
test::StepTrialCases ToolingStepSlices() {
    using test::TrialFault;
    test::StepTrialCases cases =
        test::SlicesOf("LibraryCopy", LibraryCopyRow, {{TrialFault::ChangedSince, 16}, {TrialFault::SettlementKilled, 2}});
    cases += test::SlicesOf("LibraryDelete", LibraryDeleteRow, {{TrialFault::ChangedSince, 10}, {TrialFault::SettlementKilled, 2}});
    cases += test::SlicesOf("TurretDelete", TurretDeleteRow);
    cases += test::SlicesOf("TurretCopy", TurretCopyRow);
    return cases;
}

class ToolingStepTrials : public testing::TestWithParam<test::StepTrialCase> {};

TEST_P(ToolingStepTrials, EverySeamUnderEveryFault) { test::RunStepTrials(GetParam()); }

INSTANTIATE_TEST_SUITE_P(Kinds, ToolingStepTrials, testing::ValuesIn(ToolingStepSlices()),
                         [](const testing::TestParamInfo<test::StepTrialCase>& info) { return test::TrialCaseName(info.param); });

TEST(ToolingStepTrialSlices, TakeEverySeamOfEveryKindUnderEveryFaultOnce) {
    test::ExpectEverySeamUnderEveryFaultOnce(ToolingStepSlices());
}

}  // namespace
}  // namespace tarnivex
