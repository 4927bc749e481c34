/*
 * Runs a modal dialog that browses drives and folders, filters the files and hands the selected
 * ones to the import. The constructor builds and connects the widgets, Form_Load fills them for
 * the import kind in the state's ExternalMode, and showing the dialog makes its frame visible. A
 * choice in the drive list moves the directory list, which in turn moves the file list. These
 * handlers do nothing while FormLoading is not 0, so code can fill the lists quietly. Ok, Cancel
 * and Escape end in done, which unloads the form once.
 */
#include "reverse/forms/external_form.h"

#include <QComboBox>
#include <QEvent>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>

#include "common/forms/dialog_support.h"
#include "common/forms/directory_list_box.h"
#include "common/forms/file_list_box.h"
#include "common/forms/form_rows.h"
#include "platform/qt/qt_text.h"
#include "common/forms/twip_layout.h"
#include "common/text_format.h"
#include "platform/files.h"
#include "platform/ui.h"
#include "reverse/import_files.h"

namespace tarnivex::reverse {

ExternalForm::ExternalForm(Suite& suite, Ui& ui, ReverseState& state, QWidget* parent)
    : QDialog(parent), suite_(suite), ui_(ui), state_(state), scale_(TwipScale::Of(this)) {
    setObjectName("ExternalForm");
    setModal(true);
    // Stays hidden until Form_GotFocus shows it. The rectangles given here take effect when
    // Form_Load places the rows to scale.
    rows_.Add(ExternalFrame, this, nullptr, {60, -30, 8900, 4700})->hide();
    rows_.Add(ListFrame, ExternalFrame, nullptr, {90, 150, 8725, 3705});
    rows_.Add(ListLabel, ListFrame, nullptr, {90, 0, 4215, 240});
    rows_.Add(ExFileList, ListFrame, nullptr, {90, 240, 4215, 3015})
        ->setSelectionMode(QAbstractItemView::ExtendedSelection);
    auto pattern = rows_.Add(ExPatternCombo, ListFrame, nullptr, {90, 3300, 4215, 330});
    // The user may type a pattern of his own; NoInsert keeps it from being added to the entries.
    pattern->setEditable(true);
    pattern->setInsertPolicy(QComboBox::NoInsert);
    pattern.On(&QComboBox::editTextChanged, [this](const QString&) { ExPatternCombo_Change(); })
        .On(&QComboBox::activated, [this](int) { ExPatternCombo_Click(); });
    rows_.Add(ExDirectoryList, ListFrame, nullptr, {4400, 250, 4215, 3015})
        .On(&DirectoryListBox::PathChanged, &ExternalForm::ExDirectoryList_Change);
    // The drives are listed before the list is connected: the fill is no choice.
    auto drive = rows_.Add(ExDriveList, ListFrame, nullptr, {4400, 3300, 4215, 330});
    rows_.Add(SelectAll, ExternalFrame, "Select All", {1660, 4050, 1245, 450})
        .On(&QPushButton::clicked, &ExternalForm::SelectAll_Click)
        ->setAutoDefault(false);
    rows_.Add(ButtonFrame, ExternalFrame, nullptr, {4415, 3870, 4395, 730});
    // An autoDefault button in a QDialog becomes the default when it gets the focus. That is off
    // for the buttons here, so the setDefault calls alone decide what Enter does.
    rows_.Add(ExternalOk, ButtonFrame, "Ok", {120, 150, 1245, 525})
        .On(&QPushButton::clicked, &ExternalForm::ExternalOk_Click)
        ->setAutoDefault(false);
    rows_.Add(ExternalCncl, ButtonFrame, "Cancel", {3000, 150, 1245, 525})
        .On(&QPushButton::clicked, &ExternalForm::ExternalCncl_Click)
        ->setAutoDefault(false);
    // These appear only once Form_Load has found a known import kind.
    for (QWidget* w : std::initializer_list<QWidget*>{ListFrame, ListLabel, ExFileList, ExPatternCombo, SelectAll})
        w->hide();

    new KeyFilter(ExPatternCombo->lineEdit(), ui_, -322);
    // eventFilter watches two widgets: the pattern box, to select its text on focus, and the file
    // list, to switch the default button.
    ExPatternCombo->lineEdit()->installEventFilter(this);
    ExFileList->installEventFilter(this);
    // The combo box is filled in the order of drives_, so its index is also an index into drives_.
    drives_ = BrowseDrives(suite_);
    for (const BrowseDrive& entry : drives_) drive->addItem(ToQString(entry.Text));
    drive->setCurrentIndex(-1);
    drive.On(&QComboBox::currentIndexChanged, [this](int) { ExDriveList_Change(); });
}

void ExternalForm::Form_Load() {
    state_.ImportDirectory = ImportStartFolder(suite_, state_.ImportDirectory);

    // Holds the list handlers off until the function ends, which is why the path and the pattern
    // of the file list are set directly below.
    BusyGuard busy(state_.FormLoading);
    SizeWindow(this, scale_, 9105, 5115);
    rows_.Place(scale_);
    ExternalOk->setDefault(true);

    const ImportKindRow* row = ImportKindOf(state_.ExternalMode);
    // With an unknown mode the lists stay hidden, and Ok closes the dialog as rejected.
    if (row == nullptr) return;
    setWindowTitle(row->Caption);
    ListLabel->setText(row->Caption);
    for (QWidget* w : std::initializer_list<QWidget*>{ListLabel, ListFrame, ExFileList, ExPatternCombo, SelectAll})
        w->show();
    ExPatternCombo->clear();
    for (const char* pattern : row->Patterns) ExPatternCombo->addItem(pattern);
    ExPatternCombo->setCurrentIndex(0);

    // The directory list goes first, and its path is read back so that the drive and file lists
    // follow the folder it really holds.
    ExDirectoryList->SetPath(state_.ImportDirectory);
    ShowDriveOf(ExDirectoryList->Path());
    ExFileList->SetPath(ExDirectoryList->Path());
    ApplyPattern();
}

void ExternalForm::Form_GotFocus() {
    ExternalFrame->setVisible(true);
    ExFileList->setFocus();
}

void ExternalForm::Form_Unload() {
    unloaded_ = true;
    state_.ExternalMode = 0;
    // Emptying the box changes its text; without the guard that would filter the file list once
    // more with an empty pattern.
    BusyGuard busy(state_.FormLoading);
    ExPatternCombo->clear();
}

void ExternalForm::ShowDriveOf(const std::string& folder) {
    BusyGuard busy(state_.FormLoading);
    ExDriveList->setCurrentIndex(DriveIndexOf(drives_, suite_, folder));
}

void ExternalForm::ApplyPattern() {
    // The pattern is what the first twelve characters hold; the label after it is not.
    ExFileList->SetPattern(FromQString(ExPatternCombo->currentText()).substr(0, 12));
}

void ExternalForm::ExDriveList_Change() {
    // An index of -1 means that no drive is shown and must not reach drives_.
    if (state_.FormLoading != 0 || ExDriveList->currentIndex() < 0) return;
    // The way back if the new drive cannot be opened.
    const std::string noted = ExDirectoryList->Path();
    const std::string& root = drives_[static_cast<std::size_t>(ExDriveList->currentIndex())].Root;
    // Readiness is asked first, so the directory list is not sent to a drive that is not ready.
    // After a successful change the file list follows through ExDirectoryList_Change.
    if (PathDriveReady(suite_, root) && ExDirectoryList->SetPath(root)) return;
    Tell(ui_, "Drive Not Ready !", true);
    // ShowDriveOf works under the guard, so putting the old drive back does not enter this handler
    // again.
    ShowDriveOf(noted);
    ExDirectoryList->SetPath(noted);
    ExFileList->SetPath(noted);
}

void ExternalForm::ExDirectoryList_Change() {
    if (state_.FormLoading != 0) return;
    ExFileList->SetPath(ExDirectoryList->Path());
}

void ExternalForm::ExPatternCombo_Change() {
    if (state_.FormLoading != 0) return;
    ApplyPattern();
}

void ExternalForm::ExPatternCombo_Click() { ExPatternCombo_Change(); }

void ExternalForm::SelectAll_Click() {
    ExFileList->selectAll();
    ExFileList->setFocus();
}

void ExternalForm::ExternalOk_Click() {
    const std::int16_t mode = state_.ExternalMode;
    if (ImportKindOf(mode) == nullptr) {
        done(QDialog::Rejected);
        return;
    }
    std::vector<std::string> names;
    for (int i = 0; i < ExFileList->count(); ++i)
        if (ExFileList->item(i)->isSelected()) names.push_back(TrimBlanks(FromQString(ExFileList->item(i)->text())));
    // A refused selection is reported and leaves the dialog open, before anything is imported.
    if (const auto refused = CheckImportSelection(mode, names)) {
        Tell(ui_, refused->Message, true);
        ExFileList->setFocus();
        return;
    }
    const std::string source = WithTrailingSlash(TrimSpace(ExDirectoryList->Path()));
    // A result that tests true keeps the dialog open with the focus on the drive list; otherwise
    // the dialog closes as accepted.
    if (ImportSelection(suite_, ui_, mode, source, names, state_.ImportDirectory)) {
        ExDriveList->setFocus();
        return;
    }
    done(QDialog::Accepted);
}

void ExternalForm::ExternalCncl_Click() { done(QDialog::Rejected); }

// Qt calls this for Escape. Sent the way of Cancel, it ends in done and so unloads the form too.
void ExternalForm::reject() { ExternalCncl_Click(); }

void ExternalForm::done(int result) {
    // Form_Unload is public and may have run already; the flag keeps it from running twice.
    if (!unloaded_) Form_Unload();
    QDialog::done(result);
}

void ExternalForm::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    Form_GotFocus();
}

bool ExternalForm::eventFilter(QObject* watched, QEvent* event) {
    const QEvent::Type type = event->type();
    if (watched == ExPatternCombo->lineEdit() && type == QEvent::FocusIn) {
        QLineEdit* box = ExPatternCombo->lineEdit();
        // The zero timer waits until the focus event, and a mouse press that caused it, are dealt
        // with, since the press would drop the selection again.
        if (!box->text().isEmpty()) QTimer::singleShot(0, box, [box] { box->selectAll(); });
    } else if (watched == ExFileList && (type == QEvent::FocusIn || type == QEvent::FocusOut)) {
        // Enter in the file list imports; elsewhere it does not.
        ExternalOk->setDefault(type == QEvent::FocusIn);
    }
    return QDialog::eventFilter(watched, event);
}

}  // namespace tarnivex::reverse
