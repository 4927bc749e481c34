// "Select Machine": a list to choose one entry from, with Ok and Cancel. The front end makes
// another machine of "Machine.lst" the current machine of the suite; reverse engineering shows
// the same dialog for its machines (Ok loads no material there and reopens no background
// receive) and, as its processor choice, for the reverse processors of "Reverse.lst". What
// differs is given as a MachineChoice.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include <QDialog>

#include "common/forms/form_rows.h"
#include "common/forms/twip_layout.h"
#include "common/suite.h"
#include "common/files/job_directories.h"
#include "common/files/machine_list_fill.h"

class QGroupBox;
class QLabel;
class QListWidget;
class QPushButton;

namespace tarnivex {

class Ui;

// What Ok made of the chosen entry.
enum class ChoiceOutcome {
    Taken,   // the dialog closes accepted
    Failed,  // the dialog closes rejected; the caller looks at what failed
    Kept,    // the dialog stays open (the message has been shown)
};

struct MachineChoice {
    // The entries with their item data and the entry selected.
    std::function<ListBoxFill()> Fill;
    // The message of an Ok with nothing selected.
    std::string NoneSelected;
    // Ok on the entry whose item data is the number.
    std::function<ChoiceOutcome(std::int16_t number)> Take;
};

class MachineChoiceForm : public QDialog {
    Q_OBJECT
public:
    MachineChoiceForm(Ui& ui, MachineChoice choice, QWidget* parent);

    void Form_Load();
    void Form_GotFocus();
    void Form_Unload();

    const TwipScale& Scale() const { return scale_; }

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
    Ui& ui_;
    MachineChoice choice_;
    TwipScale scale_;
    FormRows<MachineChoiceForm> rows_{this};
};

class MachineForm : public MachineChoiceForm {
    Q_OBJECT
public:
    // `steps`: what the program adds to the change (the front end's material and background
    // receive; none in reverse engineering).
    MachineForm(Suite& suite, Ui& ui, MachineChangeSteps steps, QWidget* parent = nullptr);

    // A machine whose data files did not load: the program reports it and ends.
    const Status& Failure() const { return failure_; }

private:
    Status failure_;
};

}  // namespace tarnivex
