/*
 * Drives the file search dialog over drawings and programs spread across two machines. A test sets
 * the criteria and presses CriteriaOk; a search that finds something replaces the criteria with
 * two columns, names in list 1 and their directories in list 2, and SearchOk or a double click
 * puts the pick into Result. Most tests read Result from a form of their own. The last two go
 * through the main window's menu and check what a pick does to the current job directory, the
 * configuration and the last-file record.
 */
#include "common/forms/search_form.h"

#include <string>
#include <vector>

#include <QGroupBox>
#include <QCheckBox>
#include <QCoreApplication>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QScrollBar>

#include "platform/qt/qt_text.h"
#include "dialog_fixture.h"
#include "frontend/forms/front_end.h"
#include "platform/files.h"

namespace tarnivex {
namespace {

class SearchFormTest : public test::DialogTest {
protected:
    // "Bracket" occurs in different letter cases and on both machines, so the hits show which
    // machine was searched; Plate is both a drawing and a program. Start is left to the tests,
    // since those with a main window load through its Form_Load instead.
    void SetUp() override {
        Put("PUNCH1/Tarnivex", {"Plate.drw", "Plate.prg"});
        Put("PUNCH1/Other", {"Bracket.drw", "BRACKET-2.prg"});
        Put("COMBI1/Laser Jobs", {"Bracket-L.prg"});
    }
    // Mode 1 fixes the search to drawings, 3 lets the check boxes choose the kinds, and 22
    // searches the programs of the machine given as group.
    std::unique_ptr<SearchForm> Open(int mode, const std::string& group = "") {
        auto form = std::make_unique<SearchForm>(suite, ui, mode, group, busy);
        form->Form_Load();
        form->show();
        QCoreApplication::processEvents();
        return form;
    }
    // Runs the window's "File Search" with `inDialog` acting on the dialog.
    void SearchFromMenu(FrontEnd& window, std::function<void(SearchForm&)> inDialog) {
        window.MenuAction("SearchItem")->trigger();
        // Each action passed in ends with SearchOk or SearchCncl, so the dialog has closed by the
        // time the caller checks the results.
        test::OnModal<SearchForm>(std::move(inDialog));
        QCoreApplication::processEvents();
    }
};

TEST_F(SearchFormTest, RefusalsAndEmptyResultsKeepTheCriteria) {
    Start();
    auto form = Open(3);
    EXPECT_TRUE(form->CheckFrame->isVisible());
    struct Case {
        const char* name;
        std::string text;
        bool drawings, programs;
        std::string message;
    };
    // The first two cases sit on either side of the length limit: 33 characters are refused as
    // text, 32 are searched and merely not found.
    const std::vector<Case> cases = {
        {"33 characters", std::string(33, 'a'), true, true, "Invalid Search Text"},
        {"32 characters are searched", std::string(32, 'a'), true, true,
         "No Occurrences Of \" " + std::string(32, 'a') + " \" Found "},
        {"no kind", "plate", false, false, "Drawings And / Or Programs Must Be Selected"},
        {"nothing of the kind", "", false, true, "No Programs Found "},
    };
    // The current machine now has no program left. COMBI1 still has Bracket-L.prg, so the last
    // case also shows that this search does not reach other machines.
    RemoveFile(Job("PUNCH1/Tarnivex") + "Plate.prg");
    RemoveFile(Job("PUNCH1/Other") + "BRACKET-2.prg");
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // All cases share one form, so each sets the text and both check boxes anew.
        form->CriteriaBox->setText(ToQString(c.text));
        form->FileCheck[1]->setChecked(c.drawings);
        form->FileCheck[2]->setChecked(c.programs);
        ui.Answer(MessageAnswer::Ok);
        form->CriteriaOk->click();
        ASSERT_FALSE(ui.messages.empty());
        EXPECT_EQ(ui.messages.back().text, c.message);
        EXPECT_TRUE(ui.messages.back().beep);
        EXPECT_TRUE(form->CriteriaFrame->isVisible());
        EXPECT_FALSE(form->SearchFrame->isVisible());
        EXPECT_TRUE(form->isVisible());
    }
    // Nothing was picked, so the result still says 0; a pick sets it to -1.
    EXPECT_EQ(form->Result.Found, 0);
}

TEST_F(SearchFormTest, ModesFixTheKindAndGroup) {
    Start();
    auto drawings = Open(1);
    EXPECT_FALSE(drawings->CheckFrame->isVisible());
    EXPECT_EQ(drawings->CriteriaLabel[1]->text().toStdString(), "Drawings");
    drawings->CriteriaOk->click();
    // With no text every drawing of the machine is listed, from both job directories together and
    // sorted by name: Bracket comes from "Other", Plate from "Tarnivex".
    EXPECT_EQ(test::Items(drawings->SearchList[1]), (std::vector<std::string>{"Bracket", "Plate"}));
    EXPECT_EQ(drawings->SearchLabel[0]->text().toStdString(), " Drawings ");

    // Mode 22 searches the send dialog's machine, which is not the current one.
    auto send = Open(22, "COMBI1");
    EXPECT_EQ(send->CriteriaLabel[1]->text().toStdString(), "Programs");
    send->CriteriaBox->setText("bracket");
    send->CriteriaOk->click();
    // PUNCH1's BRACKET-2 would match the text as well; its absence shows that COMBI1 alone was
    // searched.
    EXPECT_EQ(test::Items(send->SearchList[1]), (std::vector<std::string>{"Bracket-L"}));
    EXPECT_EQ(send->SearchLabel[2]->text().toStdString(), "\" bracket \"");
    send->SearchOk->click();
    EXPECT_EQ(send->Result.Found, -1);
    EXPECT_EQ(send->Result.Group, "COMBI1");
    EXPECT_EQ(send->Result.Directory, "Laser Jobs");
    // The mode drops back to 0 once the pick is made.
    EXPECT_EQ(send->SearchMode(), 0);

    // The generator has no mode 22: its search stays with the current machine.
    suite.Variant = ProgramVariant::Tarniprg;
    // The same arguments as above now give the current machine, PUNCH1: the group passed in is
    // ignored.
    auto generator = Open(22, "COMBI1");
    EXPECT_EQ(generator->Group(), "PUNCH1");
}

TEST_F(SearchFormTest, TheTwoColumnsMoveTogether) {
    Start();
    std::vector<std::string> names;
    // The names run from Part100 to Part124. With three digits throughout, sorting by text keeps
    // the number order, so row 7 is Part107.
    for (int i = 0; i < 25; ++i) names.push_back("Part" + std::to_string(100 + i) + ".drw");
    Put("PUNCH1/Other", names);
    auto form = Open(1);
    form->CriteriaBox->setText("part");
    form->CriteriaOk->click();
    ASSERT_TRUE(form->SearchFrame->isVisible());
    EXPECT_EQ(form->SearchBar->minimum(), 0);
    // 25 hits less the 20 visible rows leave 5 steps to scroll.
    EXPECT_EQ(form->SearchBar->maximum(), 5);
    // Each column shows the 20 rows that the bar counts on.
    for (int i : {1, 2}) EXPECT_EQ(form->SearchList[i]->verticalScrollBar()->maximum(), 5);
    EXPECT_EQ(form->SearchList[1]->currentRow(), 0);
    EXPECT_EQ(form->SearchList[2]->currentRow(), 0);
    EXPECT_EQ(form->SearchLabel[0]->text().toStdString(), " Drawings ");

    // A click in the directory column selects the same row of the names.
    form->SearchList[2]->setCurrentRow(7);
    // Setting the current row is not a click, so the signal that links the columns is emitted by
    // hand.
    emit form->SearchList[2]->itemClicked(form->SearchList[2]->item(7));
    EXPECT_EQ(form->SearchList[1]->currentRow(), 7);
    form->SearchBar->setValue(4);
    EXPECT_EQ(form->SearchList[1]->verticalScrollBar()->value(), 4);
    EXPECT_EQ(form->SearchList[2]->verticalScrollBar()->value(), 4);
    // A double click on a name takes it at once, without SearchOk.
    emit form->SearchList[1]->itemDoubleClicked(form->SearchList[1]->item(7));
    EXPECT_EQ(form->Result.Found, -1);
    EXPECT_EQ(form->Result.Name, "Part107");
    EXPECT_EQ(form->Result.Directory, "Other");

    // Twenty rows fit: nothing to scroll.
    auto few = Open(2);
    few->CriteriaOk->click();
    EXPECT_EQ(few->SearchBar->maximum(), 0);
}

TEST_F(SearchFormTest, APickElsewhereChangesTheJobDirectoryAndTheLastFile) {
    FrontEnd window(suite, ui);
    ASSERT_TRUE(window.Form_Load().Ok);
    SearchFromMenu(window, [](SearchForm& form) {
        form.CriteriaBox->setText("BRACKET");
        form.CriteriaOk->click();
        // The text matches the drawing Bracket too, so the row is chosen by name rather than left
        // at the first.
        test::Choose(form.SearchList[1], "BRACKET-2");
        form.SearchOk->click();
    });
    EXPECT_EQ(suite.JobDirectoryName, "Other");
    EXPECT_EQ(window.StatusBar->Texts().Left, " Other");
    EXPECT_NE(Config().find("Other"), std::string::npos);
    EXPECT_EQ(LastFile(), (std::vector<std::string>{"Other", "BRACKET-2", "******"}));
    // The menu has to be usable again once the dialog is gone.
    EXPECT_TRUE(window.MenuAction("FileMenu")->isEnabled());
}

TEST_F(SearchFormTest, APickHereRewritesOnlyTheLastFileAndCancelNothing) {
    FrontEnd window(suite, ui);
    ASSERT_TRUE(window.Form_Load().Ok);
    // Kept to compare the whole text at the end: a pick in the current directory must not change
    // the configuration.
    const std::string config = Config();
    // Cancel after a successful search.
    SearchFromMenu(window, [](SearchForm& form) {
        form.CriteriaOk->click();
        form.SearchCncl->click();
    });
    // The end mark alone means that no file was recorded, although the cancelled search had hits
    // on show.
    EXPECT_EQ(LastFile(), (std::vector<std::string>{"******"}));
    EXPECT_EQ(suite.JobDirectoryName, "Tarnivex");
    SearchFromMenu(window, [](SearchForm& form) {
        form.CriteriaBox->setText("plate");
        form.CriteriaOk->click();
        ASSERT_EQ(form.SearchList[1]->count(), 1);  // the drawing and the program make one row
        // No row is chosen first: the list opens with its first row current, and SearchOk takes
        // that one.
        form.SearchOk->click();
    });
    EXPECT_EQ(Config(), config);
    EXPECT_EQ(LastFile(), (std::vector<std::string>{"Tarnivex", "Plate", "******"}));
}

}  // namespace
}  // namespace tarnivex
