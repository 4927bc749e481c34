/*
 * Asks for a name and a directory, then runs the receive from the Ok handler and shows its
 * progress in the same window. The form is itself the TransferView handed to session_, so the
 * receive code switches the layout, writes the status and count, and polls for Abort through its
 * overrides. Form_Load prepares the shared comms_ state, the session flags and the lists, and must
 * run before the dialog is shown. inTransfer_ changes what Esc and closing mean, and unloaded_
 * keeps Form_Unload from running twice.
 */
#include "frontend/forms/receive_form.h"

#include <QCloseEvent>
#include <QComboBox>
#include <QEvent>
#include <QGroupBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

#include "common/file_lists.h"
#include "common/forms/form_rows.h"
#include "common/forms/list_fill.h"
#include "platform/qt/qt_text.h"
#include "common/forms/twip_layout.h"
#include "common/key_filters.h"
#include "common/last_file.h"
#include "common/suite_config.h"
#include "common/text_format.h"
#include "frontend/receive/background_receive.h"
#include "platform/files.h"
#include "platform/ui.h"

namespace tarnivex {

namespace {

void Exclaim(Ui& ui, const std::string& text, bool beep = false) { Tell(ui, text, beep); }

}  // namespace

// The TransferView base is complete before session_ is built, so *this can be passed as the view.
// The widget pointers are still null at that moment; they are filled in the body.
ReceiveForm::ReceiveForm(Suite& suite, Ui& ui, PortOwner& port, CommsDialogState& comms,
                         std::int16_t& dialogBusy, QWidget* parent)
    : QDialog(parent),
      suite_(suite),
      ui_(ui),
      comms_(comms),
      DialogBusy(dialogBusy),
      session_(port, *this),
      scale_(TwipScale::Of(this)) {
    setObjectName("ReceiveForm");
    FormRows<ReceiveForm> rows(this);
    rows.Add(ReceiveFrame, this, nullptr, {60, -30, 4575, 2500});
    rows.Add(ReceiveLabel[1], ReceiveFrame, "Program Name", {180, 180, 4215, 240});
    rows.Add(ReceiveCombo, ReceiveFrame, nullptr, {180, 450, 4215, 330})->setEditable(true);
    // Pressing Enter in the box must not add the typed name to the list, which shows the
    // directory's files.
    ReceiveCombo->setInsertPolicy(QComboBox::NoInsert);
    // Typed keys reach the combo box, which hands them to its box without the box's filters.
    ReceiveCombo->installEventFilter(this);
    ReceiveCombo->lineEdit()->installEventFilter(this);
    rows.Add(DirectoryFrame, ReceiveFrame, nullptr, {90, 900, 4395, 650});
    rows.Add(DirectoryLabel, DirectoryFrame, "Directory", {90, 0, 4215, 240});
    rows.Add(DirectoryList, DirectoryFrame, nullptr, {90, 240, 4215, 330})
        .On(&QComboBox::currentIndexChanged, [this](int) { DirectoryList_Click(); });
    // Top-aligned and tall enough for a note under the name while the character count is hidden.
    rows.Add(ReceiveLabel[2], ReceiveFrame, "Waiting to Receive", {180, 200, 4215, 1120})
        ->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
    ReceiveLabel[2]->setWordWrap(true);
    // The count box covers 950 to 1250 inside the status label's 200 to 1320, so it stays hidden
    // until ShowCount has something to show.
    rows.Add(ReceiveChars, ReceiveFrame, nullptr, {1380, 950, 1815, 300})->setReadOnly(true);
    ReceiveChars->setAlignment(Qt::AlignCenter);
    rows.Add(ReceiveOk, ReceiveFrame, "Ok", {900, 1750, 1335, 420}).On(&QPushButton::clicked, &ReceiveForm::ReceiveOk_Click);
    ReceiveOk->setDefault(true);
    ReceiveOk->setAutoDefault(true);
    rows.Add(ReceiveCncl, ReceiveFrame, "Cancel", {2400, 1750, 1335, 420})
        .On(&QPushButton::clicked, &ReceiveForm::ReceiveCncl_Click);
    // Centred for the transfer layout: 1620 on the left, 1335 wide, and 1620 left over of the
    // frame's 4575. Its lower edge at 1770 still fits the frame once that shrinks to 1845.
    rows.Add(ReceiveAbrt, ReceiveFrame, "Abort", {1620, 1350, 1335, 420})
        .On(&QPushButton::clicked, &ReceiveForm::ReceiveAbrt_Click);
    rows.Place(scale_);
}

ReceiveForm::~ReceiveForm() {
    // A window torn down in its transfer (the program ends) still gives the port back.
    if (inTransfer_) session_.Port.GiveBack(false);
    // This comes after the port is given back, because Form_Unload refuses while inTransfer_ is
    // set and the port is taken.
    if (!unloaded_) Form_Unload();
}

// The counterpart of ShowTransferLayout: the same five widgets are shown here and hidden there, so
// a control added to the choice page belongs in both lists.
void ReceiveForm::ChoiceLayout() {
    SizeWindow(this, scale_, 4800, 2925);
    PlaceControls(scale_, {{ReceiveFrame, nullptr, 60, -30, 4575, 2500}});
    for (QWidget* w : {static_cast<QWidget*>(ReceiveLabel[1]), static_cast<QWidget*>(ReceiveCombo),
                       static_cast<QWidget*>(DirectoryFrame), static_cast<QWidget*>(ReceiveOk),
                       static_cast<QWidget*>(ReceiveCncl)})
        w->setVisible(true);
    ReceiveLabel[2]->setVisible(false);
    ReceiveChars->setVisible(false);
    ReceiveAbrt->setVisible(false);
}

void ReceiveForm::ShowTransferLayout() {
    // Set before anything is redrawn, so that Esc already means Abort and Form_Unload already
    // checks the port.
    inTransfer_ = true;
    for (QWidget* w : {static_cast<QWidget*>(ReceiveLabel[1]), static_cast<QWidget*>(ReceiveCombo),
                       static_cast<QWidget*>(DirectoryFrame), static_cast<QWidget*>(ReceiveOk),
                       static_cast<QWidget*>(ReceiveCncl)})
        w->setVisible(false);
    ReceiveLabel[2]->setVisible(true);
    ReceiveChars->clear();
    ReceiveChars->setVisible(false);
    ReceiveAbrt->setVisible(true);
    // The widget that had the focus has just been hidden, so the focus is moved to the one button
    // left.
    ReceiveAbrt->setFocus();
    PlaceControls(scale_, {{ReceiveFrame, nullptr, 60, -30, 4575, 1845}});
    SizeWindow(this, scale_, 4800, 2250);
}

void ReceiveForm::SetStatusText(const std::string& text) { ReceiveLabel[2]->setText(ToQString(text)); }

void ReceiveForm::ShowCount(const std::string& text) {
    ReceiveChars->setText(ToQString(text));
    ReceiveChars->setVisible(true);
}

// The box ends up with no entry chosen and no text. A caller that wants to keep a typed name has
// to save it first, as DirectoryList_Click does.
void ReceiveForm::FillNames() {
    ApplyListFill(ReceiveCombo, FillFileList(suite_, comms_.DialogGroup, comms_.DialogDirectory, "", 0, 2, ""));
    ReceiveCombo->setCurrentIndex(-1);
    ReceiveCombo->setEditText("");
}

void ReceiveForm::Form_Load() {
    const std::string workFile = JoinPath(suite_.ProgramDirectory, kCommsTempFile);
    // A work file left from an earlier receive is removed, so its content cannot be mixed up with
    // what comes now.
    if (FileExists(workFile)) RemoveFile(workFile);
    comms_.DialogGroup = suite_.MachineStem;
    // The start directory is looked up for the group, so DialogGroup has to be set first.
    comms_.DialogDirectory = ReceiveStartDirectory(suite_, comms_.DialogGroup);
    session_.Aborted = false;
    session_.TimedOut = false;
    session_.TimeOut.Stop();
    abortPressed_ = false;
    // Filling DirectoryList below changes its index. Without this flag DirectoryList_Click would
    // take that for a choice, overwrite DialogDirectory and read the names again.
    DialogBusy = 1;
    if (comms_.CommsMode == CommsDialog::ReceiveExecutive) {
        session_.ExecutiveMode = true;
        setWindowTitle("Communications - Receive Executive");
        ReceiveLabel[1]->setText("Executive Name");
    } else {
        session_.ExecutiveMode = false;
        setWindowTitle("Communications - Receive Program");
        ReceiveLabel[1]->setText("Program Name");
    }
    ChoiceLayout();
    FillNames();
    ApplyListFill(DirectoryList, FillDirectoryList(suite_, comms_.DialogGroup, comms_.DialogDirectory, false, true, 2));
    DialogBusy = 0;
    LoadReceiveSettings(session_, suite_);
}

void ReceiveForm::Form_GotFocus() {
    ReceiveFrame->setVisible(true);
    ReceiveCombo->setFocus();
}

void ReceiveForm::ReceiveCombo_GotFocus() {
    if (!ReceiveCombo->currentText().isEmpty()) ReceiveCombo->lineEdit()->selectAll();
}

// The name typed so far survives a change of directory: type PART7, pick another directory, and
// PART7 is still in the box above the new list.
void ReceiveForm::DirectoryList_Click() {
    if (DialogBusy) return;
    const QString typed = ReceiveCombo->currentText();
    comms_.DialogDirectory = TrimBlanks(FromQString(DirectoryList->currentText()));
    FillNames();
    ReceiveCombo->setEditText(typed);
}

void ReceiveForm::ReceiveOk_Click() {
    // If the shared mode no longer says that something is to be received, the dialog just closes
    // as cancelled.
    if (!ReceivingMode(comms_.CommsMode)) {
        done(QDialog::Rejected);
        return;
    }
    const std::string name = TrimBlanks(FromQString(ReceiveCombo->currentText()));
    // The name is checked before the port is touched, so a refused name costs nothing and the
    // dialog stays open.
    if (const auto refused = CheckReceiveName(name)) {
        Exclaim(ui_, refused->Message, true);
        ReceiveCombo->setFocus();
        return;
    }
    // Ok can be pressed again after a declined overwrite, so an abort from the earlier try must
    // not carry over.
    abortPressed_ = false;
    // The port is taken before the overwrite question, so that nothing the control sends
    // meanwhile is lost.
    const ReceiveStoreResult result = ConfirmReceiveAndStore(session_, ui_, suite_, comms_, name);  // its message has been shown
    // Cleared before done(), since Form_Unload could otherwise refuse and leave the finished
    // dialog open.
    inTransfer_ = false;
    if (result.Declined) {
        ReceiveCombo->setFocus();
        return;
    }
    // Accepted covers each outcome except a declined one, so the dialog's result alone does not
    // say that a program was stored.
    done(QDialog::Accepted);
}

// This only raises flags: abortPressed_ answers the view's AbortPressed(), and Aborted tells the
// session. The window closes later, when the receive returns to ReceiveOk_Click.
void ReceiveForm::ReceiveAbrt_Click() {
    abortPressed_ = true;
    session_.Aborted = true;
}

void ReceiveForm::ReceiveCncl_Click() { done(QDialog::Rejected); }

bool ReceiveForm::Form_Unload() {
    // Both conditions count: a transfer that no longer holds the port does not keep the window
    // open.
    if (inTransfer_ && session_.Port.Taken()) return false;
    unloaded_ = true;
    comms_.CommsMode = CommsDialog::None;
    DialogBusy = 0;
    ReceiveFrame->setVisible(false);
    session_.Aborted = false;
    session_.TimedOut = false;
    session_.TimeOut.Stop();
    return true;
}

// Buttons, accept() and reject() all come through here, so this one check covers them. After a
// successful unload the flag lets the base class finish.
void ReceiveForm::done(int result) {
    if (!unloaded_ && !Form_Unload()) return;
    QDialog::done(result);
}

void ReceiveForm::closeEvent(QCloseEvent* event) {
    // The event is ignored before the base class sees it, so the window's close button has no
    // effect while the port is in use.
    if (!unloaded_ && !Form_Unload()) {
        event->ignore();
        return;
    }
    QDialog::closeEvent(event);
}

void ReceiveForm::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    // When the window is shown again during a transfer, the focus stays on Abort instead of going
    // to the hidden name box.
    if (!inTransfer_) Form_GotFocus();
}

void ReceiveForm::keyPressEvent(QKeyEvent* event) {
    // QDialog would turn Esc into reject(), so the key is taken here first.
    if (event->key() == Qt::Key_Escape) {
        // Esc is Abort during a transfer, Cancel before it.
        if (inTransfer_) ReceiveAbrt_Click();
        else ReceiveCncl_Click();
        return;
    }
    QDialog::keyPressEvent(event);
}

bool ReceiveForm::eventFilter(QObject* watched, QEvent* event) {
    if (watched == ReceiveCombo || watched == ReceiveCombo->lineEdit()) {
        if (event->type() == QEvent::FocusIn) {
            if (watched != ReceiveCombo) ReceiveCombo_GotFocus();
        } else if (event->type() == QEvent::KeyPress) {
            auto* key = static_cast<QKeyEvent*>(event);
            const QString text = key->text();
            // Nothing typed vanishes: Ok refuses a name with the rule it breaks.
            if (text.size() == 1 && text[0].unicode() >= 32 && text[0].unicode() != 127) {
                QLineEdit* edit = ReceiveCombo->lineEdit();
                const std::string trimmed = TrimBlanks(FromQString(edit->text()));
                // The length of the selected text goes along, because a typed key replaces the
                // selection. Returning true afterwards swallows a key that did not pass.
                if (!NameKeyPasses(ui_, text[0].unicode(), kNameKeys, trimmed, static_cast<int>(edit->selectedText().size())))
                    return true;
            }
        }
    }
    return QDialog::eventFilter(watched, event);
}

}  // namespace tarnivex
