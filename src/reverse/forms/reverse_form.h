// "Reverse Engineering", the main window of the reverse engineering program: its status line,
// its menus, the program choice that starts a reverse run and the tooling page of a run.
#pragma once

#include "common/forms/status_strip.h"
#include <array>
#include <functional>
#include <string>

#include <QMainWindow>
#include <QPointer>
#include <QWidget>

#include "common/suite.h"
#include "platform/status.h"
#include "reverse/reverse_run.h"
#include "reverse/reverse_setup.h"
#include "reverse/reverse_state.h"

class QAction;
class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QMenu;
class QPushButton;
class QScrollBar;

namespace tarnivex {
class Ui;
}

namespace tarnivex::reverse {

class Review;

class ReverseForm : public QMainWindow {
    Q_OBJECT
public:
    ReverseForm(Suite& suite, Ui& ui, ReverseState& state, QWidget* parent = nullptr);

    // Start-up; a failure comes back to the caller, which reports it and ends the program.
    Status Form_Load();

    void ShowStatusBar();
    void DisableReverseMenus();
    void EnableReverseMenus();

    // What the last run put on the tooling page.
    const ReversePage& Page() const { return page_; }

    StatusStrip* StatusBar = nullptr;
    QMenu* FileMenu = nullptr;
    QMenu* EditMenu = nullptr;
    QAction* ReverseEngineer = nullptr;
    std::array<QAction*, 3> MachineItem{};    // 1, 2
    std::array<QAction*, 5> DirectoryItem{};  // 1 to 4
    QAction* SearchItem = nullptr;
    std::array<QAction*, 6> FileItem{};       // 1 to 5
    std::array<QAction*, 3> ImportItem{};     // 1, 2
    std::array<QAction*, 4> SubItem{};        // 1 to 3
    QAction* Exit = nullptr;
    std::array<QAction*, 3> EditItem{};       // 1, 2

    QGroupBox* ProgFrame = nullptr;
    QComboBox* DirectoryList = nullptr;
    QListWidget* ProgList = nullptr;
    QPushButton* ProgOk = nullptr;
    QPushButton* ProgCncl = nullptr;
    QPushButton* Search = nullptr;

    QWidget* RvsBck = nullptr;
    std::array<QLineEdit*, 5> ShtBox{};       // 1 to 4
    std::array<QListWidget*, 5> TrtList{};    // 1 to 4
    std::array<QLabel*, 5> TrtHead{};         // 1 to 4: STATION, TYPE, SIZE, ANGLE over the columns
    QScrollBar* TrtBar = nullptr;
    QComboBox* MaterialList = nullptr;
    QGroupBox* ViewPanel = nullptr;
    QPushButton* ViewProgram = nullptr;
    QPushButton* RvsOk = nullptr;
    QPushButton* RvsCncl = nullptr;
    QPushButton* SelectTool = nullptr;
    // The program review while it is open.
    QPointer<Review> ReviewWindow;

public slots:
    void MachineItem_Click(int index);
    void DirectoryItem_Click(int index);
    void SearchItem_Click();
    void FileItem_Click(int index);
    void ImportItem_Click(int index);
    void SubItem_Click(int index);
    void EditItem_Click(int index);
    void Exit_Click();
    void ReverseEngineer_Click();
    void ProgOk_Click();
    void ProgList_DblClick();
    void DirectoryList_Click();
    void Search_Click();
    void ProgCncl_Click();
    void MaterialList_Click();
    void ViewProgram_Click();
    void RvsOk_Click();
    void RvsCncl_Click();
    void TrtBar_Change(int value);
    void TrtList_Click(int index);
    void TrtList_MouseDown(int index);
    void TrtList_MouseMove(int index, Qt::MouseButtons buttons);
    void TrtList_DblClick(int index);
    void SelectTool_Click();

protected:
    void keyPressEvent(QKeyEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void FillProgList(const std::string& selected, int selection);
    void ShowPage();
    void Fail(const Status& status);
    void SyncToolRows(int index);
    void CloseReview();

    Suite& suite_;
    Ui& ui_;
    ReverseState& state_;
    ReversePage page_;
};

}  // namespace tarnivex::reverse
