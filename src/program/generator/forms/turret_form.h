// The turret dialog "Turret Setup": one row per tool of the working drawing with the station
// that holds it; Ok writes the program sequence (and sorts the drawing by it when asked), Back
// returns to the header stage, Cancel ends the job. The rows and what the buttons do to them
// and to the files live in program/generator/turret_model.h; this dialog shows and calls them.
#pragma once

#include <array>
#include <string>
#include <vector>

#include <QDialog>

#include "common/forms/twip_layout.h"
#include "common/suite.h"
#include "platform/status.h"
#include "program/generator/generator.h"
#include "program/generator/turret_model.h"

class QCheckBox;
class QGroupBox;
class QLabel;
class QLineEdit;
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
    const TwipScale& Scale() const { return scale_; }
    const Status& Failure() const { return failure_; }
    bool Unloaded() const { return unloaded_; }

    QGroupBox* LayFrame = nullptr;
    std::array<QListWidget*, 5> LayList{};  // 1 SHAPE, 2 SIZE, 3 ANGLE, 4 STATION
    std::array<QLabel*, 5> LayHead{};       // the frame's heading, each word over its column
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
    QPushButton* RepoSetup = nullptr;

    // The station view.
    QGroupBox* StnFrame = nullptr;
    QListWidget* StnList = nullptr;
    std::array<QLabel*, 4> StnLab{};  // 1 "Select", 2 the station type, 3 "Station"
    QPushButton* StnOk = nullptr;
    QPushButton* StnCncl = nullptr;
    // The turret list view.
    QGroupBox* ListFrame = nullptr;
    QListWidget* ListSngl = nullptr;
    QPushButton* ListOk = nullptr;
    QPushButton* ListCncl = nullptr;
    // The name view.
    QGroupBox* NameFrame = nullptr;
    QLineEdit* NameBox = nullptr;
    QPushButton* NameOk = nullptr;
    QPushButton* NameCncl = nullptr;
    // The turret view.
    QGroupBox* ViewFrame = nullptr;
    std::array<QListWidget*, 6> ViewList{};  // 1 STN, 2 TYPE, 3 SHAPE, 4 SIZE, 5 ANGLE
    std::array<QLabel*, 6> ViewHead{};       // the frame's heading, each word over its column
    QScrollBar* ViewBar = nullptr;
    QGroupBox* ViewPanel = nullptr;
    QLabel* ViewLbl = nullptr;
    QPushButton* ViewOk = nullptr;

    // The button that Esc presses in the view shown.
    QPushButton* CancelButton() const { return cancelButton_; }
    // Saved turrets as listed by "Load Turret", one per item of ListSngl.
    const std::vector<ProgramTurret>& SavedTurrets() const { return savedTurrets_; }

public slots:
    void LayList_Click(int index);
    void LayList_DblClick(int index);
    void LayList_MouseDown(int index, Qt::MouseButtons buttons);
    void LayList_MouseMove(int index, Qt::MouseButtons buttons);
    void LayBar_Change();
    void PriorSpin_Change();
    void AutoSort_Click();
    void SortCheck_Click();
    void RepoSetup_Click();
    void LayoutOk_Click();
    void LayoutCncl_Click();
    void BackBttn_Click();
    void SelectStation_Click();
    void DeselectStation_Click();
    void StnOk_Click();
    void StnCncl_Click();
    void StnList_DblClick();
    void LoadTurret_Click();
    void ListOk_Click();
    void ListCncl_Click();
    void SaveTurret_Click();
    void NameBox_GotFocus();
    void NameOk_Click();
    void NameCncl_Click();
    void ViewTurret_Click();
    void ViewOk_Click();
    void ViewBar_Change();
    void ViewList_Touched(int index, Qt::MouseButtons buttons, bool move);

protected:
    void showEvent(QShowEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    void done(int result) override;

private:
    // The four lists from the rows, the selection and the scroll bar from the model.
    void ShowRows();
    void ShowSelection();
    void Align(int index);
    // Shows the layout view; leaving the station view keeps the focus where it is.
    void ShowLayoutView(bool focusList = true);
    // Hides everything of the layout view, for the turret list, name and turret views.
    void HideLayoutView();
    void SetDefaultAndCancel(QPushButton* ok, QPushButton* cancel);
    void ShowRowStation(int row);
    void ShowAllStations();
    void AlignViewLists();

    Suite& suite_;
    Generator& generator_;
    Ui& ui_;
    TurretModel model_;
    Status failure_;
    bool closing_ = false;  // set by Ok, Back and Cancel; the window frame cancels otherwise
    bool unloaded_ = false;
    bool focused_ = false;  // the focus handler runs when the dialog is first shown
    QPushButton* cancelButton_ = nullptr;
    std::vector<ProgramTurret> savedTurrets_;
    TwipScale scale_;
};

// Shows the turret dialog modally until it unloads.
Status ShowTurretForm(Suite& suite, Generator& generator, Ui& ui);

}  // namespace tarnivex
