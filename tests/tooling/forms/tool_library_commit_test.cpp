// The tool library window committing what its lists and editors hand it: adding, editing and
// deleting tools, special tools, and the Tool Settings entry.
#include <filesystem>
#include <memory>

#include <QAction>
#include <QApplication>
#include <QGroupBox>
#include <QItemSelectionModel>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QScrollBar>
#include <QTableView>
#include <gtest/gtest.h>

#include "material/material_request.h"
#include "platform/qt/qt_text.h"
#include "common/text_format.h"
#include "fixtures/forked_child.h"
#include "fixtures/forms_app.h"
#include "fixtures/scripted_ui.h"
#include "fixtures/suite_tree.h"
#include "fixtures/temp_dir.h"
#include "platform/files.h"
#include "tooling/forms/editor_driver.h"
#include "tooling/forms/tool_library.h"
#include "tooling/forms/tool_list_panel.h"
#include "tooling/library_files.h"
#include "tooling/tool_commit.h"
#include "tooling/chosen_tools.h"

namespace tarnivex {
namespace {

// Builds a record whose first two dimensions both equal size and whose other two are zero, so a
// test can name a tool by one number and find it again through Dims[0]. An empty name falls back
// to the name of the shape; the special tools, which are told apart by name, pass their own.
ToolRecord Tool(char letter, float size, const std::string& name = "") {
    ToolRecord t;
    t.ShapeCode = std::string(1, letter);
    t.ShapeName = FixedName(name.empty() ? ShapeNameOf(letter) : name);
    t.Dims = {size, size, 0, 0};
    t.Stations[0] = {1, 20};
    t.Angles[0] = 0;
    t.SettingsIndex = 1;
    return t;
}

// A default tool points at its tool by shape letter and by record number counted from 1, so
// DefaultOn("D", 4) means the fourth record of file D. The letter must not be an empty string,
// since its first character looks up the shape name.
DefaultToolRecord DefaultOn(const char* letter, int number) {
    DefaultToolRecord d;
    d.ToolNumber = static_cast<std::int16_t>(number);
    d.ShapeCode = letter;
    d.ShapeName = FixedName(ShapeNameOf(letter[0]));
    return d;
}

// Types into the editor's first box and confirms it.
test::EditorDriver::Action Confirm(const std::string& size) {
    // The size is captured by value because the action runs later, when the driver meets an open
    // editor, and by then the argument of Confirm is gone.
    return [size](ToolEditor& e) {
        e.DimBox[0]->setText(ToQString(size));
        e.InptOk_Click();
    };
}
void Cancel(ToolEditor& e) { e.InptCncl_Click(); }

// Runs the real window on a throwaway installation. A test calls Install first, because starting
// the window reads the configuration and machine files that it writes, and then Load. Library
// files may be written before or after Load, as long as they are there before the list that shows
// them is opened. Results are read back from the files on disk as well as from the window and its
// state.
class ToolLibraryCommit : public ::testing::Test {
protected:
    void SetUp() override {
        test::FormsApp();
        suite.StartDirectory = tree.ProgramDirectory();
    }
    // The stem is taken over first because the machine list and the tool folder below are both
    // named after it. A fatal gtest assertion needs a function returning void; when it fails it
    // leaves Install, not the test that called it.
    void Install(const test::MachineFiles& machine = test::MachineFiles{}) {
        stem = machine.stem;
        tree.WriteConfig();
        tree.WriteMachineList({"1, \"Machine\", " + stem + ", Kalvonis, Brevlon", "******"});
        tree.WriteMachineFiles(machine);
        tree.InstallPrograms({"Tarnidrw.exe", "Tarniprg.exe"});
        ASSERT_TRUE(MakeDirectories(tree.DataDirectory() + "Tools/" + stem));
    }
    // The loaded library once the window has started, else the one it will load.
    std::string Library() const {
        if (!suite.Material.ToolBase.empty()) return suite.Material.ToolBase;
        // The path ends in a dot on purpose: appending a shape letter, "dft" or "lkp" gives a file
        // of the library, such as "Full Library.A".
        return tree.DataDirectory() + "Tools/" + stem + "/Full Library.";
    }
    // Creates the window, starts it and shows it. Showing matters because Qt reports a child
    // widget as not visible while its window is hidden, which would make the checks on the panel's
    // frame meaningless. The start is checked with EXPECT, since a function that returns a value
    // cannot use a fatal gtest assertion.
    ToolLibrary& Load() {
        window = std::make_unique<ToolLibrary>(suite, state, ui);
        EXPECT_EQ(window->Form_Load().Outcome, ToolingStartOutcome::Started);
        window->show();
        QApplication::processEvents();
        return *window;
    }
    // One digit per switched menu, in the order of kSwitchedToolMenus, so a single string
    // comparison covers the whole set and a failure shows which position differs.
    std::string SwitchedState() const {
        std::string s;
        for (const auto key : kSwitchedToolMenus) s += window->MenuAction(std::string(key))->isEnabled() ? '1' : '0';
        return s;
    }
    // Reads the shape file afresh instead of asking the window, and keeps record order, so a
    // comparison with the result checks the sorting as well as the contents.
    std::vector<float> Sizes(char letter) const {
        std::vector<float> sizes;
        const auto records = ReadToolFile(Library() + letter);
        for (const ToolRecord& t : records.value()) sizes.push_back(t.Dims[0]);
        return sizes;
    }
    // The same for the special tools of file S, which are told apart by name. The blanks around a
    // stored name are trimmed so that it compares equal to the plain text.
    std::vector<std::string> Names() const {
        std::vector<std::string> names;
        const auto records = ReadToolFile(Library() + "S");
        for (const ToolRecord& t : records.value()) names.push_back(TrimBlanks(t.ShapeName));
        return names;
    }
    ToolListPanel& Panel() const { return *window->ToolPanel; }
    // Flips the selection of one row and leaves the other rows as they are, the way a click in a
    // multiple selection list does. The row also becomes the current one. Rows count from 0, while
    // the record numbers count from 1.
    void Toggle(int row) {
        Panel().ToolListMult->selectionModel()->setCurrentIndex(
            Panel().ToolListMult->model()->index(row, 0), QItemSelectionModel::Toggle | QItemSelectionModel::Rows);
    }
    // What must hold once a list or an editor is finished, whether by Ok, Cancel or a refusal: no
    // list mode, no record being edited, the panel hidden and the menus back. The eight ones fit a
    // punching machine; the routing machine keeps one menu off, so its test checks the state
    // itself.
    void ExpectIdle() {
        EXPECT_EQ(state.ToolListMode, kNoList);
        EXPECT_EQ(state.EditRecord, 0);
        EXPECT_FALSE(state.AddingTools);
        EXPECT_FALSE(Panel().ToolFrame->isVisible());
        EXPECT_EQ(SwitchedState(), "11111111");
    }

    test::TempDir dir;
    // Built from dir, so it has to be declared after it.
    test::SuiteTree tree{dir};
    std::string stem = "PUNCH1";
    Suite suite;
    ToolLibraryState state;
    test::ScriptedUi ui;
    // Declared last so that it is destroyed first, before the suite, state and ui it was
    // constructed with.
    std::unique_ptr<ToolLibrary> window;
};

TEST_F(ToolLibraryCommit, AddingThreeToolsThenCancellingLeavesThemSorted) {
    Install();
    ToolLibrary& w = Load();
    test::EditorDriver driver;
    // The editor comes back after each confirmed tool, so the queue needs a Cancel at its end to
    // leave the adding loop.
    driver.Then(Confirm("10"));
    driver.Then(Confirm("5"));
    driver.Then(Confirm("7.5"));
    driver.Then(Cancel);
    w.MenuAction("AddTool")->trigger();
    QApplication::processEvents();
    // Three confirmed editors and the cancelled one make four captions.
    EXPECT_EQ(driver.captions, std::vector<std::string>(4, "Add Diameter"));
    EXPECT_EQ(driver.unforeseen, 0);
    // Typed as 10, 5, 7.5 and found as 5, 7.5, 10: a new tool is inserted at its place in the
    // order, not appended.
    EXPECT_EQ(Sizes('A'), (std::vector<float>{5, 7.5f, 10}));
    // The one station entry was selected for every tool.
    EXPECT_EQ(ReadToolFile(Library() + "A").value()[0].Stations[0], (StationPair{1, 20}));
    ExpectIdle();
    EXPECT_TRUE(ui.messages.empty());

    // Cancelling the first editor adds nothing.
    driver.Then(Cancel);
    const std::string before = dir.Read("data/Tools/PUNCH1/Full Library.A");
    w.AddTool_Click();
    // The driver keeps counting across both runs, so the four captions from before and this one
    // make five.
    EXPECT_EQ(driver.captions.size(), 5u);
    EXPECT_EQ(dir.Read("data/Tools/PUNCH1/Full Library.A"), before);
    ExpectIdle();
}

TEST_F(ToolLibraryCommit, OkOnTheEditListOpensTheRouterEditorOnFileA) {
    test::MachineFiles router;
    router.stem = "ROUT1";
    router.typeCode = 45;
    Install(router);
    ToolLibrary& w = Load();
    // Written after the window has started; the list is read from the file when Edit Tool opens
    // it, so the two tools are still seen.
    ASSERT_TRUE(WriteToolFile(Library() + "A", {Tool('A', 6), Tool('A', 10)}));
    w.EditTool_Click();
    EXPECT_EQ(state.ToolListMode, kEditList);
    // Record numbers count from 1, while the current row checked next counts from 0.
    EXPECT_EQ(Panel().ToolListRecords(), (std::vector<int>{1, 2}));
    EXPECT_EQ(Panel().EditList().CurrentRow(), 0);
    test::EditorDriver driver;
    driver.Then([](ToolEditor& e) {
        EXPECT_EQ(FromQString(e.DimBox[0]->text()), "6");
        e.DimBox[0]->setText("12");
        e.InptOk_Click();
    });
    Panel().ToolOk->click();
    EXPECT_EQ(ui.beeps, 0);
    EXPECT_EQ(driver.captions, std::vector<std::string>{"Edit Router"});
    // The tool of size 6 became 12 and so moved behind the 10. Had it been rewritten in place, the
    // file would hold 12, 10.
    EXPECT_EQ(Sizes('A'), (std::vector<float>{10, 12}));
    EXPECT_EQ(state.ToolListMode, kNoList);
    EXPECT_EQ(state.EditRecord, 0);
    EXPECT_EQ(SwitchedState(), "10111111");  // a routing machine keeps its shape menu off
    EXPECT_TRUE(ui.messages.empty());

    // Cancel in the editor changes nothing.
    const std::string before = *ReadFileBytes(Library() + "A");
    w.EditTool_Click();
    driver.Then(Cancel);
    Panel().ToolOk->click();
    EXPECT_EQ(*ReadFileBytes(Library() + "A"), before);
}

TEST_F(ToolLibraryCommit, DeletingSelectedRowsAsksThenRenumbersTheDefaultTools) {
    Install();
    ASSERT_TRUE(WriteToolFile(Library() + "D", {Tool('D', 10), Tool('D', 20), Tool('D', 30), Tool('D', 40), Tool('D', 50)}));
    ASSERT_TRUE(WriteToolFile(Library() + "B", {Tool('B', 10)}));
    // Four slots chosen to cover the four outcomes when records 2 and 4 of file D go: a tool that
    // is deleted, one behind the deleted ones, one in another file and one in front of them.
    const std::array<DefaultToolRecord, 4> defaults{DefaultOn("D", 4), DefaultOn("D", 5), DefaultOn("B", 1),
                                                    DefaultOn("D", 1)};
    // Slots on file count from 1 and the array from 0, hence r - 1.
    for (int r = 1; r <= 4; ++r) ASSERT_TRUE(WriteDefaultToolRecord(Library() + "dft", r, defaults[static_cast<std::size_t>(r - 1)]));
    ToolLibrary& w = Load();
    w.ToolShape_Click(4);
    w.DeleteTool_Click();
    // Rows 1 and 3 are records 2 and 4, the tools of size 20 and 40.
    Toggle(1);
    Toggle(3);
    // The answer is queued before the click, because the question comes up while the click is
    // still being handled.
    ui.Answer(MessageAnswer::Yes);
    Panel().ToolOk->click();
    ASSERT_EQ(ui.messages.size(), 1u);
    EXPECT_EQ(ui.messages[0].text, "Delete2 Tool(s) ?");
    EXPECT_EQ(ui.messages[0].buttons, MessageButtons::YesNo);
    EXPECT_EQ(ui.messages[0].defaultButton, MessageAnswer::No);
    EXPECT_EQ(Sizes('D'), (std::vector<float>{10, 30, 50}));
    const auto onFile = ReadDefaultTools(Library() + "dft").value();
    EXPECT_EQ(onFile[0], EmptyDefaultToolRecord());  // its tool is gone
    // Slot 2 pointed at record 5, the tool of size 50. Two records in front of it are gone, so 5
    // becomes 3 and still means the same tool.
    EXPECT_EQ(onFile[1].ToolNumber, 3);
    EXPECT_EQ(onFile[2], defaults[2]);  // another file
    EXPECT_EQ(onFile[3].ToolNumber, 1);
    // The copy held in memory must follow the file, or the program would go on using the old
    // record numbers.
    EXPECT_EQ(suite.Material.DefaultTools, onFile);
    ExpectIdle();

    // Nothing selected: a beep, no question.
    w.DeleteTool_Click();
    // Beeps are counted from here, so the check does not depend on what sounded earlier in the
    // test.
    const int beeps = ui.beeps;
    Panel().ToolOk->click();
    EXPECT_EQ(ui.beeps, beeps + 1);
    EXPECT_EQ(ui.messages.size(), 1u);
    ExpectIdle();
}

// Another tool library on the same library (a forked child through the same procedure) deletes
// the tool of these sizes, as its own Delete Tool does.
void OtherDeletes(const std::string& library, float size) {
    // The body runs in a process of its own and shares nothing with this one but the files on
    // disk. Its exit code carries the result: 0 when the deletion worked, 1 otherwise.
    test::ForkedChild other([&] {
        const auto records = ReadToolFile(library + "A").value();
        std::vector<int> numbers;
        for (std::size_t i = 0; i < records.size(); ++i)
            if (records[i].Dims[0] == size) numbers.push_back(static_cast<int>(i + 1));
        // The library of the test below has no default tools, so empty slots are enough here.
        std::array<DefaultToolRecord, 4> defaults{};
        // Exactly one record must have the size; with none or several the child reports failure
        // without deleting. The sizes are compared exactly, which works because both come from the
        // same literal, such as 12.7f.
        return numbers.size() == 1 && DeleteTools(library, 'A', test::Listed(library + "A", numbers), defaults) ? 0 : 1;
    });
    ASSERT_EQ(other.Wait(), ProcessEnd{}) << "the other tool library did not delete " << size;
}

// Two tool libraries on one library of diameters 5, 10, 12.7, 20, 25.4 and 50. The other deletes
// 10 while this one's lists, read before, show 12.7 in row 3: this one's Delete deletes 12.7 and
// its Edit edits 12.7, never 20, which the row's record number names by then. A tool that the
// other deleted itself, or changed, is told, naming it, and nothing is deleted or saved.
TEST_F(ToolLibraryCommit, DeleteAndEditActOnTheToolChosenNeverOnWhatItsRowNamesNow) {
    Install();
    ToolLibrary& w = Load();
    const std::vector<ToolRecord> library = {Tool('A', 5), Tool('A', 10), Tool('A', 12.7f), Tool('A', 20),
                                             Tool('A', 25.4f), Tool('A', 50)};
    // One run of the scenario: who acts when, and what the file must hold afterwards. The row
    // acted on is the same in each case, the third one, showing 12.7.
    struct Case {
        const char* what;
        bool edit;
        // Size of the tool the other process removes. With 10 gone, record 3 is the 20 instead of
        // the 12.7; with 12.7f the chosen tool itself is missing.
        float otherDeletes;
        bool whileEditing;  // the other deletes once the editor has read the tool
        // Sizes left in file A. Deleting 12.7 after the other removed 10 leaves 5, 20, 25.4, 50;
        // editing it to 13 instead leaves 5, 13, 20, 25.4, 50. When the chosen tool itself was
        // removed, the list is just the library without 12.7.
        std::vector<float> after;
        // Whether the user gets the message that the library has changed.
        bool told;
    } cases[] = {
        {"delete, a tool before it deleted", false, 10, false, {5, 20, 25.4f, 50}, false},
        {"delete, the tool itself deleted", false, 12.7f, false, {5, 10, 20, 25.4f, 50}, true},
        {"edit, a tool before it deleted", true, 10, false, {5, 13, 20, 25.4f, 50}, false},
        {"edit, a tool before it deleted while the editor is open", true, 10, true, {5, 13, 20, 25.4f, 50}, false},
        {"edit, the tool itself deleted while the editor is open", true, 12.7f, true, {5, 10, 20, 25.4f, 50}, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Puts the six tools back, so that no case depends on the one before it.
        ASSERT_TRUE(WriteToolFile(Library() + "A", library));
        ui.messages.clear();
        test::EditorDriver driver;
        if (c.edit) {
            w.EditTool_Click();
            // Must come after the click above, which reads the list. The other way round the list
            // would already lack the deleted tool and there would be no conflict to test.
            if (!c.whileEditing) OtherDeletes(Library(), c.otherDeletes);
            Panel().ToolListSngl->selectionModel()->setCurrentIndex(Panel().ToolListSngl->model()->index(2, 0),
                                                                    QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
            std::string shown;
            // Capturing by reference is fine here, because the action runs inside the click on Ok
            // below, while shown and c are still alive.
            driver.Then([&](ToolEditor& e) {
                // Read before the other process acts, to prove that the editor opened on the tool
                // shown in the row and not on the record now carrying its number.
                shown = FromQString(e.DimBox[0]->text());
                if (c.whileEditing) OtherDeletes(Library(), c.otherDeletes);
                e.DimBox[0]->setText("13");
                e.InptOk_Click();
                // After a refusal the editor stays open, and the click on Ok below would not
                // return until someone closes it. After a successful save it is already closed and
                // there is nothing to cancel.
                if (e.isVisible()) e.InptCncl_Click();  // told, the user leaves the editor
            });
            if (c.told) ui.Answer(MessageAnswer::Ok);
            Panel().ToolOk->click();
            EXPECT_EQ(shown, "12.7");
        } else {
            w.DeleteTool_Click();
            OtherDeletes(Library(), c.otherDeletes);
            Toggle(2);
            ui.Answer(MessageAnswer::Yes);
            // Answers are used in the order they were queued: first the Yes to the question, then
            // the Ok for the message about the change.
            if (c.told) ui.Answer(MessageAnswer::Ok);
            Panel().ToolOk->click();
        }
        EXPECT_EQ(Sizes('A'), c.after);
        // A deletion asks one question and an edit none, and a conflict adds one message. The
        // deletion of the missing 12.7 therefore shows two boxes, the edit of it one.
        EXPECT_EQ(ui.messages.size(), (c.edit ? 0u : 1u) + (c.told ? 1u : 0u));
        if (c.told && !ui.messages.empty()) {
            const std::string& text = ui.messages.back().text;
            EXPECT_NE(text.find("Tool 12.7 Is No Longer There As Listed"), std::string::npos) << text;
            EXPECT_NE(text.find("The Library Has Changed"), std::string::npos) << text;
        }
        ExpectIdle();
    }
}

TEST_F(ToolLibraryCommit, DeletingASpecialToolTakesItsIndexLineAndDrawing) {
    Install();
    // The index maps the name of a special tool to the number its drawing file ends in, so FLANGE
    // with 3 belongs to "Full Library.3".
    ASSERT_TRUE(WriteSpecialToolIndex(Library() + "lkp", {{"CLIP", 7}, {"FLANGE", 3}, {"HOOK", 4}}));
    ASSERT_TRUE(WriteToolFile(Library() + "S", {Tool('S', 12, "CLIP"), Tool('S', 12, "FLANGE"), Tool('S', 12, "HOOK")}));
    for (const char* n : {"3", "4", "7"}) dir.Write(std::string("data/Tools/PUNCH1/Full Library.") + n, "drawing");
    ToolLibrary& w = Load();
    w.ToolShape_Click(14);
    w.DeleteTool_Click();
    // Row 1 is FLANGE, whose neighbours on both sides must survive along with their drawings.
    Toggle(1);
    ui.Answer(MessageAnswer::Yes);
    Panel().ToolOk->click();
    EXPECT_EQ(Names(), (std::vector<std::string>{"CLIP", "HOOK"}));
    EXPECT_EQ(dir.Read("data/Tools/PUNCH1/Full Library.lkp"), "CLIP, 7 \r\nHOOK, 4 \r\n******\r\n");
    EXPECT_FALSE(FileExists(Library() + "3"));
    EXPECT_TRUE(FileExists(Library() + "4"));
    EXPECT_TRUE(FileExists(Library() + "7"));
    ExpectIdle();
}

TEST_F(ToolLibraryCommit, TheSpecialAddListOffersUndrawnNamesAndOkOpensTheSpecialEditor) {
    Install();
    // Three entries the list must leave out: one without a name, one whose tool is already in the
    // library and one with 19 characters. The twenty from T10 to T29 added below are the ones to
    // offer.
    std::vector<SpecialToolEntry> index{{"", 1}, {"ALREADY", 2}, {"NAME LONGER THAN 18", 3}};
    for (int i = 0; i < 20; ++i) index.push_back({"T" + std::to_string(10 + i), static_cast<std::int16_t>(10 + i)});
    ASSERT_TRUE(WriteSpecialToolIndex(Library() + "lkp", index));
    ASSERT_TRUE(WriteToolFile(Library() + "S", {Tool('S', 12, "ALREADY")}));
    ToolLibrary& w = Load();
    w.ToolShape_Click(14);
    // A mark in the station selection, checked again at the end, shows that the special editor
    // leaves that memory alone.
    state.StnLidx[0] = true;
    // The tool drawn under a name no record can hold was left out of the list without a word.
    ui.Answer(MessageAnswer::Ok);
    w.AddTool_Click();
    ASSERT_EQ(ui.Texts().size(), 1u);
    // Searching backwards from position 0 can match only at the start, so this checks the
    // beginning of the message and leaves the rest open.
    EXPECT_EQ(ui.Texts()[0].rfind("\"NAME LONGER THAN 18\" Cannot Be Added: Its Name Has 19 Characters !", 0), 0u)
        << ui.Texts()[0];
    ui.messages.clear();
    ToolListPanel& p = Panel();
    EXPECT_EQ(state.ToolListMode, kAddList);
    EXPECT_TRUE(p.ToolFrame->isVisible());
    EXPECT_EQ(FromQString(p.ToolFrame->title()), "Add Special");
    EXPECT_EQ(FromQString(p.ListLabel->text()), std::string(4, ' ') + "Name" + std::string(118, ' '));
    EXPECT_EQ(p.ToolListSngl->model()->rowCount(), 20);
    EXPECT_EQ(FromQString(p.ToolListSngl->model()->index(0, 0).data().toString()), "T10");
    // Twenty rows and five steps of scrolling mean that fifteen rows are in view.
    EXPECT_EQ(p.ListBar->maximum(), 5);
    EXPECT_EQ(SwitchedState(), "00000000");  // the menus wait for the panel
    EXPECT_FALSE(state.AddingTools);

    // Ok on the second row: the special editor adds that tool once.
    p.ToolListSngl->selectionModel()->setCurrentIndex(p.ToolListSngl->model()->index(1, 0),
                                                      QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    test::EditorDriver driver;
    driver.Then([](ToolEditor& e) {
        EXPECT_EQ(FromQString(e.DimBox[0]->text()), "T11");
        EXPECT_TRUE(e.DimBox[0]->isReadOnly());
        EXPECT_TRUE(e.Prompt.empty());
        EXPECT_EQ(FromQString(e.DimFrame->title()), "Tool Name");
        EXPECT_EQ(e.StnList->item(0)->isSelected(), true);  // one entry
        // The name box passes the focus on to the station list.
        e.DimBox_GotFocus(0);
        QApplication::processEvents();
        EXPECT_EQ(e.focusWidget(), e.StnList);
        e.InptOk_Click();
    });
    p.ToolOk->click();
    EXPECT_EQ(driver.captions, std::vector<std::string>{"Add Special"});
    EXPECT_EQ(Names(), (std::vector<std::string>{"ALREADY", "T11"}));
    // The add list has a heading of its own, so closing it has to bring back the one for special
    // tools.
    EXPECT_EQ(FromQString(p.ListLabel->text()), NameHeading());
    EXPECT_TRUE(state.StnLidx[0]);  // the other editors' memory stays
    ExpectIdle();

    // Eleven left to add (ALREADY is no longer in the file): no scrolling.
    ASSERT_TRUE(WriteToolFile(Library() + "S", {Tool('S', 12, "T10"), Tool('S', 12, "T11"), Tool('S', 12, "T12"),
                                                Tool('S', 12, "T13"), Tool('S', 12, "T14"), Tool('S', 12, "T15"),
                                                Tool('S', 12, "T16"), Tool('S', 12, "T17"), Tool('S', 12, "T18"),
                                                Tool('S', 12, "T19")}));
    // The name that is too long is still in the index, so its message comes up again when the list
    // opens.
    ui.Answer(MessageAnswer::Ok);
    w.AddTool_Click();
    EXPECT_EQ(p.ToolListSngl->model()->rowCount(), 11);
    EXPECT_EQ(p.ListBar->maximum(), 0);
    p.ToolCncl->click();
    ExpectIdle();

    // Nothing left to add.
    ASSERT_TRUE(WriteSpecialToolIndex(Library() + "lkp", {{"T10", 10}, {"", 3}}));
    ui.messages.clear();
    const int beeps = ui.beeps;
    ui.Answer(MessageAnswer::Ok);
    w.AddTool_Click();
    EXPECT_EQ(ui.Texts(), std::vector<std::string>{"Tool Must Be Drawn First !"});
    EXPECT_EQ(ui.beeps, beeps + 1);
    ExpectIdle();

    // Drawn, but only under a name too long: that is what is said, not that nothing was drawn.
    ASSERT_TRUE(WriteSpecialToolIndex(Library() + "lkp", {{"T10", 10}, {"NAME LONGER THAN 18", 3}}));
    ui.messages.clear();
    ui.Answer(MessageAnswer::Ok);
    w.AddTool_Click();
    ASSERT_EQ(ui.Texts().size(), 1u);
    EXPECT_NE(ui.Texts()[0].find("\"NAME LONGER THAN 18\" Cannot Be Added"), std::string::npos) << ui.Texts()[0];
    ExpectIdle();
}

// The add list offered CLIP; before Ok another tool library added CLIP itself. The editor this
// one opened saved a second CLIP. Now its Ok says that the library changed, the editor stays
// for the user to leave, and the library holds CLIP once.
TEST_F(ToolLibraryCommit, TheSpecialAddListAddsANameOnlyWhileNoOtherProgramHasAddedItMeanwhile) {
    Install();
    ASSERT_TRUE(WriteSpecialToolIndex(Library() + "lkp", {{"CLIP", 7}, {"FLANGE", 3}}));
    // HOOK is not in the index, so neither drawn name is taken and the list offers both.
    ASSERT_TRUE(WriteToolFile(Library() + "S", {Tool('S', 12, "HOOK")}));
    ToolLibrary& w = Load();
    w.ToolShape_Click(14);
    w.AddTool_Click();
    ToolListPanel& p = Panel();
    ASSERT_EQ(p.ToolListSngl->model()->rowCount(), 2);
    // Runs after the list was opened and before Ok, the gap in which the list no longer matches
    // the file.
    test::ForkedChild other([&] {
        std::array<DefaultToolRecord, 4> defaults{};
        return InsertOrReplaceTool(Library(), 'S', Tool('S', 12, "CLIP"), nullptr, ToolInsertionRule::Name, false, defaults) ? 0 : 1;
    });
    ASSERT_EQ(other.Wait(), ProcessEnd{});
    p.ToolListSngl->selectionModel()->setCurrentIndex(p.ToolListSngl->model()->index(0, 0),
                                                      QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    test::EditorDriver driver;
    bool stayed = false;
    driver.Then([&](ToolEditor& e) {
        e.StnList->item(0)->setSelected(true);
        e.InptOk_Click();
        // Noted between Ok and Cancel, since the Cancel that follows closes the editor either way.
        stayed = e.isVisible();
        if (stayed) e.InptCncl_Click();
    });
    ui.Answer(MessageAnswer::Ok);
    p.ToolOk->click();
    EXPECT_EQ(driver.captions, std::vector<std::string>{"Add Special"});
    EXPECT_TRUE(stayed);
    EXPECT_EQ(ui.Texts(), std::vector<std::string>{Library() + "S: The Library Has Changed Since Its List Was Read: "
                                                   "Tool CLIP Is In It Already.\n\nNothing Was Saved. Open The List "
                                                   "Again To See The Library As It Is Now."});
    EXPECT_EQ(Names(), (std::vector<std::string>{"CLIP", "HOOK"}));
    ExpectIdle();

    // Read again, the list offers FLANGE alone.
    w.AddTool_Click();
    ASSERT_EQ(p.ToolListSngl->model()->rowCount(), 1);
    EXPECT_EQ(FromQString(p.ToolListSngl->model()->index(0, 0).data().toString()), "FLANGE");
    p.ToolCncl->click();
    ExpectIdle();
}

TEST_F(ToolLibraryCommit, ToolSettingsRunsTheSettingsManagerWithTheMenusOff) {
    Install();
    // The machine list names Kalvonis as the material program, and the link puts a scripted
    // substitute under that name in the program folder.
    std::filesystem::create_symlink(FAKE_MATERIAL_PATH, tree.ProgramDirectory() + "Kalvonis");
    dir.WriteLines("program/FakeMaterial.cfg", {"cancel", "wait 150"});
    // Load passes the fixture's own ui, so this test builds its window by hand to be able to
    // observe the waits.
    test::ScriptedUi watch;
    window = std::make_unique<ToolLibrary>(suite, state, watch);
    ASSERT_EQ(window->Form_Load().Outcome, ToolingStartOutcome::Started);
    window->show();
    std::vector<std::string> seen;  // the window's menus at every wait for the material program
    watch.beforeWait = [&] { seen.push_back(SwitchedState()); };
    window->MenuAction("ToolSettings")->trigger();
    QApplication::processEvents();
    EXPECT_EQ(dir.Read("program/FakeMaterial.log"), "start\nrequest 4\nrequest ******\nrequest " + RequestWriterLine(ThisRequestWriter()) + "\nend\n");
    // Without this check the loop below would pass even if no wait had been observed.
    ASSERT_FALSE(seen.empty());
    for (const std::string& s : seen) EXPECT_EQ(s, "00000000");
    EXPECT_EQ(SwitchedState(), "11111111");
    EXPECT_FALSE(FileExists(tree.ProgramDirectory() + "Settings.cfg"));
    EXPECT_TRUE(watch.messages.empty());

    // With the link gone there is no program to start. The menus must come back on this path too,
    // and no settings request may be left behind.
    std::filesystem::remove(tree.ProgramDirectory() + "Kalvonis");
    watch.Answer(MessageAnswer::Ok);
    window->ToolSettings_Click();
    EXPECT_EQ(watch.Texts(), std::vector<std::string>{"Tool Settings are Unavailable !"});
    EXPECT_FALSE(FileExists(tree.ProgramDirectory() + "Settings.cfg"));
    EXPECT_EQ(SwitchedState(), "11111111");
}

}  // namespace
}  // namespace tarnivex
