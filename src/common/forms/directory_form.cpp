/*
 * Carries out one directory action, whose mode row decides whether a list, a name box or both
 * appear. The constructor builds all the frames; Form_Load, which the caller must run before
 * showing the dialog, reveals the ones needed and fills the list. Ok gathers the mode, the
 * selected entry and the typed name into a DirectoryChoice, which is checked and then run, and
 * either step can keep the dialog open. Ok, Cancel and reject() all leave through Form_Unload,
 * after which the form has no mode.
 */
#include "common/forms/directory_form.h"

#include <QEvent>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>

#include "common/file_lists.h"
#include "common/forms/dialog_support.h"
#include "common/key_filters.h"
#include "common/forms/form_rows.h"
#include "common/forms/list_fill.h"
#include "platform/qt/qt_text.h"
#include "common/forms/twip_layout.h"
#include "common/suite_config.h"
#include "common/text_format.h"
#include "common/files/job_directories.h"
#include "common/files/program_files.h"
#include "platform/files.h"
#include "platform/ui.h"

namespace tarnivex {

DirectoryForm::DirectoryForm(Suite& suite, Ui& ui, int directoryMode, QWidget* parent)
    : QDialog(parent), suite_(suite), ui_(ui), mode_(directoryMode), scale_(TwipScale::Of(this)) {
    // The list, then the box, then the buttons, each frame below the one shown before it.
    const DirectoryModeRow* mode = Mode();
    const bool list = mode != nullptr && mode->ListLabel != nullptr;
    const bool box = mode != nullptr && mode->BoxLabel != nullptr;
    const int listTop = 150;
    // A frame the mode lacks takes no room. With list and box, the box stands at 150 + 3720 = 3870
    // and the buttons at 3870 + 730 = 4600; with the box alone they stand at 150 and 880.
    const int boxTop = list ? listTop + 3720 : listTop;
    const int buttonTop = box ? boxTop + 730 : boxTop;
    rows_.Add(DirectoryFrame, this, nullptr, {60, -30, 4575, buttonTop + 800});
    rows_.Add(ListFrame, DirectoryFrame, nullptr, {90, listTop, 4395, 3705});
    rows_.Add(ListLabel, ListFrame, list ? mode->ListLabel : nullptr, {90, 0, 4215, 240});
    rows_.Add(DirectoryList, ListFrame, nullptr, {90, 240, 4215, 3375})
        .On(&QListWidget::itemSelectionChanged, &DirectoryForm::DirectoryList_Click)
        .On(&QListWidget::itemDoubleClicked, [this](QListWidgetItem*) { DirectoryList_DblClick(); });
    rows_.Add(BoxFrame, DirectoryFrame, nullptr, {90, boxTop, 4395, 700});
    rows_.Add(BoxLabel, BoxFrame, box ? mode->BoxLabel : nullptr, {90, 0, 4215, 240});
    rows_.Add(DirectoryBox, BoxFrame, nullptr, {90, 240, 4215, 330});
    rows_.Add(ButtonFrame, DirectoryFrame, nullptr, {90, buttonTop, 4395, 730});
    rows_.Add(DirectoryOk, ButtonFrame, "Ok", {1530, 200, 1335, 420}).On(&QPushButton::clicked, &DirectoryForm::DirectoryOk_Click);
    rows_.Add(DirectoryCncl, ButtonFrame, "Cancel", {2970, 200, 1335, 420})
        .On(&QPushButton::clicked, &DirectoryForm::DirectoryCncl_Click);
    // The box owns the filter as its QObject parent. The form's filter is installed after it, so
    // Qt asks the form first, which lets keys through.
    new KeyFilter(DirectoryBox, ui_, kCheckedNameKeys);
    DirectoryBox->installEventFilter(this);
}

const DirectoryModeRow* DirectoryForm::Mode() const { return DirectoryModeOf(mode_); }

void DirectoryForm::Form_Load() {
    DirectoryOk->setDefault(true);
    ListFrame->hide();
    BoxFrame->hide();
    const DirectoryModeRow* mode = Mode();
    if (mode == nullptr) return;
    const bool list = mode->ListLabel != nullptr;
    const bool box = mode->BoxLabel != nullptr;
    setWindowTitle(mode->Caption);
    // The window grows by each frame it shows, upwards for the list.
    PlaceWindow(this, scale_, 4200, !list ? 2000 : box ? 1400 : 1600, 4800, 1415 + (list ? 3720 : 0) + (box ? 730 : 0));
    rows_.Place(scale_);
    ListFrame->setVisible(list);
    BoxFrame->setVisible(box);

    if (list) {
        ApplyListFill(DirectoryList, FillDirectoryList(suite_, suite_.MachineStem, suite_.JobDirectoryName,
                                                       mode->WithDrives, false, mode->WithDrives ? 1 : 0));
        // Without a current row SelectedName gives an empty name, so nothing counts as chosen
        // until the user picks an entry.
        if (!mode->WithDrives) DirectoryList->setCurrentRow(-1);
    }
}

void DirectoryForm::Form_GotFocus() {
    DirectoryFrame->setVisible(true);
    const DirectoryModeRow* mode = Mode();
    if (mode != nullptr && mode->ListLabel == nullptr) DirectoryBox->setFocus();
    else DirectoryList->setFocus();
}

void DirectoryForm::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    Form_GotFocus();
}

bool DirectoryForm::eventFilter(QObject* watched, QEvent* event) {
    if (watched == DirectoryBox && event->type() == QEvent::FocusIn) DirectoryBox_GotFocus();
    return QDialog::eventFilter(watched, event);
}

void DirectoryForm::DirectoryBox_GotFocus() {
    if (!DirectoryBox->text().isEmpty()) DirectoryBox->selectAll();
}

void DirectoryForm::Form_Unload() {
    // The mode goes first: clearing the list can raise itemSelectionChanged, and
    // DirectoryList_Click does nothing once there is no mode.
    mode_ = kNoDirectoryAction;
    DirectoryList->clear();
    DirectoryBox->clear();
}

std::string DirectoryForm::SelectedName() const {
    const QListWidgetItem* item = DirectoryList->currentItem();
    if (item == nullptr || !item->isSelected()) return {};
    return TrimBlanks(FromQString(item->text()));
}

void DirectoryForm::DirectoryList_Click() {
    const DirectoryModeRow* mode = Mode();
    if (mode == nullptr || mode->ListLabel == nullptr || mode->BoxLabel == nullptr) return;
    const std::string name = SelectedName();
    // The selected name is a starting point for the typed one; losing the selection leaves the box
    // as it is.
    if (!name.empty()) DirectoryBox->setText(ToQString(name));
}

void DirectoryForm::DirectoryList_DblClick() {
    const DirectoryModeRow* mode = Mode();
    if (mode == nullptr || mode->ListLabel == nullptr) return;
    // With a box the name is still to be typed, so a double click only moves on to it; without one
    // it counts as Ok.
    if (mode->BoxLabel != nullptr) DirectoryBox->setFocus();
    else DirectoryOk_Click();
}

void DirectoryForm::DirectoryOk_Click() {
    DirectoryChoice choice;
    choice.Mode = mode_;
    choice.Selected = SelectedName();
    choice.Typed = TrimBlanks(FromQString(DirectoryBox->text()));
    if (const auto refused = CheckDirectoryChoice(suite_, choice)) {
        Tell(ui_, refused->Message, true);
        Focus(refused->Focus);
        return;
    }
    // A field in the answer keeps the dialog open, with the input intact and the focus on that
    // field; no field closes it.
    if (const auto stay = RunDirectoryChoice(suite_, ui_, choice)) {
        Focus(*stay);
        return;
    }
    Close();
}

void DirectoryForm::Focus(DirectoryField field) {
    if (field == DirectoryField::Box) DirectoryBox->setFocus();
    else DirectoryList->setFocus();
}

void DirectoryForm::Close() {
    Form_Unload();
    done(QDialog::Accepted);
}

void DirectoryForm::DirectoryCncl_Click() {
    Form_Unload();
    done(QDialog::Rejected);
}

// Qt sends Escape and the window's close button here, so they unload the form as Cancel does.
// DirectoryCncl_Click ends with done(), since calling reject() there would come back here.
void DirectoryForm::reject() { DirectoryCncl_Click(); }

}  // namespace tarnivex
