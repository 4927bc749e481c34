// The shape library's copies and deletes as rows of the step journal's table.
#include <gtest/gtest.h>

#include "fixtures/scripted_ui.h"
#include "fixtures/temp_dir.h"
#include "fixtures/step_trials.h"
#include "platform/files.h"
#include "shape_tree.h"
#include "shapes/shape_store.h"
#include "shapes/tooling_options.h"

namespace tarnivex {
namespace {

// The parent folders are made first, so callers can name a file at any depth. A failed ASSERT
// leaves only this helper: the failure is recorded, but the caller goes on to its next line.
void Put(const std::string& path, const std::string& bytes) {
    ASSERT_TRUE(MakeDirectories(ParentPath(path)));
    ASSERT_TRUE(ReplaceFile(path, bytes));
}

// The suite below `root` as the shape library sees it: machine PUNCH1's round shape of size
// 10, cut outside, with the option folders "Standard" (option 2) and "Special" (option 1).
Suite ShapeSuite(const std::string& root) {
    // No machine is loaded here: the step under trial gets only the data folder and the stem, so a
    // row costs no start of the whole suite and can be set up again on any root.
    Suite suite;
    suite.DataDirectory = root;
    suite.MachineStem = "PUNCH1";
    return suite;
}
// The root must end with a "/", as the parts are simply joined: "/t/" gives
// "/t/Shapes/PUNCH1/Circle/Outside/10/".
std::string Shape(const std::string& root) { return root + "Shapes/PUNCH1/Circle/Outside/10/"; }

// The second field of an index line is the option's number and names its files: "Ring,2" goes with
// 2.drw and 2.bmp. "Special" has option 1 without a picture, so a copied Ring arrives in a folder
// that already holds an index and a drawing of another option.
void Options(const std::string& root) {
    Put(Shape(root) + "0.drw", test::DrawingBytes("shape"));
    Put(Shape(root) + "0.bmp", "shape picture");
    Put(Shape(root) + "Standard/Tooling.lkp", "Ring,2,0,90,a\r\n******\r\n");
    Put(Shape(root) + "Standard/2.drw", test::DrawingBytes("ring"));
    Put(Shape(root) + "Standard/2.bmp", "ring picture");
    Put(Shape(root) + "Special/Tooling.lkp", "Disc,1,0,90,b\r\n******\r\n");
    Put(Shape(root) + "Special/1.drw", test::DrawingBytes("disc"));
}

// The folder listed is the copy's destination, "Special"; the source, "Standard", is only read and
// so is not listed. The setup and the step are both functions of the root, so nothing is tied to
// one folder.
test::StepRow OptionCopyRow() {
    return {"a tooling option copied into a folder that has one",
            Options,
            [](const std::string& root) {
                test::ScriptedUi ui;
                ui.AllowUnexpected();
                const auto copied = CopyToolingOption(ShapeSuite(root), ui, "PUNCH1", "Circle", "Outside", "10", "Standard",
                                                      {"Ring", 2}, "Special");
                // Both parts count: a copy that ended without a failure but answered false did not
                // copy, and must not pass for a step that was made.
                return copied.Ok() && *copied;
            },
            {"Shapes/PUNCH1/Circle/Outside/10/Special"},
            {}};
}

// Ring is the only option in the index of "Standard", so this delete takes the last line before
// the end line as well as 2.drw and 2.bmp.
test::StepRow OptionDeleteRow() {
    return {"a tooling option deleted with its index line",
            Options,
            [](const std::string& root) {
                test::ScriptedUi ui;
                ui.AllowUnexpected();
                const auto deleted = DeleteToolingOption(ShapeSuite(root), ui, "PUNCH1", "Circle", "Outside", "10",
                                                         "Standard", {"Ring", 2});
                return deleted.Ok() && *deleted;
            },
            {"Shapes/PUNCH1/Circle/Outside/10/Standard"},
            {}};
}

// The folder listed is COMBI1's "Custom", not "Hook" below it, because "Hook" does not exist there
// before the copy. The shape "Other" is put there so that "Custom" itself exists beforehand and
// has a neighbour the step must leave alone.
test::StepRow ShapeToMachineRow() {
    return {"a custom shape copied into another machine's library",
            [](const std::string& root) {
                Put(root + "Shapes/PUNCH1/Custom/Hook/0.drw", test::DrawingBytes("hook"));
                Put(root + "Shapes/PUNCH1/Custom/Hook/0.bmp", "hook picture");
                Put(root + "Shapes/COMBI1/Custom/Other/0.drw", test::DrawingBytes("other"));
            },
            [](const std::string& root) {
                test::ScriptedUi ui;
                ui.AllowUnexpected();
                // This call gives a plain Status, whose Ok is a field; the option calls and the
                // delete give a Result, which also carries a yes or no.
                return CopyShapeToMachine(ShapeSuite(root), ui, "PUNCH1", "Custom", "", "Hook", "COMBI1").Ok;
            },
            {"Shapes/COMBI1/Custom"},
            {}};
}

// The whole shape folder goes as one change, its note in the folder it lies in: settled after any
// kill, the library is as before or exactly as a delete never killed leaves it.
test::StepRow ShapeDeleteRow() {
    return {"a shape deleted with its tooling folders",
            Options,
            [](const std::string& root) {
                test::ScriptedUi ui;
                ui.AllowUnexpected();
                const Result<bool> deleted = DeleteShape(ShapeSuite(root), ui, "PUNCH1", "Circle", "Outside", "10");
                return deleted.Ok() && *deleted;
            },
            {"Shapes/PUNCH1/Circle/Outside"},
            {}};
}

// Each slice of a kind's table is a case, and so a process, of its own.
test::StepTrialCases ShapeStepSlices() {
    // The row functions are handed over uncalled. Both the trials and the test of the slices take
    // their cases from this one list, so a new kind added here is run and checked for gaps
    // together.
    test::StepTrialCases cases = test::SlicesOf("OptionCopy", OptionCopyRow, {{test::TrialFault::ChangedSince, 2}});
    cases += test::SlicesOf("OptionDelete", OptionDeleteRow);
    cases += test::SlicesOf("ShapeToMachine", ShapeToMachineRow);
    cases += test::SlicesOf("ShapeDelete", ShapeDeleteRow, {{test::TrialFault::ChangedSince, 2}});
    return cases;
}

class ShapeStepTrials : public testing::TestWithParam<test::StepTrialCase> {};

TEST_P(ShapeStepTrials, EverySeamUnderEveryFault) { test::RunStepTrials(GetParam()); }

// The cases are built while tests are being registered, before one of them runs, so building them
// must touch no files: the rows only hold functions for later. Each name made here must be unique
// and use only letters, digits and underscores, or GoogleTest rejects it.
INSTANTIATE_TEST_SUITE_P(Kinds, ShapeStepTrials, testing::ValuesIn(ShapeStepSlices()),
                         [](const testing::TestParamInfo<test::StepTrialCase>& info) { return test::TrialCaseName(info.param); });

// Slicing could drop or repeat a seam without any trial failing, so the list itself is checked
// apart from the runs.
TEST(ShapeStepTrialSlices, TakeEverySeamOfEveryKindUnderEveryFaultOnce) {
    test::ExpectEverySeamUnderEveryFaultOnce(ShapeStepSlices());
}

// ---- Two programs at once ------------------------------------------------------------------

bool Deleted(const std::string& root, Ui& ui, const char* stem, const char* type, const char* compensation,
             const char* size) {
    // The caller passes the Ui in, unlike in the rows above, so the trial can see what the delete
    // tells the user. False stands for a failure as well as for nothing deleted.
    const Result<bool> deleted = DeleteShape(ShapeSuite(root), ui, stem, type, compensation, size);
    return deleted.Ok() && *deleted;
}

// The copy writes into "Special", a folder inside the shape being deleted, so the two steps meet
// below the folder that the delete takes as a whole. What the copy added has to go with the rest.
TEST(ShapeTwoProgramTrials, AShapeDeletedWhileAnotherProgramCopiesOneOfItsToolingOptionsGoesAfterTheCopy) {
    test::RunTwoStepTrials({"a tooling option copied, then its shape deleted", Options,
                            [](const std::string& root) {
                                test::ScriptedUi ui;
                                ui.AllowUnexpected();
                                const auto copied = CopyToolingOption(ShapeSuite(root), ui, "PUNCH1", "Circle", "Outside",
                                                                      "10", "Standard", {"Ring", 2}, "Special");
                                return copied.Ok() && *copied;
                            },
                            [](const std::string& root, Ui& ui) { return Deleted(root, ui, "PUNCH1", "Circle", "Outside", "10"); }});
}

// The delete goes to COMBI1 although the suite's own stem is PUNCH1: the stem argument picks the
// library. "Other" must outlive both steps, as it is only a neighbour of the shape.
TEST(ShapeTwoProgramTrials, AShapeDeletedWhileAnotherProgramCopiesItThereGoesAfterTheCopy) {
    test::RunTwoStepTrials({"a custom shape copied to another machine, then deleted there",
                            [](const std::string& root) {
                                Put(root + "Shapes/PUNCH1/Custom/Hook/0.drw", test::DrawingBytes("hook"));
                                Put(root + "Shapes/PUNCH1/Custom/Hook/0.bmp", "hook picture");
                                Put(root + "Shapes/COMBI1/Custom/Other/0.drw", test::DrawingBytes("other"));
                            },
                            [](const std::string& root) {
                                test::ScriptedUi ui;
                                ui.AllowUnexpected();
                                return CopyShapeToMachine(ShapeSuite(root), ui, "PUNCH1", "Custom", "", "Hook", "COMBI1").Ok;
                            },
                            [](const std::string& root, Ui& ui) { return Deleted(root, ui, "COMBI1", "Custom", "", "Hook"); }});
}

// A note in the shape folder that cannot be settled: the shape stays, note and all, and the
// user is told which note and what to do.
TEST(ShapeDeleteTest, ANoteThatStandsInTheShapeFolderIsNamedAndNothingIsDeleted) {
    test::TempDir dir;
    const std::string root = dir.Path();
    Options(root);
    // The file's name starts with the byte 0x7f. The escape ends there because "~" is no hex
    // digit; a letter from a to f in its place would be read as part of the number.
    Put(Shape(root) + "Standard/\x7f~Tooling.lkp.jnl", "a note cut short");
    const test::Tree before = test::FilesBelow(root, true);
    test::ScriptedUi ui;
    ui.Answer(MessageAnswer::No);
    const Result<bool> deleted = DeleteShape(ShapeSuite(root), ui, "PUNCH1", "Circle", "Outside", "10");
    ASSERT_FALSE(deleted.Ok());
    // The user has been told already, so whoever gets this failure must not show it a second time.
    EXPECT_TRUE(deleted.Failure().AlreadyShown);
    EXPECT_EQ(test::FilesBelow(root, true), before);
    ASSERT_EQ(ui.messages.size(), 1u);
    // The message names the note without its leading 0x7f byte, so the text looked for differs
    // from the name on disk by that one byte.
    EXPECT_NE(ui.messages[0].text.find(Shape(root) + "Standard/~Tooling.lkp.jnl"), std::string::npos) << ui.messages[0].text;
}

}  // namespace
}  // namespace tarnivex
