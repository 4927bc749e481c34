/*
 * Checks the stock list file: how its lines are read and written, how numbers and descriptions are
 * looked up, and when a change is refused. Most tests put known lines or raw bytes into a list in
 * a temporary folder, make a change through the list functions, and compare the file or the items
 * read back. A change rewrites the list as a whole, so the tests look closely at what happens to
 * the lines it was not about. The last tests cover two processes saving at once and a description
 * that is already taken.
 */
#include <gtest/gtest.h>

#include <functional>
#include <limits>
#include <set>
#include <string>
#include <vector>

#include "fixtures/file_size_limit.h"
#include "fixtures/rival_saves.h"
#include "fixtures/temp_dir.h"
#include "material/stock_list.h"
#include "platform/files.h"

namespace tarnivex::test {
namespace {

using Lines = std::vector<std::string>;

// Gives items that differ only in number, description and quantity, so that the expected lines
// stay easy to compare.
StockItem Item(std::int16_t id, const std::string& description, std::int32_t quantity = 10) {
    return {id, description, "Mild Steel", 2500.0f, 1250.0f, 1.5f, 1, quantity};
}

class StockListTest : public ::testing::Test {
protected:
    // ASSERT macros need a function that returns void, so this helper gives no result.
    void Put(const Lines& lines) { ASSERT_TRUE(WriteTextLines(list, lines)); }
    // A file that cannot be read gives the line "<missing>", so it can never pass for an empty
    // list.
    Lines Got() const { return ReadTextLines(list).value_or(Lines{"<missing>"}); }
    // Goes through StockItems, so a list with a faulty line gives no numbers at all, not those
    // before the fault.
    std::vector<std::int16_t> Ids() const {
        std::vector<std::int16_t> ids;
        for (const StockItem& item : StockItems(list)) ids.push_back(item.Id);
        return ids;
    }

    // Members are initialised in the order they are declared, so dir must stay before list, whose
    // path is made from it.
    TempDir dir;
    std::string list = dir / "Stock.lst";
};

TEST_F(StockListTest, AnEmptyListHasNoItemsAndNumberOneIsFree) {
    Put({"******"});
    // Mode 1 asks for the first entry to be current, but with no entry the selection stays at -1.
    const StockListFill fill = FillStockList(list, 0, true, 1);
    EXPECT_TRUE(fill.Entries.empty());
    EXPECT_EQ(fill.Selected, -1);
    std::vector<StockItem> items;
    EXPECT_EQ(ReadStockItems(list, 0, items), 0);
    EXPECT_TRUE(items.empty());
    EXPECT_EQ(NextFreeStockId(list), 1);
    EXPECT_EQ(FindStockItem(list, ""), std::nullopt);
}

TEST_F(StockListTest, TheNextFreeNumberFillsGapsAlsoThoseLeftByDeletions) {
    // With 1, 2 and 4 taken the first free number is 3. Once 3 is filled it is 5, and after item 1
    // is deleted it is 1 again.
    Put({StockItemLine(Item(1, "A")), StockItemLine(Item(2, "B")), StockItemLine(Item(4, "D")), "******"});
    EXPECT_EQ(NextFreeStockId(list), 3);
    ASSERT_TRUE(SaveStockItem(list, Item(3, "C")));
    EXPECT_EQ(NextFreeStockId(list), 5);
    ASSERT_TRUE(DeleteStockItem(list, 1));
    EXPECT_EQ(NextFreeStockId(list), 1);
    // The order is that of the file, not of the numbers: item 3 was added last and stays behind 4.
    EXPECT_EQ(Ids(), (std::vector<std::int16_t>{2, 4, 3}));
}

TEST_F(StockListTest, ANewItemGoesLastAndAReplacedOneKeepsItsPlace) {
    Put({StockItemLine(Item(2, "B")), StockItemLine(Item(1, "A")), "******"});
    ASSERT_TRUE(SaveStockItem(list, Item(5, "E")));
    ASSERT_TRUE(SaveStockItem(list, Item(2, "Bigger", 99)));
    // In a line the thickness comes before the two sizes, whereas the StockItem members have the
    // sizes first. Item 2 keeps the first line although its description and quantity changed.
    EXPECT_EQ(Got(), (Lines{
                         R"(2, "Bigger", "Mild Steel", 1.5, 2500, 1250, 1, 99)",
                         R"(1, "A", "Mild Steel", 1.5, 2500, 1250, 1, 10)",
                         R"(5, "E", "Mild Steel", 1.5, 2500, 1250, 1, 10)",
                         "******",
                     }));
    // Looks at the raw bytes, since reading by lines would hide them: the file starts directly
    // with the item number, and its lines end in carriage return and line feed.
    EXPECT_EQ(ReadFileBytes(list).value_or("").substr(0, 2), "2,");
    EXPECT_NE(ReadFileBytes(list).value_or("").find("\r\n"), std::string::npos);
}

TEST_F(StockListTest, NumbersAreWrittenInTheirShortestTexts) {
    // 1000.5 and 0.5 are exact in binary, so their shortest texts are certain.
    StockItem item{7, "Sheet", "Stainless 1.2", 2500.0f, 1000.5f, 0.5f, 2, 100000};
    EXPECT_EQ(StockItemLine(item), R"(7, "Sheet", "Stainless 1.2", 0.5, 2500, 1000.5, 2, 100000)");
    item.Thickness = 0.0f;
    item.Quantity = std::numeric_limits<std::int32_t>::max();
    item.Grain = 0;
    EXPECT_EQ(StockItemLine(item), R"(7, "Sheet", "Stainless 1.2", 0, 2500, 1000.5, 0, 2147483647)");
    // Written and read back, every field survives.
    ASSERT_TRUE(SaveStockItem(list, item));
    EXPECT_EQ(StockItems(list), std::vector<StockItem>{item});
}

TEST_F(StockListTest, FindingADescriptionCountsLetterCaseButNotOuterBlanks) {
    Put({StockItemLine(Item(1, "Sheet A")), StockItemLine(Item(2, "sheet a")), StockItemLine(Item(3, "Sheet A")), "******"});
    // Items 1 and 3 have the same description; the earlier line wins.
    EXPECT_EQ(FindStockItem(list, "Sheet A"), std::optional<std::int16_t>(1));
    EXPECT_EQ(FindStockItem(list, "  sheet a "), std::optional<std::int16_t>(2));
    EXPECT_EQ(FindStockItem(list, "SHEET A"), std::nullopt);
    EXPECT_EQ(FindStockItem(list, "Sheet"), std::nullopt);
}

TEST_F(StockListTest, ADescriptionHoldingACommaIsReadBackWhole) {
    ASSERT_TRUE(SaveStockItem(list, Item(1, "2500x1250, offcut")));
    ASSERT_TRUE(SaveStockItem(list, Item(2, "Next")));
    // The comma stands inside the quotes, so it does not end the field and the line still has
    // eight fields.
    EXPECT_EQ(Got().front(), R"(1, "2500x1250, offcut", "Mild Steel", 1.5, 2500, 1250, 1, 10)");
    EXPECT_EQ(StockItems(list), (std::vector<StockItem>{Item(1, "2500x1250, offcut"), Item(2, "Next")}));
    EXPECT_EQ(FindStockItem(list, "2500x1250, offcut"), std::optional<std::int16_t>(1));
}

TEST_F(StockListTest, AHandWrittenListIsNormalisedByTheFirstChange) {
    // Written as raw bytes to keep the odd blanks, number forms and bare line feeds. Saving item 2
    // rewrites the other lines too: 2.5E3 becomes 2500, 0012 becomes 12, and the blanks around
    // Plate go. The quantity -4 keeps its sign, which a quantity typed into a definition would
    // lose.
    ASSERT_TRUE(ReplaceFile(list,
                            "  3 ,  \"  Plate \" , \"Mild Steel\" ,1.50, 2.5E3 ,1250.000, 2.0 , 0012\n"
                            "1,\"Strip\",\"Brass\",.8,1000,500,1,-4\n"
                            "******\n"));
    ASSERT_TRUE(SaveStockItem(list, Item(2, "New")));
    EXPECT_EQ(Got(), (Lines{
                         R"(3, "Plate", "Mild Steel", 1.5, 2500, 1250, 2, 12)",
                         R"(1, "Strip", "Brass", 0.8, 1000, 500, 1, -4)",
                         R"(2, "New", "Mild Steel", 1.5, 2500, 1250, 1, 10)",
                         "******",
                     }));
}

TEST_F(StockListTest, FieldsBeyondTheirTypesAreReadWithinThem) {
    // Fields that do not fit are handled by type. 1e999 and 1e39 are beyond a Single and read as
    // 0, while whole numbers stop at their limits: 70000 becomes 32767 as a grain, and 99999999999
    // becomes 2147483647 as a quantity. A negative size fits and is kept.
    ASSERT_TRUE(ReplaceFile(list, "1, \"A\", \"M\", 1e999, 1e39, -7, 2.5, 99999999999\r\n"
                                  "2, \"B\", \"M\", 1, 1, 1, 70000, -1e300\r\n******\r\n"));
    const std::vector<StockItem> items = StockItems(list);
    ASSERT_EQ(items.size(), 2u);
    EXPECT_EQ(items[0].Thickness, 0.0f);
    EXPECT_EQ(items[0].SizeX, 0.0f);
    EXPECT_EQ(items[0].SizeY, -7.0f);
    EXPECT_EQ(items[0].Grain, 2);  // halves go to the even neighbour
    EXPECT_EQ(items[0].Quantity, std::numeric_limits<std::int32_t>::max());
    EXPECT_EQ(items[1].Grain, std::numeric_limits<std::int16_t>::max());
    EXPECT_EQ(items[1].Quantity, std::numeric_limits<std::int32_t>::min());
    ASSERT_TRUE(DeleteStockItem(list, 2));
    // Deleting item 2 writes item 1 out again with the values as read, so the out-of-range texts
    // are gone from the file.
    EXPECT_EQ(Got(), (Lines{R"(1, "A", "M", 0, 0, -7, 2, 2147483647)", "******"}));
}

// A list whose reading stopped at a line that is no item used to lose that line and every item
// after it at the next change. It is now shown as no items and never written over, and the
// fault names the line; what follows the end marker is no part of the list.
TEST_F(StockListTest, AListWithALineThatIsNoItemIsNeverWrittenOver) {
    const std::string first = StockItemLine(Item(1, "A"));
    const std::string third = StockItemLine(Item(3, "C"));
    struct Case {
        const char* name;
        std::string bytes;
        std::int64_t line;  // the line at fault
        std::string cause;
    } cases[] = {
        {"number zero", first + "\r\n0, \"B\", \"M\", 1, 1, 1, 1, 1\r\n" + third + "\r\n******\r\n", 2,
         "Not A Stock Item: The Item Number Is Not 1 To 32767"},
        {"negative number", first + "\r\n-2, \"B\", \"M\", 1, 1, 1, 1, 1\r\n" + third + "\r\n******\r\n", 2,
         "Not A Stock Item: The Item Number Is Not 1 To 32767"},
        {"number beyond an Integer", first + "\r\n40000, \"B\", \"M\", 1, 1, 1, 1, 1\r\n" + third + "\r\n", 2,
         "Not A Stock Item: The Item Number Is Not 1 To 32767"},
        {"a text first", first + "\r\nPlate, \"B\", \"M\", 1, 1, 1, 1, 1\r\n" + third + "\r\n******\r\n", 2,
         "Not A Stock Item: The Item Number Is Not 1 To 32767"},
        {"a text for a size", first + "\r\n2, \"B\", \"M\", 1, wide, 1, 1, 1\r\n******\r\n", 2,
         "Not A Stock Item: Field 5 Is Not A Number"},
        {"an empty line", first + "\r\n\r\n" + third + "\r\n******\r\n", 2, "Not A Stock Item: It Is Empty"},
        {"random bytes", first + "\r\n\x8e\x11\xf3, \x02\r\n******\r\n", 2,
         "Not A Stock Item: It Holds A Control Character"},
        {"an item cut off by the end of the file", first + "\r\n3, \"C\", \"M\", 1, 1", 2,
         "Not A Stock Item: It Has 5 Fields, Not 8"},
        {"no end marker", first + "\r\n", 2, "Stock List Is Cut Short: It Has No End Line \"******\""},
    };
    for (const Case& c : cases) {
        ASSERT_TRUE(ReplaceFile(list, c.bytes));
        const Status fault = StockListFault(list);
        EXPECT_EQ(fault.Line, c.line) << c.name;
        EXPECT_EQ(fault.Cause, c.cause) << c.name;
        EXPECT_TRUE(Ids().empty()) << c.name;
        const Status saved = SaveStockItem(list, Item(2, "B"));
        // The refused save gives the same text as the fault itself, so the user learns which line
        // to mend.
        EXPECT_EQ(saved.Text(), fault.Text()) << c.name;
        EXPECT_FALSE(DeleteStockItem(list, 1)) << c.name;
        // The bytes are compared, not the lines, so a changed line end would show up as well.
        EXPECT_EQ(ReadFileBytes(list).value_or(""), c.bytes) << c.name;
    }
    // After the end marker nothing is read, and the next change leaves it out.
    ASSERT_TRUE(ReplaceFile(list, first + "\r\n******\r\n" + third + "\r\n******\r\n"));
    EXPECT_TRUE(StockListFault(list));
    EXPECT_EQ(Ids(), std::vector<std::int16_t>{1});
    ASSERT_TRUE(SaveStockItem(list, Item(2, "B")));
    EXPECT_EQ(Got(), (Lines{first, StockItemLine(Item(2, "B")), "******"}));
}

TEST_F(StockListTest, TheListBoxFillMarksOneItemAndSetsTheCurrentEntry) {
    Put({StockItemLine(Item(4, " Four ")), StockItemLine(Item(1, "One")), StockItemLine(Item(2, "Two")), "******"});
    const std::vector<StockListEntry> all = {{"Four", 4}, {"One", 1}, {"Two", 2}};
    struct Case {
        const char* name;
        std::int16_t mark;
        bool include;
        int mode;
        std::vector<StockListEntry> entries;
        int selected;
    } cases[] = {
        {"nothing current", 0, true, 0, all, -1},
        {"the first current", 0, true, 1, all, 0},
        {"no marked item, mode 2", 0, true, 2, all, -1},
        {"the marked item current", 1, true, 2, all, 1},
        {"the marked item left out", 1, false, 2, {{"Four", 4}, {"Two", 2}}, -1},
        {"left out, the first current", 4, false, 1, {{"One", 1}, {"Two", 2}}, 0},
    };
    for (const Case& c : cases) {
        const StockListFill fill = FillStockList(list, c.mark, c.include, c.mode);
        EXPECT_EQ(fill.Entries, c.entries) << c.name;
        EXPECT_EQ(fill.Selected, c.selected) << c.name;
    }
    // Reading starts at index 2, so the two items already there stay untouched. The result counts
    // the 3 items read, while the vector grows to 2 + 3 = 5.
    std::vector<StockItem> items(2);
    EXPECT_EQ(ReadStockItems(list, 2, items), 3);
    ASSERT_EQ(items.size(), 5u);
    EXPECT_EQ(items[0], StockItem{});
    EXPECT_EQ(items[2].Id, 4);
    EXPECT_EQ(items[2].Description, "Four");
    EXPECT_EQ(items[4].Id, 2);
}

TEST_F(StockListTest, AMissingListIsEmptyAndTheFirstSaveMakesIt) {
    EXPECT_TRUE(StockItems(list).empty());
    // A missing file is no fault here, unlike a file without its end line.
    EXPECT_EQ(NextFreeStockId(list), 1);
    ASSERT_TRUE(SaveStockItem(list, Item(1, "A")));
    EXPECT_EQ(Got(), (Lines{StockItemLine(Item(1, "A")), "******"}));
}

TEST_F(StockListTest, AListFoundInAnotherLetterCaseIsTheOneRewritten) {
    // Where letter case counts in file names, STOCK.LST and Stock.lst are two names. The list must
    // be found under the first and written back to it.
    const std::string other = dir / "STOCK.LST";
    ASSERT_TRUE(WriteTextLines(other, {StockItemLine(Item(1, "A")), "******"}));
    EXPECT_EQ(Ids(), std::vector<std::int16_t>{1});
    ASSERT_TRUE(SaveStockItem(list, Item(2, "B")));
    // Two items and the end line make three lines.
    EXPECT_EQ(ReadTextLines(other).value_or(Lines{}).size(), 3u);
    std::vector<std::string> names;
    for (const DirEntry& e : ListDirectory(dir.Path())) names.push_back(e.name);
    // A second file here would split the stock between two lists.
    EXPECT_EQ(names, std::vector<std::string>{"STOCK.LST"});
}

TEST_F(StockListTest, AFailedWriteLeavesTheOldListWholeAndSaysWhy) {
    Put({StockItemLine(Item(1, "A")), StockItemLine(Item(2, "B")), "******"});
    const std::string before = ReadFileBytes(list).value_or("");
    {
        // Sixteen bytes are less than one item line, so both the save and the delete fail while
        // writing. The inner block ends the limit before the file is compared.
        FileSizeLimit limit(16);
        const Status saved = SaveStockItem(list, Item(3, "C"));
        EXPECT_FALSE(saved.Ok);
        EXPECT_EQ(saved.File, list);
        EXPECT_EQ(saved.Cause, "Cannot Write File");
        // The cause is the program's own text and is compared exactly; the system's reason is only
        // required to be there.
        EXPECT_FALSE(saved.SystemCause.empty());
        const Status deleted = DeleteStockItem(list, 1);
        EXPECT_FALSE(deleted.Ok);
        EXPECT_EQ(deleted.File, list);
    }
    EXPECT_EQ(ReadFileBytes(list).value_or(""), before);
    // No temporary is left beside it, and no "Stock.tmp" is ever made.
    std::vector<std::string> names;
    for (const DirEntry& e : ListDirectory(dir.Path())) names.push_back(e.name);
    EXPECT_EQ(names, std::vector<std::string>{"Stock.lst"});
}

TEST_F(StockListTest, ItemsTheLineFormatCannotHoldAreRefused) {
    Put({StockItemLine(Item(1, "A")), "******"});
    const std::string before = ReadFileBytes(list).value_or("");
    StockItem quoteInMaterial = Item(3, "C");
    quoteInMaterial.Material = "Odd\"Name";
    // A double quote would end the quoted text early, a line break would split the item over two
    // lines, and 0 and -1 lie outside the item numbers 1 to 32767. Writing any of these would give
    // a list that cannot be read back.
    for (const StockItem& item : {Item(2, "12\" sheet"), Item(2, "two\nlines"), quoteInMaterial, Item(0, "zero"),
                                  Item(-1, "minus")}) {
        const Status saved = SaveStockItem(list, item);
        EXPECT_FALSE(saved.Ok) << item.Description;
        EXPECT_EQ(saved.File, list) << item.Description;
    }
    // Compared once after the loop, as a single write by any of the refused saves would show.
    EXPECT_EQ(ReadFileBytes(list).value_or(""), before);
    EXPECT_TRUE(IsStockText("2500x1250, offcut (X)"));
    EXPECT_FALSE(IsStockText("12\" sheet"));
}

}  // namespace
}  // namespace tarnivex::test

namespace tarnivex::test {
namespace {

// Two programs changing the list at once, meeting at the replace: each change is kept. A new
// item is numbered when it is saved, so two windows that both saw number 2 free do not take it
// both (the second would replace the first by number).
TEST_F(StockListTest, TwoChangesSavedAtOnceAreBothKept) {
    const struct {
        const char* what;
        std::function<Status()> first;
        std::function<Status()> second;
        std::vector<std::string> kept;  // descriptions, in list order
    } cases[] = {
        {"two new items numbered alike before saving",
         [&] {
             // The number is only a proposal taken before saving; the list may have changed by the
             // time the item is added.
             StockItem item = Item(NextFreeStockId(list), "Sheet A");
             return AddStockItem(list, item);
         },
         [&] {
             StockItem item = Item(NextFreeStockId(list), "Sheet B");
             return AddStockItem(list, item);
         },
         {"Old", "Sheet A", "Sheet B"}},
        {"an edit and a new item", [&] { return SaveStockItem(list, Item(1, "Old, edited")); },
         [&] {
             StockItem item = Item(2, "Sheet B");
             return AddStockItem(list, item);
         },
         {"Old, edited", "Sheet B"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Put({StockItemLine(Item(1, "Old")), "******"});
        // The two saves run as processes of their own, so each reports its result as an exit code,
        // 0 for success.
        const test::RivalEnds ends = test::RunRivalSaves([&] { return c.first() ? 0 : 1; },
                                                         [&] { return c.second() ? 0 : 1; });
        // A default ProcessEnd means exit code 0 and no signal, so a save that was refused or
        // killed fails here.
        EXPECT_EQ(ends.First, ProcessEnd{});
        EXPECT_EQ(ends.Second, ProcessEnd{});
        std::vector<std::string> kept;
        std::set<std::int16_t> numbers;
        for (const StockItem& item : StockItems(list)) {
            kept.push_back(item.Description);
            numbers.insert(item.Id);
        }
        // The order is fixed: what the first program saved stands before what the second added.
        EXPECT_EQ(kept, c.kept);
        // A set drops repeated values, so it is smaller than the list as soon as two items share a
        // number.
        EXPECT_EQ(numbers.size(), kept.size()) << "two items share a number";
    }
}

TEST_F(StockListTest, ADescriptionAddedMeanwhileIsRefusedNotDoubled) {
    Put({StockItemLine(Item(1, "Sheet A")), "******"});
    // Number 2 is free, so only the description can be the reason for the refusal.
    StockItem item = Item(2, "Sheet A");
    const Status added = AddStockItem(list, item);
    EXPECT_FALSE(added);
    EXPECT_NE(added.Text().find("Sheet Description Already Exists !"), std::string::npos) << added.Text();
    EXPECT_EQ(Ids(), std::vector<std::int16_t>{1});
}

}  // namespace
}  // namespace tarnivex::test
