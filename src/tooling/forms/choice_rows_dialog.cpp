/*
 * Builds rows of a caption and a drop-down list over one Ok and Cancel panel, and keeps them in
 * step with a model that the derived form reaches through its virtual steps. A user's pick goes to
 * ListChosen, and Mirror then copies the model's state back into the widgets with MirrorRow and
 * MirrorButtons. The first show event runs FirstFocus and Mirror; hiding the dialog arms them
 * again for the next showing.
 */
#include "tooling/forms/choice_rows_dialog.h"

#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QSignalBlocker>
#include <QVBoxLayout>

#include "common/forms/form_rows.h"
#include "platform/qt/qt_text.h"

namespace tarnivex {

ChoiceRowsDialog::ChoiceRowsDialog(const char* objectName, int rows, QWidget* parent) : QDialog(parent) {
    setObjectName(objectName);
    setModal(true);
    FormRows<ChoiceRowsDialog> controls(this);
    auto* outer = new QVBoxLayout(this);
    auto* grid = new QGridLayout;
    outer->addLayout(grid);
    for (int r = 0; r < rows; ++r) {
        QLabel* prompt = nullptr;
        QComboBox* list = nullptr;
        controls.Add(prompt, grid, nullptr, {r, 0})->hide();
        // The user's choice, also of the entry already selected: the model ignores that one.
        controls.Add(list, grid, nullptr, {r, 1}).On(&QComboBox::activated, [this, r](int index) {
            ListChosen(r, index);
            Mirror();
        });
        list->setEditable(false);
        list->setMinimumWidth(180);
        list->hide();
        Prompt.push_back(prompt);
        Lists.push_back(list);
    }
    controls.Add(ButtonPanel, outer, nullptr)->hide();
    auto* buttons = new QHBoxLayout(ButtonPanel);
    buttons->setContentsMargins(0, 0, 0, 0);
    buttons->addStretch(1);
    controls.Add(InptOk, buttons, "Ok").On(&QPushButton::clicked, &ChoiceRowsDialog::InptOk_Click)->setAutoDefault(false);
    controls.Add(InptCncl, buttons, "Cancel").On(&QPushButton::clicked, &ChoiceRowsDialog::InptCncl_Click)
        ->setAutoDefault(false);
}

void ChoiceRowsDialog::MirrorRow(int row, const ChoicePrompt& prompt, const ChoiceList& list) {
    QLabel* label = Prompt[static_cast<std::size_t>(row)];
    QComboBox* box = Lists[static_cast<std::size_t>(row)];
    label->setText(ToQString(prompt.Caption));
    label->setVisible(prompt.Visible);
    label->setEnabled(prompt.Enabled);
    // Refilling the list and moving its index would emit change signals, so the box is silenced
    // until the method returns.
    const QSignalBlocker blocker(box);
    QStringList items;
    for (const std::string& item : list.Items) items.push_back(ToQString(item));
    // The entries are rebuilt only when the count or a text differs. Otherwise the box keeps its
    // items and only the selected index is set again.
    bool same = box->count() == items.size();
    for (int i = 0; same && i < items.size(); ++i) same = box->itemText(i) == items[i];
    if (!same) {
        box->clear();
        box->addItems(items);
    }
    box->setCurrentIndex(list.Selected);
    box->setVisible(list.Visible);
    box->setEnabled(list.Enabled);
}

void ChoiceRowsDialog::MirrorButtons(bool visible) {
    ButtonPanel->setVisible(visible);
    if (visible) InptOk->setDefault(true);
}

void ChoiceRowsDialog::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    if (setUp_) return;
    setUp_ = true;
    // FirstFocus comes before Mirror, so whatever it changes in the model is already in the first
    // picture the user sees.
    FirstFocus();
    Mirror();
}

void ChoiceRowsDialog::hideEvent(QHideEvent* event) {
    QDialog::hideEvent(event);
    setUp_ = false;
}

void ChoiceRowsDialog::InptOk_Click() {
    // Mirror runs whatever the answer, so a refused Ok still shows what the model changed. The
    // dialog closes only on true.
    const bool unload = Ok();
    Mirror();
    if (unload) accept();
}

void ChoiceRowsDialog::InptCncl_Click() { reject(); }

void ChoiceRowsDialog::reject() {
    Cancel();
    QDialog::reject();
}

}  // namespace tarnivex
