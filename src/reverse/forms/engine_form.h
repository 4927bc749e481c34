// "Select Machine" of reverse engineering: switches to another reverse processor of the list
// and records the choice for the next start.
#pragma once

#include <QDialog>

#include "common/suite.h"
#include "reverse/reverse_state.h"

class QGroupBox;
class QLabel;
class QListWidget;
class QPushButton;

namespace tarnivex {
class Ui;
}

namespace tarnivex::reverse {

class EngineForm : public QDialog {
    Q_OBJECT
public:
    EngineForm(Suite& suite, Ui& ui, ReverseState& state, QWidget* parent = nullptr);

    void Form_Load();
    void Form_GotFocus();
    void Form_Unload();

    QGroupBox* MachineFrame = nullptr;
    QGroupBox* ListFrame = nullptr;
    QGroupBox* ButtonFrame = nullptr;
    QLabel* ListLabel = nullptr;
    QListWidget* MachineList = nullptr;
    QPushButton* MachineOk = nullptr;
    QPushButton* MachineCncl = nullptr;

public slots:
    void MachineList_DblClick();
    void MachineOk_Click();
    void MachineCncl_Click();

protected:
    void showEvent(QShowEvent* event) override;
    void reject() override;

private:
    Suite& suite_;
    Ui& ui_;
    ReverseState& state_;
    bool shown_ = false;
};

}  // namespace tarnivex::reverse
