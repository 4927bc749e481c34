// The standard turrets of the tool library window: the name entry, the turret chooser and the
// turret panel (the five-column station list with its scroll bar, the turret's name, Select
// Tool, Remove Tool, Ok and Cancel). The window owns it and hands it its Standard Turrets menu;
// the rows live in a TurretListModel, the working turret in the program's state.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include <QAbstractTableModel>
#include <QWidget>

#include "common/suite.h"
#include "tooling/printouts.h"
#include "tooling/tool_library_state.h"
#include "tooling/turret_rows.h"

class QGroupBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QPushButton;
class QScrollBar;
class QTableView;

namespace tarnivex {

class Printer;
class Ui;

// Qt's view of a TurretListModel: the five columns STN, TYPE, SHAPE, SIZE and ANGLE; the
// station position is the item data (Qt::UserRole) of column 0.
class TurretTable : public QAbstractTableModel {
    Q_OBJECT
public:
    explicit TurretTable(TurretListModel& list, QObject* parent = nullptr) : QAbstractTableModel(parent), list_(list) {}
    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    int columnCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    void SetRows(std::vector<TurretRow> rows);
    void SetToolTexts(int row, const TurretToolTexts& texts);

private:
    TurretListModel& list_;
};

class StandardTurretPanel : public QWidget {
    Q_OBJECT
public:
    StandardTurretPanel(Suite& suite, ToolLibraryState& state, Ui& ui, QWidget* parent = nullptr);

    // The window's DisableToolLibraryMenus and EnableToolLibraryMenus.
    std::function<void()> DisableMenus;
    std::function<void()> EnableMenus;
    // Runs a printout on the window's printer (which keeps its settings while the program
    // runs), or on a PDF file when there is no printer and the user asks for one.
    std::function<void(const Printout&)> Print;

    TurretListModel& Rows() { return rows_; }
    // The button that Enter presses and the one that Esc presses, nullptr for none.
    QPushButton* DefaultButton() const { return default_; }
    QPushButton* CancelButton() const { return cancel_; }

    static const char* const kTurretHeading;

    QGroupBox* NameFrame = nullptr;
    QLineEdit* NameBox = nullptr;
    QPushButton* NameOk = nullptr;
    QPushButton* NameCncl = nullptr;
    QLabel* Prompt = nullptr;
    QGroupBox* ListFrame = nullptr;
    QListWidget* ListSngl = nullptr;
    QListWidget* ListMult = nullptr;
    QPushButton* ListOk = nullptr;
    QPushButton* ListCncl = nullptr;
    QGroupBox* TurretFrame = nullptr;
    QTableView* TurretList = nullptr;
    QScrollBar* TurretBar = nullptr;
    QLabel* TrtDsc = nullptr;
    QWidget* SlctPanel = nullptr;
    QPushButton* Selectool = nullptr;
    QPushButton* Removetool = nullptr;
    QWidget* TurretPanel = nullptr;
    QPushButton* TurretOk = nullptr;
    QPushButton* TurretCncl = nullptr;

public slots:
    // The Standard Turrets menu, entries 1 to 5.
    void TurretItem_Click(int index);
    void ListOk_Click();
    void ListCncl_Click();
    void NameOk_Click();
    void NameCncl_Click();
    void TurretList_Click(int row);
    void TurretList_DblClick();
    void TurretBar_Change(int value);
    void Selectool_Click();
    void Removetool_Click();
    void TurretOk_Click();
    void TurretCncl_Click();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    void SetButtons(QPushButton* defaultButton, QPushButton* cancelButton);
    void HideChooser();
    void HideNameEntry();
    void HideTurretPanel();
    void ShowNameEntryAgain();
    // Loads the turret in hand into the panel and shows it; false (menus enabled, the failure
    // told) when its file cannot be read.
    bool LoadTurret(int inchDecimals);
    void FocusList();
    void Enable();

    Suite& suite_;
    ToolLibraryState& state_;
    Ui& ui_;
    TurretListModel rows_;
    TurretTable* table_ = nullptr;
    QPushButton* default_ = nullptr;
    QPushButton* cancel_ = nullptr;
};

}  // namespace tarnivex
