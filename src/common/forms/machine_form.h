// "Select Machine": makes another machine of "Machine.lst" the current machine of the suite.
// Reverse engineering shows the same dialog; there Ok loads no material and reopens no
// background receive.
#pragma once

#include <functional>

#include <QDialog>

#include "common/suite.h"

class QGroupBox;
class QLabel;
class QListWidget;
class QPushButton;

namespace tarnivex {

class Ui;

class MachineForm : public QDialog {
    Q_OBJECT
public:
    // `openBackgroundReceive` reopens the front end's background receive after a change.
    MachineForm(Suite& suite, Ui& ui, std::function<void()> openBackgroundReceive, QWidget* parent = nullptr);

    void Form_Load();
    void Form_GotFocus();
    void Form_Unload();

    // A machine whose data files did not load: the program reports it and ends.
    const Status& Failure() const { return failure_; }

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
    std::function<void()> openBackgroundReceive_;
    Status failure_;
};

}  // namespace tarnivex
