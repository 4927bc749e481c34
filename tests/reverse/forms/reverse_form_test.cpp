// The reverse engineering window and its processor choice, offscreen, with scripted message
// boxes and the fake processor.
#include <memory>

#include <QAction>
#include <QComboBox>
#include <QCoreApplication>
#include <QGroupBox>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QPushButton>
#include <QScrollBar>

#include "platform/qt/qt_text.h"
#include "common/last_file.h"
#include "dialog_fixture.h"
#include "common/forms/search_form.h"
#include "platform/files.h"
#include "reverse/forms/engine_form.h"
#include "reverse/forms/reverse_form.h"
#include "reverse_fixture.h"
#include "reverse_window_fixture.h"

namespace tarnivex::test {
namespace {

using reverse::EngineForm;
using reverse::ReverseForm;

// Takes the main window of reverse engineering through its start, the choice of a processor, the
// choice of a program and the run that leads to the tooling page. A test writes the lists,
// programs and scripted processor answer into the tree, calls Start, and then works the widgets as
// a user would. Menus are the common thread: they are off while the program choice or the tooling
// page is up, and must be on again on every way back. Answers and bodies for dialogs are queued
// before the click that needs them, because that click blocks.
class ReverseFormTest : public ReverseWindowTest {
protected:
    // Also checks that the file menu, the edit menu and the reverse engineering entry agree, so
    // one result can speak for all three.
    bool MenusEnabled() const {
        const bool file = form->FileMenu->menuAction()->isEnabled();
        EXPECT_EQ(form->EditMenu->menuAction()->isEnabled(), file);
        EXPECT_EQ(form->ReverseEngineer->isEnabled(), file);
        return file;
    }
    // Gives an empty string unless exactly one entry is selected; none and several look the same
    // to the caller.
    std::string Selected(const QListWidget* list) const {
        const auto items = list->selectedItems();
        return items.size() == 1 ? FromQString(items[0]->text()) : std::string();
    }
};

// Starts once with several processors and machines and once with one of each. A choice with a
// single possibility is disabled.
TEST_F(ReverseFormTest, StartUpEnablesTheChoicesByTheCountsAndDrawsTheStatusLine) {
    Start();
    EXPECT_TRUE(form->MachineItem[1]->isEnabled());
    EXPECT_TRUE(form->MachineItem[2]->isEnabled());
    EXPECT_TRUE(MenusEnabled());
    EXPECT_EQ(form->StatusBar->Texts().Left, "Tarnivex ");
    EXPECT_EQ(form->StatusBar->Texts().Centre, " Fanuc Reverse ");
    EXPECT_EQ(form->StatusBar->Texts().Right, " Punch One 20 Station");
    EXPECT_TRUE(form->ProgFrame->isHidden());
    EXPECT_TRUE(form->RvsBck->isHidden());
    EXPECT_EQ(FromQString(form->windowTitle()), "Reverse Engineering");

    tree.WriteReverseList({"1, Fanuc Reverse, FANUC, fanrvs", "******"});
    tree.tree.WriteMachineList({"1, \"Punch One 20 Station\", PUNCH1, Kalvonis, Brevlon", "******"});
    // The lists are read at start-up, so the shortened ones need a new start to take effect.
    Start();
    EXPECT_FALSE(form->MachineItem[1]->isEnabled());
    EXPECT_FALSE(form->MachineItem[2]->isEnabled());
}

// The status line must keep its place at the foot both on the bare window and with the program
// choice open above it.
TEST_F(ReverseFormTest, TheStatusLineStandsAtTheFootOfTheWindowWhateverItShows) {
    Start();
    form->show();
    // Lets the pending layout run; before that the geometry read below would not be the final one.
    QCoreApplication::processEvents();
    const QWidget* inside = form->centralWidget();
    // Compares the bar's lower edge with that of the central widget in that widget's own
    // coordinates.
    const auto atFoot = [&] { return form->StatusBar->geometry().bottom() == inside->rect().bottom(); };
    EXPECT_TRUE(atFoot());
    form->ReverseEngineer->trigger();
    QCoreApplication::processEvents();
    ASSERT_TRUE(form->ProgFrame->isVisible());
    EXPECT_TRUE(atFoot());
    EXPECT_LT(form->ProgFrame->geometry().bottom(), form->StatusBar->geometry().top());
}

// The list leaves out the processor in use, so row and number part ways: with Fanuc (1) in use,
// Trumpf stands in row 1 but has number 3. The 3 must reach the file, which a number worked out
// from the row would miss.
TEST_F(ReverseFormTest, TheProcessorChoiceWritesTheItemDataOfTheChosenEntry) {
    Start();
    OnModal<EngineForm>([](EngineForm& engine) {
        EXPECT_EQ(FromQString(engine.windowTitle()), "Select Machine");
        EXPECT_FALSE(engine.MachineFrame->isHidden());
        EXPECT_EQ(Items(engine.MachineList), (std::vector<std::string>{"Amada Reverse", "Trumpf Reverse"}));
        EXPECT_EQ(engine.MachineList->currentRow(), 0);
        Choose(engine.MachineList, "Trumpf Reverse");
        engine.MachineOk->click();
    });
    form->MachineItem[2]->trigger();
    EXPECT_EQ(ReadFileBytes(tree.ProgramFile("Reverse.cfg")).value_or(""), " 3 \r\n");
    EXPECT_EQ(state.SelectedReverse.Number, 3);
    EXPECT_EQ(state.SelectedReverse.ProgramStem, "TRURVS");
    EXPECT_EQ(form->StatusBar->Texts().Centre, " Trumpf Reverse ");
    EXPECT_TRUE(MenusEnabled());

    // Trumpf is now the one left out and Fanuc is back. Cancel must keep both the file and the
    // state at 3.
    OnModal<EngineForm>([](EngineForm& engine) {
        EXPECT_EQ(Items(engine.MachineList), (std::vector<std::string>{"Fanuc Reverse", "Amada Reverse"}));
        engine.MachineCncl->click();
    });
    form->MachineItem[2]->trigger();
    EXPECT_EQ(ReadFileBytes(tree.ProgramFile("Reverse.cfg")).value_or(""), " 3 \r\n");
    EXPECT_EQ(state.SelectedReverse.Number, 3);
    EXPECT_TRUE(ui.messages.empty());
}

// With one processor, which is in use, the list is empty. Ok then asks for a selection and keeps
// the dialog open.
TEST_F(ReverseFormTest, AnEmptyProcessorListAsksForASelectionAndCancelWritesNothing) {
    tree.WriteReverseList({"1, Fanuc Reverse, FANUC, fanrvs", "******"});
    Start();
    // Made directly, because the menu entry is disabled with a single processor and triggering a
    // disabled action does nothing. The dialog is a local with the window as its parent, so it is
    // destroyed first and takes itself off the parent's list of children.
    EngineForm engine(suite, ui, state, form.get());
    engine.Form_Load();
    OnModal<EngineForm>([this](EngineForm& shown) {
        EXPECT_TRUE(Items(shown.MachineList).empty());
        ui.Answer(MessageAnswer::Ok);
        shown.MachineOk->click();
        EXPECT_EQ(ui.Texts(), std::vector<std::string>{"No Reverse Selected !"});
        EXPECT_TRUE(shown.isVisible());
        shown.MachineCncl->click();
    });
    engine.exec();
    // The file did not exist before, so its absence shows that neither the refused Ok nor Cancel
    // wrote it.
    EXPECT_FALSE(FileExists(tree.ProgramFile("Reverse.cfg")));
    EXPECT_EQ(state.SelectedReverse.Number, 1);
}

// Opening the choice goes to the directory of the last program, even when that means leaving the
// current job directory.
TEST_F(ReverseFormTest, TheProgramChoiceStartsAtTheLastProgramAndFollowsTheDirectoryList) {
    tree.PutProgram("Tarnivex", "A", "G00\r\n");
    tree.PutProgram("Tarnivex", "B", "G00\r\n");
    tree.PutProgram("Other", "C", "G00\r\n");
    Start();
    // Saved after Start, so the last program must be looked up when the choice opens and not at
    // start-up.
    SaveLastFile(suite, "Other", "C");
    form->ReverseEngineer->trigger();
    EXPECT_FALSE(MenusEnabled());
    EXPECT_FALSE(form->ProgFrame->isHidden());
    EXPECT_EQ(suite.JobDirectoryName, "Other");
    EXPECT_EQ(form->StatusBar->Texts().Left, "Other ");
    EXPECT_EQ(Items(form->ProgList), std::vector<std::string>{"C"});
    EXPECT_EQ(Selected(form->ProgList), "C");
    EXPECT_EQ(FromQString(form->DirectoryList->currentText()), "Other");

    // While the lists are filled a click in the directory list changes nothing.
    state.FormLoading = -1;
    Choose(form->DirectoryList, "Tarnivex");
    EXPECT_EQ(suite.JobDirectoryName, "Other");
    EXPECT_EQ(Items(form->ProgList), std::vector<std::string>{"C"});
    state.FormLoading = 0;

    // The ignored choice left the box showing "Tarnivex" while the job directory was still
    // "Other". Going back to "Other" first makes the next choice a real change.
    Choose(form->DirectoryList, "Other");
    Choose(form->DirectoryList, "Tarnivex");
    EXPECT_EQ(suite.JobDirectoryName, "Tarnivex");
    EXPECT_EQ(form->StatusBar->Texts().Left, "Tarnivex ");
    EXPECT_EQ(Items(form->ProgList), (std::vector<std::string>{"A", "B"}));
    // Changing the directory by hand selects no program, unlike opening at the last one.
    EXPECT_EQ(Selected(form->ProgList), "");

    form->ProgCncl->click();
    EXPECT_TRUE(form->ProgFrame->isHidden());
    EXPECT_TRUE(MenusEnabled());
}

// A run that succeeds replaces the program choice with the tooling page and fills it from the
// processor's answer: sheet values, four tool lists side by side and the materials.
TEST_F(ReverseFormTest, ASuccessfulRunShowsTheToolingPageAndCancelLeavesIt) {
    tree.PutProgram("Tarnivex", "A", "G00\r\n");
    std::vector<std::string> tools;
    // Thirty tools are more than the lists show at once, which gives the scroll bar a range to
    // check.
    for (int i = 1; i <= 30; ++i) tools.push_back(std::to_string(i) + ",D,x,10,5,0,0,45,0,0");
    tree.Answer("2500,1250,100,1800", tools);
    Start();
    ASSERT_TRUE(MakeDirectories(suite.MaterialDirectory));
    // The material list is made of file names, so an empty file is enough; "Default" is added
    // ahead of them.
    ASSERT_TRUE(ReplaceFile(suite.MaterialDirectory + "Steel.mtl", ""));
    form->ReverseEngineer->trigger();
    Choose(form->ProgList, "A");
    form->ProgOk->click();

    EXPECT_TRUE(ui.messages.empty());
    EXPECT_TRUE(form->ProgFrame->isHidden());
    EXPECT_FALSE(form->RvsBck->isHidden());
    EXPECT_FALSE(MenusEnabled());
    // The window itself must accept input again after the run, although its menus stay off while
    // the page is up.
    EXPECT_TRUE(form->isEnabled());
    EXPECT_EQ(FromQString(form->ShtBox[1]->text()), "2500");
    EXPECT_EQ(FromQString(form->ShtBox[3]->text()), "100");
    EXPECT_EQ(form->TrtList[1]->count(), 30);
    EXPECT_EQ(FromQString(form->TrtList[2]->item(29)->text()), "Rectangle ");
    EXPECT_EQ(FromQString(form->TrtList[3]->item(0)->text()), "10x5");
    EXPECT_EQ(FromQString(form->TrtList[4]->item(0)->text()), "idx");
    // The four lists are columns of one table, so all of them must stand on the same row.
    for (int i = 1; i <= 4; ++i) EXPECT_EQ(form->TrtList[i]->currentRow(), 0) << i;
    EXPECT_EQ(form->TrtBar->maximum(), 9);
    EXPECT_EQ(Items(form->MaterialList), (std::vector<std::string>{"Default", "Steel"}));
    EXPECT_EQ(FromQString(form->MaterialList->currentText()), "Default");
    EXPECT_EQ(FromQString(form->ViewPanel->title()), "A");
    EXPECT_EQ(state.FormLoading, 0);

    form->RvsCncl->click();
    EXPECT_TRUE(form->RvsBck->isHidden());
    EXPECT_TRUE(MenusEnabled());
    // Cancel leaves the page but does not remove the tool file.
    EXPECT_TRUE(FileExists(tree.ProgramFile("Reverse.trt")));
}

// First the processor reports a failure, then the user declines to replace an existing drawing.
// Both ways must end at the bare window with its menus on.
TEST_F(ReverseFormTest, AFailedOrDeclinedRunEnablesTheMenusWithNothingShown) {
    tree.PutProgram("Tarnivex", "A", "G00\r\n");
    // The processor finishes, but what it writes to its flag file makes the run count as failed.
    tree.Script({"write Finished.flg", "1", "end"});
    Start();
    form->ReverseEngineer->trigger();
    Choose(form->ProgList, "A");
    ui.Answer(MessageAnswer::Ok);
    form->ProgOk->click();
    EXPECT_EQ(ui.Texts(), std::vector<std::string>{"Reverse Engineering Failed"});
    EXPECT_TRUE(form->ProgFrame->isHidden());
    EXPECT_TRUE(form->RvsBck->isHidden());
    EXPECT_TRUE(MenusEnabled());
    EXPECT_TRUE(form->isEnabled());

    // An A.drw in the job directory makes the second run ask before it starts.
    ASSERT_TRUE(ReplaceFile(tree.Job("Tarnivex") + "A.drw", "old"));
    form->ReverseEngineer->trigger();
    Choose(form->ProgList, "A");
    ui.Answer(MessageAnswer::No);
    // A double click on the list does the work of Ok.
    form->ProgList_DblClick();
    // The messages add up over the test: the failure from the first run and the question of the
    // second.
    EXPECT_EQ(ui.messages.size(), 2u);
    EXPECT_TRUE(form->ProgFrame->isHidden());
    EXPECT_TRUE(MenusEnabled());
}

// Pressing Ok with no selection gives a notice and leaves the choice open with the menus still
// off.
TEST_F(ReverseFormTest, WithNothingSelectedAndNoLastProgramTheChoiceStaysOpen) {
    tree.PutProgram("Tarnivex", "A", "G00\r\n");
    Start();
    form->ReverseEngineer->trigger();
    ui.Answer(MessageAnswer::Ok);
    form->ProgOk->click();
    EXPECT_EQ(ui.Texts(), std::vector<std::string>{"No Program Selected !"});
    EXPECT_FALSE(form->ProgFrame->isHidden());
    EXPECT_FALSE(MenusEnabled());
    // The empty log shows that the processor was not started.
    EXPECT_EQ(tree.Log(), "");
}

// Accepting a program in the search dialog is enough to start the run; the Ok of the program
// choice is not pressed. The job directory changes to the one where the program was found.
TEST_F(ReverseFormTest, SearchStartsARunInAnotherJobDirectory) {
    tree.PutProgram("Tarnivex", "A", "G00\r\n");
    tree.PutProgram("Other", "Gear", "G00\r\n");
    tree.Answer("2500,1250,100,1800", {"1,A,x,10,0,0,0,0,0,0"});
    Start();
    form->ReverseEngineer->trigger();
    OnModal<SearchForm>([](SearchForm& search) {
        EXPECT_EQ(search.SearchMode(), 2);
        // Part of the name in small letters finds "Gear", so the search ignores case and accepts a
        // fragment.
        search.CriteriaBox->setText("gea");
        search.CriteriaOk->click();
        Choose(search.SearchList[1], "Gear");
        search.SearchOk->click();
    });
    form->Search->click();
    EXPECT_EQ(suite.JobDirectoryName, "Other");
    EXPECT_EQ(form->StatusBar->Texts().Left, "Other ");
    // The processor was given the found program, which the window's title panel alone would not
    // prove.
    EXPECT_NE(tree.Log().find("pth Gear\n"), std::string::npos) << tree.Log();
    EXPECT_FALSE(form->RvsBck->isHidden());
    EXPECT_EQ(FromQString(form->ViewPanel->title()), "Gear");
}

}  // namespace
}  // namespace tarnivex::test
