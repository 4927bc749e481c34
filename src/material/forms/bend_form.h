// The bend-allowance window: the table of one material as a grid with one column a die and one
// row a bend angle, single values typed in, dies added and removed, and cells filled from an
// equation in P1 (thickness), P2 (die radius) and P3 (bend angle). Every change is saved at once.
// Closing it ends the program.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include <QDialog>
#include <QMainWindow>

#include "common/suite.h"
#include "material/bend_module.h"

class QAction;
class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QMenu;
class QPushButton;
class QTableWidget;

namespace tarnivex {

class Ui;

// The least widths of the grid's columns, in pixels at 15 twips a pixel: the rows' headings and
// each die. A column is wider where its texts need more in the window's font.
inline constexpr int kRowLabelWidth = 1050 / 15;
inline constexpr int kDieColumnWidth = 900 / 15;
// The caption's blanks put "Die" under "Remove" on a button as wide as "Add Die".
inline constexpr const char* kRemoveDieCaption = "Remove\nDie";

// The value dialog: a prompt, one box and Ok / Cancel, its exchange in the module.
class InputForm : public QDialog {
    Q_OBJECT
public:
    InputForm(BendModule& module, Ui& ui, QWidget* parent = nullptr);

    QLabel* InputLabel = nullptr;
    QLineEdit* InptBox = nullptr;
    QWidget* ButtonPanel = nullptr;
    QPushButton* InptOk = nullptr;
    QPushButton* InptCncl = nullptr;

public slots:
    void InptOk_Click();
    void InptCncl_Click();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    BendModule& module_;
    Ui& ui_;
};

// Shows the value dialog modally over `parent` with this prompt, text and key-filter mode; the
// text and mode come back as the dialog left them (a mode above 0 is Ok). Returns the number the
// text starts with, 0 when none.
double AskValue(BendModule& module, Ui& ui, QWidget* parent, const std::string& prompt, std::string& text,
                std::int16_t& mode);

// Deleting remembered equations.
class EquationForm : public QDialog {
    Q_OBJECT
public:
    EquationForm(const Suite& suite, Ui& ui, QWidget* parent = nullptr);

    void Form_Load();

    QLabel* ListLabel = nullptr;
    QListWidget* EquationList = nullptr;
    QWidget* ListPanel = nullptr;
    QPushButton* ListOk = nullptr;
    QPushButton* ListCncl = nullptr;

public slots:
    void ListOk_Click();
    void ListCncl_Click();

private:
    const Suite& suite_;
    Ui& ui_;
};

class BendForm : public QMainWindow {
    Q_OBJECT
public:
    BendForm(Suite& suite, BendModule& module, Ui& ui, QWidget* parent = nullptr);

    void Form_Load();
    void SetBendGrid();
    void SetRowLabels();
    int CellIndex(int row, int column) const;
    // The grid's text at a cell, as the text array holds it.
    std::string CellText(int row, int column) const;

    QMenu* FileMenu = nullptr;
    QAction* ExitItem = nullptr;
    QAction* EquationItem = nullptr;
    std::array<QLabel*, 3> BendLabel{};
    QTableWidget* BendGrid = nullptr;
    QGroupBox* CellFrame = nullptr;
    QPushButton* CellButton = nullptr;
    QGroupBox* DieFrame = nullptr;
    std::array<QPushButton*, 3> DieButton{};  // 1 add, 2 remove
    QGroupBox* ParameterFrame = nullptr;
    std::array<QLabel*, 3> ParamLabel{};
    QGroupBox* EquationFrame = nullptr;
    std::array<QLabel*, 2> EquationLabel{};
    QComboBox* EquationCombo = nullptr;
    std::array<QPushButton*, 6> EquationButton{};  // 1 cell, 2 selection, 3 die, 4 angle, 5 all

signals:
    // The window was closed: the program ends.
    void Unloaded();

public slots:
    void CellButton_Click();
    void BendGrid_DblClick();
    void DieButton_Click(int index);
    void EquationButton_Click(int index);
    void EquationItem_Click();
    void ExitItem_Click();

protected:
    void closeEvent(QCloseEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void SetCell(int row, int column, const std::string& text);
    // Puts a value into the record of a die column and its cell.
    void StoreValue(int row, int column, double value);
    // Shows a value in its cell, the column widened when the value needs it.
    void ShowValue(int row, int column, double value);
    // At least `least`, or as wide as the widest of `texts` needs in the grid's font.
    int ColumnWidth(int least, const std::vector<std::string>& texts) const;
    void Save();
    void FillEquations(const std::string& selected);

    Suite& suite_;
    BendModule& module_;
    Ui& ui_;
};

}  // namespace tarnivex
