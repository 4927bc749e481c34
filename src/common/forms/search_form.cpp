/*
 * Runs a file search in one window with two frames, of which one is shown at a time: first the
 * criteria, then the hits in two lists side by side. Form_Load must run before the dialog is
 * shown, as it resets `Result`, settles the group and puts up the criteria. CriteriaOk_Click
 * searches, fills both lists and swaps the frames; a refused or fruitless search stays on the
 * criteria. The same row in both lists is one hit, so clicks and the separate scroll bar keep the
 * lists in step. Ok fills `Result` from the current row.
 */
#include "common/forms/search_form.h"

#include <QApplication>
#include <QCheckBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QScrollBar>

#include "common/forms/dialog_support.h"
#include "common/forms/form_rows.h"
#include "platform/qt/qt_text.h"
#include "common/forms/twip_layout.h"
#include "common/text_format.h"
#include "common/files/file_search.h"
#include "platform/ui.h"

namespace tarnivex {

// `dialogBusy` is held by reference, so the caller's variable must outlive the dialog.
SearchForm::SearchForm(Suite& suite, Ui& ui, int searchMode, std::string dialogGroup, std::int16_t& dialogBusy,
                       QWidget* parent)
    : QDialog(parent), suite_(suite), ui_(ui), mode_(searchMode), group_(std::move(dialogGroup)),
      DialogBusy(dialogBusy), scale_(TwipScale::Of(this)) {
    setWindowTitle("File Search");
    FormRows<SearchForm> rows(this);
    rows.Add(CriteriaFrame, this, nullptr, {60, 0, 4575, 1650});
    rows.Add(CriteriaLabel[0], CriteriaFrame, "Search Text", {120, 150, 2000, 240});
    rows.Add(CriteriaLabel[1], CriteriaFrame, "File Spec", {120, 800, 2000, 300});
    rows.Add(CriteriaBox, CriteriaFrame, nullptr, {120, 400, 4335, 330});
    rows.Add(CheckFrame, CriteriaFrame, nullptr, {120, 760, 2200, 420});
    rows.Add(FileCheck[1], CheckFrame, "Drawings", {60, 120, 1050, 270});
    rows.Add(FileCheck[2], CheckFrame, "Programs", {1110, 120, 1050, 270});
    rows.Add(CriteriaOk, CriteriaFrame, "Ok", {1800, 1200, 1300, 380}).On(&QPushButton::clicked, &SearchForm::CriteriaOk_Click);
    rows.Add(CriteriaCncl, CriteriaFrame, "Cancel", {3180, 1200, 1300, 380})
        .On(&QPushButton::clicked, &SearchForm::CriteriaCncl_Click);

    // Lies at the same corner as CriteriaFrame, so one of the two has to be hidden at any time.
    rows.Add(SearchFrame, this, nullptr, {60, 0, 8460, 5280});
    rows.Add(SearchLabel[0], SearchFrame, nullptr, {120, 150, 2500, 240});
    rows.Add(SearchLabel[1], SearchFrame, "File Name", {120, 420, 3900, 240});
    rows.Add(SearchLabel[2], SearchFrame, nullptr, {2700, 150, 5600, 240});
    rows.Add(SearchLabel[3], SearchFrame, "Directory", {4020, 420, 4000, 240});
    // Entry 0 is a filler: the lists are numbered from 1.
    constexpr TwipBox kColumns[] = {{}, {120, 680, 3900, 3900}, {4020, 680, 4000, 3900}};
    for (int i : {1, 2}) {
        auto list = rows.Add(SearchList[i], SearchFrame, nullptr, kColumns[i])
                        .On(&QListWidget::itemClicked, [this, i](QListWidgetItem*) { SearchList_Click(i); })
                        .On(&QListWidget::itemPressed, [this, i](QListWidgetItem*) { SearchList_Click(i); })
                        .On(&QListWidget::itemEntered,
                            [this, i](QListWidgetItem*) {
                                // Only a drag with a button held selects; mere hovering must not
                                // move the selection.
                                if (QApplication::mouseButtons() != Qt::NoButton) SearchList_Click(i);
                            })
                        .On(&QListWidget::itemDoubleClicked, [this, i](QListWidgetItem*) { SearchList_DblClick(i); });
        // The shared scroll bar moves both columns row by row.
        list->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        // The lists' own bars then count in rows, so a value of SearchBar can be handed to both as
        // it is.
        list->setVerticalScrollMode(QAbstractItemView::ScrollPerItem);
    }
    rows.Add(SearchBar, SearchFrame, nullptr, {8020, 680, 300, 3900}, Qt::Vertical)
        .On(&QScrollBar::valueChanged, &SearchForm::SearchBar_Change);
    rows.Add(SearchOk, SearchFrame, "Ok", {5560, 4700, 1300, 380}).On(&QPushButton::clicked, &SearchForm::SearchOk_Click);
    rows.Add(SearchCncl, SearchFrame, "Cancel", {6940, 4700, 1300, 380})
        .On(&QPushButton::clicked, &SearchForm::SearchCncl_Click);
    rows.Place(scale_);
    // Comes after Place, because the row height is worked out from the height the list has by
    // then.
    for (int i : {1, 2}) SetRowsShown(SearchList[i], kSearchRowsShown);
}

void SearchForm::Form_Load() {
    InitSearchRecord(Result);
    group_ = SearchGroup(suite_, mode_, group_);
    resize(scale_.Px(4800), scale_.Px(2110));
    SearchFrame->hide();
    CriteriaFrame->show();
    {
        BusyGuard busy(DialogBusy);
        const SearchModeRow& mode = SearchModeOf(mode_);
        FileCheck[1]->setChecked(mode.Drawings);
        FileCheck[2]->setChecked(mode.Programs);
        CheckFrame->setVisible(mode.Chosen);
        CriteriaLabel[1]->setVisible(!mode.Chosen);
        CriteriaLabel[1]->setText(mode.Drawings && !mode.Programs ? "Drawings" : "Programs");
    }
    // Enter presses the Ok of the frame on show; CriteriaOk_Click hands this role over when it
    // swaps the frames.
    CriteriaOk->setDefault(true);
    SearchOk->setDefault(false);
}

void SearchForm::Form_GotFocus() {
    // With the hits on show, bringing back the criteria would lay them over the list.
    if (SearchFrame->isVisible()) return;
    CriteriaFrame->setVisible(true);
    CriteriaBox->setFocus();
}

void SearchForm::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    Form_GotFocus();
}

void SearchForm::CriteriaOk_Click() {
    const std::string text = TrimBlanks(FromQString(CriteriaBox->text()));
    // 1 for drawings plus 2 for programs: both boxes give 3, none gives 0. The boxes count even
    // while CheckFrame is hidden, as Form_Load has set them from the mode.
    const int kind = (FileCheck[1]->isChecked() ? 1 : 0) + (FileCheck[2]->isChecked() ? 2 : 0);
    if (const auto refused = CheckSearchCriteria(text, kind)) {
        Tell(ui_, refused->Message, true);
        CriteriaBox->setFocus();
        return;
    }
    // Override cursors stack, so each way out below restores this one once, and before a message
    // is shown.
    QApplication::setOverrideCursor(Qt::WaitCursor);
    SearchList[1]->clear();
    SearchList[2]->clear();
    const std::vector<SearchRow> rows = SearchJobFiles(suite_, group_, text, kind);
    if (rows.empty()) {
        QApplication::restoreOverrideCursor();
        Tell(ui_, NoResultMessage(text, kind), true);
        CriteriaBox->setFocus();
        return;
    }
    {
        BusyGuard busy(DialogBusy);
        // Both lists get their entries in the same order; SearchOk_Click relies on equal row
        // numbers.
        for (const SearchRow& row : rows) {
            SearchList[1]->addItem(ToQString(row.Name));
            SearchList[2]->addItem(ToQString(row.Directory));
        }
        SearchBar->setRange(0, SearchScrollMaximum(rows.size()));
        SearchBar->setValue(0);
        SearchList[1]->setCurrentRow(0);
        SearchList[2]->setCurrentRow(0);
        SearchLabel[2]->setText(text.empty() ? QString() : ToQString("\" " + text + " \""));
        SearchLabel[0]->setText(ToQString(SearchKindLabel(kind)));
        const QRect g = geometry();
        // Grows the window about its centre: from 4800 to 8685 twips wide is 3885 more, half of it
        // 1943 to the left; from 2110 to 5745 high is 3635 more, half of it 1818 upwards.
        setGeometry(g.left() - scale_.Px(1943), g.top() - scale_.Px(1818), scale_.Px(8685), scale_.Px(5745));
        KeepOnScreen(this);
        SearchFrame->show();
        CriteriaFrame->hide();
        CriteriaOk->setDefault(false);
        SearchOk->setDefault(true);
    }
    QApplication::restoreOverrideCursor();
    SearchList[1]->setFocus();
}

void SearchForm::SearchList_Click(int index) {
    if (DialogBusy != 0 || index < 1 || index > 2) return;
    QListWidget* clicked = SearchList[index];
    // Row and scroll position are read first, since setCurrentRow may scroll a list. With row 7
    // clicked while row 5 is topmost, both lists select 7 and the bar goes to 5.
    const int row = clicked->currentRow();
    const int top = clicked->verticalScrollBar()->value();
    for (int i : {1, 2}) SearchList[i]->setCurrentRow(row);
    SearchBar->setValue(top);
    clicked->setFocus();
}

void SearchForm::SearchList_DblClick(int index) {
    SearchList_Click(index);
    SearchOk_Click();
}

void SearchForm::SearchBar_Change(int value) {
    for (int i : {1, 2}) SearchList[i]->verticalScrollBar()->setValue(value);
}

void SearchForm::SearchOk_Click() {
    const QListWidgetItem* name = SearchList[1]->currentItem();
    const QListWidgetItem* directory = SearchList[2]->currentItem();
    // Without a current row in both lists the dialog stays open.
    if (name == nullptr || directory == nullptr) return;
    Result.Found = -1;
    Result.Group = group_;
    Result.Directory = TrimBlanks(FromQString(directory->text()));
    Result.Name = TrimBlanks(FromQString(name->text()));
    Unload();
    accept();
}

void SearchForm::CriteriaCncl_Click() {
    Unload();
    // Names the base class because the override of reject() leads back here; a plain reject()
    // would never end.
    QDialog::reject();
}

void SearchForm::SearchCncl_Click() { CriteriaCncl_Click(); }

// Escape and the window's close button arrive here, so they end the dialog just as Cancel does.
void SearchForm::reject() { CriteriaCncl_Click(); }

// Form_Load reads mode_, so a closed dialog no longer knows the search it was built for.
void SearchForm::Unload() { mode_ = kNoSearch; }

}  // namespace tarnivex
