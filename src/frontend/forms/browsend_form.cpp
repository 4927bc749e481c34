/*
 * Runs a modal dialog in which drive, folder and pattern narrow a file list, and the chosen file
 * is added to the caller's selection. Control flows one way: a drive sets the folder list, whose
 * path sets the file list, while the pattern filters the file list directly. Form_Load must run
 * after construction to fill the remembered state in. While the shared FormLoading flag is not
 * zero the drive, folder and pattern handlers return at once, so code that loads sets the
 * dependent lists itself. Each way out goes through Form_Unload, which unloaded_ limits to one
 * run.
 */
#include "frontend/forms/browsend_form.h"

#include <QCloseEvent>
#include <QEvent>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

#include "common/forms/dialog_support.h"
#include "common/forms/form_rows.h"
#include "platform/qt/qt_text.h"
#include "common/forms/twip_layout.h"
#include "common/text_format.h"
#include "platform/files.h"
#include "platform/ui.h"

namespace tarnivex {

// ---- Window -------------------------------------------------------------------------------

BrowsendForm::BrowsendForm(Suite& suite, Ui& ui, SendSelection& selection, std::function<void()> changed,
                           std::int16_t& formLoading, QWidget* parent)
    : QDialog(parent),
      suite_(suite),
      ui_(ui),
      selection_(selection),
      changed_(std::move(changed)),
      FormLoading(formLoading),
      scale_(TwipScale::Of(this)) {
    setObjectName("BrowsendForm");
    setWindowTitle("Communications - External Browser");
    setModal(true);
    SizeWindow(this, scale_, 6240, 4680);
    FormRows<BrowsendForm> rows(this);
    rows.Add(BrowseFrame, this, nullptr, {60, 0, 6060, 4200});
    rows.Add(ExtentionLabel, BrowseFrame, "File Type", {120, 120, 2800, 240});
    // The boxes are set up and filled before they are connected: filling them is no choice.
    auto pattern = rows.Add(PatternCombo, BrowseFrame, nullptr, {120, 360, 2800, 330});
    PatternCombo->setEditable(true);
    PatternCombo->setInsertPolicy(QComboBox::NoInsert);
    pattern.On(&QComboBox::editTextChanged, [this](const QString&) { PatternCombo_Change(); })
        .On(&QComboBox::activated, [this](int) { PatternCombo_Click(); });
    rows.Add(DirectoryLabel, BrowseFrame, "Directory", {120, 780, 2800, 240});
    rows.Add(DirectoryList, BrowseFrame, nullptr, {120, 1020, 2800, 2280})
        .On(&DirectoryListBox::PathChanged, &BrowsendForm::DirectoryList_Change);
    rows.Add(DriveLabel, BrowseFrame, "Drive", {120, 3400, 2800, 240});
    auto drive = rows.Add(DriveList, BrowseFrame, nullptr, {120, 3640, 2800, 330});
    for (const BrowseDrive& d : drives_ = BrowseDrives(suite_)) DriveList->addItem(ToQString(d.Text));
    // Qt makes the first item added to an empty combo box current. Clearing that leaves no drive
    // chosen until ShowFolder finds the one that holds the folder.
    DriveList->setCurrentIndex(-1);
    drive.On(&QComboBox::currentIndexChanged, [this](int) { DriveList_Change(); });
    rows.Add(ProgramLabel, BrowseFrame, "Files", {3120, 120, 2800, 240});
    auto files = rows.Add(FileList, BrowseFrame, nullptr, {3120, 360, 2800, 2700});
    FileList->setSelectionMode(QAbstractItemView::SingleSelection);
    files.On(&QListWidget::itemSelectionChanged, &BrowsendForm::FileList_Click)
        .On(&QListWidget::itemDoubleClicked, [this] { FileList_DblClick(); });
    rows.Add(SizeLabel, BrowseFrame, "File Size (characters) :", {3120, 3160, 1800, 300});
    rows.Add(SizeBox, BrowseFrame, nullptr, {4920, 3130, 1000, 300});
    SizeBox->setReadOnly(true);
    SizeBox->setAlignment(Qt::AlignRight);
    rows.Add(BrowseAdd, BrowseFrame, "Add", {3120, 3640, 1335, 420}).On(&QPushButton::clicked, &BrowsendForm::BrowseAdd_Click);
    rows.Add(BrowseExit, BrowseFrame, "Exit", {4585, 3640, 1335, 420})
        .On(&QPushButton::clicked, &BrowsendForm::BrowseExit_Click);
    rows.Place(scale_);
    // Buttons in a QDialog are auto-default, so Enter in the pattern box would otherwise press one
    // of them.
    for (QPushButton* b : {BrowseAdd, BrowseExit}) b->setAutoDefault(false);

    new KeyFilter(PatternCombo->lineEdit(), ui_, -322);
    PatternCombo->lineEdit()->installEventFilter(this);
}

BrowsendForm::~BrowsendForm() {
    if (!unloaded_) Form_Unload();
}

std::string BrowsendForm::PatternText() const { return TrimSpace(FromQString(PatternCombo->currentText())); }

// The guard keeps the drive and folder handlers quiet, so the file list is set here by hand. A
// folder that cannot be listed returns before the drive box and file list are touched.
bool BrowsendForm::ShowFolder(const std::string& path) {
    BusyGuard loading(FormLoading);
    if (!DirectoryList->SetPath(path)) return false;
    DriveList->setCurrentIndex(DriveIndexOf(drives_, suite_, DirectoryList->Path()));
    FileList->SetPath(DirectoryList->Path());
    return true;
}

void BrowsendForm::Form_Load() {
    const BrowseState state = LoadBrowseState(suite_);
    BrowsePath = state.BrowsePath;
    BrowsePattern = state.BrowsePattern;
    {
        BusyGuard loading(FormLoading);
        PatternCombo->clear();
        for (const std::string& entry : PatternEntries(BrowsePattern)) PatternCombo->addItem(ToQString(entry));
        if (!BrowsePattern.empty()) {
            // A remembered pattern need not be one of the entries, so it goes in as free text with
            // no entry selected.
            PatternCombo->setCurrentIndex(-1);
            PatternCombo->setEditText(ToQString(BrowsePattern));
        } else {
            PatternCombo->setCurrentIndex(0);
        }
        // PatternCombo_Change was quiet during the fill, so the file list gets its pattern here.
        FileList->SetPattern(PatternText());
    }
    // A remembered folder that is gone opens the program folder's drive instead.
    if (!ShowFolder(BrowsePath)) {
        // BrowsePath changes too, so leaving without adding a file saves this folder in place of
        // the lost one.
        BrowsePath = BrowseHome(suite_);
        ShowFolder(BrowsePath);
    }
}

void BrowsendForm::Form_GotFocus() {
    BrowseFrame->setVisible(true);
    FileList->setFocus();
}

void BrowsendForm::Form_Unload() {
    // Set before the save, so that closing again while the failure message is up does not save
    // twice.
    unloaded_ = true;
    if (const Status saved = SaveBrowseState(suite_, {BrowsePath, BrowsePattern}); !saved) Tell(ui_, saved.Text(), true);
}

void BrowsendForm::BrowseAdd_Click() {
    const std::string file = FileList->CurrentFile();
    if (file.empty()) {
        ui_.Beep();
        return;
    }
    const std::string folder = TrimSpace(FileList->Path());
    if (const Status added = AddBrowsedFile(selection_, folder, file); !added) {
        Tell(ui_, MissingProgramText(file, added), true);
        FileList->setFocus();
        return;
    }
    if (changed_) changed_();
    // Reached only after a successful add, so browsing alone or a refused file leaves the
    // remembered place as it was. With folder "/media/usb" and pattern "*.NC", "/media/usb/" and
    // "*.nc" are kept until Form_Unload writes them.
    BrowsePath = WithTrailingSlash(folder);
    BrowsePattern = ToLowerAscii(PatternText());
    FileList->setFocus();
}

void BrowsendForm::BrowseExit_Click() { done(QDialog::Accepted); }

void BrowsendForm::DriveList_Change() {
    // Index -1 means no drive is chosen and must not reach the lookup in drives_.
    if (FormLoading != 0 || DriveList->currentIndex() < 0) return;
    const std::string remembered = DirectoryList->Path();
    const BrowseDrive& drive = drives_[static_cast<std::size_t>(DriveList->currentIndex())];
    if (PathDriveReady(suite_, drive.Root) && DirectoryList->SetPath(drive.Root)) {
        DirectoryList->setFocus();
        return;
    }
    Tell(ui_, "Drive Not Ready !", true);
    // Puts all three lists back on the earlier folder; its guard stops the drive box's change from
    // coming back in here.
    ShowFolder(remembered);
}

void BrowsendForm::DirectoryList_Change() {
    if (FormLoading != 0) return;
    FileList->SetPath(DirectoryList->Path());
}

void BrowsendForm::FileList_Click() {
    const std::string file = FileList->CurrentFile();
    // The selection signal also comes when the selection is lost, and the old size must not stay.
    if (file.empty()) {
        SizeBox->clear();
        return;
    }
    const auto length = ProgramLength(JoinPath(FileList->Path(), file));
    SizeBox->setText(ToQString(length ? SizeText(*length) : std::string()));
}

void BrowsendForm::FileList_DblClick() {
    FileList_Click();
    // Without this test a double click with no current file would make BrowseAdd_Click beep.
    if (!FileList->CurrentFile().empty()) BrowseAdd_Click();
}

void BrowsendForm::PatternCombo_Change() {
    if (FormLoading != 0) return;
    FileList->SetPattern(PatternText());
}

void BrowsendForm::PatternCombo_Click() {
    if (FormLoading != 0) return;
    // Choosing the entry already shown changes no text and so sends no edit signal; the pattern is
    // therefore applied here as well.
    PatternCombo_Change();
    FileList->setFocus();
}

void BrowsendForm::PatternCombo_GotFocus() {
    if (!PatternCombo->currentText().isEmpty()) PatternCombo->lineEdit()->selectAll();
}

// Exit and Escape both end here, since QDialog's reject calls done.
void BrowsendForm::done(int result) {
    if (!unloaded_) Form_Unload();
    QDialog::done(result);
}

void BrowsendForm::closeEvent(QCloseEvent* event) {
    // QDialog's own close handling can call reject and so done; by then unloaded_ is set and
    // nothing is saved again.
    if (!unloaded_) Form_Unload();
    QDialog::closeEvent(event);
}

void BrowsendForm::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    Form_GotFocus();
}

bool BrowsendForm::eventFilter(QObject* watched, QEvent* event) {
    if (watched == PatternCombo->lineEdit() && event->type() == QEvent::FocusIn) PatternCombo_GotFocus();
    // The focus event is only observed: passing it on lets the line edit still handle it.
    return QDialog::eventFilter(watched, event);
}

}  // namespace tarnivex
