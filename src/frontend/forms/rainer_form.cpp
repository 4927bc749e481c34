/*
 * Lets the user mark programs in a list and hands them to the export, import or delete routine
 * that RainerAction selects. Form_Load has to run before the dialog is shown: it looks up the
 * action's row and fills the list from the job directory or from the floppy. The job directory
 * lives in suite_, so each change goes through SaveSystemConfig and the lists are then read again
 * from what it left there. DialogBusy is shared with the caller and keeps the directory box's
 * change signal from being taken for a user's choice. Ok, Cancel and Esc end in Form_Unload, which
 * clears the action.
 */
#include "frontend/forms/rainer_form.h"

#include <QApplication>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>

#include "common/file_lists.h"
#include "common/forms/dialog_support.h"
#include "common/forms/form_rows.h"
#include "common/forms/list_fill.h"
#include "platform/qt/qt_text.h"
#include "common/forms/search_form.h"
#include "common/forms/twip_layout.h"
#include "common/last_file.h"
#include "common/suite_config.h"
#include "common/text_format.h"
#include "frontend/rainer_exchange.h"
#include "platform/ui.h"

namespace tarnivex {

namespace {

// Qt stacks override cursors, so each call with true needs exactly one with false, or the wait
// cursor stays. The exchange routines receive this function as a callback and are under the same
// rule.
void ShowHourglass(bool on) {
    if (on) QApplication::setOverrideCursor(Qt::WaitCursor);
    else QApplication::restoreOverrideCursor();
}

}  // namespace

RainerForm::RainerForm(Suite& suite, Ui& ui, int rainerAction, std::int16_t& dialogBusy,
                       std::function<void()> showStatus, QWidget* parent)
    : QDialog(parent), RainerAction(rainerAction), suite_(suite), ui_(ui), DialogBusy(dialogBusy),
      showStatus_(std::move(showStatus)), scale_(TwipScale::Of(this)) {
    setWindowTitle("Rainer Floppy Disk");
    // Rectangles are left, top, width and height in twips, relative to the parent given. The
    // frames stack inside RainFrame: programs 150 to 3855, directory 3870 to 4570, buttons 4600 to
    // 5330.
    rows_.Add(RainFrame, this, nullptr, {60, -30, 4575, 5450});
    rows_.Add(ProgramFrame, RainFrame, nullptr, {90, 150, 4395, 3705});
    rows_.Add(ListLabel, ProgramFrame, nullptr, {90, 120, 4215, 240});
    // A click selects or deselects one entry.
    rows_.Add(ProgramList, ProgramFrame, nullptr, {90, 360, 4215, 3255})
        .On(&QListWidget::itemDoubleClicked, [this](QListWidgetItem*) { ProgramList_DblClick(); })
        ->setSelectionMode(QAbstractItemView::MultiSelection);
    rows_.Add(DirectoryFrame, RainFrame, nullptr, {90, 3870, 4395, 700});
    rows_.Add(DirectoryLabel, DirectoryFrame, nullptr, {90, 120, 4215, 240});
    rows_.Add(DirectoryList, DirectoryFrame, nullptr, {90, 360, 4215, 315})
        .On(&QComboBox::currentIndexChanged, [this](int) { DirectoryList_Click(); })
        ->setEditable(false);
    rows_.Add(ButtonFrame, RainFrame, nullptr, {90, 4600, 4395, 730});
    // Without auto-default, a focused Search or Cancel button does not take over the Enter key
    // from Ok.
    rows_.Add(Search, ButtonFrame, "Search", {90, 200, 1335, 420}).On(&QPushButton::clicked, &RainerForm::Search_Click)
        ->setAutoDefault(false);
    rows_.Add(RainOk, ButtonFrame, "Ok", {1530, 200, 1335, 420}).On(&QPushButton::clicked, &RainerForm::RainOk_Click);
    rows_.Add(RainCncl, ButtonFrame, "Cancel", {2970, 200, 1335, 420}).On(&QPushButton::clicked, &RainerForm::RainCncl_Click)
        ->setAutoDefault(false);
}

void RainerForm::Form_Load() {
    BusyGuard busy(DialogBusy);
    PlaceWindow(this, scale_, 4200, 1400, 4800, 5865);
    rows_.Place(scale_);
    Search->hide();
    RainOk->setDefault(true);

    // A job directory with a drive in its name is replaced before any list is read from it. A name
    // without a colon is not probed.
    if (HasColon(suite_.JobDirectoryName) && !DriveReady(suite_, suite_.JobDirectoryName)) {
        if (Status saved = SaveSystemConfig(suite_, ""); !saved) ReportStartupFailure(ui_, saved);
        if (showStatus_) showStatus_();
    }

    // With no row for the action, the load ends here: the lists stay empty and the captions stay
    // as the constructor left them.
    const RainerActionRow* action = Action();
    if (action == nullptr) return;
    setWindowTitle(action->Caption);
    ListLabel->setText(action->ListLabel);
    DirectoryFrame->setVisible(action->Directory != nullptr);
    if (action->Directory != nullptr) DirectoryLabel->setText(action->Directory);
    Search->setVisible(action->FromJob);

    if (action->FromJob) {
        std::string directory;
        std::string name;
        if (ReadLastFile(suite_, directory, name, kLastProgram)) {
            if (Status saved = SaveSystemConfig(suite_, directory); !saved) ReportStartupFailure(ui_, saved);
            if (showStatus_) showStatus_();
            // The last program becomes the current row but is not selected, so Ok does not act on
            // it until the user marks it.
            FillPrograms(name, false);
        } else {
            FillPrograms("", false);
        }
    } else {
        FillRainerList(ProgramList);
    }
    // Filled after the last program's directory became the current one, so that the two lists
    // agree.
    if (action->Directory != nullptr) FillDirectories();
}

void RainerForm::FillPrograms(const std::string& current, bool select) {
    BusyGuard busy(DialogBusy);
    const ListFill fill =
        FillFileList(suite_, suite_.MachineStem, suite_.JobDirectoryName, current, current.empty() ? 0 : 2, 2, "");
    ProgramList->clear();
    for (const auto& item : fill.Items) ProgramList->addItem(ToQString(item));
    // NoUpdate moves the current row without marking it. ClearAndSelect, used after a search,
    // marks that one row and drops other marks.
    ProgramList->setCurrentRow(fill.Selected, select ? QItemSelectionModel::ClearAndSelect : QItemSelectionModel::NoUpdate);
    if (!select) ProgramList->clearSelection();
}

void RainerForm::FillDirectories() {
    BusyGuard busy(DialogBusy);
    ApplyListFill(DirectoryList, FillDirectoryList(suite_, suite_.MachineStem, suite_.JobDirectoryName, false, true, 2));
}

void RainerForm::FillRainerList(QListWidget* list) {
    list->clear();
    ShowHourglass(true);
    // The qualification is needed: inside the class the plain name finds this member function, not
    // the free function that reads the floppy.
    for (const RainerEntry& entry : tarnivex::FillRainerList(suite_)) {
        // Giving the list as parent both appends the item and makes the list its owner, so clear()
        // deletes it.
        auto* item = new QListWidgetItem(ToQString(entry.Name), list);
        item->setData(Qt::UserRole, entry.Slot);
    }
    // Row -1 means no current row, which is the right state for an empty floppy.
    list->setCurrentRow(list->count() > 0 ? 0 : -1, QItemSelectionModel::NoUpdate);
    list->clearSelection();
    ShowHourglass(false);
}

void RainerForm::Form_GotFocus() {
    RainFrame->setVisible(true);
    ProgramList->setFocus();
}

void RainerForm::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    Form_GotFocus();
}

// Resetting the action makes Action() return null, so a late double click or directory change
// finds nothing to do.
void RainerForm::Form_Unload() {
    RainerAction = kNoRainerAction;
    BusyGuard busy(DialogBusy);
    ProgramList->clear();
}

void RainerForm::RainOk_Click() {
    std::vector<std::string> names;
    std::vector<RainerEntry> entries;
    // Names and entries are gathered in list order and in step with each other. Items filled from
    // the job directory carry no slot, so theirs reads as 0; export uses just the names.
    for (int i = 0; i < ProgramList->count(); ++i) {
        const QListWidgetItem* item = ProgramList->item(i);
        if (!item->isSelected()) continue;
        names.push_back(FromQString(item->text()));
        entries.push_back({names.back(), item->data(Qt::UserRole).toInt()});
    }
    bool closes = true;
    switch (RainerAction) {
        case kRainerExport: closes = RainerExport(suite_, ui_, names, ShowHourglass); break;
        case kRainerImport: closes = RainerImport(suite_, ui_, entries, ShowHourglass); break;
        case kRainerDelete: closes = RainerDelete(suite_, ui_, entries, ShowHourglass); break;
        default: break;
    }
    // A routine that returns false keeps the dialog open with its marks, so the user can correct
    // the choice and press Ok again.
    if (closes) Close();
    else ProgramList->setFocus();
}

void RainerForm::ProgramList_DblClick() {
    if (Action() != nullptr) RainOk_Click();
}

void RainerForm::DirectoryList_Click() {
    // Filling the box changes its index too, so changes made while DialogBusy is set are ignored,
    // as is an index of -1.
    if (DialogBusy != 0 || DirectoryList->currentIndex() < 0) return;
    if (Status saved = SaveSystemConfig(suite_, TrimBlanks(FromQString(DirectoryList->currentText()))); !saved)
        ReportStartupFailure(ui_, saved);
    if (FromQString(DirectoryList->currentText()) != suite_.JobDirectoryName) {
        // The chosen directory has gone: show the one the configuration fell back to.
        BusyGuard busy(DialogBusy);
        const int found = DirectoryList->findText(ToQString(suite_.JobDirectoryName), Qt::MatchExactly);
        // findText gives -1 when the directory is not in the box, and the first entry is shown
        // then.
        DirectoryList->setCurrentIndex(found >= 0 ? found : 0);
    }
    // A list read from the floppy does not depend on the job directory, so it and its marks are
    // left alone.
    if (Action() != nullptr && Action()->FromJob) FillPrograms("", false);
    if (showStatus_) showStatus_();
    ProgramList->setFocus();
}

void RainerForm::Search_Click() {
    SearchForm form(suite_, ui_, kSearchPrograms, std::string(), DialogBusy, this);
    form.Form_Load();
    form.exec();
    const SearchResult& result = form.Result;
    if (result.Found != 0) {
        // The directory is switched before the list is filled, because FillPrograms reads
        // suite_.JobDirectoryName and the hit must be looked up in its own directory.
        if (result.Directory != suite_.JobDirectoryName) {
            if (Status saved = SaveSystemConfig(suite_, result.Directory); !saved) ReportStartupFailure(ui_, saved);
            FillDirectories();
            if (showStatus_) showStatus_();
        }
        if (Action() != nullptr && Action()->FromJob) FillPrograms(result.Name, true);
    }
    ProgramList->setFocus();
}

void RainerForm::Close() {
    Form_Unload();
    done(QDialog::Accepted);
}

void RainerForm::RainCncl_Click() {
    Form_Unload();
    // It calls done() rather than reject(), because reject() is overridden to come back here and
    // would recurse.
    done(QDialog::Rejected);
}

// Qt calls reject() for Esc and for the window's close button, so these also go through
// Form_Unload.
void RainerForm::reject() { RainCncl_Click(); }

}  // namespace tarnivex
