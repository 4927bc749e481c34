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
#include "platform/qt/qt_text.h"
#include "common/forms/twip_layout.h"
#include "common/text_format.h"
#include "platform/files.h"
#include "platform/ui.h"
#include "reverse/import_files.h"

namespace tarnivex::reverse {

namespace {

const char* const kProgramPatterns[] = {"*.prg           Programs ", "*.drw           Drawings ",
                                        "*.*             All Files "};
const char* const kSubRoutinePatterns[] = {"*.*             All Files "};

bool KnownMode(std::int16_t mode) { return mode == ImportPrograms || mode == ImportSubRoutines; }

}  // namespace

ExternalForm::ExternalForm(Suite& suite, Ui& ui, ReverseState& state, QWidget* parent)
    : QDialog(parent), suite_(suite), ui_(ui), state_(state), scale_(TwipScale::Of(this)) {
    setObjectName("ExternalForm");
    setModal(true);
    ExternalFrame = new QGroupBox(this);
    ListFrame = new QGroupBox(ExternalFrame);
    ListLabel = new QLabel(ListFrame);
    ExFileList = new FileListBox(ListFrame);
    ExFileList->setSelectionMode(QAbstractItemView::ExtendedSelection);
    ExPatternCombo = new QComboBox(ListFrame);
    ExPatternCombo->setEditable(true);
    ExPatternCombo->setInsertPolicy(QComboBox::NoInsert);
    ExDirectoryList = new DirectoryListBox(ListFrame);
    ExDriveList = new QComboBox(ListFrame);
    SelectAll = new QPushButton(ExternalFrame);
    SelectAll->setAutoDefault(false);
    ButtonFrame = new QGroupBox(ExternalFrame);
    ExternalOk = new QPushButton(ButtonFrame);
    ExternalCncl = new QPushButton(ButtonFrame);
    ExternalOk->setAutoDefault(false);
    ExternalCncl->setAutoDefault(false);
    ExternalFrame->hide();
    for (QWidget* w : std::initializer_list<QWidget*>{ListFrame, ListLabel, ExFileList, ExPatternCombo, SelectAll})
        w->hide();

    new KeyFilter(ExPatternCombo->lineEdit(), ui_, -322);
    ExPatternCombo->lineEdit()->installEventFilter(this);
    ExFileList->installEventFilter(this);
    drives_ = BrowseDrives(suite_);
    for (const BrowseDrive& drive : drives_) ExDriveList->addItem(ToQString(drive.Text));
    ExDriveList->setCurrentIndex(-1);

    connect(ExDriveList, &QComboBox::currentIndexChanged, this, [this](int) { ExDriveList_Change(); });
    connect(ExDirectoryList, &DirectoryListBox::PathChanged, this, &ExternalForm::ExDirectoryList_Change);
    connect(ExPatternCombo, &QComboBox::editTextChanged, this, [this](const QString&) { ExPatternCombo_Change(); });
    connect(ExPatternCombo, &QComboBox::activated, this, [this](int) { ExPatternCombo_Click(); });
    connect(SelectAll, &QPushButton::clicked, this, &ExternalForm::SelectAll_Click);
    connect(ExternalOk, &QPushButton::clicked, this, &ExternalForm::ExternalOk_Click);
    connect(ExternalCncl, &QPushButton::clicked, this, &ExternalForm::ExternalCncl_Click);
}

void ExternalForm::Form_Load() {
    state_.ImportDirectory = ImportStartFolder(suite_, state_.ImportDirectory);

    BusyGuard busy(state_.FormLoading);
    SizeWindow(this, scale_, 9105, 5115);
    PlaceControls(scale_, {
                              {ExternalFrame, nullptr, 60, -30, 8900, 4700},
                              {ListFrame, nullptr, 90, 150, 8725, 3705},
                              {ListLabel, nullptr, 90, 0, 4215, 240},
                              {ExFileList, nullptr, 90, 240, 4215, 3015},
                              {ExPatternCombo, nullptr, 90, 3300, 4215, 330},
                              {ExDirectoryList, nullptr, 4400, 250, 4215, 3015},
                              {ExDriveList, nullptr, 4400, 3300, 4215, 330},
                              {SelectAll, "Select All", 1660, 4050, 1245, 450},
                              {ButtonFrame, nullptr, 4415, 3870, 4395, 730},
                              {ExternalOk, "Ok", 120, 150, 1245, 525},
                              {ExternalCncl, "Cancel", 3000, 150, 1245, 525},
                          });
    ExternalOk->setDefault(true);

    const std::int16_t mode = state_.ExternalMode;
    if (!KnownMode(mode)) return;
    const char* caption = mode == ImportPrograms ? "Import Files" : "Import Sub-Routines";
    setWindowTitle(caption);
    ListLabel->setText(caption);
    for (QWidget* w : std::initializer_list<QWidget*>{ListLabel, ListFrame, ExFileList, ExPatternCombo, SelectAll})
        w->show();
    ExPatternCombo->clear();
    if (mode == ImportPrograms) {
        for (const char* pattern : kProgramPatterns) ExPatternCombo->addItem(pattern);
    } else {
        for (const char* pattern : kSubRoutinePatterns) ExPatternCombo->addItem(pattern);
    }
    ExPatternCombo->setCurrentIndex(0);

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
    if (state_.FormLoading != 0 || ExDriveList->currentIndex() < 0) return;
    const std::string noted = ExDirectoryList->Path();
    const std::string& root = drives_[static_cast<std::size_t>(ExDriveList->currentIndex())].Root;
    if (PathDriveReady(suite_, root) && ExDirectoryList->SetPath(root)) return;
    Tell(ui_, "Drive Not Ready !", true);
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
    if (!KnownMode(mode)) {
        done(QDialog::Rejected);
        return;
    }
    std::vector<std::string> names;
    for (int i = 0; i < ExFileList->count(); ++i)
        if (ExFileList->item(i)->isSelected()) names.push_back(TrimBlanks(FromQString(ExFileList->item(i)->text())));
    if (const auto refused = CheckImportSelection(mode, names)) {
        Tell(ui_, refused->Message, true);
        ExFileList->setFocus();
        return;
    }
    const std::string source = WithTrailingSlash(TrimSpace(ExDirectoryList->Path()));
    if (ImportSelection(suite_, ui_, mode, source, names, state_.ImportDirectory)) {
        ExDriveList->setFocus();
        return;
    }
    done(QDialog::Accepted);
}

void ExternalForm::ExternalCncl_Click() { done(QDialog::Rejected); }

void ExternalForm::reject() { ExternalCncl_Click(); }

void ExternalForm::done(int result) {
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
        if (!box->text().isEmpty()) QTimer::singleShot(0, box, [box] { box->selectAll(); });
    } else if (watched == ExFileList && (type == QEvent::FocusIn || type == QEvent::FocusOut)) {
        // Enter in the file list imports; elsewhere it does not.
        ExternalOk->setDefault(type == QEvent::FocusIn);
    }
    return QDialog::eventFilter(watched, event);
}

}  // namespace tarnivex::reverse
