/*
 * Checks the logic behind the delete and copy buttons for shapes and tooling options, apart from
 * the window itself. A button number becomes an action, the action with the number of checked rows
 * gives either a refusal or a question, and the count of finished items gives the closing message.
 * The table test covers these texts without touching the disk. The fixture tests then run the
 * actions on a shape tree and compare the returned counts and failures with the files that are
 * left.
 */
#include "shapes/shape_actions.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "fixtures/scripted_ui.h"

#include "fixtures/status_check.h"
#include "platform/files.h"
#include "shape_tree.h"

namespace tarnivex {
namespace {

// In each row either the message or the question is filled, not both, and the field is None just
// when there is a question. The row with no option checked and no destination shows the order of
// the checks: the empty selection is reported first. Deleting passes without a destination.
TEST(ShapeChoiceTest, AChoiceIsRefusedWithItsMessageOrAskedAbout) {
    const struct {
        const char* what;
        // Both check functions share this signature, so one table can drive them.
        ShapeChoice (*check)(ShapeAction, std::size_t, bool);
        ShapeAction action;
        std::size_t checked;
        bool destination;
        const char* message;
        ShapeChoiceField field;
        const char* question;
    } cases[] = {
        {"no shape checked", CheckShapeChoice, ShapeAction::Delete, 0, true, "No Shapes Selected !", ShapeChoiceField::List, ""},
        {"a shape copied nowhere", CheckShapeChoice, ShapeAction::Copy, 2, false, "No Destination Selected !",
         ShapeChoiceField::Destination, ""},
        {"one shape deleted", CheckShapeChoice, ShapeAction::Delete, 1, false, "", ShapeChoiceField::None, "Delete 1 Shape ?"},
        {"three shapes copied", CheckShapeChoice, ShapeAction::Copy, 3, true, "", ShapeChoiceField::None, "Copy 3 Shapes ?"},
        {"no option checked", CheckToolingChoice, ShapeAction::Copy, 0, false, "No Tooling Options Selected !",
         ShapeChoiceField::List, ""},
        {"an option copied nowhere", CheckToolingChoice, ShapeAction::Copy, 1, false, "No Destination Selected !",
         ShapeChoiceField::Destination, ""},
        {"one option deleted", CheckToolingChoice, ShapeAction::Delete, 1, false, "", ShapeChoiceField::None,
         "Delete 1 Tooling Option?"},
        {"two options deleted", CheckToolingChoice, ShapeAction::Delete, 2, false, "", ShapeChoiceField::None,
         "Delete 2 Tooling Options ?"},
        {"one option copied", CheckToolingChoice, ShapeAction::Copy, 1, true, "", ShapeChoiceField::None,
         "Copy 1 Tooling Option ?"},
    };
    for (const auto& c : cases) {
        const ShapeChoice choice = c.check(c.action, c.checked, c.destination);
        // Texts are compared character by character, so spacing and the singular or plural form
        // count as well.
        EXPECT_EQ(choice.Message, c.message) << c.what;
        EXPECT_EQ(choice.Field, c.field) << c.what;
        EXPECT_EQ(choice.Question, c.question) << c.what;
    }
    // These numbers are the indexes of the window's buttons: ToolingButton[1] deletes and
    // ToolingButton[2] copies.
    EXPECT_EQ(ShapeActionOf(1), ShapeAction::Delete);
    EXPECT_EQ(ShapeActionOf(2), ShapeAction::Copy);
    EXPECT_EQ(ShapesDone(ShapeAction::Delete, 1), "1 Shape Deleted !");
    // Zero takes the plural; only a count of 1 gives the singular.
    EXPECT_EQ(ShapesDone(ShapeAction::Copy, 0), "0 Shapes Copied !");
    EXPECT_EQ(ToolingOptionsDone(ShapeAction::Copy, 1), "1 Tooling Option Copied !");
    EXPECT_EQ(ToolingOptionsDone(ShapeAction::Delete, 2), "2 Tooling Options Deleted !");
}

// PUNCH1 is machine 1 and current; COMBI1 is machine 2.
class ShapeActionsTest : public ::testing::Test {
protected:
    void SetUp() override { shapes.Start(suite); }
    // The relative path is joined directly to the machine's shapes folder, so it takes no leading
    // slash.
    bool Has(const std::string& stem, const std::string& relative) const {
        return FileExists(shapes.Shapes(stem) + relative);
    }

    test::ShapeTree shapes;
    Suite suite;
    test::ScriptedUi ui;
};

TEST_F(ShapeActionsTest, CopiesCountOnlyTheShapesThatWereCopied) {
    shapes.AddCustomShape("PUNCH1", "Hook", true);
    shapes.AddCustomShape("PUNCH1", "Eye", false);
    shapes.AddCustomShape("COMBI1", "Eye", false);
    // Of three names one is copied: Eye already exists on the target, machine 2, and Gone exists
    // on neither machine. Hook alone makes Done 1, and the other two give one failure each, in the
    // order of the names passed in.
    const ShapeActs acts = ActOnShapes(suite, ui, ShapeAction::Copy, {"Hook", "Eye", "Gone"}, 2);
    EXPECT_EQ(acts.Done, 1);
    // Each copy not made says why, naming its shape.
    ASSERT_EQ(acts.Failures.size(), 2u);
    EXPECT_THAT(acts.Failures[0], ::testing::HasSubstr("Eye"));
    EXPECT_THAT(acts.Failures[1], ::testing::HasSubstr("Gone"));
    EXPECT_TRUE(Has("COMBI1", "Custom/Hook/0.drw"));
    EXPECT_TRUE(Has("COMBI1", "Custom/Hook/0.bmp"));
    // The source must still be there: a copy does not move the shape.
    EXPECT_TRUE(Has("PUNCH1", "Custom/Hook/0.drw"));
}

TEST_F(ShapeActionsTest, DeletionsCountOnlyTheShapesThatWereThere) {
    shapes.AddCustomShape("PUNCH1", "Hook", true);
    shapes.AddCustomShape("PUNCH1", "Eye", false);
    // Gone stands between two existing shapes, so a count of 2 also shows that a missing name does
    // not end the run.
    EXPECT_EQ(ActOnShapes(suite, ui, ShapeAction::Delete, {"Hook", "Gone", "Eye"}, 0).Done, 2);
    EXPECT_FALSE(Has("PUNCH1", "Custom/Hook"));
    EXPECT_FALSE(Has("PUNCH1", "Custom/Eye"));
}

TEST_F(ShapeActionsTest, ToolingOptionsStopAtTheFirstFailureWithItsCause) {
    const std::string shape = shapes.Shapes("PUNCH1") + "Circle/Outside/10/";
    // An ASSERT inside a lambda leaves only the lambda. A failed write therefore marks the test as
    // failed, but the lines after the call still run.
    const auto put = [&](const std::string& relative, const std::string& bytes) {
        ASSERT_TRUE(MakeDirectories(ParentPath(shape + relative)));
        ASSERT_TRUE(Succeeded(ReplaceFile(shape + relative, bytes)));
    };
    put("0.drw", test::DrawingBytes("shape"));
    put("Standard/Tooling.lkp", JoinTextLines({"One,1,0,90,A", "Two,2,0,90,B", "******"}));
    put("Standard/1.drw", test::DrawingBytes("one"));
    put("Standard/2.drw", test::DrawingBytes("two"));
    const ToolingFolder folder{"Circle", "Outside", "10", "Standard"};
    // Option 3 is placed between the two real ones: skipping it is not a failure, and Two after it
    // is still copied, so Done is 2. The folder Other does not exist beforehand; the copy creates
    // it.
    const ToolingActs copied = ActOnToolingOptions(suite, ui, ShapeAction::Copy, folder, {{"One", 1}, {"Three", 3}, {"Two", 2}}, "Other");
    EXPECT_TRUE(copied.Failure.Ok) << copied.Failure.Text();
    EXPECT_EQ(copied.Done, 2);  // option 3 has no drawing
    EXPECT_TRUE(FileExists(shape + "Other/1.drw"));
    EXPECT_TRUE(FileExists(shape + "Other/2.drw"));

    // A damaged index fails before anything is deleted; the options after it are not tried.
    put("Other/Tooling.lkp", "damaged line without its fields\r\n");
    // Only the index of Other was overwritten, so the drawings from the copy above are still there
    // to be lost. That both survive shows the index is read before a drawing is removed.
    const ToolingActs deleted = ActOnToolingOptions(suite, ui, ShapeAction::Delete, {"Circle", "Outside", "10", "Other"}, {{"One", 1}, {"Two", 2}}, "");
    EXPECT_FALSE(deleted.Failure.Ok);
    EXPECT_EQ(deleted.Done, 0);
    EXPECT_TRUE(FileExists(shape + "Other/1.drw"));
    EXPECT_TRUE(FileExists(shape + "Other/2.drw"));
}

}  // namespace
}  // namespace tarnivex
