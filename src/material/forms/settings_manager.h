// The settings manager "Tool Settings": the main window of a settings-manager request. Adds and
// edits the machine's named punching-settings sets through the punching-settings editor and
// deletes them by blanking their names. Closing it deletes the request and ends the program.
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

class SettingsManager : public QMainWindow {
    Q_OBJECT
public:
    SettingsManager(Suite& suite, MaterialProgramState& state, Ui& ui, QWidget* parent = nullptr);

    void Form_Load();

    QMenu* FileMenu = nullptr;
    QAction* Exit = nullptr;
    QAction* AddSettings = nullptr;
    QAction* EditSettings = nullptr;
    QAction* DeleteSettings = nullptr;
    QGroupBox* ListFrame = nullptr;
    std::array<QListWidget*, 3> SettingsList{};  // 1 edit, 2 delete
    QPushButton* SettingsOk = nullptr;
    QPushButton* SettingsCncl = nullptr;
    QLabel* StatusBar = nullptr;

    void SettingsStatus();
    void HideLists();
    void EnableMenu();
    void DisableMenu();

signals:
    // The window was closed: the program ends.
    void Unloaded();

public slots:
    void Exit_Click();
    void AddSettings_Click();
    void EditSettings_Click();
    void DeleteSettings_Click();
    void SettingsOk_Click();
    void SettingsCncl_Click();
    void SettingsList_DblClick();

protected:
    void closeEvent(QCloseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    // Starts the mode's list frame, the menus disabled.
    void ShowList(const ManagerListMode& mode);
    // The punching-settings editor, modal over this window.
    void ShowEditor();

    Suite& suite_;
    MaterialProgramState& state_;
    Ui& ui_;
};

}  // namespace tarnivex
