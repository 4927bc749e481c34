/*
 * Checks how the texts typed for a sheet become a stock item or a refusal, and how deleting and
 * editing then treat the list file. The fixture first writes a two-item list and one material
 * file. The definition tests pass a filled-in StockDefinition and a StockTarget through Check and
 * look at the message, the field and the item that come back. The later tests drive the delete
 * dialog with scripted answers and read the list again from disk, since what the user is told and
 * what the file holds must agree.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "material/stock_definition.h"
#include "material/stock_list.h"
#include "fixtures/scripted_ui.h"
#include "material_fixture.h"
#include "platform/files.h"

namespace tarnivex::test {
namespace {

// The list holds item 1 "Plate" and item 3 "Strip"; the material Brass is 0.80 mm thick.
class StockDefinitionTest : public ::testing::Test {
protected:
    // gtest's ASSERT macros return from the function and cannot be used in a constructor, so a
    // failed write is recorded by EXPECT and the test body still runs.
    StockDefinitionTest() {
        machine.suite.StockListPath = machine.MaterialFile("Stock.lst");
        // Numbers 1 and 3 leave a gap on purpose: a new item must get 2, which tells the first
        // free number apart from the highest plus one, 4. The row of asterisks is the end line.
        EXPECT_TRUE(WriteTextLines(machine.suite.StockListPath, {StockItemLine({1, "Plate", "Brass", 2000, 1000, 0.8f, 1, 5}),
                                                                 StockItemLine({3, "Strip", "Brass", 1000, 100, 0.8f, 0, 2}),
                                                                 "******"}));
        EXPECT_TRUE(WriteTextLines(machine.MaterialFile("Brass.mtl"),
                                   {"Description                   : Brass", "Material Type                 : 0",
                                    "Thickness (mm)                : 0.80", "******"}));
    }
    // The default target stands for a new item. An edit passes {true, number, description as
    // listed}, which lets the item keep its own number and description.
    StockDefinitionCheck Check(const StockDefinition& d, const StockTarget& target = {}) const {
        return CheckStockDefinition(machine.suite, d, target);
    }

    // gtest builds a new fixture object for each test, so the list and Brass.mtl are written
    // afresh before each body runs.
    MaterialMachine machine;
};

// A definition as the frame holds it after the user filled it in.
StockDefinition Filled(const std::string& material, const std::string& x, const std::string& y,
                       const std::string& description = "", std::int16_t grain = 1, const std::string& quantity = "0") {
    // The members are filled by position, and their order differs from the parameters: grain and
    // quantity come before the description. The parameters put the description first so that tests
    // can leave out the last two.
    return {material, x, y, grain, quantity, description};
}

TEST_F(StockDefinitionTest, ARefusalSaysWhyAndNamesTheFieldToGoBackTo) {
    struct Case {
        const char* what;
        StockDefinition definition;
        StockTarget target;
        std::string message;
        StockField field;
    };
    // The text alone does not show that a character was lost, so the flag has to say it. The
    // refusal then ends in kSingleByteTextRule, not in kStockTextRule.
    StockDefinition outside = Filled("Brass", "2500", "1250", "Blech 5?/kg");
    outside.DescriptionOutsideTexts = true;
    // The size refusals expect SizeX even where only the second size is bad, as with the empty
    // one. 1e39 is a valid number but lies above the largest Single, about 3.4e38. " Plate "
    // collides with item 1 because outer blanks do not count, and the edit of item 1 collides
    // because "Strip" belongs to item 3.
    const Case cases[] = {
        {"no material chosen", Filled("", "2500", "1250"), {}, kMaterialMustBeSelected, StockField::Material},
        {"a size of 0", Filled("Brass", "0", "1250"), {}, kInvalidSheetSize, StockField::SizeX},
        {"an empty size", Filled("Brass", "2500", ""), {}, kInvalidSheetSize, StockField::SizeX},
        {"a negative size", Filled("Brass", "-5", "1250"), {}, kInvalidSheetSize, StockField::SizeX},
        {"a size no Single holds", Filled("Brass", "1e39", "1250"), {}, kInvalidSheetSize, StockField::SizeX},
        {"a description with a double quote", Filled("Brass", "2500", "1250", "12\" sheet"), {},
         std::string(kInvalidSheetDescription) + "\n" + kStockTextRule, StockField::Description},
        {"a description with a character no single-byte text holds", outside, {},
         std::string(kInvalidSheetDescription) + "\n" + kSingleByteTextRule, StockField::Description},
        {"a new item named as another", Filled("Brass", "2500", "1250", " Plate "), {}, kSheetDescriptionExists,
         StockField::Description},
        {"an edited item renamed as another", Filled("Brass", "2500", "1250", "Strip"), {true, 1, "Plate"},
         kSheetDescriptionExists, StockField::Description},
    };
    for (const Case& c : cases) {
        const StockDefinitionCheck check = Check(c.definition, c.target);
        EXPECT_EQ(check.Message, c.message) << c.what;
        EXPECT_EQ(check.Field, c.field) << c.what;
    }
}

TEST_F(StockDefinitionTest, ANewItemTakesTheFirstFreeNumberTheMaterialsThicknessAndAWholePositiveQuantity) {
    // Blanks around the texts are dropped, and the quantity "-12.7" loses its sign and its
    // fraction to become 12. Number 2 is the gap in the list, and the thickness 0.8 comes from
    // Brass.mtl, as the definition has none.
    const StockDefinitionCheck check = Check(Filled("Brass", " 2500 ", "1250.5", "  Big Sheet ", 2, "-12.7"));
    EXPECT_EQ(check.Message, "");
    EXPECT_FALSE(check.DescriptionBuilt);
    EXPECT_EQ(check.Item, (StockItem{2, "Big Sheet", "Brass", 2500.0f, 1250.5f, 0.8f, 2, 12}));
}

TEST_F(StockDefinitionTest, AnEmptyDescriptionIsBuiltFromTheSizesTheMaterialAndTheGrain) {
    // Grain 1 adds (X), grain 2 adds (Y), and grain 0 adds nothing.
    const struct {
        std::int16_t grain;
        const char* built;
    } cases[] = {{1, "2500x1250  Brass (X)"}, {2, "2500x1250  Brass (Y)"}, {0, "2500x1250  Brass"}};
    for (const auto& c : cases) {
        // Three blanks count as an empty description. The size 1249.6 appears rounded in the built
        // text, as 1250.
        const StockDefinitionCheck check = Check(Filled("Brass", "2500", "1249.6", "   ", c.grain));
        EXPECT_EQ(check.Message, "");
        EXPECT_TRUE(check.DescriptionBuilt);
        EXPECT_EQ(check.Item.Description, c.built);
    }
    // The built description is shown even when it is refused: the user sees which one exists.
    ASSERT_TRUE(SaveStockItem(machine.suite.StockListPath, {4, "2500x1250  Brass (X)", "Brass", 2500, 1250, 0.8f, 1, 1}));
    // Item 4 now has exactly the text built from these sizes, Brass and the helper's default grain
    // 1.
    const StockDefinitionCheck taken = Check(Filled("Brass", "2500", "1250"));
    EXPECT_EQ(taken.Message, kSheetDescriptionExists);
    EXPECT_TRUE(taken.DescriptionBuilt);
    EXPECT_EQ(taken.Item.Description, "2500x1250  Brass (X)");
}

TEST_F(StockDefinitionTest, AnEditedItemKeepsItsNumberAndMayKeepItsDescription) {
    // "Plate" is already in the list, but as the target's own description, so it is no duplicate
    // here.
    const StockDefinitionCheck kept = Check(Filled("Brass", "2000", "1000", "Plate", 1, "9"), {true, 1, "Plate"});
    EXPECT_EQ(kept.Message, "");
    EXPECT_EQ(kept.Item.Id, 1);
    EXPECT_EQ(kept.Item.Quantity, 9);
    // Another letter case is another description, and none has it.
    const StockDefinitionCheck renamed = Check(Filled("Brass", "2000", "1000", "plate"), {true, 3, "Strip"});
    EXPECT_EQ(renamed.Message, "");
    // The number comes from the target; the first free number would be 2.
    EXPECT_EQ(renamed.Item.Id, 3);
}

TEST_F(StockDefinitionTest, AMaterialWithoutAFileTakesTheDefaultMaterialsThickness) {
    ASSERT_TRUE(WriteTextLines(machine.MaterialFile("Default.mtl"),
                               {"Description                   : Default", "Material Type                 : 0",
                                "Thickness (mm)                : 1.50", "******"}));
    // There is no Copper.mtl, so only the thickness is borrowed from Default.mtl. The item still
    // names Copper as its material.
    const StockDefinitionCheck check = Check(Filled("Copper", "1000", "500", "Offcut"));
    EXPECT_EQ(check.Message, "");
    EXPECT_EQ(check.Item.Material, "Copper");
    EXPECT_FLOAT_EQ(check.Item.Thickness, 1.5f);
}

TEST_F(StockDefinitionTest, DeletingAsksAboutTheChosenItemsAndReportsHowManyWent) {
    const std::string& list = machine.suite.StockListPath;
    // Reads the file again at each call, so the checks see what is on disk and not what the dialog
    // reported.
    const auto ids = [&] {
        std::vector<std::int16_t> left;
        for (const StockItem& item : StockItems(list)) left.push_back(item.Id);
        return left;
    };
    {
        ScriptedUi ui;
        ui.Answer(MessageAnswer::Ok);
        // With nothing chosen there is one message with a beep and the result is false, without
        // any question.
        EXPECT_FALSE(ConfirmDeleteStockItems(list, ui, {}));
        EXPECT_EQ(ui.Texts(), (std::vector<std::string>{kNoStockItemsSelected}));
        EXPECT_EQ(ui.beeps, 1);
    }
    {
        ScriptedUi ui;
        ui.Answer(MessageAnswer::No);
        // The result is true although the answer No deleted nothing, so true must not be read as
        // "items went".
        EXPECT_TRUE(ConfirmDeleteStockItems(list, ui, {{"Strip", 3}}));
        EXPECT_EQ(ui.Texts(), (std::vector<std::string>{"Delete \"Strip\" ?"}));
        EXPECT_EQ(ui.messages[0].defaultButton, MessageAnswer::No);
        EXPECT_EQ(ids(), (std::vector<std::int16_t>{1, 3}));
    }
    {
        ScriptedUi ui;
        ui.Answer(MessageAnswer::Yes);
        // The second answer closes the report that follows the deletion.
        ui.Answer(MessageAnswer::Ok);
        EXPECT_TRUE(ConfirmDeleteStockItems(list, ui, {{"Strip", 3}}));
        EXPECT_EQ(ui.Texts(), (std::vector<std::string>{"Delete \"Strip\" ?", "1 Stock Item Deleted !"}));
        EXPECT_EQ(ids(), (std::vector<std::int16_t>{1}));
    }
    ASSERT_TRUE(SaveStockItem(list, {2, "Offcut", "Brass", 500, 500, 0.8f, 0, 1}));
    {
        ScriptedUi ui;
        ui.Answer(MessageAnswer::Yes);
        ui.Answer(MessageAnswer::Ok);
        // Two chosen items are counted in the question, where a single one is named.
        EXPECT_TRUE(ConfirmDeleteStockItems(list, ui, {{"Plate", 1}, {"Offcut", 2}}));
        EXPECT_EQ(ui.Texts(), (std::vector<std::string>{"Delete 2 Stock Items ?", "2 Stock Items Deleted !"}));
        EXPECT_TRUE(ids().empty());
    }
}

// Another Stock Manager deleted "Strip" and added "Offcut", which took its free number 3: a
// Delete of "Strip" from a list read before deleted "Offcut" and said "1 Stock Item Deleted !",
// and an edit of "Plate" from such a list wrote over what another window had made of item 1.
// Each now finds the item as listed, under the list's turn, or tells that the list changed.
TEST_F(StockDefinitionTest, AnItemChangedSinceItsListWasReadIsToldAndLeftAlone) {
    const std::string& list = machine.suite.StockListPath;
    ASSERT_TRUE(SaveStockItem(list, {1, "Plate", "Mild Steel", 2500, 1250, 2, 0, 4}));
    ASSERT_TRUE(SaveStockItem(list, {3, "Strip", "Brass", 1000, 200, 1, 0, 2}));
    // Stands for the list a window read earlier; its entries keep the old descriptions while the
    // file changes below.
    const StockListFill listed = FillStockList(list, 0, true, 0);
    ASSERT_EQ(listed.Entries, (std::vector<StockListEntry>{{"Plate", 1}, {"Strip", 3}}));
    const StockItem offcut{3, "Offcut", "Copper", 500, 500, 0.5f, 0, 1};
    const StockItem sheet{1, "Sheet", "Mild Steel", 2500, 1250, 2, 0, 6};
    // Saving replaces by number, so items 3 and 1 keep their places but are now different sheets.
    ASSERT_TRUE(SaveStockItem(list, offcut));
    ASSERT_TRUE(SaveStockItem(list, sheet));
    const auto changed = [](const std::string& name, const std::string& done) {
        return "The Stock List Has Changed Since It Was Listed: \"" + name + "\" Is No Longer There As Listed.\n\nIt Was Not " +
               done + ". Open The List Again To See The Stock As It Is Now.";
    };
    ScriptedUi ui;
    ui.Answer(MessageAnswer::Yes);
    ui.Answer(MessageAnswer::Ok);
    EXPECT_TRUE(ConfirmDeleteStockItems(list, ui, {listed.Entries[1]}));
    // Stops the test here on a wrong count, because the next lines index both texts.
    ASSERT_EQ(ui.Texts().size(), 2u);
    EXPECT_EQ(ui.Texts()[0], "Delete \"Strip\" ?");
    EXPECT_EQ(ui.Texts()[1], Status::Failure(list, changed("Strip", "Deleted")).Text());

    StockItem edited{1, "Plate", "Mild Steel", 2500, 1250, 2, 0, 9};
    // The last argument is the description as listed. Item 1 is now called "Sheet", not "Plate",
    // so the edit is refused.
    const Status saved = EditStockItem(list, edited, listed.Entries[0].Text);
    EXPECT_EQ(saved.Text(), Status::Failure(list, changed("Plate", "Saved")).Text());
    EXPECT_EQ(StockItems(list), (std::vector<StockItem>{sheet, offcut}));

    // As listed, the edit and the delete go ahead, whatever else changed meanwhile.
    ASSERT_TRUE(SaveStockItem(list, {2, "Added", "Brass", 10, 10, 1, 0, 1}));
    edited = {1, "Sheet, edited", "Mild Steel", 2500, 1250, 2, 0, 7};
    // "Sheet" is what item 1 is called now, so the same call goes through.
    ASSERT_TRUE(EditStockItem(list, edited, "Sheet"));
    ScriptedUi again;
    again.Answer(MessageAnswer::Yes);
    again.Answer(MessageAnswer::Ok);
    EXPECT_TRUE(ConfirmDeleteStockItems(list, again, {{"Offcut", 3}}));
    EXPECT_EQ(again.Texts().back(), "1 Stock Item Deleted !");
    std::vector<std::string> left;
    for (const StockItem& item : StockItems(list)) left.push_back(item.Description);
    EXPECT_EQ(left, (std::vector<std::string>{"Sheet, edited", "Added"}));
}

TEST(StockQuantity, TheTypedQuantityIsMadeAWholePositiveLong) {
    // Reading stops at the first character that is no part of the number, then the fraction is
    // cut: 7.9 gives 7.
    EXPECT_EQ(StockQuantityOf(" 7.9xyz"), 7);
    EXPECT_EQ(StockQuantityOf("-3"), 3);
    EXPECT_EQ(StockQuantityOf(""), 0);
    // A number too large for 32 bits is held at the largest value, not wrapped round.
    EXPECT_EQ(StockQuantityOf("1e12"), 2147483647);
    // Halves go to the even neighbour: 2500.5 becomes 2500, and 1249.5 becomes 1250.
    EXPECT_EQ(BuiltStockDescription(2500.5f, 1249.5f, "Mild Steel", 0), "2500x1250  Mild Steel");
}

}  // namespace
}  // namespace tarnivex::test
