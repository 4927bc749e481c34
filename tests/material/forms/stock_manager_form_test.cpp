/*
 * Drives the StockManager window through its menu actions, boxes and buttons, then checks the
 * controls, the messages collected by ui and the stock list on disk. A typical test opens a mode
 * from the menu, fills the definition frame or picks rows, presses Ok and compares the file with
 * lines from StockItemLine or items read back by StockItems. Answers are queued with ui.Answer
 * before the click that raises the message, and ui.messages is cleared before a later step counts
 * its own. The list ends with a "******" line, so n items read as n + 1 lines.
 */
#include <QAction>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>

#include <limits>
#include <memory>

#include "platform/qt/qt_text.h"
#include "dialog_fixture.h"
#include "fixtures/file_size_limit.h"
#include "fixtures/forked_child.h"
#include "material/forms/stock_manager.h"
#include "material/stock_list.h"
#include "platform/files.h"

namespace tarnivex::test {
namespace {

using Lines = std::vector<std::string>;

std::string Text(const QLineEdit* edit) { return FromQString(edit->text()); }
std::string Text(const QComboBox* box) { return FromQString(box->currentText()); }

// Adds the rows with exactly these texts to the selection. A text that is missing or occurs twice
// fails the assertion, which leaves only this helper: the calling test runs on with fewer rows
// selected.
void SelectRows(QListWidget* list, const std::vector<std::string>& texts) {
    for (const std::string& text : texts) {
        const auto found = list->findItems(ToQString(text), Qt::MatchExactly);
        ASSERT_EQ(found.size(), 1) << text;
        found[0]->setSelected(true);
    }
}

// What the user puts into the definition frame.
struct Definition {
    std::string material = "Mild Steel";
    std::string x = "2500";
    std::string y = "1250";
    // 1 chooses the X option and 2 the Y option; Define leaves the options alone for other values.
    int grain = 1;
    std::string quantity = "10";
    // Left empty, the form builds one from size, material and grain, for these defaults "2500x1250
    // Mild Steel (X)".
    std::string description;
};

// Gives a test a loaded and visible window over two materials, with the path of its stock list at
// hand.
class StockManagerTest : public DialogTest {
protected:
    void SetUp() override {
        // The materials are written before the form loads. Their thicknesses, 1.5 and 0.8, come
        // back as the fourth field of the stored lines, which is how a test sees that the right
        // material was looked up.
        const std::string materials = tree.DataDirectory() + "Material/PUNCH1/";
        ASSERT_TRUE(MakeDirectories(materials));
        for (const auto& [name, thickness] : {std::pair{"Mild Steel", "1.5"}, std::pair{"Brass", "0.8"}})
            ASSERT_TRUE(WriteTextLines(materials + name + ".mtl",
                                       {std::string("Description : ") + name, "Type Code : 0",
                                        std::string("Thickness (mm) : ") + thickness, "******"}));
        window = std::make_unique<StockManager>(suite, ui);
        const Status loaded = window->Form_Load();
        ASSERT_TRUE(loaded.Ok) << loaded.Text();
        list = suite.StockListPath;
        // A child widget counts as visible only when its window is shown, so without this the
        // isVisible checks on the frames would fail even for an open frame.
        window->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
    }

    // Replaces the list behind the back of a form that has already loaded; the tests then rely on
    // the form reading the file again when a mode is opened or an item is saved.
    void PutList(const Lines& lines) const { ASSERT_TRUE(WriteTextLines(list, lines)); }
    // A list that cannot be read becomes a "<missing>" line, so the comparison fails with a
    // readable difference.
    Lines Got() const { return ReadTextLines(list).value_or(Lines{"<missing>"}); }

    // True only if the File menu and the three stock actions are all in the asked state.
    // MenusEnabled(false) therefore says more than !MenusEnabled(true): a mixture fails both ways
    // of asking.
    bool MenusEnabled(bool enabled) const {
        for (const QAction* a : {window->FileMenu->menuAction(), window->AddStock, window->EditStock, window->DeleteStock})
            if (a->isEnabled() != enabled) return false;
        return true;
    }

    // Fills the open definition frame and presses Ok.
    void Define(const Definition& d) {
        // findText gives -1 for a text that is not in the list, which clears the choice; an empty
        // material relies on this to stand for "nothing selected".
        window->MaterialList->setCurrentIndex(window->MaterialList->findText(ToQString(d.material)));
        window->DescriptionBox->setText(ToQString(d.description));
        // Setting the text skips the key filter of the size boxes, so that texts such as "abc" or
        // "-2500" can reach the checks behind Ok.
        window->SizeCombo[1]->setEditText(ToQString(d.x));
        window->SizeCombo[2]->setEditText(ToQString(d.y));
        // Only elements 1 and 2 are used as options, so other numbers must not become an index.
        if (d.grain == 1 || d.grain == 2) window->GrainOption[static_cast<std::size_t>(d.grain)]->setChecked(true);
        window->QuantBox->setText(ToQString(d.quantity));
        // The click runs the form's handler before it returns, so an answer to an expected message
        // has to be queued by now.
        window->DefOk->click();
    }
    void Add(const Definition& d) {
        window->AddStock->trigger();
        Define(d);
    }
    // One message is expected: it is answered with OK.
    void ExpectRefusal(const std::string& text, QWidget* focus) {
        // Exactly one message may be waiting; one left over from an earlier step fails here as
        // well.
        ASSERT_EQ(ui.Texts(), Lines{text});
        EXPECT_TRUE(ui.messages.back().beep);
        EXPECT_EQ(ui.messages.back().icon, MessageIcon::Exclamation);
        EXPECT_EQ(window->focusWidget(), focus);
        EXPECT_TRUE(window->DefineFrame->isVisible());
        EXPECT_TRUE(MenusEnabled(false));
        // Emptied so that the next refusal in the same test can again be compared as the only
        // message.
        ui.messages.clear();
    }

    std::unique_ptr<StockManager> window;
    std::string list;
};

// A file beside the list whose name looks like what a killed rewrite left is the user's: the
// next start leaves it.
TEST_F(StockManagerTest, TheStartLeavesEveryFileBesideTheList) {
    // Yields the number of a process that really existed and has ended: the child returns at once
    // and Wait collects it before the number goes into a file name.
    ForkedChild gone([] { return 0; });
    const int dead = gone.Pid();
    ASSERT_EQ(gone.Wait(), ProcessEnd{});
    const std::string left = JoinPath(ParentPath(list), "Stock.lst.tmp" + std::to_string(dead) + "-AbC123");
    ASSERT_TRUE(ReplaceFile(left, "the user's"));
    // The next start, in a process of its own.
    ForkedChild start([&] { return window->Form_Load().Ok ? 0 : 1; });
    // The child loads the form in its own copy of the memory, so only its exit status comes back,
    // 0 for a good load. What it did to the directory is checked on the disk.
    EXPECT_EQ(start.Wait(), ProcessEnd{});
    EXPECT_EQ(ReadFileBytes(left).value_or(""), "the user's");
    EXPECT_TRUE(FileExists(list));
}

TEST_F(StockManagerTest, ItOpensIdleWithBothFramesHidden) {
    EXPECT_EQ(window->windowTitle(), "Stock Manager");
    EXPECT_EQ(window->FileMenu->title(), "&File");
    EXPECT_EQ(window->Exit->text(), "E&xit");
    EXPECT_EQ(window->AddStock->text(), "&Add New Stock");
    EXPECT_EQ(window->EditStock->text(), "&Edit Stock");
    EXPECT_EQ(window->DeleteStock->text(), "Delete Stock");
    EXPECT_FALSE(window->DefineFrame->isVisible());
    EXPECT_FALSE(window->ListFrame->isVisible());
    EXPECT_EQ(window->ListFrame->title(), "Sheet Stock");
    EXPECT_EQ(FromQString(window->StatusBar->text()), " " + suite.MachineDescription);
    EXPECT_EQ(window->StatusBar->alignment(), Qt::AlignRight | Qt::AlignVCenter);
    EXPECT_TRUE(MenusEnabled(true));
    // The mode is 0 when idle, 1 while adding, 2 while editing and 3 while deleting; cancelling an
    // add brings it back to 0.
    EXPECT_EQ(window->StockMode, 0);
    // A list without items is still a file with its closing line.
    EXPECT_EQ(Got(), Lines{"******"});
}

TEST_F(StockManagerTest, AddingOffersTheMaterialsAndTheStandardLengths) {
    window->AddStock->trigger();
    EXPECT_EQ(window->StockMode, 1);
    EXPECT_TRUE(window->DefineFrame->isVisible());
    EXPECT_EQ(window->DefineFrame->title(), "Add New Stock Item");
    EXPECT_FALSE(window->ListFrame->isVisible());
    EXPECT_TRUE(MenusEnabled(false));
    // "Default" stands before the sorted names and has no material file in SetUp.
    EXPECT_EQ(Items(window->MaterialList), (Lines{"Default", "Brass", "Mild Steel"}));
    EXPECT_EQ(window->MaterialList->currentIndex(), -1);
    EXPECT_EQ(Items(window->SizeCombo[1]), (Lines{"4000", "3000", "2500", "2000", "1500", "1250", "1000", "750", "500"}));
    EXPECT_EQ(Items(window->SizeCombo[2]), (Lines{"2000", "1500", "1250", "1000", "750", "500"}));
    // The starting "0" is no usable size: Ok refuses it, so the user has to enter both.
    EXPECT_EQ(Text(window->SizeCombo[1]), "0");
    EXPECT_EQ(Text(window->SizeCombo[2]), "0");
    EXPECT_TRUE(window->GrainOption[1]->isChecked());
    EXPECT_EQ(Text(window->QuantBox), "0");
    EXPECT_EQ(Text(window->DescriptionBox), "");
    EXPECT_EQ(window->focusWidget(), window->MaterialList);

    window->DefCncl->click();
    EXPECT_FALSE(window->DefineFrame->isVisible());
    EXPECT_TRUE(MenusEnabled(true));
    EXPECT_EQ(window->StockMode, 0);
    EXPECT_EQ(Got(), Lines{"******"});
}

// The quantity is cut to a whole number, loses its sign and stops at 2147483647: "12.7" gives 12,
// "-3" gives 3, "99999999999" and "-1e20" give the limit, and an empty text gives 0. Sizes are
// stored as typed but rounded in a built description, so 3000.4 by 1500.5 reads "3000x1500". A
// typed description loses its outer blanks.
TEST_F(StockManagerTest, AnEmptyDescriptionIsBuiltAndTheQuantityMadeAWholePositiveNumber) {
    struct Case {
        Definition definition;
        std::string line;
    } cases[] = {
        {{"Mild Steel", "2500", "1250", 1, "12.7", ""}, R"-(1, "2500x1250  Mild Steel (X)", "Mild Steel", 1.5, 2500, 1250, 1, 12)-"},
        {{"Brass", " 3000.4 ", "1500.5", 2, "-3", ""}, R"-(2, "3000x1500  Brass (Y)", "Brass", 0.8, 3000.4, 1500.5, 2, 3)-"},
        {{"Brass", "1000", "500", 2, "99999999999", "  Offcut, brass  "}, R"-(3, "Offcut, brass", "Brass", 0.8, 1000, 500, 2, 2147483647)-"},
        {{"Mild Steel", "500", "500", 1, "", "Empty"}, R"-(4, "Empty", "Mild Steel", 1.5, 500, 500, 1, 0)-"},
        {{"Default", "750", "750", 1, "-1e20", "Huge"}, R"-(5, "Huge", "Default", 0, 750, 750, 1, 2147483647)-"},
    };
    // The cases add to one list, so their lines carry the numbers 1 to 5 and the file has to match
    // as a whole at the end.
    Lines expected;
    for (const Case& c : cases) {
        Add(c.definition);
        EXPECT_TRUE(ui.messages.empty()) << c.line;
        EXPECT_FALSE(window->DefineFrame->isVisible()) << c.line;
        EXPECT_TRUE(MenusEnabled(true)) << c.line;
        expected.push_back(c.line);
    }
    // The built description is shown in its box too.
    EXPECT_EQ(Text(window->DescriptionBox), "Huge");
    expected.push_back("******");
    EXPECT_EQ(Got(), expected);
    // Only the leading number counts: the blank before it is skipped, the fraction cut and the
    // letters ignored.
    EXPECT_EQ(StockQuantityOf(" 7.9xyz"), 7);
    // Halves go to the even neighbour, so 2500.5 goes down to 2500 and 1249.5 up to 1250. A grain
    // of 0 adds no "(X)" or "(Y)".
    EXPECT_EQ(BuiltStockDescription(2500.5f, 1249.5f, "Mild Steel", 0), "2500x1250  Mild Steel");
}

TEST_F(StockManagerTest, BadInputKeepsTheFrameOpenWithTheFocusOnTheField) {
    // A StockItem is filled with the two sizes before the thickness, while the stored line has the
    // thickness before the sizes. Swapping them here compiles without complaint and describes
    // another sheet.
    PutList({StockItemLine({1, "Plate", "Brass", 2000, 1000, 0.8f, 1, 5}), "******"});
    window->AddStock->trigger();
    // A bad Y size also sends the focus to SizeCombo[1], the X box. 1e39 fits a Double but exceeds
    // the largest Single, about 3.4e38. " Plate " counts as taken because the outer blanks go
    // before the comparison.
    struct Case {
        const char* name;
        Definition definition;
        std::string message;
        QWidget* focus;
    } cases[] = {
        {"no material", {"", "2500", "1250", 1, "1", "A"}, kMaterialMustBeSelected, window->MaterialList},
        {"size 0", {"Brass", "0", "1250", 1, "1", "A"}, kInvalidSheetSize, window->SizeCombo[1]},
        {"Y size empty", {"Brass", "2500", "", 1, "1", "A"}, kInvalidSheetSize, window->SizeCombo[1]},
        {"negative size", {"Brass", "-2500", "1250", 1, "1", "A"}, kInvalidSheetSize, window->SizeCombo[1]},
        {"no number", {"Brass", "abc", "1250", 1, "1", "A"}, kInvalidSheetSize, window->SizeCombo[1]},
        {"an exponent beyond a Double", {"Brass", "2500", "1e999", 1, "1", "A"}, kInvalidSheetSize, window->SizeCombo[1]},
        {"beyond a Single", {"Brass", "1e39", "1250", 1, "1", "A"}, kInvalidSheetSize, window->SizeCombo[1]},
        {"a double quote", {"Brass", "2500", "1250", 1, "1", "12\" plate"},
         std::string(kInvalidSheetDescription) + "\n" + kStockTextRule, window->DescriptionBox},
        {"a description taken", {"Mild Steel", "2500", "1250", 1, "1", " Plate "}, kSheetDescriptionExists, window->DescriptionBox},
    };
    // The frame is opened once, before the loop: a refusal leaves it open in mode 1, and Define
    // fills in the whole definition again for the next case.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ui.Answer(MessageAnswer::Ok);
        Define(c.definition);
        ExpectRefusal(c.message, c.focus);
        EXPECT_EQ(window->StockMode, 1);
    }
    EXPECT_EQ(Got(), (Lines{StockItemLine({1, "Plate", "Brass", 2000, 1000, 0.8f, 1, 5}), "******"}));
    // Letter case makes another description.
    Define({"Mild Steel", "2500", "1250", 1, "1", "plate"});
    EXPECT_TRUE(ui.messages.empty());
    // "Plate", "plate" and the closing line.
    EXPECT_EQ(Got().size(), 3u);
}

// A description is stored as it was typed, accented letters and all; a character the suite's
// single-byte texts cannot hold ("Blech 5€/kg" was saved as "Blech 5?/kg") stays in the box and
// Ok refuses the description with the rule, storing nothing.
TEST_F(StockManagerTest, ADescriptionIsStoredAsTypedOrRefusedWithTheRule) {
    window->AddStock->trigger();
    const QString typed = QString::fromUtf8("Blech 5\u20ac/kg \u03a9");
    Define({"Brass", "2500", "1250", 1, "1", ""});
    // One plain item is stored first, so that the refusal below has a known list to leave
    // unchanged.
    ASSERT_EQ(Got().size(), 2u);
    window->AddStock->trigger();
    window->MaterialList->setCurrentIndex(window->MaterialList->findText("Brass"));
    window->SizeCombo[1]->setEditText("2000");
    window->SizeCombo[2]->setEditText("1000");
    window->QuantBox->setText("1");
    window->DescriptionBox->setFocus();
    window->DescriptionBox->clear();
    // Sends the text as keystrokes, so it passes whatever the box does with typed characters;
    // setText would skip that.
    TypeKeys(window->DescriptionBox, typed);
    EXPECT_EQ(window->DescriptionBox->text(), typed);
    ui.Answer(MessageAnswer::Ok);
    window->DefOk->click();
    ExpectRefusal(std::string(kInvalidSheetDescription) + "\n" + kSingleByteTextRule, window->DescriptionBox);
    EXPECT_EQ(window->DescriptionBox->text(), typed);
    EXPECT_EQ(Got().size(), 2u);

    // The literal is split because a hex escape takes in all hex digits that follow: unsplit, the
    // final "e" would become part of the number after "\x".
    const std::string accented = "T\xf4le inoxyd\xe9" "e";  // Latin-1, as the list holds it
    window->DescriptionBox->clear();
    TypeKeys(window->DescriptionBox, ToQString(accented));
    // The frame is still open from the refusal with its material, sizes and quantity, so only the
    // description is new for this second try.
    window->DefOk->click();
    EXPECT_TRUE(ui.messages.empty());
    ASSERT_EQ(Got().size(), 3u);
    EXPECT_EQ(Got()[1], StockItemLine({2, accented, "Brass", 2000, 1000, 0.8f, 1, 1}));
}

TEST_F(StockManagerTest, ASecondItemWithTheSameDescriptionIsRefused) {
    // Both adds use the same defaults and leave the description empty, so the clash is between two
    // built texts.
    Add({});
    ui.Answer(MessageAnswer::Ok);
    Add({});
    ExpectRefusal(kSheetDescriptionExists, window->DescriptionBox);
    // The built text stays in the box after the refusal, where the user can change it.
    EXPECT_EQ(Text(window->DescriptionBox), "2500x1250  Mild Steel (X)");
    window->DefCncl->click();
    EXPECT_EQ(Text(window->SizeCombo[1]), "0");
    EXPECT_EQ(Text(window->SizeCombo[2]), "0");
    EXPECT_EQ(Got().size(), 2u);
}

TEST_F(StockManagerTest, NumbersStartAtOneAndFreedNumbersAreTakenAgain) {
    Add({.description = "A"});
    Add({.description = "B"});
    window->DeleteStock->trigger();
    SelectRows(window->StockList[2], {"A"});
    // Two answers are needed for one click: Yes for the question and Ok for the report that
    // follows.
    ui.Answer(MessageAnswer::Yes);
    ui.Answer(MessageAnswer::Ok);
    window->ListOk->click();
    Add({.description = "C"});
    const std::vector<StockItem> items = StockItems(list);
    ASSERT_EQ(items.size(), 2u);
    // "B" keeps number 2 and moves up to the first line, while "C" takes the freed number 1 and
    // goes to the end. The numbers therefore say nothing about the order in the file.
    EXPECT_EQ(items[0].Id, 2);
    EXPECT_EQ(items[1].Id, 1);
    EXPECT_EQ(items[1].Description, "C");
}

// Starts with five stored items whose numbers are out of order, so that row, place in the file and
// item number cannot be mistaken for one another.
class StockManagerListTest : public StockManagerTest {
protected:
    void SetUp() override {
        // Has to come first: it sets the path that PutList writes to.
        StockManagerTest::SetUp();
        PutList({StockItemLine(items[0]), StockItemLine(items[1]), StockItemLine(items[2]), StockItemLine(items[3]),
                 StockItemLine(items[4]), "******"});
    }
    // Also the model of the expected file: a test changes its own copy and compares the whole list
    // with it. "Odd grain" has a grain outside 1 and 2, "Gone" names a material without a file,
    // and "Last" has a quantity of 0.
    std::vector<StockItem> items = {
        {5, "Plate", "Brass", 2000, 1000, 0.8f, 2, 5},
        {2, "Sheet", "Mild Steel", 2500, 1250.5f, 1.5f, 1, 100000},
        {7, "Odd grain", "Mild Steel", 3000, 1500, 1.5f, 7, 1},
        {3, "Gone", "Copper", 1000, 1000, 2, 1, 3},
        {1, "Last", "Brass", 500, 500, 0.8f, 1, 0},
    };
};

TEST_F(StockManagerListTest, TheListsOfferEveryItemInFileOrder) {
    window->EditStock->trigger();
    // StockList[1] is the list for editing and StockList[2] the one for deleting; they share the
    // frame and only one shows.
    QListWidget* edit = window->StockList[1];
    EXPECT_EQ(window->StockMode, 2);
    EXPECT_EQ(window->ListFrame->title(), "Edit Sheet Stock");
    EXPECT_TRUE(edit->isVisible());
    EXPECT_FALSE(window->StockList[2]->isVisible());
    EXPECT_EQ(Items(edit), (Lines{"Plate", "Sheet", "Odd grain", "Gone", "Last"}));
    // Editing opens with the first row current, while deleting below opens with nothing selected.
    EXPECT_EQ(edit->currentRow(), 0);
    EXPECT_EQ(window->StockItemCount, 5);
    EXPECT_EQ(window->StockItems, items);
    EXPECT_TRUE(MenusEnabled(false));
    window->ListCncl->click();
    EXPECT_FALSE(window->ListFrame->isVisible());
    EXPECT_EQ(window->ListFrame->title(), "Sheet Stock");
    EXPECT_EQ(edit->count(), 0);
    EXPECT_TRUE(MenusEnabled(true));

    window->DeleteStock->trigger();
    QListWidget* del = window->StockList[2];
    EXPECT_EQ(window->StockMode, 3);
    EXPECT_EQ(window->ListFrame->title(), "Delete Sheet Stock");
    EXPECT_TRUE(del->isVisible());
    EXPECT_FALSE(edit->isVisible());
    EXPECT_EQ(del->selectionMode(), QAbstractItemView::MultiSelection);
    EXPECT_EQ(Items(del), (Lines{"Plate", "Sheet", "Odd grain", "Gone", "Last"}));
    EXPECT_TRUE(del->selectedItems().isEmpty());
}

TEST_F(StockManagerListTest, AnEditShowsTheItemAndKeepsItsNumberAndPlace) {
    window->EditStock->trigger();
    // Row 1 is "Sheet", whose number is 2.
    window->StockList[1]->setCurrentRow(1);
    window->ListOk->click();
    EXPECT_FALSE(window->ListFrame->isVisible());
    EXPECT_TRUE(window->DefineFrame->isVisible());
    EXPECT_EQ(window->focusWidget(), window->QuantBox);
    EXPECT_EQ(Text(window->MaterialList), "Mild Steel");
    EXPECT_EQ(Text(window->DescriptionBox), "Sheet");
    EXPECT_EQ(Text(window->SizeCombo[1]), "2500");
    EXPECT_EQ(Text(window->SizeCombo[2]), "1250.5");
    EXPECT_TRUE(window->GrainOption[1]->isChecked());
    EXPECT_EQ(Text(window->QuantBox), "100000");
    // The number and the old description are kept while the frame is open; the save below leaves
    // number 2 on the second line.
    EXPECT_EQ(window->EditId, 2);
    EXPECT_EQ(window->EditDescription, "Sheet");

    window->QuantBox->setText("42");
    window->GrainOption[2]->setChecked(true);
    window->DefOk->click();
    EXPECT_TRUE(ui.messages.empty());
    EXPECT_TRUE(MenusEnabled(true));
    items[1].Quantity = 42;
    items[1].Grain = 2;
    EXPECT_EQ(Got()[1], StockItemLine(items[1]));
    // Comparing the whole list shows that the other four items came through the rewrite unchanged.
    EXPECT_EQ(StockItems(list), items);
}

TEST_F(StockManagerListTest, AnEditCannotTakeAnotherItemsDescription) {
    window->EditStock->trigger();
    window->StockList[1]->setCurrentRow(0);
    window->ListOk->click();
    // This description belongs to the item with number 2, while the item being edited has number
    // 5.
    window->DescriptionBox->setText("Sheet");
    ui.Answer(MessageAnswer::Ok);
    window->DefOk->click();
    ExpectRefusal(kSheetDescriptionExists, window->DescriptionBox);
    EXPECT_EQ(window->StockMode, 2);
    // The frame is still in edit mode after the refusal, so the corrected text is saved to the
    // same item. Its comma lies inside the quotes of the stored line and does not split the field.
    window->DescriptionBox->setText("Plate, renamed");
    window->DefOk->click();
    items[0].Description = "Plate, renamed";
    EXPECT_EQ(StockItems(list), items);
}

TEST_F(StockManagerListTest, AnOddGrainShowsXAndAnUnlistedMaterialShowsNone) {
    window->EditStock->trigger();
    window->StockList[1]->setCurrentRow(2);
    window->ListOk->click();
    // The stored grain is 7 and the X option is merely what is shown. Cancelling stores nothing,
    // and the last comparison of this test still expects the 7.
    EXPECT_TRUE(window->GrainOption[1]->isChecked());
    window->DefCncl->click();

    window->EditStock->trigger();
    window->StockList[1]->setCurrentRow(3);
    window->ListOk->click();
    EXPECT_EQ(window->MaterialList->currentIndex(), -1);
    ui.Answer(MessageAnswer::Ok);
    window->DefOk->click();
    ExpectRefusal(kMaterialMustBeSelected, window->MaterialList);
    window->MaterialList->setCurrentIndex(window->MaterialList->findText("Brass"));
    window->DefOk->click();
    items[3].Material = "Brass";
    // Choosing a material brings its thickness along: the stored 2 becomes the 0.8 of Brass.
    items[3].Thickness = 0.8f;
    EXPECT_EQ(StockItems(list), items);
}

TEST_F(StockManagerListTest, OkInTheEditListWithoutAnEntryAsksForOne) {
    window->EditStock->trigger();
    window->StockList[1]->clearSelection();
    // The list opens with row 0 current, so the current row has to be taken away as well as the
    // selection.
    window->StockList[1]->setCurrentRow(-1);
    ui.Answer(MessageAnswer::Ok);
    window->ListOk->click();
    EXPECT_EQ(ui.Texts(), Lines{kNoStockItemSelected});
    EXPECT_TRUE(ui.messages[0].beep);
    EXPECT_TRUE(window->ListFrame->isVisible());
    EXPECT_FALSE(window->DefineFrame->isVisible());
    EXPECT_EQ(window->focusWidget(), window->StockList[1]);
}

TEST_F(StockManagerListTest, DeletingAsksNamingTheItemOrTheCountAndConfirms) {
    const Lines before = Got();
    window->DeleteStock->trigger();
    ui.Answer(MessageAnswer::Ok);
    window->ListOk->click();
    EXPECT_EQ(ui.Texts(), Lines{kNoStockItemsSelected});
    EXPECT_TRUE(ui.messages[0].beep);
    EXPECT_TRUE(window->ListFrame->isVisible());
    ui.messages.clear();

    SelectRows(window->StockList[2], {"Gone"});
    // Answering No closes the frame and gives the menus back but leaves the file as it was;
    // pressing Ok with nothing selected, as above, keeps the frame open.
    ui.Answer(MessageAnswer::No);
    window->ListOk->click();
    EXPECT_EQ(ui.Texts(), Lines{"Delete \"Gone\" ?"});
    EXPECT_EQ(ui.messages[0].buttons, MessageButtons::YesNo);
    // No is the default button, so a stray Enter does not delete.
    EXPECT_EQ(ui.messages[0].defaultButton, MessageAnswer::No);
    EXPECT_FALSE(window->ListFrame->isVisible());
    EXPECT_TRUE(MenusEnabled(true));
    EXPECT_EQ(Got(), before);
    ui.messages.clear();

    window->DeleteStock->trigger();
    SelectRows(window->StockList[2], {"Last", "Plate", "Odd grain"});
    ui.Answer(MessageAnswer::Yes);
    ui.Answer(MessageAnswer::Ok);
    window->ListOk->click();
    EXPECT_EQ(ui.Texts(), (Lines{"Delete 3 Stock Items ?", "3 Stock Items Deleted !"}));
    // The two remaining items keep their order in the file, whatever the order of the selection.
    EXPECT_EQ(Got(), (Lines{StockItemLine(items[1]), StockItemLine(items[3]), "******"}));
    ui.messages.clear();

    window->DeleteStock->trigger();
    SelectRows(window->StockList[2], {"Sheet"});
    ui.Answer(MessageAnswer::Yes);
    ui.Answer(MessageAnswer::Ok);
    window->ListOk->click();
    // One item is named in the question, several are only counted; the report gives a count in
    // both cases.
    EXPECT_EQ(ui.Texts(), (Lines{"Delete \"Sheet\" ?", "1 Stock Item Deleted !"}));
    EXPECT_EQ(Got(), (Lines{StockItemLine(items[3]), "******"}));
}

TEST_F(StockManagerListTest, AListThatCannotBeWrittenIsNamedAndStaysWhole) {
    const std::string before = ReadFileBytes(list).value_or("");
    {
        // Five items need more than 64 bytes, so both saves in this block fail. The limit ends
        // with the block, before the checks below.
        FileSizeLimit limit(64);
        ui.Answer(MessageAnswer::Ok);
        Add({.description = "New"});
        window->DeleteStock->trigger();
        SelectRows(window->StockList[2], {"Plate", "Sheet"});
        ui.Answer(MessageAnswer::Yes);
        ui.Answer(MessageAnswer::Ok);
        window->ListOk->click();
    }
    const Lines texts = ui.Texts();
    // The failed add, the question and the failed delete, with no "Deleted !" report after a save
    // that did not happen.
    ASSERT_EQ(texts.size(), 3u);
    EXPECT_EQ(texts[1], "Delete 2 Stock Items ?");
    for (const std::string& text : {texts[0], texts[2]}) {
        // Searching backwards from position 0 can match only at the start, so this tests for a
        // prefix.
        EXPECT_EQ(text.rfind(list + ": Cannot Write File", 0), 0u) << text;
        EXPECT_GT(text.size(), (list + ": Cannot Write File").size()) << "no cause: " << text;
    }
    EXPECT_EQ(ui.messages[0].title, "Tarnivex");
    EXPECT_EQ(ReadFileBytes(list).value_or(""), before);
    EXPECT_TRUE(MenusEnabled(true));
    EXPECT_FALSE(FileExists(suite.ProgramDirectory + "Stock.tmp"));
}

// A stock list of junk was listed as far as it could be read, without a word, and the next save
// wrote it anew from that. The program now names it as it opens, lists none of it and never
// writes over it.
TEST_F(StockManagerTest, AListThatCannotBeUsedIsNamedAtTheStartAndNeverWrittenOver) {
    // The first line is a good item and the second holds control characters, so the test can tell
    // "none of it is listed" from "listed up to the fault".
    const std::string junk = "1, \"Plate\", \"Mild Steel\", 1.5, 2500, 1250, 1, 4\r\n\x8f\x01Z\x7f, \x1b\r\n******\r\n";
    ASSERT_TRUE(ReplaceFile(list, junk));
    const std::string fault = list + ", line 2: Not A Stock Item: It Holds A Control Character";
    // A second suite with only the start directory and the variant set is loaded from the
    // beginning, as a new start of the program would be.
    Suite fresh;
    fresh.StartDirectory = suite.StartDirectory;
    fresh.Variant = suite.Variant;
    ui.Answer(MessageAnswer::Ok);
    StockManager again(fresh, ui);
    ASSERT_TRUE(again.Form_Load());
    ASSERT_EQ(ui.Texts(), Lines{"File Skipped :\n\n" + fault + "\n\nNothing is read from it, and it is left as it is."});
    EXPECT_TRUE(ui.messages[0].beep);
    again.show();
    again.EditStock->trigger();
    EXPECT_EQ(again.StockList[1]->count(), 0);
    again.ListCncl->click();
    ui.messages.clear();
    ui.Answer(MessageAnswer::Ok);
    again.AddStock->trigger();
    again.MaterialList->setCurrentIndex(again.MaterialList->findText("Mild Steel"));
    again.DescriptionBox->setText("New");
    again.SizeCombo[1]->setEditText("2500");
    again.SizeCombo[2]->setEditText("1250");
    again.QuantBox->setText("3");
    again.DefOk->click();
    // Saving names the same fault again, this time without the text about skipping the file.
    EXPECT_EQ(ui.Texts(), Lines{fault});
    EXPECT_EQ(ReadFileBytes(list).value_or(""), junk);
}

TEST_F(StockManagerTest, TheSizeBoxesTakeOnlyDigitsAndAPoint) {
    window->AddStock->trigger();
    QLineEdit* x = window->SizeCombo[1]->lineEdit();
    x->setFocus();
    // With the starting "0" selected, the first typed key replaces it.
    x->selectAll();
    QTest::keyClicks(x, "12a5.5-");
    EXPECT_EQ(Text(x), "125.5");
    // The "a" and the "-" are turned away with a beep each, which leaves "125.5" of the seven
    // keys.
    EXPECT_EQ(ui.beeps, 2);
    // Enter in a box is the frame's Ok.
    window->SizeCombo[2]->setEditText("1000");
    window->MaterialList->setCurrentIndex(window->MaterialList->findText("Brass"));
    QTest::keyClick(x, Qt::Key_Return);
    EXPECT_FALSE(window->DefineFrame->isVisible());
    // The description rounds 125.5 to the even 126 while the size field keeps 125.5. The quantity
    // is the untouched "0" of a new definition.
    EXPECT_EQ(Got().front(), R"-(1, "126x1000  Brass (X)", "Brass", 0.8, 125.5, 1000, 1, 0)-");
}

}  // namespace
}  // namespace tarnivex::test
