/*
 * Shows a library dialog whose list, name box and drop-down frames appear as the model asks.
 * Form_Load copies the model into the widgets, and ReadControls copies the user's entries back
 * just before Model.Ok. A refused Ok leaves the dialog open with the focus where the model points.
 * Closing goes through done, which unloads the model once; the destructor covers a form that was
 * never closed that way. Keys for the name box pass an event filter first.
 */
#include "tooling/forms/library_form.h"

#include <QApplication>
#include <QComboBox>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

#include "common/forms/form_rows.h"
#include "platform/qt/qt_text.h"
#include "common/text_format.h"
#include "platform/ui.h"

namespace tarnivex {

namespace {

constexpr int kLibraryNameKeys = -32;

// The key code a key press stands for in the name filter; -1 for keys the box handles itself
// (arrows, Delete, and control keys such as paste: a pasted name is checked at Ok).
int NameKeyOf(const QKeyEvent& key) {
    if (key.key() == Qt::Key_Backspace) return 8;
    if (key.key() == Qt::Key_Return || key.key() == Qt::Key_Enter) return 13;
    const QString text = key.text();
    // The letter A gives 65. Ctrl+V usually carries the control code 22, which is below 32, so it
    // gives -1 and the box pastes as usual.
    if (text.size() != 1 || text[0].unicode() < 32 || text[0].unicode() == 127) return -1;
    // Above 255: outside the single-byte texts, refused with the name at Ok.
    return text[0].unicode();
}

void Fill(QListWidget* list, const ChoiceList& items) {
    list->clear();
    for (const std::string& item : items.Items) list->addItem(ToQString(item));
    // A negative index means that nothing is chosen, and the list is then left without a current
    // row.
    if (items.Selected >= 0) list->setCurrentRow(items.Selected);
}

}  // namespace

LibraryForm::LibraryForm(Suite& suite, ToolLibraryState& state, Ui& ui, QWidget* parent)
    : QDialog(parent), Model(suite, state, ui), state_(state), ui_(ui) {
    setObjectName("LibraryForm");
    setModal(true);
    FormRows<LibraryForm> rows(this);
    auto* outer = new QVBoxLayout(this);
    rows.Add(LibraryFrame, outer, nullptr)->hide();
    auto* frame = new QVBoxLayout(LibraryFrame);

    rows.Add(ListFrame, frame, nullptr);
    auto* listLayout = new QVBoxLayout(ListFrame);
    rows.Add(ListLabel, listLayout, nullptr);
    const char* listNames[] = {nullptr, "LibraryList1", "LibraryList2"};
    // The array is used from 1, so slot 0 stays null and must not be touched.
    for (int i = 1; i <= 2; ++i) {
        const auto at = static_cast<std::size_t>(i);
        QListWidget* list = rows.Add(LibraryList[at], listLayout, nullptr)
                                .Named(listNames[at])
                                .On(&QListWidget::itemDoubleClicked, [this] { LibraryList_DblClick(); })
                                .Control();
        list->setSelectionMode(i == 1 ? QAbstractItemView::SingleSelection : QAbstractItemView::MultiSelection);
        list->setMinimumSize(260, 200);
        list->hide();
    }

    rows.Add(BoxFrame, frame, nullptr);
    auto* boxLayout = new QVBoxLayout(BoxFrame);
    rows.Add(BoxLabel, boxLayout, nullptr);
    rows.Add(LibraryBox, boxLayout, nullptr).Named("LibraryBox")->installEventFilter(this);

    rows.Add(ComboFrame, frame, nullptr);
    auto* comboLayout = new QVBoxLayout(ComboFrame);
    rows.Add(ComboLabel, comboLayout, nullptr);
    rows.Add(LibraryCombo, comboLayout, nullptr).Named("LibraryCombo")->setEditable(false);

    rows.Add(ButtonFrame, frame, nullptr);
    auto* buttons = new QHBoxLayout(ButtonFrame);
    buttons->addStretch(1);
    rows.Add(LibraryOk, buttons, "Ok").On(&QPushButton::clicked, &LibraryForm::LibraryOk_Click)->setDefault(true);
    rows.Add(LibraryCncl, buttons, "Cancel").On(&QPushButton::clicked, &LibraryForm::LibraryCncl_Click);
    for (QWidget* hidden : {static_cast<QWidget*>(ListFrame), static_cast<QWidget*>(BoxFrame),
                            static_cast<QWidget*>(ComboFrame)})
        hidden->hide();

    // Qt stacks override cursors, so each call with true needs one with false, or the wait cursor
    // stays.
    Model.Busy = [](bool busy) {
        if (busy) QApplication::setOverrideCursor(Qt::WaitCursor);
        else QApplication::restoreOverrideCursor();
    };
}

LibraryForm::~LibraryForm() {
    // Covers a form that is destroyed without having been closed, for example one that was loaded
    // but not shown.
    if (!unloaded_) Form_Unload();
}

void LibraryForm::Form_Load() {
    // The model loads first, since the captions, visibility and entries below are all read from
    // it.
    Model.Load();
    state_.FillingLists = true;
    setWindowTitle(ToQString(Model.Caption));
    ListLabel->setText(ToQString(Model.ListLabel));
    BoxLabel->setText(ToQString(Model.BoxLabel));
    ComboLabel->setText(ToQString(Model.ComboLabel));
    ListFrame->setVisible(Model.ListFrameVisible);
    BoxFrame->setVisible(Model.BoxFrameVisible);
    ComboFrame->setVisible(Model.ComboFrameVisible);
    LibraryList[1]->setVisible(Model.SelectList.Visible);
    LibraryList[2]->setVisible(Model.DeleteList.Visible);
    if (Model.SelectList.Visible) Fill(LibraryList[1], Model.SelectList);
    if (Model.DeleteList.Visible) {
        Fill(LibraryList[2], Model.DeleteList);
        // Nothing selected; the first entry is the current one for the keyboard.
        if (LibraryList[2]->count() > 0) {
            // NoUpdate moves the keyboard position without selecting the row, so the first library
            // is not marked for deletion by itself.
            LibraryList[2]->setCurrentRow(0, QItemSelectionModel::NoUpdate);
            LibraryList[2]->clearSelection();
        }
    }
    if (Model.Combo.Visible) {
        LibraryCombo->clear();
        for (const std::string& item : Model.Combo.Items) LibraryCombo->addItem(ToQString(item));
        LibraryCombo->setCurrentIndex(Model.Combo.Selected);
    }
    state_.FillingLists = false;
}

void LibraryForm::Form_GotFocus() {
    // The outer frame is shown before the focus is set, because a widget inside a hidden parent
    // cannot take the focus yet.
    LibraryFrame->setVisible(true);
    FocusOn(Model.Focus);
}

void LibraryForm::FocusOn(LibraryFocus focus) {
    switch (focus) {
        case LibraryFocus::SelectList: LibraryList[1]->setFocus(); break;
        case LibraryFocus::NameBox: LibraryBox->setFocus(); break;
        case LibraryFocus::DeleteList: LibraryList[2]->setFocus(); break;
    }
}

void LibraryForm::Form_Unload() {
    // Set before the rest, so that done and the destructor each see that the unload has been
    // started and do not run it twice.
    unloaded_ = true;
    Model.Unload();
    LibraryList[1]->clear();
    LibraryList[2]->clear();
    LibraryBox->clear();
}

void LibraryForm::ReadControls() {
    const QListWidgetItem* current = LibraryList[1]->currentItem();
    // Qt can have a current row that is not selected. Only a row that is both counts as the
    // choice; otherwise the model gets -1.
    Model.SelectList.Selected = current && current->isSelected() ? LibraryList[1]->row(current) : -1;
    // The flags follow the rows of the delete list. When that list was not filled, the vector is
    // empty.
    Model.DeleteSelected.assign(static_cast<std::size_t>(LibraryList[2]->count()), false);
    for (int i = 0; i < LibraryList[2]->count(); ++i)
        Model.DeleteSelected[static_cast<std::size_t>(i)] = LibraryList[2]->item(i)->isSelected();
    Model.NameText = FromQString(LibraryBox->text());
    Model.Combo.Selected = LibraryCombo->currentIndex();
}

void LibraryForm::LibraryOk_Click() {
    // The model sees the widgets only through this copy, so it has to come before Model.Ok.
    ReadControls();
    if (Model.Ok()) {
        done(QDialog::Accepted);
        return;
    }
    FocusOn(Model.Focus);
}

// Calls done and not reject, because reject is overridden to come here.
void LibraryForm::LibraryCncl_Click() { done(QDialog::Rejected); }

void LibraryForm::LibraryList_DblClick() {
    if (Model.SelectList.Visible || Model.DeleteList.Visible) LibraryOk_Click();
}

void LibraryForm::LibraryBox_GotFocus() {
    if (LibraryBox->text().isEmpty()) return;
    // After the focus change itself, which would otherwise place the cursor.
    QTimer::singleShot(0, LibraryBox, [box = LibraryBox] { box->selectAll(); });
}

// Hands the key to the name filter together with the trimmed text and the length of the selection,
// since a typed character replaces what is selected.
int LibraryForm::LibraryBox_KeyPress(int keyAscii) {
    // Nothing typed vanishes: Ok refuses a name with the rule it breaks.
    return NameKeyPasses(ui_, keyAscii, kLibraryNameKeys, TrimBlanks(FromQString(LibraryBox->text())),
                         static_cast<int>(LibraryBox->selectedText().size()))
               ? keyAscii
               : 0;
}

bool LibraryForm::eventFilter(QObject* watched, QEvent* event) {
    if (watched == LibraryBox) {
        if (event->type() == QEvent::FocusIn) LibraryBox_GotFocus();
        if (event->type() == QEvent::KeyPress) {
            const int key = NameKeyOf(*static_cast<QKeyEvent*>(event));
            // Returning true swallows a refused key before the box sees it. Keys with code -1 skip
            // the filter and reach the box.
            if (key >= 0 && LibraryBox_KeyPress(key) == 0) return true;
        }
    }
    return QDialog::eventFilter(watched, event);
}

void LibraryForm::reject() { LibraryCncl_Click(); }

void LibraryForm::done(int result) {
    // The unload comes before the dialog closes, so the lists and the name box are already empty
    // when exec returns. A caller has to take the outcome from elsewhere than these widgets.
    if (!unloaded_) Form_Unload();
    QDialog::done(result);
}

void LibraryForm::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    // Each showing arms the unload again, so a form that is closed and shown a second time unloads
    // a second time.
    unloaded_ = false;
    Form_GotFocus();
}

}  // namespace tarnivex
