/*
 * Runs the modal dialog that collects the values for a program's header. The fields are loaded
 * before the dialog is shown, and the entries are checked and written on Ok. A choice to go back
 * or to cancel reaches the caller through flags in the shared generator, while a load or write
 * error travels separately in failure_. The row widgets are used from index 1 but the loaded
 * fields from index 0, so the code shifts by one between them.
 */
#include "program/generator/forms/header_form.h"

#include <QEvent>
#include <QFrame>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

#include "common/forms/form_rows.h"
#include "platform/qt/qt_text.h"
#include "common/forms/twip_layout.h"
#include "platform/ui.h"

namespace tarnivex {

namespace {

// Tops in layout units, scaled to pixels on placement: row 1 sits at 120, row 3 at 120 + 2 * 400 =
// 920.
constexpr int kRowTop = 120;
constexpr int kRowHeight = 400;

}  // namespace

// Creates the full set of kHeaderFieldLimit rows hidden, because the number of fields in use is
// known only after Form_Load.
HeaderForm::HeaderForm(Suite& suite, Generator& generator, Ui& ui, QWidget* parent)
    : QDialog(parent), suite_(suite), generator_(generator), ui_(ui), scale_(TwipScale::Of(this)) {
    FormRows<HeaderForm> rows(this);
    for (std::size_t i = 1; i <= kHeaderFieldLimit; ++i) {
        const int top = kRowTop + static_cast<int>(i - 1) * kRowHeight;
        auto prompt = rows.Add(Prompt[i], this, "Header :", {120, top + 40, 2400, 300});
        prompt->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        prompt->hide();
        rows.Add(Text[i], this, nullptr, {2640, top, 3600, 340})->hide();
        Text[i]->installEventFilter(this);
    }
    // The panels move under the fields in use when the form loads.
    rows.Add(BackPanel, this, nullptr, {120, 0, 1500, 600})->setFrameShape(QFrame::StyledPanel);
    rows.Add(BackBttn, BackPanel, "<< Back", {90, 90, 1320, 420}).On(&QPushButton::clicked, &HeaderForm::BackBttn_Click);
    rows.Add(BttnPanel, this, nullptr, {3300, 0, 2940, 600})->setFrameShape(QFrame::StyledPanel);
    rows.Add(HeaderOk, BttnPanel, "Ok", {90, 90, 1320, 420}).On(&QPushButton::clicked, &HeaderForm::HeaderOk_Click);
    rows.Add(HeaderCncl, BttnPanel, "Cancel", {1530, 90, 1320, 420}).On(&QPushButton::clicked, &HeaderForm::HeaderCncl_Click);
    // Enter in a text box presses Ok; the other two buttons give up auto-default so they don't
    // take that role when focused.
    HeaderOk->setDefault(true);
    HeaderOk->setAutoDefault(true);
    BackBttn->setAutoDefault(false);
    HeaderCncl->setAutoDefault(false);
    rows.Place(scale_);
}

bool HeaderForm::Form_Load() {
    setWindowTitle(ToQString("Program Header - " + generator_.ProgramName));
    // Cleared before anything can close the dialog, because done() reads Back to tell a step back
    // from a cancel.
    generator_.Back = false;
    HeaderFormData data;
    failure_ = LoadHeaderFormData(suite_, generator_, data);
    if (!failure_) return false;
    fields_ = data.Fields;
    // Damage is only reported: the dialog still opens with the fields that were loaded.
    if (!data.Replaced.empty()) {
        std::string text = "The Header Definition Is Damaged.\n";
        for (const std::string& line : data.Replaced) text += "\n" + line;
        Tell(ui_, text);
    }
    // Relies on one value per field and on no more fields than the constructor made rows for.
    for (std::size_t i = 0; i < fields_.size(); ++i) {
        Prompt[i + 1]->setText(ToQString(fields_[i].Prompt));
        Prompt[i + 1]->show();
        Text[i + 1]->setText(ToQString(data.Values[i]));
        Text[i + 1]->show();
    }
    // The buttons sit under the fields in use.
    const int top = kRowTop + static_cast<int>(std::max<std::size_t>(fields_.size(), 1)) * kRowHeight + 120;
    // Three fields give top = 120 + 3 * 400 + 120 = 1440 and a form height of 2160; with no
    // fields, room for one row is kept.
    PlaceControl(scale_, BackPanel, {120, top, 1500, 600});
    PlaceControl(scale_, BttnPanel, {3300, top, 2940, 600});
    setFixedSize(scale_.Px(6400), scale_.Px(top + 720));
    return true;
}

// Selects the whole value so that typing replaces it.
void HeaderForm::Text_GotFocus(int index) {
    QLineEdit* box = Text[static_cast<std::size_t>(index)];
    if (!box->text().isEmpty()) box->setSelection(0, static_cast<int>(box->text().size()));
}

void HeaderForm::HeaderOk_Click() {
    std::vector<std::string> values;
    for (std::size_t i = 1; i <= fields_.size(); ++i) values.push_back(FromQString(Text[i]->text()));
    std::size_t refused = 0;
    if (const auto message = RefusedHeaderValue(fields_, values, refused)) {
        Tell(ui_, *message, true);
        // refused counts from 0 and the boxes from 1. The dialog stays open and nothing has been
        // written.
        Text[refused + 1]->setFocus();
        return;
    }
    failure_ = WriteHeaderValues(suite_, generator_, fields_, values, ui_);
    // The wait for the job folder cancelled: the values typed stay, for Ok again or Cancel.
    if (SaveWaitCancelled(failure_)) {
        // Reset so that a later Cancel doesn't return this abandoned save as a failure.
        failure_ = Status::Success();
        return;
    }
    // Reached after other write failures too: the dialog closes and failure_ keeps the outcome.
    accept();
}

void HeaderForm::HeaderCncl_Click() {
    generator_.Cancel = true;
    reject();
}

void HeaderForm::BackBttn_Click() {
    // Must be set before reject(), which runs done(), where a rejection without Back becomes
    // Cancel.
    generator_.Back = true;
    reject();
}

bool HeaderForm::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::FocusIn) {
        for (std::size_t i = 1; i <= kHeaderFieldLimit; ++i) {
            if (watched == Text[i]) Text_GotFocus(static_cast<int>(i));
        }
    }
    // Passing the event on lets the box still handle its own focus change.
    return QDialog::eventFilter(watched, event);
}

void HeaderForm::keyPressEvent(QKeyEvent* event) {
    if (event->key() == Qt::Key_Escape) {
        HeaderCncl_Click();
        return;
    }
    QDialog::keyPressEvent(event);
}

void HeaderForm::done(int result) {
    // Closed through the window frame: the values typed were never confirmed, and a program
    // made with empty header values would go out without a word. Taken as Cancel, as the job
    // and turret dialogs take it.
    if (result != QDialog::Accepted && !generator_.Back) generator_.Cancel = true;
    unloaded_ = true;
    QDialog::done(result);
}

// A failed load returns before the dialog appears, leaving Cancel untouched.
Status ShowHeaderForm(Suite& suite, Generator& generator, Ui& ui) {
    HeaderForm form(suite, generator, ui);
    if (!form.Form_Load()) return form.Failure();
    form.exec();
    return form.Failure();
}

}  // namespace tarnivex
