/*
 * Shows a list of machines and hands the chosen number to functions supplied by the caller. The
 * base form calls Fill when it loads and Take on Ok, and Take's outcome decides whether the dialog
 * stays open or how it closes. The derived form supplies both functions for changing the suite's
 * current machine.
 */
#include "common/forms/machine_form.h"

#include <QGroupBox>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>

#include "platform/qt/qt_text.h"
#include "common/files/job_directories.h"
#include "platform/ui.h"

namespace tarnivex {

MachineChoiceForm::MachineChoiceForm(Ui& ui, MachineChoice choice, QWidget* parent)
    : QDialog(parent), ui_(ui), choice_(std::move(choice)), scale_(TwipScale::Of(this)) {
    rows_.Add(MachineFrame, this, nullptr, {60, -30, 4575, 4670});
    rows_.Add(ListFrame, MachineFrame, nullptr, {90, 150, 4395, 3705});
    rows_.Add(ListLabel, ListFrame, "Select Machine", {90, 0, 4215, 240});
    rows_.Add(MachineList, ListFrame, nullptr, {90, 240, 4215, 3375})
        .On(&QListWidget::itemDoubleClicked, [this](QListWidgetItem*) { MachineList_DblClick(); });
    rows_.Add(ButtonFrame, MachineFrame, nullptr, {90, 3870, 4395, 730});
    rows_.Add(MachineOk, ButtonFrame, "Ok", {1530, 200, 1335, 420})
        .On(&QPushButton::clicked, &MachineChoiceForm::MachineOk_Click);
    rows_.Add(MachineCncl, ButtonFrame, "Cancel", {2970, 200, 1335, 420})
        .On(&QPushButton::clicked, &MachineChoiceForm::MachineCncl_Click);
    // Shown once the dialog has the focus.
    MachineFrame->setVisible(false);
}

void MachineChoiceForm::Form_Load() {
    setWindowTitle("Select Machine");
    MachineOk->setDefault(true);
    PlaceWindow(this, scale_, 4200, 1600, 4800, 5135);
    rows_.Place(scale_);

    MachineList->clear();
    const ListBoxFill fill = choice_.Fill();
    for (const ListBoxEntry& entry : fill.Entries) {
        // Constructed with the list as parent, the item adds itself to it. The number travels as
        // item data, so Ok need not read it back from the text.
        auto* item = new QListWidgetItem(ToQString(entry.Text), MachineList);
        item->setData(Qt::UserRole, entry.ItemData);
    }
    // A negative index leaves nothing selected, and Ok then asks for a choice.
    if (fill.Selected >= 0) MachineList->setCurrentRow(fill.Selected);
}

void MachineChoiceForm::Form_GotFocus() {
    MachineFrame->setVisible(true);
    MachineList->setFocus();
}

void MachineChoiceForm::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    Form_GotFocus();
}

void MachineChoiceForm::Form_Unload() { MachineList->clear(); }

void MachineChoiceForm::MachineList_DblClick() { MachineOk_Click(); }

void MachineChoiceForm::MachineOk_Click() {
    const QListWidgetItem* item = MachineList->currentItem();
    // A current item may be unselected, so both are tested; the message comes from the caller's
    // choice.
    if (item == nullptr || !item->isSelected()) {
        Tell(ui_, choice_.NoneSelected, true);
        MachineList->setFocus();
        return;
    }
    // Read before Form_Unload, which deletes the items.
    const auto number = static_cast<std::int16_t>(item->data(Qt::UserRole).toInt());
    const ChoiceOutcome outcome = choice_.Take(number);
    // Kept leaves the dialog open with its list intact for another choice.
    if (outcome == ChoiceOutcome::Kept) return;
    Form_Unload();
    done(outcome == ChoiceOutcome::Taken ? QDialog::Accepted : QDialog::Rejected);
}

void MachineChoiceForm::MachineCncl_Click() {
    Form_Unload();
    // The base class is named explicitly: the form's own reject calls this method, so a plain call
    // would recurse without end.
    QDialog::reject();
}

void MachineChoiceForm::reject() { MachineCncl_Click(); }

// The suite is captured by reference and must outlive the form, while the steps are moved into the
// function that uses them. Both functions run only after construction, at load and on Ok.
MachineForm::MachineForm(Suite& suite, Ui& ui, MachineChangeSteps steps, QWidget* parent)
    : MachineChoiceForm(ui,
                        {[&suite] {
                             // Every machine but the current one, the first selected.
                             ListBoxFill fill = FillMachineList(suite.ProgramDirectory, suite.MachineNumber, false, kSelectNone);
                             // An empty list gets -1, so row 0 is selected only where it exists.
                             fill.Selected = fill.Entries.empty() ? -1 : 0;
                             return fill;
                         },
                         "No Machine Selected !",
                         [this, &suite, steps = std::move(steps)](std::int16_t number) {
                             failure_ = ChangeMachine(suite, number, steps);
                             return failure_ ? ChoiceOutcome::Taken : ChoiceOutcome::Failed;
                         }},
                        parent) {}

}  // namespace tarnivex
