// Tarnistk's one window "Stock Manager": adds, edits and deletes the sheet stock items of the
// current machine ("Stock.lst"). A definition frame for one item and a list frame for choosing
// items; at most one of them shows, and while one does the menus are disabled.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include <QMainWindow>

#include "common/suite.h"
#include "material/stock_definition.h"
#include "material/stock_list.h"
#include "material/window_modes.h"

class QAction;
class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QMenu;
class QPushButton;
class QRadioButton;

namespace tarnivex {

class Ui;

class StockManager : public QMainWindow {
    Q_OBJECT
public:
    StockManager(Suite& suite, Ui& ui, QWidget* parent = nullptr);

    // The start-up: configuration and machine, a missing "Stock.lst" made, the status bar.
    Status Form_Load();

    std::int16_t StockMode = kNoStockAction;  // a StockModeValue
    std::int16_t EditId = 0;
    std::string EditDescription;
    std::vector<StockItem> StockItems;
    int StockItemCount = 0;

    QLabel* StatusBar = nullptr;
    QGroupBox* DefineFrame = nullptr;
    QLabel* MaterialLabel = nullptr;
    QComboBox* MaterialList = nullptr;
    QLabel* DescriptionLabel = nullptr;
    QLineEdit* DescriptionBox = nullptr;
    QGroupBox* SizeFrame = nullptr;
    std::array<QLabel*, 3> SizeLabel{};        // 1 X, 2 Y
    std::array<QComboBox*, 3> SizeCombo{};     // 1 X, 2 Y
    QGroupBox* GrainFrame = nullptr;
    std::array<QRadioButton*, 3> GrainOption{};  // 1 X, 2 Y
    QGroupBox* QuantFrame = nullptr;
    QLineEdit* QuantBox = nullptr;
    QPushButton* DefOk = nullptr;
    QPushButton* DefCncl = nullptr;
    QGroupBox* ListFrame = nullptr;
    std::array<QListWidget*, 3> StockList{};  // 1 edit (single selection), 2 delete (multiple)
    QPushButton* ListOk = nullptr;
    QPushButton* ListCncl = nullptr;
    QMenu* FileMenu = nullptr;
    QAction* Exit = nullptr;
    QAction* AddStock = nullptr;
    QAction* EditStock = nullptr;
    QAction* DeleteStock = nullptr;

    void StockStatus();
    void HideStockList();
    void EnableMenu();
    void DisableMenu();
    void ClearDefinition();
    void ShowStockItem(const StockItem& item);

public slots:
    void Exit_Click();
    void AddStock_Click();
    void EditStock_Click();
    void DeleteStock_Click();
    void ListOk_Click();
    void StockList_DblClick();
    void ListCncl_Click();
    void DefOk_Click();
    void DefCncl_Click();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    void ShowDefinition();
    // Starts the mode's list frame, the menus disabled.
    void ShowList(const ManagerListMode& mode);
    // A refused input: beep, the message, the focus to the field in question.
    void Refuse(const std::string& text, QWidget* focus);
    StockDefinition Definition() const;
    std::string ListPath() const { return suite_.StockListPath; }

    Suite& suite_;
    Ui& ui_;
};

}  // namespace tarnivex
