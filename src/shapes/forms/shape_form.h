// The shape library window: page 0 the custom shapes of a machine (preview, delete, copy to
// another machine), page 1 the associative tooling of the library shapes. One machine at a
// time; closing the window ends the program.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include <QMainWindow>

#include "common/suite.h"
#include "platform/status.h"
#include "shapes/shape_store.h"
#include "shapes/tooling_options.h"

class QAction;
class QCheckBox;
class QComboBox;
class QFrame;
class QLabel;
class QListWidget;
class QMenu;
class QPushButton;
class QTabWidget;

namespace tarnivex {

class Ui;

class ShapeForm : public QMainWindow {
    Q_OBJECT
public:
    ShapeForm(Suite& suite, ShapeLibraryState& state, Ui& ui, QWidget* parent = nullptr);

    // The program's start and the window's first fill; a failure is the start-up's.
    Status Form_Load();

    QMenu* FileMenu = nullptr;
    QAction* Exit = nullptr;
    QTabWidget* FormTab = nullptr;
    std::array<QFrame*, 2> TabFrame{};
    std::array<QLabel*, 2> MachinePanel{};
    std::array<QComboBox*, 2> MachineList{};
    // Page 0.
    // Panels are captioned frames: 0 "Shapes", 1 holds the select button and the filters.
    std::array<QLabel*, 2> ShapePanel{};
    QListWidget* ShapeList = nullptr;
    QPushButton* ShapeSelect = nullptr;
    std::array<QCheckBox*, 3> ShapeFilter{};  // 1 used, 2 unused
    std::array<QFrame*, 3> ShapeFrame{};
    std::array<QPushButton*, 3> ShapeButton{};  // 1 delete, 2 copy
    std::array<QLabel*, 2> DestinationPanel{};
    std::array<QComboBox*, 2> DestinationList{};
    // Page 1.
    std::array<QLabel*, 2> TypePanel{};  // index 1
    std::array<QComboBox*, 2> TypeList{};
    std::array<QLabel*, 2> CompPanel{};
    std::array<QComboBox*, 2> CompList{};
    QLabel* SizePanel = nullptr;
    QComboBox* SizeList = nullptr;
    QLabel* MaterialPanel = nullptr;
    QComboBox* MaterialList = nullptr;
    std::array<QLabel*, 2> ToolingPanel{};  // 0 "Tooling", 1 holds the select button and the filters
    QListWidget* ToolingList = nullptr;
    QPushButton* ToolingSelect = nullptr;
    std::array<QCheckBox*, 3> ToolingFilter{};
    std::array<QFrame*, 3> ToolingFrame{};
    std::array<QPushButton*, 3> ToolingButton{};
    // Both pages.
    std::array<QLabel*, 2> PreviewPanel{};
    std::array<QLabel*, 2> PreviewBox{};
    std::array<QLabel*, 2> PreviewLabel{};

    void RefreshShapeList();
    void RefreshToolingList();
    void ClearPreview(int index);

signals:
    // The window was closed: the program ends.
    void Unloaded();

public slots:
    void Exit_Click();
    void MachineList_Click(int index);
    void FormTab_Click(int page);
    void ShapeList_Click();
    void ShapeSelect_Click();
    void ShapeFilter_Click();
    void ShapeButton_Click(int index);
    void TypeList_Click();
    void CompList_Click(int index);
    void SizeList_Click();
    void MaterialList_Click();
    void ToolingList_Click();
    void ToolingSelect_Click();
    void ToolingButton_Click(int index);

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    void SetMaterialCaptions();
    void FillDestinationTooling();
    void ResetToolingPage();
    // Page 1's levels, top down: a choice at one level empties and disables the lists below it.
    enum class Level { Compensation, Size, Material };
    void ResetBelow(Level level);
    // A list and the panel over it are enabled and disabled together.
    void EnableList(QWidget* list, bool enabled);
    // The tooling list from the index of the chosen folder, no row current; a damaged index is told.
    void PutToolingRows();
    // Moves the focus there only when it can take it on a shown window.
    void FocusOn(QWidget* control);
    // The names of the checked rows of the shape list, top to bottom.
    std::vector<std::string> CheckedShapes() const;
    // The option numbers of the checked rows of the tooling list, top to bottom.
    std::vector<ToolingRow> CheckedOptions() const;
    void ShowPicture(int index, const std::string& path);

    Suite& suite_;
    ShapeLibraryState& state_;
    Ui& ui_;
};

}  // namespace tarnivex
