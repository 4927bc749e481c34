// The turret dialog "Turret Setup": one row per tool of the working drawing with the station
// that holds it; Ok writes the program sequence (and sorts the drawing by it when asked), Back
// returns to the header stage, Cancel ends the job. The rows and what the buttons do to them
// and to the files live in program/generator/turret_model.h; this dialog shows and calls them.
#pragma once

#include <array>
#include <string>

#include <QDialog>

#include "common/suite.h"
#include "platform/status.h"
#include "program/generator/generator.h"
#include "program/generator/turret_model.h"

class QCheckBox;
class QGroupBox;
class QListWidget;
class QPushButton;
class QScrollBar;
class QSpinBox;

namespace tarnivex {

class Ui;

class TurretForm : public QDialog {
    Q_OBJECT
public:
    TurretForm(Suite& suite, Generator& generator, Ui& ui, QWidget* parent = nullptr);

    // Rows, lists and boxes filled from the working drawing; false when a job file failed
    // (Failure() says why).
    bool Form_Load();
    // Confirms itself, reports a drawing without tools, or shows the layout view.
    void Form_GotFocus();
    void Form_Unload();

    const TurretModel& Model() const { return model_; }
    const Status& Failure() const { return failure_; }
    bool Unloaded() const { return unloaded_; }

    QGroupBox* LayFrame = nullptr;
    std::array<QListWidget*, 5> LayList{};  // 1 SHAPE, 2 SIZE, 3 ANGLE, 4 STATION
    QScrollBar* LayBar = nullptr;
    std::array<QGroupBox*, 3> SlctPanel{};  // 1 the turret buttons, 2 the station buttons
    QPushButton* SaveTurret = nullptr;
    QPushButton* ViewTurret = nullptr;
    QPushButton* LoadTurret = nullptr;
    QPushButton* SelectStation = nullptr;
    QPushButton* DeselectStation = nullptr;
    QGroupBox* SortFrame = nullptr;
    QCheckBox* SortCheck = nullptr;
    QGroupBox* PriorFrame = nullptr;
    QSpinBox* PriorSpin = nullptr;
    QPushButton* AutoSort = nullptr;
    QGroupBox* RepoFrame = nullptr;
    QCheckBox* RodexilCheck = nullptr;
    QGroupBox* BttnPanel = nullptr;
    QPushButton* BackBttn = nullptr;
    QPushButton* LayoutOk = nullptr;
    QPushButton* LayoutCncl = nullptr;

public slots:
    void LayList_Click(int index);
    void LayBar_Change();
    void PriorSpin_Change();
    void AutoSort_Click();
    void SortCheck_Click();
    void LayoutOk_Click();
    void LayoutCncl_Click();
    void BackBttn_Click();
    void NotAvailable_Click();

protected:
    void showEvent(QShowEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void done(int result) override;

private:
    // The four lists from the rows, the selection and the scroll bar from the model.
    void ShowRows();
    void ShowSelection();
    void Align(int index);
    void ShowLayoutView();

    Suite& suite_;
    Generator& generator_;
    Ui& ui_;
    TurretModel model_;
    Status failure_;
    bool closing_ = false;  // set by Ok, Back and Cancel; the window frame cancels otherwise
    bool unloaded_ = false;
    bool focused_ = false;  // the focus handler runs when the dialog is first shown
};

// Shows the turret dialog modally until it unloads.
Status ShowTurretForm(Suite& suite, Generator& generator, Ui& ui);

}  // namespace tarnivex
