/*
 * Builds one dialog with two sets of controls, import and export, and shows the set that the mode
 * calls for. The constructor creates both sets hidden, Form_Load fills one from the suite and the
 * saved settings, and the show event reveals it. While DialogBusy is not zero the change handlers
 * return at once, so filling code sets dependent controls itself. An Ok handler gathers the
 * controls into a choice, has it checked, then has the transfer done; a refusal at either stage
 * keeps the dialog open with the focus on the field concerned. Closing runs through done, which
 * unloads the form once.
 */
#include "frontend/forms/external_form.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QEvent>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>

#include "common/file_lists.h"
#include "common/forms/dialog_support.h"
#include "common/forms/form_rows.h"
#include "common/forms/list_fill.h"
#include "platform/qt/qt_text.h"
#include "common/forms/twip_layout.h"
#include "common/suite_config.h"
#include "common/text_format.h"
#include "frontend/forms/browsend_form.h"
#include "common/files/job_transfer.h"
#include "frontend/transfer_dialog.h"
#include "platform/files.h"
#include "platform/ui.h"

namespace tarnivex::frontend {

namespace {

// The description stands beyond the twelfth character on purpose: the pattern is cut from the
// first 12 characters, so the first entry gives "*.prg" with blanks behind it and nothing of
// "Programs". A new entry must keep its description clear of those 12.
const char* const kImportPatterns[] = {"*.prg           Programs ", "*.drw           Drawings ",
                                       "*.*             All Files "};

bool Importing(std::int16_t mode) { return ExternalModeOf(mode).Side == TransferSide::Import; }
bool Exporting(std::int16_t mode) { return ExternalModeOf(mode).Side == TransferSide::Export; }

std::string Trimmed(const QString& text) { return TrimBlanks(FromQString(text)); }

// The format buttons from the top, one row a button.
struct FormatRow {
    ExportFormat Format;
    const char* Caption;
};
// A row's index is also the index of its button in FormatOption, and the value handed to
// FormatOption_Click. BuildExportSide and the FormatOption array both count on three rows, so a
// fourth format needs changes there too.
constexpr FormatRow kFormatRows[] = {
    {ExportFormat::Normal, "Normal"}, {ExportFormat::EightCharacter, "8 Character"}, {ExportFormat::Lookup, "Lookup"}};

// The selected entries of a list, trimmed, in list order.
std::vector<std::string> SelectedEntries(const QListWidget* list) {
    std::vector<std::string> out;
    for (int i = 0; i < list->count(); ++i)
        if (list->item(i)->isSelected()) out.push_back(Trimmed(list->item(i)->text()));
    return out;
}

}  // namespace

// The form keeps references to the suite, the Ui and the caller's busy count, so all three must
// outlive it. Nothing is filled from the settings here: Form_Load has to run before the form is
// shown, as it sets the list style that decides which export list gets the focus.
ExternalForm::ExternalForm(Suite& suite, Ui& ui, std::int16_t externalMode, std::int16_t& dialogBusy,
                           QWidget* parent)
    : QDialog(parent), ExternalMode(externalMode), suite_(suite), ui_(ui), DialogBusy(dialogBusy),
      scale_(TwipScale::Of(this)) {
    setObjectName("ExternalForm");
    setModal(true);
    SizeWindow(this, scale_, 9000, 5400);
    // Read before the two sides are built, because both fill their drive combos from it. It is not
    // changed afterwards, so a combo's index stays valid as an index into it.
    drives_ = BrowseDrives(suite_);
    BuildImportSide();
    BuildExportSide();
    rows_.Place(scale_);
}

void ExternalForm::BuildImportSide() {
    rows_.Add(ImportFrame, this, nullptr, {60, 0, 8880, 4500})->hide();
    rows_.Add(ImportLabel[1], ImportFrame, "Import Files", {120, 120, 2900, 240});
    // The lists are set up and filled before they are connected: a fill is no choice.
    auto pattern = rows_.Add(ImportPatternCombo, ImportFrame, nullptr, {120, 400, 2900, 330});
    pattern->setEditable(true);
    // A typed pattern works through the change signal, but pressing Enter does not add it to the
    // drop-down.
    pattern->setInsertPolicy(QComboBox::NoInsert);
    // The text signal covers typing, and activated also catches the same entry being picked again,
    // when the text does not change. Form_Load fills this combo with the signals already connected
    // and relies on the busy count to keep them quiet.
    pattern.On(&QComboBox::editTextChanged, [this](const QString&) { ImportPatternCombo_Change(); })
        .On(&QComboBox::activated, [this](int) { ImportPatternCombo_Change(); });
    rows_.Add(ImportFolderList, ImportFrame, nullptr, {120, 800, 2900, 2700})
        .On(&DirectoryListBox::PathChanged, &ExternalForm::ImportFolderList_Change);
    auto drive = rows_.Add(ImportDriveList, ImportFrame, nullptr, {120, 3600, 2900, 330});
    rows_.Add(ImportFileList, ImportFrame, nullptr, {3140, 400, 2900, 3530})
        ->setSelectionMode(QAbstractItemView::ExtendedSelection);
    rows_.Add(ImportLabel[2], ImportFrame, "To Directory", {6160, 120, 2600, 240});
    rows_.Add(ImportDirectoryList, ImportFrame, nullptr, {6160, 400, 2600, 330});
    rows_.Add(SelectAll, ImportFrame, "Select All", {6160, 900, 1335, 420})
        .On(&QPushButton::clicked, &ExternalForm::SelectAll_Click)
        ->setAutoDefault(false);
    rows_.Add(ImportButtons, this, nullptr, {60, 4560, 8880, 700})->hide();
    // Buttons in a dialog become the default when they gain the focus unless autoDefault is off.
    // Turned off here, Enter stays with the button that Form_GotFocus makes the default.
    rows_.Add(ImportOk, ImportButtons, "Ok", {5900, 180, 1335, 420})
        .On(&QPushButton::clicked, &ExternalForm::ImportOk_Click)
        ->setAutoDefault(false);
    rows_.Add(ImportCancel, ImportButtons, "Cancel", {7400, 180, 1335, 420})
        .On(&QPushButton::clicked, &ExternalForm::ImportCancel_Click)
        ->setAutoDefault(false);

    new KeyFilter(ImportPatternCombo->lineEdit(), ui_, -322);
    ImportPatternCombo->lineEdit()->installEventFilter(this);
    for (const BrowseDrive& entry : drives_) drive->addItem(ToQString(entry.Text));
    // Adding the first item makes Qt select it, so the choice is taken back; Form_Load sets the
    // real drive. The signal is connected only after this, so neither step looks like a user's
    // choice.
    drive->setCurrentIndex(-1);
    drive.On(&QComboBox::currentIndexChanged, [this](int) { ImportDriveList_Change(); });
}

void ExternalForm::BuildExportSide() {
    rows_.Add(ExportFrame, this, nullptr, {60, 0, 8880, 4500})->hide();
    rows_.Add(ExportLabel[1], ExportFrame, "Export Files", {120, 120, 2900, 240});
    rows_.Add(ExportLabel[2], ExportFrame, "From Directory", {120, 400, 2900, 240});
    rows_.Add(ExportLabel[3], ExportFrame, "To", {6000, 120, 2760, 240});
    rows_.Add(ExportLabel[4], ExportFrame, "As", {120, 3640, 400, 240});
    // The activated signal comes from the user's choice only, not from setCurrentIndex, so filling
    // the list or putting an earlier entry back does not call the handler.
    rows_.Add(ExportDirectoryList, ExportFrame, nullptr, {120, 640, 2900, 330})
        .On(&QComboBox::activated, [this](int) { ExportDirectoryList_Click(); });
    // Both export lists take up the same rectangle and Form_Load shows one of them. This one
    // allows a single selection, since one new name can serve only one job, and it alone drives
    // the name box.
    rows_.Add(ExportFileList[1], ExportFrame, nullptr, {120, 1060, 2900, 2460})
        .On(&QListWidget::itemSelectionChanged, &ExternalForm::ExportFileList_Click)
        .On(&QListWidget::itemDoubleClicked, [this] { ExportFileList_DblClick(); })
        ->setSelectionMode(QAbstractItemView::SingleSelection);
    rows_.Add(ExportFileList[2], ExportFrame, nullptr, {120, 1060, 2900, 2460})
        ->setSelectionMode(QAbstractItemView::ExtendedSelection);
    rows_.Add(ExportNameBox, ExportFrame, nullptr, {560, 3600, 2460, 330});
    rows_.Add(CheckFrame, ExportFrame, nullptr, {3140, 120, 2700, 1000});
    // Connected to clicked, not toggled: Form_Load and FormatOption_Click can set the boxes by
    // code without starting FileCheck_Click.
    rows_.Add(FileCheck[1], CheckFrame, "Drawings", {120, 240, 2400, 300}).On(&QCheckBox::clicked, [this] { FileCheck_Click(); });
    rows_.Add(FileCheck[2], CheckFrame, "Programs", {120, 580, 2400, 300}).On(&QCheckBox::clicked, [this] { FileCheck_Click(); });
    rows_.Add(FormatFrame, ExportFrame, "Output Format", {3140, 1200, 2700, 1300});
    // The buttons stand 320 twips apart, at 300, 620 and 940; the last ends at 1240, inside the
    // frame's height of 1300.
    for (int i = 0; i < 3; ++i) {
        rows_.Add(FormatOption[i], FormatFrame, kFormatRows[i].Caption, {120, 300 + 320 * i, 2400, 300})
            .On(&QRadioButton::clicked, [this, i] { FormatOption_Click(i); });
    }
    rows_.Add(ExtentionFrame, ExportFrame, nullptr, {3140, 2600, 2700, 1000});
    rows_.Add(ExtentionLabel, ExtentionFrame, " Program Extension", {120, 200, 2400, 240});
    auto extension = rows_.Add(ExtentionCombo, ExtentionFrame, nullptr, {120, 500, 2400, 330});
    extension->setEditable(true);
    extension->setInsertPolicy(QComboBox::NoInsert);
    ExtentionFrame->hide();
    rows_.Add(ExportFolderList, ExportFrame, nullptr, {6000, 400, 2760, 3100});
    auto drive = rows_.Add(ExportDriveList, ExportFrame, nullptr, {6000, 3600, 2760, 330});
    rows_.Add(ExportButtons, this, nullptr, {60, 4560, 8880, 700})->hide();
    rows_.Add(ExportOk, ExportButtons, "Ok", {5900, 180, 1335, 420})
        .On(&QPushButton::clicked, &ExternalForm::ExportOk_Click)
        ->setAutoDefault(false);
    rows_.Add(ExportCancel, ExportButtons, "Cancel", {7400, 180, 1335, 420})
        .On(&QPushButton::clicked, &ExternalForm::ExportCancel_Click)
        ->setAutoDefault(false);

    for (const BrowseDrive& entry : drives_) drive->addItem(ToQString(entry.Text));
    drive->setCurrentIndex(-1);
    drive.On(&QComboBox::currentIndexChanged, [this](int) { ExportDriveList_Change(); });
    // These filters feed eventFilter, which selects the text of a box on entry and brings the name
    // box up to date when the single-job list gains the focus.
    ExportNameBox->installEventFilter(this);
    ExtentionCombo->lineEdit()->installEventFilter(this);
    ExportFileList[1]->installEventFilter(this);
}

// With both boxes clear the result is NoFiles, which FillExportFileList takes as a reason to leave
// the list empty.
tarnivex::FileKinds ExternalForm::FileKinds() const {
    const bool drawings = FileCheck[1]->isChecked();
    const bool programs = FileCheck[2]->isChecked();
    if (drawings && programs) return DrawingAndProgramFiles;
    return drawings ? DrawingFiles : programs ? ProgramFiles : NoFiles;
}

// Slot 0 of the array is never filled, so code that needs the list in use should go through here.
// The answer depends on ListStyle, which Form_Load sets.
QListWidget* ExternalForm::ExportList() const {
    return ExportFileList[ListStyle == TransferListStyle::OneUnderNewName ? 1 : 2];
}

// A format that is not in the table gives the Normal button, so callers can use the result without
// a null test once the export side is built.
QRadioButton* ExternalForm::FormatButton(ExportFormat format) const {
    for (std::size_t i = 0; i < std::size(kFormatRows); ++i)
        if (kFormatRows[i].Format == format) return FormatOption[i];
    return FormatOption[0];
}

ExportFormat ExternalForm::CheckedFormat() const {
    for (std::size_t i = 0; i < std::size(kFormatRows); ++i)
        if (FormatOption[i]->isChecked()) return kFormatRows[i].Format;
    return ExportFormat::Normal;
}

std::string ExternalForm::FolderOf(const DirectoryListBox* list) const {
    return WithTrailingSlash(TrimSpace(list->Path()));
}

void ExternalForm::Form_Load() {
    // Held for the whole load. The handlers stay quiet, so each control that normally follows
    // another is set explicitly below.
    BusyGuard busy(DialogBusy);
    // The last folder used outside the job tree, while its drive can still be read.
    if (!PathDriveReady(suite_, suite_.ProgramDrive) || !DirectoryExists(suite_.ProgramDrive))
        suite_.ProgramDrive = suite_.Devices.DriveRootOf(suite_.ProgramDirectory);
    ListStyle = ExternalModeOf(ExternalMode).ListStyle;
    SelectedDirectory = suite_.JobDirectoryName;
    // Worked out once for both sides; the branch taken applies it to its own directory combo.
    const ListFill directories =
        FillDirectoryList(suite_, suite_.MachineStem, suite_.JobDirectoryName, true, true, 2);

    if (Importing(ExternalMode)) {
        setWindowTitle("Import Files");
        ImportLabel[1]->setText("Import Files");
        ImportPatternCombo->clear();
        for (const char* pattern : kImportPatterns) ImportPatternCombo->addItem(pattern);
        ImportPatternCombo->setCurrentIndex(0);
        ImportFolderList->SetPath(suite_.ProgramDrive);
        // The drive follows from the path the folder list holds after SetPath, so the folder has
        // to be set first.
        ImportDriveList->setCurrentIndex(DriveIndexOf(drives_, suite_, ImportFolderList->Path()));
        // The pattern and path are passed on by hand because ImportPatternCombo_Change and
        // ImportFolderList_Change return early during the load.
        ImportFileList->SetPattern(FromQString(ImportPatternCombo->currentText()).substr(0, 12));
        ImportFileList->SetPath(ImportFolderList->Path());
        ImportLabel[2]->show();
        ImportDirectoryList->show();
        ApplyListFill(ImportDirectoryList, directories);
    } else if (Exporting(ExternalMode)) {
        setWindowTitle("Export Files");
        ApplyListFill(ExportDirectoryList, directories);
        const ExportSettings settings = ReadExportSettings(suite_);
        const bool newName = ListStyle == TransferListStyle::OneUnderNewName;
        ExportFileList[2]->setVisible(!newName);
        ExportFileList[1]->setVisible(newName);
        ExportLabel[4]->setVisible(newName);
        ExportNameBox->setVisible(newName);
        // Each box is cleared only when the saved kinds name the other one alone. Any other value,
        // NoFiles included, ticks both at this point.
        FileCheck[1]->setChecked(settings.FileKinds != ProgramFiles);
        FileCheck[2]->setChecked(settings.FileKinds != DrawingFiles);
        FormatButton(settings.OutputFormat)->setChecked(true);
        const bool lookup = settings.OutputFormat == ExportFormat::Lookup;
        // The same rule as in FormatOption_Click: Lookup goes without drawings, so the box is
        // cleared and locked.
        FileCheck[1]->setEnabled(!lookup);
        if (lookup) FileCheck[1]->setChecked(false);
        ExtentionCombo->clear();
        for (const char* ext : {"prg", "tap", ""}) ExtentionCombo->addItem(ext);
        // Dropping the current entry empties the edit field; the saved extension then goes in as
        // free text, so one that is not in the drop-down shows as well.
        ExtentionCombo->setCurrentIndex(-1);
        ExtentionCombo->setEditText(ToQString(settings.Extension));
        ExtentionFrame->show();
        // Needs the check boxes and the format button in their final state, as does the list fill
        // after it, which also reads ListStyle and SelectedDirectory.
        EnableExtension();
        FillExportFileList();
        ExportFolderList->SetPath(settings.TargetFolder);
        ExportDriveList->setCurrentIndex(DriveIndexOf(drives_, suite_, ExportFolderList->Path()));
    }
}

// Runs at each show event, so it must bear being repeated. A mode that is neither import nor
// export leaves both sides hidden.
void ExternalForm::Form_GotFocus() {
    if (Importing(ExternalMode)) {
        ImportFrame->show();
        ImportButtons->show();
        ImportOk->setDefault(true);
        ImportFileList->setFocus();
    } else if (Exporting(ExternalMode)) {
        ExportFrame->show();
        ExportButtons->show();
        ExportOk->setDefault(true);
        ExportList()->setFocus();
    }
}

// Clears the mode, so whatever still needs to know the side has to ask before this. The flag lets
// closeEvent and done both call it while it runs only once.
void ExternalForm::Form_Unload() {
    unloaded_ = true;
    ExternalMode = kNoExternalAction;
}

void ExternalForm::FillExportFileList() {
    // Keeps ExportFileList_Click from running as rows come and go. A refill therefore leaves the
    // name box alone, and a caller that wants it updated calls RefreshNameBox.
    BusyGuard busy(DialogBusy);
    QListWidget* list = ExportList();
    list->clear();
    const tarnivex::FileKinds kinds = FileKinds();
    if (kinds != NoFiles) ApplyListFill(list, FillFileList(suite_, suite_.MachineStem, SelectedDirectory, "", 0, kinds, ""));
    list->clearSelection();
}

// The extension matters only for programs in a format other than Lookup: Programs with 8 Character
// turns it on, Programs with Lookup turns it off. ExportOk_Click reads the enabled state back as
// part of the choice.
void ExternalForm::EnableExtension() {
    const bool on = FileCheck[2]->isChecked() && !FormatButton(ExportFormat::Lookup)->isChecked();
    ExtentionLabel->setEnabled(on);
    ExtentionCombo->setEnabled(on);
}

// Replaces whatever was typed with the name of the selected job, shortened for the 8 Character
// format. In the several-jobs style the single list holds no rows, so this just empties the hidden
// box.
void ExternalForm::RefreshNameBox() {
    const auto selected = SelectedEntries(ExportFileList[1]);
    if (selected.empty()) {
        ExportNameBox->clear();
        return;
    }
    const bool eight = FormatButton(ExportFormat::EightCharacter)->isChecked();
    ExportNameBox->setText(ToQString(eight ? EightCharName(selected[0]) : selected[0]));
}

// ---- Import -------------------------------------------------------------------------------

void ExternalForm::ImportOk_Click() {
    ImportChoice choice;
    choice.Directory = Trimmed(ImportDirectoryList->currentText());
    choice.Files = SelectedEntries(ImportFileList);
    choice.SourceFolder = FolderOf(ImportFolderList);
    // Set before the check, so the directory stays recorded even when the choice is refused.
    SelectedDirectory = choice.Directory;
    if (const auto refused = TakeImportChoice(suite_, choice)) {
        Tell(ui_, refused->Message, true);
        Focus(refused->Focus);
        return;
    }
    // Unlike the check before it, the transfer is given the Ui and returns only a field, so no
    // message is shown here. An empty result means the dialog can close.
    if (const auto stay = ImportChosenFiles(suite_, ui_, choice)) {
        Focus(*stay);
        return;
    }
    done(QDialog::Accepted);
}

void ExternalForm::Focus(ImportField field) {
    switch (field) {
        case ImportField::DirectoryList: ImportDirectoryList->setFocus(); break;
        case ImportField::FileList: ImportFileList->setFocus(); break;
        case ImportField::DriveList: ImportDriveList->setFocus(); break;
    }
}

void ExternalForm::ImportCancel_Click() { done(QDialog::Rejected); }

void ExternalForm::ImportDriveList_Change() {
    // An index of -1 means no drive is chosen and must not reach the lookup in drives_.
    if (DialogBusy != 0 || ImportDriveList->currentIndex() < 0) return;
    // A drive that is not ready leaves the folder tree as it was.
    const std::string& root = drives_[static_cast<std::size_t>(ImportDriveList->currentIndex())].Root;
    if (PathDriveReady(suite_, root)) ImportFolderList->SetPath(root);
    ImportFileList->SetPath(ImportFolderList->Path());
}

void ExternalForm::ImportFolderList_Change() {
    if (DialogBusy != 0) return;
    ImportFileList->SetPath(ImportFolderList->Path());
}

void ExternalForm::ImportPatternCombo_Change() {
    if (DialogBusy != 0) return;
    // The cut also applies to typed text: "*.longextension" becomes "*.longextens". Text shorter
    // than 12 characters, even none at all, passes through whole.
    ImportFileList->SetPattern(FromQString(ImportPatternCombo->currentText()).substr(0, 12));
}

void ExternalForm::SelectAll_Click() {
    ImportFileList->selectAll();
    ImportFileList->setFocus();
}

// ---- Export -------------------------------------------------------------------------------

void ExternalForm::ExportOk_Click() {
    // The directory is checked before anything is gathered; on false the dialog simply stays open.
    if (!TakeExportDirectory(suite_, ui_, SelectedDirectory)) return;
    ExportChoice choice;
    choice.ListStyle = ListStyle;
    choice.Names = SelectedEntries(ExportList());
    choice.NewName = Trimmed(ExportNameBox->text());
    choice.OutputFormat = CheckedFormat();
    // The combo keeps its text while disabled, so the text alone cannot tell whether an extension
    // applies.
    choice.ExtensionEnabled = ExtentionCombo->isEnabled();
    choice.Extension = Trimmed(ExtentionCombo->currentText());
    choice.FileKinds = FileKinds();
    choice.TargetFolder = FolderOf(ExportFolderList);
    if (const auto refused = CheckExportChoice(choice)) {
        Tell(ui_, refused->Message, true);
        Focus(refused->Focus);
        return;
    }
    if (const auto stay = ExportChosenJobs(suite_, ui_, choice)) {
        Focus(*stay);
        return;
    }
    // Set only after a successful export, so after a cancel the caller finds the value it had
    // before.
    OutputFormat = choice.OutputFormat;
    done(QDialog::Accepted);
}

void ExternalForm::Focus(ExportField field) {
    switch (field) {
        case ExportField::FileList: ExportList()->setFocus(); break;
        case ExportField::NameBox: ExportNameBox->setFocus(); break;
        case ExportField::ExtensionBox: ExtentionCombo->setFocus(); break;
        case ExportField::DriveList: ExportDriveList->setFocus(); break;
    }
}

void ExternalForm::ExportCancel_Click() { done(QDialog::Rejected); }

void ExternalForm::FormatOption_Click(int index) {
    if (DialogBusy != 0) return;
    if (kFormatRows[index].Format == ExportFormat::Lookup) {
        // Refilling drops the selection, so it is done only when drawings were really listed.
        // Leaving Lookup later unlocks the box but does not tick it again.
        if (FileCheck[1]->isChecked()) {
            FileCheck[1]->setChecked(false);
            FillExportFileList();
        }
        FileCheck[1]->setEnabled(false);
    } else {
        FileCheck[1]->setEnabled(true);
    }
    EnableExtension();
    // Comes last because the name depends on the new format, and because a refill above may have
    // left nothing selected, which empties the box.
    RefreshNameBox();
}

void ExternalForm::FileCheck_Click() {
    if (DialogBusy != 0) return;
    EnableExtension();
    if (Exporting(ExternalMode)) {
        FillExportFileList();
        ExportList()->setFocus();
    }
}

void ExternalForm::ExportFileList_Click() {
    if (DialogBusy != 0) return;
    RefreshNameBox();
}

void ExternalForm::ExportFileList_DblClick() {
    if (DialogBusy != 0) return;
    RefreshNameBox();
    if (ExportNameBox->isVisible() && ExportNameBox->isEnabled()) ExportNameBox->setFocus();
}

void ExternalForm::ExportDirectoryList_Click() {
    if (DialogBusy != 0 || ExportDirectoryList->currentIndex() < 0) return;
    const std::string name = Trimmed(ExportDirectoryList->currentText());
    // Only an entry with a colon is tested as a drive. The test is repeated after the message, so
    // a drive that has become ready by then is accepted without choosing it again.
    if (HasColon(name) && !DriveReady(suite_, name)) {
        Tell(ui_, "Disc Not Ready !", true);
        if (!DriveReady(suite_, name)) {
            BusyGuard busy(DialogBusy);
            // SelectedDirectory still holds the last accepted entry, as it is assigned only
            // further down. If that entry is not in the list, findText gives -1 and the combo
            // shows no choice.
            ExportDirectoryList->setCurrentIndex(ExportDirectoryList->findText(ToQString(SelectedDirectory)));
            ExportDirectoryList->setFocus();
            return;
        }
    }
    SelectedDirectory = name;
    FillExportFileList();
}

void ExternalForm::ExportDriveList_Change() {
    if (DialogBusy != 0 || ExportDriveList->currentIndex() < 0) return;
    const std::string& root = drives_[static_cast<std::size_t>(ExportDriveList->currentIndex())].Root;
    // A drive that is not ready leaves the target folder unchanged, and ExportOk_Click takes the
    // target from the folder list, not from this combo.
    if (PathDriveReady(suite_, root)) ExportFolderList->SetPath(root);
}

// ---- Window -------------------------------------------------------------------------------

void ExternalForm::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    Form_GotFocus();
}

void ExternalForm::closeEvent(QCloseEvent* event) {
    if (!unloaded_) Form_Unload();
    QDialog::closeEvent(event);
}

// Escape arrives here. When the window is closed instead, closeEvent has already cleared the mode
// before Qt calls this, which does no harm because both cancel handlers end in the same rejected
// result.
void ExternalForm::reject() {
    if (Importing(ExternalMode)) ImportCancel_Click();
    else ExportCancel_Click();
}

// Both Ok and Cancel end here, so the form is unloaded before Qt hides it and exec returns.
void ExternalForm::done(int result) {
    if (!unloaded_) Form_Unload();
    QDialog::done(result);
}

bool ExternalForm::eventFilter(QObject* watched, QEvent* event) {
    // Focus moved by code during a fill changes nothing. For the two editable combos it is the
    // inner line edit that is watched, which is what makes the cast below valid.
    if (event->type() == QEvent::FocusIn && DialogBusy == 0) {
        if (watched == ImportPatternCombo->lineEdit() || watched == ExtentionCombo->lineEdit())
            static_cast<QLineEdit*>(watched)->selectAll();
        else if (watched == ExportNameBox)
            ExportNameBox->selectAll();
        else if (watched == ExportFileList[1])
            RefreshNameBox();
    }
    // The event is always passed on, so the controls still handle their own focus.
    return QDialog::eventFilter(watched, event);
}

}  // namespace tarnivex::frontend
