/*
 * Builds and runs one dialog whose mode row, set in the constructor, decides whether files go
 * nowhere, to a new name or to another directory. Form_Load must follow construction: it places
 * the controls and fills the lists. The source directory, kind check boxes and machine then drive
 * refills through FillFiles and FillTargets. Ok gathers everything into a FileChoice, has it
 * checked, then run. Filling happens under DialogBusy, which keeps the combo box handlers from
 * answering the program's own changes. Unloading clears the mode row for good, so a dialog object
 * serves one use.
 */
#include "common/forms/file_form.h"

#include <QCheckBox>
#include <QComboBox>
#include <QEvent>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>

#include "common/file_lists.h"
#include "common/forms/dialog_support.h"
#include "common/key_filters.h"
#include "common/forms/list_fill.h"
#include "platform/qt/qt_text.h"
#include "common/forms/twip_layout.h"
#include "common/suite_config.h"
#include "common/text_format.h"
#include "common/files/machine_list_fill.h"
#include "common/files/program_files.h"
#include "platform/ui.h"

namespace tarnivex {

namespace {

// An empty string stands for no choice, so callers need not test the index themselves.
std::string ComboText(const QComboBox* box) {
    return box->currentIndex() < 0 ? std::string() : TrimBlanks(FromQString(box->currentText()));
}

}  // namespace

FileForm::FileForm(Suite& suite, Ui& ui, FileAction action, std::int16_t& dialogBusy, QWidget* parent)
    : QDialog(parent), suite_(suite), ui_(ui), row_(&RowOf(action)), DialogBusy(dialogBusy),
      withSource_(suite.Variant != ProgramVariant::Tarnirvs), scale_(TwipScale::Of(this)) {
    // The layout is settled here once from the mode; Form_Load later shows the matching frames.
    // The machine panel needs a directory target and at least two machines.
    const bool named = Goes(FileTarget::NewName);
    const bool moved = Goes(FileTarget::Directory);
    machines_ = moved && suite_.MachineCount >= 2;
    // Without the source list the panels below the file list move up into its place; each panel
    // shown pushes the buttons down.
    const int below = withSource_ ? 4600 : 3870;
    // With the source list and both target panels the buttons start at 4600 + 1460 = 6060; without
    // the source list and with no panel they start at 3870, right under the file list.
    const int buttons = below + (machines_ ? 1460 : named || moved ? 730 : 0);

    rows_.Add(FileFrame, this, nullptr, {60, -30, 4575, buttons + 800});
    rows_.Add(ListFrame, FileFrame, nullptr, {90, 150, 4395, 3705});
    rows_.Add(ListLabel, ListFrame, row_->Caption, {90, 0, 2200, 240});
    // Both lists occupy the same rectangle, and Form_Load shows only the one ModeList returns.
    for (int i : {1, 2}) {
        rows_.Add(FileList[i], ListFrame, nullptr, {90, 240, 4215, 3375})
            .On(&QListWidget::itemSelectionChanged, [this, i] { FileList_Click(i); })
            .On(&QListWidget::itemDoubleClicked, [this, i](QListWidgetItem*) { FileList_DblClick(i); });
    }
    FileList[2]->setSelectionMode(QAbstractItemView::MultiSelection);
    // The check boxes share the list's heading line, right of its caption.
    rows_.Add(CheckFrame, ListFrame, nullptr, {2300, 0, 2005, 240})->setFlat(true);
    // The clicked signal comes from the user only, so the setChecked calls in Form_Load do not run
    // FileCheck_Click.
    rows_.Add(FileCheck[1], CheckFrame, "Drawings", {0, 0, 1000, 240})
        .On(&QCheckBox::clicked, [this](bool) { FileCheck_Click(1); });
    rows_.Add(FileCheck[2], CheckFrame, "Programs", {1000, 0, 1005, 240})
        .On(&QCheckBox::clicked, [this](bool) { FileCheck_Click(2); });
    rows_.Add(DirectoryFrame[0], FileFrame, nullptr, {90, 3870, 4395, 650});
    rows_.Add(DirectoryLabel[0], DirectoryFrame[0], named ? "In Directory" : "From Directory", {90, 0, 4215, 240});
    // currentIndexChanged also fires when code fills or resets the box, which is why the handlers
    // test DialogBusy first.
    rows_.Add(DirectoryList[0], DirectoryFrame[0], nullptr, {90, 240, 4215, 360})
        .On(&QComboBox::currentIndexChanged, [this](int) { DirectoryList_Click(0); });
    rows_.Add(DirectoryFrame[1], FileFrame, nullptr, {90, below, 4395, 650});
    rows_.Add(DirectoryLabel[1], DirectoryFrame[1], "To Directory", {90, 0, 4215, 240});
    rows_.Add(DirectoryList[1], DirectoryFrame[1], nullptr, {90, 240, 4215, 360})
        .On(&QComboBox::currentIndexChanged, [this](int) { DirectoryList_Click(1); });
    rows_.Add(MachineFrame, FileFrame, nullptr, {90, below + 730, 4395, 650});
    rows_.Add(MachineLabel, MachineFrame, "For Machine", {90, 0, 4215, 240});
    rows_.Add(MachineList, MachineFrame, nullptr, {90, 240, 4215, 360})
        .On(&QComboBox::currentIndexChanged, [this](int) { MachineList_Click(); });
    // The name box shares its place with the target directory frame; a mode has one target, so the
    // two are not shown together.
    rows_.Add(BoxFrame, FileFrame, nullptr, {90, below, 4395, 650});
    rows_.Add(BoxLabel, BoxFrame, "As", {90, 0, 4215, 240});
    rows_.Add(FileBox, BoxFrame, nullptr, {90, 240, 4215, 360});
    new KeyFilter(FileBox, ui_, kCheckedNameKeys);
    // The form itself filters the box's events too, to catch the focus arriving in eventFilter.
    FileBox->installEventFilter(this);
    rows_.Add(ButtonFrame, FileFrame, nullptr, {90, buttons, 4395, 730});
    rows_.Add(FileOk, ButtonFrame, "Ok", {1530, 200, 1335, 420}).On(&QPushButton::clicked, &FileForm::FileOk_Click);
    rows_.Add(FileCncl, ButtonFrame, "Cancel", {2970, 200, 1335, 420})
        .On(&QPushButton::clicked, &FileForm::FileCncl_Click);
}

bool FileForm::Goes(FileTarget target) const { return row_ != nullptr && row_->Target == target; }

// Once unloaded, Goes is false and this falls back to the second list, so callers that care test
// row_ first.
QListWidget* FileForm::ModeList() const { return Goes(FileTarget::NewName) ? FileList[1] : FileList[2]; }

void FileForm::Form_Load() {
    SourceDirectoryName = suite_.JobDirectoryName;
    // Held to the end of the load, so filling the combo boxes does not start their click handlers
    // on a half-filled dialog.
    BusyGuard busy(DialogBusy);

    // Every frame hidden; the mode shows its own.
    for (QGroupBox* frame : {ListFrame, DirectoryFrame[0], DirectoryFrame[1], MachineFrame, BoxFrame}) frame->hide();
    for (int i : {1, 2}) FileList[i]->hide();
    FileCheck[1]->setChecked(true);
    FileCheck[2]->setChecked(true);
    FileOk->setDefault(true);
    // Must come after both boxes are checked, as FillFiles below passes FileKinds on; here it
    // becomes 3.
    ComputeKinds();

    if (withSource_) {
        ApplyListFill(DirectoryList[0],
                      FillDirectoryList(suite_, suite_.MachineStem, SourceDirectoryName, true, true, 2));
    }

    if (row_ == nullptr) return;
    setWindowTitle(row_->Caption);
    const bool named = Goes(FileTarget::NewName);
    const bool moved = Goes(FileTarget::Directory);
    // The window grows upwards by a panel's height for each panel shown below the list.
    const int shorter = withSource_ ? 0 : 730;
    const int panels = machines_ ? 2 : named || moved ? 1 : 0;
    // With the source list and two panels the top is 1400 - 400 = 1000 and the height 5865 + 1460
    // = 7325. Without the source list and with one panel the height stays 5865, the added panel
    // making up for the missing one.
    PlaceWindow(this, scale_, 4200, 1400 - 200 * panels, 4800, 5865 + 730 * panels - shorter);
    rows_.Place(scale_);
    ListFrame->show();
    ModeList()->show();
    DirectoryFrame[0]->setVisible(withSource_);
    BoxFrame->setVisible(named);
    DirectoryFrame[1]->setVisible(moved);
    MachineFrame->setVisible(machines_);
    FillFiles();

    if (moved) {
        // On the first load the machine list is still empty here, so FillTargets lists the current
        // machine's directories, matching the machine selected below.
        FillTargets();
        MachineList->clear();
        const ListBoxFill fill = FillMachineList(suite_.ProgramDirectory, suite_.MachineNumber, true, kSelectCurrent);
        for (const ListBoxEntry& entry : fill.Entries) MachineList->addItem(ToQString(entry.Text), entry.ItemData);
        MachineList->setCurrentIndex(fill.Selected);
    }
}

void FileForm::Form_GotFocus() {
    FileFrame->setVisible(true);
    if (row_ != nullptr) ModeList()->setFocus();
}

void FileForm::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    Form_GotFocus();
}

bool FileForm::eventFilter(QObject* watched, QEvent* event) {
    // The event is only observed: the base class still gets it, so the box takes the focus as
    // usual.
    if (watched == FileBox && event->type() == QEvent::FocusIn) FileBox_GotFocus();
    return QDialog::eventFilter(watched, event);
}

void FileForm::FileBox_GotFocus() {
    // The whole name is selected so that typing replaces it.
    if (!FileBox->text().isEmpty()) FileBox->selectAll();
}

void FileForm::Form_Unload() {
    // Cleared before the lists, because clearing them can signal a changed selection and
    // FileList_Click must then do nothing. The guard below does the same for the combo boxes.
    row_ = nullptr;
    BusyGuard busy(DialogBusy);
    FileList[1]->clear();
    FileList[2]->clear();
    DirectoryList[1]->clear();
    MachineList->clear();
    FileBox->clear();
}

void FileForm::ComputeKinds() {
    // Drawings count 1 and programs 2, so both give 3 and neither gives 0.
    FileKinds = (FileCheck[1]->isChecked() ? 1 : 0) + (FileCheck[2]->isChecked() ? 2 : 0);
}

void FileForm::FillFiles() {
    if (row_ == nullptr) return;
    BusyGuard busy(DialogBusy);
    // The chosen source may differ from the suite's job directory until Ok takes it over, so the
    // list must follow the dialog's own name.
    const std::string directory = withSource_ ? SourceDirectoryName : suite_.JobDirectoryName;
    ApplyListFill(ModeList(), FillFileList(suite_, suite_.MachineStem, directory, "", 0, FileKinds, ""));
    // Every refill starts with nothing chosen, so names picked in an earlier directory or kind
    // cannot carry over.
    ModeList()->setCurrentRow(-1);
    ModeList()->clearSelection();
}

void FileForm::FillTargets() {
    BusyGuard busy(DialogBusy);
    const int index = MachineList->currentIndex();
    // Each machine entry carries its number as item data; with no entry selected the current
    // machine stands in.
    const int machine = index < 0 ? suite_.MachineNumber : MachineList->itemData(index).toInt();
    if (MachineList->count() > 0 && machine != suite_.MachineNumber) {
        // Another machine: its job directories, the one named like the source chosen where it has one.
        const std::string stem = DirectoryGroupName(suite_, machine, 2);
        ApplyListFill(DirectoryList[1], FillDirectoryList(suite_, stem, SourceDirectoryName, false, true, 2));
    } else {
        ApplyListFill(DirectoryList[1],
                      FillDirectoryList(suite_, suite_.MachineStem, SourceDirectoryName, true, false, 1));
    }
}

void FileForm::DirectoryList_Click(int index) {
    // Only a user's choice in the source list matters; a choice in the target list is simply read
    // at Ok.
    if (DialogBusy != 0 || index != 0 || !withSource_ || DirectoryList[0]->currentIndex() < 0) return;
    const std::string name = ComboText(DirectoryList[0]);
    if (HasColon(name) && !DriveReady(suite_, name)) {
        Tell(ui_, "Disc Not Ready !", true);
        // The drive is tested again after the message, since the user may have made it ready
        // meanwhile. If it is still not ready, the previous source is reselected under the guard,
        // so this handler does not run again, and the files listed stay as they were.
        if (!DriveReady(suite_, name)) {
            BusyGuard busy(DialogBusy);
            DirectoryList[0]->setCurrentIndex(DirectoryList[0]->findText(ToQString(SourceDirectoryName)));
            DirectoryList[0]->setFocus();
            return;
        }
    }
    SourceDirectoryName = name;
    FillFiles();
    ModeList()->setFocus();
    if (Goes(FileTarget::Directory)) {
        // The source name is passed to the target list's fill, so a new source needs the targets
        // filled again.
        FillTargets();
        if (DirectoryList[1]->currentIndex() < 0 && DirectoryList[1]->isVisible()) DirectoryList[1]->setFocus();
    }
}

void FileForm::MachineList_Click() {
    if (DialogBusy != 0 || !Goes(FileTarget::Directory)) return;
    FillTargets();
    // With no target selected after the refill, the focus moves to the list where the user has to
    // choose one.
    if (DirectoryList[1]->currentIndex() < 0 && DirectoryList[1]->isVisible()) DirectoryList[1]->setFocus();
}

void FileForm::FileCheck_Click(int) {
    ComputeKinds();
    FillFiles();
    if (row_ != nullptr) ModeList()->setFocus();
}

void FileForm::FileList_Click(int index) {
    // Picking a file offers its name in the name box as a start for the new one; the other modes
    // have no use for it.
    if (index != 1 || !Goes(FileTarget::NewName)) return;
    const QListWidgetItem* item = FileList[1]->currentItem();
    if (item != nullptr && item->isSelected()) FileBox->setText(ToQString(TrimBlanks(FromQString(item->text()))));
}

void FileForm::FileList_DblClick(int) {
    if (row_ == nullptr) return;
    switch (row_->Target) {
        // Without a target the choice is complete, so a double click acts as Ok; otherwise it
        // leads on to the field still to be filled.
        case FileTarget::None: FileOk_Click(); break;
        case FileTarget::NewName: FileBox->setFocus(); break;
        case FileTarget::Directory: DirectoryList[1]->setFocus(); break;
    }
}

std::vector<std::string> FileForm::SelectedNames() const {
    std::vector<std::string> names;
    const QListWidget* list = ModeList();
    for (int i = 0; i < list->count(); ++i)
        if (list->item(i)->isSelected()) names.push_back(TrimBlanks(FromQString(list->item(i)->text())));
    return names;
}

void FileForm::FileOk_Click() {
    // Comes first, because the work below runs on the suite, which must have the chosen source
    // directory by then. A refusal leaves the dialog open.
    if (withSource_ && !TakeSourceDirectory(suite_, ui_, SourceDirectoryName)) return;
    ComputeKinds();
    if (row_ == nullptr) {
        Close(QDialog::Rejected);
        return;
    }
    FileChoice choice;
    choice.Action = row_->Action;
    choice.Names = SelectedNames();
    if (Goes(FileTarget::NewName)) {
        // The one entry the name box renames or copies: the list's current one.
        const QListWidgetItem* item = FileList[1]->currentItem();
        choice.Names.clear();
        if (item != nullptr && item->isSelected()) choice.Names.push_back(TrimBlanks(FromQString(item->text())));
    }
    choice.NewName = TrimBlanks(FromQString(FileBox->text()));
    choice.Target = ComboText(DirectoryList[1]);
    // isHidden tells whether the frame itself was hidden, whatever the state of its parents.
    choice.MachineShown = !MachineFrame->isHidden();
    // 0 stands for no machine selected.
    choice.Machine = MachineList->currentIndex() < 0 ? 0 : MachineList->currentData().toInt();
    choice.FileKinds = FileKinds;
    // A refusal names the field at fault; the dialog stays open with its entries kept, so the user
    // can correct it and press Ok again.
    if (const auto refused = CheckFileChoice(choice)) {
        Tell(ui_, refused->Message, true);
        Focus(refused->Focus);
        return;
    }
    const FileWorkEnd end = RunFileChoice(suite_, ui_, choice);
    // The work can also send the user back to a field; otherwise the dialog closes, as rejected
    // where the work was declined.
    if (end.Stay) {
        Focus(*end.Stay);
        return;
    }
    Close(end.Declined ? QDialog::Rejected : QDialog::Accepted);
}

void FileForm::Focus(FileField field) {
    switch (field) {
        case FileField::FileList: ModeList()->setFocus(); break;
        case FileField::NameBox: FileBox->setFocus(); break;
        case FileField::DirectoryList: DirectoryList[1]->setFocus(); break;
        case FileField::MachineList: MachineList->setFocus(); break;
    }
}

void FileForm::Close(int result) {
    // Unloads before done, so by the time the caller gets the result FileMode already gives 0.
    Form_Unload();
    done(result);
}

void FileForm::FileCncl_Click() { Close(QDialog::Rejected); }

// Escape and the window's close button arrive here, so they unload the form just like Cancel.
void FileForm::reject() { FileCncl_Click(); }

}  // namespace tarnivex
