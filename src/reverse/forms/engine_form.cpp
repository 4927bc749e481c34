#include "reverse/forms/engine_form.h"

#include <QGroupBox>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>

#include "common/forms/dialog_support.h"
#include "common/forms/qt_text.h"
#include "common/forms/twip_layout.h"
#include "platform/ui.h"
#include "reverse/reverse_setup.h"

namespace tarnivex::reverse {

EngineForm::EngineForm(Suite& suite, Ui& ui, ReverseState& state, QWidget* parent)
    : QDialog(parent), suite_(suite), ui_(ui), state_(state) {
    MachineFrame = new QGroupBox(this);
    ListFrame = new QGroupBox(MachineFrame);
    ListLabel = new QLabel(ListFrame);
    MachineList = new QListWidget(ListFrame);
    ButtonFrame = new QGroupBox(MachineFrame);
    MachineOk = new QPushButton("Ok", ButtonFrame);
    MachineCncl = new QPushButton("Cancel", ButtonFrame);
    MachineFrame->setVisible(false);
    connect(MachineList, &QListWidget::itemDoubleClicked, this, [this](QListWidgetItem*) { MachineList_DblClick(); });
    connect(MachineOk, &QPushButton::clicked, this, &EngineForm::MachineOk_Click);
    connect(MachineCncl, &QPushButton::clicked, this, &EngineForm::MachineCncl_Click);
}

void EngineForm::Form_Load() {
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
}

void EngineForm::Form_GotFocus() {
    if (!shown_) {
        shown_ = true;
        MachineList->clear();
        const ReverseListFill fill = FillReverseList(suite_, state_.SelectedReverse.Number, false, 1);
        for (std::size_t i = 0; i < fill.Items.size(); ++i) {
            auto* item = new QListWidgetItem(ToQString(fill.Items[i]), MachineList);
            item->setData(Qt::UserRole, fill.ItemData[i]);
        }
        if (fill.Selected >= 0) MachineList->setCurrentRow(fill.Selected);
    }
    MachineFrame->setVisible(true);
    MachineList->setFocus();
}

void EngineForm::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    Form_GotFocus();
}

void EngineForm::Form_Unload() { MachineList->clear(); }

void EngineForm::MachineList_DblClick() { MachineOk_Click(); }

void EngineForm::MachineOk_Click() {
    const QListWidgetItem* item = MachineList->currentItem();
    if (item == nullptr || !item->isSelected()) {
        Tell(ui_, "No Reverse Selected !", true);
        MachineList->setFocus();
        return;
    }
    const auto number = static_cast<std::int16_t>(item->data(Qt::UserRole).toInt());
    if (Status written = WriteReverseConfig(suite_.ProgramDirectory, number); !written) {
        // The choice would be lost at the next start: say so and keep the dialog open.
        Tell(ui_, written.Text(), true);
        return;
    }
    SelectReverse(suite_, state_, number);
    Form_Unload();
    accept();
}

void EngineForm::MachineCncl_Click() {
    Form_Unload();
    QDialog::reject();
}

void EngineForm::reject() { MachineCncl_Click(); }

}  // namespace tarnivex::reverse
