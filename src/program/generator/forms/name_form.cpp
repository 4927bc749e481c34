/*
 * Runs the dialog in which the user picks the drawing to make a program from, and supplies the job
 * loop's three dialogs on Qt. Form_Load has to run before the dialog is executed; it fills both
 * lists while eventGuard_ holds back the directory handler. Selecting a drawing drives the
 * preview, while Ok, a double click and a successful search pick all end in AcceptJob, which
 * decides whether the dialog may close. The outcome travels in the Generator: ProgramName survives
 * an accepted job and is cleared otherwise, and Cancel marks a job the user called off.
 */
#include "program/generator/forms/name_form.h"

#include <QColor>
#include <QComboBox>
#include <QGroupBox>
#include <QKeyEvent>
#include <QLabel>
#include <QListWidget>
#include <QPixmap>
#include <QPushButton>

#include "common/file_lists.h"
#include "common/forms/form_rows.h"
#include "common/forms/list_fill.h"
#include "platform/qt/qt_text.h"
#include "common/forms/search_form.h"
#include "common/forms/twip_layout.h"
#include "common/last_file.h"
#include "common/suite_config.h"
#include "common/text_format.h"
#include "platform/ui.h"
#include "program/generator/forms/header_form.h"
#include "program/generator/forms/turret_form.h"
#include "program/generator/job_dialog.h"

namespace tarnivex {

// Each Add receives a frame that an earlier Add has set, so a frame's row must stand before the
// rows of its children. The four numbers are left, top, width and height in twips within the
// parent.
NameForm::NameForm(Suite& suite, Generator& generator, Ui& ui, QWidget* parent)
    : QDialog(parent), suite_(suite), generator_(generator), ui_(ui), scale_(TwipScale::Of(this)) {
    setWindowTitle("Create CNC Program");
    rows_.Add(NameFrame, this, nullptr, {60, -30, 4575, 5450});
    rows_.Add(ListFrame, NameFrame, nullptr, {90, 150, 4395, 3705});
    rows_.Add(ListLabel, ListFrame, "Create Program", {90, 0, 4215, 240});
    rows_.Add(NameList, ListFrame, nullptr, {90, 240, 4215, 3375})
        .On(&QListWidget::itemSelectionChanged, &NameForm::NameList_Click)
        .On(&QListWidget::itemDoubleClicked, [this](QListWidgetItem*) { NameList_DblClick(); });
    rows_.Add(DirectoryFrame, NameFrame, nullptr, {90, 3870, 4395, 650});
    rows_.Add(DirectoryLabel, DirectoryFrame, "Directory List", {90, 0, 4215, 240});
    // A combo box reports index changes made by code as well as by the user, so each refill of
    // this list has to run with eventGuard_ set.
    rows_.Add(DirectoryList, DirectoryFrame, nullptr, {90, 240, 4215, 360})
        .On(&QComboBox::currentIndexChanged, [this](int) { DirectoryList_Click(); });
    // The three buttons are 1335 wide with 105 between them: 90 + 1335 + 105 = 1530, and 1530 +
    // 1335 + 105 = 2970.
    rows_.Add(ButtonFrame, NameFrame, nullptr, {90, 4600, 4395, 730});
    rows_.Add(Search, ButtonFrame, "Search", {90, 200, 1335, 420}).On(&QPushButton::clicked, &NameForm::Search_Click);
    rows_.Add(NameOk, ButtonFrame, "Ok", {1530, 200, 1335, 420}).On(&QPushButton::clicked, &NameForm::NameOk_Click);
    rows_.Add(NameCncl, ButtonFrame, "Cancel", {2970, 200, 1335, 420}).On(&QPushButton::clicked, &NameForm::NameCncl_Click);
    rows_.Add(PreviewFrame, this, nullptr, {4700, -30, 6300, 5450});
    rows_.Add(PreviewLabel[1], PreviewFrame, "Filename", {120, 150, 6060, 300});
    rows_.Add(PreviewLabel[2], PreviewFrame, "(size)", {120, 450, 6060, 300});
    auto box = rows_.Add(PreviewBox, PreviewFrame, nullptr, {120, 800, 6060, 4500});
    box->setAlignment(Qt::AlignCenter);
    box->setAutoFillBackground(true);
    NameOk->setDefault(true);
    NameOk->setAutoDefault(true);
    // The preview frame keeps its own arrangement beside the lists from the start; loading
    // places the lists again.
    rows_.Place(scale_);
}

// ClearPreview comes before the lists are filled: the drawing handler does not look at
// eventGuard_, so a drawing selected by the fill brings up its preview, which a later clear would
// wipe.
void NameForm::Form_Load() {
    eventGuard_ = -1;
    generator_.ProgramName.clear();
    PlaceWindow(this, scale_, 4200, 1400, 11175, 5865);
    rows_.Place(scale_);
    ClearPreview();

    std::string directory, name;
    // The remembered directory is saved before FillNames, which names no directory of its own. A
    // failed save is reported and the loading goes on.
    if (ReadLastFile(suite_, directory, name, kLastDrawing)) {
        if (Status saved = SaveSystemConfig(suite_, directory); !saved) ReportStartupFailure(ui_, saved);
        FillNames(name);
    } else {
        FillNames("");
    }
    ApplyListFill(DirectoryList, FillDirectoryList(suite_, suite_.MachineStem, suite_.JobDirectoryName, false, true, 2));
    eventGuard_ = 0;
}

void NameForm::Form_GotFocus() {
    NameFrame->setVisible(true);
    PreviewFrame->setVisible(true);
    NameList->setFocus();
}

void NameForm::Form_Unload() { NameList->clear(); }

// An empty select asks for no particular drawing and also changes the mode argument from 2 to 0.
void NameForm::FillNames(const std::string& select) {
    ApplyListFill(NameList, FillFileList(suite_, suite_.MachineStem, suite_.JobDirectoryName, select,
                                         select.empty() ? 0 : 2, 1, ""));
}

void NameForm::ClearPreview() {
    PreviewLabel[1]->setText("");
    PreviewLabel[2]->setText("");
    PreviewBox->setPixmap(QPixmap());
    // Red is in the lowest byte, then green, then blue; the top byte is ignored. 0x00FF8000 gives
    // red 0, green 128, blue 255.
    const std::uint32_t c = generator_.PreviewColour;
    QPalette palette = PreviewBox->palette();
    palette.setColor(QPalette::Window, QColor(static_cast<int>(c & 0xFF), static_cast<int>((c >> 8) & 0xFF),
                                              static_cast<int>((c >> 16) & 0xFF)));
    PreviewBox->setPalette(palette);
}

// The new directory is saved before the drawings are listed again. The old preview is cleared
// because its drawing belongs to the directory just left.
void NameForm::DirectoryList_Click() {
    if (eventGuard_ != 0) return;
    if (Status saved = SaveSystemConfig(suite_, TrimBlanks(FromQString(DirectoryList->currentText()))); !saved) {
        ReportStartupFailure(ui_, saved);
    }
    FillNames("");
    ClearPreview();
    if (NameList->isVisible()) NameList->setFocus();
}

void NameForm::NameList_Click() {
    const QListWidgetItem* item = NameList->currentItem();
    // A list can keep a current item that is no longer selected, so both are checked before a
    // preview is shown.
    if (item == nullptr || !item->isSelected()) {
        ClearPreview();
        return;
    }
    const DrawingPreview preview = PreviewOf(suite_, FromQString(item->text()));
    if (!preview.Shown) {
        ClearPreview();
        return;
    }
    PreviewLabel[1]->setText(ToQString(preview.Name));
    PreviewLabel[2]->setText(ToQString(preview.Size));
    QPixmap picture;
    if (!preview.BitmapPath.empty() && picture.load(ToQString(preview.BitmapPath))) {
        PreviewBox->setPixmap(picture);
        return;
    }
    // Without a loadable picture the name and size still stand. ClearPreview empties the labels
    // too, so they are written again after it.
    ClearPreview();
    PreviewLabel[1]->setText(ToQString(preview.Name));
    PreviewLabel[2]->setText(ToQString(preview.Size));
}

void NameForm::NameList_DblClick() { NameOk_Click(); }

// With nothing selected AcceptJob gets an empty name. Its refusal leaves the dialog open for
// another choice; accept() arrives in done with Accepted, which keeps ProgramName.
void NameForm::NameOk_Click() {
    const QListWidgetItem* item = NameList->currentItem();
    const std::string selected = item != nullptr && item->isSelected() ? FromQString(item->text()) : std::string();
    if (!AcceptJob(suite_, generator_, ui_, selected)) {
        NameList->setFocus();
        return;
    }
    accept();
}

void NameForm::NameCncl_Click() {
    generator_.ProgramName.clear();
    // The flag is raised here because done clears only the name and cannot tell this button from a
    // close through the frame.
    generator_.Cancel = true;
    done(QDialog::Rejected);
}

void NameForm::Search_Click() {
    SearchForm search(suite_, ui_, kSearchDrawings, std::string(), eventGuard_, this);
    search.Form_Load();
    search.exec();
    // The result of exec is not looked at: an empty pick stands for a search that chose nothing.
    const std::string pick = TakeSearchPick(suite_, ui_, search.Result);
    if (!pick.empty()) {
        // The list shows the pick's job directory, so that a refused Ok leaves a dialog that
        // agrees with itself.
        eventGuard_ = -1;
        ApplyListFill(DirectoryList,
                      FillDirectoryList(suite_, suite_.MachineStem, suite_.JobDirectoryName, false, true, 2));
        eventGuard_ = 0;
        FillNames(pick);
        const QListWidgetItem* item = NameList->currentItem();
        // The pick is accepted only when the refilled list really selected it; otherwise the
        // dialog stays open with the focus on the drawings.
        if (item != nullptr && item->isSelected()) {
            NameOk_Click();
            return;
        }
    }
    NameList->setFocus();
}

void NameForm::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    Form_GotFocus();
}

// Left to QDialog, Esc would reject the dialog without raising Cancel.
void NameForm::keyPressEvent(QKeyEvent* event) {
    // Esc is the Cancel button; closing through the window frame sets no flag.
    if (event->key() == Qt::Key_Escape) {
        NameCncl_Click();
        return;
    }
    QDialog::keyPressEvent(event);
}

void NameForm::done(int result) {
    // Only Ok accepts a job: a name left by a refused Ok (a missing drawing, an overwrite
    // answered No) must not start one when the window is closed through its frame.
    if (result != QDialog::Accepted) generator_.ProgramName.clear();
    // The flag keeps the unloading to one run, even if done is called again.
    if (!unloaded_) {
        unloaded_ = true;
        Form_Unload();
    }
    QDialog::done(result);
}

void QtGeneratorDialogs::ShowJobDialog(Suite& suite, Generator& generator, Ui& ui) {
    NameForm form(suite, generator, ui);
    form.Form_Load();
    form.exec();
}

Status QtGeneratorDialogs::ShowTurretDialog(Suite& suite, Generator& generator, Ui& ui) {
    return ShowTurretForm(suite, generator, ui);
}

Status QtGeneratorDialogs::ShowHeaderDialog(Suite& suite, Generator& generator, Ui& ui) {
    return ShowHeaderForm(suite, generator, ui);
}

}  // namespace tarnivex
