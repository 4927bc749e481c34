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

std::string ComboText(const QComboBox* box) {
    return box->currentIndex() < 0 ? std::string() : TrimBlanks(FromQString(box->currentText()));
}

}  // namespace

FileForm::FileForm(Suite& suite, Ui& ui, int fileMode, std::int16_t& dialogBusy, QWidget* parent)
    : QDialog(parent), suite_(suite), ui_(ui), mode_(fileMode), DialogBusy(dialogBusy),
      withSource_(suite.Variant != ProgramVariant::Tarnirvs), scale_(TwipScale::Of(this)) {
    FileFrame = new QGroupBox(this);
    ListFrame = new QGroupBox(FileFrame);
    ListLabel = new QLabel(ListFrame);
    for (int i : {1, 2}) {
        FileList[i] = new QListWidget(ListFrame);
        connect(FileList[i], &QListWidget::itemSelectionChanged, this, [this, i] { FileList_Click(i); });
        connect(FileList[i], &QListWidget::itemDoubleClicked, this, [this, i](QListWidgetItem*) { FileList_DblClick(i); });
    }
    FileList[2]->setSelectionMode(QAbstractItemView::MultiSelection);
    // The check boxes share the list's heading line, right of its caption.
    CheckFrame = new QGroupBox(ListFrame);
    CheckFrame->setFlat(true);
    FileCheck[1] = new QCheckBox(CheckFrame);
    FileCheck[2] = new QCheckBox(CheckFrame);
    for (int i : {1, 2}) connect(FileCheck[i], &QCheckBox::clicked, this, [this, i](bool) { FileCheck_Click(i); });
    for (int i : {0, 1}) {
        DirectoryFrame[i] = new QGroupBox(FileFrame);
        DirectoryLabel[i] = new QLabel(DirectoryFrame[i]);
        DirectoryList[i] = new QComboBox(DirectoryFrame[i]);
        connect(DirectoryList[i], &QComboBox::currentIndexChanged, this, [this, i](int) { DirectoryList_Click(i); });
    }
    MachineFrame = new QGroupBox(FileFrame);
    MachineLabel = new QLabel(MachineFrame);
    MachineList = new QComboBox(MachineFrame);
    connect(MachineList, &QComboBox::currentIndexChanged, this, [this](int) { MachineList_Click(); });
    BoxFrame = new QGroupBox(FileFrame);
    BoxLabel = new QLabel(BoxFrame);
    FileBox = new QLineEdit(BoxFrame);
    new KeyFilter(FileBox, ui_, -32);
    FileBox->installEventFilter(this);
    ButtonFrame = new QGroupBox(FileFrame);
    FileOk = new QPushButton(ButtonFrame);
    FileCncl = new QPushButton(ButtonFrame);
    connect(FileOk, &QPushButton::clicked, this, &FileForm::FileOk_Click);
    connect(FileCncl, &QPushButton::clicked, this, &FileForm::FileCncl_Click);
}

QListWidget* FileForm::ModeList() const { return mode_ == 2 || mode_ == 3 ? FileList[1] : FileList[2]; }

void FileForm::Form_Load() {
    SourceDirectoryName = suite_.JobDirectoryName;
    BusyGuard busy(DialogBusy);

    // Every frame hidden; the mode shows its own.
    for (QGroupBox* frame : {ListFrame, DirectoryFrame[0], DirectoryFrame[1], MachineFrame, BoxFrame}) frame->hide();
    for (int i : {1, 2}) FileList[i]->hide();
    FileCheck[1]->setChecked(true);
    FileCheck[2]->setChecked(true);
    FileOk->setDefault(true);
    ComputeKinds();

    if (withSource_) {
        ApplyListFill(DirectoryList[0],
                      FillDirectoryList(suite_, suite_.MachineStem, SourceDirectoryName, true, true, 2));
    }

    static const char* const captions[] = {"Delete Files", "Rename File", "Copy File", "Move Files", "Copy Files"};
    if (mode_ < 1 || mode_ > 5) return;
    const char* caption = captions[mode_ - 1];
    setWindowTitle(caption);
    const bool named = mode_ == 2 || mode_ == 3;
    const bool moved = mode_ == 4 || mode_ == 5;
    const bool machines = moved && suite_.MachineCount >= 2;
    // Without the source list the panels below the file list move up into its place.
    const int below = withSource_ ? 4600 : 3870;
    const int shorter = withSource_ ? 0 : 730;
    int buttons = below;
    int top = 1400;
    int height = 5865;
    if (named || moved) {
        buttons = below + 730;
        top = 1200;
        height = 6595;
    }
    if (machines) {
        buttons = below + 1460;
        top = 1000;
        height = 7325;
    }
    PlaceWindow(this, scale_, 4200, top, 4800, height - shorter);
    PlaceControls(scale_, {
                              {FileFrame, nullptr, 60, -30, 4575, buttons + 800},
                              {ListFrame, nullptr, 90, 150, 4395, 3705},
                              {ListLabel, caption, 90, 0, 2200, 240},
                              {FileList[1], nullptr, 90, 240, 4215, 3375},
                              {FileList[2], nullptr, 90, 240, 4215, 3375},
                              {CheckFrame, nullptr, 2300, 0, 2005, 240},
                              {FileCheck[1], "Drawings", 0, 0, 1000, 240},
                              {FileCheck[2], "Programs", 1000, 0, 1005, 240},
                              {DirectoryFrame[0], nullptr, 90, 3870, 4395, 650},
                              {DirectoryLabel[0], named ? "In Directory" : "From Directory", 90, 0, 4215, 240},
                              {DirectoryList[0], nullptr, 90, 240, 4215, 360},
                              {BoxFrame, nullptr, 90, below, 4395, 650},
                              {BoxLabel, "As", 90, 0, 4215, 240},
                              {FileBox, nullptr, 90, 240, 4215, 360},
                              {DirectoryFrame[1], nullptr, 90, below, 4395, 650},
                              {DirectoryLabel[1], "To Directory", 90, 0, 4215, 240},
                              {DirectoryList[1], nullptr, 90, 240, 4215, 360},
                              {MachineFrame, nullptr, 90, below + 730, 4395, 650},
                              {MachineLabel, "For Machine", 90, 0, 4215, 240},
                              {MachineList, nullptr, 90, 240, 4215, 360},
                              {ButtonFrame, nullptr, 90, buttons, 4395, 730},
                              {FileOk, "Ok", 1530, 200, 1335, 420},
                              {FileCncl, "Cancel", 2970, 200, 1335, 420},
                          });
    ListFrame->show();
    ModeList()->show();
    DirectoryFrame[0]->setVisible(withSource_);
    BoxFrame->setVisible(named);
    DirectoryFrame[1]->setVisible(moved);
    MachineFrame->setVisible(machines);
    FillFiles();

    if (mode_ == 4 || mode_ == 5) {
        FillTargets();
        MachineList->clear();
        const ListBoxFill fill = FillMachineList(suite_.ProgramDirectory, suite_.MachineNumber, true, 2);
        for (const ListBoxEntry& entry : fill.Entries) MachineList->addItem(ToQString(entry.Text), entry.ItemData);
        MachineList->setCurrentIndex(fill.Selected);
    }
}

void FileForm::Form_GotFocus() {
    FileFrame->setVisible(true);
    if (mode_ >= 1 && mode_ <= 5) ModeList()->setFocus();
}

void FileForm::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    Form_GotFocus();
}

bool FileForm::eventFilter(QObject* watched, QEvent* event) {
    if (watched == FileBox && event->type() == QEvent::FocusIn) FileBox_GotFocus();
    return QDialog::eventFilter(watched, event);
}

void FileForm::FileBox_GotFocus() {
    if (!FileBox->text().isEmpty()) FileBox->selectAll();
}

void FileForm::Form_Unload() {
    mode_ = 0;
    BusyGuard busy(DialogBusy);
    FileList[1]->clear();
    FileList[2]->clear();
    DirectoryList[1]->clear();
    MachineList->clear();
    FileBox->clear();
}

void FileForm::ComputeKinds() {
    FileKinds = (FileCheck[1]->isChecked() ? 1 : 0) + (FileCheck[2]->isChecked() ? 2 : 0);
}

void FileForm::FillFiles() {
    if (mode_ < 1 || mode_ > 5) return;
    BusyGuard busy(DialogBusy);
    const std::string directory = withSource_ ? SourceDirectoryName : suite_.JobDirectoryName;
    ApplyListFill(ModeList(), FillFileList(suite_, suite_.MachineStem, directory, "", 0, FileKinds, ""));
    ModeList()->setCurrentRow(-1);
    ModeList()->clearSelection();
}

void FileForm::FillTargets() {
    BusyGuard busy(DialogBusy);
    const int index = MachineList->currentIndex();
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
    if (DialogBusy != 0 || index != 0 || !withSource_ || DirectoryList[0]->currentIndex() < 0) return;
    const std::string name = ComboText(DirectoryList[0]);
    if (HasColon(name) && !DriveReady(suite_, name)) {
        Tell(ui_, "Disc Not Ready !", true);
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
    if (mode_ == 4 || mode_ == 5) {
        FillTargets();
        if (DirectoryList[1]->currentIndex() < 0 && DirectoryList[1]->isVisible()) DirectoryList[1]->setFocus();
    }
}

void FileForm::MachineList_Click() {
    if (DialogBusy != 0 || (mode_ != 4 && mode_ != 5)) return;
    FillTargets();
    if (DirectoryList[1]->currentIndex() < 0 && DirectoryList[1]->isVisible()) DirectoryList[1]->setFocus();
}

void FileForm::FileCheck_Click(int) {
    ComputeKinds();
    FillFiles();
    if (mode_ >= 1 && mode_ <= 5) ModeList()->setFocus();
}

void FileForm::FileList_Click(int index) {
    if (index != 1 || (mode_ != 2 && mode_ != 3)) return;
    const QListWidgetItem* item = FileList[1]->currentItem();
    if (item != nullptr && item->isSelected()) FileBox->setText(ToQString(TrimBlanks(FromQString(item->text()))));
}

void FileForm::FileList_DblClick(int) {
    if (mode_ == 1) FileOk_Click();
    else if (mode_ == 2 || mode_ == 3) FileBox->setFocus();
    else if (mode_ == 4 || mode_ == 5) DirectoryList[1]->setFocus();
}

std::vector<std::string> FileForm::SelectedNames() const {
    std::vector<std::string> names;
    const QListWidget* list = ModeList();
    for (int i = 0; i < list->count(); ++i)
        if (list->item(i)->isSelected()) names.push_back(TrimBlanks(FromQString(list->item(i)->text())));
    return names;
}

void FileForm::FileOk_Click() {
    if (withSource_ && !TakeSourceDirectory(suite_, ui_, SourceDirectoryName)) return;
    ComputeKinds();
    if (mode_ < 1 || mode_ > 5) {
        Close(QDialog::Rejected);
        return;
    }
    FileChoice choice;
    choice.Mode = mode_;
    choice.Names = SelectedNames();
    if (mode_ == 2 || mode_ == 3) {
        // The one entry the name box renames or copies: the list's current one.
        const QListWidgetItem* item = FileList[1]->currentItem();
        choice.Names.clear();
        if (item != nullptr && item->isSelected()) choice.Names.push_back(TrimBlanks(FromQString(item->text())));
    }
    choice.NewName = TrimBlanks(FromQString(FileBox->text()));
    choice.Target = ComboText(DirectoryList[1]);
    choice.MachineShown = !MachineFrame->isHidden();
    choice.Machine = MachineList->currentIndex() < 0 ? 0 : MachineList->currentData().toInt();
    choice.FileKinds = FileKinds;
    if (const auto refused = CheckFileChoice(choice)) {
        Tell(ui_, refused->Message, true);
        Focus(refused->Focus);
        return;
    }
    const FileWorkEnd end = RunFileChoice(suite_, ui_, choice);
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
    Form_Unload();
    done(result);
}

void FileForm::FileCncl_Click() { Close(QDialog::Rejected); }

void FileForm::reject() { FileCncl_Click(); }

}  // namespace tarnivex
