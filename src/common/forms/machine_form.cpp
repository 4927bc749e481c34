#include "common/forms/machine_form.h"

#include <QGroupBox>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>

#include "common/forms/dialog_support.h"
#include "common/forms/qt_text.h"
#include "common/forms/twip_layout.h"
#include "frontend/job_directories.h"
#include "frontend/machine_list_fill.h"
#include "platform/ui.h"

namespace tarnivex {

MachineForm::MachineForm(Suite& suite, Ui& ui, std::function<void()> openBackgroundReceive, QWidget* parent)
    : QDialog(parent), suite_(suite), ui_(ui), openBackgroundReceive_(std::move(openBackgroundReceive)) {
    MachineFrame = new QGroupBox(this);
    ListFrame = new QGroupBox(MachineFrame);
    ListLabel = new QLabel(ListFrame);
    MachineList = new QListWidget(ListFrame);
    ButtonFrame = new QGroupBox(MachineFrame);
    MachineOk = new QPushButton("Ok", ButtonFrame);
    MachineCncl = new QPushButton("Cancel", ButtonFrame);
    connect(MachineList, &QListWidget::itemDoubleClicked, this, [this](QListWidgetItem*) { MachineList_DblClick(); });
    connect(MachineOk, &QPushButton::clicked, this, &MachineForm::MachineOk_Click);
    connect(MachineCncl, &QPushButton::clicked, this, &MachineForm::MachineCncl_Click);
}

void MachineForm::Form_Load() {
    setWindowTitle("Select Machine");
    ListLabel->setText("Select Machine");
    MachineOk->setDefault(true);
    setGeometry(Px(4200), Px(1600), Px(4800), Px(5135));
    MachineFrame->setGeometry(TwipRect(60, -30, 4575, 4670));
    ListFrame->setGeometry(TwipRect(90, 150, 4395, 3705));
    ListLabel->setGeometry(TwipRect(90, 0, 4215, 240));
    MachineList->setGeometry(TwipRect(90, 240, 4215, 3375));
    ButtonFrame->setGeometry(TwipRect(90, 3870, 4395, 730));
    MachineOk->setGeometry(TwipRect(1530, 200, 1335, 420));
    MachineCncl->setGeometry(TwipRect(2970, 200, 1335, 420));

    MachineList->clear();
    const ListBoxFill fill = FillMachineList(suite_.ProgramDirectory, suite_.MachineNumber, false, 0);
    for (const ListBoxEntry& entry : fill.Entries) {
        auto* item = new QListWidgetItem(ToQString(entry.Text), MachineList);
        item->setData(Qt::UserRole, entry.ItemData);
    }
    if (MachineList->count() > 0) MachineList->setCurrentRow(0);
}

void MachineForm::Form_GotFocus() {
    MachineFrame->setVisible(true);
    MachineList->setFocus();
}

void MachineForm::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    Form_GotFocus();
}

void MachineForm::Form_Unload() { MachineList->clear(); }

void MachineForm::MachineList_DblClick() { MachineOk_Click(); }

void MachineForm::MachineOk_Click() {
    const QListWidgetItem* item = MachineList->currentItem();
    if (item == nullptr || !item->isSelected()) {
        Tell(ui_, "No Machine Selected !", true);
        MachineList->setFocus();
        return;
    }
    const auto number = static_cast<std::int16_t>(item->data(Qt::UserRole).toInt());
    failure_ = ChangeMachine(suite_, ui_, number, openBackgroundReceive_);
    Form_Unload();
    if (failure_) accept();
    else done(QDialog::Rejected);
}

void MachineForm::MachineCncl_Click() {
    Form_Unload();
    QDialog::reject();
}

void MachineForm::reject() { MachineCncl_Click(); }

}  // namespace tarnivex
