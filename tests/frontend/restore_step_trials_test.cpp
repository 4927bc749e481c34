// The front end's restores as rows of the step journal's table: the last modified drawing put
// back over a part, and a machine's defaults over its data files.
#include <gtest/gtest.h>

#include "common/files/program_files.h"
#include "fixtures/scripted_ui.h"
#include "fixtures/step_trials.h"
#include "frontend/data_files.h"
#include "frontend/restore_drawing.h"
#include "platform/files.h"

namespace tarnivex {
namespace {

void Put(const std::string& root, const std::string& name, const std::string& bytes) {
    ASSERT_TRUE(MakeDirectories(ParentPath(root + name)));
    ASSERT_TRUE(ReplaceFile(root + name, bytes));
}

Suite RestoreSuite(const std::string& root) {
    Suite suite;
    suite.ProgramDirectory = root + "program/";
    suite.UndoStem = root + "program/Undo/Restore.";
    suite.DataDirectory = root + "data/";
    suite.DataPrefix = root + "data/Data/PUNCH1.";
    suite.MachineStem = "PUNCH1";
    suite.MachineDescription = "Punch One";
    return suite;
}

void UndoAndBracket(const std::string& root) {
    Put(root, "program/Undo/Restore.drw", "undo drawing");
    Put(root, "program/Undo/Restore.b01", "undo bends");
    Put(root, "job/Bracket.drw", "old drawing");
    Put(root, "job/Bracket.b01", "old bends");
    Put(root, "job/Bracket.bmp", "old preview");
}

bool RestoredOverBracket(const std::string& root) {
    test::ScriptedUi ui;
    ui.AllowUnexpected();
    return RestoreUndoDrawing(RestoreSuite(root), ui, root + "job/", "Bracket").Outcome == RestoreOutcome::Restored;
}

test::StepRow UndoDrawingRow() {
    return {"the undo drawing and its bend files restored over Bracket", UndoAndBracket, RestoredOverBracket, {"job"}, {}};
}

// Another front end copies the part while the drawing is restored over it: the copy is of the
// restored drawing with its restored bend file, never of one beside the other's old one.
TEST(RestoreTwoProgramTrials, ACopyOfThePartStartedWhileItsDrawingIsRestoredIsOfTheRestoredPart) {
    test::RunTwoStepTrials({"the undo drawing restored over Bracket, then Copy File As B2", UndoAndBracket,
                            RestoredOverBracket, [](const std::string& root, Ui& ui) {
                                return CopyProgramFiles(ui, "PUNCH1", root + "job", "Bracket", root + "job", "B2",
                                                        DrawingFiles) == 1;
                            }});
}

// The communications settings of the machine and of the background receive, whole.
std::string Cms(const std::string& baud) {
    const char* const lines[] = {"Protocol : Standard RS232 Tape", "Port Number : 1", "Baud Rate : ", "Parity : E",
                                 "Data Bits : 7", "Stop Bits : 2", "Handshake : XON/XOFF", "Start Mode : AUTO",
                                 "Start Character : ", "Leader : 50,0", "End Of Block : 1,13,1,10",
                                 "End Of Program : 1,37", "Fourth Code String : ", "Never Send Characters : 0",
                                 "Drop On Receive : 0,127", "Receive Time Out : 5000"};
    std::string text;
    for (const char* line : lines) text += std::string(line) + (std::string(line) == "Baud Rate : " ? baud : "") + "\r\n";
    return text;
}

test::StepRow MachineDefaultsRow() {
    return {"the communications defaults restored into the data and program folders",
            [](const std::string& root) {
                Put(root, "data/Data/Default/PUNCH1.cms", Cms("4800"));
                Put(root, "data/Data/Default/Tarnivex.cms", Cms("19200"));
                Put(root, "data/Data/PUNCH1.cms", Cms("9600"));
                Put(root, "program/Tarnivex.cms", Cms("2400"));
            },
            [](const std::string& root) {
                test::ScriptedUi ui;
                ui.AllowUnexpected();
                return RestoreDefaultFiles(RestoreSuite(root), ui).empty();
            },
            {"data/Data", "program"},
            {}};
}

// Each slice of a kind's table is a case, and so a process, of its own.
test::StepTrialCases RestoreStepSlices() {
    test::StepTrialCases cases = test::SlicesOf("LastModifiedDrawing", UndoDrawingRow);
    cases += test::SlicesOf("MachineDefaults", MachineDefaultsRow);
    return cases;
}

class RestoreStepTrials : public testing::TestWithParam<test::StepTrialCase> {};

TEST_P(RestoreStepTrials, EverySeamUnderEveryFault) { test::RunStepTrials(GetParam()); }

INSTANTIATE_TEST_SUITE_P(Kinds, RestoreStepTrials, testing::ValuesIn(RestoreStepSlices()),
                         [](const testing::TestParamInfo<test::StepTrialCase>& info) { return test::TrialCaseName(info.param); });

TEST(RestoreStepTrialSlices, TakeEverySeamOfEveryKindUnderEveryFaultOnce) {
    test::ExpectEverySeamUnderEveryFaultOnce(RestoreStepSlices());
}

}  // namespace
}  // namespace tarnivex
