// The material database window: the main window of a request of mode 1. Adds and edits
// materials through the material editor, deletes materials and finishes, and runs the
// bend-allowance program for a material. Closing it deletes the request and ends the program.
#pragma once

#include <array>

#include <QMainWindow>

#include "common/suite.h"
#include "material/material_request.h"

class QAction;
class QGroupBox;
class QLabel;
class QListWidget;
class QMenu;
class QPushButton;

namespace tarnivex {

class Ui;

class MaterialDatabase : public QMainWindow {
    Q_OBJECT
public:
    MaterialDatabase(Suite& suite, MaterialProgramState& state, Ui& ui, QWidget* parent = nullptr);

    void Form_Load();

    QMenu* FileMenu = nullptr;
    QAction* Exit = nullptr;
    QAction* AddMaterial = nullptr;
    QAction* EditMaterial = nullptr;
    QAction* DeleteMaterial = nullptr;
    QAction* BendAllowances = nullptr;
    QAction* Finishes = nullptr;
    QGroupBox* MaterialFrame = nullptr;
    std::array<QListWidget*, 3> MaterialList{};  // 1 one entry (edit, bends), 2 several (delete)
    QPushButton* MaterialOk = nullptr;
    QPushButton* MaterialCncl = nullptr;
    QGroupBox* FinishFrame = nullptr;
    QListWidget* FinishList = nullptr;
    QPushButton* FinishOk = nullptr;
    QPushButton* FinishCncl = nullptr;
    QLabel* StatusBar = nullptr;

    int FinishMode() const { return finishMode_; }
    // True while the bend-allowance program runs.
    bool WaitingForBends() const { return waitingForBends_; }

    void MaterialStatus();
    void HideLists();
    void EnableMenu();
    void DisableMenu();

signals:
    // The window was closed: the program ends.
    void Unloaded();

public slots:
    void Exit_Click();
    void AddMaterial_Click();
    void EditMaterial_Click();
    void DeleteMaterial_Click();
    void BendAllowances_Click();
    void MaterialOk_Click();
    void MaterialCncl_Click();
    void MaterialList_DblClick();
    void Finishes_Click();
    void FinishOk_Click();
    void FinishCncl_Click();

protected:
    void closeEvent(QCloseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    // Starts the mode's list frame, the menus disabled.
    void ShowMaterialList(const ManagerListMode& mode);
    // The material editor, modal over this window.
    void ShowEditor();
    // The entry of the one-entry list, "" when none is selected.
    std::string SelectedMaterial() const;

    Suite& suite_;
    MaterialProgramState& state_;
    Ui& ui_;
    int finishMode_ = kNoFinishAction;
    bool waitingForBends_ = false;
};

}  // namespace tarnivex
