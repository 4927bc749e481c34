/*
 * Lets the user mark special tools and choose a drive and folder for them, then hands both to the
 * model. Form_Load fills the lists while the shared FillingLists flag keeps ExportDriveList_Change
 * quiet, and the show event reveals the frames. Ok copies the marks row by row, and the model's
 * answer decides whether the dialog closes, goes back to the list or reads the folder again.
 */
#include "tooling/forms/external_form.h"

#include <QComboBox>
#include <QEvent>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>

#include "common/forms/directory_list_box.h"
#include "common/forms/form_rows.h"
#include "platform/qt/qt_text.h"

namespace tarnivex::tarnitol {

ExternalForm::ExternalForm(Suite& suite, ToolLibraryState& state, Ui& ui, QWidget* parent)
    : QDialog(parent), Model(suite, state, ui), suite_(suite), state_(state) {
    setObjectName("ExternalForm");
    setWindowTitle("Export Special Tool Drawings");
    setModal(true);
    FormRows<ExternalForm> rows(this);
    auto* outer = new QVBoxLayout(this);
    rows.Add(ExportFrame, outer, nullptr);
    auto* frame = new QHBoxLayout(ExportFrame);
    auto* left = new QVBoxLayout;
    frame->addLayout(left);
    rows.Add(ExportLabel[1], left, "Export Special Tools");
    rows.Add(ExportFileList, left, nullptr).Named("ExportFileList")->setSelectionMode(QAbstractItemView::MultiSelection);
    ExportFileList->setMinimumSize(200, 220);
    ExportFileList->installEventFilter(this);
    auto* right = new QVBoxLayout;
    frame->addLayout(right);
    rows.Add(ExportLabel[3], right, "To");
    rows.Add(ExportDriveList, right, nullptr).Named("ExportDriveList").On(&QComboBox::currentIndexChanged, [this](int) {
        ExportDriveList_Change();
    });
    rows.Add(ExportFolderList, right, nullptr).Named("ExportFolderList")->setMinimumSize(200, 190);

    rows.Add(ExportButtons, outer, nullptr);
    auto* buttons = new QHBoxLayout(ExportButtons);
    buttons->addStretch(1);
    rows.Add(ExportOk, buttons, "Ok").On(&QPushButton::clicked, &ExternalForm::ExportOk_Click)->setAutoDefault(false);
    rows.Add(ExportCancel, buttons, "Cancel").On(&QPushButton::clicked, &ExternalForm::ExportCancel_Click)
        ->setAutoDefault(false);
    // Shown when the dialog gets the focus.
    ExportFrame->hide();
    ExportButtons->hide();
}

bool ExternalForm::ShowFolder(const std::string& folder) {
    // The earlier value is put back at the end, not plain false: Form_Load calls this in the
    // middle of its own filling and needs the flag to stay set.
    const bool filling = state_.FillingLists;
    state_.FillingLists = true;
    const bool shown = ExportFolderList->SetPath(folder);
    ExportDriveList->clear();
    drives_ = BrowseDrives(suite_);
    for (const BrowseDrive& drive : drives_) ExportDriveList->addItem(ToQString(drive.Text));
    // The drive is looked up from the path the folder list reports, not from the argument, so the
    // two lists agree with each other.
    ExportDriveList->setCurrentIndex(DriveIndexOf(drives_, suite_, ExportFolderList->Path()));
    state_.FillingLists = filling;
    return shown;
}

void ExternalForm::Form_Load() {
    state_.FillingLists = true;
    Model.Load();
    ExportFileList->clear();
    for (const ExportableTool& tool : Model.Tools) ExportFileList->addItem(ToQString(tool.Name));
    ExportFileList->clearSelection();
    // A remembered folder that is gone opens the root of the program's drive.
    if (!ShowFolder(state_.ExportPath)) {
        state_.ExportPath = suite_.ProgramDrive.empty() ? "/" : suite_.ProgramDrive;
        ShowFolder(state_.ExportPath);
    }
    state_.FillingLists = false;
}

void ExternalForm::Form_GotFocus() {
    ExportOk->setDefault(true);
    ExportFrame->setVisible(true);
    ExportButtons->setVisible(true);
    ExportFileList->setFocus();
}

void ExternalForm::ExportFileList_GotFocus() { ExportOk->setDefault(true); }
// Takes Enter away from Ok once the focus moves on, for example to the folder list.
void ExternalForm::ExportFileList_LostFocus() { ExportOk->setDefault(false); }

void ExternalForm::ExportDriveList_Change() {
    // Clearing the list gives index -1, which must not reach drives_ below.
    if (state_.FillingLists || ExportDriveList->currentIndex() < 0) return;
    const std::string before = ExportFolderList->Path();
    const std::string root = drives_[static_cast<std::size_t>(ExportDriveList->currentIndex())].Root;
    // The model is asked first, and the folder list moves only if it agrees. When either step
    // fails, ShowFolder puts back the earlier folder and with it the matching drive entry.
    if (Model.DriveChosen(root) && ExportFolderList->SetPath(root)) return;
    ShowFolder(before);
}

void ExternalForm::ExportOk_Click() {
    // One flag for each list row, in the order in which Form_Load added Model.Tools: with three
    // tools and the second marked, the model gets false, true, false.
    Model.Selected.assign(static_cast<std::size_t>(ExportFileList->count()), false);
    for (int i = 0; i < ExportFileList->count(); ++i)
        Model.Selected[static_cast<std::size_t>(i)] = ExportFileList->item(i)->isSelected();
    switch (Model.Ok(ExportFolderList->Path())) {
        case SpecialToolExport::OkResult::Closed: done(QDialog::Accepted); break;
        case SpecialToolExport::OkResult::NothingSelected: ExportFileList->setFocus(); break;
        case SpecialToolExport::OkResult::NotReady: ShowFolder(ExportFolderList->Path()); break;
    }
}

// Calls done directly, because reject leads here and would otherwise call itself without end.
void ExternalForm::ExportCancel_Click() { done(QDialog::Rejected); }

void ExternalForm::reject() { ExportCancel_Click(); }

void ExternalForm::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    Form_GotFocus();
}

bool ExternalForm::eventFilter(QObject* watched, QEvent* event) {
    if (watched == ExportFileList && event->type() == QEvent::FocusIn) ExportFileList_GotFocus();
    if (watched == ExportFileList && event->type() == QEvent::FocusOut) ExportFileList_LostFocus();
    return QDialog::eventFilter(watched, event);
}

}  // namespace tarnivex::tarnitol
