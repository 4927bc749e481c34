/*
 * Takes a target name and directory and passes them to RestoreChosenDrawing, whose result decides
 * whether the dialog stays open, redraws the status line or closes. Form_Load fills both boxes and
 * has to run before the dialog is shown. Choosing a directory only refreshes the name list; the
 * job directory in suite_ is not touched by the form itself. DialogBusy separates changes made by
 * filling from those made by the user.
 */
#include "frontend/forms/restore_form.h"

#include <QComboBox>
#include <QEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

#include "common/file_lists.h"
#include "common/forms/dialog_support.h"
#include "common/forms/form_rows.h"
#include "common/forms/list_fill.h"
#include "platform/qt/qt_text.h"
#include "common/forms/twip_layout.h"
#include "common/key_filters.h"
#include "common/last_file.h"
#include "common/suite_config.h"
#include "common/text_format.h"
#include "frontend/restore_drawing.h"
#include "platform/files.h"
#include "platform/ui.h"

namespace tarnivex {

RestoreForm::RestoreForm(Suite& suite, Ui& ui, std::int16_t& dialogBusy, std::function<void()> showStatus,
                         QWidget* parent)
    : QDialog(parent), suite_(suite), ui_(ui), DialogBusy(dialogBusy), showStatus_(std::move(showStatus)),
      scale_(TwipScale::Of(this)) {
    setWindowTitle("Restore Drawing");
    FormRows<RestoreForm> rows(this);
    rows.Add(RestoreLabel[0], this, "As", {120, 240, 1200, 300});
    rows.Add(RestoreLabel[1], this, "In Directory", {120, 760, 1200, 300});
    auto name = rows.Add(NameCombo, this, nullptr, {1320, 200, 3900, 360});
    name->setEditable(true);
    name->setInsertPolicy(QComboBox::NoInsert);
    // Typed keys are filtered here and the finished name is checked once more on Ok, since pasted
    // text does not arrive key by key.
    new KeyFilter(NameCombo->lineEdit(), ui_, kCheckedNameKeys);
    NameCombo->lineEdit()->installEventFilter(this);
    rows.Add(DirectoryList, this, nullptr, {1320, 720, 3900, 360})
        .On(&QComboBox::currentIndexChanged, [this](int) { DirectoryList_Click(); });
    rows.Add(RestoreOk, this, "Ok", {2400, 1400, 1335, 420}).On(&QPushButton::clicked, &RestoreForm::RestoreOk_Click)
        ->setDefault(true);
    rows.Add(RestoreCncl, this, "Cancel", {3885, 1400, 1335, 420}).On(&QPushButton::clicked, &RestoreForm::RestoreCncl_Click);

    SizeWindow(this, scale_, 5400, 2200);
    rows.Place(scale_);
}

// No entry stays chosen after the fill: the list offers existing names, but the target name is
// left for the user to pick or type.
void RestoreForm::FillNames(const std::string& directory) {
    BusyGuard busy(DialogBusy);
    ApplyListFill(NameCombo, FillFileList(suite_, suite_.MachineStem, directory, "", 0, 1, ""));
    NameCombo->setCurrentIndex(-1);
}

void RestoreForm::Form_Load() {
    BusyGuard busy(DialogBusy);
    FillNames(suite_.JobDirectoryName);
    // The edit text is separate from the chosen entry, so it is cleared on its own and the dialog
    // opens with an empty name.
    NameCombo->setEditText(QString());
    ApplyListFill(DirectoryList, FillDirectoryList(suite_, suite_.MachineStem, suite_.JobDirectoryName, false, true, 2));
}

bool RestoreForm::eventFilter(QObject* watched, QEvent* event) {
    if (watched == NameCombo->lineEdit() && event->type() == QEvent::FocusIn) NameCombo_GotFocus();
    return QDialog::eventFilter(watched, event);
}

void RestoreForm::NameCombo_GotFocus() {
    if (!NameCombo->currentText().isEmpty()) NameCombo->lineEdit()->selectAll();
}

void RestoreForm::DirectoryList_Click() {
    if (DialogBusy != 0) return;
    // Read before FillNames, which resets the box, and put back afterwards.
    const QString typed = NameCombo->currentText();
    FillNames(TrimBlanks(FromQString(DirectoryList->currentText())));
    NameCombo->setEditText(typed);
}

void RestoreForm::RestoreOk_Click() {
    const std::string name = TrimBlanks(FromQString(NameCombo->currentText()));
    const std::string directory =
        DirectoryList->currentIndex() < 0 ? std::string() : TrimBlanks(FromQString(DirectoryList->currentText()));
    if (const auto refused = CheckRestoreChoice(name, directory)) {
        Tell(ui_, refused->Message, true);
        // The refusal names the field at fault, and the focus goes there so the user can correct
        // it at once.
        if (refused->Focus == RestoreField::NameBox) NameCombo->setFocus();
        else DirectoryList->setFocus();
        return;
    }
    const RestoreEnd end = RestoreChosenDrawing(suite_, ui_, name, directory);
    // Stay means the user may try another name. The status line is not redrawn on this path.
    if (end.Stay) {
        NameCombo->setFocus();
        return;
    }
    // Tested apart from Restored, so a changed directory reaches the status line even when the
    // restore did not succeed. The callback may be empty.
    if (end.DirectoryChanged && showStatus_) showStatus_();
    done(end.Restored ? QDialog::Accepted : QDialog::Rejected);
}

// It ends with done(); calling reject() would lead straight back here through the override below.
void RestoreForm::RestoreCncl_Click() { done(QDialog::Rejected); }

void RestoreForm::reject() { RestoreCncl_Click(); }

}  // namespace tarnivex
